#pragma once
// The one yes/no question of the program: a modal dialog titled "確認" with
// "いいえ" and "はい". Anything but "はい" (a click beside the question,
// Escape, closing it) is a no, so a hurried user never confirms by accident.
// Enter gives the answer the caller names: "はい", or "いいえ" where "はい"
// would throw away unsaved work.
// Callers in the model reach it through CommonDialog::showYesNoDialog.
//
// The question covers its window with a dimmed barrier, and the box sits in
// the middle of it: a window system drops clicks on a window that a modal
// dialog blocks, so the barrier has to be part of the dialog for a click
// beside the box to reach it and answer no.

#include <QDialog>
#include <QPixmap>
#include <QString>

#include "model/services/notice_service.h"

class QFrame;
class QPushButton;

class YesNoDialog : public QDialog {
    Q_OBJECT
  public:
    YesNoDialog(const QString& text, QWidget* parent, YesNoEnter enter = YesNoEnter::yes);
    QPushButton* noButton() const { return no_; }
    QPushButton* yesButton() const { return yes_; }
    // The box holding the title, the question and the two buttons; the rest
    // of the dialog is the barrier.
    QFrame* box() const { return box_; }

    // Shows the question over `parent`'s window and waits; true only for "はい".
    static bool ask(const QString& text, QWidget* parent, YesNoEnter enter = YesNoEnter::yes);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QFrame* box_;
    QPushButton* no_;
    QPushButton* yes_;
    QPixmap backdrop_;  // the window as it looked when asked, under the barrier
};
