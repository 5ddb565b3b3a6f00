#pragma once
// The pieces of a gagaku wind note on a page (shou, hichiriki, ryuteki).
// Each piece is a 120 px atlas glyph whose top stands 48 px above its share
// of the note's time. A note of a half beat or more holds its one glyph
// there; a shorter note, or a quick group of pieces, would run its glyphs
// into one another and into the next note's, so its pieces are set alike,
// upright, inside the note's own stretch of the column, read top to bottom.
// Where one file of them would have to shrink below half size, they fold
// into two or three files side by side, read from the right-hand file, as
// a column of writing is.

#include <QList>
#include <functional>

#include "model/document/meloku_score.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/tuplet_fit.h"

namespace gagaku {

constexpr qreal kPageGlyph = 120;     // a glyph's square on a page
constexpr qreal kPageGlyphLift = 48;  // its top above its share of the time

// A piece on a page: `draw` draws its glyph into a square; `left` is where
// its square's left edge stands in the column; `at` its share of the time.
struct PagePiece {
    std::function<void(kit::Canvas&, const QRectF&)> draw;
    qreal left = 0;
    qreal at = 0;
};

// Whether a note of one piece `ticks` long stands where its share puts it:
// from a half beat on, its glyph's ink ends within the paper every glyph
// leaves above its own ink.
constexpr bool standsAtItsShare(qint64 pieces, qint64 ticks) {
    return pieces == 1 && ticks >= 8;
}

// Files side by side stay between the first lyric line and the bar marks
// (from a column's left edge).
constexpr qreal kFilesFrom = 221;
constexpr qreal kFilesTo = 481;

// Sets `pieces` onto `canvas` inside `stretch` (the note's time down the
// column whose left edge is `columnLeft`): at full size where they fit, else
// scaled alike, at half size or more where two or three files side by side
// allow it. `page` is the page as it stands, whose notes before keep the
// first piece below their ink.
void setPagePieces(kit::Canvas& canvas, const QList<PagePiece>& pieces, kit::TupletRoom stretch,
                   qreal columnLeft, const kit::Recording* page);

// Sets the pieces of note `event` of `painter` on its page: where their
// shares put them when the note stands so, else by setPagePieces inside the
// note's stretch from `anchor` (its column's left edge and its start),
// `unit` px a tick.
void setNotePieces(MelokuPainterBase& painter, kit::Canvas& canvas, const QList<PagePiece>& pieces,
                   const MelokuScore& event, QPointF anchor, qreal unit);

// A bar mark of a part's whole line: its bar's tick and its ink there (px
// of the line, across from its left edge, down from its first tick).
struct BarMarkInk {
    qint64 tick = 0;
    QRectF ink;
};

// Draws a bar mark with `draw` onto `line` and appends its ink to `marks`.
void drawBarMark(kit::Canvas& line, qint64 tick, const std::function<void(kit::Canvas&)>& draw,
                 QList<BarMarkInk>& marks);

// The rules a tempo or time signature set down printed column `line` of
// `painter` keeps clear of, beside the bar marks of the column's bars: a
// band as tall as each mark's ink and some paper, across the glyphs' lanes, the marks' and
// the labels' lane to the column's right-hand side. The labels are written
// down the lane beside the marks; standing beside a mark, a figure reads as
// the mark's ("●0"), and one moved across beside it reads so as well. The
// lyric lanes stay free. `printedEnd` ends the last column.
QList<QRectF> barMarkRules(const QList<BarMarkInk>& marks, const MelokuPainterBase& painter,
                           int line, qint64 printedEnd);

// The rules every text set down printed column `line` keeps clear of (a
// comment, as a label): the same bands, across the column's whole width. A
// comment is written down the labels' lane beside the marks; level with a
// mark it reads as the mark's, and moved across into the lyric lanes it
// reads as a lyric, moved among the glyphs as a note's: the column up to
// the bar marks' lane is a rule to them as well. A long one that no
// stretch between two marks holds at its size wraps into more lines beside
// the lane before it stands smaller.
QList<QRectF> barMarkTextRules(const QList<BarMarkInk>& marks, const MelokuPainterBase& painter,
                               int line, qint64 printedEnd);

// The size lyric `lyric` is set at on a page whose lyric lines are
// `fontSize`: that size where its text, with the paper its writing leaves
// below its last character, ends before the next lyric of its line (or its
// column's end), else the largest that does,
// yet never under half the labels' size `labelFont`: a lyric run on into
// the next beat's reads as that beat's. `events` are the document's,
// `printedEnd` ends the last column.
int lyricSize(const MelokuScore& lyric, int fontSize, const QList<MelokuScorePtr>& events,
              const MelokuPainterBase& painter, qint64 printedEnd, int labelFont);

}  // namespace gagaku
