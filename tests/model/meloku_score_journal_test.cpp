// The record of changed events that lets a view redraw only what an edit
// reached: what the repository's operations note, and when a reader is told
// that everything changed.

#include "model/repository/meloku_score_journal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "meloku_repository_test_util.h"
#include "model/repository/meloku_repository.h"

using namespace repo_test;

namespace {

std::vector<const MelokuScore*> changedSince(const MelokuRepository& repo, quint64 since,
                                             bool* known = nullptr) {
    std::vector<MelokuScorePtr> out;
    const bool ok = repo.scoreJournal().since(since, out);
    if (known) *known = ok;
    std::vector<const MelokuScore*> raw;
    for (const auto& e : out) raw.push_back(e.get());
    return raw;
}

TEST(MelokuScoreJournal, TheOperationsNoteWhatTheyAddRemoveAndMove) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const quint64 start = repo.scoreJournal().serial();
    const MelokuScorePtr a = note(d, 0, 8);
    repo.addScore(a);
    bool known = false;
    EXPECT_EQ(changedSince(repo, start, &known), std::vector<const MelokuScore*>{a.get()});
    EXPECT_TRUE(known);

    const quint64 afterAdd = repo.scoreJournal().serial();
    // A drag: the note is registered for removal, moved, then added again.
    repo.scoreDeleteRegister(a);
    repo.edit(a, [](MelokuScore& s) { s.position = 40; });
    repo.scoreAddRegister(a);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    const auto seen = changedSince(repo, afterAdd, &known);
    ASSERT_TRUE(known);
    EXPECT_FALSE(seen.empty());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](auto* e) { return e == a.get(); }));

    // A removed event stays readable through the record.
    const quint64 beforeDelete = repo.scoreJournal().serial();
    const MelokuScore* gone = a.get();
    repo.scoreDeleteRegister(a);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    std::vector<MelokuScorePtr> out;
    ASSERT_TRUE(repo.scoreJournal().since(beforeDelete, out));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().get(), gone);
    EXPECT_EQ(out.front()->position, 40);

    // Touching by the shared event is noted; a reader up to date sees nothing.
    const quint64 now = repo.scoreJournal().serial();
    EXPECT_TRUE(changedSince(repo, now, &known).empty());
    EXPECT_TRUE(known);
    const MelokuScorePtr b = note(d, 0, 16);
    repo.addScore(b);
    const quint64 beforeTouch = repo.scoreJournal().serial();
    repo.touchScore(b);
    EXPECT_EQ(changedSince(repo, beforeTouch), std::vector<const MelokuScore*>{b.get()});
}

TEST(MelokuScoreJournal, RewritesAndPlainTouchesTellEverythingChanged) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr a = note(d, 0, 8);
    repo.addScore(a);
    bool known = true;

    quint64 at = repo.scoreJournal().serial();
    repo.touchScore(a.get());  // the record cannot keep a plain pointer's event
    changedSince(repo, at, &known);
    EXPECT_FALSE(known);

    at = repo.scoreJournal().serial();
    repo.touchAllScores();
    changedSince(repo, at, &known);
    EXPECT_FALSE(known);

    repo.saveHistory();
    repo.tuningAdd(
        std::make_shared<MelokuTuning>(MelokuTuning{.ch = 0, .position = 16, .tuning = 1}));
    repo.addScore(note(d, 0, 24));
    repo.saveHistory();
    at = repo.scoreJournal().serial();
    repo.undo();
    changedSince(repo, at, &known);
    EXPECT_FALSE(known) << "an undo of a part's tuning puts new events in place of all";
}

TEST(MelokuScoreJournal, AnUndoOfAMarkerWithEventsNotesOnlyTheEvents) {
    // Repeats, tempos and time signatures come back with the events, which
    // the views follow as they follow an edit.
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    repo.addScore(note(d, 0, 8));
    repo.saveHistory();
    const qsizetype beats = d.beatList.size();
    repo.beatAdd(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 2, .signature = {3, 4}}));
    const MelokuScorePtr added = note(d, 0, 24);
    repo.addScore(added);
    repo.saveHistory();
    const quint64 at = repo.scoreJournal().serial();
    repo.undo();
    bool known = false;
    EXPECT_EQ(changedSince(repo, at, &known), std::vector<const MelokuScore*>{added.get()});
    EXPECT_TRUE(known);
    EXPECT_TRUE(repo.lastUndo().markers);
    EXPECT_EQ(d.beatList.size(), beats);
}

TEST(MelokuScoreJournal, AnUndoOfEventsAloneNotesWhatItTookOutAndPutBack) {
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const MelokuScorePtr a = note(d, 0, 8);
    repo.addScore(a);
    repo.saveHistory();
    const MelokuScorePtr b = note(d, 0, 24);
    repo.addScore(b);
    repo.scoreDeleteRegister(a);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    repo.saveHistory();
    const quint64 at = repo.scoreJournal().serial();
    repo.undo();
    bool known = false;
    const std::vector<const MelokuScore*> changed = changedSince(repo, at, &known);
    ASSERT_TRUE(known);
    ASSERT_EQ(d.scoreList.size(), 1);
    const MelokuScore* back = d.scoreList.first().get();
    EXPECT_NE(back, a.get()) << "what undo puts back is a new event";
    EXPECT_EQ(changed, (std::vector<const MelokuScore*>{b.get(), back}));
}

