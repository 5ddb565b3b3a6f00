// The shamisen painter's column pages: Katei (brush-font labels in beat
// boxes, 28 px a tick, columns of up to 128 ticks in the layout the koto and
// shakuhachi share) and Kensei-Aoyanagi (numbered notation, 18 px a tick,
// columns of up to 192 ticks in 500-px slots). Both cut one line picture
// into columns through the shared column layout and then draw the notes and
// texts of each event on the page of its column.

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

constexpr columns::Geometry kKenseiColumns{500, 18, 192, columns::titleBlock};
constexpr qreal kKenseiTick = 18;
constexpr qreal kKenseiChordStep = 63;
constexpr qreal kStringGap = 72;  // Aoyanagi string lines, string 1 on the left
constexpr int kDigitFont = 75;

// Texts beside a column, from its centre line. Aoyanagi's outer string
// lines stand 72 px out, where Kensei writes its changes of tempo, time and
// tuning: there every text beside the column moves 60 px further out.
struct KenseiLook {
    qreal lyric;    // left of lyric line 0
    qreal comment;  // left of a comment
    qreal tempo;    // left of a tempo or tuning change
    qreal beat;     // left of a time-signature change
};
constexpr KenseiLook kKenseiLook{120, -108, 60, 90};
// An Aoyanagi comment stands in its own column, right of the lyric band.
constexpr KenseiLook kAoyanagiLook{180, 312, 120, 150};
// Pieces of a tuplet closer than this many ticks are written at half
// height, like short notes, so that their digits do not run into each other.
constexpr qint64 kKenseiTupletRoom = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Katei pages

void MelokuPainterShamisen::createPictureKatei(QSize size) {
    this->size = size;
    if (!repository) return;
    const MelokuData& data = repository->getData();
    const QList<qint64> bars = columns::layOutColumns(*this, data, columns::BeatLines::Drawn);
    printedEnd_ = bars.isEmpty() ? 0 : bars.constLast();

    // Tuning changes after the start; the title block names the first.
    for (const auto& t : data.tuningList) {
        if (!t || t->ch != channel || t->position == 0) continue;
        const columns::Place at = columns::placeOf(*this, t->position);
        if (!at.found || at.page >= pages.count()) continue;
        QString name = Def::tuningNameShamisen(t->tuning, t->key);
        name.remove(QLatin1Char('-'));
        // Whole in the column that holds its tick, never into the footer.
        const qreal y = columns::labelTop(*this, t->position, at.y,
                                          kit::verticalTextLength(name, 40), printedEnd_);
        textDrawVertical(name, pages.canvas(at.page), QPointF(at.x + 80, y), 40);
    }
    if (isFirstPart()) columns::drawChangeLabels(*this, data, bars);
    drawKateiPageEvents(bars);
    pageCount = pages.count();
}

