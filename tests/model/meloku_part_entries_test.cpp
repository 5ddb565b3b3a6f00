#include "model/repository/meloku_part_entries.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "meloku_repository_test_util.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/score_list_access.h"

using namespace repo_test;

namespace {

constexpr qint64 kParts = 7;      // the start-up document's
constexpr qint64 kNoEvents = 11;  // a part with no events at all

// The entries of part ch as a walk of the list finds them.
std::vector<qsizetype> walked(const MelokuData& d, qint64 ch) {
    std::vector<qsizetype> out;
    for (qsizetype i = 0; i < d.scoreList.size(); ++i) {
        const MelokuScore* e = d.scoreList[i].get();
        if (e && (e->kind == MelokuScore::kindLyric || e->ch == ch)) out.push_back(i);
    }
    return out;
}

// The two forms the list comes in: in order throughout (built by edits), and
// with the lyrics behind every other event (as a file leaves it).
enum class Form { ordered, lyricsLast };

// Notes of every part at every beat of 24 bars, and lyrics on two lines at
// every bar.
std::unique_ptr<MelokuRepository> piece(Form form) {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    if (form == Form::ordered) {
        for (qint64 bar = 0; bar < 24; ++bar) {
            for (qint64 beat = 0; beat < 4; ++beat)
                for (qint64 ch = 0; ch < kParts; ++ch)
                    repo->addScore(note(d, ch, bar * 32 + beat * 8, 1 + beat % 2));
            repo->addScore(lyric(0, bar * 32));
            repo->addScore(lyric(1, bar * 32));
        }
    } else {
        QList<MelokuScorePtr>& list = writable(d.scoreList);
        for (qint64 bar = 0; bar < 24; ++bar)
            for (qint64 beat = 0; beat < 4; ++beat)
                for (qint64 ch = 0; ch < kParts; ++ch)
                    list.append(note(d, ch, bar * 32 + beat * 8, 1 + beat % 2));
        for (qint64 bar = 0; bar < 24; ++bar) {
            list.append(lyric(0, bar * 32));
            list.append(lyric(1, bar * 32));
        }
        repo->touchAllScores();
    }
    repo->clearHistory();
    repo->saveHistory();
    // The list's form is found (as the first edit finds it): a change in
    // place is then looked up where it stands.
    EXPECT_EQ(
        repo->scoreLyricsTail(),
        std::optional<qsizetype>(form == Form::ordered ? d.scoreList.size() : 24 * 4 * kParts));
    return repo;
}

// Asks for every part's entries, walking the list where they are not kept.
void findAll(const MelokuRepository& repo) {
    for (qint64 ch = 0; ch < kParts; ++ch) ASSERT_TRUE(melokuPartEntries(repo, ch));
}

// Whether the kept entries follow the list without a walk; when they do,
// every part's is the same as a walk finds, and when they do not, none is
// handed out without one.
bool keptMatchesWalk(const MelokuRepository& repo) {
    const bool kept = melokuPartEntriesFollow(repo);
    for (const qint64 ch : {qint64(0), qint64(1), qint64(3), qint64(6), kNoEvents}) {
        const auto entries = melokuPartEntries(repo, ch, false);
        EXPECT_EQ(entries != nullptr, kept) << "part " << ch;
        if (entries) EXPECT_EQ(*entries, walked(repo.getData(), ch)) << "part " << ch;
    }
    return kept;
}

using Edit = std::function<void(MelokuRepository&, MelokuData&)>;

void command(MelokuRepository& r, const std::function<void()>& edit) {
    const MelokuEditScope scope(r, MelokuEditScope::Snapshots::after);
    edit();
}

struct Case {
    const char* name;
    Edit edit;
    bool carried;  // the entries follow without a walk
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"a note added in another part",
         [](MelokuRepository& r, MelokuData& d) { r.addScore(note(d, 1, 100, 2)); }, true},
        {"notes added at the start and past the end",
         [](MelokuRepository& r, MelokuData& d) {
             r.addScore(note(d, 3, 0, 2));
             r.addScore(note(d, 0, 5000, 1));
         },
         true},
        {"a lyric added", [](MelokuRepository& r, MelokuData&) { r.addScore(lyric(0, 40)); }, true},
        {"a note deleted",
         [](MelokuRepository& r, MelokuData& d) {
             r.scoreDeleteRegister(d.scoreList[50]);
             r.scoreEditExecute(MelokuRepository::History::skip);
         },
         true},
        {"a lyric deleted",
         [](MelokuRepository& r, MelokuData& d) {
             for (const MelokuScorePtr& e : d.scoreList) {
                 if (e->kind == MelokuScore::kindLyric && e->position == 64) {
                     r.scoreDeleteRegister(e);
                     break;
                 }
             }
             r.scoreEditExecute(MelokuRepository::History::skip);
         },
         true},
        {"a batch removal of a dozen events",
         [](MelokuRepository& r, MelokuData& d) {
             for (qsizetype i = 30; i < 30 + 12 * 9; i += 9) r.scoreDeleteRegister(d.scoreList[i]);
             r.scoreEditExecute(MelokuRepository::History::skip);
         },
         true},
        {"a paste of two bars into two parts with lyrics",
         [](MelokuRepository& r, MelokuData& d) {
             QList<MelokuScorePtr> paste;
             for (qint64 t = 0; t < 8; ++t) {
                 paste.append(note(d, 2, 320 + t * 8, 2));
                 paste.append(note(d, 5, 320 + t * 8, 1));
             }
             paste.append(lyric(1, 324));
             paste.append(lyric(0, 336));
             r.addScores(paste);
         },
         true},
        {"a note moved to another part and bar",
         [](MelokuRepository& r, MelokuData& d) {
             const MelokuScorePtr moved = d.scoreList[20];
             r.scoreReplace(moved, [](MelokuScore& e) {
                 e.ch = 4;
                 e.position = 400;
             });
         },
         true},
        {"a note changed in place to another part",
         [](MelokuRepository& r, MelokuData& d) {
             r.edit(d.scoreList[33], [](MelokuScore& e) { e.ch = (e.ch + 1) % kParts; });
         },
         true},
        {"a note changed in place into a lyric",
         [](MelokuRepository& r, MelokuData& d) {
             r.edit(d.scoreList[61], [](MelokuScore& e) {
                 e.kind = MelokuScore::kindLyric;
                 e.ch = 0;
             });
         },
         true},
        {"a lyric changed in place into a comment of part 3",
         [](MelokuRepository& r, MelokuData& d) {
             for (const MelokuScorePtr& e : d.scoreList) {
                 if (e->kind == MelokuScore::kindLyric && e->position == 96) {
                     r.edit(e, [](MelokuScore& s) {
                         s.kind = MelokuScore::kindComment;
                         s.ch = 3;
                     });
                     break;
                 }
             }
         },
         true},
        {"edits, each a command, and the undo of the last",
         [](MelokuRepository& r, MelokuData& d) {
             command(r, [&] { r.addScore(note(d, 6, 200, 2)); });
             command(r, [&] {
                 r.scoreDeleteRegister(d.scoreList[10]);
                 r.scoreEditExecute(MelokuRepository::History::skip);
             });
             command(r, [&] { r.addScore(lyric(1, 72)); });
             r.undo();
             EXPECT_FALSE(r.lastUndo().whole) << "the undo puts back only what differs";
         },
         true},
        {"an undo of a paste",
         [](MelokuRepository& r, MelokuData& d) {
             command(r, [&] {
                 QList<MelokuScorePtr> paste;
                 for (qint64 t = 0; t < 10; ++t) paste.append(note(d, 1, 500 + t * 8));
                 r.addScores(paste);
             });
             r.undo();
             EXPECT_FALSE(r.lastUndo().whole);
         },
         true},
        // Changes the splices cannot follow.
        {"a second note changed in place to another part",
         [](MelokuRepository& r, MelokuData& d) {
             // The first leaves the list out of order, so the second is not
             // found where it stands.
             r.edit(d.scoreList[33], [](MelokuScore& e) { e.ch = (e.ch + 1) % kParts; });
             r.edit(d.scoreList[90], [](MelokuScore& e) { e.ch = (e.ch + 1) % kParts; });
         },
         false},
        {"everything touched", [](MelokuRepository& r, MelokuData&) { r.touchAllScores(); }, false},
        {"an event touched by plain pointer",
         [](MelokuRepository& r, MelokuData& d) { r.touchScore(d.scoreList[5].get()); }, false},
        {"an event changed in place where it does not stand",
         [](MelokuRepository& r, MelokuData& d) {
             const MelokuScorePtr e = d.scoreList[7];
             r.scoreDeleteRegister(e);
             r.scoreEditExecute(MelokuRepository::History::skip);
             r.edit(e, [](MelokuScore& s) { s.ch = 2; });
         },
         false},
        {"time inserted", [](MelokuRepository& r, MelokuData&) { r.scoreShift(96, 32); }, true},
        {"a part added in front",
         [](MelokuRepository& r, MelokuData& d) {
             const MelokuEditScope scope(r, MelokuEditScope::Snapshots::once);
             r.channelAdd(0, std::make_shared<MelokuChData>(*d.chList[3]), QStringLiteral("koto"));
         },
         false},
        {"a whole undo",
         [](MelokuRepository& r, MelokuData& d) {
             command(r, [&] { r.addScore(note(d, 1, 8, 2)); });
             r.changeCh(3);
             r.undo();
             EXPECT_TRUE(r.lastUndo().whole);
         },
         false},
        {"a part deleted", [](MelokuRepository& r, MelokuData&) { r.channelDelete(2); }, false},
        {"more edits than are followed",
         [](MelokuRepository& r, MelokuData& d) {
             for (qint64 i = 0; i < 300; ++i) r.addScore(note(d, i % kParts, 8 * i, 2));
         },
         false},
    };
    return all;
}

