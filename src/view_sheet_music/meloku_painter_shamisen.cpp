#include "view_sheet_music/meloku_painter_shamisen.h"

#include <QHash>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <optional>

#include "model/def/def_canvas.h"
#include "model/def/def_instrument.h"
#include "model/def/def_labels.h"
#include "model/def/def_pitch.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/beat_box_marks.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/row_carry.h"
#include "view_sheet_music/kit/tuplet_fit.h"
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
    const qreal x0 = pxPerTick * r.position;
    const qreal x1 = pxPerTick * (r.position + r.length);
    c.drawLine(x0 + 6 * k, m - half, x0 + 6 * k, m + half, thin);
    c.drawRect(x0, m - half, x0 + 3 * k, m + half, fillPaint());
    c.drawOval(x0 + 10 * k, m - 5 * k, x0 + 12 * k, m - 3 * k, fillPaint());
    c.drawOval(x0 + 10 * k, m + 3 * k, x0 + 12 * k, m + 5 * k, fillPaint());
    c.drawLine(x1 - 6 * k, m - half, x1 - 6 * k, m + half, thin);
    c.drawRect(x1 - 3 * k, m - half, x1, m + half, fillPaint());
    c.drawOval(x1 - 10 * k, m - 5 * k, x1 - 8 * k, m - 3 * k, fillPaint());
    c.drawOval(x1 - 10 * k, m + 3 * k, x1 - 8 * k, m + 5 * k, fillPaint());
}

// The Bunka tablature in each mode: the pages draw the strip's glyphs k
// times as large with 2-px lines, but for the few marks they place apart.
struct BunkaRow {
    int scale;
    qreal stroke;
    qreal suriShift;    // a squeezed suri bracket moves this far back
    qreal kokiDx;       // "コキ" from the note's x
    bool dot28Mark;     // a 28-tick note's third dot has a "・" before it
    qreal countAlong;   // the tuplet's count from the bracket's middle
    qreal countAcross;  // and from its line
    int countFont;
};
constexpr BunkaRow kBunkaStrip{1, 1, 3, -12.5, false, -3, -36, 12};
constexpr BunkaRow kBunkaPage{3, 2, 18, -27.5, true, -12, -114, 48};
// A page tuplet's pieces keep this much paper between them and after the
// note's start, and are never set smaller than half the size they are drawn at.
constexpr qreal kBunkaTupletPaper = 8;
constexpr qreal kBunkaTupletLeast = 0.5;
// A page's strings stand this far apart; a tuplet bracket's hooks reach
// this near a string's line above it. Pieces folded about a string's line
// leave it this much paper and keep this far short of the next line.
constexpr qreal kBunkaStringStep = 72;
constexpr qreal kBunkaHooks = 66;
constexpr qreal kBunkaLinePaper = 12;
constexpr qreal kBunkaLaneOffLine = 4;

const kit::NotationStyle& kBunkaStyle = notations::style(notations::ShamisenBunka);
const kit::NotationStyle& kKateiStyle = notations::style(notations::ShamisenKatei);
const kit::NotationStyle& kKenseiStyle = notations::style(notations::ShamisenKensei);
const kit::NotationStyle& kAoyanagiStyle = notations::style(notations::ShamisenAoyanagi);

// The style row of a notation: Bunka prints rows, the others columns.
const kit::NotationStyle& rowOf(MelokuPainterShamisen::Style notation, bool aoyanagi) {
    using S = MelokuPainterShamisen;
    return notation == S::Bunka   ? kBunkaStyle
           : notation == S::Katei ? kKateiStyle
           : aoyanagi             ? kAoyanagiStyle
                                  : kKenseiStyle;
}

bool ownEvent(const MelokuScore& e, int channel, qint64 kind) {
    return e.kind == kind && e.ch == channel;
}

