// Parts and time markers of the repository: adding and deleting parts with
// the renumbering of everything behind them, and the ordered insertion and
// deletion by identity of tuning changes, time signatures, tempos and repeats.

#include <QtDebug>
#include <algorithm>

#include "model/def/def_instrument.h"
#include "model/repository/meloku_repository.h"

namespace {

// Inserts `marker` after every element whose key is less than or equal to
// its own, so that markers of one key keep the order they were added in.
template <typename T, typename Key>
void insertOrdered(QList<std::shared_ptr<T>>& list, std::shared_ptr<T> marker, Key key) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<T>& m) {
        return m && key(*m) > key(*marker);
    });
    list.insert(it, std::move(marker));
}

template <typename T>
void removeSame(QList<std::shared_ptr<T>>& list, const std::shared_ptr<T>& marker) {
    const qsizetype at = list.indexOf(marker);
    if (at >= 0) list.removeAt(at);
}

}  // namespace

MelokuTuningPtr MelokuRepository::defaultTuning(const MelokuChData& part, qint64 index) {
    // A lyrics-pitch part takes the tuning of its notation instrument.
    const Def::InstTraits& t = Def::notationTraits(part.inst, part.subInst);
    return std::make_shared<MelokuTuning>(MelokuTuning{.ch = index,
                                                       .position = 0,
                                                       .tuning = t.defaultTuning,
                                                       .key = t.defaultKey,
                                                       .customList = {}});
}

void MelokuRepository::channelAdd(qint64 index, MelokuChDataPtr part, const QString& name) {
    recordBefore();
    // The later parts' events are renumbered in place.
    touchAllScores();
    MelokuData& d = *data;
    if (!part) {
        qWarning("channelAdd: no part given");
        return;
    }
    index = std::clamp<qint64>(index, 0, d.chList.size());

    for (const MelokuScorePtr& e : d.scoreList) {
        if (e && e->kind != MelokuScore::kindLyric && e->ch >= index) ++writable(e).ch;
    }
    for (const MelokuTuningPtr& t : d.tuningList) {
        if (t && t->ch >= index) ++t->ch;
    }
    MelokuTuningPtr tuning = defaultTuning(*part, index);

    d.chList.insert(index, std::move(part));
    // The name list follows the part list even if it had drifted shorter.
    d.chNameList.insert(std::min<qint64>(index, d.chNameList.size()), name);

    // Among the tick-0 tuning changes in part order, the later parts already
    // carrying their raised indexes.
    const auto at =
        std::find_if(d.tuningList.begin(), d.tuningList.end(), [&](const MelokuTuningPtr& t) {
            return t && (t->position > 0 || (t->position == 0 && t->ch > index));
        });
    d.tuningList.insert(at, std::move(tuning));
    createScaleData();
}

void MelokuRepository::channelDelete(qint64 index) {
    recordBefore();
    // The later parts' events are renumbered in place.
    touchAllScores();
    MelokuData& d = *data;
    if (index < 0 || index >= d.chList.size()) {
        qWarning("channelDelete: no part %lld", static_cast<long long>(index));
        return;
    }
    if (d.chList.size() <= 1) {
        // With no part left there would be no current part to edit or show.
        qWarning("channelDelete: the last part is kept");
        return;
    }

    d.scoreList.edit().removeIf([&](const MelokuScorePtr& e) {
        return e && e->kind != MelokuScore::kindLyric && e->ch == index;
    });
    for (const MelokuScorePtr& e : d.scoreList) {
        if (e && e->kind != MelokuScore::kindLyric && e->ch > index) --writable(e).ch;
    }
    d.tuningList.removeIf([&](const MelokuTuningPtr& t) { return t && t->ch == index; });
    for (const MelokuTuningPtr& t : d.tuningList) {
        if (t && t->ch > index) --t->ch;
    }
    d.chList.removeAt(index);
    if (index < d.chNameList.size()) d.chNameList.removeAt(index);

    if (d.ch >= d.chList.size()) d.ch = d.chList.size() - 1;
    createScaleData();
}

void MelokuRepository::tuningAdd(MelokuTuningPtr tuning) {
    recordBefore();
    if (!tuning) return;
    insertOrdered(data->tuningList, std::move(tuning),
                  [](const MelokuTuning& t) { return t.position; });
}

void MelokuRepository::beatAdd(MelokuBeatPtr beat) {
    recordBefore();
    if (!beat) return;
    insertOrdered(data->beatList, std::move(beat), [](const MelokuBeat& b) { return b.bar; });
}

void MelokuRepository::tempoAdd(MelokuTempoPtr tempo) {
    recordBefore();
    if (!tempo) return;
    insertOrdered(data->tempoList, std::move(tempo),
                  [](const MelokuTempo& t) { return t.position; });
}

void MelokuRepository::repeatAdd(MelokuRepeatPtr repeat) {
    recordBefore();
    if (!repeat) return;
    insertOrdered(data->repeatList, std::move(repeat),
                  [](const MelokuRepeat& r) { return r.position; });
}

void MelokuRepository::tuningDelete(const MelokuTuningPtr& tuning) {
    recordBefore();
    removeSame(data->tuningList, tuning);
}

void MelokuRepository::beatDelete(const MelokuBeatPtr& beat) {
    recordBefore();
    removeSame(data->beatList, beat);
}

void MelokuRepository::tempoDelete(const MelokuTempoPtr& tempo) {
    recordBefore();
    removeSame(data->tempoList, tempo);
}

void MelokuRepository::repeatDelete(const MelokuRepeatPtr& repeat) {
    recordBefore();
    removeSame(data->repeatList, repeat);
}
