// The shamisen's Katei and Kensei-Aoyanagi note events, one glyph program
// each for the strip (time running right, 6 px a tick) and the pages (time
// running down a column, 28 and 18 px a tick): which glyphs and marks a piece
// gets, and in which order, is decided once; a row of measures per mode
// places them.

#include <QPainterPath>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <utility>

#include "model/def/def_canvas.h"
#include "model/def/def_labels.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/beat_box_marks.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/meloku_painter_shamisen.h"

namespace {

const QColor kBlack(0xFF000000u);

// A spot from a piece's origin: along time and across it.
struct Offset {
    qreal along;
    qreal across;
};

// The label group of a piece; string 1 is written smaller.
struct KateiLabel {
    Offset at;
    int font;
};

// The Katei glyphs' measures in one mode. Where a comment says "squeezed",
// the along part shrinks with a short piece (shamisen::kateiSqueeze).
struct KateiRow {
    qreal stroke;
    qreal stackStep;        // each further note event at one tick moves this far across
    qreal lyricsPitchLift;  // a lyrics-pitch part's notes stand this far across
    Offset rest;            // a rest's circle or triangle, and its hold marks
    qreal restSize;         // squeezed for a short rest's triangle
    Offset slide;           // the slide picture, squeezed along
    qreal slideSize;
    Offset repeated;  // a repeated note's mark
    KateiLabel low;
    KateiLabel high;
    qreal labelSpacing;
    Offset sharp;  // from the label, squeezed along
    Offset dot1;   // octave dots, squeezed along
    Offset dot2;
    qreal dotSize;
    Offset mark;        // technique mark, squeezed along
    qreal hajikiAlong;  // hajiki's mark, squeezed along
    Offset finger;      // squeezed along
    int markFont;
    Offset hold;               // a sounding note's hold marks
    qreal holdLineFrom;        // lyrics-pitch hold line: its start along,
    qreal restHoldLine;        // across after a rest,
    qreal noteHoldLine;        // and after a note
    qreal bracketEnd;          // the tuplet bracket reaches past the outer pieces,
    qreal bracketTip;          // its ends stand from here across
    qreal bracketSpine;        // to its spine,
    qreal bracketGap;          // which leaves this gap each side of the middle
    qreal lyricsPitchBracket;  // a lyrics-pitch part's bracket moves across
    Offset count;              // the tuplet's count from the bracket's middle
    int countFont;
    bool bracketWithoutPieces;  // the strip brackets a tuplet that has no pieces
};

constexpr qreal kCentre = columns::lineWidth / 2.0;

// A page tuplet's pieces keep this much paper from each other and from the
// rules; a bar's block is this thick from its tick down.
constexpr qreal kKateiTupletPaper = 8;
constexpr qreal kKateiBarBlock = 6;

// Strip: the lane line is the middle of the band, string pieces drawn
// upright, chords stacked upwards. Pages: the lane line is the column's
// left edge, chords side by side.
// clang-format off
constexpr KateiRow kKateiStrip{
    .stroke = 1, .stackStep = -30, .lyricsPitchLift = -30, .rest = {3.75, 4}, .restSize = 15,
    .slide = {2, 2}, .slideSize = 18, .repeated = {2, -5}, .low = {{2, -4}, 18},
    .high = {{4, -5}, 20}, .labelSpacing = -4, .sharp = {-5, -3}, .dot1 = {20, 8}, .dot2 = {15, 8},
    .dotSize = 4, .mark = {5, 15}, .hajikiAlong = 5, .finger = {5, -20}, .markFont = 15,
    .hold = {5, 2.5}, .holdLineFrom = 24, .restHoldLine = 19, .noteHoldLine = 15, .bracketEnd = 4,
    .bracketTip = -20, .bracketSpine = -24, .bracketGap = 6, .lyricsPitchBracket = 15,
    .count = {-3, -32}, .countFont = 12, .bracketWithoutPieces = true};
constexpr KateiRow kKateiPage{
    .stroke = 2, .stackStep = 74, .lyricsPitchLift = 0, .rest = {17.5, 48}, .restSize = 70,
    .slide = {12, 36}, .slideSize = 84, .repeated = {-8, 48}, .low = {{0, 40}, 72},
    .high = {{-8, 48}, 80}, .labelSpacing = -16, .sharp = {-20, -20}, .dot1 = {48, kCentre - 20},
    .dot2 = {48, kCentre}, .dotSize = 16, .mark = {8, -12}, .hajikiAlong = 20, .finger = {8, 132},
    .markFont = 60, .hold = {20, 50}, .holdLineFrom = 112, .restHoldLine = 118, .noteHoldLine = 210,
    .bracketEnd = 16, .bracketTip = 48, .bracketSpine = 32, .bracketGap = 24,
    .lyricsPitchBracket = 70, .count = {-36, 12}, .countFont = 48, .bracketWithoutPieces = false};
// clang-format on

// A triangle standing upright in the box whose top left is `at`, w wide and
// h tall on the canvas.
void uprightTriangle(kit::Canvas& c, QPointF at, qreal w, qreal h, const kit::Paint& paint) {
    QPainterPath t;
    t.moveTo(at.x() + w / 2, at.y());
    t.lineTo(at.x() + w, at.y() + h);
    t.lineTo(at.x(), at.y() + h);
    t.closeSubpath();
    c.drawPath(t, paint);
}

// The strip's hold mark with its top left at `at`: a circle with a dot for
// a full beat, a triangle narrowed by the squeeze with a dot for a half.
void drawStripHoldMark(kit::Canvas& c, bool half, QPointF at, qreal squeeze) {
    const qreal x = at.x();
    const qreal y = at.y();
    if (half) {
        uprightTriangle(c, at, 15 * squeeze, 15, kit::Paint::stroke(1, kBlack));
        c.drawOval(x + 30.0 / 7, y + 7.5, x + 30.0 / 7 + 6, y + 13.5, kit::Paint::filled(kBlack));
    } else {
        c.drawOval(x, y, x + 15, y + 15, kit::Paint::stroke(1, kBlack));
        c.drawOval(x + 3.75, y + 3.75, x + 11.25, y + 11.25, kit::Paint::filled(kBlack));
    }
}

// One Katei note event being drawn: where it stands, its measures, and the
// steps that draw a piece's glyph, its marks and the tuplet's bracket.
class KateiNote {
  public:
    // `down` on the pages, where time runs down a column.
    // `whole`: the pieces are drawn at full size, each to be set apart
    // afterwards (a page's tuplet), not squeezed into their stretch.
    KateiNote(MelokuPainterBase& painter, kit::Canvas& c, const MelokuScore& e, QPointF anchor,
              bool down, bool lyricsPitch, qreal stack, qint64 printedEnd, bool whole = false)
        : painter_(painter),
          c_(&c),
          e_(e),
          down_(down),
          row_(down_ ? kKateiPage : kKateiStrip),
          axes_{down_},
          unit_(down_ ? columns::tickHeight : Def::pxPerTick),
          along0_(down_ ? anchor.y() : anchor.x()),
          line_((down_ ? anchor.x() : anchor.y()) +
                ((lyricsPitch ? row_.lyricsPitchLift : 0) + stack)),
          stack_(stack),
          cq_(whole ? 1 : shamisen::kateiSqueeze(e.length, e.count)),
          lyricsPitch_(lyricsPitch),
          printedEnd_(printedEnd),
          stroke_(kit::Paint::stroke(row_.stroke, kBlack)),
          holds_(lyricsPitch ? QList<beatbox::HoldMark>()
                             : beatbox::holdMarks(e.length, e.count, e.position % 8 == 0)),
          pieceLength_(shamisen::pieceLength(e.length, e.count)) {}

