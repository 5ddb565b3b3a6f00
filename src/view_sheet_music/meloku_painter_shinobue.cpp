/*
 * Draws shinobue notes along a row, either as numbers or kanji with sharps, register dots and
 * length marks, or as a column of seven hole circles. The override of drawNote picks the strip's
 * or the paper's Mode and calls the longer drawNote; on paper a kit::RowCarry stands between the
 * two and supplies the places for dashes and the trim of a tuplet. A note's value modulo 12
 * indexes kSteps for glyph and fingering, and divided by 12 it gives the register. A note's sizes
 * are multiples of the mode's scale, so strip and paper keep the same proportions.
 */
#include "view_sheet_music/meloku_painter_shinobue.h"

#include <array>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/row_carry.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/notation_styles.h"

namespace {

constexpr qreal kPx = MelokuPainterShinobue::stripMode.pxPerTick;

// What a step of the scale (value mod 12) writes and how it is fingered.
struct Step {
    const char16_t* digit;
    const char16_t* kanji;
    // A sharp step repeats the digit and kanji of the step below it and differs by this flag and
    // its fingering.
    bool sharp;
    // Seven decimal digits read from the left, one per hole, in the code drawFingering takes
    // apart.
    int fingering;
};
// Indexed by value mod 12, so the order of the rows is the scale itself and must not change.
constexpr std::array<Step, 12> kSteps{{
    {u"1", u"一", false, 2222221},
    {u"1", u"一", true, 2222231},
    {u"2", u"二", false, 2222211},
    {u"2", u"二", true, 2222311},
    {u"3", u"三", false, 2222111},
    {u"4", u"四", false, 2221111},
    {u"4", u"四", true, 2231112},
    {u"5", u"五", false, 2211112},
    {u"5", u"五", true, 2311112},
    {u"6", u"六", false, 2111112},
    {u"6", u"六", true, 3111112},
    {u"7", u"七", false, 1111112},
}};

// Three registers of twelve steps: 0 to 11, 12 to 23 and 24 to 35, giving registers 0, 1 and 2.
constexpr qint64 kHighest = 35;

constexpr qreal kCentre = 300;  // a row's centre line below its top

}  // namespace

// The second modulo keeps the index in range for negative values: -1 % 12 is -1, plus 12 is 11,
// which picks the last step. The register plays no part.
int MelokuPainterShinobue::shinobueFingering(qint64 value) {
    const qint64 step = ((value % 12) + 12) % 12;
    return kSteps[std::size_t(step)].fingering;
}

void MelokuPainterShinobue::drawLengthMarks(kit::Canvas& c, qreal x, qreal D, qint64 len,
                                            qint64 count, qint64 b, const Mode& mode,
                                            const kit::AfterMarkPlace& after) const {
    // The dashes and dots stand as on the other cipher notations; the
    // underlines hang from the digit's foot.
    kit::drawCipherLengthMarks(c, kit::cipherLengthMarks(len, count < 2 ? 1 : count), x, D, b,
                               mode.scale, mode.stroke, {-7.5, 0, 0}, after);
}

// The seven circles are 10 * s across and stacked without gaps from D - 35 * s to D + 35 * s, so
// the column is centred on D.
void MelokuPainterShinobue::drawFingering(kit::Canvas& c, qreal x, qreal D, qint64 code, qint64 reg,
                                          const Mode& mode) const {
    const qreal s = mode.scale;
    const kit::Paint line = kit::Paint::stroke(mode.stroke);
    const kit::Paint fill = kit::Paint::filled();
    // Walks the code from its highest digit down: 2222231 has its 3 at place 10, which is hole 6.
    // A code shorter than seven digits yields 0 for the leading holes; they draw nothing but keep
    // their room.
    qint64 place = 1000000;
    for (int h = 1; h <= 7; ++h, place /= 10) {
        const qint64 digit = (code / place) % 10;
        const qreal l = x - 5 * s;
        const qreal t = D - 35 * s + 10 * s * (h - 1);
        const qreal r = l + 10 * s;
        const qreal b = t + 10 * s;
        if (digit == 1) {
            c.drawOval(l, t, r, b, line);
        } else if (digit == 2) {
            c.drawOval(l, t, r, b, fill);
        } else if (digit == 3) {
            // Half-closed: the full outline first, then a filled half turn inside the same box.
            c.drawOval(l, t, r, b, line);
            c.drawArc(l, t, r, b, M_PI / 2, M_PI, true, fill);
        }
    }
    const bool kanji = repository->getData().setting.printShinobueKanji;
    const qreal d = 5 * s;
    const auto dotAt = [&](qreal cy) {
        c.drawOval(x - d / 2, cy - d / 2, x + d / 2, cy + d / 2, fill);
    };
    // The dots stand above the top circle. With kanji on, the low register is told apart by its
    // script, so the others need one dot fewer: register 1 has none and register 2 has one.
    if (reg == 2) {
        dotAt(D - 45 * s);
        if (!kanji) dotAt(D - 50 * s);
    } else if (reg == 1 && !kanji) {
        dotAt(D - 45 * s);
    }
}

