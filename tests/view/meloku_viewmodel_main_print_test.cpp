// Clean copies of koto parts: the finished pages and their PNG files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "core/meloku_file_io.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/doc_builders.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kKotoLayout = 3;
const QString kSaved = QStringLiteral("保存しました");
const QString kWorking = QStringLiteral("PNGファイルを作成中です...");

class CleanCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        data().chList.clear();
        data().chNameList.clear();
        data().tuningList.clear();
        writable(data().scoreList).clear();
        data().song.clear();
        data().title = QStringLiteral("六段");
        data().author = QStringLiteral("八橋検校");
        addPart(3, QStringLiteral("箏"));
        auto beat = std::make_shared<MelokuBeat>();
        beat->signature = {4, 4};
        data().beatList = {beat};
        auto tempo = std::make_shared<MelokuTempo>();
        tempo->bpm = 72;
        data().tempoList = {tempo};
    }
    MelokuData& data() { return repository.getData(); }
    void addPart(qint64 inst, const QString& name) {
        auto part = std::make_shared<MelokuChData>();
        part->inst = inst;
        data().chList.append(part);
        data().chNameList.append(name);
    }
    void addTuning(qint64 ch, qint64 position, qint64 tuning, qint64 key,
                   QList<qint64> custom = {}) {
        auto t = std::make_shared<MelokuTuning>();
        t->ch = ch;
        t->position = position;
        t->tuning = tuning;
        t->key = key;
        t->customList = custom;
        data().tuningList.append(t);
    }
    void note(qint64 ch, qint64 pos, qint64 len, qint64 value) {
        writable(data().scoreList)
            .append(docbuild::kotoNote(ch, pos, len, {docbuild::kotoPiece(value)}));
    }
    // A piece of `columnCount` full columns of 4/4 (four bars, 128 ticks, each).
    void fillColumns(int columnCount, qint64 ch = 0) {
        for (qint64 t = 0; t < 128 * columnCount; t += 8) note(ch, t, 8, 5 + (t / 8) % 8);
    }
    // A page as createImage gives it, decoded.
    struct Composed {
        QImage image;
        int pageCount = 0;
    };
    Composed png(const QList<int>& parts, int page = 0) {
        Composed out;
        MelokuPainterScore score(&repository, parts, kKotoLayout);
        score.init(QSize(280, 4093), true, parts);
        out.pageCount = score.pageCount;
        const QByteArray bytes = model.createImage(score, parts, kKotoLayout, page);
        out.image = QImage::fromData(bytes, "PNG");
        return out;
    }

    QList<CanvasOp> pageOps(const QList<int>& parts, int page = 0) {
        MelokuPainterScore score(&repository, parts, kKotoLayout);
        score.init(QSize(280, 4093), true, parts);
        kit::Canvas canvas(QSize(2894, 4093));
        model.drawPage(score, parts, kKotoLayout, page, canvas);
        return canvas.recording().ops();
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    MyHomePageViewModel model{repository};
    QTemporaryDir dir;
};

// Reads the characters set downwards from (x, y): each text op whose box
// starts at x (narrow characters a little right of it), in order down the page.
QString column(const QList<CanvasOp>& ops, qreal x, qreal y) {
    struct Found {
        qreal top;
        QString text;
        int size;
    };
    QList<Found> found;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Text || op.text.size() > 2) continue;
        const QRectF r = op.transform.mapRect(op.rect);
        if (qAbs(r.left() - x) > 30 || r.top() < y - 40) continue;
        found.append({r.top(), op.text, op.font.pixelSize()});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.top < b.top; });
    QString text;
    qreal last = y;
    for (const Found& f : found) {
        // A character follows the last one by 0.8 of a line: a wider gap ends the text.
        if (!text.isEmpty() && f.top - last > 1.5 * f.size) break;
        text += f.text;
        last = f.top;
    }
    return text;
}
// The text whose box starts at the point.
QString textAt(const QList<CanvasOp>& ops, QPointF at) {
    for (const CanvasOp& op : ops)
        if (op.kind == CanvasOp::Kind::Text &&
            (op.deviceRect().topLeft() - at).manhattanLength() < 0.01)
            return op.text;
    return QString();
}