    // Where piece i starts along the line.
    qreal pieceAlong(qint64 i) const {
        return along0_ + unit_ * qreal(i) * qreal(e_.length) / qreal(e_.count);
    }
    // A rest's circle (a full beat from the beat) or squeezed triangle, with
    // its hold marks and a lyrics-pitch part's hold line.
    void rest(qint64 i) const;
    // A sounding piece: its glyph as the run decides it, its finger mark,
    // hold marks and a lyrics-pitch part's hold line.
    void note(qint64 i, const MelokuShamisen& r, shamisen::KateiGlyph glyph,
              const MelokuImage& slideDown, const MelokuImage& slideUp) const;
    // Piece i's glyphs go onto `on` while `draw` runs.
    template <typename Draw>
    void onto(kit::Canvas& on, const Draw& draw) const {
        kit::Canvas* const was = std::exchange(c_, &on);
        draw();
        c_ = was;
    }
    // A page's tuplet: the pieces drawn on their own set whole inside the
    // note's stretch of the column, clear of its beat and half-beat rules,
    // bar blocks and signs, and of each other.
    kit::TupletSet setTuplet(const MelokuData& data, const QList<kit::TupletPiece>& drawn) const;
    // The tuplet's bracket over the pieces (as `set` set them on a page)
    // and its count.
    void bracket(const kit::TupletSet& set = {}) const;
    // Where the middle of a page bracket's count stands: at `mid`, or moved
    // the least along the bracket (between `first` and `last`) that keeps
    // the count clear of the beat and half-beat rules it would stand on.
    qreal countClearOfRules(qreal mid, qreal first, qreal last) const;

  private:
    // The label of a piece with its sharp, octave dots and technique mark.
    void label(qreal a, const MelokuShamisen& r) const;
    // The brush font, squeezed with the piece.
    void cursive(const QString& s, qreal along, qreal across, int font, qreal spacing) const {
        kit::drawSqueezed(*c_, s, {kit::FontRegistry::yujiSyuku, font, spacing},
                          axes_.at(along, across), cq_, down_);
    }
    // An oval or an upright triangle in the box from `corner` on the canvas,
    // so large along and across.
    void oval(kit::Canvas& on, QPointF corner, qreal alongSize, qreal acrossSize,
              const kit::Paint& paint) const {
        const QPointF far = corner + axes_.at(alongSize, acrossSize);
        on.drawOval(corner.x(), corner.y(), far.x(), far.y(), paint);
    }
    void triangle(kit::Canvas& on, QPointF corner, qreal alongSize, qreal acrossSize) const {
        const QPointF box = axes_.at(alongSize, acrossSize);
        uprightTriangle(on, corner, box.x(), box.y(), stroke_);
    }
    // The tick of piece i.
    qreal pieceTick(qint64 i) const {
        return qreal(e_.position) + qreal(i) * qreal(e_.length) / qreal(e_.count);
    }
    // Where a mark `ticks` after piece i stands: a page column that cannot
    // hold it passes it to the top of the part's next column.
    kit::Canvas* spot(qint64 i, qreal pieceAlong, qint64 ticks, Offset off, QPointF& where) const;
    // The hold marks after piece i, drawn by `mark` where they stand.
    template <typename Mark>
    void holdMarks(qint64 i, qreal a, Offset off, const Mark& mark) const {
        for (const beatbox::HoldMark& h : holds_) {
            QPointF where;
            if (kit::Canvas* hc = spot(i, a, h.offset, off, where)) mark(*hc, h, where);
        }
    }
    // A lyrics-pitch part's hold line from piece i, at `across`, as long as
    // the piece: cut at the columns' ends on the pages.
    void holdLine(qint64 i, qreal pieceAlong, qreal across) const;