bool MelokuPainterShinobue::drawNote(kit::Canvas& c, const MelokuScore& ev, qreal X, qreal centre,
                                     const Mode& mode, bool stacked,
                                     const kit::AfterMarkPlace& after,
                                     std::pair<qreal, qreal> trim) const {
    const qint64 n = ev.count;
    const qint64 len = ev.length;
    // With no pieces there is nothing that could fail to fit, so the answer is true.
    if (n < 1) return true;
    const qreal s = mode.scale;
    const qreal t = mode.pxPerTick;
    // A single note of 16 ticks or more is placed as if it were 8 long, so its glyph stands 4
    // ticks after X and the rest of its stretch is left to the length marks.
    const qint64 B = (len >= 16 && n == 1) ? 8 : len;
    // The ticks a piece counts for in its length marks: three pieces in 16 ticks count as 8 each.
    // The test on n also keeps the division from a zero divisor.
    const qint64 b = n < 2 ? len : len / (n - 1);
    const qreal D = centre - (stacked ? 15 * s : 0);
    const MelokuSetting& setting = repository->getData().setting;
    const kit::Paint line = kit::Paint::stroke(mode.stroke);
    const kit::Paint fill = kit::Paint::filled();
    // Pieces divide the stretch into n + 1 equal gaps: three pieces in 16 ticks at 18 px stand 72,
    // 144 and 216 px after X.
    const auto pieceAt = [&](qint64 k) { return X + t * qreal(B) * qreal(k + 1) / qreal(n + 1); };
    // Canvas and x are parameters because a tuplet on paper is placed by kit::setRowTuplet, not at
    // pieceAt's own x.
    const auto drawPiece = [&](kit::Canvas& on, qint64 k, qreal x) {
        const MelokuShinobue* rec = kit::at(ev.shinobueList, k);
        if (!rec) return;
        const qint64 v = rec->value;
        // Must come before the range check, which would drop -1: it is drawn as an empty ring with
        // length marks.
        if (v == -1) {
            on.drawOval(x - 6.75 * s, D - 7.5 * s, x + 8.25 * s, D + 7.5 * s, line);
            drawLengthMarks(on, x, D, len, n, b, mode, after);
            return;
        }
        // Keeps the lookup in kSteps valid; the piece is left blank, but its place and the
        // tuplet's count stay.
        if (v < 0 || v > kHighest) return;
        const qint64 reg = v / 12;
        // A custom fingering brings out the hole circles even with the setting off, and wins over
        // the default. This branch returns early, so circles carry no length marks.
        if (setting.printShinobueFingering || rec->customFingering > 0) {
            const qint64 code =
                rec->customFingering > 0 ? rec->customFingering : shinobueFingering(v);
            drawFingering(on, x, D, code, reg, mode);
            return;
        }
        const Step& step = kSteps[std::size_t(v % 12)];
        const bool kanji = setting.printShinobueKanji;
        // Kanji are for the low register alone: with them on, value 0 writes 一 and value 12 the
        // plain digit 1.
        const QString glyph = QString::fromUtf16(kanji && v < 12 ? step.kanji : step.digit);
        // An ornament is written at about half size, and its register dots come 3 * s nearer to
        // the smaller glyph.
        const qint64 o = rec->ornament == 1 ? 1 : 0;
        if (o)
            kit::plainText(on, glyph, x - 3 * s, D - 6 * s, int(12 * s));
        else
            kit::plainText(on, glyph, x - 6.25 * s, D - 12.5 * s, int(25 * s));
        if (step.sharp)
            kit::plainText(on, QStringLiteral("#"), x - 10.75 * s, D - 17.5 * s, int(15 * s));
        drawLengthMarks(on, x, D, len, n, b, mode, after);
        const qreal d = 5 * s;
        const auto dotAt = [&](qreal cy) {
            on.drawOval(x - d / 2, cy - d / 2, x + d / 2, cy + d / 2, fill);
        };
        if (reg == 2) {
            dotAt(D - 15 * s + 3 * s * qreal(o));
            if (!kanji) dotAt(D - 20 * s + 3 * s * qreal(o));
        } else if (reg == 1 && !kanji) {
            dotAt(D - 15 * s + 3 * s * qreal(o));
        }
    };
    // On the page (three times the strip's size) a tuplet's pieces would
    // pile on one another in their beat: they are set whole and apart,
    // scaled alike as little as lets them share the note's stretch.
    bool whole = true;
    // Worked out for both modes, since the bracket below uses it too; the strip passes no trim.
    const kit::RowCarry::TrimmedTuplet tuplet =
        kit::RowCarry::trimmedTuplet(X, t * qreal(len), trim);
    // The paper's scale is 3 and the strip's 1, so strip tuplets and single notes go to the plain
    // loop and leave whole true.
    if (s > 1 && n > 1) {
        whole = kit::setRowTuplet(c, n, drawPiece, pieceAt, tuplet.room, D, tuplet.fit)
                    .within(tuplet.room);
    } else {
        for (qint64 k = 0; k < n; ++k) drawPiece(c, k, pieceAt(k));
    }
    if (n >= 2) {
        // The bracket spans the trimmed stretch, so it gives way to a repeat's sign together with
        // the pieces.
        const QPointF count =
            kit::tupletBracket(c, tuplet.bracketFrom, tuplet.bracketSpan, n, D - 24 * s, s, line);
        kit::plainText(c, QString::number(n), count.x(), count.y(), int(12 * s));
    }
    return whole;
}

