/*
 * Paints the line icons with QPainter and caches them as QIcon objects. melokuIcon() looks up the
 * kind and colour; on a miss it prepares a painter for each pixmap size and hands it to
 * paintIcon(), which tries the three group painters in turn until one knows the kind. The painters
 * rely on the state set up there: 24-unit coordinates, a round pen in the icon's colour and no
 * brush. Code that needs a fill or a transform wraps it in save() and restore(), so that the
 * strokes after it are unaffected.
 */
#include "view/common/meloku_view_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>
#include <utility>

namespace {

// Every icon is drawn on a 24-unit grid and scaled to the pixmap size.
void drawNote(QPainter& p, qreal x, qreal y, qreal s) {
    // A quaver: head at (x, y), stem up by 3 * s.
    p.save();
    // The head is filled with the pen's colour, so the note follows the icon's colour; the restore
    // below brings back the empty brush for later outlines.
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(x, y), 1.6 * s, 1.2 * s);
    // The stem starts near the head's right edge and the flag falls from its top. For (12, 13) and
    // s = 1 the stem runs from (13.5, 13) to (13.5, 8) and the flag ends at (15.5, 9).
    p.drawLine(QPointF(x + 1.5 * s, y), QPointF(x + 1.5 * s, y - 5 * s));
    p.drawLine(QPointF(x + 1.5 * s, y - 5 * s), QPointF(x + 3.5 * s, y - 4 * s));
    p.restore();
}

void drawDocument(QPainter& p) {
    QPainterPath path;
    path.moveTo(6, 3);
    path.lineTo(14, 3);
    path.lineTo(19, 8);
    path.lineTo(19, 21);
    path.lineTo(6, 21);
    path.closeSubpath();
    p.drawPath(path);
    // The outline cuts the top right corner from (14, 3) to (19, 8); these two strokes complete
    // the triangle of the folded corner.
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
}

void drawFloppy(QPainter& p) {
    QPainterPath path;
    path.moveTo(4, 4);
    path.lineTo(17, 4);
    path.lineTo(20, 7);
    path.lineTo(20, 20);
    path.lineTo(4, 20);
    path.closeSubpath();
    p.drawPath(path);
    p.drawRect(QRectF(8, 4, 7, 5));
    p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
}

// Two wings behind `tip`, for an arrow that points along (dx, dy).
void drawArrowHead(QPainter& p, QPointF tip, qreal dx, qreal dy) {
    // (dx, dy) must be a unit step, since it also sets the wings' length. For the tip (12.5, 11)
    // pointing up with (0, -1), back is (0, 4) and side is (4, 0), so the wings end at (16.5, 15)
    // and (8.5, 15).
    const QPointF back(-dx * 4, -dy * 4);
    const QPointF side(-dy * 4, dx * 4);
    p.drawPolyline(QPolygonF({tip + back + side, tip, tip + back - side}));
}

