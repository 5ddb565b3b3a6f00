// The document writer: the exact lines of a file.

#include "core/meloku_doc_creator.h"

#include <gtest/gtest.h>

#include "meloku_doc_test_util.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

using namespace doctest;

namespace {

// A one-part document of the given instrument with nothing else in it.
void onePart(MelokuRepository& repo, MelokuChDataPtr p) {
    // The part and its name go in as a pair at the same index, because the "#chname" lines number
    // the names by part: this one is written as "0,p".
    clearDocument(repo);
    repo.getData().chList.append(p);
    repo.getData().chNameList.append(u8("p"));
}

// The entries between an opening key and its closing key.
QStringList section(const QStringList& lines, const char* open, const char* close) {
    // indexOf compares whole list entries and finds the first match anywhere, so a key that merely
    // occurs inside a longer entry does not count. A text that held a bare closing key as its own
    // entry would end the section early.
    const qsizetype from = lines.indexOf(QString::fromUtf8(open));
    const qsizetype to = lines.indexOf(QString::fromUtf8(close));
    // A key that is absent and a closing key before the opening one both give an empty list, just
    // as a section without entries does. An expectation of an empty list therefore does not prove
    // that the section was written.
    if (from < 0 || to < from) return {};
    // Both keys are left out: with the opening key at 20 and the closing key at 23, mid(21, 2)
    // gives the entries 21 and 22.
    return lines.mid(from + 1, to - from - 1);
}

qsizetype fieldCount(const QString& line) {
    // split keeps empty fields, so "0,1," counts as three. The tuning test depends on that: an
    // offset written as nothing would still be counted.
    return line.split(u',').size();
}

}  // namespace

// The whole list is compared, so a line that is added, dropped or moved in any section fails the
// test, not only a changed value.
TEST(MelokuDocCreator, SakuraDocumentGivesItsThirtyThreeLines) {
    MelokuRepository repo;
    buildSakura(repo);
    EXPECT_EQ(repo.dataSave(), sakuraLines());
}

TEST(MelokuDocCreator, MinimalDocumentGivesTwentySevenLines) {
    MelokuRepository repo;
    onePart(repo, part(0));
    // One part with a null name. The name line must still appear as "0," because the reader
    // refuses a file with fewer names than parts.
    repo.getData().chNameList = {QString()};
    // Sections without entries keep both their keys, and the order of the sections is part of the
    // format. In the part line the first field is the part's index and the other five describe the
    // part.
    const QStringList expected = {
        "#meloku vantrel 3", "#ver,3.0.0.r.1", "#title,",  "#author,", "#lastedit,0",
        "#comment",          "#/comment",      "#song",    "#/song",   "#chdata",
        "0,0,0,0,0,1",       "#/chdata",       "#chname",  "0,",       "#/chname",
        "#tuning",           "#/tuning",       "#beat",    "#/beat",   "#tempo",
        "#/tempo",           "#repeat",        "#/repeat", "#score",   "#/score",
        "#lyrics",           "#/lyrics",
    };
    const QStringList lines = repo.dataSave();
    EXPECT_EQ(lines.size(), 27);
    EXPECT_EQ(lines, expected);
}

TEST(MelokuDocCreator, StageLetterOfTheVersionLine) {
    MelokuRepository repo;
    struct Case {
        // The five numbers are three version numbers, the stage and a last counter. Stage 1 is
        // written as a, 2 as b, and both 3 and 0 as r. Numbers the list lacks count as 0, so {3,
        // 0} ends in "r.0".
        QList<qint64> version;
        const char* line;
    } cases[] = {
        {{3, 0, 0, 3, 1}, "#ver,3.0.0.r.1"}, {{2, 0, 0, 1, 7}, "#ver,2.0.0.a.7"},
        {{2, 4, 1, 2, 3}, "#ver,2.4.1.b.3"}, {{3, 1, 0, 0, 2}, "#ver,3.1.0.r.2"},
        {{3, 0}, "#ver,3.0.0.r.0"},
    };
    for (const Case& c : cases) {
        // The version is passed straight to the creator, as dataSave takes none. Entry 0 is the
        // "#meloku" line and entry 1 the version line.
        EXPECT_EQ(MelokuDocCreator(repo).melokuSave(c.version).at(1), QString::fromUtf8(c.line));
    }
}

