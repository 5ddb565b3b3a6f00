// The notation strip of the main page shows a hichiriki, ryuteki or Western-staff
// part through its painter.

#include <gtest/gtest.h>

#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "support/waits.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_strip.h"

// One event is put into the current part, the part's instrument is switched under it, and the
// recorded picture is searched for image operations each time.
TEST(MelokuViewScoreWinds, TheStripDrawsTheCurrentPartsNotation) {
    // Emptied before the registration, since clearing afterwards would wipe anything it had set in
    // them.
    mainPageHooks() = {};
    melokuSceneLinks() = {};
    registerMelokuViewScore();
    fake::Platform platform;
    auto page = std::make_unique<MyHomePage>();
    page->resize(1400, 900);
    page->show();
    ASSERT_TRUE(waits::until([&] { return page->buildCount() > 0; }));
    MelokuData& data = page->repository().getData();
    ASSERT_FALSE(data.chList.isEmpty());
    MelokuViewScore* scene = data.viewScore.data();
    ASSERT_NE(scene, nullptr);
    // The loop below dereferences this pointer, so it has to exist first.
    ASSERT_TRUE(waits::until([&] { return !scene->melokuViewScoreDraw.isNull(); }));
    // The atlases load in the background.
    ASSERT_TRUE(waits::until([&] { return data.imageHichirikiLarge && data.imageTaikoLarge; }));

    // The event carries a record in all three lists, so the same one serves whichever instrument
    // the loop selects.
    auto e = std::make_shared<MelokuScore>();
    e->ch = data.ch;
    e->position = 8;
    e->length = 8;
    e->hichirikiList.append(MelokuHichiriki{1, 3, 0, 0});
    e->ryutekiList.append(MelokuRyuteki{1, 3, 0, 0});
    e->seiyouList.append(MelokuSeiyou{12});
    writable(data.scoreList).append(e);
    for (const qint64 inst : {10, 11, 13}) {
        data.chList[data.ch]->inst = inst;
        MelokuViewScoreDraw* draw = scene->melokuViewScoreDraw;
        // Without the reset, a picture left from the previous instrument would satisfy the check
        // after the rebuild.
        draw->picture.reset();
        melokuSceneLinks().stripRebuildPicture(data);
        ASSERT_TRUE(draw->picture.has_value());
        int images = 0;
        for (const kit::CanvasOp& op : draw->picture->ops())
            images += op.kind == kit::CanvasOp::Kind::Image;
        EXPECT_GT(images, 0) << inst;
    }
    // The page goes while its hooks are still set; `data` and `scene` must not be used after this.
    page.reset();
    mainPageHooks() = {};
    melokuSceneLinks() = {};
}
