#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

#include "model/def/def_canvas.h"
#include "model/document/meloku_scale.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_edit_sheet.h"
#include "view/common/meloku_pixel_copy.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kSlotTint = 0xFFE3F2FD;
constexpr QRgb kRestTint = 0xFFC8E6C9;
constexpr QRgb kSymbolTint = 0xFFFFF9C4;
constexpr QRgb kLyricTint = 0xFFFFEBEE;
constexpr QRgb kRowLine = 0xFFB3E5FC;
constexpr QRgb kBeatLine = 0xFFE0E0E0;
constexpr QRgb kBarLine = 0xFF000000;

}  // namespace

using melokuviewedit_detail::floorDiv;
using melokuviewedit_detail::sheetLengthOf;

// ---- grid ------------------------------------------------------------------------

MelokuViewEditBackground::MelokuViewEditBackground(MelokuRepository& repository_,
                                                   const QSizeF& size)
    : repository(&repository_), size_(size) {
    setZValue(kPriority);
    setAcceptedMouseButtons(Qt::NoButton);
    // paint() needs the exposed rectangle to draw only that part.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
}

QRectF MelokuViewEditBackground::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void MelokuViewEditBackground::onLoad() {
    picture = buildPicture(repository->getScaleData(), sheetLengthOf(*repository),
                           repository->getData().beatList);
    painted_ = false;
    update();
}

MelokuViewEditBackground::Picture MelokuViewEditBackground::buildPicture(
    const MelokuScale& scale, qint64 sheet, const QList<MelokuBeatPtr>& beats) {
    Picture p;
    p.sheet = sheet;
    p.rows = qMax(0, scale.count);

    // Pitch slots alternate between tinted and plain; rests, symbols and
    // lyrics have tints of their own and restart the alternation.
    bool on = false;
    for (int i = 0; i < p.rows; ++i) {
        const int style = i < scale.styleList.size() ? scale.styleList.at(i) : -1;
        QRgb fill = 0;
        switch (style) {
            case 0:
                on = !on;
                fill = on ? kSlotTint : 0;
                break;
            case 1:
                fill = on ? kSlotTint : 0;
                break;
            case 2:
                fill = kRestTint;
                on = false;
                break;
            case 3:
                fill = kSymbolTint;
                on = false;
                break;
            case 4:
                fill = kLyricTint;
                on = false;
                break;
            default:
                break;
        }
        p.rowFill.append(fill);
    }

    // One section per time signature: from the end of the one before to the
    // bar of the next change (the last one to the end of the sheet).
    qint64 start = 0;
    for (qsizetype i = 0; i < beats.size(); ++i) {
        const MelokuBeatPtr& beat = beats.at(i);
        if (!beat) continue;
        const qint64 bar = Def::barsToTicks(1, beat->signature);
        const bool valid = bar > 0;
        qint64 end = p.sheet;
        if (i + 1 < beats.size() && beats.at(i + 1)) {
            end = start + Def::barsToTicks(beat->bar, beats.at(i + 1)->bar, beat->signature);
        }
        // A change that goes back in time (a damaged document) gives an
        // empty section, never one that runs backwards.
        end = qMax(end, start);
        Section s;
        s.start = start;
        s.end = end;
        s.beat = valid ? 32 / beat->signature.at(1) : 0;
        s.bar = bar;
        p.sections.append(s);
        start = end;
    }
    return p;
}

namespace {

// The grid's pixels as a first frame painted them: a part switch builds a
// new grid, most often for a look and a stretch painted shortly before (the
// part switched back to, or another part of the same instrument), and its
// anti-aliased lines cost more than the rest of the canvas together.
struct GridPixels {
    MelokuViewEditBackground::Picture picture;
    QRect exposed;
    QImage::Format format = QImage::Format_Invalid;
    QPainter::RenderHints hints;
    QImage pixels;
};

MelokuRecentPixels<GridPixels>& paintedGrids() {
    static MelokuRecentPixels<GridPixels> kept;
    return kept;
}

}  // namespace

