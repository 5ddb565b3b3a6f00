/*
 * Turns a shakuhachi part's events into glyphs for the edit strip, and sets up the same rules for
 * the printed page. The rules decide what a note needs and call a glyph interface for each sign,
 * so they hold no drawing code; the strip's implementation here puts those signs on a canvas where
 * time runs left to right. A context holds what stays fixed over a walk (events, bar starts,
 * school, scale), while a state carries register, open pair and beat side from note to note. So
 * beginEvents or beginLineEvents must come first, and the notes must follow in list order.
 */
#include "view_sheet_music/meloku_view_score_shakuhachi.h"

#include <algorithm>
#include <array>

#include "model/def_canvas.h"
#include "model/def_instrument.h"
#include "model/def_labels.h"
#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/notation_styles.h"

namespace {

constexpr qreal kPx = Def::pxPerTick;  // the strip runs on the edit canvas's time scale

// ---- Tables ----------------------------------------------------------------

constexpr int any = -1;

// Fingering codes by value, school and alternative; the first matching row
// holds, any value without a row is played with every hole closed.
struct FingeringRow {
    int value;
    int school;
    int alt;
    // Five decimal digits, one per hole, the leading digit drawn at the top: 1 an outline, 2
    // filled, 3 half filled, 4 pale.
    int code;
};
// Order matters where rows overlap: value 14 with alternative 0 must meet its own row before the
// one that takes any alternative.
constexpr FingeringRow kFingering[] = {
    {0, any, any, 22222},  {1, any, any, 22222},  {2, any, any, 22222},  {3, any, any, 22223},
    {4, any, any, 22223},  {5, any, any, 22221},  {6, any, any, 22231},  {7, any, any, 22211},
    {8, 0, any, 22424},    {8, 1, any, 22311},    {9, any, any, 22111},  {10, any, 0, 23122},
    {10, any, 1, 22111},   {10, any, 2, 22222},   {11, any, any, 23111}, {12, any, any, 21122},
    {13, any, 0, 31122},   {13, 0, 1, 34212},     {13, 1, 1, 34221},     {13, any, 2, 22222},
    {14, any, 0, 11122},   {14, any, any, 22222}, {15, any, 0, 22223},   {15, any, 1, 11222},
    {15, any, 2, 22222},   {16, any, any, 22223}, {17, any, any, 22221}, {18, any, 0, 22231},
    {18, any, 1, 22212},   {18, any, 2, 22222},   {19, any, any, 22211}, {20, any, 0, 22311},
    {20, any, 1, 22121},   {20, any, 2, 22222},   {21, any, any, 22111}, {22, any, 0, 23122},
    {22, any, 1, 22122},   {22, any, 2, 22222},   {23, any, any, 23122}, {24, any, any, 21122},
    {25, any, 0, 31122},   {25, any, 1, 34221},   {25, any, 2, 22222},   {26, any, 0, 11122},
    {26, any, 1, 32222},   {26, any, 2, 34222},   {27, 0, 0, 32422},     {27, 0, 1, 11212},
    {27, 0, 2, 22222},     {27, 1, any, 12212},   {28, any, any, 12112}, {29, any, any, 13112},
    {30, any, any, 22221}, {31, any, any, 22211},
};
constexpr int kAllClosed = 22222;

// The wildcard works for a row's school and alternative; the value has to be equal.
bool matches(const FingeringRow& r, qint64 value, qint64 alt, qint64 school) {
    return r.value == value && (r.school == any || r.school == school) &&
           (r.alt == any || r.alt == alt);
}

// Notes a school names and registers as their plain form although the
// palette gives them an alternative fingering.
struct NamedAsPlain {
    int school;
    int value;
    int alt;
};
// The change of alternative can move the register too: in school 0, value 15 with alternative 1
// counts as alternative 0 and so lies in register 1, while school 1 keeps alternative 1 and gets
// register 0.
constexpr std::array<NamedAsPlain, 5> kNamedAsPlain = {{
    {0, 15, 1},
    {0, 25, 1},
    {1, 18, 1},
    {1, 26, 2},
    {1, 27, 1},
}};

// Register bounds by alternative: register 0 up to low, 2 from high; the
// listed exceptions stay in register 0.
struct RegisterRow {
    int low;       // highest value of register 0
    int high;      // lowest value of register 2
    int extraLow;  // a further value in register 0, or -1
};
// Indexed by alternative, so the row order is part of the data. Alternative 2 has no row;
// registerOf answers it before the lookup.
constexpr std::array<RegisterRow, 2> kRegister = {{
    {14, 29, -1},
    {13, 29, 15},
}};

// Lengths that take dots after the name: the first dot, the second dot.
constexpr std::array<int, 5> kOneDot = {3, 6, 7, 12, 14};
// Both lengths stand in kOneDot as well, since the two tables are tested separately and the second
// dot is drawn in addition to the first.
constexpr std::array<int, 2> kTwoDots = {7, 14};
// This length has its dot far to the right, past the two dashes that school 1 draws for it.
constexpr int kDottedHalf = 28;

// The parts of a fingering diagram.
constexpr int kHoles = 5;

bool contains(const auto& table, qint64 v) {
    return std::find(table.begin(), table.end(), v) != table.end();
}

// ---- The strip's geometry ----------------------------------------------------

class StripGlyphs : public ShakuhachiGlyphs {
  public:
    // The middle is the strip's centre line in canvas pixels. Shapes and lines add it to their y,
    // while text positions are passed without it, so a new sign has to follow the convention of
    // the call it uses.
    StripGlyphs(const MelokuPainterShakuhachi& painter, kit::Canvas& canvas, qreal middle)
        : p_(painter), c_(canvas), m_(middle) {}

