/*
 * Shows a content widget in a floating panel inside the anchor's window and closes it on a press
 * elsewhere or on Escape. open() creates or reuses the panel, places it and installs an event
 * filter on the whole application; close() removes the filter and hides the panel, which is kept
 * for the next open().
 */
#include "view/canvas/meloku_view_menu_anchor.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "view/main/common_snack_bar.h"

MelokuMenuController::MelokuMenuController(QObject* parent) : QObject(parent) {}

// The panel belongs to the window, not to this controller, so it is deleted here. If the window
// went first, the guarded pointer is null and nothing happens.
MelokuMenuController::~MelokuMenuController() {
    if (filtering_) qApp->removeEventFilter(this);
    delete panel_.data();
}

bool MelokuMenuController::isOpen() const {
    return panel_ && panel_->isVisible();
}

void MelokuMenuController::open(QWidget* anchor, const QPoint& position, QWidget* content) {
    if (!anchor) return;
    QWidget* window = anchor->window();
    if (!panel_ || panel_->parentWidget() != window) {
        delete panel_.data();
        panel_ = new QFrame(window);
        panel_->setObjectName(QStringLiteral("menuAnchorPanel"));
        panel_->setFrameShape(QFrame::StyledPanel);
        panel_->setAutoFillBackground(true);
        // A notice shown while the menu is open goes under it.
        panel_->setProperty(NoticeMessenger::kAboveNotices, true);
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(4, 4, 4, 4);
        content_.clear();
    }
    if (content && content != content_) {
        if (content_) content_->hide();
        // Adding the content makes the panel its parent, which is how the content can later find
        // the panel. Earlier content is hidden but stays in the layout.
        panel_->layout()->addWidget(content);
        content_ = content;
    }
    // Content hidden explicitly does not reappear with its panel, and the layout leaves it out of
    // the size, so it is shown before adjustSize().
    if (content_) content_->show();
    panel_->adjustSize();
    QPoint at = anchor->mapTo(window, position);
    // Kept inside the window so that every entry can be reached.
    at.setX(qBound(0, at.x(), qMax(0, window->width() - panel_->width())));
    at.setY(qBound(0, at.y(), qMax(0, window->height() - panel_->height())));
    panel_->move(at);
    panel_->show();
    panel_->raise();
    // open() may be called while the menu is already open; the flag keeps the filter's
    // installation and removal paired.
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void MelokuMenuController::close() {
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    if (panel_) panel_->hide();
}

bool MelokuMenuController::eventFilter(QObject* watched, QEvent* event) {
    if (!isOpen()) return false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The application's filter also sees events sent to objects that are not widgets, such as
        // the native window. They are passed on, and the press is judged when it reaches a widget.
        if (!widget || !widget->isWidgetType()) return false;
        if (widget == panel_ || panel_->isAncestorOf(widget)) return false;
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (keepOpenFor && keepOpenFor(watched, int(button))) return false;
        // The press still reaches its target: a click beside the menu both
        // closes it and acts.
        close();
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Swallowed, so the same Escape does not also act on the widget that has the focus.
        return true;
    }
    return false;
}
