#include "view_sheet_music/kit/glyph_ink.h"

#include <map>
#include <tuple>

#include "view_sheet_music/kit/checked.h"

namespace kit {

QRectF inkShare(const QImage& image, const QRect& cell) {
    int left = cell.right() + 1, right = cell.left() - 1, top = cell.bottom() + 1,
        bottom = cell.top() - 1;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Ink: what the glyph darkens (the atlases are black on white).
            if (qAlpha(p) < 32 || qGray(p) > 224) continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < left || cell.width() <= 0 || cell.height() <= 0) return {};
    return QRectF(qreal(left - cell.left()) / cell.width(), qreal(top - cell.top()) / cell.height(),
                  qreal(right - left + 1) / cell.width(), qreal(bottom - top + 1) / cell.height());
}

QRectF atlasCellInk(const std::shared_ptr<const QImage>& image, const atlas::Sheet& sheet,
                    int column, int row) {
    if (!image || image->isNull()) return {};
    // The atlases are per document but never change once loaded; per thread,
    // as the pages may be laid out off the interface thread.
    thread_local std::map<std::tuple<qint64, int, int>, QRectF> cache;
    const std::tuple<qint64, int, int> key(image->cacheKey(), column, row);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const QRectF share =
        inkShare(*image, atlasCell(sheet, column, row).toAlignedRect() & image->rect());
    if (cache.size() > 4096) cache.clear();
    cache.emplace(key, share);
    return share;
}

}  // namespace kit
