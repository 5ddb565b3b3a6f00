/*
 * Draws shamisen parts in tablature (Bunka), beat boxes (Katei) or cipher digits (Kensei and
 * Aoyanagi), both on the edit strip and on printed pages. The part's style number picks the look:
 * createScore and createPicture first take the style's row and line geometry, then hand over to
 * the base painter. Bars, string lines and repeat signs are drawn as furniture, and notes and ties
 * go through drawNote and drawTie, which branch on style and printMode. Notes depend on their
 * predecessors through the Katei run, the chord stack and the table of tuplet brackets, so
 * beginEvents or beginLineEvents has to reset these before a walk, and events must come in list
 * order.
 */
#include "view_sheet_music/meloku_view_score_shamisen.h"

#include <QHash>
#include <QPainterPath>
#include <array>
#include <cmath>

#include "model/def_canvas.h"
#include "model/def_instrument.h"
#include "model/def_labels.h"
#include "model/def_pitch.h"
#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/beat_box_marks.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/notation_styles.h"

namespace {

const QColor kBlack(0xFF000000u);
constexpr qreal kPx = Def::pxPerTick;   // the strips run on the edit canvas's time scale
const QColor kBackStroke(0xFF4CAF50u);  // back-plectrum notes in Bunka notation

kit::Paint linePaint() {
    return kit::Paint::stroke(1, kBlack);
}
kit::Paint fillPaint() {
    return kit::Paint::filled(kBlack);
}

// Numbers of the stopping positions 0..24 in Bunka notation.
constexpr std::array<const char16_t*, 25> kBunkaNumbers = {
    u"0",  u"1",  u"2",  u"3",  u"#",  u"4",  u"5",  u"6",  u"7",  u"8",  u"9",  u"♭", u"10",
    u"11", u"12", u"13", u"1#", u"14", u"15", u"16", u"17", u"18", u"19", u"1♭", u"20"};

// Offsets are in strip pixels; drawBunkaNote multiplies them by its scale k for the pages.
struct Mark {
    const char16_t* text;
    qreal dx;  // left edge from the note's x
    qreal dy;  // top from the note's number line N
};
// Technique marks 1..6 below the number; "コキ" is wider, "オシ" sits lower.
constexpr std::array<Mark, 6> kBunkaTechniques = {{{u"ハ", -7.5, 17.5},
                                                   {u"ウ", -7.5, 17.5},
                                                   {u"スリ", -7.5, 17.5},
                                                   {u"コキ", -12.5, 17.5},
                                                   {u"ス", -7.5, 17.5},
                                                   {u"オシ", -7.5, 19.5}}};
// Finger marks 1..5 above the number.
constexpr std::array<const char16_t*, 5> kFingers = {u"Ⅰ", u"Ⅱ", u"Ⅲ", u"Ⅳ", u"Ⅴ"};

// Gives a null pointer for an index outside the table, so callers can pass unchecked score values.
// A technique of 0, looked up as 0 - 1 = -1, therefore simply yields no mark.
template <typename T, std::size_t N>
const T* entry(const std::array<T, N>& table, qint64 i) {
    return i >= 0 && i < qint64(N) ? &table[std::size_t(i)] : nullptr;
}

QString str(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Repeat marks across a band of half-height `half` about the middle line m;
// k is 1 on strips and 3 on pages, whose thin lines are 2 px.
void drawRepeatMarks(kit::Canvas& c, const MelokuRepeat& r, qreal pxPerTick, qreal m, qreal half,
                     qreal k = 1) {
    const kit::Paint thin = kit::Paint::stroke(k == 1 ? 1 : 2, kBlack);
    // Both ends are measured from tick 0, so the canvas origin has to lie at the first tick of the
    // music, not at the start of the repeat.
    const qreal x0 = pxPerTick * r.position;
    const qreal x1 = pxPerTick * (r.position + r.length);
    // The opening sign, from the outside in: a thick bar 3k wide, a thin line at 6k and two dots
    // between 10k and 12k. The closing sign mirrors these distances back from x1, so a change here
    // needs its counterpart below.
    c.drawLine(x0 + 6 * k, m - half, x0 + 6 * k, m + half, thin);
    c.drawRect(x0, m - half, x0 + 3 * k, m + half, fillPaint());
    c.drawOval(x0 + 10 * k, m - 5 * k, x0 + 12 * k, m - 3 * k, fillPaint());
    c.drawOval(x0 + 10 * k, m + 3 * k, x0 + 12 * k, m + 5 * k, fillPaint());
    c.drawLine(x1 - 6 * k, m - half, x1 - 6 * k, m + half, thin);
    c.drawRect(x1 - 3 * k, m - half, x1, m + half, fillPaint());
    c.drawOval(x1 - 10 * k, m - 5 * k, x1 - 8 * k, m - 3 * k, fillPaint());
    c.drawOval(x1 - 10 * k, m + 3 * k, x1 - 8 * k, m + 5 * k, fillPaint());
}

// useNotationStyle keeps the address of one of these rows in style_, so they have to stay alive as
// long as any painter does.
const kit::NotationStyle& kBunkaStyle = notations::style(notations::ShamisenBunka);
const kit::NotationStyle& kKateiStyle = notations::style(notations::ShamisenKatei);
const kit::NotationStyle& kKenseiStyle = notations::style(notations::ShamisenKensei);
const kit::NotationStyle& kAoyanagiStyle = notations::style(notations::ShamisenAoyanagi);

bool ownEvent(const MelokuScore& e, int channel, qint64 kind) {
    return e.kind == kind && e.ch == channel;
}

// Among simultaneous tuplets only those starting on the highest string carry
// the bracket: the highest first string of the part's tuplets at each tick,
// from list entries [first, end) (the whole list by default).
QHash<qint64, qint64> highestTupletStrings(const MelokuData& data, int channel, qsizetype first = 0,
                                           qsizetype end = -1) {
    QHash<qint64, qint64> highest;
    // A negative end means the whole list. Both limits are clamped, so a range reaching past the
    // list is cut short rather than read out of bounds.
    const qsizetype stop = end < 0 ? data.scoreList.size() : qMin(end, data.scoreList.size());
    for (qsizetype i = qMax<qsizetype>(0, first); i < stop; ++i) {
        const auto& e = data.scoreList.at(i);
        // A count below 2 is a plain note and has no bracket to compete for. Leaving it out means
        // the table has no entry for ticks without tuplets.
        if (!e || !ownEvent(*e, channel, MelokuScore::kindNote) || e->count < 2) continue;
        if (e->shamisenList.isEmpty()) continue;
        // The first piece alone decides, even if later pieces of the tuplet lie on higher strings.
        const qint64 s = e->shamisenList.first().stringNo;
        // Keeps the largest string number per tick. Tuplets at tick 32 that start on strings 2 and
        // 3 leave 3, and drawNote then brackets the one on string 3, since 3 <= 3, but not the
        // other, since 3 > 2.
        auto it = highest.find(e->position);
        if (it == highest.end())
            highest.insert(e->position, s);
        else if (s > *it)
            *it = s;
    }
    return highest;
}

}  // namespace

MelokuPainterShamisen::MelokuPainterShamisen(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, 500, LineForm::Rows) {}

// Folds the stored number into three drawing routes: 0 is Bunka, 1 is Katei and any other number
// goes to the shared Kensei and Aoyanagi route. A missing part counts as 0. Code that must tell
// Kensei from Aoyanagi has to ask rawStyle.
MelokuPainterShamisen::Style MelokuPainterShamisen::style() const {
    if (!repository) return Bunka;
    const auto& parts = repository->getData().chList;
    const auto* part = kit::at(parts, channel);
    const qint64 s = part && *part ? (*part)->style : 0;
    return s == 0 ? Bunka : s == 1 ? Katei : KenseiAoyanagi;
}

// The stored number itself, needed because style() merges 2 and 3: drawNote tests for 2 to write
// Kensei's string numerals, and the strip furniture tests for 3 to rule Aoyanagi's string lines.
qint64 MelokuPainterShamisen::rawStyle() const {
    if (!repository) return qint64(KenseiAoyanagi);
    const auto* part = kit::at(repository->getData().chList, channel);
    return part && *part ? (*part)->style : qint64(KenseiAoyanagi);
}

void MelokuPainterShamisen::paintPicture(kit::Canvas& canvas, int page, QSize size, int src,
                                         int dst) {
    if (pages.isEmpty()) create(size, true, channels, channel);
    // Bunka prints rows, the other styles columns; the style may have changed since create.
    lineForm = style() == Bunka ? LineForm::Rows : LineForm::Columns;
    MelokuPainterBase::paintPicture(canvas, page, size, src, dst);
}

// Parts of this instrument kind change the Katei strip: notes are raised by 30 px, the hold marks
// are dropped, and a line after the note shows its length instead.
bool MelokuPainterShamisen::lyricsPitch() const {
    if (!repository) return false;
    const auto* part = kit::at(repository->getData().chList, channel);
    return part && *part && Def::isKind((*part)->inst, Def::InstKind::LyricsPitch);
}

// Has to run before the base class builds a score or picture, because it sets the line geometry
// for the current style. Both create functions call it, so a style changed in between is picked up
// at the next create.
void MelokuPainterShamisen::useNotationStyle() {
    const Style notation = style();
    const kit::NotationStyle& row = notation == Bunka   ? kBunkaStyle
                                    : notation == Katei ? kKateiStyle
                                    : aoyanagi()        ? kAoyanagiStyle
                                                        : kKenseiStyle;
    style_ = &row;
    setLineGeometry(row.geometry);
}

void MelokuPainterShamisen::createScore(QSize size) {
    useNotationStyle();
    MelokuPainterBase::createScore(size);
}

void MelokuPainterShamisen::createPicture(QSize size) {
    useNotationStyle();
    MelokuPainterBase::createPicture(size);
}

// Text turns vertical only on pages that print columns. Bunka pages run in rows and keep
// horizontal text, hence the style test beside printMode.
void MelokuPainterShamisen::styledText(const QString& text, kit::Canvas& canvas, QPointF offset,
                                       int fontSize, QColor color, qreal letterSpacing,
                                       qreal scale) const {
    drawStyled(text, canvas, offset,
               kit::FontRegistry::font(kit::FontRegistry::murecho, fontSize, letterSpacing),
               fontSize, color, scale, printMode && style() != Bunka);
}

// The brush-font counterpart, in black. Unlike styledText it turns vertical on printMode alone, so
// it would write down the page in a Bunka row.
void MelokuPainterShamisen::styledCursive(const QString& text, kit::Canvas& canvas, QPointF offset,
                                          int fontSize, qreal letterSpacing, qreal scale) const {
    drawStyled(text, canvas, offset,
               kit::FontRegistry::font(kit::FontRegistry::yujiSyuku, fontSize, letterSpacing),
               fontSize, kBlack, scale, printMode);
}

// Squeezes text along the time axis only: x for horizontal text, y for vertical. The offset across
// that axis counts from the middle of the line, which is why callers with canvas coordinates
// subtract half the height first.
void MelokuPainterShamisen::drawStyled(const QString& text, kit::Canvas& canvas, QPointF offset,
                                       const QFont& font, int fontSize, QColor color, qreal scale,
                                       bool vertical) const {
    // A scale of 0 would divide by zero below. Empty text is accepted, so callers can pass on a
    // missing mark without testing for it.
    if (text.isEmpty() || scale <= 0) return;
    canvas.save();
    QPointF at;
    if (vertical) {
        canvas.scale(1, scale);
        // The time coordinate is divided by the scale because the canvas multiplies it again: at
        // scale 0.5 an offset of 100 becomes 200 and lands on 100. The squeeze then narrows the
        // glyphs without moving them.
        at = QPointF(offset.x() + size.width() / 2.0, offset.y() / scale);
    } else {
        canvas.scale(scale, 1);
        at = QPointF(offset.x() / scale, offset.y() + size.height() / 2.0);
    }
    kit::drawText(canvas, text, font, at, kit::textMaxWidth(text, fontSize), color);
    canvas.restore();
}

// ---------------------------------------------------------------------------
// Bunka strip: a three-line tablature, string 3 on top.

// The strips of the three notations run on the shared pipeline: a style row
// each, the grid and repeat signs as furniture, the notes through the hook.
void MelokuPainterShamisen::drawStripFurniture(kit::Canvas& c, const kit::TimeGrid& grid,
                                               FurnitureParts parts) {
    // The furniture comes in two kinds that can be asked for separately: ticks are the bar lines,
    // spans are what runs along the strip, meaning string lines and repeat signs. A new element
    // has to test the matching flag, or it is drawn when only the other kind was wanted.
    MelokuPainterBase::drawStripFurniture(c, grid, parts);
    const qreal m = size.height() / 2.0;
    const qint64 end = grid.end();
    const Style notation = style();
    const qreal repeatHalf = notation == Katei ? 36 : 24;
    if (notation == Bunka) {
        // A three-line tablature, string 3 on top.
        if (parts.ticks)
            for (const qint64 t : grid.barStarts())
                c.drawLine(kPx * t, m + 24, kPx * t, m - 24, linePaint());
        if (parts.spans)
            for (const qreal y : {m - 24, m, m + 24}) c.drawLine(0, y, kPx * end, y, linePaint());
    } else if (notation == Katei) {
        // Beat boxes.
        columns::drawBeatBoxStrip(c, grid, kPx, m, repeatHalf, parts.ticks, parts.spans);
    } else {
        // Aoyanagi gets three string lines as in Bunka, and its bars reach exactly to the outer
        // two. Kensei has no lines, only bars 20 px to either side of the middle.
        const bool aoyanagi = rawStyle() == 3;
        const qreal barHalf = aoyanagi ? 24 : 20;
        if (parts.ticks)
            for (const qint64 t : grid.barStarts())
                c.drawLine(kPx * t, m - barHalf, kPx * t, m + barHalf, linePaint());
        if (aoyanagi && parts.spans)
            for (const qreal y : {m - 24, m, m + 24}) c.drawLine(0, y, kPx * end, y, linePaint());
    }
    // Repeat signs belong to the spans, so a call for the ticks alone leaves here.
    if (!repository || !parts.spans) return;
    for (const auto& r : repository->getData().repeatList) {
        if (!r) continue;
        drawRepeatMarks(c, *r, Def::pxPerTick, m, repeatHalf);
        // The -60 counts from the middle line, since styledText adds half the height itself.
        styledText(kit::repeatCountText(r->count), c, QPointF(kPx * r->position, -60), 12);
    }
}

void MelokuPainterShamisen::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    // Kept in a member because drawBunkaLine gets no grid and reads its bars from here; this
    // assignment must therefore precede the switch.
    bars_ = grid.barList();
    if (!repository) return;
    switch (style()) {
        case Bunka:
            drawBunkaLine(line);
            break;
        case Katei:
            columns::drawLineFurniture(line, repository->getData(), bars_, printedEnd(),
                                       columns::BeatLines::Drawn);
            break;
        default:
            drawKenseiLine(line);
            break;
    }
}

