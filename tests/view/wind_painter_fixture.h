/*
 * Sets up a document whose parts are all of one instrument and sorts through what a painter
 * recorded from it. The constructor replaces the repository's parts; add, lyric, beats and tempo
 * then fill in the content, and nothing here sorts it by position. The look-ups build on each
 * other: texts and dots both narrow down the list that ops returns for one kind of operation.
 */
#pragma once
// A document with parts of one kind and the look-ups the shinobue, taiko and
// shou painter tests share.

#include <QImage>
#include <memory>

#include "kanzora_paths.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/kit/canvas.h"

namespace windtest {

struct Doc {
    MelokuRepository repo;

    explicit Doc(qint64 inst, int parts = 1) {
        MelokuData& d = repo.getData();
        d.chList.clear();
        d.chNameList.clear();
        d.song.clear();
        for (int i = 0; i < parts; ++i) {
            auto part = std::make_shared<MelokuChData>();
            part->inst = inst;
            d.chList.append(part);
            d.chNameList.append(QStringLiteral("part"));
        }
    }
    MelokuData& data() { return repo.getData(); }

    // The list shares ownership of the new score, so the returned reference can still be edited
    // after further calls.
    MelokuScore& add(qint64 ch, qint64 position, qint64 length, qint64 count = 1,
                     qint64 kind = MelokuScore::kindNote) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = position;
        e->length = length;
        e->count = count;
        e->kind = kind;
        writable(data().scoreList).append(e);
        return *e;
    }
    void lyric(qint64 line, qint64 position, const QString& text) {
        // A lyric is a score of length 0 whose ch holds the lyric line, not a part.
        add(line, position, 0, 1, MelokuScore::kindLyric).kashiList.append(MelokuKashi{text});
    }
    void beats(const QList<QList<qint64>>& entries) {  // {bar, numerator, denominator}
        // The given entries replace the whole beat list, whereas tempo adds to what is there. Each
        // entry needs three numbers: {2, 3, 4} puts 3/4 at bar 2.
        data().beatList.clear();
        for (const auto& b : entries)
            data().beatList.append(
                std::make_shared<MelokuBeat>(MelokuBeat{.bar = b[0], .signature = {b[1], b[2]}}));
    }
    void tempo(qint64 position, qint64 bpm) {
        auto t = std::make_shared<MelokuTempo>();
        t->position = position;
        t->bpm = bpm;
        data().tempoList.append(t);
    }
};

inline std::shared_ptr<const QImage> atlasImage(const QString& file) {
    return std::make_shared<const QImage>((kanzoraAssetDir() + QStringLiteral("/images/")) + file);
}

inline QList<kit::CanvasOp> ops(const kit::Recording& r, kit::CanvasOp::Kind kind) {
    QList<kit::CanvasOp> out;
    for (const kit::CanvasOp& op : r.ops())
        if (op.kind == kind) out.append(op);
    return out;
}
inline QList<kit::CanvasOp> texts(const kit::Recording& r, const QString& text) {
    QList<kit::CanvasOp> out;
    for (const kit::CanvasOp& op : ops(r, kit::CanvasOp::Kind::Text))
        if (op.text == text) out.append(op);
    return out;
}
// Filled ovals of a given size (dots).
inline QList<QRectF> dots(const kit::Recording& r, qreal size) {
    QList<QRectF> out;
    // The width is compared before the op's transform, but the rectangle returned is the one on
    // the device, so under scaling it can differ from `size`.
    for (const kit::CanvasOp& op : ops(r, kit::CanvasOp::Kind::Oval))
        if (op.paint.fill && qFuzzyCompare(op.rect.width(), size)) out.append(op.deviceRect());
    return out;
}

}  // namespace windtest