class PartEntriesTest : public ::testing::TestWithParam<Form> {};

// After any of the edits the entries kept for the list before it are either
// carried to the list as it is, the same as a walk finds, or not kept at all
// (the next ask walks). Carried entries follow further edits too.
TEST_P(PartEntriesTest, FollowTheListAcrossEdits) {
    RecordingNoticeService notices;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<MelokuRepository> repo = piece(GetParam());
        MelokuData& d = repo->getData();
        findAll(*repo);
        ASSERT_TRUE(keptMatchesWalk(*repo));
        c.edit(*repo, d);
        EXPECT_EQ(keptMatchesWalk(*repo), c.carried);
        // Whatever happened, the next ask finds them right, and they follow
        // the next edit.
        findAll(*repo);
        repo->addScore(note(d, 0, 44, 2));
        repo->addScore(lyric(1, 44));
        EXPECT_TRUE(keptMatchesWalk(*repo));
    }
}

// The entries a view holds stay as they were handed out: an edit gives the
// next asker new ones.
TEST_P(PartEntriesTest, EntriesHandedOutNeverChange) {
    const std::unique_ptr<MelokuRepository> repo = piece(GetParam());
    MelokuData& d = repo->getData();
    const auto held = melokuPartEntries(*repo, 1);
    ASSERT_TRUE(held);
    const std::vector<qsizetype> before = *held;
    EXPECT_EQ(melokuPartEntries(*repo, 1, false), held) << "kept while the list is the same";
    repo->addScore(note(d, 1, 4, 2));
    EXPECT_FALSE(melokuPartEntries(*repo, 1, false)) << "an edit alone follows nothing";
    ASSERT_TRUE(melokuPartEntriesFollow(*repo));
    const auto after = melokuPartEntries(*repo, 1, false);
    ASSERT_TRUE(after);
    EXPECT_NE(after, held);
    EXPECT_EQ(*held, before);
    EXPECT_EQ(*after, walked(d, 1));
}

// Entries kept for one repository never pass for another's, even one made
// where the first one stood.
TEST_P(PartEntriesTest, AnotherRepositoryIsWalked) {
    auto first = piece(GetParam());
    findAll(*first);
    first.reset();
    const std::unique_ptr<MelokuRepository> second = piece(GetParam());
    MelokuData& d = second->getData();
    second->addScore(note(d, 2, 16, 2));
    EXPECT_FALSE(keptMatchesWalk(*second));
    findAll(*second);
    EXPECT_TRUE(keptMatchesWalk(*second));
}

INSTANTIATE_TEST_SUITE_P(Forms, PartEntriesTest, ::testing::Values(Form::ordered, Form::lyricsLast),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::ordered ? "InOrder" : "LyricsLast";
                         });

}  // namespace