    void shortRest(const ShakuhachiPiece& p) override {
        p_.textDrawCursive(QStringLiteral("ゝ"), c_, {p.at - 10, p.chord - 15}, 20, 1);
    }
    // Repeat 0 sits on the piece itself; further circles follow 48 px apart, the same step the
    // dashes of a held note use.
    void restCircle(const ShakuhachiPiece& p, int repeat) override {
        const qreal x = p.at + 48.0 * repeat;
        const qreal y = m_ + p.chord;
        c_.drawOval(x - 7.5, y - 7.5, x + 7.5, y + 7.5, stroke());
    }
    // The five holes form a stack 50 px high centred on the note, hole 0 topmost. A digit outside
    // 1 to 4, possible in a custom fingering, leaves its place blank.
    void hole(const ShakuhachiPiece& p, int i, int digit) override {
        const qreal l = p.at - 5, r = p.at + 5;
        const qreal t = m_ + p.chord - 25 + 10 * i, b = t + 10;
        switch (digit) {
            case 1:
                c_.drawOval(l, t, r, b, stroke());
                break;
            case 2:
                c_.drawOval(l, t, r, b, kit::Paint::filled());
                break;
            case 3:
                c_.drawOval(l, t, r, b, stroke());
                // The angles are in radians: the arc starts at a quarter turn and sweeps half a
                // turn, filling half of the outlined circle.
                c_.drawArc(l, t, r, b, 1.570795, 3.14159, true, kit::Paint::filled());
                break;
            case 4:
                c_.drawOval(l, t, r, b, kit::Paint::filled(QColor(0xFFF5F5F5u)));
                break;
            default:
                break;
        }
    }
    // The offset to the left shrinks with both size and squeeze, so a narrowed name stays centred
    // on the piece: at q = 1 and squeeze 0.5 it starts 7.5 px left instead of 15.
    void mainKana(const ShakuhachiPiece& p, const QString& kana, qreal q) override {
        p_.textDrawCursive(kana, c_, {p.at - 15 * q * p.squeeze, p.chord - 25 * q}, int(30 * q),
                           p.squeeze);
    }
    // After ハ the modifier sits 15 px higher than after other names.
    void secondKana(const ShakuhachiPiece& p, const QString& kana, qreal q, bool afterHa) override {
        p_.textDrawCursive(kana, c_, {p.at - 20 * p.squeeze, p.chord + (afterHa ? -20 : -5)},
                           int(15 * q), p.squeeze);
    }
    void commaMark(const ShakuhachiPiece& p) override {
        p_.textDrawCursive(QStringLiteral("、"), c_, {p.at - 7 * p.squeeze, p.chord - 48}, 40,
                           p.squeeze);
    }
    // Characters of one annotation run downwards in steps of 7 px; after ウ the whole run moves 2
    // px left and up.
    void markChar(const ShakuhachiPiece& p, const QString& ch, int i, bool afterU) override {
        const qreal d = afterU ? 2 : 0;
        p_.textDrawCursive(ch, c_, {p.at - 4 * p.squeeze - d, p.chord - 6 - d + 7 * i}, 10,
                           p.squeeze);
    }
    void registerMark(const ShakuhachiPiece& p, int reg, int school) override {
        const qreal x = p.at + 8 * p.squeeze;
        auto mark = [&](const QString& t, qreal y) {
            p_.textDrawCursive(t, c_, {x, p.chord + y}, 15, p.squeeze);
        };
        if (reg == 2) {
            mark(QStringLiteral("大"), -38);
            mark(QStringLiteral("甲"), -25);
        } else if (reg == 1) {
            mark(QStringLiteral("甲"), -25);
        } else {
            // The school changes the sign of the lowest register alone; the two upper ones are
            // written alike.
            mark(school == 0 ? QStringLiteral("呂") : QStringLiteral("乙"), -25);
        }
    }
    void lengthDot(const ShakuhachiPiece& p, int which) override {
        static constexpr qreal ends[3][2] = {{15, 20}, {24, 28}, {131, 134}};
        line(p.at + ends[which][0], y(p), p.at + ends[which][1], y(p));
    }
    void dash(const ShakuhachiPiece& p, int i) override {
        line(p.at + 48.0 * i - 13, y(p), p.at + 48.0 * i + 13, y(p));
    }
    void quarterLine(const ShakuhachiPiece& p) override {
        line(p.at - 23, y(p) + 12, p.at + 23, y(p) + 12);
    }
    // The opening half reaches further right and the closing half further left, so the two lines
    // stretch towards each other.
    void pairLine(const ShakuhachiPiece& p, int a) override {
        if (a == 1)
            line(p.at - 10, y(p) + 12, p.at + 12, y(p) + 12);
        else
            line(p.at - 13, y(p) + 12, p.at + 10, y(p) + 12);
    }
    void singleEighth(const ShakuhachiPiece& p) override {
        line(p.at - 11, y(p) + 12, p.at + 11, y(p) + 12);
        line(p.at - 3, y(p) + 12, p.at + 3, y(p) + 18);
    }
    // The width grows with the length, 6 px per tick: two ticks give two lines of 12 px, one tick
    // gives three lines of 6 px.
    void shortLines(const ShakuhachiPiece& p, qint64 o) override {
        line(p.at - 3.0 * o, y(p) + 12, p.at + 3.0 * o, y(p) + 12);
        line(p.at - 3.0 * o, y(p) + 15, p.at + 3.0 * o, y(p) + 15);
        if (o == 1) line(p.at - 3, y(p) + 18, p.at + 3, y(p) + 18);
    }
    // Fewer ticks mean more lines: one for 4 to 7 ticks, two for 2 or 3, three for a single tick.
    void kinkoLines(const ShakuhachiPiece& p, qint64 o) override {
        line(p.at - 3.0 * o, y(p) - 1, p.at + 3.0 * o, y(p) - 1);
        if (o <= 3) line(p.at - 3.0 * o, y(p) - 4, p.at + 3.0 * o, y(p) - 4);
        if (o == 1) line(p.at - 3, y(p) + 2, p.at + 3, y(p) + 2);
    }
    void beatCircle(const ShakuhachiPiece& p) override {
        c_.drawOval(p.at - 24, y(p) + 7, p.at - 16, y(p) + 15, stroke());
    }
    // Side 0 puts the mark just above the note, side 1 another 30 px up and 5 px to the left.
    void beatMark(const ShakuhachiPiece& p, int s) override {
        p_.textDrawCursive(QStringLiteral("、"), c_, {p.at - 5.0 * s + 5, p.chord - 30.0 * s - 30},
                           40, 1);
    }
    // Successive marks climb to the right by 3 px each way, so several on one note stay
    // distinguishable.
    void longBeatMark(const ShakuhachiPiece& p, int l) override {
        p_.textDrawCursive(QStringLiteral("、"), c_, {p.at + 3.0 * l + 5, p.chord - 3.0 * l - 30},
                           40, 1);
    }
    // Uses the same division into n + 1 parts as the pieces, so it runs from the first piece to
    // the last with 4 px to spare. Three pieces in 12 ticks stand at ticks 3, 6 and 9, and the
    // bracket spans 3 to 9. The 12 px gap in the middle leaves room for the number.
    void bracket(qint64 position, qint64 d, qint64 n, qreal chord) override {
        const qreal y0 = m_ + chord;
        const qreal xa = kPx * position + kPx * d / (n + 1) - 4;
        const qreal xb = kPx * position + kPx * n * d / (n + 1) + 4;
        const qreal mid = (xa + xb) / 2;
        line(xa, y0 - 20, xa, y0 - 24);
        line(xb, y0 - 20, xb, y0 - 24);
        line(xa, y0 - 24, mid - 6, y0 - 24);
        line(xb, y0 - 24, mid + 6, y0 - 24);
        p_.textDraw(QString::number(n), c_, {mid - 3, chord - 36}, 12);
    }

