#include "view_sheet_music/meloku_painter_shakuhachi.h"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "model/def/def_canvas.h"
#include "model/def/def_instrument.h"
#include "model/def/def_labels.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/notation_styles.h"
#include "view_sheet_music/shakuhachi_mark_room.h"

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
    int code;
};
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
constexpr std::array<RegisterRow, 2> kRegister = {{
    {14, 29, -1},
    {13, 29, 15},
}};

// Lengths that take dots after the name: the first dot, the second dot.
constexpr std::array<int, 5> kOneDot = {3, 6, 7, 12, 14};
constexpr std::array<int, 2> kTwoDots = {7, 14};
constexpr int kDottedHalf = 28;

// The parts of a fingering diagram.
constexpr int kHoles = 5;

bool contains(const auto& table, qint64 v) {
    return std::find(table.begin(), table.end(), v) != table.end();
}

}  // namespace

// ---- The glyph table -----------------------------------------------------------

// Every glyph's offsets, sizes and stroke: one row for the strip, one for a
// page column. Offsets run from a piece's place along the time axis and
// across it; the time offsets of a name's texts shrink with a short piece's
// squeeze, the cross offsets never do.
struct ShakuhachiGlyphRow {
    struct Offset {
        qreal time;
        qreal cross;
    };
    struct Span {
        qreal from;
        qreal to;
    };
    qreal unit;        // px per tick
    qreal chordShift;  // a note stacked on another at its tick, across
    qreal stroke;
    bool wholePixels;  // a tuplet's bracket ends on whole pixels
    Offset shortRest;
    int shortRestFont;
    qreal circleAcross;  // the rest's circle, from its spot across
    Span circleTime, circleCross;
    Span holeTime;  // a fingering diagram's holes, one step apart across
    qreal holeFirst, holeStep;
    Offset mainKana;  // the name's kana, scaled by the label's size
    qreal mainFont;
    Offset secondKana, secondAfterHa;
    qreal secondFont;
    Offset comma;
    int commaFont;
    Offset markFirst, markStep;  // the annotation's characters
    qreal markAfterU;
    int markFont;
    std::array<Offset, 3> registerMarks;  // 大 over 甲 (register 2), 甲 under it, a mark alone
    int registerFont;
    qreal dotAcross;
    std::array<Span, 3> dots;
    qreal dashAcross;
    Span dash;
    std::array<qreal, 3> tozanAcross;  // the Tozan rhythm lines' places across
    Span quarter, pairOpen, pairClose, eighth;
    Offset flagFrom, flagTo;
    qreal tozanStep;  // half a short line's length per tick
    std::array<qreal, 3> kinkoAcross;
    qreal kinkoStep;
    Span beatCircleTime, beatCircleCross;
    Offset beatMark, beatStep, longBeatStep;
    int beatFont;
    Span bracketHook;
    qreal bracketEnd, bracketGap;
    Offset bracketNumber;
    int bracketFont;
    Span breath;
};

namespace {

// clang-format off
constexpr ShakuhachiGlyphRow kGlyphRows[2] = {
    // The strip: time along x, across from the middle line.
    {.unit = kPx, .chordShift = -15, .stroke = 1, .wholePixels = false,
     .shortRest = {-10, -15}, .shortRestFont = 20,
     .circleAcross = 0, .circleTime = {-7.5, 7.5}, .circleCross = {-7.5, 7.5},
     .holeTime = {-5, 5}, .holeFirst = -25, .holeStep = 10,
     .mainKana = {-15, -25}, .mainFont = 30,
     .secondKana = {-20, -5}, .secondAfterHa = {-20, -20}, .secondFont = 15,
     .comma = {-7, -48}, .commaFont = 40,
     .markFirst = {-4, -6}, .markStep = {0, 7}, .markAfterU = 2, .markFont = 10,
     .registerMarks = {{{8, -38}, {8, -25}, {8, -25}}}, .registerFont = 15,
     .dotAcross = 0, .dots = {{{15, 20}, {24, 28}, {131, 134}}},
     .dashAcross = 0, .dash = {-13, 13},
     .tozanAcross = {12, 15, 18}, .quarter = {-23, 23}, .pairOpen = {-10, 12},
     .pairClose = {-13, 10}, .eighth = {-11, 11}, .flagFrom = {-3, 12}, .flagTo = {3, 18},
     .tozanStep = 3,
     .kinkoAcross = {-1, -4, 2}, .kinkoStep = 3,
     .beatCircleTime = {-24, -16}, .beatCircleCross = {7, 15},
     .beatMark = {5, -30}, .beatStep = {-5, -30}, .longBeatStep = {3, -3}, .beatFont = 40,
     .bracketHook = {-20, -24}, .bracketEnd = 4, .bracketGap = 6, .bracketNumber = {-3, -36},
     .bracketFont = 12,
     .breath = {-35, -25}},
    // A page column: time down the column, across from its left edge.
    {.unit = columns::tickHeight, .chordShift = -70, .stroke = 2, .wholePixels = true,
     .shortRest = {-40, -80}, .shortRestFont = 80,
     .circleAcross = 65, .circleTime = {-35, 35}, .circleCross = {0, 70},
     .holeTime = {-20, 20}, .holeFirst = 40, .holeStep = 40,
     .mainKana = {-100, -100}, .mainFont = 120,
     .secondKana = {-20, -120}, .secondAfterHa = {-80, -120}, .secondFont = 60,
     .comma = {-192, -72}, .commaFont = 160,
     .markFirst = {-24, -60}, .markStep = {28, 0}, .markAfterU = 8, .markFont = 40,
     .registerMarks = {{{-120, -20}, {-68, -20}, {-100, -20}}}, .registerFont = 60,
     .dotAcross = 100, .dots = {{{70, 90}, {106, 122}, {610, 622}}},
     .dashAcross = 100, .dash = {-52, 72},
     .tozanAcross = {188, 200, 212}, .quarter = {-92, 92}, .pairOpen = {-40, 48},
     .pairClose = {-52, 40}, .eighth = {-44, 44}, .flagFrom = {-12, 188}, .flagTo = {12, 212},
     .tozanStep = 12,
     .kinkoAcross = {100, 84, 108}, .kinkoStep = 14,
     .beatCircleTime = {-96, -64}, .beatCircleCross = {148, 180},
     .beatMark = {-100, -4}, .beatStep = {-20, -140}, .longBeatStep = {14, -14}, .beatFont = 160,
     .bracketHook = {60, 44}, .bracketEnd = 16, .bracketGap = 24, .bracketNumber = {-36, -128},
     .bracketFont = 48,
     .breath = {20, 60}},
};
// clang-format on

// A page keeps this much paper between a tuplet's pieces and from the
// note's ends; a bar line is this thick from its tick down.
constexpr qreal kTupletPaper = 8;
constexpr qreal kBarBlock = 6;
// A note's small mark keeps this much paper from its name's ink and moves
// at most this far along the column from where the rules put it.
constexpr qreal kMarkPaper = 8;
constexpr qreal kMarkReach = 160;
// A tuplet's bracket stands this far before its diagrams' holes.
constexpr qreal kBracketPaper = 8;
constexpr qreal kNoInk = 1e9;

const ShakuhachiGlyphRow& glyphRow(bool page) {
    return kGlyphRows[page ? 1 : 0];
}

}  // namespace

