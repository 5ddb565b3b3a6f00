/*
 * Paints a white page with one picture in each corner, loading the pictures once at construction
 * and working out their places from the current size at every paint.
 */
#include "view/pages/meloku_view_background.h"

#include <QPainter>
#include <QtDebug>

#include "kanzora_paths.h"

namespace {
// In the order of MelokuViewBackground::Corner.
const char* const kFiles[] = {"koto_edge.jpg", "shamisen_edge.jpg", "shakuhachi_edge.jpg",
                              "shinobue_edge.jpg"};
}  // namespace

MelokuViewBackground::MelokuViewBackground(QWidget* parent, const QString& folder)
    : QWidget(parent) {
    setObjectName(QStringLiteral("background"));
    const QString dir = folder.isEmpty() ? QStringLiteral(KANZORA_ASSET_DIR "/images") : folder;
    // The same index selects the file, the picture and the Corner value, so all three orders have
    // to agree.
    for (int i = 0; i < 4; ++i) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(kFiles[i]);
        if (!pictures_[i].load(path)) qWarning() << "cannot load image" << path;
    }
}

QRect MelokuViewBackground::cornerRect(Corner corner, QSize size) {
    const bool right = corner == topRight || corner == bottomRight;
    const bool bottom = corner == bottomLeft || corner == bottomRight;
    // In a page 1000 wide, a right-hand picture starts at 1000 - 20 - 300 = 680. Below a width of
    // 640, the left and right pictures overlap.
    const int x = right ? size.width() - kMargin - kPictureSize.width() : kMargin;
    const int y = bottom ? size.height() - kMargin - kPictureSize.height() : kMargin;
    return QRect(QPoint(x, y), kPictureSize);
}

void MelokuViewBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 4; ++i)
        if (!pictures_[i].isNull()) painter.drawImage(cornerRect(Corner(i), size()), pictures_[i]);
}