// Strips and Bunka rows write the name at the anchor as it comes. The column styles write it
// vertically, skip the tuning at tick 0 and let labelTop place the text by its measured length.
void MelokuPainterShamisen::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning,
                                       QPointF anchor, const kit::NotationStyle::Texts& texts) {
    QString name = Def::tuningNameShamisen(tuning.tuning, tuning.key);
    const Style notation = style();
    if (!printMode || notation == Bunka) {
        textAt(canvas, name, anchor, texts.tuning, texts.labelFont);
        return;
    }
    // Beside the columns the title block names the tuning at the start.
    if (tuning.position == 0) return;
    const kit::WrittenText written(canvas);
    int font = texts.labelFont;
    if (notation == Katei) {
        // Both the text and the font size must be final before labelTop is called, because the
        // vertical length is measured from them.
        name.remove(QLatin1Char('-'));
        font = kateiTuningFont;
    }
    // Whole in the column that holds its tick, never into the footer.
    const qreal y =
        columns::labelTop(*this, tuning.position, anchor.y(), kit::verticalTextLength(name, font),
                          printedEnd(), lineGeometry().pxPerTick);
    kit::textDrawVerticalPage(name, canvas, QPointF(anchor.x() + texts.tuning.across, y), font);
}

// The range 0 to -1 stands for the whole event list, so a full walk and a single line share one
// reset.
void MelokuPainterShamisen::beginEvents() {
    beginLineEvents(0, -1);
}

