/*
 * Drives the context menu directly, without a page, against a repository and view model owned by
 * the fixture. A test marks a cell, a column or a range in the document, opens the menu so that it
 * works out which entries are enabled, and then clicks an entry or calls the menu's command.
 * Clicked commands run on a later turn of the event loop and have to be waited for, while commands
 * called directly are finished when they return. The results are read from the document, the
 * number of undo snapshots, the recorded notices and a counter of layout requests.
 */
#include "view/canvas/meloku_view_menu.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsScene>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/dialogs/meloku_view_dialog_beat.h"
#include "view/dialogs/meloku_view_dialog_tuning.h"
#include "view/modal_dialog_driver.h"

namespace {

constexpr int kWaitMs = 10000;

const QStringList kLabels = {QStringLiteral("コピー"),           QStringLiteral("切り取り"),
                             QStringLiteral("貼り付け"),         QStringLiteral("削除"),
                             QStringLiteral("時間挿入"),         QStringLiteral("時間削除"),
                             QStringLiteral("調律挿入"),         QStringLiteral("調律修正"),
                             QStringLiteral("調律削除"),         QStringLiteral("拍子挿入"),
                             QStringLiteral("拍子修正"),         QStringLiteral("拍子削除"),
                             QStringLiteral("テンポ挿入"),       QStringLiteral("テンポ修正"),
                             QStringLiteral("テンポ削除"),       QStringLiteral("繰り返し記号挿入"),
                             QStringLiteral("繰り返し記号削除"), QStringLiteral("連符の挿入"),
                             QStringLiteral("3連符の挿入"),      QStringLiteral("5連符の挿入"),
                             QStringLiteral("6連符の挿入")};

// Makes a tuning for one part from a given tick on. The tests need its place alone, so key and
// custom list are the same each time.
MelokuTuningPtr tuningAt(qint64 ch, qint64 pos) {
    return std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = ch, .position = pos, .key = 5, .customList = {}});
}

class RightMenuTest : public ::testing::Test {
  protected:
    RightMenuTest() {
        owner.resize(800, 900);
        owner.show();
        // The first callback stands for the page's new layout and just counts, so a test can tell
        // how often a command asked for one. The last hands the menu the fixture's own view model,
        // so both work on the same document.
        menu = new MelokuViewRightMenu([this] { ++changed; }, &owner, [this] { return &vm; });
        menu->hide();
    }