TEST(MelokuDocCreator, NoteLinesCarryTheirRecordsInFileOrder) {
    struct Case {
        MelokuChDataPtr part;
        // A plain function pointer is enough because the lambdas capture nothing. Each one fills
        // the record list that belongs to the instrument of its part.
        void (*fill)(MelokuScore&);
        const char* line;
    } cases[] = {
        // A shakuhachi triplet: 13 fields, the pieces in order.
        {part(0),
         [](MelokuScore& e) {
             // The line begins with part, position, length and count, then come the records: 4 + 3
             // * 3 = 13 fields. The count has to match the number of records put in the list.
             e.count = 3;
             e.shakuhachiList = {{10, 1, 0}, {11, 0, 21111}, {-1, 0, 0}};
         },
         "0,0,8,3,10,1,0,11,0,21111,-1,0,0"},
        {part(1),
         [](MelokuScore& e) {
             e.shinobueList = {{7, 1, 1212121}};
         },
         "0,0,8,1,7,1,1212121"},
        {part(2),
         [](MelokuScore& e) {
             e.shamisenList = {{3, 2, 4, 5, 1, 1}};
         },
         "0,0,8,1,3,2,4,5,1,1"},
        {part(5),
         [](MelokuScore& e) {
             e.taishouList = {{12, 3, 2}};
         },
         "0,0,8,1,12,3,2"},
        {part(6),
         [](MelokuScore& e) {
             e.sanshinList = {{4, 2, 3, 1, 2, 1}};
         },
         "0,0,8,1,4,2,3,1,2,1"},
        {part(7),
         [](MelokuScore& e) {
             e.taikoList = {{1, 1}};
         },
         "0,0,8,1,1,1"},
        {part(8),
         [](MelokuScore& e) {
             e.narimonoList = {{3, 16, 2}};
         },
         "0,0,8,1,3,16,2"},
        // The biwa writes its string before its presses.
        {part(9),
         [](MelokuScore& e) {
             // The second and third members change places on the way out: {4, 2, 3, ...} becomes
             // 4,3,2. The reader has to swap them back, so a change of this order must be made on
             // both sides.
             e.biwaList = {{4, 2, 3, 1, 5, 1}};
         },
         "0,0,8,1,4,3,2,1,5,1"},
        {part(10),
         [](MelokuScore& e) {
             e.hichirikiList = {{2, 50, 3, 1}};
         },
         "0,0,8,1,2,50,3,1"},
        {part(11),
         [](MelokuScore& e) {
             e.ryutekiList = {{1, 9, 1, 0}};
         },
         "0,0,8,1,1,9,1,0"},
        {part(12),
         [](MelokuScore& e) {
             e.shouList = {{2, 10, 0}};
         },
         "0,0,8,1,2,10,0"},
        {part(13),
         [](MelokuScore& e) {
             e.count = 3;
             e.seiyouList = {{12}, {14}, {16}};
         },
         "0,0,8,3,12,14,16"},
        {part(3),
         [](MelokuScore& e) {
             // The empty text still takes its field, seen as the two commas after 45. Without it
             // the record would have five fields instead of six and the reader would refuse the
             // line.
             e.kotoList = {{13, 1, 2, 45, QString(), 2}};
         },
         "0,0,8,1,13,1,2,45,,2"},
        // A lyrics-pitch part is written in the records of its notation.
        {part(15, 2),
         [](MelokuScore& e) {
             // For instrument 15 the second argument chooses the notation: 2 takes the shamisen
             // records, and 4, in the next case, the koto records.
             e.shamisenList = {{1, 3, 0, 0, 0, 0}};
         },
         "0,0,8,1,1,3,0,0,0,0"},
        {part(15, 4),
         [](MelokuScore& e) {
             e.kotoList = {{17, 0, 0, 0, u8("テン"), 1}};
         },
         "0,0,8,1,17,0,0,0,テン,1"},
        // Kind 1 is written like kind 0.
        {part(13),
         [](MelokuScore& e) {
             // A note line has no field for its kind, so nothing in the file tells kind 1 from
             // kind 0.
             e.kind = MelokuScore::kindNoteAlt;
             e.seiyouList = {{-1}};
         },
         "0,0,8,1,-1"},
    };
    for (const Case& c : cases) {
        MelokuRepository repo;
        onePart(repo, c.part);
        auto e = std::make_shared<MelokuScore>();
        // Part, position and count stay at their defaults unless the case sets them. The expected
        // lines rest on those being 0, 0 and 1.
        e->length = 8;
        c.fill(*e);
        writable(repo.getData().scoreList).append(e);
        const QStringList events = section(repo.dataSave(), "#score", "#/score");
        // Stops this test when no line or several were written, since first() must not be called
        // on an empty list.
        ASSERT_EQ(events.size(), 1) << c.line;
        EXPECT_EQ(events.first(), QString::fromUtf8(c.line));
    }
}

