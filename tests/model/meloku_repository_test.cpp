#include "model/repository/meloku_repository.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSignalSpy>
#include <algorithm>
#include <concepts>
#include <type_traits>
#include <utility>

#include "meloku_repository_test_util.h"
#include "model/def/def_pitch.h"
#include "model/def/def_scale.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/services/meloku_bool_notifier.h"
#include "model/services/notice_service.h"
#include "support/score_list_access.h"

using namespace repo_test;

namespace {

// ---- Start-up document -------------------------------------------------------

TEST(MelokuRepositoryTest, StartupDocumentHasSevenPartsAndOneSnapshot) {
    MelokuRepository repo;
    const MelokuData& d = repo.getData();

    struct Expected {
        qint64 inst, style;
        const char16_t* name;
        qint64 tuning, key;
    };
    const Expected expected[] = {
        {2, 0, u"パート1\u3000三味線", 0, 3},   {0, 1, u"パート2\u3000尺八", 7, 0},
        {1, 0, u"パート3\u3000篠笛", 7, 0},     {3, 0, u"パート4\u3000箏", 0, 5},
        {4, 0, u"パート5\u3000十七絃箏", 0, 5}, {5, 0, u"パート6\u3000大正琴", 0, 0},
        {6, 0, u"パート7\u3000沖縄三線", 0, 3},
    };
    ASSERT_EQ(d.chList.size(), 7);
    ASSERT_EQ(d.chNameList.size(), 7);
    ASSERT_EQ(d.tuningList.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*d.chList[i], (MelokuChData{.inst = expected[i].inst,
                                              .subInst = 0,
                                              .playInst = 0,
                                              .style = expected[i].style,
                                              .sound = 1}));
        EXPECT_EQ(d.chNameList[i], QString::fromUtf16(expected[i].name));
        EXPECT_EQ(*d.tuningList[i], (MelokuTuning{.ch = i,
                                                  .position = 0,
                                                  .tuning = expected[i].tuning,
                                                  .key = expected[i].key,
                                                  .customList = {}}));
    }
    // The separator is one ideographic space, not an ASCII one.
    EXPECT_EQ(d.chNameList[0].at(4).unicode(), 0x3000);

    ASSERT_EQ(d.beatList.size(), 1);
    EXPECT_EQ(*d.beatList[0], (MelokuBeat{.bar = 0, .signature = {4, 4}}));
    ASSERT_EQ(d.tempoList.size(), 1);
    EXPECT_EQ(*d.tempoList[0], (MelokuTempo{.position = 0,
                                            .kind = 0,
                                            .bpm = 120,
                                            .bpm2 = 120,
                                            .changePoint = 0,
                                            .signature = {4, 4}}));
    EXPECT_TRUE(d.repeatList.isEmpty());
    EXPECT_TRUE(d.scoreList.isEmpty());
    EXPECT_TRUE(d.title.isEmpty() && d.author.isEmpty() && d.comment.isEmpty() && d.song.isEmpty());
    EXPECT_EQ(d.ch, 0);
    EXPECT_EQ(d.lastEditCh, 0);
    EXPECT_EQ(d.historyList.size(), 1);
    EXPECT_FALSE(d.edited);
    EXPECT_NE(d.midiPlay, nullptr);
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(2, 0, 0, 0));
    EXPECT_GT(repo.getScaleData().count, 0);
}

TEST(MelokuRepositoryTest, StartupAppendsToWhatTheDocumentAlreadyHolds) {
    auto data = std::make_shared<MelokuData>();
    data->title = QStringLiteral("kept");
    data->chNameList.append(QStringLiteral("earlier"));
    MelokuRepository repo(data);
    EXPECT_EQ(&repo.getData(), data.get());
    EXPECT_EQ(data->title, QStringLiteral("kept"));
    EXPECT_EQ(data->chNameList.size(), 8);
    EXPECT_EQ(data->chNameList.first(), QStringLiteral("earlier"));
}

// ---- Selecting a part ----------------------------------------------------------

TEST(MelokuRepositoryTest, ChangeChSelectsPartAndRebuildsItsPalette) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    d.tuningList[0]->tuning = 2;  // the shamisen palette follows its tuning
    const qsizetype snapshots = d.historyList.size();

    repo.changeCh(1);
    EXPECT_EQ(d.ch, 1);
    EXPECT_EQ(d.lastEditCh, 1);
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(0, 0, 1, 7));

    repo.changeCh(0);
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(2, 0, 0, 2));
    EXPECT_EQ(d.historyList.size(), snapshots);
    EXPECT_FALSE(d.edited);
}

TEST(MelokuRepositoryTest, PaletteUsesFirstTuningChangeOrIndexZero) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    // Part 6 (sanshin): a later tuning change never reaches the palette.
    repo.tuningAdd(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 6, .position = 256, .tuning = 3, .key = 3, .customList = {}}));
    d.tuningList[6]->tuning = 1;
    repo.changeCh(6);
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(6, 0, 0, 1));

    // Without any tuning change of its own the part is built with index 0.
    d.tuningList.removeIf([](const MelokuTuningPtr& t) { return t->ch == 6; });
    repo.createScaleData();
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(6, 0, 0, 0));
}

TEST(MelokuRepositoryTest, PaletteOfAPartReadFromAFileIsNotCutTo32Bits) {
    // A lyrics-pitch part whose sub-kind is 2^32 + 3 names no instrument: it
    // must not become a koto part by losing its high bits on the way.
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    d.chList[0]->inst = 15;
    d.chList[0]->subInst = (qint64(1) << 32) + 3;
    repo.changeCh(0);
    EXPECT_EQ(repo.getScaleData().count, 0);
}

TEST(MelokuRepositoryTest, ChangeChToMissingPartChangesNothing) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.changeCh(3);
    const MelokuScale palette = repo.getScaleData();
    repo.changeCh(7);
    repo.changeCh(-1);
    EXPECT_EQ(d.ch, 3);
    EXPECT_EQ(d.lastEditCh, 3);
    EXPECT_EQ(repo.getScaleData(), palette);
}

// ---- Insertion rule ---------------------------------------------------------------

struct Add {
    enum What { Note, Comment, Lyric } what;
    qint64 ch;  // part, or lyric line
    qint64 position;
    qint64 key = 1;
};

struct InsertCase {
    const char* name;
    std::vector<Add> adds;
    std::vector<int> order;  // the added events, by index, in list order
};

void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << c.name;
}

class InsertionOrderTest : public ::testing::TestWithParam<InsertCase> {};

// The start-up parts: 0 shamisen, 1 shakuhachi, 2 shinobue, 3 koto,
// 4 17-string koto, 5 taishou-goto, 6 sanshin.
const InsertCase insertCases[] = {
    {"IntoEmptyList", {{Add::Note, 1, 0}}, {0}},
    {"ByPositionThenPart",
     {{Add::Note, 3, 8}, {Add::Note, 1, 8}, {Add::Note, 0, 16}, {Add::Note, 6, 0}},
     {3, 1, 0, 2}},
    {"ShamisenStrings322NewestEqualFirst",
     {{Add::Note, 0, 0, 3}, {Add::Note, 0, 0, 2}, {Add::Note, 0, 0, 2}},
     {2, 1, 0}},
    {"KotoEqualKeysNewestFirst",
     {{Add::Note, 3, 0, 5}, {Add::Note, 3, 0, 3}, {Add::Note, 3, 0, 5}},
     {1, 2, 0}},
    {"ShakuhachiWithoutKeyFollows", {{Add::Note, 1, 0}, {Add::Note, 1, 0}}, {0, 1}},
    {"CommentGoesBeforeNotes",
     {{Add::Note, 1, 0}, {Add::Note, 1, 0}, {Add::Comment, 1, 0}},
     {2, 0, 1}},
    {"NoteGoesBeforeComment", {{Add::Comment, 1, 0}, {Add::Note, 1, 0}}, {1, 0}},
    {"NoteGoesBeforeFirstNonNote",
     {{Add::Note, 1, 0}, {Add::Comment, 1, 0}, {Add::Note, 1, 0}},
     {2, 1, 0}},
    {"NoteAfterLyricOfItsNumber", {{Add::Lyric, 1, 0}, {Add::Note, 1, 0}}, {1, 0}},
    {"LyricAfterNoteOfItsNumber", {{Add::Note, 1, 0}, {Add::Lyric, 1, 0}}, {1, 0}},
    {"LyricLineSortsAmongParts",
     {{Add::Note, 0, 0}, {Add::Note, 2, 0}, {Add::Lyric, 1, 0}},
     {0, 2, 1}},
    {"OtherPositionsUntouched",
     {{Add::Note, 0, 0, 3}, {Add::Note, 0, 8, 1}, {Add::Note, 0, 0, 1}},
     {2, 0, 1}},
};

