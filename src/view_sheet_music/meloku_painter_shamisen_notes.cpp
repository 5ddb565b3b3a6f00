// The shamisen's Katei and Kensei-Aoyanagi note events, one glyph program
// each for the strip (time running right, 6 px a tick) and the pages (time
// running down a column, 28 and 18 px a tick): which glyphs and marks a piece
// gets, and in which order, is decided once; a row of measures per mode
// places them.

#include <QPainterPath>
#include <QScopeGuard>

#include "model/def/def_canvas.h"
#include "model/def/def_labels.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/beat_box_marks.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/meloku_painter_shamisen.h"

namespace {

const QColor kBlack(0xFF000000u);

// A spot from a piece's origin: along time and across it.
struct Offset {
    qreal along;
    qreal across;
};

// The label group of a piece; string 1 is written smaller.
struct KateiLabel {
    Offset at;
    int font;
};

// The Katei glyphs' measures in one mode. Where a comment says "squeezed",
// the along part shrinks with a short piece (shamisen::kateiSqueeze).
struct KateiRow {
    qreal stroke;
    qreal stackStep;        // each further note event at one tick moves this far across
    qreal lyricsPitchLift;  // a lyrics-pitch part's notes stand this far across
    Offset rest;            // a rest's circle or triangle, and its hold marks
    qreal restSize;         // squeezed for a short rest's triangle
    Offset slide;           // the slide picture, squeezed along
    qreal slideSize;
    Offset repeated;  // a repeated note's mark
    KateiLabel low;
    KateiLabel high;
    qreal labelSpacing;
    Offset sharp;  // from the label, squeezed along
    Offset dot1;   // octave dots, squeezed along
    Offset dot2;
    qreal dotSize;
    Offset mark;        // technique mark, squeezed along
    qreal hajikiAlong;  // hajiki's mark, squeezed along
    Offset finger;      // squeezed along
    int markFont;
    Offset hold;               // a sounding note's hold marks
    qreal holdLineFrom;        // lyrics-pitch hold line: its start along,
    qreal restHoldLine;        // across after a rest,
    qreal noteHoldLine;        // and after a note
    qreal bracketEnd;          // the tuplet bracket reaches past the outer pieces,
    qreal bracketTip;          // its ends stand from here across
    qreal bracketSpine;        // to its spine,
    qreal bracketGap;          // which leaves this gap each side of the middle
    qreal lyricsPitchBracket;  // a lyrics-pitch part's bracket moves across
    Offset count;              // the tuplet's count from the bracket's middle
    int countFont;
    bool bracketWithoutPieces;  // the strip brackets a tuplet that has no pieces
};

constexpr qreal kCentre = columns::lineWidth / 2.0;

// Strip: the lane line is the middle of the band, string pieces drawn
// upright, chords stacked upwards. Pages: the lane line is the column's
// left edge, chords side by side.
// clang-format off
constexpr KateiRow kKateiStrip{
    .stroke = 1, .stackStep = -30, .lyricsPitchLift = -30, .rest = {3.75, 4}, .restSize = 15,
    .slide = {2, 2}, .slideSize = 18, .repeated = {2, -5}, .low = {{2, -4}, 18},
    .high = {{4, -5}, 20}, .labelSpacing = -4, .sharp = {-5, -3}, .dot1 = {20, 8}, .dot2 = {15, 8},
    .dotSize = 4, .mark = {5, 15}, .hajikiAlong = 5, .finger = {5, -20}, .markFont = 15,
    .hold = {5, 2.5}, .holdLineFrom = 24, .restHoldLine = 19, .noteHoldLine = 15, .bracketEnd = 4,
    .bracketTip = -20, .bracketSpine = -24, .bracketGap = 6, .lyricsPitchBracket = 15,
    .count = {-3, -32}, .countFont = 12, .bracketWithoutPieces = true};
constexpr KateiRow kKateiPage{
    .stroke = 2, .stackStep = 74, .lyricsPitchLift = 0, .rest = {17.5, 48}, .restSize = 70,
    .slide = {12, 36}, .slideSize = 84, .repeated = {-8, 48}, .low = {{0, 40}, 72},
    .high = {{-8, 48}, 80}, .labelSpacing = -16, .sharp = {-20, -20}, .dot1 = {48, kCentre - 20},
    .dot2 = {48, kCentre}, .dotSize = 16, .mark = {8, -12}, .hajikiAlong = 20, .finger = {8, 132},
    .markFont = 60, .hold = {20, 50}, .holdLineFrom = 112, .restHoldLine = 118, .noteHoldLine = 210,
    .bracketEnd = 16, .bracketTip = 48, .bracketSpine = 32, .bracketGap = 24,
    .lyricsPitchBracket = 70, .count = {-36, 12}, .countFont = 48, .bracketWithoutPieces = false};
// clang-format on

// A triangle standing upright in the box whose top left is `at`, w wide and
// h tall on the canvas.
void uprightTriangle(kit::Canvas& c, QPointF at, qreal w, qreal h, const kit::Paint& paint) {
    QPainterPath t;
    t.moveTo(at.x() + w / 2, at.y());
    t.lineTo(at.x() + w, at.y() + h);
    t.lineTo(at.x(), at.y() + h);
    t.closeSubpath();
    c.drawPath(t, paint);
}

// The strip's hold mark with its top left at `at`: a circle with a dot for
// a full beat, a triangle narrowed by the squeeze with a dot for a half.
void drawStripHoldMark(kit::Canvas& c, bool half, QPointF at, qreal squeeze) {
    const qreal x = at.x();
    const qreal y = at.y();
    if (half) {
        uprightTriangle(c, at, 15 * squeeze, 15, kit::Paint::stroke(1, kBlack));
        c.drawOval(x + 30.0 / 7, y + 7.5, x + 30.0 / 7 + 6, y + 13.5, kit::Paint::filled(kBlack));
    } else {
        c.drawOval(x, y, x + 15, y + 15, kit::Paint::stroke(1, kBlack));
        c.drawOval(x + 3.75, y + 3.75, x + 11.25, y + 11.25, kit::Paint::filled(kBlack));
    }
}

}  // namespace