TEST(MelokuDocCreator, EventsThatAreNoNotes) {
    MelokuRepository repo;
    onePart(repo, part(2));
    // Each event gets position 16 and count 1, so the 0 in the count field of the expected lines
    // comes from the writer and not from the event. A null fill is for kinds without a payload.
    auto add = [&](qint64 kind, qint64 length, void (*fill)(MelokuScore&)) {
        auto e = std::make_shared<MelokuScore>();
        e->kind = kind;
        e->position = 16;
        e->length = length;
        e->count = 1;
        if (fill) fill(*e);
        writable(repo.getData().scoreList).append(e);
    };
    // Comment and breath mark: length and count "0" whatever the length.
    add(MelokuScore::kindComment, 8, [](MelokuScore& e) { e.commentList = {{5, u8("強く")}}; });
    // The length 4 is written as 0, and the line ends after the kind, with five fields in all.
    add(MelokuScore::kindBreath, 4, nullptr);
    // A tie keeps its length.
    add(MelokuScore::kindTie, 24, [](MelokuScore& e) { e.tieList = {{1, 2, 1}}; });
    // A lyric goes to the lyrics section, its length not written.
    add(MelokuScore::kindLyric, 16, [](MelokuScore& e) {
        // The document has only part 0, yet the lyric of part 2 is written. Lyrics are not checked
        // against the part list, unlike the notes of a part that does not exist.
        e.ch = 2;
        e.kashiList = {{u8("は")}};
    });
    // A kind no event has: no line at all.
    add(9, 8, nullptr);
    const QStringList lines = repo.dataSave();
    // The 0 in the fourth field marks an event that is no note, and the fifth field is then its
    // kind. In "0,16,0,0,2,5,強く" the kind is 2, and the comment's target 5 and its text follow.
    EXPECT_EQ(section(lines, "#score", "#/score"),
              QStringList({u8("0,16,0,0,2,5,強く"), u8("0,16,0,0,3"), u8("0,16,24,0,4,1,2,1")}));
    EXPECT_EQ(section(lines, "#lyrics", "#/lyrics"), QStringList({u8("2,16,は")}));
}

TEST(MelokuDocCreator, LyricsPartsAndPartsWithoutNotationWriteNoNoteLine) {
    MelokuRepository repo;
    onePart(repo, part(14));
    // Sub-kind 7 chooses no notation with note records, so this part has nothing to write its
    // notes in.
    repo.getData().chList.append(part(15, 7));
    repo.getData().chNameList.append(u8("q"));
    for (qint64 ch : {0, 1}) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->length = 8;
        // Koto and shamisen records are both filled in, so the note cannot be missing merely for
        // want of records. It is the kind of part that keeps the line out.
        e->kotoList = {{1, 0, 0, 0, QString(), 0}};
        e->shamisenList = {{1, 1, 0, 0, 0, 0}};
        writable(repo.getData().scoreList).append(e);
    }
    // The comment of a lyrics part is still written.
    auto comment = std::make_shared<MelokuScore>();
    comment->kind = MelokuScore::kindComment;
    comment->commentList = {{0, u8("c")}};
    writable(repo.getData().scoreList).append(comment);
    EXPECT_EQ(section(repo.dataSave(), "#score", "#/score"), QStringList({u8("0,0,0,0,2,0,c")}));
}

