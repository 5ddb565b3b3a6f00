// The edit canvas in the main page as the hand uses it: the length a resize
// gives, Ctrl+Z after a drag, the keys for a lyric's text and the wheel.

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/canvas/meloku_viewmodel_edit_ops.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"

namespace {

constexpr qint64 kSecond = 1'000'000;

// The start-up document (first part: a shamisen) on the page, with the
// canvas, its shortcuts and the score-info panel.
class EditOnPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.prefs->values[QStringLiteral("showWelcome")] = false;
        mainPageHooks() = {};
        melokuSceneLinks() = {};
        registerMelokuViewEdit();
        registerMelokuEditShortcuts();
        registerMelokuViewEditScoreInfo();
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        ASSERT_TRUE(waits::until([&] { return canvas() && canvas()->melokuViewEdit; }));
        // After the page, whose own notices would otherwise take them.
        notices = std::make_unique<RecordingNoticeService>();
    }
    void TearDown() override {
        notices.reset();
        page.reset();
        mainPageHooks() = {};
        melokuSceneLinks() = {};
    }

    MelokuData& data() { return page->repository().getData(); }
    MelokuViewEditWidget* canvas() {
        return qobject_cast<MelokuViewEditWidget*>(page->editCanvasView());
    }

    // Pointer events straight to the canvas, in its own (scene) pixels.
    void mouse(QEvent::Type type, QPoint at) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QWidget* vp = canvas()->viewport();
        QMouseEvent event(type, QPointF(at), vp->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        QCoreApplication::sendEvent(vp, &event);
    }
    // A gesture long after the last one, so that none is a quick second.
    void drag(QPoint from, QPoint to) {
        clock.advance(kSecond);
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
    void click(QPoint at) {
        clock.advance(kSecond);
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    // A note of the part on `row` from `tick`, on the canvas once the page
    // has been built again.
    void addNote(qint64 tick, qint64 row) {
        MelokuViewModelEdit& vm = MelokuViewModelEdit::provide(*page);
        data().currentLength = 8;
        ASSERT_TRUE(vm.scoreGenerate(tick, row, 1));
        vm.saveHistory();  // as the canvas does after an addition
        settleCanvas();
    }
    // The page built again and every box of the document on the canvas.
    void settleCanvas() {
        page->rebuild();
        ASSERT_TRUE(waits::until([&] {
            return canvas() && canvas()->melokuViewEdit && canvas()->melokuViewEdit->isLoaded() &&
                   data().trackerList.size() == data().scoreList.size();
        }));
    }
    // Ctrl+Z as the user types it, on the page.
    void ctrlZ() {
        page->setFocus();
        ASSERT_TRUE(waits::until([&] { return bool(page->hasFocus()); }));
        QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
        settleCanvas();
    }
    // The events by value, in list order: undo brings back new objects.
    QList<MelokuScore> events() {
        QList<MelokuScore> all;
        for (const auto& e : data().scoreList) all.append(*e);
        return all;
    }
    QString lastNotice() {
        return notices->notices.isEmpty() ? QString() : notices->notices.last().text;
    }
    QLineEdit* panelField() {
        QWidget* panel = page->scoreInfoView();
        return panel ? panel->findChild<QLineEdit*>() : nullptr;
    }

    fake::Platform platform;
    std::unique_ptr<RecordingNoticeService> notices;
    MelokuManualClock clock;
    std::unique_ptr<MyHomePage> page;
};

// ---- resize --------------------------------------------------------------------------

TEST_F(EditOnPageTest, AResizeGivesTheLengthItsNoticeNames) {
    // A quarter note from tick 32: its box spans x 193 to 240 on row 3. Its
    // end is dragged toward the bar line at tick 64 (x 384), its start
    // toward tick 24 (x 144); a drop a few pixels off a line snaps to it.
    addNote(32, 3);
    const struct {
        const char* drop;
        bool start;
        int dx;
        qint64 position;
        qint64 length;
        const char* notice;
    } drops[] = {
        {"end on the bar line", false, 144, 32, 32, "全音符"},
        {"end 1 px short of it", false, 143, 32, 32, "全音符"},
        {"end 3 px short of it", false, 141, 32, 32, "全音符"},
        {"end 2 px past it", false, 146, 32, 32, "全音符"},
        {"end 4 px short of it", false, 140, 32, 28, "複附点2分音符"},
        {"end a little past a quarter", false, 30, 32, 12, "附点4分音符"},
        {"start on the line", true, -48, 24, 16, "2分音符"},
        {"start 2 px past it", true, -50, 24, 16, "2分音符"},
        {"start 2 px short of it", true, -46, 24, 16, "2分音符"},
    };
    const MelokuScore before = *data().scoreList.first();
    for (const auto& d : drops) {
        SCOPED_TRACE(d.drop);
        const QPoint press(d.start ? 195 : 237, 50);
        drag(press, press + QPoint(d.dx, 0));
        ASSERT_EQ(data().scoreList.size(), 1);
        const MelokuScore& e = *data().scoreList.first();
        EXPECT_EQ(e.position, d.position);
        EXPECT_EQ(e.length, d.length);
        EXPECT_EQ(lastNotice(), QString::fromUtf8(d.notice)) << "the notice names that length";
        ctrlZ();
        ASSERT_EQ(events(), QList<MelokuScore>{before}) << "one Ctrl+Z takes the resize back";
    }
}

// ---- undo ----------------------------------------------------------------------------

TEST_F(EditOnPageTest, OneCtrlZTakesBackOneDrag) {
    addNote(0, 1);   // box (1, 15) to (48, 28)
    addNote(16, 2);  // box (97, 29) to (144, 42)
    const QList<MelokuScore> before = events();
    const qsizetype history = data().historyList.size();
    const struct {
        const char* gesture;
        bool both;
        QPoint from, to;
    } drags[] = {
        {"a move", false, {20, 20}, {32, 48}},
        {"a resize", false, {45, 20}, {75, 20}},
        {"a move of two selected boxes", true, {20, 20}, {32, 48}},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.gesture);
        if (d.both) {
            drag({300, 8}, {2, 40});  // a rubber band over both boxes
            ASSERT_EQ(data().selectedTrackerList.size(), 2);
        }
        drag(d.from, d.to);
        ASSERT_NE(events(), before);
        if (d.both) EXPECT_EQ(data().scoreList.last()->position, 18) << "both moved";
        ctrlZ();
        EXPECT_EQ(events(), before);
        EXPECT_EQ(data().historyList.size(), history) << "nothing of the drag is left to undo";
    }
}

