#include "view_sheet_music/meloku_painter_biwa.h"

#include <QPainterPath>
#include <array>
#include <limits>
#include <numbers>
#include <optional>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/row_carry.h"
#include "view_sheet_music/notation_styles.h"

namespace {

const QColor kWhite(0xFFFFFFFFu);

// Atlas cells.
constexpr int kCellHataki = 0;
constexpr int kCellKarabachi = 1;
constexpr int kCellRest = 2;

enum class Triangle { None, Up, Down };
struct Stroke {
    bool drawn;
    QPointF from;
    QPointF to;
};
// Per technique 0..12: the plectrum-direction triangle beside a stopped
// position, whether an open string gets its circle, and the circle's tail.
// Joined ユリ (8) and スリ (11) lose triangle and circle (handled below).
struct TechniqueShape {
    Triangle triangle;
    bool circle;
    Stroke tail;
};
constexpr Stroke kTailUp{true, {3, -7.5}, {4.5, -12}};
constexpr Stroke kTailDownLeft{true, {-3, 7.5}, {-4.5, 12}};
constexpr Stroke kTailDownRight{true, {3, 7.5}, {4.5, 12}};
constexpr Stroke kNoTail{false, {}, {}};
const std::array<TechniqueShape, 13> kTechniques{{
    {Triangle::Up, true, kTailUp},           // 0 無し
    {Triangle::Up, true, kTailUp},           // 1 打チ撥
    {Triangle::Down, true, kTailDownLeft},   // 2 スクイ
    {Triangle::Up, true, kTailUp},           // 3 ハタキ撥
    {Triangle::Up, true, kTailUp},           // 4 掻キ撥
    {Triangle::Down, true, kTailDownRight},  // 5 返シ撥
    {Triangle::Up, true, kTailUp},           // 6 切リ撥
    {Triangle::None, false, kNoTail},        // 7 シゲ手
    {Triangle::Up, true, kTailUp},           // 8 ユリ
    {Triangle::Up, true, kNoTail},           // 9 ハジキ
    {Triangle::None, false, kNoTail},        // 10 ウチ
    {Triangle::None, true, kNoTail},         // 11 スリ
    {Triangle::Up, true, kTailUp},           // 12 シャン
}};

// Positions 5 and above show a number and dots by the number of presses.
struct PressMark {
    const char* number;
    int dots;
};
const std::array<PressMark, 8> kPressMarks{
    {{"5", 0}, {"5", 1}, {"6", 0}, {"7", 0}, {"7", 1}, {"8", 0}, {"8", 1}, {"9", 0}}};

// The string line of string n (1 lowest .. 4 highest) about the middle line.
qreal stringY(qreal c, qint64 n, int s) {
    return c + qreal(5 - 2 * n) * 12 * s;
}

bool validString(qint64 n) {
    return n >= 1 && n <= 4;
}

// The シゲ手 technique draws a zigzag over the note's length, rising and
// falling this far (in units of the scale) about the string's line.
constexpr qint64 kShigete = 7;
constexpr qreal kZigzagRise = 12;
// Paper (in units of the scale) between the zigzag's peaks and the number.
constexpr qreal kZigzagPaper = 2;

// The width of the lines at scale s.
qreal lineWidth(int s) {
    return s == 1 ? 1 : 2;
}

// The string lines' middle below a row's top on the pages.
constexpr qreal kPageMiddle = 300;

// The start and end signs of every repeat around middle line c at scale s.
void drawRepeats(kit::Canvas& canvas, const MelokuData& d, qreal px, qreal c, int s) {
    const kit::Paint line = kit::Paint::stroke(s == 1 ? 1 : 2);
    const kit::Paint fill = kit::Paint::filled();
    const qreal top = c - 36 * s;
    const qreal bottom = c + 36 * s;
    for (const auto& r : d.repeatList) {
        if (!r) continue;
        const qreal u = r->position * px;
        const qreal v = (r->position + r->length) * px;
        canvas.drawLine(u + 6 * s, top, u + 6 * s, bottom, line);
        canvas.drawRect(u, top, u + 3 * s, bottom, fill);
        canvas.drawOval(u + 10 * s, c - 5 * s, u + 12 * s, c - 3 * s, fill);
        canvas.drawOval(u + 10 * s, c + 3 * s, u + 12 * s, c + 5 * s, fill);
        canvas.drawLine(v - 6 * s, top, v - 6 * s, bottom, line);
        canvas.drawRect(v - 3 * s, top, v, bottom, fill);
        canvas.drawOval(v - 10 * s, c - 5 * s, v - 8 * s, c - 3 * s, fill);
        canvas.drawOval(v - 10 * s, c + 3 * s, v - 8 * s, c + 5 * s, fill);
        kit::plainText(canvas, kit::repeatCountText(r->count), u,
                       c - (s == 1 ? 85 : 255 - MelokuPainterBiwa::labelDrop), s == 1 ? 12 : 36);
    }
}

}  // namespace

