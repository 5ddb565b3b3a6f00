// The right-click menu as the user meets it: over the edit canvas and over
// the ruler of the main page.

#include <gtest/gtest.h>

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
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/modal_dialog_driver.h"

namespace {

constexpr int kWaitMs = 10000;

class MenuOnPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas() && ruler(); }, kWaitMs));
    }
    void TearDown() override {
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
    MelokuViewRightMenu* rulerMenu() {
        return ruler()->menuController
                   ? ruler()->menuController->panel()->findChild<MelokuViewRightMenu*>()
                   : nullptr;
    }
    void press(QWidget* target, Qt::MouseButton button, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), target->mapToGlobal(QPointF(at)),
                          button, button, {});
        QCoreApplication::sendEvent(target, &event);
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    std::unique_ptr<QWidget> window;
    MyHomePage* page = nullptr;
};

TEST_F(MenuOnPageTest, CanvasMenuInsertsATempoThatOneUndoTakesBack) {
    press(canvas()->viewport(), Qt::RightButton, QPoint(6 * 100 + 2, 14 * 2 + 3));
    ASSERT_TRUE(canvas()->menuController->isOpen());
    MelokuViewRightMenu* menu = canvasMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(data().selectedPos, 100);
    EXPECT_FALSE(menu->entry(QStringLiteral("時間挿入"))->isEnabled());
    EXPECT_FALSE(menu->entry(QStringLiteral("繰り返し記号挿入"))->isEnabled());
    EXPECT_TRUE(menu->entry(QStringLiteral("テンポ挿入"))->isEnabled());
    EXPECT_TRUE(menu->entry(QStringLiteral("3連符の挿入"))->isEnabled());

    const int builds = page->buildCount();
    whenShown<TempoDialog>([this](TempoDialog* d) {
        EXPECT_EQ(d->parentWidget(), window.get()) << "over the window";
        d->tempoSlider()->setRealValue(75);
        d->okButton()->click();
    });
    menu->entry(QStringLiteral("テンポ挿入"))->click();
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

TEST_F(MenuOnPageTest, RulerMenuActsOnTheDraggedRange) {
    MelokuViewModelEdit& vm = MelokuViewModelEdit::provide(*page);
    data().currentLength = 8;
    ASSERT_TRUE(vm.scoreGenerate(48, 3, 1));
    vm.saveHistory();  // as the canvas does after adding a note
    QWidget* vp = ruler()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(6 * 16, 20));
    QTest::mouseMove(vp, QPoint(6 * 40, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(6 * 40, 20));
    ASSERT_EQ(data().selectedRange, (QList<qint64>{16, 40}));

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
    EXPECT_EQ(data().scoreList.last()->position, 72);
    page->undo();
    ASSERT_EQ(data().scoreList.size(), 1);
    EXPECT_EQ(data().scoreList.last()->position, 48);
}

}  // namespace