void MelokuViewEditBackground::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                     QWidget*) {
    if (!picture) return;
    QRectF exposed = option ? option->exposedRect : boundingRect();
    exposed = exposed.intersected(boundingRect());
    if (exposed.isEmpty()) return;
    const bool first = !painted_;
    painted_ = true;
    const std::optional<QImage::Format> format = melokuCopyableFormat(*painter, exposed);
    if (!format) {
        paintGrid(painter, *picture, exposed);
        return;
    }
    const QRect at = exposed.toAlignedRect();
    GridPixels* found = paintedGrids().find([&](const GridPixels& g) {
        return g.exposed == at && g.format == *format && g.hints == painter->renderHints() &&
               g.picture == *picture;
    });
    if (!found) {
        // Only a first frame is kept: later ones paint what scrolled or
        // changed, seldom the same stretch again.
        if (!first) {
            paintGrid(painter, *picture, exposed);
            return;
        }
        // Every pixel is painted opaquely, the ground first.
        found = &paintedGrids().keep({*picture, at, *format, painter->renderHints(),
                                      melokuPaintApart(*painter, at, *format, [&](QPainter& onto) {
                                          paintGrid(&onto, *picture, exposed);
                                      })});
    }
    painter->drawImage(QPointF(at.topLeft()), found->pixels);
}

void MelokuViewEditBackground::paintGrid(QPainter* painter, const Picture& p,
                                         const QRectF& exposed) {
    painter->fillRect(exposed, QColor::fromRgba(kWhite));

    const qreal sheetRight = qreal(p.sheet) * Def::pxPerTick;
    const qreal gridBottom = qreal(p.rows) * Def::rowHeight;

    // Rows that reach into the exposed area (one more on each side for the
    // anti-aliased lines).
    const int rowFirst =
        qMax<qint64>(0, floorDiv(qint64(std::floor(exposed.top())) - 1, Def::rowHeight));
    const int rowLast =
        qMin<qint64>(p.rows - 1, floorDiv(qint64(std::ceil(exposed.bottom())) + 1, Def::rowHeight));

    for (int i = rowFirst; i <= rowLast; ++i) {
        const QRgb fill = p.rowFill.value(i, 0);
        if (!fill) continue;
        const QRectF band =
            QRectF(0, qreal(i) * Def::rowHeight, sheetRight, Def::rowHeight).intersected(exposed);
        if (!band.isEmpty()) painter->fillRect(band, QColor::fromRgba(fill));
    }

    // The lines are one pixel wide, centred on their grid line, so each
    // shades the two pixel rows (or columns) beside it. They are filled as
    // thin rectangles rather than stroked: the stroker sends every pixel to
    // the clip on its own, which costs many times more when the window
    // repaints an uneven region (a panel or notice over the canvas).
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const qreal left = qMax<qreal>(0, exposed.left() - 1);
    const qreal right = qMin(sheetRight, exposed.right() + 1);
    if (right > left) {
        const QColor rowLine = QColor::fromRgba(kRowLine);
        for (int i = rowFirst; i <= rowLast; ++i) {
            const qreal y = qreal(i) * Def::rowHeight;
            painter->fillRect(QRectF(left, y - 0.5, right - left, 1), rowLine);
        }
    }

    // Beat and bar lines of the exposed ticks only.
    const qint64 tickFirst = floorDiv(qint64(std::floor(exposed.left())) - 1, Def::pxPerTick);
    const qint64 tickLast = floorDiv(qint64(std::ceil(exposed.right())) + 1, Def::pxPerTick) + 1;
    const qreal top = qMax<qreal>(0, exposed.top() - 1);
    const qreal bottom = qMin(gridBottom, exposed.bottom() + 1);
    auto drawLines = [&](const Section& s, qint64 step, QRgb colour) {
        if (step <= 0 || bottom <= top) return;
        const qint64 from = qMax(s.start, tickFirst);
        const qint64 to = qMin(s.end, tickLast);
        if (from > to) return;
        // The first line at or after `from` on the section's own grid.
        qint64 t = s.start + (from - s.start + step - 1) / step * step;
        const QColor line = QColor::fromRgba(colour);
        for (; t <= to; t += step) {
            const qreal x = qreal(t) * Def::pxPerTick;
            painter->fillRect(QRectF(x - 0.5, top, 1, bottom - top), line);
        }
    };
    for (const Section& s : p.sections) {
        if (s.end < tickFirst || s.start > tickLast) continue;
        drawLines(s, s.beat, kBeatLine);
        drawLines(s, s.bar, kBarLine);
    }
    painter->restore();
}
