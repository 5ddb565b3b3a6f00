#pragma once
// The frame every modal choice dialog of the program shares: a heading across
// the dialog's width, rows of a 250-px label and its control (or a control
// alone), and "キャンセル" and "OK" at the bottom. "OK" accepts, and Enter
// presses it (or the button that has the focus); "キャンセル", Escape and
// closing the window give no result, which every opener treats like
// "キャンセル". Drop-down lists are chosen from, never typed into.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;
class QVBoxLayout;

class MelokuImportDialogFrame : public QDialog {
    Q_OBJECT
  public:
    static constexpr int labelWidth = 250;
    static constexpr int listWidth = 250;

    MelokuImportDialogFrame(const QString& heading, QWidget* parent);

    // A row of `label` (250 px) and `control`; an empty label gives the
    // control a row of its own.
    void addRow(const QString& label, QWidget* control);
    // A drop-down list of `items`, `width` px wide, not editable, with entry
    // `current` chosen (none when out of range).
    QComboBox* makeList(const QStringList& items, int width, int current);

    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    // The first list takes the focus, so the arrow keys choose at once and
    // Enter presses "OK".
    void showEvent(QShowEvent* event) override;

  private:
    QVBoxLayout* rows_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
