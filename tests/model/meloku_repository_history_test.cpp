#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "meloku_repository_test_util.h"
#include "model/def/def_scale.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_history.h"
#include "model/repository/meloku_history_events.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/score_list_access.h"

using namespace repo_test;

namespace {

const QString undoNotice = QStringLiteral("直前の状態に戻しました");

// What snapshot `index` holds, in the same form as stateOf.
DocState snapshotState(const MelokuRepository& repo, qsizetype index) {
    const MelokuData& s = *repo.getData().historyList[index];
    DocState out;
    out.title = s.title;
    out.author = s.author;
    out.comment = s.comment;
    out.song = s.song;
    out.ch = s.ch;
    for (const auto& p : s.chList) out.parts.push_back(*p);
    out.names = s.chNameList;
    for (const auto& t : s.tuningList) out.tunings.push_back(*t);
    for (const auto& b : s.beatList) out.beats.push_back(*b);
    for (const auto& t : s.tempoList) out.tempos.push_back(*t);
    for (const auto& r : s.repeatList) out.repeats.push_back(*r);
    for (const auto& e : repo.historyScoreList(index)) out.events.push_back(*e);
    return out;
}

// ---- Recording and stepping back -------------------------------------------------

TEST(MelokuRepositoryHistoryTest, UndoRightAfterStartupDoesNothing) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const DocState start = stateOf(d);
    EXPECT_EQ(d.historyList.size(), 1);
    repo.undo();
    EXPECT_EQ(d.historyList.size(), 1);
    EXPECT_FALSE(d.edited);
    EXPECT_TRUE(notices.notices.isEmpty());
    EXPECT_EQ(stateOf(d), start);
}

TEST(MelokuRepositoryHistoryTest, UndoAfterOneNoteRestoresStartupOnce) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const DocState start = stateOf(d);

    repo.addScore(note(d, 0, 0));
    repo.saveHistory();
    EXPECT_EQ(d.historyList.size(), 2);
    EXPECT_TRUE(d.edited);

    d.edited = false;
    repo.undo();
    EXPECT_EQ(stateOf(d), start);
    EXPECT_TRUE(d.edited);
    EXPECT_EQ(d.historyList.size(), 1);
    EXPECT_EQ(notices.notices,
              (QList<RecordingNoticeService::Notice>{{.text = undoNotice, .seconds = 2}}));

    repo.undo();
    EXPECT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(stateOf(d), start);
}

TEST(MelokuRepositoryHistoryTest, HistoryKeepsTheNewestHundred) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.clearHistory();
    for (int i = 1; i <= 101; ++i) {
        d.title = QString::number(i);
        repo.saveHistory();
    }
    ASSERT_EQ(d.historyList.size(), 100);
    EXPECT_EQ(d.historyList.first()->title, QStringLiteral("2"));
    EXPECT_EQ(d.historyList.last()->title, QStringLiteral("101"));

    for (int i = 0; i < 150; ++i) repo.saveHistory();
    EXPECT_EQ(d.historyList.size(), 100);

    // Undo can step back 99 times; the hundredth does nothing.
    RecordingNoticeService notices;
    for (int i = 0; i < 100; ++i) repo.undo();
    EXPECT_EQ(notices.notices.size(), 99);
    EXPECT_EQ(d.historyList.size(), 1);
}

TEST(MelokuRepositoryHistoryTest, ClearHistoryThenUndoDoesNothing) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.addScore(note(d, 0, 0));
    repo.saveHistory();
    repo.clearHistory();
    EXPECT_TRUE(d.historyList.isEmpty());
    EXPECT_TRUE(d.edited);  // forgetting changes neither the flag nor the document
    const DocState now = stateOf(d);
    repo.undo();
    EXPECT_EQ(stateOf(d), now);
}

TEST(MelokuRepositoryHistoryTest, EditsNeverReachASnapshot) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr e = note(d, 0, 0, 2);
    repo.addScore(e);
    d.tuningList[3]->tuning = 11;
    d.tuningList[3]->customList = {2, 4, 5, 7, 9, 12, 14, 16, 17, 19, 21, 24};
    d.title = QStringLiteral("before");
    repo.saveHistory();
    const DocState recorded = stateOf(d);

    // Edit everything in place, as the panels and dialogs do.
    repo.edit(e, [](MelokuScore& s) {
        s.shamisenList[0].value = 9;
        s.length = 4;
    });
    d.chList[1]->style = 0;
    d.tuningList[3]->customList[0] = 1;
    d.beatList[0]->signature[0] = 3;
    d.tempoList[0]->signature[1] = 8;
    d.tempoList[0]->bpm = 60;
    d.title = QStringLiteral("after");
    d.chNameList[0] = QStringLiteral("renamed");
    repo.saveHistory();
    EXPECT_EQ(snapshotState(repo, d.historyList.size() - 2), recorded);

    repo.undo();
    EXPECT_EQ(stateOf(d), recorded);

    // Editing the restored document leaves the restored snapshot alone.
    repo.edit(d.scoreList[0], [](MelokuScore& s) { s.shamisenList[0].value = 11; });
    d.tuningList[3]->customList[1] = 0;
    d.beatList[0]->signature[1] = 2;
    d.tempoList[0]->signature[0] = 2;
    d.chList[0]->sound = 0;
    EXPECT_EQ(snapshotState(repo, d.historyList.size() - 1), recorded);
    repo.saveHistory();
    repo.undo();
    EXPECT_EQ(stateOf(d), recorded);
}