void MelokuPainterShamisen::drawKateiNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                          bool lyricsPitch, KateiState& state) {
    const bool down = printMode;
    const KateiRow& row = down ? kKateiPage : kKateiStrip;
    const qreal unit = down ? columns::tickHeight : Def::pxPerTick;
    // The anchor's coordinates along time and across it.
    const qreal along0 = down ? anchor.y() : anchor.x();
    const qreal across0 = down ? anchor.x() : anchor.y();
    const kit::LineAxes axes{down};
    const MelokuData& data = repository->getData();
    const qint64 p = e.position;
    const qint64 len = e.length;
    const qint64 n = e.count;
    // Several note events at one tick stack across.
    if (state.hasEvent && state.eventPosition == p)
        state.stack += row.stackStep;
    else
        state.stack = 0;
    state.hasEvent = true;
    state.eventPosition = p;
    if (n < 1) return;  // a count of 0 has no pieces to spread over
    const qreal line = across0 + ((lyricsPitch ? row.lyricsPitchLift : 0) + state.stack);
    const bool onBeat = p % 8 == 0;
    const qreal cq = shamisen::kateiSqueeze(len, n);
    const kit::Paint stroke = kit::Paint::stroke(row.stroke, kBlack);
    const kit::Paint fill = kit::Paint::filled(kBlack);
    auto cursive = [&](const QString& s, qreal along, qreal across, int font, qreal spacing) {
        kit::drawSqueezed(c, s, {kit::FontRegistry::yujiSyuku, font, spacing},
                          axes.at(along, across), cq, down);
    };
    // A box along x across on the canvas, its corner at (along, across).
    auto oval = [&](kit::Canvas& on, QPointF corner, qreal alongSize, qreal acrossSize,
                    const kit::Paint& paint) {
        const QPointF far = down ? corner + QPointF(acrossSize, alongSize)
                                 : corner + QPointF(alongSize, acrossSize);
        on.drawOval(corner.x(), corner.y(), far.x(), far.y(), paint);
    };
    auto triangle = [&](kit::Canvas& on, QPointF corner, qreal alongSize, qreal acrossSize) {
        if (down)
            uprightTriangle(on, corner, acrossSize, alongSize, stroke);
        else
            uprightTriangle(on, corner, alongSize, acrossSize, stroke);
    };
    // The tick of piece i.
    auto pieceTick = [&](qint64 i) { return qreal(p) + qreal(i) * qreal(len) / qreal(n); };
    // Where a mark `ticks` after piece i stands: a page column that cannot
    // hold it passes it to the top of the part's next column.
    auto spot = [&](qint64 i, qreal pieceAlong, qint64 ticks, Offset off,
                    QPointF& where) -> kit::Canvas* {
        if (down)
            return columns::spotOf(*this, pieceTick(i) + qreal(ticks), state.stack + off.across,
                                   off.along, where);
        where = axes.at(pieceAlong + off.along + unit * ticks, line + off.across);
        return &c;
    };
    // A lyrics-pitch part's hold line from piece i, `ticks` long, cut at the
    // columns' ends on the pages.
    auto holdLine = [&](qint64 i, qreal pieceAlong, qreal across, qint64 ticks) {
        if (down) {
            const qreal top = unit * pieceTick(i);
            columns::holdLine(*this, state.stack + across, top + row.holdLineFrom,
                              top + unit * qreal(ticks) - 1, printedEnd(), stroke);
        } else {
            const qreal y = line + across;
            c.drawLine(pieceAlong + row.holdLineFrom, y, pieceAlong + unit * ticks - 1, y, stroke);
        }
    };
    const QList<beatbox::HoldMark> holds =
        lyricsPitch ? QList<beatbox::HoldMark>() : beatbox::holdMarks(len, n, onBeat);
    const qint64 b = shamisen::pieceLength(len, n);

    const qint64 pieces = qMin<qint64>(n, e.shamisenList.size());
    for (qint64 i = 0; i < pieces; ++i) {
        const MelokuShamisen& r = e.shamisenList.at(i);
        const qreal a = along0 + unit * qreal(i) * qreal(len) / qreal(n);
        const qint64 v = r.value;
        if (v == -1) {
            const QPointF corner = axes.at(a + row.rest.along, line + row.rest.across);
            if (len > 7 && onBeat)
                oval(c, corner, row.restSize, row.restSize, stroke);
            else  // a short rest is squeezed along time
                triangle(c, corner, len > 7 ? row.restSize : row.restSize * cq, row.restSize);
            for (const beatbox::HoldMark& h : holds) {
                QPointF where;
                kit::Canvas* hc = spot(i, a, h.offset, row.rest, where);
                if (!hc) continue;
                if (h.half)
                    triangle(*hc, where, row.restSize, row.restSize);
                else
                    oval(*hc, where, row.restSize, row.restSize, stroke);
            }
            if (lyricsPitch && b > 4) holdLine(i, a, row.restHoldLine, b);
        } else {
            const shamisen::KateiGlyph glyph = shamisen::kateiGlyph(state.run, r);
            switch (glyph) {
                case shamisen::KateiGlyph::SlideDown:
                case shamisen::KateiGlyph::SlideUp: {
                    const bool slideDown = glyph == shamisen::KateiGlyph::SlideDown;
                    const MelokuImage& img = slideDown ? data.imageShamisenKateiSurisage
                                                       : data.imageShamisenKateiSuriage;
                    const qreal a0 = a + row.slide.along;
                    const qreal c0 = line + row.slide.across;
                    if (img && !img->isNull())
                        c.drawImageRect(img, QRectF(img->rect()),
                                        QRectF(axes.at(a0, c0), axes.at(a0 + row.slideSize * cq,
                                                                        c0 + row.slideSize)));
                    break;
                }
                case shamisen::KateiGlyph::Repeated:
                    cursive(shamisen::kateiTechniqueMark(r.technique), a + row.repeated.along,
                            line + row.repeated.across, row.high.font, 0);
                    break;
                case shamisen::KateiGlyph::Label: {
                    const KateiLabel& look = r.stringNo == 1 ? row.low : row.high;
                    const qreal la = a + look.at.along;
                    const qreal lc = line + look.at.across;
                    cursive(Def::scaleNameShamisenKatei(v, r.stringNo), la, lc, look.font,
                            row.labelSpacing);
                    const qint64 w = shamisen::kateiPosition(v);
                    if (shamisen::kateiSharp(w))
                        cursive(QStringLiteral("#"), la + row.sharp.along * cq,
                                lc + row.sharp.across, look.font, 0);
                    const int dots = shamisen::kateiOctaveDots(w);
                    if (dots >= 1)
                        oval(c, axes.at(a + row.dot1.along * cq, line + row.dot1.across),
                             row.dotSize, row.dotSize, fill);
                    if (dots >= 2)
                        oval(c, axes.at(a + row.dot2.along * cq, line + row.dot2.across),
                             row.dotSize, row.dotSize, fill);
                    const qreal markAlong = r.technique == 1 ? row.hajikiAlong : row.mark.along;
                    cursive(shamisen::kateiTechniqueMark(r.technique), a + markAlong * cq,
                            line + row.mark.across, row.markFont, 0);
                    break;
                }
            }
            cursive(shamisen::kateiFingerMark(r.fingering), a + row.finger.along * cq,
                    line + row.finger.across, row.markFont, 0);
            // Each hold mark stands by the tick it falls on.
            for (const beatbox::HoldMark& h : holds) {
                QPointF where;
                kit::Canvas* hc = spot(i, a, h.offset, row.hold, where);
                if (!hc) continue;
                if (down)
                    beatbox::drawPageHoldMark(*hc, h.half, where.x(), where.y(),
                                              h.half ? 70 * cq : 70);
                else
                    drawStripHoldMark(*hc, h.half, where, cq);
            }
            if (lyricsPitch && b > 4) holdLine(i, a, row.noteHoldLine, b);
        }
        state.run.took(r);
    }
    if (n < 2 || (pieces < 1 && !row.bracketWithoutPieces)) return;
    // The bracket's ends stand at whole px.
    const qint64 step = qint64(unit) * len;
    const qreal first = along0 + qreal(step / (n + 1)) - row.bracketEnd;
    const qreal last = along0 + qreal(step * n / (n + 1)) + row.bracketEnd;
    const qreal mid = (first + last) / 2;
    const qreal z = lyricsPitch ? row.lyricsPitchBracket : 0;
    const qreal tip = line + row.bracketTip + z;
    const qreal spine = line + row.bracketSpine + z;
    c.drawLine(axes.at(first, tip), axes.at(first, spine), stroke);
    c.drawLine(axes.at(last, tip), axes.at(last, spine), stroke);
    c.drawLine(axes.at(first, spine), axes.at(mid - row.bracketGap, spine), stroke);
    c.drawLine(axes.at(last, spine), axes.at(mid + row.bracketGap, spine), stroke);
    kit::drawSqueezed(c, QString::number(n), {kit::FontRegistry::murecho, row.countFont},
                      axes.at(mid + row.count.along, line + row.count.across), 1, down);
}

