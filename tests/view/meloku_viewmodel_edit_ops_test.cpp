/*
 * Exercises copy, cut, paste, delete and the menu edits on a score, first against a bare
 * repository and later through a real page with mouse and keys. The edits take their input from
 * shared state in MelokuData: the selected boxes, the selected column, row and range, and the
 * current part. Results are read from the event and marker lists, the history list and the
 * recorded notices. Some edits record only one of the two states an undo needs, so their caller
 * has to save the other. On the page, the canvas refills later, so a test waits for it before
 * going on.
 */
#include "view/canvas/meloku_viewmodel_edit_ops.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "support/waits.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_view_title_bar.h"
#include "view/main/my_home_page.h"

namespace {

// Parts of the start-up document.
constexpr qint64 kShamisenPart = 0;
// These numbers are indexes into data.chList, as changeCh takes them, and not values of a part's
// inst field. They hold only as long as the start-up document keeps its order of parts.
constexpr qint64 kShakuhachiPart = 1;
constexpr qint64 kKotoPart = 3;
constexpr qint64 kKoto17Part = 4;

// Bars count from zero, and the tick where a signature starts follows from the signatures before
// it: after four bars of 4/4 at 32 ticks each, bar 4 starts at tick 128.
MelokuBeatPtr beat(qint64 bar, qint64 num, qint64 den) {
    return std::make_shared<MelokuBeat>(MelokuBeat{.bar = bar, .signature = {num, den}});
}

// A tempo is placed by tick and not by bar, so it can stand anywhere within a bar.
MelokuTempoPtr tempo(qint64 pos, qint64 bpm) {
    return std::make_shared<MelokuTempo>(MelokuTempo{.position = pos,
                                                     .kind = MelokuTempo::kindNormal,
                                                     .bpm = bpm,
                                                     .bpm2 = bpm,
                                                     .changePoint = 0,
                                                     .signature = {4, 4}});
}

// The part a tuning belongs to is told by ch alone, so the changes of several parts can stand
// mixed in one list.
MelokuTuningPtr tuning(qint64 ch, qint64 pos) {
    return std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = ch, .position = pos, .tuning = 0, .key = 0, .customList = {}});
}

// Runs the edit model without a page or canvas. Tests put notes into the repository, make boxes
// for them by hand, select those and call the edit. Unless a test builds a canvas itself, an event
// pasted here gets no box.
class EditOps : public ::testing::Test {
  protected:
    // The first palette row of the current part that writes a sounding note.
    qint64 noteRow() const {
        // kindList and valueList are parallel, one entry for each palette row. A note row with a
        // negative value is passed over because it does not sound.
        const MelokuScale& s = repo.getScaleData();
        for (int r = 0; r < s.count; ++r)
            if (s.kindList.value(r) == MelokuScore::kindNote && s.valueList.value(r) >= 0) return r;
        // ADD_FAILURE marks the test as failed but lets it run on. The ASSERT macros return
        // without a value, so they cannot be used in a function that returns one.
        ADD_FAILURE() << "no note row";
        return 0;
    }
    qint64 rowOfKind(qint64 kind) const {
        const MelokuScale& s = repo.getScaleData();
        for (int r = 0; r < s.count; ++r)
            if (s.kindList.value(r) == kind) return r;
        ADD_FAILURE() << "no row of kind " << kind;
        return 0;
    }

    // A note of the current part at `pos` (a multiple of 8), 8 ticks long.
    MelokuScorePtr note(qint64 pos, qint64 pieces = 1) {
        // The length is shared state and stays at 8 after the call, so later edits in the same
        // test work on the grid of 8 ticks too.
        data.currentLength = 8;
        MelokuScorePtr e = vm.scoreGenerate(pos, noteRow(), pieces);
        EXPECT_TRUE(e);
        return e;
    }
    QList<MelokuRectTracker*> boxesOf(const MelokuScorePtr& e) {
        // An event gets one box for each of its pieces, so a triplet gives three. boxScene takes
        // ownership of them, and calling this twice for one event makes a second set.
        const QList<MelokuRectTracker*> made = vm.addTracker(vm, e);
        for (MelokuRectTracker* b : made) boxScene.addItem(b);
        return made;
    }
    // Boxes for the events, every first piece selected.
    void select(const QList<MelokuScorePtr>& events) {
        // The boxes are selected in the order of the list, and a cut keeps that order in the
        // clipboard.
        for (const MelokuScorePtr& e : events) vm.addSelectedTracker(boxesOf(e).value(0));
    }
    QList<qint64> positions(qint64 ch) const {
        QList<qint64> out;
        for (const MelokuScorePtr& e : data.scoreList)
            if (e->ch == ch && e->kind != MelokuScore::kindLyric) out.append(e->position);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Tests compare this with a count taken just before the edit, so the snapshots from setting up
    // do not matter.
    qsizetype snapshots() const { return data.historyList.size(); }
    QStringList noticeTexts() const {
        QStringList out;
        for (const auto& n : notices.notices) out << n.text;
        return out;
    }

    // Declared first, so it exists before the repository and the view model and outlives both.
    RecordingNoticeService notices;
    MelokuRepository repo;
    MelokuData& data = repo.getData();
    MelokuViewModelEdit vm{repo};
    // Declared last, so it is destroyed first and deletes its boxes while the repository and the
    // view model still exist.
    QGraphicsScene boxScene;
};

// ---------------------------------------------------------------- clipboard

TEST_F(EditOps, CopyStoresFromZeroAndPasteLandsAtTheColumn) {
    select({note(40), note(48), note(64)});
    const qsizetype before = snapshots();
    vm.onEditCopy(true);

    // Positions are stored relative to the earliest copied event: 40, 48 and 64 less 40 give 0, 8
    // and 24. Pasting adds the selected column, so 100 gives 100, 108 and 124.
    QList<qint64> clip;
    for (const auto& c : data.copyScoreList) clip << c->position;
    EXPECT_EQ(clip, (QList<qint64>{0, 8, 24}));
    ASSERT_TRUE(data.copyChData);
    EXPECT_EQ(data.copyChData->inst, data.chList.at(kShamisenPart)->inst);
    EXPECT_NE(data.copyChData.get(), data.chList.at(kShamisenPart).get()) << "a copy of the part";
    EXPECT_EQ(data.selectedTrackerList.size(), 3) << "copy keeps the selection";
    EXPECT_EQ(snapshots(), before) << "copy records no snapshot";
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("コピーしました")});
    EXPECT_EQ(notices.notices.last().seconds, 2);
    for (const auto& c : data.copyScoreList)
        EXPECT_FALSE(data.scoreList.contains(c)) << "the clipboard holds copies";

    data.selectedPos = 100;
    vm.onEditPaste();
    EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{40, 48, 64, 100, 108, 124}));
    EXPECT_EQ(snapshots(), before + 1) << "paste records one snapshot, after";
    EXPECT_EQ(noticeTexts().last(), QStringLiteral("貼り付けました"));
    EXPECT_FALSE(data.selectedPos.has_value()) << "paste clears the column";
    EXPECT_TRUE(data.selectedTrackerList.isEmpty());
    EXPECT_EQ(data.copyScoreList.size(), 3) << "the clipboard stays for another paste";

    // Pasting again elsewhere gives fresh events; undo takes back one paste.
    data.selectedPos = 200;
    vm.onEditPaste();
    // Three original notes, three from the first paste and three at 200, 208 and 224.
    EXPECT_EQ(positions(kShamisenPart).size(), 9);
    // Each paste leaves a snapshot of its result, so one undo lands on the state recorded after
    // the first paste.
    repo.undo();
    EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{40, 48, 64, 100, 108, 124}));
}

