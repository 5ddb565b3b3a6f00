// Clean-copy pages as PDF: A4 pages in order, each showing its page image
// alone inside 1 cm margins, and the document information we promise.

#include "core/meloku_pdf_creator.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/pdf_test_reader.h"

namespace {

constexpr int kPortraitW = 2894, kPortraitH = 4093;
constexpr int kLandscapeW = 4093, kLandscapeH = 2804;

// A page image filled with one grey level, so that the rendered page shows
// which image it holds.
QByteArray pageImage(int width, int height, int gray) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(gray, gray, gray));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Three pages of the real page raster, or of a small one where only the
// document around them matters.
QByteArray threePortraitPages(QDateTime created = QDateTime::currentDateTimeUtc(),
                              bool fullSize = true) {
    MelokuPdfDocument doc(created);
    MelokuPdfCreator creator(doc, 3);
    const int w = fullSize ? kPortraitW : 289, h = fullSize ? kPortraitH : 409;
    for (int gray : {40, 120, 200})
        if (!creator.add(pageImage(w, h, gray))) return {};
    return creator.get().bytes();
}

}  // namespace

TEST(MelokuPdfCreator, ThreePageImagesGiveThreePortraitA4PagesInOrder) {
    const QByteArray pdf = threePortraitPages();
    pdftest::Reader reader(pdf);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader.pages().size(), 3);
    for (const pdftest::Page& page : reader.pages()) {
        ASSERT_EQ(page.mediaBox.size(), 4);
        EXPECT_NEAR(page.mediaBox[0], 0, 1e-9);
        EXPECT_NEAR(page.mediaBox[1], 0, 1e-9);
        EXPECT_NEAR(page.mediaBox[2], 595.2756, 0.001);
        EXPECT_NEAR(page.mediaBox[3], 841.8898, 0.001);
        // The image fills the width between the margins, centred in height.
        EXPECT_EQ(page.imageCount, 1);
        EXPECT_NEAR(page.imageWidth, 538.583, 0.001);
        EXPECT_NEAR(page.imageHeight, 761.720, 0.001);
        EXPECT_NEAR(page.imageX, 28.346, 0.001);
        EXPECT_NEAR(page.imageY, 40.085, 0.001);
        EXPECT_EQ(page.imagePixelsWide, kPortraitW);
        EXPECT_EQ(page.imagePixelsHigh, kPortraitH);
        EXPECT_EQ(page.imageFilter, "FlateDecode");
    }
    EXPECT_FALSE(reader.containsFont());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("three.pdf"));
    ASSERT_TRUE(writeFile(path, pdf));
    const auto info = pdftest::pdfInfo(path, 1, 3);
    EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("3"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(info.value(QStringLiteral("Page %1 size").arg(i, 4))
                        .startsWith(QStringLiteral("595.276 x 841.89 pts (A4)")))
            << info.value(QStringLiteral("Page %1 size").arg(i, 4)).toStdString();
}

TEST(MelokuPdfCreator, SanshinLayoutGivesLandscapePages) {
    MelokuPdfDocument doc;
    MelokuPdfCreator creator(doc, MelokuPdfCreator::kLandscapeLayoutKind);
    ASSERT_TRUE(creator.add(pageImage(kLandscapeW, kLandscapeH, 90)));
    ASSERT_TRUE(creator.add(pageImage(kLandscapeW, kLandscapeH, 90)));
    pdftest::Reader reader(creator.get().bytes());
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader.pages().size(), 2);
    for (const pdftest::Page& page : reader.pages()) {
        EXPECT_NEAR(page.mediaBox[2], 841.8898, 0.001);
        EXPECT_NEAR(page.mediaBox[3], 595.2756, 0.001);
        EXPECT_NEAR(page.imageWidth, 785.197, 0.001);
        EXPECT_NEAR(page.imageHeight, 537.916, 0.001);
        EXPECT_NEAR(page.imageX, 28.346, 0.001);
        EXPECT_NEAR(page.imageY, 28.680, 0.001);
    }
}

