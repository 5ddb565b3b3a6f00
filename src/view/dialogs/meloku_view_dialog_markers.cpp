/*
 * Answers which tuning, beat or tempo applies at a column of the sheet, and which bar the column
 * lies in. Each list of changes is read as spans laid end to end from column 0, where a span lasts
 * until the next change and the last one until melokuSheetEnd(). inForce() does this walk for all
 * three lookups, which differ only in how they measure a span; melokuBarAt() walks the beats
 * itself because it also counts bars.
 */
#include "view/dialogs/meloku_view_dialog_markers.h"

#include <algorithm>

#include "model/def/def.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_view_position.h"

namespace {

// The first change whose span holds `column`; `lengthTo(change, next)` is
// the length of a span that has a successor.
template <typename T, typename LengthTo>
std::shared_ptr<T> inForce(const QList<std::shared_ptr<T>>& changes, qint64 column, qint64 end,
                           LengthTo lengthTo) {
    qint64 start = 0;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // A null entry ends the list: the change before it counts as the last, and entries after
        // it are not looked at.
        if (!changes.at(i)) return nullptr;
        const bool last = i + 1 == changes.size() || !changes.at(i + 1);
        const qint64 stop = last ? end : start + lengthTo(*changes.at(i), *changes.at(i + 1));
        // The end is exclusive. With changes at 0 and 96 and a sheet end of 200, column 95 finds
        // the first, 96 the second and 200 none. An empty span matches no column, so of two
        // changes at the same place the later one wins.
        if (start <= column && column < stop) return changes.at(i);
        if (last) break;
        start = stop;
    }
    return nullptr;
}

qint64 beatSpan(const MelokuBeat& beat, const MelokuBeat& next) {
    // Beats are placed by bar number, so the distance in bars is converted to ticks with the
    // signature that holds during them.
    return melokuBarsTicks(next.bar - beat.bar, beat.signature);
}

}  // namespace

qint64 melokuSheetEnd(const MelokuRepository& repository) {
    return Def::sheetMaxRow(repository.getScoreLastPos(), false, repository.getData().beatList);
}

qint64 melokuBarTicks(const QList<qint64>& signature) {
    return melokuBarsTicks(1, signature);
}

MelokuTuningPtr melokuTuningInForce(const MelokuRepository& repository, qint64 part,
                                    qint64 column) {
    // The tuning list mixes all parts, so the part's own are collected first, in list order;
    // otherwise another part's tuning would end a span. Null entries are dropped here and do not
    // stop the walk.
    QList<MelokuTuningPtr> own;
    for (const MelokuTuningPtr& t : repository.getData().tuningList)
        if (t && t->ch == part) own.append(t);
    return inForce(
        own, column, melokuSheetEnd(repository),
        [](const MelokuTuning& t, const MelokuTuning& next) { return next.position - t.position; });
}

MelokuBeatPtr melokuBeatInForce(const MelokuRepository& repository, qint64 column) {
    return inForce(repository.getData().beatList, column, melokuSheetEnd(repository), beatSpan);
}

MelokuTempoPtr melokuTempoInForce(const MelokuRepository& repository, qint64 column) {
    return inForce(
        repository.getData().tempoList, column, melokuSheetEnd(repository),
        [](const MelokuTempo& t, const MelokuTempo& next) { return next.position - t.position; });
}

qint64 melokuBarAt(const MelokuRepository& repository, qint64 column) {
    const QList<MelokuBeatPtr>& beats = repository.getData().beatList;
    const qint64 sheetEnd = melokuSheetEnd(repository);
    qint64 counted = 0;  // bars before the span being walked
    qint64 start = 0;
    for (qsizetype i = 0; i < beats.size(); ++i) {
        if (!beats.at(i)) break;
        const bool last = i + 1 == beats.size() || !beats.at(i + 1);
        const qint64 end = last ? sheetEnd : start + beatSpan(*beats.at(i), *beats.at(i + 1));
        const qint64 bar = melokuBarTicks(beats.at(i)->signature);
        // A signature without bar length has no bars: the span is skipped
        // instead of walked forever.
        if (bar > 0 && end > start) {
            // Rounds up, so a bar cut off by the end of the span still counts as one. With 96-tick
            // bars from 0 to 192 and 72-tick bars from 192 to 400, the spans hold 2 and 3 bars.
            // Column 300 is then bar 2 + 108 / 72 = 3, counted from 0.
            const qint64 bars = (end - start + bar - 1) / bar;
            if (start <= column && column < start + bars * bar)
                return counted + (column - start) / bar;
            counted += bars;
        }
        if (last) break;
        start = end;
    }
    // A column past the last bar gets that last bar, 4 in the example above; without any bars the
    // answer is 0.
    return std::max<qint64>(0, counted - 1);
}