bool isBlack(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 64;
}
bool isWhite(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}
// Whether any pixel of the rectangle is dark.
bool hasInk(const QImage& image, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

TEST_F(CleanCopy, OneKotoPartOfAShortPiece) {
    addTuning(0, 0, 0, 5);
    note(0, 0, 8, 5);
    note(0, 8, 8, 6);
    const Composed page = png({0});
    ASSERT_EQ(page.pageCount, 1);
    const QImage& image = page.image;
    ASSERT_EQ(image.size(), QSize(2894, 4093));
    EXPECT_TRUE(isBlack(image, 2000, 141));   // top rule of the title block
    EXPECT_TRUE(isBlack(image, 2000, 3745));  // bottom rule
    EXPECT_TRUE(isBlack(image, 2733, 2000));  // right rule
    EXPECT_TRUE(isWhite(image, 2000, 138));
    // The first column's bar block: y 150..155 on the page.
    EXPECT_TRUE(isBlack(image, 1700, 150));
    EXPECT_TRUE(isBlack(image, 1700, 155));
    EXPECT_TRUE(isWhite(image, 1700, 158));
    // Footer: the part's name from (80, 3993), the application line around
    // x 1447, and no page number at (2814, 3993).
    EXPECT_TRUE(hasInk(image, QRect(80, 3993, 70, 70)));
    EXPECT_FALSE(hasInk(image, QRect(70, 3993, 9, 80)));
    EXPECT_FALSE(hasInk(image, QRect(2800, 3980, 94, 100)));
    int left = -1, right = -1;
    for (int x = 400; x < 2500; ++x) {  // right of the part's name
        if (!hasInk(image, QRect(x, 4013, 1, 50))) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0);
    EXPECT_NEAR((left + right) / 2.0, 1447, 6);
}

TEST_F(CleanCopy, TwoKotoPartsHaveTuningColumnsWithNamesAndNoFooterName) {
    addPart(3, QStringLiteral("箏二"));
    addTuning(0, 0, 0, 5);
    addTuning(1, 0, 1, 5);
    note(0, 0, 8, 5);
    note(1, 0, 8, 6);
    const Composed page = png({0, 1});
    const QImage& image = page.image;
    ASSERT_FALSE(image.isNull());
    // Tuning columns at 2294 + 65 - 150 j: 2359 and 2209, from y 2246.5 down.
    EXPECT_TRUE(hasInk(image, QRect(2359, 2250, 70, 70)));
    EXPECT_TRUE(hasInk(image, QRect(2209, 2250, 70, 70)));
    // Names above them: the longest name has 2 characters, so from y 2246.5 - 210.
    EXPECT_TRUE(hasInk(image, QRect(2359, 2037, 70, 70)));
    EXPECT_TRUE(hasInk(image, QRect(2209, 2037, 70, 70)));
    // No part name in the footer.
    EXPECT_FALSE(hasInk(image, QRect(60, 3980, 300, 90)));
}

TEST_F(CleanCopy, TuningsInTheTitleBlock) {
    const QStringList noNames;
    struct Case {
        const char* name;
        qint64 inst, tuning, key;
        QList<qint64> custom;
        bool pitch;
        QString vertical;        // the tuning's column, one character a line
        QStringList horizontal;  // the strings' pitch names
    } cases[] = {
        {"koto with its pitch", 3, 0, 5, {}, true, u"平調子（壱越Ｄ）"_qs, noNames},
        {"koto without its pitch", 3, 0, 5, {}, false, u"平調子"_qs, noNames},
        {"free koto tuning",
         3,
         11,
         0,
         {2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21},
         true,
         u"調絃"_qs,
         {"A", "B", "C#", "D", "E", "F#", "G#", "A", "B", "C#", "D", "E", "F#"}},
        {"free koto tuning below A", 3, 11, -4, {1}, true, u"調絃"_qs, {"F", "F#"}},
        {"17-string", 4, 0, 3, {}, true, u"ダイアトニック調絃（神仙Ｃ）"_qs, noNames},
        {"17-string without its pitch", 4, 0, 3, {}, false, u"ダイアトニック調絃"_qs, noNames},
        {"shakuhachi", 0, 7, 0, {}, true, u"一尺八寸（D）"_qs, noNames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data().tuningList.clear();
        writable(data().scoreList).clear();
        data().chList.first()->inst = c.inst;
        data().setting.printTuningPitch = c.pitch;
        addTuning(0, 0, c.tuning, c.key, c.custom);
        addTuning(0, 64, 4, 0);  // a later change stays out of the title block
        note(0, 0, 8, 5);
        note(0, 100, 8, 5);
        const QList<CanvasOp> ops = pageOps({0});
        EXPECT_EQ(column(ops, 2294, 2246.5), c.vertical);
        QStringList names;
        for (int k = 0; k < 20; ++k) {
            const QString t = textAt(ops, QPointF(2294 + 15, 2446.5 + 70 * k));
            if (t.isEmpty()) break;
            names << t;
        }
        EXPECT_EQ(names, c.horizontal);
    }
}

TEST_F(CleanCopy, TwoPartsNameTheirTuningColumns) {
    addPart(3, QStringLiteral("箏二"));
    addTuning(0, 0, 0, 5);
    addTuning(1, 0, 3, 5);
    note(0, 0, 8, 5);
    note(1, 0, 8, 6);
    const QList<CanvasOp> ops = pageOps({0, 1});
    // The longest name has two characters: the names start 3 x 70 above the tunings.
    EXPECT_EQ(column(ops, 2359, 2246.5 - 210), u"箏"_qs);
    EXPECT_EQ(column(ops, 2209, 2246.5 - 210), u"箏二"_qs);
    EXPECT_EQ(column(ops, 2359, 2246.5), u"平調子（壱越Ｄ）"_qs);
    EXPECT_EQ(column(ops, 2209, 2246.5), u"本雲井調子（壱越Ｄ）"_qs);
    // Two parts: the footer names neither (only the application line is there).
    QString footer;
    for (const CanvasOp& op : ops)
        if (op.kind == CanvasOp::Kind::Text && op.deviceRect().top() > 3900) footer += op.text;
    EXPECT_EQ(footer, u"和楽器用楽譜作成・変換ソフト Kanzora"_qs);
}

TEST_F(CleanCopy, TitleSignatureAndTempo) {
    data().setting.printBeat = true;
    const QList<CanvasOp> ops = pageOps({0});
    EXPECT_EQ(column(ops, 2254, 350), u"六段"_qs);
    EXPECT_EQ(column(ops, 2634, 250), u"八橋検校"_qs);
    EXPECT_EQ(textAt(ops, QPointF(1924, 260)), u"4／4"_qs);
    EXPECT_EQ(textAt(ops, QPointF(1914, 170)), u"♩＝72"_qs);
    data().setting.printTempo = false;
    data().setting.printBeat = false;
    data().title.clear();
    const QList<CanvasOp> bare = pageOps({0});
    EXPECT_TRUE(textAt(bare, QPointF(1924, 260)).isEmpty());
    EXPECT_TRUE(textAt(bare, QPointF(1914, 170)).isEmpty());
    EXPECT_EQ(column(bare, 2254, 350), u"無題"_qs);
}

TEST_F(CleanCopy, ALongTitleShrinksToThePageWidthOnARowPage) {
    // A Bunka shamisen page writes its title across the top, centred.
    data().chList.clear();
    data().chNameList.clear();
    addPart(2, QStringLiteral("三味線"));
    const QString longTitle =
        QStringLiteral("春の海と六段の調べによる三味線と箏のための小品集第一");
    ASSERT_EQ(longTitle.size(), 26);
    for (const QString& title : {QStringLiteral("六段"), longTitle}) {
        SCOPED_TRACE(title.size());
        data().title = title;
        MelokuPainterScore score(&repository, {0}, 1);
        score.init(QSize(2894, 600), true, {0});
        kit::Canvas canvas(QSize(2894, 4093));
        model.drawPage(score, {0}, 1, 0, canvas);
        const CanvasOp* drawn = nullptr;
        for (const CanvasOp& op : canvas.recording().ops())
            if (op.kind == CanvasOp::Kind::Text && op.text == title) drawn = &op;
        ASSERT_NE(drawn, nullptr);
        const QRectF at = drawn->deviceRect();
        // Whole on the page, between its margins, centred, at its top.
        EXPECT_GE(at.left(), 250);
        EXPECT_LE(at.right(), 2894 - 250);
        EXPECT_NEAR(at.center().x(), 1447, 1);
        EXPECT_EQ(at.top(), 100);
        if (title.size() < 10) {
            EXPECT_EQ(drawn->font.pixelSize(), 130);
        } else {
            EXPECT_LT(drawn->font.pixelSize(), 130);
            EXPECT_GT(drawn->font.pixelSize(), 80) << "no smaller than it must be";
        }
    }
}

TEST_F(CleanCopy, ATitleAcrossTheTopIsAsLargeAsItsInkAllows) {
    // Three narimono parts fill the first page with their columns: the title
    // goes across the page's top, its ink from the margin (50 px) to above
    // the columns' first texts (150 px).
    data().chList.clear();
    data().chNameList.clear();
    data().author.clear();
    for (int p = 0; p < 3; ++p) addPart(8, QStringLiteral("鳴物"));
    // Too long for one line at half the full size: two lines, whose ink
    // then holds them smaller than the width would.
    QString longTitle;
    while (longTitle.size() < 80) longTitle += QStringLiteral("春の海と六段の調べによる小品集");
    longTitle.truncate(80);
    const QList<int> parts{0, 1, 2};
    constexpr int kLayout = 8;
    const MyHomePageViewModel::PageKind kind = model.pageKindOf(parts, kLayout);
    for (const QString& title : {QStringLiteral("六段"), longTitle}) {
        SCOPED_TRACE(title.size());
        data().title = title;
        MelokuPainterScore score(&repository, parts, kLayout);
        score.init(kind.line, true, parts);
        kit::Canvas canvas(kind.raster);
        model.drawPage(score, parts, kLayout, 0, canvas);
        const kit::Recording page = canvas.take();
        // The title's lines alone, on white.
        QImage ink(kind.raster, QImage::Format_Grayscale8);
        ink.fill(Qt::white);
        QPainter painter(&ink);
        QStringList lines;
        int size = 0;
        for (qsizetype i = 0; i < page.ops().size(); ++i) {
            const CanvasOp& op = page.ops().at(i);
            if (op.kind != CanvasOp::Kind::Text || op.textId == 0 || !title.contains(op.text) ||
                op.deviceRect().top() > 150)
                continue;
            page.replayOne(painter, i);
            lines.append(op.text);
            size = op.font.pixelSize();
        }
        painter.end();
        ASSERT_EQ(lines.join(QString()), title);
        int top = ink.height(), bottom = -1, left = ink.width(), right = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < ink.width(); ++x)
                if (qGray(ink.pixel(x, y)) < 128) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        // The title is set by its glyphs' outlines: their top edge at the
        // margin inks the margin's pixel row, or the next where it covers
        // less than half of it.
        EXPECT_GE(top, 50) << "its ink starts at the margin";
        EXPECT_LE(top, 51) << "its ink starts at the margin";
        EXPECT_LT(bottom, 150) << "and ends above the columns";
        EXPECT_GE(left, 160);
        EXPECT_LE(right, kind.raster.width() - 160);
        if (lines.size() == 1) {
            EXPECT_EQ(size, 90) << "a line's ink fits at the full size";
        } else {
            // One size larger would take the ink of two lines a line's
            // step and a glyph's height further: a few pixels.
            EXPECT_EQ(lines.size(), 2);
            EXPECT_GE(bottom, 150 - 5) << "no smaller than the room makes it, at " << size;
        }
    }
}

// Where the ink of the chosen ops of a drawing falls (page px): they are
// replayed together on white, and a pixel darker than half grey is ink.
QRect inkOf(const kit::Recording& drawing, const std::function<bool(const CanvasOp&)>& chosen) {
    QRectF box;
    for (const CanvasOp& op : drawing.ops())
        if (chosen(op)) box |= op.bounds;
    const QRect area = box.toAlignedRect();
    if (area.isEmpty()) return {};
    QImage image(area.size(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    for (qsizetype i = 0; i < drawing.ops().size(); ++i)
        if (chosen(drawing.ops().at(i))) drawing.replayOne(painter, i);
    painter.end();
    int top = -1, bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] >= 128) continue;
            if (top < 0) top = y;
            bottom = y;
            left = qMin(left, x);
            right = qMax(right, x);
        }
    }
    if (top < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(area.topLeft());
}