TEST(MelokuDocCreator, TuningLinesCarryFreeStringOffsetsOnlyForFreeKotoTunings) {
    const QList<qint64> twelve = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26};
    const QList<qint64> sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The expected number of fields is 4 plus the offsets: 4 + 12 = 16 for instrument 3 with
    // tuning 11, and 4 + 16 = 20 for instrument 4 with tuning 1. Instrument 15 follows its
    // sub-kind, 3 or 4.
    struct Case {
        MelokuChDataPtr part;
        qint64 tuning;
        QList<qint64> offsets;
        qsizetype fields;
    } cases[] = {
        {part(3), 11, twelve, 16},
        {part(3), 0, {}, 4},
        {part(3), 1, twelve, 4},
        {part(4), 1, sixteen, 20},
        {part(4), 11, twelve, 4},
        {part(4), 0, {}, 4},
        {part(15, 3), 11, twelve, 16},
        {part(15, 4), 1, sixteen, 20},
        {part(15, 2), 11, twelve, 4},
        // A free tuning whose offsets went missing still writes all of them.
        {part(3), 11, {5}, 16},
    };
    for (const Case& c : cases) {
        MelokuRepository repo;
        onePart(repo, c.part);
        repo.getData().tuningList.append(std::make_shared<MelokuTuning>(MelokuTuning{
            .ch = 0, .position = 32, .tuning = c.tuning, .key = 5, .customList = c.offsets}));
        const QStringList tunings = section(repo.dataSave(), "#tuning", "#/tuning");
        ASSERT_EQ(tunings.size(), 1);
        // Only the number of fields is checked here, so the values that stand in for missing
        // offsets are left open by this test.
        EXPECT_EQ(fieldCount(tunings.first()), c.fields) << c.part->inst << " " << c.tuning;
        EXPECT_TRUE(tunings.first().startsWith(QString::fromUtf8("0,32,%1,5").arg(c.tuning)));
    }
    // The twelve offsets in order after the four fields.
    MelokuRepository repo;
    onePart(repo, part(3));
    repo.getData().tuningList.append(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 0, .position = 0, .tuning = 11, .key = 5, .customList = twelve}));
    EXPECT_EQ(section(repo.dataSave(), "#tuning", "#/tuning"),
              QStringList({u8("0,0,11,5,0,2,4,7,9,12,14,16,19,21,24,26")}));
}

TEST(MelokuDocCreator, MarkerLines) {
    MelokuRepository repo;
    onePart(repo, part(0));
    MelokuData& d = repo.getData();
    d.beatList = {std::make_shared<MelokuBeat>(MelokuBeat{0, {4, 4}}),
                  std::make_shared<MelokuBeat>(MelokuBeat{8, {6, 8}})};
    d.tempoList = {normalTempo(0, 120),
                   std::make_shared<MelokuTempo>(MelokuTempo{64, 1, 100, 80, 16, {3, 4}})};
    d.repeatList = {std::make_shared<MelokuRepeat>(MelokuRepeat{32, 64, 2, 1})};
    const QStringList lines = repo.dataSave();
    // The pair inside a time signature is written flat: {8, {6, 8}} gives "8,6,8".
    EXPECT_EQ(section(lines, "#beat", "#/beat"), QStringList({"0,4,4", "8,6,8"}));
    // A folk-song tempo has seven fields, a normal one three.
    EXPECT_EQ(section(lines, "#tempo", "#/tempo"), QStringList({"0,0,120", "64,1,100,80,16,3,4"}));
    EXPECT_EQ(section(lines, "#repeat", "#/repeat"), QStringList({"32,64,2,1"}));
}

TEST(MelokuDocCreator, SingleLineTextsKeepTheirLineAndField) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a,b", "a，b"},   {"a\nb", "a b"}, {"a\r\nb", "a b"},    {"a\rb", "a b"},
        {",\n,", "， ，"}, {"", ""},        {"さくら", "さくら"},
    };
    for (const Case& c : cases) {
        // A comma would start a new field and a line break a new line, so the comma becomes its
        // full-width form and a break becomes one space. "\r\n" counts as one break and gives a
        // single space, not two.
        EXPECT_EQ(MelokuDocCreator::singleLineText(u8(c.in)), u8(c.out)) << c.in;
    }

    MelokuRepository repo;
    onePart(repo, part(3));
    MelokuData& d = repo.getData();
    d.title = u8("春,夏\n秋");
    d.author = u8("作,者");
    d.chNameList = {u8("パート1,箏")};
    auto note = kotoNote(0, 8, 1);
    // The text stands in the middle of the koto record. A plain comma here would push the last
    // number one field further and spoil the record when it is read.
    note->kotoList[0].shoga = u8("テ,ン");
    writable(d.scoreList).append(note);
    auto comment = std::make_shared<MelokuScore>();
    comment->kind = MelokuScore::kindComment;
    comment->commentList = {{0, u8("a,b\nc")}};
    writable(d.scoreList).append(comment);
    writable(d.scoreList).append(lyric(1, 0, 8, u8("さ,く\nら")));
    const QStringList lines = repo.dataSave();
    EXPECT_EQ(lines.at(2), u8("#title,春，夏 秋"));
    EXPECT_EQ(lines.at(3), u8("#author,作，者"));
    EXPECT_EQ(section(lines, "#chname", "#/chname"), QStringList({u8("0,パート1，箏")}));
    EXPECT_EQ(section(lines, "#score", "#/score"),
              QStringList({u8("0,0,8,1,1,0,0,0,テ，ン,0"), u8("0,0,0,0,2,0,a，b c")}));
    EXPECT_EQ(section(lines, "#lyrics", "#/lyrics"), QStringList({u8("1,0,さ，く ら")}));
}

