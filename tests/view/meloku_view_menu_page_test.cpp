// The right-click menu as the user meets it: over the edit canvas and over
// the ruler of the main page.

#include <gtest/gtest.h>

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_menu.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/dialogs/meloku_view_dialog_beat.h"
#include "view/main/common_snack_bar.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/modal_dialog_driver.h"

namespace {

// This is an upper limit in milliseconds. A wait ends as soon as its condition holds, so a high
// value costs time just when a test fails.
constexpr int kWaitMs = 10000;

// Each test gets a real page with canvas, ruler and menu registered, so a click travels the same
// way as in the program, from the viewport through the menu controller to the document.
class MenuOnPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both tables are shared by the whole process. They are emptied before the three
        // registrations, and these come before the page, which looks its views up there.
        mainPageHooks() = {};
        melokuSceneLinks() = {};
        registerMelokuViewEdit();
        registerMelokuViewPosition();
        registerMelokuViewRightMenu();
        // As in the program, the page sits inside the window, where the menu
        // panels float.
        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new MyHomePage(window.get());
        layout->addWidget(page);
        window->show();
        // Canvas and ruler appear once the page has been built. The tests use both without null
        // checks, so the wait must succeed before they run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas() && ruler(); }, kWaitMs));
    }
    void TearDown() override {
        // The page is a child of the window. Deleting it first takes it off the window's child
        // list, so the window does not delete it again, and it is gone before the hooks are
        // emptied.
        delete page;
        window.reset();
        mainPageHooks() = {};
        melokuSceneLinks() = {};
    }

    MelokuData& data() { return page->repository().getData(); }
    MelokuViewEditWidget* canvas() {
        return qobject_cast<MelokuViewEditWidget*>(page->editCanvasView());
    }
    MelokuViewPositionWidget* ruler() {
        return qobject_cast<MelokuViewPositionWidget*>(page->rulerView());
    }
    // A new build of the page after `builds`.
    MelokuViewRightMenu* canvasMenu() {
        return qobject_cast<MelokuViewRightMenu*>(canvas()->rightMenu.data());
    }
    // The ruler may not have a controller yet, which gives null here; otherwise the menu is
    // searched for inside the controller's panel.
    MelokuViewRightMenu* rulerMenu() {
        return ruler()->menuController
                   ? ruler()->menuController->panel()->findChild<MelokuViewRightMenu*>()
                   : nullptr;
    }
    // The event is delivered before the call returns, and no release follows, so the menus in
    // these tests open on the press alone.
    void press(QWidget* target, Qt::MouseButton button, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), target->mapToGlobal(QPointF(at)),
                          button, button, {});
        QCoreApplication::sendEvent(target, &event);
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    std::unique_ptr<QWidget> window;
    // Owned by the window through its parent, until TearDown deletes it.
    MyHomePage* page = nullptr;
};

TEST_F(MenuOnPageTest, CanvasMenuInsertsATempoThatOneUndoTakesBack) {
    // A column is 6 pixels wide, so x = 602 falls in column 100, 2 pixels past its left edge.
    press(canvas()->viewport(), Qt::RightButton, QPoint(6 * 100 + 2, 14 * 2 + 3));
    ASSERT_TRUE(canvas()->menuController->isOpen());
    MelokuViewRightMenu* menu = canvasMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(data().selectedPos, 100);
    // A right click marks one cell and no range. Time and repeat insertion need a range, while a
    // tempo needs a column and a triplet a column and a row.
    EXPECT_FALSE(menu->entry(QStringLiteral("時間挿入"))->isEnabled());
    EXPECT_FALSE(menu->entry(QStringLiteral("繰り返し記号挿入"))->isEnabled());
    EXPECT_TRUE(menu->entry(QStringLiteral("テンポ挿入"))->isEnabled());
    EXPECT_TRUE(menu->entry(QStringLiteral("3連符の挿入"))->isEnabled());

    const int builds = page->buildCount();
    // The handler must be waiting before the entry is clicked, since it is what fills in and
    // closes the dialog.
    whenShown<TempoDialog>([this](TempoDialog* d) {
        EXPECT_EQ(d->parentWidget(), window.get()) << "over the window";
        d->tempoSlider()->setRealValue(75);
        d->okButton()->click();
    });
    menu->entry(QStringLiteral("テンポ挿入"))->click();
    // The panel closes during the click, but the command runs later, hence the wait for the second
    // tempo. The first one belongs to the start-up document.
    EXPECT_FALSE(canvas()->menuController->isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return data().tempoList.size() == 2; }, kWaitMs));
    EXPECT_EQ(data().tempoList.at(1)->position, 100);
    EXPECT_EQ(data().tempoList.at(1)->bpm, 75);
    // The canvas, ruler and strip follow a tempo in place.
    ASSERT_TRUE(waits::nextTurn());
    EXPECT_EQ(page->buildCount(), builds);
    page->undo();
    EXPECT_EQ(data().tempoList.size(), 1);
}

