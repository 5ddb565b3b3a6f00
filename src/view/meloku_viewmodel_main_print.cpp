// STAND-IN until the page output lands: plain numbered pages of the right
// raster, so that the PDF, preview and print paths can be exercised.
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "view/meloku_viewmodel_main.h"

bool MyHomePageViewModel::composeCleanCopy(
    const QList<int>& parts, int layoutKind,
    const std::function<bool(int page, int pageCount, const QByteArray& png)>& sink) {
    const QSize raster = layoutKind == 6 ? QSize(4093, 2804) : QSize(2894, 4093);
    const int pageCount = 3;
    for (int i = 0; i < pageCount; ++i) {
        QImage image(raster, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QFont f(QStringLiteral("Murecho"));
        f.setPixelSize(200);
        p.setFont(f);
        p.drawText(
            QRect(0, 300, raster.width(), 400), Qt::AlignCenter,
            QStringLiteral("Page %1 / %2, parts %3").arg(i + 1).arg(pageCount).arg(parts.size()));
        p.fillRect(QRect(250, 800, raster.width() - 500, 10), Qt::black);
        p.end();
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
        if (!sink(i, pageCount, png)) return false;
    }
    return true;
}

void MyHomePageViewModel::pngSave(const QList<int>&, int) {}
