#pragma once
// The main window at 1400 x 900 on the fake platform, with its start-up
// steps run and the notices recorded from then on.

#include <gtest/gtest.h>

#include <memory>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"

class MainPageTest : public ::testing::Test {
  protected:
    // Registers the hooks the page under test needs; called before the page
    // is made.
    virtual void registerHooks() {}

    void SetUp() override {
        mainPageHooks() = {};
        registerHooks();
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
        // Start-up steps that wait for the event loop (preferences, images,
        // close guard, first rebuild).
        ASSERT_TRUE(waits::nextTurn());
        notices = std::make_unique<RecordingNoticeService>();
    }
    void TearDown() override {
        notices.reset();
        page.reset();
        mainPageHooks() = {};
    }

    MelokuData& data() { return page->repository().getData(); }

    fake::Platform platform;
    std::unique_ptr<MyHomePage> page;
    std::unique_ptr<RecordingNoticeService> notices;
};
