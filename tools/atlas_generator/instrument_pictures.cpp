/*
 * Paints the instrument pictures in code with QPainter: the named set for the panel, four slanted
 * corner pictures on a colour wash, and a contact sheet of the panel set. Holes, strings, keys and
 * plucking places are taken from the fingering layout, so the art lies where the chart's marks do,
 * while bodies and ornaments use fixed numbers. Each instrument function makes a transparent
 * image, scales its painter once and then draws in unscaled units, so one function serves both
 * sizes. Later strokes cover earlier ones, so the order of drawing is the order of the layers.
 */
#include "instrument_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

#include "view/panels/meloku_fingering_layout.h"

namespace {

using namespace fingering;

// ---- palette -------------------------------------------------------------------------------

const QColor kBamboo(0xD8, 0xB8, 0x78);
const QColor kBambooDark(0x9C, 0x74, 0x38);
const QColor kHoleInk(0x2A, 0x1A, 0x10);
const QColor kWood(0xC8, 0x9A, 0x62);
const QColor kWoodDark(0x6E, 0x40, 0x22);
const QColor kRosewood(0x5A, 0x2A, 0x1C);
const QColor kLacquer(0x26, 0x1A, 0x16);
const QColor kLacquerRed(0xA8, 0x2A, 0x20);
const QColor kSkin(0xF2, 0xEA, 0xD8);
const QColor kIvory(0xF6, 0xF0, 0xE0);
const QColor kString(0xF8, 0xF2, 0xDC);
const QColor kGold(0xC8, 0xA0, 0x40);
const QColor kCord(0xE0, 0x6A, 0x20);

// The centre of a chart mark whose square starts at (x, y).
QPointF centre(qreal x, qreal y, int size) {
    // Dividing by 2.0 keeps the half of an odd size: x 10 with size 7 gives 13.5, where integer
    // division would give 13.
    return QPointF(x + size / 2.0, y + size / 2.0);
}
QPointF centre(const Point& p, int size) {
    return centre(p.x, p.y, size);
}

// A transparent picture of w x h at the given scale (the corner pictures
// draw the instruments larger than the panel does).
QImage blank(int w, int h, qreal scale = 1) {
    // The size is rounded to whole pixels after scaling: 220 x 62 at 2.5 becomes 550 x 155. A new
    // QImage holds undefined pixels, so the transparent fill has to come before any painting.
    QImage image(qRound(w * scale), qRound(h * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Called once on each new painter, since scale multiplies whatever transform is already there. Pen
// widths grow with it as well: an outline of 0.8 is 2 pixels wide at scale 2.5.
void begin(QPainter& p, qreal scale = 1) {
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
}

// A rounded tube lit from above.
void tube(QPainter& p, const QRectF& r, const QColor& base, qreal radius) {
    // The gradient runs straight down the left edge, so the shading depends on height alone. The
    // brightest stop lies 30% down, and the bottom edge is darker than the top one, which makes
    // the flat rectangle look round.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.darker(118));
    g.setColorAt(0.3, base.lighter(118));
    g.setColorAt(0.75, base);
    g.setColorAt(1, base.darker(140));
    p.setPen(QPen(base.darker(170), 0.8));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

// A band across a tube (node, binding), clipped to the tube.
void band(QPainter& p, const QRectF& tubeRect, qreal x, qreal w, const QColor& c) {
    // The gradient spans the tube's full height, so a band's highlight falls close to that of the
    // tube beneath it.
    QLinearGradient g(tubeRect.topLeft(), tubeRect.bottomLeft());
    g.setColorAt(0, c.darker(120));
    g.setColorAt(0.35, c.lighter(130));
    g.setColorAt(1, c.darker(150));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The tube's 0.8 outline reaches 0.4 inwards from its edge, and the band is inset by just that
    // much to leave it showing. Only the height follows the tube; x and w are used as given, so
    // the caller keeps them between the tube's ends.
    p.drawRect(QRectF(x, tubeRect.top() + 0.4, w, tubeRect.height() - 0.8));
}

// A finger hole: dark, with a light rim so a mark on it still shows the hole.
void hole(QPainter& p, QPointF c, qreal r) {
    p.setPen(QPen(QColor(0xFF, 0xF4, 0xDC, 200), 0.9));
    p.setBrush(kHoleInk);
    p.drawEllipse(c, r, r);
}

// A hole on the far side, seen through the instrument.
void backHole(QPainter& p, QPointF c, qreal r, bool onDark = false) {
    // Dash lengths count in pen widths, and with a width of 1.0 they are plain units: 1.6 drawn,
    // 1.2 left open. The fill is translucent so that the body shows through, and onDark swaps in a
    // pale rim because the dark one would vanish on a dark tube.
    QPen pen(onDark ? QColor(0xF0, 0xE0, 0xC0) : kHoleInk, 1.0, Qt::DashLine);
    pen.setDashPattern({1.6, 1.2});
    p.setPen(pen);
    p.setBrush(onDark ? QColor(0x00, 0x00, 0x00, 90) : QColor(0x2A, 0x1A, 0x10, 70));
    p.drawEllipse(c, r, r);
}

// Adds a closed triangle to the path without drawing it; pen and brush are up to the caller.
void triangleTo(QPainterPath& path, QPointF a, QPointF b, QPointF c) {
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
}

// ---- flutes --------------------------------------------------------------------------------

QImage shakuhachi(qreal scale = 1) {
    QImage image = blank(220, 62, scale);
    QPainter p(&image);
    begin(p, scale);
    // Entry 0 of the hole table is the hole on the far side. It is drawn by backHole, left out of
    // the loop over the front holes, and not used for the axis, which comes from entry 1.
    const QPointF back = centre(kShakuhachiHoles[0], kShakuhachiDot);
    const qreal axis = centre(kShakuhachiHoles[1], kShakuhachiDot).y();
    // The bore widens towards the root end on the right.
    QPainterPath body;
    // The outline is 18 high at the mouth end (axis - 7.5 to axis + 10.5), 20 at x 186, and after
    // the flare closes to 15 at x 215. More of it lies below the axis than above, so the holes sit
    // a little above the middle.
    body.moveTo(6, axis - 7.5);
    body.lineTo(186, axis - 8.5);
    body.cubicTo(200, axis - 10.5, 212, axis - 11, 215, axis - 6);
    body.lineTo(215, axis + 9);
    body.cubicTo(212, axis + 14, 200, axis + 13.5, 186, axis + 11.5);
    body.lineTo(6, axis + 10.5);
    body.closeSubpath();
    QLinearGradient g(0, axis - 11, 0, axis + 13);
    g.setColorAt(0, kBamboo.darker(115));
    g.setColorAt(0.3, kBamboo.lighter(120));
    g.setColorAt(0.8, kBamboo);
    g.setColorAt(1, kBambooDark);
    p.setPen(QPen(kBambooDark.darker(130), 0.8));
    p.setBrush(g);
    p.drawPath(body);
    // Nodes of the bamboo, clear of the holes; the root end has close ones.
    p.setClipPath(body);
    for (qreal x : {34.0, 62.0, 94.0, 138.0, 160.0, 190.0, 200.0, 208.0}) {
        p.setPen(QPen(kBambooDark.darker(120), 1.3));
        p.drawLine(QPointF(x, axis - 14), QPointF(x + 1.5, axis + 14));
        p.setPen(QPen(kBamboo.lighter(130), 0.7));
        p.drawLine(QPointF(x + 1.4, axis - 14), QPointF(x + 2.9, axis + 14));
    }
    // The clip has to go before the mouth end is drawn: the dark line at x 6 lies on the body's
    // edge and would lose the outer half of its 1.2 width.
    p.setClipping(false);
    // The blowing edge: an oblique cut with its horn inlay.
    QPainterPath edge;
    triangleTo(edge, QPointF(6, axis - 7.5), QPointF(13, axis - 7.5), QPointF(6, axis + 1));
    p.setPen(Qt::NoPen);
    p.setBrush(kIvory);
    p.drawPath(edge);
    p.setPen(QPen(kLacquer, 1.2));
    p.drawLine(QPointF(6, axis - 7.5), QPointF(6, axis + 10.5));
    // Holes come last, so that no node or shading is painted across them.
    backHole(p, back, 3.4);
    for (std::size_t i = 1; i < kShakuhachiHoles.size(); ++i)
        hole(p, centre(kShakuhachiHoles[i], kShakuhachiDot), 3.4);
    return image;
}

QImage shinobue(qreal scale = 1) {
    QImage image = blank(220, 60, scale);
    QPainter p(&image);
    begin(p, scale);
    const qreal axis = kShinobueY + kShinobueDot / 2.0;
    // The body runs from x 12 to 214, and the positions of the bindings below are absolute, not
    // counted from its left end. Moving the body means moving them too.
    const QRectF body(12, axis - 5.5, 202, 11);
    tube(p, body, QColor(0x4A, 0x2A, 0x20), 4);
    // Lacquered rattan bindings between the holes, red inside the bore's ends.
    for (const auto& [x, w] : std::initializer_list<std::pair<qreal, qreal>>{{14, 10},
                                                                             {30, 3},
                                                                             {38, 3},
                                                                             {46, 3},
                                                                             {84, 3},
                                                                             {90, 3},
                                                                             {120, 1.5},
                                                                             {134, 1.5},
                                                                             {148, 1.5},
                                                                             {161, 1.5},
                                                                             {174, 1.5},
                                                                             {190, 3},
                                                                             {196, 3},
                                                                             {203, 9}}) {
        band(p, body, x, w, kLacquer);
    }
    // The red bands end flush with the tube, 12 to 14.5 and 211.5 to 214. Painted after the
    // lacquer, each covers half a unit of the binding next to it, which starts at 14 on the left
    // and ends at 212 on the right.
    band(p, body, 12, 2.5, kLacquerRed);
    band(p, body, 211.5, 2.5, kLacquerRed);
    // The blowing hole, a little larger than the finger holes.
    hole(p, QPointF(66, axis), 3.6);
    for (int x : kShinobueX) hole(p, centre(x, kShinobueY, kShinobueDot), 3.2);
    return image;
}

// The bands must follow the tube, which would otherwise paint over them. Each value in the list is
// a band's left edge, not its middle.
void gagakuReedBody(QPainter& p, const QRectF& body, const QList<qreal>& bands) {
    tube(p, body, QColor(0x3A, 0x24, 0x1A), 5);
    for (qreal x : bands) band(p, body, x, 2.2, QColor(0x1C, 0x12, 0x0E));
}

QImage hichiriki(qreal scale = 1) {
    QImage image = blank(220, 62, scale);
    QPainter p(&image);
    begin(p, scale);
    const QRectF body(62, 19, 134, 30);
    // The reed, bound near its tip, sits in the top of the tube.
    QPainterPath reed;
    // The reed reaches x 64, 2 units beyond the tube's left end at 62. The tube is painted
    // afterwards and hides the joint, so the reed has to stay ahead of gagakuReedBody.
    reed.moveTo(64, 27);
    reed.lineTo(30, 28.5);
    reed.quadTo(22, 34, 30, 39.5);
    reed.lineTo(64, 41);
    reed.closeSubpath();
    QLinearGradient rg(0, 27, 0, 41);
    rg.setColorAt(0, QColor(0xC8, 0xAC, 0x70));
    rg.setColorAt(0.4, QColor(0xEC, 0xD8, 0xA4));
    rg.setColorAt(1, QColor(0xA0, 0x80, 0x48));
    p.setPen(QPen(QColor(0x70, 0x50, 0x28), 0.8));
    p.setBrush(rg);
    p.drawPath(reed);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0x30, 0x28));
    // No clip is needed here: the red binding spans 28.4 to 39.6, while the reed's edges at x 40
    // lie at about 28.06 and 39.94.
    p.drawRect(QRectF(40, 28.4, 4, 11.2));
    gagakuReedBody(p, body, {66, 111, 129, 165, 191});
    for (std::size_t i = 0; i < kHichirikiHoles.size(); ++i) {
        const QPointF c = centre(kHichirikiHoles[i], kGagakuDot);
        // Entries 1 and 5 of the hole table lie on the far side. They get the pale dashed rim
        // meant for dark bodies and are slightly smaller than the front holes.
        if (i == 1 || i == 5)
            backHole(p, c, 5.2, true);
        else
            hole(p, c, 5.6);
    }
    return image;
}

QImage ryuteki(qreal scale = 1) {
    QImage image = blank(220, 60, scale);
    QPainter p(&image);
    begin(p, scale);
    const qreal axis = kRyutekiY + kGagakuDot / 2.0;
    const QRectF body(6, axis - 8, 210, 16);
    tube(p, body, QColor(0x3A, 0x24, 0x1A), 6);
    // Bindings of birch bark between the holes; brocade at the head end.
    for (qreal x : {28.0, 36.0, 44.0, 52.0, 88.0, 96.0, 104.0, 112.0, 200.5, 207.0})
        band(p, body, x, 2.4, QColor(0x1C, 0x12, 0x0E));
    QLinearGradient brocade(body.topLeft(), body.bottomLeft());
    brocade.setColorAt(0, QColor(0x8A, 0x20, 0x18));
    brocade.setColorAt(0.4, QColor(0xD8, 0x48, 0x30));
    brocade.setColorAt(1, QColor(0x70, 0x18, 0x12));
    p.setPen(Qt::NoPen);
    // The brocade covers the first 12 units of the tube at its full height and has its own
    // gradient from top to bottom. The gold lines that follow stop 1 short of the edge above and
    // below.
    p.setBrush(brocade);
    p.drawRoundedRect(QRectF(6, axis - 8, 12, 16), 5, 5);
    p.setPen(QPen(kGold, 0.9));
    p.drawLine(QPointF(10, axis - 7), QPointF(10, axis + 7));
    p.drawLine(QPointF(14, axis - 7), QPointF(14, axis + 7));
    // This hole is placed by hand, not from the layout. With radius 5 it spans 67 to 77, clear of
    // the binding that ends at 54.4 and the one that starts at 88.
    hole(p, QPointF(72, axis), 5.0);  // the blowing hole
    for (int x : kRyutekiX) hole(p, centre(x, kRyutekiY, kGagakuDot), 5.6);
    return image;
}

QImage shou(qreal scale = 1) {
    QImage image = blank(220, 62, scale);
    QPainter p(&image);
    begin(p, scale);
    // The pipes' ring, seen from above, round the wind chest.
    QPointF mid(0, 0);
    // The ring's middle is the average of the pipe centres, so the chest follows the layout if the
    // pipes move. The table must not be empty, as the sum is divided by its size.
    for (const Point& pt : kShouPipes) mid += centre(pt, kShouDot);
    mid /= qreal(kShouPipes.size());
    // The gradient's centre is shifted 6 up and to the left, which puts the light on that side of
    // the chest. Its radius of 32 counts from the shifted point, while the chest itself has radius
    // 29.
    QRadialGradient chest(mid - QPointF(6, 6), 32);
    chest.setColorAt(0, QColor(0x6A, 0x3A, 0x22));
    chest.setColorAt(1, kLacquer);
    p.setPen(QPen(kGold, 1.6));
    p.setBrush(chest);
    p.drawEllipse(mid, 29, 29);
    // The mouthpiece opens towards the gap of the ring.
    p.setPen(QPen(kGold.darker(130), 0.8));
    p.setBrush(kLacquer);
    // The mouthpiece starts 26 from the middle, 3 inside the chest's rim, and is painted over it
    // so that no gap shows. It sticks out to 42, which is 13 beyond the rim.
    p.drawRoundedRect(QRectF(mid.x() + 26, mid.y() - 4, 16, 8), 2, 2);
    p.setPen(QPen(kLacquer.darker(200), 0.8));
    // The pen set just above serves every pipe and its bore; only the brush changes inside the
    // loop.
    for (const Point& pt : kShouPipes) {
        const QPointF c = centre(pt, kShouDot);
        QRadialGradient g(c - QPointF(1.2, 1.2), 5);
        g.setColorAt(0, kBamboo.lighter(125));
        g.setColorAt(1, kBambooDark);
        p.setBrush(g);
        p.drawEllipse(c, 4.6, 4.6);
        p.setBrush(kHoleInk);
        p.drawEllipse(c, 2.0, 2.0);
    }
    // The same instrument from the side: pipes rising like folded wings.
    const qreal base = 50;
    // Pipes are 5 wide and 6.2 apart, so the 17 of them fill x 20 to 124.2. The height table below
    // counts from the middle pipe, number 8, which makes both wings alike.
    const int n = 17;
    for (int i = 0; i < n; ++i) {
        const qreal x = 20 + i * 6.2;
        const int k = qAbs(i - 8);
        static const qreal heights[9] = {22, 30, 41, 44, 36, 40, 38, 34, 28};
        // Every third pipe stands 2 higher, which breaks the symmetry a little. Pipes 4 and 12 are
        // both 4 away from the middle with height 36, but 4 % 3 is 1, so pipe 4 tops out at 50 -
        // 36 - 2 = 12 and pipe 12 at 14.
        const qreal top = base - heights[qMin(k, 8)] - (i % 3 == 1 ? 2 : 0);
        QLinearGradient g(x, 0, x + 5, 0);
        g.setColorAt(0, kBambooDark);
        g.setColorAt(0.4, kBamboo.lighter(120));
        g.setColorAt(1, kBambooDark);
        p.setPen(QPen(kBambooDark.darker(140), 0.6));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(x, top, 5, base - top), 1.5, 1.5);
        p.setPen(QPen(kBambooDark.darker(140), 0.6));
        // The joint lies 55% of the way down each pipe, so the joints rise and fall with the tops:
        // a pipe from 28 to 50 has it at 40.1, one from 6 to 50 at 30.2.
        p.drawLine(QPointF(x, top + (base - top) * 0.55),
                   QPointF(x + 5, top + (base - top) * 0.55));
    }
    p.setPen(QPen(kGold, 1.2));
    p.setBrush(QColor(0x4A, 0x2A, 0x1A));
    // The wind chest starts 2 above the feet of the pipes and hides their rounded ends. At 16 to
    // 128 it reaches about 4 past the outermost pipes on either side.
    p.drawRoundedRect(QRectF(16, base - 2, 112, 10), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawRect(QRectF(17, base + 1, 110, 1.2));
    return image;
}

// ---- lutes ---------------------------------------------------------------------------------

// Strings from x0 to x1 at the given lines.
void strings(QPainter& p, const QList<qreal>& ys, qreal x0, qreal x1, const QColor& c, qreal w) {
    // Flat caps end each string exactly at x0 and x1; square or round ones would add half the
    // pen's width at both ends.
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
    for (qreal y : ys) p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

QList<qreal> shamisenLines() {
    QList<qreal> ys;
    // String 2 lies on the base line itself and the others one step apart from it. The half dot
    // turns a mark's corner into its centre. Because the highest string number comes first, index
    // 0 is the top line and the last index is string 1.
    for (int s = kShamisenStrings; s >= 1; --s)  // from the top down
        ys << kShamisenLineBase - (s - 2) * kShamisenLineStep + kStringDot / 2.0;
    return ys;
}

// Shamisen and sanshin share their layout; the sanshin has a snakeskin
// body, a curved head and a smaller body.
QImage lute3(bool sanshin, qreal scale = 1) {
    QImage image = blank(220, 62, scale);
    QPainter p(&image);
    begin(p, scale);
    const QList<qreal> ys = shamisenLines();
    // Index 1 is the middle one of three strings. Body, head and pegs are all measured from this
    // axis, so a layout with another number of strings would set them off centre.
    const qreal axis = ys[1];
    const qreal nut = kShamisenStopX + 1;
    // Body.
    const QRectF bodyRect =
        sanshin ? QRectF(164, axis - 22, 48, 44) : QRectF(160, axis - 25, 54, 50);
    p.setPen(QPen(kRosewood.darker(130), 1));
    p.setBrush(kRosewood);
    p.drawRoundedRect(bodyRect, sanshin ? 16 : 9, sanshin ? 16 : 9);
    // The skin leaves a rosewood rim 3 wide. Its corner radii are the body's less 3, 13 for 16 and
    // 6 for 9, so the rim keeps its width round the corners.
    const QRectF skin = bodyRect.adjusted(3, 3, -3, -3);
    if (sanshin) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0xCC, 0xA0));
        p.drawRoundedRect(skin, 13, 13);
        // Python skin: rows of scales in two browns.
        p.save();
        QPainterPath clip;
        // The grid of scales overshoots the 42 x 38 skin on purpose: its last column reaches x 51
        // in odd rows and its last row y 42. The clip cuts the excess off, and the shift of 3 in
        // odd rows staggers the scales by half their spacing.
        clip.addRoundedRect(skin, 13, 13);
        p.setClipPath(clip);
        p.setPen(QPen(QColor(0x7A, 0x5A, 0x30), 0.8));
        p.setBrush(QColor(0xB0, 0x90, 0x58));
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 9; ++col)
                p.drawEllipse(QPointF(skin.left() + col * 6 + (row % 2) * 3, skin.top() + row * 6),
                              2.6, 2.0);
        // Drops the clip, which would cut away neck, head and strings. It also brings back the
        // earlier pen and brush, so the next part sets its own.
        p.restore();
    } else {
        // On the 48 x 44 skin the radius is 33.6 and the corners lie about 32.6 from the centre,
        // so the darkest tone is only approached there.
        QRadialGradient g(skin.center(), skin.width() * 0.7);
        g.setColorAt(0, kSkin);
        g.setColorAt(1, kSkin.darker(112));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(skin, 6, 6);
    }
    // Neck from the nut into the body.
    QLinearGradient ng(0, axis - 6, 0, axis + 6);
    ng.setColorAt(0, kRosewood.lighter(130));
    ng.setColorAt(0.5, kRosewood.lighter(160));
    ng.setColorAt(1, kRosewood);
    p.setPen(QPen(kRosewood.darker(150), 0.7));
    p.setBrush(ng);
    // The neck ends 4 inside the body, across the 3-wide rim and 1 onto the skin, so it has to be
    // painted after both. It reaches 3.5 beyond the outer strings above and below.
    p.drawRect(
        QRectF(nut - 2, ys.first() - 3.5, bodyRect.left() - nut + 6, ys.last() - ys.first() + 7));
    // Head with its three pegs.
    QPainterPath head;
    // Both heads overlap the neck, which starts at nut - 2, and cover its left end: the curved one
    // ends at nut - 1, the straight one at nut + 1. The curved head also rises to axis - 13 at its
    // tip.
    if (sanshin) {
        head.moveTo(nut - 1, ys.first() - 3.5);
        head.cubicTo(18, ys.first() - 4, 8, axis - 10, 3, axis - 13);
        head.lineTo(2, axis - 9);
        head.cubicTo(8, axis - 4, 14, ys.last() + 4, nut - 1, ys.last() + 3.5);
        head.closeSubpath();
    } else {
        head.addRoundedRect(QRectF(3, ys.first() - 4.5, nut - 2, ys.last() - ys.first() + 9), 2, 2);
    }
    p.setPen(QPen(kLacquer, 0.8));
    p.setBrush(kLacquer.lighter(140));
    p.drawPath(head);
    // Pegs pass through the head: two out of its upper side, one below.
    p.setPen(QPen(kIvory.darker(140), 0.6));
    p.setBrush(kIvory);
    // Each peg crosses the axis and sticks out further on one side: the first runs from axis - 17
    // to axis + 5, the third from axis - 4 to axis + 15.
    p.drawRoundedRect(QRectF(10, axis - 17, 3.6, 22), 1.5, 1.5);
    p.drawRoundedRect(QRectF(20, axis - 16, 3.6, 20), 1.5, 1.5);
    p.drawRoundedRect(QRectF(15, axis - 4, 3.6, 19), 1.5, 1.5);
    // Nut and bridge.
    p.setPen(Qt::NoPen);
    p.setBrush(kIvory);
    p.drawRect(QRectF(nut - 1.5, ys.first() - 3, 1.6, ys.last() - ys.first() + 6));
    // The bridge stands 12 in from the body's right edge, at x 202 on the shamisen and 200 on the
    // sanshin. It is drawn before the strings, which pass over it and stop 2 short of that same
    // edge.
    const qreal bridgeX = bodyRect.right() - 12;
    p.drawRoundedRect(QRectF(bridgeX, ys.first() - 4, 3, ys.last() - ys.first() + 8), 1, 1);
    // The place of the plectrum, a leather patch, under the plucking marks.
    if (!sanshin) {
        // The patch allows 4 units round the plucking mark to the left and right, hence the + 8 in
        // its width, and it is translucent so that the skin still shows.
        p.setBrush(QColor(0x30, 0x24, 0x20, 60));
        p.drawRoundedRect(QRectF(kShamisenPluckX - 4, axis - 14, kTriangle + 8, 28), 3, 3);
    }
    strings(p, ys, nut - 1, bodyRect.right() - 2, kString, 0.9);
    // A thin dark line half a unit below each string acts as its shadow. A string reaches 0.45
    // below its centre, so the line just overlaps the lower edge.
    p.setPen(QPen(QColor(0x80, 0x70, 0x50), 0.35));
    for (qreal y : ys)
        p.drawLine(QPointF(nut - 1, y + 0.5), QPointF(bodyRect.right() - 2, y + 0.5));
    return image;
}