// The first base is complete by the time *this is passed to the second; the order of the bases in
// the class matters here.
MelokuPainterShinobue::MelokuPainterShinobue(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::Shinobue)),
      MelokuRowLaidOutPages(*this, notations::style(notations::Shinobue).page) {}

void MelokuPainterShinobue::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                     qreal unit) {
    // Each Mode brings its own px per tick.
    Q_UNUSED(unit);
    const bool stacked = chordNote();
    if (printMode) {
        // A held note's dashes stand by their beats: on the part's next
        // row where the note runs on there, never past the closing line.
        const kit::RowCarry carry(*this, event.position, anchor.x(), paperMode.pxPerTick,
                                  printedBars(), printedEnd(), paperMode.scale);
        // The note's own glyphs keep clear of a repeat's sign beside them;
        // a tuplet's pieces by standing closer within its own ticks.
        const qreal centre = anchor.y() + kCentre;
        // The carry chooses after and trim; the callback's answer tells it whether the pieces
        // stood whole and apart with that trim.
        carry.drawNote(
            canvas, event.count > 1,
            [&](kit::Canvas& c, const kit::AfterMarkPlace& after, std::pair<qreal, qreal> trim) {
                return drawNote(c, event, anchor.x(), centre, paperMode, stacked, after, trim);
            });
    } else
        drawNote(canvas, event, anchor.x(), anchor.y(), stripMode, stacked);
}

void MelokuPainterShinobue::drawMark(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                     qreal unit) {
    Q_UNUSED(unit);
    if (event.kind != MelokuScore::kindBreath) return;
    // On paper the anchor is the row's top, so kCentre is added; on the strip it is already the
    // centre line. Offset and size are three times the strip's, 90 to 30 and 36 to 12.
    if (printMode)
        kit::plainText(canvas, QStringLiteral("Ｖ"), anchor.x(), anchor.y() + kCentre - 90, 36);
    else
        kit::plainText(canvas, QStringLiteral("Ｖ"), anchor.x(), anchor.y() - 30, 12);
}

QString MelokuPainterShinobue::tuningName(qint64 tuning) const {
    return Def::tuningNameShinobue(tuning);
}
