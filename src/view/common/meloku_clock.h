#pragma once
// The time source of the program's own delays and gesture rules (a quick
// second click or drag within 0.3 s deletes, a notice's time on screen, the
// wait before the window is maximised). Every time comparison reads this
// clock and every such delay runs on a MelokuTimer, which waits on it, so
// that tests step time exactly instead of sleeping.

#include <QList>
#include <QtGlobal>

class MelokuTimer;

class MelokuClock {
  public:
    virtual ~MelokuClock();
    // Microseconds on a monotonic scale; only differences mean anything.
    virtual qint64 nowMicros() const = 0;

    // The installed clock, or the steady system clock when none is.
    static MelokuClock& instance();
    // Installs `clock` (not owned; nullptr restores the system clock) and
    // returns the one it replaces.
    static MelokuClock* setInstance(MelokuClock* clock);
    // Shorthand for instance().nowMicros().
    static qint64 now() { return instance().nowMicros(); }

  protected:
    friend class MelokuTimer;
    // Starts the wait of `timer`, which ends at its deadline on this clock.
    // The system clock leaves the wait to the event loop.
    virtual void arm(MelokuTimer& timer, int delayMs);
    // Ends the wait of `timer` without firing it.
    virtual void disarm(MelokuTimer& timer);
};

// A clock that stands still until it is moved; installs itself for its
// lifetime and then puts back the clock it replaced. Timers started while it
// is installed fire inside advance(), in the order of their deadlines, each
// seeing the clock at its own deadline; those still waiting when the clock
// goes never fire.
class MelokuManualClock : public MelokuClock {
  public:
    explicit MelokuManualClock(qint64 startMicros = 1'000'000'000);
    ~MelokuManualClock() override;
    MelokuManualClock(const MelokuManualClock&) = delete;
    MelokuManualClock& operator=(const MelokuManualClock&) = delete;

    qint64 nowMicros() const override { return micros; }
    void advance(qint64 deltaMicros);

    qint64 micros;

  protected:
    void arm(MelokuTimer& timer, int delayMs) override;
    void disarm(MelokuTimer& timer) override;

  private:
    MelokuClock* previous_ = nullptr;
    QList<MelokuTimer*> armed_;  // in the order they were started
};
