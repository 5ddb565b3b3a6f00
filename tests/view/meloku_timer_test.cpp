/*
 * Drives timers with a hand-moved clock, so that delays are checked to the microsecond without
 * real waiting. The clock is not passed to a timer: creating it in a test is enough to put the
 * timers under it, so it stands before them. A test then starts timers, advances the clock and
 * looks at what has fired by the time advance returns. The last test creates no manual clock and
 * needs a running event loop instead.
 */
#include "view/common/meloku_timer.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTest>
#include <memory>

#include "view/common/meloku_clock.h"

namespace {

TEST(MelokuTimer, FiresOnceWhenTheClockReachesItsEndAndNotBefore) {
    MelokuManualClock clock;
    MelokuTimer timer;
    int fired = 0;
    QObject::connect(&timer, &MelokuTimer::timeout, [&fired] { ++fired; });
    timer.start(100);
    EXPECT_TRUE(timer.isActive());
    // start takes milliseconds and advance microseconds: 100 is due at 100'000, so 99'999 falls
    // one short and the next single step fires it.
    clock.advance(99'999);
    EXPECT_EQ(fired, 0);
    clock.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
    clock.advance(1'000'000);
    EXPECT_EQ(fired, 1);
}

TEST(MelokuTimer, AStopOrARestartMovesOrCancelsTheEnd) {
    MelokuManualClock clock;
    MelokuTimer timer;
    int fired = 0;
    QObject::connect(&timer, &MelokuTimer::timeout, [&fired] { ++fired; });
    timer.start(100);
    clock.advance(60'000);
    timer.start(100);  // counts again from now
    clock.advance(60'000);
    EXPECT_EQ(fired, 0);
    // The restart at 60'000 moved the end to 160'000; the clock now stands at 120'000, past the
    // first end.
    clock.advance(40'000);
    EXPECT_EQ(fired, 1);

    timer.start(100);
    timer.stop();
    clock.advance(1'000'000);
    EXPECT_EQ(fired, 1);
}

TEST(MelokuTimer, OneAdvanceFiresTheDueTimersInOrderEachAtItsOwnTime) {
    MelokuManualClock clock;
    const qint64 start = clock.nowMicros();
    QObject context;
    QStringList order;
    MelokuTimer::singleShot(300, &context, [&] {
        order << QStringLiteral("300 at %1").arg(clock.nowMicros() - start);
    });
    MelokuTimer::singleShot(100, &context, [&] {
        order << QStringLiteral("100 at %1").arg(clock.nowMicros() - start);
        // A wait started by an action counts from the action's time.
        MelokuTimer::singleShot(50, &context, [&] {
            order << QStringLiteral("150 at %1").arg(clock.nowMicros() - start);
        });
    });
    MelokuTimer::singleShot(900, &context, [&] { order << QStringLiteral("900"); });
    // The action at 100'000 adds a wait due at 150'000, which has to run within this same advance
    // and before the 300; the 900 stays pending.
    clock.advance(500'000);
    EXPECT_EQ(order, (QStringList{QStringLiteral("100 at 100000"), QStringLiteral("150 at 150000"),
                                  QStringLiteral("300 at 300000")}));
    EXPECT_EQ(clock.nowMicros() - start, 500'000);
}

TEST(MelokuTimer, ASingleShotDoesNothingOnceItsContextIsGone) {
    MelokuManualClock clock;
    int fired = 0;
    auto context = std::make_unique<QObject>();
    MelokuTimer::singleShot(100, context.get(), [&fired] { ++fired; });
    context.reset();
    clock.advance(1'000'000);
    EXPECT_EQ(fired, 0);
}

TEST(MelokuTimer, OnTheSystemClockItWaitsOnTheEventLoop) {
    MelokuTimer timer;
    bool fired = false;
    QObject::connect(&timer, &MelokuTimer::timeout, [&fired] { fired = true; });
    timer.start(1);
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 30'000));
}

}  // namespace