MelokuPainterBiwa::MelokuPainterBiwa(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::Biwa)),
      MelokuRowLaidOutPages(*this, notations::style(notations::Biwa).page) {}

int MelokuPainterBiwa::scale() const {
    return printMode ? pageScale : 1;
}

qreal MelokuPainterBiwa::middle(QPointF anchor) const {
    return printMode ? anchor.y() + kPageMiddle : anchor.y();
}

void MelokuPainterBiwa::drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                qreal unit) {
    Q_UNUSED(unit);
    const int s = scale();
    const qreal x0 = anchor.x();
    const qreal c = middle(anchor);
    const MelokuTie* tie = kit::at(event.tieList, 0);
    if (!tie || !validString(tie->startString) || !validString(tie->endString)) return;
    const qint64 w = event.length * Def::pxPerTick * s;
    const qreal y0 = stringY(c, tie->startString, s);
    const qreal y1 = stringY(c, tie->endString, s);
    QPainterPath p(QPointF(x0, y0 + 14 * s));
    p.cubicTo(x0 + qreal(w / 4), y0 + 24 * s, x0 + qreal(3 * w / 4), y1 + 24 * s, x0 + w,
              y1 + 14 * s);
    canvas.drawPath(p, kit::Paint::stroke(s == 1 ? 1 : 2));
}

void MelokuPainterBiwa::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                                   const kit::NotationStyle::Texts& texts) {
    textAt(canvas, Def::tuningNameBiwa(tuning.tuning, tuning.key), anchor, texts.tuning,
           texts.labelFont);
}

std::optional<QString> MelokuPainterBiwa::tuningText(const MelokuTuning& tuning,
                                                     const QString& name) const {
    Q_UNUSED(name);
    return Def::tuningNameBiwa(tuning.tuning, tuning.key);
}

void MelokuPainterBiwa::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                           FurnitureParts parts) {
    MelokuPainterBase::drawStripFurniture(canvas, grid, parts);
    const qreal c = size.height() / 2.0;
    const qreal px = Def::pxPerTick;
    const qreal end = px * qreal(grid.end());
    const kit::Paint line = kit::Paint::stroke(1);
    if (!parts.spans) return;
    for (qint64 n = 4; n >= 1; --n)
        canvas.drawLine(0, stringY(c, n, 1), end, stringY(c, n, 1), line);
    drawRepeats(canvas, repository->getData(), px, c, 1);
}

void MelokuPainterBiwa::drawLineFurniture(kit::Canvas& row, const kit::TimeGrid& grid) {
    const qreal px = lineGeometry().pxPerTick;
    const kit::Paint line = kit::Paint::stroke(2);
    for (qint64 n = 4; n >= 1; --n) {
        const qreal y = stringY(kPageMiddle, n, pageScale);
        row.drawLine(0, y, px * qreal(grid.end()), y, line);
    }
    drawRepeats(row, repository->getData(), px, kPageMiddle, pageScale);
}

void MelokuPainterBiwa::beginEvents() {
    run_ = {};
}

