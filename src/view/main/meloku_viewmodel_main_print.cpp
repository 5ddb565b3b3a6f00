// Clean copies of the main view model: each page composed by the score
// composer, finished here with the title block, the tunings, the song text
// and the footer, and encoded as PNG, one page at a time.

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QtDebug>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <tuple>
#include <vector>

#include "core/meloku_file_io.h"
#include "core/page_rows.h"
#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

const QString kPngSuffix = QStringLiteral("png");
constexpr int kPngWorkingNoticeSeconds = 5;
constexpr int kSavedNoticeSeconds = 5;
// The encoder's trade of speed for size: a light deflate packs a page of
// notation almost as small as the strongest and in a fraction of the time.
constexpr int kPngQuality = 70;

// The page families of the layout kinds.
enum class PageFamily {
    Columns,    // 2, 3: vertical columns on portrait pages
    Landscape,  // 6: the sanshin's columns on landscape pages
    Wide,       // 8, 10, 11, 12: wide columns (narimono, gagaku winds)
    Rows,       // every other kind: horizontal rows
};

PageFamily familyOf(int layoutKind) {
    switch (layoutKind) {
        case 2:
        case 3:
            return PageFamily::Columns;
        case 6:
            return PageFamily::Landscape;
        case 8:
        case 10:
        case 11:
        case 12:
            return PageFamily::Wide;
        default:
            return PageFamily::Rows;
    }
}

// Where the title-block items of a page family stand.
struct TitleBlock {
    bool vertical;  // title and author written downwards
    QPointF title;
    int titleSize;
    QPointF author;
    int authorSize;
    bool signatures;  // time signature and tempo written
    QPointF beat;
    QPointF tempo;
};

TitleBlock titleBlockOf(PageFamily family) {
    switch (family) {
        case PageFamily::Columns:
            return {true, {2254, 350}, 120, {2634, 250}, 70, true, {1924, 260}, {1914, 170}};
        case PageFamily::Landscape:
            return {true, {3603, 350}, 120, {3833, 250}, 70, true, {3423, 260}, {3413, 170}};
        case PageFamily::Wide:
            return {true, {2424, 1050}, 120, {2634, 850}, 70, true, {2264, 260}, {2254, 170}};
        case PageFamily::Rows:
            break;
    }
    // Rows: the title centred on the page, the author right of the middle
    // (x depends on its length), no time signature or tempo.
    return {false, {1447, 100}, 130, {0, 200}, 100, false, {}, {}};
}

// The name of a pitch counted in semitones from A.
QString pitchNameFromA(qint64 semitones) {
    return Def::scaleName(semitones - 3);
}

// Copies an opaque page into `grey` (made or reused at the page's size)
// when every pixel is grey; false when a pixel has colour. Bands of rows are
// copied on worker threads.
bool greyCopy(const QImage& page, QImage& grey) {
    if (grey.size() != page.size() || grey.format() != QImage::Format_Grayscale8)
        grey = QImage(page.size(), QImage::Format_Grayscale8);
    if (grey.isNull() || page.depth() != 32) return false;
    const int w = page.width();
    const uchar* const from = page.constBits();
    const qsizetype fromLine = page.bytesPerLine();
    uchar* const to = grey.bits();  // detached here, before the threads write
    const qsizetype toLine = grey.bytesPerLine();
    const auto band = [=](int first, int end) {
        // Without a branch per pixel: red, green and blue are equal exactly
        // when each byte of the three matches its neighbour.
        QRgb colour = 0;
        for (int y = first; y < end && !colour; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(from + y * fromLine);
            uchar* out = to + y * toLine;
            for (int x = 0; x < w; ++x) {
                const QRgb p = in[x];
                colour |= (p ^ (p >> 8)) & 0xFFFFu;
                out[x] = uchar(p);
            }
        }
        return colour == 0;
    };
    constexpr int kBandRows = 512;
    std::vector<std::future<bool>> bands;
    for (int first = 0; first < page.height(); first += kBandRows)
        bands.push_back(std::async(std::launch::async | std::launch::deferred, band, first,
                                   qMin(page.height(), first + kBandRows)));
    bool allGrey = true;
    for (std::future<bool>& b : bands) allGrey = b.get() && allGrey;
    return allGrey;
}

// Space kept between a title and what stands next to it.
constexpr qreal kTitleGap = 40;