// The drawer's document and output icons. False for an icon of another group.
bool paintFileIcon(QPainter& p, MelokuIcon kind) {
    switch (kind) {
        case MelokuIcon::menu:
            for (qreal y : {6.0, 12.0, 18.0}) p.drawLine(QPointF(4, y), QPointF(20, y));
            break;
        case MelokuIcon::musicLibrary:
            p.drawRect(QRectF(7, 3, 14, 14));
            // Only the left and bottom edges of the rear sheet are drawn, as the front square
            // would cover the rest.
            p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 21), QPointF(17, 21)}));
            drawNote(p, 12, 13, 1.0);
            break;
        case MelokuIcon::openFile:
            drawDocument(p);
            p.drawLine(QPointF(12.5, 18), QPointF(12.5, 11));
            drawArrowHead(p, QPointF(12.5, 11), 0, -1);
            break;
        case MelokuIcon::openFolder: {
            QPainterPath path;
            // The back of the folder is left open: it stops at (19, 10), on the top edge of the
            // front flap drawn next, and both paths start at the same corner (3, 19).
            path.moveTo(3, 19);
            path.lineTo(3, 5);
            path.lineTo(9, 5);
            path.lineTo(11, 7);
            path.lineTo(19, 7);
            path.lineTo(19, 10);
            p.drawPath(path);
            QPainterPath front;
            front.moveTo(3, 19);
            front.lineTo(7, 10);
            front.lineTo(22, 10);
            front.lineTo(18, 19);
            front.closeSubpath();
            p.drawPath(front);
            break;
        }
        case MelokuIcon::save:
            drawFloppy(p);
            break;
        case MelokuIcon::saveAs:
            p.save();
            // Shrinks the floppy towards the origin, so its far corner moves from (20, 20) to (16,
            // 16) and makes room for the diagonal stroke at the lower right. The pen gets thinner
            // with it, from 1.8 to 1.44 units. The restore must come before the two lines, whose
            // coordinates are on the full grid.
            p.scale(0.8, 0.8);
            drawFloppy(p);
            p.restore();
            p.drawLine(QPointF(13, 21), QPointF(21, 13));
            p.drawLine(QPointF(12, 22), QPointF(13.5, 20.5));
            break;
        case MelokuIcon::documentOutline:
            drawDocument(p);
            for (qreal y : {12.0, 15.0, 18.0}) p.drawLine(QPointF(9, y), QPointF(16, y));
            break;
        case MelokuIcon::pdfDocument:
            // A sheet with a solid label band across it.
            drawDocument(p);
            p.save();
            p.setBrush(p.pen().color());
            // The band starts at x = 3, left of the sheet's edge at x = 6, and its fill hides the
            // part of that edge behind it.
            p.drawRoundedRect(QRectF(3, 12, 13, 5), 1, 1);
            p.restore();
            p.drawLine(QPointF(9, 19), QPointF(16, 19));
            break;
        case MelokuIcon::image:
            p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(9, 11), QPointF(13, 15),
                                      QPointF(16, 12), QPointF(20, 17)}));
            p.drawEllipse(QPointF(16, 8.5), 1.5, 1.5);
            break;
        case MelokuIcon::printer:
            p.drawRect(QRectF(7, 3, 10, 5));
            p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
            p.save();
            // The white fill hides the body's bottom edge at y = 17 where the sheet, from y = 13
            // to 21, comes out over it. It has to be drawn after the body and before the text
            // lines. The fill stays white whatever colour the icon is asked for.
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 13, 10, 8));
            p.restore();
            p.drawLine(QPointF(9, 16), QPointF(15, 16));
            p.drawLine(QPointF(9, 18.5), QPointF(13, 18.5));
            break;
        default:
            return false;
    }
    return true;
}

// The play, sound and music icons. False for an icon of another group.
bool paintPlayIcon(QPainter& p, MelokuIcon kind) {
    switch (kind) {
        case MelokuIcon::play: {
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            p.save();
            p.setBrush(p.pen().color());
            p.drawPolygon(QPolygonF({QPointF(10, 8), QPointF(16, 12), QPointF(10, 16)}));
            p.restore();
            break;
        }
        case MelokuIcon::stop:
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            p.save();
            p.setBrush(p.pen().color());
            p.drawRect(QRectF(9, 9, 6, 6));
            p.restore();
            break;
        case MelokuIcon::preparing:
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            p.save();
            p.setBrush(p.pen().color());
            // The two triangles share the point (12, 12), the centre of the ring, which gives the
            // hourglass its waist.
            p.drawPolygon(QPolygonF({QPointF(8.5, 7), QPointF(15.5, 7), QPointF(12, 12)}));
            p.drawPolygon(QPolygonF({QPointF(12, 12), QPointF(15.5, 17), QPointF(8.5, 17)}));
            p.restore();
            break;
        case MelokuIcon::volumeUp:
        // Both kinds share the filled loudspeaker; only the strokes after the restore differ.
        case MelokuIcon::volumeOff: {
            p.save();
            p.setBrush(p.pen().color());
            p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4), QPointF(12, 20),
                                     QPointF(7, 15), QPointF(3, 15)}));
            p.restore();
            if (kind == MelokuIcon::volumeUp) {
                // Qt counts arc angles in sixteenths of a degree, from three o'clock and
                // anticlockwise. Starting at -60 and spanning 120 degrees, each arc is centred on
                // the right-hand side; the inner one reaches x = 16 and the outer one x = 20.
                p.drawArc(QRectF(9, 8, 7, 8), -60 * 16, 120 * 16);
                p.drawArc(QRectF(8, 4, 12, 16), -60 * 16, 120 * 16);
            } else {
                p.drawLine(QPointF(15, 9), QPointF(21, 15));
                p.drawLine(QPointF(21, 9), QPointF(15, 15));
                p.drawLine(QPointF(3, 3), QPointF(21, 21));
            }
            break;
        }
        case MelokuIcon::musicVideo:
            p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            drawNote(p, 11, 15, 0.9);
            break;
        case MelokuIcon::musicQueue:
            for (qreal y : {5.0, 9.0, 13.0}) p.drawLine(QPointF(3, y), QPointF(15, y));
            drawNote(p, 16, 19, 1.0);
            break;
        default:
            return false;
    }
    return true;
}

