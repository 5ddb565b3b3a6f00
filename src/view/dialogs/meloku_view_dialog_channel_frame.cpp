/*
 * Lays out the rows and buttons shared by the part dialogs and keeps part names to a single line.
 * The constructor creates the grid first, so a derived constructor can add its rows with
 * makeList(), makeNameField(), labelled() and addRow(). "OK" runs the virtual onOk() and then
 * accepts, which ends the exec() that showModal() waits in. singleLineName() is the one text rule,
 * used by the field's validator while typing and open to the dialogs for the final value.
 */
#include "view/dialogs/meloku_view_dialog_channel_frame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "core/meloku_text_limits.h"
#include "view/common/meloku_view_style.h"

namespace {

// The control category covers tab, carriage return and line feed; U+2028 and U+2029 have the two
// separator categories to themselves.
bool breaksTheLine(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// Rewrites what is typed or pasted at once, so the field never shows a
// character that the name cannot keep.
class SingleLineValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // Corrects the text in place and accepts it in every case. Answering Invalid would make the
    // field refuse the whole paste.
    State validate(QString& input, int& pos) const override {
        const QString fixed = ChannelDialogFrame::singleLineName(input);
        if (fixed != input) {
            // "\r\n" became one character: the cursor moves back with it.
            const QString before = ChannelDialogFrame::singleLineName(input.left(pos));
            // Cleaning only the text left of the cursor gives its new place: in "a\r\nb" with the
            // cursor at 4, the text becomes "a b" and the cursor 3.
            pos = int(before.size());
            input = fixed;
        }
        return Acceptable;
    }
};

}  // namespace

ChannelDialogFrame::ChannelDialogFrame(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(24);
    rows_ = new QGridLayout;
    rows_->setHorizontalSpacing(12);
    rows_->setVerticalSpacing(14);
    layout->addLayout(rows_);

    // cancel_ and ok_ get their values in this call, so the connections must come after it.
    melokuAddCancelOk(this, layout, cancel_, ok_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Runs before accept(), so the fields are final when showModal() returns to the opener.
        onOk();
        accept();
    });
}

void ChannelDialogFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    melokuFocusFirstRow(this, cancel_, ok_);
}

bool ChannelDialogFrame::showModal() {
    return exec() == QDialog::Accepted;
}

QString ChannelDialogFrame::singleLineName(const QString& text) {
    QString out = text;
    // The pair has to go first; the loop below would turn it into two spaces. Two separate "\n"
    // still give two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : out)
        if (breaksTheLine(c)) c = u' ';
    return out;
}

void ChannelDialogFrame::addRow(const QString& label, QWidget* control) {
    // rowCount() is one past the last grid row, so each call fills a new row below the earlier
    // ones.
    const int row = rows_->rowCount();
    auto* text = new QLabel(label, this);
    text->setFixedWidth(kLabelWidth);
    text->setWordWrap(true);
    rows_->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    control->setParent(this);
    rows_->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

QComboBox* ChannelDialogFrame::makeList(const QStringList& entries) {
    auto* list = new QComboBox(this);
    list->setEditable(false);
    list->addItems(entries);
    list->setFixedWidth(kControlWidth);
    return list;
}

QLineEdit* ChannelDialogFrame::makeNameField() {
    auto* field = new QLineEdit(this);
    field->setFixedWidth(kControlWidth);
    // As long as a document file gives a name back: what is typed here
    // saves and reopens whole.
    field->setMaxLength(int(MelokuTextLimits::maxNameChars));
    // setValidator() does not take ownership; the field as parent deletes the validator.
    field->setValidator(new SingleLineValidator(field));
    return field;
}

QWidget* ChannelDialogFrame::labelled(const QString& label, QLineEdit* field) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(label, box);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption->setFont(small);
    caption->setStyleSheet(QStringLiteral("color: #44474E;"));
    layout->addWidget(caption);
    // The field moves into the box, so the pair can be handed to addRow() as one control.
    field->setParent(box);
    layout->addWidget(field);
    return box;
}