TEST(MelokuRepositoryHistoryTest, AReferenceKeptIntoARecordListCannotReachTheHistory) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr e = note(d, 0, 0, 2);
    repo.addScore(e);
    MelokuShamisen& kept = writable(e).shamisenList[0];  // a record held on to
    kept.value = 4;
    repo.saveHistory();
    const DocState four = stateOf(d);
    kept.value = 5;
    repo.saveHistory();
    repo.undo();
    EXPECT_EQ(stateOf(d), four);
}

// The same for a part name and for the texts of comment and lyric events:
// a reference taken before the snapshot writes only into the document.
TEST(MelokuRepositoryHistoryTest, AReferenceKeptIntoANameOrPayloadCannotReachTheHistory) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr c = comment(1, 0, QStringLiteral("abc"));
    const MelokuScorePtr l = lyric(2, 0, QStringLiteral("うた"));
    repo.addScore(c);
    repo.addScore(l);
    QString& name = d.chNameList[0];
    QString& otherName = d.chNameList[1];
    QString& text = writable(c).commentList[0].text;
    QString& words = writable(l).kashiList[0].text;
    repo.saveHistory();
    const DocState recorded = stateOf(d);

    name = QStringLiteral("renamed");
    otherName[0] = u'X';
    text[0] = u'z';
    words = QStringLiteral("ことば");
    EXPECT_EQ(snapshotState(repo, d.historyList.size() - 1), recorded);
    repo.saveHistory();
    repo.undo();
    EXPECT_EQ(stateOf(d), recorded);
}

// Events that share their records (as a piece read from its file shares
// equal notes) are recorded and restored each as itself, whether an undo
// restores the events alone or the whole document. Restored whole, the
// events share the snapshot's records instead of copying them, and a record
// of a restored event held on to and written later still never reaches the
// history.
TEST(MelokuRepositoryHistoryTest, EventsSharingTheirRecordsAreRecordedAndRestoredEachAsItself) {
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "restored whole" : "events alone");
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        const MelokuNewScorePtr first = note(d, 0, 0, 2);
        std::vector<MelokuNewScorePtr> events = {first};
        for (const qint64 at : {8, 16, 24}) {
            events.push_back(note(d, 0, at, 2));
            ASSERT_TRUE(events.back()->shareRecordsWith(*first));
        }
        for (const MelokuNewScorePtr& e : events) repo.addScore(e);
        repo.saveHistory();
        const DocState recorded = stateOf(d);

        repo.edit(events[1], [](MelokuScore& s) { s.shamisenList[0].value = 9; });
        if (whole) d.chList[1]->style = 0;
        repo.saveHistory();
        EXPECT_EQ(events[0]->shamisenList.first().value, 3);
        EXPECT_EQ(events[2]->shamisenList.first().value, 3);
        EXPECT_EQ(snapshotState(repo, d.historyList.size() - 2), recorded);

        repo.undo();
        EXPECT_EQ(repo.lastUndo().whole, whole);
        ASSERT_EQ(stateOf(d), recorded);
        if (whole) {
            for (const MelokuScorePtr& e : d.scoreList)
                EXPECT_TRUE(e->shamisenList.isShared()) << "a second copy of the records";
        }

        MelokuShamisen& kept = writable(d.scoreList[2]).shamisenList[0];
        kept.value = 7;
        EXPECT_EQ(snapshotState(repo, d.historyList.size() - 1), recorded);
        EXPECT_EQ(d.scoreList[1]->shamisenList.first().value, 3);
        EXPECT_EQ(d.scoreList[3]->shamisenList.first().value, 3);
        repo.saveHistory();
        repo.undo();
        EXPECT_EQ(stateOf(d), recorded);
    }
}

