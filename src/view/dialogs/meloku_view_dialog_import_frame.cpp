/*
 * Provides a modal frame with a heading, a growing column of rows and two buttons. Callers make
 * lists with makeList() and place them with addRow(); both are public, so a dialog can be put
 * together from outside as well as by a derived class. The buttons are connected directly to
 * accept() and reject().
 */
#include "view/dialogs/meloku_view_dialog_import_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "view/common/meloku_view_style.h"

MelokuImportDialogFrame::MelokuImportDialogFrame(const QString& heading, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("MelokuImportDialogFrame"));
    setWindowTitle(heading);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    auto* title = new QLabel(heading, this);
    title->setObjectName(QStringLiteral("MelokuDialogHeading"));
    QFont headingFont = title->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    title->setFont(headingFont);
    layout->addWidget(title);

    rows_ = new QVBoxLayout;
    rows_->setSpacing(12);
    layout->addLayout(rows_);

    // Sets cancel_ and ok_, which the connections below and showEvent() use.
    melokuAddCancelOk(this, layout, cancel_, ok_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // No hook runs before closing, so a choice has to be read from its control or saved by a
    // connection of its own.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void MelokuImportDialogFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    melokuFocusFirstRow(this, cancel_, ok_);
}

void MelokuImportDialogFrame::addRow(const QString& label, QWidget* control) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Without a label no empty column is kept, and the control starts at the left edge.
    if (!label.isEmpty()) {
        auto* text = new QLabel(label, this);
        text->setFixedWidth(labelWidth);
        row->addWidget(text);
    }
    row->addWidget(control);
    // Takes up the spare width, so the control stays beside its label.
    row->addStretch(1);
    rows_->addLayout(row);
}

QComboBox* MelokuImportDialogFrame::makeList(const QStringList& items, int width, int current) {
    auto* list = new QComboBox(this);
    list->setEditable(false);
    list->addItems(items);
    list->setFixedWidth(width);
    // A QComboBox selects its first entry by itself when filled, so "none" has to be set
    // explicitly with -1.
    list->setCurrentIndex(current >= 0 && current < items.size() ? current : -1);
    return list;
}