QString withoutDashes(QString text) {
    return text.remove(QLatin1Char('-'));
}

QString nameOfPart(const MelokuData& data, int part) {
    return part >= 0 && part < data.chNameList.size() ? data.chNameList.at(part) : QString();
}

const MelokuChData* partOf(const MelokuData& data, int part) {
    return part >= 0 && part < data.chList.size() ? data.chList.at(part).get() : nullptr;
}

// The footer band: the page's last 150 px, where the part's name, the page
// number and the program's name stand.
constexpr int kFooterBand = 150;

// How far down anything of a title block may run: above the frame of the
// columns, or above the footer band.
qreal blockBottom(PageFamily family, int H) {
    return family == PageFamily::Columns     ? 3744
           : family == PageFamily::Landscape ? 2464
                                             : qreal(H - kFooterBand);
}

// How far down a vertical title may run: above the tunings' column heads
// (each part's name over its tuning when there are several) when they are
// printed, else above the frame of the columns or the footer band.
qreal titleBottom(const MelokuData& data, const QList<int>& parts, PageFamily family, int H) {
    const bool tunings = data.setting.printTuning &&
                         (family == PageFamily::Columns || family == PageFamily::Landscape);
    qreal bottom = blockBottom(family, H);
    if (tunings) {
        qreal top = family == PageFamily::Landscape ? 1607 : 2246.5;
        if (parts.size() > 1) {
            qsizetype longestName = 0;
            for (const int p : parts) longestName = qMax(longestName, nameOfPart(data, p).size());
            top -= 70.0 * qreal(longestName + 1);
        }
        bottom = qMin(bottom, top);
    }
    return bottom - kTitleGap;
}

// A page holds score lines unless the song text alone fills it.
bool holdsScoreLines(const MelokuData& data, const MelokuPainterScore& score, int page) {
    if (!data.setting.printSong || data.song.isEmpty()) return true;
    if (page < score.songStartPage) return true;
    return page == score.songStartPage && score.songStartOffset != 0;
}

// The step from one of a title's lines to the next as its block lays them
// from `at`: across, a line's height down; down, 1.25 x the size left.
QPointF titleStep(const QStringList& lines, int size, bool vertical) {
    if (vertical) return QPointF(-1.25 * size, 0);
    return QPointF(0,
                   kit::measureText(lines.value(0).left(1),
                                    kit::FontRegistry::font(kit::FontRegistry::murecho, size), size)
                       .lineHeight);
}

// One line of a title at its place: across, centred on at.x; down, from at.
void layTitleLine(kit::Canvas& canvas, const QString& line, int size, QPointF at, bool vertical) {
    if (vertical)
        MyHomePageViewModel::textDrawVertical(line, canvas, at, size);
    else
        MyHomePageViewModel::textDraw(line, canvas, at, size, 1);
}

// A title's lines as its block lays them from `at`: across, each centred
// on at.x a line's step below the one before; down, each column 1.25 x the
// size left of the one before.
void layTitle(kit::Canvas& canvas, const QStringList& lines, int size, QPointF at, bool vertical) {
    const QPointF step = titleStep(lines, size, vertical);
    for (qsizetype i = 0; i < lines.size(); ++i)
        layTitleLine(canvas, lines.at(i), size, at + step * qreal(i), vertical);
}

// How far along the way from `from` to `to` a page coordinate lies: 1 at `to`.
qreal reach(qreal from, qreal to, qreal at) {
    return (at - from) / (to - from);
}

