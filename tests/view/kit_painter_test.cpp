// The painter base: create, paint, paintPicture and realPos as every painter shares them.

#include <gtest/gtest.h>

#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/painter_music.h"

using kit::CanvasOp;

namespace {

// A painter that draws one rectangle on its strip and n white pages.
class PagesPainter : public MelokuPainterBase {
  public:
    // A column strip gets a line extent of 280 and a row strip 500; the row copy checked further
    // down takes its height from this 500.
    PagesPainter(MelokuRepository* repo, LineForm form, int pagesWanted)
        : MelokuPainterBase(0, repo, form == LineForm::Columns ? 280 : 500, form),
          pagesWanted(pagesWanted) {}
    // Read by createPicture; the strip made by createScore has one page whatever this says.
    int pagesWanted;
    // Counts both kinds of layout, so a test can tell a fresh layout from the reuse of one already
    // made.
    int creates = 0;
    // Composes the painter as part `part` of `parts` without laying it out.
    void composeAs(int part, const QList<int>& parts) {
        // Writes the base's fields directly and lays nothing out, so a later paintPicture still
        // finds no pages and has to make them itself.
        channel = part;
        channels = parts;
    }

  protected:
    // The strip is one page of exactly the size asked for, and its rectangle is the single shape
    // the paint test expects besides the white fill.
    void createScore(QSize s) override {
        ++creates;
        pages.addPage(s);
        pages.canvas(0).drawRect(0, 0, 10, 10, kit::Paint::filled());
    }
    void createPicture(QSize) override {
        ++creates;
        // The size passed in is ignored: pages are portrait whatever the line's size. Nothing is
        // drawn on them, so a white box found on a composed page comes from the copying.
        for (int i = 0; i < pagesWanted; ++i) pages.addPage(kit::PageSet::portrait);
        // getPageCount answers from this, so the override has to set it along with adding the
        // pages.
        pageCount = pagesWanted;
    }
};

// The copies of page lines on a composed page: each starts with the opaque
// white ground of the box it covers.
QList<CanvasOp> copyGrounds(const kit::Canvas& c) {
    QList<CanvasOp> out;
    // All the conditions count: a default filled paint is black, so shapes like the strip's
    // rectangle fail on colour, and a smoothed white box fails on antiAlias.
    for (const CanvasOp& op : c.recording().ops())
        if (op.kind == CanvasOp::Kind::Rect && op.paint.fill &&
            op.paint.color == QColor(Qt::white) && !op.paint.antiAlias)
            out.append(op);
    return out;
}

}  // namespace

TEST(KitPainterBase, RealPos) {
    MelokuRepository repo;
    PagesPainter p(&repo, MelokuPainterBase::LineForm::Columns, 0);
    EXPECT_EQ(p.realPos(50).x, 0);  // no lines
    EXPECT_EQ(p.realPos(50).y, 0);
    EXPECT_EQ(p.realPos(50).line, -1);
    // Each line is given as start tick, position and page, added in rising tick order.
    p.addLine(10, 1614, 0);
    p.addLine(138, 1334, 0);
    p.addLine(266, 2454, 1);
    struct Case {
        qint64 tick;
        qint64 x, y;
        // The line chosen is the last one starting at or before the tick, and x is the distance
        // from its start: 137 - 10 = 127, while 138 opens the next line at 0. A tick before the
        // first line gives zeros. The last line has no end: 9999 - 266 = 9733.
        int page;
    } cases[] = {{5, 0, 0, 0},      {10, 0, 1614, 0},   {137, 127, 1614, 0},
                 {138, 0, 1334, 0}, {300, 34, 2454, 1}, {9999, 9733, 2454, 1}};
    for (const Case& k : cases) {
        const MelokuLinePoint r = p.realPos(k.tick);
        EXPECT_EQ(r.x, k.x) << k.tick;
        EXPECT_EQ(r.y, k.y) << k.tick;
        EXPECT_EQ(r.page, k.page) << k.tick;
    }
}

