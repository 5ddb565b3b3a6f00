// Draws the four corner pictures of the welcome page's background (koto,
// shamisen, shakuhachi, shinobue), each 300 x 200 px on white, by geometry
// only, and writes them as JPEG.
//
//   kanzora_edge_pictures <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;

const QColor kWood(0xB9, 0x7A, 0x45);
const QColor kWoodDark(0x7A, 0x4A, 0x25);
const QColor kBamboo(0xC9, 0xA8, 0x5C);
const QColor kBambooDark(0x8C, 0x6D, 0x2E);
const QColor kString(0xF4, 0xEC, 0xD8);
const QColor kInk(0x3A, 0x2A, 0x1E);

// A soft round wash of colour behind the instrument, fading into the white
// page at the picture's edges.
void wash(QPainter& p, QPointF centre, const QColor& colour) {
    QRadialGradient g(centre, 170);
    QColor c = colour;
    c.setAlpha(70);
    g.setColorAt(0, c);
    c.setAlpha(0);
    g.setColorAt(1, c);
    p.fillRect(QRect(0, 0, kWidth, kHeight), g);
}

void drawKoto(QPainter& p) {
    wash(p, {110, 80}, QColor(0xE8, 0xB4, 0xB8));
    p.translate(150, 100);
    p.rotate(-18);
    // The long body, slightly domed.
    QPainterPath body;
    body.addRoundedRect(QRectF(-150, -34, 300, 68), 14, 14);
    QLinearGradient g(0, -34, 0, 34);
    g.setColorAt(0, kWood.lighter(125));
    g.setColorAt(0.5, kWood);
    g.setColorAt(1, kWoodDark);
    p.fillPath(body, g);
    p.setPen(QPen(kWoodDark, 1.5));
    p.drawPath(body);
    // Thirteen strings and their bridges, set along a gentle diagonal.
    for (int i = 0; i < 13; ++i) {
        const qreal y = -28 + i * 56.0 / 12;
        p.setPen(QPen(kString, 1.1));
        p.drawLine(QPointF(-136, y), QPointF(136, y));
        const qreal x = -70 + i * 11.0 + (i % 3) * 6;
        QPolygonF bridge;
        bridge << QPointF(x - 4, y + 3) << QPointF(x, y - 3) << QPointF(x + 4, y + 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFB, 0xF6, 0xE9));
        p.drawPolygon(bridge);
    }
    // The end pieces at both ends.
    p.setBrush(kWoodDark);
    p.drawRect(QRectF(-142, -34, 6, 68));
    p.drawRect(QRectF(136, -34, 6, 68));
}

void drawShamisen(QPainter& p) {
    wash(p, {190, 80}, QColor(0xB8, 0xC8, 0xE8));
    p.translate(160, 104);
    p.scale(0.82, 0.82);
    p.rotate(30);
    // The neck and the peg box.
    p.setPen(Qt::NoPen);
    p.setBrush(kWoodDark);
    p.drawRoundedRect(QRectF(-150, -5, 210, 10), 3, 3);
    p.drawRoundedRect(QRectF(-178, -7, 32, 14), 4, 4);
    // Three pegs.
    p.setBrush(QColor(0xF1, 0xE6, 0xCC));
    for (int i = 0; i < 3; ++i) {
        const qreal x = -172 + i * 10;
        p.drawRoundedRect(QRectF(x, i % 2 ? -20 : 6, 5, 14), 2, 2);
    }
    // The square body with its skin.
    QRectF dou(50, -36, 72, 72);
    p.setBrush(kWood);
    p.drawRoundedRect(dou, 10, 10);
    p.setBrush(QColor(0xFB, 0xF7, 0xEE));
    p.drawRoundedRect(dou.adjusted(5, 5, -5, -5), 8, 8);
    // Three strings and the bridge.
    p.setPen(QPen(kInk, 0.8));
    for (int i = -1; i <= 1; ++i) p.drawLine(QPointF(-170, i * 2.5), QPointF(110, i * 2.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(96, -6, 3, 12));
    // The plectrum resting on the skin.
    QPainterPath bachi;
    bachi.moveTo(70, 30);
    bachi.lineTo(104, 10);
    bachi.lineTo(112, 24);
    bachi.lineTo(74, 36);
    bachi.closeSubpath();
    p.setBrush(QColor(0xE9, 0xDC, 0xB8));
    p.setPen(QPen(kWoodDark, 1));
    p.drawPath(bachi);
}

void drawBambooTube(QPainter& p, qreal length, qreal radius, int nodes, const QColor& light,
                    const QColor& dark) {
    QLinearGradient g(0, -radius, 0, radius);
    g.setColorAt(0, light.lighter(130));
    g.setColorAt(0.45, light);
    g.setColorAt(1, dark);
    p.setPen(QPen(dark, 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(-length / 2, -radius, length, radius * 2), radius * 0.6, radius * 0.6);
    p.setPen(QPen(dark, 1.6));
    for (int i = 1; i <= nodes; ++i) {
        const qreal x = -length / 2 + i * length / (nodes + 1);
        p.drawLine(QPointF(x, -radius + 1), QPointF(x, radius - 1));
    }
}

void drawShakuhachi(QPainter& p) {
    wash(p, {110, 120}, QColor(0xC8, 0xDE, 0xB0));
    p.translate(150, 100);
    p.rotate(-24);
    drawBambooTube(p, 270, 13, 6, kBamboo, kBambooDark);
    // The root end, thicker and knotted.
    p.setBrush(kBambooDark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(135, 0), 16, 17);
    // The blowing edge.
    p.setBrush(QColor(0xF4, 0xEE, 0xE0));
    p.drawEllipse(QPointF(-135, 0), 4, 11);
    // Four holes in front.
    p.setBrush(kInk);
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(-10 + i * 32, -2), 4.5, 4.5);
}

void drawShinobue(QPainter& p) {
    wash(p, {190, 120}, QColor(0xF0, 0xD8, 0xA8));
    p.translate(150, 100);
    p.rotate(20);
    drawBambooTube(p, 280, 7, 0, QColor(0x9C, 0x3B, 0x2E), QColor(0x5E, 0x1E, 0x16));
    // Bindings of lacquered thread.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2A, 0x16, 0x10));
    for (qreal x : {-128.0, -112.0, -50.0, 118.0, 128.0}) p.drawRect(QRectF(x, -7, 5, 14));
    // The mouth hole and seven finger holes.
    p.setBrush(QColor(0xFA, 0xF2, 0xDF));
    p.drawEllipse(QPointF(-86, -1), 4.5, 3.5);
    for (int i = 0; i < 7; ++i) p.drawEllipse(QPointF(-22 + i * 18, -1), 3.2, 3.0);
}

bool write(const QString& folder, const char* name, const std::function<void(QPainter&)>& draw) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
    if (!image.save(path, "JPG", 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kanzora_edge_pictures <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = write(folder, "koto_edge.jpg", drawKoto);
    ok = write(folder, "shamisen_edge.jpg", drawShamisen) && ok;
    ok = write(folder, "shakuhachi_edge.jpg", drawShakuhachi) && ok;
    ok = write(folder, "shinobue_edge.jpg", drawShinobue) && ok;
    return ok ? 0 : 1;
}