// A title laid from `at` at the largest size, at most `size`, whose
// glyphs' outlines fill its room no more than fully (`fill` of the extent of
// each line: 1 where one meets the room's edge), wrapped as
// kit::fitTitleWhere wraps; and where those outlines fall.
struct FittedTitleBlock {
    kit::FittedTitle fit;
    QRectF ink;
};
using LinesFill = std::function<qreal(const QList<QRectF>& inks)>;
FittedTitleBlock fitTitle(const QString& title, int size, QPointF at, bool vertical,
                          const LinesFill& fill) {
    // The extent of one line at its place, kept: the fitting asks for the
    // same lines again and again.
    std::map<std::tuple<qsizetype, QString, int>, QRectF> kept;
    const auto inksOf = [&](const QStringList& lines, int s) {
        const QPointF step = titleStep(lines, s, vertical);
        QList<QRectF> inks;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto key = std::make_tuple(i, lines.at(i), s);
            auto it = kept.find(key);
            if (it == kept.end()) {
                kit::Canvas scratch;
                layTitleLine(scratch, lines.at(i), s, at + step * qreal(i), vertical);
                it = kept.emplace(key, kit::layout::shapeExtent(scratch.take())).first;
            }
            inks.append(it->second);
        }
        return inks;
    };
    FittedTitleBlock out;
    out.fit = kit::fitTitleWhere(title, size, [&](const QStringList& lines, int s) {
        // Blank characters lay no ink: they stand anywhere.
        QList<QRectF> inks = inksOf(lines, s);
        inks.removeIf([](const QRectF& r) { return r.isEmpty(); });
        return inks.isEmpty() ? 0 : fill(inks);
    });
    for (const QRectF& r : inksOf(out.fit.lines, out.fit.size))
        if (!r.isEmpty()) out.ink = out.ink.isEmpty() ? r : out.ink.united(r);
    return out;
}

// The title block of a page of rows: as the composer gave it room, or,
// where it did not, over rows in their own place.
kit::RowTitleBlock rowTitleOf(const MelokuData& data, const MelokuPainterScore& score) {
    if (score.rowTitle) return *score.rowTitle;
    const QString title = data.title.isEmpty() ? QStringLiteral("無題") : data.title;
    return kit::rowTitleBlock(title, data.setting.printAuthor ? data.author : QString(),
                              MelokuPainterBase::composedTop + kit::frames::rows.firstOffset);
}

// The title written downwards in its block from `at`, as large as fits, at
// most `size`: down to `bottom`, no further left than `left`, wrapped into
// further columns leftwards before it gets smaller than the smallest size a
// title keeps. Where `at` does not hold it at that size, its columns start
// as far right as the block allows (left of `right`), each one running down
// to what else the block holds below it (`besides`: the author, the tunings'
// heads), or to `lowest`, kTitleGap of paper kept from all of it.
void drawTitleDown(kit::Canvas& canvas, const QString& title, int size, QPointF at, qreal bottom,
                   qreal lowest, qreal left, qreal right, const kit::Recording& besides) {
    const FittedTitleBlock fitted = fitTitle(title, size, at, true, [&](const QList<QRectF>& inks) {
        qreal fill = 0;
        for (const QRectF& ink : inks)
            fill = qMax(fill,
                        qMax(reach(at.y(), bottom, ink.bottom()), reach(at.x(), left, ink.left())));
        return fill;
    });
    if (fitted.fit.size >= kit::kTitleSmallest || fitted.fit.size >= size) {
        layTitle(canvas, fitted.fit.lines, fitted.fit.size, at, true);
        return;
    }
    // Where what else the block holds begins below the title's top, across
    // the page (at the top itself where it reaches up past it), by its
    // shapes.
    const QList<QRectF> others = kit::layout::shapeRects(besides);
    const int top = qMax(0, int(at.y()));
    int width = 0;
    for (const QRectF& r : others) width = qMax(width, int(std::ceil(r.right())));
    std::vector<int> inkFrom(std::size_t(width), INT_MAX);
    for (const QRectF& r : others) {
        if (r.bottom() <= top) continue;
        const int from = qMax(top, int(std::floor(r.top())));
        for (int x = qMax(0, int(std::floor(r.left()))); x < int(std::ceil(r.right())); ++x)
            inkFrom[std::size_t(x)] = qMin(inkFrom[std::size_t(x)], from);
    }
    // A column's room: down to what stands below it, or to the block's bottom.
    const auto columnFill = [&](const QRectF& ink, qreal from) {
        qreal end = lowest - kTitleGap;
        const int a = qMax(0, int(ink.left() - kTitleGap));
        const int b = qMin(int(inkFrom.size()) - 1, int(ink.right() + kTitleGap));
        for (int x = a; x <= b; ++x)
            if (inkFrom[std::size_t(x)] != INT_MAX)
                end = qMin(end, qreal(inkFrom[std::size_t(x)]) - kTitleGap);
        if (end <= from + 1) return 2.0;
        return reach(from, end, ink.bottom());
    };
    // The first column starts left of what stands beside the title's top
    // right of its place (the author's column).
    // (A column's ink takes up to a column's step across.)
    const qreal column = 1.25 * kit::kTitleSmallest;
    QPointF start(right - kTitleGap - column, at.y());
    for (int x = int(at.x()) + 1; x < int(inkFrom.size()) && x < start.x() + kTitleGap + column;
         ++x)
        if (inkFrom[std::size_t(x)] < at.y() + 2 * kit::kTitleSmallest)
            start.setX(qMin(start.x(), x - kTitleGap - column));
    const FittedTitleBlock moved =
        fitTitle(title, size, start, true, [&](const QList<QRectF>& inks) {
            qreal fill = 0;
            for (const QRectF& ink : inks)
                fill =
                    qMax(fill, qMax(columnFill(ink, at.y()), reach(start.x(), left, ink.left())));
            return fill;
        });
    if (moved.fit.size > fitted.fit.size)
        layTitle(canvas, moved.fit.lines, moved.fit.size, start, true);
    else
        layTitle(canvas, fitted.fit.lines, fitted.fit.size, at, true);
}