TEST(KitPainterBase, PaintRebuildsTheStripAndClipsIt) {
    MelokuRepository repo;
    PagesPainter p(&repo, MelokuPainterBase::LineForm::Columns, 2);
    kit::Canvas c;
    p.paint(c, QSize(600, 200));
    EXPECT_EQ(p.creates, 1);
    EXPECT_FALSE(p.isPrintMode());
    EXPECT_EQ(p.getSize(), QSize(600, 200));
    const auto& ops = c.recording().ops();
    ASSERT_EQ(ops.size(), 2);  // the white fill and the rectangle
    // The rectangle is clipped to the strip's size, so nothing laid out beyond 600 x 200 can spill
    // over its surroundings.
    EXPECT_TRUE(ops[1].clipped);
    EXPECT_EQ(ops[1].clipRect, QRectF(0, 0, 600, 200));
    // The clip must be gone again on return, or it would cut whatever the caller draws next.
    EXPECT_FALSE(c.hasClip());
    p.paint(c, QSize(600, 200));
    // The same size again still means a new layout; paint does not reuse the one before.
    EXPECT_EQ(p.creates, 2);
}

TEST(KitPainterBase, PaintAfterPrintSwitchesBackAndPaintPictureDrawsNothing) {
    MelokuRepository repo;
    PagesPainter p(&repo, MelokuPainterBase::LineForm::Columns, 2);
    // The true asks for print mode, which leads to createPicture and its two pages.
    p.create(QSize(280, 4093), true, {0}, 0);
    EXPECT_TRUE(p.isPrintMode());
    EXPECT_EQ(p.getPageCount(), 2);
    kit::Canvas strip;
    p.paint(strip, QSize(600, 200));
    EXPECT_FALSE(p.isPrintMode());
    EXPECT_EQ(p.getPageCount(), 0);
    kit::Canvas page;
    // What the painter holds now is the strip, and that must not be copied as if it were page 0.
    // The count of 2 below is one layout from create and one from paint.
    p.paintPicture(page, 0, QSize(280, 4093), 1614, 1614);
    EXPECT_TRUE(page.recording().isEmpty());
    EXPECT_EQ(p.creates, 2);  // pictures were present: no new layout
}

TEST(KitPainterBase, PaintPictureLaysOutFirstAndCopiesTheLine) {
    MelokuRepository repo;
    PagesPainter cols(&repo, MelokuPainterBase::LineForm::Columns, 2);
    cols.composeAs(0, {0});
    kit::Canvas page;
    cols.paintPicture(page, 1, QSize(280, 4093), 1334, 1334);
    EXPECT_TRUE(cols.isPrintMode());
    auto ops = copyGrounds(page);
    ASSERT_EQ(ops.size(), 1);
    // The x is the position passed in and the size is the line's own; the top at 150 is added by
    // the painter.
    EXPECT_EQ(ops[0].rect, QRectF(1334, 150, 280, 4093));
    // A page it has no image for: nothing.
    kit::Canvas none;
    // Pages 0 and 1 exist, so 2 is the first index past the end.
    cols.paintPicture(none, 2, QSize(280, 4093), 1334, 1334);
    cols.paintPicture(none, -1, QSize(280, 4093), 1334, 1334);
    EXPECT_TRUE(none.recording().isEmpty());

    PagesPainter rows(&repo, MelokuPainterBase::LineForm::Rows, 1);
    kit::Canvas rowPage;
    rows.paintPicture(rowPage, 0, QSize(2894, 600), 640, 640);
    ops = copyGrounds(rowPage);
    ASSERT_EQ(ops.size(), 1);
    // Here the position runs down the page: 640 + 150 = 790. The height is the 500 of the
    // constructor, not the 600 of the size passed in.
    EXPECT_EQ(ops[0].rect, QRectF(270, 790, 2894, 500));
}

TEST(KitPainterBase, OwnSlotAndPartCount) {
    MelokuRepository repo;
    PagesPainter p(&repo, MelokuPainterBase::LineForm::Rows, 0);
    p.composeAs(3, {1, 3, 5, 3});
    // The expected 3 is an index, not the part's number: part 3 stands at places 1 and 3. The
    // count below includes the duplicate.
    EXPECT_EQ(p.ownSlot(), 3);  // the last place that holds it
    EXPECT_EQ(p.partCount(), 4);
    p.composeAs(3, {});
    EXPECT_EQ(p.ownSlot(), 0);  // laid out alone
    EXPECT_EQ(p.partCount(), 1);
}

