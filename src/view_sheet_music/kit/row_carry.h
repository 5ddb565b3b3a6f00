#pragma once
// The marks a note sets after itself along a printed row (the dashes of a
// held note, the rests' further circles, a dot after them), placed by the
// tick they stand for: a mark whose tick lies on the part's next row is
// drawn there, as the music continues there; one whose tick lies at or past
// the printed end is left out. Along its row a mark keeps clear of the bar
// lines and the repeat signs, so nothing of a held note crosses a bar line,
// the row's closing line or the frame.

#include <QList>
#include <QPointF>
#include <QSize>
#include <QtGlobal>
#include <functional>
#include <utility>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/tuplet_fit.h"

class MelokuPainterBase;

namespace kit {

// Where a note's glyphs stand along their own row (page x, as drawn for
// that row): after the bar line at or before the note's tick (the row's
// start at the least) and the furniture drawn there (a repeat's sign),
// before the next bar line (the row's closing line at the most) and its
// furniture, paper kept on both sides. A note never leaves its row or its
// bar.
struct RowRoom {
    qreal from = 0;
    qreal to = 0;
    // The least move along the row that sets glyphs over [left, right] in
    // the room, at their size: glyphs on the last ticks before a bar line
    // stand against it, as near their tick as their size allows. Where the
    // room is narrower than they are, they stand at its start.
    qreal shift(qreal left, qreal right) const;
};

// The room of the note at `tick` drawn on a page's row with its tick at
// `anchorX`, at `pxPerTick`; `bars` are the pages' bar starts followed by
// the printed end, `repeatScale` the scale of the repeat signs. Without
// `barLines` the notation draws no bar lines: a bar then divides its row
// only where a repeat's sign stands at it.
RowRoom ownRowRoom(const MelokuPainterBase& painter, qint64 tick, qreal anchorX, qreal pxPerTick,
                   const QList<qint64>& bars, qint64 printedEnd, qreal repeatScale,
                   bool barLines = true);

// The box of a drawing's ops as laid out (a text's advance box, an atlas
// glyph's cell, a line or a block with its stroke), white ground left out:
// the shape a note's glyphs keep in their room, from the fonts' metrics.
QRectF laidOutBox(const Recording& drawing);

class RowCarry {
  public:
    // For the note at `tick`, drawn on a page's row with its tick at
    // `anchorX`, at `pxPerTick`. `bars` are the pages' bar starts followed
    // by the printed end; `repeatScale` is the scale of the repeat signs.
    // Without `barLines` the notation draws no bar lines: a bar divides its
    // row only where a repeat's sign stands at it.
    RowCarry(MelokuPainterBase& painter, qint64 tick, qreal anchorX, qreal pxPerTick,
             const QList<qint64>& bars, qint64 printedEnd, qreal repeatScale, bool barLines = true);

    // A mark made for the note's row over [left, right] along it: the
    // canvas of the page of the row that holds the mark's middle, and the
    // shift that puts it there, clear of the furniture of that row's bar
    // lines; nullptr when no printed row holds it whole.
    Canvas* place(qreal left, qreal right, QPointF& shift) const;

    // Draws on `canvas` the note's own glyphs (`group`, made for its row at
    // its place): moved the least along the row that keeps their shape
    // (outlines and figures, from the fonts and the ops' geometry) in the
    // note's own room (ownRoom), clear of the bar lines and a repeat's sign
    // and dots beside them, at their size. A note on the last ticks before
    // a bar line or the row's closing line stands against it, inside.
    void drawClear(Canvas& canvas, const Recording& group) const;

    // The note's own room along its row (ownRowRoom).
    RowRoom ownRoom() const;
    // Draws on `canvas` the note's own glyphs (`group`, made for its row at
    // its place), moved into its own room by their laid-out box: they are never
    // squeezed, never moved to another row or past their bar lines.
    void drawInOwnRoom(Canvas& canvas, const Recording& group) const;

    // How much of a tuplet's stretch to give up at its start and at its
    // end (px, each 0 or more) so that its pieces, drawn as `group` for
    // the note's row, stand in their own room (ownRoom): the move
    // drawInOwnRoom would make, taken from the stretch instead.
    std::pair<qreal, qreal> tupletTrim(const Recording& group) const;
    // The same for a tuplet `draw` draws (with the stretch it gives up at
    // each end; it answers whether its pieces still stood whole and apart
    // there): as much of that room as leaves the pieces so, the rest left
    // to drawInOwnRoom's move.
    using TupletDraw = std::function<bool(Canvas&, std::pair<qreal, qreal>)>;
    std::pair<qreal, qreal> tupletTrim(QSize size, const TupletDraw& draw) const;

    // Where a page tuplet over [start, start + stretch] along the row stands
    // once it gives up `trim` of that stretch (as tupletTrim answers): the
    // room its pieces share after the note's start, how they are fitted
    // there, and the bracket over what is left of the stretch. A page
    // tuplet's pieces keep 8 px of paper between them and after the note's
    // start and are never set smaller than half their size; closed up beside
    // a repeat's sign, they keep 5 px between them.
    struct TrimmedTuplet {
        TupletRoom room;
        TupletFit fit;
        qreal bracketFrom = 0;
        qint64 bracketSpan = 0;
    };
    static TrimmedTuplet trimmedTuplet(qreal start, qreal stretch, std::pair<qreal, qreal> trim);

    // Draws the note on `canvas` through `draw` (onto a canvas, the marks
    // after it placed by the place it is given, a tuplet giving up the
    // stretch it is given at each end; it answers whether a tuplet's pieces
    // stood whole and apart): a tuplet first gives up what of its stretch
    // keeps it in its own room, then its glyphs are drawn there
    // (drawInOwnRoom) with the marks after it placed along the row (place).
    using NoteDraw = std::function<bool(Canvas&, const AfterMarkPlace&, std::pair<qreal, qreal>)>;
    void drawNote(Canvas& canvas, bool tuplet, const NoteDraw& draw) const;

    // Paper kept between a mark and a bar line or repeat sign.
    static constexpr qreal gap = 8;

  private:
    // Where the furniture at bar line `bar` begins and ends along the row
    // (px from the bar line, before it negative).
    std::pair<qreal, qreal> furnitureAt(qint64 bar) const;

    MelokuPainterBase& painter_;
    qint64 tick_;
    qreal anchorX_;
    qreal px_;
    const QList<qint64>& bars_;
    qint64 end_;
    qreal scale_;
    bool barLines_;
};

}  // namespace kit
