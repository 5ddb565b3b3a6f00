#pragma once
// An untidy document of any printable notation, as a new user writes one:
// notes on every beat (triplets and 5-tuplets among them, a note on each
// bar's last half beats), three lyric lines on every beat, a comment on
// every bar of every part, a tempo change every few bars and a 200-character
// title. Shared by the page tests and the page layout benchmark.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <ostream>

#include "kanzora_test_paths.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view/main/my_home_page.h"

namespace untidy {

// A notation, by the look document that holds it and its part there.
struct Notation {
    const char* name;
    const char* file;  // under tests/data/look, without ".mlk"
    qint64 inst;
    qint64 style;  // -1: any
};

inline void PrintTo(const Notation& n, std::ostream* os) {
    *os << n.name;
}

// Every printable notation.
inline const Notation kNotations[] = {
    {"Koto", "koto", 3, -1},
    {"Koto17", "koto17", 4, -1},
    {"ShakuhachiKinko", "shakuhachi_kinko", 0, 0},
    {"ShakuhachiTozan", "shakuhachi_tozan", 0, 1},
    {"Shinobue", "shinobue", 1, -1},
    {"ShamisenBunka", "shamisen_bunka", 2, 0},
    {"ShamisenKatei", "shamisen_katei", 2, 1},
    {"ShamisenKensei", "shamisen_kensei", 2, 2},
    {"ShamisenAoyanagi", "shamisen_aoyanagi", 2, 3},
    {"Taishou", "taishou", 5, -1},
    {"Sanshin", "sanshin", 6, -1},
    {"Taiko", "taiko", 7, -1},
    {"Narimono", "narimono", 8, -1},
    {"Biwa", "biwa", 9, -1},
    {"Hichiriki", "hichiriki", 10, -1},
    {"Ryuteki", "ryuteki", 11, -1},
    {"Shou", "shou", 12, -1},
};

inline const QStringList kLyrics = {QStringLiteral("はる"), QStringLiteral("の"),
                                    QStringLiteral("う"), QStringLiteral("みや"),
                                    QStringLiteral("ま")};
inline const QStringList kComments = {QStringLiteral("ゆっくり"), QStringLiteral("つよく"),
                                      QStringLiteral("だんだんおそく"), QStringLiteral("よわく"),
                                      QStringLiteral("もとのはやさで")};

// A note of one piece made a tuplet of `n` pieces, each the note's piece.
inline void makeTuplet(MelokuScore& e, qint64 n) {
    const auto spread = [n](auto& pieces) {
        if (pieces.size() != 1) return;
        const auto piece = pieces.first();
        while (pieces.size() < n) pieces.append(piece);
    };
    spread(e.shakuhachiList);
    spread(e.shinobueList);
    spread(e.shamisenList);
    spread(e.kotoList);
    spread(e.taishouList);
    spread(e.sanshinList);
    spread(e.taikoList);
    spread(e.narimonoList);
    spread(e.biwaList);
    spread(e.hichirikiList);
    spread(e.ryutekiList);
    spread(e.shouList);
    e.count = n;
}

// A note made a tuplet of `n` pieces of its own piece, its koto pieces
// without a sweep.
inline void spreadInto(MelokuScore& e, qint64 n) {
    makeTuplet(e, n);
    for (MelokuKoto& piece : e.kotoList) piece.sweep = 0;
}

// The next of `notes` in turn (`k` counts those taken), copied into part
// `part` at `at`, `length` long.
inline std::shared_ptr<MelokuScore> nextNote(const QList<MelokuScorePtr>& notes, qint64& k,
                                             qint64 part, qint64 at, qint64 length) {
    auto e = notes.at(k++ % notes.size())->clone();
    e->ch = part;
    e->position = at;
    e->length = length;
    return e;
}

// Writes into `repository` a document of `bars` bars of 4/4 with `parts`
// parts modelled on notation `n`'s part; with `repeats` a repeat over every
// other pair of bars too (some open or close a line, others stop partway
// along it). Empty when built, else what went wrong.
inline QString build(MelokuRepository& repository, const Notation& n, int parts, qint64 bars = 32,
                     bool tuplets = true, bool repeats = false) {
    QFile file((kanzoraTestData() + QStringLiteral("/look/")) + QLatin1String(n.file) +
               QStringLiteral(".mlk"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot open ") + file.fileName();
    if (!repository.dataOpen(decodeDocumentBytes(file.readAll())))
        return QStringLiteral("cannot read ") + file.fileName();
    MelokuData& d = repository.getData();
    if (!MyHomePage::loadScoreImages(d)) return QStringLiteral("no glyph atlases");
    qsizetype model = -1;
    for (qsizetype i = 0; i < d.chList.size() && model < 0; ++i)
        if (d.chList.at(i)->inst == n.inst && (n.style < 0 || d.chList.at(i)->style == n.style))
            model = i;
    if (model < 0) return QStringLiteral("no part of the notation");
    const MelokuChData part = *d.chList.at(model);
    QList<MelokuScorePtr> notes;
    for (const MelokuScorePtr& e : d.scoreList)
        if (e->ch == model && e->kind == MelokuScore::kindNote && e->count == 1) notes.append(e);
    if (notes.isEmpty()) return QStringLiteral("no note");
    QList<MelokuTuningPtr> tunings;
    for (const MelokuTuningPtr& t : d.tuningList)
        if (t->ch == model) tunings.append(t);
    QString title;
    while (title.size() < 200) title += QStringLiteral("春の海と六段の調べによる小品集の序破急");
    d.title = title.left(200);
    d.author = QStringLiteral("作曲 山田花子");
    d.setting.printTitle = true;
    d.setting.printAuthor = true;
    d.setting.printTuning = true;
    d.setting.printTempo = true;
    d.setting.printBeat = true;
    d.setting.printSong = false;
    d.repeatList.clear();
    for (qint64 bar = 0; repeats && bar + 2 < bars; bar += 4) {
        auto r = std::make_shared<MelokuRepeat>();
        r->position = 32 * bar;
        r->length = 64;
        r->count = 2;
        r->mark = bar / 4 % 2;
        d.repeatList.append(r);
    }
    d.chList.clear();
    d.chNameList.clear();
    for (int p = 0; p < parts; ++p) {
        d.chList.append(std::make_shared<MelokuChData>(part));
        d.chNameList.append(QStringLiteral("第%1部").arg(p + 1));
    }
    auto beat = std::make_shared<MelokuBeat>();
    beat->signature = {4, 4};
    d.beatList = {beat};
    const qint64 end = 32 * bars;
    d.tempoList.clear();
    for (qint64 at = 0; at < end; at += 96) {
        auto t = std::make_shared<MelokuTempo>();
        t->position = at + (at / 96 % 2) * 8;
        t->bpm = 80 + at / 24;
        d.tempoList.append(t);
    }
    d.tuningList.clear();
    for (int p = 0; p < parts && !tunings.isEmpty(); ++p) {
        auto first = std::make_shared<MelokuTuning>(*tunings.first());
        first->ch = p;
        first->position = 0;
        d.tuningList.append(first);
    }
    QList<MelokuScorePtr> list;
    for (int p = 0; p < parts; ++p) {
        qint64 k = p;
        for (qint64 t = 0; t < end;) {
            const qint64 beatNo = t / 8;
            // Every bar ends in two half beats: notes on its last ticks.
            if (t % 32 == 24) {
                for (const qint64 at : {t, t + 4}) list.append(nextNote(notes, k, p, at, 4));
                t += 8;
                continue;
            }
            auto e = nextNote(notes, k, p, t, 8);
            if (tuplets && beatNo % 7 == 3) spreadInto(*e, 3);
            if (tuplets && beatNo % 13 == 9) spreadInto(*e, 5);
            list.append(e);
            t += 8;
        }
    }
    for (qint64 line = 0; line < 3; ++line) {
        for (qint64 t = 0; t < end; t += 8) {
            auto e = std::make_shared<MelokuScore>();
            e->ch = line;
            e->position = t;
            e->length = 8;
            e->kind = MelokuScore::kindLyric;
            e->kashiList = {MelokuKashi{kLyrics.at((t / 8 + line) % kLyrics.size())}};
            list.append(e);
        }
    }
    int c = 0;
    for (int p = 0; p < parts; ++p) {
        for (qint64 bar = 0; bar < bars; ++bar, ++c) {
            auto e = std::make_shared<MelokuScore>();
            e->ch = p;
            e->position = 32 * bar + (bar % 3) * 8;
            e->kind = MelokuScore::kindComment;
            // A narimono comment names its line; the others' ignore it.
            e->commentList = {
                MelokuComment{n.inst == 8 ? bar % 4 : 0, kComments.at(c % kComments.size())}};
            list.append(e);
        }
    }
    std::stable_sort(
        list.begin(), list.end(), [](const MelokuScorePtr& a, const MelokuScorePtr& b) {
            return a->position != b->position ? a->position < b->position : a->ch < b->ch;
        });
    writable(d.scoreList) = list;
    repository.touchAllScores();
    return {};
}

}  // namespace untidy
