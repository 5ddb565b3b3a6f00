/*
 * Checks where notices and yes/no questions end up: with the service that is the current instance,
 * or nowhere when there is none. A recorder takes that place when made and gives it back when
 * destroyed, so recorders have to end in reverse order.
 */
#include "model/services/notice_service.h"

#include <gtest/gtest.h>

namespace {

TEST(NoticeServiceTest, WithoutAServiceNoticesGoNowhereAndQuestionsAnswerNo) {
    NoticeService* previous = NoticeService::setInstance(nullptr);
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), 5);
    EXPECT_FALSE(CommonDialog::showYesNoDialog(QStringLiteral("削除しますか？")));
    NoticeService::setInstance(previous);
}

TEST(NoticeServiceTest, RecorderKeepsTextsSecondsAndAnswers) {
    RecordingNoticeService notices;
    CommonSnackBar::showSnackBar(QStringLiteral("直前の状態に戻しました"));
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), 5);
    // The first call names no seconds, so its 2 is the default.
    const QList<RecordingNoticeService::Notice> expected{
        {QStringLiteral("直前の状態に戻しました"), 2}, {QStringLiteral("保存しました"), 5}};
    EXPECT_EQ(notices.notices, expected);

    EXPECT_FALSE(CommonDialog::showYesNoDialog(QStringLiteral("一")));
    notices.answer = true;
    EXPECT_TRUE(CommonDialog::showYesNoDialog(QStringLiteral("二")));
    EXPECT_EQ(notices.questions, (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
}

TEST(NoticeServiceTest, NestedRecordersPutThePreviousServiceBack) {
    RecordingNoticeService outer;
    {
        RecordingNoticeService inner;
        CommonSnackBar::showSnackBar(QStringLiteral("内"));
        EXPECT_EQ(inner.notices.size(), 1);
    }
    EXPECT_EQ(NoticeService::instance(), &outer);
    CommonSnackBar::showSnackBar(QStringLiteral("外"));
    // Stops the test on a wrong size, since the next line reads element 0.
    ASSERT_EQ(outer.notices.size(), 1);
    EXPECT_EQ(outer.notices[0].text, QStringLiteral("外"));
}

}  // namespace
