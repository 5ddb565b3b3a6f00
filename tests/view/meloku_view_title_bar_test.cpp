/*
 * Drives the title bar widget through its public calls: a test hands showDocument a title, the
 * part names, the index of the current part and the playing flag, then reads the child widgets
 * back. The layout tests show and size the bar first, because they measure the widgets where they
 * were laid out. Signals are caught with QSignalSpy, and the order of the buttons is judged by
 * their x positions.
 */
#include "view/main/meloku_view_title_bar.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Gives the first x past the widget, one more than QRect::right(), so a sibling's x minus this
// value is the exact gap in pixels. The value is in the coordinates of the widget's parent.
int rightEdge(const QWidget* w) {
    return w->x() + w->width();
}

TEST(MelokuViewTitleBar, CommandButtonsCarryTheirTooltipsInOrder) {
    MelokuViewTitleBar bar;
    bar.resize(1600, 56);
    bar.show();
    bar.showDocument(QString(), {QStringLiteral("箏")}, 0, false);
    const struct {
        MelokuViewTitleBar::Command command;
        const char* tip;
    } expected[] = {
        {MelokuViewTitleBar::musicInfo, "楽曲情報の設定"},
        {MelokuViewTitleBar::newDocument, "新規作成"},
        {MelokuViewTitleBar::open, "既存のファイルを開く"},
        {MelokuViewTitleBar::save, "上書き保存"},
        {MelokuViewTitleBar::saveAs, "名前を付けて保存"},
        {MelokuViewTitleBar::undo, "元に戻す"},
        {MelokuViewTitleBar::settings, "アプリ設定"},
    };
    QSignalSpy requested(&bar, &MelokuViewTitleBar::commandRequested);
    int lastX = -1;
    for (const auto& e : expected) {
        QToolButton* button = bar.commandButton(e.command);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(e.tip));
        // x() alone is relative to the direct parent, which need not be the bar, so the position
        // is mapped before buttons are compared.
        const int x = button->mapTo(&bar, QPoint(0, 0)).x();
        EXPECT_GT(x, lastX) << e.tip << " follows the button before it";
        lastX = x;
        button->click();
        ASSERT_FALSE(requested.isEmpty());
        // Taking the entry out leaves the spy empty after a click that sent one signal, so the
        // isEmpty check of the next round speaks for the next click alone.
        EXPECT_EQ(requested.takeLast()[0].toInt(), int(e.command)) << e.tip;
    }
    EXPECT_GT(lastX, 1600 / 2) << "the command buttons sit at the end of the bar";
}

TEST(MelokuViewTitleBar, TitleRowShowsTitlePartsArrowsAndPlayWithTheirGaps) {
    MelokuViewTitleBar bar;
    bar.resize(1600, 56);
    bar.show();
    bar.showDocument(QString(), {QStringLiteral("箏"), QStringLiteral("尺八")}, 1, false);
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("無題"));
    EXPECT_EQ(bar.partList()->currentText(), QStringLiteral("尺八"));
    EXPECT_EQ(bar.partList()->width(), 250);
    EXPECT_EQ(bar.downButton()->toolTip(), QStringLiteral("下のパートを表示"));
    EXPECT_EQ(bar.upButton()->toolTip(), QStringLiteral("上のパートを表示"));
    // Full-width solidus, as the user reads it elsewhere in the program.
    EXPECT_EQ(bar.playButton()->toolTip(), QString::fromUtf8("再生\xEF\xBC\x8F停止"));
    EXPECT_EQ(bar.partList()->x() - rightEdge(bar.titleLabel()), 30);
    EXPECT_EQ(bar.downButton()->x() - rightEdge(bar.partList()), 8);
    EXPECT_LT(bar.downButton()->x(), bar.upButton()->x());
    EXPECT_LT(bar.upButton()->x(), bar.playButton()->x());

    bar.showDocument(QStringLiteral("六段の調"), {QStringLiteral("箏")}, 0, true);
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("六段の調"));
    EXPECT_EQ(bar.playButton()->toolTip(), QString::fromUtf8("再生\xEF\xBC\x8F停止"))
        << "the tooltip stays while playing";
}