TEST_P(InsertionOrderTest, FollowsTheRule) {
    const InsertCase& c = GetParam();
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    std::vector<MelokuScorePtr> made;
    for (const Add& a : c.adds) {
        switch (a.what) {
            case Add::Note:
                made.push_back(note(d, a.ch, a.position, a.key));
                break;
            case Add::Comment:
                made.push_back(comment(a.ch, a.position));
                break;
            case Add::Lyric:
                made.push_back(lyric(a.ch, a.position));
                break;
        }
        repo.addScore(made.back());
    }
    EXPECT_EQ(orderOf(d, made), c.order);
    EXPECT_EQ(d.historyList.size(), 1);  // inserting records no snapshot
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertionOrderTest, ::testing::ValuesIn(insertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MelokuRepositoryTest, AddingTheSameObjectTwiceChangesNothing) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr a = note(d, 0, 0, 2);
    repo.addScore(a);
    repo.addScore(a);
    ASSERT_EQ(d.scoreList.size(), 1);
    EXPECT_EQ(d.scoreList[0], a);

    // Only the events before its place are seen: an event that moved in place
    // and is met first stays where it is.
    const MelokuScorePtr b = note(d, 0, 64, 2);
    repo.addScore(b);
    repo.edit(a, [](MelokuScore& s) { s.position = 128; });
    repo.addScore(a);
    EXPECT_EQ(orderOf(d, {a, b}), (std::vector<int>{0, 1}));

    // An equal but different object is a new event.
    repo.addScore(note(d, 0, 64, 2));
    EXPECT_EQ(d.scoreList.size(), 3);
}

// The rule written out step by step, as plainly as it reads, to hold the
// repository's walk against.
qsizetype literalPlace(const QList<MelokuScorePtr>& list, const MelokuScorePtr& n,
                       const MelokuData& d) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MelokuScore& e = *list[i];
        if (list[i] == n) return -1;
        if (n->position < e.position) return i;
        if (n->position > e.position) continue;
        if (n->ch < e.ch) return i;
        if (n->ch > e.ch) continue;
        if (n->kind > 0 || e.kind > 0) return i;
        const MelokuChData& p = *d.chList[n->ch];
        const qint64 inst = p.inst == 15 ? p.subInst : p.inst;
        if (inst == 2) {
            if (n->shamisenList[0].stringNo <= e.shamisenList[0].stringNo) return i;
        } else if (inst == 3 || inst == 4) {
            if (n->kotoList[0].value <= e.kotoList[0].value) return i;
        } else if (p.inst == 7) {
            if (n->taikoList[0].hand <= e.taikoList[0].hand) return i;
        } else if (p.inst == 8) {
            if (n->narimonoList[0].value <= e.narimonoList[0].value) return i;
        } else if (p.inst == 13) {
            if (n->seiyouList[0].value <= e.seiyouList[0].value) return i;
        }
    }
    return list.size();
}

TEST(MelokuRepositoryTest, AddScoreFollowsTheRuleOnAnyList) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    // Parts of every keyed kind besides the start-up ones, and lyrics-pitch
    // parts, which take the key of their sub-kind (none for sub-kind 7).
    const std::pair<qint64, qint64> kinds[] = {{7, 0}, {8, 0}, {13, 0}, {15, 2}, {15, 4}, {15, 7}};
    for (const auto& [inst, sub] : kinds) {
        repo.channelAdd(d.chList.size(),
                        std::make_shared<MelokuChData>(MelokuChData{
                            .inst = inst, .subInst = sub, .playInst = 0, .style = 0, .sound = 1}),
                        QStringLiteral("p"));
    }
    QRandomGenerator rng(99);
    const auto makeEvent = [&]() -> MelokuScorePtr {
        const qint64 position = rng.bounded(40) * 4;
        const int what = rng.bounded(8);
        if (what == 0) return comment(rng.bounded(13), position);
        if (what == 1) return lyric(rng.bounded(3), position);
        return note(d, rng.bounded(13), position, rng.bounded(0, 4));
    };
    for (int round = 0; round < 400; ++round) {
        if (round % 100 == 0) {
            writable(d.scoreList).clear();
            for (int i = 0; i < 150; ++i) writable(d.scoreList).append(makeEvent());
            // Sorted by position and part for half the rounds, any order for
            // the others (as nothing guarantees an order after edits in place).
            if (round % 200 == 0) {
                std::stable_sort(writable(d.scoreList).begin(), writable(d.scoreList).end(),
                                 [](const MelokuScorePtr& a, const MelokuScorePtr& b) {
                                     return std::pair(a->position, a->ch) <
                                            std::pair(b->position, b->ch);
                                 });
            }
        }
        MelokuScorePtr n = makeEvent();
        if (rng.bounded(5) == 0) {  // an event already there, perhaps moved in place
            n = d.scoreList[rng.bounded(d.scoreList.size())];
            if (rng.bounded(2) == 0)
                repo.edit(n, [&](MelokuScore& s) { s.position = rng.bounded(40) * 4; });
        }
        QList<MelokuScorePtr> expected = d.scoreList;
        const qsizetype at = literalPlace(expected, n, d);
        if (at >= 0) expected.insert(at, n);
        repo.addScore(n);
        ASSERT_EQ(d.scoreList, expected) << "round " << round;
    }
}

// ---- Batch edit -----------------------------------------------------------------

TEST(MelokuRepositoryTest, RemovalComparesIdentityNotValue) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr a = note(d, 1, 0);
    const MelokuScorePtr twin = note(d, 1, 0);
    ASSERT_EQ(*a, *twin);
    repo.addScore(a);

    repo.scoreDeleteRegister(twin);
    repo.scoreEditExecute();
    ASSERT_EQ(d.scoreList.size(), 1);
    EXPECT_EQ(d.scoreList[0], a);

    repo.scoreDeleteRegister(a);
    repo.scoreDeleteRegister(a);
    EXPECT_EQ(d.scoreDeleteList.size(), 1);
    repo.scoreEditExecute();
    EXPECT_TRUE(d.scoreList.isEmpty());
    EXPECT_TRUE(d.scoreDeleteList.isEmpty());
    EXPECT_TRUE(d.scoreAddList.isEmpty());
}

TEST(MelokuRepositoryTest, BatchRemovesBeforeItAddsSoAMovedNoteEndsOnceAtItsNewPlace) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr a = note(d, 1, 0);
    const MelokuScorePtr b = note(d, 1, 32);
    const MelokuScorePtr c = note(d, 1, 96);
    for (const auto& e : {a, b, c}) repo.addScore(e);

    // The canvas moves a note: registered for removal, moved, registered for
    // addition.
    repo.scoreDeleteRegister(a);
    repo.edit(a, [](MelokuScore& s) { s.position = 64; });
    repo.scoreAddRegister(a);
    repo.scoreEditExecute();
    EXPECT_EQ(orderOf(d, {a, b, c}), (std::vector<int>{1, 0, 2}));
    EXPECT_TRUE(d.scoreAddList.isEmpty());
    EXPECT_TRUE(d.scoreDeleteList.isEmpty());
}