TEST_F(EditOps, PasteGoesIntoTheCurrentPartOnlyForTheSameInstrument) {
    repo.changeCh(kShakuhachiPart);
    select({note(0)});
    vm.onEditCopy(true);
    // Drops the notice of the copy, so that the refusal can be checked as the only one.
    notices.notices.clear();
    const qsizetype before = snapshots();

    repo.changeCh(kKotoPart);
    data.selectedPos = 32;
    vm.onEditPaste();
    EXPECT_TRUE(positions(kKotoPart).isEmpty());
    EXPECT_EQ(snapshots(), before);
    EXPECT_EQ(noticeTexts(),
              QStringList{QStringLiteral("楽器の異なるパートには貼り付けできません")})
        << "the refusal says why";
    notices.notices.clear();
    EXPECT_EQ(data.selectedPos, std::optional<qint64>(32)) << "nothing at all changes";

    // A clone of the shakuhachi part has the same instrument but another index, which shows that
    // the instrument decides and not the part copied from.
    repo.channelAdd(data.chList.size(), data.chList.at(kShakuhachiPart)->clone(),
                    QStringLiteral("尺八2"));
    const qint64 second = data.chList.size() - 1;
    repo.changeCh(second);
    data.selectedPos = 32;
    vm.onEditPaste();
    EXPECT_EQ(positions(second), QList<qint64>{32});
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("貼り付けました")});
}

TEST_F(EditOps, PastedLyricKeepsItsLine) {
    data.currentLength = 8;
    MelokuScorePtr lyric = vm.scoreGenerate(16, rowOfKind(MelokuScore::kindLyric), 1);
    ASSERT_TRUE(lyric);
    // For a lyric, ch is its line. A pasted note takes the current part as its ch, but a lyric has
    // to keep the line it came from.
    const qint64 line = lyric->ch;
    select({lyric});
    vm.onEditCopy(true);
    data.selectedPos = 80;
    vm.onEditPaste();
    int found = 0;
    for (const auto& e : data.scoreList)
        if (e->kind == MelokuScore::kindLyric && e->position == 80) {
            EXPECT_EQ(e->ch, line);
            ++found;
        }
    EXPECT_EQ(found, 1);
}

TEST_F(EditOps, LaterTupletPiecesStandForNothing) {
    // A triplet is one event with a count of 3 and three boxes. Only the first box stands for the
    // event in copy, cut and delete.
    MelokuScorePtr triplet = note(0, 3);
    const QList<MelokuRectTracker*> pieces = boxesOf(triplet);
    ASSERT_EQ(pieces.size(), 3);
    // An unrelated note fills the clipboard, so that its emptying can be seen. note() also adds
    // that event to the score, which is why the events are counted afterwards.
    data.copyScoreList = {note(100)->clone()};
    vm.addSelectedTracker(pieces.at(1));
    const qsizetype before = snapshots();
    const qsizetype events = data.scoreList.size();

    // The menu test looks only at whether a box is selected, so it says yes although this
    // selection yields nothing to copy.
    EXPECT_TRUE(vm.isCopyEnabled());
    vm.onEditCopy(true);
    EXPECT_TRUE(data.copyScoreList.isEmpty()) << "the old clipboard is gone all the same";
    vm.onEditCopy(false);
    vm.onEditDelete();
    EXPECT_EQ(data.scoreList.size(), events);
    EXPECT_EQ(snapshots(), before);
    EXPECT_TRUE(notices.notices.isEmpty());

    // With its first piece the whole tuplet is taken once.
    vm.addSelectedTracker(pieces.at(0));
    vm.addSelectedTracker(pieces.at(2));
    vm.onEditCopy(true);
    // All three boxes are selected by now, yet the event must enter the clipboard once and not
    // once for each box.
    ASSERT_EQ(data.copyScoreList.size(), 1);
    EXPECT_EQ(data.copyScoreList.at(0)->count, 3);
}

TEST_F(EditOps, CutAndDeleteRecordBeforeAndAfterAndUndoInOneStep) {
    struct Case {
        const char* name;
        bool cut;
        QString notice;
    } cases[] = {{"cut", true, QStringLiteral("切り取りました")},
                 {"delete", false, QStringLiteral("削除しました")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // scoreList is changed through writable(), while other lists of the document are assigned
        // directly. Clearing it lets the second round start from the same three notes.
        writable(data.scoreList).clear();
        MelokuScorePtr a = note(8), b = note(24), keep = note(40);
        repo.saveHistory();
        // The later note is selected first, so that the order in the clipboard can be told from
        // the order by position.
        select({b, a});
        data.selectedPos = 24;
        const qsizetype before = snapshots();
        notices.notices.clear();

        if (c.cut)
            vm.onEditCopy(false);
        else
            vm.onEditDelete();
        EXPECT_EQ(positions(kShamisenPart), QList<qint64>{40});
        // One snapshot holds the state before the edit and one the state after it, so a single
        // undo restores both notes without the caller saving anything.
        EXPECT_EQ(snapshots(), before + 2);
        EXPECT_EQ(noticeTexts(), QStringList{c.notice});
        EXPECT_TRUE(data.selectedTrackerList.isEmpty());
        EXPECT_FALSE(data.selectedPos.has_value());
        if (c.cut) {
            QList<qint64> clip;
            // The earliest selected note is at 8, so 24 becomes 16 and 8 becomes 0, with the order
            // of selection kept.
            for (const auto& e : data.copyScoreList) clip << e->position;
            EXPECT_EQ(clip, (QList<qint64>{16, 0})) << "selection order, from the earliest";
        }
        repo.undo();
        EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{8, 24, 40}));
    }
}

