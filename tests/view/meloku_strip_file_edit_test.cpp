// The notation strip follows the taps on the edit canvas of a document
// opened from a file. Such a document holds its lyrics after every other
// event, so its list is not in order of position as a whole: the strip must
// still find each new note's line.

#include <gtest/gtest.h>

#include <vector>

#include "model/document/meloku_scale.h"
#include "view/file_document_page.h"

namespace {

// A note tapped into a later bar of a document with lyrics appears on the
// strip, as recording the part afresh shows it, after every tap.
TEST(StripOfAFileDocument, EveryNoteTappedIntoALaterBarIsDrawn) {
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/shamisen_bunka.mlk")));
    ASSERT_FALSE(page.repo().scoresInOrder()) << "the lyrics follow the notes as read";
    ASSERT_EQ(page.data().ch, 0);
    page.scrollTo(288);

    // Empty cells of sounding rows in bars 10 to 12.
    const MelokuScale& scale = page.repo().getScaleData();
    std::vector<QPoint> cells;
    for (qint64 tick = 288; tick <= 376; tick += 8) {
        for (qint64 row = 0; row < scale.count; ++row) {
            if (scale.kindList.value(row) != 0 || scale.valueList.value(row) < 0) continue;
            const QPoint at = FileDocumentPage::cell(tick, row);
            if (page.boxAt(at)) continue;
            cells.push_back(at);
            break;
        }
    }
    ASSERT_GE(cells.size(), 10u);
    for (const QPoint at : cells) {
        const qsizetype before = page.data().scoreList.size();
        page.tap(at);
        ASSERT_EQ(page.data().scoreList.size(), before + 1) << "a tap at " << at.x() / 6;
        ASSERT_TRUE(waits::nextTurn());
        EXPECT_TRUE(page.boxAt(at));
        ASSERT_TRUE(page.stripIsFresh()) << "the strip after a tap at tick " << at.x() / 6;
        EXPECT_TRUE(page.strip()->lastLinesRecorded().has_value())
            << "a tap records the lines it reached, not the whole part";
    }
}

}  // namespace
