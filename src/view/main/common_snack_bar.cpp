#include "view/main/common_snack_bar.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRegion>
#include <QWidget>
#include <limits>

#include "view/common/meloku_timer.h"

namespace {

constexpr int kBottomMargin = 16;
// Room kept free beside the box in a narrow window, and above a control the
// box was moved off.
constexpr int kSideMargin = 16;
constexpr int kControlGap = 8;

// What a user clicks or types into; a notice must not lie over one.
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

QPointer<NoticeMessenger>& currentMessenger() {
    static QPointer<NoticeMessenger> messenger;
    return messenger;
}

}  // namespace

NoticeMessenger::NoticeMessenger(QWidget* host)
    : QObject(host), host_(host), timer_(new MelokuTimer(this)) {
    connect(timer_, &MelokuTimer::timeout, this, &NoticeMessenger::removeAll);
    frame();
    currentMessenger() = this;
}

QWidget* NoticeMessenger::frame() {
    // The full pages cover the main page as children of its window, so the
    // notices live there too, above them. Looked up on every use: the page
    // may be put into its window after the messenger was made.
    QWidget* window = host_ ? host_->window() : nullptr;
    if (window != frame_) {
        if (frame_) frame_->removeEventFilter(this);
        frame_ = window;
        if (frame_) {
            frame_->installEventFilter(this);
            // The pages already in the window are watched as those added later.
            for (QWidget* child : frame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child != notice_) child->installEventFilter(this);
        }
    }
    return frame_;
}

NoticeMessenger::~NoticeMessenger() {
    if (currentMessenger() == this) currentMessenger() = nullptr;
    // The notice belongs to the window, which may outlive the page.
    delete notice_.data();
}

NoticeMessenger* NoticeMessenger::current() {
    return currentMessenger();
}

void NoticeMessenger::show(const QString& text, double seconds) {
    removeAll();
    QWidget* window = frame();
    if (!window) return;
    auto* label = new QLabel(text, window);
    label->setObjectName(QStringLiteral("CommonSnackBar"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMargin(12);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral(
        "QLabel#CommonSnackBar { background: #323232; color: white; border-radius: 4px; }"));
    notice_ = label;
    place();
    label->show();
    restack();
    timer_->start(static_cast<int>(seconds * 1000));
}

void NoticeMessenger::removeAll() {
    timer_->stop();
    if (notice_) {
        // Hidden at once; the object goes on the next turn of the event loop,
        // which is safe even when this runs from the label's own event.
        notice_->hide();
        notice_->deleteLater();
        notice_ = nullptr;
    }
}

QString NoticeMessenger::visibleText() const {
    const auto* label = qobject_cast<const QLabel*>(notice_.data());
    return label && !label->isHidden() ? label->text() : QString();
}

int NoticeMessenger::visibleCount() const {
    if (!frame_) return 0;
    int n = 0;
    for (auto* label : frame_->findChildren<QLabel*>(QStringLiteral("CommonSnackBar"),
                                                     Qt::FindDirectChildrenOnly))
        if (!label->isHidden()) ++n;
    return n;
}

bool NoticeMessenger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::ChildAdded) {
            // Every widget put into the window later (a full page, above all)
            // is watched, so that a notice stays above it when it is shown
            // or raised while the notice is on screen.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && child != notice_) child->installEventFilter(this);
        }
    } else if (notice_ && watched != notice_ && watched->parent() == frame_) {
        if (event->type() == QEvent::ZOrderChange) {
            restack();
        } else if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            // Another page is on top now, with controls of its own.
            place();
        }
    }
    return QObject::eventFilter(watched, event);
}

void NoticeMessenger::place() {
    if (!frame_ || !notice_) return;
    // Measured in the font and style it is drawn with, which a label takes
    // only when polished.
    notice_->ensurePolished();
    // A label measures no narrower than the width it was last fixed to, so
    // the box is freed before it is measured again (on every resize).
    notice_->setMinimumSize(0, 0);
    notice_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int width = fittingWidth();
    notice_->setFixedWidth(width);
    const int h = notice_->heightForWidth(width);
    notice_->setFixedHeight(h > 0 ? h : notice_->sizeHint().height());
    const QRect bottom((frame_->width() - width) / 2,
                       frame_->height() - notice_->height() - kBottomMargin, width,
                       notice_->height());
    notice_->move(clearOfControls(bottom).topLeft());
    restack();
}

void NoticeMessenger::restack() {
    if (!frame_ || !notice_) return;
    notice_->raise();
    // The window's children are kept in stacking order: below the lowest
    // open menu is below them all.
    for (QObject* child : frame_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != notice_ && !w->isHidden() && w->property(kAboveNotices).toBool()) {
            notice_->stackUnder(w);
            return;
        }
    }
}

int NoticeMessenger::fittingWidth() const {
    const int widest = qMax(kNoticeWidth, qMin(kNoticeMaxWidth, frame_->width() - 2 * kSideMargin));
    // A label's height for a width falls as the width grows; the narrowest
    // width of the widest one's height is found by halving.
    const int height = notice_->heightForWidth(widest);
    if (height <= 0) return widest;
    int low = 1;  // the answer lies in [low, high]
    int high = widest;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (notice_->heightForWidth(mid) <= height) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    // The label measures its text in whole pixels but lays it out in
    // fractions of one, so at the narrowest width found the last character
    // can still drop to a line of its own on screen. Half a full-width
    // character of room more never adds a line and keeps it on its line.
    const int slack = QFontMetrics(notice_->font()).horizontalAdvance(QChar(0x3000)) / 2;
    return qMin(widest, qMax(kNoticeWidth, high + slack));
}

QRect NoticeMessenger::clearOfControls(const QRect& at) const {
    // The page the notice lies on: the topmost other widget of the window
    // under it (the window's children are kept in stacking order).
    QWidget* page = nullptr;
    const QObjectList& children = frame_->children();
    for (auto it = children.crbegin(); it != children.crend() && !page; ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (w && w != notice_ && !w->isWindow() && w->isVisible() && w->geometry().intersects(at))
            page = w;
    }
    if (!page) return at;
    QList<QRect> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!isControl(w) || !w->isVisible()) continue;
        // Only the part that shows: a control scrolled out of its view is
        // no obstacle.
        const QRect shown = w->visibleRegion().boundingRect();
        if (!shown.isEmpty()) controls << QRect(w->mapTo(frame_, shown.topLeft()), shown.size());
    }
    // Each step moves the box above the highest control it still covers, so
    // the walk ends after at most one step per control.
    QRect placed = at;
    for (qsizetype step = 0; step <= controls.size(); ++step) {
        int top = std::numeric_limits<int>::max();
        for (const QRect& c : controls)
            if (c.intersects(placed)) top = qMin(top, c.top());
        if (top == std::numeric_limits<int>::max()) return placed;
        placed.moveBottom(top - kControlGap);
        if (placed.top() < 0) break;
    }
    return at;
}
