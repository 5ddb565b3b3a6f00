#include "view/dialogs/common_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "view/common/meloku_view_style.h"

namespace {
// The barrier's tint over the window behind the question.
const QColor kBarrier(0, 0, 0, 138);
}  // namespace

QuestionDialog::QuestionDialog(const QString& text, const QStringList& choices, int enter,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("CommonDialog"));
    setWindowTitle(QStringLiteral("確認"));
    setModal(true);

    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("CommonDialogBox"));
    box_->setAutoFillBackground(true);
    box_->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);
    auto* heading = new QLabel(QStringLiteral("確認"), box_);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    auto* message = new QLabel(text, box_);
    message->setObjectName(QStringLiteral("CommonDialogText"));
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    layout->addWidget(message);

    for (int i = 0; i < choices.size(); ++i) {
        auto* button = new QPushButton(choices.at(i), box_);
        buttons_.append(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            choice_ = i;
            accept();
        });
    }
    layout->addLayout(melokuDialogButtonRow(buttons_));
    // An answer longer than the usual button ("名前を付けて保存") keeps its
    // whole label.
    for (QPushButton* button : buttons_)
        button->setFixedWidth(std::max(kMelokuDialogButtonWidth, button->sizeHint().width()));
    if (QPushButton* byEnter = buttons_.value(enter)) {
        byEnter->setDefault(true);
        byEnter->setFocus(Qt::OtherFocusReason);
    }

    // The box in the middle of the barrier; the barrier covers the window it
    // asks over, or just frames the box when there is none.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(box_);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    if (parent) {
        QWidget* window = parent->window();
        backdrop_ = window->grab();
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    }
}

void QuestionDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!backdrop_.isNull()) painter.drawPixmap(rect(), backdrop_);
    painter.fillRect(rect(), kBarrier);
    QDialog::paintEvent(event);
}

void QuestionDialog::mousePressEvent(QMouseEvent* event) {
    // Presses inside the box go to its own widgets; one that reaches the
    // dialog outside the box is a click on the barrier.
    if (!box_->geometry().contains(event->position().toPoint())) {
        event->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

int QuestionDialog::ask(const QString& text, const QStringList& choices, int enter,
                        QWidget* parent) {
    QuestionDialog dialog(text, choices, enter, parent ? parent->window() : nullptr);
    return dialog.exec() == QDialog::Accepted ? dialog.choice() : -1;
}

YesNoDialog::YesNoDialog(const QString& text, QWidget* parent, YesNoEnter enter)
    : QuestionDialog(text, {QStringLiteral("いいえ"), QStringLiteral("はい")},
                     enter == YesNoEnter::no ? 0 : 1, parent) {
    // "いいえ" answers as dismissing does: the dialog is rejected.
    disconnect(noButton(), &QPushButton::clicked, this, nullptr);
    connect(noButton(), &QPushButton::clicked, this, &QDialog::reject);
}

bool YesNoDialog::ask(const QString& text, QWidget* parent, YesNoEnter enter) {
    YesNoDialog dialog(text, parent ? parent->window() : nullptr, enter);
    return dialog.exec() == QDialog::Accepted && dialog.choice() == 1;
}
