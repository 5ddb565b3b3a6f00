#include "view_sheet_music/meloku_painter_koto.h"

#include <QPainterPath>
#include <array>

#include "model/def_canvas.h"
#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

constexpr qreal kPx = Def::pxPerTick;
// The strip's frame reaches this far above and below its middle.
constexpr qreal kFrame = 36;
// A lyrics-pitch part writes its notes this much higher than a koto part.
constexpr qreal kLyricsPitchLift = -30;
const QColor kBeatLine(0xFFF5F5F5u);

// Where the technique marks 1..6 lie on the strip, from the glyph anchor (P, O).
struct MarkPlace {
    qreal dx;
    qreal dy;
    int size;
};
constexpr std::array<MarkPlace, 6> kStripMarks = {{
    {12, -10, 18},
    {12, -10, 18},
    {0, 10, 20},
    {0, 10, 20},
    {0, -10, 20},
    {0, -10, 20},
}};

const kit::Paint kStroke = kit::Paint::stroke(1.0);
const kit::Paint kFill = kit::Paint::filled();

const bool kRegistered = [] {
    const auto make = [](int ch, MelokuRepository* repo) -> std::unique_ptr<MelokuPainterMusic> {
        return std::make_unique<MelokuPainterKoto>(ch, repo);
    };
    MelokuPainterScore::registerPainter(3, make);
    MelokuPainterScore::registerPainter(4, make);
    return true;
}();

// A rest's or note's triangle: apex at (x + 7.5w, top), base from x to x + 15w at bottom.
QPainterPath triangle(qreal x, qreal top, qreal bottom, qreal w) {
    QPainterPath p;
    p.moveTo(x + 7.5 * w, top);
    p.lineTo(x, bottom);
    p.lineTo(x + 15 * w, bottom);
    p.closeSubpath();
    return p;
}

}  // namespace

MelokuPainterKoto::MelokuPainterKoto(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, columnWidth, LineForm::Columns) {}

qint64 MelokuPainterKoto::inst() const {
    if (!repository) return 3;
    const auto& list = repository->getData().chList;
    const auto* part = kit::at(list, channel);
    return (part && *part) ? (*part)->inst : 3;
}

void MelokuPainterKoto::scoreDraw(const QString& text, kit::Canvas& canvas, qint64 press,
                                  qreal scale, int fontSize, qreal x, qreal y,
                                  qreal squeeze) const {
    textDrawCursive(text, canvas, QPointF(x, y), fontSize, squeeze);
    const QString mark = koto::pressGlyph(press);
    if (!mark.isEmpty())
        textDrawCursive(mark, canvas, QPointF(x - 6 * scale, y), qRound(18 * scale), squeeze);
    if (koto::pressAccent(press))
        textDrawCursive(QStringLiteral("´"), canvas, QPointF(x - 8 * scale, y - 8 * scale),
                        qRound(30 * scale), squeeze);
}

// ---- the edit strip ---------------------------------------------------------------------------

void MelokuPainterKoto::createScore(QSize size) {
    this->size = size;
    yc_ = size.height() / 2;
    strings_ = koto::PartStrings::ofKind(inst());
    const qint64 sheetTicks = repository ? Def::sheetMaxRow(repository->getScoreLastPos(), false,
                                                            repository->getData().beatList)
                                         : 0;

    kit::Canvas grid(size);
    grid.fillReplace(Qt::white);
    drawGrid(grid, sheetTicks);

    const int strip = pages.addPage(size);
    kit::Canvas& canvas = pages.canvas(strip);
    canvas.drawRecording(grid.recording());
    if (!repository) return;
    drawTuningNames(canvas);
    drawRepeats(canvas);
    drawEvents(canvas);
}

void MelokuPainterKoto::drawGrid(kit::Canvas& canvas, qint64 sheetTicks) const {
    const qreal h = size.height();
    const qreal top = yc_ - kFrame;
    const qreal bottom = yc_ + kFrame;
    if (repository) {
        const kit::TimeGrid grid(repository->getData().beatList, sheetTicks);
        const kit::Paint beat = kit::Paint::stroke(1.0, kBeatLine);
        for (const qint64 t : grid.beatTicks()) canvas.drawLine(kPx * t, 0, kPx * t, h, beat);
        for (const qint64 t : grid.barStarts())
            canvas.drawRect(kPx * t, top, kPx * t + 1.5, bottom, kFill);
    }
    const qreal end = kPx * sheetTicks;
    canvas.drawLine(0, top, end, top, kStroke);
    canvas.drawLine(0, bottom, end, bottom, kStroke);
    for (qint64 t = 0; t < sheetTicks; t += 8)
        canvas.drawLine(kPx * t, top, kPx * t, bottom, kStroke);
    for (qint64 t = 4; t < sheetTicks; t += 8)
        canvas.drawLine(kPx * t, yc_ - 6, kPx * t, bottom, kStroke);
}