// Where one piece of a note event lies, in the coordinates of a placement.
struct ShakuhachiPiece {
    qreal at = 0;       // the piece along the time axis from tick 0
    qreal chord = 0;    // the shift of a note stacked on another at its tick
    qreal squeeze = 1;  // 1, or 0.5 for short pieces
};

// Where one drawing's glyphs stand. The strip runs time along x from tick 0
// and the cross axis down from its middle line; a page column runs time down
// from the column's first tick and the cross axis right from its left edge.
struct ShakuhachiPlacement {
    bool page = false;  // the page's row of the glyph table, time down the column
    kit::Canvas* canvas = nullptr;
    qreal cross = 0;       // the strip's middle line, or the column's left edge
    qint64 firstTick = 0;  // a page column's first tick
    int pageNo = -1;       // the page that holds the column
};

// The glyphs of shakuhachi notation, each drawn by one function for the strip
// and the pages: the rules decide what is drawn, the placement and its row of
// the glyph table where and how large.
class ShakuhachiGlyphs {
  public:
    ShakuhachiGlyphs(MelokuPainterBase& painter, const ShakuhachiPlacement& placement)
        : painter_(painter), at_(placement), row_(glyphRow(placement.page)) {}
    void shortRest(const ShakuhachiPiece& p) {
        text(QStringLiteral("ゝ"), time(p) + row_.shortRest.time,
             textCross(p) + row_.shortRest.cross, row_.shortRestFont, 1);
    }
    // The rest's circle (repeat 0) and its repetitions for every further 8 ticks.
    void restCircle(const ShakuhachiPiece& p, int repeat) {
        const Spot s = later(p, repeat, row_.circleAcross);
        if (!s.canvas) return;
        oval(*s.canvas, s.time + row_.circleTime.from, s.time + row_.circleTime.to,
             s.cross + row_.circleCross.from, s.cross + row_.circleCross.to,
             kit::Paint::stroke(row_.stroke));
    }
    // Hole `hole` (0 the back hole) of a fingering diagram with its digit 1..4.
    void hole(const ShakuhachiPiece& p, int i, int digit) {
        const qreal c1 = lineCross(p) + row_.holeFirst + row_.holeStep * i, c2 = c1 + row_.holeStep;
        const qreal t1 = time(p) + row_.holeTime.from, t2 = time(p) + row_.holeTime.to;
        if (digit >= 1 && digit <= 4) {
            holes_.from = qMin(holes_.from, t1);
            holes_.to = qMax(holes_.to, t2);
        }
        switch (digit) {
            case 1:
                oval(*at_.canvas, t1, t2, c1, c2, kit::Paint::stroke(row_.stroke));
                break;
            case 2:
                oval(*at_.canvas, t1, t2, c1, c2, kit::Paint::filled());
                break;
            case 3:
                oval(*at_.canvas, t1, t2, c1, c2, kit::Paint::stroke(row_.stroke), true);
                break;
            case 4:
                oval(*at_.canvas, t1, t2, c1, c2, kit::Paint::filled(QColor(0xFFF5F5F5u)));
                break;
            default:
                break;
        }
    }
    void mainKana(const ShakuhachiPiece& p, const QString& kana, qreal q) {
        note_ = false;
        beside(p, [&] {
            text(kana, time(p) + row_.mainKana.time * q * p.squeeze,
                 textCross(p) + row_.mainKana.cross * q, int(row_.mainFont * q), p.squeeze);
        });
    }
    void secondKana(const ShakuhachiPiece& p, const QString& kana, qreal q, bool afterHa) {
        const ShakuhachiGlyphRow::Offset& o = afterHa ? row_.secondAfterHa : row_.secondKana;
        beside(p, [&] {
            text(kana, time(p) + o.time * p.squeeze, textCross(p) + o.cross,
                 int(row_.secondFont * q), p.squeeze);
        });
    }
    void commaMark(const ShakuhachiPiece& p) {
        beside(p, [&] {
            text(QStringLiteral("、"), time(p) + row_.comma.time * p.squeeze,
                 textCross(p) + row_.comma.cross, row_.commaFont, p.squeeze);
        });
    }
    void markChar(const ShakuhachiPiece& p, const QString& ch, int i, bool afterU) {
        const qreal d = afterU ? row_.markAfterU : 0;
        beside(p, [&] {
            text(ch, time(p) + row_.markFirst.time * p.squeeze - d + row_.markStep.time * i,
                 textCross(p) + row_.markFirst.cross - d + row_.markStep.cross * i, row_.markFont,
                 p.squeeze);
        });
    }
    void registerMark(const ShakuhachiPiece& p, int reg, int school) {
        const auto mark = [&](const QString& t, const ShakuhachiGlyphRow::Offset& o) {
            beside(p, [&] {
                text(t, time(p) + o.time * p.squeeze, textCross(p) + o.cross, row_.registerFont,
                     p.squeeze);
            });
        };
        if (reg == 2) {
            mark(QStringLiteral("大"), row_.registerMarks[0]);
            mark(QStringLiteral("甲"), row_.registerMarks[1]);
        } else if (reg == 1) {
            mark(QStringLiteral("甲"), row_.registerMarks[2]);
        } else {
            mark(school == 0 ? QStringLiteral("呂") : QStringLiteral("乙"), row_.registerMarks[2]);
        }
    }
    // 0 the first dot, 1 the second, 2 the dot of a dotted half.
    void lengthDot(const ShakuhachiPiece& p, int which) {
        const ShakuhachiGlyphRow::Span& dot = row_.dots[std::size_t(which)];
        // The dotted half's dot stands beats after the name: on a page, in
        // the column that holds its tick, as the dashes do.
        if (at_.page && which == 2) {
            QPointF at;
            kit::Canvas* c = columns::spotOf(painter_, (p.at + dot.from) / row_.unit,
                                             p.chord + row_.dotAcross, 0, at);
            if (c) line(*c, at.y(), at.x(), at.y() + dot.to - dot.from, at.x());
            return;
        }
        rule(p, dot, row_.dotAcross);
    }
    void dash(const ShakuhachiPiece& p, int i) {
        const Spot s = later(p, i, row_.dashAcross);
        if (s.canvas)
            line(*s.canvas, s.time + row_.dash.from, s.cross, s.time + row_.dash.to, s.cross);
    }
    // Tozan rhythm lines.
    void quarterLine(const ShakuhachiPiece& p) { rule(p, row_.quarter, row_.tozanAcross[0]); }
    void pairLine(const ShakuhachiPiece& p, int a) {
        rule(p, a == 1 ? row_.pairOpen : row_.pairClose, row_.tozanAcross[0]);
    }
    void singleEighth(const ShakuhachiPiece& p) {
        rule(p, row_.eighth, row_.tozanAcross[0]);
        line(*at_.canvas, time(p) + row_.flagFrom.time, lineCross(p) + row_.flagFrom.cross,
             time(p) + row_.flagTo.time, lineCross(p) + row_.flagTo.cross);
    }
    void shortLines(const ShakuhachiPiece& p, qint64 o) {
        const qreal half = row_.tozanStep * o;
        for (int k = 0; k < (o == 1 ? 3 : 2); ++k) rule(p, {-half, half}, row_.tozanAcross[k]);
    }
    // Kinko rhythm lines and beat marks.
    void kinkoLines(const ShakuhachiPiece& p, qint64 o) {
        const qreal half = row_.kinkoStep * o;
        rule(p, {-half, half}, row_.kinkoAcross[0]);
        if (o <= 3) rule(p, {-half, half}, row_.kinkoAcross[1]);
        if (o == 1) rule(p, {-half, half}, row_.kinkoAcross[2]);
    }
    void beatCircle(const ShakuhachiPiece& p) {
        if (deferred([this, p] { beatCircle(p); })) return;
        beside(p, [&] {
            oval(*at_.canvas, time(p) + row_.beatCircleTime.from, time(p) + row_.beatCircleTime.to,
                 lineCross(p) + row_.beatCircleCross.from, lineCross(p) + row_.beatCircleCross.to,
                 kit::Paint::stroke(row_.stroke));
        });
    }
    void beatMark(const ShakuhachiPiece& p, int side) {
        if (deferred([this, p, side] { beatMark(p, side); })) return;
        clearOfSigns(p, [&] {
            text(QStringLiteral("、"), time(p) + row_.beatStep.time * side + row_.beatMark.time,
                 textCross(p) + row_.beatStep.cross * side + row_.beatMark.cross, row_.beatFont, 1);
        });
    }
    void longBeatMark(const ShakuhachiPiece& p, int l) {
        clearOfSigns(p, [&] {
            text(QStringLiteral("、"), time(p) + row_.longBeatStep.time * l + row_.beatMark.time,
                 textCross(p) + row_.longBeatStep.cross * l + row_.beatMark.cross, row_.beatFont,
                 1);
        });
    }
    // A page draws each piece of a tuplet (its rest or name with its marks)
    // on its own, then sets them alike inside the note's stretch of the
    // column: at full size and spread evenly they would run together.
    bool page() const { return at_.page; }
    void beginPiece() {
        if (!at_.page) return;
        if (!home_) {
            home_ = at_.canvas;
            later_.emplace(home_->size());
        }
        own_.emplace(home_->size());
        at_.canvas = &*own_;
        note_ = false;
    }
    // The piece's rhythm marks stand where the rules put them; they are
    // written after the pieces, in the order the strip writes them.
    void endPiece(const ShakuhachiPiece& p) {
        if (!own_) return;
        at_.canvas = &*later_;
        pieces_.append({own_->take(), time(p), std::nullopt});
        own_.reset();
        // The piece is set anew: its rhythm marks stand where the rules put them.
        note_ = false;
    }
    void setPieces(qint64 position, qint64 d, qreal chord) {
        if (!home_) return;
        at_.canvas = home_;
        home_ = nullptr;
        const qreal top = tupletTime(position, 0, 1);
        kit::TupletFit fit{kit::LineAxes{true}, std::nullopt, kTupletPaper, kit::TupletFit().least,
                           nullptr};
        const MelokuLinePoint line = painter_.realPos(position);
        if (const kit::Canvas* page = painter_.pageCanvas(line.page)) fit.page = &page->recording();
        // A bar line may open the stretch: it starts clear of one.
        kit::Canvas set(at_.canvas->size());
        set_ = kit::setTupletPieces(
            set, pieces_,
            kit::roomsClearOf(
                kit::tupletRooms(position, position + d, {position}, top, row_.unit, kBarBlock),
                columns::signStretches(painter_, position)),
            fit);
        placed_ = set.take();
        clearOfRhythm(chord);
        at_.canvas->drawRecording(*placed_);
        at_.canvas->drawRecording(later_->take());
        later_.reset();
        pieces_.clear();
        // The beat marks hang beside the pieces as they now stand, inside
        // the note.
        note_ = true;
        stretch_ = ShakuhachiGlyphRow::Span{top, tupletTime(position, d, 1)};
        for (const std::function<void()>& mark : std::exchange(afterPieces_, {})) mark();
        stretch_.reset();
    }
    // A page tuplet's beat mark is drawn once its pieces are set: true when
    // `draw` waits till then.
    template <typename Draw>
    bool deferred(const Draw& draw) {
        if (!at_.page || !home_) return false;
        afterPieces_.push_back(draw);
        return true;
    }
    // The rhythm lines stand where the rules put them, down the middle of
    // a name's place; a tuplet's pieces, set small along the note, are read
    // as much by their rhythm as by their names: they move the least across
    // the column that keeps their ink off the lines drawn for them and off
    // what the page holds beside them, inside the column, right of the
    // bracket's hooks (their beat marks then hang beside them).
    void clearOfRhythm(qreal chord) {
        if (!placed_ || !later_ || later_->recording().isEmpty()) return;
        const QList<QRectF> pieces = shakuhachi::inkShapes(*placed_);
        const QRectF ink = shakuhachi::unionOf(pieces);
        if (ink.isEmpty()) return;
        const qreal c = lineCross(ShakuhachiPiece{0, chord, 1});
        const qreal from = qMin<qreal>(ink.left(), c + row_.bracketHook.from + kMarkPaper);
        const qreal to = qMax<qreal>(ink.right(), c + columns::lineWidth - kMarkPaper);
        const QRectF band(from, ink.top(), to - from, ink.height());
        // What the page holds beside the pieces (a later tuning's name down
        // the column) is in the way too; a bar line above or below them is
        // not.
        const QRectF beside(c, ink.top(), columns::lineWidth, ink.height());
        QList<QRectF> others = shakuhachi::inkShapes(at_.canvas->recording(), beside) +
                               shakuhachi::inkShapes(later_->recording(), beside);
        const kit::Canvas* page = painter_.pageCanvas(at_.pageNo);
        if (page && page != at_.canvas) others += shakuhachi::inkShapes(page->recording(), beside);
        const std::optional<QPointF> move =
            shakuhachi::clearMove(others, pieces, band, kMarkPaper, true);
        if (!move || move->x() == 0) return;
        kit::Canvas moved(at_.canvas->size());
        moved.translate(move->x(), 0);
        moved.drawRecording(*placed_);
        placed_ = moved.take();
    }
    // The bracket over a tuplet of n pieces over display length d; on a
    // page it spans the pieces as they were set.
    void bracket(qint64 position, qint64 d, qint64 n, qreal chord) {
        const ShakuhachiPiece piece{0, chord, 1};
        const qreal c = lineCross(piece);
        const bool fitted = set_ && set_->ink.from <= set_->ink.to;
        qreal ta = fitted ? set_->ink.from - kit::kBracketBeyondInk
                          : tupletTime(position, d, n + 1) - row_.bracketEnd;
        qreal tb = fitted ? set_->ink.to + kit::kBracketBeyondInk
                          : tupletTime(position, n * d, n + 1) + row_.bracketEnd;
        set_.reset();
        qreal hook = c + row_.bracketHook.from, bar = c + row_.bracketHook.to;
        // On a page a tuplet of fingering diagrams is bracketed beside its
        // holes, not through them: the bar stands before the first hole, the
        // hooks beyond the first and last diagrams.
        if (at_.page && holes_.from <= holes_.to) {
            ta = qMin(ta, holes_.from - kit::kBracketBeyondInk);
            tb = qMax(tb, holes_.to + kit::kBracketBeyondInk);
            bar = qMin(bar, c + row_.holeFirst - kBracketPaper);
            hook = bar + row_.bracketHook.from - row_.bracketHook.to;
        }
        holes_ = {kNoInk, -kNoInk};
        // A piece's modifier set out towards the column's edge (the メ of
        // ツメ) would stand on the bracket: the bracket moves out before it.
        if (at_.page && placed_) {
            const qreal from = qMin(ta, tb);
            const qreal length = qAbs(tb - ta);
            const QList<QRectF> pieces = shakuhachi::inkShapes(*placed_);
            const auto meets = [&](qreal x) {
                constexpr qreal kPaper = kit::kBracketBeyondInk;
                const QRectF lane(x - kPaper, from, 2 * kPaper, length);
                return std::any_of(pieces.cbegin(), pieces.cend(),
                                   [&](const QRectF& r) { return r.intersects(lane); });
            };
            while (bar > c + kBracketPaper && meets(bar)) {
                bar -= 2;
                hook -= 2;
            }
        }
        placed_.reset();
        const qreal shift = bar - (c + row_.bracketHook.to);
        const qreal mid = (ta + tb) / 2;
        kit::Canvas& canvas = *at_.canvas;
        if (at_.page) {
            // One stroke, so that the texts set later keep clear of it as
            // of any other glyph of the note.
            QPainterPath path;
            path.moveTo(point(mid - row_.bracketGap, bar));
            path.lineTo(point(ta, bar));
            path.lineTo(point(ta, hook));
            path.moveTo(point(mid + row_.bracketGap, bar));
            path.lineTo(point(tb, bar));
            path.lineTo(point(tb, hook));
            canvas.drawPath(path, kit::Paint::stroke(row_.stroke));
        } else {
            line(canvas, ta, hook, ta, bar);
            line(canvas, tb, hook, tb, bar);
            line(canvas, ta, bar, mid - row_.bracketGap, bar);
            line(canvas, tb, bar, mid + row_.bracketGap, bar);
        }
        const auto number = [&] {
            painter_.textDraw(QString::number(n), *at_.canvas,
                              point(mid + row_.bracketNumber.time,
                                    textCross(piece) + row_.bracketNumber.cross + shift),
                              row_.bracketFont);
        };
        if (!at_.page) {
            number();
            return;
        }
        // The count stands beside the bracket, clear of the pieces' marks.
        note_ = true;
        beside(ShakuhachiPiece{mid + row_.unit * qreal(at_.firstTick), chord, 1}, number);
    }
    // The breath mark of an event at `time`.
    void breath(qreal t) {
        line(*at_.canvas, t, at_.cross + row_.breath.from, t, at_.cross + row_.breath.to);
    }