  private:
    static kit::Paint stroke() { return kit::Paint::stroke(1); }
    qreal y(const ShakuhachiPiece& p) const { return m_ + p.chord; }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) { c_.drawLine(x1, y1, x2, y2, stroke()); }

    // Both references are borrowed, so the object must not outlive the painter or the canvas;
    // drawNote makes one per event.
    const MelokuPainterShakuhachi& p_;
    kit::Canvas& c_;
    qreal m_;
};

}  // namespace

// ---- Rules -----------------------------------------------------------------

bool ShakuhachiRules::isNote(const MelokuScore& e) {
    return e.kind == MelokuScore::kindNote || e.kind == MelokuScore::kindNoteAlt;
}

// For naming and register alone. The fingering lookup takes the recorded alternative, because
// there the difference is the whole point.
qint64 ShakuhachiRules::namedAlternative(qint64 value, qint64 alt, qint64 school) {
    for (const NamedAsPlain& r : kNamedAsPlain)
        if (r.school == school && r.value == value && r.alt == alt) return 0;
    return alt;
}

int ShakuhachiRules::registerOf(qint64 value, qint64 alt) {
    if (alt == 2) return 1;
    // Keeps the index below inside the table; an alternative without a row falls into the middle
    // register.
    if (alt < 0 || alt >= qint64(kRegister.size())) return 1;
    const RegisterRow& row = kRegister[std::size_t(alt)];
    if (value <= row.low || value == row.extraLow) return 0;
    if (value >= row.high) return 2;
    return 1;
}