void MelokuPainterShamisen::drawKateiPageEvents(const QList<qint64>& bars) {
    const MelokuData& data = repository->getData();
    const bool firstPart = isFirstPart();
    const auto* part = kit::at(data.chList, channel);
    const bool lyricsPitch =
        part && *part && Def::isKind((*part)->inst, Def::InstKind::LyricsPitch);
    KateiState state;
    int previousLine = -2;
    for (const auto& ptr : data.scoreList) {
        if (!ptr) continue;
        const MelokuScore& ev = *ptr;
        const MelokuLinePoint at = realPos(ev.position);
        if (at.line < 0 || at.page >= pages.count()) continue;
        // A column and a bar line start the run of pieces afresh: a repeated
        // note or a slide always refers to a piece the reader sees above it.
        if (at.line != previousLine || std::binary_search(bars.begin(), bars.end(), ev.position))
            state.run.clear();
        previousLine = at.line;
        kit::Canvas& canvas = pages.canvas(at.page);
        const qreal X = at.y;
        const qreal y0 = kKateiTick * at.x;
        switch (ev.kind) {
            case MelokuScore::kindLyric:
                if (firstPart && ev.ch >= 0 && ev.ch <= 2 && !ev.kashiList.isEmpty())
                    kit::textDrawVerticalPage(
                        ev.kashiList.first().text, canvas,
                        QPointF(X + columns::lyricAcross + columns::lyricPitch * qreal(ev.ch), y0),
                        columns::lyricFont);
                break;
            case MelokuScore::kindComment:
                if (ev.ch == channel && !ev.commentList.isEmpty())
                    textDrawVertical(ev.commentList.first().text, canvas, QPointF(X - kCentre, y0),
                                     52);
                break;
            case MelokuScore::kindTie:
                if (ev.ch == channel) {
                    const qint64 h = qint64(kKateiTick) * ev.length;
                    QPainterPath tie(QPointF(X + 200, y0));
                    tie.cubicTo(X + 240, y0 + h / 4, X + 240, y0 + (3 * h) / 4, X + 200, y0 + h);
                    canvas.drawPath(tie, kStroke);
                }
                break;
            case MelokuScore::kindNote:
                if (ev.ch == channel) drawKateiPageNote(canvas, ev, X, y0, lyricsPitch, state);
                break;
            default:
                break;
        }
    }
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
        styledCursive(s, c, QPointF(left - kCentre, top), font, spacing, cq);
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
    const qint64 printedEnd = printedEnd_;
    auto pieceTick = [&](qint64 i) { return qreal(p) + qreal(i) * qreal(len) / qreal(n); };
    auto holdLine = [&](qint64 i, qreal dx, qreal from, qint64 ticks) {
        const qreal top = kKateiTick * pieceTick(i);
        columns::holdLine(*this, dx, top + from, top + kKateiTick * qreal(ticks) - 1, printedEnd,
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
    styledText(QString::number(n), c, QPointF(e + 12 - kCentre, mid - 36), 48);
}

// ---------------------------------------------------------------------------
// Kensei-Aoyanagi pages

void MelokuPainterShamisen::createPictureKenseiAoyanagi(QSize size) {
    this->size = size;
    if (!repository) return;
    const MelokuData& data = repository->getData();
    const qint64 partStyle = rawStyle();
    const bool aoyanagi = partStyle == 3;
    const qint64 last = repository->getScoreLastPos();
    const qint64 printed = columns::printedLength(data, last);
    const QList<qint64> bars = columns::barList(data, printed);
    printedEnd_ = printed;
    const qreal px = kKenseiTick;
    const qreal X = size.width() / 2.0;  // the centre line within a slot
    const KenseiLook& look = aoyanagi ? kAoyanagiLook : kKenseiLook;

    // The line picture: bars, Aoyanagi's string lines and the repeat signs.
    const qint64 ticks = qMax(last + 256, printed + 1);
    kit::Canvas line(QSize(kKenseiColumns.slotWidth, int(qMin<qint64>(px * ticks + 1, 1 << 30))));
    line.fillReplace(Qt::white);
    for (const qint64 t : bars) line.drawRect(X - 72, px * t, X + 72, px * t + 4.5, kFill);
    if (aoyanagi)
        for (const qreal x : {X - kStringGap, X, X + kStringGap})
            line.drawLine(x, 0, x, px * printed, kStroke);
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
    const kit::SlotWalker walker =
        columns::placeColumns(*this, line.recording(), bars, kKenseiColumns);
    columns::reserveSong(*this, walker, data);

    // Texts beside the columns, on the page of their tick's column.
    auto label = [&](qint64 tick, qreal dx, const QString& text) {
        const columns::Place at = columns::placeOf(*this, tick, kKenseiColumns.tickHeight);
        if (!at.found || at.page >= pages.count()) return;
        textDrawVertical(text, pages.canvas(at.page), QPointF(at.x + dx, at.y), 45);
    };
    if (isFirstPart()) {
        if (data.setting.printBeat) {
            const auto sections = kit::TimeGrid(data.beatList, printed).sections();
            for (qsizetype i = 1; i < sections.size() && i < data.beatList.size(); ++i) {
                const auto& beat = data.beatList.at(i);
                if (!beat || beat->signature.size() < 2) continue;
                label(sections.at(i).start, look.beat,
                      QString::number(beat->signature.at(0)) + QStringLiteral("／") +
                          QString::number(beat->signature.at(1)));
            }
        }
        if (data.setting.printTempo)
            for (const auto& t : data.tempoList)
                if (t)
                    label(t->position, look.tempo, QStringLiteral("♩＝") + QString::number(t->bpm));
    }
    for (const auto& t : data.tuningList)
        if (t && t->ch == channel && t->position != 0)
            label(t->position, look.tempo, Def::tuningNameShamisen(t->tuning, t->key));

    drawKenseiPageEvents(aoyanagi, partStyle == 2);
    pageCount = pages.count();
}

void MelokuPainterShamisen::drawKenseiPageEvents(bool aoyanagi, bool kensei) {
    const MelokuData& data = repository->getData();
    const bool firstPart = isFirstPart();
    const KenseiLook& look = aoyanagi ? kAoyanagiLook : kKenseiLook;
    const qreal half = size.width() / 2.0;
    bool havePrevious = false;
    qint64 previousPosition = 0;
    qreal previousShift = 0;
    for (const auto& ptr : data.scoreList) {
        if (!ptr) continue;
        const MelokuScore& ev = *ptr;
        if (ev.kind != MelokuScore::kindLyric && ev.ch != channel) continue;
        const MelokuLinePoint at = realPos(ev.position);
        if (at.line < 0 || at.page >= pages.count()) continue;
        kit::Canvas& canvas = pages.canvas(at.page);
        const qreal left = at.y;  // the slot's left edge; text offsets are from here
        const qreal X = left + half;
        const qreal y0 = kKenseiTick * at.x;
        switch (ev.kind) {
            case MelokuScore::kindLyric:
                if (firstPart && ev.ch >= 0 && ev.ch <= 2 && !ev.kashiList.isEmpty())
                    textDrawVertical(ev.kashiList.first().text, canvas,
                                     QPointF(left + look.lyric + 36 * ev.ch, y0), 39);
                break;
            case MelokuScore::kindComment:
                if (!ev.commentList.isEmpty())
                    textDrawVertical(ev.commentList.first().text, canvas,
                                     QPointF(left + look.comment, y0), 39);
                break;
            case MelokuScore::kindTie: {
                const qint64 d = qint64(kKenseiTick) * ev.length;
                const qreal y1 = y0 + qreal(d);
                // Kensei ties stand right of the one line; Aoyanagi ties run
                // from the start string's line to the end string's.
                qreal xs = X + 90;
                qreal xe = X + 90;
                if (aoyanagi) {
                    if (ev.tieList.isEmpty()) break;
                    xs = X + kStringGap * qreal(ev.tieList.first().startString - 2) + 36;
                    xe = X + kStringGap * qreal(ev.tieList.first().endString - 2) + 36;
                }
                QPainterPath tie(QPointF(xs, y0));
                tie.cubicTo(xs + 30, y0 + qreal(d / 4), xe + 30, y0 + qreal(3 * d / 4), xe, y1);
                canvas.drawPath(tie, kStroke);
                break;
            }
            case MelokuScore::kindNote: {
                const qreal shift = !aoyanagi && havePrevious && previousPosition == ev.position
                                        ? previousShift + kKenseiChordStep
                                        : 0;
                havePrevious = true;
                previousPosition = ev.position;
                previousShift = shift;
                drawKenseiPageNote(canvas, ev, left, y0, shift, aoyanagi, kensei);
                break;
            }
            default:
                break;
        }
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
        styledText(s, c, QPointF(left + dx, top), font, QColor(0xFF000000u), 0, scale);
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
        if (shamisen::kenseiFirstDot(L)) mark(35.25, 9, 9);
        if (shamisen::kenseiSecondDot(L)) mark(59.25, 9, 9);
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
