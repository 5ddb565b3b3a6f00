// The open gate and the round trip of documents through their file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <functional>
#include <random>

#include "core/meloku_text_limits.h"
#include "kanzora_test_paths.h"
#include "meloku_doc_test_util.h"
#include "model/def/def_instrument.h"
#include "model/def/def_scale.h"
#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/score_list_access.h"

using namespace doctest;

namespace {

// The gate and fixture tests compare a refusal's whole text with these two strings. Which of them
// appears is part of what is tested: a file of a newer version has to be told apart from a text
// that is no document.
const QString kNotADocument = u8("楽譜データを読み込めませんでした");
const QString kNewer =
    u8("楽譜データがこのソフトより新しいバージョンのため読み込めません。最新版のソフトをご利用くだ"
       "さい");

// What a refused open must leave exactly as it was.
struct Before {
    // The written form shows a changed field inside an event, which the pointer lists below cannot
    // show, since they would still hold the same objects.
    QStringList lines;
    // Shared pointers, so comparing the list later compares identities and not contents. Holding
    // them here also keeps the events alive, so a new event cannot turn up at an old address and
    // pass for the old one.
    QList<MelokuScorePtr> events;
    QList<MelokuChDataPtr> parts;
    // Just the number of history entries is kept; a changed entry in a history of equal length
    // would not show.
    qsizetype history;
    bool edited;
    qint64 ch;

    // To be built before the open under test. It takes copies of the lists and values, so what
    // dataOpen does to the repository afterwards does not reach them.
    explicit Before(MelokuRepository& repo)
        : lines(repo.dataSave()),
          events(repo.getData().scoreList),
          parts(repo.getData().chList),
          history(repo.getData().historyList.size()),
          edited(repo.getData().edited),
          ch(repo.getData().ch) {}

    // Call this after the notices have been checked, as the tests here do: it saves the document
    // again to compare its lines.
    void expectUnchanged(MelokuRepository& repo) const {
        const MelokuData& d = repo.getData();
        EXPECT_EQ(repo.dataSave(), lines);
        EXPECT_EQ(d.scoreList, events);  // the very same event objects
        EXPECT_EQ(d.chList, parts);
        EXPECT_EQ(d.historyList.size(), history);
        EXPECT_EQ(d.edited, edited);
        EXPECT_EQ(d.ch, ch);
        for (const auto& e : d.scoreList) {
            // A successful open empties the record lists of the events it drops, as
            // OpenRefillsTheSameDocument shows. A refusal that came after that step would leave
            // such hollow notes behind. The check looks at koto records, so it fits documents
            // whose notes are koto notes, as those of buildSakura are; on a document without
            // events it checks nothing.
            if (e->kind == MelokuScore::kindNote) EXPECT_FALSE(e->kotoList.isEmpty());
        }
    }
};

// Replaces the whole head and keeps the builder's own body, so a refusal or notice in the gate
// cases comes from the head lines alone. The lastedit line, which
// OpenSelectsTheLastEditedPartAndItsPalette finds at index 4, goes too; the accepted cases thus
// also show that a document opens without it.
QString withHead(const QStringList& head) {
    FileBuilder f;
    f.head = head;
    return f.text();
}

}  // namespace

TEST(MelokuRepositoryFile, SakuraRoundTrip) {
    MelokuRepository repo;
    buildSakura(repo);
    const QStringList lines = repo.dataSave();
    // The count is 5 head lines, 4 for the empty comment and song, 3 each for chdata, chname,
    // tuning, beat, tempo and lyrics, 2 for the empty repeat section and 4 for the score: 5 + 4 +
    // 18 + 2 + 4 = 33.
    ASSERT_EQ(lines.size(), 33);
    // The file's bytes: UTF-8 without a mark, one line feed between lines and
    // none after the last, the part name with its ideographic space.
    const QByteArray bytes =
        "#meloku vantrel 3\n#ver,3.0.0.r.1\n#title,\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89\n"
        "#author,\n#lastedit,0\n#comment\n#/comment\n#song\n#/song\n#chdata\n0,3,0,0,0,1\n"
        "#/chdata\n#chname\n0,\xE3\x83\x91\xE3\x83\xBC\xE3\x83\x88"
        "1\xE3\x80\x80\xE7\xAE\x8F\n#/chname\n#tuning\n0,0,0,5\n#/tuning\n#beat\n0,4,4\n"
        "#/beat\n#tempo\n0,0,120\n#/tempo\n#repeat\n#/repeat\n#score\n0,0,8,1,5,0,0,0,,0\n"
        "0,8,8,1,-1,0,0,0,,0\n#/score\n#lyrics\n0,0,\xE3\x81\x95\n#/lyrics";
    // The literal above is split before the 1 of the part name on purpose: a hex escape takes in
    // every hex digit that follows it, so \x88 and 1 written together would be one escape.
    EXPECT_EQ(encodeDocument(lines), bytes);

    MelokuRepository other;
    RecordingNoticeService notices;
    // dataSave gives a list of lines while dataOpen takes one text, hence the join. The recorder
    // stands before this call because it can hold just what is told while it exists.
    ASSERT_TRUE(other.dataOpen(lines.join(u'\n')));
    EXPECT_TRUE(notices.notices.isEmpty());
    EXPECT_EQ(other.dataSave(), lines);
    // The lyric was added first; it now follows the notes.
    EXPECT_EQ(other.getData().scoreList.last()->kind, MelokuScore::kindLyric);
}