// Among simultaneous tuplets only those starting on the highest string carry
// the bracket: the highest first string of the part's tuplets at each tick,
// from list entries [first, end) (the whole list by default).
QHash<qint64, qint64> highestTupletStrings(const MelokuData& data, int channel, qsizetype first = 0,
                                           qsizetype end = -1) {
    QHash<qint64, qint64> highest;
    const qsizetype stop = end < 0 ? data.scoreList.size() : qMin(end, data.scoreList.size());
    for (qsizetype i = qMax<qsizetype>(0, first); i < stop; ++i) {
        const auto& e = data.scoreList.at(i);
        if (!e || !ownEvent(*e, channel, MelokuScore::kindNote) || e->count < 2) continue;
        if (e->shamisenList.isEmpty()) continue;
        const qint64 s = e->shamisenList.first().stringNo;
        auto it = highest.find(e->position);
        if (it == highest.end())
            highest.insert(e->position, s);
        else if (s > *it)
            *it = s;
    }
    return highest;
}

// A Bunka piece being drawn: its x, its number line N, the top T of its
// number, and its colour.
struct BunkaPiece {
    qreal x;
    qreal N;
    qreal T;
    QColor colour;
};

// How a Bunka number is drawn: moved back by `shift` (times the scale of
// the mode) and narrowed by `scale`, both for short notes and tuplets.
struct BunkaNumberLook {
    qreal shift = 5;
    qreal scale = 1.0;
};
BunkaNumberLook bunkaNumberLook(qint64 len, qint64 n, qint64 v) {
    BunkaNumberLook look;
    qreal& shift = look.shift;
    qreal& scale = look.scale;
    if (len < 4 && v > 11) shift = 0, scale = 0.5;
    if (len < 2) shift = 0, scale = 0.5;
    if (len < 16 && v > 11 && n > 1) shift = 3, scale = 0.5;
    if (len < 8 && n > 1) shift = 3, scale = 0.5;
    if (len < 16 && n > 3) shift = 3, scale = 0.5;
    if (len < 8 && v > 11 && n > 1) shift = 2, scale = 0.5;
    return look;
}

// One Bunka note or rest event being drawn: where it stands, its measures,
// and the steps that draw a piece's glyphs and marks and the bracket.
class BunkaNote {
  public:
    // `page`: three times as large on a page row whose top is the anchor,
    // the tablature's middle line `middle` below it.
    BunkaNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor, bool page, qreal middle,
              bool suriBrackets, const kit::AfterMarkPlace& after)
        : c_(c),
          on_(&c),
          e_(e),
          row_(page ? kBunkaPage : kBunkaStrip),
          k_(row_.scale),
          x0_(anchor.x()),
          M_(page ? anchor.y() + middle : anchor.y()),
          line_(kit::Paint::stroke(row_.stroke, kBlack)),
          F_(shamisen::spreadLength(e.length, e.count)),
          d_((e.length <= 4 && e.count >= 2) ? qint64(Def::pxPerTick) * k_ : 0),
          unit_(qint64(Def::pxPerTick) * k_),
          suriBrackets_(suriBrackets),
          after_(after) {}

    // Piece i on its string, its glyphs on `on` (the note's canvas, or one
    // of the piece's own that a page tuplet sets apart); the marks after
    // the note go where `after` puts them. Gives the piece's place (its x
    // and its number line).
    QPointF piece(qint64 i, const MelokuShamisen& r, kit::Canvas& on) const;
    // A piece's offset across from the middle line.
    qint64 offsetOf(const MelokuShamisen& r) const { return 24 * k_ * (2 - r.stringNo); }
    // The line of string `stringNo` across the row.
    qreal lineOf(qint64 stringNo) const { return M_ + 24.0 * k_ * qreal(2 - stringNo); }
    // The tuplet's bracket over the pieces, `highestOffset` the offset of
    // the highest, and its count: over the pieces as `set` set them on a
    // page, lifted clear of them where they reach up to its hooks.
    void bracket(qint64 highestOffset, const kit::TupletSet& set = {}) const;

  private:
    // A plain text of the piece at (left, top) on the note's canvas.
    void text(const BunkaPiece& p, const QString& s, qreal left, qreal top, int font,
              qreal spacing = 0, qreal scale = 1) const {
        kit::drawSqueezed(*on_, s, {kit::FontRegistry::murecho, font, spacing, p.colour},
                          QPointF(left, top), scale);
    }
    // A mark after the note over [left, left + width) along the row: the
    // canvas it goes on (none: left out) and the shift that puts it there.
    kit::Canvas* placed(qreal left, qreal width, QPointF& shift) const {
        shift = QPointF();
        return after_ ? after_(left, left + width, shift) : &c_;
    }
    // A rest's circles, the further ones placed as marks after the note.
    void restCircles(const BunkaPiece& p) const;
    // The stopping position's number and a suri's bracket around it.
    void number(const BunkaPiece& p, const MelokuShamisen& r) const;
    // The dashes of a held note and its length dots.
    void lengthMarks(const BunkaPiece& p) const;
    // The finger mark above the number and the technique mark below it.
    void fingerAndTechnique(const BunkaPiece& p, const MelokuShamisen& r) const;
    // The underlines of a short piece, centred on its slot.
    void underlines(const BunkaPiece& p) const;

    kit::Canvas& c_;
    mutable kit::Canvas* on_;  // where the piece being drawn lays its glyphs
    const MelokuScore& e_;
    const BunkaRow& row_;
    int k_;
    qreal x0_;
    qreal M_;  // the tablature's middle line
    kit::Paint line_;
    qint64 F_;     // the stretch the pieces spread over
    qint64 d_;     // a short tuplet's pieces move this far right
    qint64 unit_;  // px per tick
    bool suriBrackets_;
    const kit::AfterMarkPlace& after_;
};

