#pragma once
// The pages a painter draws: one recording per page, rasterised on demand.
//
// Pages are recorded on white canvases of the page size (2894 x 4093 for a
// portrait A4 page at 350 dpi; the sanshin lays out landscape pages). A
// painter may go back to any page while it draws (labels and notes land on
// the page that holds their line). image(i) rasterises page i the first time
// it is asked for and keeps the raster until the page is drawn on again; the
// pixels are the same as rasterising right after recording. Nothing asks
// for the edit strip's raster, so it is never made; composed pages copy
// their lines with copyTo, which needs no raster either.

#include <QImage>
#include <QList>
#include <QSize>
#include <memory>

#include "view_sheet_music/kit/canvas.h"

namespace kit {

class PageSet {
  public:
    static constexpr QSize portrait{2894, 4093};
    static constexpr QSize landscape{4093, 2894};

    void clear();
    // A new page of the given size, filled white when white is true; returns its index.
    int addPage(QSize size = portrait, bool white = true);
    int count() const { return int(pages_.size()); }
    bool isEmpty() const { return pages_.isEmpty(); }

    // The canvas of page i, to draw on (forgets its raster). i must be valid.
    Canvas& canvas(int i);
    // The recording of page i; an empty recording when i is out of range.
    const Recording& picture(int i) const;
    // The raster of page i; null when i is out of range.
    const QImage* image(int i) const;
    // Copies the part of page i inside `source` (page coordinates) onto
    // canvas with its top-left corner at `target`, covering what lay there:
    // the picture of copying that part of image(i) (a shape cut by the box's
    // edge may be smoothed a shade differently there), but drawn from the
    // page's recording, so no raster of the page is made or kept. A clean
    // copy composes each page this way with one raster for the whole page.
    void copyTo(Canvas& canvas, int i, const QRectF& source, QPointF target) const;

  private:
    struct Page {
        std::unique_ptr<Canvas> canvas;
        mutable std::shared_ptr<QImage> raster;
    };
    QList<std::shared_ptr<Page>> pages_;
};

}  // namespace kit