TEST(MelokuRepositoryFile, GateByHeaderAndVersion) {
    struct Case {
        QStringList head;
        bool accepted;
        // For a refused text: which refusal. For a read one: what it left
        // out, or nothing.
        const char* notice;
    } cases[] = {
        {{"#meloku vantrel 3", "#ver,3.0.0.r.1"}, true, nullptr},
        {{"#meloku vantrel", "#ver,3.0.0.r.1"}, true, nullptr},
        {{"#ver,3.0.0.r.1", "anything", "#meloku vantrel 3"}, true, nullptr},
        {{"#meloku vantrel 3 ", "#ver,3.0.0.r.1"}, false, "old"},
        {{"#ver,3.0.0.r.1", "a", "b", "#meloku vantrel 3"}, false, "old"},
        {{"#meloku vantrel 3", "#ver,3.0.0.r.9"}, true, nullptr},
        {{"#meloku vantrel 3", "#ver,3.0.0.b.2"}, true, nullptr},
        {{"#meloku vantrel 3", "#ver,3.0.1.r.1"}, false, "new"},
        {{"#meloku vantrel 3", "#ver,3.1"}, false, "new"},
        {{"#meloku vantrel 3", "#ver,4.0.0.a.0"}, false, "new"},
        {{"#meloku vantrel 3", "#ver,3.0.1.r"}, false, "new"},
        {{"#meloku vantrel 3", "#ver,2.4"}, true, nullptr},
        // Without a readable version the file counts as one of the oldest,
        // whose time signature lines had a field more: the current line is
        // then too short, left out, and the user is told.
        {{"#meloku vantrel 3", "#ver,3"}, true, "読み込めない音符や記号 1 個を省きました"},
        {{"#meloku vantrel 3", "#ver,"}, true, nullptr},
        {{"#meloku vantrel 3", "#ver"}, true, "読み込めない音符や記号 1 個を省きました"},
        // A version line after the first three lines is not the gate's.
        {{"#meloku vantrel 3", "x", "y", "#ver,9.0.0.r.1"}, true, nullptr},
        {{"#ver,3.0.0.r.1", "#ver,3.2.0.r.1", "#meloku vantrel 3"}, false, "new"},
    };
    for (const Case& c : cases) {
        MelokuRepository repo;
        // Taken before the recorder exists, so nothing told during this save can be counted as a
        // notice of the open.
        const Before before(repo);
        RecordingNoticeService notices;
        const bool ok = repo.dataOpen(withHead(c.head));
        // The cases share one loop, so the head joined with bars is what names the failing case in
        // the output.
        const std::string label = c.head.join(u'|').toStdString();
        EXPECT_EQ(ok, c.accepted) << label;
        if (c.accepted) {
            // Compared as a whole list: a null notice means the open has to stay silent, and a
            // text means exactly that one notice, shown for 5 seconds, with nothing beside it.
            const QList<RecordingNoticeService::Notice> told =
                c.notice ? QList<RecordingNoticeService::Notice>{{QString::fromUtf8(c.notice), 5}}
                         : QList<RecordingNoticeService::Notice>{};
            EXPECT_EQ(notices.notices, told) << label;
            EXPECT_EQ(repo.getData().chList.size(), 1) << label;
        } else {
            // An assertion and not an expectation, because first() on an empty list is not
            // allowed. It ends the whole test, so the cases after a failing one do not run.
            ASSERT_EQ(notices.notices.size(), 1) << label;
            // In the refused cases the notice field is a tag and not the text shown: "new" stands
            // for kNewer, and "old" for kNotADocument.
            EXPECT_EQ(notices.notices.first().text,
                      QString::compare(c.notice, "new") == 0 ? kNewer : kNotADocument)
                << label;
            EXPECT_EQ(notices.notices.first().seconds, 5);
            before.expectUnchanged(repo);
        }
    }
}

TEST(MelokuRepositoryFile, TextsThatAreNoDocument) {
    // The second text is the header alone, and the third adds a version that
    // GateByHeaderAndVersion accepts. Both are still refused: a good head without the sections
    // after it is no document.
    const char* texts[] = {"", "#meloku vantrel 3", "#meloku vantrel 3\n#ver,3.0.0.r.1",
                           "hello\nworld\n!", "MThd\0\0\0\6"};
    for (const char* text : texts) {
        MelokuRepository repo;
        const Before before(repo);
        RecordingNoticeService notices;
        EXPECT_FALSE(repo.dataOpen(u8(text))) << text;
        ASSERT_EQ(notices.notices.size(), 1);
        EXPECT_EQ(notices.notices.first(), (RecordingNoticeService::Notice{kNotADocument, 5}));
        before.expectUnchanged(repo);
    }
}