// Title and author across the top of a first page whose columns fill it,
// below the page's margin and above the columns' first texts (150 px down):
// the author at the right, the title centred in the room left of it, on at
// most two lines. The title's ink starts at the margin, and it is as large
// as its ink allows and still ends above the columns.
void drawTitleAcross(kit::Canvas& canvas, const MelokuData& data, int W, int mx, int my) {
    const int top = my;
    constexpr int kColumns = 150;
    constexpr int kSize = 90;
    qreal right = W - mx;
    if (data.setting.printAuthor && !data.author.isEmpty()) {
        const int size = 60;
        const qreal width =
            kit::measureText(data.author, kit::FontRegistry::font(kit::FontRegistry::murecho, size),
                             kit::textMaxWidth(data.author, size))
                .width;
        MyHomePageViewModel::textDraw(data.author, canvas, QPointF(right - width, top), size, 0);
        right -= width + kTitleGap;
    }
    if (!data.setting.printTitle) return;
    const QString title = data.title.isEmpty() ? QStringLiteral("無題") : data.title;
    const qreal middle = (mx + right) / 2;
    // Fitted as drawn from the margin, then moved so that its ink starts there.
    const FittedTitleBlock fitted =
        fitTitle(title, kSize, QPointF(middle, top), false, [&](const QList<QRectF>& inks) {
            QRectF ink;
            for (const QRectF& r : inks) ink = ink.isEmpty() ? r : ink.united(r);
            return qMax(qreal(ink.height()) / (kColumns - top),
                        qMax(reach(middle, mx, ink.left()), reach(middle, right, ink.right())));
        });
    const qreal from = fitted.ink.isEmpty() ? top : 2 * top - fitted.ink.top();
    layTitle(canvas, fitted.fit.lines, fitted.fit.size, QPointF(middle, from), false);
}

// The tuning of one part at the start of the piece, written in its column of
// the title block: free tunings as "調絃" and the pitch of each string.
void drawPartTuning(kit::Canvas& canvas, const MelokuData& data, const MelokuChData& part,
                    const MelokuTuning& tuning, PageFamily family, QPointF at) {
    const bool pitch = data.setting.printTuningPitch;
    const auto freeTuning = [&](int strings) {
        MyHomePageViewModel::textDrawVertical(QStringLiteral("調絃"), canvas, at, 70);
        for (int k = 0; k < strings; ++k) {
            if (k >= 1 && k - 1 >= tuning.customList.size()) break;
            const qint64 semitones = tuning.key + (k == 0 ? 0 : tuning.customList.at(k - 1));
            MyHomePageViewModel::textDraw(pitchNameFromA(semitones), canvas,
                                          QPointF(at.x() + 15, 2446.5 + 70.0 * k), 70, 0);
        }
    };
    if (family == PageFamily::Landscape) {
        MyHomePageViewModel::textDrawVertical(
            withoutDashes(Def::tuningNameSanshin(tuning.tuning, tuning.key)), canvas, at, 70);
        return;
    }
    switch (Def::InstKind(part.inst)) {
        case Def::InstKind::Shakuhachi:
            if (const QString length = Def::tuningNameShakuhachi(tuning.tuning); !length.isEmpty())
                MyHomePageViewModel::textDrawVertical(length, canvas, at, 70);
            break;
        case Def::InstKind::Shamisen:
            MyHomePageViewModel::textDrawVertical(
                withoutDashes(Def::tuningNameShamisen(tuning.tuning, tuning.key)), canvas, at, 70);
            break;
        case Def::InstKind::Koto:
            if (Def::isFreeTuning(part.inst, tuning.tuning))
                freeTuning(13);
            else if (tuning.tuning >= 0)
                MyHomePageViewModel::textDrawVertical(
                    Def::tuningNameKoto(tuning.tuning, tuning.key, pitch), canvas, at, 70);
            break;
        case Def::InstKind::Koto17:
            if (Def::isFreeTuning(part.inst, tuning.tuning)) {
                freeTuning(17);
            } else if (tuning.tuning == 0) {
                QString name = QStringLiteral("ダイアトニック調絃");
                if (pitch && tuning.key >= 0)
                    name += QStringLiteral("（") + Def::standardScaleName(tuning.key, 4) +
                            QStringLiteral("）");
                MyHomePageViewModel::textDrawVertical(name, canvas, at, 70);
            }
            break;
        default:
            break;
    }
}

}  // namespace

