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
#include <limits>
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

    // The same grid seen through a window of ticks [from, to): the tick
    // lists below give only the ticks inside it, and what runs along the
    // grid is drawn over alongStart()..alongEnd() alone. A drawing made
    // window by window over windows that cut the ticks into stretches puts
    // down every mark the whole grid would, each once. The whole grid's
    // window holds every tick.
    TimeGrid window(qint64 from, qint64 to) const;
    bool holds(qint64 tick) const { return tick >= from_ && tick < to_; }
    // Whether the window holds every tick: what covers the whole drawing at
    // once goes with the whole drawing alone.
    bool whole() const {
        return from_ == std::numeric_limits<qint64>::min() &&
               to_ == std::numeric_limits<qint64>::max();
    }
    // The stretch of [0, end) inside the window.
    qint64 alongStart() const { return qMax<qint64>(from_, 0); }
    qint64 alongEnd() const { return qMin(to_, end_); }
    // The first tick start + n x step (n >= 0) inside or after the window's
    // start: a walk over such ticks goes from there up to alongEnd().
    qint64 firstStep(qint64 start, qint64 step) const;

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
    qint64 from_ = std::numeric_limits<qint64>::min();
    qint64 to_ = std::numeric_limits<qint64>::max();
    QList<TimeSection> sections_;
};

// The strip's beat grid: a light grey line over the whole height at every
// beat tick, drawn first so that the notation lies on top of it.
inline constexpr QRgb beatLineColour = 0xFFF5F5F5u;
void drawBeatLines(Canvas& canvas, const TimeGrid& grid, qreal pxPerTick, qreal height);

}  // namespace kit