TEST_F(CleanCopy, AVerticalTitleIsAsLargeAsItsInkAllows) {
    // The title block of column pages writes the title downwards from its
    // top, at most 120 px, in the room above the tunings' column heads (with
    // several parts, above the parts' names over them) or above the frame or
    // the footer band, and right of the first page's columns, 40 px of paper
    // kept: as large as its ink allows, wrapped into further columns (each
    // 1.25 x the size left of the one before) only below half the size, and
    // into as many as the block holds before it gets smaller than 40 px.
    struct Case {
        const char* name;
        qint64 inst;
        qint64 style;
        int layout;
        int parts;
        QPointF title;  // where the block sets the title's first column
        qreal limit;    // the lowest row its ink may reach
        qreal left;     // the leftmost column its ink may reach
        // The least size of a 200-character title: 40 px wherever the block
        // holds it in columns at that size.
        int leastOfLongest = 40;
    } cases[] = {
        // Portrait title block: the tunings from y 2246.5; the parts' names
        // ("一" and "二" after the instrument's) 3 x 70 px above them.
        // The first page's columns end 840 px from the page's right margin.
        {"koto", 3, 0, 3, 1, {2254, 350}, 2246.5 - 40, 1894 + 40},
        {"koto, 2 parts", 3, 0, 3, 2, {2254, 350}, 2246.5 - 210 - 40, 1894 + 40},
        {"shakuhachi", 0, 0, 3, 1, {2254, 350}, 2246.5 - 40, 1894 + 40},
        {"shakuhachi, 2 parts", 0, 0, 3, 2, {2254, 350}, 2246.5 - 210 - 40, 1894 + 40},
        {"Katei shamisen", 2, 1, 3, 1, {2254, 350}, 2246.5 - 40, 1894 + 40},
        {"Kensei shamisen, 2 parts", 2, 2, 2, 2, {2254, 350}, 2246.5 - 210 - 40, 1894 + 40},
        // Landscape: the tunings from y 1607, the columns 540 px from the margin.
        {"sanshin", 6, 0, 6, 1, {3603, 350}, 1607 - 40, 3393 + 40},
        // Two parts' names above the tunings leave the landscape block about
        // 1,000 px down and 500 px across: eight columns of 24 characters at
        // 40 px, fewer than 200 characters; the title takes the size that
        // fills them.
        {"sanshin, 2 parts", 6, 0, 6, 2, {3603, 350}, 1607 - 210 - 40, 3393 + 40, 35},
        // Wind columns: down to the footer band (the page's last 150 px),
        // the columns 500 px from the margin.
        {"hichiriki", 10, 0, 10, 1, {2424, 1050}, 4093 - 150 - 40, 2234 + 40},
        {"ryuteki, 2 parts", 11, 0, 11, 2, {2424, 1050}, 4093 - 150 - 40, 2234 + 40},
        {"narimono", 8, 0, 8, 1, {2424, 1050}, 4093 - 150 - 40, 2234 + 40},
        {"narimono, 2 parts", 8, 0, 8, 2, {2424, 1050}, 4093 - 150 - 40, 2234 + 40},
    };
    const QString forty =
        u"春の海と六段の調べによる箏と尺八と三味線のための小品集第一番変奏曲付き全五段之巻"_qs;
    ASSERT_EQ(forty.size(), 40);
    const QString twoHundred = forty.repeated(5);
    constexpr int kNormal = 120;
    constexpr int kHalf = kNormal / 2;
    constexpr int kSmallest = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data().chList.clear();
        data().chNameList.clear();
        data().tuningList.clear();
        for (int p = 0; p < c.parts; ++p) {
            addPart(c.inst, QStringLiteral("楽") + QString(QChar(u"一二"[p])));
            data().chList.last()->style = c.style;
            addTuning(p, 0, 0, 5);
        }
        QList<int> parts;
        for (int p = 0; p < c.parts; ++p) parts.append(p);
        const MyHomePageViewModel::PageKind kind = model.pageKindOf(parts, c.layout);
        // Whether the title's lines at a size, laid as the block lays them,
        // keep their ink inside the room.
        const auto fitsAt = [&](const QStringList& lines, int size) {
            kit::Canvas scratch(kind.raster);
            for (qsizetype i = 0; i < lines.size(); ++i)
                kit::textDrawVerticalPage(lines.at(i), scratch,
                                          c.title - QPointF(1.25 * size * qreal(i), 0), size);
            const QRect ink = inkOf(scratch.recording(), [](const CanvasOp&) { return true; });
            return ink.top() >= c.title.y() && ink.bottom() <= c.limit && ink.left() >= c.left;
        };
        // Short; shrunk in one column; wrapped into two; and into several.
        for (const QString& title : {QStringLiteral("六段"), forty.left(22), forty, twoHundred}) {
            SCOPED_TRACE(title.size());
            data().title = title;
            MelokuPainterScore score(&repository, parts, c.layout);
            score.init(kind.line, true, parts);
            kit::Canvas canvas(kind.raster);
            model.drawPage(score, parts, c.layout, 0, canvas);
            const kit::Recording page = canvas.take();
            // The written texts in drawing order; the title is one of them,
            // or several in a row.
            QList<int> ids;
            QMap<int, QString> texts;
            for (const CanvasOp& op : page.ops()) {
                if (op.kind != CanvasOp::Kind::Text || op.textId <= 0) continue;
                if (!texts.contains(op.textId)) ids.append(op.textId);
                texts[op.textId] += op.text;
            }
            QList<int> titleIds;
            for (qsizetype i = 0; i < ids.size() && titleIds.isEmpty(); ++i) {
                QString run;
                QList<int> runIds;
                for (qsizetype j = i; j < ids.size() && title.startsWith(run + texts[ids.at(j)]) &&
                                      !texts[ids.at(j)].isEmpty();
                     ++j) {
                    run += texts[ids.at(j)];
                    runIds.append(ids.at(j));
                    if (run == title) titleIds = runIds;
                }
            }
            ASSERT_FALSE(titleIds.isEmpty()) << "every character of the title is drawn";
            QStringList lines;
            for (const int id : titleIds) lines.append(texts[id]);
            int size = 0;
            QRectF first;
            for (const CanvasOp& op : page.ops())
                if (op.textId == titleIds.first() && first.isNull()) {
                    size = op.font.pixelSize();
                    first = op.deviceRect();
                }
            EXPECT_GE(size, title.size() > forty.size() ? c.leastOfLongest : kSmallest)
                << "a title keeps 40 px";
            const QRect ink = inkOf(page, [&](const CanvasOp& op) {
                return op.kind == CanvasOp::Kind::Text && titleIds.contains(op.textId);
            });
            if (first.left() > c.title.x() + size / 2.0) {
                // Where the block's place does not hold it at that size, its
                // columns start further right, inside the block, above the
                // footer band or the frame.
                EXPECT_LE(ink.right(), kind.raster.width() - 160);
                EXPECT_GE(ink.left(), c.left);
                EXPECT_GE(ink.top(), c.title.y());
                EXPECT_LE(ink.bottom(), c.layout == 6 ? 2464 - 40 : 3744 - 40);
                EXPECT_FALSE(fitsAt({title}, size)) << "moved only where the place is too small";
                continue;
            }
            // Written downwards from the block's place.
            EXPECT_NEAR(first.left(), c.title.x(), size / 2.0);
            EXPECT_NEAR(first.top(), c.title.y(), 1);
            EXPECT_GE(ink.top(), c.title.y());
            EXPECT_LE(ink.bottom(), c.limit);
            EXPECT_GE(ink.left(), c.left);
            EXPECT_LE(size, kNormal);
            if (lines.size() >= 2) {
                EXPECT_LE(size, kHalf) << "wrapped only below half the size";
            }
            if (size == kNormal) continue;
            // One size larger does not fit: neither as one column (from half
            // the size up) nor, up to half the size, as columns each as long
            // as fits after the ones before it.
            const int larger = size + 1;
            if (larger >= kHalf) {
                EXPECT_FALSE(fitsAt({title}, larger)) << "at " << size;
            }
            if (larger <= kHalf) {
                QStringList columns;
                qsizetype from = 0;
                bool fits = true;
                while (fits && from < title.size()) {
                    // The longest column that fits after the others: found
                    // by halving, a longer column never fitting where a
                    // shorter one does not.
                    qsizetype k = 0;
                    qsizetype no = title.size() - from + 1;
                    while (no - k > 1) {
                        const qsizetype mid = (k + no) / 2;
                        if (fitsAt(columns + QStringList{title.mid(from, mid)}, larger))
                            k = mid;
                        else
                            no = mid;
                    }
                    fits = k > 0;
                    columns.append(title.mid(from, k));
                    from += k;
                }
                EXPECT_FALSE(fits) << columns.size() << " columns at " << size;
            }
        }
    }
}