    // Opens the menu afresh, as the owner's panel does.
    void open() {
        // Showing a widget that is already visible has no effect, and the entries' states are
        // worked out on opening. Hiding first makes each call a true opening.
        menu->hide();
        menu->show();
    }
    // An unknown label fails the test and counts as disabled, so a misspelt name is reported
    // without a null pointer being used.
    bool enabled(const QString& label) const {
        MelokuMenuEntry* e = menu->entry(label);
        EXPECT_NE(e, nullptr) << label.toStdString();
        return e && e->isEnabled();
    }
    qsizetype snapshots() const { return data.historyList.size(); }
    // Keeps the event loop running, which commands put off to a later turn need. A timeout is
    // recorded as a failure but does not stop the test, so callers still ASSERT before they index
    // a list.
    void waitFor(const std::function<bool()>& condition) {
        EXPECT_TRUE(QTest::qWaitFor(condition, kWaitMs));
    }
    // Marks as the three gestures do: a right click on the canvas marks a
    // cell; a click on the ruler a column only; a drag on the ruler a range.
    void markCell(qint64 column, qint64 row) {
        data.selectedPos = column;
        data.selectedRow = row;
        data.selectedRange.clear();
    }
    void markColumn(qint64 column) {
        data.selectedPos = column;
        // The row is emptied, not set to 0, because row 0 is a real row and would count as a
        // marked cell.
        data.selectedRow.reset();
        data.selectedRange.clear();
    }
    void markRange(qint64 start, qint64 end) {
        data.selectedPos.reset();
        data.selectedRow.reset();
        data.selectedRange = {start, end};
    }
    // Finds the first row of the current scale that holds a playable note, skipping rows of other
    // kinds and negative values, and falls back to row 0. The scale belongs to the current part,
    // so switch parts before calling this.
    qint64 noteRow() const {
        const MelokuScale& s = repo.getScaleData();
        for (int r = 0; r < s.count; ++r)
            if (s.kindList.value(r) == MelokuScore::kindNote && s.valueList.value(r) >= 0) return r;
        return 0;
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repo;
    // A reference to the repository's own document, so changes made through either are seen by
    // both. It has to be declared after the repository.
    MelokuData& data = repo.getData();
    MelokuViewModelEdit vm{repo};
    // Declared after the repository and the view model, so the owner is destroyed before them.
    QWidget owner;
    MelokuViewRightMenu* menu = nullptr;
    int changed = 0;
};

// ---------------------------------------------------------------- entries

TEST_F(RightMenuTest, ListsEveryEntryInOrderWithSeparatorsAndKeyHints) {
    open();
    // Separators are listed as "-". The tuplet submenu starts folded, so its heading is listed but
    // its three entries are not.
    const QStringList shown = menu->shownLabels();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("コピー"),
                                  QStringLiteral("切り取り"),
                                  QStringLiteral("貼り付け"),
                                  QStringLiteral("削除"),
                                  QStringLiteral("-"),
                                  QStringLiteral("時間挿入"),
                                  QStringLiteral("時間削除"),
                                  QStringLiteral("-"),
                                  QStringLiteral("調律挿入"),
                                  QStringLiteral("調律修正"),
                                  QStringLiteral("調律削除"),
                                  QStringLiteral("-"),
                                  QStringLiteral("拍子挿入"),
                                  QStringLiteral("拍子修正"),
                                  QStringLiteral("拍子削除"),
                                  QStringLiteral("テンポ挿入"),
                                  QStringLiteral("テンポ修正"),
                                  QStringLiteral("テンポ削除"),
                                  QStringLiteral("-"),
                                  QStringLiteral("繰り返し記号挿入"),
                                  QStringLiteral("繰り返し記号削除"),
                                  QStringLiteral("-"),
                                  QStringLiteral("連符の挿入")}));
    EXPECT_EQ(menu->entry(QStringLiteral("コピー"))->hint(), QStringLiteral("Control+C"));
    EXPECT_EQ(menu->entry(QStringLiteral("切り取り"))->hint(), QStringLiteral("Control+X"));
    EXPECT_EQ(menu->entry(QStringLiteral("貼り付け"))->hint(), QStringLiteral("Control+V"));
    EXPECT_EQ(menu->entry(QStringLiteral("削除"))->hint(), QStringLiteral("Delete"));
    // An entry without a keyboard shortcut has an empty hint.
    EXPECT_TRUE(menu->entry(QStringLiteral("時間挿入"))->hint().isEmpty());
    EXPECT_TRUE(menu->entry(QStringLiteral("連符の挿入"))->isEnabled());
}