QPointF BunkaNote::piece(qint64 i, const MelokuShamisen& r, kit::Canvas& on) const {
    on_ = &on;
    const int k = k_;
    const qreal x = x0_ + qreal((i + 1) * unit_ * F_ / (e_.count + 1) + d_ / 2);
    const qreal N = M_ + 24.0 * k * (2 - r.stringNo) - 5.0 * k;
    const BunkaPiece p{x, N, N - 12.5 * k, r.plectrum == 1 ? kBackStroke : kBlack};
    if (r.value == -1) {
        restCircles(p);
    } else if (r.value >= 0) {
        number(p, r);
        lengthMarks(p);
        fingerAndTechnique(p, r);
    }
    underlines(p);
    on_ = &c_;
    return QPointF(x, N);
}

void BunkaNote::restCircles(const BunkaPiece& p) const {
    const qint64 len = e_.length;
    const qint64 circles = len < 16 ? 1 : len < 24 ? 2 : len < 32 ? 3 : (len - 32) / 8 + 4;
    for (qint64 j = 0; j < circles; ++j) {
        const qreal l = p.x - 6 + 48.0 * k_ * j;
        QPointF shift;
        kit::Canvas* to = j == 0 ? on_ : placed(l, 10.0 * k_, shift);
        if (to)
            to->drawOval(l + shift.x(), p.N + shift.y(), l + 10.0 * k_ + shift.x(),
                         p.N + 10.0 * k_ + shift.y(), fillPaint());
    }
}