  private:
    // A place on the time axis and across it, on the canvas that holds it.
    struct Spot {
        kit::Canvas* canvas;
        qreal time;
        qreal cross;
    };
    QPointF point(qreal time, qreal cross) const {
        return at_.page ? QPointF(cross, time) : QPointF(time, cross);
    }
    // The rules place a piece from tick 0; a page column starts at its first tick.
    qreal time(const ShakuhachiPiece& p) const { return p.at - row_.unit * qreal(at_.firstTick); }
    qreal lineCross(const ShakuhachiPiece& p) const { return at_.cross + p.chord; }
    // The text routines set the strip's texts from its middle line themselves.
    qreal textCross(const ShakuhachiPiece& p) const { return (at_.page ? at_.cross : 0) + p.chord; }
    // A mark every further 8 ticks of a long note or rest. On a page it stands
    // in the column that holds its tick, so that it continues at the top of the
    // part's next column rather than below the frame.
    Spot later(const ShakuhachiPiece& p, int eighths, qreal across) const {
        if (at_.page && eighths > 0) {
            QPointF at;
            kit::Canvas* c = columns::spotOf(painter_, p.at / row_.unit + 8.0 * eighths,
                                             p.chord + across, 0, at);
            return {c, at.y(), at.x()};
        }
        return {at_.canvas, time(p) + 8 * row_.unit * eighths, lineCross(p) + across};
    }
    // A tuplet's boundary num/den ticks after its position.
    qreal tupletTime(qint64 position, qint64 num, qint64 den) const {
        if (row_.wholePixels) {
            const qint64 unit = qint64(row_.unit);
            return qreal(unit * (position - at_.firstTick) + unit * num / den);
        }
        return row_.unit * qreal(position - at_.firstTick) + row_.unit * qreal(num) / qreal(den);
    }
    // On a page a note's line (a rhythm line, a length dot or dash) is a
    // stroke of the note like its glyphs, so that the texts set later keep
    // clear of it as of them.
    void line(kit::Canvas& c, qreal t1, qreal c1, qreal t2, qreal c2) const {
        if (!at_.page) {
            c.drawLine(point(t1, c1), point(t2, c2), kit::Paint::stroke(row_.stroke));
            return;
        }
        QPainterPath path;
        path.moveTo(point(t1, c1));
        path.lineTo(point(t2, c2));
        c.drawPath(path, kit::Paint::stroke(row_.stroke));
    }
    // A line along the time axis over `span` of a piece, `across` from it.
    void rule(const ShakuhachiPiece& p, const ShakuhachiGlyphRow::Span& span, qreal across) const {
        const qreal cross = lineCross(p) + across;
        line(*at_.canvas, time(p) + span.from, cross, time(p) + span.to, cross);
    }
    void oval(kit::Canvas& c, qreal t1, qreal t2, qreal c1, qreal c2, const kit::Paint& paint,
              bool half = false) const {
        const QPointF a = point(t1, c1), b = point(t2, c2);
        c.drawOval(a.x(), a.y(), b.x(), b.y(), paint);
        if (half)
            c.drawArc(a.x(), a.y(), b.x(), b.y(), 1.570795, 3.14159, true, kit::Paint::filled());
    }
    void text(const QString& t, qreal time, qreal cross, int size, qreal squeeze) const {
        painter_.textDrawCursive(t, *at_.canvas, point(time, cross), size, squeeze);
    }
    // On a page a note's small marks (its second kana, its annotation, its
    // register mark, its beat mark) stand beside its name where the rules
    // put them: each moves the least, inside the note's column, that keeps
    // its ink off the name's and the marks' set before it. The first drawn
    // (the name) stays where it is.
    template <typename Draw>
    void beside(const ShakuhachiPiece& p, const Draw& draw) {
        if (!at_.page) {
            draw();
            return;
        }
        const kit::Recording mark = drawAlone(draw);
        keep(mark, besideMove(p, mark));
    }
    // Where a mark drawn for the piece at `p` moves beside its note's ink
    // and clear of what its page holds there already (the note is drawn
    // aside of the page: the ink of both about the note counts).
    QPointF besideMove(const ShakuhachiPiece& p, const kit::Recording& mark,
                       const QList<QRectF>& solid = {}) {
        if (!note_) return {};
        const qreal t = time(p);
        const QRectF column(lineCross(p), t - kMarkReach, columns::lineWidth, 2 * kMarkReach);
        const QRectF near = column.adjusted(-kMarkPaper, -kMarkPaper, kMarkPaper, kMarkPaper);
        QList<QRectF> others = shakuhachi::inkShapes(at_.canvas->recording(), near);
        const kit::Canvas* page = own_ ? nullptr : painter_.pageCanvas(at_.pageNo);
        if (page && page != at_.canvas) others += shakuhachi::inkShapes(page->recording(), near);
        const QList<QRectF> shapes = shakuhachi::inkShapes(mark);
        // A tuplet's beat mark stays inside its note's stretch where it can:
        // the next note, drawn later, takes no heed of it.
        if (stretch_) {
            const QRectF own(lineCross(p), stretch_->from, columns::lineWidth,
                             stretch_->to - stretch_->from);
            if (const std::optional<QPointF> m =
                    shakuhachi::clearMove(others + solid, shapes, own, kMarkPaper, true))
                return *m;
        }
        return shakuhachi::clearMove(others, shapes, column, kMarkPaper, true).value_or(QPointF());
    }
    // A page's mark drawn on its own.
    template <typename Draw>
    kit::Recording drawAlone(const Draw& draw) {
        kit::Canvas* home = at_.canvas;
        kit::Canvas own(home->size());
        at_.canvas = &own;
        draw();
        at_.canvas = home;
        return own.take();
    }
    // Sets a mark moved by `move` on the canvas: the note has ink there now.
    void keep(const kit::Recording& mark, QPointF move) {
        note_ = true;
        at_.canvas->save();
        at_.canvas->translate(move.x(), move.y());
        at_.canvas->drawRecording(mark);
        at_.canvas->restore();
    }
    // A beat mark hangs below its note, towards the beat's end: on a page,
    // where a repeat's sign crosses the column there, the mark moves the
    // least along the column that keeps its ink off the sign (up before a
    // sign closing the bar, down after one opening it).
    template <typename Draw>
    void clearOfSigns(const ShakuhachiPiece& p, const Draw& draw) {
        if (!at_.page) {
            draw();
            return;
        }
        const kit::Recording mark = drawAlone(draw);
        const qint64 tick = qint64(std::floor(p.at / row_.unit));
        const QList<kit::TupletRoom> signs = columns::signStretches(painter_, tick);
        // Beside its note's name first, off the name's and the marks' ink;
        // a tuplet's mark, kept inside its note, off the signs there too.
        QList<QRectF> solid;
        if (stretch_)
            for (const kit::TupletRoom& sign : signs)
                solid.append(
                    QRectF(lineCross(p), sign.from, columns::lineWidth, sign.to - sign.from));
        const QPointF move = besideMove(p, mark, solid);
        const QRectF shape = shakuhachi::unionOf(shakuhachi::inkShapes(mark));
        kit::TupletRoom ink{1, 0};
        if (!shape.isEmpty()) ink = {shape.top() + move.y(), shape.bottom() + move.y()};
        qreal shift = 0;
        if (ink.from <= ink.to) {
            for (const kit::TupletRoom& sign : signs) {
                if (ink.to + shift <= sign.from || ink.from + shift >= sign.to) continue;
                shift = ink.from < sign.from ? sign.from - ink.to : sign.to - ink.from;
            }
        }
        keep(mark, move + QPointF(0, shift));
    }

