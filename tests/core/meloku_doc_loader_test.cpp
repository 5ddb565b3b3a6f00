// The document reader: the section machine and the records it builds.

#include "core/meloku_doc_loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/meloku_text_limits.h"
#include "meloku_doc_test_util.h"
#include "model/def/def_sheet.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

using namespace doctest;

namespace {

// The fourth number is the stage, 3 for the letter r. The reader takes this list as the file's
// version when the line is "#ver," with nothing after the comma.
const QList<qint64> kSystem = {3, 0, 0, 3, 1};

// Reads the lines with a fresh reader; the reader keeps the document.
struct Read {
    // The repository must be declared before the loader, which is built on it: members are
    // initialised in the order they are declared and destroyed in reverse.
    MelokuRepository repo;
    MelokuDocLoader loader{repo};
    int result = 0;

    // Loading happens in the constructor, so a Read is finished once it exists. The result is -1
    // when the file was refused; failed() tells the same.
    explicit Read(const QStringList& lines) { result = loader.melokuLoad(lines, kSystem); }
    // The reference points into the loader, so it is good only as long as this Read lives.
    const MelokuData& doc() { return loader.document(); }
    qsizetype events() { return loader.document().scoreList.size(); }
    // at() must be given a valid index. Tests check events() with an ASSERT first where a wrong
    // number of events would lead past the end.
    const MelokuScore& event(qsizetype i) { return *loader.document().scoreList.at(i); }
};

QList<qint64> positions(const MelokuData& d) {
    QList<qint64> out;
    for (const auto& e : d.scoreList) out.append(e->position);
    return out;
}

}  // namespace

TEST(MelokuDocLoader, SakuraFileReadsBackAsItsDocument) {
    MelokuRepository built;
    buildSakura(built, 16);
    Read r(sakuraLines());
    ASSERT_FALSE(r.loader.failed());
    EXPECT_EQ(r.result, 1);
    // The lyric, added first at tick 0 with 16 ticks, comes back last with 8.
    MelokuData& expected = built.getData();
    // The lines below move the first event to the end, which is only right if buildSakura put the
    // lyric first. This check keeps another event from being changed by mistake.
    ASSERT_EQ(expected.scoreList.first()->kind, MelokuScore::kindLyric);
    auto lyricEvent = writable(expected.scoreList).takeFirst();
    // A lyric's length is not written to the file, so the 16 given above is lost and the reader
    // puts 8 in its place.
    writable(lyricEvent).length = 8;
    writable(expected.scoreList).append(lyricEvent);
    expectSameDocument(r.doc(), expected);
}

TEST(MelokuDocLoader, HeaderLines) {
    struct Case {
        QStringList head;
        const char* title;
        const char* author;
        qint64 current;
    } cases[] = {
        {{"#title", "#author", "#lastedit"}, "", "", 0},
        {{"#title,a,b", "#author,x,y", "#lastedit,2,9"}, "a", "x", 2},
        {{"#title,", "#author,", "#lastedit,1"}, "", "", 1},
        // The last-edited part is clamped into the part list.
        {{"#lastedit,7"}, "", "", 2},
        {{"#lastedit,-1"}, "", "", 0},
        {{"#lastedit,x"}, "", "", 0},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        f.head = QStringList{"#meloku vantrel 3"} + c.head;
        // Three parts make 0 to 2 the valid indexes: "#lastedit,7" becomes 2 and -1 becomes 0. The
        // field "x" is no number and reads as 0.
        f.parts = {"0,3,0,0,0,1", "1,2,0,0,0,1", "2,0,0,0,1,1"};
        f.names = {"0,a", "1,b", "2,c"};
        Read r(f.lines());
        ASSERT_FALSE(r.loader.failed());
        // A title ends at its next comma, so "#title,a,b" gives "a". This is why the writer
        // replaces commas in single-line texts. A key without any comma gives an empty text.
        EXPECT_EQ(r.doc().title, u8(c.title));
        EXPECT_EQ(r.doc().author, u8(c.author));
        // The last-edited part also becomes the current part of the document just read.
        EXPECT_EQ(r.doc().ch, c.current);
        EXPECT_EQ(r.doc().lastEditCh, c.current);
    }
}

TEST(MelokuDocLoader, VersionLines) {
    // A missing stage reads as 3 and other missing numbers as 0, so "2.4" gives {2, 4, 0, 3, 0}. A
    // single number or a key without a comma is no version and leaves the five zeros. Fields after
    // the fifth are dropped, and of several version lines the last one holds.
    struct Case {
        QStringList versionLines;
        QList<qint64> version;
    } cases[] = {
        {{}, {0, 0, 0, 0, 0}},
        {{"#ver,"}, {3, 0, 0, 3, 1}},
        {{"#ver"}, {0, 0, 0, 0, 0}},
        {{"#ver,2.4"}, {2, 4, 0, 3, 0}},
        {{"#ver,2.0.1"}, {2, 0, 1, 3, 0}},
        {{"#ver,2.0.0.a.7.9"}, {2, 0, 0, 1, 7}},
        {{"#ver,3.0.0.b"}, {3, 0, 0, 2, 0}},
        {{"#ver,3"}, {0, 0, 0, 0, 0}},
        {{"#ver,1.95", "#ver,2.2.0.r.1"}, {2, 2, 0, 3, 1}},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        f.head = QStringList{"#meloku vantrel 3", "#title,t"};
        // Version lines may stand anywhere outside a section.
        f.tail.clear();
        QStringList lines = f.lines();
        lines.insert(2, "");
        for (qsizetype i = 0; i < c.versionLines.size(); ++i) {
            // Each version line is followed by a line with an unknown key: the first pair lands at
            // 3 and 4, the second at 5 and 6. The unknown keys must not disturb the version.
            lines.insert(3 + i * 2, c.versionLines[i]);
            lines.insert(4 + i * 2, "#nothing,at,all");
        }
        Read r(lines);
        EXPECT_EQ(r.loader.fileVersion(), c.version) << c.versionLines.join(u' ').toStdString();
    }
}

