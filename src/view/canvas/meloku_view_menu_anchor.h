#pragma once
// An anchored context menu: a panel that a view opens at the pointer over
// its window and closes again. It floats inside the window (not as a window
// of its own), so opening and closing it never takes the mouse away from the
// view below. A press anywhere outside the panel closes it, except the
// presses that the anchoring view reserves for itself (the right click that
// moves the menu); Escape closes it too.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QFrame;
class QWidget;

class MelokuMenuController : public QObject {
    Q_OBJECT
  public:
    explicit MelokuMenuController(QObject* parent = nullptr);
    ~MelokuMenuController() override;

    // Shows `content` at `position` (in `anchor`'s coordinates), kept inside
    // the anchor's window. The panel takes ownership of the content the
    // first time; opening again with the same content reuses it.
    void open(QWidget* anchor, const QPoint& position, QWidget* content);
    void close();
    bool isOpen() const;

    // Presses on the anchor that must not close the menu by themselves (the
    // anchor handles them): true keeps the menu open for that press.
    std::function<bool(QObject* target, int button)> keepOpenFor;

    // The floating panel while it exists (for tests and placement).
    QFrame* panel() const { return panel_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QFrame> panel_;
    QPointer<QWidget> content_;
    bool filtering_ = false;
};
