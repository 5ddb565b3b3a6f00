#include "view/common_snack_bar.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "view/meloku_timer.h"

namespace {

constexpr int kBottomMargin = 16;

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
        if (frame_) frame_->installEventFilter(this);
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
    label->setWordWrap(true);
    label->setFixedWidth(kNoticeWidth);
    label->setMargin(12);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral(
        "QLabel#CommonSnackBar { background: #323232; color: white; border-radius: 4px; }"));
    notice_ = label;
    place();
    label->show();
    label->raise();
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
    } else if ((event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show) &&
               notice_ && watched != notice_ && watched->parent() == frame_) {
        notice_->raise();
    }
    return QObject::eventFilter(watched, event);
}

void NoticeMessenger::place() {
    if (!frame_ || !notice_) return;
    notice_->adjustSize();
    const int h = notice_->heightForWidth(kNoticeWidth);
    notice_->resize(kNoticeWidth, h > 0 ? h : notice_->sizeHint().height());
    notice_->move((frame_->width() - kNoticeWidth) / 2,
                  frame_->height() - notice_->height() - kBottomMargin);
    notice_->raise();
}