// A list in the order of position and part, with runs of one to three events
// at each place of three parts, and one event that stands twice in its run.
void fillOrderedWithATwin(MelokuRepository& repo, QRandomGenerator& rng) {
    MelokuData& d = repo.getData();
    for (qint64 position = 0; position < 40; position += 4)
        for (qint64 ch = 0; ch < 3; ++ch)
            for (int k = rng.bounded(3); k >= 0; --k)
                writable(d.scoreList).append(note(d, ch, position));
    const qsizetype twice = rng.bounded(d.scoreList.size());
    writable(d.scoreList).insert(twice, d.scoreList[twice]);
    repo.touchAllScores();
}

TEST(MelokuRepositoryTest, AFewRemovalsFromAnOrderedListTakeTheLastOccurrenceAsTheWalkDoes) {
    // Lists in the order of position and part, with runs of several events at
    // one place and an event that stands twice in its run; a few removals,
    // some of an event not in the list, some of an event moved in place
    // after it was registered. Each registration removes the last occurrence
    // of its event that is still there.
    QRandomGenerator rng(45);
    for (int round = 0; round < 300; ++round) {
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        fillOrderedWithATwin(repo, rng);

        QList<MelokuScorePtr> removals;
        for (int k = rng.bounded(1, 4); k > 0; --k) {
            const MelokuScorePtr e = rng.bounded(8) == 0
                                         ? note(d, 1, 8)  // in no list
                                         : d.scoreList[rng.bounded(d.scoreList.size())];
            if (!removals.contains(e)) removals.append(e);
        }
        QList<MelokuScorePtr> expected = d.scoreList;
        for (const MelokuScorePtr& e : removals) {
            for (qsizetype i = expected.size() - 1; i >= 0; --i) {
                if (expected[i] == e) {
                    expected.removeAt(i);
                    break;
                }
            }
        }
        for (const MelokuScorePtr& e : removals) repo.scoreDeleteRegister(e);
        if (rng.bounded(4) == 0)  // moved after registering, without a touch
            writable(removals.first()).position = 400;
        repo.scoreEditExecute();
        ASSERT_EQ(d.scoreList, expected) << "round " << round;
    }
}

// A drag: the batch takes the dragged notes out, then each is changed and put
// back by scoreReplace, which looks for every occurrence of it only when it
// cannot tell that it is out. A note may come back by another way (put back
// by the batch itself, added again, written into the list past the
// repository, an undo of the batch); whatever happened, each note put back
// stands once, and every other event stays as often as it was.
TEST(MelokuRepositoryTest, NotesPutBackAfterTheBatchTookThemOutStandOnce) {
    enum Between { nothing, addedByTheBatch, addedAgain, writtenPast, undone, kinds };
    QRandomGenerator rng(61);
    for (int round = 0; round < 400; ++round) {
        MelokuRepository repo;
        MelokuData& d = repo.getData();
        fillOrderedWithATwin(repo, rng);
        repo.saveHistory();

        // One note, a few, or as many as the batch takes out without a walk.
        QList<MelokuScorePtr> dragged;
        for (int k = rng.bounded(2) == 0 ? 8 : rng.bounded(1, 4); k > 0; --k) {
            const MelokuScorePtr e = d.scoreList[rng.bounded(d.scoreList.size())];
            if (!dragged.contains(e)) dragged.append(e);
        }
        const QList<MelokuScorePtr> before = d.scoreList;
        const int between = rng.bounded(int(kinds));
        const MelokuScorePtr back = dragged[rng.bounded(dragged.size())];
        for (const MelokuScorePtr& e : dragged) repo.scoreDeleteRegister(e);
        if (between == addedByTheBatch) {
            // Put back by the very batch that takes them out (as many as it
            // takes out, or with more), one by one or spliced in together.
            for (const MelokuScorePtr& e : dragged) repo.scoreAddRegister(e);
            for (int k = rng.bounded(2) * 8; k > 0; --k)
                repo.scoreAddRegister(note(d, rng.bounded(3), rng.bounded(10) * 4));
        }
        repo.scoreEditExecute();
        if (between == addedAgain) repo.addScore(back);
        if (between == writtenPast) writable(d.scoreList).append(back);
        if (between == undone) repo.undo();
        for (const MelokuScorePtr& e : dragged)
            repo.scoreReplace(e, [&](MelokuScore& s) { s.position = rng.bounded(10) * 4; });

        for (const MelokuScorePtr& e : before) {
            // An undo may give back other events as new objects.
            if (between == undone && !dragged.contains(e)) continue;
            const qsizetype expected = dragged.contains(e) ? 1 : before.count(e);
            ASSERT_EQ(d.scoreList.list().count(e), expected)
                << "round " << round << ", between " << between;
        }
        // A form the repository keeps for the list is the one a walk finds
        // (after a write past it, it may know no form where a walk finds one).
        MelokuRepository fresh;
        writable(fresh.getData().scoreList) = d.scoreList;
        if (const std::optional<qsizetype> kept = repo.scoreLyricsTail();
            kept || between != writtenPast)
            ASSERT_EQ(kept, fresh.scoreLyricsTail())
                << "round " << round << ", between " << between;
    }
}

// ---- Who may write an event -----------------------------------------------------------

// An event written past the repository would leave the strip and the undo
// history stale, so such a write must not compile: the lists, the registers
// and what undo hands to the views give events out read-only. Each check
// is shown to see a write where one is possible (a list of new events).
template <typename List>
concept writesAnEventField = requires(const List& list, qint64 v) {
    list.at(0)->position = v;
};
template <typename List>
concept writesAnEventRecord = requires(const List& list) {
    (*list.begin())->kotoList.clear();
};
template <typename List>
concept handsOutAWritableEvent = requires(const List& list) {
    { list.at(0) } -> std::convertible_to<MelokuNewScorePtr>;
};
template <typename List>
concept replacesAnEntry = requires(List& list, MelokuScorePtr e) {
    list.edit().append(e);
};

static_assert(writesAnEventField<QList<MelokuNewScorePtr>>);
static_assert(writesAnEventRecord<QList<MelokuNewScorePtr>>);
static_assert(handsOutAWritableEvent<QList<MelokuNewScorePtr>>);
static_assert(!writesAnEventField<MelokuScoreList>);
static_assert(!writesAnEventRecord<MelokuScoreList>);
static_assert(!handsOutAWritableEvent<MelokuScoreList>);
static_assert(!replacesAnEntry<MelokuScoreList>);
static_assert(!writesAnEventField<decltype(MelokuRepository::UndoChange::added)>);
static_assert(!writesAnEventRecord<decltype(MelokuRepository::UndoChange::removed)>);
static_assert(!writesAnEventField<decltype(MelokuData::copyScoreList)>);
static_assert(!std::is_assignable_v<
              decltype((std::declval<const MelokuScoreList&>().at(0)->position)), qint64>);

// ---- Events changed in place on the canvas ------------------------------------------

TEST(MelokuRepositoryTest, AReplacedEventStandsOnceAtItsNewPlace) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr a = note(d, 1, 0);
    const MelokuScorePtr b = note(d, 1, 32);
    const MelokuScorePtr c = note(d, 1, 96);
    for (const auto& e : {a, b, c}) repo.addScore(e);
    writable(d.scoreList).append(a);  // a stray second entry of the same event
    const qsizetype snapshots = d.historyList.size();

    writable(a).position = 64;
    repo.scoreReplace(a);
    EXPECT_EQ(d.scoreList, (QList<MelokuScorePtr>{b, a, c}));
    EXPECT_EQ(d.historyList.size(), snapshots);

    // An event not in the list yet is simply placed.
    const MelokuScorePtr late = note(d, 0, 32);
    repo.scoreReplace(late);
    EXPECT_EQ(d.scoreList, (QList<MelokuScorePtr>{late, b, a, c}));
}