// A number field that holds no number would read as 0: a note of some
// part at tick 0 moved into the first part, given no length, or read as
// another kind of event. Each such entry is left out and counted in the
// open's notice, beside a sound one that stays; a part line cannot be left
// out, so its file is refused.
TEST(MelokuRepositoryFile, EntriesWithAFieldThatIsNoNumberAreLeftOutAndTold) {
    const struct {
        const char* what;
        // Runs after the two parts, their names and their tunings are set, so a case can append to
        // these lists or replace one of them.
        std::function<void(FileBuilder&)> put;
        std::function<qsizetype(const MelokuData&)> count;
        // Picks the expected notice. A tuning change whose tuning or base pitch is unreadable is
        // told in a sentence of its own, without a number. One whose part is unreadable leaves
        // this false, because it is counted with the notes and symbols like the other cases.
        bool tuning = false;
    } cases[] = {
        {"a note's part", [](FileBuilder& f) { f.score = {"x,0,8,1,1,0,0,0,,0"}; }},
        {"a note's part, empty", [](FileBuilder& f) { f.score = {",0,8,1,1,0,0,0,,0"}; }},
        {"a note's length", [](FileBuilder& f) { f.score = {"1,0,eight,1,1,0,0,0,,0"}; }},
        {"a note's count", [](FileBuilder& f) { f.score = {"1,0,8,one,1,0,0,0,,0"}; }},
        {"a note's record", [](FileBuilder& f) { f.score = {"1,0,8,1,1,0,0,z,,0"}; }},
        {"a second record", [](FileBuilder& f) { f.score = {"1,0,8,2,1,0,0,0,,0,2,0,0,0,,-"}; }},
        {"an event's kind", [](FileBuilder& f) { f.score = {"1,0,8,0,two,0,a"}; }},
        {"a comment's target", [](FileBuilder& f) { f.score = {"1,0,0,0,2,x,a"}; }},
        {"a tie's string", [](FileBuilder& f) { f.score = {"1,0,8,0,4,1,x,0"}; }},
        {"a lyric's line", [](FileBuilder& f) { f.lyrics = {"x,0,a"}; }},
        {"a time signature's numerator", [](FileBuilder& f) { f.beats.append("2,x,4"); }},
        {"a tempo's kind", [](FileBuilder& f) { f.tempos.append("32,x,90"); }},
        {"a folk-song tempo's change point",
         [](FileBuilder& f) { f.tempos.append("32,1,90,100,x,4,4"); }},
        {"a repeat's count", [](FileBuilder& f) { f.repeats = {"0,32,x,0"}; }},
        {"a tuning change's part", [](FileBuilder& f) { f.tunings.append("x,32,1,5"); }},
        {"a tuning change's tuning",
         [](FileBuilder& f) { f.tunings.append("1,32,x,5"); },
         {},
         true},
        {"a tuning change's base pitch",
         [](FileBuilder& f) { f.tunings.append("1,32,1,"); },
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileBuilder f;
        // Two parts are needed to see the difference: the sound note below belongs to part 1, so a
        // bad entry whose part was read as 0 would land in part 0 and fail the check on ch.
        f.parts = {"0,3,0,0,0,1", "1,3,0,0,0,1"};
        f.names = {"0,a", "1,b"};
        f.tunings = {"0,0,0,5", "1,0,0,5"};
        // Has to run before the two appends that follow. Many cases assign a new list to f.score
        // or f.lyrics, which would throw away sound entries already added.
        c.put(f);
        // The sound entries beside it.
        f.score.append("1,16,8,1,2,0,0,0,,0");
        f.lyrics.append("0,16,b");
        MelokuRepository repo;
        RecordingNoticeService notices;
        ASSERT_TRUE(repo.dataOpen(f.text()));
        const MelokuData& d = repo.getData();
        // Nothing of the left-out entry stands in the first part or at 0.
        for (const MelokuScorePtr& e : d.scoreList) {
            // A lyric keeps its lyric line in ch, not a part. The sound lyric "0,16,b" has 0 there
            // and would fail the check for part 1.
            if (e->kind == MelokuScore::kindLyric) continue;
            EXPECT_EQ(e->ch, 1);
            EXPECT_EQ(e->position, 16);
        }
        // Two events are the sound note and the sound lyric. The two tunings are the ones set
        // above, the single time signature and tempo come with the builder, and no repeat is left.
        // An entry kept by mistake raises one of these numbers.
        EXPECT_EQ(d.scoreList.size(), 2);
        EXPECT_EQ(d.tuningList.size(), 2);
        EXPECT_EQ(d.beatList.size(), 1);
        EXPECT_EQ(d.tempoList.size(), 1);
        EXPECT_TRUE(d.repeatList.isEmpty());
        const QString told = c.tuning ? u8("読み込めない調弦を省きました")
                                      : u8("読み込めない音符や記号 1 個を省きました");
        // Comparing the whole list also makes sure that a left-out entry is told once and not once
        // for each place that meets it.
        EXPECT_EQ(notices.notices, (QList<RecordingNoticeService::Notice>{{told, 5}}));
    }

    // A part whose kind or settings are no numbers cannot be left out.
    for (const char* part : {"1,x,0,0,0,1", "1,3,0,0,0,", "1,3,0,zero,0,1"}) {
        // Each bad line is the second part of a file that is otherwise sound, with a name for both
        // parts, so the refusal can come from nothing but the unreadable field: the kind, the last
        // setting or one in the middle.
        SCOPED_TRACE(part);
        FileBuilder f;
        f.parts = {"0,3,0,0,0,1", u8(part)};
        f.names = {"0,a", "1,b"};
        MelokuRepository repo;
        const QStringList before = repo.dataSave();
        RecordingNoticeService notices;
        EXPECT_FALSE(repo.dataOpen(f.text()));
        EXPECT_EQ(repo.dataSave(), before);
        EXPECT_EQ(notices.notices, (QList<RecordingNoticeService::Notice>{{kNotADocument, 5}}));
    }
}

TEST(MelokuRepositoryFile, AnyLineEndReads) {
    const QString text = sakuraLines().join(u'\n');
    // The same text is opened with each of the three line ends. What is saved is compared as a
    // list of lines, so the kind of line end that came in leaves no trace in the document.
    for (const char* end : {"\n", "\r\n", "\r"}) {
        QString other = text;
        other.replace(u'\n', u8(end));
        MelokuRepository repo;
        ASSERT_TRUE(repo.dataOpen(other)) << end;
        EXPECT_EQ(repo.dataSave(), sakuraLines());
    }
}

TEST(MelokuRepositoryFile, OpenSelectsTheLastEditedPartAndItsPalette) {
    FileBuilder f;
    // The fifth head line is the one that names the last edited part. Part 2 is chosen so that
    // neither the first part nor a default of 0 could pass the checks below.
    f.head[4] = u8("#lastedit,2");
    f.parts = {"0,3,0,0,0,1", "1,0,0,0,1,1", "2,2,0,0,1,1"};
    f.names = {"0,a", "1,b", "2,c"};
    // Part 1 gets no tuning line, and the file still opens.
    f.tunings = {"0,0,0,5", "2,0,3,3"};
    MelokuRepository repo;
    ASSERT_TRUE(repo.dataOpen(f.text()));
    EXPECT_EQ(repo.getData().ch, 2);
    EXPECT_EQ(repo.getData().lastEditCh, 2);
    // The palette has to be that of the selected part: kind 2 comes from the line "2,2,0,0,1,1"
    // and the 3 from the tuning line "2,0,3,3". The palette of part 0 would be built from kind 3
    // and tuning 0 instead.
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(2, 0, 1, 3));
}

TEST(MelokuRepositoryFile, OpenRefillsTheSameDocument) {
    MelokuRepository repo;
    // The address is kept to prove below that dataOpen refills the existing object. Code that
    // holds a reference from getData() relies on this; a new object would leave it with a dangling
    // one.
    MelokuData* live = &repo.getData();
    buildSakura(repo);
    MelokuScorePtr shown = repo.getData().scoreList.at(1);  // a note box still holds it
    ASSERT_FALSE(shown->kotoList.isEmpty());
    repo.getData().filePath = u8("/old.mlk");
    repo.getData().edited = true;
    const qsizetype history = repo.getData().historyList.size();

    FileBuilder f;
    f.parts = {"0,13,0,0,0,1"};
    // A part of kind 13 has a single number in each note record, so after part 0, tick 0, length 8
    // and count 1 the line ends with the one value 12.
    f.score = {"0,0,8,1,12"};
    ASSERT_TRUE(repo.dataOpen(f.text()));
    EXPECT_EQ(&repo.getData(), live);
    // The held pointer keeps the old event alive, but the open has emptied its records. A holder
    // therefore has to cope with a note that suddenly has none.
    EXPECT_TRUE(shown->kotoList.isEmpty());
    EXPECT_EQ(repo.getData().scoreList.size(), 1);
    // The builder's title is empty, so this shows that the old title is replaced and not kept when
    // the new file brings none.
    EXPECT_EQ(repo.getData().title, u8(""));
    // The caller looks after the history, the edited flag and the path.
    EXPECT_EQ(repo.getData().historyList.size(), history);
    EXPECT_TRUE(repo.getData().edited);
    EXPECT_EQ(repo.getData().filePath, u8("/old.mlk"));
}

