/*
 * Starts the root view over a fake platform and follows what reaches the window: its title, the
 * delayed maximising and the close request. Pending events are processed before each check that
 * depends on queued work.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/app.h"
#include "support/fake_platform.h"
#include "view/common/meloku_clock.h"

namespace {

// The manual clock stands in for real waiting and counts in microseconds: 499,999 is one short of
// the half second, and the next step reaches it.
TEST(AppStart, TitlesTheWindowAndMaximisesHalfASecondAfterReady) {
    fake::Platform platform;
    MelokuManualClock clock;
    auto root = std::make_unique<QWidget>();
    QWidget* view = app::createRootView(root.get());
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.window->title(), QStringLiteral("無題 - Kanzora"));

    platform.window->reportReady();
    clock.advance(499'999);
    EXPECT_EQ(platform.window->maximizeCount, 0) << "maximised too early";
    clock.advance(1);
    EXPECT_EQ(platform.window->maximizeCount, 1);
    // Ten more seconds would expose a repeating timer.
    clock.advance(10'000'000);
    EXPECT_EQ(platform.window->maximizeCount, 1) << "maximised once";
}

TEST(AppStart, CloseRequestReachesTheApplication) {
    fake::Platform platform;
    auto root = std::make_unique<QWidget>();
    app::createRootView(root.get());
    QCoreApplication::processEvents();
    ASSERT_TRUE(platform.window->isPreventClose()) << "the close guard must be armed";
    platform.window->requestClose();
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform.window->closed);
}

}  // namespace