// With no selection, no clipboard and no column, all four calls must return without a snapshot or
// a notice, so that undo gains no empty steps.
TEST_F(EditOps, NothingSelectedChangesNothing) {
    note(8);
    const qsizetype before = snapshots();
    vm.onEditCopy(true);
    vm.onEditCopy(false);
    vm.onEditDelete();
    vm.onEditPaste();
    EXPECT_EQ(data.scoreList.size(), 1);
    EXPECT_EQ(snapshots(), before);
    EXPECT_TRUE(notices.notices.isEmpty());
}

// ---------------------------------------------------------------- tests of the menu

TEST_F(EditOps, ColumnTestsFollowTheSelection) {
    // An event with default values is enough, since the paste test asks only for a clipboard that
    // is not empty and a selected column.
    data.copyScoreList = {std::make_shared<MelokuScore>()};
    data.selectedRow = 0;
    data.selectedPos.reset();
    EXPECT_FALSE(vm.isPasteEnabled());
    EXPECT_FALSE(vm.isEditBeatAble());
    EXPECT_FALSE(vm.isEditTuningAble());
    EXPECT_FALSE(vm.isInsertTempoAble());
    EXPECT_FALSE(vm.isAddTupletsAble());
    data.selectedPos = 40;
    EXPECT_TRUE(vm.isPasteEnabled());
    EXPECT_TRUE(vm.isEditBeatAble());
    EXPECT_TRUE(vm.isEditTuningAble());
    EXPECT_TRUE(vm.isInsertTempoAble());
    EXPECT_TRUE(vm.isAddTupletsAble());
    // A tuplet needs a row as well as a column, because the row tells which note to write.
    data.selectedRow.reset();
    EXPECT_FALSE(vm.isAddTupletsAble());
    data.copyScoreList.clear();
    EXPECT_FALSE(vm.isPasteEnabled());
}

TEST_F(EditOps, TimeSignatureTests) {
    data.beatList = {beat(0, 4, 4), beat(4, 3, 4)};
    // A signature can be inserted outside the bar where one already starts: the first 4/4 bar is 0
    // to 31, and the first 3/4 bar runs from 128 for 24 ticks, to 151. Deletion is possible from
    // 128 on, because the first signature must stay.
    const struct {
        qint64 column;
        bool insert;
        bool remove;
    } cases[] = {{0, false, false},  {31, false, false}, {32, true, false}, {127, true, false},
                 {128, false, true}, {151, false, true}, {152, true, true}, {500, true, true}};
    for (const auto& c : cases) {
        data.selectedPos = c.column;
        EXPECT_EQ(vm.isInsertBeatAble(), c.insert) << "column " << c.column;
        EXPECT_EQ(vm.isDeleteBeatAble(), c.remove) << "column " << c.column;
    }
    data.beatList = {beat(0, 4, 4)};
    data.selectedPos = 500;
    EXPECT_FALSE(vm.isDeleteBeatAble()) << "the only signature stays";
}

TEST_F(EditOps, TuningTestsByInstrument) {
    // Column 600 lies after both tuning changes, at 0 and 512, so position never stands in the way
    // and only the instrument decides.
    data.selectedPos = 600;
    data.selectedRow = 0;
    for (qint64 kind = 0; kind <= 15; ++kind) {
        SCOPED_TRACE(kind);
        data.chList[0]->inst = kind;
        data.ch = 0;
        data.tuningList = {tuning(0, 0), tuning(0, 512)};
        const bool koto = kind == 3 || kind == 4;
        EXPECT_EQ(vm.isInsertTuningAble(), koto);
        EXPECT_EQ(vm.isDeleteTuningAble(), koto);
        // Here the kinds 0 to 7, 9 and 15 remain editable.
        const bool editable = !(kind == 8 || (kind >= 10 && kind <= 14));
        EXPECT_EQ(vm.isEditTuningAble(), editable);
        // The two sets differ: kind 9 takes a tuning edit but no tuplets, and kind 13 takes
        // tuplets but no tuning edit.
        const bool tuplets = !(kind == 8 || (kind >= 9 && kind <= 12) || kind == 14);
        EXPECT_EQ(vm.isAddTupletsAble(), tuplets);
    }
    data.chList[0]->inst = 3;
    data.selectedPos = 512;
    EXPECT_FALSE(vm.isInsertTuningAble()) << "a change already stands there";
    // At 511 only the change at 0 is in force, and a part's first tuning cannot be deleted.
    data.selectedPos = 511;
    EXPECT_FALSE(vm.isDeleteTuningAble()) << "before the second change";
    data.tuningList = {tuning(0, 0), tuning(1, 300)};
    data.selectedPos = 600;
    EXPECT_FALSE(vm.isDeleteTuningAble()) << "another part's change does not count";
}

TEST_F(EditOps, TempoRepeatAndTimeTests) {
    data.tempoList = {tempo(0, 120), tempo(256, 90)};
    // The repeat covers the columns 64 to 95; its end, 96, is already outside.
    data.repeatList = {std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = 64, .length = 32, .count = 2, .mark = 0})};
    // Inserting a tempo is refused only on the very tick where one stands, 0 or 256, unlike a
    // signature, which blocks its whole bar. Deleting needs a tempo later than the first to be in
    // force.
    const struct {
        qint64 column;
        bool insertTempo, deleteTempo, deleteRepeat;
    } cases[] = {{0, false, false, false}, {63, true, false, false}, {64, true, false, true},
                 {95, true, false, true},  {96, true, false, false}, {256, false, true, false},
                 {300, true, true, false}};
    for (const auto& c : cases) {
        data.selectedPos = c.column;
        EXPECT_EQ(vm.isInsertTempoAble(), c.insertTempo) << c.column;
        EXPECT_EQ(vm.isDeleteTempoAble(), c.deleteTempo) << c.column;
        EXPECT_EQ(vm.isDeleteRepeatAble(), c.deleteRepeat) << c.column;
    }
    // A range is a list of start and end, and an empty list means that no range is selected.
    data.selectedRange.clear();
    EXPECT_FALSE(vm.isAddRepeatAble());
    EXPECT_FALSE(vm.isEditTimeAble());
    data.selectedRange = {64, 96};
    EXPECT_TRUE(vm.isAddRepeatAble());
    EXPECT_TRUE(vm.isEditTimeAble());
    data.playing = true;
    EXPECT_FALSE(vm.isEditTimeAble()) << "no time edits during playback";
    EXPECT_TRUE(vm.isAddRepeatAble());
    data.playing = false;
}

