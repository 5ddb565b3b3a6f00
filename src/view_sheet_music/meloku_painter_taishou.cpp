/*
 * Draws a part in numbered notation with finger numerals, using one set of strip measurements for
 * the edit strip and for paper. drawNote settles the centre line and the scale, 1 on the strip and
 * 3 on a page, and hands the event to drawEvent, which sets the pieces, gives each its digit and
 * marks, and then adds a tuplet's bracket. On a page that call runs inside a RowCarry, which
 * supplies the places of the dashes and the trim, and gets back whether the tuplet fitted.
 */
#include "view_sheet_music/meloku_painter_taishou.h"

#include <QPainterPath>
#include <algorithm>
#include <array>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/row_carry.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/notation_styles.h"

namespace {

// The third octave stops at key 33, a high 6; glyphOf wraps larger values round to key 0.
constexpr qint64 kKeys = 34;  // keys 0..33, twelve to an octave
constexpr qreal kStripPx = Def::pxPerTick;
constexpr qreal kPageCentre = 300;  // a row's centre line below its top

// One octave of keys: the digit and whether it is raised.
struct Degree {
    const char* digit;
    bool sharp;
};
// Indexed by key % 12, so the order and the twelve entries must stay as they are; 3 and 7 have no
// raised form.
constexpr std::array<Degree, 12> kOctave{{{"1", false},
                                          {"1", true},
                                          {"2", false},
                                          {"2", true},
                                          {"3", false},
                                          {"4", false},
                                          {"4", true},
                                          {"5", false},
                                          {"5", true},
                                          {"6", false},
                                          {"6", true},
                                          {"7", false}}};

// Indexed by the fingering modulo 8: 1 to 7 give the numerals, and the circle is reached by 8, 16
// and so on, since fingerOf answers 0 with an empty text.
constexpr std::array<const char*, 8> kFingers{"○", "一", "二", "三", "四", "五", "六", "七"};

// How far each underline pushes the low octave dot down.
constexpr std::array<qreal, 4> kLowDotDrop{0, 2, 5, 8};

}  // namespace

MelokuPainterTaishou::MelokuPainterTaishou(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::Taishou)),
      MelokuRowLaidOutPages(*this, notations::style(notations::Taishou).page) {}

// A negative value, such as a rest's -1, leaves before the wrap could turn it into a real key.
// Value 27 gives index 3 in the top octave, a 2 with # and a dot above; value 34 wraps to key 0, a
// 1 with a dot below.
MelokuPainterTaishou::Glyph MelokuPainterTaishou::glyphOf(qint64 value) {
    if (value < 0) return {};
    const qint64 key = kit::floorMod(value, kKeys);
    const Degree& d = kOctave[std::size_t(key % 12)];
    return {QString::fromLatin1(d.digit), d.sharp ? QStringLiteral("#") : QString(),
            key < 12 ? -1 : (key < 24 ? 0 : 1)};
}

QString MelokuPainterTaishou::fingerOf(qint64 fingering) {
    if (fingering <= 0) return {};
    return QString::fromUtf8(
        kFingers[std::size_t(kit::floorMod(fingering, qint64(kFingers.size())))]);
}

kit::CipherLengthMarks MelokuPainterTaishou::lengthMarks(qint64 length, qint64 count) {
    return kit::cipherLengthMarks(length, count);
}

QString MelokuPainterTaishou::tuningName(qint64 tuning) const {
    if (tuning < 0 || tuning > 3) return {};
    return Def::tuningNameTaishou(tuning);
}

