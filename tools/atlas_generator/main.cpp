// Draws the glyph atlases of the notation painters from the program's own
// fonts and by geometry, and the instrument and corner pictures of the
// panels by geometry, and writes them as PNG (the corners as JPEG).
//
//   kanzora_atlas_generator <output folder> [contact sheet.png [pictures sheet.png]]
//
// The cell grids come from view_sheet_music/kit/atlas_layout.h; a glyph is
// drawn inside its cell only, on a transparent ground, in black.

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

#include "instrument_pictures.h"
#include "kanzora_paths.h"
#include "view_sheet_music/kit/atlas_layout.h"

namespace {

using kit::atlas::Sheet;

const QColor kInk(0, 0, 0);

// The name must match the family that the font files registered in main() carry. If it doesn't,
// glyphFont() falls through to the next family in its list and the atlases change their look
// without an error.
QString plainFamily() {
    return QStringLiteral("Murecho");
}

// Families are tried in order for each character, so a kanji that the first lacks can still come
// from the second. The size is kept at 1 or more because Qt rejects a pixel size of zero. Hinting
// is off so that outlines keep their true proportions when centredText() scales them.
QFont glyphFont(qreal px, bool bold) {
    QFont f;
    f.setFamilies({plainFamily(), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(qMax(1, qRound(px)));
    f.setWeight(bold ? QFont::Bold : QFont::Medium);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A text centred in box, its ink scaled to fill `fill` of the box.
void centredText(QPainter& p, const QRectF& box, const QString& text, qreal fill = 0.8,
                 bool bold = true) {
    // The text is taken as outlines at 100 px and then scaled, so the fit depends on the real ink
    // and not on font metrics such as ascent or side bearings.
    QPainterPath path;
    // The variable font's outlines overlap: fill by winding, not even-odd.
    path.setFillRule(Qt::WindingFill);
    path.addText(0, 0, glyphFont(100, bold), text);
    const QRectF ink = path.boundingRect();
    // An empty text or a lone space has no ink. Leaving here draws nothing and avoids dividing by
    // zero below.
    if (ink.isEmpty()) return;
    // The tighter of the two directions wins. A three-letter word is usually limited by the width,
    // a single kanji by either side.
    const qreal scale = qMin(box.width() * fill / ink.width(), box.height() * fill / ink.height());
    // Short marks (a long bar, a dot) should not grow to the whole cell.
    const qreal capped = qMin(scale, box.height() * fill / 100.0 * 1.05);
    // QTransform applies the last call first: the ink's centre moves to the origin, is scaled
    // there, and then goes to the box's centre. Another order would scale the offset too and push
    // the glyph off centre.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(capped, capped);
    t.translate(-ink.center().x(), -ink.center().y());
    QPainterPath placed = t.map(path);
    placed.setFillRule(Qt::WindingFill);
    // fillPath() ignores the painter's current pen and brush, so this works whatever drawShape()
    // or an earlier step has set.
    p.fillPath(placed, kInk);
}

// Symbols of the drum strokes, drawn by geometry.
bool drawShape(QPainter& p, const QRectF& box, const QString& s) {
    // The inset leaves room for the outline, which straddles the edge of r. With 0.18 of inset and
    // half a pen of 0.035, the ink stays about 0.145 of the box width away from the left and right
    // sides.
    const QRectF r = box.adjusted(box.width() * 0.18, box.height() * 0.18, -box.width() * 0.18,
                                  -box.height() * 0.18);
    const qreal w = box.width() * 0.07;
    const QPen pen(kInk, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPolygonF tri;
    tri << QPointF(r.center().x(), r.top()) << r.bottomRight() << r.bottomLeft();
    if (s == u"△" || s == u"▲") {
        p.setPen(pen);
        p.setBrush(s == u"▲" ? QBrush(kInk) : Qt::NoBrush);
        p.drawPolygon(tri);
    } else if (s == u"○" || s == u"●") {
        p.setPen(pen);
        p.setBrush(s == u"●" ? QBrush(kInk) : Qt::NoBrush);
        p.drawEllipse(r);
    } else if (s == u"◎") {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        // The inset is taken from the outer ring, so the inner ring is 56 percent as wide: 64 px
        // outside gives about 36 px inside.
        const qreal in = r.width() * 0.22;
        p.drawEllipse(r.adjusted(in, in, -in, -in));
    } else if (s == u"Θ") {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    } else if (s == u"・") {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        const qreal d = box.width() * 0.22;
        p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
    } else {
        return false;
    }
    return true;
}

// A main glyph with an optional small word at its lower right.
void markedGlyph(QPainter& p, const QRectF& cell, const QString& main, const QString& small) {
    // With a small word the main glyph gives up the right quarter and the bottom fifth. In a 100 x
    // 100 cell it gets 75 x 80, and the word's box runs from 55 to 97 across and 60 to 96 down.
    // The two boxes overlap a little, which keeps both readable at small sizes.
    const QRectF mainBox =
        small.isEmpty() ? cell : cell.adjusted(0, 0, -cell.width() * 0.25, -cell.height() * 0.2);
    if (!drawShape(p, mainBox, main)) centredText(p, mainBox, main, 0.82);
    if (!small.isEmpty()) {
        const QRectF smallBox(cell.right() - cell.width() * 0.45,
                              cell.bottom() - cell.height() * 0.4, cell.width() * 0.42,
                              cell.height() * 0.36);
        centredText(p, smallBox, small, 0.9, true);
    }
}

QRectF cellRect(const Sheet& s, int column, int row) {
    return QRectF(column * s.cellWidth, row * s.cellHeight, s.cellWidth, s.cellHeight);
}

using CellPainter = std::function<void(QPainter&, const QRectF&, int column, int row)>;

// Runs paint once for each used cell, row by row. The painters index their tables by column with
// little or no checking, so isUsed() must let through just the cells those tables cover; a wider
// grid needs longer tables as well.
QImage drawSheet(const Sheet& sheet, const CellPainter& paint) {
    QImage image(sheet.width, sheet.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < sheet.rows(); ++row) {
        for (int column = 0; column < sheet.columns(); ++column) {
            if (!sheet.isUsed(column, row)) continue;
            const QRectF cell = cellRect(sheet, column, row);
            // Painters change pen and brush freely and don't put them back. Saving and restoring
            // around each cell keeps that, and the clip, from reaching the next one.
            p.save();
            p.setClipRect(cell);
            paint(p, cell, column, row);
            p.restore();
        }
    }
    p.end();
    return image;
}

// --- The sheets ----------------------------------------------------------------

// A slide: one tapered brush stroke, rising (up) or falling.
QImage slide(const Sheet& sheet, bool up) {
    // Both coordinates are fractions of the width, so the stroke suits a square cell. The falling
    // stroke is the rising one mirrored top to bottom: 0.86 becomes 0.14 and 0.30 becomes 0.70.
    return drawSheet(sheet, [up](QPainter& p, const QRectF& c, int, int) {
        const qreal w = c.width();
        const QPointF a(c.left() + 0.14 * w, c.top() + (up ? 0.86 : 0.14) * w);
        const QPointF b(c.left() + 0.86 * w, c.top() + (up ? 0.14 : 0.86) * w);
        const QPointF ctrl(c.left() + 0.30 * w, c.top() + (up ? 0.30 : 0.70) * w);
        QPainterPath centre(a);
        centre.quadTo(ctrl, b);
        // Thick at the start, thin at the end, like a brush lifting off.
        for (int i = 0; i < 40; ++i) {
            // The stroke is 40 overlapping discs along the curve. The radius falls from 0.075 of
            // the width at the start to about 0.026 at the last disc (t = 0.975), close to half
            // the hook's pen, so the two join without a step.
            const qreal t = i / 40.0;
            const qreal r = w * (0.075 - 0.05 * t);
            const QPointF at = centre.pointAtPercent(t);
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            p.drawEllipse(at, r, r);
        }
        // A short hook at the end shows the direction.
        QPen pen(kInk, w * 0.05, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(b, b + QPointF(-0.16 * w, up ? 0.02 * w : -0.02 * w));
    });
}

QImage biwa() {
    return drawSheet(kit::atlas::biwa, [](QPainter& p, const QRectF& c, int column, int) {
        static const QStringList texts = {QStringLiteral("ハタキ"), QStringLiteral("カラ撥"),
                                          QStringLiteral("マ")};
        // The single letter gets a smaller fill so that it doesn't tower over the two words, whose
        // width holds their letters down.
        centredText(p, c, texts.at(column), column == 2 ? 0.6 : 0.9);
    });
}

QImage narimono() {
    struct G {
        const char16_t* main;
        const char16_t* small;
    };
    // One list per distinct row, indexed by column. Rows differ in length (5, 6 and 16 entries),
    // so adding a stroke here must go together with the sheet's used cells. The pointers refer to
    // string literals, which live as long as the program.
    static const QList<QList<G>> rows = {
        {{u"△", u""}, {u"△", u"ツ"}, {u"▲", u""}, {u"○", u""}, {u"●", u""}},
        {{u"●", u""}, {u"▲", u""}, {u"△", u""}, {u"○", u""}, {u"Θ", u""}, {u"Θ", u""}},
        {{u"天", u"大"},
         {u"◎", u"大"},
         {u"天", u""},
         {u"テ", u""},
         {u"ケ", u""},
         {u"◎", u""},
         {u"天", u"小"},
         {u"テ", u"小"},
         {u"レ", u""},
         {u"○", u""},
         {u"ツ", u""},
         {u"ク", u""},
         {u"・", u""},
         {u"天", u"カタ"},
         {u"カ", u""},
         {u"ス", u""}},
    };
    return drawSheet(kit::atlas::narimono, [](QPainter& p, const QRectF& c, int column, int row) {
        // The left hand writes the right hand's strokes, then two of its own.
        const QList<G>& line = rows.at(row == 3 ? 2 : row);
        G g{u"", u""};
        if (column < 15 || (row == 2 && column == 15))
            g = line.at(column);
        else if (row == 3)
            g = column == 15 ? G{u"ル", u""} : G{u"レン", u""};
        markedGlyph(p, c, QString::fromUtf16(g.main), QString::fromUtf16(g.small));
    });
}

// The order is the atlas's column order: ア is column 0 and ン column 45. gagakuReed() relies on
// there being exactly 46 entries, separated by single spaces, since a doubled space would add an
// empty entry and shift the rest.
const QStringList& kana() {
    static const QStringList list =
        QString::fromUtf16(
            u"ア イ ウ エ オ カ キ ク ケ コ サ シ ス セ ソ タ チ ツ テ ト "
            u"ナ ニ ヌ ネ ノ ハ ヒ フ ヘ ホ マ ミ ム メ モ ヤ ユ ヨ ラ リ "
            u"ル レ ロ ワ ヲ ン")
            .split(QLatin1Char(' '));
    return list;
}

// Off the grid a glyph is written smaller, as an ornament between the beats.
qreal gridFill(int row) {
    // Even rows are on the grid and odd rows off it, so rows 0 and 1 hold the same glyphs in two
    // sizes, as do rows 2 and 3. Row 4 goes to gagakuMarks() and doesn't come here.
    return row % 2 == 0 ? 0.82 : 0.58;
}

// Row 4 of the gagaku atlases: the rest and the two bar marks.
void gagakuMarks(QPainter& p, const QRectF& c, int column) {
    const QPen pen(kInk, c.width() * 0.06);
    if (column == 0) {  // rest: a small open circle
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const qreal d = c.width() * 0.4;
        p.drawEllipse(QRectF(c.center().x() - d / 2, c.center().y() - d / 2, d, d));
    } else {  // bar marks: a large dot every fourth bar, a small one otherwise
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        const qreal d = c.width() * (column == 1 ? 0.36 : 0.18);
        p.drawEllipse(QRectF(c.center().x() - d / 2, c.center().y() - d / 2, d, d));
    }
}

// Shared by the two wind instruments, which differ in sheet and fingerings alone: rows 0 and 1
// hold the kana followed by 引, rows 2 and 3 the fingerings, row 4 the marks.
QImage gagakuReed(const Sheet& sheet, const QStringList& fingerings) {
    return drawSheet(sheet, [fingerings](QPainter& p, const QRectF& c, int column, int row) {
        if (row == 4) return gagakuMarks(p, c, column);
        if (row <= 1) {
            const QString text = column < 46 ? kana().at(column) : QStringLiteral("引");
            return centredText(p, c, text, gridFill(row));
        }
        // The fingering lists are shorter than the kana row. A used cell past the end of the list
        // stays transparent.
        if (column < fingerings.size()) centredText(p, c, fingerings.at(column), gridFill(row));
    });
}

QImage hichiriki() {
    return gagakuReed(kit::atlas::hichiriki,
                      QString::fromUtf16(u"舌 五 工 凡 六 四 一 上 丁 打").split(QLatin1Char(' ')));
}

QImage ryuteki() {
    return gagakuReed(kit::atlas::ryuteki,
                      QString::fromUtf16(u"口 ン 干 五 上 夕 中 下 六").split(QLatin1Char(' ')));
}

QImage shou() {
    // Pipe v is named by entry 16 - v, chord v by entry 10 - v.
    static const QStringList pipes =
        QString::fromUtf16(u"千 八 上 言 比 七 行 美 十 下 乙 凡 工 一 乞 也 毛")
            .split(QLatin1Char(' '));
    static const QStringList chords =
        QString::fromUtf16(u"比 行 美 十・ 十 下 乙 凡 工 一 乞").split(QLatin1Char(' '));
    return drawSheet(kit::atlas::shou, [](QPainter& p, const QRectF& c, int column, int row) {
        if (row == 4) return gagakuMarks(p, c, column);
        if (row <= 1) {
            // Column 0 shows the last name, 毛, and column 16 the first, 千; the column after them
            // is 引.
            const QString text = column < 17 ? pipes.at(16 - column) : QStringLiteral("引");
            // Single pipes in a lighter hand than chords.
            return centredText(p, c, text, gridFill(row), false);
        }
        // Column 0 gives 乞 and column 10 gives 比. Column 7 reads entry 3, the dotted 十・, next to
        // the plain 十 in column 6. A column above 10 would make the index negative, so the sheet
        // must not mark such cells as used in these rows.
        const QString name = chords.at(10 - column);
        if (name.endsWith(u'・')) {  // "十・": the name with a dot beside it
            const qreal f = gridFill(row);
            const QRectF body = c.adjusted(0, 0, -c.width() * 0.18, 0);
            // The name is fitted to a body narrowed to 82 percent of the cell, so its fill is
            // raised by 1.12 to win back part of the size lost to the dot.
            centredText(p, body, name.left(1), f * 1.12);
            // The dot shrinks with the name: 0.12 of the cell's width on the grid, about 0.085 off
            // it.
            const qreal d = c.width() * 0.12 * f / 0.82;
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            p.drawEllipse(QPointF(c.right() - c.width() * 0.12, c.center().y()), d / 2, d / 2);
            return;
        }
        centredText(p, c, name, gridFill(row));
    });
}

// Western note values: heads, stems and flags, rim strokes with a cross
// head, and rests. The head's centre is taikoHeadY below the cell's top.
QImage taiko() {
    return drawSheet(kit::atlas::taiko, [](QPainter& p, const QRectF& c, int column, int row) {
        // The head sits at a fixed distance from the cell's left edge, not in the middle, which
        // leaves room on the right for the flags. These are pixel values, so they hold for this
        // sheet's cell size and don't scale with it.
        const qreal hx = c.left() + 16;
        const qreal hy = c.top() + kit::atlas::taikoHeadY;
        const qreal rx = 6.5;
        const qreal ry = 4.8;
        // The stem starts 0.8 px inside the head's right end, so that no gap shows between the
        // two.
        const qreal stemX = hx + rx - 0.8;
        const qreal stemTop = c.top() + 8;
        QPen thin(kInk, 1.6, Qt::SolidLine, Qt::FlatCap);
        if (row == 2) {  // rests
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            const qreal cx = c.center().x();
            const qreal mid = c.top() + 34;
            // The columns follow the note values of the rows above: whole, half, quarter, then
            // eighth and shorter.
            switch (column) {
                case 0:  // whole: a block hanging from a line
                    p.drawRect(QRectF(cx - 8, mid - 6, 16, 6));
                    p.setPen(thin);
                    p.drawLine(QPointF(cx - 12, mid - 6), QPointF(cx + 12, mid - 6));
                    break;
                case 1:  // half: a block sitting on a line
                    p.drawRect(QRectF(cx - 8, mid, 16, 6));
                    p.setPen(thin);
                    p.drawLine(QPointF(cx - 12, mid + 6), QPointF(cx + 12, mid + 6));
                    break;
                case 2: {  // quarter: the zigzag
                    QPainterPath z;
                    z.moveTo(cx - 3, mid - 18);
                    z.lineTo(cx + 5, mid - 8);
                    z.lineTo(cx - 2, mid);
                    z.lineTo(cx + 5, mid + 9);
                    z.quadTo(cx - 7, mid + 5, cx - 1, mid + 17);
                    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.setBrush(Qt::NoBrush);
                    p.drawPath(z);
                    break;
                }
                default: {  // eighth and shorter: a slanted stem with 1..3 hooks
                    // Column 3 has one hook, column 4 two and column 5 three, the same count as
                    // the flags of the notes in those columns.
                    const int hooks = column - 2;
                    const qreal top = mid - 14;
                    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
                    p.drawLine(QPointF(cx + 6, top), QPointF(cx - 2, mid + 18));
                    p.setPen(Qt::NoPen);
                    for (int h = 0; h < hooks; ++h) {
                        const qreal y = top + 9 * h;
                        // Follows the slanted stem, which moves 8 px left over its 32 px of
                        // height. Each hook is 9 px lower and so starts 2.25 px further left;
                        // without this the lower hooks would stand off the stem.
                        const qreal x = cx + 6 - 8.0 / 32 * 9 * h;
                        p.drawEllipse(QPointF(x - 8, y + 1), 3.2, 3.2);
                        // The pen is on for the stroke and off again for the next dot, which would
                        // otherwise gain an outline and look heavier than the first.
                        p.setPen(QPen(kInk, 1.8));
                        p.drawLine(QPointF(x - 8, y + 3), QPointF(x, y));
                        p.setPen(Qt::NoPen);
                    }
                    break;
                }
            }
            return;
        }
        // Heads.
        if (row == 1) {  // rim stroke: a cross
            p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(hx - rx, hy - ry), QPointF(hx + rx, hy + ry));
            p.drawLine(QPointF(hx - rx, hy + ry), QPointF(hx + rx, hy - ry));
        } else {
            QPainterPath head;
            head.addEllipse(QPointF(0, 0), rx, ry);
            QTransform t;
            t.translate(hx, hy);
            // Y grows downward, so a negative angle turns the head anticlockwise and lifts its
            // right end, where the stem joins. The turn is made about the origin, before the move
            // to hx, hy.
            t.rotate(-20);
            const QPainterPath tilted = t.map(head);
            if (column <= 1) {  // open heads
                p.setPen(QPen(kInk, 1.8));
                p.setBrush(Qt::NoBrush);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(kInk);
            }
            p.drawPath(tilted);
        }
        // This applies to both rows that reach it, so a rim stroke in column 0 is a bare cross.
        if (column == 0) return;  // the whole note has no stem
        p.setPen(thin);
        p.drawLine(QPointF(stemX, hy - 1), QPointF(stemX, stemTop));
        // Flags for eighth and shorter.
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Filled heads leave an ink brush behind. Without clearing it, drawPath() would fill the
        // area under each curve and turn the flag into a blob.
        p.setBrush(Qt::NoBrush);
        // Column 3 gets one flag, column 4 two, column 5 three. For half and quarter notes the
        // bound is -1 or 0 and the loop doesn't run.
        for (int f = 0; f < column - 2; ++f) {
            const qreal y = stemTop + 7 * f;
            QPainterPath flag(QPointF(stemX, y));
            flag.cubicTo(QPointF(stemX + 3, y + 6), QPointF(stemX + 12, y + 8),
                         QPointF(stemX + 8, y + 17));
            p.drawPath(flag);
        }
    });
}

// Two passes over the same list: the first measures, the second draws, and both must add the same
// amounts. Sheets 100 and 50 px high need 20 + 148 + 98 = 266 px. The cell grid is drawn over each
// picture so that a glyph off its place or cut at an edge is easy to spot.
QImage contactSheet(const QList<QPair<Sheet, QImage>>& sheets) {
    const int margin = 20;
    const int label = 28;
    int width = 0;
    int height = margin;
    for (const auto& [sheet, image] : sheets) {
        width = qMax(width, sheet.width + 2 * margin);
        height += label + sheet.height + margin;
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    int y = margin;
    for (const auto& [sheet, image] : sheets) {
        p.setPen(Qt::darkGray);
        p.setFont(glyphFont(16, false));
        p.drawText(QPointF(margin, y + 18),
                   QStringLiteral("%1  %2x%3").arg(sheet.file).arg(sheet.width).arg(sheet.height));
        y += label;
        p.drawImage(margin, y, image);
        p.setPen(QPen(QColor(120, 170, 255), 1));
        // Runs to columns() inclusive, since n cells need n + 1 lines to close the last one; the
        // rows do the same.
        for (int c = 0; c <= sheet.columns(); ++c)
            p.drawLine(margin + c * sheet.cellWidth, y, margin + c * sheet.cellWidth,
                       y + sheet.height);
        for (int r = 0; r <= sheet.rows(); ++r)
            p.drawLine(margin, y + r * sheet.cellHeight, margin + sheet.width,
                       y + r * sheet.cellHeight);
        y += sheet.height + margin;
    }
    p.end();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    // With the offscreen one the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is built because Qt takes its own options out of argc and
    // argv, so what remains are the tool's arguments. Wrong usage returns 2, a failed step 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [contact sheet.png [pictures sheet.png]]\n",
                     argv[0]);
        return 2;
    }
    const QDir fonts((kanzoraAssetDir() + QStringLiteral("/fonts")));
    for (const char* f : {"Murecho-Regular.ttf", "Murecho-Bold.ttf"}) {
        // Registering needs the application object and must be done before the first glyph is
        // drawn. A missing file stops the run here, since Qt would otherwise substitute another
        // font and the atlases would be written with the wrong letters.
        if (QFontDatabase::addApplicationFont(fonts.filePath(QString::fromLatin1(f))) < 0) {
            std::fprintf(stderr, "font missing: %s (run scripts/setup.sh)\n", f);
            return 1;
        }
    }
    // All sheets are drawn before the first is written. Each layout is named twice, once for its
    // file name and size and once for drawing, and the two must be the same, or the picture is
    // saved under another sheet's name.
    const QList<QPair<Sheet, QImage>> sheets = {
        {kit::atlas::shamisenSuriage, slide(kit::atlas::shamisenSuriage, true)},
        {kit::atlas::shamisenSurisage, slide(kit::atlas::shamisenSurisage, false)},
        {kit::atlas::biwa, biwa()},
        {kit::atlas::narimono, narimono()},
        {kit::atlas::hichiriki, hichiriki()},
        {kit::atlas::ryuteki, ryuteki()},
        {kit::atlas::taiko, taiko()},
        {kit::atlas::shou, shou()},
    };
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const auto& [sheet, image] : sheets) {
        // The format follows from the suffix of the file name. The output folder must already
        // exist, since save() doesn't create it; the first failure ends the run and leaves the
        // files written so far in place.
        if (!image.save(out.filePath(sheet.file))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(sheet.file)));
            return 1;
        }
    }
    // The instrument panel's pictures and the welcome page's corners.
    for (const auto& [file, image] : instrumentPictures() + cornerPictures()) {
        // The null format again leaves the choice to the suffix. Quality 88 applies to the JPEG
        // corners; -1 asks for the default of the format.
        if (!image.save(out.filePath(file), nullptr, file.endsWith(u".jpg") ? 88 : -1)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(file)));
            return 1;
        }
    }
    // The && builds a contact sheet just when its path was given. These paths are used as they
    // stand, not placed in the output folder, and the pictures sheet can't be asked for without
    // the first one.
    if (argc >= 3 && !contactSheet(sheets).save(QString::fromLocal8Bit(argv[2]))) return 1;
    if (argc >= 4 && !instrumentContactSheet().save(QString::fromLocal8Bit(argv[3]))) return 1;
    return 0;
}
