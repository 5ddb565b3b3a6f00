// The score-info panel in the main page: where it floats, and which keys
// reach its text fields rather than the page's shortcuts.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "support/waits.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/canvas/meloku_viewmodel_edit_ops.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"

namespace {

// Runs a real main page on a fake platform and checks the score-info panel that opens once a
// comment is selected. Each test begins with selectNewComment, which puts a comment in the
// document, waits for the canvas to build its box, and selects that box so the panel appears. One
// test then compares the panel's geometry with the canvas scroll area. The others send keys to the
// panel's text field and read the result from the document, its history and its selection. The
// hooks are shared beyond the fixture, so they are registered before the page is built and cleared
// after it is gone.
class ScoreInfoPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.prefs->values[QStringLiteral("showWelcome")] = false;
        mainPageHooks() = {};
        registerMelokuViewEdit();
        registerMelokuEditShortcuts();
        registerMelokuViewEditScoreInfo();
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
    }
    void TearDown() override {
        page.reset();
        mainPageHooks() = {};
    }

    MelokuData& data() { return page->repository().getData(); }

    // A comment of the current part, on the canvas and selected alone.
    MelokuScorePtr selectNewComment() {
        auto e = std::make_shared<MelokuScore>();
        e->ch = data().ch;
        e->position = 16;
        e->length = 8;
        e->kind = MelokuScore::kindComment;
        e->commentList.append(MelokuComment{.target = 0, .text = QString()});
        writable(data().scoreList).append(e);
        // This snapshot holds the comment with empty text, the state that two undos return to
        // after two typed characters.
        page->repository().saveHistory();  // as the canvas does after an addition
        page->rebuild();
        MelokuRectTracker* box = nullptr;
        // The box does not exist yet when rebuild returns, so events are processed until a tracker
        // points at this very score object.
        const bool found = QTest::qWaitFor([&] {
            for (const auto& b : data().trackerList)
                if (b && b->score == e) box = b;
            return box != nullptr;
        });
        // A fatal assertion needs a void function, so a timeout is recorded here and the score is
        // returned unselected.
        EXPECT_TRUE(found) << "the canvas shows the comment";
        if (!box) return e;
        MelokuViewModelEdit::provide(*page).addSelectedTracker(box);
        page->onSelect();
        return e;
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    std::unique_ptr<MyHomePage> page;
};

TEST_F(ScoreInfoPageTest, FloatsOverTheTopRightCornerOfTheCanvasArea) {
    selectNewComment();
    QWidget* panel = page->scoreInfoView();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(page->scoreInfoNotifier().value());
    QScrollArea* area = page->editCanvasScrollView();
    ASSERT_TRUE(waits::until([&] { return bool(panel->isVisible()); }));
    // The expected rectangle is in page coordinates, so the area's corner is mapped to the page
    // first.
    const QRect a(area->mapTo(page.get(), QPoint(0, 0)), area->size());
    // QRect::right() is one pixel short of the true edge, hence the + 1. With an edge at x = 1400
    // the panel starts at 1400 - 25 - 250 = 1125, and its height is 900 - 345 = 555.
    EXPECT_EQ(panel->geometry(), QRect(a.right() + 1 - 25 - 250, a.top() + 10, 250, 900 - 345));

    // The window grows: the panel keeps its corner and its height follows.
    page->resize(1600, 1000);
    const QRect b(area->mapTo(page.get(), QPoint(0, 0)), area->size());
    ASSERT_TRUE(waits::until([&] {
        return bool((page->scoreInfoView()->geometry()) ==
                    (QRect(b.right() + 1 - 25 - 250, b.top() + 10, 250, 1000 - 345)));
    }));
}

TEST_F(ScoreInfoPageTest, EditingKeysInATextFieldEditTheTextNotTheNote) {
    MelokuScorePtr e = selectNewComment();
    ASSERT_NE(page->scoreInfoView(), nullptr);
    auto* field = page->scoreInfoView()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // A widget reports focus only in an active window, so activation has to come before setFocus.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    field->setFocus();
    ASSERT_TRUE(waits::until([&] { return bool(field->hasFocus()); }));
    const auto text = [&e] { return e->commentList.first().text; };

    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(text(), QStringLiteral("abc "));
    QTest::keyClick(field, Qt::Key_Home);
    // With the cursor at Home, Delete takes the "a" and leaves "bc ".
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(text(), QStringLiteral("bc "));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc "));
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(text(), QString());
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The cut left the field empty, so two pastes give exactly "bc bc ".
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("bc bc "));
    // Counted right before Ctrl+Z, so the growth by one belongs to that key alone.
    const qsizetype snapshots = data().historyList.size();
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("bc "));
    EXPECT_EQ(data().historyList.size(), snapshots + 1) << "the field's undo is one more edit";

    EXPECT_TRUE(data().scoreList.contains(e)) << "neither cut nor Delete reached the note";
    EXPECT_TRUE(data().copyScoreList.isEmpty()) << "no note was copied";
    EXPECT_TRUE(notices.notices.isEmpty());
    EXPECT_EQ(data().selectedTrackerList.size(), 1);

    // Outside the field the same key deletes the note, as always.
    page->setFocus();
    // The field must have lost the focus before Delete is sent, or the key could still count as
    // text editing.
    ASSERT_TRUE(waits::until([&] { return bool(page->hasFocus()); }));
    QTest::keyClick(page.get(), Qt::Key_Delete);
    EXPECT_FALSE(data().scoreList.contains(e));
}

TEST_F(ScoreInfoPageTest, UndoStepsBackOneTypedCharacterAtATime) {
    MelokuScorePtr e = selectNewComment();
    auto* field = page->scoreInfoView()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Each character becomes its own history step: empty, "x", "xy".
    QTest::keyClicks(field, QStringLiteral("xy"));
    page->undo();
    ASSERT_EQ(data().scoreList.size(), 1);
    // Read through the list again, as an undo may leave a different score object there.
    EXPECT_EQ(data().scoreList.first()->commentList.first().text, QStringLiteral("x"));
    page->undo();
    ASSERT_EQ(data().scoreList.size(), 1);
    EXPECT_EQ(data().scoreList.first()->commentList.first().text, QString());
}

}  // namespace