TEST(MelokuPdfCreator, PlacementKeepsTheAspectAndCentresInsideTheMargins) {
    struct Case {
        int layoutKind, w, h;
        double x, y, width, height;
    };
    const Case cases[] = {
        // A page image of the page's own shape fills the width.
        {3, kPortraitW, kPortraitH, 28.3465, 40.0847, 538.5826, 761.7203},
        // A small image is enlarged; a tall one fills the height.
        {1, 100, 1000, 258.3780, 28.3465, 78.5197, 785.1968},
        {6, kLandscapeW, kLandscapeH, 28.3465, 28.6796, 785.1968, 537.9164},
        // A portrait image on a landscape page is centred across.
        {6, 1000, 2000, 286.2993, 28.3465, 269.2913, 538.5826},
    };
    for (const Case& c : cases) {
        const auto p = MelokuPdfCreator::place(c.layoutKind, c.w, c.h);
        EXPECT_NEAR(p.x, c.x, 0.001) << c.w << "x" << c.h;
        EXPECT_NEAR(p.y, c.y, 0.001) << c.w << "x" << c.h;
        EXPECT_NEAR(p.width, c.width, 0.001) << c.w << "x" << c.h;
        EXPECT_NEAR(p.height, c.height, 0.001) << c.w << "x" << c.h;
    }
}

TEST(MelokuPdfCreator, InformationHasAuthorUtcDateAndProducerButNoTitle) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QByteArray pdf;
    {
        MelokuPdfDocument doc;  // stamped when made
        MelokuPdfCreator creator(doc, 3);
        ASSERT_TRUE(creator.add(pageImage(289, 409, 0)));
        pdf = creator.get().bytes();
    }
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    pdftest::Reader reader(pdf);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.infoText("Author"), "Me");
    EXPECT_FALSE(reader.infoText("Producer").isEmpty());
    EXPECT_FALSE(reader.infoHas("Title"));
    const QByteArray date = reader.infoText("CreationDate");
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^D:\\d{14}Z$"))
                    .match(QString::fromLatin1(date))
                    .hasMatch())
        << date.toStdString();
    QDateTime stamped = QDateTime::fromString(QString::fromLatin1(date.mid(2, 14)),
                                              QStringLiteral("yyyyMMddHHmmss"));
    stamped.setTimeSpec(Qt::UTC);
    EXPECT_LE(before.toSecsSinceEpoch(), stamped.toSecsSinceEpoch());
    EXPECT_GE(after.toSecsSinceEpoch(), stamped.toSecsSinceEpoch());
}

TEST(MelokuPdfCreator, EachDocumentHasItsOwnCreationDate) {
    const QDateTime first(QDate(2025, 3, 1), QTime(9, 30, 15), Qt::UTC);
    // A local moment is written in UTC.
    const QDateTime second(QDate(2025, 3, 1), QTime(18, 30, 16), Qt::OffsetFromUTC, 9 * 3600);
    pdftest::Reader a(threePortraitPages(first, false));
    pdftest::Reader b(threePortraitPages(second, false));
    EXPECT_EQ(a.infoText("CreationDate"), "D:20250301093015Z");
    EXPECT_EQ(b.infoText("CreationDate"), "D:20250301093016Z");
}

TEST(MelokuPdfCreator, AnUndecodableImageAddsNoPage) {
    MelokuPdfDocument doc;
    MelokuPdfCreator creator(doc, 3);
    EXPECT_FALSE(creator.add(QByteArray()));
    EXPECT_FALSE(creator.add(QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    ASSERT_TRUE(creator.add(pageImage(200, 300, 0)));
    EXPECT_EQ(doc.pageCount(), 1);
    pdftest::Reader reader(doc.bytes());
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.pages().size(), 1);
}

TEST(MelokuPdfCreator, RenderedPagesAreWhiteOutsideTheImageAndShowItInside) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    ASSERT_TRUE(writeFile(path, threePortraitPages()));
    const QString prefix = dir.filePath(QStringLiteral("page"));
    ASSERT_TRUE(
        pdftest::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"),
                                                      QStringLiteral("-gray"), path, prefix})
            .has_value());
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3);
    const auto at = MelokuPdfCreator::place(3, kPortraitW, kPortraitH);
    const int levels[] = {40, 120, 200};
    for (int i = 0; i < 3; ++i) {
        const QImage page(dir.filePath(files[i]));
        ASSERT_FALSE(page.isNull());
        const double k = 50.0 / 72.0;  // pixels per point
        // The image rectangle in pixels, top down.
        const QRectF image(at.x * k, (at.pageHeight - at.y - at.height) * k, at.width * k,
                           at.height * k);
        const QRect inside = image.toAlignedRect().adjusted(2, 2, -2, -2);
        const QRect outside = image.toAlignedRect().adjusted(-2, -2, 2, 2);
        int wrongInside = 0, wrongOutside = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const int v = qGray(page.pixel(x, y));
                if (inside.contains(x, y) && qAbs(v - levels[i]) > 3) ++wrongInside;
                if (!outside.contains(x, y) && v != 255) ++wrongOutside;
            }
        }
        EXPECT_EQ(wrongInside, 0) << "page " << i + 1;
        EXPECT_EQ(wrongOutside, 0) << "page " << i + 1;
    }
}