void BunkaNote::number(const BunkaPiece& p, const MelokuShamisen& r) const {
    const int k = k_;
    const qint64 v = r.value;
    const qreal x = p.x;
    const BunkaNumberLook look = bunkaNumberLook(e_.length, e_.count, v);
    // A page's tuplet piece is drawn at full size: setting the pieces apart
    // scales them to their room, and halving them first as well would leave
    // a 5-tuplet at a quarter of the size.
    const qreal scale = on_ != &c_ ? 1.0 : look.scale;
    if (v <= 11)
        text(p, str(kBunkaNumbers[std::size_t(v)]), x - 6.25 * k, p.T, 23 * k, 0, scale);
    else if (v == 23)
        text(p, str(kBunkaNumbers[23]), x - 6.25 * k, p.T, 23 * k, -5.0 * k, scale);
    else if (const auto* s = entry(kBunkaNumbers, v))
        text(p, str(*s), x - look.shift * k - 6.25 * k, p.T, 23 * k, -4.0 * k, scale);
    if (r.technique != 3 || !suriBrackets_) return;
    if (scale == 0.5)
        text(p, QStringLiteral("(   )"), x - row_.suriShift - 6.25 * k, p.T, 25 * k, 0, scale);
    else
        text(p, QStringLiteral("(  )"), x - 8.0 * k - 6.25 * k, p.T, 25 * k, 0, scale);
}

void BunkaNote::lengthMarks(const BunkaPiece& p) const {
    const int k = k_;
    const qint64 len = e_.length;
    const qreal x = p.x;
    const qint64 dashes = shamisen::kenseiDashes(len, e_.count);
    for (qint64 j = 1; j <= dashes; ++j) {
        const qreal left = x - 5.0 * k + 48.0 * k * j - 6.25 * k;
        QPointF shift;
        if (kit::Canvas* to = placed(left, 25.0 * k, shift))
            kit::drawSqueezed(*to, QStringLiteral("―"),
                              {kit::FontRegistry::murecho, 25 * k, 0, p.colour},
                              QPointF(left, p.T) + shift);
    }
    auto dotOn = [&](kit::Canvas& on, qreal left, qreal down) {
        on.drawOval(left, p.N + down, left + 3.0 * k, p.N + down + 3.0 * k, fillPaint());
    };
    const qint64 dots = kit::cipherLengthDots(len);
    if (dots >= 1) dotOn(*on_, x + 18.0 * k - 6.25 * k, 0);
    if (dots >= 2) dotOn(*on_, x + 26.0 * k - 6.25 * k, 0);
    if (len != 28) return;
    // The dot after the dashes stands with them.
    const qreal left = x + 132.0 * k - 6.25 * k;
    QPointF shift;
    if (kit::Canvas* to = placed(left, 3.0 * k, shift)) {
        if (row_.dot28Mark)
            kit::drawSqueezed(*to, QStringLiteral("・"),
                              {kit::FontRegistry::murecho, 10, 0, p.colour},
                              QPointF(x + 120.0 * k - 6.25 * k, p.T) + shift);
        dotOn(*to, left + shift.x(), shift.y());
    }
}

void BunkaNote::fingerAndTechnique(const BunkaPiece& p, const MelokuShamisen& r) const {
    const int k = k_;
    if (r.fingering >= 1 && r.fingering <= 5)
        text(p, str(kFingers[std::size_t(r.fingering - 1)]), p.x - 7.5 * k, p.N - 22.5 * k, 15 * k);
    const auto* mark = entry(kBunkaTechniques, r.technique - 1);
    // A suri in brackets has no mark.
    if (!mark || (r.technique == 3 && suriBrackets_)) return;
    const qreal dx = r.technique == 4 ? row_.kokiDx : mark->dx * k;
    text(p, str(mark->text), p.x + dx, p.N + mark->dy * k, 15 * k);
}

void BunkaNote::underlines(const BunkaPiece& p) const {
    const int k = k_;
    const qint64 c2 = shamisen::pieceLength(e_.length, e_.count);
    const qreal cx = p.x - d_ / 2.0;
    const qreal N = p.N;
    if (c2 <= 0 || c2 > 7) return;
    const qreal half = 2.0 * c2 * k;
    on_->drawLine(cx - half, N + 17.0 * k, cx + half, N + 17.0 * k, line_);
    if (c2 <= 3) on_->drawLine(cx - half, N + 20.0 * k, cx + half, N + 20.0 * k, line_);
    if (c2 == 1) on_->drawLine(cx - 2.0 * k, N + 23.0 * k, cx + 2.0 * k, N + 23.0 * k, line_);
}

