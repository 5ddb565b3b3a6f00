#pragma once
// A notation's style row: what the shared pipeline needs to know about a
// notation besides its glyph rules. The numbers that used to stand inline in
// every painter (where lyrics, comments and labels go, how large they are,
// which changes get a label) and the geometry of its printed lines, which
// the composer reads too. Every notation's row stands in the one table of
// ../notation_styles.cpp.

#include <QSize>
#include <QtGlobal>

#include "view_sheet_music/kit/slot_walker.h"

namespace kit {

// The printed lines of a notation: how time is cut into lines and where the
// slots stand on the page. Painters of one composition and the composer walk
// the same slots from it.
struct LineGeometry {
    SlotWalker::Form form = SlotWalker::Form::Rows;
    qreal pxPerTick = 18;      // along the time axis on paper
    int extent = 500;          // a slot across the time axis (scoreHeightPaper)
    qreal longestLine = 2304;  // px; lines hold whole bars up to this
    int firstOffset = 140;     // kept free on the first page (title block)
    int marginX = 90;
    int marginY = 50;
    qreal lineTop = 0;  // where a line starts along the time axis on its page
    // The parts of one stretch of bars (a system) stand on one page: a slot
    // that opens a system goes to the next page unless the whole system fits.
    bool wholeSystems = true;
    // Of firstOffset, how far a tall title block sets the first page's rows
    // lower: those rows end no lower than the page's rows would without it.
    int firstDrop = 0;

    bool columns() const { return form != SlotWalker::Form::Rows; }
    QSize pageSize() const;
    // Whether the first page keeps its title block beside the columns: not
    // when a whole system of `parts` columns would not fit beside it, for
    // then the first page would hold the title alone. The title then goes
    // across the top of the page, over the columns.
    bool titleBeside(int parts) const;
    SlotWalker walker(int parts) const {
        return SlotWalker(form, extent, parts, titleBeside(parts) ? firstOffset : 0, marginX,
                          marginY, wholeSystems, titleBeside(parts) ? firstDrop : 0);
    }
};

// The page frames the notations share; a notation's row takes one and
// sets its own px a tick, extent and longest line.
namespace frames {
// Koto, shakuhachi and shamisen columns beside an 840-px title block.
inline constexpr LineGeometry titleColumns{
    SlotWalker::Form::PortraitColumns, 28, 280, 3584, 840, 160, 50};
// Gagaku winds and narimono: columns beside a 500-px title block.
inline constexpr LineGeometry windColumns{
    SlotWalker::Form::PortraitColumns, 13, 650, 3328, 500, 160, 50};
// Sanshin: columns on a landscape page.
inline constexpr LineGeometry landscapeColumns{
    SlotWalker::Form::LandscapeColumns, 18, 270, 2304, 540, 160, 50};
// Every horizontally written notation: rows under a 140-px title. The rows
// of one system stand on one page: a page never ends inside a system.
inline constexpr LineGeometry rows{SlotWalker::Form::Rows, 18, 500, 2304, 140, 90, 50, 0, true};
}  // namespace frames

// Which changes get a label on the pages: from the first section (or tempo)
// on, or only from the second (the first then stands in the title block).
enum class FirstChange { Labelled, Skipped };
// Which part of a system prints the lyrics on the pages.
enum class LyricPart { First, Last };

// Text positions: `along` the time axis from the event's tick, `across` it
// from the line's reference (strip: its middle line; a row: its top; a
// column: its left edge).
struct TextSpot {
    qreal along = 0;
    qreal across = 0;
};

// The lyric band of a row on the pages: three lines below the notes, inside
// the row's 500 px, so that every line prints whole in the part's own slot.
inline constexpr TextSpot rowLyric{0, 395};
inline constexpr qreal rowLyricPitch = 30;
inline constexpr int rowLyricFont = 30;

struct NotationStyle {
    struct Texts {
        TextSpot lyric;  // line 0; line k stands k x lyricPitch further across
        qreal lyricPitch = 15;
        TextSpot comment;
        TextSpot tuning;
        TextSpot signature;  // time-signature changes
        TextSpot tempo;
        int font = 15;       // comments (and lyrics unless lyricFont is set)
        int lyricFont = 0;   // 0: font
        int labelFont = 15;  // tuning, time-signature and tempo labels
    };
    Texts strip;
    Texts page;
    bool tuningOnStrip = false;  // the strip writes the part's tuning changes
    bool tuningOnPages = false;
    bool signatures = true;  // time signatures on the pages (when the piece prints them)
    bool tempos = true;
    FirstChange firstSignature = FirstChange::Skipped;
    FirstChange firstTempo = FirstChange::Skipped;
    LyricPart lyricPart = LyricPart::First;
    // Ties: the curve's height across the line and its bow (negative: away
    // from the line's reference), on the strip and on the pages.
    bool ties = false;
    TextSpot stripTie;  // along unused
    qreal stripTieBow = 0;
    TextSpot pageTie;
    qreal pageTieBow = 0;
    qreal pageStroke = 2;
    // Bar lines across the centre line and repeat signs of a horizontally
    // written line: strip (middle line, 1 px) and pages (centreLine below a
    // row's top, three times as large, pageStroke).
    bool rowFurniture = false;
    qreal centreLine = 300;
    // A first bar too long for a line: true prints it in the first line,
    // false (the default) leaves the first line empty and starts it in the next.
    bool longFirstBarAlone = false;
    // On column pages the walk's texts (lyrics, comments, labels) stand
    // whole in the column that holds their tick: one that would run past
    // the column's end moves up to end with it (never above its top).
    bool textsWholeInColumn = false;
    LineGeometry geometry;
};

}  // namespace kit