// ---- lyrics --------------------------------------------------------------------------

TEST_F(EditOnPageTest, ALyricPlacedOrSelectedTakesTheTypedSyllable) {
    const MelokuScale& scale = page->repository().getScaleData();
    ASSERT_EQ(scale.kindList.value(78), MelokuScore::kindLyric);
    ASSERT_EQ(scale.kindList.value(76), MelokuScore::kindComment);
    // Placed: the lyric is selected and its field takes the keys.
    click({7, 78 * 14 + 7});
    ASSERT_EQ(data().scoreList.size(), 1);
    const MelokuScorePtr lyric = data().scoreList.first();
    ASSERT_EQ(lyric->kind, MelokuScore::kindLyric);
    ASSERT_EQ(data().selectedTrackerList.size(), 1);
    ASSERT_TRUE(waits::until([&] { return panelField() && panelField()->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sa"));
    EXPECT_EQ(lyric->kashiList.value(0).text, QStringLiteral("sa"));

    // A comment selected does not take the keys; its panel leaves them
    // with the page.
    click({100, 76 * 14 + 7});
    settleCanvas();
    ASSERT_EQ(data().scoreList.size(), 2);
    MelokuRectTracker* commentBox = nullptr;
    for (const auto& b : data().trackerList)
        if (b && b->score->kind == MelokuScore::kindComment) commentBox = b;
    ASSERT_TRUE(commentBox);
    click(commentBox->pos().toPoint() + QPoint(5, 5));
    ASSERT_TRUE(waits::until([&] { return panelField() != nullptr; }));
    EXPECT_EQ(panelField()->objectName(), QStringLiteral("commentTextEditController"));
    EXPECT_FALSE(panelField()->hasFocus());
    EXPECT_TRUE(page->hasFocus()) << "the keys came back from the lyric's closed panel";

    // Selected again by a click: the lyric's field takes the keys.
    MelokuRectTracker* lyricBox = nullptr;
    for (const auto& b : data().trackerList)
        if (b && b->score->kind == MelokuScore::kindLyric) lyricBox = b;
    ASSERT_TRUE(lyricBox);
    click(lyricBox->pos().toPoint() + QPoint(5, 5));
    ASSERT_TRUE(waits::until([&] {
        return panelField() && panelField()->objectName() == "songTextEditController" &&
               panelField()->hasFocus();
    }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ku"));
    EXPECT_EQ(data().scoreList.first()->kashiList.value(0).text, QStringLiteral("ku"))
        << "the syllable typed takes the place of the one there";
}

// ---- wheel ---------------------------------------------------------------------------

TEST_F(EditOnPageTest, ShiftTurnsTheWheelSideways) {
    QScrollBar* across = page->horizontalScrollController1();
    QScrollBar* down = page->verticalScrollController1();
    ASSERT_GT(across->maximum(), 0) << "the sheet is wider than the window";
    ASSERT_GT(down->maximum(), 0);
    // As the system delivers a turn of the wheel: to the widget under the
    // pointer, passed on to the widgets around it while none takes it.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWidget* vp = canvas()->viewport();
        const QPointF at(300, 300);
        QWheelEvent event(at, vp->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(vp, &event);
    };
    wheel(Qt::NoModifier);
    EXPECT_EQ(across->value(), 0);
    const int downBy = down->value();
    EXPECT_GT(downBy, 0) << "the plain wheel scrolls down";

    wheel(Qt::ShiftModifier);
    EXPECT_GT(across->value(), 0) << "Shift scrolls sideways";
    EXPECT_EQ(down->value(), downBy);
    EXPECT_EQ(page->horizontalScrollController3()->value(), across->value()) << "the ruler follows";
}

}  // namespace
