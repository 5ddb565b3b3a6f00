#pragma once
// A one-part shakuhachi document, shared by the shakuhachi painter's strip
// and page tests.

#include <QList>
#include <cmath>
#include <memory>

#include "model/document/meloku_data.h"
#include "support/doc_builders.h"
#include "support/score_list_access.h"

namespace shakuhachi_test {

// One shakuhachi record: value, alternative fingering, custom fingering.
struct Rec {
    qint64 value;
    qint64 alt = 0;
    qint64 custom = 0;
};

inline bool near(qreal a, qreal b) {
    return std::abs(a - b) < 0.01;
}

// One shakuhachi part of this school in 4/4, and nothing else.
inline void resetDocument(MelokuData& d, qint64 school) {
    d.tuningList.clear();
    d.beatList.clear();
    d.repeatList.clear();
    writable(d.scoreList).clear();
    docbuild::onePart(d, 0, school, QStringLiteral("尺八"));
    auto beat = std::make_shared<MelokuBeat>();
    beat->bar = 0;
    beat->signature = {4, 4};
    d.beatList.append(beat);
}

// A note of part `ch` with these records.
inline MelokuScore& note(MelokuData& d, qint64 pos, qint64 len, const QList<Rec>& recs,
                         qint64 ch = 0) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = pos;
    e->length = len;
    e->count = recs.size();
    e->kind = MelokuScore::kindNote;
    for (const Rec& r : recs) e->shakuhachiList.append({r.value, r.alt, r.custom});
    writable(d.scoreList).append(e);
    return *e;
}

}  // namespace shakuhachi_test