void BunkaNote::bracket(qint64 highestOffset, const kit::TupletSet& set) const {
    const int k = k_;
    const qint64 n = e_.count;
    const bool fitted = set.ink.from <= set.ink.to;
    const qreal left =
        fitted ? set.ink.from - kit::kBracketBeyondInk : x0_ + qreal(unit_ * F_ / (n + 1)) - 4;
    const qreal right =
        fitted ? set.ink.to + kit::kBracketBeyondInk : x0_ + qreal(unit_ * F_ * n / (n + 1)) + 4;
    const qreal mid = (left + right) / 2;
    qreal e0 = M_ + highestOffset;
    if (set.across.from <= set.across.to)
        e0 = qMin(e0, set.across.from - kit::kBracketBeyondInk + 22.0 * k);
    c_.drawLine(left, e0 - 22.0 * k, left, e0 - 26.0 * k, line_);
    c_.drawLine(right, e0 - 22.0 * k, right, e0 - 26.0 * k, line_);
    c_.drawLine(left, e0 - 26.0 * k, mid - 6.0 * k, e0 - 26.0 * k, line_);
    c_.drawLine(right, e0 - 26.0 * k, mid + 6.0 * k, e0 - 26.0 * k, line_);
    kit::drawSqueezed(c_, QString::number(n), {kit::FontRegistry::murecho, row_.countFont},
                      QPointF(mid + row_.countAlong, e0 + row_.countAcross));
}

}  // namespace

MelokuPainterShamisen::MelokuPainterShamisen(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, kBunkaStyle) {}

MelokuPainterShamisen::Style MelokuPainterShamisen::style() const {
    if (!repository) return Bunka;
    const auto& parts = repository->getData().chList;
    const auto* part = kit::at(parts, channel);
    const qint64 s = part && *part ? (*part)->style : 0;
    return s == 0 ? Bunka : s == 1 ? Katei : KenseiAoyanagi;
}

qint64 MelokuPainterShamisen::rawStyle() const {
    if (!repository) return qint64(KenseiAoyanagi);
    const auto* part = kit::at(repository->getData().chList, channel);
    return part && *part ? (*part)->style : qint64(KenseiAoyanagi);
}

bool MelokuPainterShamisen::lyricsPitch() const {
    if (!repository) return false;
    const auto* part = kit::at(repository->getData().chList, channel);
    return part && *part && Def::isKind((*part)->inst, Def::InstKind::LyricsPitch);
}

void MelokuPainterShamisen::create(QSize size, bool printMode, const QList<int>& channels,
                                   int channel) {
    // Every create reads the part's notation afresh, so a style switched on
    // the part shows at the next draw; everything drawn until then keeps it.
    this->channel = channel;
    styleNumber_ = rawStyle();
    notation_ = style();
    setStyle(rowOf(notation_, aoyanagi()));
    MelokuPainterBase::create(size, printMode, channels, channel);
}

// ---------------------------------------------------------------------------
// Bunka strip: a three-line tablature, string 3 on top.

// The strips of the three notations run on the shared pipeline: a style row
// each, the grid and repeat signs as furniture, the notes through the hook.
void MelokuPainterShamisen::drawStripFurniture(kit::Canvas& c, const kit::TimeGrid& grid,
                                               FurnitureParts parts) {
    MelokuPainterBase::drawStripFurniture(c, grid, parts);
    const qreal m = size.height() / 2.0;
    const qint64 end = grid.end();
    const Style notation = notation_;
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
        const bool aoyanagi = this->aoyanagi();
        const qreal barHalf = aoyanagi ? 24 : 20;
        if (parts.ticks)
            for (const qint64 t : grid.barStarts())
                c.drawLine(kPx * t, m - barHalf, kPx * t, m + barHalf, linePaint());
        if (aoyanagi && parts.spans)
            for (const qreal y : {m - 24, m, m + 24}) c.drawLine(0, y, kPx * end, y, linePaint());
    }
    if (!repository || !parts.spans) return;
    for (const auto& r : repository->getData().repeatList) {
        if (!r) continue;
        drawRepeatMarks(c, *r, Def::pxPerTick, m, repeatHalf);
        kit::drawSqueezed(c, kit::repeatCountText(r->count), {kit::FontRegistry::murecho, 12},
                          QPointF(kPx * r->position, m - 60));
    }
}

