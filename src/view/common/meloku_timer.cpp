/*
 * Runs one wait at a time on the clock that instance() returns at the start; start() arms it, and
 * clock_ holds it until stop() or fire() clears it, so a non-null clock_ marks a running wait.
 */
#include "view/common/meloku_timer.h"

#include <QTimer>

#include "view/common/meloku_clock.h"

MelokuTimer::MelokuTimer(QObject* parent) : QObject(parent), wallTimer_(new QTimer(this)) {
    wallTimer_->setSingleShot(true);
    wallTimer_->setTimerType(Qt::PreciseTimer);
    connect(wallTimer_, &QTimer::timeout, this, &MelokuTimer::fire);
}

MelokuTimer::~MelokuTimer() {
    stop();
}

void MelokuTimer::start(int ms) {
    stop();
    clock_ = &MelokuClock::instance();
    // Widened before multiplying: 3,000,000 ms times 1000 would overflow an int.
    deadline_ = clock_->nowMicros() + qint64(ms) * 1000;
    clock_->arm(*this, ms);
}

void MelokuTimer::stop() {
    if (!clock_) return;
    MelokuClock* clock = std::exchange(clock_, nullptr);
    clock->disarm(*this);
}

void MelokuTimer::fire() {
    // Cleared before the signal, so a slot that calls start() again keeps its new clock.
    clock_ = nullptr;
    emit timeout();
}

void MelokuTimer::singleShot(int ms, QObject* context, std::function<void()> action) {
    // The timer is the context's child, so it goes, unfired, with it.
    auto* timer = new MelokuTimer(context);
    connect(timer, &MelokuTimer::timeout, timer, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start(ms);
}