// ---------------------------------------------------------------------------
// Kensei-Aoyanagi: numbered notation, the strip at 6 px a tick, the pages at
// 18 px a tick down the middle of 500-px slots.

namespace {

// Paper a page keeps between a tuplet's pieces, and from the note's ends;
// a bar line is this thick from its tick down.
constexpr qreal kTupletPaper = 8;
constexpr qreal kBarBlock = 4.5;

// A text of a piece: from the piece's spot along time (a fixed part and one
// that the squeeze scales) and across; `squeezed` texts are narrowed along
// time by the squeeze.
struct KenseiText {
    qreal along;
    qreal alongSqueezed;
    qreal across;
    int font;
    bool squeezed;
};

struct KenseiRow {
    qreal stroke;
    // Aoyanagi's strings stand this far apart across (from string 2), the
    // whole set moved by stringLift.
    qreal stringStep;
    qreal stringLift;
    qint64 edgeString;
    qreal (*squeeze)(qint64 length, qint64 count, qint64 value);
    KenseiText rest;  // a rest's "0"
    KenseiText digit;
    KenseiText lowDot;
    KenseiText highDot1;
    KenseiText highDot2;
    bool dashText;    // dashes as "―" (strip) or as bars across the column (pages)
    KenseiText dash;  // the first dash; further ones dashStep further along
    qreal dashStep;
    qreal dashBar;  // a bar's width across and length along
    qreal dashBarLength;
    qreal dot1;  // length dots along from the piece
    qreal dot2;
    qreal dot28;  // the third dot of a 28-tick note
    qreal dotSize;
    qreal underline[3];    // underlines across
    qreal underlineReach;  // px along each side per tick of the piece
    qreal thirdReach;      // the third underline's half length
    KenseiText numeral;
    KenseiText finger;
    KenseiText fingerBesideNumeral;
    KenseiText technique;
    KenseiText sharp;
    KenseiText flat;
    // The tuplet bracket: past the outer pieces, tips and spine across from
    // its line, a gap each side of the middle, and the count.
    qreal bracketEnd;
    qreal bracketTip;
    qreal bracketSpine;
    qreal bracketGap;
    KenseiText count;
};

// clang-format off
constexpr KenseiRow kKenseiStrip{
    .stroke = 1, .stringStep = -24, .stringLift = -5, .edgeString = 0,
    .squeeze = shamisen::kenseiStripSqueeze, .rest = {-6.25, 0, -12.5, 25, false},
    .digit = {-6.25, 0, -12.5, 25, true}, .lowDot = {-11.25, 0, -12.5, 25, true},
    .highDot1 = {2.75, 0, -12.5, 25, true}, .highDot2 = {8.75, 0, -12.5, 25, true},
    .dashText = true, .dash = {-11.25, 0, -12.5, 25, false}, .dashStep = 48, .dashBar = 0,
    .dashBarLength = 0, .dot1 = 11.75, .dot2 = 19.75, .dot28 = 125.75, .dotSize = 3,
    .underline = {17, 20, 23}, .underlineReach = 2, .thirdReach = 2,
    .numeral = {-5.75, 0, 12.5, 15, false}, .finger = {-6, 0, 24, 12, false},
    .fingerBesideNumeral = {2, 0, 24, 12, false}, .technique = {-8.75, 0, -24.5, 15, false},
    .sharp = {-10.75, 0, -16.5, 15, false}, .flat = {-13.75, 0, -16.5, 15, false}, .bracketEnd = 4,
    .bracketTip = -22, .bracketSpine = -26, .bracketGap = 6, .count = {-3, 0, -36, 12, false}};
constexpr KenseiRow kKenseiPage{
    .stroke = 2, .stringStep = MelokuPainterShamisen::aoyanagiStringGap, .stringLift = 0,
    .edgeString = 3, .squeeze = shamisen::kenseiPageSqueeze, .rest = {-49.5, 0, -18.75, 75, false},
    .digit = {-12, -37.5, -18.75, 75, true}, .lowDot = {-12, -37.5, -33.75, 75, true},
    .highDot1 = {-12, -37.5, 8.25, 75, true}, .highDot2 = {-12, -37.5, 26.25, 75, true},
    .dashText = false, .dash = {-45, 0, 0, 0, false}, .dashStep = 144, .dashBar = 4.5,
    .dashBarLength = 75, .dot1 = 35.25, .dot2 = 59.25, .dot28 = 377.25, .dotSize = 9,
    .underline = {-36, -45, -54}, .underlineReach = Def::pxPerTick, .thirdReach = 6,
    .numeral = {-6, -22.5, 48.75, 45, true}, .finger = {0, 3, 24, 36, true},
    .fingerBesideNumeral = {0, 27, 24, 36, true}, .technique = {0, -22.5, 48.75, 45, true},
    .sharp = {-21, -22.5, -38.25, 45, true}, .flat = {-30, -22.5, -38.25, 45, true},
    .bracketEnd = 12, .bracketTip = -60, .bracketSpine = -72, .bracketGap = 18,
    .count = {-27, 0, -96, 36, false}};
// clang-format on

}  // namespace