void MelokuPainterKoto::drawTuningNames(kit::Canvas& canvas) const {
    const qint64 kind = inst();
    if (kind != 3 && kind != 4) return;
    for (const auto& tuning : repository->getData().tuningList) {
        if (!tuning || tuning->ch != channel) continue;
        const QString name = kind == 4
                                 ? Def::tuningNameKotoSeventeen(tuning->tuning, tuning->key, true)
                                 : Def::tuningNameKoto(tuning->tuning, tuning->key, true);
        textDraw(name, canvas, QPointF(kPx * tuning->position, -80), 15);
    }
}

void MelokuPainterKoto::drawRepeats(kit::Canvas& canvas) const {
    const qreal top = yc_ - kFrame;
    const qreal bottom = yc_ + kFrame;
    for (const auto& repeat : repository->getData().repeatList) {
        if (!repeat) continue;
        const qreal xs = kPx * repeat->position;
        const qreal xe = kPx * (repeat->position + repeat->length);
        canvas.drawRect(xs, top, xs + 3, bottom, kFill);
        canvas.drawLine(xs + 6, top, xs + 6, bottom, kStroke);
        canvas.drawOval(xs + 10, yc_ - 5, xs + 12, yc_ - 3, kFill);
        canvas.drawOval(xs + 10, yc_ + 3, xs + 12, yc_ + 5, kFill);
        canvas.drawRect(xe - 3, top, xe, bottom, kFill);
        canvas.drawLine(xe - 6, top, xe - 6, bottom, kStroke);
        canvas.drawOval(xe - 10, yc_ - 5, xe - 8, yc_ - 3, kFill);
        canvas.drawOval(xe - 10, yc_ + 3, xe - 8, yc_ + 5, kFill);
        textDraw(QString::number(repeat->count) + QStringLiteral("回繰り返し"), canvas,
                 QPointF(xs, -60), 12);
    }
}

void MelokuPainterKoto::drawEvents(kit::Canvas& canvas) {
    run_.restart();
    const qreal lift = lyricsPitch() ? kLyricsPitchLift : 0;
    bool havePrevious = false;
    qint64 previousPosition = 0;
    qreal previousStack = 0;
    for (const auto& ptr : repository->getData().scoreList) {
        if (!ptr) continue;
        const MelokuScore& ev = *ptr;
        const qreal x = kPx * ev.position;
        switch (ev.kind) {
            case MelokuScore::kindLyric:
                // Every part's lyrics show in every koto strip; ch is the lyric line.
                if (ev.ch >= 0 && ev.ch <= 2 && !ev.kashiList.isEmpty())
                    textDraw(ev.kashiList.first().text, canvas, QPointF(x, 50 + 15 * ev.ch), 15);
                break;
            case MelokuScore::kindComment:
                if (ev.ch == channel && !ev.commentList.isEmpty())
                    textDraw(ev.commentList.first().text, canvas, QPointF(x, -40), 15);
                break;
            case MelokuScore::kindTie:
                if (ev.ch == channel) {
                    const qreal x1 = x + kPx * ev.length;
                    const qint64 d = qint64(x1 - x);
                    QPainterPath tie(QPointF(x, yc_ + 5));
                    tie.cubicTo(x + d / 4, yc_ + 15, x + (3 * d) / 4, yc_ + 15, x1, yc_ + 5);
                    canvas.drawPath(tie, kStroke);
                }
                break;
            case MelokuScore::kindNote:
                if (ev.ch == channel) {
                    const qreal stack =
                        (havePrevious && previousPosition == ev.position) ? previousStack + 30 : 0;
                    drawNote(canvas, ev, lift - stack);
                    havePrevious = true;
                    previousPosition = ev.position;
                    previousStack = stack;
                }
                break;
            default:
                break;
        }
    }
}

void MelokuPainterKoto::drawNote(kit::Canvas& canvas, const MelokuScore& ev, qreal e) {
    if (ev.count < 1) return;
    const koto::Timing t = koto::timingOf(ev.position, ev.length, ev.count);
    const qreal x = kPx * ev.position;
    for (qint64 k = 0; k < t.count; ++k) {
        const MelokuKoto* piece = kit::at(ev.kotoList, k);
        if (!piece) continue;  // a record list shorter than its count
        const qreal m = x + kPx * qreal(k) * qreal(t.length) / qreal(t.count);
        if (piece->value == -1)
            drawRest(canvas, t, m, e);
        else
            drawSounding(canvas, *piece, t, m, e);
        textDraw(piece->shoga, canvas, QPointF(x, e + 40), 13);
        run_.took(*piece);
    }
    run_.hasPrevious = true;
    if (t.count >= 2) drawBracket(canvas, ev, e);
}

void MelokuPainterKoto::drawRest(kit::Canvas& canvas, const koto::Timing& t, qreal m,
                                 qreal e) const {
    const qreal xr = m + 3.75;
    const qreal yt = yc_ + e + 4;
    const qreal yb = yt + 15;
    for (const koto::TimeMark& mark : koto::restMarks(t)) {
        // A lyrics-pitch part holds a rest with a line instead of marks.
        if (!mark.first && lyricsPitch()) continue;
        const qreal mx = xr + kPx * mark.ticks;
        if (mark.shape == koto::TimeMark::Shape::Circle)
            canvas.drawOval(mx, yt, mx + 15, yb, kStroke);
        else
            canvas.drawPath(triangle(mx, yt, yb, (mark.first && t.length < 8) ? t.squeeze : 1),
                            kStroke);
    }
    if (lyricsPitch() && t.sustain > 4)
        canvas.drawLine(m + 24, yb, m + kPx * t.sustain - 1, yb, kStroke);
}

