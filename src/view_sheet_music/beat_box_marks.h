#pragma once
// Hold marks of the beat-box notations (Katei shamisen, and the koto's
// beat boxes follow the same schedule): after a note or rest, one mark per
// further full beat it holds, and a half-beat mark where it ends or starts
// off the beat. Boxes are 8 ticks wide whatever the time signature.
//
// The schedule is the same for every beat-box notation; how a mark is drawn
// (sizes, narrowing, filled dots) is each painter's own.

#include <QList>
#include <QtGlobal>

namespace beatbox {

struct HoldMark {
    qint64 offset = 0;  // ticks after the piece's anchor
    bool half = false;  // a half-beat mark (triangle), else a full beat (circle)
};

// The hold marks of an event of `length` ticks and `count` pieces that
// starts on the beat (its tick a multiple of 8) or off it.
QList<HoldMark> holdMarks(qint64 length, qint64 count, bool onBeat);

}  // namespace beatbox