MyHomePageViewModel::PageKind MyHomePageViewModel::pageKindOf(const QList<int>& parts,
                                                              int layoutKind) const {
    switch (familyOf(layoutKind)) {
        case PageFamily::Columns:
            return {{2894, 4093}, {280, 4093}, {160, 50}};
        case PageFamily::Landscape:
            // The landscape raster is 2804 high: the footer stands above it.
            return {{4093, 2804}, {180, 4093}, {160, 50}};
        case PageFamily::Wide: {
            if (layoutKind == 8) {
                const MelokuChData* first =
                    parts.isEmpty() ? nullptr : partOf(repository_.getData(), parts.first());
                const int width = first && first->style == 3 ? 520 : 760;
                return {{2894, 4093}, {width, 4093}, {160, 50}};
            }
            return {{2894, 4093}, {650, 4093}, {160, 50}};
        }
        case PageFamily::Rows:
            break;
    }
    return {{2894, 4093}, {2894, 600}, {250, 100}};
}

void MyHomePageViewModel::textDraw(const QString& text, kit::Canvas& canvas, QPointF point,
                                   int fontSize, int alignment) {
    const kit::WrittenText written(canvas);
    kit::textDrawPage(text, canvas, point, fontSize, alignment);
}

void MyHomePageViewModel::textDrawVertical(const QString& text, kit::Canvas& canvas, QPointF point,
                                           int fontSize) {
    const kit::WrittenText written(canvas);
    kit::textDrawVerticalPage(text, canvas, point, fontSize);
}

const QImage* MyHomePageViewModel::renderPage(MelokuPainterScore& score, const QList<int>& parts,
                                              int layoutKind, int page) {
    const QSize raster = pageKindOf(parts, layoutKind).raster;
    kit::Canvas canvas(raster);
    drawPage(score, parts, layoutKind, page, canvas);
    const kit::Recording recording = canvas.take();
    if (pageRaster_.size() != raster)
        pageRaster_ = QImage(raster, QImage::Format_ARGB32_Premultiplied);
    if (pageRaster_.isNull()) return nullptr;
    recording.rasterizeInto(pageRaster_, Qt::white);
    // A page in black, white and the grey of smoothed edges is kept as a
    // grey image: the same look from a quarter of the data, which is what
    // the encoders spend their time on. A page with colour keeps it.
    if (greyCopy(pageRaster_, pageGrey_)) return &pageGrey_;
    pageColour_ = pageRaster_.convertToFormat(QImage::Format_RGB32);
    return pageColour_.isNull() ? nullptr : &pageColour_;
}

QByteArray MyHomePageViewModel::encodePage(const QImage& page) {
    // The pages drawn here (grey, or opaque colour) are packed by our own
    // writer, band by band on several threads; anything else by Qt's.
    if (page.format() == QImage::Format_Grayscale8) return pagerows::png(page);
    if (page.format() == QImage::Format_RGB32)
        return pagerows::png(page.convertToFormat(QImage::Format_RGB888));
    QByteArray png;
    QBuffer buffer(&png);
    if (page.isNull() || !buffer.open(QIODevice::WriteOnly) ||
        !page.save(&buffer, "PNG", kPngQuality)) {
        return QByteArray();
    }
    return png;
}

void MyHomePageViewModel::releasePageRasters() {
    pageRaster_ = QImage();
    pageGrey_ = QImage();
    pageColour_ = QImage();
}

