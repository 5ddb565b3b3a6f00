#pragma once
// Setting the pieces of a tuplet where each stays whole and legible: the
// pieces share their note's length, often less room along time than their
// glyphs take at full size, and the rules of the line (beat rules, box
// rules) may run through where a piece's tick puts it. Each piece is drawn
// on its own at full size first; then all of them are scaled alike (never
// squashed along one axis), as little as lets every piece's ink fit in the
// stretch between the rules that holds its tick, and each is moved along
// time the least that keeps its ink clear of the rules and of its
// neighbours.

#include <QList>
#include <functional>
#include <optional>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/column_shapes.h"

namespace kit {

// A stretch along time between two rules of the line, where pieces may stand.
struct TupletRoom {
    qreal from = 0;
    qreal to = 0;
};

// One piece, drawn at full size at its own place.
struct TupletPiece {
    Recording drawing;
    qreal at = 0;  // its tick along time: chooses its room, and it scales about it
    // Across, the line it scales about (its string's line) when its own.
    std::optional<qreal> across;
};

struct TupletFit {
    LineAxes axes;
    // Across, the pieces scale about this line; without one, about the
    // middle of their ink.
    std::optional<qreal> pivotAcross;
    qreal gap = 8;       // paper between a piece's ink and a rule's or another piece's
    qreal least = 0.25;  // the pieces are never set smaller than this
    // The drawing the pieces go onto, as it stands (the notes before them):
    // the first piece stays clear of the shapes (texts by their outlines,
    // glyphs by their ink, marks by their geometry) that reach into its room
    // there; its rules and blocks do not count.
    const Recording* page = nullptr;
    qreal most = 1;  // nor larger than this
    // Where pieces folded into lanes may stand across the line (between a
    // bracket's reach and the next lane of texts); without it, the band
    // the pieces take at full size.
    std::optional<TupletRoom> lanes;
    // A line across (a string's) that folded lanes keep in the paper between
    // two of them, with as many lanes on its one side as on its other (one
    // more on the near side): they then stand about it, not from the far
    // edge of `lanes`.
    std::optional<qreal> laneLine;
    // Paper between folded lanes; `gap` when none is given.
    std::optional<qreal> lanePaper;
    // With `laneLine`: the pieces never stand on that line, not even those
    // the stretch holds apart along it: they stand in one lane on its near
    // side (above along a row, right down a column) where it holds them at
    // the least scale, else fold into lanes on both its sides.
    bool offLine = false;
};

// Where a piece goes: its scale (about its tick and the pivot line) and how
// far it then moves along time.
struct TupletPlace {
    qreal scale = 1;
    qreal shift = 0;
};

// The rooms of a tuplet from tick `from` to `to` (its start at `along0`,
// `pxPerTick` px a tick) on a line ruled at the ticks `rules` (in order):
// one between each two rules, the first `block` px past a rule at its
// start (the rule's thickness).
QList<TupletRoom> tupletRooms(qint64 from, qint64 to, const QList<qint64>& rules, qreal along0,
                              qreal pxPerTick, qreal block);

// The rooms less the stretches `taken` (signs across the line, such as a
// repeat's): a room they cut in two leaves its two ends.
QList<TupletRoom> roomsClearOf(const QList<TupletRoom>& rooms, const QList<TupletRoom>& taken);

// The extent along time of a drawing's ink (its lines and blocks included),
// or an empty stretch (from > to) when it lays none.
TupletRoom inkAlong(const Recording& drawing, LineAxes axes);

// The places of `pieces` given their ink along time: one scale for all, at
// most 1, and the least moves that keep each in the room that holds its
// tick (the nearest room when none does), in order, `gap` apart.
QList<TupletPlace> fitTupletPieces(const QList<TupletRoom>& inks, const QList<qreal>& ticks,
                                   const QList<TupletRoom>& rooms, const TupletFit& how);

// Draws the pieces onto `canvas`, each set as fitTupletPieces places it.
// Answers the scale they were set at and the stretch along time their ink
// then takes (from > to when they lay none), for the bracket over them.
struct TupletSet {
    qreal scale = 1;
    TupletRoom ink{1, 0};
    TupletRoom across{1, 0};  // and across the line
    // Whether each piece kept the paper asked for from the next one.
    bool apart = true;
    // Whether the pieces stand apart with all their ink inside `room`.
    bool within(TupletRoom room) const {
        return apart &&
               (ink.from > ink.to || (ink.from >= room.from - 0.5 && ink.to <= room.to + 0.5));
    }
};
// A bracket over pieces set so ends this far before and after their ink:
// clear of it, and of the rules the pieces keep paper from.
constexpr qreal kBracketBeyondInk = 4;
// Given `acrossRules` (the note's stretches less the signs), pieces the
// rooms cannot hold apart at the least scale stand there instead, across
// the rules: a rule through a piece reads better than pieces printed on one
// another. Where even that stretch cannot hold them apart, they fold into
// two or three lanes side by side, read lane after lane.
TupletSet setTupletPieces(Canvas& canvas, const QList<TupletPiece>& pieces,
                          const QList<TupletRoom>& rooms, const TupletFit& how,
                          const QList<TupletRoom>* acrossRules = nullptr);

// Pieces that stand each on a line of its own across (a string's): a
// piece keeps `how.gap` of paper along time from every earlier piece it
// would meet across (within that paper), and starts no sooner than the
// middle of the piece before it, so the group still reads in order; pieces
// on lines far enough apart may share a stretch of time. One scale for all,
// the largest from `how.most` down to `how.least` at which every piece
// stands inside the rooms (the first room shortened by the ink of the notes
// before, as setTupletPieces does); given `acrossRules`, the note's stretch
// across its rules is tried where the rooms hold them only smaller. Where
// none holds them at the least scale, they stand at it packed from the
// rooms' start, and `apart` tells that they may not stand clear.
TupletSet setStaggeredTuplet(Canvas& canvas, const QList<TupletPiece>& pieces,
                             const QList<TupletRoom>& rooms, const TupletFit& how,
                             const QList<TupletRoom>* acrossRules = nullptr);

// The n pieces of a note along a row, `draw` drawing piece k at `along`
// (its place `at(k)`), each on its own: set whole and apart in the note's
// stretch `room`, scaled about the row's line `across` as `how` allows
// (its axes and pivot are the row's).
TupletSet setRowTuplet(Canvas& canvas, qint64 n,
                       const std::function<void(Canvas&, qint64, qreal)>& draw,
                       const std::function<qreal(qint64)>& at, TupletRoom room, qreal across,
                       TupletFit how);

}  // namespace kit
