/*
 * Counts the history snapshots a MelokuEditScope leaves behind in each of its modes: after, once,
 * single and restart. A test opens the scope in an inner block, changes the repository there and
 * looks at historyList once the block has ended, because the scope records when it is destroyed.
 * An undo then shows whether the snapshots lead back to the state before the command. Nested,
 * cancelled and abandoned scopes are covered as well.
 */
#include "model/repository/meloku_edit_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "meloku_repository_test_util.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"

using namespace repo_test;

namespace {

using Snapshots = MelokuEditScope::Snapshots;

// Makes a new object on each call, so two parts added in one test do not share their data.
MelokuChDataPtr staffPart() {
    return std::make_shared<MelokuChData>(
        MelokuChData{.inst = 13, .subInst = 0, .playInst = 0, .style = 0, .sound = 1});
}

// A document of four notes whose history ends with the document itself.
class EditScopeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Places the notes at 0, 8, 16 and 24, with 1, 2, 3, 1 as the last argument so that
        // neighbours differ.
        for (int i = 0; i < 4; ++i) repo.addScore(note(d, 0, i * 8, 1 + i % 3));
        // With a mode that takes no snapshot before the edit, an undo can only go back to what was
        // recorded here.
        repo.saveHistory();
        // Cleared so that a true flag in a test comes from the scope or the operations inside it.
        d.edited = false;
    }
    qsizetype snapshots() const { return d.historyList.size(); }

    // Declared before the repository, so it exists while the repository is built and outlives it.
    RecordingNoticeService notices;
    MelokuRepository repo;
    // Members are initialised in the order they are declared, so this has to follow repo.
    MelokuData& d = repo.getData();
};

TEST_F(EditScopeTest, AfterRecordsTheStateAfterAndKeepsTheOperationsOwnBefore) {
    const DocState before = stateOf(d);
    const qsizetype start = snapshots();
    {
        const MelokuEditScope scope(repo, Snapshots::after);
        repo.tuningDelete(d.tuningList[2]);
        EXPECT_EQ(snapshots(), start + 1) << "the deletion records the state before it";
    }
    EXPECT_EQ(snapshots(), start + 2);
    EXPECT_TRUE(d.edited);
    // The newest snapshot is the scope's, the state after; the undo steps from it to the one the
    // deletion took beforehand.
    repo.undo();
    EXPECT_EQ(stateOf(d), before);
}

TEST_F(EditScopeTest, OnceFoldsEverythingInsideIntoOneSnapshotAfter) {
    const DocState before = stateOf(d);
    const qsizetype start = snapshots();
    {
        const MelokuEditScope scope(repo, Snapshots::once);
        repo.channelAdd(1, staffPart(), QStringLiteral("new"));
        repo.scoreAddRegister(note(d, 1, 0, 4));
        repo.scoreEditExecute();
        repo.tempoAdd(std::make_shared<MelokuTempo>(MelokuTempo{.position = 32,
                                                                .kind = MelokuTempo::kindNormal,
                                                                .bpm = 90,
                                                                .bpm2 = 90,
                                                                .changePoint = 0,
                                                                .signature = {4, 4}}));
        // Three operations have run and none has recorded anything, as the open scope holds back
        // their own snapshots.
        EXPECT_EQ(snapshots(), start);
    }
    EXPECT_EQ(snapshots(), start + 1);
    repo.undo();
    EXPECT_EQ(stateOf(d), before);

    // Once the scope is closed the operations record their own again.
    repo.channelDelete(0);
    // The undo had removed the scope's snapshot, so the one counted here is the deletion's own.
    EXPECT_EQ(snapshots(), start + 1);
}

TEST_F(EditScopeTest, SingleFoldsTheBatchEditIntoTheSnapshotAfterAndTouchesNothingMore) {
    const DocState before = stateOf(d);
    const qsizetype start = snapshots();
    // Marks the journal before the drag, so that since() below lists just what the drag did.
    const quint64 serial = repo.scoreJournal().serial();
    const MelokuScorePtr dragged = d.scoreList.at(1);
    {
        // A drag of a note box: the note leaves the list and comes back moved.
        const MelokuEditScope scope(repo, Snapshots::single);
        // Registering only notes the deletion; scoreEditExecute carries it out. The local pointer
        // keeps hold of the note while it is out of the list.
        repo.scoreDeleteRegister(dragged);
        repo.scoreEditExecute();
        EXPECT_EQ(snapshots(), start) << "the state before is not recorded apart";
        // Puts the note back at 40. It stood at 8, and the last of the others is at 24.
        repo.scoreReplace(dragged, [](MelokuScore& e) { e.position = 40; });
    }
    EXPECT_EQ(snapshots(), start + 1);
    EXPECT_TRUE(d.edited);
    std::vector<MelokuScorePtr> seen;
    ASSERT_TRUE(repo.scoreJournal().since(serial, seen))
        << "the views can still follow the drag event by event";
    for (const MelokuScorePtr& e : seen) EXPECT_EQ(e, dragged);
    repo.undo();
    EXPECT_EQ(stateOf(d), before) << "one undo takes the drag back";
}