// ---------------------------------------------------------------- menu edits

TEST_F(EditOps, TupletGoesOnTheSelectedCellWithoutSnapshotOrNotice) {
    // Column 13 is inside the cell of 8 ticks that starts at 8, so the tuplet is written at 8 and
    // not at 13.
    data.selectedPos = 13;
    data.selectedRow = noteRow();
    data.currentLength = 8;
    const qsizetype before = snapshots();
    vm.onEditTupletsAdd(3);
    ASSERT_EQ(data.scoreList.size(), 1);
    EXPECT_EQ(data.scoreList.at(0)->position, 8);
    EXPECT_EQ(data.scoreList.at(0)->count, 3);
    EXPECT_EQ(snapshots(), before);
    EXPECT_TRUE(notices.notices.isEmpty());
    EXPECT_EQ(data.selectedPos, std::optional<qint64>(13)) << "the column stays";
    // An unsupported number of pieces is ignored, so the first tuplet remains the only event.
    vm.onEditTupletsAdd(4);
    EXPECT_EQ(data.scoreList.size(), 1) << "only 3, 5 and 6 pieces exist";
}

TEST_F(EditOps, RepeatInsertionAndDeletion) {
    const struct {
        // The second case has equal ends: it still makes a repeat, with a length of 0.
        QList<qint64> range;
        qint64 mark;
    } cases[] = {{{64, 96}, 1}, {{64, 64}, 0}};
    for (const auto& c : cases) {
        data.repeatList.clear();
        data.selectedRange = c.range;
        const qsizetype before = snapshots();
        vm.onEditRepeatAdd(c.mark);
        ASSERT_EQ(data.repeatList.size(), 1);
        const MelokuRepeat& r = *data.repeatList.at(0);
        EXPECT_EQ(r.position, c.range.at(0));
        EXPECT_EQ(r.length, c.range.at(1) - c.range.at(0));
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.mark, c.mark);
        EXPECT_EQ(snapshots(), before + 1);
        EXPECT_TRUE(data.selectedRange.isEmpty());
        EXPECT_FALSE(data.selectedPos.has_value());
    }

    // The repeats cover 0 to 63 and 32 to 95, so column 40 lies in both and the order of the list
    // decides which one goes.
    data.repeatList = {
        std::make_shared<MelokuRepeat>(MelokuRepeat{.position = 0, .length = 64, .count = 2}),
        std::make_shared<MelokuRepeat>(MelokuRepeat{.position = 32, .length = 64, .count = 3})};
    const MelokuRepeatPtr second = data.repeatList.at(1);
    data.selectedPos = 40;
    const qsizetype before = snapshots();
    vm.onEditRepeatDelete();
    EXPECT_EQ(data.repeatList, QList<MelokuRepeatPtr>{second}) << "the first covering repeat goes";
    // The two repeats were put in the list without saving, so the undo below can bring back both
    // only if this snapshot was taken before the removal.
    EXPECT_EQ(snapshots(), before + 1);
    EXPECT_TRUE(notices.notices.isEmpty());
    vm.saveHistory();  // as the menu does after its edit
    repo.undo();
    EXPECT_EQ(data.repeatList.size(), 2);
}

TEST_F(EditOps, TempoAndSignatureDeletionBySpan) {
    const QList<MelokuTempoPtr> tempos = {tempo(0, 120), tempo(128, 90), tempo(256, 60)};
    // A quarter is 8 ticks. Four bars of 4/4 end at 128, four bars of 3/4 at 24 ticks add 96 and
    // end at 224, and a 6/8 bar also has 24 ticks.
    const QList<MelokuBeatPtr> beats = {beat(0, 4, 4), beat(4, 3, 4), beat(8, 6, 8)};
    // Signature spans: [0, 128), [128, 224), [224, sheet end 512).
    const struct {
        // An edit removes the entry in force at this column, not one that starts there. At 224 the
        // tempo of 128 still runs, while the signature of bar 8 has just begun; 512 is the sheet
        // end and no longer belongs to a span.
        qint64 column;
        qint64 goneTempo;  // position of the removed tempo, -1 none
        qint64 goneBar;    // bar of the removed signature, -1 none
    } cases[] = {{130, 128, 4}, {224, 128, 8}, {300, 256, 8}, {511, 256, 8}, {512, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Tempo and signature go through the same checks: run performs the deletion, keys reads
        // the live list afresh, and gone is the key that must be missing afterwards.
        struct Edit {
            const char* name;
            std::function<void()> run;
            std::function<QList<qint64>()> keys;
            qint64 gone;
        } edits[] = {
            {"tempo", [&] { vm.onEditTempoDelete(); },
             [&] {
                 QList<qint64> k;
                 for (const auto& t : data.tempoList) k << t->position;
                 return k;
             },
             c.goneTempo},
            {"signature", [&] { vm.onEditBeatDelete(); },
             [&] {
                 QList<qint64> k;
                 for (const auto& b : data.beatList) k << b->bar;
                 return k;
             },
             c.goneBar},
        };
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            // Both lists are filled again for each edit, so that every deletion starts from three
            // entries.
            data.tempoList = tempos;
            data.beatList = beats;
            repo.saveHistory();
            const qsizetype before = snapshots();
            notices.notices.clear();
            data.selectedPos = c.column;
            edit.run();
            // With nothing in force, the column must stay selected, in contrast to a deletion that
            // took place.
            if (edit.gone < 0) {
                EXPECT_EQ(edit.keys().size(), 3);
                EXPECT_EQ(snapshots(), before) << "nothing to delete, no snapshot";
                EXPECT_TRUE(notices.notices.isEmpty());
                EXPECT_EQ(data.selectedPos, std::optional<qint64>(c.column));
                continue;
            }
            EXPECT_EQ(edit.keys().size(), 2);
            EXPECT_FALSE(edit.keys().contains(edit.gone));
            EXPECT_EQ(snapshots(), before + 1) << "one snapshot, of the state before";
            EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("削除しました")});
            EXPECT_FALSE(data.selectedPos.has_value());
            // The menu records the state after its edit; one undo then
            // brings the change back.
            vm.saveHistory();
            repo.undo();
            EXPECT_EQ(edit.keys().size(), 3);
        }
    }
}

