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
    host->installEventFilter(this);
    currentMessenger() = this;
}

NoticeMessenger::~NoticeMessenger() {
    if (currentMessenger() == this) currentMessenger() = nullptr;
}

NoticeMessenger* NoticeMessenger::current() {
    return currentMessenger();
}

void NoticeMessenger::show(const QString& text, double seconds) {
    removeAll();
    if (!host_) return;
    auto* label = new QLabel(text, host_);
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
    return notice_ && !notice_->isHidden() ? notice_->text() : QString();
}

int NoticeMessenger::visibleCount() const {
    if (!host_) return 0;
    int n = 0;
    for (auto* label :
         host_->findChildren<QLabel*>(QStringLiteral("CommonSnackBar"), Qt::FindDirectChildrenOnly))
        if (!label->isHidden()) ++n;
    return n;
}

bool NoticeMessenger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
}

void NoticeMessenger::place() {
    if (!host_ || !notice_) return;
    notice_->adjustSize();
    const int h = notice_->heightForWidth(kNoticeWidth);
    notice_->resize(kNoticeWidth, h > 0 ? h : notice_->sizeHint().height());
    notice_->move((host_->width() - kNoticeWidth) / 2,
                  host_->height() - notice_->height() - kBottomMargin);
    notice_->raise();
}
