/*
 * Builds a modal question from a heading, a wrapped message and two buttons, and turns the answer
 * into a bool. The buttons only accept or reject the dialog; ask() runs it and compares the result
 * of exec().
 */
#include "view/common_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

YesNoDialog::YesNoDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CommonDialog"));
    setWindowTitle(QStringLiteral("確認"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);
    auto* heading = new QLabel(QStringLiteral("確認"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("CommonDialogText"));
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    layout->addWidget(message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    no_ = new QPushButton(QStringLiteral("いいえ"), this);
    no_->setFlat(true);
    // QDialog can make an auto-default button the one Enter presses; it is turned off on both
    // buttons, so neither answer becomes the default that way.
    no_->setAutoDefault(false);
    yes_ = new QPushButton(QStringLiteral("はい"), this);
    yes_->setAutoDefault(false);
    buttons->addWidget(no_);
    buttons->addWidget(yes_);
    layout->addLayout(buttons);
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
}

bool YesNoDialog::ask(const QString& text, QWidget* parent) {
    // The dialog lives on the stack, which works because exec() returns only once it is closed. A
    // null parent gives a dialog without an owner window.
    YesNoDialog dialog(text, parent ? parent->window() : nullptr);
    return dialog.exec() == QDialog::Accepted;
}