TEST(MelokuRepositoryFile, HostileFilesAreRefusedOrReadSafely) {
    const char* const kOneLeftOut = "読み込めない音符や記号 1 個を省きました";
    const char* const kTuningsLeftOut = "読み込めない調弦を省きました";
    struct Case {
        const char* file;
        bool accepted;
        // A plain function pointer, which is enough because the lambdas capture nothing. It is
        // null for the refused files, and the loop leaves those before it would be called.
        void (*check)(const MelokuData&);
        // What was left out or cut, as the user is told.
        const char* notice = nullptr;
    } cases[] = {
        {"truncated_in_score.mlk", false, nullptr},
        {"truncated_before_lyrics_end.mlk", false, nullptr},
        {"truncated_note_line.mlk", false, nullptr},
        {"huge_numbers.mlk", true, [](const MelokuData& d) { EXPECT_EQ(d.scoreList.size(), 1); },
         kOneLeftOut},
        {"huge_length.mlk", true, [](const MelokuData& d) { EXPECT_EQ(d.scoreList.size(), 1); },
         kOneLeftOut},
        {"huge_count.mlk", false, nullptr},
        {"negative_position.mlk", true,
         [](const MelokuData& d) { EXPECT_EQ(d.scoreList.size(), 1); }, kOneLeftOut},
        {"negative_length.mlk", true, [](const MelokuData& d) { EXPECT_EQ(d.scoreList.size(), 1); },
         kOneLeftOut},
        // A position beyond 64 bits is no position: not tick 0.
        {"unreadable_position.mlk", true,
         [](const MelokuData& d) {
             // Inside a lambda ASSERT_EQ returns from the lambda alone, so a failure here guards
             // the indexing below while the loop goes on with the same file.
             ASSERT_EQ(d.scoreList.size(), 2);
             // Had the unreadable position been taken as 0, that note would stand at tick 0 and be
             // the first event. value(0) gives a default record when the list is empty, so a lost
             // record fails the comparison instead of reading past the end.
             EXPECT_EQ(d.scoreList[0]->position, 8);
             EXPECT_EQ(d.scoreList[0]->kotoList.value(0).value, 6);
         },
         kOneLeftOut},
        {"long_title.mlk", true,
         [](const MelokuData& d) {
             // This character is one UTF-16 unit, so the number of repeats equals the length that
             // the limit is measured in.
             EXPECT_EQ(d.title, QStringLiteral("題").repeated(MelokuTextLimits::maxNameChars));
             // The cut text keeps no memory of the whole one.
             EXPECT_LE(d.title.capacity(), MelokuTextLimits::maxNameChars);
         },
         "長すぎる文字列を切り詰めました"},
        {"negative_count.mlk", false, nullptr},
        {"negative_part.mlk", false, nullptr},
        {"lyric_far_away.mlk", true,
         [](const MelokuData& d) {
             ASSERT_EQ(d.scoreList.size(), 1);
             EXPECT_EQ(d.scoreList[0]->kind, MelokuScore::kindNote);
         },
         kOneLeftOut},
        {"short_note_line.mlk", false, nullptr},
        {"more_names_than_parts.mlk", false, nullptr},
        {"more_parts_than_names.mlk", false, nullptr},
        {"no_parts.mlk", false, nullptr},
        {"event_of_missing_part.mlk", false, nullptr},
        {"unknown_instrument.mlk", false, nullptr},
        {"sixteen_parts.mlk", false, nullptr},
        // A kind this program does not know carries no payload; the writer has
        // no line for it.
        {"unknown_event_kind.mlk", true,
         [](const MelokuData& d) {
             ASSERT_EQ(d.scoreList.size(), 2);
             EXPECT_EQ(d.scoreList[0]->kind, 9);
             EXPECT_TRUE(d.scoreList[0]->commentList.isEmpty());
             EXPECT_TRUE(d.scoreList[0]->tieList.isEmpty());
         }},
        // Notes of a lyrics-pitch part whose notation has no note records
        // are read without records; the writer has no line for them.
        {"lyrics_pitch_without_records.mlk", true,
         [](const MelokuData& d) {
             ASSERT_EQ(d.scoreList.size(), 3);
             // The count comes from the note line itself, so 2 and 1 are kept although no records
             // exist to be counted.
             EXPECT_EQ(d.scoreList[0]->count, 2);
             EXPECT_EQ(d.scoreList[1]->count, 1);
             EXPECT_TRUE(d.scoreList[1]->kotoList.isEmpty());
         }},
        // " 8" and "8 " are no numbers: their notes are left out; "+8" is 8.
        {"spaced_and_signed_numbers.mlk", true,
         [](const MelokuData& d) {
             ASSERT_EQ(d.scoreList.size(), 2);
             EXPECT_EQ(d.scoreList[0]->position, 8);
         },
         "読み込めない音符や記号 2 個を省きました"},
        {"comment_without_text.mlk", false, nullptr},
        {"tie_without_strings.mlk", false, nullptr},
        {"lyric_without_text.mlk", false, nullptr},
        {"binary_after_header.mlk", false, nullptr},
        {"zero_denominators.mlk", true,
         [](const MelokuData& d) {
             ASSERT_EQ(d.beatList.size(), 1);
             // The values name the entry that has to stay. With the sizes alone, the test would
             // also pass if the sound entry was dropped and the bad one kept.
             EXPECT_EQ(d.beatList[0]->signature, QList<qint64>({3, 4}));
             ASSERT_EQ(d.tempoList.size(), 1);
             EXPECT_EQ(d.tempoList[0]->bpm, 90);
         },
         "読み込めない音符や記号 2 個を省きました"},
        {"bad_markers.mlk", true,
         [](const MelokuData& d) {
             // Both kinds of loss are told in one notice: the tuning sentence first, then a line
             // feed, then the sentence with the count.
             EXPECT_EQ(d.beatList.size(), 2);
             EXPECT_EQ(d.tempoList.size(), 2);
             EXPECT_EQ(d.tuningList.size(), 1);
             EXPECT_EQ(d.repeatList.size(), 1);
             EXPECT_EQ(d.scoreList.size(), 2);
         },
         "読み込めない調弦を省きました\n読み込めない音符や記号 14 個を省きました"},
        {"free_koto_tuning_short.mlk", true,
         [](const MelokuData& d) { EXPECT_TRUE(d.tuningList.isEmpty()); }, kTuningsLeftOut},
        // The second koto's only tuning names no tuning the tables know.
        {"unknown_koto_tuning.mlk", true,
         [](const MelokuData& d) {
             ASSERT_EQ(d.tuningList.size(), 1);
             EXPECT_EQ(d.tuningList[0]->ch, 0);
             EXPECT_EQ(d.scoreList.size(), 2);
         },
         kTuningsLeftOut},
        {"huge_lastedit.mlk", true, [](const MelokuData& d) { EXPECT_EQ(d.ch, 0); }},
        {"negative_lastedit.mlk", true, [](const MelokuData& d) { EXPECT_EQ(d.ch, 0); }},
        // A count beyond 64 bits is no count: the line is not read as a
        // lyric made of its length field, but left out.
        {"overflowing_number.mlk", true,
         [](const MelokuData& d) {
             ASSERT_EQ(d.scoreList.size(), 1);
             EXPECT_EQ(d.scoreList[0]->kashiList.value(0).text, QStringLiteral("さ"));
         },
         kOneLeftOut},
    };
    const QDir dir((kanzoraTestData() + QStringLiteral("/hostile")));
    // This catches a fixture added without a case, and the open below catches a case whose file is
    // missing. When adding a fixture, add its row in the table too.
    EXPECT_EQ(qsizetype(std::size(cases)), dir.entryList({"*.mlk"}, QDir::Files).size())
        << "every fixture has a case";
    for (const Case& c : cases) {
        QFile file(dir.filePath(QString::fromUtf8(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        const QString text = decodeDocumentBytes(file.readAll());

        MelokuRepository repo;
        // The file is opened over a document with notes and a lyric. A refusal then has something
        // to leave untouched, and an accepted file has old content that has to go; over an empty
        // document the event checks in expectUnchanged would check nothing.
        buildSakura(repo);
        const Before before(repo);
        RecordingNoticeService notices;
        EXPECT_EQ(repo.dataOpen(text), c.accepted) << c.file;
        if (!c.accepted) {
            ASSERT_EQ(notices.notices.size(), 1) << c.file;
            // Every refused fixture has to give this text and not the one about a newer version.
            EXPECT_EQ(notices.notices.first().text, kNotADocument) << c.file;
            before.expectUnchanged(repo);
            continue;
        }
        if (c.notice) {
            EXPECT_EQ(notices.notices,
                      (QList<RecordingNoticeService::Notice>{{QString::fromUtf8(c.notice), 5}}))
                << c.file;
        } else {
            EXPECT_TRUE(notices.notices.isEmpty()) << c.file;
        }
        if (c.check) c.check(repo.getData());
        // What was read is a document again: it writes and reads back alike.
        const QStringList lines = repo.dataSave();
        MelokuRepository again;
        ASSERT_TRUE(again.dataOpen(lines.join(u'\n'))) << c.file;
        EXPECT_EQ(again.dataSave(), lines) << c.file;
    }
}

// The documents kept for kanzora-render (tests/data/look) stay readable, and
// between them they hold every notation the editor writes: kinds 0 to 13,
// the four shamisen styles and both shakuhachi schools.
TEST(MelokuRepositoryFile, LookDocumentsOpenAndHoldEveryNotation) {
    const QDir dir((kanzoraTestData() + QStringLiteral("/look")));
    const QStringList files = dir.entryList({"*.mlk"}, QDir::Files);
    // A wrong path gives an empty list and not an error. Stopping here shows that cause, where
    // otherwise just the three set comparisons at the end would fail.
    ASSERT_FALSE(files.isEmpty());
    QSet<qint64> kinds;
    QSet<qint64> shamisenStyles;
    QSet<qint64> shakuhachiSchools;
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        MelokuRepository repo;
        RecordingNoticeService notices;
        ASSERT_TRUE(repo.dataOpen(decodeDocumentBytes(file.readAll()))) << name.toStdString();
        EXPECT_TRUE(notices.notices.isEmpty()) << name.toStdString();
        EXPECT_FALSE(repo.getData().scoreList.isEmpty()) << name.toStdString();
        for (const MelokuChDataPtr& part : repo.getData().chList) {
            kinds.insert(part->inst);
            // The same style number stands for different things in different kinds of part, so
            // each of the two kinds has a set of its own.
            if (part->inst == 2) shamisenStyles.insert(part->style);
            if (part->inst == 0) shakuhachiSchools.insert(part->style);
        }
    }
    QSet<qint64> everyKind;
    for (qint64 kind = 0; kind <= 13; ++kind) everyKind.insert(kind);
    // Whole sets are compared, so the kinds have to be exactly 0 to 13: a missing kind fails, and
    // so does a look document that holds a part of kind 14 or 15.
    EXPECT_EQ(kinds, everyKind);
    EXPECT_EQ(shamisenStyles, (QSet<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(shakuhachiSchools, (QSet<qint64>{0, 1}));
}

namespace {

// Random documents: every record kind, tuplets, free tunings, folk tempos,
// and texts full of commas, line breaks and section keys.
class RandomDocument {
  public:
    // The seed decides the whole document, so with the same standard library a seed named in a
    // failure brings the same document back. Adding or moving a pick changes what each seed after
    // it yields.
    explicit RandomDocument(unsigned seed) : rng_(seed) {}

    // The parts have to come first: tunings and note events draw a part number from the parts that
    // exist, and the records of a note depend on the kind of its part.
    void fill(MelokuRepository& repo) {
        clearDocument(repo);
        MelokuData& d = repo.getData();
        d.title = text(false);
        d.author = text(false);
        d.comment = text(true);
        d.song = text(true);
        // At least one part, so that pick(0, parts - 1) has a valid range, and at most 15, because
        // dataSave returns nothing for more.
        const int parts = pick(1, 15);
        for (int i = 0; i < parts; ++i) {
            const qint64 inst = pick(0, 15);
            // Kind 15 borrows the notation of another kind. For 2, 3, 4 and 0 addRecord makes
            // records; 9 stands for a notation without them there, so notes with no records turn
            // up as well.
            const qint64 sub = inst == 15 ? QList<qint64>{2, 3, 4, 0, 9}[pick(0, 4)] : 0;
            d.chList.append(std::make_shared<MelokuChData>(
                MelokuChData{inst, sub, pick(0, 4), pick(0, 7), pick(0, 1)}));
            // About one part in ten adds no name, which leaves the name list shorter than the part
            // list. What is written then still has to open.
            if (pick(0, 9) > 0) d.chNameList.append(text(false));
        }
        // Reaches past both ends on purpose: with 3 parts the value lies between -2 and 5, while
        // the valid part numbers are 0 to 2.
        d.lastEditCh = pick(-2, parts + 2);
        qint64 at = 0;
        for (int i = pick(0, 6); i > 0; --i) {
            const qint64 ch = pick(0, parts - 1);
            QList<qint64> offsets;
            for (int k = pick(0, 18); k > 0; --k) offsets.append(pick(-5, 30));
            // Adding up the steps keeps the positions from falling. A step of 0 is possible, so
            // two changes can share a tick, and even the same part.
            at += pick(0, 64);
            // Half of the draws take a number from 0 to 12, and the other half is split between 11
            // and 1, the free tunings of part kinds 3 and 4. Without this weight the offsets list
            // would seldom belong to a tuning that uses it.
            qint64 tuning = pick(0, 1) ? pick(0, 12) : (pick(0, 1) ? 11 : 1);
            // No edit makes a koto tuning the tables do not know, and the
            // reader leaves one out.
            const MelokuChData& part = *d.chList.at(ch);
            const qint64 kind = Def::notationKind(part.inst, part.subInst);
            if (!Def::isKnownTuning(kind, tuning)) tuning = Def::instTraits(kind).freeTuning;
            d.tuningList.append(
                std::make_shared<MelokuTuning>(MelokuTuning{ch, at, tuning, pick(0, 11), offsets}));
        }
        qint64 bar = 0;
        for (int i = pick(0, 4); i > 0; --i) {
            bar += pick(0, 8);
            d.beatList.append(std::make_shared<MelokuBeat>(
                MelokuBeat{bar, {pick(1, 32), qint64(1) << pick(0, 5)}}));
        }
        at = 0;
        for (int i = pick(0, 4); i > 0; --i) {
            at += pick(0, 256);
            // One tempo in three is a folk-song tempo with all its fields random. The others get
            // fixed values in those fields, because the file does not carry them for a normal
            // tempo.
            const bool folk = pick(0, 2) == 0;
            d.tempoList.append(std::make_shared<MelokuTempo>(
                folk ? MelokuTempo{at,
                                   1,
                                   pick(30, 240),
                                   pick(30, 240),
                                   pick(0, 31),
                                   {pick(1, 32), qint64(1) << pick(0, 5)}}
                     : MelokuTempo{at, 0, pick(30, 240), 120, 0, {4, 4}}));
        }
        at = 0;
        for (int i = pick(0, 3); i > 0; --i) {
            at += pick(0, 256);
            d.repeatList.append(std::make_shared<MelokuRepeat>(
                MelokuRepeat{at, pick(0, 128), pick(1, 4), pick(0, 1)}));
        }
        // The lists above are appended to directly, in rising order. Events have random positions
        // and go in through the repository instead.
        for (int i = pick(0, 60); i > 0; --i) repo.addScore(event(d));
    }

  private:
    // Both ends are included: pick(0, 1) is a coin toss, and an index into a list needs size - 1
    // as its upper end.
    qint64 pick(qint64 lo, qint64 hi) {
        return std::uniform_int_distribution<qint64>(lo, hi)(rng_);
    }

    QString text(bool multiLine) {
        static const char* pieces[] = {
            "a",       ",",  "さくら", " ",  "　", "#/comment", "#commentend", "#/song", "#songend",
            "#chdata", "\n", "\r\n",   "\r", "1",  "",          "#/lyrics",    "，"};
        QString out;
        for (int i = pick(0, 6); i > 0; --i) {
            const char* piece = pieces[pick(0, std::size(pieces) - 1)];
            // multiLine does less than it seems: it merely skips about half of the section keys in
            // single-line texts. Commas and line breaks stay in these too, so the writer has to
            // deal with them in titles, names and lyrics.
            if (!multiLine && piece[0] == '#' && pick(0, 1)) continue;
            out += u8(piece);
        }
        return out;
    }

    MelokuScorePtr event(const MelokuData& d) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = pick(0, d.chList.size() - 1);
        e->position = pick(0, 4000);
        e->length = pick(0, 96);
        // Kind 3 reaches the default branch and carries no payload; its position and length are
        // all it has.
        const qint64 kind = pick(0, 5);
        e->kind = kind;
        switch (kind) {
            case 0:
            case 1: {
                // Half of the notes are single, the others are tuplets of 3, 5 or 6. The loop
                // below adds one record for each count, so the two agree wherever the part's
                // notation has records.
                e->count = QList<qint64>{1, 1, 1, 3, 5, 6}[pick(0, 5)];
                for (qint64 m = 0; m < e->count; ++m) addRecord(*e, *d.chList.at(e->ch));
                break;
            }
            case 2:
                e->commentList.append(MelokuComment{pick(0, 5), text(false)});
                break;
            case 4:
                e->tieList.append(MelokuTie{pick(0, 4), pick(0, 4), pick(0, 1)});
                break;
            case 5:
                // Replaces the part drawn above, since a lyric's ch is one of three lyric lines.
                // It may be higher than the last part number in a small document.
                e->ch = pick(0, 2);
                e->kashiList.append(MelokuKashi{text(false)});
                break;
            default:
                break;
        }
        return e;
    }

    // Every field its own random value, so that a swapped field shows.
    void addRecord(MelokuScore& e, const MelokuChData& part) {
        auto v = [this] { return pick(-1, 60); };
        // A part of kind 15 writes its notes in the notation of its subInst, so the records have
        // to go into that notation's list.
        const qint64 inst = part.inst == 15 ? part.subInst : part.inst;
        if (part.inst == 14) return;
        switch (inst) {
            case 0:
                e.shakuhachiList.append({v(), v(), v()});
                break;
            case 1:
                e.shinobueList.append({v(), v(), v()});
                break;
            case 2:
                e.shamisenList.append({v(), v(), v(), v(), v(), v()});
                break;
            case 3:
            case 4:
                // The fifth field is a text and may hold commas or line breaks, the very
                // characters that separate fields and lines in the file.
                e.kotoList.append({v(), v(), v(), v(), text(false), v()});
                break;
            case 5:
                // From here on the part itself has to be of the kind. With kind 15 and subInst 9,
                // inst is 9 but part.inst is 15, so the note stays without records.
                if (part.inst == 5) e.taishouList.append({v(), v(), v()});
                break;
            case 6:
                if (part.inst == 6) e.sanshinList.append({v(), v(), v(), v(), v(), v()});
                break;
            case 7:
                if (part.inst == 7) e.taikoList.append({v(), v()});
                break;
            case 8:
                if (part.inst == 8) e.narimonoList.append({v(), v(), v()});
                break;
            case 9:
                if (part.inst == 9) e.biwaList.append({v(), v(), v(), v(), v(), v()});
                break;
            case 10:
                if (part.inst == 10) e.hichirikiList.append({v(), v(), v(), v()});
                break;
            case 11:
                if (part.inst == 11) e.ryutekiList.append({v(), v(), v(), v()});
                break;
            case 12:
                if (part.inst == 12) e.shouList.append({v(), v(), v()});
                break;
            case 13:
                if (part.inst == 13) e.seiyouList.append(MelokuSeiyou{v()});
                break;
            default:
                break;
        }
    }

    std::mt19937 rng_;
};

}  // namespace

TEST(MelokuRepositoryFile, WriteReadWriteIsAFixedPoint) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        MelokuRepository repo;
        RandomDocument(seed).fill(repo);
        const QStringList first = repo.dataSave();

        MelokuRepository reader;
        RecordingNoticeService notices;
        // The lines are joined into one text before reading. A line break left inside a title or a
        // name would therefore turn into an extra line and show up as a failed open or a different
        // second save.
        ASSERT_TRUE(reader.dataOpen(first.join(u'\n'))) << "seed " << seed;
        const QStringList second = reader.dataSave();
        // Text is compared with text, because the first save may already drop or trim what the
        // format cannot hold. After that step, reading and writing again must change nothing.
        ASSERT_EQ(second, first) << "seed " << seed;
        // And the bytes of the file encode and decode to the same text.
        EXPECT_EQ(decodeDocumentBytes(encodeDocument(first)), first.join(u'\n'));
    }
}

namespace {

// One note event of part `ch` at `position` whose records of every piece
// carry their own numbers (each field another value), so that a field that
// is lost, swapped or shifted on the way through the file shows.
MelokuScorePtr everyFieldNote(const MelokuChData& part, qint64 ch, qint64 position, qint64 count) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = position;
    e->length = 24;
    e->count = count;
    const qint64 inst = part.inst == 15 ? part.subInst : part.inst;
    for (qint64 m = 0; m < count; ++m) {
        // For part 2 and record 1 this gives 310, so its fields are 311, 312 and so on. Records
        // have at most 6 fields and notes at most 6 records here, so the numbers of one record
        // never run into the next record or the next part.
        const qint64 b = 100 * (ch + 1) + 10 * m;  // fields b+1, b+2, ...
        switch (inst) {
            case 0:
                e->shakuhachiList.append({b + 1, b + 2, b + 3});
                break;
            case 1:
                e->shinobueList.append({b + 1, b + 2, b + 3});
                break;
            case 2:
                e->shamisenList.append({b + 1, b + 2, b + 3, b + 4, b + 5, b + 6});
                break;
            case 3:
            case 4:
                // The text starts with its own number and holds an ideographic space, so a text
                // that is swapped, shifted or trimmed at that space shows as well.
                e->kotoList.append(
                    {b + 1, b + 2, b + 3, b + 4, QString::number(b + 5) + u8("　テン"), b + 6});
                break;
            case 5:
                e->taishouList.append({b + 1, b + 2, b + 3});
                break;
            case 6:
                e->sanshinList.append({b + 1, b + 2, b + 3, b + 4, b + 5, b + 6});
                break;
            case 7:
                e->taikoList.append({b + 1, b + 2});
                break;
            case 8:
                e->narimonoList.append({b + 1, b + 2, b + 3});
                break;
            case 9:
                e->biwaList.append({b + 1, b + 2, b + 3, b + 4, b + 5, b + 6});
                break;
            case 10:
                e->hichirikiList.append({b + 1, b + 2, b + 3, b + 4});
                break;
            case 11:
                e->ryutekiList.append({b + 1, b + 2, b + 3, b + 4});
                break;
            case 12:
                e->shouList.append({b + 1, b + 2, b + 3});
                break;
            case 13:
                e->seiyouList.append(MelokuSeiyou{b + 1});
                break;
            default:
                break;
        }
    }
    return e;
}

// Returns the event without a payload. Callers append the comment, tie or lyric first and hand it
// to addScore afterwards.
MelokuNewScorePtr plainEvent(qint64 kind, qint64 ch, qint64 position, qint64 length) {
    auto e = std::make_shared<MelokuScore>();
    e->kind = kind;
    e->ch = ch;
    e->position = position;
    e->length = length;
    return e;
}

}  // namespace

