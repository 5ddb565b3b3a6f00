// The history's cheap checks: a snapshot or an undo that trusted the
// repository's notes is checked in samples in every build, and done again
// the whole way when the samples cannot tell it is right.

#include "model/repository/meloku_history.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "meloku_repository_test_util.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/score_list_access.h"

using namespace repo_test;

namespace {

// What snapshot `index` holds, in the form of stateOf.
std::vector<MelokuScore> snapshotEvents(const MelokuRepository& repo, qsizetype index) {
    std::vector<MelokuScore> out;
    for (const auto& e : repo.historyScoreList(index)) out.push_back(*e);
    return out;
}

// A document long enough for several chunks, recorded once.
void fill(MelokuRepository& repo) {
    MelokuData& d = repo.getData();
    for (int i = 0; i < 3000; ++i) repo.addScore(note(d, i % 3, (i / 3) * 8));
    repo.clearHistory();
    repo.saveHistory();
}

// A document of some forty chunks, five parts, recorded once: long enough
// that the cheap checks read only some of its pieces.
void fillLong(MelokuRepository& repo) {
    MelokuData& d = repo.getData();
    for (int i = 0; i < 20000; ++i) repo.addScore(note(d, i % 5, (i / 5) * 8, 1 + i % 3));
    repo.clearHistory();
    repo.saveHistory();
}

// Commands that go through the repository are recorded by the notes alone:
// the cheap check finds nothing to distrust, so no snapshot falls back.
TEST(MelokuHistoryTest, CommandsThroughTheRepositoryAreTrusted) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    fill(repo);
    const std::vector<std::function<void()>> commands = {
        [&] { repo.addScore(note(d, 1, 4004)); },
        [&] { repo.edit(d.scoreList[1500], [](MelokuScore& s) { s.length += 2; }); },
        [&] {
            repo.scoreDeleteRegister(d.scoreList[20]);
            repo.scoreAddRegister(note(d, 2, 24000));
            repo.scoreEditExecute(MelokuRepository::History::skip);
        },
        [&] { repo.scoreReplace(d.scoreList[700], [](MelokuScore& s) { s.position += 8; }); },
    };
    for (size_t k = 0; k < commands.size(); ++k) {
        const MelokuHistory::Counters before = repo.history().counters();
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            commands[k]();
        }
        const MelokuHistory::Counters after = repo.history().counters();
        EXPECT_EQ(after.trusted, before.trusted + 1) << "command " << k;
        EXPECT_EQ(after.fellBack, before.fellBack) << "command " << k;
        EXPECT_EQ(snapshotEvents(repo, d.historyList.size() - 1), stateOf(d).events)
            << "command " << k;
    }
}

// A change the notes missed, where the cheap check looks (the list's ends,
// its order, the events next to the edit), makes the snapshot compare every
// event: it is counted, and the snapshot and the undo to the state before
// are right. On a long list the cheap check reads only each piece's ends and
// the edit's neighbours, so there each change is also checked to be seen by
// the cheap tie check, as the whole one sees it.
TEST(MelokuHistoryTest, ASnapshotTheCheapCheckCannotConfirmIsMadeWhole) {
    // An event of the list replaced behind the repository by an unequal one.
    const auto replace = [](MelokuData& d, qsizetype i) {
        const MelokuScorePtr was = d.scoreList[i];
        writable(d.scoreList)[i] = note(d, was->ch, was->position, 3, was->length + 1);
    };
    // The index of the note the command adds.
    const auto added = [](const MelokuData& d) {
        for (qsizetype i = 0; i < d.scoreList.size(); ++i)
            if (d.scoreList[i]->ch == 1 && d.scoreList[i]->position == 4004) return i;
        return qsizetype(-1);
    };
    struct Case {
        std::string name;
        bool longList;
        std::function<void(MelokuData&)> change;
    };
    const std::vector<Case> behind = {
        {"first event changed in place", false,
         [](MelokuData& d) { writable(d.scoreList.first()).length = 99; }},
        {"last event changed in place", false,
         [](MelokuData& d) { writable(d.scoreList.last()).count = 3; }},
        {"first two events swapped", false,
         [](MelokuData& d) { writable(d.scoreList).swapItemsAt(0, 1); }},
        {"long list, the event behind the added one replaced", true,
         [&](MelokuData& d) { replace(d, added(d) + 1); }},
        {"long list, the event before the added one replaced", true,
         [&](MelokuData& d) { replace(d, added(d) - 1); }},
        {"long list, first event replaced", true, [&](MelokuData& d) { replace(d, 0); }},
        {"long list, last event replaced", true,
         [&](MelokuData& d) { replace(d, d.scoreList.size() - 1); }},
    };
    for (const auto& [name, longList, change] : behind) {
        RecordingNoticeService notices;
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        if (longList)
            fillLong(repo);
        else
            fill(repo);
        const DocState before = stateOf(d);
        const quint64 fellBack = repo.history().counters().fellBack;
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            repo.addScore(note(d, 1, 4004));
            change(d);
            if (longList) {
                EXPECT_FALSE(repo.history().tieHolds(d.scoreList, MelokuHistory::Check::whole))
                    << name;
                EXPECT_FALSE(repo.history().tieHolds(d.scoreList, MelokuHistory::Check::cheap))
                    << name;
            }
        }
        EXPECT_EQ(repo.history().counters().fellBack, fellBack + 1) << name;
        EXPECT_EQ(snapshotEvents(repo, d.historyList.size() - 1), stateOf(d).events) << name;
        repo.undo();
        EXPECT_EQ(stateOf(d), before) << name;
    }
}