// The list's own entry handed to scoreReplace names the event, not the place:
// taking it out must not make it name the event that moves up into it.
TEST(MelokuRepositoryTest, ReplaceGivenTheListsOwnEntryMovesThatEvent) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr a = note(d, 1, 0);
    const MelokuScorePtr b = note(d, 1, 32);
    const MelokuScorePtr c = note(d, 1, 96);
    for (const auto& e : {a, b, c}) repo.addScore(e);

    repo.scoreReplace(d.scoreList[0], [](MelokuScore& s) { s.position = 64; });
    EXPECT_EQ(d.scoreList, (QList<MelokuScorePtr>{b, a, c}));
    EXPECT_EQ(a->position, 64);
    EXPECT_EQ(b->position, 32);
}

TEST(MelokuRepositoryTest, ShiftMovesEveryEventFromATickOnAndKeepsTheOrder) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr early = note(d, 2, 8);
    const MelokuScorePtr atStart = note(d, 1, 16);
    const MelokuScorePtr words = lyric(0, 16, QStringLiteral("う"));
    const MelokuScorePtr late = note(d, 0, 40);
    for (const auto& e : {early, atStart, words, late}) repo.addScore(e);
    const QList<MelokuScorePtr> order = d.scoreList;
    const qsizetype snapshots = d.historyList.size();

    repo.scoreShift(16, 24);
    EXPECT_EQ(early->position, 8);
    EXPECT_EQ(atStart->position, 40);
    EXPECT_EQ(words->position, 40);
    EXPECT_EQ(late->position, 64);
    EXPECT_EQ(d.scoreList, order);

    // Closing a gap: back by as much, from its end on.
    repo.scoreShift(40, -24);
    EXPECT_EQ(atStart->position, 16);
    EXPECT_EQ(late->position, 40);
    EXPECT_EQ(d.scoreList, order);
    EXPECT_EQ(d.historyList.size(), snapshots);
}

TEST(MelokuRepositoryTest, EmptyBatchStillRecordsOneSnapshot) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.addScore(note(d, 0, 0));
    const auto before = d.scoreList;
    repo.scoreEditExecute();
    EXPECT_EQ(d.historyList.size(), 2);
    EXPECT_TRUE(d.edited);
    EXPECT_EQ(d.scoreList, before);
}

TEST(MelokuRepositoryTest, EqualAdditionsEnterInRegistrationOrderByTheRule) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr first = note(d, 3, 0, 4);
    const MelokuScorePtr second = note(d, 3, 0, 4);
    repo.scoreAddRegister(first);
    repo.scoreAddRegister(second);
    repo.scoreEditExecute();
    EXPECT_EQ(orderOf(d, {first, second}), (std::vector<int>{1, 0}));
}

// The batch must leave exactly the list that one removal walk per
// registration and one addScore per addition would leave, also for large
// batches, keyed instruments, repeats of one object and lists that a
// document file left out of order.
void expectBatchLikeOneByOne(bool fileOrder) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    QRandomGenerator rng(fileOrder ? 7 : 42);
    std::vector<MelokuScorePtr> pool;
    const auto makeEvent = [&]() -> MelokuScorePtr {
        const qint64 position = rng.bounded(12) * 8;
        switch (rng.bounded(6)) {
            case 0:
                return comment(rng.bounded(7), position);
            case 1:
                return lyric(rng.bounded(3), position);
            default:
                return note(d, rng.bounded(7), position, rng.bounded(1, 5));
        }
    };
    for (int i = 0; i < 300; ++i) {
        pool.push_back(makeEvent());
        repo.addScore(pool.back());
    }
    if (fileOrder) {
        // The reader puts every lyric event after all the others.
        QList<MelokuScorePtr> others, lyrics;
        for (const auto& e : d.scoreList) (e->kind == 5 ? lyrics : others).append(e);
        writable(d.scoreList) = others + lyrics;
    }
    const QList<MelokuScorePtr> start = d.scoreList;

    QList<MelokuScorePtr> removals, additions;
    for (int i = 0; i < 60; ++i) removals.append(start[rng.bounded(start.size())]);
    for (int i = 0; i < 80; ++i) additions.append(makeEvent());
    additions.append(additions[3]);       // the same object twice
    additions.append(start[5]);           // already in the list
    additions.append(removals[0]);        // removed and added again
    writable(removals[0]).position = 40;  // ... at a new place
    for (const auto& e : removals) repo.scoreDeleteRegister(e);
    for (const auto& e : additions) repo.scoreAddRegister(e);
    repo.scoreEditExecute();
    const QList<MelokuScorePtr> batched = d.scoreList;

    QList<MelokuScorePtr> expected = start;
    QList<MelokuScorePtr> registered;
    for (const auto& e : removals) {
        if (!registered.contains(e)) registered.append(e);
    }
    for (qsizetype r = registered.size() - 1; r >= 0; --r) {
        for (qsizetype i = expected.size() - 1; i >= 0; --i) {
            if (expected[i] == registered[r]) {
                expected.removeAt(i);
                break;
            }
        }
    }
    writable(d.scoreList) = expected;
    for (const auto& e : additions) repo.addScore(e);
    EXPECT_EQ(batched, d.scoreList);
}

TEST(MelokuRepositoryTest, LargeBatchMatchesOneByOne) {
    expectBatchLikeOneByOne(false);
}

TEST(MelokuRepositoryTest, LargeBatchOnFileOrderMatchesOneByOne) {
    expectBatchLikeOneByOne(true);
}

// An import into a document that holds events lands in one pass whatever
// shape the list has: ordered, with a file's lyrics tail, with a tail that
// took notes (a document imported into once already) or in no order at all.
// The batch leaves the list one addScore per event leaves, knows the form
// a walk finds, and goes back whole with one undo.
enum class ListShape { ordered, lyricsTail, tailWithNotes, shuffled };