// Which entries may be chosen, for every part kind, the three ways of
// marking and with and without playback. The document has a second time
// signature, tempo change and (for the kotos) tuning change before the
// marked column 200, a repeat over it and something on the clipboard.
TEST_F(RightMenuTest, EnabledStatesFollowTheKindTheMarkingAndPlayback) {
    // A 4/4 bar has 32 ticks, so bar 4 starts at tick 128. From there bars have 24 ticks, and
    // column 200 is 72 ticks, or three bars, further on. That is past the first bar of the span,
    // so a signature may be inserted there.
    data.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 4, .signature = {3, 4}}));
    // The change lies at 64 and not at 200, so column 200 has a tempo that can be edited or
    // deleted and still has room for a new one.
    data.tempoList.append(std::make_shared<MelokuTempo>(
        MelokuTempo{.position = 64, .bpm = 90, .bpm2 = 120, .changePoint = 0, .signature = {}}));
    // The repeat covers ticks 192 to 224 and so contains the marked column.
    data.repeatList.append(
        std::make_shared<MelokuRepeat>(MelokuRepeat{.position = 192, .length = 32, .count = 2}));
    // An empty entry is enough, since the paste entry asks whether the clipboard holds something.
    // No box is selected in this test, so copy, cut and delete stay disabled throughout.
    data.copyScoreList.append(std::make_shared<MelokuScore>());
    // One part of every kind; kind 15 is written as a koto.
    for (qint64 kind = 7; kind <= 15; ++kind) {
        auto part = std::make_shared<MelokuChData>(
            MelokuChData{.inst = kind, .subInst = kind == 15 ? 3 : 0, .sound = 1});
        repo.channelAdd(data.chList.size(), part, QStringLiteral("p%1").arg(kind));
    }
    // The menu goes by the index of the current part, so each kind is mapped to the index of a
    // part that has it. The size check below proves that no kind is absent.
    QMap<qint64, qint64> partOfKind;
    for (qsizetype i = 0; i < data.chList.size(); ++i)
        partOfKind.insert(data.chList.at(i)->inst, i);
    ASSERT_EQ(partOfKind.size(), 16);
    // The parts' first tunings cannot be deleted, so both kotos get a second one at tick 64,
    // before the marked column.
    for (qint64 kind : {3, 4}) repo.tuningAdd(tuningAt(partOfKind.value(kind), 64));

    enum Marking { canvasCell, rulerColumn, rulerRange };
    // The two sets differ: kind 9 can have its tuning edited but takes no tuplets, and with kind
    // 13 it is the other way round.
    const QSet<qint64> noTuningEdit = {8, 10, 11, 12, 13, 14};
    const QSet<qint64> noTuplets = {8, 9, 10, 11, 12, 14};
    for (qint64 kind = 0; kind <= 15; ++kind) {
        for (Marking marking : {canvasCell, rulerColumn, rulerRange}) {
            // This makes 16 x 3 x 2 = 96 openings of the menu. Playback changes the expected
            // result for inserting and deleting time alone.
            for (bool playing : {false, true}) {
                data.ch = partOfKind.value(kind);
                data.playing = playing;
                if (marking == canvasCell) markCell(200, 3);
                if (marking == rulerColumn) markColumn(200);
                if (marking == rulerRange) markRange(64, 128);
                const bool column = marking != rulerRange;
                const bool row = marking == canvasCell;
                const bool range = marking == rulerRange;
                // Kind 15 does not count here although it is written as a koto: inserting and
                // deleting a tuning depend on the kind itself.
                const bool koto = kind == 3 || kind == 4;
                // A kind 6 part has two repeat entries with longer names, so the label is chosen
                // by kind. The tuplet heading can be opened in any state, while its entries need a
                // row as well as a column.
                const QMap<QString, bool> expected = {
                    {QStringLiteral("コピー"), false},
                    {QStringLiteral("切り取り"), false},
                    {QStringLiteral("削除"), false},
                    {QStringLiteral("貼り付け"), column},
                    {QStringLiteral("時間挿入"), range && !playing},
                    {QStringLiteral("時間削除"), range && !playing},
                    {QStringLiteral("調律挿入"), column && koto},
                    {QStringLiteral("調律修正"), column && !noTuningEdit.contains(kind)},
                    {QStringLiteral("調律削除"), column && koto},
                    {QStringLiteral("拍子挿入"), column},
                    {QStringLiteral("拍子修正"), column},
                    {QStringLiteral("拍子削除"), column},
                    {QStringLiteral("テンポ挿入"), column},
                    {QStringLiteral("テンポ修正"), column},
                    {QStringLiteral("テンポ削除"), column},
                    {kind == 6 ? QStringLiteral("繰り返し記号（△表記）挿入")
                               : QStringLiteral("繰り返し記号挿入"),
                     range},
                    {QStringLiteral("繰り返し記号削除"), column},
                    {QStringLiteral("連符の挿入"), true},
                    {QStringLiteral("3連符の挿入"), column && row && !noTuplets.contains(kind)},
                    {QStringLiteral("5連符の挿入"), column && row && !noTuplets.contains(kind)},
                    {QStringLiteral("6連符の挿入"), column && row && !noTuplets.contains(kind)},
                };
                open();
                for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                    EXPECT_EQ(enabled(it.key()), it.value())
                        << it.key().toStdString() << " kind " << kind << " marking " << int(marking)
                        << " playing " << playing;
            }
        }
    }
}