TEST_F(EditOps, TuningDeletionTakesOnlyTheCurrentPartsChange) {
    data.tuningList = {tuning(kShamisenPart, 0), tuning(kKotoPart, 0), tuning(kKoto17Part, 0),
                       tuning(kKotoPart, 512), tuning(kKoto17Part, 1024)};
    const MelokuTuningPtr other = data.tuningList.at(4);
    repo.changeCh(kKotoPart);
    // The late note lengthens the sheet. A column at or past the sheet end finds nothing, so 1100
    // has to lie within it.
    note(1200);  // the sheet runs to 1536
    // The latest change before 1100 is at 1024 but belongs to another part. The current part's own
    // change at 512 has to go instead.
    data.selectedPos = 1100;
    vm.onEditTuningDelete();
    QList<std::pair<qint64, qint64>> left;
    for (const auto& t : data.tuningList) left.append({t->ch, t->position});
    EXPECT_EQ(left,
              (QList<std::pair<qint64, qint64>>{
                  {kShamisenPart, 0}, {kKotoPart, 0}, {kKoto17Part, 0}, {kKoto17Part, 1024}}));
    EXPECT_TRUE(data.tuningList.contains(other));
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("削除しました")});

    // At or past the sheet end nothing is found.
    data.tuningList.append(tuning(kKotoPart, 512));
    // The end is exclusive: 1536 is already outside, so the four entries left and the one just
    // appended all stay.
    data.selectedPos = 1536;
    vm.onEditTuningDelete();
    EXPECT_EQ(data.tuningList.size(), 5);
}

TEST_F(EditOps, TimeInsertionMovesLaterEventsOnly) {
    note(56);
    // The note is generated on the grid of 8 and then moved to 63, the last tick before the range,
    // which the grid cannot reach. The note at 100 is made in the same way.
    repo.edit(note(56), [](MelokuScore& s) { s.position = 63; });
    note(64);
    repo.edit(note(104), [](MelokuScore& s) { s.position = 100; });
    data.currentLength = 8;
    MelokuScorePtr lyric = vm.scoreGenerate(72, rowOfKind(MelokuScore::kindLyric), 1);
    repo.changeCh(kShakuhachiPart);
    note(64);
    repo.changeCh(kShamisenPart);
    data.tempoList.append(tempo(80, 90));
    data.repeatList = {
        std::make_shared<MelokuRepeat>(MelokuRepeat{.position = 64, .length = 8, .count = 2})};
    // The range is 32 ticks long, so everything from 64 on moves by 32: 64 to 96, 100 to 132 and
    // the lyric from 72 to 104. The events at 56 and 63 stay.
    data.selectedRange = {64, 96};
    const qsizetype before = snapshots();

    vm.onEditTimeAdd();
    EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{56, 63, 96, 132}));
    // The shift reaches other parts as well, although the shamisen is the current one.
    EXPECT_EQ(positions(kShakuhachiPart), QList<qint64>{96});
    EXPECT_EQ(lyric->position, 104);
    EXPECT_EQ(data.tempoList.last()->position, 80) << "markers stay";
    EXPECT_EQ(data.repeatList.at(0)->position, 64);
    EXPECT_EQ(snapshots(), before);
    EXPECT_TRUE(data.selectedRange.isEmpty());
    EXPECT_TRUE(notices.notices.isEmpty());

    data.selectedRange = {70, 70};
    vm.onEditTimeAdd();
    EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{56, 63, 96, 132}))
        << "an empty range moves nothing";
}

TEST_F(EditOps, TimeDeletionAsksThenRemovesAndCloses) {
    for (qint64 p : {56, 64, 88, 96, 104}) note(p);
    repo.edit(data.scoreList.at(2), [](MelokuScore& s) { s.position = 95; });  // 88 -> 95, inside
    MelokuScorePtr at100 = data.scoreList.at(4);
    repo.edit(at100, [](MelokuScore& s) { s.position = 100; });
    // Saves the five notes after they were moved by hand, so the undo further down has this state
    // to return to.
    repo.saveHistory();

    data.selectedRange = {64, 96};
    // Sets the reply that the recording service gives to the question, here a no.
    notices.answer = false;
    qsizetype before = snapshots();
    vm.onEditTimeDelete();
    EXPECT_EQ(notices.questions, QStringList{QStringLiteral("削除しますか？")});
    EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{56, 64, 95, 96, 100}));
    EXPECT_EQ(snapshots(), before);
    EXPECT_EQ(data.selectedRange, (QList<qint64>{64, 96})) << "no changes nothing";

    notices.answer = true;
    vm.onEditTimeDelete();
    // The notes at 64 and 95 lie in the range and vanish. 96 and 100 close up by 32 to 64 and 68,
    // and 56 stays.
    EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{56, 64, 68}));
    // Read through the pointer kept from before, which shows that the event itself was moved and
    // not replaced by a copy.
    EXPECT_EQ(at100->position, 68);
    EXPECT_EQ(snapshots(), before + 1);
    EXPECT_TRUE(data.selectedRange.isEmpty());
    EXPECT_TRUE(notices.notices.isEmpty());
    repo.undo();
    EXPECT_EQ(positions(kShamisenPart), (QList<qint64>{56, 64, 95, 96, 100}));

    data.playing = true;
    data.selectedRange = {64, 96};
    notices.questions.clear();
    vm.onEditTimeDelete();
    EXPECT_TRUE(notices.questions.isEmpty()) << "not even asked during playback";
    data.playing = false;
}

// ---------------------------------------------------------------- with live views