// Returns 0 for a note standing alone, 1 for a joined line that opens a pair, 2 for the one that
// closes it. Two 4-tick notes at ticks 0 and 4 give 1, then 2; with a bar starting at tick 4 the
// first gives 0. The caller must store the answer in s.pairOpen.
int ShakuhachiRules::pairing(const Context& c, qsizetype i, ShakuhachiState& s) {
    const MelokuScore& e = *c.events->at(i);
    // Tuplet pieces are always written joined.
    if (e.count >= 2) return 1;
    // Comes before the look ahead, so the closing note is settled by its partner and not by what
    // follows it.
    if (s.pairOpen) return 2;
    const qint64 end = e.position + e.length;
    // What follows at the note's end decides: a change there redraws it.
    if (c.readAhead) c.readAhead(end);
    // Relies on events sorted by position: the scan passes over chord notes and others before the
    // end, and the first one beyond it proves a gap.
    for (qsizetype j = i + 1; j < c.events->size(); ++j) {
        const MelokuScore* next = c.events->at(j).get();
        // A lyric event keeps its lyric line in ch: it is no event of this part.
        if (!next || next->kind == MelokuScore::kindLyric || next->ch != c.part) continue;
        if (next->position < end) continue;
        if (next->position > end) return 0;
        // The binary search needs the bar starts in ascending order. A pair is not joined across a
        // bar.
        if (std::binary_search(c.barStarts.begin(), c.barStarts.end(), end)) return 0;
        return next->length == e.length ? 1 : 0;
    }
    return 0;
}

