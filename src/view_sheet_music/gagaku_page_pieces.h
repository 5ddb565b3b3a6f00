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
#include <optional>

#include "model/document/meloku_score.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/laid_out_pages.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/tuplet_fit.h"

namespace kit::layout {
class PageLayout;
struct TextRequest;
}  // namespace kit::layout

namespace gagaku {

constexpr qreal kPageGlyph = 120;     // a glyph's square on a page
constexpr qreal kPageGlyphLift = 48;  // its top above its share of the time

// A piece on a page: `draw` draws its glyph into a square; `left` is where
// its square's left edge stands in the column; `at` its share of the time;
// `ink` its glyph's ink as a share of the square (kit::atlasCellInk).
struct PagePiece {
    std::function<void(kit::Canvas&, const QRectF&)> draw;
    qreal left = 0;
    qreal at = 0;
    QRectF ink;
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

// The glyphs set on a part's pages, in the order set: what the notes
// before reach into a note's time, and the shapes the layout step takes.
class PageGlyphs {
  public:
    struct Glyph {
        int page = 0;
        QRectF ink;
        qint64 tick = 0;
        qreal scale = 1;
        qreal along = 0;      // the top of its square as set
        qreal tickAlong = 0;  // where its share of the time puts it
    };
    void clear() { glyphs_.clear(); }
    void add(const Glyph& glyph) { glyphs_.append(glyph); }
    // Where the glyphs set last on page `page` that meet `area` end down the column.
    std::optional<qreal> endIn(int page, const QRectF& area) const;
    const QList<Glyph>& glyphs() const { return glyphs_; }

  private:
    QList<Glyph> glyphs_;
};

// Sets `pieces` onto `canvas` inside `stretch` (the note's time down the
// column whose left edge is `columnLeft`): at full size where they fit, else
// scaled alike, at half size or more where two or three files side by side
// allow it. The glyphs set before on page `page` keep the first piece below
// them; the pieces set are added to `glyphs` for the note of `tick`.
void setPagePieces(kit::Canvas& canvas, const QList<PagePiece>& pieces, kit::TupletRoom stretch,
                   qreal columnLeft, PageGlyphs& glyphs, int page, qint64 tick);

// Sets the pieces of note `event` of `painter` on its page: where their
// shares put them when the note stands so, else by setPagePieces inside the
// note's stretch from `anchor` (its column's left edge and its start),
// `unit` px a tick; no glyph runs past its column's room (`laidOut`'s).
void setNotePieces(const MelokuPainterBase& painter, const MelokuLaidOutPages& laidOut,
                   kit::Canvas& canvas, const QList<PagePiece>& pieces, const MelokuScore& event,
                   QPointF anchor, qreal unit, PageGlyphs& glyphs);

// A bar mark of a part's whole line: its bar's tick and its ink there (px
// of the line, across from its left edge, down from its first tick).
struct BarMarkInk {
    qint64 tick = 0;
    QRectF ink;
};

// The shapes page `page` of `painter` holds for the layout step: the notes'
// glyphs, and at each bar mark of its columns the mark and the band about
// it that the texts keep off, across the glyphs' lanes and the labels' lane:
// standing beside a mark, a figure reads as the mark's ("●0"). The lyric
// lanes stay free. `printedEnd` ends the last column.
void declareShapes(kit::layout::PageLayout& layout, int page, const PageGlyphs& glyphs,
                   const QList<BarMarkInk>& marks, const MelokuPainterBase& painter,
                   qint64 printedEnd);

// Where a wind page's texts may stand: the comments and labels down the
// lane beside the bar marks, half a label's em from every other shape (a
// figure next to a mark reads as the mark's, a comment under a lyric reads
// on as its syllables), a comment wrapped there into up to three lines
// before it stands smaller; neither moves across into the lyric lanes,
// where it would read as a lyric, nor among the glyphs.
void adjustTextRequest(kit::layout::TextRequest& request, const MelokuPainterBase& painter,
                       int line, int labelFont);

}  // namespace gagaku