    MelokuPainterBase& painter_;
    ShakuhachiPlacement at_;
    const ShakuhachiGlyphRow& row_;
    // A page's tuplet: the piece drawn on its own, the canvas it goes onto,
    // the pieces drawn so far and where they were set.
    std::optional<kit::Canvas> own_;
    std::optional<kit::Canvas> later_;
    kit::Canvas* home_ = nullptr;
    QList<kit::TupletPiece> pieces_;
    std::optional<kit::TupletSet> set_;
    // A page's note has its name drawn: the marks then move clear.
    bool note_ = false;
    // The stretch of the time axis the fingering diagrams drawn since the
    // last bracket cover (empty while from > to).
    ShakuhachiGlyphRow::Span holes_{kNoInk, -kNoInk};
    // A page tuplet's pieces as they were set, till its bracket is drawn.
    std::optional<kit::Recording> placed_;
    // A page tuplet's beat marks, drawn once its pieces are set.
    std::vector<std::function<void()>> afterPieces_;
    // The stretch of the note whose tuplet's beat marks are being drawn.
    std::optional<ShakuhachiGlyphRow::Span> stretch_;
};

// ---- Rules -----------------------------------------------------------------

bool ShakuhachiRules::isNote(const MelokuScore& e) {
    return e.kind == MelokuScore::kindNote || e.kind == MelokuScore::kindNoteAlt;
}

