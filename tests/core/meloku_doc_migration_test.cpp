// Documents written by older versions: their layouts read into the current
// model, opened through the repository's open gate as the user opens them.

#include "core/meloku_doc_migration.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/meloku_doc_loader.h"
#include "core/meloku_doc_records.h"
#include "meloku_doc_test_util.h"
#include "model/def/def_sheet.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"

using namespace doctest;

namespace {

const QList<qint64> kSystem = {3, 0, 0, 3, 1};

// An old document: the header, a version line (none for a null version) and
// the sections it is given, each with its opening and closing line.
struct OldFile {
    const char* version = nullptr;
    QStringList parts;
    QStringList names;
    QStringList tunings;
    QStringList beats;
    QStringList tempos;
    QStringList repeats;
    QStringList score;
    QStringList lyrics;
    const char* scoreEnd = "#scoreend";

    QStringList lines() const {
        QStringList out = {u8("#meloku vantrel")};
        if (version) out << u8("#ver,") + u8(version);
        out << u8("#title,old") << u8("#lastedit,0");
        auto add = [&out](const char* open, const QStringList& entries, const char* close) {
            out << u8(open) << entries << u8(close);
        };
        add("#chdata", parts, "#/chdata");
        add("#chname", names, "#/chname");
        if (!tunings.isEmpty()) add("#tuning", tunings, "#/tuning");
        add("#beat", beats, "#/beat");
        add("#tempo", tempos, "#/tempo");
        if (!repeats.isEmpty()) add("#repeat", repeats, "#/repeat");
        add("#score", score, scoreEnd);
        if (!lyrics.isEmpty()) add("#lyrics", lyrics, "#/lyrics");
        return out;
    }
    QString text() const { return lines().join(u'\n'); }
};

QStringList list(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines) out << u8(line);
    return out;
}

// Opens the text through the gate into a fresh repository.
struct Opened {
    RecordingNoticeService notices;
    MelokuRepository repo;
    bool ok = false;

    explicit Opened(const QString& text) { ok = repo.dataOpen(text); }
    const MelokuData& doc() const { return repo.getData(); }
    const MelokuScore& event(qsizetype i) const { return *doc().scoreList.at(i); }
    qsizetype events() const { return doc().scoreList.size(); }
};

MelokuChData chData(qint64 inst, qint64 sub, qint64 play, qint64 style, qint64 sound) {
    return MelokuChData{
        .inst = inst, .subInst = sub, .playInst = play, .style = style, .sound = sound};
}

// A document that the rest of the program can rely on: parts and names
// match, the current part exists, every event names an existing part and a
// note carries its records.
void expectConsistent(const MelokuData& d) {
    ASSERT_FALSE(d.chList.isEmpty());
    EXPECT_EQ(d.chList.size(), d.chNameList.size());
    EXPECT_GE(d.ch, 0);
    EXPECT_LT(d.ch, d.chList.size());
    for (const auto& t : d.tuningList) {
        EXPECT_GE(t->ch, 0);
        EXPECT_LT(t->ch, d.chList.size());
    }
    for (const auto& r : d.repeatList) {
        EXPECT_GE(r->position, 0);
        EXPECT_GE(r->length, 0);
    }
    for (const auto& e : d.scoreList) {
        EXPECT_GE(e->position, 0);
        EXPECT_LE(e->position, MelokuDocLoader::maxTick);
        if (e->kind == MelokuScore::kindLyric) continue;
        ASSERT_GE(e->ch, 0);
        ASSERT_LT(e->ch, d.chList.size());
        if (e->kind == MelokuScore::kindNote) {
            const auto kind = MelokuDocRecords::kindOf(*d.chList.at(e->ch));
            EXPECT_EQ(MelokuDocRecords::recordCount(*e, kind), e->count);
        }
    }
}

}  // namespace

// ---- The examples, opened as the user opens them -----------------------------------