TEST(MelokuDocCreator, CommentAndSongTexts) {
    struct Case {
        const char* comment;
        QStringList entries;  // between "#comment" and "#/comment"
    } cases[] = {
        {"", {}},
        {"a\nb", {"a\nb"}},
        {"a,b", {"a,b"}},  // commas stay in the multi-line texts
        {"a\n", {"a\n"}},
        {"a\r\nb\rc", {"a\nb\nc"}},
        // A line that would close the section early gets a trailing space.
        {"#/comment", {"#/comment "}},
        {"x\n#commentend\ny", {"x\n#commentend \ny"}},
        {"#/song", {"#/song"}},
    };
    for (const Case& c : cases) {
        MelokuRepository repo;
        onePart(repo, part(0));
        repo.getData().comment = u8(c.comment);
        // The text is a single list entry with its line breaks inside it, which is why section()
        // returns it whole. An empty text adds no entry at all.
        EXPECT_EQ(section(repo.dataSave(), "#comment", "#/comment"), c.entries) << c.comment;
    }
    MelokuRepository repo;
    onePart(repo, part(0));
    // Both spellings that close the song section get the space, while "#/comment" stays as it is,
    // because it closes nothing here. Each text is guarded against its own closing keys only.
    repo.getData().song = u8("#/song\n#songend\n#/comment");
    EXPECT_EQ(section(repo.dataSave(), "#song", "#/song"),
              QStringList({u8("#/song \n#songend \n#/comment")}));
}

TEST(MelokuDocCreator, LastEditedPartIsWrittenInsideThePartList) {
    struct Case {
        qint64 lastEdit;
        const char* line;
    } cases[] = {{1, "#lastedit,1"}, {7, "#lastedit,1"}, {-3, "#lastedit,0"}};
    // With two parts the valid indexes are 0 and 1, so 7 is written as 1 and -3 as 0.
    for (const Case& c : cases) {
        MelokuRepository repo;
        onePart(repo, part(0));
        repo.getData().chList.append(part(1));
        repo.getData().chNameList.append(u8("q"));
        repo.getData().lastEditCh = c.lastEdit;
        EXPECT_EQ(repo.dataSave().at(4), QString::fromUtf8(c.line));
    }
}

TEST(MelokuDocCreator, BrokenRecordsStillGiveAReadableFile) {
    MelokuRepository repo;
    onePart(repo, part(3));
    MelokuData& d = repo.getData();
    // Names beyond the parts are not written; a missing name is empty.
    d.chNameList = {u8("a"), u8("b")};
    // An event or tuning change of a part that does not exist.
    auto stray = kotoNote(0, 8, 1);
    // Only part 0 exists. An event line for part 4 would make the reader refuse the whole file, so
    // the writer leaves the event out.
    stray->ch = 4;
    writable(d.scoreList).append(stray);
    d.tuningList.append(std::make_shared<MelokuTuning>(MelokuTuning{4, 0, 0, 0, {}}));
    // A note without records, and one with fewer records than its count.
    writable(d.scoreList).append(std::make_shared<MelokuScore>());
    auto short3 = kotoNote(8, 12, 2);
    // There is one record for a count of 3. The written line says 1, the records really there,
    // because the reader refuses a line with fewer records than its count.
    short3->count = 3;
    writable(d.scoreList).append(short3);
    const QStringList lines = repo.dataSave();
    EXPECT_EQ(section(lines, "#chname", "#/chname"), QStringList({u8("0,a")}));
    EXPECT_EQ(section(lines, "#tuning", "#/tuning"), QStringList());
    EXPECT_EQ(section(lines, "#score", "#/score"), QStringList({u8("0,8,12,1,2,0,0,0,,0")}));
}

TEST(MelokuDocCreator, WritingChangesNothing) {
    MelokuRepository repo;
    buildSakura(repo);
    // Making the text is not the same as storing it: the edited mark and the path have to outlast
    // dataSave, and a second call has to give the same lines.
    repo.getData().edited = true;
    repo.getData().filePath = u8("/x.mlk");
    const QStringList first = repo.dataSave();
    EXPECT_TRUE(repo.getData().edited);
    EXPECT_EQ(repo.getData().filePath, u8("/x.mlk"));
    EXPECT_EQ(repo.dataSave(), first);
}
