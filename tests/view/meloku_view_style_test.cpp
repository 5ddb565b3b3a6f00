/*
 * Checks the shared button and scroll bar styling mostly by rendering real widgets and reading
 * pixels back, so what counts is the colour that reaches the screen and not the style sheet's
 * text. Buttons are styled first, then grabbed and sampled at one point; sizes and flags are read
 * from the widget. The scroll bar colours are compared through a contrast ratio.
 */
#include "view/common/meloku_view_style.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

namespace {

// The colour a button fills itself with, read beside its text, well inside
// the rounded ends.
QColor fillOf(QPushButton& button) {
    button.show();
    const QImage image = button.grab().toImage();
    // Half the height serves for both coordinates: a button 120 by 50 is read at (25, 25).
    return image.pixelColor(button.height() / 2, button.height() / 2);
}

// WCAG relative luminance and contrast ratio.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ButtonRoles, EachRoleHasItsOwnFillAndADisabledButtonShowsIt) {
    QPushButton primary(QStringLiteral("次へ"));
    QPushButton secondary(QStringLiteral("+ 箏"));
    melokuStyleButton(&primary, MelokuButtonRole::primary, QSize(120, 50));
    melokuStyleButton(&secondary, MelokuButtonRole::secondary, QSize(120, 50));
    EXPECT_EQ(primary.size(), QSize(120, 50));
    EXPECT_EQ(secondary.size(), QSize(120, 50));
    const QColor primaryFill = fillOf(primary);
    const QColor secondaryFill = fillOf(secondary);
    EXPECT_EQ(primaryFill, QColor(0x21, 0x96, 0xF3));
    EXPECT_NE(primaryFill, secondaryFill);
    // Both buttons stay disabled after the loop, which the last comparison needs.
    for (QPushButton* b : {&primary, &secondary}) {
        const QColor enabled = fillOf(*b);
        b->setEnabled(false);
        EXPECT_NE(fillOf(*b), enabled) << b->text().toStdString();
    }
    // Disabled looks the same whatever the role.
    EXPECT_EQ(fillOf(primary), fillOf(secondary));
}

TEST(ButtonRoles, AButtonWithoutAWidthIsAsWideAsItsText) {
    QPushButton b(QStringLiteral("前の画面に戻る"));
    // A width of 0 leaves the width open, while the height is still fixed at 40 from both sides.
    melokuStyleButton(&b, MelokuButtonRole::secondary, QSize(0, 40));
    EXPECT_EQ(b.minimumHeight(), 40);
    EXPECT_EQ(b.maximumHeight(), 40);
    EXPECT_GT(b.sizeHint().width(), b.fontMetrics().horizontalAdvance(b.text()));
}

TEST(ButtonRoles, DialogButtonsAreFramedAndEqual) {
    QPushButton cancel(QStringLiteral("キャンセル"));
    QPushButton ok(QStringLiteral("OK"));
    // Made flat on purpose, so the later check shows that the styling undoes it.
    cancel.setFlat(true);
    for (QPushButton* b : {&cancel, &ok}) melokuStyleDialogButton(b);
    EXPECT_FALSE(cancel.isFlat());
    EXPECT_EQ(cancel.width(), ok.width());
    // A focused button answers Enter itself.
    EXPECT_TRUE(ok.autoDefault());
}

TEST(ScrollBars, TheHandleStandsOutFromItsGroove) {
    QScrollBar bar(Qt::Horizontal);
    bar.setStyleSheet(melokuScrollBarStyleSheet());
    // The handle's share is page step over range plus page step: 100 / (300 + 100) is a quarter,
    // or about 100 of the 400 pixels. With the value at 0 it lies at the left, so x 50 hits the
    // handle and x 350 the groove.
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.setValue(0);
    bar.resize(400, bar.sizeHint().height());
    bar.show();
    const QImage image = bar.grab().toImage();
    const int y = bar.height() / 2;
    // The handle covers the first quarter; the groove the rest.
    const QColor handle = image.pixelColor(50, y);
    const QColor groove = image.pixelColor(350, y);
    EXPECT_GE(contrast(handle, groove), 2.0)
        << handle.name().toStdString() << " on " << groove.name().toStdString();
}

}  // namespace