// Clears everything one note passes on to the next, so that a walk doesn't inherit a chord, a
// stack or a Katei run from an earlier one. The tables are emptied before the repository test, so
// without a repository no old entries remain.
void MelokuPainterShamisen::beginLineEvents(qsizetype first, qsizetype end) {
    kateiState_ = KateiState();
    havePrevious_ = false;
    previousPosition_ = 0;
    previousLevel_ = 0;
    // Tuplets that start together share a tick, so a line's own events tell them.
    highestTupletString_.clear();
    kateiRunStarts_.clear();
    if (!repository) return;
    highestTupletString_ = highestTupletStrings(repository->getData(), channel, first, end);
    // Filled for Katei pages alone, where drawNote clears the run at these events. The set is
    // searched by the event's address, so drawNote must be given the same event objects that the
    // list holds, not copies.
    if (printMode && style() == Katei) kateiRunStarts_ = kateiRunStarts();
}

void MelokuPainterShamisen::drawNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                     qreal unit) {
    Q_UNUSED(unit);
    const Style notation = style();
    if (notation == Bunka) {
        bool bracket = false;
        if (e.count >= 2 && !e.shamisenList.isEmpty())
            bracket = highestTupletString_.value(e.position) <= e.shamisenList.first().stringNo;
        // A page row's anchor is its top; the tablature lies about its middle.
        if (printMode)
            drawBunkaNote(c, e, anchor.x(), anchor.y() + size.height() / 2.0, 3, bracket);
        else
            drawBunkaNote(c, e, anchor.x(), anchor.y(), 1, bracket);
        return;
    }
    if (notation == Katei) {
        if (!printMode) {
            // The strip routine is given no x: it works out its place from the event's own tick,
            // so the canvas must start at tick 0. The page routine below uses the anchor instead.
            drawKateiNote(c, e, anchor.y(), lyricsPitch(), kateiState_);
            return;
        }
        if (kateiRunStarts_.contains(&e)) kateiState_.run.clear();
        drawKateiPageNote(c, e, anchor.x(), anchor.y(), lyricsPitch(), kateiState_);
        return;
    }
    // Chord notes (all but Aoyanagi's, which stand on their strings): the
    // strip lifts them, the pages set them right of the previous note event.
    const bool strings = aoyanagi();
    // Compares with the note event drawn just before, so the notes of a chord are recognised only
    // when they follow one another in the walk.
    const bool chord = havePrevious_ && previousPosition_ == e.position;
    qreal level = 0;
    // Levels add up along the chord: three notes at one tick stand at 0, -28 and -56 px. Aoyanagi
    // notes are given a level on the strip too, but drawKenseiNote ignores it when notes stand on
    // strings.
    if (chord && !printMode) level = previousLevel_ - 28;
    if (chord && printMode && !strings) level = previousLevel_ + kenseiChordStep;
    havePrevious_ = true;
    previousPosition_ = e.position;
    previousLevel_ = level;
    const bool kensei = rawStyle() == 2;
    if (printMode)
        drawKenseiPageNote(c, e, anchor.x(), anchor.y(), level, strings, kensei);
    else
        drawKenseiNote(c, e, anchor.x(), anchor.y(), level, strings, kensei);
}