TEST(KitPageSet, RastersOnDemandMatchTheRecording) {
    kit::PageSet pages;
    pages.addPage(QSize(50, 40));
    pages.canvas(0).drawRect(5, 5, 20, 20, kit::Paint::filled());
    const QImage* a = pages.image(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, pages.picture(0).rasterize());
    EXPECT_EQ(a->pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(a->pixelColor(10, 10), QColor(Qt::black));
    // The same pointer comes back while nothing new has been drawn.
    EXPECT_EQ(pages.image(0), a);  // kept
    // Drawing after a raster was made must show in the next one. The image is asked for anew from
    // here on, since the pointer taken earlier may no longer be current.
    pages.canvas(0).drawRect(30, 30, 40, 35, kit::Paint::filled());
    EXPECT_EQ(pages.image(0)->pixelColor(35, 32), QColor(Qt::black));
    EXPECT_EQ(pages.image(1), nullptr);
}

TEST(KitPageSet, CopyingFromTheRecordingGivesTheRastersPixels) {
    kit::PageSet pages;
    pages.addPage(QSize(300, 200));
    kit::Canvas& page = pages.canvas(0);
    // Fractional coordinates give partly covered edge pixels, where two ways of copying would
    // differ first.
    page.drawOval(12.5, 20.25, 90.75, 70, kit::Paint::stroke(2));
    page.drawLine(0, 100, 300, 131.5, kit::Paint::stroke(3));
    page.drawRect(140, 10, 160, 190, kit::Paint::filled(QColor(0xFF336699u)));
    kit::drawText(page, QStringLiteral("五ゝ"), QFont(), QPointF(101.5, 40.25), 200);
    page.save();
    // Cuts the oval that follows, which starts left of x = 200, so the copy has to carry clips
    // over as well as shapes.
    page.clipRectLTRB(200, 0, 260, 90);
    page.drawOval(180, 20, 280, 120, kit::Paint::filled());
    page.restore();
    // Something already on the composed page under the copy: covered.
    const auto composed = [](auto copy) {
        // Both ways of copying start from this same red ground, so a difference can come from the
        // copy alone, and red showing through would reveal a page ground that was not copied.
        kit::Canvas c(QSize(400, 300));
        c.fillReplace(Qt::white);
        c.drawRect(0, 0, 400, 300, kit::Paint::filled(QColor(0xFFCC0000u)));
        copy(c);
        return c.recording().rasterize();
    };
    struct Case {
        QRectF source;
        QPointF target;
        bool exact;
    } cases[] = {
        {{0, 0, 300, 200}, {0, 0}, true},       // the whole page
        {{10, 15, 140, 120}, {37, 61}, false},  // a part of it, moved
        {{250, 150, 100, 100}, {5, 5}, false},  // reaching past the page: only the page is copied
    };
    for (const Case& k : cases) {
        const QImage fromRecording =
            composed([&](kit::Canvas& c) { pages.copyTo(c, 0, k.source, k.target); });
        const QImage* raster = pages.image(0);
        ASSERT_NE(raster, nullptr);
        // For the last case this leaves 50 x 50 of the 100 x 100 asked for, landing at (5, 5).
        const QRectF inside = k.source.intersected(QRectF(0, 0, 300, 200));
        const QImage fromRaster = composed([&](kit::Canvas& c) {
            c.drawImageRect(
                raster, inside,
                QRectF(k.target + (inside.topLeft() - k.source.topLeft()), inside.size()), false);
        });
        // The same pixels where no shape is cut by the box's edge; a shape
        // cut there may be smoothed a shade differently along its edges.
        const QRect box = QRectF(k.target + (inside.topLeft() - k.source.topLeft()), inside.size())
                              .toAlignedRect();
        int differing = 0;
        for (int y = 0; y < fromRaster.height(); ++y)
            for (int x = 0; x < fromRaster.width(); ++x) {
                const QRgb a = fromRecording.pixel(x, y);
                const QRgb b = fromRaster.pixel(x, y);
                if (a == b) continue;
                ++differing;
                // Outside the copied box both images must agree to the pixel, so neither way may
                // draw past it.
                ASSERT_TRUE(box.contains(x, y)) << x << "," << y;
                ASSERT_LE(qAbs(qGray(a) - qGray(b)), 24) << x << "," << y;
            }
        if (k.exact) {
            EXPECT_EQ(differing, 0);
        } else {
            // Under a fiftieth of the box may differ: for the 140 x 120 part, fewer than 336 of
            // 16800 pixels.
            EXPECT_LT(differing, box.width() * box.height() / 50);
        }
    }
    // A missing page must leave no trace, not even the white ground of a copy.
    kit::Canvas none(QSize(10, 10));
    pages.copyTo(none, 1, QRectF(0, 0, 10, 10), QPointF());
    pages.copyTo(none, -1, QRectF(0, 0, 10, 10), QPointF());
    EXPECT_TRUE(none.recording().isEmpty());
}
