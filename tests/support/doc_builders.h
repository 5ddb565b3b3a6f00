#pragma once
// Small document builders the painter tests and the benchmarks share.

#include <QList>
#include <QString>
#include <memory>
#include <utility>

#include "model/document/meloku_data.h"

namespace docbuild {

// Takes every part away and gives the document one part of this kind; the
// other lists are the caller's to clear.
inline MelokuChData& onePart(MelokuData& d, qint64 inst, qint64 style = 0,
                             const QString& name = QStringLiteral("part")) {
    d.chList.clear();
    d.chNameList.clear();
    auto part = std::make_shared<MelokuChData>();
    part->inst = inst;
    part->style = style;
    d.chList.append(part);
    d.chNameList.append(name);
    return *part;
}

// One koto record.
inline MelokuKoto kotoPiece(qint64 value, qint64 press = 0, qint64 technique = 0,
                            qint64 sweep = 0) {
    MelokuKoto k;
    k.value = value;
    k.press = press;
    k.technique = technique;
    k.sweep = sweep;
    return k;
}

// A koto note of part `ch`, one record per piece (several make a chord).
inline MelokuNewScorePtr kotoNote(qint64 ch, qint64 position, qint64 length,
                                  QList<MelokuKoto> pieces) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = position;
    e->length = length;
    e->count = pieces.size();
    e->kind = MelokuScore::kindNote;
    e->kotoList = std::move(pieces);
    return e;
}

}  // namespace docbuild
