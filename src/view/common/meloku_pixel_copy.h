#pragma once
// Pixels painted apart and copied onto the window later (a part switch
// shows most often a look painted shortly before). A copy lands on exactly
// the pixels painting there would have given only where nothing scales or
// shifts them by a fraction of a pixel.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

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

// The pixels a few views painted last, the latest at the back: a switch
// back and forth between two parts finds both.
template <typename T, std::size_t Count = 2>
class MelokuRecentPixels {
  public:
    // The kept pixels `matches` accepts, made the latest; null when none is.
    template <typename Match>
    T* find(Match&& matches) {
        const auto found = std::find_if(kept_.begin(), kept_.end(), matches);
        if (found == kept_.end()) return nullptr;
        std::rotate(found, found + 1, kept_.end());
        return &kept_.back();
    }
    // Keeps `pixels` as the latest, letting the oldest go past Count.
    T& keep(T pixels) {
        kept_.push_back(std::move(pixels));
        if (kept_.size() > Count) kept_.erase(kept_.begin());
        return kept_.back();
    }

  private:
    std::vector<T> kept_;
};