QByteArray MyHomePageViewModel::createImage(MelokuPainterScore& score, const QList<int>& parts,
                                            int layoutKind, int page) {
    const QImage* image = renderPage(score, parts, layoutKind, page);
    const QByteArray png = image ? encodePage(*image) : QByteArray();
    if (!composing_) releasePageRasters();
    if (png.isEmpty()) qWarning() << "cannot encode page" << page + 1 << "as PNG";
    return png;
}

namespace {

// What every step of a page reads: the document, the composed parts, the
// page and its measure (raster W x H, margins mx and my).
struct PageSheet {
    const MelokuData& data;
    const MelokuPainterScore& score;
    const QList<int>& parts;
    int layoutKind;
    int page;
    PageFamily family;
    int W;
    int H;
    int mx;
    int my;
    int n;  // parts on the page
};

// The frame rules of the two column layouts that draw them.
void drawFrameRules(kit::Canvas& canvas, const PageSheet& s) {
    if (s.layoutKind != 3 && s.layoutKind != 6) return;
    const kit::Paint black = kit::Paint::filled();
    const bool portrait = s.layoutKind == 3;
    const qreal left = portrait ? 1894 : 3393;
    const qreal right = portrait ? 2734 : 3933;
    const qreal bottom = portrait ? 3744 : 2464;
    if (s.page == 0) {
        canvas.drawRect(left, 140, right, 142, black);
        canvas.drawRect(left, bottom, right, bottom + 2, black);
    }
    if (holdsScoreLines(s.data, s.score, s.page))
        canvas.drawRect(right - 2, 140, right, bottom, black);
}

// The first tuning of each part with its name (several parts), in the
// title block of the column families.
void drawFirstTunings(kit::Canvas& canvas, const PageSheet& s) {
    const bool landscape = s.family == PageFamily::Landscape;
    const qreal base = landscape ? 3643 : 2294;
    const qreal baseLine = landscape ? 1607 : 2246.5;
    qsizetype longestName = 0;
    for (const int p : s.parts) longestName = qMax(longestName, nameOfPart(s.data, p).size());
    for (int j = 0; j < s.n; ++j) {
        const int p = s.parts.at(j);
        const MelokuChData* part = partOf(s.data, p);
        const MelokuTuningPtr tuning = Def::firstTuningOf(s.data.tuningList, p);
        if (!part || !tuning) continue;
        const qreal x = base + 65.0 * (s.n - 1) - 150.0 * j;
        if (s.n > 1)
            MyHomePageViewModel::textDrawVertical(
                nameOfPart(s.data, p), canvas, QPointF(x, baseLine - 70.0 * qreal(longestName + 1)),
                70);
        drawPartTuning(canvas, s.data, *part, *tuning, s.family, QPointF(x, baseLine));
    }
}

// What the title block holds besides the title (author, first time
// signature and tempo, first tunings), drawn aside on a blank page.
kit::Recording titleBesides(const PageSheet& s, const TitleBlock& block, bool across, QSize size) {
    const MelokuData& data = s.data;
    kit::Canvas others(size);
    if (data.setting.printAuthor && !across) {
        if (block.vertical)
            MyHomePageViewModel::textDrawVertical(data.author, others, block.author,
                                                  block.authorSize);
        else
            MyHomePageViewModel::textDraw(data.author, others, rowTitleOf(data, s.score).author,
                                          block.authorSize, 1);
    }
    if (block.signatures && data.setting.printBeat && !data.beatList.isEmpty()) {
        const auto& beat = data.beatList.first();
        if (beat && beat->signature.size() >= 2)
            MyHomePageViewModel::textDraw(QString::number(beat->signature.at(0)) +
                                              QStringLiteral("／") +
                                              QString::number(beat->signature.at(1)),
                                          others, block.beat, 70, 0);
    }
    if (block.signatures && data.setting.printTempo && !data.tempoList.isEmpty()) {
        const auto& tempo = data.tempoList.first();
        if (tempo)
            MyHomePageViewModel::textDraw(QStringLiteral("♩＝") + QString::number(tempo->bpm),
                                          others, block.tempo, 70, 0);
    }
    if (data.setting.printTuning &&
        (s.family == PageFamily::Columns || s.family == PageFamily::Landscape))
        drawFirstTunings(others, s);
    return others.take();
}

// The title inside the block, clear of `besides`: down beside the first
// page's columns, or across the top in the rows the composer fitted.
void drawBlockTitle(kit::Canvas& canvas, const PageSheet& s, const TitleBlock& block,
                    const kit::Recording& besides) {
    const QString title = s.data.title.isEmpty() ? QStringLiteral("無題") : s.data.title;
    if (block.vertical) {
        // Inside the block: right of the first page's columns.
        const kit::LineGeometry g = s.score.painters.empty() || !s.score.painters.front()
                                        ? kit::LineGeometry()
                                        : s.score.painters.front()->lineGeometry();
        const qreal left = s.W - g.marginX - g.firstOffset + kTitleGap;
        drawTitleDown(canvas, title, block.titleSize, block.title,
                      titleBottom(s.data, s.parts, s.family, s.H), blockBottom(s.family, s.H), left,
                      s.W - s.mx, besides);
    } else {
        // Across the top, clear of the author; the composer set the
        // first page's rows lower where the lines need the room.
        const kit::RowTitleBlock rows = rowTitleOf(s.data, s.score);
        const QPointF step(0, rows.lineStep);
        for (qsizetype i = 0; i < rows.fit.lines.size(); ++i)
            layTitleLine(canvas, rows.fit.lines.at(i), rows.fit.size, block.title + step * qreal(i),
                         false);
    }
}

// The first page's title block.
void drawTitleBlock(kit::Canvas& canvas, const PageSheet& s) {
    const TitleBlock block = titleBlockOf(s.family);
    // Columns that fill the first page take the title block's room: title
    // and author then stand across the page's top, above the columns.
    const bool across = s.family == PageFamily::Wide && !s.score.painters.empty() &&
                        s.score.painters.front() &&
                        !s.score.painters.front()->lineGeometry().titleBeside(s.n);
    // What the block holds besides the title, drawn aside first: the
    // title keeps clear of it.
    const kit::Recording besides = titleBesides(s, block, across, canvas.size());
    if (across)
        drawTitleAcross(canvas, s.data, s.W, s.mx, s.my);
    else if (s.data.setting.printTitle)
        drawBlockTitle(canvas, s, block, besides);
    canvas.drawRecording(besides);
}

// The song text, on the pages the composer reserved for it.
void drawSongText(kit::Canvas& canvas, const PageSheet& s) {
    const MelokuData& data = s.data;
    const MelokuPainterScore& score = s.score;
    const int page = s.page;
    if (!data.setting.printSong || data.song.isEmpty() || page < score.songStartPage) return;
    const QStringList lines = data.song.split(QLatin1Char('\n'));
    const int first = page < score.songFirstLines.size() ? score.songFirstLines.at(page) : 0;
    const int offset = page == score.songStartPage ? score.songStartOffset : 0;
    const int end = page + 1 < score.songFirstLines.size() && page + 1 < score.pageCount
                        ? score.songFirstLines.at(page + 1)
                        : int(lines.size());
    for (int i = qMax(0, first); i < end && i < lines.size(); ++i) {
        const QString& text = lines.at(i);
        if (s.family == PageFamily::Rows) {
            const qreal y = 100.0 + offset + 70.0 * (i - first);
            if (y >= 3993) break;
            MyHomePageViewModel::textDraw(text, canvas, QPointF(250, y), 70, 0);
        } else {
            const qreal right = s.family == PageFamily::Landscape ? 3933 : 2734;
            const qreal x = right - offset - 70.0 * (i - first);
            if (x <= 160) break;
            MyHomePageViewModel::textDrawVertical(text, canvas, QPointF(x, 50), 70);
        }
    }
}

// The footer: the part's name (one part), the page number (several
// pages) and the program's name.
void drawFooter(kit::Canvas& canvas, const PageSheet& s) {
    const int W = s.W;
    const int H = s.H;
    const int mx = s.mx;
    const int my = s.my;
    if (s.n == 1)
        MyHomePageViewModel::textDraw(nameOfPart(s.data, s.parts.first()), canvas,
                                      QPointF(mx / 2, H - my - 50), 70, 0);
    if (s.score.pageCount > 1)
        MyHomePageViewModel::textDraw(QString::number(s.page + 1), canvas,
                                      QPointF(W - mx / 2, H - my - 50), 70, 0);
    if (s.data.setting.printAppName)
        MyHomePageViewModel::textDraw(QStringLiteral("和楽器用楽譜作成・変換ソフト Kanzora"),
                                      canvas, QPointF(W / 2.0, H - my - 30), 50, 1);
}

}  // namespace

