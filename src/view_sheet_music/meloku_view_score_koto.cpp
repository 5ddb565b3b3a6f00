/*
 * Draws a koto-family part, choosing between strip and page for each note and tuning. A walk must
 * be started first: beginEvents or beginLineEvents resets the running state and counts the chords,
 * then drawNote is called event by event in list order and tells a chord by the tick it shares
 * with the note before. On the strip drawStripNote splits the event into pieces, sends each to
 * drawRest or drawSounding, and records it in run_ for the pieces that follow. Vertical offsets
 * are measured from the strip's middle: canvas shapes add yc themselves, while the text helpers
 * are given the bare offset.
 */
#include "view_sheet_music/meloku_view_score_koto.h"

#include <QPainterPath>
#include <array>

#include "model/def_canvas.h"
#include "model/def_instrument.h"
#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/notation_styles.h"

namespace {

const kit::NotationStyle& kStyle = notations::style(notations::Koto);

// The strip's frame reaches this far above and below its middle.
constexpr qreal kFrame = 36;
// A lyrics-pitch part writes its notes this much higher than a koto part.
constexpr qreal kLyricsPitchLift = -30;
// A chord's notes stack this far apart on the strip.
constexpr qreal kStripStack = 30;

// Where the technique marks 1..6 lie on the strip, from the glyph anchor (P, O).
struct MarkPlace {
    qreal dx;
    qreal dy;
    int size;
};
// Indexed by technique - 1. The sign of dy matters beyond placing: drawSounding reads it to tell
// whether the mark would run into the chord note above (negative) or below (positive).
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
    : MelokuPainterBase(channel, repository, kStyle) {}

// Falls back to the koto's number when there is no repository, the channel has no entry or its
// entry is null, so callers need no check of their own.
qint64 MelokuPainterKoto::inst() const {
    const qint64 koto = Def::kindNumber(Def::InstKind::Koto);
    if (!repository) return koto;
    const auto& list = repository->getData().chList;
    const auto* part = kit::at(list, channel);
    return (part && *part) ? (*part)->inst : koto;
}

bool MelokuPainterKoto::lyricsPitch() const {
    return Def::isKind(inst(), Def::InstKind::LyricsPitch);
}

// The press mark and its accent hang to the left of the text and take the same squeeze. Their
// offsets and sizes grow with scale, whereas fontSize is used as passed, so the caller has to
// scale it.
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

// The strip walks the whole score list in one go; without a repository the range is empty and only
// the state is reset.
void MelokuPainterKoto::beginEvents() {
    beginWalk(0, repository ? repository->getData().scoreList.size() : 0);
}

void MelokuPainterKoto::beginLineEvents(qsizetype first, qsizetype end) {
    // A chord's notes share a tick, so a line's own notes tell its chords.
    beginWalk(first, end);
}

// Clears everything drawNote carries from note to note, so that a new walk never joins its first
// note to the last one of the walk before. It then reads ahead over the range, because a page must
// know a chord's size before its first note is placed.
void MelokuPainterKoto::beginWalk(qsizetype first, qsizetype end) {
    strings_ = koto::PartStrings::ofKind(inst());
    run_.restart();
    havePrevious_ = false;
    previousPosition_ = 0;
    previousStack_ = 0;
    previousLine_ = -2;
    chordIndex_ = 0;
    shogaAdvance_ = 0;
    chordSizes_.clear();
    lyricLengths_.clear();
    if (!repository) return;
    const QList<MelokuScorePtr>& list = repository->getData().scoreList;
    // Lyric lengths are gathered on pages alone, and only by the part that the style names as
    // carrying the lyrics, the first or the last.
    const bool lyrics =
        printMode && (style_->lyricPart == kit::LyricPart::First ? isFirstPart() : isLastPart());
    // Both ends are clamped to the list, so a range reaching past it is cut short rather than read
    // out of bounds.
    for (qsizetype i = qMax<qsizetype>(0, first); i < qMin(end, list.size()); ++i) {
        const MelokuScore* e = list.at(i).get();
        if (!e) continue;
        // Only this channel's notes count; another part's note on the same tick must not widen the
        // chord.
        if (e->kind == MelokuScore::kindNote && e->ch == channel) ++chordSizes_[e->position];
        if (lyrics && e->kind == MelokuScore::kindLyric) {
            if (const MelokuKashi* lyric = kit::at(e->kashiList, 0)) {
                // Several lyrics on one tick share an entry that keeps the longest text.
                qreal& longest = lyricLengths_[e->position];
                longest = qMax(longest, kit::verticalTextLength(lyric->text, columns::lyricFont));
            }
        }
    }
}

void MelokuPainterKoto::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                 qreal unit) {
    Q_UNUSED(unit);
    // Notes at one tick form a chord: the strip stacks them upwards, the
    // pages set them side by side.
    const bool chord = havePrevious_ && previousPosition_ == event.position;
    // The stack grows by one step per note: on the strip a chord's third note is at 60, drawn 60
    // px above the first.
    const qreal stack = chord ? previousStack_ + (printMode ? pageChordStep : kStripStack) : 0;
    chordIndex_ = chord ? chordIndex_ + 1 : 0;
    if (!chord) shogaAdvance_ = 0;
    havePrevious_ = true;
    previousPosition_ = event.position;
    previousStack_ = stack;
    if (printMode) {
        // On a page the chord stands where a single note would, its notes
        // side by side around that place: its last numeral then stays clear
        // of the lyric band at the column's right.
        const int notes = chordSizes_.value(event.position, 1);
        // Subtracting half the chord's width centres it on the anchor: three notes get offsets of
        // minus one step, 0 and plus one step, a single note 0.
        drawPageNote(canvas, event, anchor.x(), anchor.y(),
                     stack - pageChordStep * qreal(notes - 1) / 2);
        return;
    }
    const qreal lift = lyricsPitch() ? kLyricsPitchLift : 0;
    // The lift is passed twice: the first offset climbs with the stack, the second stays at the
    // chord's lowest note for the syllables under it.
    drawStripNote(canvas, event, anchor.x(), lift - stack, lift);
}

