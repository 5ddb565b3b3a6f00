#pragma once
// The frame every modal dialog of the editor shares: a body of a fixed width
// in which the dialog lays out its rows, and "キャンセル" and "OK" below it.
// The body is as high as its rows, so the dialog fits its content.
// A row is a label 250 px wide, a 15 px gap and its control; drop-down lists
// are 250 px wide and are chosen from, never typed into.
//
// The result tells three answers apart: "OK" gives true, "キャンセル" false,
// and closing the dialog any other way (Escape, the window's close button)
// gives none, which every opener treats like "キャンセル". Enter presses
// "OK", or the button that has the focus.

#include <QDialog>
#include <optional>

#include "model/repository/dialog_edit_type.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

class MelokuDialogFrame : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLabelWidth = 250;
    static constexpr int kControlWidth = 250;
    static constexpr int kGap = 15;

    MelokuDialogFrame(int bodyWidth, QWidget* parent);

    QWidget* body() const { return body_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Builds the body the first time, then shows the dialog modally over its
    // parent's window and waits until it is closed.
    std::optional<bool> run();
    // Lays out the body; called once, before the dialog is first shown.
    void build();

    // A row label of the common width.
    static QLabel* rowLabel(const QString& text, QWidget* parent);
    // A drop-down list of `items` (not editable) of the given width.
    static QComboBox* dropDown(const QStringList& items, QWidget* parent,
                               int width = kControlWidth);
    // label, gap, control, and the rest of the width left empty.
    static QHBoxLayout* row(QWidget* label, QWidget* control);
    // The window title of a marker dialog: what it sets, with "挿入" when it
    // inserts and "修正" when it edits, as the menu entry that opened it reads.
    static QString titleFor(const QString& subject, DialogEditType mode);

  protected:
    // The first control of the body takes the focus, so the arrow keys choose
    // at once and Enter presses "OK".
    void showEvent(QShowEvent* event) override;
    // Fills the body.
    virtual void buildBody() {}
    // "OK" was pressed: write the choice. The frame closes with true after it.
    virtual void accepted() {}

  private:
    QWidget* body_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::optional<bool> result_;
    bool built_ = false;
};