// Every field of every record that the editor can hold comes back from its
// file, up to the differences the format has by design: lyric events follow
// the other events with 8 ticks, comments and breath marks lose their
// length, normal tempos their folk-song fields, and single-line texts their
// commas and line breaks.
TEST(MelokuRepositoryFile, EveryFieldOfEveryRecordComesBack) {
    // Fifteen parts are the most a file may hold, so the combinations need two documents. The
    // first has kinds 0 to 13 and kind 15 with the notation of 4; the second has kind 15 with 2
    // and 3, and kind 14, which gets no notes.
    const QList<QList<MelokuChData>> partSets = {
        {{0, 0, 1, 0, 1},
         {1, 0, 2, 0, 0},
         {2, 0, 3, 2, 1},
         {3, 0, 4, 0, 1},
         {4, 0, 0, 0, 1},
         {5, 0, 1, 0, 0},
         {6, 0, 2, 0, 1},
         {7, 0, 3, 0, 1},
         {8, 0, 0, 7, 1},
         {9, 0, 1, 0, 1},
         {10, 0, 2, 0, 1},
         {11, 0, 3, 0, 0},
         {12, 0, 4, 0, 1},
         {13, 0, 0, 0, 1},
         {15, 4, 3, 0, 1}},
        {{15, 2, 1, 0, 1}, {15, 3, 2, 0, 0}, {14, 0, 0, 0, 0}, {3, 0, 0, 0, 1}},
    };
    for (const QList<MelokuChData>& parts : partSets) {
        MelokuRepository repo;
        clearDocument(repo);
        MelokuData& d = repo.getData();
        d.title = u8("六段の調　～");
        d.author = u8("八橋検校");
        d.comment = u8("一行目, 読点も\n\n#/commentx\n");
        d.song = u8("さくら さくら\nやよいの空は");
        for (qsizetype i = 0; i < parts.size(); ++i) {
            repo.channelAdd(i, std::make_shared<MelokuChData>(parts[i]),
                            u8("パート") + QString::number(i + 1) + u8("　楽器"));
        }
        // Free tunings of both kotos, and a later change of another part.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const qint64 inst = parts[i].inst == 15 ? parts[i].subInst : parts[i].inst;
            // Kind 3 gets tuning 11 with 12 offsets and kind 4 tuning 1 with 16. The base pitches
            // -7 and 30 show that a negative number and one above 11 survive the file.
            if (inst == 3)
                repo.tuningAdd(std::make_shared<MelokuTuning>(
                    MelokuTuning{i, 64, 11, -7, {3, 5, 7, 9, 12, 14, 17, 19, 21, 24, 26, 29}}));
            if (inst == 4)
                repo.tuningAdd(std::make_shared<MelokuTuning>(MelokuTuning{
                    i, 96, 1, 30, {1, 2, 4, 6, 7, 9, 11, 13, 14, 16, 18, 19, 21, 23, 25, 26}}));
        }
        repo.tuningAdd(std::make_shared<MelokuTuning>(MelokuTuning{0, 128, 3, 9, {}}));
        repo.beatAdd(std::make_shared<MelokuBeat>(MelokuBeat{0, {4, 4}}));
        repo.beatAdd(std::make_shared<MelokuBeat>(MelokuBeat{4, {7, 8}}));
        repo.beatAdd(std::make_shared<MelokuBeat>(MelokuBeat{9, {3, 32}}));
        repo.tempoAdd(normalTempo(0, 120));
        repo.tempoAdd(std::make_shared<MelokuTempo>(MelokuTempo{200, 1, 96, 132, 11, {3, 4}}));
        repo.tempoAdd(normalTempo(400, 45));
        repo.repeatAdd(std::make_shared<MelokuRepeat>(MelokuRepeat{32, 96, 3, 1}));
        repo.repeatAdd(std::make_shared<MelokuRepeat>(MelokuRepeat{256, 64, 2, 0}));

        for (qsizetype i = 0; i < parts.size(); ++i) {
            // everyFieldNote has no list for kind 14, so a note there would be one without
            // records.
            if (parts[i].inst != 14) {
                repo.addScore(everyFieldNote(parts[i], i, 8 * i, 1));
                // Even parts get 6 records and odd ones 3. The tuplets start at tick 300, comments
                // at 500, breath marks at 600 and ties at 700, so no two of these events of one
                // part share a position.
                repo.addScore(everyFieldNote(parts[i], i, 300 + 8 * i, i % 2 ? 3 : 6));
            }
            // The length is 0 because the file does not carry it for comments and breath marks;
            // another value would make the comparison below fail. For the same reason the lyrics
            // get the length 8 that the reader gives them.
            auto comment = plainEvent(MelokuScore::kindComment, i, 500 + i, 0);
            comment->commentList.append({i % 6, u8("強く　") + QString::number(i)});
            repo.addScore(comment);
            repo.addScore(plainEvent(MelokuScore::kindBreath, i, 600 + i, 0));
            auto tie = plainEvent(MelokuScore::kindTie, i, 700 + i, 16 + i);
            // The first two fields run against each other: part 0 has 1 and 3, part 1 has 2 and 2,
            // part 2 has 3 and 1. Swapped fields therefore show in most parts.
            tie->tieList.append({1 + i % 3, 3 - i % 3, i % 2});
            repo.addScore(tie);
        }
        for (qint64 line = 0; line < 3; ++line) {
            auto l = plainEvent(MelokuScore::kindLyric, line, 16 * line, 8);
            l->kashiList.append({u8("さ") + QString::number(line)});
            repo.addScore(l);
        }
        // Selects the last part, 14 in the first document and 3 in the second, so that the last
        // edited part is not 0. It has to happen before the expected values are copied.
        repo.changeCh(parts.size() - 1);

        // What the file is expected to give back.
        MelokuData expected;
        expected.title = d.title;
        expected.author = d.author;
        expected.comment = d.comment;
        expected.song = d.song;
        expected.chNameList = d.chNameList;
        expected.lastEditCh = d.lastEditCh;
        // The parts, and below them the other entries, are copied and not shared, so expected
        // stays as it is whatever the repository does to its own objects later.
        for (const auto& p : d.chList) expected.chList.append(p->clone());
        for (const auto& t : d.tuningList)
            expected.tuningList.append(std::make_shared<MelokuTuning>(*t));
        for (const auto& b : d.beatList) expected.beatList.append(std::make_shared<MelokuBeat>(*b));
        for (const auto& t : d.tempoList)
            expected.tempoList.append(std::make_shared<MelokuTempo>(*t));
        for (const auto& r : d.repeatList)
            expected.repeatList.append(std::make_shared<MelokuRepeat>(*r));
        QList<MelokuScorePtr> lyrics;
        for (const auto& e : d.scoreList) {
            auto copy = e->clone();
            // Lyrics are set aside and appended after the loop, in their own order, because the
            // file has them in a section after the score.
            if (copy->kind == MelokuScore::kindLyric) {
                lyrics.append(copy);
            } else {
                writable(expected.scoreList).append(copy);
            }
        }
        writable(expected.scoreList).append(lyrics);

        const QStringList lines = repo.dataSave();
        MelokuRepository reader;
        RecordingNoticeService notices;
        ASSERT_TRUE(reader.dataOpen(decodeDocumentBytes(encodeDocument(lines))));
        // Compares field by field. Comparing the saved lines alone would miss a field that both
        // the writer and the reader forget, since the two texts would still agree.
        expectSameDocument(reader.getData(), expected);
        EXPECT_EQ(reader.getData().ch, parts.size() - 1);
        EXPECT_EQ(reader.dataSave(), lines);
    }
}