TEST_F(RightMenuTest, ASanshinPartOffersTriangleAndCircleRepeats) {
    constexpr qint64 kSanshinPart = 6;
    data.ch = kSanshinPart;
    open();
    const QStringList shown = menu->shownLabels();
    EXPECT_FALSE(shown.contains(QStringLiteral("繰り返し記号挿入")));
    const qsizetype triangle = shown.indexOf(QStringLiteral("繰り返し記号（△表記）挿入"));
    // The search must have found the label, because the next line looks at the entry right after
    // it.
    ASSERT_GE(triangle, 0);
    EXPECT_EQ(shown.value(triangle + 1), QStringLiteral("繰り返し記号（○表記）挿入"));

    for (const auto& [label, mark] : {std::pair{QStringLiteral("繰り返し記号（△表記）挿入"), 0},
                                      std::pair{QStringLiteral("繰り返し記号（○表記）挿入"), 1}}) {
        // The list is emptied for each label, so a size of 1 proves that this click added the
        // repeat.
        data.repeatList.clear();
        markRange(32, 64);
        open();
        menu->entry(label)->click();
        waitFor([&] { return data.repeatList.size() == 1; });
        ASSERT_EQ(data.repeatList.size(), 1);
        EXPECT_EQ(data.repeatList.at(0)->mark, mark) << label.toStdString();
        EXPECT_EQ(data.repeatList.at(0)->position, 32);
        // The range 32 to 64 becomes a start of 32 and a length of 64 - 32 = 32.
        EXPECT_EQ(data.repeatList.at(0)->length, 32);
    }

    data.ch = 0;  // a shamisen: one repeat entry, a triangle
    open();
    EXPECT_TRUE(menu->shownLabels().contains(QStringLiteral("繰り返し記号挿入")));
    EXPECT_FALSE(menu->shownLabels().contains(QStringLiteral("繰り返し記号（○表記）挿入")));
}

TEST_F(RightMenuTest, StatesAreWorkedOutAgainAtEveryOpening) {
    markColumn(40);
    open();
    EXPECT_FALSE(enabled(QStringLiteral("貼り付け")));
    EXPECT_TRUE(enabled(QStringLiteral("テンポ挿入")));
    data.copyScoreList.append(std::make_shared<MelokuScore>());
    // The new tempo sits exactly on the marked column. A second one on the same tick is refused,
    // so insertion changes from enabled to disabled.
    data.tempoList.append(
        std::make_shared<MelokuTempo>(MelokuTempo{.position = 40, .bpm = 60, .signature = {}}));
    // The document was changed behind the menu's back; the states follow at this opening.
    open();
    EXPECT_TRUE(enabled(QStringLiteral("貼り付け")));
    EXPECT_FALSE(enabled(QStringLiteral("テンポ挿入")));
}

TEST_F(RightMenuTest, FirstMarkersCanBeEditedButNeverDeleted) {
    constexpr qint64 kKotoPart = 3;
    data.ch = kKotoPart;
    // Bar 2 is tick 64 after two 4/4 bars of 32 ticks. The second tempo and the second tuning
    // start at 100, so column 99 is already under the second signature but still under the first
    // tempo and tuning.
    data.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 2, .signature = {3, 4}}));
    data.tempoList.append(
        std::make_shared<MelokuTempo>(MelokuTempo{.position = 100, .bpm = 60, .signature = {}}));
    repo.tuningAdd(tuningAt(kKotoPart, 100));
    // Before the second markers (tick 64 for the signature, 100 otherwise).
    for (qint64 column : {0, 40, 63, 99}) {
        markColumn(column);
        open();
        EXPECT_TRUE(enabled(QStringLiteral("拍子修正"))) << column;
        EXPECT_TRUE(enabled(QStringLiteral("テンポ修正"))) << column;
        EXPECT_TRUE(enabled(QStringLiteral("調律修正"))) << column;
        // Of the four columns just 99 is past tick 64. At 63 the first signature still applies,
        // and that one may be changed but not removed.
        EXPECT_EQ(enabled(QStringLiteral("拍子削除")), column >= 64) << column;
        EXPECT_FALSE(enabled(QStringLiteral("テンポ削除"))) << column;
        EXPECT_FALSE(enabled(QStringLiteral("調律削除"))) << column;
    }
    // A marker applies from its own tick on, so the second tempo and tuning can be deleted at
    // exactly 100.
    markColumn(100);
    open();
    EXPECT_TRUE(enabled(QStringLiteral("テンポ削除")));
    EXPECT_TRUE(enabled(QStringLiteral("調律削除")));
}