// The layout k decides how many strings there are and where they lie; `seventeen` changes only the
// looks, such as the wood, the margins and the bridges. Nothing ties the two together, so the
// caller has to pass a matching pair.
QImage koto(const KotoLayout& k, bool seventeen, qreal scale = 1) {
    QImage image = blank(220, 62, scale);
    QPainter p(&image);
    begin(p, scale);
    QList<qreal> ys;
    // Strings count from 1, so string v is found at ys[v - 1]. The layout needs at least one,
    // since the board's edges come from the first and last.
    for (int v = 1; v <= k.strings; ++v) ys << k.lineBase + k.lineStep * v + kStringDot / 2.0;
    const qreal top = ys.first() - (seventeen ? 6 : 5);
    const qreal bottom = ys.last() + (seventeen ? 6 : 5);
    // The board of paulownia, its grain running lengthwise.
    const QRectF board(4, top, 212, bottom - top);
    QLinearGradient g(board.topLeft(), board.bottomLeft());
    const QColor wood = seventeen ? QColor(0xA8, 0x74, 0x44) : QColor(0xC8, 0x96, 0x5C);
    g.setColorAt(0, wood.lighter(112));
    g.setColorAt(0.5, wood);
    g.setColorAt(1, wood.darker(125));
    p.setPen(QPen(wood.darker(160), 0.8));
    p.setBrush(g);
    p.drawRoundedRect(board, 6, 6);
    p.setPen(QPen(wood.darker(118), 0.5));
    // Five lines at sixths of the board's height, so that none falls on its edges.
    for (int i = 1; i < 6; ++i) {
        const qreal y = top + (bottom - top) * i / 6.0;
        QPainterPath grain(QPointF(8, y));
        grain.cubicTo(60, y - 2, 140, y + 2, 212, y - 1);
        // Without this the board's gradient would still be the brush on the first pass, and
        // drawPath would fill the area under the open curve.
        p.setBrush(Qt::NoBrush);
        p.drawPath(grain);
    }
    // The two fixed bridges and the player's end.
    const qreal leftBridge = seventeen ? 18 : 14;
    const qreal rightBridge = 203;
    p.setPen(Qt::NoPen);
    p.setBrush(kLacquer);
    // Block and bridge are fitted to each other at both ends. On the right the bridge covers 203
    // to 205.2 and the block 206 to 215, inside the board's end at 216. On the left the block
    // stops at leftBridge - 2, where the bridge begins.
    p.drawRoundedRect(QRectF(rightBridge + 3, top + 1, 9, bottom - top - 2), 3, 3);
    p.drawRoundedRect(QRectF(4, top + 1, leftBridge - 6, bottom - top - 2), 3, 3);
    p.setBrush(kIvory);
    p.drawRect(QRectF(rightBridge, top + 1.5, 2.2, bottom - top - 3));
    p.drawRect(QRectF(leftBridge - 2, top + 1.5, 2.2, bottom - top - 3));
    // Strings over the whole length: the pressing place left of the movable
    // bridges, the plucking place near the player's end.
    strings(p, ys, leftBridge, rightBridge + 1, seventeen ? QColor(0xF0, 0xE4, 0xC0) : kString,
            seventeen ? 1.0 : 0.8);
    // Movable bridges in a diagonal between the two places.
    for (int v = 1; v <= k.strings; ++v) {
        const qreal y = ys[v - 1];
        // Each further string moves its bridge to the left: string 5 has it at 160 - 22 = 138, or
        // at 168 - 16.8 = 151.2 on the larger instrument. The bridges come after the strings and
        // cover them where they cross.
        const qreal x = seventeen ? 168 - 4.2 * (v - 1) : 160 - 5.5 * (v - 1);
        const qreal h = seventeen ? 1.8 : 2.6;
        QPainterPath ji;
        // A small trapezium centred on the string, 5.2 wide at the foot and 2.4 at the top.
        ji.moveTo(x - 2.6, y + h);
        ji.lineTo(x - 1.2, y - h);
        ji.lineTo(x + 1.2, y - h);
        ji.lineTo(x + 2.6, y + h);
        ji.closeSubpath();
        p.setPen(QPen(QColor(0x90, 0x88, 0x70), 0.5));
        p.setBrush(kIvory);
        p.drawPath(ji);
    }
    return image;
}