TEST(MelokuRepositoryFile, ADocumentTheReaderWouldRefuseIsNotWritten) {
    // Fifteen parts write and read back; a sixteenth makes a file the reader
    // refuses, so none is made and the user is told.
    MelokuRepository repo;
    RecordingNoticeService notices;
    MelokuData& d = repo.getData();
    // Fills up to fifteen, however many parts a fresh repository starts with.
    while (d.chList.size() < 15)
        repo.channelAdd(0, std::make_shared<MelokuChData>(MelokuChData{.inst = 3, .sound = 1}),
                        QStringLiteral("箏"));
    const QStringList fifteen = repo.dataSave();
    ASSERT_FALSE(fifteen.isEmpty());
    MelokuRepository reader;
    ASSERT_TRUE(reader.dataOpen(fifteen.join(u'\n')));
    EXPECT_EQ(reader.getData().chList.size(), 15);
    EXPECT_TRUE(notices.notices.isEmpty());

    // Adding the sixteenth part is not refused by itself: the list below holds a single notice,
    // and that one comes from saving. The limit is thus met at the save and not at the edit.
    repo.channelAdd(0, std::make_shared<MelokuChData>(MelokuChData{.inst = 3, .sound = 1}),
                    QStringLiteral("箏"));
    // An empty list is how dataSave says that it made no file. A caller has to check for it before
    // writing, or it would replace a good file with an empty one.
    EXPECT_TRUE(repo.dataSave().isEmpty());
    EXPECT_EQ(
        notices.notices,
        (QList<RecordingNoticeService::Notice>{
            {QStringLiteral("保存できませんでした\nパート数が最大の15個を超えています"), 5}}));
}
