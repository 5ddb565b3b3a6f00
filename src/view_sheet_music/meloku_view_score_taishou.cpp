/*
 * Draws numbered-notation scores: each event becomes digits with sharps, octave dots, underlines,
 * dashes and fingering marks. The base painter is given the row style and supplies the furniture;
 * the code here paints the white ground under it and the notes on top. drawNote picks scale and
 * height for strip or page and hands over to drawEvent, which asks lengthMarks for the rhythm
 * marks and glyphOf and fingerOf for each piece. drawNote also remembers the last position to spot
 * chords, so beginEvents has to run before a new pass over the events.
 */
#include "view_sheet_music/meloku_view_score_taishou.h"

#include <QPainterPath>
#include <algorithm>
#include <array>

#include "model/def_canvas.h"
#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"

namespace {

constexpr qint64 kKeys = 34;  // keys 0..33, twelve to an octave
constexpr qreal kStripPx = Def::pxPerTick;
constexpr qreal kPageCentre = 300;  // a row's centre line below its top

kit::NotationStyle taishouStyle() {
    return kit::rowNotationStyle();
}
const kit::NotationStyle kStyle = taishouStyle();

// One octave of keys: the digit and whether it is raised.
struct Degree {
    const char* digit;
    bool sharp;
};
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

constexpr std::array<const char*, 8> kFingers{"○", "一", "二", "三", "四", "五", "六", "七"};

// Underline rows below the centre line, and how far each pushes the low octave dot down.
struct Underline {
    qint64 longestPiece;  // drawn when the piece's length is 1 .. this
    qreal y;
};
// Keep the longest limit first: lengthMarks only counts the matching rows, and drawEvent then
// draws that many from the top of this table.
constexpr std::array<Underline, 3> kUnderlines{{{7, 24}, {3, 27}, {1, 30}}};
// Indexed by the number of underlines, 0 to 3, so it needs one entry more than kUnderlines.
constexpr std::array<qreal, 4> kLowDotDrop{0, 2, 5, 8};

}  // namespace

MelokuPainterTaishou::MelokuPainterTaishou(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, kStyle) {}

// Values from 34 up wrap round to the lowest key. For example 13 gives key 13, a raised "1" in the
// middle octave, while 34 gives key 0, a plain "1" in the low octave. A negative value gives an
// empty glyph.
MelokuPainterTaishou::Glyph MelokuPainterTaishou::glyphOf(qint64 value) {
    if (value < 0) return {};
    const qint64 key = kit::floorMod(value, kKeys);
    const Degree& d = kOctave[std::size_t(key % 12)];
    return {QString::fromLatin1(d.digit), d.sharp ? QStringLiteral("#") : QString(),
            key < 12 ? -1 : (key < 24 ? 0 : 1)};
}

// Zero and below mean no mark, so "○" appears only for positive multiples of 8; 9 wraps to "一".
QString MelokuPainterTaishou::fingerOf(qint64 fingering) {
    if (fingering <= 0) return {};
    return QString::fromUtf8(
        kFingers[std::size_t(kit::floorMod(fingering, qint64(kFingers.size())))]);
}

MelokuPainterTaishou::LengthMarks MelokuPainterTaishou::lengthMarks(qint64 length, qint64 count) {
    LengthMarks m;
    const qint64 L = length;
    const qint64 n = count;
    // A long single note is placed as if it lasted 8 ticks, so its digit stands near the start and
    // leaves room for the dashes after it.
    m.placement = (L >= 16 && n == 1) ? 8 : L;
    if (n == 1) {
        if (L == 16)
            m.dashes = 1;
        else if (L >= 24 && L <= 31)
            m.dashes = 2;
        else if (L >= 32)
            m.dashes = (L - 32) / 8 + 3;
    }
    // With several pieces the length is divided by one less than their number, in whole ticks:
    // length 8 with 3 pieces gives 4, hence one underline. A result of 0 draws none.
    const qint64 d = n == 1 ? L : (n > 1 ? L / (n - 1) : 0);
    for (const Underline& u : kUnderlines)
        if (d >= 1 && d <= u.longestPiece) ++m.underlines;
    if (L == 3 || L == 6 || L == 7 || L == 12 || L == 14) m.dots = 1;
    if (L == 7 || L == 14) m.dots = 2;
    m.dotAfterDashes = L == 28;
    return m;
}

// Tunings outside 0 to 3 have no name and give an empty string.
QString MelokuPainterTaishou::tuningName(qint64 tuning) const {
    if (tuning < 0 || tuning > 3) return {};
    return Def::tuningNameTaishou(tuning);
}

