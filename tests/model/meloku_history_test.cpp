// The history's cheap checks: a snapshot or an undo that trusted the
// repository's notes is checked in samples in every build, and done again
// the whole way when the samples cannot tell it is right.

#include "model/repository/meloku_history.h"

#include <gtest/gtest.h>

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
// its order), makes the snapshot compare every event: it is counted, and the
// snapshot and the undo to the state before are right.
TEST(MelokuHistoryTest, ASnapshotTheCheapCheckCannotConfirmIsMadeWhole) {
    const std::vector<std::pair<std::string, std::function<void(MelokuData&)>>> behind = {
        {"first event changed in place",
         [](MelokuData& d) { writable(d.scoreList.first()).length = 99; }},
        {"last event changed in place",
         [](MelokuData& d) { writable(d.scoreList.last()).count = 3; }},
        {"first two events swapped",
         [](MelokuData& d) { writable(d.scoreList).swapItemsAt(0, 1); }},
    };
    for (const auto& [name, change] : behind) {
        RecordingNoticeService notices;
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        fill(repo);
        const DocState before = stateOf(d);
        const quint64 fellBack = repo.history().counters().fellBack;
        {
            const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
            repo.addScore(note(d, 1, 4004));
            change(d);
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

}  // namespace
