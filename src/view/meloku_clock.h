#pragma once
// The time source of the edit canvas's gesture rules (a quick second click or
// drag within 0.3 s deletes). Every time comparison of the canvas reads this
// clock, so that tests can step time exactly instead of sleeping.

#include <QtGlobal>

class MelokuClock {
  public:
    virtual ~MelokuClock();
    // Microseconds on a monotonic scale; only differences mean anything.
    virtual qint64 nowMicros() const = 0;

    // The installed clock, or the steady system clock when none is.
    static const MelokuClock& instance();
    // Installs `clock` (not owned; nullptr restores the system clock) and
    // returns the one it replaces.
    static const MelokuClock* setInstance(const MelokuClock* clock);
    // Shorthand for instance().nowMicros().
    static qint64 now() { return instance().nowMicros(); }
};

// A clock that stands still until it is moved; installs itself for its
// lifetime and then puts back the clock it replaced.
class MelokuManualClock : public MelokuClock {
  public:
    explicit MelokuManualClock(qint64 startMicros = 1'000'000'000);
    ~MelokuManualClock() override;
    MelokuManualClock(const MelokuManualClock&) = delete;
    MelokuManualClock& operator=(const MelokuManualClock&) = delete;

    qint64 nowMicros() const override { return micros; }
    void advance(qint64 deltaMicros) { micros += deltaMicros; }

    qint64 micros;

  private:
    const MelokuClock* previous_ = nullptr;
};