    MelokuPainterBase& painter_;
    mutable kit::Canvas* c_;  // where the piece being drawn lays its glyphs
    const MelokuScore& e_;
    bool down_;
    const KateiRow& row_;
    kit::LineAxes axes_;
    qreal unit_;
    qreal along0_;  // the anchor along time
    qreal line_;    // the note's line across time
    qreal stack_;
    qreal cq_;
    bool lyricsPitch_;
    qint64 printedEnd_;
    kit::Paint stroke_;
    QList<beatbox::HoldMark> holds_;
    qint64 pieceLength_;
};

kit::Canvas* KateiNote::spot(qint64 i, qreal pieceAlong, qint64 ticks, Offset off,
                             QPointF& where) const {
    if (down_)
        return columns::spotOf(painter_, pieceTick(i) + qreal(ticks), stack_ + off.across,
                               off.along, where);
    where = axes_.at(pieceAlong + off.along + unit_ * ticks, line_ + off.across);
    return c_;
}

void KateiNote::holdLine(qint64 i, qreal pieceAlong, qreal across) const {
    if (!lyricsPitch_ || pieceLength_ <= 4) return;
    const qint64 ticks = pieceLength_;
    if (down_) {
        const qreal top = unit_ * pieceTick(i);
        columns::holdLine(painter_, stack_ + across, top + row_.holdLineFrom,
                          top + unit_ * qreal(ticks) - 1, printedEnd_, stroke_);
    } else {
        const qreal y = line_ + across;
        c_->drawLine(pieceAlong + row_.holdLineFrom, y, pieceAlong + unit_ * ticks - 1, y, stroke_);
    }
}

void KateiNote::rest(qint64 i) const {
    const qreal a = pieceAlong(i);
    const qreal size = row_.restSize;
    const QPointF corner = axes_.at(a + row_.rest.along, line_ + row_.rest.across);
    if (e_.length > 7 && e_.position % 8 == 0)
        oval(*c_, corner, size, size, stroke_);
    else  // a short rest is squeezed along time
        triangle(*c_, corner, e_.length > 7 ? size : size * cq_, size);
    holdMarks(i, a, row_.rest, [&](kit::Canvas& on, const beatbox::HoldMark& h, QPointF where) {
        if (h.half)
            triangle(on, where, size, size);
        else
            oval(on, where, size, size, stroke_);
    });
    holdLine(i, a, row_.restHoldLine);
}

void KateiNote::note(qint64 i, const MelokuShamisen& r, shamisen::KateiGlyph glyph,
                     const MelokuImage& slideDown, const MelokuImage& slideUp) const {
    const qreal a = pieceAlong(i);
    switch (glyph) {
        case shamisen::KateiGlyph::SlideDown:
        case shamisen::KateiGlyph::SlideUp: {
            const MelokuImage& img = glyph == shamisen::KateiGlyph::SlideDown ? slideDown : slideUp;
            const qreal a0 = a + row_.slide.along;
            const qreal c0 = line_ + row_.slide.across;
            if (img && !img->isNull())
                c_->drawImageRect(img, QRectF(img->rect()),
                                  QRectF(axes_.at(a0, c0),
                                         axes_.at(a0 + row_.slideSize * cq_, c0 + row_.slideSize)));
            break;
        }
        case shamisen::KateiGlyph::Repeated:
            cursive(shamisen::kateiTechniqueMark(r.technique), a + row_.repeated.along,
                    line_ + row_.repeated.across, row_.high.font, 0);
            break;
        case shamisen::KateiGlyph::Label:
            label(a, r);
            break;
    }
    cursive(shamisen::kateiFingerMark(r.fingering), a + row_.finger.along * cq_,
            line_ + row_.finger.across, row_.markFont, 0);
    // Each hold mark stands by the tick it falls on.
    holdMarks(i, a, row_.hold, [&](kit::Canvas& on, const beatbox::HoldMark& h, QPointF where) {
        if (down_)
            beatbox::drawPageHoldMark(on, h.half, where.x(), where.y(), h.half ? 70 * cq_ : 70);
        else
            drawStripHoldMark(on, h.half, where, cq_);
    });
    holdLine(i, a, row_.noteHoldLine);
}

void KateiNote::label(qreal a, const MelokuShamisen& r) const {
    const KateiLabel& look = r.stringNo == 1 ? row_.low : row_.high;
    const qreal la = a + look.at.along;
    const qreal lc = line_ + look.at.across;
    cursive(Def::scaleNameShamisenKatei(r.value, r.stringNo), la, lc, look.font, row_.labelSpacing);
    const qint64 w = shamisen::kateiPosition(r.value);
    if (shamisen::kateiSharp(w))
        cursive(QStringLiteral("#"), la + row_.sharp.along * cq_, lc + row_.sharp.across, look.font,
                0);
    const int dots = shamisen::kateiOctaveDots(w);
    const kit::Paint fill = kit::Paint::filled(kBlack);
    if (dots >= 1)
        oval(*c_, axes_.at(a + row_.dot1.along * cq_, line_ + row_.dot1.across), row_.dotSize,
             row_.dotSize, fill);
    if (dots >= 2)
        oval(*c_, axes_.at(a + row_.dot2.along * cq_, line_ + row_.dot2.across), row_.dotSize,
             row_.dotSize, fill);
    const qreal markAlong = r.technique == 1 ? row_.hajikiAlong : row_.mark.along;
    cursive(shamisen::kateiTechniqueMark(r.technique), a + markAlong * cq_,
            line_ + row_.mark.across, row_.markFont, 0);
}

kit::TupletSet KateiNote::setTuplet(const MelokuData& data,
                                    const QList<kit::TupletPiece>& drawn) const {
    const qint64 from = e_.position;
    const qint64 to = e_.position + e_.length;
    // The column rules a beat line at every beat and a shorter one at every
    // half beat across the note lane, a block at every bar.
    QList<qint64> rules = kit::TimeGrid(data.beatList, to + 1).window(from, to + 1).barStarts();
    for (qint64 t = from + (4 - from % 4) % 4; t <= to; t += 4) rules.append(t);
    std::sort(rules.begin(), rules.end());
    rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
    const kit::Canvas* page = painter_.pageCanvas(painter_.realPos(from).page);
    return kit::setTupletPieces(
        *c_, drawn,
        kit::roomsClearOf(kit::tupletRooms(from, to, rules, along0_, unit_, kKateiBarBlock),
                          columns::signStretches(painter_, from)),
        {axes_, std::nullopt, kKateiTupletPaper, kit::TupletFit().least,
         page ? &page->recording() : nullptr});
}

void KateiNote::bracket(const kit::TupletSet& set) const {
    const qint64 n = e_.count;
    // The bracket's ends stand at whole px; on a page it spans the pieces
    // as they were set.
    const qint64 step = qint64(unit_) * e_.length;
    const bool fitted = set.ink.from <= set.ink.to;
    const qreal first = fitted ? set.ink.from - kit::kBracketBeyondInk
                               : along0_ + qreal(step / (n + 1)) - row_.bracketEnd;
    const qreal last = fitted ? set.ink.to + kit::kBracketBeyondInk
                              : along0_ + qreal(step * n / (n + 1)) + row_.bracketEnd;
    const qreal mid =
        down_ ? countClearOfRules((first + last) / 2, first, last) : (first + last) / 2;
    const qreal z = lyricsPitch_ ? row_.lyricsPitchBracket : 0;
    const qreal tip = line_ + row_.bracketTip + z;
    const qreal spine = line_ + row_.bracketSpine + z;
    c_->drawLine(axes_.at(first, tip), axes_.at(first, spine), stroke_);
    c_->drawLine(axes_.at(last, tip), axes_.at(last, spine), stroke_);
    c_->drawLine(axes_.at(first, spine), axes_.at(mid - row_.bracketGap, spine), stroke_);
    c_->drawLine(axes_.at(last, spine), axes_.at(mid + row_.bracketGap, spine), stroke_);
    kit::drawSqueezed(*c_, QString::number(n), {kit::FontRegistry::murecho, row_.countFont},
                      axes_.at(mid + row_.count.along, line_ + row_.count.across), 1, down_);
}

qreal KateiNote::countClearOfRules(qreal mid, qreal first, qreal last) const {
    // A rule through the figure reads as another stroke of it. The rules
    // stand every half beat (4 ticks), 2 px thick; the figure's outline, as
    // set for a middle at 0, keeps paper from them.
    constexpr qreal kPaper = 4;
    kit::Canvas aside(c_->size());
    kit::drawSqueezed(aside, QString::number(e_.count),
                      {kit::FontRegistry::murecho, row_.countFont},
                      axes_.at(row_.count.along, line_ + row_.count.across), 1, down_);
    const QRectF ink = kit::layout::shapeExtent(aside.recording());
    if (ink.isEmpty()) return mid;
    const qreal from = ink.top() - kPaper - 1;
    const qreal to = ink.bottom() + kPaper + 1;
    QList<qreal> rules;
    for (qint64 t = (e_.position + 3) / 4 * 4; t <= e_.position + e_.length; t += 4)
        rules.append(along0_ + unit_ * qreal(t - e_.position));
    const auto clear = [&](qreal m) {
        if (m - row_.bracketGap < first || m + row_.bracketGap > last) return false;
        return std::none_of(rules.cbegin(), rules.cend(),
                            [&](qreal r) { return r > m + from && r < m + to; });
    };
    if (clear(mid)) return mid;
    std::optional<qreal> best;
    for (const qreal r : rules)
        for (const qreal m : {r - from, r - to})
            if (clear(m) && (!best || std::abs(m - mid) < std::abs(*best - mid))) best = m;
    return best.value_or(mid);
}

}  // namespace