void MelokuPainterKoto::drawSounding(kit::Canvas& canvas, const MelokuKoto& piece,
                                     const koto::Timing& t, qreal m, qreal e) const {
    if (piece.value < 1) return;  // neither a string, a symbol nor a rest
    const bool pressed = piece.press >= 1;
    const qreal p = pressed ? m + 6 : m + 2;
    const qreal o = pressed ? e - 3 : e - 5;
    const int b = pressed ? 18 : 20;
    const qreal q = t.squeeze;
    if (piece.value <= 50) {
        const QString name = koto::stringName(piece.value, strings_);
        if (piece.sweep <= 40) {
            if (name.isEmpty()) return;
            if (koto::mainGlyph(run_, piece, false) == koto::MainGlyph::Scoop)
                textDrawCursive(koto::scoopGlyph(), canvas, QPointF(p, o), 20, q);
            else
                scoreDraw(name, canvas, piece.press, 1, b, p, o, q);
            if (piece.technique >= 1 && piece.technique <= qint64(kStripMarks.size())) {
                const MarkPlace& place = kStripMarks[std::size_t(piece.technique - 1)];
                textDrawCursive(koto::techniqueGlyph(piece.technique), canvas,
                                QPointF(p + place.dx, o + place.dy), place.size, q);
            }
        } else {
            const koto::Sweep sweep = koto::sweepOf(piece.sweep);
            if (!sweep.valid()) return;
            const koto::SweepStart start = koto::sweepStart(sweep, piece.value, strings_);
            if (start.withPress)
                scoreDraw(start.text, canvas, piece.press, 1, b, p, o, q);
            else
                textDrawCursive(start.text, canvas, QPointF(p, o), b, q);
            textDrawCursive(koto::sweepEndName(sweep, strings_), canvas,
                            QPointF(p + kPx * t.length - 24, o - 15), b, 1);
            const qint64 waves = koto::waveCount(t.length);
            if (waves > 1) {
                QPainterPath wave(QPointF(p + 22, yc_ + o + 15));
                for (qint64 l = 1; l < waves; ++l) {
                    const qreal swing = 6.0 * qreal(waves - l) / qreal(waves);
                    QPointF at = wave.currentPosition();
                    wave.quadTo(at + QPointF(3, swing), at + QPointF(6, 0));
                    at = wave.currentPosition();
                    wave.quadTo(at + QPointF(3, -swing), at + QPointF(6, 0));
                }
                canvas.drawPath(wave, kStroke);
            }
        }
    } else {
        const QString symbol = koto::symbolGlyph(piece.value);
        if (symbol.isEmpty()) return;
        textDrawCursive(symbol, canvas, QPointF(p, o), b, q);
    }

    if (lyricsPitch()) {
        if (t.sustain > 4)
            canvas.drawLine(m + 24, yc_ + e + 15, m + kPx * t.sustain - 1, yc_ + e + 15, kStroke);
        return;
    }
    const qreal xn = m + 5;
    const qreal yn = yc_ + e + 2.5;
    for (const koto::TimeMark& mark : koto::continuationMarks(t)) {
        const qreal mx = xn + kPx * mark.ticks;
        if (mark.shape == koto::TimeMark::Shape::Circle) {
            canvas.drawOval(mx, yn, mx + 15, yn + 15, kStroke);
            canvas.drawOval(mx + 3.75, yn + 3.75, mx + 11.25, yn + 11.25, kFill);
        } else {
            canvas.drawPath(triangle(mx, yn, yn + 15, q), kStroke);
            canvas.drawOval(mx + 30.0 / 7, yn + 7.5, mx + 30.0 / 7 + 6, yn + 13.5, kFill);
        }
    }
}

void MelokuPainterKoto::drawBracket(kit::Canvas& canvas, const MelokuScore& ev, qreal e) const {
    const qint64 n = ev.count;
    const qint64 x0 = qint64(kPx) * ev.position;
    const qreal xl = x0 + (qint64(kPx) * ev.length) / (n + 1) - 4;
    const qreal xr = x0 + (qint64(kPx) * n * ev.length) / (n + 1) + 4;
    const qreal mid = (xl + xr) / 2;
    const qreal z = lyricsPitch() ? 15 : 0;
    const qreal y1 = yc_ + e - 20 + z;
    const qreal y2 = yc_ + e - 24 + z;
    canvas.drawLine(xl, y1, xl, y2, kStroke);
    canvas.drawLine(xr, y1, xr, y2, kStroke);
    canvas.drawLine(xl, y2, mid - 6, y2, kStroke);
    canvas.drawLine(xr, y2, mid + 6, y2, kStroke);
    textDraw(QString::number(n), canvas, QPointF(mid - 3, e - 32), 12);
}