TEST(MelokuViewTitleBar, ALongTitleIsCutShortAndTheRowStaysInView) {
    // The title has 63 characters, too many even for the widest bar tried below.
    const QString title = QString(60, QChar(u'長')) + QStringLiteral("い曲名");
    MelokuViewTitleBar bar;
    bar.show();
    for (const int width : {1600, 1100, 900}) {
        SCOPED_TRACE(width);
        bar.resize(width, 56);
        bar.showDocument(title, {QStringLiteral("箏"), QStringLiteral("尺八")}, 0, false);
        const QString shown = bar.titleLabel()->text();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "cut short with an ellipsis";
        // The ellipsis is a single character, so chopped(1) removes just that, and the rest must
        // be the unaltered start of the title.
        EXPECT_TRUE(title.startsWith(shown.chopped(1)));
        // The part list, the arrows and the play button lie between the menu
        // button and the command buttons, whole.
        const int left = rightEdge(bar.menuButton());
        const int right =
            bar.commandButton(MelokuViewTitleBar::musicInfo)->mapTo(&bar, QPoint()).x();
        for (const QWidget* w :
             {static_cast<QWidget*>(bar.titleLabel()), static_cast<QWidget*>(bar.partList()),
              static_cast<QWidget*>(bar.downButton()), static_cast<QWidget*>(bar.upButton()),
              static_cast<QWidget*>(bar.playButton())}) {
            const QRect at(w->mapTo(&bar, QPoint()), w->size());
            // The left test demands at least one free pixel after the menu button. QRect::right()
            // is the last pixel inside the widget, so on the other side the widget may touch the
            // command buttons but not overlap them.
            EXPECT_GT(at.left(), left);
            EXPECT_LT(at.right(), right);
        }
        EXPECT_EQ(bar.partList()->width(), 250);
    }
    // Room again: the whole title comes back.
    bar.resize(1600, 56);
    bar.showDocument(QStringLiteral("六段の調"), {QStringLiteral("箏")}, 0, false);
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("六段の調"));
}

TEST(MelokuViewTitleBar, ArrowsAreEnabledOnlyTowardsAnExistingPart) {
    // Down leads to a higher index and up to a lower one: with 3 parts, index 1 enables both, and
    // index 2, the last, enables only up. The same bar serves all cases, so a button must also be
    // switched off again.
    const struct {
        int parts;
        int current;
        bool down;
        bool up;
    } cases[] = {
        {1, 0, false, false}, {2, 0, true, false}, {2, 1, false, true},
        {3, 1, true, true},   {3, 2, false, true}, {15, 0, true, false},
    };
    MelokuViewTitleBar bar;
    for (const auto& c : cases) {
        QStringList names;
        for (int i = 0; i < c.parts; ++i) names << QStringLiteral("パート%1").arg(i);
        bar.showDocument(QString(), names, c.current, false);
        EXPECT_EQ(bar.downButton()->isEnabled(), c.down) << c.current << " of " << c.parts;
        EXPECT_EQ(bar.upButton()->isEnabled(), c.up) << c.current << " of " << c.parts;
    }
}

TEST(MelokuViewTitleBar, ChoosingAnEntryReportsItsNameAndFillingReportsNothing) {
    MelokuViewTitleBar bar;
    // The spy is attached before the list is filled, so a signal sent by the filling itself would
    // be caught.
    QSignalSpy chosen(&bar, &MelokuViewTitleBar::partChosen);
    bar.showDocument(QString(), {QStringLiteral("箏"), QStringLiteral("箏"), QStringLiteral("笙")},
                     0, false);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(bar.partList()->focusPolicy(), Qt::NoFocus);
    // Qt sends activated for a choice by the user, not for a change made by code. The current
    // index is still 0 here, so the name 笙 can only come from the index 2 in the signal.
    emit bar.partList()->activated(2);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("笙"));
}

}  // namespace
