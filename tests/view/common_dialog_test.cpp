/*
 * Asks questions through the blocking static calls of CommonDialog and answers them from inside.
 * Each test with a page queues a zero timer before it asks; the timer fires while the call waits,
 * finds the active modal widget, checks it and presses a button, a key or the area beside the box.
 * The call then returns, and its answer is compared. A ViewNoticeService that was given a page
 * through setNavigator must be alive during the call, or the answer is the negative one.
 */
#include "view/dialogs/common_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "model/services/notice_service.h"
#include "view/main/meloku_view_notice_service.h"

namespace {

// Acts on the question once it is on screen.
void whenAsked(std::function<void(YesNoDialog*)> act) {
    // Must be queued before the question is asked, since the asking call does not return until it
    // is answered. The action is captured by copy because this function has returned by the time
    // the timer fires.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<YesNoDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test that queued it.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

TEST(CommonDialog, IsTitledConfirmWithNoBeforeYes) {
    QWidget page;
    ViewNoticeService service;
    service.setNavigator(&page);
    whenAsked([](YesNoDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("確認"));
        EXPECT_EQ(d->noButton()->text(), QStringLiteral("いいえ"));
        EXPECT_EQ(d->yesButton()->text(), QStringLiteral("はい"));
        EXPECT_LT(d->noButton()->x(), d->yesButton()->x());
        const auto* text = d->findChild<QLabel*>(QStringLiteral("CommonDialogText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("続けますか？"));
        d->yesButton()->click();
    });
    EXPECT_TRUE(CommonDialog::showYesNoDialog(QStringLiteral("続けますか？")));
}

TEST(CommonDialog, NoEscapeAndClosingAllAnswerNo) {
    QWidget page;
    ViewNoticeService service;
    service.setNavigator(&page);
    const std::function<void(YesNoDialog*)> ways[] = {
        [](YesNoDialog* d) { d->noButton()->click(); },
        [](YesNoDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](YesNoDialog* d) { d->close(); },
    };
    for (const auto& way : ways) {
        // Queued afresh for each way: the timer fires once, and each answer ends its own question.
        whenAsked(way);
        EXPECT_FALSE(CommonDialog::showYesNoDialog(QStringLiteral("？")));
    }
}

TEST(CommonDialog, AClickBesideTheQuestionAnswersNoAndKeepsTheWindowOpen) {
    QWidget page;
    page.resize(900, 600);
    page.show();
    ViewNoticeService service;
    service.setNavigator(&page);
    whenAsked([](YesNoDialog* d) {
        // The barrier covers the window the question is asked over.
        EXPECT_EQ(d->size(), QSize(900, 600));
        const QRect box = d->box()->geometry();
        ASSERT_TRUE(d->rect().contains(box));
        // A press inside the box but off its buttons is no answer.
        QTest::mouseClick(d, Qt::LeftButton, {}, box.topLeft() + QPoint(5, 5));
        // Still being open is the proof that the first click gave no answer.
        EXPECT_TRUE(d->isVisible());
        // Half the box's offset lies outside it: a box starting at (300, 200) is missed by a click
        // at (150, 100).
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(box.left() / 2, box.top() / 2));
    });
    EXPECT_FALSE(CommonDialog::showYesNoDialog(QStringLiteral("続けますか？")));
    EXPECT_TRUE(page.isVisible());
}

TEST(CommonDialog, WithoutAPageTheAnswerIsNo) {
    // No setNavigator here, and no timer either, as no dialog is expected to need an answer.
    ViewNoticeService service;
    EXPECT_FALSE(CommonDialog::showYesNoDialog(QStringLiteral("？")));
    // The default index 0 is passed, yet -1 comes back: the default is not used as a fallback
    // answer.
    EXPECT_EQ(CommonDialog::showChoiceDialog(QStringLiteral("？"), {QStringLiteral("A")}, 0), -1);
}

TEST(CommonDialog, AQuestionWithChoicesAnswersWithTheButtonPressedOrNone) {
    QWidget page;
    ViewNoticeService service;
    service.setNavigator(&page);
    const QStringList choices = {QStringLiteral("上書き"), QStringLiteral("名前を付けて保存"),
                                 QStringLiteral("キャンセル")};
    const struct {
        const char* way;
        std::function<void(QuestionDialog*)> act;
        int answer;
    } cases[] = {
        {"first", [](QuestionDialog* d) { d->button(0)->click(); }, 0},
        {"second", [](QuestionDialog* d) { d->button(1)->click(); }, 1},
        {"third", [](QuestionDialog* d) { d->button(2)->click(); }, 2},
        {"Enter", [](QuestionDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, 2},
        {"Escape", [](QuestionDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, -1},
        {"closed", [](QuestionDialog* d) { d->close(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QuestionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("確認"));
            for (int i = 0; i < choices.size(); ++i) {
                EXPECT_EQ(d->button(i)->text(), choices[i]);
                // Every label shows whole.
                EXPECT_GE(d->button(i)->width(), d->button(i)->sizeHint().width());
                if (i > 0) EXPECT_LT(d->button(i - 1)->x(), d->button(i)->x());
            }
            c.act(d);
        });
        // The last argument is the button Enter presses, so Enter gives 2. Escape and closing give
        // -1, which keeps them apart from a press of the third button.
        EXPECT_EQ(CommonDialog::showChoiceDialog(QStringLiteral("保存しますか？"), choices, 2),
                  c.answer);
    }
}

}  // namespace
