// Sanshin and biwa parts in the running program's full score, where every
// part's notation strip stands one under another.

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>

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

// The count is fixed at one, so the caller must give the note exactly one record, in the list that
// belongs to its part's instrument.
std::shared_ptr<MelokuScore> noteAt(qint64 ch, qint64 pos, qint64 len) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = pos;
    e->length = len;
    e->count = 1;
    e->kind = MelokuScore::kindNote;
    return e;
}

}  // namespace

TEST(SanshinBiwaWindow, FullScoreShowsBothNotations) {
    // Both accessors return references to state that outlives the page, so it is emptied before
    // the views register and again at the end.
    fake::Platform platform;
    mainPageHooks() = {};
    melokuSceneLinks() = {};
    registerMelokuViewScore();
    registerMelokuViewAll();
    auto page = std::make_unique<MyHomePage>();
    page->resize(1400, 900);
    page->show();
    ASSERT_TRUE(waits::until([&] { return page->buildCount() > 0; }));
    MelokuData& d = page->repository().getData();
    ASSERT_EQ(d.chList.size(), 7);
    // Part 6 is the new document's sanshin; part 5 becomes a biwa.
    d.chList[5]->inst = 9;
    // One value per beat: 24 is the highest the sanshin painter draws, and -1 is a rest. The last
    // two go on string 3, the others on string 1.
    const qint64 values[] = {0, 2, 4, 10, 17, 5, 24, -1};
    for (int i = 0; i < 8; ++i) {
        auto e = noteAt(6, i * 8, 8);
        e->sanshinList = {MelokuSanshin{.value = values[i],
                                        .alt = 0,
                                        .stringNo = i < 6 ? 1 : 3,
                                        .technique = i == 3 ? 1 : 0,
                                        .fingering = 0,
                                        .stringShow = 0}};
        writable(d.scoreList).append(e);
        auto b = noteAt(5, i * 8, 8);
        // The remainders vary the fields at different rates: i = 5 gives value 5, string 2,
        // technique 2.
        b->biwaList = {MelokuBiwa{.value = i % 6,
                                  .press = 0,
                                  .stringNo = 1 + i % 4,
                                  .fingering = 0,
                                  .technique = i % 3,
                                  .techniqueString = 1}};
        writable(d.scoreList).append(b);
    }
    page->openFullScore();
    MelokuViewAll* all = page->findChild<MelokuViewAll*>();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(waits::until([&] { return all->game->scoreDraws.size() == 7; }));
    ASSERT_TRUE(waits::until([&] { return all->sceneView()->isVisible(); }));
    const QImage scene = [&] {
        // With the image as large as the scene rect, rendering is not scaled, so one pixel below
        // is one scene unit.
        QImage img(all->sceneView()->scene()->sceneRect().size().toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        all->sceneView()->scene()->render(&p);
        return img;
    }();
    // The sanshin strip's top rule and the biwa strip's lowest string: 1-px
    // lines on a whole y, whose ink the rows above and below share.
    const auto inkAround = [&](int x, int y) {
        int ink = 0;
        // A black line split over two rows leaves about 127 in each, too little for the threshold
        // alone, but about 255 when summed.
        for (int dy = -3; dy <= 3; ++dy) ink += 255 - qGray(scene.pixel(x, y + dy));
        return ink;
    };
    // Strips are 200 px high in part order, so part 6 starts at 1200 and its rule lies at y =
    // 1255.
    EXPECT_GT(inkAround(1000, 6 * 200 + 55), 128);
    EXPECT_GT(inkAround(1000, 5 * 200 + 136), 128);
    // The page goes before the hooks and links are cleared, and takes the repository behind d with
    // it.
    page.reset();
    mainPageHooks() = {};
    melokuSceneLinks() = {};
}
