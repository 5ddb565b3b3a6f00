#pragma once
// Waiting in GUI tests. A test waits for a condition, never for a fixed
// time, so that it passes the same on a loaded machine; the program's own
// delays run on MelokuClock and a test steps them with MelokuManualClock.
// The timeout is only where a test gives up, so it is generous: a worker
// thread starved on a machine running far more work than it has cores can
// take well over half a minute to be scheduled at all.

#include <QCoreApplication>
#include <QTest>
#include <memory>

namespace waits {

constexpr int kTimeoutMs = 120'000;

// Processes events until `done()` holds; false when it never did.
template <typename Condition>
bool until(Condition done, int timeoutMs = kTimeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

// Runs the work the program has queued for the next turn of the event loop
// (a deferred rebuild, an action after a click). Queued calls run in the
// order they were queued, so a marker queued now runs after all of them.
inline bool nextTurn(int timeoutMs = kTimeoutMs) {
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([reached] { return *reached; }, timeoutMs);
}

}  // namespace waits
