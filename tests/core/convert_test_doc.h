#pragma once
// A small document builder for the conversion and transposition tests: a
// repository whose parts, tuning changes and events the test lays out
// itself, with a history of exactly one snapshot to start from.

#include <functional>
#include <optional>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

namespace convert_test {

struct TuningSpec {
    qint64 tuning = 0;
    qint64 key = 0;
    QList<qint64> customList = {};
};

class Doc {
  public:
    Doc() {
        MelokuData& d = data();
        d.chList.clear();
        d.chNameList.clear();
        d.tuningList.clear();
        writable(d.scoreList).clear();
    }

    MelokuRepository repo;
    MelokuData& data() { return repo.getData(); }

    // Appends a part with a tuning change at tick 0 (none when `tuning` is
    // empty) and returns its index.
    qint64 addPart(qint64 inst, std::optional<TuningSpec> tuning = TuningSpec{},
                   qint64 subInst = 0) {
        MelokuData& d = data();
        const qint64 index = d.chList.size();
        d.chList.append(std::make_shared<MelokuChData>(
            MelokuChData{.inst = inst, .subInst = subInst, .playInst = 0, .style = 0, .sound = 1}));
        d.chNameList.append(QStringLiteral("part %1").arg(index));
        if (tuning) addTuning(index, 0, *tuning);
        return index;
    }

    void addTuning(qint64 part, qint64 position, const TuningSpec& t) {
        data().tuningList.append(
            std::make_shared<MelokuTuning>(MelokuTuning{.ch = part,
                                                        .position = position,
                                                        .tuning = t.tuning,
                                                        .key = t.key,
                                                        .customList = t.customList}));
    }

    // Appends a note event of `count` pieces; `fill` puts its records in.
    MelokuScorePtr addNote(qint64 part, qint64 position, qint64 count,
                           const std::function<void(MelokuScore&)>& fill, qint64 kind = 0) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = part;
        e->position = position;
        e->length = 8;
        e->count = count;
        e->kind = kind;
        fill(*e);
        writable(data().scoreList).append(e);
        return e;
    }

    MelokuScorePtr addSymbol(qint64 part, qint64 position, qint64 kind) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = part;
        e->position = position;
        e->kind = kind;
        if (kind == MelokuScore::kindComment)
            e->commentList.append(MelokuComment{0, QStringLiteral("c")});
        if (kind == MelokuScore::kindTie) e->tieList.append(MelokuTie{1, 1, 0});
        writable(data().scoreList).append(e);
        return e;
    }

    // Forgets the history of the set-up and records the laid-out document as
    // the one snapshot to compare against.
    void settle() {
        repo.clearHistory();
        repo.saveHistory();
        data().edited = false;
    }

    qsizetype history() { return data().historyList.size(); }

    QList<MelokuScorePtr> eventsOf(qint64 part) {
        QList<MelokuScorePtr> out;
        for (const MelokuScorePtr& e : data().scoreList) {
            if (e && e->ch == part && e->kind != MelokuScore::kindLyric) out.append(e);
        }
        return out;
    }
};

inline MelokuKoto koto(qint64 value, qint64 press = 0, qint64 technique = 0) {
    MelokuKoto r;
    r.value = value;
    r.press = press;
    r.technique = technique;
    return r;
}

// Deep copies of every event, to compare the document before and after.
inline QList<MelokuScore> snapshotEvents(const MelokuData& d) {
    QList<MelokuScore> out;
    for (const MelokuScorePtr& e : d.scoreList) out.append(*e);
    return out;
}

}  // namespace convert_test