TEST_F(RightMenuTest, NoTimeSignatureGoesIntoTheFirstBarOfASpan) {
    // 4/4 from bar 0, 3/4 from bar 2 (tick 64, bars of 24 ticks).
    data.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 2, .signature = {3, 4}}));
    // Ticks 0 to 31 are the first 4/4 bar and 64 to 87 the first 3/4 bar, where a signature
    // already stands. Ticks 32 and 88 open the second bar of each span, so insertion becomes
    // possible there.
    const QList<std::pair<qint64, bool>> cases = {{0, false}, {31, false}, {32, true},
                                                  {63, true}, {64, false}, {87, false},
                                                  {88, true}, {300, true}};
    for (const auto& [column, expected] : cases) {
        markColumn(column);
        open();
        EXPECT_EQ(enabled(QStringLiteral("拍子挿入")), expected) << column;
    }
}

// The program's palette gives disabled text the colour of enabled text; a
// disabled entry must still look disabled.
TEST_F(RightMenuTest, ADisabledEntryIsDrawnFainterWhateverThePalette) {
    QPalette p = menu->palette();
    p.setColor(QPalette::WindowText, Qt::black);  // every colour group
    menu->setPalette(p);
    markColumn(40);
    open();
    // Returns the grey level of the darkest pixel, 0 for black and 255 for white, which stands for
    // the strength of the text.
    const auto darkest = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    ASSERT_TRUE(enabled(QStringLiteral("テンポ挿入")));
    ASSERT_FALSE(enabled(QStringLiteral("時間挿入")));
    // The palette is black for enabled and disabled text alike, so the gap between the two limits
    // has to come from the entry's own drawing.
    EXPECT_LT(darkest(menu->entry(QStringLiteral("テンポ挿入"))), 60);
    EXPECT_GT(darkest(menu->entry(QStringLiteral("時間挿入"))), 120);
}

// ---------------------------------------------------------------- choosing

TEST_F(RightMenuTest, ChoosingClosesThePanelAndActsOnTheNextTurn) {
    MelokuMenuController controller(&owner);
    owner.show();
    constexpr qint64 kKotoPart = 3;
    // Switching the part comes first, because noteRow reads the scale of the current part.
    repo.changeCh(kKotoPart);
    markCell(64, noteRow());
    controller.open(&owner, QPoint(10, 10), menu);
    ASSERT_TRUE(controller.isOpen());
    const qsizetype before = data.scoreList.size();

    // The submenu unfolds inside the panel and leaves it open.
    menu->entry(QStringLiteral("連符の挿入"))->click();
    EXPECT_TRUE(controller.isOpen());
    EXPECT_TRUE(menu->shownLabels().contains(QStringLiteral("3連符の挿入")));
    EXPECT_TRUE(menu->entry(QStringLiteral("3連符の挿入"))->isVisible());
    // Unfolding makes the panel taller, and it must still end inside the owner.
    EXPECT_LE(controller.panel()->geometry().bottom(), owner.height());

    menu->entry(QStringLiteral("3連符の挿入"))->click();
    EXPECT_FALSE(controller.isOpen());
    // The panel is already closed while the note has not been added yet; the command waits for the
    // event loop.
    EXPECT_EQ(data.scoreList.size(), before) << "not yet: on the next turn";
    waitFor([&] { return data.scoreList.size() == before + 1; });
    ASSERT_EQ(data.scoreList.size(), before + 1);
    EXPECT_EQ(data.scoreList.last()->count, 3);
    EXPECT_EQ(changed, 0) << "its boxes are added; the page is not laid out again";

    // Opened again, the submenu is folded.
    controller.open(&owner, QPoint(10, 10), menu);
    EXPECT_FALSE(menu->entry(QStringLiteral("3連符の挿入"))->isVisible());
}