TEST_F(EditOps, LiveCanvasAndRulerFollowTheEdits) {
    registerMelokuViewPosition();
    MelokuViewEditWidget canvas(
        repo, vm, [] {}, [] {}, [] {});
    canvas.resize(3072, 400);
    canvas.build();
    QCoreApplication::processEvents();  // the scene fills itself on the next turn
    MelokuViewModelPosition rulerModel(repo);
    MelokuViewPositionWidget ruler(repo, rulerModel, QSize(3072, 45), [] {});
    // The built canvas is reachable through data.viewEdit, and the edits in this test must change
    // it as well as the document.
    MelokuViewEdit* scene = data.viewEdit.data();
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->isLoaded());

    MelokuScorePtr a = note(8);
    // A note generated in the model does not show up by itself here, so its box is added to the
    // live scene by hand.
    scene->addTrackers({a});
    ASSERT_EQ(data.trackerList.size(), 1);
    vm.addSelectedTracker(data.trackerList.at(0));
    vm.onEditCopy(false);
    EXPECT_TRUE(data.trackerList.isEmpty()) << "the cut box leaves the canvas";

    // Selects column 40 on the canvas, and the ruler has to follow, which the next check proves.
    scene->selectedLineResetAll(40, std::nullopt);
    EXPECT_TRUE(ruler.melokuViewPosition()->selectionLineShown);
    vm.onEditPaste();
    ASSERT_EQ(data.trackerList.size(), 1) << "the pasted event gets its box";
    EXPECT_EQ(data.trackerList.at(0)->score->position, 40);
    EXPECT_FALSE(scene->selectionLineShown) << "the column is cleared on the canvas";
    EXPECT_FALSE(ruler.melokuViewPosition()->selectionLineShown) << "and on the ruler";

    // Selects a range on the ruler, from 0 to 48, which the repeat insertion uses and then has to
    // clear.
    ruler.melokuViewPosition()->selectedPointResetAll({0, 48});
    vm.onEditRepeatAdd(0);
    EXPECT_FALSE(ruler.melokuViewPosition()->selectionPointShown) << "the range mark goes";
}

TEST_F(EditOps, KeyboardHooksReachThePagesEditModel) {
    registerMelokuEditShortcuts();
    MainPageHooks& hooks = mainPageHooks();
    ASSERT_TRUE(hooks.editCopy && hooks.editPaste && hooks.editDelete);
    fake::Platform platform;
    MyHomePage page;
    // The model that belongs to the page. The hooks get only the page, so the copy succeeds only
    // if they reach this same model with its selection.
    MelokuViewModelEdit& pageVm = MelokuViewModelEdit::provide(page);
    MelokuData& d = page.repository().getData();
    // Only the edit model is under test here, not the page's own views.
    d.viewEdit.clear();
    d.viewPosition.clear();
    d.currentLength = 8;
    // The same search as in noteRow, with the kind written as 0. If no row fits, row ends at
    // s.count.
    qint64 row = 0;
    const MelokuScale& s = page.repository().getScaleData();
    while (row < s.count && !(s.kindList.value(row) == 0 && s.valueList.value(row) >= 0)) ++row;
    MelokuScorePtr e = pageVm.scoreGenerate(16, row, 1);
    ASSERT_TRUE(e);
    // With the canvas detached, the boxes need another owner. Declared after the page, this scene
    // is destroyed before it, and its boxes with it.
    QGraphicsScene owner;
    for (MelokuRectTracker* b : pageVm.addTracker(pageVm, e)) owner.addItem(b);
    pageVm.addSelectedTracker(d.trackerList.at(0));

    hooks.editCopy(page, true);
    EXPECT_EQ(d.copyScoreList.size(), 1);
    d.selectedPos = 64;
    hooks.editPaste(page);
    QList<qint64> at;
    for (const auto& x : d.scoreList) at << x->position;
    EXPECT_EQ(at, (QList<qint64>{16, 64}));
    // Without a canvas the pasted event has no box, so one is made here before the event can be
    // selected and deleted.
    for (MelokuRectTracker* b : pageVm.addTracker(pageVm, d.scoreList.at(1))) owner.addItem(b);
    pageVm.clearSelectedTracker();
    pageVm.addSelectedTracker(d.trackerList.last());
    hooks.editDelete(page);
    EXPECT_EQ(d.scoreList.size(), 1);
}

}  // namespace

namespace {

// As a user works: a range chosen on the ruler is copied, pasted, deleted
// and cut with the keyboard, and each step undoes with Ctrl+Z.
TEST(EditOpsOnThePage, RulerRangeThroughTheKeyboard) {
    fake::Platform platform;
    RecordingNoticeService notices;
    registerMelokuViewEdit();
    registerMelokuViewPosition();
    registerMelokuEditShortcuts();
    MyHomePage page;
    page.resize(1400, 800);
    page.show();
    page.activateWindow();
    // Qt delivers keyboard shortcuts only in the active window, so the key clicks below would have
    // no effect before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    MelokuRepository& repo = page.repository();
    MelokuData& data = repo.getData();
    MelokuViewModelEdit& vm = MelokuViewModelEdit::provide(page);
    data.currentLength = 8;
    const MelokuScale& scale = repo.getScaleData();
    qint64 row = 0;
    while (row < scale.count &&
           !(scale.kindList.value(row) == 0 && scale.valueList.value(row) >= 0))
        ++row;
    for (qint64 p : {40, 48, 64}) vm.scoreGenerate(p, row, 1);
    // A paste records only the state after it, so the three notes must be on record for the first
    // Ctrl+Z to return to.
    repo.saveHistory();
    // The canvas fills itself on the next turn after each rebuild; it is ready
    // when it shows one box for every event of the document, and no other.
    auto canvasShowsTheScore = [&] {
        const MelokuViewEdit* canvas = data.viewEdit.data();
        // During a rebuild there may be no canvas; that counts as not ready, and the waiting goes
        // on.
        if (!canvas) return false;
        // Events are compared by address, so boxes left over from replaced events do not pass. The
        // set folds several boxes of one event into one.
        QSet<const MelokuScore*> shown;
        for (QGraphicsItem* item : canvas->items())
            if (auto* box = qgraphicsitem_cast<MelokuRectTracker*>(item))
                shown.insert(box->score.get());
        QSet<const MelokuScore*> events;
        for (const auto& e : data.scoreList) events.insert(e.get());
        return shown == events;
    };
    // Runs what the page queued (a rebuild after an undo) and waits for the
    // canvas it built.
    auto settle = [&] {
        // This turn must come first. Otherwise the old canvas could still match the score before
        // the queued rebuild has run, and the wait would end too early.
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_TRUE(waits::until(canvasShowsTheScore));
    };
    page.rebuild();
    settle();

    auto positions = [&] {
        QList<qint64> out;
        for (const auto& e : data.scoreList) out << e->position;
        std::sort(out.begin(), out.end());
        return out;
    };
    // Looks the ruler up on each call, so that no pointer is kept across a rebuild.
    auto ruler = [&] { return qobject_cast<MelokuViewPositionWidget*>(page.rulerView()); };
    auto dragOnRuler = [&](int fromTick, int toTick) {
        ASSERT_TRUE(ruler());
        QWidget* vp = ruler()->viewport();
        // A tick is 6 pixels wide here and 3 aims at its middle, so tick 40 is x 243. The events
        // go to the viewport, because a scroll area takes its mouse input there.
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(fromTick * 6 + 3, 20));
        QTest::mouseMove(vp, QPoint(toTick * 6 + 3, 20));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(toTick * 6 + 3, 20));
    };
    auto clickOnRuler = [&](int tick) {
        ASSERT_TRUE(ruler());
        QWidget* vp = ruler()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(tick * 6 + 3, 20));
    };
    auto keys = [&](int key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(&page, Qt::Key(key), mods);
        settle();
    };

    dragOnRuler(40, 72);
    // The range from 40 to 72 takes in all three notes, which end at 48, 56 and 72.
    EXPECT_EQ(data.selectedTrackerList.size(), 3);
    keys(Qt::Key_C);
    EXPECT_EQ(data.copyScoreList.size(), 3);
    clickOnRuler(100);
    EXPECT_EQ(data.selectedPos, std::optional<qint64>(100));
    keys(Qt::Key_V);
    EXPECT_EQ(positions(), (QList<qint64>{40, 48, 64, 100, 108, 124}));
    keys(Qt::Key_Z);
    EXPECT_EQ(positions(), (QList<qint64>{40, 48, 64}));

    dragOnRuler(44, 60);  // the boxes of 40 and 48 reach into it
    EXPECT_EQ(data.selectedTrackerList.size(), 2);
    keys(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(positions(), QList<qint64>{64});
    keys(Qt::Key_Z);
    EXPECT_EQ(positions(), (QList<qint64>{40, 48, 64}));

    // Only the note at 64 lies in this range. It is stored at 0, so the paste at column 0 puts it
    // there.
    dragOnRuler(60, 80);
    keys(Qt::Key_X);
    EXPECT_EQ(positions(), (QList<qint64>{40, 48}));
    clickOnRuler(0);
    keys(Qt::Key_V);
    EXPECT_EQ(positions(), (QList<qint64>{0, 40, 48}));
    // The first stroke returns from the pasted state to the one recorded after the cut, the second
    // to the one recorded before it.
    keys(Qt::Key_Z);
    keys(Qt::Key_Z);
    EXPECT_EQ(positions(), (QList<qint64>{40, 48, 64})) << "cut undone after the paste";
}

}  // namespace

