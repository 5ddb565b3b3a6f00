#pragma once
// The one yes/no question of the program: a modal dialog titled "確認" with
// "いいえ" and "はい". Anything but "はい" (closing the dialog, Escape) is a
// no, so a hurried user never confirms by accident. Callers in the model
// reach it through CommonDialog::showYesNoDialog.

#include <QDialog>
#include <QString>

class QPushButton;

class YesNoDialog : public QDialog {
    Q_OBJECT
  public:
    YesNoDialog(const QString& text, QWidget* parent);
    QPushButton* noButton() const { return no_; }
    QPushButton* yesButton() const { return yes_; }

    // Shows the question over `parent`'s window and waits; true only for "はい".
    static bool ask(const QString& text, QWidget* parent);

  private:
    QPushButton* no_;
    QPushButton* yes_;
};