void MelokuPainterShamisen::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    bars_ = grid.barList();
    if (!repository) return;
    switch (notation_) {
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

void MelokuPainterShamisen::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning,
                                       QPointF anchor, const kit::NotationStyle::Texts& texts) {
    // The strip's name; the pages' are placed by the layout step (tuningText).
    textAt(canvas, Def::tuningNameShamisen(tuning.tuning, tuning.key), anchor, texts.tuning,
           texts.labelFont);
}

void MelokuPainterShamisen::beginEvents() {
    beginLineEvents(0, -1);
}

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
    if (printMode && notation_ == Katei) kateiRunStarts_ = kateiRunStarts();
}

void MelokuPainterShamisen::drawNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                     qreal unit) {
    Q_UNUSED(unit);
    const Style notation = notation_;
    if (notation == Bunka) {
        bool bracket = false;
        if (e.count >= 2 && !e.shamisenList.isEmpty())
            bracket = highestTupletString_.value(e.position) <= e.shamisenList.first().stringNo;
        if (!printMode) {
            drawBunkaNote(c, e, anchor, bracket);
            return;
        }
        // A held note's dashes and a long rest's circles stand by their
        // beats: on the part's next row where the note runs on there, never
        // past the closing line.
        const kit::RowCarry carry(*this, e.position, anchor.x(), lineGeometry().pxPerTick,
                                  printedBars(), printedEnd(), 3);
        // The note's own glyphs keep clear of a repeat's sign beside them.
        kit::Canvas group(c.size());
        drawBunkaNote(group, e, anchor, bracket, [&](qreal left, qreal right, QPointF& shift) {
            return carry.place(left, right, shift);
        });
        carry.drawClear(c, group.take());
        return;
    }
    if (notation == Katei) {
        if (kateiRunStarts_.contains(&e)) kateiState_.run.clear();
        drawKateiNote(c, e, anchor, lyricsPitch(), kateiState_);
        return;
    }
    // Chord notes (all but Aoyanagi's, which stand on their strings): the
    // strip lifts them, the pages set them right of the previous note event.
    const bool strings = aoyanagi();
    const bool chord = havePrevious_ && previousPosition_ == e.position;
    qreal level = 0;
    if (chord && !printMode) level = previousLevel_ - 28;
    if (chord && printMode && !strings) level = previousLevel_ + kenseiChordStep;
    havePrevious_ = true;
    previousPosition_ = e.position;
    previousLevel_ = level;
    const bool kensei = styleNumber_ == 2;
    drawKenseiNote(c, e, anchor, level, strings, kensei);
}