// An undo that restores more than events restores everything as new objects.
TEST(MelokuRepositoryHistoryTest, UndoOfMoreThanEventsHandsOutNewObjects) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    for (int i = 0; i < 5; ++i) repo.addScore(note(d, i, i * 8));
    repo.repeatAdd(std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = 0, .length = 64, .count = 2, .mark = 0}));
    repo.saveHistory();
    const auto events = d.scoreList;
    const auto parts = d.chList;
    const auto tunings = d.tuningList;
    const auto repeats = d.repeatList;
    // Recorded before the tuning change, which the undo then takes away
    // again (a change of a part is restored whole).
    repo.tuningAdd(
        std::make_shared<MelokuTuning>(MelokuTuning{.ch = 0, .position = 32, .tuning = 1}));
    repo.saveHistory();
    repo.undo();
    EXPECT_TRUE(repo.lastUndo().whole);
    EXPECT_EQ(d.tuningList.size(), tunings.size());

    const auto frozen = repo.historyScoreList(d.historyList.size() - 1);
    ASSERT_EQ(d.scoreList.size(), 5);
    for (qsizetype i = 0; i < 5; ++i) {
        EXPECT_NE(d.scoreList[i], events[i]);
        EXPECT_NE(d.scoreList[i].get(), frozen[i].get());
        EXPECT_EQ(*d.scoreList[i], *events[i]);
    }
    const MelokuData& snap = *d.historyList.last();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        EXPECT_NE(d.chList[i], parts[i]);
        EXPECT_NE(d.chList[i], snap.chList[i]);
    }
    for (qsizetype i = 0; i < tunings.size(); ++i) EXPECT_NE(d.tuningList[i], tunings[i]);
    EXPECT_NE(d.repeatList[0], repeats[0]);
    EXPECT_NE(d.repeatList[0], snap.repeatList[0]);
    EXPECT_NE(d.beatList[0], snap.beatList[0]);
    EXPECT_NE(d.tempoList[0], snap.tempoList[0]);
}

// An undo of a step that changed events alone takes out and puts back only
// the events that differ: the others stay the very objects the views hold,
// and the list keeps the form addScore relies on.
TEST(MelokuRepositoryHistoryTest, UndoOfEventsAloneRestoresOnlyWhatDiffers) {
    struct Case {
        const char* name;
        std::function<void(MelokuRepository&, MelokuData&)> command;
        qsizetype removed;  // events the undo takes out
        qsizetype added;    // events it puts back
    };
    const std::vector<Case> cases = {
        {"a note added", [](MelokuRepository& r, MelokuData& d) { r.addScore(note(d, 1, 808)); }, 1,
         0},
        {"a note deleted",
         [](MelokuRepository& r, MelokuData& d) {
             r.scoreDeleteRegister(d.scoreList[1500]);
             r.scoreEditExecute(MelokuRepository::History::skip);
         },
         0, 1},
        {"a note changed in place",
         [](MelokuRepository& r, MelokuData& d) {
             r.edit(d.scoreList[700], [](MelokuScore& e) { e.length = 7; });
         },
         1, 1},
        {"a note moved far",
         [](MelokuRepository& r, MelokuData& d) {
             const MelokuScorePtr e = d.scoreList[10];
             r.edit(e, [](MelokuScore& s) { s.position = 7000; });
             r.scoreReplace(e);
         },
         -1, -1},
        {"a note moved and changed while out of the list",
         [](MelokuRepository& r, MelokuData& d) {
             r.scoreReplace(d.scoreList[20], [](MelokuScore& s) {
                 s.position = 6000;
                 s.length = 5;
                 s.ch = 2;
             });
         },
         -1, -1},
        {"a note dragged: deleted, changed, put back",
         [](MelokuRepository& r, MelokuData& d) {
             const MelokuScorePtr e = d.scoreList[900];
             r.scoreDeleteRegister(e);
             r.scoreEditExecute();
             r.scoreReplace(e, [](MelokuScore& s) {
                 s.position += 3;
                 s.length = 2;
             });
         },
         -1, -1},
        {"a lyric added to the tail",
         [](MelokuRepository& r, MelokuData& d) {
             auto lyric = std::make_shared<MelokuScore>();
             lyric->ch = 0;
             lyric->position = 16;
             lyric->length = 8;
             lyric->kind = MelokuScore::kindLyric;
             lyric->kashiList.append(MelokuKashi{});
             r.addScore(lyric);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNoticeService notices;
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        for (int i = 0; i < 3000; ++i) repo.addScore(note(d, i % 3, (i / 3) * 8));
        repo.saveHistory();
        const DocState before = stateOf(d);
        const auto events = d.scoreList;
        const auto parts = d.chList;
        const std::optional<qsizetype> form = repo.scoreLyricsTail();
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            c.command(repo, d);
        }
        repo.undo();
        ASSERT_EQ(stateOf(d), before);
        const MelokuRepository::UndoChange& change = repo.lastUndo();
        ASSERT_FALSE(change.whole);
        if (c.removed >= 0) EXPECT_EQ(change.removed.size(), c.removed);
        if (c.added >= 0) EXPECT_EQ(change.added.size(), c.added);
        EXPECT_EQ(d.chList, parts) << "parts that did not change stay the same objects";
        qsizetype kept = 0;
        for (qsizetype i = 0; i < d.scoreList.size(); ++i) {
            if (d.scoreList[i] == events[i]) {
                ++kept;
            } else {
                EXPECT_TRUE(change.added.contains(d.scoreList[i])) << "event " << i;
            }
        }
        EXPECT_EQ(kept + change.added.size(), d.scoreList.size());
        EXPECT_EQ(repo.scoreLyricsTail(), form);
        // The list's order is still known: the next note goes to its place.
        repo.addScore(note(d, 2, 4000));
        EXPECT_EQ(repo.scoreLyricsTail(), form ? std::optional<qsizetype>(*form + 1) : form);
    }
}

// Undo restores the whole document when it cannot tell what changed: the
// list was changed after the newest snapshot, or the current part differs.
TEST(MelokuRepositoryHistoryTest, UndoThatCannotTellRestoresEverything) {
    const std::vector<std::pair<const char*, std::function<void(MelokuRepository&, MelokuData&)>>>
        after = {
            {"an event changed outside a command",
             [](MelokuRepository& r, MelokuData& d) {
                 r.edit(d.scoreList[5], [](MelokuScore& e) { e.length = 3; });
             }},
            {"another part chosen", [](MelokuRepository& r, MelokuData&) { r.changeCh(2); }},
            {"a part muted", [](MelokuRepository&, MelokuData& d) { d.chList[0]->sound = 0; }},
        };
    for (const auto& [name, change] : after) {
        SCOPED_TRACE(name);
        RecordingNoticeService notices;
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        for (int i = 0; i < 300; ++i) repo.addScore(note(d, i % 3, (i / 3) * 8));
        repo.saveHistory();
        const DocState before = stateOf(d);
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            repo.addScore(note(d, 1, 48));
        }
        change(repo, d);
        repo.undo();
        EXPECT_TRUE(repo.lastUndo().whole);
        EXPECT_EQ(stateOf(d), before);
    }
}