// Katei leaves its ties to the base class. The others split by direction: down the column on
// Kensei and Aoyanagi pages, and along the row on every strip and on Bunka pages.
void MelokuPainterShamisen::drawTie(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                    qreal unit) {
    const Style notation = style();
    if (notation == Katei) {
        MelokuPainterBase::drawTie(c, e, anchor, unit);
        return;
    }
    const qreal length = unit * qreal(e.length);
    if (printMode && notation != Bunka) {
        // Down the column: Kensei ties stand right of the one line; Aoyanagi
        // ties run from the start string's line to the end string's.
        const qreal X = anchor.x() + size.width() / 2.0;
        const qreal y0 = anchor.y();
        const qreal d = std::floor(length);
        qreal xs = X + 90;
        qreal xe = X + 90;
        if (aoyanagi()) {
            if (e.tieList.isEmpty()) return;
            // String 2 lies on the column's middle, string 3 one gap to the right and string 1 one
            // gap to the left. The 36 px set the tie beside the notes instead of through them.
            // Without string data there is no line to start from, hence the return above.
            xs = X + aoyanagiStringGap * qreal(e.tieList.first().startString - 2) + 36;
            xe = X + aoyanagiStringGap * qreal(e.tieList.first().endString - 2) + 36;
        }
        QPainterPath tie(QPointF(xs, y0));
        // The control points sit at a quarter and three quarters of the length, 30 px out to the
        // right, so the bow stays even when it changes strings.
        tie.cubicTo(xs + 30, y0 + std::floor(d / 4), xe + 30, y0 + std::floor(3 * d / 4), xe,
                    y0 + length);
        c.drawPath(tie, kit::Paint::stroke(2, kBlack));
        return;
    }
    // Along a row: k is 1 on the strip and 3 on the pages, whose rows are
    // anchored at their top.
    const qreal k = printMode ? 3 : 1;
    const qreal m = printMode ? anchor.y() + size.height() / 2.0 : anchor.y();
    const qreal x0 = anchor.x();
    const qreal x1 = x0 + length;
    // A whole number, so the quarter points below are cut to whole pixels: a span of 50 puts them
    // at 12 and 37.
    const qint64 span = qint64(x1 - x0);
    QPainterPath path;
    if (notation == Bunka) {
        if (e.tieList.isEmpty()) return;
        const MelokuTie& tie = e.tieList.first();
        // The tie level of a string, 14k below the number line N that drawBunkaNote uses. String 3
        // gives m - 15k and string 2 gives m + 9k. If the string spacing changes in one of the two
        // places, ties and numbers drift apart.
        auto level = [m, k](qint64 s) { return m + k * (24.0 * qreal(3 - s) - 15); };
        // A nonzero shape is drawn with straight lines: level along the start string, then a step
        // at the end to the end string. With equal strings the step has no height. Shape 0 is a
        // bow hanging up to 10k below its ends.
        if (tie.shape != 0) {
            path.moveTo(x0, level(tie.startString) + 6 * k);
            path.lineTo(x1, level(tie.startString) + 6 * k);
            path.lineTo(x1, level(tie.endString) + 6 * k);
        } else {
            path.moveTo(x0, level(tie.startString) + 5 * k);
            path.cubicTo(x0 + span / 4, level(tie.startString) + 15 * k, x0 + 3 * span / 4,
                         level(tie.endString) + 15 * k, x1, level(tie.endString) + 5 * k);
        }
    } else if (aoyanagi()) {
        if (e.tieList.isEmpty()) return;
        // Only the strip gets here, as column pages have returned above, so these distances carry
        // no k. The bow starts 34 px below the note's line K in drawKenseiNote, which leaves room
        // for the underlines and the finger mark.
        const qreal ys = m + 24.0 * (3 - e.tieList.first().startString);
        const qreal ye = m + 24.0 * (3 - e.tieList.first().endString);
        path.moveTo(x0, ys + 5);
        path.cubicTo(x0 + span / 4, ys + 15, x0 + 3 * span / 4, ye + 15, x1, ye + 5);
    } else {
        path.moveTo(x0, m + 30);
        path.cubicTo(x0 + span / 4, m + 40, x0 + 3 * span / 4, m + 40, x1, m + 30);
    }
    c.drawPath(path, kit::Paint::stroke(printMode ? 2 : 1, kBlack));
}

