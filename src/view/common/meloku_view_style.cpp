#include "view/common/meloku_view_style.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

namespace {

struct ButtonColours {
    const char* background;
    const char* text;
    const char* hover;
    const char* pressed;
};

// Disabled buttons of either role: grey text on a grey that no enabled
// button uses, so "次へ" reads as not yet available.
constexpr const char* kDisabledBackground = "#E0E2E6";
constexpr const char* kDisabledText = "#9A9DA3";

ButtonColours coloursOf(MelokuButtonRole role) {
    switch (role) {
        case MelokuButtonRole::primary:
            return {"#2196F3", "white", "#1E88E5", "#1976D2"};
        case MelokuButtonRole::secondary:
            break;
    }
    return {"#D3E4F5", "#003D73", "#C2D8EF", "#B0CBE8"};
}

}  // namespace

QString melokuButtonStyleSheet(MelokuButtonRole role, int height) {
    const ButtonColours c = coloursOf(role);
    const int radius = height / 2;
    return QStringLiteral(
               "QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
               "padding:0 24px;}"
               "QPushButton:hover{background:%4;}"
               "QPushButton:pressed{background:%5;}"
               "QPushButton:disabled{background:%6;color:%7;}")
        .arg(QLatin1String(c.background), QLatin1String(c.text), QString::number(radius),
             QLatin1String(c.hover), QLatin1String(c.pressed), QLatin1String(kDisabledBackground),
             QLatin1String(kDisabledText));
}

void melokuStyleButton(QPushButton* button, MelokuButtonRole role, QSize size) {
    if (size.width() > 0)
        button->setFixedSize(size);
    else
        button->setFixedHeight(size.height());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(melokuButtonStyleSheet(role, size.height()));
}

void melokuStyleDialogButton(QPushButton* button) {
    button->setFlat(false);
    button->setFixedWidth(kMelokuDialogButtonWidth);
    // Enter presses the button that has the focus, so that a user who moved
    // to "キャンセル" with Tab is not answered with the default instead.
    button->setAutoDefault(true);
}

QHBoxLayout* melokuDialogButtonRow(QPushButton* left, QPushButton* right) {
    return melokuDialogButtonRow(QList<QPushButton*>{left, right});
}

QHBoxLayout* melokuDialogButtonRow(const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->setSpacing(12);
    for (QPushButton* b : buttons) {
        melokuStyleDialogButton(b);
        row->addWidget(b);
    }
    return row;
}

void melokuAddCancelOk(QWidget* dialog, QBoxLayout* layout, QPushButton*& cancel,
                       QPushButton*& ok) {
    cancel = new QPushButton(QStringLiteral("キャンセル"), dialog);
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    layout->addLayout(melokuDialogButtonRow(cancel, ok));
}

QWidget* melokuFirstField(QWidget* root, QWidget* from) {
    if (!root) return nullptr;
    QWidget* const start = from ? from : root;
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // A scroll area only holds the fields; the keys belong to what it holds.
        if (qobject_cast<QScrollArea*>(w)) continue;
        if (w->isEnabled() && w->isVisibleTo(root)) return w;
    }
    return nullptr;
}

void melokuFocusFirstRow(QWidget* dialog, QPushButton* cancel, QPushButton* ok) {
    // The walk from "OK" goes through the rows and, past the window's other
    // widgets, comes round to "キャンセル": that one is no row.
    QWidget* first = melokuFirstField(dialog, ok);
    QWidget* target = first && first != cancel ? first : ok;
    target->setFocus(Qt::OtherFocusReason);
}

QToolButton* melokuBackButton(QWidget* parent) {
    auto* back = new QToolButton(parent);
    back->setObjectName(QStringLiteral("back"));
    back->setIcon(back->style()->standardIcon(QStyle::SP_ArrowBack));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("戻る"));
    return back;
}

QString melokuScrollBarStyleSheet() {
    // No arrow buttons, as on the usual Linux desktops; the handle is a dark
    // grey-blue on a light groove and darkens under the pointer.
    return QStringLiteral(
        "QScrollBar{background:#E3E7EE;border:none;margin:0;}"
        "QScrollBar:vertical{width:14px;}"
        "QScrollBar:horizontal{height:14px;}"
        "QScrollBar::handle{background:#8C96A8;border-radius:4px;margin:3px;}"
        "QScrollBar::handle:vertical{min-height:32px;}"
        "QScrollBar::handle:horizontal{min-width:32px;}"
        "QScrollBar::handle:hover{background:#6E788B;}"
        "QScrollBar::handle:pressed{background:#535D70;}"
        "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;background:none;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:none;}");
}

void melokuApplyTheme() {
    // A light theme seeded from blue, as the application's colour scheme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor seed(0x21, 0x96, 0xF3);
    p.setColor(QPalette::Window, QColor(0xF8, 0xF9, 0xFF));
    p.setColor(QPalette::WindowText, QColor(0x1A, 0x1C, 0x1E));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xE7, 0xF0, 0xFB));
    p.setColor(QPalette::Text, QColor(0x1A, 0x1C, 0x1E));
    p.setColor(QPalette::Button, QColor(0xE1, 0xE9, 0xF5));
    p.setColor(QPalette::ButtonText, QColor(0x00, 0x3D, 0x73));
    p.setColor(QPalette::Highlight, seed);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE0));
    p.setColor(QPalette::ToolTipText, Qt::black);
    QApplication::setPalette(p);
    QFont font(QStringLiteral("Murecho"));
    font.setPointSize(10);
    // Murecho lacks some instrument kanji; the system's CJK font fills in.
    font.setFamilies({QStringLiteral("Murecho"), QStringLiteral("Noto Sans CJK JP")});
    QApplication::setFont(font);
    qApp->setStyleSheet(melokuScrollBarStyleSheet());
}
