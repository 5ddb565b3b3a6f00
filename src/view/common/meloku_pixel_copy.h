#pragma once
// Pixels painted apart and copied onto the window later (a part switch
// shows most often a look painted shortly before). A copy lands on exactly
// the pixels painting there would have given only where nothing scales or
// shifts them by a fraction of a pixel.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

// The format of the pixels `painter` paints into when pixels painted apart
// over the whole of `area` (item coordinates) land on them exactly when
// copied: a raster image in a window's format, reached by a whole-pixel
// shift alone, with `area` on whole pixels, painted over opaquely. None when
// that cannot be told: the caller then paints.
std::optional<QImage::Format> melokuCopyableFormat(QPainter& painter, const QRectF& area);

// Paints `paint` (which paints item coordinates opaquely over the whole of
// `area`) into new pixels of `format`, with the painter's hints, at the same
// whole-pixel offset as onto the window.
template <typename Paint>
QImage melokuPaintApart(const QPainter& like, const QRect& area, QImage::Format format,
                        Paint&& paint) {
    QImage pixels(area.size(), format);
    // Texts sized in points come out as on the window.
    if (const QPaintDevice* device = like.device()) {
        pixels.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        pixels.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    }
    QPainter onto(&pixels);
    onto.setRenderHints(like.renderHints());
    onto.translate(-area.topLeft());
    paint(onto);
    return pixels;
}