TEST(MelokuRepositoryHistoryTest, UndoSelectsTheRestoredPartAndKeepsWorkingState) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.changeCh(3);
    repo.saveHistory();
    repo.changeCh(5);
    repo.saveHistory();
    d.lastEditCh = 6;
    d.filePath = QStringLiteral("/tmp/piece.mlk");
    d.currentLength = 4;
    d.selectedPos = 32;
    repo.undo();
    EXPECT_EQ(d.ch, 3);
    EXPECT_EQ(d.lastEditCh, 3);
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(3, 0, 0, 0));
    EXPECT_EQ(d.filePath, QStringLiteral("/tmp/piece.mlk"));
    EXPECT_EQ(d.currentLength, 4);
    EXPECT_EQ(d.selectedPos, 32);
}

TEST(MelokuRepositoryHistoryTest, SnapshotsShareUnchangedEvents) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    for (int i = 0; i < 2000; ++i)
        writable(d.scoreList).append(note(d, i % 7, (i / 7) * 8, 1 + i % 3));
    repo.clearHistory();
    repo.saveHistory();
    EXPECT_EQ(repo.historyEventCopies(), 2000);

    repo.edit(d.scoreList[1000], [](MelokuScore& s) { s.length = 2; });
    repo.scoreDeleteRegister(d.scoreList[10]);
    repo.scoreAddRegister(note(d, 1, 4));
    repo.scoreEditExecute();  // records the changed note, then edits
    repo.saveHistory();       // records the added note
    EXPECT_EQ(d.historyList.size(), 3);
    EXPECT_EQ(repo.historyEventCopies(), 2002);

    // Undo hands out new events, and the next snapshot takes the restored
    // snapshot's copies over again.
    repo.undo();
    repo.saveHistory();
    EXPECT_EQ(repo.historyEventCopies(), 2001);
    EXPECT_EQ(snapshotState(repo, 2), snapshotState(repo, 1));

    // A removal far from the start and a move keep the rest shared as well.
    repo.scoreDeleteRegister(d.scoreList[1500]);
    const MelokuScorePtr moved = d.scoreList[20];
    repo.scoreDeleteRegister(moved);
    repo.edit(moved, [](MelokuScore& s) { s.position += 64; });
    repo.scoreAddRegister(moved);
    repo.scoreEditExecute();
    repo.saveHistory();
    EXPECT_EQ(repo.historyEventCopies(), 2003);
}