void MelokuPainterShamisen::drawTie(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                    qreal unit) {
    const Style notation = notation_;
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
            xs = X + aoyanagiStringGap * qreal(e.tieList.first().startString - 2) + 36;
            xe = X + aoyanagiStringGap * qreal(e.tieList.first().endString - 2) + 36;
        }
        QPainterPath tie(QPointF(xs, y0));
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
    const qint64 span = qint64(x1 - x0);
    QPainterPath path;
    if (notation == Bunka) {
        if (e.tieList.isEmpty()) return;
        const MelokuTie& tie = e.tieList.first();
        auto level = [m, k](qint64 s) { return m + k * (24.0 * qreal(3 - s) - 15); };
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

void MelokuPainterShamisen::drawBunkaNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor,
                                          bool bracket, const kit::AfterMarkPlace& after) const {
    if (e.count < 1) return;
    // A page row's anchor is its top; the tablature lies about its middle.
    const BunkaNote note(c, e, anchor, printMode, size.height() / 2.0,
                         repository->getData().setting.printShamisenSuri, after);
    // The bracket stands above the highest piece.
    qint64 highestOffset = 0;
    bool any = false;
    const qint64 pieces = qMin<qint64>(e.count, e.shamisenList.size());
    // On the page a tuplet's pieces would pile on one another in their
    // beat: each is drawn on its own, then they are set whole and apart.
    const bool setApart = printMode && e.count >= 2;
    QList<kit::TupletPiece> apart;
    for (qint64 i = 0; i < pieces; ++i) {
        const MelokuShamisen& r = e.shamisenList.at(i);
        const qint64 off = note.offsetOf(r);
        highestOffset = any ? qMin(highestOffset, off) : off;
        any = true;
        if (!setApart) {
            note.piece(i, r, c);
            continue;
        }
        kit::Canvas own(c.size());
        const QPointF at = note.piece(i, r, own);
        apart.append({own.take(), at.x(), at.y()});
    }
    kit::TupletSet set;
    if (setApart) {
        const QList<kit::TupletRoom> room = {
            {anchor.x() + kBunkaTupletPaper,
             anchor.x() + qreal(qint64(Def::pxPerTick) * kBunkaPage.scale * e.length)}};
        kit::TupletFit how;
        how.gap = kBunkaTupletPaper;
        how.least = kBunkaTupletLeast;
        std::optional<qint64> oneString;
        for (qint64 i = 0; i < pieces; ++i) {
            const qint64 s = e.shamisenList.at(i).stringNo;
            if (i == 0) oneString = s;
            if (oneString && *oneString != s) oneString.reset();
        }
        if (oneString) {
            // The pieces of a group on one string stand beside the string's
            // line, never on it: in a lane above it, or where the note's
            // stretch cannot hold them apart there at half size, folded into
            // lanes above and below it, the line in the paper between. The lanes keep below the
            // bracket's hooks and short of the next strings' lines.
            const qreal line = note.lineOf(*oneString);
            for (kit::TupletPiece& piece : apart) piece.across = line;
            how.pivotAcross = line;
            how.offLine = true;
            how.laneLine = line;
            how.lanePaper = kBunkaLinePaper;
            how.lanes = kit::TupletRoom{line - kBunkaHooks + kBunkaTupletPaper,
                                        line + kBunkaStringStep - kBunkaLaneOffLine};
            set = kit::setTupletPieces(c, apart, room, how, &room);
        } else {
            // Pieces on several strings stay each on its own line; only
            // those that would meet keep apart along the row.
            set = kit::setStaggeredTuplet(c, apart, room, how);
        }
    }
    if (e.count >= 2 && bracket && any) note.bracket(highestOffset, set);
}

// ---------------------------------------------------------------------------
// Bunka pages: the strip's tablature three times as large, in rows.

void MelokuPainterShamisen::drawBunkaLine(kit::Canvas& line) const {
    const MelokuData& data = repository->getData();
    const qreal m = size.height() / 2.0;
    const qreal px = lineGeometry().pxPerTick;
    const kit::Paint stroke = kit::Paint::stroke(2, kBlack);
    for (const qint64 t : bars_) line.drawLine(px * t, m + 72, px * t, m - 72, stroke);
    if (!bars_.isEmpty())
        for (const qreal y : {m - 72, m, m + 72}) line.drawLine(0, y, px * printedEnd(), y, stroke);
    for (const auto& r : data.repeatList) {
        if (!r) continue;
        drawRepeatMarks(line, *r, px, m, 72, 3);
        if (data.setting.printRepeat)
            kit::drawSqueezed(line, kit::repeatCountText(r->count),
                              {kit::FontRegistry::murecho, 36}, QPointF(px * r->position, m - 180));
    }
}
