#pragma once
// The frame of the part dialogs: rows of a 250-px label and its control
// above two buttons of equal size, "キャンセル" and "OK". "OK" closes with
// true after the dialog's own onOk(); "キャンセル", Escape and the window's
// close button close with false, so an opener treats them all alike. Enter
// presses "OK" (or the button that has the focus); the first row's control
// has the focus when the dialog opens.
//
// Also the text rule of the part-name fields: a part name is one line of the
// document file, so a line break or another control character typed or
// pasted into it becomes a space.

#include <QDialog>
#include <QString>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

class ChannelDialogFrame : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLabelWidth = 250;
    static constexpr int kControlWidth = 250;

    ChannelDialogFrame(const QString& title, QWidget* parent);

    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Shows the dialog modally over `parent`'s window; true only for "OK".
    bool showModal();

    // A part name as one line: "\r\n", line and paragraph separators and
    // every control character become one space each; commas and length stay.
    static QString singleLineName(const QString& text);

  protected:
    void showEvent(QShowEvent* event) override;
    // Adds a row: the label, then `control` (which the frame takes over).
    void addRow(const QString& label, QWidget* control);
    // A drop-down list of `entries`, 250 px wide, chosen from, not typed into.
    QComboBox* makeList(const QStringList& entries);
    // A one-line name field, 250 px wide.
    QLineEdit* makeNameField();
    // The field with its small label above it, as one control for a row.
    QWidget* labelled(const QString& label, QLineEdit* field);
    // Called by "OK" before the dialog closes with true.
    virtual void onOk() {}

  private:
    QGridLayout* rows_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
