/*
 * Holds each page as a recording and derives pixels from it only on request. Drawing goes through
 * canvas(), which drops the cached raster; image() rebuilds it from the recording, while copyTo()
 * replays the recording itself and leaves the cache alone.
 */
#include "view_sheet_music/kit/page_set.h"

namespace kit {

void PageSet::clear() {
    pages_.clear();
}

int PageSet::addPage(QSize size, bool white) {
    auto page = std::make_shared<Page>();
    page->canvas = std::make_unique<Canvas>(size);
    if (white) page->canvas->fillReplace(Qt::white);
    pages_.append(page);
    return int(pages_.size()) - 1;
}

Canvas& PageSet::canvas(int i) {
    Page& page = *pages_.at(i);
    // Dropped when the canvas is handed out, not at each stroke: after image(i), ask for canvas(i)
    // again before drawing more, or the old raster stays.
    page.raster.reset();
    return *page.canvas;
}

const Recording& PageSet::picture(int i) const {
    // Static, so that the reference returned for a bad index outlives the call.
    static const Recording none;
    if (i < 0 || i >= pages_.size()) return none;
    return pages_.at(i)->canvas->recording();
}

const QImage* PageSet::image(int i) const {
    if (i < 0 || i >= pages_.size()) return nullptr;
    const Page& page = *pages_.at(i);
    if (!page.raster) {
        const Recording& rec = page.canvas->recording();
        page.raster = std::make_shared<QImage>(rec.rasterize(rec.size()));
    }
    // The page keeps ownership; a later canvas(i) or clear() can end the pointer's life.
    return page.raster.get();
}

void PageSet::copyTo(Canvas& canvas, int i, const QRectF& source, QPointF target) const {
    if (i < 0 || i >= pages_.size()) return;
    const Recording& rec = pages_.at(i)->canvas->recording();
    // A raster would hold only what lies on the page.
    const QRectF from = source.intersected(QRectF(QPointF(0, 0), QSizeF(rec.size())));
    if (from.isEmpty()) return;
    // What the page's edge trims shifts the target equally: a source from x = -10 set at 100
    // starts its copy at 110.
    const QPointF to = target + (from.topLeft() - source.topLeft());
    const QRectF box(to, from.size());
    canvas.save();
    // The copy is opaque: the page's white ground covers what lay there.
    Paint ground = Paint::filled(Qt::white);
    ground.antiAlias = false;
    canvas.drawRect(box.left(), box.top(), box.right(), box.bottom(), ground);
    canvas.clipRect(box);
    // Follows the clip, whose box is in the target's coordinates.
    canvas.translate(to.x() - from.x(), to.y() - from.y());
    canvas.drawRecording(rec);
    canvas.restore();
}

}  // namespace kit
