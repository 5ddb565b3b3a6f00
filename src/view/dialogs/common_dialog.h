#pragma once
// The program's questions: a modal dialog titled "確認" with the question
// and a row of answers. Anything but a button (a click beside the question,
// Escape, closing it) answers none of them, so a hurried user never
// confirms by accident.
//
// The yes/no question has "いいえ" and "はい"; Enter gives the answer the
// caller names: "はい", or "いいえ" where "はい" would throw away unsaved work.
// Callers in the model reach the questions through CommonDialog.
//
// The question covers its window with a dimmed barrier, and the box sits in
// the middle of it: a window system drops clicks on a window that a modal
// dialog blocks, so the barrier has to be part of the dialog for a click
// beside the box to reach it and answer no.

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "model/services/notice_service.h"

class QFrame;
class QPushButton;

class QuestionDialog : public QDialog {
    Q_OBJECT
  public:
    // One button per label of `choices`, left to right; Enter presses the
    // one of index `enter`.
    QuestionDialog(const QString& text, const QStringList& choices, int enter, QWidget* parent);
    QPushButton* button(int index) const { return buttons_.value(index); }
    // The box holding the title, the question and the buttons; the rest
    // of the dialog is the barrier.
    QFrame* box() const { return box_; }
    // The index of the button that answered, -1 for none.
    int choice() const { return choice_; }

    // Shows the question over `parent`'s window and waits; the index of the
    // button pressed, -1 for none.
    static int ask(const QString& text, const QStringList& choices, int enter, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QFrame* box_;
    QList<QPushButton*> buttons_;
    QPixmap backdrop_;  // the window as it looked when asked, under the barrier
    int choice_ = -1;
};

class YesNoDialog : public QuestionDialog {
    Q_OBJECT
  public:
    YesNoDialog(const QString& text, QWidget* parent, YesNoEnter enter = YesNoEnter::yes);
    QPushButton* noButton() const { return button(0); }
    QPushButton* yesButton() const { return button(1); }

    // Shows the question over `parent`'s window and waits; true only for "はい".
    static bool ask(const QString& text, QWidget* parent, YesNoEnter enter = YesNoEnter::yes);
};
