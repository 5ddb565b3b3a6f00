#pragma once
// A page that covers the whole main window: an app bar with a title and the
// back arrow, and the page's own content below. The pages of the wizard, the
// song information and the settings are full pages; the one that opens them
// waits until they are closed.

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

class MelokuFullPage : public QWidget {
    Q_OBJECT
  public:
    // `over` is the widget whose window the page covers.
    MelokuFullPage(QWidget& over, const QString& title, QWidget* content);

    QToolButton* backButton() const { return back_; }
    QWidget* content() const { return content_; }

    // Shows the page on top of its window and returns once it is closed.
    void runUntilClosed();
    // Shows the page on top without waiting.
    void open();
    // Closes the page (the back arrow does the same).
    void closePage();

    // Single-line text as a document keeps it: line breaks and every control
    // character become one space each.
    static QString singleLineText(const QString& text);
    // Multi-line text: line breaks and tabs stay ("\r\n" and "\r" become
    // "\n"), every other control character becomes one space.
    static QString multiLineText(const QString& text);

  signals:
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // As in a dialog: Enter presses the page's default button (the one that
    // goes on), Escape leaves the page as its back arrow does.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPointer<QWidget> host_;
    // Where the keys were before the page took them; they go back there
    // when it closes (the page below, or the main page).
    QPointer<QWidget> keysBefore_;
    QToolButton* back_ = nullptr;
    QWidget* content_ = nullptr;
    bool closed_ = false;
};