void ShakuhachiRules::drawNote(const Context& c, qsizetype i, ShakuhachiState& s,
                               ShakuhachiGlyphs& g) {
    const MelokuScore& e = *c.events->at(i);
    const qint64 n = e.count;
    const qint64 len = e.length;
    // A further note on the tick of the previous one is a chord note and moves by chordShift. The
    // position is stored before the early return below, so an event that draws nothing still
    // counts as the previous one.
    const bool stacked = s.hadNote && s.lastNotePosition == e.position;
    s.hadNote = true;
    s.lastNotePosition = e.position;
    // The painter draws the two schools only, and events that have their pieces.
    if (n < 1 || (c.school != 0 && c.school != 1)) return;

    // A long single note is placed as if it lasted 8 ticks, so its name stands 4 ticks in and the
    // dashes or circles have room behind it. A 12-tick note is still centred, at tick 6.
    const qint64 d = (n == 1 && len >= 16) ? 8 : len;
    const qreal chord = stacked ? c.chordShift : 0;
    // Integer division: three pieces in 12 ticks get 4 each and full width, three in 8 ticks get 2
    // and half width.
    const qreal squeeze = len / n > 3 ? 1.0 : 0.5;
    // The length the rhythm marks show for a piece. Three pieces in 8 ticks are written as 4 each;
    // one or two pieces keep the event's full length.
    const qint64 written = n < 3 ? len : len / (n - 1);
    const qint64 pieces = std::min<qint64>(n, e.shakuhachiList.size());

    for (qint64 k = 0; k < pieces; ++k) {
        const MelokuShakuhachi& rec = e.shakuhachiList.at(k);
        // A piece outside these ranges is passed over with its rhythm marks, so the lookups below
        // see known values and alternatives.
        if (rec.value < -1 || rec.value > 31 || rec.alt < 0 || rec.alt > 2) continue;
        const ShakuhachiPiece p{c.unit * e.position + c.unit * qreal(k + 1) * d / qreal(n + 1),
                                chord, squeeze};
        const bool rest = rec.value == -1;
        if (rest) {
            if (len < 8 && c.school == 1)
                g.shortRest(p);
            else
                g.restCircle(p, 0);
            // One more circle for every full 8 ticks after the first: a rest of 24 ticks shows
            // three in all.
            if (c.school == 1 && n == 1)
                for (qint64 r = 1; r <= (len - 8) / 8; ++r) g.restCircle(p, int(r));
        } else if (c.fingeringOn || rec.customFingering > 0) {
            // A custom fingering wins over the table and brings up the diagram even when the
            // setting is off. The remainder keeps its last five digits, as many as there are
            // holes.
            const int code = rec.customFingering > 0 ? int(rec.customFingering % 100000)
                                                     : MelokuPainterShakuhachi::shakuhachiFingering(
                                                           rec.value, rec.alt, c.school);
            // Peels the digits from the left: 23122 gives 2, 3, 1, 2, 2 from the top hole down.
            int div = 10000;
            for (int h = 0; h < kHoles; ++h, div /= 10) g.hole(p, h, (code / div) % 10);
            continue;  // a diagram says it all: no name, no rhythm
        } else {
            const qint64 alt = namedAlternative(rec.value, rec.alt, c.school);
            const Def::ShakuhachiLabel label = Def::scaleNameShakuhachi(rec.value, alt, c.school);
            const qreal q = label.size;
            g.mainKana(p, label.kana, q);
            if (!label.modifier.isEmpty())
                g.secondKana(p, label.modifier, q, label.kana == QStringLiteral("ハ"));
            if (label.annotation == QStringLiteral("、")) {
                g.commaMark(p);
            } else {
                const bool afterU = label.kana == QStringLiteral("ウ");
                for (qsizetype ci = 0; ci < label.annotation.size(); ++ci)
                    g.markChar(p, label.annotation.mid(ci, 1), int(ci), afterU);
            }
            const int reg = registerOf(rec.value, alt);
            // The register is written when it changes, and on the first named note after a reset.
            // Notes shown as diagrams don't touch lastRegister, so the comparison is with the last
            // named one.
            if (!s.lastRegister || *s.lastRegister != reg) g.registerMark(p, reg, int(c.school));
            s.lastRegister = reg;
            // Tests the whole event's length, not the written one: 12 gets one dot, 14 gets two,
            // 28 the far one.
            if (contains(kOneDot, len)) g.lengthDot(p, 0);
            if (contains(kTwoDots, len)) g.lengthDot(p, 1);
            if (len == kDottedHalf) g.lengthDot(p, 2);
            if (c.school == 1 && n == 1)
                for (qint64 r = 1; r <= (len - 8) / 8; ++r) g.dash(p, int(r));
        }

        // Rhythm marks.
        if (c.school == 1) {
            if (rest) continue;
            // Longer single notes have shown their length by dashes already, so the line marks
            // exactly 8 ticks.
            if (written == 8 && n == 1) {
                g.quarterLine(p);
            } else if (written > 3 && written <= 7) {
                const int a = pairing(c, i, s);
                if (a != 0) {
                    s.pairOpen = a == 1;
                    g.pairLine(p, a);
                } else {
                    // The answer 0 comes only when no pair was open, so s.pairOpen needs no reset
                    // here.
                    g.singleEighth(p);
                }
            } else if (written <= 3) {
                g.shortLines(p, written);
                // Without this, a later note would be drawn as the closing half of a pair this
                // short note has broken.
                s.pairOpen = false;
            }
        } else {
            if (written > 0 && written <= 7) g.kinkoLines(p, written);
            // Zero or negative as the walk moves forward; the sign doesn't matter, since the
            // remainders are only compared with 0.
            const qint64 gap = s.lastMarkedTick - e.position;
            if (written < 9) {
                // Notes off the 4-tick grid get no mark and leave lastMarkedTick alone, so the
                // distance keeps growing: with 2-tick notes from a marked tick 0, tick 2 is
                // skipped and tick 4 marked.
                if (gap % 4 != 0) continue;
                if (n >= 2 && 2 * k != n + 1) continue;
                // A step of 4 changes sides, a step of 8 keeps the side. With side 0 marked at
                // tick 0, tick 4 goes to side 1, and a note at tick 12 stays there and gets the
                // circle.
                if (gap % 8 != 0)
                    s.side = 1 - s.side;
                else if (s.side == 1)
                    g.beatCircle(p);
                g.beatMark(p, s.side);
            } else {
                // Written lengths of 9 to 24 get two marks, longer ones a mark per full 8 ticks:
                // 32 gives four.
                const qint64 marks = written > 24 ? written / 8 : 2;
                for (qint64 l = 0; l < marks; ++l) g.longBeatMark(p, int(l));
                s.side = 0;
            }
            s.lastMarkedTick = e.position;
        }
    }
    if (n >= 2) g.bracket(e.position, d, n, chord);
}