qint64 ShakuhachiRules::namedAlternative(qint64 value, qint64 alt, qint64 school) {
    for (const NamedAsPlain& r : kNamedAsPlain)
        if (r.school == school && r.value == value && r.alt == alt) return 0;
    return alt;
}

int ShakuhachiRules::registerOf(qint64 value, qint64 alt) {
    if (alt == 2) return 1;
    if (alt < 0 || alt >= qint64(kRegister.size())) return 1;
    const RegisterRow& row = kRegister[std::size_t(alt)];
    if (value <= row.low || value == row.extraLow) return 0;
    if (value >= row.high) return 2;
    return 1;
}

int ShakuhachiRules::pairing(const Context& c, qsizetype i, ShakuhachiState& s) {
    const MelokuScore& e = *c.events->at(i);
    // Tuplet pieces are always written joined.
    if (e.count >= 2) return 1;
    if (s.pairOpen) return 2;
    const qint64 end = e.position + e.length;
    // What follows at the note's end decides: a change there redraws it.
    if (c.readAhead) c.readAhead(end);
    for (qsizetype j = i + 1; j < c.events->size(); ++j) {
        const MelokuScore* next = c.events->at(j).get();
        // A lyric event keeps its lyric line in ch: it is no event of this part.
        if (!next || next->kind == MelokuScore::kindLyric || next->ch != c.part) continue;
        if (next->position < end) continue;
        if (next->position > end) return 0;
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
    const bool stacked = s.hadNote && s.lastNotePosition == e.position;
    s.hadNote = true;
    s.lastNotePosition = e.position;
    // The painter draws the two schools only, and events that have their pieces.
    if (n < 1 || (c.school != 0 && c.school != 1)) return;

    const qint64 d = (n == 1 && len >= 16) ? 8 : len;
    const qreal chord = stacked ? c.chordShift : 0;
    const qreal squeeze = len / n > 3 ? 1.0 : 0.5;
    const qint64 written = n < 3 ? len : len / (n - 1);
    const qint64 pieces = std::min<qint64>(n, e.shakuhachiList.size());

    for (qint64 k = 0; k < pieces; ++k) {
        const MelokuShakuhachi& rec = e.shakuhachiList.at(k);
        if (rec.value < -1 || rec.value > 31 || rec.alt < 0 || rec.alt > 2) continue;
        const ShakuhachiPiece p{c.unit * e.position + c.unit * qreal(k + 1) * d / qreal(n + 1),
                                chord, squeeze};
        const bool rest = rec.value == -1;
        const bool alone =
            g.page() && n >= 2 && (rest || !(c.fingeringOn || rec.customFingering > 0));
        if (alone) g.beginPiece();
        if (rest) {
            if (len < 8 && c.school == 1)
                g.shortRest(p);
            else
                g.restCircle(p, 0);
            if (c.school == 1 && n == 1)
                for (qint64 r = 1; r <= (len - 8) / 8; ++r) g.restCircle(p, int(r));
        } else if (c.fingeringOn || rec.customFingering > 0) {
            const int code = rec.customFingering > 0 ? int(rec.customFingering % 100000)
                                                     : MelokuPainterShakuhachi::shakuhachiFingering(
                                                           rec.value, rec.alt, c.school);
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
            if (!s.lastRegister || *s.lastRegister != reg) g.registerMark(p, reg, int(c.school));
            s.lastRegister = reg;
            if (contains(kOneDot, len)) g.lengthDot(p, 0);
            if (contains(kTwoDots, len)) g.lengthDot(p, 1);
            if (len == kDottedHalf) g.lengthDot(p, 2);
            if (c.school == 1 && n == 1)
                for (qint64 r = 1; r <= (len - 8) / 8; ++r) g.dash(p, int(r));
        }
        if (alone) g.endPiece(p);

        // Rhythm marks.
        if (c.school == 1) {
            if (rest) continue;
            if (written == 8 && n == 1) {
                g.quarterLine(p);
            } else if (written > 3 && written <= 7) {
                const int a = pairing(c, i, s);
                if (a != 0) {
                    s.pairOpen = a == 1;
                    g.pairLine(p, a);
                } else {
                    g.singleEighth(p);
                }
            } else if (written <= 3) {
                g.shortLines(p, written);
                s.pairOpen = false;
            }
        } else {
            if (written > 0 && written <= 7) g.kinkoLines(p, written);
            const qint64 gap = s.lastMarkedTick - e.position;
            if (written < 9) {
                if (gap % 4 != 0) continue;
                if (n >= 2 && 2 * k != n + 1) continue;
                // On a page a tuplet's pieces are set anew within the
                // note: its beat mark hangs where a single note's would,
                // inside the beat, not past it below the last piece.
                const ShakuhachiPiece marked =
                    g.page() && n >= 2
                        ? ShakuhachiPiece{c.unit * e.position + c.unit * qreal(d) / 2, chord, 1}
                        : p;
                if (gap % 8 != 0)
                    s.side = 1 - s.side;
                else if (s.side == 1)
                    g.beatCircle(marked);
                g.beatMark(marked, s.side);
            } else {
                const qint64 marks = written > 24 ? written / 8 : 2;
                for (qint64 l = 0; l < marks; ++l) g.longBeatMark(p, int(l));
                s.side = 0;
            }
            s.lastMarkedTick = e.position;
        }
    }
    if (n >= 2) {
        g.setPieces(e.position, d, chord);
        g.bracket(e.position, d, n, chord);
    }
}

// ---- The painter -------------------------------------------------------------

namespace {

const kit::NotationStyle& kStyle = notations::style(notations::Shakuhachi);

}  // namespace

MelokuPainterShakuhachi::MelokuPainterShakuhachi(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, kStyle) {}

int MelokuPainterShakuhachi::shakuhachiFingering(qint64 value, qint64 alt, qint64 school) {
    for (const FingeringRow& r : kFingering)
        if (matches(r, value, alt, school)) return r.code;
    return kAllClosed;
}

void MelokuPainterShakuhachi::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                                 FurnitureParts parts) {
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
    noteOpsFrom_.clear();
    lineSigns_.clear();
    if (!repository) return;
    if (printMode) {
        context_ = rulesContext(bars_, true);
        // The furniture is down: what is drawn from here on is the notes'.
        for (int page = 0; page < pages.count(); ++page)
            noteOpsFrom_.append(pages.picture(page).ops().size());
        for (int line = 0; line < lineStartTicks.size(); ++line) {
            const int page = linePages.value(line, -1);
            lineSigns_.append(page >= 0 && page < pages.count()
                                  ? repeatSignSpans(pages.canvas(page), page, line)
                                  : QList<QRectF>{});
        }
        return;
    }
    const MelokuData& data = repository->getData();
    const qint64 end = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
    context_ = rulesContext(kit::TimeGrid(data.beatList, end).barStarts(), false);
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
    if (i < 0 || i >= list.size() || list.at(i).get() != &event) return;
    ShakuhachiGlyphs glyphs(*this, placement(canvas, event, anchor));
    ShakuhachiRules::drawNote(context_, i, state_, glyphs);
}

