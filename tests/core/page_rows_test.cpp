// Page images packed as PNG files and PDF image streams hold them: a PNG
// reader gives back every pixel, and the zlib stream unpacks to the image's
// rows with their filter, whatever the number of bands the rows were packed
// in.

#include "core/page_rows.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <QRandomGenerator>

namespace {

// Pixels that no filter or band seam can pass unnoticed: noise, with a
// run of paper and a run of ink so that rows repeat as on a page.
QImage noisyImage(int width, int height, QImage::Format format, quint32 seed) {
    QImage image(width, height, format);
    QRandomGenerator random(seed);
    const int bytes = format == QImage::Format_Grayscale8 ? width : 3 * width;
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < bytes; ++x)
            row[x] = y % 7 == 3 ? 255 : y % 11 == 5 ? 0 : uchar(random.bounded(256));
    }
    return image;
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// Undoes the zlib stream and the "up" filter of every row.
QImage unpack(const QByteArray& zlib, int width, int height, QImage::Format format) {
    const int rowBytes = format == QImage::Format_Grayscale8 ? width : 3 * width;
    QByteArray raw(qsizetype(rowBytes + 1) * height, Qt::Uninitialized);
    uLongf length = uLongf(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &length,
                   reinterpret_cast<const Bytef*>(zlib.constData()), uLong(zlib.size())) != Z_OK ||
        length != uLongf(raw.size()))
        return QImage();
    QImage image(width, height, format);
    const uchar* in = reinterpret_cast<const uchar*>(raw.constData());
    for (int y = 0; y < height; ++y, in += rowBytes + 1) {
        if (in[0] != 2) return QImage();  // every row filtered "up"
        uchar* row = image.scanLine(y);
        for (int x = 0; x < rowBytes; ++x)
            row[x] = uchar(in[1 + x] + (y > 0 ? image.constScanLine(y - 1)[x] : 0));
    }
    return image;
}

struct Case {
    int width, height;
    QImage::Format format;
};

// Heights around the band size and a page's; odd widths leave no padding
// unread.
const Case kCases[] = {
    {1, 1, QImage::Format_Grayscale8},      {37, 511, QImage::Format_Grayscale8},
    {37, 512, QImage::Format_Grayscale8},   {37, 513, QImage::Format_Grayscale8},
    {289, 4093, QImage::Format_Grayscale8}, {3, 1, QImage::Format_RGB888},
    {101, 1025, QImage::Format_RGB888},
};

TEST(PageRows, PngFilesGiveBackEveryPixel) {
    quint32 seed = 1;
    for (const Case& c : kCases) {
        const QImage image = noisyImage(c.width, c.height, c.format, seed++);
        const QByteArray png = pagerows::png(image);
        ASSERT_FALSE(png.isEmpty()) << c.width << "x" << c.height;
        const QImage read = QImage::fromData(png, "PNG");
        ASSERT_FALSE(read.isNull()) << c.width << "x" << c.height;
        EXPECT_EQ(read.isGrayscale(), c.format == QImage::Format_Grayscale8);
        EXPECT_TRUE(samePixels(read, image)) << c.width << "x" << c.height;
    }
}

TEST(PageRows, TheStreamHoldsTheRowsFilteredUp) {
    quint32 seed = 100;
    for (const Case& c : kCases) {
        const QImage image = noisyImage(c.width, c.height, c.format, seed++);
        const QByteArray zlib = pagerows::deflateRowsUp(image);
        const QImage back = unpack(zlib, c.width, c.height, c.format);
        ASSERT_FALSE(back.isNull()) << c.width << "x" << c.height;
        EXPECT_TRUE(samePixels(back, image)) << c.width << "x" << c.height;
    }
}

TEST(PageRows, TheBytesAreTheSameEveryTime) {
    const QImage image = noisyImage(300, 2000, QImage::Format_Grayscale8, 7);
    const QByteArray first = pagerows::png(image);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pagerows::png(image), first);
}

TEST(PageRows, ThePngKeepsTheResolution) {
    QImage image = noisyImage(20, 20, QImage::Format_Grayscale8, 3);
    image.setDotsPerMeterX(13780);
    image.setDotsPerMeterY(13780);
    const QImage read = QImage::fromData(pagerows::png(image), "PNG");
    EXPECT_EQ(read.dotsPerMeterX(), 13780);
    EXPECT_EQ(read.dotsPerMeterY(), 13780);
}

TEST(PageRows, OtherImagesAreNotPacked) {
    for (const QImage& image :
         {QImage(), QImage(10, 10, QImage::Format_ARGB32), QImage(10, 10, QImage::Format_RGB32)}) {
        EXPECT_FALSE(pagerows::packable(image));
        EXPECT_TRUE(pagerows::png(image).isEmpty());
        EXPECT_TRUE(pagerows::deflateRowsUp(image).isEmpty());
    }
}

}  // namespace