void MyHomePageViewModel::drawPage(MelokuPainterScore& score, const QList<int>& parts,
                                   int layoutKind, int page, kit::Canvas& canvas) {
    const PageKind kind = pageKindOf(parts, layoutKind);
    const PageSheet sheet{repository_.getData(),
                          score,
                          parts,
                          layoutKind,
                          page,
                          familyOf(layoutKind),
                          kind.raster.width(),
                          kind.raster.height(),
                          kind.margin.x(),
                          kind.margin.y(),
                          int(parts.size())};
    canvas.fillReplace(Qt::white);
    score.page = page;
    score.paint(canvas, kind.line);
    drawFrameRules(canvas, sheet);
    if (page == 0) drawTitleBlock(canvas, sheet);
    drawSongText(canvas, sheet);
    drawFooter(canvas, sheet);
}

bool MyHomePageViewModel::composeCleanCopyRasters(
    const QList<int>& parts, int layoutKind,
    const std::function<bool(int page, int pageCount, const QImage& raster)>& sink) {
    if (parts.isEmpty()) return false;
    const PageKind kind = pageKindOf(parts, layoutKind);
    MelokuPainterScore score(&repository_, parts, layoutKind);
    score.init(kind.line, true, parts);
    const int count = score.pageCount;
    if (count < 1) return false;
    composing_ = true;
    bool done = true;
    for (int page = 0; page < count && done; ++page) {
        const QImage* raster = renderPage(score, parts, layoutKind, page);
        if (!raster) qWarning() << "cannot draw page" << page + 1;
        done = raster && (!sink || sink(page, count, *raster));
    }
    composing_ = false;
    releasePageRasters();
    return done;
}