TEST_F(RightMenuTest, ADisabledEntryDoesNothingAndAnActionTestsAgain) {
    markColumn(40);
    open();
    // A single column is marked and no range, so time cannot be inserted.
    ASSERT_FALSE(enabled(QStringLiteral("時間挿入")));
    menu->entry(QStringLiteral("時間挿入"))->click();
    // A command started by the click above could not have run yet, as commands wait for the next
    // turn. It would show up in the count after the events are processed below.
    const qsizetype before = snapshots();
    // Called while its test fails (the state changed since the menu opened).
    menu->addRepeat(0);
    menu->deleteTempo();
    menu->editTime(DialogEditType::insert);
    menu->tuningDialog(DialogEditType::insert);  // a shamisen: no insertion
    QCoreApplication::processEvents();
    EXPECT_EQ(snapshots(), before);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(data.repeatList.isEmpty());
}

// Undo snapshots and layouts each plain command leaves: its own edit's
// (recorded before the change) and one more after it; a change of the
// markers lays the page out again, a tuplet adds its own boxes instead.
TEST_F(RightMenuTest, PlainCommandsRecordOneSnapshotAfterTheirEditAndLayOutOnce) {
    constexpr qint64 kKotoPart = 3;
    // One command to try: how to prepare the document, how many snapshots it leaves, when it is
    // finished and how many layouts it asks for.
    struct Case {
        const char* label;
        std::function<void()> prepare;
        qsizetype snapshots;  // the edit's own plus the menu's
        std::function<bool()> done;
        int layouts = 1;
    };
    // The cases share one document and depend on their order: the repeat added over 32 to 96 is
    // the one deleted from column 40 in the next case. The last case switches to the koto part,
    // which is the kind that can delete a tuning.
    const QList<Case> cases = {
        {"3連符の挿入", [&] { markCell(64, noteRow()); }, 1,
         [&] { return !data.scoreList.isEmpty() && data.scoreList.last()->count == 3; }, 0},
        {"繰り返し記号挿入", [&] { markRange(32, 96); }, 2,
         [&] { return data.repeatList.size() == 1; }},
        {"繰り返し記号削除", [&] { markColumn(40); }, 2, [&] { return data.repeatList.isEmpty(); }},
        {"テンポ削除",
         [&] {
             data.tempoList.append(std::make_shared<MelokuTempo>(
                 MelokuTempo{.position = 64, .bpm = 90, .signature = {}}));
             markColumn(70);
         },
         2, [&] { return data.tempoList.size() == 1; }},
        {"拍子削除",
         [&] {
             data.beatList.append(
                 std::make_shared<MelokuBeat>(MelokuBeat{.bar = 2, .signature = {3, 4}}));
             markColumn(70);
         },
         2, [&] { return data.beatList.size() == 1; }},
        {"調律削除",
         [&] {
             repo.changeCh(kKotoPart);
             repo.tuningAdd(tuningAt(kKotoPart, 64));
             markColumn(70);
         },
         2, [&] { return data.tuningList.size() == 7; }},
    };
    for (const Case& c : cases) {
        // The document is prepared before the menu opens, since the opening decides whether the
        // entry is enabled.
        c.prepare();
        open();
        const QString label = QString::fromUtf8(c.label);
        ASSERT_TRUE(enabled(label)) << c.label;
        // Taken after the preparation, so snapshots made by that step are not counted.
        const qsizetype before = snapshots();
        changed = 0;
        menu->entry(label)->click();
        // Waiting for the change alone would be too early, because the menu records its own
        // snapshot after the edit.
        waitFor([&] { return c.done() && snapshots() - before == c.snapshots; });
        // What a layout would follow is queued behind the edit.
        ASSERT_TRUE(waits::nextTurn());
        EXPECT_TRUE(c.done()) << c.label;
        EXPECT_EQ(snapshots() - before, c.snapshots) << c.label;
        EXPECT_EQ(changed, c.layouts) << c.label;
        EXPECT_TRUE(data.edited);
    }
}

