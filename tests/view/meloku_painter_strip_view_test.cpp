// The notation strip of the main page shows taishou-goto and narimono parts.

#include <gtest/gtest.h>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "support/waits.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_all.h"
#include "view/strip/meloku_view_strip.h"

namespace {

// The part's instrument and the kind of drawing its notation must leave in the strip.
struct Case {
    qint64 inst;
    kit::CanvasOp::Kind drawn;
};

}  // namespace

TEST(PainterStripView, TaishouAndNarimonoPartsShowInTheStrip) {
    const Case cases[] = {{5, kit::CanvasOp::Kind::Text}, {8, kit::CanvasOp::Kind::Image}};
    for (const Case& k : cases) {
        fake::Platform platform;
        // Hooks and scene links outlive the page, so each round clears them before registering the
        // strip and again after the page is destroyed; otherwise one case could carry over into
        // the next.
        mainPageHooks() = {};
        melokuSceneLinks() = {};
        registerMelokuViewScore();
        auto page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
        ASSERT_TRUE(waits::until([&] { return page->buildCount() > 0; }));
        MelokuData& d = page->repository().getData();
        MelokuChData& part = *d.chList[d.ch];
        part.inst = k.inst;
        part.style = 7;
        writable(d.scoreList).clear();
        auto ev = std::make_shared<MelokuScore>();
        ev->ch = d.ch;
        ev->position = 8;
        ev->length = 8;
        // The event carries a record for both notations, so the part's instrument alone decides
        // which one appears.
        ev->taishouList.append(MelokuTaishou{14, 1, 0});
        ev->narimonoList.append(MelokuNarimono{1, 1, 0});
        writable(d.scoreList).append(ev);
        // The narimono case counts image operations, so an atlas must be present. Its pixels are
        // not looked at, and an unfilled image is enough.
        if (!d.imageNarimonoLarge)
            d.imageNarimonoLarge = std::make_shared<const QImage>(1020, 240, QImage::Format_ARGB32);
        MelokuViewScore* scene = d.viewScore.data();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(waits::until([&] { return !scene->melokuViewScoreDraw.isNull(); }));
        // The score was changed directly in the document, so the strip's stored picture is rebuilt
        // by hand before it is read.
        melokuSceneLinks().stripRebuildPicture(d);
        MelokuViewScoreDraw* draw = scene->melokuViewScoreDraw;
        ASSERT_TRUE(draw->picture.has_value());
        int drawn = 0;
        for (const kit::CanvasOp& op : draw->picture->ops())
            if (op.kind == k.drawn) ++drawn;
        EXPECT_GT(drawn, 0) << k.inst;
        page.reset();
        mainPageHooks() = {};
        melokuSceneLinks() = {};
    }
}