TEST_F(CleanCopy, SongOfSixtyLinesFromAFreshPage) {
    fillColumns(15);  // pages 0 and 1 full: the song starts on a page of its own
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("歌%1").arg(i);
    data().song = lines.join(QLatin1Char('\n'));
    MelokuPainterScore score(&repository, {0}, kKotoLayout);
    score.init(QSize(280, 4093), true, {0});
    ASSERT_EQ(score.songStartOffset, 0);
    QMap<QString, int> printed;
    for (int page = 0; page < score.pageCount; ++page) {
        kit::Canvas canvas(QSize(2894, 4093));
        model.drawPage(score, {0}, kKotoLayout, page, canvas);
        qreal firstX = -1;
        for (const CanvasOp& op : canvas.recording().ops()) {
            if (op.kind != CanvasOp::Kind::Text || op.text != QStringLiteral("歌")) continue;
            ++printed[QString::number(op.deviceRect().left())];
            if (op.deviceRect().top() == 50) {
                firstX = qMax(firstX, op.deviceRect().left());
            }
        }
        if (page < score.songStartPage) {
            EXPECT_EQ(firstX, -1) << page;
        } else {
            EXPECT_EQ(firstX, 2734) << page;
        }
    }
    // Every line once: its first character "歌" appears 60 times in all.
    int total = 0;
    for (const int count : printed) total += count;
    EXPECT_EQ(total, 60);
    // The split is the composer's.
    for (int page = score.songStartPage + 1; page < score.pageCount; ++page)
        EXPECT_GT(score.songFirstLines.value(page), score.songFirstLines.value(page - 1));
}