void MelokuPainterShamisen::drawKateiNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                          bool lyricsPitch, KateiState& state) {
    // Several note events at one tick stack across.
    const qreal stackStep = printMode ? kKateiPage.stackStep : kKateiStrip.stackStep;
    if (state.hasEvent && state.eventPosition == e.position)
        state.stack += stackStep;
    else
        state.stack = 0;
    state.hasEvent = true;
    state.eventPosition = e.position;
    if (e.count < 1) return;  // a count of 0 has no pieces to spread over
    const MelokuData& data = repository->getData();
    // On a page a tuplet's pieces are drawn whole, each on its own, then set
    // apart inside their beat: squeezed in their stretch they would touch.
    const bool alone = printMode && e.count >= 2;
    const KateiNote note(*this, c, e, anchor, printMode, lyricsPitch, state.stack, printedEnd(),
                         alone);
    const qint64 pieces = qMin<qint64>(e.count, e.shamisenList.size());
    QList<kit::TupletPiece> drawn;
    for (qint64 i = 0; i < pieces; ++i) {
        const MelokuShamisen& r = e.shamisenList.at(i);
        kit::Canvas own(alone ? c.size() : QSize());
        note.onto(alone ? own : c, [&] {
            if (r.value == -1)
                note.rest(i);
            else
                note.note(i, r, shamisen::kateiGlyph(state.run, r), data.imageShamisenKateiSurisage,
                          data.imageShamisenKateiSuriage);
        });
        if (alone) drawn.append({own.take(), note.pieceAlong(i), std::nullopt});
        state.run.took(r);
    }
    const kit::TupletSet set = alone ? note.setTuplet(data, drawn) : kit::TupletSet();
    const bool bracketed =
        pieces >= 1 || (printMode ? kKateiPage : kKateiStrip).bracketWithoutPieces;
    if (e.count >= 2 && bracketed) note.bracket(set);
}