// ---- The painter -------------------------------------------------------------

namespace {

const kit::NotationStyle& kStyle = notations::style(notations::Shakuhachi);

}  // namespace

MelokuPainterShakuhachi::MelokuPainterShakuhachi(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, kStyle) {}

// A linear search where the first match ends it: value 27 in school 1 gives 12212 for any
// alternative.
int MelokuPainterShakuhachi::shakuhachiFingering(qint64 value, qint64 alt, qint64 school) {
    for (const FingeringRow& r : kFingering)
        if (matches(r, value, alt, school)) return r.code;
    return kAllClosed;
}

void MelokuPainterShakuhachi::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                                 FurnitureParts parts) {
    // The base's furniture goes first, so the bar lines and repeat signs lie on top of it.
    MelokuPainterBase::drawStripFurniture(canvas, grid, parts);
    const qreal m = size.height() / 2.0;
    const kit::Paint black = kit::Paint::stroke(1);
    if (parts.ticks)
        for (const qint64 t : grid.barStarts())
            canvas.drawLine(kPx * t, m - 20, kPx * t, m + 20, black);
    if (!repository || !parts.spans) return;
    for (const auto& rp : repository->getData().repeatList) {
        if (!rp) continue;
        kit::repeatSign(canvas, kit::LineAxes{false}, kPx * rp->position,
                        kPx * (rp->position + rp->length), m, 20, 1, 1);
        textDraw(kit::repeatCountText(rp->count), canvas, {kPx * rp->position, -60}, 12);
    }
}