TEST_F(CleanCopy, PagesAreSavedOneFileEach) {
    struct Case {
        int columns;
        QStringList files;
    } cases[] = {
        {20, {"score_1.png", "score_2.png", "score_3.png"}},  // 6 + 9 + 5 columns
        {2, {"score.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        writable(data().scoreList).clear();
        notices.notices.clear();
        QTemporaryDir out;
        fillColumns(c.columns);
        platform.files->nextSave = out.filePath("score.png");
        model.pngSave({0}, kKotoLayout);
        EXPECT_EQ(platform.files->lastTitle, QStringLiteral("譜面の保存（PNG画像）"));
        EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("六段.png"));
        EXPECT_EQ(platform.files->lastDefaultSuffix, QStringLiteral("png"));
        QStringList written = QDir(out.path()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written, c.files);
        for (const QString& f : c.files)
            EXPECT_EQ(QImage(out.filePath(f)).size(), QSize(2894, 4093)) << f.toStdString();
        ASSERT_EQ(notices.notices.size(), 2);
        EXPECT_EQ(notices.notices.at(0).text, kWorking);
        EXPECT_EQ(notices.notices.at(1).text, kSaved);
    }
}

TEST_F(CleanCopy, DefaultNameSuffixAndCancel) {
    data().title.clear();
    note(0, 0, 8, 5);
    platform.files->nextSave = std::nullopt;
    model.pngSave({0}, kKotoLayout);
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("無題.png"));
    EXPECT_TRUE(notices.notices.isEmpty());

    QTemporaryDir out;
    QDir(out.path()).mkdir(QStringLiteral("a.b"));
    platform.files->nextSave = out.filePath("a.b/score");
    model.pngSave({0}, kKotoLayout);
    EXPECT_TRUE(QFileInfo::exists(out.filePath("a.b/score.png")));
    EXPECT_EQ(MyHomePageViewModel::pngPagePath(QStringLiteral("/x/y.z/score.png"), 1, 3),
              QStringLiteral("/x/y.z/score_2.png"));
}