// ---------------------------------------------------------------------------
// Kensei-Aoyanagi: numbered notation, the strip at 6 px a tick, the pages at
// 18 px a tick down the middle of 500-px slots.

namespace {

// Paper a page keeps between a tuplet's pieces, and from the note's ends;
// a bar line is this thick from its tick down.
constexpr qreal kTupletPaper = 8;
constexpr qreal kBarBlock = 4.5;
// A page's tuplet pieces stand at half their size or larger: smaller they
// no longer read. Folded into lanes, the lanes keep this much paper from
// the bracket's hooks and the lyrics.
constexpr qreal kLeastTupletScale = 0.5;
constexpr qreal kLanePaper = 6;
// Aoyanagi lanes end this far from the next string's line (its stroke's
// half and paper).
constexpr qreal kLaneOffLine = 4;
// The paper between two Aoyanagi lanes, their string's line in its middle.
constexpr qreal kAoyanagiLinePaper = 12;
// Where a Kensei page's lyrics start, right of the slot's middle line.
constexpr qreal kKenseiLyricsAcross = 120;
// How much further out a Kensei bracket may stand for folded lanes: its
// count then stands no further left than a comment's lane.
constexpr qreal kKenseiBracketOut = 36;
// Paper between a piece's sharp or flat and the underlines beside it.
constexpr qreal kSignPaper = 2;

// A text of a piece: from the piece's spot along time (a fixed part and one
// that the squeeze scales) and across; `squeezed` texts are narrowed along
// time by the squeeze.
struct KenseiText {
    qreal along;
    qreal alongSqueezed;
    qreal across;
    int font;
    bool squeezed;
};

struct KenseiRow {
    qreal stroke;
    // Aoyanagi's strings stand this far apart across (from string 2), the
    // whole set moved by stringLift.
    qreal stringStep;
    qreal stringLift;
    qint64 edgeString;
    qreal (*squeeze)(qint64 length, qint64 count, qint64 value);
    KenseiText rest;  // a rest's "0"
    KenseiText digit;
    KenseiText lowDot;
    KenseiText highDot1;
    KenseiText highDot2;
    bool dashText;    // dashes as "―" (strip) or as bars across the column (pages)
    KenseiText dash;  // the first dash; further ones dashStep further along
    qreal dashStep;
    qreal dashBar;  // a bar's width across and length along
    qreal dashBarLength;
    qreal dot1;  // length dots along from the piece
    qreal dot2;
    qreal dot28;  // the third dot of a 28-tick note
    qreal dotSize;
    qreal underline[3];    // underlines across
    qreal underlineReach;  // px along each side per tick of the piece
    qreal thirdReach;      // the third underline's half length
    KenseiText numeral;
    KenseiText finger;
    KenseiText fingerBesideNumeral;
    KenseiText technique;
    KenseiText sharp;
    KenseiText flat;
    // The tuplet bracket: past the outer pieces, tips and spine across from
    // its line, a gap each side of the middle, and the count.
    qreal bracketEnd;
    qreal bracketTip;
    qreal bracketSpine;
    qreal bracketGap;
    KenseiText count;
};

// clang-format off
constexpr KenseiRow kKenseiStrip{
    .stroke = 1, .stringStep = -24, .stringLift = -5, .edgeString = 0,
    .squeeze = shamisen::kenseiStripSqueeze, .rest = {-6.25, 0, -12.5, 25, false},
    .digit = {-6.25, 0, -12.5, 25, true}, .lowDot = {-11.25, 0, -12.5, 25, true},
    .highDot1 = {2.75, 0, -12.5, 25, true}, .highDot2 = {8.75, 0, -12.5, 25, true},
    .dashText = true, .dash = {-11.25, 0, -12.5, 25, false}, .dashStep = 48, .dashBar = 0,
    .dashBarLength = 0, .dot1 = 11.75, .dot2 = 19.75, .dot28 = 125.75, .dotSize = 3,
    .underline = {17, 20, 23}, .underlineReach = 2, .thirdReach = 2,
    .numeral = {-5.75, 0, 12.5, 15, false}, .finger = {-6, 0, 24, 12, false},
    .fingerBesideNumeral = {2, 0, 24, 12, false}, .technique = {-8.75, 0, -24.5, 15, false},
    .sharp = {-10.75, 0, -16.5, 15, false}, .flat = {-13.75, 0, -16.5, 15, false}, .bracketEnd = 4,
    .bracketTip = -22, .bracketSpine = -26, .bracketGap = 6, .count = {-3, 0, -36, 12, false}};
constexpr KenseiRow kKenseiPage{
    .stroke = 2, .stringStep = MelokuPainterShamisen::aoyanagiStringGap, .stringLift = 0,
    .edgeString = 3, .squeeze = shamisen::kenseiPageSqueeze, .rest = {-49.5, 0, -18.75, 75, false},
    .digit = {-12, -37.5, -18.75, 75, true}, .lowDot = {-12, -37.5, -33.75, 75, true},
    .highDot1 = {-12, -37.5, 8.25, 75, true}, .highDot2 = {-12, -37.5, 26.25, 75, true},
    .dashText = false, .dash = {-45, 0, 0, 0, false}, .dashStep = 144, .dashBar = 4.5,
    .dashBarLength = 75, .dot1 = 35.25, .dot2 = 59.25, .dot28 = 377.25, .dotSize = 9,
    .underline = {-36, -45, -54}, .underlineReach = Def::pxPerTick, .thirdReach = 6,
    .numeral = {-6, -22.5, 48.75, 45, true}, .finger = {0, 3, 24, 36, true},
    .fingerBesideNumeral = {0, 27, 24, 36, true}, .technique = {0, -22.5, 48.75, 45, true},
    .sharp = {-21, -22.5, -38.25, 45, true}, .flat = {-30, -22.5, -38.25, 45, true},
    .bracketEnd = 12, .bracketTip = -60, .bracketSpine = -72, .bracketGap = 18,
    .count = {-27, 0, -96, 36, false}};
// clang-format on

// A piece of a Kensei-Aoyanagi note being drawn: the canvas it goes on, its
// index, its spot along time and its line across.
struct KenseiPiece {
    kit::Canvas& on;
    qint64 k;
    qreal along;
    qreal line;
};

// How a Kensei-Aoyanagi note event is drawn in one mode.
struct KenseiMode {
    bool down;      // the pages, where time runs down the column
    qreal unit;     // px per tick
    qreal middle;   // the slot's middle line from a page anchor
    bool aoyanagi;  // Aoyanagi's pieces stand on their strings
    bool kensei;    // Kensei shows a piece's string numeral
    bool alone;     // a page's tuplet: each piece drawn on its own, set afterwards
};

// One Kensei-Aoyanagi note event being drawn: where it stands, its
// measures, and the steps that draw a piece's glyphs and marks, set a
// page's tuplet and draw the bracket.
class KenseiNote {
  public:
    KenseiNote(MelokuPainterBase& painter, const MelokuData& data, int channel, kit::Canvas& c,
               const MelokuScore& e, QPointF anchor, const KenseiMode& mode, qreal stack)
        : painter_(painter),
          data_(data),
          channel_(channel),
          c_(c),
          e_(e),
          anchorX_(anchor.x()),
          mode_(mode),
          row_(mode.down ? kKenseiPage : kKenseiStrip),
          axes_{mode.down},
          along0_(mode.down ? anchor.y() : anchor.x()),
          across0_(mode.down ? anchor.x() + mode.middle : anchor.y()),
          stack_(stack),
          spread_(shamisen::spreadLength(e.length, e.count)),
          stroke_(kit::Paint::stroke(row_.stroke, kBlack)) {}

