#include "view_sheet_music/kit/time_grid.h"

#include "model/document/meloku_ch_data.h"

namespace kit {

namespace {

// bars x 32 x numerator / denominator, the product taken first; a bar number
// far beyond any sheet must neither overflow nor make the grid walk forever,
// so the span is held within 2^50 ticks either way.
qint64 spanTicks(qint64 bars, qint64 numerator, qint64 denominator) {
    if (denominator <= 0) return 0;
    constexpr __int128 limit = __int128(1) << 50;
    __int128 span = __int128(bars) * 32 * numerator / denominator;
    if (span > limit) span = limit;
    if (span < -limit) span = -limit;
    return qint64(span);
}

}  // namespace

TimeGrid::TimeGrid(const QList<std::shared_ptr<MelokuBeat>>& beats, qint64 end) : end_(end) {
    qint64 start = 0;
    for (qsizetype i = 0; i < beats.size(); ++i) {
        const MelokuBeat* beat = beats.at(i).get();
        TimeSection s;
        s.start = start;
        if (beat && beat->signature.size() >= 2) {
            s.numerator = beat->signature.at(0);
            s.denominator = beat->signature.at(1);
        }
        if (s.denominator > 0) {
            s.barTicks = 32 * s.numerator / s.denominator;
            s.beatTicks = 32 / s.denominator;
        }
        if (i + 1 < beats.size()) {
            const MelokuBeat* next = beats.at(i + 1).get();
            const qint64 bars = (next && beat) ? next->bar - beat->bar : 0;
            s.end = start + spanTicks(bars, s.numerator, s.denominator);
        } else {
            s.end = end;
        }
        if (s.barTicks < 0) s.barTicks = 0;
        if (s.beatTicks < 0) s.beatTicks = 0;
        sections_.append(s);
        start = s.end;
    }
}

TimeGrid TimeGrid::window(qint64 from, qint64 to) const {
    TimeGrid seen = *this;
    seen.from_ = qMax(from_, from);
    seen.to_ = qMin(to_, to);
    return seen;
}

qint64 TimeGrid::firstStep(qint64 start, qint64 step) const {
    if (step <= 0 || from_ <= start) return start;
    // Ceiling of (from - start) / step, both positive.
    const qint64 n = (from_ - start + step - 1) / step;
    return start + n * step;
}

QList<qint64> TimeGrid::steps(qint64 TimeSection::*step, bool withEnd) const {
    QList<qint64> out;
    for (const TimeSection& s : sections_) {
        const qint64 by = s.*step;
        if (by <= 0) continue;
        if (s.end < from_ || s.start >= to_) continue;
        const qint64 stop = qMin(s.end, end_);
        for (qint64 t = firstStep(s.start, by); (t < stop || (withEnd && t == stop)) && t < to_;
             t += by)
            out.append(t);
    }
    return out;
}

QList<qint64> TimeGrid::barStarts() const {
    return steps(&TimeSection::barTicks, false);
}

QList<qint64> TimeGrid::beatTicks() const {
    return steps(&TimeSection::beatTicks, true);
}

QList<qint64> TimeGrid::beatStarts() const {
    return steps(&TimeSection::beatTicks, false);
}

QList<qint64> TimeGrid::barList() const {
    QList<qint64> out;
    if (sections_.isEmpty()) return out;
    for (const qint64 t : barStarts()) {
        // A section that runs past the end (a later signature placed after
        // the last note) must not put bars beyond it: the list stays rising.
        if (t >= end_) continue;
        if (!out.isEmpty() && t <= out.last()) continue;
        out.append(t);
    }
    out.append(end_);
    return out;
}

void drawBeatLines(Canvas& canvas, const TimeGrid& grid, qreal pxPerTick, qreal height) {
    const Paint beat = Paint::stroke(1, QColor::fromRgba(beatLineColour));
    for (const qint64 t : grid.beatTicks())
        canvas.drawLine(pxPerTick * qreal(t), 0, pxPerTick * qreal(t), height, beat);
}

}  // namespace kit