// The state between two part commands is recorded once, so every undo takes
// back exactly one of them and none shows the same document again.
TEST_F(EditScopeTest, EachUndoAfterPartCommandsInARowTakesOneBack) {
    // Entry 0 is the start and each command appends the state it leaves, so there are four entries
    // in the end.
    std::vector<DocState> states{stateOf(d)};
    const auto command = [&](const std::function<void()>& change) {
        {
            // The inner block closes the scope, and with it takes the snapshot, before the state
            // is noted.
            const MelokuEditScope scope(repo, Snapshots::once);
            change();
        }
        states.push_back(stateOf(d));
    };
    command([&] {
        repo.channelAdd(1, staffPart(), QStringLiteral("a"));
        repo.changeCh(1);
    });
    command([&] { repo.channelDelete(0); });
    command([&] {
        repo.channelAdd(1, staffPart(), QStringLiteral("b"));
        repo.scoreAddRegister(note(d, 1, 16, 5));
        repo.scoreEditExecute();
    });
    for (size_t k = states.size() - 1; k > 0; --k) {
        SCOPED_TRACE(k);
        // If two neighbouring states were equal, an undo that did nothing would pass the check
        // below.
        ASSERT_NE(states[k - 1], states[k]);
        repo.undo();
        EXPECT_EQ(stateOf(d), states[k - 1]);
    }
    // One notice for each undo, three in all.
    EXPECT_EQ(notices.notices.size(), states.size() - 1);
}

TEST_F(EditScopeTest, OnlyTheOutermostScopeRecords) {
    const qsizetype start = snapshots();
    {
        const MelokuEditScope outer(repo, Snapshots::after);
        {
            const MelokuEditScope inner(repo, Snapshots::after);
            d.title = QStringLiteral("inner");
        }
        // The inner scope has ended without recording; its change waits for the outer one.
        EXPECT_EQ(snapshots(), start);
        d.author = QStringLiteral("outer");
    }
    EXPECT_EQ(snapshots(), start + 1);
    EXPECT_EQ(d.historyList.last()->title, QStringLiteral("inner"));
    EXPECT_EQ(d.historyList.last()->author, QStringLiteral("outer"));

    // An edit that records its batch before, run inside a folding command.
    {
        const MelokuEditScope outer(repo, Snapshots::once);
        // The outer mode rules. Were the inner one to count, the batch would also record the state
        // before it, giving start + 3 instead of start + 2.
        const MelokuEditScope inner(repo, Snapshots::after);
        repo.scoreDeleteRegister(d.scoreList[0]);
        repo.scoreEditExecute();
    }
    EXPECT_EQ(snapshots(), start + 2);
}

TEST_F(EditScopeTest, ACancelledScopeRecordsNothingOfItsOwn) {
    const qsizetype start = snapshots();
    {
        MelokuEditScope scope(repo, Snapshots::once);
        scope.cancel();
    }
    EXPECT_EQ(snapshots(), start);
    // A cancelled scope does not mark the document as edited either.
    EXPECT_FALSE(d.edited);
    {
        MelokuEditScope scope(repo, Snapshots::after);
        repo.beatDelete(d.beatList[0]);
        // Cancelling comes after the deletion has recorded the state before it, and does not take
        // that snapshot back.
        scope.cancel();
    }
    EXPECT_EQ(snapshots(), start + 1) << "the operation's own snapshot stays";
    {
        const MelokuEditScope outer(repo, Snapshots::after);
        MelokuEditScope inner(repo, Snapshots::after);
        inner.cancel();
    }
    EXPECT_EQ(snapshots(), start + 2) << "an inner cancel leaves the outer command alone";
}

TEST_F(EditScopeTest, RestartLeavesTheNewDocumentAloneAndUnedited) {
    // Adds older snapshots, so the single one left afterwards shows that restart discards the
    // earlier history.
    repo.saveHistory();
    repo.saveHistory();
    {
        const MelokuEditScope scope(repo, Snapshots::restart);
        d.title = QStringLiteral("new");
        repo.channelAdd(0, staffPart(), QStringLiteral("first"));
    }
    ASSERT_EQ(snapshots(), 1);
    EXPECT_FALSE(d.edited);
    const DocState opened = stateOf(d);
    // With one snapshot there is nothing to go back to: the document stays as it is and no notice
    // is shown.
    repo.undo();
    EXPECT_EQ(stateOf(d), opened);
    EXPECT_TRUE(notices.notices.isEmpty());
}

// Only the sanitizers can see a reach into freed memory: the test's point is
// that this runs clean under them.
TEST(EditScope, AbandoningAScopeWhoseRepositoryIsGoneRunsCleanUnderTheSanitizers) {
    // Held by pointer so that it can be destroyed while the scope is still open.
    auto repo = std::make_unique<MelokuRepository>();
    MelokuEditScope scope(*repo, MelokuEditScope::Snapshots::after);
    repo.reset();
    // Has to come before the scope ends, so that its destructor does not reach for the repository.
    scope.abandon();
}

}  // namespace