// Offsets are strip pixels multiplied by s, but strokeWidth is taken as given: a page passes 3 and
// 2, so its lines grow less than its glyphs.
bool MelokuPainterTaishou::drawEvent(kit::Canvas& canvas, const MelokuScore& event, qreal x0,
                                     qreal y0, qreal s, qreal strokeWidth,
                                     const kit::AfterMarkPlace& after,
                                     std::pair<qreal, qreal> trim) const {
    const qint64 n = event.count;
    // An event without pieces counts as fitting, since it puts nothing on the row.
    if (n < 1) return true;
    const kit::CipherLengthMarks m = lengthMarks(event.length, n);
    const qreal pxPerTick = kStripPx * s;
    const kit::Paint line = kit::Paint::stroke(strokeWidth);
    const kit::Paint fill = kit::Paint::filled();
    const auto drawPiece = [&](kit::Canvas& on, qint64 k, qreal x) {
        const MelokuTaishou* rec = kit::at(event.taishouList, k);
        // A missing record or a value below -1 leaves a gap; pieceAt goes by index, so the other
        // pieces are not moved up to fill it.
        if (!rec || rec->value < -1) return;
        const auto oval = [&](qreal l, qreal t, qreal d) { on.drawOval(l, t, l + d, t + d, fill); };
        const auto label = [&](const QString& t, qreal lx, qreal top, int fontSize) {
            kit::plainText(on, t, lx, top, int(fontSize * s));
        };
        const bool rest = rec->value == -1;
        const Glyph g = glyphOf(rec->value);
        label(rest ? QStringLiteral("0") : g.digit, x - 6.25 * s, y0 - 12.5 * s, 25);
        if (!rest) label(g.sharp, x - 11.75 * s, y0 - 22.5 * s, 15);
        // The length marks come before the rest's exit because a rest carries them too; octave
        // dot, finger and technique belong to sounding pieces.
        kit::drawCipherLengthMarks(on, m, x, y0, kit::cipherPieceTicks(event.length, n), s,
                                   strokeWidth, {-2.5, 5, 0}, after);
        if (rest) return;
        // The low dot hangs under the underlines, so their number picks its drop and must stay
        // within 0 to 3. With two underlines its top is 23.5 + 5 = 28.5 px below y0 on the strip
        // and 85.5 px on a page.
        if (g.octave < 0)
            oval(x - 2.5 * s, y0 + (23.5 + kLowDotDrop[std::size_t(m.underlines)]) * s, 5 * s);
        else if (g.octave > 0)
            oval(x - 2.5 * s, y0 - 8.5 * s, 5 * s);
        label(fingerOf(rec->fingering), x - 4.5 * s, y0 - 25 * s, 10);
        if (rec->technique == 1) {
            on.drawLine(x - 5 * s, y0 - 26 * s, x - 5 * s, y0 - 35 * s, line);
            on.drawLine(x + 5 * s, y0 - 26 * s, x + 5 * s, y0 - 35 * s, line);
            on.drawRect(x - 5 * s, y0 - 35 * s, x + 6 * s, y0 - 31 * s, fill);
        } else if (rec->technique == 2) {
            label(QStringLiteral("Ｖ"), x - 2.5 * s, y0 - 34 * s, 10);
        }
    };
    // Divides the placement ticks into n + 1 shares and returns a piece's middle, not its left
    // edge: three pieces stand at 1/4, 2/4 and 3/4, a single one halfway.
    const auto pieceAt = [&](qint64 k) {
        return x0 + pxPerTick * qreal(k + 1) * qreal(m.placement) / qreal(n + 1);
    };
    // On the page (three times the strip's size) a tuplet's pieces would
    // pile on one another in their beat: they are set whole and apart,
    // scaled alike as little as lets them share the note's stretch.
    bool whole = true;
    const kit::RowCarry::TrimmedTuplet tuplet =
        kit::RowCarry::trimmedTuplet(x0, pxPerTick * qreal(event.length), trim);
    if (s > 1 && n > 1) {
        // Only this branch can make the answer false; the strip and single notes keep their places
        // from pieceAt.
        whole = kit::setRowTuplet(canvas, n, drawPiece, pieceAt, tuplet.room, y0, tuplet.fit)
                    .within(tuplet.room);
    } else {
        for (qint64 k = 0; k < n; ++k) drawPiece(canvas, k, pieceAt(k));
    }
    if (n > 1) {
        // The bracket's ends stand 4 px beyond the outer pieces at every scale.
        const QPointF count = kit::tupletBracket(canvas, tuplet.bracketFrom, tuplet.bracketSpan, n,
                                                 y0 - 24 * s, s, line);
        kit::plainText(canvas, QString::number(n), count.x(), count.y(), int(12 * s));
    }
    return whole;
}

void MelokuPainterTaishou::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                              FurnitureParts parts) {
    // Filled only when the whole furniture is drawn, as a fill during a partial draw would wipe
    // what the canvas already holds.
    if (parts.whole()) canvas.fillReplace(Qt::white);
    MelokuPainterBase::drawStripFurniture(canvas, grid, parts);
}

void MelokuPainterTaishou::drawLineFurniture(kit::Canvas& row, const kit::TimeGrid& grid) {
    // The fill has to come first, or it would cover the base class's lines.
    row.fillReplace(Qt::white);
    MelokuPainterBase::drawLineFurniture(row, grid);
}

void MelokuPainterTaishou::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                    qreal unit) {
    Q_UNUSED(unit);
    const bool chord = chordNote();
    if (printMode) {
        // On a page the anchor is the row's top, on the strip it is already the middle line. The
        // chord lift is the same in both: 15 px at scale 1, 45 px at scale 3.
        const qreal c = anchor.y() + kPageCentre;
        // A held note's dashes stand by their beats: on the part's next
        // row where the note runs on there, never past the closing line.
        const kit::RowCarry carry(*this, event.position, anchor.x(), lineGeometry().pxPerTick,
                                  printedBars(), printedEnd(), 3);
        // The note's own glyphs keep clear of a repeat's sign beside them;
        // a tuplet's pieces by standing closer within its own ticks.
        const qreal y = chord ? c - 45 : c;
        carry.drawNote(
            canvas, event.count > 1,
            [&](kit::Canvas& c, const kit::AfterMarkPlace& after, std::pair<qreal, qreal> trim) {
                return drawEvent(c, event, anchor.x(), y, 3, 2, after, trim);
            });
    } else {
        drawEvent(canvas, event, anchor.x(), chord ? anchor.y() - 15 : anchor.y(), 1, 1);
    }
}
