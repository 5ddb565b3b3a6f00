/*
 * Keeps the installed clock and provides two ways to wait on one. The system clock hands each wait
 * to the timer's own wall timer, while the manual clock lists the started timers and fires them
 * itself from advance().
 */
#include "view/common/meloku_clock.h"

#include <QTimer>
#include <chrono>

#include "view/common/meloku_timer.h"

namespace {

class SteadyClock : public MelokuClock {
  public:
    qint64 nowMicros() const override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

MelokuClock* g_clock = nullptr;

}  // namespace

MelokuClock::~MelokuClock() = default;

MelokuClock& MelokuClock::instance() {
    static SteadyClock steady;
    return g_clock ? *g_clock : steady;
}

MelokuClock* MelokuClock::setInstance(MelokuClock* clock) {
    MelokuClock* previous = g_clock;
    g_clock = clock;
    return previous;
}

void MelokuClock::arm(MelokuTimer& timer, int delayMs) {
    timer.wallTimer_->start(qMax(0, delayMs));
}

void MelokuClock::disarm(MelokuTimer& timer) {
    timer.wallTimer_->stop();
}

MelokuManualClock::MelokuManualClock(qint64 startMicros)
    : micros(startMicros), previous_(MelokuClock::setInstance(this)) {}

MelokuManualClock::~MelokuManualClock() {
    // Timers still waiting would otherwise keep a pointer to a clock that is gone.
    for (MelokuTimer* timer : std::as_const(armed_)) timer->clock_ = nullptr;
    // Leaves a clock that was installed later in its place.
    if (&MelokuClock::instance() == this) MelokuClock::setInstance(previous_);
}

void MelokuManualClock::advance(qint64 deltaMicros) {
    const qint64 target = micros + deltaMicros;
    // A timer's action may start or stop other timers, so the next one due
    // is looked up afresh each time.
    for (;;) {
        MelokuTimer* next = nullptr;
        // The strict comparison lets the timer started first win when two deadlines are equal.
        for (MelokuTimer* timer : std::as_const(armed_))
            if (timer->deadline_ <= target && (!next || timer->deadline_ < next->deadline_))
                next = timer;
        if (!next) break;
        // Taken off the list before it fires, so that its action can start the same timer again.
        armed_.removeOne(next);
        // A deadline already passed does not turn the clock back.
        micros = qMax(micros, next->deadline_);
        next->fire();
    }
    micros = target;
}

void MelokuManualClock::arm(MelokuTimer& timer, int) {
    armed_.append(&timer);
}

void MelokuManualClock::disarm(MelokuTimer& timer) {
    armed_.removeOne(&timer);
}