TEST_F(RightMenuTest, ClipboardEntriesOnlyCallTheViewModel) {
    data.currentLength = 8;
    MelokuScorePtr e = vm.scoreGenerate(40, noteRow(), 1);
    ASSERT_TRUE(e);
    QGraphicsScene boxes;
    // The copy entry needs a selected box, so the note's boxes are made here as the canvas would
    // make them, and the first is selected.
    const QList<MelokuRectTracker*> made = vm.addTracker(vm, e);
    // The scene takes ownership of the boxes and deletes them with itself.
    for (MelokuRectTracker* b : made) boxes.addItem(b);
    vm.addSelectedTracker(made.value(0));
    markColumn(80);
    const qsizetype before = snapshots();
    open();
    menu->entry(QStringLiteral("コピー"))->click();
    // Copying leaves no trace in the score, so its notice is the sign that it has run.
    waitFor([&] { return !notices.notices.isEmpty(); });
    EXPECT_EQ(notices.notices.last().text, QStringLiteral("コピーしました"));
    EXPECT_EQ(snapshots(), before) << "copy records none";
    EXPECT_EQ(changed, 0);

    // Opened again so that the paste entry sees the clipboard, which the copy has just filled.
    open();
    menu->entry(QStringLiteral("貼り付け"))->click();
    waitFor([&] { return notices.notices.size() == 2; });
    EXPECT_EQ(notices.notices.last().text, QStringLiteral("貼り付けました"));
    // Pasting records its own snapshot, and the menu adds none, unlike the marker commands, which
    // end with two.
    EXPECT_EQ(snapshots(), before + 1) << "only the paste's own";
    EXPECT_EQ(changed, 0);
}

// ---------------------------------------------------------------- time and dialogs

TEST_F(RightMenuTest, TimeCommandsRecordASnapshotAlsoWhenTheDeletionIsDeclined) {
    data.currentLength = 8;
    // The note lies behind the range 32 to 64, so removing or adding time there would move it.
    vm.scoreGenerate(96, noteRow(), 1);
    markRange(32, 64);
    const qsizetype before = snapshots();
    data.edited = false;
    // The question will be answered with no.
    notices.answer = false;
    // Called directly, so the question has been asked and answered when the call returns and no
    // wait is needed.
    menu->editTime(DialogEditType::delete_);
    EXPECT_EQ(notices.questions, QStringList{QStringLiteral("削除しますか？")});
    EXPECT_EQ(data.scoreList.last()->position, 96);
    // The note has not moved, yet the menu still records a snapshot, marks the document as edited
    // and asks for a layout.
    EXPECT_EQ(snapshots(), before + 1);
    EXPECT_TRUE(data.edited);
    EXPECT_EQ(changed, 1);

    markRange(32, 64);
    menu->editTime(DialogEditType::insert);
    // The range is 32 ticks long, so the note moves from 96 to 128.
    EXPECT_EQ(data.scoreList.last()->position, 128);
    // Two in all since the start: one from the declined deletion and one from this insertion.
    EXPECT_EQ(snapshots(), before + 2);
    EXPECT_EQ(changed, 2);
    repo.undo();
    EXPECT_EQ(data.scoreList.last()->position, 96) << "one undo takes the insertion back";
}

TEST_F(RightMenuTest, AnInsertedTempoLeavesTwoSnapshotsAndOneUndoRemovesIt) {
    markColumn(96);
    const qsizetype before = snapshots();
    // The handler has to be set before the dialog opens, because tempoDialog does not return until
    // the dialog is closed.
    whenShown<TempoDialog>([](TempoDialog* d) {
        d->tempoSlider()->setRealValue(90);
        d->okButton()->click();
    });
    menu->tempoDialog(DialogEditType::insert);
    ASSERT_EQ(data.tempoList.size(), 2);
    EXPECT_EQ(data.tempoList.at(1)->position, 96);
    EXPECT_EQ(data.tempoList.at(1)->bpm, 90);
    // Inserting records a snapshot before the change and the menu adds one after it. A single undo
    // must still remove the tempo.
    EXPECT_EQ(snapshots(), before + 2);
    EXPECT_EQ(changed, 1);
    repo.undo();
    EXPECT_EQ(data.tempoList.size(), 1);
}