namespace {

// The main page as the user copies and pastes on it: ranges chosen on the
// ruler, the keys, the title bar's part arrows.
class PasteOnThePage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hooks are shared by the whole program, so entries from an earlier test are dropped
        // before the ones needed here are registered.
        mainPageHooks() = {};
        registerMelokuViewEdit();
        registerMelokuViewPosition();
        registerMelokuEditShortcuts();
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 800);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        notices = std::make_unique<RecordingNoticeService>();
    }
    void TearDown() override {
        // Released in the reverse order of SetUp: the notice service, then the page, and the
        // shared hooks last.
        notices.reset();
        page.reset();
        mainPageHooks() = {};
    }

    MelokuRepository& repo() { return page->repository(); }
    MelokuData& data() { return repo().getData(); }
    MelokuViewModelEdit& vm() { return MelokuViewModelEdit::provide(*page); }
    // value is a lower bound and not an exact match: 0 finds the first row that is not negative.
    qint64 rowOf(qint64 kind, qint64 value) {
        const MelokuScale& s = repo().getScaleData();
        for (qint64 r = 0; r < s.count; ++r)
            if (s.kindList.value(r) == kind && s.valueList.value(r) >= value) return r;
        ADD_FAILURE() << "no row of kind " << kind;
        return 0;
    }
    // A note of the current part, 8 ticks long.
    void note(qint64 pos) {
        data().currentLength = 8;
        ASSERT_TRUE(vm().scoreGenerate(pos, rowOf(MelokuScore::kindNote, 0), 1));
    }
    void lyric(qint64 pos, const QString& text) {
        data().currentLength = 8;
        MelokuScorePtr e = vm().scoreGenerate(pos, rowOf(MelokuScore::kindLyric, 0), 1);
        ASSERT_TRUE(e);
        // The text is set through repo().edit, because the palette row gives only the kind of
        // event and not its syllable.
        repo().edit(e, [&](MelokuScore& s) { s.kashiList[0].text = text; });
    }
    // The canvas fills itself on the next turn after each rebuild; it is
    // ready when it shows one box for every event it shows.
    void settle() {
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_TRUE(waits::until([&] {
            const MelokuViewEdit* canvas = data().viewEdit.data();
            if (!canvas) return false;
            QSet<const MelokuScore*> shown;
            for (QGraphicsItem* item : canvas->items())
                if (auto* box = qgraphicsitem_cast<MelokuRectTracker*>(item))
                    shown.insert(box->score.get());
            QSet<const MelokuScore*> events;
            // The canvas shows lyrics for every part but notes only of the current one. Comparing
            // with the whole score would never succeed once another part has notes.
            for (const auto& e : data().scoreList)
                if (e->kind == MelokuScore::kindLyric || e->ch == data().ch) events.insert(e.get());
            return shown == events;
        }));
    }
    // Gives null when the page has no such ruler, so callers assert on it before they send events.
    QWidget* ruler() {
        auto* view = qobject_cast<MelokuViewPositionWidget*>(page->rulerView());
        return view ? view->viewport() : nullptr;
    }
    void dragOnRuler(int fromTick, int toTick) {
        ASSERT_TRUE(ruler());
        QTest::mousePress(ruler(), Qt::LeftButton, {}, QPoint(fromTick * 6 + 3, 20));
        QTest::mouseMove(ruler(), QPoint(toTick * 6 + 3, 20));
        QTest::mouseRelease(ruler(), Qt::LeftButton, {}, QPoint(toTick * 6 + 3, 20));
    }
    void clickOnRuler(int tick) {
        ASSERT_TRUE(ruler());
        QTest::mouseClick(ruler(), Qt::LeftButton, {}, QPoint(tick * 6 + 3, 20));
    }
    void keys(int key) {
        QTest::keyClick(page.get(), Qt::Key(key), Qt::ControlModifier);
        settle();
    }
    // The bars from `from` to `to` of the current part copied and pasted at
    // `at`, as the user does it.
    void copyAndPaste(int from, int to, int at) {
        dragOnRuler(from, to);
        keys(Qt::Key_C);
        clickOnRuler(at);
        // Stops before the paste if the click did not select the column. An ASSERT leaves only
        // this helper, and the calling test runs on to its own checks.
        ASSERT_EQ(data().selectedPos, std::optional<qint64>(at));
        keys(Qt::Key_V);
    }
    // The lyrics of the document as "position:text", in order.
    QStringList lyrics() {
        QStringList out;
        for (const auto& e : data().scoreList)
            if (e->kind == MelokuScore::kindLyric)
                out << QStringLiteral("%1:%2").arg(e->position).arg(e->kashiList.value(0).text);
        // Sorted as text and not by number, so "120:さ" comes before "40:さ". The expected lists in
        // the tests follow this order.
        std::sort(out.begin(), out.end());
        return out;
    }
    qsizetype eventsOf(qint64 ch) {
        return std::count_if(data().scoreList.cbegin(), data().scoreList.cend(), [&](auto& e) {
            return e->kind != MelokuScore::kindLyric && e->ch == ch;
        });
    }

    // As a member it exists before SetUp builds the page and is destroyed only after TearDown has
    // released it.
    fake::Platform platform;
    std::unique_ptr<MyHomePage> page;
    std::unique_ptr<RecordingNoticeService> notices;
};