// The edit, part and view icons. False for an icon of another group.
bool paintEditIcon(QPainter& p, MelokuIcon kind) {
    switch (kind) {
        case MelokuIcon::undo: {
            QPainterPath path;
            path.moveTo(5, 10);
            path.lineTo(14, 10);
            // Both control points lie at x = 22, but the curve itself only reaches x = 20 halfway,
            // so the bend stays inside the grid.
            path.cubicTo(22, 10, 22, 20, 14, 20);
            path.lineTo(9, 20);
            p.drawPath(path);
            drawArrowHead(p, QPointF(5, 10), -1, 0);
            break;
        }
        case MelokuIcon::settings: {
            p.drawEllipse(QPointF(12, 12), 3, 3);
            for (int i = 0; i < 8; ++i) {
                // Saved and restored on each turn so that the rotations do not add up. The origin
                // moves to the centre first, so the tooth turns about (12, 12): at i = 2, 90
                // degrees, the one drawn at the top lands on the right. Its inner edge at 6.5
                // units meets the ring drawn after the loop.
                p.save();
                p.translate(12, 12);
                p.rotate(i * 45);
                p.drawRect(QRectF(-1.5, -9, 3, 2.5));
                p.restore();
            }
            p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
            break;
        }
        case MelokuIcon::arrowDown:
            p.drawLine(QPointF(12, 4), QPointF(12, 20));
            drawArrowHead(p, QPointF(12, 20), 0, 1);
            break;
        case MelokuIcon::arrowUp:
            p.drawLine(QPointF(12, 20), QPointF(12, 4));
            drawArrowHead(p, QPointF(12, 4), 0, -1);
            break;
        case MelokuIcon::settingsPanel:
            for (int i = 0; i < 3; ++i) {
                const qreal y = 6 + i * 6;
                p.drawLine(QPointF(4, y), QPointF(20, y));
                // The knobs sit at x = 8, 15 and 11 from top to bottom. Each is drawn after its
                // line, with a white fill that hides the line inside the circle.
                const qreal x = (i == 1) ? 15 : (i == 0 ? 8 : 11);
                p.save();
                p.setBrush(Qt::white);
                p.drawEllipse(QPointF(x, y), 2, 2);
                p.restore();
            }
            break;
        case MelokuIcon::addBox:
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
            p.drawLine(QPointF(12, 8), QPointF(12, 16));
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            break;
        case MelokuIcon::deleteBox:
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            break;
        case MelokuIcon::convert:
            p.drawLine(QPointF(4, 8), QPointF(19, 8));
            drawArrowHead(p, QPointF(19, 8), 1, 0);
            p.drawLine(QPointF(20, 16), QPointF(5, 16));
            drawArrowHead(p, QPointF(5, 16), -1, 0);
            break;
        case MelokuIcon::transpose:
            p.drawLine(QPointF(8, 20), QPointF(8, 5));
            drawArrowHead(p, QPointF(8, 5), 0, -1);
            p.drawLine(QPointF(16, 4), QPointF(16, 19));
            drawArrowHead(p, QPointF(16, 19), 0, 1);
            break;
        case MelokuIcon::fullScore:
            p.drawRect(QRectF(4, 3, 16, 18));
            for (qreal y : {8.0, 12.0, 16.0}) p.drawLine(QPointF(4, y), QPointF(20, y));
            break;
        default:
            return false;
    }
    return true;
}

void paintIcon(QPainter& p, MelokuIcon kind) {
    // The first painter that returns true ends the search, so a kind belongs in just one group.
    // The last result is ignored: a new kind without a case in any group gives a blank icon, and
    // the default branches keep the compiler from warning about it.
    if (!paintFileIcon(p, kind) && !paintPlayIcon(p, kind)) paintEditIcon(p, kind);
}

}  // namespace

QIcon melokuIcon(MelokuIcon kind, const QColor& color) {
    // Every rebuild of the main page asks for its buttons' icons again (a
    // part switch sets the title bar and the play and mute buttons): each
    // kind and colour is painted once, and the same icon is handed out
    // after (icons are made on the thread that shows them). Kept to the
    // end of the process, never torn down after the application.
    static auto& painted = *new std::map<std::pair<int, quint64>, QIcon>;
    // The colour part of the key includes alpha, so the same hue at another opacity is a separate
    // entry.
    const std::pair<int, quint64> key(int(kind), quint64(color.rgba64()));
    if (const auto it = painted.find(key); it != painted.end()) return it->second;
    QIcon icon;
    for (int size : {24, 48, 96}) {
        QPixmap pixmap(size, size);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit grid to the pixmap. At 48 px the factor is 2, so the 1.8-unit pen below
        // becomes 3.6 px wide and the stroke keeps its proportion at every size.
        p.scale(size / 24.0, size / 24.0);
        QPen pen(color, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        paintIcon(p, kind);
        // Ends painting before the pixmap is handed to the icon, as a pixmap should not be copied
        // while a painter is active on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    painted.emplace(key, icon);
    return icon;
}