// x0 is the event's start, M the middle string line and k the scale, 1 on the strip and 3 on
// pages. Distances fixed to the notation are multiplied by k; the few given separately for the
// page are already in page pixels.
void MelokuPainterShamisen::drawBunkaNote(kit::Canvas& c, const MelokuScore& e, qreal x0, qreal M,
                                          int k, bool bracket) const {
    const bool page = k != 1;
    const qreal m = size.height() / 2.0;  // textDraw measures across the line from here
    const kit::Paint line = kit::Paint::stroke(page ? 2 : 1, kBlack);
    const qint64 len = e.length;
    const qint64 n = e.count;
    if (n < 1) return;
    // A single note of 16 ticks or more is placed as if it lasted 8, so its number stands at the
    // front and the dashes follow. At 6 px per tick a 32-tick note lies 6 * 8 / 2 = 24 px from its
    // start; its full length would put it at 96.
    const qint64 F = (len >= 16 && n == 1) ? 8 : len;
    // The length that decides a tuplet's underlines is taken over n - 1, not n: three pieces in 8
    // ticks give 4, hence one line. The n < 2 case also avoids dividing by zero.
    const qint64 c2 = n < 2 ? len : len / (n - 1);  // underline length
    // Short tuplets are moved right by half a tick. The underlines take the shift off again
    // further down, so they stay centred on the slot.
    const qint64 d = (len <= 4 && n >= 2) ? qint64(Def::pxPerTick) * k : 0;
    qint64 dashes = 0;
    if (n < 2) {
        // One dash for each further 8 ticks of a plain note: 16 gives 1, 24 gives 2, 32 gives 3
        // and 40 gives 4. Tuplets get none.
        if (len == 16)
            dashes = 1;
        else if (len >= 24 && len <= 31)
            dashes = 2;
        else if (len >= 32)
            dashes = (len - 32) / 8 + 3;
    }
    // One more than the dashes for the same length, because the first circle is the rest itself:
    // 16 ticks give 2 and 32 give 4.
    const qint64 circles = len < 16 ? 1 : len < 24 ? 2 : len < 32 ? 3 : (len - 32) / 8 + 4;
    const qint64 unit = qint64(Def::pxPerTick) * k;  // px per tick
    const bool suriBrackets = repository->getData().setting.printShamisenSuri;

    qint64 highestOffset = 0;
    // Needed beside the minimum, because a tuplet wholly on string 1 has positive offsets and the
    // initial 0 would wrongly count as the highest.
    bool any = false;
    // The piece list may be shorter than the count. The spacing still follows n, so missing pieces
    // leave their places empty.
    const qint64 pieces = qMin<qint64>(n, e.shamisenList.size());
    for (qint64 i = 0; i < pieces; ++i) {
        const MelokuShamisen& r = e.shamisenList.at(i);
        const qreal x = x0 + qreal((i + 1) * unit * F / (n + 1) + d / 2);
        const qreal N = M + 24.0 * k * (2 - r.stringNo) - 5.0 * k;
        const qreal T = N - 12.5 * k;
        const qint64 off = 24 * k * (2 - r.stringNo);
        highestOffset = any ? qMin(highestOffset, off) : off;
        any = true;
        const QColor colour = r.plectrum == 1 ? kBackStroke : kBlack;
        auto text = [&](const QString& s, qreal left, qreal top, int font, qreal spacing = 0,
                        qreal scale = 1) {
            styledText(s, c, QPointF(left, top - m), font, colour, spacing, scale);
        };
        // A value of -1 is a rest, with circles 48k px apart, which is 8 ticks at 6 px. Lower
        // values draw no sign but still reach the underlines.
        if (r.value == -1) {
            for (qint64 j = 0; j < circles; ++j) {
                const qreal l = x - 6 + 48.0 * k * j;
                c.drawOval(l, N, l + 10.0 * k, N + 10.0 * k, fillPaint());
            }
        } else if (r.value >= 0) {
            const qint64 v = r.value;
            qreal shift = 5;
            qreal scale = 1.0;
            // Order matters here, as the last matching line wins. For a triplet of 4 ticks with
            // value 12 the shift goes from 5 to 3 and ends at 2, at half width. The shift has an
            // effect only on two-character numbers other than 23.
            if (len < 4 && v > 11) shift = 0, scale = 0.5;
            if (len < 2) shift = 0, scale = 0.5;
            if (len < 16 && v > 11 && n > 1) shift = 3, scale = 0.5;
            if (len < 8 && n > 1) shift = 3, scale = 0.5;
            if (len < 16 && n > 3) shift = 3, scale = 0.5;
            if (len < 8 && v > 11 && n > 1) shift = 2, scale = 0.5;
            if (v <= 11)
                text(str(kBunkaNumbers[std::size_t(v)]), x - 6.25 * k, T, 23 * k, 0, scale);
            else if (v == 23)
                text(str(kBunkaNumbers[23]), x - 6.25 * k, T, 23 * k, -5.0 * k, scale);
            else if (const auto* s = entry(kBunkaNumbers, v))
                text(str(*s), x - shift * k - 6.25 * k, T, 23 * k, -4.0 * k, scale);
            // With the setting on, brackets around the number replace the written mark for
            // technique 3, which is held back further down. Both places test the same flag, so the
            // slide shows exactly once.
            if (r.technique == 3 && suriBrackets) {
                if (scale == 0.5)
                    text(QStringLiteral("(   )"), page ? x - 18 - 18.75 : x - 3 - 6.25, T, 25 * k,
                         0, scale);
                else
                    text(QStringLiteral("(  )"), x - 8.0 * k - 6.25 * k, T, 25 * k, 0, scale);
            }
            for (qint64 j = 1; j <= dashes; ++j)
                text(QStringLiteral("―"), x - 5.0 * k + 48.0 * k * j - 6.25 * k, T, 25 * k);
            auto dot = [&](qreal left) {
                c.drawOval(left, N, left + 3.0 * k, N + 3.0 * k, fillPaint());
            };
            const qint64 dots = kit::cipherLengthDots(len);
            if (dots >= 1) dot(x + 18.0 * k - 6.25 * k);
            if (dots >= 2) dot(x + 26.0 * k - 6.25 * k);
            // A length of 28 has the same two dashes as 24; this dot behind the second dash tells
            // them apart.
            if (len == 28) {
                if (page) {
                    styledText(QStringLiteral("・"), c, QPointF(x + 360 - 18.75, T - m), 10,
                               colour);
                    dot(x + 396 - 18.75);
                } else {
                    dot(x + 132 - 6.25);
                }
            }
            if (r.fingering >= 1 && r.fingering <= 5)
                text(str(kFingers[std::size_t(r.fingering - 1)]), x - 7.5 * k, N - 22.5 * k,
                     15 * k);
            if (const auto* mark = entry(kBunkaTechniques, r.technique - 1)) {
                const bool suri = r.technique == 3;
                if (!(suri && suriBrackets)) {
                    // The page uses its own offset for the wide mark, as three times the strip's
                    // -12.5 would be -37.5 and set it too far left.
                    const qreal dx = (r.technique == 4 && page) ? -27.5 : mark->dx * k;
                    text(str(mark->text), x + dx, N + mark->dy * k, 15 * k);
                }
            }
        }
        // Underlines, centred on the piece's slot.
        const qreal cx = x - d / 2.0;
        // One line up to 7 ticks, two up to 3 and three for a single tick, each of the first two 4
        // * c2 * k px wide. When the division above rounds down to 0, as for three pieces in 1
        // tick, nothing is drawn.
        if (c2 > 0 && c2 <= 7) {
            const qreal half = 2.0 * c2 * k;
            c.drawLine(cx - half, N + 17.0 * k, cx + half, N + 17.0 * k, line);
            if (c2 <= 3) c.drawLine(cx - half, N + 20.0 * k, cx + half, N + 20.0 * k, line);
            if (c2 == 1) c.drawLine(cx - 2.0 * k, N + 23.0 * k, cx + 2.0 * k, N + 23.0 * k, line);
        }
    }

    if (n >= 2 && bracket && any) {
        // The ends lie 4 px outside the places of the first and last piece, and the bar leaves 6k
        // on both sides of its middle for the number. The height follows the highest string used,
        // so the bracket clears all the numbers.
        const qreal left = x0 + qreal(unit * F / (n + 1)) - 4;
        const qreal right = x0 + qreal(unit * F * n / (n + 1)) + 4;
        const qreal mid = (left + right) / 2;
        const qreal e0 = M + highestOffset;
        c.drawLine(left, e0 - 22.0 * k, left, e0 - 26.0 * k, line);
        c.drawLine(right, e0 - 22.0 * k, right, e0 - 26.0 * k, line);
        c.drawLine(left, e0 - 26.0 * k, mid - 6.0 * k, e0 - 26.0 * k, line);
        c.drawLine(right, e0 - 26.0 * k, mid + 6.0 * k, e0 - 26.0 * k, line);
        if (page)
            styledText(QString::number(n), c, QPointF(mid - 12, e0 - 114 - m), 48);
        else
            styledText(QString::number(n), c, QPointF(mid - 3, e0 - 36 - m), 12);
    }
}

