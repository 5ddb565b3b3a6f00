#pragma once
// The time grid of a document: its time-signature sections, bar starts and
// beats, up to an end tick (the sheet length on screen, or the printed
// length on pages).
//
// Section i starts where section i - 1 ends (the first at tick 0, whatever
// bar its entry names) and spans (bar of entry i+1 - bar of entry i) bars of
// 32 x numerator / denominator ticks (the product taken before the whole-
// number division); the last section ends at the grid's end.

#include <QColor>
#include <QList>
#include <QtGlobal>
#include <memory>

#include "view_sheet_music/kit/canvas.h"

struct MelokuBeat;

namespace kit {

struct TimeSection {
    qint64 start = 0;
    qint64 end = 0;
    qint64 numerator = 0;
    qint64 denominator = 0;
    qint64 barTicks = 0;   // 32 x numerator / denominator; 0: the section has no bars
    qint64 beatTicks = 0;  // 32 / denominator; 0: no beats
};

class TimeGrid {
  public:
    TimeGrid(const QList<std::shared_ptr<MelokuBeat>>& beats, qint64 end);

    qint64 end() const { return end_; }
    const QList<TimeSection>& sections() const { return sections_; }

    // Every section's bar starts below its end (and below the grid's end), in order.
    QList<qint64> barStarts() const;
    // Every section's beat ticks: start, start + beat, ... up to and including
    // its end (at most the grid's end).
    QList<qint64> beatTicks() const;
    // Every section's beat starts below its end (and below the grid's end),
    // in order: the boxes of a line ruled one box a beat.
    QList<qint64> beatStarts() const;
    // The bar list of a printed part: the bar starts below the end, then the
    // end itself. Empty when there is no time signature.
    QList<qint64> barList() const;

  private:
    // Every section's ticks from its start in steps of its `step` field (none
    // when that is 0), below its end and the grid's end, or up to and
    // including that end.
    QList<qint64> steps(qint64 TimeSection::*step, bool withEnd) const;

    qint64 end_ = 0;
    QList<TimeSection> sections_;
};

// The strip's beat grid: a light grey line over the whole height at every
// beat tick, drawn first so that the notation lies on top of it.
inline constexpr QRgb beatLineColour = 0xFFF5F5F5u;
void drawBeatLines(Canvas& canvas, const TimeGrid& grid, qreal pxPerTick, qreal height);

}  // namespace kit