// An undo of events alone leaves the events it did not reach standing. When
// one of them changed past the repository since the newest snapshot, the
// cheap check after the undo sees the document is not the snapshot, and the
// whole snapshot is restored instead; without such a change the undo stays
// one of events alone.
TEST(MelokuHistoryTest, AnUndoTheCheapCheckCannotConfirmRestoresWhole) {
    struct Case {
        const char* name;
        std::function<void(MelokuData&)> behind;
        bool fallsBack;
    };
    const std::vector<Case> cases = {
        {"nothing changed past the repository", [](MelokuData&) {}, false},
        {"first event changed in place",
         [](MelokuData& d) { writable(d.scoreList.first()).length = 99; }, true},
    };
    for (const Case& c : cases) {
        RecordingNoticeService notices;
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        fill(repo);
        const DocState before = stateOf(d);
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            repo.addScore(note(d, 1, 4004));
        }
        ASSERT_EQ(repo.history().counters().fellBack, 0u) << c.name;
        c.behind(d);
        repo.undo();
        EXPECT_EQ(repo.history().counters().undoFellBack, c.fallsBack ? 1u : 0u) << c.name;
        EXPECT_EQ(repo.lastUndo().whole, c.fallsBack) << c.name;
        EXPECT_EQ(stateOf(d), before) << c.name;
    }
}

// The cheap check of the tie reads a long list only at each piece's ends
// and around the edit. For a list changed through the
// repository alone it must say what the whole check says, wherever the
// commands fall: random commands on a list of some forty chunks, each
// compared before its snapshot is taken.
TEST(MelokuHistoryTest, TheCheapTieCheckSaysWhatTheWholeOneSaysOverRandomCommands) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    fillLong(repo);
    QRandomGenerator rng(9105);
    const auto anyEvent = [&] { return d.scoreList[rng.bounded(d.scoreList.size())]; };
    const auto anyNote = [&] {
        return note(d, rng.bounded(5), rng.bounded(4000) * 8 + rng.bounded(2) * 4,
                    rng.bounded(1, 4));
    };
    for (int step = 0; step < 60; ++step) {
        const MelokuHistory::Counters before = repo.history().counters();
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            switch (rng.bounded(5)) {
                case 0:  // a click
                    repo.addScore(anyNote());
                    break;
                case 1:  // the score-info panel
                    repo.edit(anyEvent(), [&](MelokuScore& e) { e.length = rng.bounded(1, 32); });
                    break;
                case 2: {  // a drag, a delete and a paste in one batch
                    for (int k = rng.bounded(3); k > 0; --k) repo.scoreDeleteRegister(anyEvent());
                    const MelokuScorePtr moved = anyEvent();
                    repo.scoreDeleteRegister(moved);
                    repo.edit(moved, [&](MelokuScore& e) { e.position = rng.bounded(4000) * 8; });
                    repo.scoreAddRegister(moved);
                    for (int k = rng.bounded(12); k > 0; --k) repo.scoreAddRegister(anyNote());
                    repo.scoreEditExecute(MelokuRepository::History::skip);
                    break;
                }
                case 3:  // a note moved on its row
                    repo.scoreReplace(anyEvent(), [&](MelokuScore& e) { e.position += 8; });
                    break;
                case 4:  // two clicks far apart
                    repo.addScore(note(d, 0, 8, 2));
                    repo.addScore(note(d, 4, 31992, 2));
                    break;
            }
            const bool whole = repo.history().tieHolds(d.scoreList, MelokuHistory::Check::whole);
            EXPECT_TRUE(whole) << "step " << step;
            EXPECT_EQ(repo.history().tieHolds(d.scoreList, MelokuHistory::Check::cheap), whole)
                << "step " << step;
        }
        EXPECT_EQ(repo.history().counters().fellBack, before.fellBack) << "step " << step;
        EXPECT_EQ(snapshotEvents(repo, d.historyList.size() - 1), stateOf(d).events)
            << "step " << step;
    }
}

}  // namespace