void MelokuPainterKoto::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                                   const kit::NotationStyle::Texts& texts) {
    const qint64 kind = inst();
    const bool koto = Def::isKind(kind, Def::InstKind::Koto);
    const bool seventeen = Def::isKind(kind, Def::InstKind::Koto17);
    if (!printMode) {
        // On the strip other kinds get no tuning label; pages pass every kind on to
        // drawPageTuning.
        if (!koto && !seventeen) return;
        const QString name = seventeen
                                 ? Def::tuningNameKotoSeventeen(tuning.tuning, tuning.key, true)
                                 : Def::tuningNameKoto(tuning.tuning, tuning.key, true);
        textAt(canvas, name, anchor, texts.tuning, texts.labelFont);
        return;
    }
    drawPageTuning(canvas, tuning, anchor, texts);
}

// ---- the edit strip ---------------------------------------------------------------------------

void MelokuPainterKoto::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                           FurnitureParts parts) {
    // A partial draw must not fill, or it would erase what is already there.
    if (parts.whole()) canvas.fillReplace(Qt::white);
    MelokuPainterBase::drawStripFurniture(canvas, grid, parts);
    const qreal kPx = Def::pxPerTick;
    const qreal yc = size.height() / 2.0;
    columns::drawBeatBoxStrip(canvas, grid, kPx, yc, kFrame, parts.ticks, parts.spans);
    if (!repository || !parts.spans) return;
    for (const auto& repeat : repository->getData().repeatList) {
        if (!repeat) continue;
        kit::repeatSign(canvas, kit::LineAxes{false}, kPx * repeat->position,
                        kPx * (repeat->position + repeat->length), yc, kFrame, 1, 1);
        textDraw(kit::repeatCountText(repeat->count), canvas, QPointF(kPx * repeat->position, -60),
                 12);
    }
}

void MelokuPainterKoto::drawStripNote(kit::Canvas& canvas, const MelokuScore& ev, qreal x, qreal e,
                                      qreal base) {
    if (ev.count < 1) return;
    const qreal kPx = Def::pxPerTick;
    const koto::Timing t = koto::timingOf(ev.position, ev.length, ev.count);
    qreal widest = 0;
    for (qint64 k = 0; k < t.count; ++k) {
        const MelokuKoto* piece = kit::at(ev.kotoList, k);
        if (!piece) continue;  // a record list shorter than its count
        // Pieces start at equal fractions of the length, the first on the event's own x: three
        // begin at 0, 1/3 and 2/3. A skipped record leaves its share empty.
        const qreal m = x + kPx * qreal(k) * qreal(t.length) / qreal(t.count);
        if (piece->value == -1)
            drawRest(canvas, t, m, e);
        else
            drawSounding(canvas, *piece, t, m, e);
        // 唱歌 stands under the chord's lowest note, a chord's later notes'
        // after the earlier ones on that line: clear of every numeral.
        textDraw(piece->shoga, canvas, QPointF(x + shogaAdvance_, base + 40), 13);
        widest = qMax(widest, qreal(13 * piece->shoga.size()));
        // Recorded after drawing, because drawSounding compares the piece with run_ to choose its
        // glyph; the other way round it would be compared with itself.
        run_.took(*piece);
    }
    // Moves the chord's next syllables past the widest one here, reckoned at 13 px a character:
    // two characters give 26 + 4 = 30 px.
    if (widest > 0) shogaAdvance_ += widest + 4;
    run_.hasPrevious = true;
    if (t.count >= 2) drawBracket(canvas, ev, x, e);
}