bool MyHomePageViewModel::composeCleanCopy(
    const QList<int>& parts, int layoutKind,
    const std::function<bool(int page, int pageCount, const QByteArray& png)>& sink) {
    return composeCleanCopyRasters(
        parts, layoutKind, [&](int page, int pageCount, const QImage& raster) {
            const QByteArray png = encodePage(raster);
            if (png.isEmpty()) {
                qWarning() << "cannot encode page" << page + 1 << "as PNG";
                return false;
            }
            return !sink || sink(page, pageCount, png);
        });
}

QString MyHomePageViewModel::pngPagePath(const QString& path, int page, int pageCount) {
    if (pageCount <= 1) return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString name = info.completeBaseName() + QLatin1Char('_') + QString::number(page + 1);
    if (!suffix.isEmpty()) name += QLatin1Char('.') + suffix;
    // The chosen folder exactly as given, separator included.
    return path.left(path.size() - info.fileName().size()) + name;
}

void MyHomePageViewModel::pngSave(const QList<int>& parts, int layoutKind) {
    auto* dialogs = platform::Registry::instance().fileDialogs();
    if (!dialogs) return;
    const std::optional<QString> chosen =
        dialogs->saveFile(QStringLiteral("譜面の保存（PNG画像）"),
                          documentName() + QStringLiteral(".png"), {kPngSuffix}, kPngSuffix);
    if (!chosen) return;
    const QString path = withSuffix(*chosen, kPngSuffix);
    CommonSnackBar::showSnackBar(QStringLiteral("PNGファイルを作成中です..."),
                                 kPngWorkingNoticeSeconds);
    // A page that could not be composed has no write error, and so no reason.
    MelokuFileIo::WriteError error;
    if (!writePngPages(parts, layoutKind, path, &error)) {
        MelokuFileIo::showFailureNotice(error.failure);
        return;
    }
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), kSavedNoticeSeconds);
}

bool MyHomePageViewModel::writePngPages(const QList<int>& parts, int layoutKind,
                                        const QString& path, MelokuFileIo::WriteError* error) {
    // Each page is complete on disk before the next one is composed; the
    // first page that cannot be made or written ends the save, and pages
    // written before it stay.
    return composeCleanCopy(parts, layoutKind, [&](int page, int pageCount, const QByteArray& png) {
        const QString file = pngPagePath(path, page, pageCount);
        MelokuFileIo::WriteError written;
        if (!MelokuFileIo::writeBytes(file, png, &written)) {
            qWarning() << "cannot save" << file << written.reason;
            if (error) *error = written;
            return false;
        }
        return true;
    });
}