void MelokuPainterShamisen::drawKenseiNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                           qreal stack, bool aoyanagi, bool kensei) {
    const qint64 L = e.length;
    const qint64 n = e.count;
    if (n < 1) return;
    const bool down = printMode;
    const KenseiRow& row = down ? kKenseiPage : kKenseiStrip;
    const qreal unit = down ? lineGeometry().pxPerTick : Def::pxPerTick;
    // The anchor along time, and the slot's middle line across it.
    const qreal along0 = down ? anchor.y() : anchor.x();
    const qreal across0 = down ? anchor.x() + size.width() / 2.0 : anchor.y();
    const kit::LineAxes axes{down};
    const MelokuData& data = repository->getData();
    const qint64 A = shamisen::spreadLength(L, n);
    const qint64 b = shamisen::pieceLength(L, n);
    const qint64 dashes = shamisen::kenseiDashes(L, n);
    const kit::Paint stroke = kit::Paint::stroke(row.stroke, kBlack);
    const kit::Paint fill = kit::Paint::filled(kBlack);
    const qint64 pieces = qMin<qint64>(n, e.shamisenList.size());
    // Across of a piece's line: Aoyanagi's on its string, the others on
    // the slot's line (chord notes moved by stack).
    auto lineOf = [&](qint64 stringNo) {
        return aoyanagi ? row.stringStep * qreal(stringNo - 2) + row.stringLift : stack;
    };
    // The bracket's line: the string nearest the bracket's side, no further
    // out than edgeString.
    qreal edge = row.stringStep * qreal(row.edgeString - 2);
    // A page sets a tuplet's pieces whole, scaled alike, inside the note's
    // stretch of the column: at full size and spread evenly their digits and
    // signs would run together.
    const bool alone = down && n >= 2;
    QList<kit::TupletPiece> fitted;
    for (qint64 k = 0; k < pieces; ++k) {
        const MelokuShamisen& r = e.shamisenList.at(k);
        const qreal a = along0 + qreal(qint64(unit) * (k + 1) * A) / qreal(n + 1);
        const qreal strings = row.stringStep * qreal(r.stringNo - 2);
        edge = qMin(edge, strings);
        const qreal line = across0 + lineOf(r.stringNo);
        // A page draws a tuplet's pieces each on its own first, to set them
        // in the note's stretch afterwards.
        kit::Canvas own(alone ? c.size() : QSize());
        kit::Canvas& pc = alone ? own : c;
        const auto setAside = qScopeGuard([&] {
            if (alone) fitted.append({own.take(), a, line});
        });
        auto text = [&](const QString& s, const KenseiText& t, qreal squeeze) {
            kit::drawSqueezed(pc, s, {kit::FontRegistry::murecho, t.font},
                              axes.at(a + t.along + t.alongSqueezed * squeeze, line + t.across),
                              t.squeezed ? squeeze : 1, down);
        };
        if (r.value == -1) {
            text(QStringLiteral("0"), row.rest, 1);
            continue;
        }
        const qint64 p = shamisen::pitchSum(data, channel, e.position, r);
        if (p < 0) continue;
        const qreal s = alone ? 1 : row.squeeze(L, n, r.value);
        const shamisen::Degree degree = shamisen::degreeOf(p);
        text(degree.digit, row.digit, s);
        if (degree.lowDot) text(QStringLiteral("・"), row.lowDot, s);
        if (degree.highDots >= 1) text(QStringLiteral("・"), row.highDot1, s);
        if (degree.highDots >= 2) text(QStringLiteral("・"), row.highDot2, s);
        // Length marks stand by the tick they fall on: on a page, what the
        // column cannot hold continues at the top of the part's next column.
        auto mark = [&](qreal along, qreal alongSize, qreal acrossSize) {
            if (!down) {
                pc.drawOval(a + along, line, a + along + alongSize, line + acrossSize, fill);
                return;
            }
            const qreal tick = qreal(e.position) + qreal((k + 1) * A) / qreal(n + 1);
            QPointF where;
            if (kit::Canvas* mc =
                    columns::spotOf(*this, tick + along / unit, line - anchor.x(), 0, where, unit))
                mc->drawOval(where.x(), where.y(), where.x() + acrossSize, where.y() + alongSize,
                             fill);
        };
        for (qint64 j = 1; j <= dashes; ++j) {
            if (row.dashText)
                kit::drawSqueezed(
                    pc, QStringLiteral("―"), {kit::FontRegistry::murecho, row.dash.font},
                    axes.at(a + row.dash.along + row.dashStep * qreal(j), line + row.dash.across),
                    1, down);
            else
                mark(row.dash.along + row.dashStep * qreal(j), row.dashBarLength, row.dashBar);
        }
        if (kit::cipherLengthDots(L) >= 1) mark(row.dot1, row.dotSize, row.dotSize);
        if (kit::cipherLengthDots(L) >= 2) mark(row.dot2, row.dotSize, row.dotSize);
        if (L == 28) mark(row.dot28, row.dotSize, row.dotSize);
        const int underlines = shamisen::kenseiUnderlines(b);
        const qreal reach = row.underlineReach * qreal(b);
        for (int u = 0; u < underlines; ++u) {
            const qreal across = line + row.underline[u];
            const qreal half = u < 2 ? reach : row.thirdReach;
            pc.drawLine(axes.at(a - half, across), axes.at(a + half, across), stroke);
        }
        const QString numeral =
            kensei && r.stringShow == 1 ? shamisen::kenseiStringNumeral(r.stringNo) : QString();
        text(numeral, row.numeral, s);
        text(shamisen::kenseiFingerMark(r.fingering),
             numeral.isEmpty() ? row.finger : row.fingerBesideNumeral, s);
        text(shamisen::kenseiTechniqueMark(r.technique), row.technique, s);
        text(degree.sign, degree.flat ? row.flat : row.sharp, s);
    }
    kit::TupletSet set;
    if (alone) {
        const kit::Canvas* page = pageCanvas(realPos(e.position).page);
        // The bar lines across the column in the note's stretch.
        const QList<qint64> bars = kit::TimeGrid(data.beatList, e.position + L + 1)
                                       .window(e.position, e.position + L + 1)
                                       .barStarts();
        set = kit::setTupletPieces(
            c, fitted,
            kit::roomsClearOf(
                kit::tupletRooms(e.position, e.position + L, bars, along0, unit, kBarBlock),
                columns::signStretches(*this, e.position)),
            {kit::LineAxes{true}, std::nullopt, kTupletPaper, kit::TupletFit().least,
             page ? &page->recording() : nullptr});
    }
    if (n < 2 || pieces < 1) return;
    // The bracket stands on the side of the notes, at the outermost string
    // there in Aoyanagi. Its ends stand at whole px.
    const qreal level = across0 + (aoyanagi ? edge : stack);
    // On a page it spans the pieces as they were set.
    const qint64 step = qint64(unit) * L;
    const bool fittedSpan = set.ink.from <= set.ink.to;
    const qreal first = fittedSpan ? set.ink.from - kit::kBracketBeyondInk
                                   : along0 + qreal(step / (n + 1)) - row.bracketEnd;
    const qreal last =
        fittedSpan ? set.ink.to : along0 + qreal(step * n / (n + 1)) + row.bracketEnd;
    const qreal middle = (first + last) / 2;
    const qreal tip = level + row.bracketTip;
    const qreal spine = level + row.bracketSpine;
    c.drawLine(axes.at(first, tip), axes.at(first, spine), stroke);
    c.drawLine(axes.at(last, tip), axes.at(last, spine), stroke);
    c.drawLine(axes.at(first, spine), axes.at(middle - row.bracketGap, spine), stroke);
    c.drawLine(axes.at(last, spine), axes.at(middle + row.bracketGap, spine), stroke);
    kit::drawSqueezed(c, QString::number(n), {kit::FontRegistry::murecho, row.count.font},
                      axes.at(middle + row.count.along, level + row.count.across), 1, down);
}