// ---------------------------------------------------------------------------
// Katei strip: brush-font labels in a band of 8-tick beat boxes.

void MelokuPainterShamisen::drawKateiNote(kit::Canvas& c, const MelokuScore& e, qreal mid,
                                          bool lyricsPitch, KateiState& state) const {
    const MelokuData& data = repository->getData();
    const qreal half = size.height() / 2.0;
    const qint64 p = e.position;
    const qint64 len = e.length;
    const qint64 n = e.count;
    // Several note events at one tick stack upwards, 30 px each.
    qreal d = lyricsPitch ? -30 : 0;
    // The stack grows by 30 for each further event at the same tick, so three events stand 0, 30
    // and 60 px up. The first event at another tick sets it back to 0.
    if (state.hasEvent && state.eventPosition == p) {
        state.stack += 30;
        d -= state.stack;
    } else {
        state.stack = 0;
    }
    const qreal m = mid + d;
    // The tick is recorded before leaving, so that a following event at the same tick still counts
    // this one and moves up.
    if (n < 1) {  // a count of 0 has no pieces to spread over
        state.hasEvent = true;
        state.eventPosition = p;
        return;
    }
    const bool onBeat = p % 8 == 0;
    const qreal cq = shamisen::kateiSqueeze(len, n);
    const kit::Paint line = linePaint();
    auto cursive = [&](const QString& s, qreal left, qreal top, int font, qreal spacing,
                       qreal scale) {
        styledCursive(s, c, QPointF(left, top - half), font, spacing, scale);
    };
    auto triangle = [&](qreal apexX, qreal top, qreal left, qreal right, qreal bottom) {
        QPainterPath t;
        t.moveTo(apexX, top);
        t.lineTo(right, bottom);
        t.lineTo(left, bottom);
        t.closeSubpath();
        c.drawPath(t, line);
    };
    // Lyrics-pitch parts show length by a line after the note, drawn below, so they get no hold
    // marks.
    const QList<beatbox::HoldMark> holds =
        lyricsPitch ? QList<beatbox::HoldMark>() : beatbox::holdMarks(len, n, onBeat);

    const qint64 pieces = qMin<qint64>(n, e.shamisenList.size());
    for (qint64 i = 0; i < pieces; ++i) {
        const MelokuShamisen& r = e.shamisenList.at(i);
        // Pieces start at equal parts of the length, the first on the event's own tick: a triplet
        // over 8 ticks at 6 px stands at 0, 16 and 32 px. Bunka divides by n + 1 instead and
        // centres its pieces.
        const qreal x0 = kPx * p + kPx * i * len / n;
        const qint64 v = r.value;
        if (v == -1) {
            const qreal q = x0 + 3.75;
            // The shape tells where a rest begins: a circle on an 8-tick beat, a triangle off it.
            // Rests of 7 ticks or less are triangles in either case, narrowed to fit.
            if (len > 7 && onBeat)
                c.drawOval(q, m + 4, q + 15, m + 19, line);
            else if (len > 7)
                triangle(q + 7.5, m + 4, q, q + 15, m + 19);
            else  // the Katei strip narrows a short rest by the squeeze
                triangle(q + 7.5 * cq, m + 4, q, q + 15 * cq, m + 19);
            for (const beatbox::HoldMark& h : holds) {
                const qreal x = q + kPx * h.offset;
                if (h.half)
                    triangle(x + 7.5, m + 4, x, x + 15, m + 19);
                else
                    c.drawOval(x, m + 4, x + 15, m + 19, line);
            }
        } else {
            // Whether a note is spelled out, shortened to its technique mark or drawn as a slide
            // depends on the pieces before it, held in state.run. The choice must be made before
            // this piece is added to the run at the end of the loop.
            const shamisen::KateiGlyph glyph = shamisen::kateiGlyph(state.run, r);
            if (glyph == shamisen::KateiGlyph::SlideDown ||
                glyph == shamisen::KateiGlyph::SlideUp) {
                const MelokuImage& img = glyph == shamisen::KateiGlyph::SlideDown
                                             ? data.imageShamisenKateiSurisage
                                             : data.imageShamisenKateiSuriage;
                // Without a loaded picture the slide is left blank; the finger mark and hold marks
                // below are still drawn.
                if (img && !img->isNull())
                    c.drawImageRect(
                        img, QRectF(img->rect()),
                        QRectF(QPointF(x0 + 2, m + 2), QPointF(x0 + 2 + 18 * cq, m + 20)));
            } else if (glyph == shamisen::KateiGlyph::Repeated) {
                cursive(shamisen::kateiTechniqueMark(r.technique), x0 + 2, m - 5, 20, 0, cq);
            } else {
                const bool low = r.stringNo == 1;
                const qreal left = low ? x0 + 2 : x0 + 4;
                const qreal top = low ? m - 4 : m - 5;
                const int font = low ? 18 : 20;
                cursive(Def::scaleNameShamisenKatei(v, r.stringNo), left, top, font, -4, cq);
                const qint64 w = shamisen::kateiPosition(v);
                if (shamisen::kateiSharp(w))
                    cursive(QStringLiteral("#"), left - 5 * cq, top - 3, font, 0, cq);
                const int dots = shamisen::kateiOctaveDots(w);
                if (dots >= 1)
                    c.drawOval(x0 + 20 * cq, m + 8, x0 + 20 * cq + 4, m + 12, fillPaint());
                if (dots >= 2)
                    c.drawOval(x0 + 15 * cq, m + 8, x0 + 15 * cq + 4, m + 12, fillPaint());
                cursive(shamisen::kateiTechniqueMark(r.technique), x0 + 5 * cq, m + 15, 15, 0, cq);
            }
            cursive(shamisen::kateiFingerMark(r.fingering), x0 + 5 * cq, m - 20, 15, 0, cq);
            for (const beatbox::HoldMark& h : holds) {
                const qreal x = x0 + 5 + kPx * h.offset;
                if (h.half) {
                    triangle(x + 7.5 * cq, m + 2.5, x, x + 15 * cq, m + 17.5);
                    c.drawOval(x + 30.0 / 7, m + 10, x + 30.0 / 7 + 6, m + 16, fillPaint());
                } else {
                    // Holds of a note carry a filled dot inside the outline, which sets them apart
                    // from the open circles and triangles of a held rest.
                    c.drawOval(x, m + 2.5, x + 15, m + 17.5, line);
                    c.drawOval(x + 3.75, m + 6.25, x + 11.25, m + 13.75, fillPaint());
                }
            }
        }
        if (lyricsPitch) {
            const qint64 b = n == 1 ? len : len / (n - 1);
            // At 6 px per tick a length of 4 would end at 23 px, left of the line's start at 24,
            // so the line begins to show from 5 ticks up. A length of 8 runs from 24 to 47.
            if (b > 4) {
                const qreal y = m + (v == -1 ? 19 : 15);
                c.drawLine(x0 + 24, y, x0 + kPx * b - 1, y, line);
            }
        }
        // Rests go into the run as well, so no branch of the loop may skip this step.
        state.run.took(r);
    }
    if (n >= 2) {
        // The bracket runs from 1/(n + 1) to n/(n + 1) of the length, widened by 4 px at both
        // ends: for a triplet over 8 ticks at 6 px that is 8 to 40 px from the start.
        const qreal a = kPx * p + qreal((Def::pxPerTick * len) / (n + 1)) - 4;
        const qreal b = kPx * p + qreal((Def::pxPerTick * len * n) / (n + 1)) + 4;
        const qreal z = lyricsPitch ? 15 : 0;
        const qreal y1 = m - 20 + z;
        const qreal y2 = m - 24 + z;
        const qreal midX = (a + b) / 2;
        c.drawLine(a, y1, a, y2, line);
        c.drawLine(b, y1, b, y2, line);
        c.drawLine(a, y2, midX - 6, y2, line);
        c.drawLine(b, y2, midX + 6, y2, line);
        styledText(QString::number(n), c, QPointF(midX - 3, m - 32 - half), 12);
    }
    state.hasEvent = true;
    state.eventPosition = p;
}