// As a desktop program's menus do, an open context menu stays above every
// notice: one shown before it opens and one that comes while it is open.
TEST_F(MenuOnPageTest, ANoticeNeverCoversAnOpenMenu) {
    ASSERT_EQ(NoticeMessenger::current(), page->messenger()) << "the program's own notices";
    // Hidden notices can still be among the window's descendants, so visibility decides; the
    // result is null when none is showing.
    const auto notice = [&]() -> QWidget* {
        QWidget* shown = nullptr;
        for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("CommonSnackBar")))
            if (w->isVisible()) shown = w;
        return shown;
    };
    // The window's children are kept in stacking order.
    const auto menuAboveNotice = [&] {
        QWidget* shown = notice();
        QFrame* panel = canvas()->menuController->panel();
        // A missing or hidden widget gives false, so a true result also proves that both are on
        // screen.
        if (!shown || !panel || !panel->isVisible()) return false;
        const QObjectList& order = window->children();
        return order.indexOf(panel) > order.indexOf(shown);
    };
    // Low on the canvas near the middle, where the menu reaches down over
    // the notices' place.
    QWidget* vp = canvas()->viewport();
    // The window's centre is converted to the viewport's own x by subtracting the viewport's
    // offset. Another 100 pixels to the left let the menu, which opens to the right, cross the
    // middle.
    const QPoint low(window->width() / 2 - vp->mapTo(window.get(), QPoint()).x() - 100,
                     vp->height() - 10);

    CommonSnackBar::showSnackBar(QStringLiteral("コピーしました"));
    ASSERT_TRUE(notice());
    press(vp, Qt::RightButton, low);
    ASSERT_TRUE(canvas()->menuController->isOpen());
    EXPECT_TRUE(menuAboveNotice()) << "a menu opened over a notice";

    // This second notice arrives with the menu already open, so showing it must not raise it over
    // the panel.
    CommonSnackBar::showSnackBar(QStringLiteral("パート数が最大のため、これ以上追加できません"), 5);
    ASSERT_TRUE(canvas()->menuController->isOpen());
    EXPECT_TRUE(menuAboveNotice()) << "a notice shown while the menu is open";

    // Once the menu closes, the notice stands above the page again.
    QTest::keyClick(vp, Qt::Key_Escape);
    ASSERT_FALSE(canvas()->menuController->isOpen());
    const QObjectList& order = window->children();
    for (QObject* child : order) {
        // The window's children include its layout, which is not a widget and gives null here. The
        // closed menu panel is left out by the visibility test.
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->isVisible() && w != notice()) {
            EXPECT_LT(order.indexOf(w), order.indexOf(notice())) << w->objectName().toStdString();
        }
    }
}

TEST_F(MenuOnPageTest, RulerMenuActsOnTheDraggedRange) {
    MelokuViewModelEdit& vm = MelokuViewModelEdit::provide(*page);
    data().currentLength = 8;
    ASSERT_TRUE(vm.scoreGenerate(48, 3, 1));
    vm.saveHistory();  // as the canvas does after adding a note
    QWidget* vp = ruler()->viewport();
    // At 6 pixels a column the drag runs from x = 96 to x = 240, that is from column 16 to column
    // 40.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(6 * 16, 20));
    QTest::mouseMove(vp, QPoint(6 * 40, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(6 * 40, 20));
    ASSERT_EQ(data().selectedRange, (QList<qint64>{16, 40}));

    // The right press lands on the end of the range and must leave the range marked, or the
    // entries checked next would be disabled.
    press(vp, Qt::RightButton, QPoint(6 * 40, 20));
    ASSERT_TRUE(ruler()->menuController->isOpen());
    MelokuViewRightMenu* menu = rulerMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->entry(QStringLiteral("時間挿入"))->isEnabled());
    EXPECT_TRUE(menu->entry(QStringLiteral("繰り返し記号挿入"))->isEnabled());
    EXPECT_FALSE(menu->entry(QStringLiteral("テンポ挿入"))->isEnabled());
    EXPECT_FALSE(menu->entry(QStringLiteral("3連符の挿入"))->isEnabled());

    const qsizetype before = data().historyList.size();
    menu->entry(QStringLiteral("時間挿入"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data().historyList.size() == before + 1; }, kWaitMs));
    // The range is 40 - 16 = 24 ticks long and lies before the note, so the note moves from 48 to
    // 72.
    EXPECT_EQ(data().scoreList.last()->position, 72);
    page->undo();
    ASSERT_EQ(data().scoreList.size(), 1);
    EXPECT_EQ(data().scoreList.last()->position, 48);
}

}  // namespace
