/*
 * Provides the modal frame in which a derived dialog fills a fixed-width body and answers through
 * an optional bool. run() builds the body on first use, clears the old answer, blocks in exec()
 * and returns what the button handlers stored. The static helpers make labels, lists and rows of
 * matching widths for buildBody().
 */
#include "view/dialogs/meloku_view_dialog_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "view/common/meloku_view_style.h"

MelokuDialogFrame::MelokuDialogFrame(int bodyWidth, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr) {
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    // The dialog is as high as its rows, and grows or shrinks with them when
    // a section is rebuilt (a tuning's string grid, a tempo's second slider).
    layout->setSizeConstraint(QLayout::SetFixedSize);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("dialogBody"));
    body_->setFixedWidth(bodyWidth);
    layout->addWidget(body_);

    melokuAddCancelOk(this, layout, cancel_, ok_);

    // Only the two buttons set result_. Escape and the window's close button go to reject()
    // without passing here, which leaves it empty.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        result_ = false;
        reject();
    });
    connect(ok_, &QPushButton::clicked, this, [this] {
        // This is the frame's own hook, which hides QDialog's signal of the same name. It runs
        // before the dialog closes, so the choice is written when run() returns.
        accepted();
        result_ = true;
        accept();
    });
}

void MelokuDialogFrame::build() {
    if (built_) return;
    // The body is built here and not in the constructor, where a virtual call would not reach the
    // derived buildBody(). The flag lets run() be called again without adding the rows twice.
    built_ = true;
    buildBody();
}

void MelokuDialogFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QWidget* first = melokuFirstField(body_);
    (first ? first : ok_)->setFocus(Qt::OtherFocusReason);
}

std::optional<bool> MelokuDialogFrame::run() {
    build();
    // Without this, a second run closed with Escape would return the answer of the first.
    result_.reset();
    exec();
    return result_;
}

QString MelokuDialogFrame::titleFor(const QString& subject, DialogEditType mode) {
    switch (mode) {
        case DialogEditType::insert:
            return subject + QStringLiteral("挿入");
        case DialogEditType::edit:
            return subject + QStringLiteral("修正");
        // These modes add nothing; the subject alone is the title.
        case DialogEditType::delete_:
        case DialogEditType::create:
            break;
    }
    return subject;
}

QLabel* MelokuDialogFrame::rowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(kLabelWidth);
    label->setWordWrap(true);
    return label;
}

QComboBox* MelokuDialogFrame::dropDown(const QStringList& items, QWidget* parent, int width) {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    box->addItems(items);
    box->setFixedWidth(width);
    box->setMaxVisibleItems(16);
    return box;
}

QHBoxLayout* MelokuDialogFrame::row(QWidget* label, QWidget* control) {
    // The layout has no parent yet: the caller must add it to the body's layout, which also gives
    // the label and control their parent widget.
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(label);
    line->addSpacing(kGap);
    line->addWidget(control);
    line->addStretch(1);
    return line;
}
