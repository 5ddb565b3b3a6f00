// The committed glyph atlases: exact sizes, a glyph in every cell a painter
// reads, nothing in the others.

#include <gtest/gtest.h>

#include <QImage>

#include "kanzora_paths.h"
#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/checked.h"

namespace {

// Counts the pixels more than half opaque, so faint edges do not pass for a glyph. The bounds are
// inclusive because QRect's right() is left + width - 1: a cell 60 wide at x 60 ends at 119.
int inkIn(const QImage& image, const QRect& cell) {
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++ink;
    return ink;
}

// Stricter than inkIn: a single pixel of alpha 1 counts, so an unused cell has to be fully
// transparent.
int anyAlpha(const QImage& image, const QRect& cell) {
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) ++n;
    return n;
}

}  // namespace

TEST(KitAtlas, EverySheetHasItsSizeAndItsGlyphs) {
    for (const kit::atlas::Sheet& sheet : kit::atlas::all()) {
        const QString path = (kanzoraAssetDir() + QStringLiteral("/images/")) + sheet.file;
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(sheet.width, sheet.height)) << sheet.file.toStdString();
        // Without an alpha channel each pixel would read as opaque, and the ink counts below would
        // say nothing about glyphs.
        EXPECT_TRUE(image.hasAlphaChannel()) << sheet.file.toStdString();
        for (int row = 0; row < sheet.rows(); ++row) {
            for (int column = 0; column < sheet.columns(); ++column) {
                const QRect cell(column * sheet.cellWidth, row * sheet.cellHeight, sheet.cellWidth,
                                 sheet.cellHeight);
                // A used cell needs at least 16 inked pixels, so a few stray dots do not pass as a
                // glyph.
                if (sheet.isUsed(column, row))
                    EXPECT_GT(inkIn(image, cell), 15)
                        << sheet.file.toStdString() << " cell " << column << "," << row;
                else
                    EXPECT_EQ(anyAlpha(image, cell), 0)
                        << sheet.file.toStdString() << " cell " << column << "," << row;
            }
        }
    }
}

TEST(KitAtlas, TaikoNoteHeadsSitFiftyPixelsBelowTheCellTop) {
    const QImage image((kanzoraAssetDir() + QStringLiteral("/images/")) + kit::atlas::taiko.file);
    ASSERT_FALSE(image.isNull());
    // The head is the lowest ink of a note cell, centred on y 50.
    for (int column = 0; column < 6; ++column) {
        // Rows are scanned downwards, so the last hit is the lowest inked row; -1 stays when the
        // cell has no ink.
        int lowest = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = column * 40; x < column * 40 + 40; ++x)
                if (qAlpha(image.pixel(x, y)) > 128) lowest = y;
        // With the head centred on y 50, its lowest row has to fall within 52 to 58.
        EXPECT_GE(lowest, kit::atlas::taikoHeadY + 2) << column;
        EXPECT_LE(lowest, kit::atlas::taikoHeadY + 8) << column;
    }
}

TEST(KitAtlas, CellsOutsideTheSheetOrWithoutImageDrawNothing) {
    // Room for three cells of 60 by 60 in one row, so columns 0 to 2 of row 0 exist. The pixels
    // stay unset, as only the recorded operations are examined.
    auto image = std::make_shared<const QImage>(180, 60, QImage::Format_ARGB32_Premultiplied);
    const QRectF box(0, 0, 30, 30);
    struct Case {
        qint64 column, row;
        bool drawn;
    } cases[] = {{0, 0, true}, {2, 0, true}, {3, 0, false}, {0, 1, false}, {-1, 0, false}};
    // A new canvas for each case, so the count holds that case's operations alone.
    for (const Case& k : cases) {
        kit::Canvas c;
        kit::drawAtlasCell(c, image, kit::atlas::biwa, k.column, k.row, box);
        EXPECT_EQ(c.recording().ops().size(), k.drawn ? 1 : 0) << k.column << "," << k.row;
    }
    kit::Canvas none;
    kit::drawAtlasCell(none, nullptr, kit::atlas::biwa, 0, 0, box);
    EXPECT_TRUE(none.recording().isEmpty());
    kit::Canvas cell;
    kit::drawAtlasCell(cell, image, kit::atlas::biwa, 1, 0, box);
    // Column 1 starts at 1 * 60, so the source is the second square of the image.
    EXPECT_EQ(cell.recording().ops().at(0).source, QRectF(60, 0, 60, 60));
    EXPECT_TRUE(cell.recording().ops().at(0).smooth);

    // The lookup answers with a pointer, null outside the list: for two entries index 1 is the
    // last valid one, and both 2 and -1 give null.
    const QList<int> list{4, 5};
    EXPECT_EQ(*kit::at(list, 1), 5);
    EXPECT_EQ(kit::at(list, 2), nullptr);
    EXPECT_EQ(kit::at(list, -1), nullptr);
}