    const KenseiRow& row() const { return row_; }
    // Where piece k stands along time.
    qreal pieceAlong(qint64 k) const {
        return along0_ + qreal(qint64(mode_.unit) * (k + 1) * spread_) / qreal(e_.count + 1);
    }
    // A string's place across from string 2.
    qreal stringAcross(qint64 stringNo) const { return row_.stringStep * qreal(stringNo - 2); }
    // Across of a piece's line: Aoyanagi's on its string, the others on the
    // slot's line (chord notes moved by stack).
    qreal lineOf(qint64 stringNo) const {
        return across0_ +
               (mode_.aoyanagi ? row_.stringStep * qreal(stringNo - 2) + row_.stringLift : stack_);
    }
    // A piece: a rest's "0", or the degree's digit and dots, its length
    // marks, underlines and the marks beside it.
    void piece(const KenseiPiece& p, const MelokuShamisen& r) const;
    // A page's tuplet: the pieces drawn on their own set whole inside the
    // note's stretch of the column, clear of its bar lines and signs.
    // Aoyanagi: `oneString` when all its pieces stand on that string.
    kit::TupletSet setTuplet(const QList<kit::TupletPiece>& fitted,
                             std::optional<qint64> oneString) const;
    // The tuplet's bracket on the side of the notes, at `edge` (the
    // outermost string there) in Aoyanagi, over the pieces as `set` set
    // them on a page, and its count.
    void bracket(const kit::TupletSet& set, qreal edge) const;

  private:
    // A text of a piece, narrowed along time by the squeeze where its row says.
    void text(const KenseiPiece& p, const QString& s, const KenseiText& t, qreal squeeze) const {
        kit::drawSqueezed(
            p.on, s, {kit::FontRegistry::murecho, t.font},
            axes_.at(p.along + t.along + t.alongSqueezed * squeeze, p.line + t.across),
            t.squeezed ? squeeze : 1, mode_.down);
    }
    // The dashes and dots of a piece's length.
    void lengthMarks(const KenseiPiece& p) const;
    // A length mark `along` from the piece: it stands by the tick it falls
    // on, and on a page what the column cannot hold continues at the top of
    // the part's next column.
    void mark(const KenseiPiece& p, qreal along, qreal alongSize, qreal acrossSize) const;
    // The underlines of a short piece, moved `shift` across.
    void underlines(const KenseiPiece& p, qreal shift) const;

