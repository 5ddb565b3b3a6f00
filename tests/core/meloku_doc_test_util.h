#pragma once
// Helpers shared by the document reader, writer and open-gate tests.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <ostream>

#include "model/def/def_data.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace doctest {

inline QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The さくら document as a file: one koto part, a quarter note on string 5,
// a quarter rest and the lyric さ.
inline QStringList sakuraLines() {
    return {
        u8("#meloku vantrel 3"),
        u8("#ver,3.0.0.r.1"),
        u8("#title,さくら"),
        u8("#author,"),
        u8("#lastedit,0"),
        u8("#comment"),
        u8("#/comment"),
        u8("#song"),
        u8("#/song"),
        u8("#chdata"),
        u8("0,3,0,0,0,1"),
        u8("#/chdata"),
        u8("#chname"),
        u8("0,パート1　箏"),
        u8("#/chname"),
        u8("#tuning"),
        u8("0,0,0,5"),
        u8("#/tuning"),
        u8("#beat"),
        u8("0,4,4"),
        u8("#/beat"),
        u8("#tempo"),
        u8("0,0,120"),
        u8("#/tempo"),
        u8("#repeat"),
        u8("#/repeat"),
        u8("#score"),
        u8("0,0,8,1,5,0,0,0,,0"),
        u8("0,8,8,1,-1,0,0,0,,0"),
        u8("#/score"),
        u8("#lyrics"),
        u8("0,0,さ"),
        u8("#/lyrics"),
    };
}

// Empties the repository's document so that a test can build its own.
inline void clearDocument(MelokuRepository& repo) {
    Def::melokuDataClear(repo.getData());
}

inline MelokuChDataPtr part(qint64 inst, qint64 subInst = 0, qint64 style = 0) {
    return std::make_shared<MelokuChData>(
        MelokuChData{.inst = inst, .subInst = subInst, .playInst = 0, .style = style, .sound = 1});
}

inline MelokuTempoPtr normalTempo(qint64 position, qint64 bpm) {
    // As a normal tempo reads back from a file.
    return std::make_shared<MelokuTempo>(MelokuTempo{.position = position,
                                                     .kind = 0,
                                                     .bpm = bpm,
                                                     .bpm2 = 120,
                                                     .changePoint = 0,
                                                     .signature = {4, 4}});
}

inline MelokuNewScorePtr kotoNote(qint64 position, qint64 length, qint64 value) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = 0;
    e->position = position;
    e->length = length;
    e->kotoList.append(MelokuKoto{.value = value});
    return e;
}

inline MelokuNewScorePtr lyric(qint64 line, qint64 position, qint64 length, const QString& text) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = line;
    e->position = position;
    e->length = length;
    e->kind = MelokuScore::kindLyric;
    e->kashiList.append(MelokuKashi{.text = text});
    return e;
}

// The さくら document, built through the repository's own operations.
inline void buildSakura(MelokuRepository& repo, qint64 lyricLength = 8) {
    clearDocument(repo);
    MelokuData& d = repo.getData();
    d.title = u8("さくら");
    repo.channelAdd(0, part(3), u8("パート1　箏"));
    // channelAdd gives the part its default tuning change; make it the one
    // of the example (tuning 0, base pitch 5).
    d.tuningList.clear();
    repo.tuningAdd(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 0, .position = 0, .tuning = 0, .key = 5, .customList = {}}));
    repo.beatAdd(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}));
    repo.tempoAdd(normalTempo(0, 120));
    repo.addScore(kotoNote(0, 8, 5));
    repo.addScore(kotoNote(8, 8, -1));
    repo.addScore(lyric(0, 0, lyricLength, u8("さ")));
    repo.changeCh(0);
}

template <typename T>
void expectSameRecords(const QList<std::shared_ptr<T>>& a, const QList<std::shared_ptr<T>>& b,
                       const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (qsizetype i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(a[i] && b[i]) << what << " " << i;
        EXPECT_EQ(*a[i], *b[i]) << what << " " << i;
    }
}

// The document fields of two documents compare equal, record by record.
inline void expectSameDocument(const MelokuData& a, const MelokuData& b) {
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.author, b.author);
    EXPECT_EQ(a.comment, b.comment);
    EXPECT_EQ(a.song, b.song);
    EXPECT_EQ(a.chNameList, b.chNameList);
    EXPECT_EQ(a.lastEditCh, b.lastEditCh);
    expectSameRecords(a.chList, b.chList, "part");
    expectSameRecords(a.tuningList, b.tuningList, "tuning");
    expectSameRecords(a.beatList, b.beatList, "beat");
    expectSameRecords(a.tempoList, b.tempoList, "tempo");
    expectSameRecords(a.repeatList, b.repeatList, "repeat");
    expectSameRecords(a.scoreList.list(), b.scoreList.list(), "event");
}

}  // namespace doctest

namespace doctest {

// A current-version file made of its sections; tests change the ones they
// are about.
struct FileBuilder {
    QStringList head = {u8("#meloku vantrel 3"), u8("#ver,3.0.0.r.1"), u8("#title,"),
                        u8("#author,"),          u8("#lastedit,0"),    u8("#comment"),
                        u8("#/comment"),         u8("#song"),          u8("#/song")};
    QStringList parts = {u8("0,3,0,0,0,1")};
    QStringList names = {u8("0,箏")};
    QStringList tunings = {u8("0,0,0,5")};
    QStringList beats = {u8("0,4,4")};
    QStringList tempos = {u8("0,0,120")};
    QStringList repeats;
    QStringList score;
    QStringList lyrics;
    QStringList tail;  // after "#/lyrics"

    QStringList lines() const {
        QStringList out = head;
        auto add = [&out](const char* open, const QStringList& entries, const char* close) {
            out.append(u8(open));
            out.append(entries);
            out.append(u8(close));
        };
        add("#chdata", parts, "#/chdata");
        add("#chname", names, "#/chname");
        add("#tuning", tunings, "#/tuning");
        add("#beat", beats, "#/beat");
        add("#tempo", tempos, "#/tempo");
        add("#repeat", repeats, "#/repeat");
        add("#score", score, "#/score");
        add("#lyrics", lyrics, "#/lyrics");
        out.append(tail);
        return out;
    }
    QString text() const { return lines().join(u'\n'); }
};

}  // namespace doctest