// ---- What the history holds after each kind of edit --------------------------------

using Marks = std::map<std::string, DocState>;

struct LedgerCase {
    const char* name;
    // Performs the edit on a document whose history ends with the document
    // itself ("B"), marking the states that the snapshots should hold.
    std::function<void(MelokuRepository&, Marks&)> edit;
    std::vector<std::string> recorded;  // the snapshots the edit adds
    std::vector<std::string> undos;     // the document after each undo
    bool historyEmptied = false;
};

void PrintTo(const LedgerCase& c, std::ostream* os) {
    *os << c.name;
}

class UndoLedgerTest : public ::testing::TestWithParam<LedgerCase> {};

void mark(Marks& m, const std::string& name, const MelokuRepository& repo) {
    m[name] = stateOf(repo.getData());
}

const LedgerCase ledgerCases[] = {
    {"NoteAddedByClick",
     [](MelokuRepository& r, Marks& m) {
         r.addScore(note(r.getData(), 1, 40));
         r.saveHistory();
         mark(m, "A", r);
     },
     {"A"},
     {"B"}},
    {"ScoreInfoPanelChange",
     [](MelokuRepository& r, Marks& m) {
         r.edit(r.getData().scoreList[0], [](MelokuScore& s) { s.shamisenList[0].technique = 2; });
         r.saveHistory();
         mark(m, "A", r);
     },
     {"A"},
     {"B"}},
    {"DeleteCommandOrQuickSecondClick",
     [](MelokuRepository& r, Marks& m) {
         r.scoreDeleteRegister(r.getData().scoreList[1]);
         r.scoreEditExecute();
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "A"},
     {"B", "B"}},
    {"TuningDialogInsert",
     [](MelokuRepository& r, Marks& m) {
         r.tuningAdd(std::make_shared<MelokuTuning>(
             MelokuTuning{.ch = 0, .position = 64, .tuning = 2, .key = 3, .customList = {}}));
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "A"},
     {"B", "B"}},
    {"TuningDeleteFromMenu",
     [](MelokuRepository& r, Marks& m) {
         r.tuningDelete(r.getData().tuningList[2]);
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "A"},
     {"B", "B"}},
    {"TimeDeletion",
     [](MelokuRepository& r, Marks& m) {
         MelokuData& d = r.getData();
         // Later events move back first, then the batch deletes.
         for (const auto& e : d.scoreList) {
             if (e->position >= 16) r.edit(e, [](MelokuScore& s) { s.position -= 8; });
         }
         mark(m, "M", r);
         r.scoreDeleteRegister(d.scoreList[1]);
         r.scoreEditExecute();
         r.saveHistory();
         mark(m, "A", r);
     },
     {"M", "A"},
     {"M", "B"}},
    {"PartAddition",
     [](MelokuRepository& r, Marks& m) {
         r.channelAdd(1,
                      std::make_shared<MelokuChData>(MelokuChData{
                          .inst = 9, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}),
                      QStringLiteral("琵琶"));
         r.changeCh(1);
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "A"},
     {"B", "B"}},
    {"PartDeletion",
     [](MelokuRepository& r, Marks& m) {
         r.channelDelete(0);
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "A"},
     {"B", "B"}},
    {"Transposition",
     [](MelokuRepository& r, Marks& m) {
         r.saveHistory();
         for (const auto& e : r.getData().scoreList) {
             if (!e->shamisenList.isEmpty())
                 r.edit(e, [](MelokuScore& s) { s.shamisenList[0].value += 2; });
         }
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "A"},
     {"B", "B"}},
    {"ConversionAsOneAction",
     [](MelokuRepository& r, Marks& m) {
         MelokuData& d = r.getData();
         r.channelAdd(d.chList.size(),
                      std::make_shared<MelokuChData>(MelokuChData{
                          .inst = 3, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}),
                      QStringLiteral("箏"));
         for (int i = 0; i < 3; ++i) r.scoreAddRegister(note(d, d.chList.size() - 1, i * 8, 5));
         r.scoreEditExecute(MelokuRepository::History::skip);
         r.changeCh(d.chList.size() - 1);
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "A"},
     {"B", "B"}},
    {"ConversionWithPlainBatch",
     [](MelokuRepository& r, Marks& m) {
         MelokuData& d = r.getData();
         r.channelAdd(d.chList.size(),
                      std::make_shared<MelokuChData>(MelokuChData{
                          .inst = 3, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}),
                      QStringLiteral("箏"));
         mark(m, "P", r);  // the new part and its tuning, no events yet
         for (int i = 0; i < 3; ++i) r.scoreAddRegister(note(d, d.chList.size() - 1, i * 8, 5));
         r.scoreEditExecute();
         r.saveHistory();
         mark(m, "A", r);
     },
     {"B", "P", "A"},
     {"P", "B"}},
    {"OpenDocument",
     [](MelokuRepository& r, Marks& m) {
         MelokuData& d = r.getData();
         d.title = QStringLiteral("opened");
         writable(d.scoreList).clear();
         r.clearHistory();
         r.saveHistory();
         d.edited = false;
         mark(m, "A", r);
     },
     {"A"},
     {"A"},
     true},
};

