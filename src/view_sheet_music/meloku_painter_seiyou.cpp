/*
 * Draws one part as symbols on a pair of five-line staves laid out symmetrically about the strip's
 * middle. Constant tables turn a pitch value into a staff step and a tick length into an atlas
 * column and a dot count; the static lookups over them keep no state. The furniture pass lays bar
 * lines, staff lines and repeat signs, while the note pass places each piece of an event by those
 * lookups. Both passes measure from the middle line, one from the strip's height and the other
 * from the anchor's y, so the two must agree for notes to sit on the staves.
 */
#include "view_sheet_music/meloku_painter_seiyou.h"

#include <array>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/notation_styles.h"

namespace {

// Staff step of each semitone from C; the sharps share the step below them.
struct Semitone {
    int step;
    bool sharp;
};
constexpr std::array<Semitone, 12> kSemitones{{{0, false},
                                               {0, true},
                                               {1, false},
                                               {1, true},
                                               {2, false},
                                               {3, false},
                                               {3, true},
                                               {4, false},
                                               {4, true},
                                               {5, false},
                                               {5, true},
                                               {6, false}}};
// Three octaves of twelve semitones, 0 to 35, which gives staff steps 0 to 20.
constexpr qint64 kHighestValue = 35;
constexpr qint64 kRestValue = -1;

// Symbol lengths: the shortest length of each symbol, longest symbol first.
struct SymbolLength {
    qint64 from;
    int symbol;
};
// Must stay in descending order of length, because symbolOf takes the first row that the length
// reaches.
constexpr std::array<SymbolLength, 5> kSymbols{{{16, 1}, {8, 2}, {4, 3}, {2, 4}, {1, 5}}};
constexpr qint64 kWholeFrom = 32;

// Dotted lengths: one dot, or two for a double-dotted value. A dotted half
// (24 ticks) and a double-dotted half (28) are dotted like the shorter values.
struct Dotted {
    qint64 length;
    int dots;
};
constexpr std::array<Dotted, 7> kDotted{
    {{3, 1}, {6, 1}, {7, 2}, {12, 1}, {14, 2}, {24, 1}, {28, 2}}};
// Indexed by dot number, so no row of kDotted may ask for more than two dots.
constexpr qreal kDotX[2] = {17.75, 25.75};
constexpr qreal kDotSize = 3;
constexpr qreal kDotDown = 25;

// Geometry from the strip's middle (the middle C).
constexpr int kStaffGap = 10;
constexpr int kStaffLines = 5;
constexpr int kSymbolW = 20;
constexpr int kSymbolH = 30;
constexpr int kRestTop = -45;
constexpr int kLongShift = 12;  // quarter and longer stand this far right
constexpr int kRepeatTop = -80;
constexpr int kTextFont = 15;
constexpr int kSmallFont = 12;

}  // namespace

MelokuPainterSeiyou::MelokuPainterSeiyou(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::Seiyou)) {}

MelokuPainterSeiyou::Step MelokuPainterSeiyou::stepOf(qint64 value) {
    // The range check comes before the table lookup: a negative remainder cast to size_t would
    // index far outside the table.
    if (value < 0 || value > kHighestValue) return {0, false};
    const Semitone& s = kSemitones[std::size_t(value % 12)];
    // Seven steps make an octave: value 13 is 7 * 1 + 0 = 7 with a sharp, value 35 is 7 * 2 + 6 =
    // 20 without one.
    return {7 * (value / 12) + s.step, s.sharp};
}

// Rounds down to the nearest plain length, so a dotted 12 takes the symbol of 8, index 2, and the
// dots are found separately. Zero and negative lengths share index 0 with lengths from 32 up.
int MelokuPainterSeiyou::symbolOf(qint64 b) {
    if (b >= kWholeFrom || b <= 0) return 0;
    for (const SymbolLength& s : kSymbols)
        if (b >= s.from) return s.symbol;
    return 0;
}

// Only exact lengths match: 12 is 8 + 4 and takes one dot, 14 is 8 + 4 + 2 and takes two, and 5
// takes none.
int MelokuPainterSeiyou::dotsOf(qint64 length) {
    for (const Dotted& d : kDotted)
        if (d.length == length) return d.dots;
    return 0;
}