// Kensei notes share one line and are moved by stack when they form a chord. Aoyanagi notes stand
// on their own string lines, so stack has no effect on them. The kensei flag does nothing but
// allow the string numeral under the digit.
void MelokuPainterShamisen::drawKenseiNote(kit::Canvas& c, const MelokuScore& e, qreal x0,
                                           qreal mid, qreal stack, bool aoyanagi,
                                           bool kensei) const {
    const qreal m = size.height() / 2.0;
    const qint64 L = e.length;
    const qint64 n = e.count;
    if (n < 1) return;
    const MelokuData& data = repository->getData();
    const qint64 A = shamisen::spreadLength(L, n);
    const qint64 b = shamisen::pieceLength(L, n);
    const qint64 dashes = shamisen::kenseiDashes(L, n);
    auto text = [&](const QString& s, qreal left, qreal top, int font, qreal scale = 1) {
        styledText(s, c, QPointF(left, top - m), font, kBlack, 0, scale);
    };
    const qint64 pieces = qMin<qint64>(n, e.shamisenList.size());
    // Starts above what strings 1 to 3 can give (1, 0 and -1), so the first piece replaces it. The
    // bracket reads it only when there is at least one piece.
    qint64 highest = 2;  // smallest (2 - string) seen
    for (qint64 k = 0; k < pieces; ++k) {
        const MelokuShamisen& r = e.shamisenList.at(k);
        const qreal x = x0 + qreal(Def::pxPerTick * (k + 1) * A) / (n + 1);
        const qreal cl = aoyanagi ? 24.0 * (2 - r.stringNo) - 5 : stack;
        highest = qMin<qint64>(highest, 2 - r.stringNo);
        const qreal K = mid + cl;
        // A rest is the digit 0. It leaves the loop at once, so it gets no dashes, dots or
        // underlines.
        if (r.value == -1) {
            text(QStringLiteral("0"), x - 6.25, K - 12.5, 25);
            continue;
        }
        if (r.value < 0) continue;
        const qint64 p = shamisen::pitchSum(data, channel, e.position, r);
        // A negative pitch has no degree to write, so the piece is left out while its place in the
        // spacing stays.
        if (p < 0) continue;
        // Half width for notes that would run into their neighbours: a single tick, or 2 to 3
        // ticks with a value of 11 or more.
        const qreal s = (L <= 1 || ((L == 2 || L == 3) && r.value >= 11)) ? 0.5 : 1;
        const shamisen::Degree degree = shamisen::degreeOf(p);
        text(degree.digit, x - 6.25, K - 12.5, 25, s);
        if (degree.lowDot) text(QStringLiteral("・"), x - 11.25, K - 12.5, 25, s);
        if (degree.highDots >= 1) text(QStringLiteral("・"), x + 2.75, K - 12.5, 25, s);
        if (degree.highDots >= 2) text(QStringLiteral("・"), x + 8.75, K - 12.5, 25, s);
        for (qint64 j = 1; j <= dashes; ++j)
            text(QStringLiteral("―"), x - 11.25 + 48.0 * j, K - 12.5, 25);
        auto dot = [&](qreal left) { c.drawOval(left, K, left + 3, K + 3, fillPaint()); };
        if (kit::cipherLengthDots(L) >= 1) dot(x + 11.75);
        if (kit::cipherLengthDots(L) >= 2) dot(x + 19.75);
        if (L == 28) dot(x + 125.75);
        const int underlines = shamisen::kenseiUnderlines(b);
        // Underlines are 4 px per tick of the piece, so they stay shorter than its slot at 6 px
        // per tick and neighbouring lines don't join. The third has a fixed width of 4 px.
        if (underlines >= 1) c.drawLine(x - 2 * b, K + 17, x + 2 * b, K + 17, linePaint());
        if (underlines >= 2) c.drawLine(x - 2 * b, K + 20, x + 2 * b, K + 20, linePaint());
        if (underlines >= 3) c.drawLine(x - 2, K + 23, x + 2, K + 23, linePaint());
        const QString numeral =
            kensei && r.stringShow == 1 ? shamisen::kenseiStringNumeral(r.stringNo) : QString();
        // The numeral is empty for Aoyanagi and for notes that don't show their string, and empty
        // text draws nothing. When it is present, the finger mark moves 8 px right to make room.
        text(numeral, x - 5.75, K + 12.5, 15);
        text(shamisen::kenseiFingerMark(r.fingering), numeral.isEmpty() ? x - 6 : x + 2, K + 24,
             12);
        text(shamisen::kenseiTechniqueMark(r.technique), x - 8.75, K - 24.5, 15);
        text(degree.sign, degree.flat ? x - 13.75 : x - 10.75, K - 16.5, 15);
    }
    if (n > 1 && pieces > 0) {
        const qreal xf = x0 + qreal((Def::pxPerTick * L) / (n + 1));
        const qreal xl = x0 + qreal((Def::pxPerTick * n * L) / (n + 1));
        // Aoyanagi's bracket rises to the highest string its pieces use; Kensei's follows the
        // chord level, so stacked tuplets keep their brackets apart.
        const qreal level = mid + (aoyanagi ? 24.0 * highest : stack);
        const qreal D = xf - 4;
        const qreal F = xl + 4;
        const qreal middle = (D + F) / 2;
        const qreal T = level - 26;
        c.drawLine(D, level - 22, D, T, linePaint());
        c.drawLine(F, level - 22, F, T, linePaint());
        c.drawLine(D, T, middle - 6, T, linePaint());
        c.drawLine(F, T, middle + 6, T, linePaint());
        text(QString::number(n), middle - 3, level - 36, 12);
    }
}

// ---------------------------------------------------------------------------
// Bunka pages: the strip's tablature three times as large, in rows.

void MelokuPainterShamisen::drawBunkaLine(kit::Canvas& line) const {
    const MelokuData& data = repository->getData();
    const qreal m = size.height() / 2.0;
    const qreal px = lineGeometry().pxPerTick;
    const kit::Paint stroke = kit::Paint::stroke(2, kBlack);
    // The 72 px are three times the strip's 24, so bars end on the outer string lines.
    for (const qint64 t : bars_) line.drawLine(px * t, m + 72, px * t, m - 72, stroke);
    // The string lines stop where the printed music ends, and a row without bars gets none.
    if (!bars_.isEmpty())
        for (const qreal y : {m - 72, m, m + 72}) line.drawLine(0, y, px * printedEnd(), y, stroke);
    for (const auto& r : data.repeatList) {
        if (!r) continue;
        drawRepeatMarks(line, *r, px, m, 72, 3);
        // The setting governs the written count alone; the repeat signs are printed either way.
        // Position and size are three times those of the strip, -60 and 12.
        if (data.setting.printRepeat)
            styledText(kit::repeatCountText(r->count), line, QPointF(px * r->position, -180), 36);
    }
}