namespace {

// One piece of a biwa note where it stands: x along the row, L its string's
// line, c the middle line, s the scale, g the string.
struct Piece {
    kit::Canvas& canvas;
    qreal x;
    qreal L;
    qreal c;
    int s;
    qint64 g;
    const kit::Paint& line;
    const kit::Paint& fill;
    QPointF pt(QPointF off) const { return QPointF(x + off.x() * s, L + off.y() * s); }
};

// The fret position: above the open string its direction triangle, number
// and press dots; on the open string its circle and tail.
void drawPosition(const Piece& p, const MelokuBiwa& r, const TechniqueShape& shape, bool loses,
                  bool zigzag, const kit::Paint& outlineOrFill) {
    const qint64 v = r.value;
    const int s = p.s;
    if (v < 1) {
        if (shape.circle && !loses) {
            p.canvas.drawOval(p.x - 8 * s, p.L - 8 * s, p.x + 8 * s, p.L + 8 * s, p.line);
        }
        if (shape.tail.drawn) p.canvas.drawLine(p.pt(shape.tail.from), p.pt(shape.tail.to), p.line);
        return;
    }
    if (shape.triangle != Triangle::None && !loses) {
        QPainterPath path;
        if (shape.triangle == Triangle::Down) {
            path.moveTo(p.pt({0, -9}));
            path.lineTo(p.pt({9, -9}));
            path.lineTo(p.pt({-4.5, 9}));
        } else {
            path.moveTo(p.pt({0, 9}));
            path.lineTo(p.pt({-9, 9}));
            path.lineTo(p.pt({4.5, -9}));
        }
        path.closeSubpath();
        p.canvas.drawPath(path, outlineOrFill);
    }
    QString number;
    qint64 dots = 0;
    if (v >= 5) {
        const PressMark m = (r.press >= 0 && r.press < qint64(kPressMarks.size()))
                                ? kPressMarks[size_t(r.press)]
                                : kPressMarks[0];
        number = QString::fromLatin1(m.number);
        dots = m.dots;
    } else {
        number = QString::number(v);
        dots = r.press;
    }
    QPointF at = p.pt({-3.75, -27.5});
    if (zigzag) {
        // The シゲ手 zigzag rises above the string where the number stands:
        // the number keeps paper above its peaks, by its glyphs' outlines.
        const qreal bottom = at.y() + kit::layout::textInk(number, 15 * s, false).bottom();
        const qreal peaks = p.L - (kZigzagRise + kZigzagPaper) * s - lineWidth(s) / 2;
        if (bottom > peaks) at.ry() -= bottom - peaks;
    }
    kit::plainText(p.canvas, number, at.x(), at.y(), 15 * s);
    if (dots >= 1) {
        const QPointF d = p.pt({-7.2, 12.4});
        p.canvas.drawOval(d.x(), d.y(), d.x() + 4.8 * s, d.y() + 4.8 * s, p.fill);
    }
    if (dots == 2) {
        const QPointF d = p.pt({-9.6, 17.2});
        p.canvas.drawOval(d.x(), d.y(), d.x() + 4.8 * s, d.y() + 4.8 * s, p.fill);
    }
}

// The strokes of techniques 1, 3 to 6 and 12, which reach from the played
// string towards the technique's string e, and the シゲ手 zigzag (7) over
// the note's length from x0, its peaks ending by `end`.
void drawStrokeMarks(const Piece& p, qint64 t, qint64 e, qreal x0, qint64 length, qreal end) {
    const int s = p.s;
    const qreal x = p.x;
    const qreal L = p.L;
    kit::Canvas& canvas = p.canvas;
    if (t == 1) {
        const QPointF at = p.pt({-5.75, 10.5});
        kit::plainText(canvas, QStringLiteral("×"), at.x(), at.y(), 15 * s);
    }
    qreal b = x;
    qreal yE = L;
    if (t == 3 || t == 4 || t == 5 || t == 12) {
        if (validString(e) && e < p.g) {
            b = x - qreal((p.g - e) * 24 * s) / 5;
            yE = stringY(p.c, e, s);
            canvas.drawLine(x - 3 * s, L + 10 * s, b - 3 * s, yE + 10 * s, p.line);
            if (t == 12) {
                const qreal m = (x + b) / 2;
                const qreal my = (L + yE) / 2;
                canvas.drawLine(m - 10 * s, my - 10 * s, m + 10 * s, my + 10 * s, p.line);
            }
        }
    }
    if (t == 3) {
        kit::plainText(canvas, QStringLiteral("△"), b - 23.75 * s, yE - 2.5 * s, 10 * s);
        QPainterPath path(QPointF(b - 18 * s, yE + 10 * s));
        path.cubicTo(b - 14 * s, yE + 20 * s, b - 6 * s, yE + 20 * s, b - 2 * s, yE + 10 * s);
        canvas.drawPath(path, p.line);
    }
    if (t == 6) {
        const qint64 e1 = validString(e) ? qMin(e, p.g) : p.g;
        QPointF end;
        if (e1 == p.g) {
            end = p.pt({-4.2, 16});
        } else {
            const qreal dx = x - qreal((p.g - e1) * 24 * s) / 5;
            end = QPointF(dx - 3 * s, stringY(p.c, e1, s) + 10 * s);
        }
        canvas.drawLine(p.pt({-3, 10}), end, p.line);
        canvas.drawLine(end, end + QPointF(10 * s, 0), p.line);
    }
    if (t == kShigete) {
        const qreal h = kZigzagRise * s;
        qreal sigma = 1;
        for (qint64 i = 0; qreal(i) < qreal(length) / 2.0 && x0 + h * qreal(i + 1) <= end; ++i) {
            canvas.drawLine(x0 + h * i, L + h * sigma, x0 + h * (i + 1), L - h * sigma, p.line);
            sigma = -sigma;
        }
    }
}

// ハジキ (9): three quarter arcs and a stroke beside the position; ウチ (10)
// and a joined スリ (11): a ring on the string, the スリ's slur from the
// previous note's piece xp.
void drawRingMarks(const Piece& p, qint64 t, bool joined, qreal xp,
                   const kit::Paint& outlineOrFill) {
    const int s = p.s;
    const qreal x = p.x;
    const qreal L = p.L;
    kit::Canvas& canvas = p.canvas;
    if (t == 9) {
        const qreal rr = 6 * s;
        const qreal half = std::numbers::pi / 2;
        auto arc = [&](qreal cx, qreal cy, qreal start) {
            canvas.drawArc(cx - rr, cy - rr, cx + rr, cy + rr, start, half, false, p.line);
        };
        arc(x + 9 * s, L - 8 * s, 0);
        arc(x + 27 * s, L - 8 * s, half);
        arc(x + 21 * s, L - 2 * s, 0);
        canvas.drawLine(x + 15 * s, L - 8 * s, x + 21 * s, L - 8 * s, p.line);
    }
    if (t == 10 || (t == 11 && joined))
        canvas.drawOval(x - 6 * s, L - 6 * s, x + 6 * s, L + 6 * s, outlineOrFill);
    if (t == 11 && joined) {
        QPainterPath path(QPointF(xp + 2.4 * s, L));
        path.cubicTo(xp + (x - xp) / 4, L + 6 * s, xp + 3 * (x - xp) / 4, L + 6 * s, x - 2.4 * s,
                     L);
        canvas.drawPath(path, p.line);
    }
}

}  // namespace