// Each page's image goes into the file as it is added; what the file shows
// is still the image itself, pixel for pixel where the page is not an edge:
// here a grey page split into black and white halves, a page in colour, and
// a page handed over decoded with a transparent half.
TEST(MelokuPdfCreator, PagesShowTheirImagesInGreyAndInColour) {
    const auto png = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    QImage halves(kPortraitW, kPortraitH, QImage::Format_RGB32);
    halves.fill(Qt::white);
    QPainter(&halves).fillRect(0, 0, kPortraitW / 2, kPortraitH, Qt::black);
    QImage colour(kPortraitW, kPortraitH, QImage::Format_RGB32);
    colour.fill(QColor(200, 30, 60));

    // A decoded page with a transparent half: paper there.
    QImage clear(kPortraitW, kPortraitH, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QPainter(&clear).fillRect(kPortraitW / 2, 0, kPortraitW / 2, kPortraitH, Qt::black);

    MelokuPdfDocument doc;
    MelokuPdfCreator creator(doc, 3);
    ASSERT_TRUE(creator.add(png(halves)));
    ASSERT_TRUE(creator.add(png(colour)));
    ASSERT_TRUE(creator.add(clear));
    EXPECT_FALSE(creator.add(QImage())) << "an empty image adds no page";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    ASSERT_TRUE(writeFile(path, creator.get().bytes()));
    const QString prefix = dir.filePath(QStringLiteral("page"));
    ASSERT_TRUE(pdftest::runTool(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("50"), path, prefix})
                    .has_value());
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("page-*.ppm")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3);

    const auto at = MelokuPdfCreator::place(3, kPortraitW, kPortraitH);
    const double k = 50.0 / 72.0;
    const QRectF image(at.x * k, (at.pageHeight - at.y - at.height) * k, at.width * k,
                       at.height * k);
    const QPoint leftMiddle(int(image.left() + image.width() / 4), int(image.center().y()));
    const QPoint rightMiddle(int(image.left() + image.width() * 3 / 4), int(image.center().y()));
    const QImage first(dir.filePath(files[0]));
    const QImage second(dir.filePath(files[1]));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.pixel(leftMiddle), qRgb(0, 0, 0));
    EXPECT_EQ(first.pixel(rightMiddle), qRgb(255, 255, 255));
    EXPECT_EQ(second.pixel(leftMiddle), qRgb(200, 30, 60));
    EXPECT_EQ(second.pixel(rightMiddle), qRgb(200, 30, 60));
    const QImage third(dir.filePath(files[2]));
    ASSERT_FALSE(third.isNull());
    EXPECT_EQ(third.pixel(leftMiddle), qRgb(255, 255, 255));
    EXPECT_EQ(third.pixel(rightMiddle), qRgb(0, 0, 0));
}

// The image stream of each page holds the page image exactly: the images
// read back out of the file (as a PDF reader decodes them) equal, pixel for
// pixel, a grey page and a colour page full of detail.
TEST(MelokuPdfCreator, PageImagesReadBackPixelForPixel) {
    const auto noisy = [](QImage::Format format, quint32 seed) {
        QImage image(301, 1100, format);
        QRandomGenerator random(seed);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int v = y % 9 == 4 ? 255 : int(random.bounded(256));
                row[x] = format == QImage::Format_RGB32 ? qRgb(v, int(random.bounded(256)), 255 - v)
                                                        : qRgb(v, v, v);
            }
        }
        return image;
    };
    // The grey one is handed over as 32-bit pixels, as a page raster may be.
    const QImage grey = noisy(QImage::Format_ARGB32_Premultiplied, 5);
    const QImage colour = noisy(QImage::Format_RGB32, 6);
    MelokuPdfDocument doc;
    MelokuPdfCreator creator(doc, 3);
    ASSERT_TRUE(creator.add(grey));
    ASSERT_TRUE(creator.add(colour));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("detail.pdf"));
    ASSERT_TRUE(writeFile(path, creator.get().bytes()));
    ASSERT_TRUE(pdftest::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), path,
                                                               dir.filePath(QStringLiteral("img"))})
                    .has_value());
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("img-*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    const QImage images[] = {grey, colour};
    for (int i = 0; i < 2; ++i) {
        const QImage read(dir.filePath(files[i]));
        ASSERT_EQ(read.size(), images[i].size()) << "page " << i + 1;
        int wrong = 0;
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x)
                if (read.pixel(x, y) != images[i].pixel(x, y)) ++wrong;
        EXPECT_EQ(wrong, 0) << "page " << i + 1;
    }
}