QImage taishou(qreal scale = 1) {
    QImage image = blank(220, 62, scale);
    QPainter p(&image);
    begin(p, scale);
    // The box and its strings, running lengthwise under the keys and out to
    // the plucking place on the right.
    const QRectF box(4, 12, 212, 40);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, QColor(0x7A, 0x3A, 0x22));
    g.setColorAt(1, QColor(0x4A, 0x22, 0x14));
    p.setPen(QPen(QColor(0x30, 0x14, 0x0A), 0.8));
    p.setBrush(g);
    p.drawRoundedRect(box, 4, 4);
    // Sound hole and the plucking place.
    const qreal pluckY = kTaishouPluck.y + kTriangle / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1A, 0x0C, 0x06));
    p.drawEllipse(QPointF(kTaishouPluck.x + 3, pluckY + 14), 8, 4);
    p.setBrush(QColor(0xE8, 0xD8, 0xB0));
    // The two rails span y 16 to 38 and carry the five strings, which lie at 19 to 32.6. The
    // strings are drawn next and end at 209, the outer edge of the right rail.
    p.drawRect(QRectF(180, 16, 3, 22));
    p.drawRect(QRectF(206, 16, 3, 22));
    QList<qreal> ys;
    for (int i = 0; i < 5; ++i) ys << 19 + i * 3.4;
    strings(p, ys, 14, 209, QColor(0xE0, 0xE0, 0xE0), 0.7);
    // The keyboard: a cover over the strings, two rows of keys.
    const qreal lower = kTaishouKeyOrigin.y + 5 + kStringDot / 2.0;
    const qreal upper = kTaishouKeyOrigin.y + kStringDot / 2.0;
    // The cover's width is read from the first and last keys only, so the table must start with
    // the leftmost key and end with the rightmost.
    const qreal first = kTaishouKeyOrigin.x + kTaishouKeys.front().kx;
    const qreal last = kTaishouKeyOrigin.x + kTaishouKeys.back().kx + kStringDot;
    p.setPen(QPen(QColor(0x20, 0x20, 0x24), 0.6));
    QLinearGradient cover(0, 14, 0, 42);
    cover.setColorAt(0, QColor(0x5A, 0x5C, 0x66));
    cover.setColorAt(1, QColor(0x2C, 0x2E, 0x36));
    p.setBrush(cover);
    // The cover is opaque and painted after the strings, so they vanish under the keyboard and
    // reappear on the right. It leaves 4 units beyond the outer keys.
    p.drawRoundedRect(QRectF(first - 4, upper - 7, last - first + 8, 22), 3, 3);
    for (const KeyOffset& key : kTaishouKeys) {
        const QPointF c =
            centre(kTaishouKeyOrigin.x + key.kx, kTaishouKeyOrigin.y + key.ky, kStringDot);
        // The row decides the colour: keys with ky 0 form the upper row and turn dark, the others
        // pale.
        const bool natural = key.ky != 0;
        QRadialGradient kg(c - QPointF(0.8, 0.8), 3);
        kg.setColorAt(0, natural ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x70, 0x70, 0x78));
        kg.setColorAt(1, natural ? QColor(0xC8, 0xC4, 0xB8) : QColor(0x10, 0x10, 0x14));
        p.setPen(QPen(QColor(0x10, 0x10, 0x10), 0.4));
        p.setBrush(kg);
        p.drawEllipse(c, 2.3, 2.3);
    }
    Q_UNUSED(lower);
    return image;
}

