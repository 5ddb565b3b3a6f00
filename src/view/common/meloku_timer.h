#pragma once
// A one-shot wait measured on MelokuClock. On the system clock it is an
// ordinary Qt timer; under a MelokuManualClock it fires when the clock is
// moved past its end, so a test steps through a delay instead of sleeping.

#include <QObject>
#include <functional>

class MelokuClock;
class QTimer;

class MelokuTimer : public QObject {
    Q_OBJECT
  public:
    explicit MelokuTimer(QObject* parent = nullptr);
    ~MelokuTimer() override;

    // (Re)starts the wait: timeout() comes once `ms` milliseconds have passed
    // on the clock installed now.
    void start(int ms);
    // Ends the wait without timeout().
    void stop();
    bool isActive() const { return clock_ != nullptr; }
    // The clock time at which the wait ends (meaningful while active).
    qint64 deadlineMicros() const { return deadline_; }

    // Calls `action` once, `ms` milliseconds from now on the clock, unless
    // `context` (which may be null) is destroyed first.
    static void singleShot(int ms, QObject* context, std::function<void()> action);

  signals:
    void timeout();

  private:
    friend class MelokuClock;
    friend class MelokuManualClock;
    // The wait has ended on its clock.
    void fire();

    QTimer* wallTimer_;
    MelokuClock* clock_ = nullptr;  // the clock waited on, while active
    qint64 deadline_ = 0;
};