TEST_F(PasteOnThePage, LyricsPastedWithTheBarsOfSeveralPartsStandThereOnce) {
    for (qint64 part : {0, 1, 2}) {
        repo().changeCh(part);
        note(40);
        note(48);
    }
    repo().changeCh(0);
    lyric(40, QStringLiteral("さ"));
    lyric(48, QStringLiteral("く"));
    repo().saveHistory();
    page->rebuild();
    settle();

    // Each part's bars, one part after another, to the same place.
    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(part);
        if (part > 0) {
            page->titleBar()->downButton()->click();
            settle();
        }
        ASSERT_EQ(data().ch, part);
        // The range holds the part's two notes and also both lyrics, which are on the canvas in
        // every part. All three pastes therefore bring the same syllables to 120 and 128.
        copyAndPaste(40, 56, 120);
        // Two notes of the part's own and two pasted ones.
        EXPECT_EQ(eventsOf(part), 4) << "the part's notes are pasted";
        EXPECT_EQ(lyrics(), (QStringList{"120:さ", "128:く", "40:さ", "48:く"}))
            << "every syllable stands once";
    }
    // A syllable of another text at the same place is a lyric of its own.
    for (const auto& e : data().scoreList)
        if (e->kind == MelokuScore::kindLyric && e->position == 120)
            repo().edit(e, [](MelokuScore& s) { s.kashiList[0].text = QStringLiteral("桜"); });
    repo().saveHistory();
    // 128:く is already there and is left out, but さ at 120 now meets a different text and is added
    // beside it.
    copyAndPaste(40, 56, 120);
    EXPECT_EQ(lyrics(), (QStringList{"120:さ", "120:桜", "128:く", "40:さ", "48:く"}));
}

// A lyric already at the place pasted to is found whatever order the event
// list has: in order, with its lyrics behind every other event (as a file
// is read), or in no order at all.
TEST_F(PasteOnThePage, ALyricAlreadyThereIsFoundWhateverOrderTheListHas) {
    note(40);
    note(200);
    lyric(40, QStringLiteral("さ"));
    lyric(120, QStringLiteral("さ"));
    // The events are picked out by kind and position, so that the lists below can put the same
    // four into any order.
    MelokuScorePtr n40, n200, l40, l120;
    for (const auto& e : data().scoreList) {
        if (e->kind == MelokuScore::kindLyric)
            (e->position == 40 ? l40 : l120) = e;
        else
            (e->position == 40 ? n40 : n200) = e;
    }
    ASSERT_TRUE(n40 && n200 && l40 && l120);
    // The current list is copied into the first case before the loop starts to replace it.
    const struct {
        const char* form;
        QList<MelokuScorePtr> list;
        // The expected result of scoreLyricsTail(): the list's size when it is in order, the index
        // of the first lyric when the lyrics stand behind the rest, here 2, and no value when
        // neither holds.
        std::optional<qsizetype> lyricsFrom;
    } cases[] = {
        {"in order", data().scoreList, data().scoreList.size()},
        {"lyrics behind the rest", {n40, n200, l40, l120}, 2},
        {"no order", {l120, n40, n200, l40}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        writable(data().scoreList) = c.list;
        // Makes sure that the repository sees the list in the form intended; otherwise the case
        // would not test what its name says.
        ASSERT_EQ(repo().scoreLyricsTail(), c.lyricsFrom);
        repo().saveHistory();
        page->rebuild();
        settle();
        copyAndPaste(40, 56, 120);
        // Assigning the list dropped what the previous case pasted, so the count is again two
        // notes and the one pasted at 120.
        EXPECT_EQ(eventsOf(0), 3) << "the note is pasted";
        EXPECT_EQ(lyrics(), (QStringList{"120:さ", "40:さ"})) << "the syllable stands there once";
    }
}

TEST_F(PasteOnThePage, APasteIntoAPartOfAnotherInstrumentSaysWhyNothingCame) {
    repo().changeCh(kShakuhachiPart);
    note(40);
    repo().saveHistory();
    page->rebuild();
    settle();
    dragOnRuler(40, 48);
    keys(Qt::Key_C);
    ASSERT_EQ(data().copyScoreList.size(), 1);

    page->titleBar()->downButton()->click();  // the shinobue part
    settle();
    // The refusal depends on differing instruments, so the test stops here if the start-up
    // document gives both parts the same one.
    ASSERT_NE(data().chList.at(data().ch)->inst, data().chList.at(kShakuhachiPart)->inst);
    const qsizetype history = data().historyList.size();
    // Removes the notice of the copy, so that exactly one, the refusal, is expected below.
    notices->notices.clear();
    clickOnRuler(120);
    keys(Qt::Key_V);
    EXPECT_EQ(eventsOf(data().ch), 0);
    EXPECT_EQ(data().historyList.size(), history);
    ASSERT_EQ(notices->notices.size(), 1);
    EXPECT_EQ(notices->notices.at(0).text,
              QStringLiteral("楽器の異なるパートには貼り付けできません"));
}

}  // namespace