void MelokuPainterSeiyou::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                             FurnitureParts parts) {
    MelokuPainterBase::drawStripFurniture(canvas, grid, parts);
    const qreal m = size.height() / 2.0;
    const qreal px = Def::pxPerTick;
    const kit::Paint black = kit::Paint::stroke(1);
    const kit::Paint ink = kit::Paint::filled();
    // The first line of each staff lies one gap from the middle, so the staves cover m + 10 to m +
    // 50 and m - 50 to m - 10, and the middle itself carries no line.
    const qreal lowTop = m + kStaffGap, lowFoot = m + kStaffGap * kStaffLines;
    const qreal upTop = m - kStaffGap * kStaffLines, upFoot = m - kStaffGap;
    if (parts.ticks)
        for (const qint64 b : grid.barStarts()) {
            canvas.drawLine(px * b, lowTop, px * b, lowFoot, black);
            canvas.drawLine(px * b, upFoot, px * b, upTop, black);
        }
    if (!parts.spans) return;
    const qint64 end = grid.end();
    for (int j = 1; j <= kStaffLines; ++j) {
        canvas.drawLine(0, m + kStaffGap * j, px * end, m + kStaffGap * j, black);
        canvas.drawLine(0, m - kStaffGap * j, px * end, m - kStaffGap * j, black);
    }

    // Repeat signs on both staves, the count above the upper one.
    const qreal dotRows[2][2] = {{m + 25, m + 33}, {m - 35, m - 27}};
    // Row 0 is the lower staff and row 1 the upper, the same order as dotRows, since one index
    // reads both.
    const qreal staves[2][2] = {{lowTop, lowFoot}, {upTop, upFoot}};
    for (const MelokuRepeatPtr& r : repository->getData().repeatList) {
        if (!r) continue;
        // Both signs are drawn inward from the repeat's edges, x at its start and X at its end, so
        // neighbouring repeats do not overlap at a shared tick.
        const qreal x = px * r->position;
        const qreal X = px * (r->position + r->length);
        for (int s = 0; s < 2; ++s) {
            const qreal top = staves[s][0], foot = staves[s][1];
            canvas.drawRect(x, top, x + 3, foot, ink);
            canvas.drawLine(x + 6, top, x + 6, foot, black);
            canvas.drawLine(X - 6, top, X - 6, foot, black);
            canvas.drawRect(X - 3, top, X, foot, ink);
            // The two dots lie in the spaces on either side of the staff's third line: on the
            // lower staff at m + 25 and m + 33, around the line at m + 30.
            for (const qreal y : dotRows[s]) {
                canvas.drawRect(x + 10, y, x + 12, y + 2, ink);
                canvas.drawRect(X - 10, y, X - 8, y + 2, ink);
            }
        }
        kit::plainText(canvas, kit::repeatCountText(r->count), x, m + kRepeatTop, kSmallFont);
    }
}

void MelokuPainterSeiyou::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                   qreal unit) {
    const std::shared_ptr<const QImage> atlas = repository->getData().imageTaikoLarge;
    const kit::atlas::Sheet& sheet = kit::atlas::taiko;
    constexpr int noteRow = 0;
    constexpr int restRow = 2;
    const kit::Paint black = kit::Paint::stroke(1);
    const kit::Paint ink = kit::Paint::filled();
    const qreal m = anchor.y();
    const qreal px = unit;
    const qint64 n = event.count;
    const qint64 L = event.length;
    if (n <= 0) return;
    // A tuplet's symbol comes from the length shared among one piece fewer than it has: three
    // pieces in 16 ticks give 16 / 2 = 8, symbol 2. A single note is kept apart to avoid dividing
    // by zero.
    const qint64 b = n == 1 ? L : L / (n - 1);
    const int v = symbolOf(b);
    const int dots = dotsOf(L);
    // Declared outside the loop because the bracket below takes its height from the last piece
    // drawn.
    qreal c = 0;
    qint64 drawn = 0;
    for (qint64 k = 0; k < n; ++k) {
        const MelokuSeiyou* r = kit::at(event.seiyouList, k);
        // The list may hold fewer pieces than the count says; drawing stops there, and the spacing
        // still follows the full count.
        if (!r) break;
        ++drawn;
        // Pieces are spread evenly over the event's length: three in 16 ticks start at 0, 5.33 and
        // 10.67 ticks, before the shift for longer symbols.
        const qreal x = anchor.x() + px * L * qreal(k) / qreal(n) + (b > 7 ? kLongShift : 0);
        if (r->value == kRestValue) {
            c = kRestTop;
            kit::drawAtlasCell(canvas, atlas, sheet, v, restRow,
                               QRectF(x, m + c, kSymbolW, kSymbolH));
        } else {
            const Step s = stepOf(r->value);
            // A step is 5 px, half the staff gap, and higher pitches move up: step 0 puts the
            // cell's top at m + 10, step 7 at m - 25.
            c = 10 - 5 * s.step;
            kit::drawAtlasCell(canvas, atlas, sheet, v, noteRow,
                               QRectF(x, m + c, kSymbolW, kSymbolH));
            if (s.sharp)
                kit::plainText(canvas, QStringLiteral("#"), x - 3.75, m + c + 12.5, kTextFont);
        }
        // Rests are dotted as well, and the dots follow c, so they keep the same place within the
        // cell at each height.
        for (int d = 0; d < dots; ++d)
            canvas.drawOval(x + kDotX[d], m + c + kDotDown, x + kDotX[d] + kDotSize,
                            m + c + kDotDown + kDotSize, ink);
    }
    // With no piece drawn, c holds no piece's height, so there is nothing to hang a bracket on.
    if (n > 1 && drawn > 0) {
        const QPointF count =
            kit::tupletBracket(canvas, anchor.x(), Def::pxPerTick * L, n, m + c - 22, 1, black);
        kit::plainText(canvas, QString::number(n), count.x(), count.y(), kSmallFont);
    }
}
