#include "view/main/common_snack_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QWidget>

#include "model/services/notice_service.h"
#include "support/waits.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_notice_service.h"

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

// How many characters each line of the notice's text takes, as the label
// lays it out at its width.
QList<int> lineLengths(const QLabel& label) {
    QTextLayout layout(label.text(), label.font());
    layout.beginLayout();
    const int width = label.contentsRect().width() - 2 * label.margin();
    QList<int> lengths;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lengths << line.textLength();
    }
    layout.endLayout();
    return lengths;
}

TEST(CommonSnackBar, TheBoxIsAsWideAsItsTextAndBreaksItIntoEvenLines) {
    QWidget host;
    host.resize(1400, 900);
    host.show();
    NoticeMessenger messenger(&host);
    const struct {
        const char* text;
        int lines;
    } cases[] = {
        {"保存しました", 1},
        {"保存できませんでした（書き込み先の空き容量が足りません）", 1},
        {"保存できませんでした（書き込み先のフォルダーへの書き込みが許可されていません。"
         "別の場所を選んでもう一度保存してください）",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        messenger.show(QString::fromUtf8(c.text), 5);
        // Placed again, as on every resize of the window: measured afresh,
        // not at the width the box was given the first time.
        host.resize(host.width() - 1, host.height());
        host.resize(host.width() + 1, host.height());
        const auto* notice = host.findChild<QLabel*>(QStringLiteral("CommonSnackBar"));
        ASSERT_NE(notice, nullptr);
        EXPECT_GE(notice->width(), NoticeMessenger::kNoticeWidth);
        EXPECT_LE(notice->width(), NoticeMessenger::kNoticeMaxWidth);
        const QList<int> lines = lineLengths(*notice);
        EXPECT_EQ(lines.size(), c.lines);
        // The lines are of about equal length: none is left with a kana or two.
        if (lines.size() > 1) EXPECT_GE(lines.last() * 2, lines.first());
        EXPECT_EQ(notice->x(), (host.width() - notice->width()) / 2) << "centred";
        EXPECT_LE(notice->geometry().bottom(), host.height());
        messenger.removeAll();
        ASSERT_TRUE(waits::until([&] { return !host.findChild<QLabel*>("CommonSnackBar"); }));
    }
}

TEST(CommonSnackBar, ANoticeCoversNoControlOfThePageBelow) {
    QWidget host;
    host.resize(1000, 700);
    // A page with a row of buttons at the bottom, as the clean-copy preview
    // has, covering the window like the full pages; under it a page whose
    // own button must not push the notice.
    auto* below = new QWidget(&host);
    below->setGeometry(host.rect());
    auto* hidden = new QPushButton(QStringLiteral("下のページ"), below);
    hidden->setGeometry(350, 500, 300, 100);
    auto* page = new QWidget(&host);
    page->setGeometry(host.rect());
    auto* save = new QPushButton(QStringLiteral("PNG画像の保存"), page);
    save->setGeometry(375, 600, 250, 50);
    host.show();
    NoticeMessenger messenger(&host);
    messenger.show(QStringLiteral("清書中です。少々お待ちください"), 5);
    const auto* notice = host.findChild<QLabel*>(QStringLiteral("CommonSnackBar"));
    ASSERT_NE(notice, nullptr);
    // Where the button stands the notice would sit without it.
    ASSERT_GT(notice->geometry().bottom() + 100, save->y());
    EXPECT_FALSE(notice->geometry().intersects(save->geometry()));
    EXPECT_LT(notice->geometry().bottom(), save->y());
    EXPECT_GT(notice->geometry().bottom(), 500) << "only as high as it takes";

    // Once the page is gone the notice goes back down.
    page->hide();
    EXPECT_GT(notice->geometry().bottom(), save->y());
}

TEST(CommonSnackBar, WithoutAMessengerNothingHappens) {
    ViewNoticeService service;
    ASSERT_EQ(NoticeMessenger::current(), nullptr);
    CommonSnackBar::showSnackBar(QStringLiteral("誰にも見えない"));
    SUCCEED();
}

}  // namespace
