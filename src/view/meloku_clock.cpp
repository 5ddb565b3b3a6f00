/*
 * Supplies the time through one process-wide pointer, which a manual clock sets to itself while it
 * lives; with no clock installed, the steady system clock answers.
 */
#include "view/meloku_clock.h"

#include <chrono>

namespace {

class SteadyClock : public MelokuClock {
  public:
    qint64 nowMicros() const override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

const MelokuClock* g_clock = nullptr;

}  // namespace

MelokuClock::~MelokuClock() = default;

const MelokuClock& MelokuClock::instance() {
    static const SteadyClock steady;
    return g_clock ? *g_clock : steady;
}

const MelokuClock* MelokuClock::setInstance(const MelokuClock* clock) {
    const MelokuClock* previous = g_clock;
    g_clock = clock;
    return previous;
}

MelokuManualClock::MelokuManualClock(qint64 startMicros)
    : micros(startMicros), previous_(MelokuClock::setInstance(this)) {}

MelokuManualClock::~MelokuManualClock() {
    // Does nothing when another clock has since been installed, so that one stays in force.
    if (&MelokuClock::instance() == this) MelokuClock::setInstance(previous_);
}