TEST_F(CleanCopy, AFailedPageStopsTheSaveAndSaysSo) {
    fillColumns(20);
    QTemporaryDir out;
    // The second page's file cannot be written: a folder holds its name.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("score_2.png")));
    platform.files->nextSave = out.filePath("score.png");
    model.pngSave({0}, kKotoLayout);
    EXPECT_TRUE(QFileInfo(out.filePath("score_1.png")).isFile());
    EXPECT_FALSE(QFileInfo::exists(out.filePath("score_3.png")));
    EXPECT_EQ(notices.notices, (QList<RecordingNoticeService::Notice>{
                                   {kWorking, 5}, {QStringLiteral("保存できませんでした"), 5}}));

    // A full disk while the first page is written: its reason is given.
    notices.notices.clear();
    QTemporaryDir full;
    const MelokuFileIo::Fault previous =
        MelokuFileIo::setFaultForTesting([](const QString&) { return ENOSPC; });
    platform.files->nextSave = full.filePath("score.png");
    model.pngSave({0}, kKotoLayout);
    MelokuFileIo::setFaultForTesting(previous);
    EXPECT_TRUE(QDir(full.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(notices.notices,
              (QList<RecordingNoticeService::Notice>{
                  {kWorking, 5},
                  {QStringLiteral("保存できませんでした\nディスクの空き容量が足りません"), 5}}));

    // A composition without any page (a part that has no notation) saves
    // nothing and does not claim it did.
    notices.notices.clear();
    addPart(14, QStringLiteral("歌詞"));
    QTemporaryDir none;
    platform.files->nextSave = none.filePath("lyrics.png");
    model.pngSave({1}, 14);
    EXPECT_TRUE(QDir(none.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(notices.notices.last(),
              (RecordingNoticeService::Notice{QStringLiteral("保存できませんでした"), 5}));
}

TEST_F(CleanCopy, ComposesOnePageAtATimeInOrder) {
    fillColumns(20);
    QList<int> seen;
    const bool done =
        model.composeCleanCopy({0}, kKotoLayout, [&](int page, int count, const QByteArray& bytes) {
            EXPECT_EQ(count, 3);
            EXPECT_TRUE(bytes.startsWith("\x89PNG"));
            seen.append(page);
            return page < 1;  // the sink refuses the second page
        });
    EXPECT_FALSE(done);
    EXPECT_EQ(seen, (QList<int>{0, 1}));
}

}  // namespace
