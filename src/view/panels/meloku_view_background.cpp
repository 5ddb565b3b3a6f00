/*
 * Paints the corner pictures from one table: paintEvent() walks the corners, asks cornerRect() for
 * each place and draws the image scaled into it.
 */
#include "view/panels/meloku_view_background.h"

#include <QPaintEvent>
#include <QPainter>

#include "view/panels/meloku_asset_images.h"

const std::array<MelokuViewBackground::Corner, 4> MelokuViewBackground::corners = {{
    {Qt::AlignTop | Qt::AlignLeft, "koto_edge.jpg"},
    {Qt::AlignTop | Qt::AlignRight, "shamisen_edge.jpg"},
    {Qt::AlignBottom | Qt::AlignLeft, "shakuhachi_edge.jpg"},
    {Qt::AlignBottom | Qt::AlignRight, "shinobue_edge.jpg"},
}};

MelokuViewBackground::MelokuViewBackground(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("melokuViewBackground"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect MelokuViewBackground::cornerRect(Qt::Alignment alignment, QSize size) {
    // Left and top are the fallback when the right or bottom flag is missing. In a 1000 x 700
    // widget the bottom right picture starts at x = 1000 - 20 - 300 = 680 and y = 700 - 20 - 200 =
    // 480.
    const int x = alignment & Qt::AlignRight ? size.width() - kMargin - kPictureWidth : kMargin;
    const int y = alignment & Qt::AlignBottom ? size.height() - kMargin - kPictureHeight : kMargin;
    return QRect(x, y, kPictureWidth, kPictureHeight);
}

void MelokuViewBackground::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Corner& c : corners) {
        const QRect target = cornerRect(c.alignment, size());
        if (!target.intersects(event->rect())) continue;
        const QImage image = melokuAssetImage(QString::fromLatin1(c.asset));
        // A picture that fails to load leaves its corner empty.
        if (!image.isNull()) painter.drawImage(target, image);
    }
}