// Here y0 is the centre line and s scales every offset, so strip and page share one layout. An
// event with a count below 1 draws nothing.
void MelokuPainterTaishou::drawEvent(kit::Canvas& canvas, const MelokuScore& event, qreal x0,
                                     qreal y0, qreal s, qreal strokeWidth) const {
    const qint64 n = event.count;
    if (n < 1) return;
    const LengthMarks m = lengthMarks(event.length, n);
    const qreal pxPerTick = kStripPx * s;
    const kit::Paint line = kit::Paint::stroke(strokeWidth);
    const kit::Paint fill = kit::Paint::filled();
    const auto oval = [&](qreal l, qreal t, qreal d) { canvas.drawOval(l, t, l + d, t + d, fill); };
    const auto label = [&](const QString& t, qreal x, qreal top, int fontSize) {
        kit::plainText(canvas, t, x, top, int(fontSize * s));
    };
    for (qint64 k = 0; k < n; ++k) {
        const MelokuTaishou* rec = kit::at(event.taishouList, k);
        // Missing records and values below -1 leave their place empty; the other pieces keep their
        // spacing.
        if (!rec || rec->value < -1) continue;
        // Pieces divide the placement evenly with a gap at both ends: 3 pieces over 8 ticks stand
        // at ticks 2, 4 and 6.
        const qreal x = x0 + pxPerTick * qreal(k + 1) * qreal(m.placement) / qreal(n + 1);
        const bool rest = rec->value == -1;
        const Glyph g = glyphOf(rec->value);
        label(rest ? QStringLiteral("0") : g.digit, x - 6.25 * s, y0 - 12.5 * s, 25);
        if (!rest) label(g.sharp, x - 11.75 * s, y0 - 22.5 * s, 15);
        for (qint64 i = 1; i <= m.dashes; ++i)
            label(QStringLiteral("―"), x + (-6.75 + 48 * qreal(i)) * s, y0 - 2.5 * s, 15);
        if (m.dots >= 1) oval(x + 11.75 * s, y0 + 5 * s, 3 * s);
        if (m.dots >= 2) oval(x + 19.75 * s, y0 + 5 * s, 3 * s);
        if (m.dotAfterDashes) oval(x + 125.75 * s, y0 + 5 * s, 3 * s);
        // Must match the piece length in lengthMarks, as it sets the underline's width: 4 ticks at
        // scale 1 reach 8 px to each side.
        const qint64 d = n == 1 ? event.length : event.length / (n - 1);
        for (qint64 u = 0; u < m.underlines; ++u) {
            const qreal half = 2.0 * qreal(d) * s;
            const qreal y = y0 + kUnderlines[std::size_t(u)].y * s;
            canvas.drawLine(x - half, y, x + half, y, line);
        }
        // Rests share the length marks above but take no octave dot, fingering or technique mark.
        if (rest) continue;
        if (g.octave < 0)
            oval(x - 2.5 * s, y0 + (23.5 + kLowDotDrop[std::size_t(m.underlines)]) * s, 5 * s);
        else if (g.octave > 0)
            oval(x - 2.5 * s, y0 - 8.5 * s, 5 * s);
        label(fingerOf(rec->fingering), x - 4.5 * s, y0 - 25 * s, 10);
        // Technique 1 is two upright legs under a filled bar, above the fingering; 2 is a "Ｖ" in
        // the same area.
        if (rec->technique == 1) {
            canvas.drawLine(x - 5 * s, y0 - 26 * s, x - 5 * s, y0 - 35 * s, line);
            canvas.drawLine(x + 5 * s, y0 - 26 * s, x + 5 * s, y0 - 35 * s, line);
            canvas.drawRect(x - 5 * s, y0 - 35 * s, x + 6 * s, y0 - 31 * s, fill);
        } else if (rec->technique == 2) {
            label(QStringLiteral("Ｖ"), x - 2.5 * s, y0 - 34 * s, 10);
        }
    }
    if (n > 1) {
        // The bracket's ends stand 4 px beyond the outer pieces at every scale.
        const QPointF count = kit::tupletBracket(canvas, x0, qint64(pxPerTick) * event.length, n,
                                                 y0 - 24 * s, s, line);
        label(QString::number(n), count.x(), count.y(), 12);
    }
}

void MelokuPainterTaishou::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid) {
    // The fill has to come first, or it would cover the lines the base class draws.
    canvas.fillReplace(Qt::white);
    MelokuPainterBase::drawStripFurniture(canvas, grid);
}

void MelokuPainterTaishou::drawLineFurniture(kit::Canvas& row, const kit::TimeGrid& grid) {
    row.fillReplace(Qt::white);
    MelokuPainterBase::drawLineFurniture(row, grid);
}

// Without this reset, a first note at the position where the previous pass ended would be raised
// as a chord note.
void MelokuPainterTaishou::beginEvents() {
    hadNote_ = false;
    lastNotePos_ = -1;
}

void MelokuPainterTaishou::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                    qreal unit) {
    Q_UNUSED(unit);
    // Only the directly preceding note is compared, so simultaneous notes must arrive one after
    // another. Each later one is raised by the same 15 px, or 45 at page scale 3, not stacked
    // higher.
    const bool chord = hadNote_ && lastNotePos_ == event.position;
    if (printMode) {
        // On pages the anchor is the row's top, so the centre line is added; on the strip the
        // anchor's y already is the centre line.
        const qreal c = anchor.y() + kPageCentre;
        drawEvent(canvas, event, anchor.x(), chord ? c - 45 : c, 3, 2);
    } else {
        drawEvent(canvas, event, anchor.x(), chord ? anchor.y() - 15 : anchor.y(), 1, 1);
    }
    hadNote_ = true;
    lastNotePos_ = event.position;
}