struct ShapeCase {
    const char* name;
    ListShape shape;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchOnListShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(BatchOnListShapeTest, LandsAsOneAtATimeWould) {
    const ListShape shape = GetParam().shape;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    QRandomGenerator rng(11 + quint32(shape));
    const auto byKey = [](const MelokuScorePtr& a, const MelokuScorePtr& b) {
        return std::pair(a->position, a->ch) < std::pair(b->position, b->ch);
    };
    QList<MelokuScorePtr> notes, lyrics;
    for (int i = 0; i < 150; ++i)
        notes.append(rng.bounded(5) == 0
                         ? comment(rng.bounded(3), rng.bounded(40) * 4)
                         : note(d, rng.bounded(3), rng.bounded(40) * 4, rng.bounded(1, 4)));
    for (int i = 0; i < 40; ++i) lyrics.append(lyric(rng.bounded(2), rng.bounded(60) * 4));
    std::stable_sort(notes.begin(), notes.end(), byKey);
    std::stable_sort(lyrics.begin(), lyrics.end(), byKey);
    QList<MelokuScorePtr> start = notes + lyrics;
    if (shape == ListShape::ordered) std::stable_sort(start.begin(), start.end(), byKey);
    if (shape == ListShape::tailWithNotes) {
        // Notes of a part after the piece's last note went in among the lyrics.
        for (qint64 position = 164; position < 240; position += 12) {
            const MelokuScorePtr e = note(d, 4, position);
            start.insert(notes.size() + lyrics.size() / 2 + position % 7, e);
        }
        writable(d.scoreList) = start;
        repo.touchAllScores();
        for (int i = 0; i < 20; ++i) repo.addScore(note(d, 5, 160 + rng.bounded(30) * 4));
        start = d.scoreList;
    }
    if (shape == ListShape::shuffled) {
        for (qsizetype i = start.size() - 1; i > 0; --i) start.swapItemsAt(i, rng.bounded(i + 1));
    }
    writable(d.scoreList) = start;
    repo.touchAllScores();
    repo.clearHistory();
    repo.saveHistory();
    const std::optional<qsizetype> formBefore = repo.scoreLyricsTail();
    switch (shape) {
        case ListShape::ordered:
            ASSERT_EQ(formBefore, std::optional<qsizetype>(start.size()));
            break;
        case ListShape::lyricsTail:
            ASSERT_EQ(formBefore, std::optional<qsizetype>(notes.size()));
            break;
        default:
            ASSERT_EQ(formBefore, std::nullopt);
    }

    // A new part's notes over the whole piece and beyond, lyrics, comments,
    // chords at one place, notes at the very key that ends a stretch, and
    // notes of the parts there, in the order an import registers them.
    QList<MelokuScorePtr> additions;
    for (qint64 position = 0; position < 400; position += 2) {
        additions.append(note(d, 6, position, 1 + position % 3));
        if (position % 10 == 0) additions.append(note(d, rng.bounded(3), position, 2));
        if (position % 26 == 0) additions.append(lyric(rng.bounded(2), position));
        if (position % 34 == 0) additions.append(comment(6, position));
    }
    for (int i = 0; i < 12; ++i) additions.append(note(d, 6, 96, rng.bounded(1, 6)));
    for (qsizetype i = 1; i < start.size(); ++i) {
        if (byKey(start[i], start[i - 1]) || i + 1 == start.size()) {
            const MelokuScorePtr& last = start[i == start.size() - 1 ? i : i - 1];
            additions.append(note(d, last->ch, last->position, 2));
        }
    }
    additions.append(additions[7]);  // the same object twice
    {
        const MelokuEditScope scope(repo, MelokuEditScope::Snapshots::once);
        for (const MelokuScorePtr& e : additions) repo.scoreAddRegister(e);
        repo.scoreEditExecute();
    }
    const QList<MelokuScorePtr> batched = d.scoreList;

    MelokuRepository fresh;
    writable(fresh.getData().scoreList) = start;
    fresh.touchAllScores();
    for (const MelokuScorePtr& e : additions) fresh.addScore(e);
    ASSERT_EQ(batched, fresh.getData().scoreList);
    MelokuRepository walked;
    writable(walked.getData().scoreList) = batched;
    EXPECT_EQ(repo.scoreLyricsTail(), walked.scoreLyricsTail());
    EXPECT_EQ(repo.scoresInOrder(), walked.scoresInOrder());

    repo.undo();
    EXPECT_EQ(QList<MelokuScorePtr>(d.scoreList).size(), start.size());
    for (qsizetype i = 0; i < start.size(); ++i)
        EXPECT_EQ(*d.scoreList.at(i), *start[i]) << "event " << i;
}

INSTANTIATE_TEST_SUITE_P(MelokuRepositoryTest, BatchOnListShapeTest,
                         ::testing::Values(ShapeCase{"ordered", ListShape::ordered},
                                           ShapeCase{"lyricsTail", ListShape::lyricsTail},
                                           ShapeCase{"tailWithNotes", ListShape::tailWithNotes},
                                           ShapeCase{"shuffled", ListShape::shuffled}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many events at one position and part (a chord of thousands of notes from
// an import, say) go in by the same rule as one at a time: compared with
// addScore per event on the same list, and the plain chord read directly.
struct ChordCase {
    const char* name;
    bool fileOrder;    // the list as a file leaves it: its lyrics at the end
    qint64 position;   // of the chord (the piece's notes fill 0 .. 88)
    bool mixed;        // keyless notes and comments among the notes
    bool runUnsorted;  // the notes there already are out of key order
};

void PrintTo(const ChordCase& c, std::ostream* os) {
    *os << c.name;
}

class ChordBatchTest : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordBatchTest, EntersAsOneAtATimeWould) {
    const ChordCase& c = GetParam();
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    constexpr qint64 koto = 3;
    QRandomGenerator rng(quint32(c.position) + (c.mixed ? 1 : 0));
    for (qint64 position = 0; position <= 88; position += 8) {
        for (qint64 ch = 0; ch < 7; ++ch) repo.addScore(note(d, ch, position, 1 + position % 5));
        repo.addScore(lyric(0, position));
    }
    if (c.runUnsorted) {
        repo.addScore(note(d, koto, c.position, 9));
        const MelokuScorePtr low = note(d, koto, c.position, 2);
        repo.addScore(low);
        // now in front of a lower key
        repo.edit(low, [](MelokuScore& s) { s.kotoList.first().value = 11; });
    }
    if (c.fileOrder) {
        QList<MelokuScorePtr> others, lyrics;
        for (const auto& e : d.scoreList) (e->kind == 5 ? lyrics : others).append(e);
        writable(d.scoreList) = others + lyrics;
        repo.touchAllScores();
    }
    const QList<MelokuScorePtr> start = d.scoreList;
    QList<MelokuScorePtr> chord;
    for (int i = 0; i < 3000; ++i) {
        MelokuNewScorePtr e = note(d, koto, c.position, rng.bounded(1, 14));
        if (c.mixed && rng.bounded(10) == 0) e->kotoList.clear();
        if (c.mixed && rng.bounded(40) == 0) e = comment(koto, c.position);
        chord.append(e);
    }
    repo.addScores(chord);
    const QList<MelokuScorePtr> batched = d.scoreList;
    ASSERT_EQ(batched.size(), start.size() + chord.size());

    writable(d.scoreList) = start;
    repo.touchAllScores();
    for (const auto& e : chord) repo.addScore(e);
    EXPECT_TRUE(batched == d.scoreList);

    if (!c.mixed && !c.runUnsorted) {
        // A plain chord: by rising key, equal keys the later added first.
        QList<MelokuScorePtr> mine;
        for (const auto& e : batched)
            if (e->ch == koto && e->position == c.position && e->kind == 0) mine.append(e);
        ASSERT_EQ(mine.size(), chord.size() + (c.position <= 88 ? 1 : 0));
        for (qsizetype i = 1; i < mine.size(); ++i) {
            const qint64 a = mine[i - 1]->kotoList.first().value;
            const qint64 b = mine[i]->kotoList.first().value;
            ASSERT_LE(a, b) << "at " << i;
            if (a == b && chord.contains(mine[i]) && chord.contains(mine[i - 1])) {
                ASSERT_GT(chord.indexOf(mine[i - 1]), chord.indexOf(mine[i])) << "at " << i;
            }
        }
    }
}

const ChordCase chordCases[] = {
    {"PlainChordInAnOrderedList", false, 40, false, false},
    {"MixedChordInAnOrderedList", false, 40, true, false},
    {"MixedChordBeforeTheLyricsOfAFile", true, 40, true, false},
    {"PlainChordBeforeTheLyricsOfAFile", true, 48, false, false},
    {"ChordAtTheLastPositionOfAFile", true, 88, false, false},
    {"ChordBehindTheLastPositionOfAFile", true, 200, true, false},
    {"ChordOnNotesOutOfKeyOrder", false, 40, false, true},
};

INSTANTIATE_TEST_SUITE_P(Chords, ChordBatchTest, ::testing::ValuesIn(chordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Last used position --------------------------------------------------------

struct LastPosCase {
    const char* name;
    std::vector<qint64> eventPositions;              // in list order
    std::vector<std::pair<qint64, qint64>> repeats;  // position, length
    qint64 expected;
};

void PrintTo(const LastPosCase& c, std::ostream* os) {
    *os << c.name;
}

class LastPosTest : public ::testing::TestWithParam<LastPosCase> {};

const LastPosCase lastPosCases[] = {
    {"Empty", {}, {}, 0},
    {"LastEventStartNotItsEnd", {0, 100}, {}, 100},
    {"RepeatEndsLater", {0, 100}, {{96, 64}}, 160},
    {"RepeatEndsEarlier", {0, 100}, {{32, 64}}, 100},
    {"OnlyARepeat", {}, {{32, 64}}, 96},
    {"OnlyTheLastRepeatCounts", {0}, {{0, 500}, {32, 64}}, 96},
    // A file keeps its lyric events at the end: the largest position counts,
    // not the last one in the list.
    {"LargestPositionNotLastInList", {300, 0, 8}, {}, 300},
};

TEST_P(LastPosTest, Computes) {
    const LastPosCase& c = GetParam();
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    for (qint64 p : c.eventPositions) writable(d.scoreList).append(lyric(0, p));
    for (auto [p, l] : c.repeats) {
        d.repeatList.append(std::make_shared<MelokuRepeat>(
            MelokuRepeat{.position = p, .length = l, .count = 2, .mark = 0}));
    }
    EXPECT_EQ(repo.getScoreLastPos(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastPosTest, ::testing::ValuesIn(lastPosCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The last position and the insertion place stay right through every kind of
// change: the repository's own operations, a touched change in place, events
// appended straight to the list (as the document reader does) and undo.
TEST(MelokuRepositoryTest, LastPositionAndPlacesFollowEveryChange) {
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    QRandomGenerator rng(45);
    const auto largest = [&] {
        qint64 last = 0;
        for (const MelokuScorePtr& e : d.scoreList) last = std::max(last, e->position);
        return last;
    };
    for (int step = 0; step < 600; ++step) {
        const auto any = [&] { return d.scoreList[rng.bounded(d.scoreList.size())]; };
        switch (d.scoreList.isEmpty() ? 0 : rng.bounded(8)) {
            case 0:  // at the end, mostly, as when writing a piece from its start
            case 1: {
                const qint64 at = rng.bounded(4) == 0 ? rng.bounded(64) * 4 : largest() + 4;
                const MelokuScorePtr e = note(d, rng.bounded(7), at, rng.bounded(1, 4));
                QList<MelokuScorePtr> expected = d.scoreList;
                const qsizetype place = literalPlace(expected, e, d);
                repo.addScore(e);
                expected.insert(place, e);
                ASSERT_EQ(d.scoreList, expected) << "step " << step;
                break;
            }
            case 2:  // removed by a batch
                repo.scoreDeleteRegister(any());
                repo.scoreEditExecute();
                break;
            case 3: {  // moved in place on the canvas, then put back
                const MelokuScorePtr e = any();
                repo.edit(e, [&](MelokuScore& s) { s.position = rng.bounded(80) * 4; });
                repo.scoreReplace(e);
                break;
            }
            case 4:  // time inserted
                repo.scoreShift(rng.bounded(64) * 4, 8);
                break;
            case 5:  // a lyric appended at the end of the list, as a file keeps it
                writable(d.scoreList).append(lyric(rng.bounded(3), rng.bounded(64) * 4));
                break;
            case 6:
                repo.saveHistory();
                break;
            case 7:
                repo.undo();
                break;
        }
        ASSERT_EQ(repo.getScoreLastPos(), largest()) << "step " << step;
    }
}

// A document read from a file keeps its lyrics behind every other event. The
// repository keeps knowing that form (the rest in order, then the lyrics in
// order) through its own operations, so that an edit of a long piece need not
// walk the list; whatever it keeps is what a walk of the list finds.
TEST(MelokuRepositoryTest, TheLyricsTailOfAFileIsKeptThroughEdits) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const auto byKey = [](const MelokuScorePtr& a, const MelokuScorePtr& b) {
        return std::pair(a->position, a->ch) < std::pair(b->position, b->ch);
    };
    QRandomGenerator rng(7);
    QList<MelokuScorePtr> notes, lyrics;
    // The edits stay before the piece's last note: a note at or after it
    // goes behind the lyrics by the rule, which ends the form (below).
    const MelokuScorePtr lastNote = note(d, 6, 240);
    notes.append(lastNote);
    for (int i = 0; i < 120; ++i) notes.append(note(d, rng.bounded(7), rng.bounded(60) * 4));
    for (int i = 0; i < 40; ++i) lyrics.append(lyric(rng.bounded(2), rng.bounded(62) * 4));
    std::stable_sort(notes.begin(), notes.end(), byKey);
    std::stable_sort(lyrics.begin(), lyrics.end(), byKey);
    writable(d.scoreList) = notes + lyrics;
    repo.touchAllScores();
    ASSERT_EQ(repo.scoreLyricsTail(), std::optional<qsizetype>(notes.size()));
    const auto largest = [&] {
        qint64 last = 0;
        for (const MelokuScorePtr& e : d.scoreList) last = std::max(last, e->position);
        return last;
    };
    int keptTails = 0;
    for (int step = 0; step < 500; ++step) {
        const auto any = [&] {
            MelokuScorePtr e;
            while (!e || e == lastNote) e = d.scoreList[rng.bounded(d.scoreList.size())];
            return e;
        };
        switch (rng.bounded(6)) {
            case 0:  // a note, a comment or a lyric anywhere among the lyrics' ticks
            case 1:
            case 2: {
                const qint64 at = rng.bounded(60) * 4;
                const int what = rng.bounded(6);
                const MelokuScorePtr e = what == 0   ? comment(rng.bounded(7), at)
                                         : what == 1 ? lyric(rng.bounded(2), at)
                                                     : note(d, rng.bounded(7), at);
                QList<MelokuScorePtr> expected = d.scoreList;
                expected.insert(literalPlace(expected, e, d), e);
                repo.addScore(e);
                ASSERT_EQ(d.scoreList, expected) << "step " << step;
                break;
            }
            case 3: {  // one or two deleted
                const MelokuScorePtr a = any();
                const MelokuScorePtr b = any();
                QList<MelokuScorePtr> expected = d.scoreList;
                expected.removeAt(expected.lastIndexOf(a));
                if (b != a) expected.removeAt(expected.lastIndexOf(b));
                repo.scoreDeleteRegister(a);
                if (b != a) repo.scoreDeleteRegister(b);
                repo.scoreEditExecute(MelokuRepository::History::skip);
                ASSERT_EQ(d.scoreList, expected) << "step " << step;
                break;
            }
            case 4: {  // out of the list, moved unheard of, back in: one batch
                const MelokuScorePtr e = any();
                repo.scoreDeleteRegister(e);
                writable(e).position = rng.bounded(60) * 4;
                repo.scoreAddRegister(e);
                repo.scoreEditExecute(MelokuRepository::History::skip);
                ASSERT_EQ(d.scoreList.list().count(e), 1) << "step " << step;
                break;
            }
            case 5: {  // moved in place, then put back
                const MelokuScorePtr e = any();
                repo.edit(e, [&](MelokuScore& s) { s.position = rng.bounded(60) * 4; });
                repo.scoreReplace(e);
                ASSERT_EQ(d.scoreList.list().count(e), 1) << "step " << step;
                break;
            }
        }
        // What the repository kept is what a walk of the list finds.
        MelokuRepository fresh;
        writable(fresh.getData().scoreList) = d.scoreList;
        const std::optional<qsizetype> kept = repo.scoreLyricsTail();
        ASSERT_EQ(kept, fresh.scoreLyricsTail()) << "step " << step;
        ASSERT_EQ(repo.scoresInOrder(), fresh.scoresInOrder()) << "step " << step;
        ASSERT_EQ(repo.getScoreLastPos(), largest()) << "step " << step;
        if (kept && *kept < d.scoreList.size()) ++keptTails;
    }
    EXPECT_EQ(keptTails, 500);
    const MelokuScorePtr last = note(d, 0, largest() + 4);
    repo.addScore(last);
    EXPECT_EQ(d.scoreList.last(), last);
    EXPECT_EQ(repo.scoreLyricsTail(), std::nullopt);
    EXPECT_EQ(repo.getScoreLastPos(), last->position);
}

// ---- Fingering overlay -----------------------------------------------------------

TEST(MelokuRepositoryTest, FingeringOverlayMarksAndUnmarksAndToggles) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    MelokuBoolNotifier notifier;
    d.fingeringNotifier = &notifier;
    QSignalSpy toggles(&notifier, &MelokuBoolNotifier::valueChanged);

    repo.drawFingerNote(5, 1);
    repo.drawFingerNote(5, 2);
    repo.deleteFingering(5);
    ASSERT_EQ(d.fingerNoteList.size(), 1);
    EXPECT_EQ(d.fingerNoteList[0], (NoteSet{.value = 5, .attr = 2, .extra = 0}));
    EXPECT_EQ(toggles.size(), 3);

    repo.deleteFingering(9);  // not marked: only the notifier toggles
    EXPECT_EQ(d.fingerNoteList.size(), 1);
    EXPECT_EQ(toggles.size(), 4);
    EXPECT_EQ(d.historyList.size(), 1);
}

TEST(MelokuRepositoryTest, FingeringOverlayWorksWithoutNotifier) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    {
        MelokuBoolNotifier gone;
        d.fingeringNotifier = &gone;
    }
    repo.drawFingerNote(3, 0);
    EXPECT_EQ(d.fingerNoteList.size(), 1);
    repo.deleteFingering(3);
    EXPECT_TRUE(d.fingerNoteList.isEmpty());
}

// ---- Parts ------------------------------------------------------------------------

MelokuChDataPtr part(qint64 inst, qint64 subInst = 0) {
    return std::make_shared<MelokuChData>(
        MelokuChData{.inst = inst, .subInst = subInst, .playInst = 0, .style = 0, .sound = 1});
}

TEST(MelokuRepositoryTest, ChannelAddRenumbersLaterPartsAndPlacesItsTuning) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr n0 = note(d, 0, 0), n1 = note(d, 1, 0), n6 = note(d, 6, 8);
    const MelokuScorePtr l2 = lyric(2, 0);
    for (const auto& e : {n0, n1, n6, l2}) repo.addScore(e);
    repo.changeCh(3);
    const auto oldTunings = d.tuningList;
    const qsizetype snapshots = d.historyList.size();

    const MelokuChDataPtr shinobue = part(1);
    repo.channelAdd(1, shinobue, QStringLiteral("笛"));

    ASSERT_EQ(d.chList.size(), 8);
    ASSERT_EQ(d.chNameList.size(), 8);
    EXPECT_EQ(d.chList[1], shinobue);  // stored, not copied
    EXPECT_EQ(d.chNameList[1], QStringLiteral("笛"));
    EXPECT_EQ(d.chNameList[2], QStringLiteral("パート2　尺八"));
    EXPECT_EQ(n0->ch, 0);
    EXPECT_EQ(n1->ch, 2);
    EXPECT_EQ(n6->ch, 7);
    EXPECT_EQ(l2->ch, 2);  // a lyric line is never renumbered
    ASSERT_EQ(d.tuningList.size(), 8);
    EXPECT_EQ(d.tuningList[0], oldTunings[0]);
    EXPECT_EQ(*d.tuningList[1],
              (MelokuTuning{.ch = 1, .position = 0, .tuning = 7, .key = 0, .customList = {}}));
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(d.tuningList[i], oldTunings[i - 1]);
        EXPECT_EQ(d.tuningList[i]->ch, i);
    }
    EXPECT_EQ(d.historyList.size(), snapshots + 1);
    EXPECT_EQ(d.ch, 3);  // the index stays, so it now names the former part 2
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(1, 0, 0, 7));
}

TEST(MelokuRepositoryTest, ChannelAddAtEndRenumbersNothing) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr n6 = note(d, 6, 0);
    repo.addScore(n6);
    repo.channelAdd(7, part(13), QStringLiteral("staff"));
    EXPECT_EQ(n6->ch, 6);
    ASSERT_EQ(d.tuningList.size(), 8);
    EXPECT_EQ(d.tuningList.last()->ch, 7);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.tuningList[i]->ch, i);
}

TEST(MelokuRepositoryTest, NewPartTuningGoesBeforeLaterPositions) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.tuningAdd(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 0, .position = 128, .tuning = 1, .key = 3, .customList = {}}));
    repo.channelAdd(7, part(9), QStringLiteral("biwa"));
    ASSERT_EQ(d.tuningList.size(), 9);
    EXPECT_EQ(d.tuningList[7]->ch, 7);
    EXPECT_EQ(d.tuningList[7]->position, 0);
    EXPECT_EQ(d.tuningList[8]->position, 128);
}

