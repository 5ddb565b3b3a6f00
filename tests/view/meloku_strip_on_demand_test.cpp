// The notation strip of a long document records the lines on screen when
// the page is built, and the others as they come into view. A line recorded
// late starts from the walk state kept for it, so that whatever the user
// scrolls to and edits, the strip shows exactly what recording the whole part
// afresh shows.

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <tuple>
#include <vector>

#include "model/meloku_scale.h"
#include "support/score_list_access.h"
#include "view/file_document_page.h"

namespace {

const QList<MelokuPainterBase::StripLine>& stripLines(FileDocumentPage& page) {
    return page.strip()->stripPainter()->stripLines();
}

class StripOnDemand : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam()) +
                              QStringLiteral(".mlk")));
        // The piece eight times over, with a lyric at every bar, so that the
        // strip runs over many screens.
        page.lengthen(8);
        // Built anew as a part switch builds it, at the start of the piece.
        page.scrollTo(0);
        ASSERT_TRUE(page.rebuilt());
        ASSERT_GE(stripLines(page).size(), 8);
    }

    FileDocumentPage page;
};

TEST_P(StripOnDemand, LinesRecordedAsTheyComeIntoViewShowWhatAWholeRecordingShows) {
    EXPECT_GT(page.stripLinesWaiting(), 0) << "the lines off screen are not recorded yet";
    EXPECT_TRUE(page.stripIsFresh());

    // A jump to the middle and one to the last line that a note can go
    // into without making the sheet longer (which lays the page out again),
    // a note tapped into each: the line in view is recorded before it is
    // painted, and the edit brings the strip to what a whole recording shows.
    const qsizetype count = stripLines(page).size();
    const qint64 lastPos = page.repo().getScoreLastPos();
    qsizetype late = count - 1;
    while (late > 0 && stripLines(page).at(late).start + 8 >= lastPos - lastPos % 256) --late;
    ASSERT_GE(late, count / 2);
    for (const qsizetype k : {count / 2, late}) {
        SCOPED_TRACE(k);
        const qint64 tick = stripLines(page).at(k).start + 8;
        page.scrollTo(tick);
        ASSERT_TRUE(waits::until([&] { return stripLines(page).at(k).recorded; }))
            << "the line that came into view was painted unrecorded";
        const std::optional<QPoint> at = page.emptyCellAt(tick);
        ASSERT_TRUE(at);
        const qsizetype before = page.data().scoreList.size();
        const int builds = page.page->buildCount();
        page.tap(*at);
        ASSERT_EQ(page.data().scoreList.size(), before + 1);
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_EQ(page.page->buildCount(), builds) << "the tap laid the page out again";
        ASSERT_TRUE(page.strip());
        EXPECT_TRUE(page.strip()->lastLinesRecorded().has_value())
            << "a tap records the lines it reached, not the whole part";
        ASSERT_TRUE(page.stripIsFresh());
    }
    EXPECT_GT(page.stripLinesWaiting(), 0) << "an edit leaves the lines it did not reach waiting";

    // An undo of the last tap, then one of the tap before it, far off screen.
    page.repo().saveHistory();
    for (int i = 0; i < 2; ++i) {
        page.page->undo();
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_TRUE(waits::until([&] { return page.loaded(); }));
        ASSERT_TRUE(page.stripIsFresh()) << "after undo " << i;
    }
}

// Whatever reads the picture (a copy, the whole drawing, a frame of any
// stretch) gets every line, recorded on the way: none shows empty.
TEST_P(StripOnDemand, EveryWayOfReadingThePictureRecordsWhatItReads) {
    ASSERT_GT(page.stripLinesWaiting(), 0);
    MelokuViewScoreDraw* strip = page.strip();
    MelokuViewScoreDraw whole(page.repo(), strip->channel, QPointF(), strip->size());
    MelokuStripPicture expected = whole._buildPicture(false);

    // A frame of a stretch far off screen paints what the whole recording
    // paints there.
    const qsizetype k = stripLines(page).size() * 3 / 4;
    const qreal left = stripLines(page).at(k).start * Def::pxPerTick;
    const QRectF stretch(left - 100, 0, 1200, strip->size().height());
    const auto frame = [&](MelokuStripPicture& picture) {
        QImage image(stretch.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-stretch.topLeft());
        picture.replay(painter, stretch);
        return image;
    };
    EXPECT_EQ(frame(*strip->picture), frame(expected));
    EXPECT_TRUE(stripLines(page).at(k).recorded);
    EXPECT_GT(page.stripLinesWaiting(), 0);
    // The whole drawing: every line.
    EXPECT_TRUE(strip->picture->ops() == expected.ops());
    EXPECT_EQ(page.stripLinesWaiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(Notations, StripOnDemand,
                         ::testing::Values("koto", "shamisen_bunka", "shamisen_katei", "narimono",
                                           "shakuhachi_tozan", "sanshin", "biwa", "taiko"));

}  // namespace
