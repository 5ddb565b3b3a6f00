// The shamisen painter's notes down the columns of its pages: Katei
// (brush-font labels in beat boxes, 28 px a tick, in the column layout the
// koto and shakuhachi share) and Kensei-Aoyanagi (numbered notation, 18 px
// a tick, in 500-px slots), and the Kensei-Aoyanagi line picture. The shared
// pipeline cuts the line picture into columns and walks the events.

#include <QPainterPath>
#include <algorithm>

#include "model/def_canvas.h"
#include "model/def_instrument.h"
#include "model/def_labels.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/beat_box_marks.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/meloku_view_score_shamisen.h"

namespace {

const kit::Paint kStroke = kit::Paint::stroke(2.0);
const kit::Paint kFill = kit::Paint::filled();

// ---- Katei ----

constexpr qreal kKateiTick = columns::tickHeight;
// Chord notes at one tick step this far right, one column of labels each.
constexpr qreal kKateiStackStep = 74;
// Across the column, from the column's (stacked) left edge e.
constexpr qreal kCentre = columns::lineWidth / 2.0;

// Where the label group of a piece lies: string 1 is written smaller.
struct KateiLabel {
    qreal dx;  // left from e
    qreal dy;  // top from the piece's y
    int font;
};
constexpr KateiLabel kKateiLabelHigh{48, -8, 80};
constexpr KateiLabel kKateiLabelLow{40, 0, 72};
constexpr qreal kKateiLabelSpacing = -16;
// Technique marks left of the label: hajiki sits lower than uchi and sukui.
constexpr qreal kKateiMarkDx = -12;
constexpr qreal kKateiHajikiDy = 20;
constexpr qreal kKateiMarkDy = 8;
constexpr int kKateiMarkFont = 60;
constexpr qreal kKateiFingerDx = 132;
// A lyrics-pitch part holds its notes with a line instead of hold marks.
constexpr qreal kKateiHoldNote = 210;
constexpr qreal kKateiHoldRest = 118;
constexpr qreal kKateiLyricsPitchBracket = 70;

// ---- Kensei-Aoyanagi ----

constexpr qreal kKenseiTick = 18;
constexpr qreal kStringGap = MelokuPainterShamisen::aoyanagiStringGap;
constexpr int kDigitFont = 75;

// Pieces of a tuplet closer than this many ticks are written at half
// height, like short notes, so that their digits do not run into each other.
constexpr qint64 kKenseiTupletRoom = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Katei pages

QSet<const MelokuScore*> MelokuPainterShamisen::kateiRunStarts() const {
    // A repeated note or a slide always refers to a piece the reader sees
    // above it: every event of any part that opens a column or stands on a
    // bar line clears the run before the part's next note.
    QSet<const MelokuScore*> starts;
    if (!repository) return starts;
    int previousLine = -2;
    bool fresh = false;
    for (const auto& ptr : repository->getData().scoreList) {
        if (!ptr) continue;
        const MelokuLinePoint at = realPos(ptr->position);
        if (at.line < 0 || at.page >= pages.count()) continue;
        if (at.line != previousLine ||
            std::binary_search(bars_.begin(), bars_.end(), ptr->position))
            fresh = true;
        previousLine = at.line;
        if (ptr->kind != MelokuScore::kindNote || ptr->ch != channel) continue;
        if (fresh) starts.insert(ptr.get());
        fresh = false;
    }
    return starts;
}

void MelokuPainterShamisen::drawKateiPageNote(kit::Canvas& c, const MelokuScore& ev, qreal X,
                                              qreal y0, bool lyricsPitch, KateiState& state) {
    const MelokuData& data = repository->getData();
    const qint64 p = ev.position;
    const qint64 len = ev.length;
    const qint64 n = ev.count;
    // Several note events at one tick stand side by side.
    if (state.hasEvent && state.eventPosition == p)
        state.stack += kKateiStackStep;
    else
        state.stack = 0;
    state.hasEvent = true;
    state.eventPosition = p;
    if (n < 1) return;  // a count of 0 has no pieces to spread over
    const qreal e = X + state.stack;
    const qreal I = e + kCentre;
    const bool onBeat = p % 8 == 0;
    const qreal cq = shamisen::kateiSqueeze(len, n);
    auto cursive = [&](const QString& s, qreal left, qreal top, int font, qreal spacing) {
        styledCursive(s, c, QPointF(left, top), font, spacing, cq);
    };
    auto triangle = [&](kit::Canvas& on, qreal left, qreal top, qreal height) {
        QPainterPath t;
        t.moveTo(left + 35, top);
        t.lineTo(left + 70, top + height);
        t.lineTo(left, top + height);
        t.closeSubpath();
        on.drawPath(t, kStroke);
    };
    // The tick of piece i, and a hold line from `from` px below it to its
    // `ticks`-th tick, cut at the columns' ends.
    auto pieceTick = [&](qint64 i) { return qreal(p) + qreal(i) * qreal(len) / qreal(n); };
    auto holdLine = [&](qint64 i, qreal dx, qreal from, qint64 ticks) {
        const qreal top = kKateiTick * pieceTick(i);
        columns::holdLine(*this, dx, top + from, top + kKateiTick * qreal(ticks) - 1, printedEnd(),
                          kStroke);
    };
    const QList<beatbox::HoldMark> holds =
        lyricsPitch ? QList<beatbox::HoldMark>() : beatbox::holdMarks(len, n, onBeat);
    const qint64 b = shamisen::pieceLength(len, n);

    const qint64 pieces = qMin<qint64>(n, ev.shamisenList.size());
    for (qint64 i = 0; i < pieces; ++i) {
        const MelokuShamisen& r = ev.shamisenList.at(i);
        const qreal y = y0 + kKateiTick * qreal(i) * qreal(len) / qreal(n);
        const qint64 v = r.value;
        if (v == -1) {
            const qreal left = e + 48;
            if (len > 7 && onBeat)
                c.drawOval(left, y + 17.5, left + 70, y + 87.5, kStroke);
            else  // a short rest is squeezed along the column
                triangle(c, left, y + 17.5, len > 7 ? 70 : 70 * cq);
            for (const beatbox::HoldMark& h : holds) {
                QPointF at;
                kit::Canvas* hc = columns::spotOf(*this, pieceTick(i) + qreal(h.offset),
                                                  state.stack + 48, 17.5, at);
                if (!hc) continue;
                if (h.half)
                    triangle(*hc, at.x(), at.y(), 70);
                else
                    hc->drawOval(at.x(), at.y(), at.x() + 70, at.y() + 70, kStroke);
            }
            if (lyricsPitch && b > 4) holdLine(i, state.stack + kKateiHoldRest, 112, b);
        } else {
            const shamisen::KateiGlyph glyph = shamisen::kateiGlyph(state.run, r);
            switch (glyph) {
                case shamisen::KateiGlyph::SlideDown:
                case shamisen::KateiGlyph::SlideUp: {
                    const bool down = glyph == shamisen::KateiGlyph::SlideDown;
                    const MelokuImage& img =
                        down ? data.imageShamisenKateiSurisage : data.imageShamisenKateiSuriage;
                    if (img && !img->isNull())
                        c.drawImageRect(
                            img, QRectF(img->rect()),
                            QRectF(QPointF(e + 36, y + 12), QPointF(e + 120, y + 12 + 84 * cq)));
                    break;
                }
                case shamisen::KateiGlyph::Repeated:
                    cursive(shamisen::kateiTechniqueMark(r.technique), e + kKateiLabelHigh.dx,
                            y + kKateiLabelHigh.dy, kKateiLabelHigh.font, 0);
                    break;
                case shamisen::KateiGlyph::Label: {
                    const KateiLabel& look = r.stringNo == 1 ? kKateiLabelLow : kKateiLabelHigh;
                    const qreal left = e + look.dx;
                    const qreal top = y + look.dy;
                    cursive(Def::scaleNameShamisenKatei(v, r.stringNo), left, top, look.font,
                            kKateiLabelSpacing);
                    const qint64 w = shamisen::kateiPosition(v);
                    if (shamisen::kateiSharp(w))
                        cursive(QStringLiteral("#"), left - 20, top - 20 * cq, look.font, 0);
                    const int dots = shamisen::kateiOctaveDots(w);
                    const qreal dotTop = y + 48 * cq;
                    if (dots >= 1) c.drawOval(I - 20, dotTop, I - 4, dotTop + 16, kFill);
                    if (dots >= 2) c.drawOval(I, dotTop, I + 16, dotTop + 16, kFill);
                    const qreal markDy = r.technique == 1 ? kKateiHajikiDy : kKateiMarkDy;
                    cursive(shamisen::kateiTechniqueMark(r.technique), e + kKateiMarkDx,
                            y + markDy * cq, kKateiMarkFont, 0);
                    break;
                }
            }
            cursive(shamisen::kateiFingerMark(r.fingering), e + kKateiFingerDx,
                    y + kKateiMarkDy * cq, kKateiMarkFont, 0);
            // Each hold mark stands by the tick it falls on: what the column
            // cannot hold continues at the top of the part's next column.
            for (const beatbox::HoldMark& h : holds) {
                QPointF at;
                if (kit::Canvas* hc = columns::spotOf(*this, pieceTick(i) + qreal(h.offset),
                                                      state.stack + 50, 20, at))
                    beatbox::drawPageHoldMark(*hc, h.half, at.x(), at.y(), h.half ? 70 * cq : 70);
            }
            if (lyricsPitch && b > 4) holdLine(i, state.stack + kKateiHoldNote, 112, b);
        }
        state.run.took(r);
    }
    if (n < 2 || pieces < 1) return;
    const qint64 step = qint64(kKateiTick) * len;
    const qreal top = y0 + qreal(step / (n + 1)) - 16;
    const qreal bottom = y0 + qreal(step * n / (n + 1)) + 16;
    const qreal mid = (top + bottom) / 2;
    const qreal z = lyricsPitch ? kKateiLyricsPitchBracket : 0;
    const qreal x1 = e + 48 + z;
    const qreal x2 = e + 32 + z;
    c.drawLine(x1, top, x2, top, kStroke);
    c.drawLine(x1, bottom, x2, bottom, kStroke);
    c.drawLine(x2, top, x2, mid - 24, kStroke);
    c.drawLine(x2, bottom, x2, mid + 24, kStroke);
    styledText(QString::number(n), c, QPointF(e + 12, mid - 36), 48);
}

// ---------------------------------------------------------------------------
// Kensei-Aoyanagi pages

void MelokuPainterShamisen::drawKenseiLine(kit::Canvas& line) const {
    // Bars, Aoyanagi's string lines and the repeat signs about the centre line.
    const MelokuData& data = repository->getData();
    const qreal px = kKenseiTick;
    const qreal X = size.width() / 2.0;
    line.fillReplace(Qt::white);
    for (const qint64 t : bars_) line.drawRect(X - 72, px * t, X + 72, px * t + 4.5, kFill);
    if (aoyanagi())
        for (const qreal x : {X - kStringGap, X, X + kStringGap})
            line.drawLine(x, 0, x, px * printedEnd(), kStroke);
    for (const auto& r : data.repeatList) {
        if (!r) continue;
        const qreal s = px * r->position;
        const qreal e = px * (r->position + r->length);
        line.drawLine(X - 72, s + 18, X + 72, s + 18, kStroke);
        line.drawRect(X - 72, s, X + 72, s + 9, kFill);
        line.drawOval(X - 15, s + 30, X - 9, s + 36, kFill);
        line.drawOval(X + 9, s + 30, X + 15, s + 36, kFill);
        line.drawLine(X - 72, e - 18, X + 72, e - 18, kStroke);
        line.drawRect(X - 72, e - 9, X + 72, e, kFill);
        line.drawOval(X - 15, e - 30, X - 9, e - 24, kFill);
        line.drawOval(X + 9, e - 30, X + 15, e - 24, kFill);
    }
}

void MelokuPainterShamisen::drawKenseiPageNote(kit::Canvas& c, const MelokuScore& ev, qreal left,
                                               qreal y0, qreal shift, bool aoyanagi, bool kensei) {
    const qint64 L = ev.length;
    const qint64 n = ev.count;
    if (n < 1) return;
    const MelokuData& data = repository->getData();
    const qreal X = left + size.width() / 2.0;
    const qint64 A = shamisen::spreadLength(L, n);
    const qint64 b = shamisen::pieceLength(L, n);
    const qint64 dashes = shamisen::kenseiDashes(L, n);
    // Short notes, and tuplet pieces standing close, are squeezed to half height.
    const bool close = n >= 2 && L < kKenseiTupletRoom * (n + 1);
    const qreal V = L > 3 && !close ? 1 : 0.5;
    auto text = [&](const QString& s, qreal dx, qreal top, int font, qreal scale) {
        styledText(s, c, QPointF(X + dx, top), font, QColor(0xFF000000u), 0, scale);
    };
    const qint64 pieces = qMin<qint64>(n, ev.shamisenList.size());
    qint64 lowest = 3;  // the lowest string of the pieces (Aoyanagi brackets)
    for (qint64 k = 0; k < pieces; ++k) {
        const MelokuShamisen& r = ev.shamisenList.at(k);
        const qreal y = y0 + qreal(qint64(kKenseiTick) * (k + 1) * A) / qreal(n + 1);
        const qreal e = aoyanagi ? kStringGap * qreal(r.stringNo - 2) : shift;
        lowest = qMin(lowest, r.stringNo);
        const qreal W = X + e;
        if (r.value == -1) {
            text(QStringLiteral("0"), e - 18.75, y - 49.5, kDigitFont, 1);
            continue;
        }
        const qint64 p = shamisen::pitchSum(data, channel, ev.position, r);
        if (p < 0) continue;
        const shamisen::Degree degree = shamisen::degreeOf(p);
        const qreal top = y - 12 - 37.5 * V;
        text(degree.digit, e - 18.75, top, kDigitFont, V);
        if (degree.lowDot) text(QStringLiteral("・"), e - 33.75, top, kDigitFont, V);
        if (degree.highDots >= 1) text(QStringLiteral("・"), e + 8.25, top, kDigitFont, V);
        if (degree.highDots >= 2) text(QStringLiteral("・"), e + 26.25, top, kDigitFont, V);
        // Length marks stand by the tick they fall on: what the column cannot
        // hold continues at the top of the part's next column.
        const qreal tick = qreal(ev.position) + qreal((k + 1) * A) / qreal(n + 1);
        auto mark = [&](qreal below, qreal w, qreal h) {
            QPointF at;
            kit::Canvas* mc =
                columns::spotOf(*this, tick + below / kKenseiTick, W - left, 0, at, kKenseiTick);
            if (mc) mc->drawOval(at.x(), at.y(), at.x() + w, at.y() + h, kFill);
        };
        for (qint64 m = 1; m <= dashes; ++m) mark(-45 + 144.0 * qreal(m), 4.5, 75);
        if (kit::cipherLengthDots(L) >= 1) mark(35.25, 9, 9);
        if (kit::cipherLengthDots(L) >= 2) mark(59.25, 9, 9);
        if (L == 28) mark(377.25, 9, 9);
        const int underlines = shamisen::kenseiUnderlines(b);
        const qreal reach = Def::pxPerTick * qreal(b);
        if (underlines >= 1) c.drawLine(W - 36, y - reach, W - 36, y + reach, kStroke);
        if (underlines >= 2) c.drawLine(W - 45, y - reach, W - 45, y + reach, kStroke);
        if (underlines >= 3) c.drawLine(W - 54, y - 6, W - 54, y + 6, kStroke);
        const QString numeral =
            kensei && r.stringShow == 1 ? shamisen::kenseiStringNumeral(r.stringNo) : QString();
        text(numeral, e + 48.75, y - 6 - 22.5 * V, 45, V);
        text(shamisen::kenseiFingerMark(r.fingering), e + 24,
             numeral.isEmpty() ? y + 3 * V : y + 27 * V, 36, V);
        text(shamisen::kenseiTechniqueMark(r.technique), e + 48.75, y - 22.5 * V, 45, V);
        text(degree.sign, e - 38.25, degree.flat ? y - 30 - 22.5 * V : y - 21 - 22.5 * V, 45, V);
    }
    if (n < 2 || pieces < 1) return;
    // The bracket stands left of the notes: of the one line in Kensei, of
    // the lowest string used in Aoyanagi.
    const qreal e = aoyanagi ? kStringGap * qreal(lowest - 2) : shift;
    const qint64 step = qint64(kKenseiTick) * L;
    const qreal O = y0 + qreal(step / (n + 1)) - 12;
    const qreal P = y0 + qreal(step * n / (n + 1)) + 12;
    const qreal M = (O + P) / 2;
    const qreal Q = X + e - 72;
    c.drawLine(X + e - 60, O, Q, O, kStroke);
    c.drawLine(X + e - 60, P, Q, P, kStroke);
    c.drawLine(Q, O, Q, M - 18, kStroke);
    c.drawLine(Q, P, Q, M + 18, kStroke);
    text(QString::number(n), e - 96, M - 27, 36, 1);
}
