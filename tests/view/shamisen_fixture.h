/*
 * Builds a small shamisen document in memory and pulls drawn operations back out of a painter's
 * recording, so a test can compare the two. Doc empties what a new repository holds and sets up
 * one part; note, event, setBeats and fill then write straight into that repository, in call order
 * and without sorting. Once a painter has been recorded, texts and ofKind filter its operations
 * into copies, and topLeft places one of them on the device.
 */
#pragma once
// A one-part shamisen document and look-ups in recordings, shared by the
// shamisen painter's strip and page tests.

#include <QList>
#include <memory>
#include <utility>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/doc_builders.h"
#include "support/score_list_access.h"
#include "view_sheet_music/kit/kit.h"

namespace shamisen_test {

using kit::CanvasOp;

struct Doc {
    MelokuRepository repo;

    explicit Doc(qint64 style = 0) {
        MelokuData& d = repo.getData();
        writable(d.scoreList).clear();
        d.tuningList.clear();
        d.repeatList.clear();
        d.song.clear();
        docbuild::onePart(d, 2, style, QStringLiteral("三味線"));
    }

    // The number of records becomes the note's count, so three records give one note of count 3
    // lasting len in all. The returned reference outlives later appends, because the list holds
    // shared pointers and not the notes themselves.
    MelokuScore& note(qint64 pos, qint64 len, QList<MelokuShamisen> records) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = 0;
        e->position = pos;
        e->length = len;
        e->count = records.size();
        e->kind = MelokuScore::kindNote;
        e->shamisenList = records;
        writable(repo.getData().scoreList).append(e);
        return *e;
    }
    // Unlike note, this leaves the count and the piece lists as a new score has them; the caller
    // fills them in through the returned reference.
    MelokuScore& event(qint64 kind, qint64 pos, qint64 len, qint64 ch = 0) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = pos;
        e->length = len;
        e->kind = kind;
        writable(repo.getData().scoreList).append(e);
        return *e;
    }
};

inline MelokuShamisen rec(qint64 value, qint64 stringNo, qint64 technique = 0, qint64 plectrum = 0,
                          qint64 fingering = 0) {
    MelokuShamisen r;
    r.value = value;
    r.stringNo = stringNo;
    r.technique = technique;
    r.plectrum = plectrum;
    r.fingering = fingering;
    return r;
}

// Kensei-Aoyanagi digits, on the strip and the pages alike: the tuning and
// the record, the digit and sign written, and the octave dots before and
// after the digit.
struct KenseiDigitCase {
    qint64 tuning, value, stringNo;
    QString digit, sign;
    int dotsBefore, dotsAfter;
};
inline const QList<KenseiDigitCase>& kenseiDigitCases() {
    static const QList<KenseiDigitCase> cases = {
        {0, 0, 1, "7", "", 1, 0},  {0, 1, 1, "1", "", 0, 0},  {0, 12, 3, "7", "", 0, 1},
        {0, 2, 2, "4", "#", 0, 0}, {3, 23, 3, "1", "", 0, 2}, {3, 24, 3, "1", "#", 0, 2},
    };
    return cases;
}

inline QList<CanvasOp> texts(const kit::Recording& r, const QString& text) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : r.ops())
        if (op.kind == CanvasOp::Kind::Text && op.text == text) out.append(op);
    return out;
}

inline QList<CanvasOp> ofKind(const kit::Recording& r, CanvasOp::Kind kind) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : r.ops())
        if (op.kind == kind) out.append(op);
    return out;
}

inline QPointF topLeft(const CanvasOp& op) {
    // The op keeps its rectangle in the coordinates it was drawn in, so it has to pass through the
    // op's transform before positions can be compared.
    return op.transform.map(op.rect.topLeft());
}

inline void setBeats(Doc& doc, QList<std::pair<qint64, QList<qint64>>> beats) {
    doc.repo.getData().beatList.clear();
    for (const auto& [bar, sig] : beats) {
        auto b = std::make_shared<MelokuBeat>();
        b->bar = bar;
        b->signature = sig;
        doc.repo.getData().beatList.append(b);
    }
}

// A note on every beat up to the given tick (exclusive).
inline void fill(Doc& doc, qint64 until, qint64 step = 8) {
    // The step sets only the spacing, each note stays 8 long: until 32 writes notes at 0, 8, 16
    // and 24. It must be above zero or the loop would not end.
    for (qint64 t = 0; t < until; t += step) doc.note(t, 8, {rec(1, 2)});
}

}  // namespace shamisen_test