    MelokuPainterBase& painter_;
    const MelokuData& data_;
    int channel_;
    kit::Canvas& c_;
    const MelokuScore& e_;
    qreal anchorX_;
    KenseiMode mode_;
    const KenseiRow& row_;
    kit::LineAxes axes_;
    qreal along0_;   // the anchor along time
    qreal across0_;  // the slot's middle line across it
    qreal stack_;
    qint64 spread_;
    kit::Paint stroke_;
};

void KenseiNote::piece(const KenseiPiece& p, const MelokuShamisen& r) const {
    if (r.value == -1) {
        text(p, QStringLiteral("0"), row_.rest, 1);
        return;
    }
    const qint64 pitch = shamisen::pitchSum(data_, channel_, e_.position, r);
    if (pitch < 0) return;
    const qreal s = mode_.alone ? 1 : row_.squeeze(e_.length, e_.count, r.value);
    const shamisen::Degree degree = shamisen::degreeOf(pitch);
    text(p, degree.digit, row_.digit, s);
    if (degree.lowDot) {
        // A page's low-octave dot stands where its row puts it by its ink:
        // the full-width dot's ink sits far inside its character box, which
        // set at that place would put the dot on the digit's stroke.
        KenseiText dot = row_.lowDot;
        if (mode_.down)
            dot.across -= kit::layout::textInk(QStringLiteral("・"), dot.font, false).left();
        text(p, QStringLiteral("・"), dot, s);
    }
    if (degree.highDots >= 1) text(p, QStringLiteral("・"), row_.highDot1, s);
    if (degree.highDots >= 2) text(p, QStringLiteral("・"), row_.highDot2, s);
    lengthMarks(p);
    // On a page a short piece's underlines stand beside its digit on the
    // side its sharp or flat stands: they move out past the sign's ink.
    qreal shift = 0;
    const qint64 b = shamisen::pieceLength(e_.length, e_.count);
    if (mode_.down && !degree.sign.isEmpty() && shamisen::kenseiUnderlines(b) > 0) {
        kit::Canvas aside(p.on.size());
        text({aside, p.k, p.along, p.line}, degree.sign, degree.flat ? row_.flat : row_.sharp, s);
        const QRectF ink = kit::layout::shapeExtent(aside.recording());
        const qreal nearest = p.line + row_.underline[0] + row_.stroke / 2;
        if (!ink.isEmpty()) shift = qMin<qreal>(0, qreal(ink.left()) - kSignPaper - nearest);
    }
    underlines(p, shift);
    const QString numeral =
        mode_.kensei && r.stringShow == 1 ? shamisen::kenseiStringNumeral(r.stringNo) : QString();
    text(p, numeral, row_.numeral, s);
    text(p, shamisen::kenseiFingerMark(r.fingering),
         numeral.isEmpty() ? row_.finger : row_.fingerBesideNumeral, s);
    text(p, shamisen::kenseiTechniqueMark(r.technique), row_.technique, s);
    text(p, degree.sign, degree.flat ? row_.flat : row_.sharp, s);
}

void KenseiNote::lengthMarks(const KenseiPiece& p) const {
    const qint64 length = e_.length;
    const qint64 dashes = shamisen::kenseiDashes(length, e_.count);
    for (qint64 j = 1; j <= dashes; ++j) {
        if (row_.dashText)
            kit::drawSqueezed(p.on, QStringLiteral("―"),
                              {kit::FontRegistry::murecho, row_.dash.font},
                              axes_.at(p.along + row_.dash.along + row_.dashStep * qreal(j),
                                       p.line + row_.dash.across),
                              1, mode_.down);
        else
            mark(p, row_.dash.along + row_.dashStep * qreal(j), row_.dashBarLength, row_.dashBar);
    }
    if (kit::cipherLengthDots(length) >= 1) mark(p, row_.dot1, row_.dotSize, row_.dotSize);
    if (kit::cipherLengthDots(length) >= 2) mark(p, row_.dot2, row_.dotSize, row_.dotSize);
    if (length == 28) mark(p, row_.dot28, row_.dotSize, row_.dotSize);
}

void KenseiNote::mark(const KenseiPiece& p, qreal along, qreal alongSize, qreal acrossSize) const {
    const kit::Paint fill = kit::Paint::filled(kBlack);
    const qreal a = p.along;
    if (!mode_.down) {
        p.on.drawOval(a + along, p.line, a + along + alongSize, p.line + acrossSize, fill);
        return;
    }
    const qreal unit = mode_.unit;
    const qreal tick = qreal(e_.position) + qreal((p.k + 1) * spread_) / qreal(e_.count + 1);
    QPointF where;
    if (kit::Canvas* mc =
            columns::spotOf(painter_, tick + along / unit, p.line - anchorX_, 0, where, unit))
        mc->drawOval(where.x(), where.y(), where.x() + acrossSize, where.y() + alongSize, fill);
}

void KenseiNote::underlines(const KenseiPiece& p, qreal shift) const {
    const qint64 b = shamisen::pieceLength(e_.length, e_.count);
    const int underlines = shamisen::kenseiUnderlines(b);
    const qreal reach = row_.underlineReach * qreal(b);
    for (int u = 0; u < underlines; ++u) {
        const qreal across = p.line + row_.underline[u] + shift;
        const qreal half = u < 2 ? reach : row_.thirdReach;
        p.on.drawLine(axes_.at(p.along - half, across), axes_.at(p.along + half, across), stroke_);
    }
}

kit::TupletSet KenseiNote::setTuplet(const QList<kit::TupletPiece>& fitted,
                                     std::optional<qint64> oneString) const {
    const qint64 from = e_.position;
    const qint64 to = e_.position + e_.length;
    const kit::Canvas* page = painter_.pageCanvas(painter_.realPos(from).page);
    // The bar lines across the column in the note's stretch.
    const QList<qint64> bars =
        kit::TimeGrid(data_.beatList, to + 1).window(from, to + 1).barStarts();
    const std::optional<qreal> line =
        mode_.aoyanagi && oneString ? std::optional<qreal>(lineOf(*oneString)) : std::nullopt;
    const QList<kit::TupletRoom> signs = columns::signStretches(painter_, from);
    const QList<kit::TupletRoom> rooms =
        kit::roomsClearOf(kit::tupletRooms(from, to, bars, along0_, mode_.unit, kBarBlock), signs);
    // Too many pieces for the rooms at half their size stand across the bar
    // lines in the note's whole stretch; where that cannot hold them apart
    // either, they fold into lanes side by side.
    QList<qint64> before;
    for (const qint64 bar : bars)
        if (bar <= from) before = {bar};
    const QList<kit::TupletRoom> whole = kit::roomsClearOf(
        kit::tupletRooms(from, to, before, along0_, mode_.unit, kBarBlock), signs);
    kit::TupletFit how{kit::LineAxes{true}, std::nullopt, kTupletPaper, kLeastTupletScale,
                       page ? &page->recording() : nullptr};
    if (!mode_.aoyanagi) {
        // Kensei: before the lyrics' lane, the bracket moved out as far as
        // its count may go.
        const qreal level = across0_ + stack_;
        how.lanes = kit::TupletRoom{level + row_.bracketTip + kLanePaper - kKenseiBracketOut,
                                    across0_ + kKenseiLyricsAcross - kLanePaper};
    } else if (line) {
        // Aoyanagi: a piece reads on its string, so the lanes of a group on
        // one string stand about its line, the line in the paper between
        // two of them, and short of the next strings' lines.
        how.pivotAcross = *line;
        how.lanes = kit::TupletRoom{*line - row_.stringStep + kLaneOffLine,
                                    *line + row_.stringStep - kLaneOffLine};
        how.laneLine = *line;
        how.lanePaper = kAoyanagiLinePaper;
        // Pieces in a lane keep the paper a text keeps from a glyph.
        how.gap = kLanePaper;
    } else {
        // Pieces on several strings stay each on its own line: only those
        // that would meet across keep apart along time, the others may
        // share a stretch of it, each a little after the one before.
        return kit::setStaggeredTuplet(c_, fitted, rooms, how, &whole);
    }
    return kit::setTupletPieces(c_, fitted, rooms, how, &whole);
}

void KenseiNote::bracket(const kit::TupletSet& set, qreal edge) const {
    const qint64 n = e_.count;
    // Its ends stand at whole px.
    const qreal level = across0_ + (mode_.aoyanagi ? edge : stack_);
    // On a page it spans the pieces as they were set.
    const qint64 step = qint64(mode_.unit) * e_.length;
    const bool fittedSpan = set.ink.from <= set.ink.to;
    const qreal first = fittedSpan ? set.ink.from - kit::kBracketBeyondInk
                                   : along0_ + qreal(step / (n + 1)) - row_.bracketEnd;
    const qreal last =
        fittedSpan ? set.ink.to : along0_ + qreal(step * n / (n + 1)) + row_.bracketEnd;
    const qreal middle = (first + last) / 2;
    // Pieces folded into lanes may reach past the bracket's hooks: it
    // stands that much further out, its count with it.
    const qreal spill =
        set.across.from <= set.across.to
            ? qMin<qreal>(0, set.across.from - kit::kBracketBeyondInk - (level + row_.bracketTip))
            : 0;
    const qreal tip = level + row_.bracketTip + spill;
    const qreal spine = level + row_.bracketSpine + spill;
    c_.drawLine(axes_.at(first, tip), axes_.at(first, spine), stroke_);
    c_.drawLine(axes_.at(last, tip), axes_.at(last, spine), stroke_);
    c_.drawLine(axes_.at(first, spine), axes_.at(middle - row_.bracketGap, spine), stroke_);
    c_.drawLine(axes_.at(last, spine), axes_.at(middle + row_.bracketGap, spine), stroke_);
    kit::drawSqueezed(c_, QString::number(n), {kit::FontRegistry::murecho, row_.count.font},
                      axes_.at(middle + row_.count.along, level + row_.count.across + spill), 1,
                      mode_.down);
}

}  // namespace