struct DefaultTuningCase {
    qint64 inst, subInst, tuning, key;
};

void PrintTo(const DefaultTuningCase& c, std::ostream* os) {
    *os << "inst " << c.inst << " sub " << c.subInst;
}

class DefaultTuningTest : public ::testing::TestWithParam<DefaultTuningCase> {};

const DefaultTuningCase defaultTuningCases[] = {
    {0, 0, 7, 0},  {1, 0, 7, 0},  {2, 0, 0, 3},  {3, 0, 0, 5},  {4, 0, 0, 5},
    {5, 0, 0, 0},  {6, 0, 0, 3},  {7, 0, 1, 0},  {8, 0, 0, 0},  {9, 0, 0, 4},
    {10, 0, 0, 0}, {11, 0, 0, 0}, {12, 0, 0, 0}, {13, 0, 0, 0}, {14, 0, 0, 0},
    {15, 2, 0, 3}, {15, 3, 0, 5}, {15, 4, 0, 5}, {15, 0, 0, 0},
};

TEST_P(DefaultTuningTest, NewPartGetsItsKindsTuning) {
    const DefaultTuningCase& c = GetParam();
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.channelAdd(7, part(c.inst, c.subInst), QStringLiteral("new"));
    const MelokuTuningPtr t = d.tuningList[7];
    EXPECT_EQ(*t, (MelokuTuning{
                      .ch = 7, .position = 0, .tuning = c.tuning, .key = c.key, .customList = {}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DefaultTuningTest, ::testing::ValuesIn(defaultTuningCases),
                         [](const auto& info) {
                             return "Inst" + std::to_string(info.param.inst) + "Sub" +
                                    std::to_string(info.param.subInst);
                         });

struct DeleteCase {
    const char* name;
    qint64 current;
    qint64 deleted;
    qint64 expectedCurrent;
    int expectedPart;  // which of the four original parts is current after
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelDeleteTest : public ::testing::TestWithParam<DeleteCase> {};

const DeleteCase deleteCases[] = {
    {"BeforeCurrentMakesFollowingPartCurrent", 2, 1, 2, 3},
    {"CurrentLastPartStepsBack", 3, 3, 2, 2},
    {"AfterCurrentKeepsIt", 0, 2, 0, 0},
};

TEST_P(ChannelDeleteTest, CurrentIndex) {
    const DeleteCase& c = GetParam();
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    for (int i = 0; i < 3; ++i) repo.channelDelete(4);  // four parts 0 to 3
    ASSERT_EQ(d.chList.size(), 4);
    const auto original = d.chList;
    repo.changeCh(c.current);
    d.lastEditCh = 9;

    repo.channelDelete(c.deleted);
    EXPECT_EQ(d.chList.size(), 3);
    EXPECT_EQ(d.ch, c.expectedCurrent);
    EXPECT_EQ(d.chList[d.ch], original[c.expectedPart]);
    EXPECT_EQ(d.lastEditCh, 9);
    const MelokuChData& now = *original[c.expectedPart];
    const MelokuTuningPtr first = Def::firstTuningOf(d.tuningList, d.ch);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(repo.getScaleData(), Def::createScaleData(int(now.inst), int(now.subInst),
                                                        int(now.style), int(first->tuning)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelDeleteTest, ::testing::ValuesIn(deleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MelokuRepositoryTest, ChannelDeleteRemovesItsEventsAndTuningsButNotLyrics) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr n1 = note(d, 1, 0), n2 = note(d, 2, 0), n4 = note(d, 4, 0);
    const MelokuScorePtr c2 = comment(2, 8), l2 = lyric(2, 0), l0 = lyric(0, 8);
    for (const auto& e : {n1, n2, n4, c2, l2, l0}) repo.addScore(e);
    const MelokuTuningPtr t3 = d.tuningList[3];
    const qsizetype snapshots = d.historyList.size();

    repo.channelDelete(2);
    EXPECT_EQ(d.chList.size(), 6);
    EXPECT_EQ(d.chNameList.size(), 6);
    EXPECT_EQ(d.chNameList[2], QStringLiteral("パート4　箏"));
    EXPECT_FALSE(d.scoreList.contains(n2));
    EXPECT_FALSE(d.scoreList.contains(c2));
    EXPECT_TRUE(d.scoreList.contains(l2));
    EXPECT_EQ(l2->ch, 2);
    EXPECT_EQ(l0->ch, 0);
    EXPECT_EQ(n1->ch, 1);
    EXPECT_EQ(n4->ch, 3);
    ASSERT_EQ(d.tuningList.size(), 6);
    EXPECT_EQ(d.tuningList[2], t3);
    EXPECT_EQ(t3->ch, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.tuningList[i]->ch, i);
    EXPECT_EQ(d.historyList.size(), snapshots + 1);

    // The lyric line 0 survives the deletion of part 0 as well.
    repo.channelDelete(0);
    EXPECT_EQ(l0->ch, 0);
    EXPECT_TRUE(d.scoreList.contains(l0));
}

TEST(MelokuRepositoryTest, ChannelDeleteKeepsTheLastPartAndIgnoresMissingIndexes) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.channelDelete(7);
    repo.channelDelete(-1);
    EXPECT_EQ(d.chList.size(), 7);
    for (int i = 0; i < 6; ++i) repo.channelDelete(0);
    ASSERT_EQ(d.chList.size(), 1);
    const qsizetype snapshots = d.historyList.size();
    repo.channelDelete(0);
    EXPECT_EQ(d.chList.size(), 1);
    EXPECT_EQ(d.ch, 0);
    EXPECT_EQ(d.historyList.size(), snapshots + 1);  // one snapshot per call all the same
}

// ---- Markers ------------------------------------------------------------------------

TEST(MelokuRepositoryTest, MarkersGoAfterEqualKeys) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const qsizetype snapshots = d.historyList.size();

    // A tuning change of part 2 at tick 0 goes after all tick-0 changes.
    const auto tuning = std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 2, .position = 0, .tuning = 3, .key = 0, .customList = {}});
    repo.tuningAdd(tuning);
    EXPECT_EQ(d.tuningList.indexOf(tuning), 7);

    const auto beatAt = [](qint64 bar) {
        return std::make_shared<MelokuBeat>(MelokuBeat{.bar = bar, .signature = {3, 4}});
    };
    const auto b4 = beatAt(4), b8 = beatAt(8), newB4 = beatAt(4);
    repo.beatAdd(b8);
    repo.beatAdd(b4);
    repo.beatAdd(newB4);
    EXPECT_EQ(d.beatList.indexOf(b4), 1);
    EXPECT_EQ(d.beatList.indexOf(newB4), 2);
    EXPECT_EQ(d.beatList.indexOf(b8), 3);

    const auto tempoAt = [](qint64 p) {
        return std::make_shared<MelokuTempo>(MelokuTempo{
            .position = p, .kind = 0, .bpm = 90, .bpm2 = 120, .changePoint = 0, .signature = {}});
    };
    const auto t0 = tempoAt(0);
    repo.tempoAdd(t0);
    EXPECT_EQ(d.tempoList.indexOf(t0), 1);

    const auto repeatAt = [](qint64 p) {
        return std::make_shared<MelokuRepeat>(
            MelokuRepeat{.position = p, .length = 32, .count = 2, .mark = 0});
    };
    const auto r64 = repeatAt(64), r0 = repeatAt(0), r64b = repeatAt(64);
    repo.repeatAdd(r64);
    repo.repeatAdd(r0);
    repo.repeatAdd(r64b);
    EXPECT_EQ(d.repeatList, (QList<MelokuRepeatPtr>{r0, r64, r64b}));

    EXPECT_EQ(d.historyList.size(), snapshots + 8);
    EXPECT_EQ(d.ch, 0);
}

TEST(MelokuRepositoryTest, MarkerDeletionComparesIdentity) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const auto r = std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = 0, .length = 32, .count = 2, .mark = 0});
    repo.repeatAdd(r);
    const qsizetype snapshots = d.historyList.size();

    repo.repeatDelete(std::make_shared<MelokuRepeat>(*r));  // equal, not the same
    EXPECT_EQ(d.repeatList.size(), 1);
    EXPECT_EQ(d.historyList.size(), snapshots + 1);

    repo.repeatDelete(r);
    EXPECT_TRUE(d.repeatList.isEmpty());

    const MelokuTempoPtr firstTempo = d.tempoList[0];
    repo.tempoDelete(firstTempo);
    EXPECT_TRUE(d.tempoList.isEmpty());
    const MelokuBeatPtr firstBeat = d.beatList[0];
    repo.beatDelete(firstBeat);
    EXPECT_TRUE(d.beatList.isEmpty());
    const MelokuTuningPtr t = d.tuningList[4];
    repo.tuningDelete(t);
    EXPECT_FALSE(d.tuningList.contains(t));
    EXPECT_EQ(d.tuningList.size(), 6);
    EXPECT_EQ(d.historyList.size(), snapshots + 5);
}