TEST_F(RightMenuTest, AMarkerEditedInPlaceLeavesOneSnapshotAndUndoRestoresIt) {
    markColumn(96);
    const qsizetype before = snapshots();
    whenShown<BeatDialog>([](BeatDialog* d) {
        // The box counts from 1, so index 2 is 3.
        d->numeratorBox()->setCurrentIndex(2);  // 3
        d->okButton()->click();
    });
    menu->beatDialog(DialogEditType::edit);
    // Column 96 is under the first signature, which is changed where it stands, so the list keeps
    // its one entry.
    ASSERT_EQ(data.beatList.size(), 1);
    EXPECT_EQ(data.beatList.at(0)->signature, (QList<qint64>{3, 4}));
    // Editing a marker records nothing itself; the one snapshot is the menu's, taken after the
    // change.
    EXPECT_EQ(snapshots(), before + 1);
    repo.undo();
    EXPECT_EQ(data.beatList.at(0)->signature, (QList<qint64>{4, 4}));
}

TEST_F(RightMenuTest, ACancelledOrClosedDialogStillRecordsASnapshotAndLaysOut) {
    constexpr qint64 kKotoPart = 3;
    // A koto part is needed, since inserting a tuning is refused for a shamisen and no dialog
    // would open.
    repo.changeCh(kKotoPart);
    markColumn(96);
    // The handlers take the dialogs' common base class, so each way of leaving works for the three
    // dialogs.
    const std::function<void(MelokuDialogFrame*)> ways[] = {
        [](MelokuDialogFrame* d) { d->cancelButton()->click(); },
        [](MelokuDialogFrame* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](MelokuDialogFrame* d) { d->close(); },
    };
    for (const auto& way : ways) {
        for (int dialog = 0; dialog < 3; ++dialog) {
            const qsizetype before = snapshots();
            const int layouts = changed;
            // Reset in each of the nine rounds, so a true value afterwards comes from this dialog
            // and not from an earlier one.
            data.edited = false;
            // Set again for each dialog, before the call that opens it.
            whenShown<MelokuDialogFrame>(way);
            if (dialog == 0) menu->tuningDialog(DialogEditType::insert);
            if (dialog == 1) menu->beatDialog(DialogEditType::insert);
            if (dialog == 2) menu->tempoDialog(DialogEditType::edit);
            EXPECT_EQ(snapshots(), before + 1) << dialog;
            EXPECT_TRUE(data.edited) << dialog;
            EXPECT_EQ(changed, layouts + 1) << dialog;
        }
    }
    // These are the counts of the start-up document, so none of the nine dialogs changed a list.
    EXPECT_EQ(data.tuningList.size(), 7) << "nothing inserted";
    EXPECT_EQ(data.beatList.size(), 1);
    EXPECT_EQ(data.tempoList.size(), 1);
}

TEST_F(RightMenuTest, TheTuningDialogRebuildsThePaletteFromTheFirstTuning) {
    constexpr qint64 kShamisenPart = 0;
    repo.changeCh(kShamisenPart);
    markColumn(0);
    // A copy and not a reference, since the repository's own scale is about to change and would
    // then be compared with itself.
    const MelokuScale before = repo.getScaleData();
    whenShown<TuningDialog>([](TuningDialog* d) {
        d->tuningBox()->setCurrentIndex(1);  // 二上り
        d->okButton()->click();
    });
    menu->tuningDialog(DialogEditType::edit);
    // The start-up document has one tuning per part in the order of the parts, so the part's index
    // finds its first tuning.
    EXPECT_EQ(data.tuningList.at(kShamisenPart)->tuning, 1);
    const MelokuScale after = repo.getScaleData();
    EXPECT_FALSE(after == before);
    // Building the scale once more must change nothing. That shows the dialog's command had
    // already rebuilt it from the new tuning, and not merely altered it.
    repo.createScaleData();
    EXPECT_TRUE(repo.getScaleData() == after) << "the palette of the new tuning";
}

}  // namespace