TEST(MelokuDocMigration, LayoutAPartLineCarriesItsFreeKotoTuning) {
    OldFile f;
    f.version = "1.70";
    f.parts = list({"0,0,3,11,205,0,2,4,5,7,9,10,12,14,16,17,19,21"});
    f.names = list({"0,0,箏"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.doc().chList.size(), 1);
    EXPECT_EQ(*o.doc().chList.at(0), chData(3, 0, 0, 2, 1));
    EXPECT_EQ(o.doc().chNameList, QStringList{u8("箏")});
    ASSERT_EQ(o.doc().tuningList.size(), 1);
    EXPECT_EQ(*o.doc().tuningList.at(0),
              (MelokuTuning{.ch = 0,
                            .position = 0,
                            .tuning = 11,
                            .key = 5,
                            .customList = {2, 4, 5, 7, 9, 10, 12, 14, 16, 17, 19, 21}}));
}

TEST(MelokuDocMigration, OldTieLinesGiveTheSameTie) {
    // 1.95 writes the tie's end relative to its start; before 1.80 it was
    // the absolute tick.
    struct Case {
        const char* version;
        const char* part;
        const char* tie;
    } cases[] = {
        {"1.95", "0,2,0,0,0,0", "0,100,8,0,24,8,1,2"},
        {"1.70", "0,0,2,0,0,0", "0,100,8,0,124,8,1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldFile f;
        f.version = c.version;
        f.parts = list({c.part});
        f.names = list({c.version[2] == '9' ? "0,三味線" : "0,0,三味線"});
        f.score = list({c.tie});
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.events(), 1);
        const MelokuScore& e = o.event(0);
        EXPECT_EQ(e.kind, MelokuScore::kindTie);
        EXPECT_EQ(e.position, 104);
        EXPECT_EQ(e.length, 24);
        EXPECT_EQ(e.count, 1);
        ASSERT_EQ(e.tieList.size(), 1);
        EXPECT_EQ(e.tieList.at(0), (MelokuTie{.startString = 1, .endString = 2, .shape = 0}));
    }
}

TEST(MelokuDocMigration, ShinobueNotesOf180BecomePitches) {
    OldFile f;
    f.version = "1.80.0.r.0";
    f.parts = list({"0,0,1,0,0,0,0,0,0"});  // layout B: kind in field 3
    f.names = list({"0,0,篠笛"});
    f.score = list({"0,0,8,1,3,0,1,5", "0,8,8,-2,3,0,1,-1,1,2,0,7"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.events(), 2);
    EXPECT_EQ(o.event(0).shinobueList,
              (QList<MelokuShinobue>{{.value = 16, .ornament = 0, .customFingering = 1111116}}));
    // A negative count: every note of the line is an ornament note.
    EXPECT_EQ(o.event(1).count, 2);
    EXPECT_EQ(o.event(1).shinobueList,
              (QList<MelokuShinobue>{{.value = 16, .ornament = 1, .customFingering = 0},
                                     {.value = 23, .ornament = 1, .customFingering = 1111118}}));
}

TEST(MelokuDocMigration, SanshinNoteOf195) {
    OldFile f;
    f.version = "1.95";
    f.parts = list({"0,6,0,0,0,0"});
    f.names = list({"0,三線"});
    f.score = list({"0,0,8,1,3,2,4"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.events(), 1);
    EXPECT_EQ(o.event(0).sanshinList, (QList<MelokuSanshin>{{.value = 6,
                                                             .alt = 1,
                                                             .stringNo = 2,
                                                             .technique = 4,
                                                             .fingering = 0,
                                                             .stringShow = 0}}));
}

TEST(MelokuDocMigration, NarimonoOfAlpha1MovesToTheTaikoLineOneBeatLater) {
    OldFile f;
    f.version = "2.0.0.a.1";
    f.parts = list({"0,8,0,0,0,1"});
    f.names = list({"0,鳴物"});
    f.score = list({"0,0,0,1,7,9,1"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(*o.doc().chList.at(0), chData(8, 0, 0, 7, 1));  // prints every line
    ASSERT_EQ(o.events(), 1);
    const MelokuScore& e = o.event(0);
    EXPECT_EQ(e.position, 8);
    EXPECT_EQ(e.length, 8);
    EXPECT_EQ(e.narimonoList, (QList<MelokuNarimono>{{.drum = 4, .value = 16, .connectLine = 1}}));
}

TEST(MelokuDocMigration, CommentOfAlpha5HasNoTarget) {
    OldFile f;
    f.version = "2.0.0.a.5";
    f.parts = list({"0,8,0,0,0,1"});
    f.names = list({"0,鳴物"});
    f.score = list({"0,32,0,0,2,はやく"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.events(), 1);
    EXPECT_EQ(o.event(0).kind, MelokuScore::kindComment);
    EXPECT_EQ(o.event(0).length, 0);
    EXPECT_EQ(o.event(0).commentList, (QList<MelokuComment>{{.target = 0, .text = u8("はやく")}}));
}

TEST(MelokuDocMigration, RepeatMarkersAmongTheEventsBecomeRepeats) {
    OldFile f;
    f.version = "1.95";
    f.parts = list({"0,13,0,0,0,0"});
    f.names = list({"0,五線"});
    f.score = list({"-1,64,1,2", "0,64,8,1,12", "-1,128,0"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.doc().repeatList.size(), 1);
    EXPECT_EQ(*o.doc().repeatList.at(0),
              (MelokuRepeat{.position = 64, .length = 64, .count = 2, .mark = 0}));
    ASSERT_EQ(o.events(), 1);  // the note only
    EXPECT_EQ(o.event(0).seiyouList, QList<MelokuSeiyou>{{.value = 12}});
}

TEST(MelokuDocMigration, VeryOldEndMarkerAtTheStartOfTheNextRepeatIsReadFirst) {
    // Two repeats back to back: 0..128 and 128..256. Before 1.42 the end of
    // the first could be written after the start of the second.
    const QStringList markers = list({"-1,0,1,2", "-1,128,1,3", "-1,128,0", "-1,256,0"});
    struct Case {
        const char* version;
        MelokuRepeat first;
        MelokuRepeat second;
    } cases[] = {
        {"1.41", {0, 128, 2, 0}, {128, 128, 3, 0}},
        // From 1.42 on the lines are taken in file order: the end at 128
        // closes the repeat that starts there.
        {"1.50", {0, 256, 2, 0}, {128, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldFile f;
        f.version = c.version;
        f.parts = list({"0,0,3,0,5,0"});
        f.names = list({"0,0,箏"});
        f.score = markers;
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.events(), 0);
        ASSERT_EQ(o.doc().repeatList.size(), 2);
        EXPECT_EQ(*o.doc().repeatList.at(0), c.first);
        EXPECT_EQ(*o.doc().repeatList.at(1), c.second);
    }
}

TEST(MelokuDocMigration, LookAheadEndsAtALaterLineAndAtTheEndOfTheSection) {
    struct Case {
        const char* name;
        QStringList score;
        qint64 firstLength;
    } cases[] = {
        // A note at a later place stands between: no exchange, the end
        // closes the repeat at 128.
        {"later line", list({"-1,0,1,2", "-1,128,1,3", "0,200,8,1,5,0,0", "-1,128,0"}), 0},
        // Without anything between, the end closes the repeat at 0 first.
        {"adjacent", list({"-1,0,1,2", "-1,128,1,3", "-1,128,0"}), 128},
        // An end marker in a later events section is not brought forward.
        {"closed section", list({"-1,0,1,2", "-1,128,1,3", "#scoreend", "#score", "-1,128,0"}), 0},
        {"closed by the new key", list({"-1,0,1,2", "-1,128,1,3", "#/score", "#score", "-1,128,0"}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OldFile f;
        f.version = "1.41";
        f.parts = list({"0,0,3,0,5,0"});
        f.names = list({"0,0,箏"});
        f.score = c.score;
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.doc().repeatList.size(), 2);
        EXPECT_EQ(o.doc().repeatList.at(0)->length, c.firstLength);
    }
}

TEST(MelokuDocMigration, ManyStartMarkersAtOnePlaceOpenNestedRepeats) {
    // A file without a version line takes every old rule, the look-ahead
    // included; thousands of open repeats must still read in one pass.
    OldFile f;
    f.parts = list({"0,0,3,0,5,0"});
    f.names = list({"0,0,箏"});
    constexpr int kMarkers = 4000;
    for (int i = 0; i < kMarkers; ++i) f.score << u8("-1,64,1,2");
    f.score << u8("-1,96,0");
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.doc().repeatList.size(), kMarkers);
    EXPECT_EQ(o.doc().repeatList.last()->length, 32);  // the innermost is closed
    EXPECT_EQ(o.doc().repeatList.first()->length, 0);
}

TEST(MelokuDocMigration, EndMarkerWithoutAnOpenRepeatIsIgnored) {
    OldFile f;
    f.version = "1.95";
    f.parts = list({"0,13,0,0,0,0"});
    f.names = list({"0,五線"});
    f.score = list({"-1,32,0", "0,0,8,1,12", "-1,64,1,2", "-1,96,0", "-1,128,0"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.doc().repeatList.size(), 1);
    EXPECT_EQ(*o.doc().repeatList.at(0), (MelokuRepeat{64, 32, 2, 0}));
    EXPECT_EQ(o.events(), 1);
}

TEST(MelokuDocMigration, LyricsPartsOf25BecomeLyricLinesAndAreRemoved) {
    OldFile f;
    f.version = "2.5";
    f.parts = list({"0,3,0,0,0,1", "1,14,0,0,0,1", "2,14,0,0,0,1"});
    f.names = list({"0,箏", "1,歌詞1", "2,歌詞2"});
    f.tunings = list({"0,0,0,5", "1,0,0,0", "2,0,0,0"});
    f.score = list({"0,0,8,1,5,0,0,0,", "1,0,さ", "2,8,く", "0,8,8,1,6,0,0,0,ら"});
    f.scoreEnd = "#/score";

    MelokuRepository repo;
    MelokuDocLoader loader(repo);
    EXPECT_EQ(loader.melokuLoad(f.lines(), kSystem), 1);

    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.doc().chList.size(), 1);
    EXPECT_EQ(o.doc().chNameList, QStringList{u8("箏")});
    ASSERT_EQ(o.doc().tuningList.size(), 1);
    EXPECT_EQ(o.doc().tuningList.at(0)->ch, 0);
    struct Lyric {
        qint64 line;
        qint64 position;
        const char* text;
    } lyrics[] = {{0, 0, "さ"}, {1, 8, "く"}};
    qsizetype found = 0;
    for (const auto& e : o.doc().scoreList) {
        if (e->kind != MelokuScore::kindLyric) {
            EXPECT_EQ(e->ch, 0);
            ASSERT_EQ(e->kotoList.size(), 1);
            EXPECT_EQ(e->kotoList.at(0).repeatMark, 0);  // gained by the koto notes of 2.x
            continue;
        }
        ASSERT_LT(found, 2);
        EXPECT_EQ(e->ch, lyrics[found].line);
        EXPECT_EQ(e->position, lyrics[found].position);
        EXPECT_EQ(e->kashiList.at(0).text, u8(lyrics[found].text));
        ++found;
    }
    EXPECT_EQ(found, 2);
    EXPECT_EQ(o.events(), 4);
    EXPECT_EQ(o.doc().scoreList.at(3)->kotoList.at(0).shoga, u8("ら"));
}

TEST(MelokuDocMigration, VeryOldLyricsKindBecomesALyricsPart) {
    // Before 1.30 kind 6 was the lyrics part.
    OldFile f;
    f.version = "1.20";
    f.parts = list({"0,0,6,0,0,0", "1,0,3,0,5,0"});
    f.names = list({"0,0,歌", "1,0,箏"});
    f.score = list({"0,16,あ", "1,0,8,1,5,0,0"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.doc().chList.size(), 1);
    EXPECT_EQ(o.doc().chList.at(0)->inst, 3);
    EXPECT_EQ(o.doc().chNameList, QStringList{u8("箏")});
    ASSERT_EQ(o.doc().tuningList.size(), 1);
    EXPECT_EQ(o.doc().tuningList.at(0)->ch, 0);  // renumbered with its part
    ASSERT_EQ(o.events(), 2);
    const MelokuScore& lyric = o.event(1);  // lyrics come after the other events
    EXPECT_EQ(lyric.kind, MelokuScore::kindLyric);
    EXPECT_EQ(lyric.ch, 0);
    EXPECT_EQ(lyric.position, 16);
    EXPECT_EQ(lyric.length, 8);
    EXPECT_EQ(lyric.kashiList.at(0).text, u8("あ"));
    EXPECT_EQ(o.event(0).ch, 0);
}

TEST(MelokuDocMigration, StaffLyricsAndLyricsPitchKindsOf195) {
    OldFile f;
    f.version = "1.95";
    f.parts = list({"0,8,0,0,0,0", "1,9,0,0,0,0", "2,10,3,1,0,1"});
    f.names = list({"0,五線", "1,歌詞", "2,歌箏"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.doc().chList.size(), 2);
    EXPECT_EQ(*o.doc().chList.at(0), chData(13, 0, 0, 0, 1));
    // The lyrics-pitch part is now a koto part; its mute flag 1 mutes it.
    EXPECT_EQ(*o.doc().chList.at(1), chData(3, 0, 1, 0, 0));
    EXPECT_EQ(o.doc().chNameList, (QStringList{u8("五線"), u8("歌箏")}));
}

TEST(MelokuDocMigration, VersionOf19IsOlderThan120) {
    // Minor numbers are whole numbers: a shoga "0" is no shoga before 1.20.
    struct Case {
        const char* version;
        const char* shoga;
    } cases[] = {{"1.9", ""}, {"1.20", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldFile f;
        f.version = c.version;
        f.parts = list({"0,0,3,0,5,0"});
        f.names = list({"0,0,箏"});
        f.score = list({"0,0,8,1,5,0,0"});
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.events(), 1);
        EXPECT_EQ(o.event(0).kotoList.at(0).shoga, u8(c.shoga));
    }
}

TEST(MelokuDocMigration, OldNameTimeSignatureTempoAndRepeatLines) {
    struct Case {
        const char* version;
        const char* part;
        const char* name;
        const char* beat;
        const char* tempo;
        MelokuTempo expectedTempo;
    } cases[] = {
        {"1.70",
         "0,0,0,0,0,0",
         "0,0,尺八",
         "0,2,3,4",
         "9,16,90",
         {.position = 16,
          .kind = 0,
          .bpm = 90,
          .bpm2 = 120,
          .changePoint = 0,
          .signature = {4, 4}}},
        {"1.85",
         "0,0,0,0,0,0,0,0,0",
         "0,0,尺八",
         "0,2,3,4",
         "9,16,1,90,100,4,3,4",
         {.position = 16,
          .kind = 1,
          .bpm = 90,
          .bpm2 = 100,
          .changePoint = 4,
          .signature = {3, 4}}},
        {"1.95",
         "0,0,0,0,0,0",
         "0,尺八",
         "2,3,4",
         "16,0,90",
         {.position = 16,
          .kind = 0,
          .bpm = 90,
          .bpm2 = 120,
          .changePoint = 0,
          .signature = {4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldFile f;
        f.version = c.version;
        f.parts = list({c.part});
        f.names = list({c.name});
        f.beats = list({c.beat});
        f.tempos = list({c.tempo});
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.doc().chNameList, QStringList{u8("尺八")});
        ASSERT_EQ(o.doc().beatList.size(), 1);
        EXPECT_EQ(*o.doc().beatList.at(0), (MelokuBeat{.bar = 2, .signature = {3, 4}}));
        ASSERT_EQ(o.doc().tempoList.size(), 1);
        EXPECT_EQ(*o.doc().tempoList.at(0), c.expectedTempo);
    }

    struct RepeatCase {
        const char* version;
        qint64 mark;
    } repeats[] = {{"2.2", 0}, {"2.3", 1}};
    for (const RepeatCase& c : repeats) {
        SCOPED_TRACE(c.version);
        OldFile f;
        f.version = c.version;
        f.parts = list({"0,0,0,0,0,1"});
        f.names = list({"0,尺八"});
        f.repeats = list({"64,32,2,1"});
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.doc().repeatList.size(), 1);
        EXPECT_EQ(*o.doc().repeatList.at(0), (MelokuRepeat{64, 32, 2, c.mark}));
    }
}

TEST(MelokuDocMigration, TieOfOldFileHasShapeZero) {
    struct Case {
        const char* version;
        const char* tie;
        qint64 shape;
    } cases[] = {
        {"2.2.2.b.9", "0,0,16,0,4,1,2", 0},
        {"2.2.2.b.9", "0,0,16,0,4,1,2,1", 0},  // a field 8 is not read
        {"2.2.2.r.1", "0,0,16,0,4,1,2,1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tie);
        OldFile f;
        f.version = c.version;
        f.parts = list({"0,2,0,0,0,1"});
        f.names = list({"0,三味線"});
        f.score = list({c.tie});
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.events(), 1);
        EXPECT_EQ(o.event(0).tieList,
                  (QList<MelokuTie>{{.startString = 1, .endString = 2, .shape = c.shape}}));
    }
}

// ---- Instrument kinds -----------------------------------------------------------------

namespace {

// Versions of every band in which part kinds were numbered differently.
struct Band {
    const char* name;
    QList<qint64> version;
};
const Band kBands[] = {
    {"older than 1.30", {1, 29, 9, 3, 9}},
    {"1.30 to older than 1.90", {1, 30, 0, 0, 0}},
    {"1.30 to older than 1.90, layout B", {1, 89, 0, 3, 5}},
    {"1.90 to older than 2.0, layout C", {1, 90, 0, 0, 0}},
    {"1.90 to older than 2.0", {1, 99, 0, 2, 0}},
    {"2.0 to older than 2.1", {2, 0, 0, 0, 0}},
    {"2.0 to older than 2.1, late", {2, 0, 9, 3, 9}},
    {"2.1 to older than 2.2", {2, 1, 0, 1, 0}},
    {"2.2 on", {2, 2, 0, 0, 0}},
    {"current", {3, 0, 0, 3, 1}},
};
// Kind in the file -> kind read, per band (columns in the order of kBands).
const qint64 kKindTable[][10] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},           {3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {5, 5, 5, 4, 4, 4, 4, 4, 4, 4},           {6, 6, 6, 5, 5, 5, 5, 5, 5, 5},
    {14, 7, 7, 6, 6, 6, 6, 6, 6, 6},          {15, 13, 13, 7, 7, 7, 7, 7, 7, 7},
    {14, 14, 14, 13, 13, 8, 8, 8, 8, 8},      {15, 15, 15, 14, 14, 13, 13, 9, 9, 9},
    {15, 15, 15, 15, 15, 14, 14, 13, 10, 10}, {11, 11, 11, 11, 11, 15, 15, 14, 11, 11},
    {12, 12, 12, 12, 12, 15, 15, 15, 12, 12}, {13, 13, 13, 13, 13, 13, 13, 13, 13, 13},
    {14, 14, 14, 14, 14, 14, 14, 14, 14, 14}, {15, 15, 15, 15, 15, 15, 15, 15, 15, 15},
};

// The band's part line for a kind, with a sub-kind that lets a lyrics-pitch
// result show: it becomes a part of its sub-kind (15 where the layout can
// hold it, 9 in the packed layout, where no other kind reads as 9).
QString bandPartLine(const QList<qint64>& v, qint64 kind, qint64* visibleSub) {
    auto before = [&v](QList<qint64> threshold) { return Def::versionRightIsOld(threshold, v); };
    *visibleSub = 15;
    if (!before({1, 80, 0, 0, 0}) && before({1, 90, 0, 0, 0})) {
        return QString("0,0,%1,0,15,0,0,0,0").arg(kind);  // layout B
    }
    if (!before({1, 90, 0, 0, 0}) && before({1, 91, 0, 0, 0})) {
        return QString("0,%1,0,15,0,0,0,0").arg(kind);  // layout C
    }
    if (before({1, 80, 0, 0, 0})) {
        *visibleSub = 9;
        return QString("0,0,%1,900,0,0").arg(kind);  // layout A
    }
    return QString("0,%1,15,0,0,0").arg(kind);
}

}  // namespace

TEST(MelokuDocMigration, KindTableOfEveryVersionBand) {
    for (size_t b = 0; b < std::size(kBands); ++b) {
        for (qint64 kind = 0; kind < qint64(std::size(kKindTable)); ++kind) {
            EXPECT_EQ(MelokuDocMigration::renumberedKind(kind, kBands[b].version),
                      kKindTable[kind][b])
                << kBands[b].name << ", kind " << kind;
        }
    }
}

TEST(MelokuDocMigration, PartLinesOfEveryBandFollowTheKindTable) {
    for (size_t b = 0; b < std::size(kBands); ++b) {
        const QList<qint64>& v = kBands[b].version;
        if (!Def::versionRightIsOld({3, 0, 0, 0, 0}, v)) continue;
        for (qint64 kind = 0; kind <= 12; ++kind) {
            SCOPED_TRACE(std::string(kBands[b].name) + ", kind " + std::to_string(kind));
            MelokuDocMigration m;
            m.begin(v);
            qint64 sub = 0;
            const QString line = bandPartLine(v, kind, &sub);
            QStringList texts = Def::splitStringToString(line);
            QList<qint64> numbers = Def::splitStringToInt(line);
            std::optional<MelokuTuning> tuning;
            ASSERT_TRUE(m.partLine(texts, numbers, 4, tuning));
            ASSERT_EQ(numbers.size(), 6);
            EXPECT_EQ(numbers.at(0), 4);
            const qint64 expected = kKindTable[kind][b];
            EXPECT_EQ(numbers.at(1), expected == 15 ? sub : expected);
            EXPECT_EQ(texts, Def::splitStringToString(texts.join(u',')));
            // Parts of files older than 1.91 bring their first tuning change.
            EXPECT_EQ(tuning.has_value(), Def::versionRightIsOld({1, 91, 0, 0, 0}, v));
            if (tuning) EXPECT_EQ(tuning->ch, 4);
        }
    }
}

TEST(MelokuDocMigration, PartLinesOfCurrentFilesPassUnchanged) {
    MelokuDocMigration m;
    const QList<qint64> version = {3, 0, 0, 0, 0};
    m.begin(version);
    QStringList texts = Def::splitStringToString(u8("0,15,3,1,0,1"));
    QList<qint64> numbers = Def::splitStringToInt(u8("0,15,3,1,0,1"));
    std::optional<MelokuTuning> tuning;
    ASSERT_TRUE(m.partLine(texts, numbers, 0, tuning));
    EXPECT_EQ(numbers, (QList<qint64>{0, 15, 3, 1, 0, 1}));
    EXPECT_FALSE(tuning);
}

TEST(MelokuDocMigration, OldPartLayoutsAndMuteFlags) {
    struct Case {
        const char* version;
        const char* line;
        MelokuChData part;
        std::optional<MelokuTuning> tuning;
    } cases[] = {
        // Layout C: kind, tuning, sub-kind, play, key, style, mute; 16 free
        // offsets for a free 17-string tuning.
        {"1.90",
         "0,4,1,0,0,7,0,1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
         {4, 0, 0, 0, 0},
         MelokuTuning{0, 0, 1, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
        // Layout B: the same values one field later; kinds move up.
        {"1.85", "0,0,4,2,0,0,3,1,0", {5, 0, 0, 1, 1}, MelokuTuning{0, 0, 2, 3, {}}},
        // Layout A: tuning 1, sub-kind 3, play 2 packed as 2301.
        {"1.70", "0,0,9,2301,0,1", {3, 0, 2, 0, 0}, MelokuTuning{0, 0, 1, 0, {}}},
        // 1.91 on: no tuning; the sound field is a mute flag before 2.0.
        {"1.91", "0,2,0,0,3,0", {2, 0, 0, 3, 1}, std::nullopt},
        {"1.91", "0,2,0,0,3,5", {2, 0, 0, 3, 0}, std::nullopt},
        {"2.0", "0,2,0,0,3,0", {2, 0, 0, 3, 0}, std::nullopt},
        // Narimono parts of early 2.0 print every line.
        {"2.0.0.a.7", "0,8,0,0,0,1", {8, 0, 0, 7, 1}, std::nullopt},
        {"2.0.0.a.8", "0,8,0,0,0,1", {8, 0, 0, 0, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.line);
        MelokuDocMigration m;
        const auto version = *MelokuDocLoader::versionOfField(u8(c.version));
        m.begin(version);
        QStringList texts = Def::splitStringToString(u8(c.line));
        QList<qint64> numbers = Def::splitStringToInt(u8(c.line));
        std::optional<MelokuTuning> tuning;
        ASSERT_TRUE(m.partLine(texts, numbers, 0, tuning));
        EXPECT_EQ(numbers, (QList<qint64>{0, c.part.inst, c.part.subInst, c.part.playInst,
                                          c.part.style, c.part.sound}));
        EXPECT_EQ(tuning, c.tuning);
    }
}

// ---- The event rewrite steps, one rule per row -------------------------------------

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

struct StepCase {
    int step;
    MelokuChData part;
    const char* before;
    const char* after;  // nullptr: the line is left out
};

MelokuChData P(qint64 inst, qint64 sub = 0, qint64 style = 0) {
    return chData(inst, sub, 0, style, 1);
}

const StepCase kStepCases[] = {
    // 1: a koto shoga "0" is no shoga.
    {1, P(3), "0,0,8,2,5,0,0,6,0,x", "0,0,8,2,5,0,,6,0,x"},
    {1, P(15, 3), "0,0,8,1,5,0,0", "0,0,8,1,5,0,0"},
    // 2: shamisen technique digits 4 and 5 move up.
    {2, P(2), "0,0,8,3,1,1,14,2,1,25,3,1,3", "0,0,8,3,1,1,15,2,1,26,3,1,3"},
    // 3: the tie's end becomes relative.
    {3, P(0), "0,100,8,0,124,8,1,2", "0,100,8,0,24,8,1,2"},
    {3, P(0), "0,100,8,1,124,8,1", "0,100,8,1,124,8,1"},
    {3, P(14), "0,100,8,0,124,8,1,2", "0,100,8,0,124,8,1,2"},
    // 4: the shinobue's packed second field.
    {4, P(1), "0,0,8,1,3,21,5", "0,0,8,1,3,2,1,5"},
    {4, P(1), "0,0,0,1,3,21,5", "0,0,0,1,3,21,5"},
    // 5: the shamisen's packed third field; -1 mod 10 is 9, -1 ~/ 10 is 0.
    {5, P(2), "0,0,8,1,7,2,4321", "0,0,8,1,7,2,1,2,3,4"},
    {5, P(15, 2), "0,0,8,-1,7,2,4321", "0,0,8,-1,7,2,1,2,3,4"},
    {5, P(2), "0,0,8,1,-1,1,-1", "0,0,8,1,-1,1,9,0,0,0"},
    // 6: the koto's packed second field; the shoga keeps its text.
    {6, P(3), "0,0,8,1,5,321,さ", "0,0,8,1,5,1,2,3,さ"},
    {6, P(4), "0,0,8,1,5,321,さ", "0,0,8,1,5,321,さ"},
    // 7 and 8: taiko and staff notes lose fields.
    {7, P(7), "0,0,8,2,1,0,9,0,1,9", "0,0,8,2,1,0,0,1"},
    {8, P(13), "0,0,8,2,12,0,0,14,0,0", "0,0,8,2,12,14"},
    // 9: shinobue pitches; a negative count marks ornament notes.
    {9, P(1), "0,0,8,1,3,0,1,5", "0,0,8,1,16,0,5"},
    {9, P(1), "0,0,8,-2,3,0,1,5,7,1,0,6", "0,0,8,2,16,1,5,35,1,6"},
    {9, P(1), "0,0,8,1,-1,0,0,0", "0,0,8,1,-1,0,0"},
    // 10 and 11: three-field notes widened, only in the narrow layout.
    {10, P(2), "0,0,8,2,1,1,0,3,2,0", "0,0,8,2,1,1,0,0,0,0,3,2,0,0,0,0"},
    {10, P(2), "0,0,8,1,1,1,0,0,0,0", "0,0,8,1,1,1,0,0,0,0"},
    {11, P(3), "0,0,8,1,5,2,0", "0,0,8,1,5,2,0,0,"},
    {11, P(15, 3), "0,0,8,1,5,2,0", "0,0,8,1,5,2,0,0,"},
    // 12: Kinko position 8 gets alternative 1.
    {12, P(0, 0, 0), "0,0,8,2,8,0,0,7,0,0", "0,0,8,2,8,1,0,7,0,0"},
    {12, P(0, 0, 1), "0,0,8,2,8,0,0,7,0,0", "0,0,8,2,8,0,0,7,0,0"},
    // 13 and 14: custom fingerings.
    {13, P(0), "0,0,8,2,3,0,-1,4,0,123", "0,0,8,2,3,0,0,4,0,11234"},
    {14, P(1), "0,0,8,2,3,0,5,4,0,-1", "0,0,8,2,3,0,1111116,4,0,0"},
    // 15: sanshin positions by string.
    {15, P(6), "0,0,8,4,3,1,0,3,2,0,3,3,0,-1,1,0", "0,0,8,4,5,1,0,6,2,0,5,3,0,-1,1,0"},
    {15, P(6), "0,0,0,1,3,2,0", "0,0,0,1,3,2,0"},
    // 16 and 17: tie and breath-mark lines.
    {16, P(2), "0,100,8,0,24,8,1,2", "0,104,24,0,4,1,2,0"},
    {16, P(14), "0,100,8,0,24,8,1,2", "0,100,8,0,24,8,1,2"},
    {17, P(0), "0,40,0,1,3,0,0", "0,40,0,0,3"},
    {17, P(0), "0,40,8,1,3,0,0", "0,40,8,1,3,0,0"},
    // 18: sanshin notes widened with their alternative.
    {18, P(6), "0,0,8,3,5,2,1,6,2,3,4,2,0", "0,0,8,3,5,2,2,1,0,0,6,1,2,3,0,0,4,0,2,0,0,0"},
    // 19: taishou-goto keys move up by 7; rests stay.
    {19, P(5), "0,0,8,2,0,1,2,-1,0,0", "0,0,8,2,7,1,2,-1,0,0"},
    // 20 to 22: narimono.
    {20, P(8), "0,0,0,3,5,5,1,6,4,1,1,9,1", "0,8,0,3,5,6,1,6,4,1,1,9,1"},
    {21, P(8), "0,0,8,7,3,2,0,3,5,0,4,8,0,4,10,0,3,11,0,5,3,0,3,1,0",
     "0,0,8,7,3,3,0,3,7,0,4,11,0,4,14,0,3,11,0,5,3,0,3,1,0"},
    {22, P(8), "0,0,8,5,7,8,1,8,9,1,7,10,0,7,7,1,3,8,1",
     "0,0,8,5,3,16,1,4,16,1,4,17,0,7,7,1,3,8,1"},
    // 23: as 15, also without a length.
    {23, P(6), "0,0,0,1,3,2,0", "0,0,0,1,6,2,0"},
    // 24: the lyrics-part line keeps part, position and field 7.
    {24, P(14), "1,64,0,0,0,0,うた", "1,64,うた"},
    // 25 and 26: as 18 and 19.
    {25, P(6), "0,0,0,1,5,2,1", "0,0,0,1,5,2,2,1,0,0"},
    {26, P(5), "0,0,0,1,3,0,0", "0,0,0,1,10,0,0"},
    // 27: narimono notes without length get 8.
    {27, P(8), "0,0,0,1,1,1,1", "0,0,8,1,1,1,1"},
    {27, P(8), "0,0,4,1,1,1,1", "0,0,4,1,1,1,1"},
    // 28: koto notes gain the repeat mark; texts stay with their fields.
    {28, P(4), "0,0,8,2,5,0,0,0,か,6,1,0,0,", "0,0,8,2,5,0,0,0,か,0,6,1,0,0,,0"},
    {28, P(15, 4), "0,0,8,1,5,0,0,0,か", "0,0,8,1,5,0,0,0,か,0"},
    {28, P(2), "0,0,8,1,5,0,0,0,か", "0,0,8,1,5,0,0,0,か"},

    // Lines too short for their layout, and numbers beyond 64 bits.
    {3, P(0), "0,100,8,0", nullptr},
    {5, P(2), "0,0,8,2,7,2,4321", nullptr},
    {9, P(1), "0,0,8,-9223372036854775808,3,0,1,5", nullptr},
    {9, P(1), "0,0,8,2,3,0,1,5", nullptr},
    {13, P(0), "0,0,8,1,3,0,9223372036854775807", nullptr},
    {16, P(2), "0,100,8,0,24,8,1", nullptr},
    {16, P(2), "0,9223372036854775807,8,0,24,8,1,2", nullptr},
    {20, P(8), "0,9223372036854775807,8,1,5,5,1", nullptr},
    {24, P(14), "1,64,うた", nullptr},
    {28, P(3), "0,0,8,1000000000000,5,0,0,0,か", nullptr},
};

}  // namespace

TEST(MelokuDocMigration, EachRewriteStepAsItsRuleSays) {
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + ": " + c.before);
        QStringList texts = Def::splitStringToString(u8(c.before));
        QList<qint64> numbers = Def::splitStringToInt(u8(c.before));
        const bool kept = MelokuDocMigration::eventStep(c.step, texts, numbers, c.part);
        if (!c.after) {
            EXPECT_FALSE(kept);
            continue;
        }
        ASSERT_TRUE(kept);
        EXPECT_EQ(texts.join(u','), u8(c.after));
        // Both readings of the line stay in step.
        EXPECT_EQ(numbers, Def::splitStringToInt(texts.join(u',')));
    }
    // A number only just inside the range still moves.
    QStringList texts = {u8("0"), u8("0"), u8("8"), u8("1"), QString::number(kMax - 7),
                         u8("0"), u8("0")};
    QList<qint64> numbers = {0, 0, 8, 1, kMax - 7, 0, 0};
    EXPECT_TRUE(MelokuDocMigration::eventStep(19, texts, numbers, P(5)));
    EXPECT_FALSE(MelokuDocMigration::eventStep(19, texts, numbers, P(5)));
}

TEST(MelokuDocMigration, ShinobuePitchTable) {
    // Columns: (c, x) = (2, 2), (2, 0), (2, 1), (1, 2), (1, 0), (1, 1), (0, 2),
    // (0, 0), (0, 1); rows: holes 1 to 7.
    const qint64 table[7][9] = {
        {0, 0, 1, 11, 12, 13, 23, 24, 25},    {1, 2, 3, 13, 14, 15, 25, 26, 27},
        {3, 4, 5, 15, 16, 17, 27, 28, 29},    {4, 5, 6, 16, 17, 18, 28, 29, 30},
        {6, 7, 8, 18, 19, 20, 30, 31, 32},    {8, 9, 10, 20, 21, 22, 32, 33, 34},
        {10, 11, 12, 22, 23, 24, 34, 35, 35},
    };
    const qint64 columns[9][2] = {{2, 2}, {2, 0}, {2, 1}, {1, 2}, {1, 0},
                                  {1, 1}, {0, 2}, {0, 0}, {0, 1}};
    for (qint64 d = 1; d <= 7; ++d) {
        for (int col = 0; col < 9; ++col) {
            EXPECT_EQ(MelokuDocMigration::shinobuePitch(d, columns[col][1], columns[col][0]),
                      table[d - 1][col])
                << "hole " << d << ", column " << col;
        }
    }
    const qint64 outside[][3] = {{0, 0, 0},  {8, 0, 0}, {-1, 0, 0}, {1, 3, 0},
                                 {1, -1, 0}, {1, 0, 3}, {1, 0, -1}};
    for (const auto& dxc : outside) {
        EXPECT_EQ(MelokuDocMigration::shinobuePitch(dxc[0], dxc[1], dxc[2]), -1);
    }
}

TEST(MelokuDocMigration, SanshinPositionByString) {
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(3, 1), 5);
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(3, 2), 6);
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(3, 3), 5);
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(5, 3), 9);
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(0, 3), 0);
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(-1, 2), -1);
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(3, 4), 3);
    EXPECT_EQ(MelokuDocMigration::sanshinPosition(kMax, 3), kMax);
}

TEST(MelokuDocMigration, StepsRunOnlyForTheirVersions) {
    // A 2.x file never takes steps 1 to 19; a file older than 2.0 never
    // takes 20 to 27. The same taishou-goto note moves once either way.
    struct Case {
        const char* version;
        const char* part;
        const char* name;
        qint64 value;
    } cases[] = {
        {"1.95", "0,5,0,0,0,0", "0,大正琴", 7},
        {"2.4", "0,5,0,0,0,1", "0,大正琴", 7},
        {"2.4.0.r.1", "0,5,0,0,0,1", "0,大正琴", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldFile f;
        f.version = c.version;
        f.parts = list({c.part});
        f.names = list({c.name});
        f.score = list({"0,0,8,1,0,0,0"});
        Opened o(f.text());
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.events(), 1);
        EXPECT_EQ(o.event(0).taishouList.at(0).value, c.value);
    }
}

// ---- Damaged old files ------------------------------------------------------------------

TEST(MelokuDocMigration, MalformedOldLinesAreLeftOut) {
    OldFile f;
    f.version = "1.95";
    f.parts = list({"0,6,0,0,0,0", "1,13,0,0,0,0"});
    f.names = list({"0,三線", "1,五線"});
    f.score = list({
        "0,0,8,2,3,2,4",      // announces two notes, holds one
        "0,8,8,1,3,2,4",      // kept
        "0,16,8,0,24,8,1",    // a tie line without its end string
        "-1,64,1",            // a start marker without its count
        "-1",                 // a marker without anything
        "1,24,8,1",           // a staff note without its note
        "1,32,8,1,12,0,0",    // kept
        "0,40,0,0,2",         // every count-0 line of these files is a tie
        "1,99999999,8,1,12",  // beyond the score
    });
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    expectConsistent(o.doc());
    ASSERT_EQ(o.events(), 2);
    EXPECT_EQ(o.event(0).position, 8);
    EXPECT_EQ(o.event(1).position, 32);
    EXPECT_TRUE(o.doc().repeatList.isEmpty());
}

TEST(MelokuDocMigration, OldPartLineWithoutItsFreeOffsetsKeepsThePart) {
    OldFile f;
    f.version = "1.70";
    f.parts = list({"0,0,3,11,205,0,2,4,5"});
    f.names = list({"0,0,箏"});
    Opened o(f.text());
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(*o.doc().chList.at(0), chData(3, 0, 0, 2, 1));
    EXPECT_TRUE(o.doc().tuningList.isEmpty());
}

namespace {

// Old files of every layout, with the kinds of lines each one holds.
QList<OldFile> damagedBases() {
    QList<OldFile> files;
    OldFile a;
    a.version = "1.10";
    a.parts = list({"0,0,3,11,205,0,2,4,5,7,9,10,12,14,16,17,19,21", "1,0,1,0,0,0", "2,0,2,3,0,0",
                    "3,0,6,0,0,0", "4,0,7,0,0,0"});
    a.names = list({"0,0,箏", "1,0,篠笛", "2,0,三味線", "3,0,歌", "4,0,歌尺八"});
    a.beats = list({"0,0,4,4"});
    a.tempos = list({"0,0,120"});
    a.score = list({"0,0,8,1,5,321,0", "1,0,8,-1,3,21,5", "2,0,8,1,7,2,4321", "3,0,あ", "-1,0,1,2",
                    "-1,64,1,2", "-1,64,0", "4,8,8,1,12,0,0", "0,16,8,0,40,8,1,2", "0,24,0,1,0,0,0",
                    "-1,96,0"});
    files << a;

    OldFile b;
    b.version = "1.81";
    b.parts = list({"0,0,2,0,0,0,0,0,0", "1,0,3,11,0,0,5,0,0,1,2,3,4,5,6,7,8,9,10,11,12",
                    "2,0,10,0,3,1,0,0,1"});
    b.names = list({"0,0,三味線", "1,0,箏", "2,0,歌箏"});
    b.beats = list({"0,0,4,4"});
    b.tempos = list({"0,0,1,90,100,4,3,4"});
    b.score = list({"0,0,8,2,1,1,0,3,2,0", "1,0,8,1,5,2,0", "2,0,8,1,5,2,0", "-1,0,1,3", "-1,32,0",
                    "0,8,8,0,24,8,1,2"});
    files << b;

    OldFile c;
    c.version = "1.95";
    c.parts = list({"0,0,0,0,0,0", "1,1,0,0,0,0", "2,5,0,0,0,0", "3,6,0,0,0,0", "4,9,0,0,0,0"});
    c.names = list({"0,尺八", "1,篠笛", "2,大正琴", "3,三線", "4,歌"});
    c.beats = list({"0,4,4"});
    c.tempos = list({"0,0,120"});
    c.score = list({"0,0,8,1,8,0,-1", "1,0,8,1,16,0,5", "2,0,8,1,0,0,0", "3,0,8,1,3,2,4", "4,0,か",
                    "0,8,0,1,3", "-1,0,1,2", "-1,32,0"});
    files << c;

    OldFile d;
    d.version = "2.0.0.a.1";
    d.parts = list({"0,8,0,0,0,1", "1,10,0,0,0,1", "2,6,0,0,0,1"});
    d.names = list({"0,鳴物", "1,歌", "2,三線"});
    d.beats = list({"0,4,4"});
    d.tempos = list({"0,0,120"});
    d.score = list({"0,0,0,2,7,9,1,5,5,1", "1,0,0,0,0,0,うた", "0,8,0,0,2,はやく", "2,0,8,1,3,2,0",
                    "0,16,8,0,4,1,2"});
    d.repeats = list({"0,32,2"});
    files << d;

    OldFile e;
    e.version = "2.5";
    e.parts = list({"0,3,0,0,0,1", "1,14,0,0,0,1", "2,15,4,3,0,1"});
    e.names = list({"0,箏", "1,歌", "2,歌箏"});
    e.tunings = list({"0,0,11,5,1,2,3,4,5,6,7,8,9,10,11,12", "2,0,0,0"});
    e.beats = list({"0,4,4"});
    e.tempos = list({"0,0,120"});
    e.score = list({"0,0,8,1,5,0,0,0,さ", "1,0,か", "2,0,8,1,5,0,0,0,", "0,8,8,0,4,1,2,0"});
    e.scoreEnd = "#/score";
    e.lyrics = list({"0,0,ら"});
    files << e;
    return files;
}

// Every way of cutting one line short, and the numbers that break
// arithmetic, in every field of every line of the sections.
QStringList damagedVariants(const QString& line) {
    QStringList out;
    const QStringList fields = line.split(u',');
    for (qsizetype n = 0; n < fields.size(); ++n) out << QStringList(fields.mid(0, n)).join(u',');
    const char* huge[] = {"9223372036854775807", "-9223372036854775808", "99999999999999999999",
                          "-1", "1048577"};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        for (const char* h : huge) {
            QStringList changed = fields;
            changed[i] = u8(h);
            out << changed.join(u',');
        }
    }
    return out;
}

}  // namespace

TEST(MelokuDocMigration, DamagedOldFilesNeverBreakTheReader) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    qsizetype opened = 0;
    qsizetype refused = 0;
    for (const OldFile& base : damagedBases()) {
        SCOPED_TRACE(base.version);
        {
            Opened whole(base.text());
            ASSERT_TRUE(whole.ok) << "the undamaged file opens";
            expectConsistent(whole.doc());
        }
        const QStringList lines = base.lines();
        // The file cut off after every line.
        for (qsizetype n = 3; n < lines.size(); ++n) {
            if (repo.dataOpen(QStringList(lines.mid(0, n)).join(u'\n'))) {
                ++opened;
                expectConsistent(repo.getData());
            } else {
                ++refused;
            }
        }
        // Every line damaged in every way.
        for (qsizetype i = 4; i < lines.size(); ++i) {
            for (const QString& variant : damagedVariants(lines.at(i))) {
                QStringList damaged = lines;
                damaged[i] = variant;
                if (repo.dataOpen(damaged.join(u'\n'))) {
                    ++opened;
                    expectConsistent(repo.getData());
                } else {
                    ++refused;
                }
                if (HasFatalFailure()) return;
            }
        }
    }
    // Most damage leaves a readable document; some (a part line cut short)
    // makes the file unreadable.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}