// ---- Finding an event -----------------------------------------------------------

TEST(MelokuRepositoryTest, HoldsScoreFindsTheVeryEventWhereverTheListKeepsIt) {
    // As built by edits (in order), and as read from a file (its lyrics
    // after every other event).
    MelokuRepository built;
    for (qint64 t = 0; t < 64; t += 8) {
        built.addScore(repo_test::note(built.getData(), 3, t, 1 + t / 8));
        built.addScore(repo_test::note(built.getData(), 0, t));
        built.addScore(repo_test::lyric(0, t, QStringLiteral("は")));
    }
    MelokuRepository read;
    QList<MelokuScorePtr> notes;
    QList<MelokuScorePtr> lyrics;
    for (const MelokuScorePtr& e : built.getData().scoreList)
        (e->kind == MelokuScore::kindLyric ? lyrics : notes).append(e->clone());
    writable(read.getData().scoreList) = notes + lyrics;
    read.touchAllScores();
    ASSERT_EQ(read.scoreLyricsTail(), std::optional<qsizetype>(16));
    for (MelokuRepository* repo : {&built, &read}) {
        const QList<MelokuScorePtr> list = repo->getData().scoreList;
        ASSERT_EQ(list.size(), 24);
        for (const MelokuScorePtr& e : list) {
            EXPECT_TRUE(repo->holdsScore(e.get())) << e->kind << " at " << e->position;
            // An equal event is not the one.
            EXPECT_FALSE(repo->holdsScore(e->clone().get()));
        }
        // Changed in place without the list being told: no longer where its
        // position puts it, and still found.
        MelokuScore& moved = writable(list[3]);
        moved.position = 1000;
        EXPECT_TRUE(repo->holdsScore(&moved));
        // Gone from the list.
        const MelokuScorePtr lyric = *std::find_if(list.crbegin(), list.crend(), [](const auto& e) {
            return e->kind == MelokuScore::kindLyric;
        });
        repo->scoreDeleteRegister(lyric);
        repo->scoreEditExecute();
        EXPECT_FALSE(repo->holdsScore(lyric.get()));
        EXPECT_FALSE(repo->holdsScore(nullptr));
    }
}

}  // namespace