QImage biwa(qreal scale = 1) {
    QImage image = blank(220, 62, scale);
    QPainter p(&image);
    begin(p, scale);
    QList<qreal> ys;
    for (int s = kBiwaStrings; s >= 1; --s)  // from the top down
        ys << kBiwaLineBase - (s - 2) * kBiwaLineStep + kStringDot / 2.0;
    // The axis is halfway between the outer strings and not one of them, so it also holds for an
    // even number of strings.
    const qreal axis = (ys.first() + ys.last()) / 2;
    // A pear-shaped body.
    QPainterPath body;
    // The curve stays well inside its control points: although these lie at axis - 30 and axis -
    // 34, the outline near x 160 is about 25 from the axis. Both halves meet in a point at x 214.
    body.moveTo(92, axis - 9);
    body.cubicTo(120, axis - 30, 205, axis - 34, 214, axis);
    body.cubicTo(205, axis + 34, 120, axis + 30, 92, axis + 9);
    body.closeSubpath();
    QRadialGradient bg(QPointF(160, axis - 8), 70);
    bg.setColorAt(0, QColor(0xB0, 0x6E, 0x3A));
    bg.setColorAt(1, QColor(0x6A, 0x36, 0x1A));
    p.setPen(QPen(QColor(0x3A, 0x1A, 0x0A), 0.9));
    p.setBrush(bg);
    p.drawPath(body);
    // Crescent sound holes above and below the strings.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1A, 0x0C, 0x06));
    for (qreal dy : {-14.0, 14.0}) {
        QPainterPath moon;
        moon.addEllipse(QPointF(125, axis + dy), 4.5, 2.6);
        QPainterPath bite;
        // The ellipse cut away is shifted 1.8 to the right and 1.2 away from the strings: for dy
        // -14 its centre lies at -15.2, for 14 at 15.2. What remains is a crescent on the side
        // facing the strings, mirrored above and below.
        bite.addEllipse(QPointF(125 + 1.8, axis + dy - (dy < 0 ? 1.2 : -1.2)), 4.2, 2.2);
        p.drawPath(moon.subtracted(bite));
    }
    // The plectrum guard, a leather band across the strings.
    const qreal pluck = kBiwaPluckX + kTriangle / 2.0;
    QLinearGradient lg(0, axis - 22, 0, axis + 22);
    lg.setColorAt(0, QColor(0x30, 0x20, 0x1A));
    lg.setColorAt(0.5, QColor(0x58, 0x3C, 0x28));
    lg.setColorAt(1, QColor(0x30, 0x20, 0x1A));
    p.setBrush(lg);
    // The band is centred on the plucking mark, 11 to each side, so it moves with the layout.
    p.drawRoundedRect(QRectF(pluck - 11, axis - 24, 22, 48), 5, 5);
    // Tailpiece.
    p.setBrush(kLacquer);
    p.drawRoundedRect(QRectF(192, ys.first() - 3, 7, ys.last() - ys.first() + 6), 2, 2);
    // Neck and the bent-back head.
    p.setPen(QPen(QColor(0x3A, 0x1A, 0x0A), 0.8));
    p.setBrush(QColor(0x7A, 0x42, 0x22));
    // The neck runs from x 16 to 96, covering 4 units of the body that begins at 92. The head then
    // laps over the neck's left end by 1.
    p.drawRect(QRectF(16, ys.first() - 4, 80, ys.last() - ys.first() + 8));
    QPainterPath head;
    head.moveTo(17, ys.first() - 4);
    head.lineTo(4, ys.first() - 9);
    head.lineTo(2, ys.last() + 3);
    head.lineTo(17, ys.last() + 4);
    head.closeSubpath();
    p.setBrush(kLacquer.lighter(150));
    p.drawPath(head);
    p.setPen(QPen(kIvory.darker(130), 0.5));
    p.setBrush(kIvory);
    // Four pegs pass sideways through the pegbox.
    for (int i = 0; i < 4; ++i) {
        const qreal x = 4.5 + i * 3.2;
        // Long and short pegs alternate, 11 and 7 beyond the strings, at x 4.5, 7.7, 10.9 and
        // 14.1. Twice the reach goes into the height because a peg sticks out on both sides.
        const qreal reach = i % 2 ? 7 : 11;
        p.drawRoundedRect(QRectF(x, ys.first() - reach, 2.4, ys.last() - ys.first() + 2 * reach), 1,
                          1);
    }
    // Tall frets: the finger presses the string on top of them.
    for (int f = 1; f <= kBiwaFrets; ++f) {
        // Frets count from 1, and x is the middle of the mark's column, so the 5-wide fret reaches
        // 2.5 to each side of it.
        const qreal x = kBiwaFretX + kBiwaFretStep * f + kStringDot / 2.0;
        QLinearGradient fg(x - 2.5, 0, x + 2.5, 0);
        fg.setColorAt(0, QColor(0xC8, 0xA8, 0x70));
        fg.setColorAt(0.5, QColor(0xF0, 0xDC, 0xA8));
        fg.setColorAt(1, QColor(0x98, 0x78, 0x48));
        p.setPen(QPen(QColor(0x60, 0x48, 0x28), 0.5));
        p.setBrush(fg);
        p.drawRoundedRect(QRectF(x - 2.5, ys.first() - 6, 5, ys.last() - ys.first() + 12), 1.2,
                          1.2);
    }
    // Strings go on last, since they pass over the frets, the plectrum guard and the tailpiece,
    // where they end at 195 between its edges at 192 and 199.
    strings(p, ys, 16, 195, kString, 0.9);
    return image;
}