void MelokuPainterKoto::drawRest(kit::Canvas& canvas, const koto::Timing& t, qreal m,
                                 qreal e) const {
    const qreal kPx = Def::pxPerTick;
    const qreal yc = size.height() / 2.0;
    const qreal xr = m + 3.75;
    const qreal yt = yc + e + 4;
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

// Values 1 to 50 are strings, higher ones symbols. Each early return also leaves out the holding
// line or continuation marks below, so a piece without a glyph leaves no marks behind.
void MelokuPainterKoto::drawSounding(kit::Canvas& canvas, const MelokuKoto& piece,
                                     const koto::Timing& t, qreal m, qreal e) const {
    if (piece.value < 1) return;  // neither a string, a symbol nor a rest
    const qreal kPx = Def::pxPerTick;
    const qreal yc = size.height() / 2.0;
    const bool pressed = piece.press >= 1;
    // A pressed note starts 4 px further right and is 2 px smaller, which makes room for the press
    // mark: scoreDraw sets that 6 px left of the text, exactly at m.
    const qreal p = pressed ? m + 6 : m + 2;
    const qreal o = pressed ? e - 3 : e - 5;
    const int b = pressed ? 18 : 20;
    const qreal q = t.squeeze;
    if (piece.value <= 50) {
        const QString name = koto::stringName(piece.value, strings_);
        // Sweep values up to 40 mean a plain note; larger ones are decoded by sweepOf, and a code
        // it finds invalid draws nothing.
        if (piece.sweep <= 40) {
            if (name.isEmpty()) return;
            // The scoop sign takes the place of the string name and goes without a press mark, but
            // a technique mark is still added to it.
            if (koto::mainGlyph(run_, piece, false) == koto::MainGlyph::Scoop)
                textDrawCursive(koto::scoopGlyph(), canvas, QPointF(p, o), 20, q);
            else
                scoreDraw(name, canvas, piece.press, 1, b, p, o, q);
            if (piece.technique >= 1 && piece.technique <= qint64(kStripMarks.size())) {
                MarkPlace place = kStripMarks[std::size_t(piece.technique - 1)];
                // A mark that would fall on the chord's note above or below
                // stands right of its own glyph instead.
                if ((place.dy < 0 && noteAbove()) || (place.dy > 0 && noteBelow()))
                    place = {20, 0, place.size};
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
            // The end string stands 24 px before the end of the whole length and 15 px higher,
            // unsqueezed, whatever was done to the start.
            textDrawCursive(koto::sweepEndName(sweep, strings_), canvas,
                            QPointF(p + kPx * t.length - 24, o - 15), b, 1);
            const qint64 waves = koto::waveCount(t.length);
            if (waves > 1) {
                QPainterPath wave(QPointF(p + 22, yc + o + 15));
                // Draws one wave fewer than the count, each 12 px long and flatter than the last:
                // a count of 4 gives swings of 4.5, 3 and 1.5 px.
                for (qint64 l = 1; l < waves; ++l) {
                    const qreal swing = 6.0 * qreal(waves - l) / qreal(waves);
                    QPointF at = wave.currentPosition();
                    wave.quadTo(at + QPointF(3, swing), at + QPointF(6, 0));
                    // The position is read again because each half curve is set relative to where
                    // the previous one ended.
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

    // Such a part shows holding by a line, and the return keeps the continuation marks from being
    // drawn over it.
    if (lyricsPitch()) {
        if (t.sustain > 4)
            canvas.drawLine(m + 24, yc + e + 15, m + kPx * t.sustain - 1, yc + e + 15, kStroke);
        return;
    }
    const qreal xn = m + 5;
    const qreal yn = yc + e + 2.5;
    for (const koto::TimeMark& mark : koto::continuationMarks(t)) {
        const qreal mx = xn + kPx * mark.ticks;
        if (mark.shape == koto::TimeMark::Shape::Circle) {
            canvas.drawOval(mx, yn, mx + 15, yn + 15, kStroke);
            // The filled dot inside tells a held sound from a rest, whose marks are outlines only.
            canvas.drawOval(mx + 3.75, yn + 3.75, mx + 11.25, yn + 11.25, kFill);
        } else {
            canvas.drawPath(triangle(mx, yn, yn + 15, q), kStroke);
            canvas.drawOval(mx + 30.0 / 7, yn + 7.5, mx + 30.0 / 7 + 6, yn + 13.5, kFill);
        }
    }
}

void MelokuPainterKoto::drawBracket(kit::Canvas& canvas, const MelokuScore& ev, qreal x,
                                    qreal e) const {
    const qreal kPx = Def::pxPerTick;
    const qreal yc = size.height() / 2.0;
    const qint64 n = ev.count;
    const qreal z = lyricsPitch() ? 15 : 0;
    // The bracket covers the event's full length, 24 px above the note's offset, or 9 px in a
    // lyrics-pitch part.
    const QPointF count =
        kit::tupletBracket(canvas, x, qint64(kPx) * ev.length, n, yc + e - 24 + z, 1, kStroke);
    // Only x is taken from the bracket's answer: its y includes yc, while the text helper wants
    // the offset from the middle.
    textDraw(QString::number(n), canvas, QPointF(count.x(), e - 32), 12);
}
