/*
 * Tells whether copied pixels would match painted ones by testing the transform, the area, the
 * painter's state and the target in turn; the first test that fails gives none.
 */
#include "view/common/meloku_pixel_copy.h"

#include <QPaintEngine>
#include <QTransform>
#include <cmath>

std::optional<QImage::Format> melokuCopyableFormat(QPainter& painter, const QRectF& area) {
    const QTransform t = painter.deviceTransform();
    // A shift of (10, 4) passes; (10.5, 4), scaling and rotation do not.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) ||
        t.dy() != std::round(t.dy()))
        return std::nullopt;
    // toAlignedRect() grows to whole pixels, so only an area already on them compares equal.
    if (area.isEmpty() || QRectF(area.toAlignedRect()) != area) return std::nullopt;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0)
        return std::nullopt;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!engine || engine->type() != QPaintEngine::Raster || !device ||
        device->devType() != QInternal::Image)
        return std::nullopt;
    // The cast relies on the device type checked just above.
    const QImage::Format format = static_cast<QImage*>(device)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
        return std::nullopt;
    return format;
}