void MelokuPainterShakuhachi::drawMark(kit::Canvas& canvas, const MelokuScore& event,
                                       QPointF anchor, qreal unit) {
    if (event.kind == MelokuScore::kindNoteAlt) {
        drawNote(canvas, event, anchor, unit);
    } else if (event.kind == MelokuScore::kindBreath) {
        ShakuhachiGlyphs(*this, placement(canvas, event, anchor))
            .breath(printMode ? anchor.y() : anchor.x());
    }
}

ShakuhachiRules::Context MelokuPainterShakuhachi::rulesContext(const QList<qint64>& barStarts,
                                                               bool page) const {
    const MelokuData& data = repository->getData();
    const MelokuChData* part =
        kit::at(data.chList, channel) ? data.chList.at(channel).get() : nullptr;
    ShakuhachiRules::Context ctx;
    ctx.events = &data.scoreList.list();
    ctx.barStarts = barStarts;
    ctx.part = channel;
    ctx.school = part ? part->style : 1;
    ctx.fingeringOn = data.setting.printShakuhachiFingering;
    ctx.unit = glyphRow(page).unit;
    ctx.chordShift = glyphRow(page).chordShift;
    return ctx;
}

ShakuhachiPlacement MelokuPainterShakuhachi::placement(kit::Canvas& canvas,
                                                       const MelokuScore& event,
                                                       QPointF anchor) const {
    if (!printMode) return {false, &canvas, anchor.y(), 0};
    // A note is written whole in the column of its start; its later length
    // marks follow the ticks they fall on.
    const MelokuLinePoint at = realPos(event.position);
    return {true, &canvas, anchor.x(), event.position - at.x, at.page};
}
