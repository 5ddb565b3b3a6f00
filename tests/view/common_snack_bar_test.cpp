#include "view/common_snack_bar.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "model/notice_service.h"
#include "view/meloku_clock.h"
#include "view/meloku_view_notice_service.h"

namespace {

TEST(CommonSnackBar, ANewNoticeReplacesTheOneOnScreenAndKeepsItsFullTime) {
    MelokuManualClock clock;
    QWidget host;
    host.resize(800, 600);
    host.show();
    NoticeMessenger messenger(&host);
    ViewNoticeService service;

    CommonSnackBar::showSnackBar(QStringLiteral("一つ目"));
    clock.advance(1'000'000);
    CommonSnackBar::showSnackBar(QStringLiteral("二つ目"));
    clock.advance(10'000);
    EXPECT_EQ(messenger.visibleCount(), 1);
    EXPECT_EQ(messenger.visibleText(), QStringLiteral("二つ目"));
    clock.advance(1'500'000);  // past the end of the first notice's time
    EXPECT_EQ(messenger.visibleText(), QStringLiteral("二つ目"));
    clock.advance(700'000);
    EXPECT_EQ(messenger.visibleCount(), 0);
}

TEST(CommonSnackBar, ANoticeIsAFloating200PixelBoxAtTheBottom) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    NoticeMessenger messenger(&host);
    messenger.show(QStringLiteral("保存しました"), 5);
    const QWidget* notice = host.findChild<QWidget*>(QStringLiteral("CommonSnackBar"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->width(), 200);
    EXPECT_EQ(notice->x(), (800 - 200) / 2) << "centred";
    EXPECT_GT(notice->y(), 600 - 120);
    EXPECT_LE(notice->geometry().bottom(), 600);
}

TEST(CommonSnackBar, WithoutAMessengerNothingHappens) {
    ViewNoticeService service;
    ASSERT_EQ(NoticeMessenger::current(), nullptr);
    CommonSnackBar::showSnackBar(QStringLiteral("誰にも見えない"));
    SUCCEED();
}

}  // namespace