void MelokuPainterShamisen::drawKenseiNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                           qreal stack, bool aoyanagi, bool kensei) {
    const qint64 n = e.count;
    if (n < 1) return;
    const bool down = printMode;
    // A page sets a tuplet's pieces whole, scaled alike, inside the note's
    // stretch of the column: at full size and spread evenly their digits and
    // signs would run together.
    const KenseiMode mode{down,
                          down ? lineGeometry().pxPerTick : Def::pxPerTick,
                          size.width() / 2.0,
                          aoyanagi,
                          kensei,
                          down && n >= 2};
    const KenseiNote note(*this, repository->getData(), channel, c, e, anchor, mode, stack);
    // The bracket's line: the string nearest the bracket's side, no further
    // out than edgeString.
    qreal edge = note.stringAcross(note.row().edgeString);
    QList<kit::TupletPiece> fitted;
    const qint64 pieces = qMin<qint64>(n, e.shamisenList.size());
    std::optional<qint64> oneString;
    for (qint64 k = 0; k < pieces; ++k) {
        const MelokuShamisen& r = e.shamisenList.at(k);
        if (k == 0) oneString = r.stringNo;
        if (oneString && *oneString != r.stringNo) oneString.reset();
        const qreal a = note.pieceAlong(k);
        edge = qMin(edge, note.stringAcross(r.stringNo));
        const qreal line = note.lineOf(r.stringNo);
        // A page draws a tuplet's pieces each on its own first, to set them
        // in the note's stretch afterwards.
        kit::Canvas own(mode.alone ? c.size() : QSize());
        note.piece({mode.alone ? own : c, k, a, line}, r);
        if (mode.alone) fitted.append({own.take(), a, line});
    }
    const kit::TupletSet set = mode.alone ? note.setTuplet(fitted, oneString) : kit::TupletSet();
    if (n >= 2 && pieces >= 1) note.bracket(set, edge);
}