void MelokuPainterShakuhachi::beginEvents() {
    state_ = ShakuhachiState();
    if (!repository) return;
    // The page takes the bars already stored in bars_ and returns before readAhead is set. Its
    // scale and chord shift differ from the strip's, so both go in as arguments.
    if (printMode) {
        context_ = rulesContext(bars_, columns::tickHeight, -70);
        return;
    }
    const MelokuData& data = repository->getData();
    const qint64 end = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
    context_ = rulesContext(kit::TimeGrid(data.beatList, end).barStarts(), kPx, -15);
    // Lets pairing report the tick it looked at, since a change there can turn a single note into
    // half of a pair.
    context_.readAhead = [this](qint64 tick) { readAhead(tick); };
}

void MelokuPainterShakuhachi::beginLineEvents(qsizetype first, qsizetype end) {
    Q_UNUSED(first);
    Q_UNUSED(end);
    // The markers and settings the context was made from are those of the
    // whole recording the line belongs to.
    state_ = ShakuhachiState();
    if (!repository || context_.events != &repository->getData().scoreList.list()) beginEvents();
}

void MelokuPainterShakuhachi::drawNote(kit::Canvas& canvas, const MelokuScore& event,
                                       QPointF anchor, qreal unit) {
    Q_UNUSED(unit);
    const qsizetype i = walkIndex();
    const auto& list = repository->getData().scoreList;
    // The rules look at the neighbours through this index, so it must point at the very event
    // being drawn; otherwise nothing is drawn.
    if (i < 0 || i >= list.size() || list.at(i).get() != &event) return;
    if (printMode) {
        drawPageNote(canvas, i, event, anchor);
        return;
    }
    StripGlyphs glyphs(*this, canvas, anchor.y());
    ShakuhachiRules::drawNote(context_, i, state_, glyphs);
}

// Notes of kindNoteAlt arrive here and go on to drawNote, sharing its state. A breath is a short
// line across the direction of time: horizontal on the page, vertical on the strip.
void MelokuPainterShakuhachi::drawMark(kit::Canvas& canvas, const MelokuScore& event,
                                       QPointF anchor, qreal unit) {
    if (event.kind == MelokuScore::kindNoteAlt) {
        drawNote(canvas, event, anchor, unit);
    } else if (event.kind == MelokuScore::kindBreath) {
        const kit::Paint paint = kit::Paint::stroke(printMode ? 2 : 1);
        if (printMode)
            canvas.drawLine(anchor.x() + 20, anchor.y(), anchor.x() + 60, anchor.y(), paint);
        else
            canvas.drawLine(anchor.x(), anchor.y() - 35, anchor.x(), anchor.y() - 25, paint);
    }
}

ShakuhachiRules::Context MelokuPainterShakuhachi::rulesContext(const QList<qint64>& barStarts,
                                                               qreal unit, qreal chordShift) const {
    const MelokuData& data = repository->getData();
    const MelokuChData* part =
        kit::at(data.chList, channel) ? data.chList.at(channel).get() : nullptr;
    ShakuhachiRules::Context ctx;
    // Points into the repository's list without copying it; beginLineEvents compares this address
    // to tell whether the context still belongs to the current data.
    ctx.events = &data.scoreList.list();
    ctx.barStarts = barStarts;
    ctx.part = channel;
    // A channel without data is drawn by the rules of school 1.
    ctx.school = part ? part->style : 1;
    ctx.fingeringOn = data.setting.printShakuhachiFingering;
    ctx.unit = unit;
    ctx.chordShift = chordShift;
    return ctx;
}
