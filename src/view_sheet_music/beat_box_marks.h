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

namespace kit {
class Canvas;
}

namespace beatbox {

struct HoldMark {
    qint64 offset = 0;  // ticks after the piece's anchor
    bool half = false;  // a half-beat mark (triangle), else a full beat (circle)
};

// The hold marks of an event of `length` ticks and `count` pieces that
// starts on the beat (its tick a multiple of 8) or off it.
QList<HoldMark> holdMarks(qint64 length, qint64 count, bool onBeat);

// A sounding note's hold mark on a column page, 70 px across from x with its
// top at y: a circle with a filled dot for a full beat, a triangle `height`
// tall with a dot for a half beat. The koto and Katei pages draw the same
// marks; only the triangle's height is each painter's.
void drawPageHoldMark(kit::Canvas& canvas, bool half, qreal x, qreal y, qreal height);

}  // namespace beatbox