TEST(MelokuScoreJournal, AReaderTooFarBehindIsToldEverythingChanged) {
    MelokuScoreJournal journal;
    const quint64 start = journal.serial();
    auto e = std::make_shared<MelokuScore>();
    for (int i = 0; i < 600; ++i) journal.note(e);
    std::vector<MelokuScorePtr> out;
    EXPECT_FALSE(journal.since(start, out));
    EXPECT_TRUE(journal.since(journal.serial() - 10, out));
    EXPECT_EQ(out.size(), 10u);
    EXPECT_FALSE(journal.since(journal.serial() + 1, out)) << "a serial it never gave";
    EXPECT_FALSE(journal.since(0, out));

    // Past the entries it lists it still tells where the events stood, up
    // to a point: a reader behind tens of thousands of notes records anew.
    MelokuScoreJournal::Unlisted unlisted;
    EXPECT_TRUE(journal.since(start, out, unlisted));
    for (int i = 0; i < 40'000; ++i) journal.note(e);
    EXPECT_FALSE(journal.since(start, out, unlisted));
    EXPECT_FALSE(journal.since(0, out, unlisted));
    EXPECT_FALSE(journal.since(journal.serial() + 1, out, unlisted));
    EXPECT_TRUE(journal.since(journal.serial() - 20'000, out, unlisted));
    journal.noteAll();
    EXPECT_FALSE(journal.since(journal.serial() - 1, out, unlisted)) << "everything changed";
    EXPECT_TRUE(journal.since(journal.serial(), out, unlisted));
    EXPECT_TRUE(out.empty() && unlisted.empty());
}

TEST(MelokuScoreJournal, PastTheListTheStretchesWhereEventsStoodBeforeAndAfterTheirChanges) {
    MelokuScoreJournal journal;
    using Span = MelokuScoreJournal::TickSpan;
    const auto event = [](qint64 ch, qint64 position, qint64 kind = MelokuScore::kindNote) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = position;
        e->kind = kind;
        return e;
    };
    const quint64 start = journal.serial();
    // Noted, then moved in place and to another part: the first entry drops
    // out of the list with both of its places.
    const auto moved = event(2, 16);
    journal.note(moved);
    const_cast<MelokuScore&>(*moved).position = 9000;
    const_cast<MelokuScore&>(*moved).ch = 3;
    journal.note(event(2, 40, MelokuScore::kindLyric));
    for (int i = 0; i < 100; ++i) journal.note(event(0, 800 + 8 * i));
    // The latest hundreds are listed, elsewhere.
    std::vector<MelokuScorePtr> listed;
    for (int i = 0; i < 600; ++i) {
        listed.push_back(event(1, 20'000 + i));
        journal.note(listed.back());
    }
    std::vector<MelokuScorePtr> out;
    EXPECT_FALSE(journal.since(start, out)) << "more than it lists";
    MelokuScoreJournal::Unlisted unlisted;
    ASSERT_TRUE(journal.since(start, out, unlisted));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), listed.back());
    // Every event noted is listed or lies in a stretch of its part.
    const qsizetype listedFrom = qsizetype(listed.size() - out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), listed.begin() + listedFrom));
    EXPECT_EQ(unlisted.parts.at(0), (Span{800, 800 + 8 * 99}));
    EXPECT_EQ(unlisted.parts.at(2), (Span{16, 16}));
    EXPECT_EQ(unlisted.parts.at(3), (Span{9000, 9000}));
    EXPECT_EQ(unlisted.lyrics, (Span{40, 40}));
    EXPECT_EQ(unlisted.parts.at(1), (Span{20'000, 20'000 + listedFrom - 1}));
    // A reader that is listed everything it missed is told no stretch.
    ASSERT_TRUE(journal.since(journal.serial() - 5, out, unlisted));
    EXPECT_EQ(out.size(), 5u);
    EXPECT_TRUE(unlisted.empty());
}

TEST(MelokuScoreJournal, APasteOfHundredsAndItsUndoAreToldByStretch) {
    // More events than the history looks up one by one, and than the record
    // lists: the record still tells where they went, not that anything may
    // have changed.
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    QList<MelokuScorePtr> piece;
    for (qint64 t = 0; t < 4000; t += 8) piece.append(note(d, 0, t));
    repo.addScores(piece);
    repo.saveHistory();
    QList<MelokuScorePtr> paste;
    for (qint64 t = 8000; t < 8000 + 8 * 600; t += 8) paste.append(note(d, 0, t, 2));
    const quint64 before = repo.scoreJournal().serial();
    repo.addScores(paste);
    repo.saveHistory();
    std::vector<MelokuScorePtr> out;
    MelokuScoreJournal::Unlisted unlisted;
    ASSERT_TRUE(repo.scoreJournal().since(before, out, unlisted));
    ASSERT_TRUE(unlisted.parts.contains(0));
    EXPECT_EQ(unlisted.parts.at(0).first, 8000);
    EXPECT_LE(unlisted.parts.at(0).last, 8000 + 8 * 599);
    EXPECT_EQ(out.back().get(), paste.back().get());

    const quint64 beforeUndo = repo.scoreJournal().serial();
    repo.undo();
    EXPECT_FALSE(repo.lastUndo().whole);
    EXPECT_EQ(d.scoreList.size(), piece.size());
    ASSERT_TRUE(repo.scoreJournal().since(beforeUndo, out, unlisted));
    ASSERT_TRUE(unlisted.parts.contains(0));
    EXPECT_GE(unlisted.parts.at(0).first, 8000);
    EXPECT_LE(unlisted.parts.at(0).last, 8000 + 8 * 599);
}

}  // namespace