TEST_P(UndoLedgerTest, RecordsAndUndoes) {
    const LedgerCase& c = GetParam();
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    for (int i = 0; i < 4; ++i) repo.addScore(note(d, 0, i * 8, 1 + i % 3));
    repo.saveHistory();
    Marks marks;
    mark(marks, "B", repo);
    const qsizetype before = d.historyList.size();

    c.edit(repo, marks);

    const qsizetype added = qsizetype(c.recorded.size());
    ASSERT_EQ(d.historyList.size(), c.historyEmptied ? added : before + added);
    for (qsizetype k = 0; k < added; ++k) {
        SCOPED_TRACE(c.recorded[size_t(k)]);
        EXPECT_EQ(snapshotState(repo, d.historyList.size() - added + k),
                  marks.at(c.recorded[size_t(k)]));
    }
    for (const std::string& expected : c.undos) {
        SCOPED_TRACE("undo to " + expected);
        repo.undo();
        EXPECT_EQ(stateOf(d), marks.at(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, UndoLedgerTest, ::testing::ValuesIn(ledgerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Random edit sequences --------------------------------------------------------

// Drives the repository through random edits, keeping beside it the value of
// every snapshot it should hold; then steps back through them all.
// With `asCommands`, every snapshot after an edit is recorded by an edit
// scope, as the program's commands record them, and the edits in place touch
// what they change: those snapshots take the unchanged events over by
// identity alone. Without, every snapshot compares the whole document.
void runRandomEdits(quint32 seed, int steps, bool asCommands = false, int events = 300) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    QRandomGenerator rng(seed);
    for (int i = 0; i < events; ++i) {
        repo.addScore(note(d, rng.bounded(7), rng.bounded(64) * 8, rng.bounded(1, 4)));
    }
    repo.clearHistory();
    std::vector<DocState> expected;
    const auto record = [&] {
        expected.push_back(stateOf(d));
        if (expected.size() > size_t(MelokuRepository::historyMax)) {
            expected.erase(expected.begin());
        }
    };
    const auto save = [&] {
        if (asCommands) {
            const MelokuEditScope command(repo, MelokuEditScope::Snapshots::after);
        } else {
            repo.saveHistory();
        }
        record();
    };
    save();

    const auto anyEvent = [&]() -> MelokuScorePtr {
        return d.scoreList.isEmpty() ? nullptr : d.scoreList[rng.bounded(d.scoreList.size())];
    };
    for (int step = 0; step < steps; ++step) {
        switch (rng.bounded(10)) {
            case 0:  // a click on the canvas
                repo.addScore(
                    note(d, rng.bounded(d.chList.size()), rng.bounded(64) * 8, rng.bounded(1, 4)));
                save();
                break;
            case 1: {  // delete, move and add in one batch
                for (int k = rng.bounded(4); k > 0; --k) {
                    if (auto e = anyEvent()) repo.scoreDeleteRegister(e);
                }
                if (auto e = anyEvent()) {
                    repo.scoreDeleteRegister(e);
                    repo.edit(e, [&](MelokuScore& s) { s.position = rng.bounded(64) * 8; });
                    repo.scoreAddRegister(e);
                }
                for (int k = rng.bounded(12); k > 0; --k) {
                    repo.scoreAddRegister(note(d, rng.bounded(d.chList.size()), rng.bounded(64) * 8,
                                               rng.bounded(1, 4)));
                }
                if (asCommands) {
                    const MelokuEditScope command(repo, MelokuEditScope::Snapshots::after);
                    record();  // the state before the batch, moved note included
                    repo.scoreEditExecute();
                } else {
                    record();  // the batch records the state before it, moved note included
                    repo.scoreEditExecute();
                    repo.saveHistory();
                }
                record();
                break;
            }
            case 2:  // the score-info panel writes a record in place
                if (auto e = anyEvent()) {
                    const auto change = [&](MelokuScore& s) {
                        s.length = rng.bounded(1, 32);
                        if (!s.shamisenList.isEmpty()) s.shamisenList[0].technique = rng.bounded(5);
                        if (!s.kotoList.isEmpty()) s.kotoList[0].shoga = QStringLiteral("テ");
                    };
                    // Outside a command the write goes untouched: a snapshot taken
                    // outside a scope compares every event.
                    if (asCommands)
                        repo.edit(e, change);
                    else
                        change(writable(e));
                }
                save();
                break;
            case 3:  // a marker dialog inserts
                record();
                repo.tempoAdd(
                    std::make_shared<MelokuTempo>(MelokuTempo{.position = rng.bounded(16) * 32,
                                                              .kind = 0,
                                                              .bpm = rng.bounded(30, 240),
                                                              .bpm2 = 120,
                                                              .changePoint = 0,
                                                              .signature = {}}));
                save();
                break;
            case 4:  // a marker is deleted from the menu
                if (d.tuningList.size() > 1) {
                    record();
                    repo.tuningDelete(d.tuningList.last());
                    save();
                }
                break;
            case 5:  // part added after the current one, or the current deleted
                if (d.chList.size() < 15 && rng.bounded(2) == 0) {
                    record();
                    repo.channelAdd(
                        d.ch + 1,
                        std::make_shared<MelokuChData>(MelokuChData{.inst = rng.bounded(14),
                                                                    .subInst = 0,
                                                                    .playInst = 0,
                                                                    .style = 0,
                                                                    .sound = 1}),
                        QStringLiteral("part"));
                    repo.changeCh(d.ch + 1);
                    save();
                } else if (d.chList.size() > 1) {
                    record();
                    repo.channelDelete(d.ch);
                    save();
                }
                break;
            case 6:  // the song-information screen
                d.title = QString::number(rng.generate());
                d.song = QStringLiteral("歌\n") + QString::number(step);
                save();
                break;
            case 7:  // the part list selects another part
                repo.changeCh(rng.bounded(d.chList.size()));
                break;
            case 8:  // the edited tuning dialog writes in place
                d.tuningList[0]->customList = {rng.bounded(12)};
                d.beatList[0]->signature = {rng.bounded(1, 8), 4};
                save();
                break;
            case 9:  // undo
                repo.undo();
                if (expected.size() > 1) expected.pop_back();
                ASSERT_EQ(stateOf(d), expected.back()) << "step " << step;
                break;
        }
        ASSERT_EQ(d.historyList.size(), qsizetype(expected.size())) << "step " << step;
        // The newest snapshot's note of where its chunks end, which the
        // next command trusts to find its stretch, is what the chunks hold.
        if (const MelokuHistoryEvents* newest = repo.history().eventsOf(d.historyList.last().get()))
            ASSERT_TRUE(meloku_history::endsHold(*newest)) << "step " << step;
    }

    // No snapshot has changed since it was recorded.
    for (qsizetype i = 0; i < d.historyList.size(); ++i) {
        ASSERT_EQ(snapshotState(repo, i), expected[size_t(i)]) << "snapshot " << i;
    }
    // Stepping back reproduces every earlier state exactly, with new events
    // for what it put back and the very events that stayed for the rest.
    while (expected.size() > 1) {
        QSet<const MelokuScore*> before;
        for (const auto& e : d.scoreList) before.insert(e.get());
        repo.undo();
        expected.pop_back();
        ASSERT_EQ(stateOf(d), expected.back());
        const MelokuRepository::UndoChange& change = repo.lastUndo();
        QSet<const MelokuScore*> added;
        for (const auto& e : change.added) added.insert(e.get());
        for (const auto& e : d.scoreList)
            ASSERT_EQ(before.contains(e.get()), !change.whole && !added.contains(e.get()));
    }
}

TEST(MelokuRepositoryHistoryTest, RandomEditsUndoToEveryEarlierState) {
    runRandomEdits(20261214, 80);
}

TEST(MelokuRepositoryHistoryTest, RandomEditsBeyondTheCapUndoToTheKeptStates) {
    runRandomEdits(7, 260);
}

TEST(MelokuRepositoryHistoryTest, RandomCommandsUndoToEveryEarlierState) {
    runRandomEdits(45, 120, true);
    runRandomEdits(4545, 260, true);
}

// Long enough for the history to keep many chunks, so that the edits fall at
// their starts, ends and across them.
TEST(MelokuRepositoryHistoryTest, RandomCommandsOnALongListUndoToEveryEarlierState) {
    runRandomEdits(451, 80, true, 3000);
}

// A command on a long list freezes again only what it changed, wherever in
// the list that is, and undo still brings back each state exactly.
TEST(MelokuRepositoryHistoryTest, CommandsOnALongListCopyOnlyWhatTheyChanged) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i) repo.addScore(note(d, i % 5, (i / 5) * 8, 1 + i % 3));
    repo.clearHistory();
    repo.saveHistory();
    ASSERT_EQ(repo.historyEventCopies(), count);
    std::vector<DocState> states{stateOf(d)};
    qsizetype copies = count;
    const auto command = [&](const std::function<void()>& edit, qsizetype added) {
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            edit();
        }
        states.push_back(stateOf(d));
        copies += added;
        EXPECT_EQ(repo.historyEventCopies(), copies) << "after command " << states.size() - 1;
        EXPECT_EQ(snapshotState(repo, d.historyList.size() - 1), states.back());
    };
    // The owners of the newest snapshot's chunks that it does not share with
    // the snapshot before: a click makes one block of them anew, whatever
    // the length of the piece.
    const auto blocksMadeAnew = [&] {
        const qsizetype last = d.historyList.size() - 1;
        const MelokuHistoryEvents* now = repo.history().eventsOf(d.historyList[last].get());
        const MelokuHistoryEvents* before = repo.history().eventsOf(d.historyList[last - 1].get());
        if (!now || !before) return -1;
        int fresh = 0;
        for (const auto& block : now->blocks)
            fresh += std::find(before->blocks.begin(), before->blocks.end(), block) ==
                     before->blocks.end();
        return fresh;
    };
    // Clicks at the start, in the middle and past the end.
    command([&] { repo.addScore(note(d, 0, 0, 2)); }, 1);
    EXPECT_EQ(blocksMadeAnew(), 1);
    command([&] { repo.addScore(note(d, 3, 16000, 2)); }, 1);
    EXPECT_EQ(blocksMadeAnew(), 1);
    command([&] { repo.addScore(note(d, 4, 40000, 2)); }, 1);
    EXPECT_EQ(blocksMadeAnew(), 1);
    // A note changed in place by the score-info panel, far from the last edit.
    command([&] { repo.edit(d.scoreList[123], [](MelokuScore& s) { s.length = 5; }); }, 1);
    // One batch removing a note near the start, moving one from the middle to
    // the end and adding one in between: the stretch spans most chunks.
    command(
        [&] {
            repo.scoreDeleteRegister(d.scoreList[7]);
            const MelokuScorePtr moved = d.scoreList[count / 2];
            repo.scoreDeleteRegister(moved);
            repo.edit(moved, [](MelokuScore& s) { s.position = 40008; });
            repo.scoreAddRegister(moved);
            repo.scoreAddRegister(note(d, 2, 20000, 3));
            repo.scoreEditExecute(MelokuRepository::History::skip);
        },
        2);  // the moved note and the new one
    // A note removed as the last one of the list.
    command(
        [&] {
            repo.scoreDeleteRegister(d.scoreList.last());
            repo.scoreEditExecute(MelokuRepository::History::skip);
        },
        0);
    while (states.size() > 1) {
        repo.undo();
        states.pop_back();
        ASSERT_EQ(stateOf(d), states.back()) << "undo to state " << states.size() - 1;
    }
}

// A change of the list that none of the repository's operations made, next
// to one they made, is still recorded whole (by comparing every event).
TEST(MelokuRepositoryHistoryTest, AListChangedBehindTheRepositoryIsRecordedWhole) {
    const std::vector<std::pair<const char*, std::function<void(MelokuData&)>>> behind = {
        {"appended", [](MelokuData& d) { writable(d.scoreList).append(note(d, 2, 90000)); }},
        {"removed", [](MelokuData& d) { writable(d.scoreList).removeAt(2000); }},
        {"removed and appended",
         [](MelokuData& d) {
             writable(d.scoreList).removeAt(2000);
             writable(d.scoreList).append(note(d, 2, 90000));
         }},
        {"first replaced", [](MelokuData& d) { writable(d.scoreList)[0] = note(d, 0, 0, 3); }},
    };
    for (const auto& [name, change] : behind) {
        RecordingNoticeService notices;
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        for (int i = 0; i < 3000; ++i) repo.addScore(note(d, i % 3, (i / 3) * 8));
        repo.clearHistory();
        repo.saveHistory();
        const DocState before = stateOf(d);
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            repo.addScore(note(d, 1, 12004));
            change(d);
        }
        EXPECT_EQ(snapshotState(repo, 1), stateOf(d)) << name;
        repo.undo();
        EXPECT_EQ(stateOf(d), before) << name;
    }
}

}  // namespace