TEST(MelokuDocLoader, CommentAndSongSections) {
    FileBuilder f;
    // Two comment sections are given, one closed by "#/comment" and one by "#commentend". The text
    // of the second is joined straight to that of the first without a line break, which gives the
    // "#title,xc" expected below.
    f.head = {"#meloku vantrel 3",
              "#ver,3.0.0.r.1",
              "",
              "junk outside",
              "#comment",
              "a,b",
              "",
              "#/comment ",
              "#title,x",
              "#/comment",
              "#song",
              "#chdata",
              "#songend",
              "#comment",
              "c",
              "#commentend"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    // The whole line closes a section; commas and blank lines stay.
    EXPECT_EQ(r.doc().comment, u8("a,b\n\n#/comment \n#title,xc"));
    // Inside a text section other keys are plain text: "#chdata" here opens no part list, and
    // "#title,x" in the comment above sets no title.
    EXPECT_EQ(r.doc().song, u8("#chdata"));
    EXPECT_EQ(r.doc().title, u8(""));
}

TEST(MelokuDocLoader, PartsNamesAndKeyLinesWithFields) {
    FileBuilder f;
    QStringList lines = f.lines();
    // "#chdata,..." is the first part; a names section begins without
    // "#/chdata", and a time-signature section without "#/chname".
    const qsizetype at = lines.indexOf("#chdata");
    // The 15 is counted on the lines FileBuilder writes from "#chdata" on by default. If those
    // defaults change, this number has to change with them.
    lines.erase(lines.begin() + at, lines.begin() + at + 15);
    // What follows the key and its comma is read as the section's first entry. The leading 0 is
    // the part's index; it is not stored, so the part is {3, 0, 0, 0, 1}.
    lines.insert(at, "#chdata,0,3,0,0,0,1");
    lines.insert(at + 1, "1,13,0,0,0,0");
    // A new section key also ends the section before it, so the missing "#/chdata" loses nothing.
    lines.insert(at + 2, "#chname,0,koto");
    lines.insert(at + 3, "1,staff,ignored");
    lines.insert(at + 4, "#beat,0,3,4");
    lines.insert(at + 5, "#tempo,0,0,96");
    lines.insert(at + 6, "#/tempo");
    lines.insert(at + 7, "#tuning,0,0,11,5,0,2,4,7,9,12,14,16,19,21,24,26");
    lines.insert(at + 8, "#/tuning");
    Read r(lines);
    ASSERT_FALSE(r.loader.failed());
    ASSERT_EQ(r.doc().chList.size(), 2);
    EXPECT_EQ(*r.doc().chList[0], (MelokuChData{3, 0, 0, 0, 1}));
    EXPECT_EQ(*r.doc().chList[1], (MelokuChData{13, 0, 0, 0, 0}));
    EXPECT_EQ(r.doc().chNameList, QStringList({"koto", "staff"}));
    ASSERT_EQ(r.doc().beatList.size(), 1);
    EXPECT_EQ(*r.doc().beatList[0], (MelokuBeat{0, {3, 4}}));
    ASSERT_EQ(r.doc().tempoList.size(), 1);
    EXPECT_EQ(*r.doc().tempoList[0], *normalTempo(0, 96));
    ASSERT_EQ(r.doc().tuningList.size(), 1);
    EXPECT_EQ(r.doc().tuningList[0]->customList,
              QList<qint64>({0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26}));
}

TEST(MelokuDocLoader, TuningLines) {
    struct Case {
        const char* part;
        const char* line;
        qsizetype offsets;  // -1: the line is left out
    } cases[] = {
        {"0,3,0,0,0,1", "0,0,11,5,1,2,3,4,5,6,7,8,9,10,11,12", 12},
        {"0,3,0,0,0,1", "0,0,11,5,1,2,3,4,5,6,7,8,9,10,11,12,13,14", 12},
        {"0,3,0,0,0,1", "0,0,1,5,1,2,3", 0},
        {"0,4,0,0,0,1", "0,0,1,5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 16},
        {"0,15,3,0,0,1", "0,0,11,5,1,2,3,4,5,6,7,8,9,10,11,12", 12},
        {"0,15,4,0,0,1", "0,0,1,5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 16},
        {"0,2,0,0,0,1", "0,0,11,5,1,2,3,4,5,6,7,8,9,10,11,12", 0},
        {"0,2,0,0,0,1", "0,0,12,5", 0},
        {"0,15,3,0,0,1", "0,0,10,5", 0},
        // Left out: too few offsets, too few fields, no such part, outside
        // the score.
        {"0,3,0,0,0,1", "0,0,11,5,1,2", -1},
        {"0,3,0,0,0,1", "0,0,0", -1},
        {"0,3,0,0,0,1", "1,0,0,5", -1},
        {"0,3,0,0,0,1", "0,-32,0,5", -1},
        // Left out: a koto tuning index the tables do not know, which would
        // leave strings 2 and up without a pitch.
        {"0,3,0,0,0,1", "0,0,12,5", -1},
        {"0,3,0,0,0,1", "0,0,-1,5", -1},
        {"0,4,0,0,0,1", "0,0,2,5", -1},
        {"0,4,0,0,0,1", "0,0,11,5,1,2,3,4,5,6,7,8,9,10,11,12", -1},
        {"0,15,4,0,0,1", "0,0,11,5", -1},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        f.parts = {c.part};
        f.tunings = {c.line};
        Read r(f.lines());
        // A tuning line that cannot be used costs only that line. The file itself is still read.
        ASSERT_FALSE(r.loader.failed()) << c.line;
        if (c.offsets < 0) {
            EXPECT_TRUE(r.doc().tuningList.isEmpty()) << c.line;
            continue;
        }
        ASSERT_EQ(r.doc().tuningList.size(), 1) << c.line;
        const MelokuTuning& t = *r.doc().tuningList[0];
        // Surplus offsets are dropped, so 14 become 12. Offsets after a tuning that is not free
        // are ignored, which gives 0.
        EXPECT_EQ(t.customList.size(), c.offsets) << c.line;
        // The offsets start right after the key. A start one field early would give 5 here instead
        // of 1.
        if (c.offsets > 0) EXPECT_EQ(t.customList.first(), 1);
        EXPECT_EQ(t.key, 5);
    }
}

TEST(MelokuDocLoader, TimeSignaturesAreChecked) {
    FileBuilder f;
    // The upper number may be 32 but not 33 or 0, and the lower one may not be 3 or 0. "6,2,4" is
    // left out because it comes after position 7, while both entries at 9 stay: positions may
    // repeat but not go back.
    f.beats = {"0,4,4", "2,0,4",  "3,33,4", "4,3,3",  "5,3,0", "6,32,32",    "7,1,1",
               "8,5",   "-1,4,4", "6,2,4",  "9,6,16", "9,4,8", "1048577,4,4"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    // The list holds pointers, so the entries are copied out to be compared by value.
    QList<MelokuBeat> kept;
    for (const auto& b : r.doc().beatList) kept.append(*b);
    EXPECT_EQ(kept, QList<MelokuBeat>(
                        {{0, {4, 4}}, {6, {32, 32}}, {7, {1, 1}}, {9, {6, 16}}, {9, {4, 8}}}));
}

TEST(MelokuDocLoader, TemposAreChecked) {
    FileBuilder f;
    // A tempo of kind 1 needs all seven fields, so "48,1,90,60" is left out, as are those with a 0
    // for the second tempo or the lower beat number. Kind 2 is read like a normal tempo. A tempo
    // of 0 or less and a negative position are left out too.
    f.tempos = {"0,0,120,99,99,99,99", "8,1,90,60,12,3,4", "16,0,0",  "24,0,-5",  "32,1,90,0,0,4,4",
                "40,1,90,60,0,4,0",    "48,1,90,60",       "56,2,70", "-8,0,100", "64"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    QList<MelokuTempo> kept;
    for (const auto& t : r.doc().tempoList) kept.append(*t);
    // A normal tempo ignores the folk-song fields and reads back 120, 0, 4/4.
    EXPECT_EQ(kept,
              QList<MelokuTempo>(
                  {*normalTempo(0, 120), {8, 1, 90, 60, 12, {3, 4}}, {56, 2, 70, 120, 0, {4, 4}}}));
}

TEST(MelokuDocLoader, RepeatLines) {
    FileBuilder f;
    // A negative start, a negative length and a line with only three fields are left out. A
    // surplus fifth field is ignored.
    f.repeats = {"32,64,2,1", "0,-1,2,0", "-4,8,2,0", "128,32,3", "256,32,3,0,9"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    QList<MelokuRepeat> kept;
    for (const auto& rp : r.doc().repeatList) kept.append(*rp);
    EXPECT_EQ(kept, QList<MelokuRepeat>({{32, 64, 2, 1}, {256, 32, 3, 0}}));
}

TEST(MelokuDocLoader, EventLinesOfEveryKind) {
    FileBuilder f;
    // The first field of an event line picks the part, and the part decides how the records are
    // cut. Parts 2 and 3 are both instrument 15 but read as koto and shamisen through their
    // sub-kinds 4 and 2.
    f.parts = {"0,9,0,0,0,1", "1,13,0,0,0,1", "2,15,4,1,0,1", "3,15,2,0,0,1", "4,0,0,0,1,1"};
    f.names = {"0,a", "1,b", "2,c", "3,d", "4,e"};
    f.score = {
        "0,0,8,1,4,3,2,1,5,1",         // biwa: value, string, presses, ...
        "1,0,8,3,12,14,16",            // a three-piece staff note
        "2,0,8,1,17,1,0,0,テ,2",       // lyrics pitch of the 17-string koto
        "3,0,8,1,5,2,0,0,0,1",         // lyrics pitch of the shamisen
        "4,0,24,3,1,0,0,2,1,0,3,0,0",  // shakuhachi triplet
        "0,32,0,0,2,5,強く",           // comment with its target
        "0,40,16,0,3",                 // breath mark: length 0
        "0,48,16,0,4,1,2,1",           // tie keeps its length
        "1,56,4,0,5,extra",            // a lyric in the events section
    };
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    ASSERT_EQ(r.events(), 9);

    // The file has 4,3,2 and the record 4,2,3: the reader undoes the swap the writer makes for the
    // biwa.
    EXPECT_EQ(r.event(0).biwaList, QList<MelokuBiwa>({{4, 2, 3, 1, 5, 1}}));
    EXPECT_EQ(r.event(1).count, 3);
    EXPECT_EQ(r.event(1).seiyouList, QList<MelokuSeiyou>({{12}, {14}, {16}}));
    EXPECT_EQ(r.event(2).kotoList, QList<MelokuKoto>({{17, 1, 0, 0, u8("テ"), 2}}));
    EXPECT_EQ(r.event(3).shamisenList, QList<MelokuShamisen>({{5, 2, 0, 0, 0, 1}}));
    EXPECT_EQ(r.event(4).shakuhachiList,
              QList<MelokuShakuhachi>({{1, 0, 0}, {2, 1, 0}, {3, 0, 0}}));
    for (qsizetype i = 0; i < 5; ++i) EXPECT_EQ(r.event(i).kind, MelokuScore::kindNote);

    const MelokuScore& comment = r.event(5);
    EXPECT_EQ(comment.kind, MelokuScore::kindComment);
    EXPECT_EQ(comment.length, 0);
    // The line has 0 in its count field, the sign of an event that is no note. The event itself
    // gets count 1, for its one payload record.
    EXPECT_EQ(comment.count, 1);
    EXPECT_EQ(comment.commentList, QList<MelokuComment>({{5, u8("強く")}}));
    EXPECT_EQ(r.event(6).kind, MelokuScore::kindBreath);
    // The 16 in the file is dropped: a breath mark has no length of its own. The tie below, whose
    // line also says 16, keeps it.
    EXPECT_EQ(r.event(6).length, 0);
    const MelokuScore& tie = r.event(7);
    EXPECT_EQ(tie.length, 16);
    EXPECT_EQ(tie.count, 1);
    EXPECT_EQ(tie.tieList, QList<MelokuTie>({{1, 2, 1}}));
    EXPECT_EQ(r.event(8).kind, MelokuScore::kindLyric);
    // The text is "4", not "extra". A lyric is read as part, position and text wherever it stands,
    // so its text is the third field, which for other events is the length.
    EXPECT_EQ(r.event(8).kashiList, QList<MelokuKashi>({{u8("4")}}));
}

TEST(MelokuDocLoader, EventOrderIsFileOrderWithOneStepBack) {
    // An event that lies before the last one read goes in just ahead of it and no further. After
    // 10 and 12, a 5 gives 10, 5, 12. For 30, 20, 10 the list is first 20, 30 and then 20, 10, 30,
    // so the result need not be sorted.
    struct Case {
        QStringList score;
        QList<qint64> order;
    } cases[] = {
        {{"0,10,8,1,1,0,0,0,,0", "0,12,8,1,2,0,0,0,,0", "0,5,8,1,3,0,0,0,,0"}, {10, 5, 12}},
        {{"0,10,8,1,1,0,0,0,,0", "0,10,8,1,2,0,0,0,,0"}, {10, 10}},
        {{"0,30,8,1,1,0,0,0,,0", "0,20,8,1,2,0,0,0,,0", "0,10,8,1,3,0,0,0,,0"}, {20, 10, 30}},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        f.score = c.score;
        Read r(f.lines());
        EXPECT_EQ(positions(r.doc()), c.order);
    }
    // Of two equal positions the file's order holds.
    FileBuilder f;
    f.score = {"0,10,8,1,1,0,0,0,,0", "0,10,8,1,2,0,0,0,,0"};
    Read r(f.lines());
    EXPECT_EQ(r.event(0).kotoList.first().value, 1);
}

TEST(MelokuDocLoader, LyricsFollowEveryOtherEvent) {
    FileBuilder f;
    f.score = {"0,100,8,1,1,0,0,0,,0", "0,200,0,0,3"};
    f.lyrics = {"2,64,a", "7,0,b,c", "0,1,"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    // The lyrics keep the order of their lines, 64, 0, 1, without the step back that the events
    // section makes, and they come after the note and the breath mark although their positions are
    // lower.
    EXPECT_EQ(positions(r.doc()), QList<qint64>({100, 200, 64, 0, 1}));
    const MelokuScore& first = r.event(2);
    EXPECT_EQ(first.ch, 2);
    EXPECT_EQ(first.kind, MelokuScore::kindLyric);
    // A lyrics line has no length or count, so the reader supplies 8 and 1.
    EXPECT_EQ(first.length, 8);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(first.kashiList, QList<MelokuKashi>({{u8("a")}}));
    // Any lyric line is taken; a text ends at its first comma.
    EXPECT_EQ(r.event(3).ch, 7);
    EXPECT_EQ(r.event(3).kashiList.first().text, u8("b"));
    // "0,1," has an empty third field, and that is enough. A line without the field, such as
    // "0,0", makes the file unreadable.
    EXPECT_EQ(r.event(4).kashiList.first().text, u8(""));
}

TEST(MelokuDocLoader, LyricsPartLinesBecomeLyricEventsButCommentsStayComments) {
    FileBuilder f;
    f.parts = {"0,3,0,0,0,1", "1,14,0,0,0,1"};
    f.names = {"0,a", "1,b"};
    // In a part of instrument 14 a short line such as "1,16,さく" is a lyric, although three fields
    // are too few for an event elsewhere. Only a 0 in the fourth field with the kind of a comment
    // or breath mark after it keeps the other two from being read as lyrics.
    f.score = {"1,16,さく", "1,24,0,0,2,0,歌う", "1,32,0,0,3"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    ASSERT_EQ(r.events(), 3);
    EXPECT_EQ(r.event(0).kind, MelokuScore::kindLyric);
    EXPECT_EQ(r.event(0).ch, 1);
    EXPECT_EQ(r.event(0).length, 8);
    EXPECT_EQ(r.event(0).kashiList.first().text, u8("さく"));
    EXPECT_EQ(r.event(1).kind, MelokuScore::kindComment);
    EXPECT_EQ(r.event(1).commentList.first().text, u8("歌う"));
    EXPECT_EQ(r.event(2).kind, MelokuScore::kindBreath);
}

TEST(MelokuDocLoader, BlankLinesInSectionsAreNoEntries) {
    FileBuilder f;
    f.parts = {"", "0,3,0,0,0,1", ""};
    // If a blank line counted as a name, there would be two names for one part and the file would
    // be refused.
    f.names = {"", "0,a"};
    f.beats = {"", "0,4,4"};
    f.score = {"", "0,0,8,1,1,0,0,0,,0", ""};
    f.lyrics = {"", "0,0,a"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    EXPECT_EQ(r.doc().chList.size(), 1);
    EXPECT_EQ(r.doc().beatList.size(), 1);
    EXPECT_EQ(r.events(), 2);
}

TEST(MelokuDocLoader, NothingAfterTheLyricsSectionCounts) {
    FileBuilder f;
    // The tail stands after the lyrics section. Its part line would make two parts for one name,
    // so reading it would not just add a part but fail the file.
    f.tail = {"#title,late", "#chdata", "1,0,0,0,0,1", "#/chdata", "garbage,,,"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    EXPECT_EQ(r.doc().title, u8(""));
    EXPECT_EQ(r.doc().chList.size(), 1);
}

TEST(MelokuDocLoader, MalformedFilesAreRefused) {
    // Each change breaks a readable document at one point. "no part" clears the names and tunings
    // as well, so that unequal numbers are not the reason for the refusal. The huge count is 2 to
    // the power of 62: multiplied by the six fields of a koto record it no longer fits into 64
    // bits.
    struct Case {
        const char* why;
        void (*change)(FileBuilder&);
    } cases[] = {
        {"no part", [](FileBuilder& f) { f.parts.clear(), f.names.clear(), f.tunings.clear(); }},
        {"more names", [](FileBuilder& f) { f.names.append("1,x"); }},
        {"fewer names", [](FileBuilder& f) { f.parts.append("1,2,0,0,0,1"); }},
        {"short part line", [](FileBuilder& f) { f.parts = {"0,3,0,0,0"}; }},
        {"unknown instrument", [](FileBuilder& f) { f.parts = {"0,16,0,0,0,1"}; }},
        {"sixteen parts",
         [](FileBuilder& f) {
             f.parts.clear(), f.names.clear();
             // Names are added along with the parts, so their numbers agree and only the sixteenth
             // part can be the reason.
             for (int i = 0; i < 16; ++i) f.parts.append("0,3,0,0,0,1"), f.names.append("0,x");
         }},
        {"fewer records than count", [](FileBuilder& f) { f.score = {"0,0,8,3,1,0,0,0,,0"}; }},
        {"record cut short", [](FileBuilder& f) { f.score = {"0,0,8,1,1,0,0,0,"}; }},
        {"negative count", [](FileBuilder& f) { f.score = {"0,0,8,-1,1,0,0,0,,0"}; }},
        {"huge count", [](FileBuilder& f) { f.score = {"0,0,8,4611686018427387904,1,0,0,0,,0"}; }},
        {"no such part", [](FileBuilder& f) { f.score = {"1,0,8,1,1,0,0,0,,0"}; }},
        {"negative part", [](FileBuilder& f) { f.score = {"-1,0,8,1,1,0,0,0,,0"}; }},
        {"three fields", [](FileBuilder& f) { f.score = {"0,0,8"}; }},
        {"no kind", [](FileBuilder& f) { f.score = {"0,0,8,0"}; }},
        {"comment without text", [](FileBuilder& f) { f.score = {"0,0,0,0,2,0"}; }},
        {"tie without shape", [](FileBuilder& f) { f.score = {"0,0,8,0,4,1,1"}; }},
        {"lyric without text", [](FileBuilder& f) { f.lyrics = {"0,0"}; }},
        {"cut short", [](FileBuilder& f) { f.tail = {"<cut>"}; }},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        c.change(f);
        QStringList lines = f.lines();
        // "<cut>" is a mark for this loop and never reaches the reader. The lines end just before
        // "#/lyrics", so the lyrics section is opened but not closed.
        if (f.tail == QStringList{"<cut>"}) lines = lines.mid(0, lines.indexOf("#/lyrics"));
        Read r(lines);
        EXPECT_TRUE(r.loader.failed()) << c.why;
        EXPECT_EQ(r.result, -1) << c.why;
    }
}

TEST(MelokuDocLoader, AnEventOfAnUnknownKindIsReadWithoutPayload) {
    FileBuilder f;
    // Count 0 makes the fifth field the kind, here 7. Part, position and length are kept, and the
    // fields 1,2,3 go nowhere.
    f.score = {"0,16,8,0,7,1,2,3"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    ASSERT_EQ(r.events(), 1);
    EXPECT_EQ(r.event(0).kind, 7);
    EXPECT_EQ(r.event(0).position, 16);
    EXPECT_EQ(r.event(0).length, 8);
    EXPECT_TRUE(r.event(0).commentList.isEmpty());
    EXPECT_TRUE(r.event(0).tieList.isEmpty());
    EXPECT_TRUE(r.event(0).kotoList.isEmpty());

    // A note kind with a count of 0 has no records either: it is read, and
    // the writer, which has nothing to write for it, leaves it out.
    FileBuilder g;
    g.score = {"0,0,8,0,0"};
    Read empty(g.lines());
    ASSERT_FALSE(empty.loader.failed());
    ASSERT_EQ(empty.events(), 1);
    EXPECT_EQ(empty.event(0).kind, MelokuScore::kindNote);
}

TEST(MelokuDocLoader, ANoteOfALyricsPitchPartWithoutRecordsIsReadWithoutThem) {
    // Sub-kind 9 names a notation that has no note records.
    FileBuilder f;
    f.parts = {"0,15,9,0,0,1"};
    // Without a notation there is no record size to check the count against. So even "0,8,8,5",
    // with a count of 5 and no record fields, is accepted, and both counts are kept as written.
    f.score = {"0,0,8,2,1,0,0,0,,0", "0,8,8,5"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    ASSERT_EQ(r.events(), 2);
    EXPECT_EQ(r.event(0).kind, MelokuScore::kindNote);
    EXPECT_EQ(r.event(0).count, 2);
    EXPECT_TRUE(r.event(0).kotoList.isEmpty());
    EXPECT_TRUE(r.event(0).shamisenList.isEmpty());
    EXPECT_EQ(r.event(1).count, 5);
}

TEST(MelokuDocLoader, NumberFieldsAreDecimalWholeNumbersWithAnOptionalSignOnly) {
    const std::pair<const char*, qint64> cases[] = {{"8", 8},
                                                    {"+8", 8},
                                                    {"-8", -8},
                                                    {" 8", 0},
                                                    {"8 ", 0},
                                                    {"0x8", 0},
                                                    {"8.0", 0},
                                                    {"", 0},
                                                    {"+", 0},
                                                    {"--8", 0},
                                                    {"８", 0},
                                                    {"9223372036854775807", 9223372036854775807LL},
                                                    {"9223372036854775808", 0}};
    for (const auto& [field, value] : cases) {
        // Text that is not a number gives 0 and no error, so a caller cannot tell "x" from "0" by
        // this value. One above the largest qint64 also gives 0 and is not clamped.
        EXPECT_EQ(Def::fieldToInt(QString::fromUtf8(field)), value) << field;
        // value(0) gives 0 for an empty list too, so this check passes whether the list has a 0 or
        // no entry.
        EXPECT_EQ(Def::splitStringToInt(QString::fromUtf8(field)).value(0), value) << field;
    }
    // A position of "+8" is 8; " 8" and "8 " are no positions at all, and
    // their notes are left out rather than moved to tick 0.
    FileBuilder f;
    f.score = {"0, 8,8,1,1,0,0,0,,0", "0,+8,8,1,2,0,0,0,,0", "0,8 ,8,1,3,0,0,0,,0"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    QList<qint64> positions;
    for (qsizetype i = 0; i < r.events(); ++i)
        if (r.event(i).kind == MelokuScore::kindNote) positions << r.event(i).position;
    EXPECT_EQ(positions, QList<qint64>{8});
    // The two notes with a space in the position field are counted, so the loss can be reported
    // although the file reads.
    EXPECT_EQ(r.loader.droppedEntries(), 2);
}

TEST(MelokuDocLoader, EventsOutsideTheScoreAreLeftOut) {
    FileBuilder f;
    // The limits hold for position and length separately: the last note has 1048576 for both and
    // stays, while position 1048577 is out. The tie's length is the largest qint64, to which
    // nothing could be added without overflow.
    f.score = {"0,-1,8,1,1,0,0,0,,0", "0,1048577,8,1,1,0,0,0,,0", "0,0,-8,1,1,0,0,0,,0",
               "0,0,9223372036854775807,0,4,1,1,0", "0,1048576,1048576,1,2,0,0,0,,0"};
    // The third lyric stays although its part 1 does not exist. Only the position decides here.
    f.lyrics = {"0,9223372036854775807,a", "0,-8,b", "1,0,c"};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    ASSERT_EQ(r.events(), 2);
    EXPECT_EQ(r.event(0).kotoList.first().value, 2);
    EXPECT_EQ(r.event(1).kashiList.first().text, u8("c"));
}

TEST(MelokuDocLoader, EntriesAtAPositionThatIsNoNumberAreLeftOutAndCounted) {
    // Each case puts one entry at a position that does not read as a number
    // beside one that does; the first is left out (it would otherwise stand
    // at tick 0) and counted.
    const char* const unreadable[] = {"99999999999999999999", "-99999999999999999999", "x", ""};
    const struct {
        const char* what;
        std::function<void(FileBuilder&, const QString& position)> put;
        std::function<qsizetype(const MelokuData&)> count;
        bool tuning = false;  // counted among the tuning changes
    } cases[] = {
        {"note",
         [](FileBuilder& f, const QString& p) {
             f.score = {"0," + p + ",8,1,1,0,0,0,,0", "0,16,8,1,2,0,0,0,,0"};
         },
         [](const MelokuData& d) { return d.scoreList.size(); }},
        {"comment",
         [](FileBuilder& f, const QString& p) {
             f.score = {"0," + p + ",0,0,2,0,a", "0,16,0,0,2,0,b"};
         },
         [](const MelokuData& d) { return d.scoreList.size(); }},
        {"lyric",
         [](FileBuilder& f, const QString& p) {
             f.lyrics = {"0," + p + ",a", "0,16,b"};
         },
         [](const MelokuData& d) { return d.scoreList.size(); }},
        {"time signature",
         [](FileBuilder& f, const QString& p) {
             f.beats = {"0,4,4", p + ",3,4"};
         },
         [](const MelokuData& d) { return d.beatList.size(); }},
        {"tempo",
         [](FileBuilder& f, const QString& p) {
             f.tempos = {"0,0,120", p + ",0,90"};
         },
         [](const MelokuData& d) { return d.tempoList.size(); }},
        {"repeat start",
         [](FileBuilder& f, const QString& p) {
             f.repeats = {"0,32,2,0", p + ",32,2,0"};
         },
         [](const MelokuData& d) { return d.repeatList.size(); }},
        {"repeat length",
         [](FileBuilder& f, const QString& p) {
             // A repeat has two fields on the time axis, and an unreadable length drops it just as
             // an unreadable start does.
             f.repeats = {"0,32,2,0", "64," + p + ",2,0"};
         },
         [](const MelokuData& d) { return d.repeatList.size(); }},
        {"tuning change",
         [](FileBuilder& f, const QString& p) {
             f.tunings = {"0,0,0,5", "0," + p + ",1,5"};
         },
         [](const MelokuData& d) { return d.tuningList.size(); }, true},
    };
    for (const auto& c : cases) {
        for (const char* position : unreadable) {
            // Names the entry and the field in each failure message, as all the combinations run
            // through the same checks.
            SCOPED_TRACE(testing::Message() << c.what << " at \"" << position << "\"");
            FileBuilder f;
            c.put(f, u8(position));
            Read r(f.lines());
            ASSERT_FALSE(r.loader.failed());
            EXPECT_EQ(c.count(r.doc()), 1);
            // Tuning changes have a counter of their own, so one line left out raises exactly one
            // of the two counters.
            EXPECT_EQ(r.loader.droppedEntries(), c.tuning ? 0 : 1);
            EXPECT_EQ(r.loader.droppedTunings(), c.tuning ? 1 : 0);
        }
    }
}

TEST(MelokuDocLoader, TextsLongerThanTheirLimitsAreCutAndCounted) {
    // The length lies above each of the three limits used below, for names, single lines and long
    // texts.
    const QString longText(200000, u'x');
    const auto cut = [&](qsizetype limit) { return longText.left(limit); };
    FileBuilder f;
    f.head = {"#meloku vantrel 3",
              "#ver,3.0.0.r.1",
              "#title," + longText,
              "#author," + longText,
              "#lastedit,0",
              "#comment",
              longText,
              "#/comment",
              "#song"};
    // A song of many short lines is cut too: its lines add up.
    for (int i = 0; i < 40000; ++i) f.head.append(u8("あいう"));
    f.head.append(u8("#/song"));
    f.names = {"0," + longText};
    // These are the texts inside events: the koto record's text, a comment, and a lyric in the
    // events section, whose text is the third field.
    f.score = {"0,0,8,1,1,0,0,0," + longText + ",0", "0,8,0,0,2,0," + longText,
               "0,16," + longText + ",0,5"};
    f.lyrics = {"0,24," + longText};
    Read r(f.lines());
    ASSERT_FALSE(r.loader.failed());
    const MelokuData& d = r.doc();
    EXPECT_EQ(d.title, cut(MelokuTextLimits::maxNameChars));
    EXPECT_EQ(d.author, cut(MelokuTextLimits::maxNameChars));
    EXPECT_EQ(d.chNameList, QStringList{cut(MelokuTextLimits::maxNameChars)});
    EXPECT_EQ(d.comment, cut(MelokuTextLimits::maxLongTextChars));
    EXPECT_EQ(d.song.size(), MelokuTextLimits::maxLongTextChars);
    EXPECT_TRUE(d.song.startsWith(u8("あいう\nあいう\n")));
    ASSERT_EQ(r.events(), 4);
    EXPECT_EQ(r.event(0).kotoList.value(0).shoga, cut(MelokuTextLimits::maxLineChars));
    EXPECT_EQ(r.event(1).commentList.value(0).text, cut(MelokuTextLimits::maxLineChars));
    EXPECT_EQ(r.event(2).kashiList.value(0).text, cut(MelokuTextLimits::maxLineChars));
    EXPECT_EQ(r.event(3).kashiList.value(0).text, cut(MelokuTextLimits::maxLineChars));
    // One for each text, not for each character or line: title, author, part name, comment, song,
    // koto text, event comment and the two lyrics.
    EXPECT_EQ(r.loader.textsCut(), 9);

    // Texts of exactly their limits stay whole and count nothing.
    FileBuilder whole;
    // Entry 2 of the default head is taken to be the title line and is replaced. The same holds
    // for the next test.
    whole.head[2] = "#title," + cut(MelokuTextLimits::maxNameChars);
    whole.score = {"0,8,0,0,2,0," + cut(MelokuTextLimits::maxLineChars)};
    Read fits(whole.lines());
    ASSERT_FALSE(fits.loader.failed());
    EXPECT_EQ(fits.doc().title, cut(MelokuTextLimits::maxNameChars));
    EXPECT_EQ(fits.loader.textsCut(), 0);
}

TEST(MelokuDocLoader, ACutNeverSplitsACharacterOutsideTheBasicPlane) {
    // U+1D11E takes two UTF-16 units; a cut between them would leave half a
    // character in the title.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // The limit is even, so in the first case it falls between two characters. The added "a"
    // shifts every pair by one unit and the limit then falls inside a pair, so one unit less is
    // kept. With a limit of 4, "a" and two clefs would be cut to 3 units.
    const struct {
        QString title;
        qsizetype kept;
    } cases[] = {
        {clef.repeated(200), MelokuTextLimits::maxNameChars},
        {"a" + clef.repeated(200), MelokuTextLimits::maxNameChars - 1},
    };
    for (const auto& c : cases) {
        FileBuilder f;
        f.head[2] = "#title," + c.title;
        Read r(f.lines());
        ASSERT_FALSE(r.loader.failed());
        EXPECT_EQ(r.doc().title, c.title.left(c.kept));
        // A high surrogate at the end would mean that its second half had been cut off.
        EXPECT_FALSE(r.doc().title.back().isHighSurrogate());
    }
}

TEST(MelokuDocLoader, OldFilesWithoutTheLyricsSectionStillRead) {
    FileBuilder f;
    f.head = {"#meloku vantrel 3", "#ver,2.4.0.r.1"};
    QStringList lines = f.lines();
    // The lines end before "#lyrics", so the section never begins. That is accepted, while a file
    // that ends inside an opened lyrics section is refused.
    lines = lines.mid(0, lines.indexOf("#lyrics"));
    Read r(lines);
    EXPECT_FALSE(r.loader.failed());
}

TEST(MelokuDocLoader, ResultCountsThePartLinesAfterTheLastPartKey) {
    FileBuilder f;
    f.parts = {"0,3,0,0,0,1", "1,3,0,0,0,1"};
    f.names = {"0,a", "1,b", "2,c"};
    QStringList lines = f.lines();
    // The new key goes in before "#chname", and the next insert looks "#chname" up again, so
    // "#/chdata" lands after it. The file then has two part sections, with two parts and one.
    lines.insert(lines.indexOf("#chname"), "#chdata,2,0,0,0,0,1");
    lines.insert(lines.indexOf("#chname"), "#/chdata");
    Read r(lines);
    ASSERT_FALSE(r.loader.failed());
    // The second "#chdata" adds to the parts already read and does not start the list again. Only
    // the returned number starts again.
    EXPECT_EQ(r.doc().chList.size(), 3);
    EXPECT_EQ(r.result, 1);
}

// A long piece repeats a few distinct notes many times over: notes read with
// equal records hold one copy of them. Notes whose records differ anywhere,
// in a text as much as in a number, keep records of their own, and writing a
// note that shares its records changes no other note.
TEST(MelokuDocLoader, NotesWithEqualRecordsShareThemUntilOneIsWritten) {
    FileBuilder f;
    f.parts = {"0,3,0,0,0,1", "1,13,0,0,0,1"};  // a koto part and a staff part
    f.names = {"0,a", "1,b"};
    f.score = {
        "0,0,8,1,5,1,0,0,テ,2",   // 0
        "1,0,8,3,12,14,16",       // 1
        "0,8,8,1,5,1,0,0,テ,2",   // 2: as 0
        "0,16,8,1,5,1,0,0,ト,2",  // 3: as 0 but for its text
        "0,24,8,1,5,1,0,0,テ,0",  // 4: as 0 but for its last number
        "1,24,8,3,12,14,16",      // 5: as 1
        "1,32,8,2,12,14",         // 6: the first two pieces of 1
        "1,40,8,1,5",             // 7: the numbers of 0's first field, on a staff
        "0,48,8,1,5,1,0,0,テ,2",  // 8: as 0
    };
    // The text goes through the repository's dataOpen as one string, so splitting it into lines is
    // part of what is tested here.
    const QString text = f.lines().join(u'\n');
    MelokuRepository repo;
    ASSERT_TRUE(repo.dataOpen(text));
    // The const reference matters: a non-const access to a Qt list that shares its data makes a
    // copy, and the pointers compared below would no longer be equal.
    const MelokuData& d = repo.getData();
    ASSERT_EQ(d.scoreList.size(), 9);
    // constData gives the address of the list's storage without copying it, so equal addresses
    // mean that two notes hold one copy and not just equal values.
    const auto koto = [&](qsizetype i) { return d.scoreList.at(i)->kotoList.constData(); };
    const auto staff = [&](qsizetype i) { return d.scoreList.at(i)->seiyouList.constData(); };
    EXPECT_EQ(koto(2), koto(0));
    EXPECT_EQ(koto(8), koto(0));
    EXPECT_EQ(staff(5), staff(1));
    EXPECT_NE(koto(3), koto(0));
    EXPECT_NE(koto(4), koto(0));
    // The first two records of note 1 are the same, but a list of two is not equal to a list of
    // three and needs storage of its own.
    EXPECT_NE(staff(6), staff(1));
    EXPECT_EQ(d.scoreList.at(3)->kotoList, QList<MelokuKoto>({{5, 1, 0, 0, u8("ト"), 2}}));
    EXPECT_EQ(d.scoreList.at(4)->kotoList, QList<MelokuKoto>({{5, 1, 0, 0, u8("テ"), 0}}));
    EXPECT_EQ(d.scoreList.at(6)->seiyouList, QList<MelokuSeiyou>({{12}, {14}}));
    EXPECT_EQ(d.scoreList.at(7)->seiyouList, QList<MelokuSeiyou>({{5}}));
    EXPECT_TRUE(d.scoreList.at(7)->kotoList.isEmpty());

    // Writing through the non-const operator[] makes the list copy its shared storage first, so
    // the 9 reaches note 2 alone and notes 0 and 8 keep their 5.
    repo.edit(d.scoreList.at(2), [](MelokuScore& s) { s.kotoList[0].value = 9; });
    EXPECT_EQ(d.scoreList.at(2)->kotoList.first().value, 9);
    for (const qsizetype i : {0, 8}) {
        EXPECT_EQ(d.scoreList.at(i)->kotoList, QList<MelokuKoto>({{5, 1, 0, 0, u8("テ"), 2}}))
            << "note " << i;
    }
    // Written back, the document is the one read, but for the note written.
    QStringList saved = repo.dataSave();
    QStringList expected = f.lines();
    // The position 8 makes the line unique in the list, so indexOf finds note 2 and not one of the
    // others with the same records.
    expected.replace(expected.indexOf(u8("0,8,8,1,5,1,0,0,テ,2")), u8("0,8,8,1,9,1,0,0,テ,2"));
    // The comparison runs from "#score" to the end, so the header and the part sections are not
    // covered by it.
    EXPECT_EQ(saved.mid(saved.indexOf(u8("#score"))), expected.mid(expected.indexOf(u8("#score"))));
}