void MelokuPainterBiwa::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                 qreal unit) {
    Q_UNUSED(unit);
    if (!printMode) {
        drawPieces(canvas, event, anchor, -std::numeric_limits<qreal>::max(),
                   std::numeric_limits<qreal>::max());
        return;
    }
    // On a page a note stands at its tick's place, at its size, in its own
    // stretch of its row: after the row's start and a repeat's sign before
    // it, before the next sign and the row's end. What joins it to the note
    // before and its marks over its length (a シゲ手 zigzag) keep to that
    // stretch; where its glyphs would reach past it (a note on the row's
    // last ticks), they stand against its end.
    const kit::RowCarry carry(*this, event.position, anchor.x(), Def::pxPerTick * pageScale,
                              printedBars(), printedEnd(), pageScale, false);
    const kit::RowRoom own = carry.ownRoom();
    kit::Canvas aside(canvas.size());
    drawPieces(aside, event, anchor, own.from, own.to);
    carry.drawInOwnRoom(canvas, aside.take());
}

void MelokuPainterBiwa::drawPieces(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                   qreal joinFrom, qreal marksTo) {
    const MelokuData& d = repository->getData();
    const int s = scale();
    const qreal x0 = anchor.x();
    const qreal c = middle(anchor);
    Run& run = run_;
    const kit::Paint line = kit::Paint::stroke(s == 1 ? 1 : 2);
    const kit::Paint fill = kit::Paint::filled();
    const qint64 tick = Def::pxPerTick * s;
    const qint64 n = event.count;
    const qint64 a = (event.length > 15 && n == 1) ? 8 : event.length;
    const bool joined =
        run.hasPrevious && run.previousPosition + run.previousLength == event.position;
    const qreal xp0 = run.hasPrevious ? qreal(run.previousLength * tick) : 0;
    // Where the mark joining a piece to the note before starts.
    const auto joinStart = [&](qreal x) { return qMax(x - xp0, joinFrom); };
    const std::optional<MelokuBiwa> previousFirst = run.previousFirst;
    const MelokuBiwa* prevFirst = previousFirst ? &*previousFirst : nullptr;

    for (qint64 k = 0; k < n; ++k) {
        const MelokuBiwa* r = kit::at(event.biwaList, k);
        if (!r) break;  // fewer records than the count: nothing for the missing ones
        const qreal x = x0 + qreal((k + 1) * tick * a) / qreal(n + 1);
        const qint64 v = r->value;
        if (v == -1) {
            kit::drawAtlasCell(
                canvas, d.imageBiwaLarge, kit::atlas::biwa, kCellRest, 0,
                QRectF(QPointF(x - 15 * s, c - 65 * s), QPointF(x + 15 * s, c - 35 * s)));
            continue;
        }
        if (!validString(r->stringNo)) continue;
        const qint64 g = r->stringNo;
        const qreal L = stringY(c, g, s);
        if (v == 11 || v == 12) {
            const qreal y0 = g == 1 ? c + 31 * s : c - 65 * s;
            kit::drawAtlasCell(canvas, d.imageBiwaLarge, kit::atlas::biwa,
                               v == 11 ? kCellHataki : kCellKarabachi, 0,
                               QRectF(x, y0, 30 * s, 30 * s));
            continue;
        }
        if (v < 0 || v > 9) continue;  // 10 and anything else: nothing
        const qint64 t = r->technique;
        if (t < 0 || t > 12) continue;
        const TechniqueShape& shape = kTechniques[size_t(t)];
        const bool loses = joined && (t == 8 || t == 11);  // joined ユリ and スリ
        const kit::Paint& outlineOrFill = r->fingering != 0 ? fill : line;
        const Piece piece{canvas, x, L, c, s, g, line, fill};

        drawPosition(piece, *r, shape, loses, t == kShigete, outlineOrFill);
        drawStrokeMarks(piece, t, r->techniqueString, qMax(x0, joinFrom), event.length, marksTo);
        if (t != 8) {
            run.steps = 0;
        } else if (joined) {
            int delta = 0;
            if (prevFirst) {
                if (prevFirst->value != r->value)
                    delta = prevFirst->value > r->value ? 1 : -1;
                else if (prevFirst->press != r->press)
                    delta = prevFirst->press > r->press ? 1 : -1;
            }
            const qint64 next = run.steps + delta;
            canvas.drawOval(x - 2.4 * s, L + 8 * s * next, x + 2.4 * s, L + 8 * s * next + 4.8 * s,
                            fill);
            const qreal xp = joinStart(x);
            const qreal from = L + 8 * s * run.steps + 2.4 * s;
            QPainterPath p(QPointF(xp, from));
            p.cubicTo(xp + 2 * (x - xp) / 3, from, x, from, x, L + 8 * s * next + 2.4 * s);
            canvas.drawPath(p, line);
            run.steps = next;
        }
        drawRingMarks(piece, t, joined, joinStart(x), outlineOrFill);
    }
    run.hasPrevious = true;
    run.previousPosition = event.position;
    run.previousLength = event.length;
    const MelokuBiwa* first = kit::at(event.biwaList, 0);
    run.previousFirst = first ? std::optional<MelokuBiwa>(*first) : std::nullopt;
}