// ---- drums ---------------------------------------------------------------------------------

QImage taiko(qreal scale = 1) {
    QImage image = blank(220, 76, scale);
    QPainter p(&image);
    begin(p, scale);
    const QPointF rimLeft = centre(kTaikoRim.x0, kTaikoRim.y, kTaikoDot);
    const QPointF rimRight = centre(kTaikoRim.x0 + kTaikoRim.dx, kTaikoRim.y, kTaikoDot);
    // Only the drum's horizontal middle comes from the layout, halfway between the two rim marks.
    // The head's height and radii are fixed numbers.
    const qreal cx = (rimLeft.x() + rimRight.x()) / 2;
    const QPointF head(cx, 17);
    const qreal rx = 28;
    const qreal ry = 13;
    // The barrel, bulging, below the head.
    QPainterPath barrel;
    // The left side starts 28 from the middle, is pulled outwards by control points at 36 and 34,
    // and ends at 26, which gives the bulge. The right side repeats the same distances in reverse.
    barrel.moveTo(cx - rx, head.y());
    barrel.cubicTo(cx - rx - 8, 40, cx - rx - 6, 60, cx - rx + 2, 72);
    barrel.lineTo(cx + rx - 2, 72);
    barrel.cubicTo(cx + rx + 6, 60, cx + rx + 8, 40, cx + rx, head.y());
    barrel.closeSubpath();
    QLinearGradient bg(cx - rx - 8, 0, cx + rx + 8, 0);
    bg.setColorAt(0, QColor(0x5A, 0x2E, 0x16));
    bg.setColorAt(0.4, QColor(0xB8, 0x70, 0x38));
    bg.setColorAt(1, QColor(0x4A, 0x24, 0x10));
    p.setPen(QPen(QColor(0x30, 0x14, 0x08), 0.8));
    p.setBrush(bg);
    p.drawPath(barrel);
    // Rings of the carrying handles.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(cx - rx - 4, 44), 3, 4);
    p.drawEllipse(QPointF(cx + rx + 4, 44), 3, 4);
    // The skin over the rim, nailed along its edge.
    p.setPen(QPen(QColor(0x30, 0x14, 0x08), 0.8));
    p.setBrush(QColor(0xD8, 0xC4, 0x98));
    // The full ellipse is the rim; the skin goes on top, 3.2 narrower and 2.6 flatter all round,
    // and leaves a ring of the darker colour.
    p.drawEllipse(head, rx, ry);
    QRadialGradient sg(head + QPointF(-4, -2), rx);
    sg.setColorAt(0, QColor(0xFA, 0xF0, 0xDC));
    sg.setColorAt(1, QColor(0xE0, 0xCC, 0xA4));
    p.setPen(QPen(QColor(0xA8, 0x90, 0x60), 0.6));
    p.setBrush(sg);
    p.drawEllipse(head, rx - 3.2, ry - 2.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    for (int i = 0; i < 28; ++i) {
        const qreal t = 2 * M_PI * i / 28;
        const QPointF at(head.x() + (rx + 0.5) * qCos(t), head.y() + 5 + (ry + 1) * qSin(t) * 1.0);
        // Since y grows downwards, a positive sine means the near side of the drum. Of the 28
        // places only 1 to 13 pass, the sine being about 0.22 at both ends of that run; the lowest
        // nail, number 7, sits at y 37.
        if (qSin(t) > 0.1) p.drawEllipse(at + QPointF(0, 1), 0.9, 0.9);
    }
    // Two sticks resting against the barrel.
    p.setPen(QPen(QColor(0xE8, 0xD0, 0x9C), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The sticks are mirrored about x 112.5 with fixed numbers, so they do not follow the drum if
    // the layout moves it.
    p.drawLine(QPointF(36, 70), QPointF(70, 36));
    p.drawLine(QPointF(189, 70), QPointF(155, 36));
    p.setPen(QPen(QColor(0x90, 0x70, 0x40), 0.7, Qt::SolidLine, Qt::RoundCap));
    // A thin darker line, shifted by 1 and 0.5, runs along each stick to give it a shaded side.
    p.drawLine(QPointF(37, 70.5), QPointF(71, 36.5));
    p.drawLine(QPointF(190, 70.5), QPointF(156, 36.5));
    return image;
}

// A hand drum seen from its side: the struck head on the right, the body
// narrowing to the back head on the left, laced with cords.
void handDrum(QPainter& p, QPointF struck, qreal headRy, qreal length) {
    const qreal backX = struck.x() - length;
    // The drum is centred 2.5 above the point given. Both calls in narimono add 2.5 to the centre
    // of a chart mark, so the two shifts cancel and the struck head lies exactly on the mark.
    const qreal y = struck.y() - 2.5;
    QPainterPath body;
    body.moveTo(backX, y - headRy * 0.45);
    // The waist comes from control points 3 off the middle line. With headRy 13 the body is 5.85
    // to each side at the heads and about 3.7 halfway, enough for the gold line of 2.5 to stay
    // within it.
    body.cubicTo(backX + length * 0.4, y - 3, struck.x() - length * 0.4, y - 3, struck.x(),
                 y - headRy * 0.45);
    body.lineTo(struck.x(), y + headRy * 0.45);
    body.cubicTo(struck.x() - length * 0.4, y + 3, backX + length * 0.4, y + 3, backX,
                 y + headRy * 0.45);
    body.closeSubpath();
    p.setPen(QPen(kLacquer, 0.7));
    p.setBrush(QColor(0x3A, 0x1E, 0x12));
    p.drawPath(body);
    // Gold decoration on the lacquer.
    p.setPen(QPen(kGold, 0.8));
    p.drawLine(QPointF(backX + length * 0.5, y - 2.5), QPointF(backX + length * 0.5, y + 2.5));
    // Cords between the heads.
    p.setPen(QPen(kCord, 1.1));
    for (int i = 0; i < 6; ++i) {
        // The offsets run from -0.85 to 0.85 of the head's radius, and each cord ends on the
        // opposite side in front, so they all cross near the middle. With headRy 13 the first goes
        // from y - 11.05 to y + 9.945.
        const qreal a = -headRy * 0.85 + i * headRy * 0.34;
        p.drawLine(QPointF(backX + 2, y + a), QPointF(struck.x() - 2, y - a * 0.9));
    }
    // The heads are painted after body and cords to cover the ends of both.
    for (qreal x : {backX, struck.x()}) {
        QLinearGradient hg(0, y - headRy, 0, y + headRy);
        hg.setColorAt(0, kSkin);
        hg.setColorAt(1, kSkin.darker(125));
        p.setPen(QPen(kLacquer, 1.0));
        p.setBrush(hg);
        p.drawEllipse(QPointF(x, y), 4.2, headRy);
    }
    // A cord tassel hangs from the body.
    p.setPen(QPen(kCord, 1.4));
    p.drawLine(QPointF(backX + length * 0.5, y + 3), QPointF(backX + length * 0.5, y + headRy + 4));
}

QImage narimono(qreal scale = 1) {
    QImage image = blank(220, 72, scale);
    QPainter p(&image);
    begin(p, scale);
    // The stick drum on its stand, struck by two sticks.
    const QPointF leftStick = centre(kNarimonoLines[3], kStringDot);
    const QPointF rightStick = centre(kNarimonoLines[2], kStringDot);
    const qreal cx = (leftStick.x() + rightStick.x()) / 2;
    const QPointF head(cx, leftStick.y() + 1);
    p.setPen(QPen(QColor(0x30, 0x20, 0x10), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - 16, 36), QPointF(cx - 24, 70));
    p.drawLine(QPointF(cx + 16, 36), QPointF(cx + 24, 70));
    p.drawLine(QPointF(cx, 38), QPointF(cx, 70));
    p.setPen(QPen(kLacquer, 0.8));
    p.setBrush(QColor(0x3A, 0x1E, 0x12));
    p.drawRect(QRectF(cx - 20, head.y(), 40, 14));
    p.setPen(QPen(kCord, 1.1));
    // Each pass draws one V, 5.4 wide, that ends where the next one starts, which joins them into
    // a zigzag.
    for (int i = 0; i < 8; ++i) {
        const qreal x = cx - 19 + i * 5.4;
        p.drawLine(QPointF(x, head.y() + 1), QPointF(x + 2.7, head.y() + 13));
        p.drawLine(QPointF(x + 2.7, head.y() + 13), QPointF(x + 5.4, head.y() + 1));
    }
    p.setPen(QPen(kLacquer, 0.8));
    p.setBrush(kSkin.darker(112));
    // The lower head has to follow the cords: it spans 9.5 to 18.5 below the upper head's centre
    // and covers their lower ends at 13. The upper head, drawn after it, hides the ends at 1.
    p.drawEllipse(QPointF(cx, head.y() + 14), 22, 4.5);
    QRadialGradient sg(head + QPointF(-4, -1), 22);
    sg.setColorAt(0, QColor(0xFA, 0xF2, 0xE0));
    sg.setColorAt(1, kSkin.darker(110));
    p.setBrush(sg);
    p.drawEllipse(head, 22, 6.5);
    p.setBrush(QColor(0xE8, 0xD8, 0xB0, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(head, 8, 2.6);  // the deerskin patch at the striking place
    // Sticks raised above the striking places.
    p.setPen(QPen(QColor(0xD8, 0xBC, 0x88), 2.4, Qt::SolidLine, Qt::RoundCap));
    // The sticks stop 4 to the side of the striking place and 6 above it, leaving the place itself
    // free, and rise outwards as mirror images.
    p.drawLine(leftStick + QPointF(-4, -6), leftStick + QPointF(-26, -16));
    p.drawLine(rightStick + QPointF(4, -6), rightStick + QPointF(26, -16));
    // The two hand drums: the small one struck on the right head, the large
    // one likewise.
    handDrum(p, centre(kNarimonoLines[1], kStringDot) + QPointF(0, 2.5), 13, 28);
    handDrum(p, centre(kNarimonoLines[0], kStringDot) + QPointF(0, 2.5), 16, 30);
    return image;
}

// ---- corners -------------------------------------------------------------------------------

// A soft wash of colour that fades to the page's white at the edges, with
// an instrument laid over it at a slant.
QImage corner(const QImage& instrument, QColor wash, QPointF at, qreal angleDeg,
              const std::function<void(QPainter&)>& extra = {}) {
    // The picture starts out opaque white and has no alpha, so everything translucent below is
    // blended with white for good.
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    begin(p);
    // The instrument is a finished image that gets drawn at an angle, and without smoothing its
    // edges would come out jagged.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 3; ++i) {
        // Three overlapping circles get smaller and fainter to the right: centre (200, 150) with
        // radius 170 and alpha 150, then (310, 240) with 150 and 125, then (420, 150) with 130 and
        // 100.
        const QPointF c(200 + i * 110, 150 + (i % 2) * 90);
        QRadialGradient g(c, 170 - i * 20);
        QColor inner = wash;
        inner.setAlpha(150 - i * 25);
        QColor outer = wash;
        // The outer stop keeps the colour and drops only its alpha to 0, which is reached exactly
        // at the circle's edge, so no rim shows.
        outer.setAlpha(0);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, 170 - i * 20, 170 - i * 20);
    }
    // Runs before the painter is moved and turned, so its points are plain picture coordinates,
    // and the instrument is laid over whatever it draws.
    if (extra) extra(p);
    // Moving first and turning second makes `at` the pivot. The images are then drawn from minus
    // half their size, which puts their centre on that point.
    p.translate(at);
    p.rotate(angleDeg);
    // A soft shadow, then the instrument.
    QImage shadow = instrument;
    {
        // The inner block ends this painter before the shadow is drawn. SourceIn keeps the new
        // colour only where the copy already has paint, which turns it into a faint black
        // silhouette; the instrument passed in stays unchanged.
        QPainter sp(&shadow);
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(shadow.rect(), QColor(0, 0, 0, 40));
    }
    // The offset of 5 and 8 is applied after the turn, so the shadow shifts along the instrument's
    // own axes and not the page's.
    p.drawImage(QPointF(-instrument.width() / 2.0 + 5, -instrument.height() / 2.0 + 8), shadow);
    p.drawImage(QPointF(-instrument.width() / 2.0, -instrument.height() / 2.0), instrument);
    return image;
}

// Plum blossoms, five petals each, scattered over the wash.
void blossoms(QPainter& p, const QList<QPointF>& at, QColor petal) {
    for (const QPointF& c : at) {
        p.setPen(Qt::NoPen);
        p.setBrush(petal);
        for (int i = 0; i < 5; ++i) {
            // Subtracting a quarter turn puts the first petal straight up, and the rest follow 72
            // degrees apart. Petals of radius 6 set 7 from the centre overlap their neighbours,
            // and the yellow heart covers the middle last.
            const qreal t = 2 * M_PI * i / 5 - M_PI / 2;
            p.drawEllipse(c + QPointF(7 * qCos(t), 7 * qSin(t)), 6, 6);
        }
        p.setBrush(QColor(0xF0, 0xC0, 0x40));
        p.drawEllipse(c, 3, 3);
    }
}

}  // namespace

// Draws everything anew on each call, at scale 1. The heights differ, from 60 up to 76 for the
// taiko, and the order here is also the order on the contact sheet.
QList<QPair<QString, QImage>> instrumentPictures() {
    return {
        {QStringLiteral("instShakuhachi.png"), shakuhachi()},
        {QStringLiteral("instShinobue.png"), shinobue()},
        {QStringLiteral("instShamisen.png"), lute3(false)},
        {QStringLiteral("instKoto.png"), koto(kKoto, false)},
        {QStringLiteral("instKoto17.png"), koto(kKoto17, true)},
        {QStringLiteral("instTaishou.png"), taishou()},
        {QStringLiteral("instSanshin.png"), lute3(true)},
        {QStringLiteral("instTaiko.png"), taiko()},
        {QStringLiteral("instNarimono.png"), narimono()},
        {QStringLiteral("instBiwa.png"), biwa()},
        {QStringLiteral("instHichiriki.png"), hichiriki()},
        {QStringLiteral("instRyuteki.png"), ryuteki()},
        {QStringLiteral("instShou.png"), shou()},
    };
}

// At scale 2.5 the koto is 550 x 155, and turned by 24 degrees it takes up about 566 x 365, which
// still fits. A larger scale or a steeper angle soon runs over the edge.
QList<QPair<QString, QImage>> cornerPictures() {
    // The pictures are 600 x 400, shown at 300 x 200, so they stay sharp on
    // screens of twice the density; the instruments are drawn at that size.
    constexpr qreal kScale = 2.5;
    const QColor pink(0xF4, 0xB8, 0xC8);
    const QColor green(0xB8, 0xDC, 0xB0);
    const QColor blue(0xB0, 0xD0, 0xF0);
    const QColor gold(0xF4, 0xDC, 0xA0);
    return {
        {QStringLiteral("koto_edge.jpg"),
         corner(koto(kKoto, false, kScale), pink, QPointF(300, 200), -24,
                [](QPainter& p) {
                    // These points lie away from the slanted instrument in the 600 x 400 picture,
                    // as it is painted after the blossoms and would hide them.
                    blossoms(p, {{110, 90}, {480, 300}, {520, 110}, {90, 320}, {400, 60}},
                             QColor(0xF6, 0xB4, 0xC8));
                })},
        {QStringLiteral("shamisen_edge.jpg"),
         corner(lute3(false, kScale), gold, QPointF(300, 200), 22,
                [](QPainter& p) {
                    blossoms(p, {{90, 300}, {500, 80}, {420, 340}}, QColor(0xF4, 0xD0, 0x90));
                })},
        {QStringLiteral("shakuhachi_edge.jpg"),
         corner(shakuhachi(kScale), green, QPointF(300, 200), -18,
                [](QPainter& p) {
                    blossoms(p, {{100, 80}, {500, 320}}, QColor(0xC8, 0xE4, 0xB8));
                })},
        {QStringLiteral("shinobue_edge.jpg"),
         corner(shinobue(kScale), blue, QPointF(300, 200), 16,
                [](QPainter& p) {
                    blossoms(p, {{470, 80}, {130, 320}, {80, 90}}, QColor(0xC4, 0xDC, 0xF4));
                })},
    };
}

QImage instrumentContactSheet() {
    const QList<QPair<QString, QImage>> pictures = instrumentPictures();
    const int cell = 100;
    // Two columns, with an odd last picture getting a row to itself: 13 pictures need (13 + 1) / 2
    // = 7 rows, so the sheet is 520 x 720. The extra 20 leaves room for the first row's labels.
    QImage out(2 * (220 + 40), ((pictures.size() + 1) / 2) * cell + 20, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    begin(p);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // Pictures fill the sheet row by row: number 5 goes to column 1 of row 2, at (280, 220).
        const QPoint at(20 + (i % 2) * 260, 20 + (i / 2) * cell);
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.setBrush(Qt::NoBrush);
        // The frame is always 220 x 60, so a taller picture reaches below it but stays within the
        // cell of 100: the taiko ends at 76, above the next label's baseline at 96.
        p.drawRect(QRect(at, QSize(220, 60)));
        p.drawImage(at, pictures[i].second);
        p.setPen(Qt::darkGray);
        p.drawText(at + QPoint(0, -4), pictures[i].first);
    }
    return out;
}
