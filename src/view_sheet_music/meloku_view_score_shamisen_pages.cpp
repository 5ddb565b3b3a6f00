// The shamisen painter's pages: where the Katei run of pieces starts afresh
// (the column layout the koto and shakuhachi share), the Kensei-Aoyanagi
// notes (numbered notation, 18 px a tick, in 500-px slots) and line picture.
// The shared pipeline cuts the line picture into columns and walks the events.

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
