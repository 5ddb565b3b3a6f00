#include "view/panels/meloku_view_scale.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "view/common/meloku_pixel_copy.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_scale_labels.h"

MelokuViewScale::MelokuViewScale(MelokuRepository& repository, QSize box, QWidget* parent)
    : QWidget(parent), repository_(repository) {
    setObjectName(QStringLiteral("melokuViewScale"));
    setFixedSize(box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

namespace {

// A panel as painted: its operations on its background, and the pixels of
// them painted so far (those of `done`). The page builds a new panel at every
// part switch and layout change, most often one painted shortly before: its
// texts are not laid out again, the pixels are copied.
struct Painted {
    kit::Recording recording;
    QSize size;
    qreal ratio = 1;
    QColor ground;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    QImage pixels;
    QRegion done;
};

MelokuRecentPixels<Painted>& paintedPanels() {
    static MelokuRecentPixels<Painted> kept;
    return kept;
}

}  // namespace

void MelokuViewScale::paintEvent(QPaintEvent* event) {
    kit::Canvas canvas(size());
    MelokuPainterScale(repository_).paint(canvas, size());
    const QColor ground = palette().color(QPalette::Window);
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    // At a fractional pixel ratio a copy would not land on the pixels a
    // paint reaches: painted straight away.
    if (ratio != std::floor(ratio)) {
        canvas.recording().replay(painter, QRectF(event->rect()));
        return;
    }
    // Painted in the format of the window's pixels, so that they blend as
    // painted there.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (QBackingStore* store = window()->backingStore()) {
        QPaintDevice* device = store->paintDevice();
        if (device && device->devType() == QInternal::Image)
            format = static_cast<QImage*>(device)->format();
    }
    Painted* found = paintedPanels().find([&](const Painted& p) {
        return p.size == size() && p.ratio == ratio && p.ground == ground && p.format == format &&
               p.recording.ops() == canvas.recording().ops();
    });
    if (!found) {
        Painted fresh{canvas.take(), size(), ratio, ground, format, QImage(size() * ratio, format),
                      QRegion()};
        fresh.pixels.setDevicePixelRatio(ratio);
        // Texts sized in points come out as on the widget.
        fresh.pixels.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        fresh.pixels.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        found = &paintedPanels().keep(std::move(fresh));
    }
    Painted& panel = *found;
    // The operations are painted onto the background the widget fills, as
    // onto the widget itself, where the pixels are not there yet.
    const QRegion missing = QRegion(event->rect()) - panel.done;
    if (!missing.isEmpty()) {
        QPainter onto(&panel.pixels);
        onto.setClipRegion(missing);
        onto.fillRect(missing.boundingRect(), ground);
        panel.recording.replay(onto, QRectF(missing.boundingRect()));
        panel.done += missing;
    }
    const QRect shown = event->rect();
    painter.drawImage(QPointF(shown.topLeft()), panel.pixels,
                      QRectF(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
}

void registerMelokuViewScale() {
    mainPageHooks().scalePanel = [](MyHomePage& page, QSize box) -> QWidget* {
        return new MelokuViewScale(page.repository(), box);
    };
}
