#pragma once
// Short notices at the bottom of the main window. One messenger exists while
// the main page lives; a notice shown while another is on screen replaces it
// at once, so the user always reads the latest message and nothing queues up.
// A notice stands above everything in the window, the full pages that cover
// the main page included, also those opened while it is shown; only an open
// context menu stays above it.
//
// The box is as wide as its text needs, from 200 px up to a width that
// still reads as a notice; a longer text takes several lines of about equal
// length, so no word or kana is left alone on the last one. It stands at the
// bottom in the middle, and higher where it would cover a control of the
// page below it (the clean-copy preview's buttons, a scroll bar).

#include <QObject>
#include <QPointer>
#include <QString>

class MelokuTimer;
class QLabel;
class QWidget;

class NoticeMessenger : public QObject {
    Q_OBJECT
  public:
    // The narrowest and the widest box.
    static constexpr int kNoticeWidth = 200;
    static constexpr int kNoticeMaxWidth = 560;
    // Set true on a widget of the window that must stay above the notices
    // while it is shown: an open context menu, which a desktop program never
    // lets a message cover.
    static constexpr const char* kAboveNotices = "staysAboveNotices";

    // Shows its notices over the window of `host` and becomes the messenger
    // that CommonSnackBar::showSnackBar reaches, until it is destroyed.
    explicit NoticeMessenger(QWidget* host);
    ~NoticeMessenger() override;

    // The messenger of the running main page, or null before it exists.
    static NoticeMessenger* current();

    void show(const QString& text, double seconds);
    // Removes the notice on screen at once, without waiting for its time.
    void removeAll();

    // What is on screen now (empty when nothing is).
    QString visibleText() const;
    int visibleCount() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The widget the notices are drawn in: the window of the host.
    QWidget* frame();
    void place();
    // Puts the notice above every page of the window and below a menu open
    // there.
    void restack();
    // The narrowest width at which the text takes no more lines than at the
    // widest one the window allows.
    int fittingWidth() const;
    // `at` moved up, as little as it takes to cover no control of the page
    // it lies on; `at` itself when no such place is inside the window.
    QRect clearOfControls(const QRect& at) const;

    QPointer<QWidget> host_;
    QPointer<QWidget> frame_;
    // Held as a widget: the watch on the window's children sees the notice
    // while it is being destroyed, when it is a QLabel no more.
    QPointer<QWidget> notice_;
    MelokuTimer* timer_;
};
