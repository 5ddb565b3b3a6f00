#include "view_sheet_music/meloku_painter_sanshin.h"

#include <QPainterPath>
#include <array>
#include <cmath>
#include <optional>

#include "model/def/def_canvas.h"
#include "model/def/def_labels.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/notation_styles.h"

namespace {

const QColor kWhite(0xFFFFFFFFu);

// Where a position label's pieces go, relative to the note's anchor (the
// strip: x along the row from the piece's x, y from the middle line; a page:
// x from the column's centre, y along the column from the piece's y).
struct LabelPlace {
    QPointF first;  // first character of a two-character label
    QPointF second;
    int twoSize;
    QPointF withMark;  // a one-character label beside a small mark
    int withMarkSize;
    QPointF alone;  // a one-character label without a small mark
    int aloneSize;
    QPointF accidental;
    int accidentalSize;
    QPointF mark;
    int markSize;
    QRectF dot;  // left, top, right, bottom as a rectangle from its corners
};

// [0] full size, [1] reduced.
const std::array<LabelPlace, 2> kStripLabel{{
    {{15, -20},
     {15, -5},
     20,
     {13, -15},
     27,
     {10, -20},
     30,
     {35, -15},
     15,
     {7, -15},
     25,
     QRectF(QPointF(22, -10), QPointF(27, -5))},
    {{19, -15},
     {19, 0},
     14,
     {17, -10},
     19,
     {14, -13},
     21,
     {31, -12},
     11,
     {12, -10},
     18,
     QRectF(QPointF(22, -7), QPointF(26, -3))},
}};
const std::array<LabelPlace, 2> kPageLabel{{
    {{-28, 32},
     {-28, 76},
     56,
     {-28, 32},
     76,
     {-44, 24},
     84,
     {28, 32},
     44,
     {-48, 40},
     72,
     QRectF(QPointF(-12, 40), QPointF(8, 60))},
    {{-28, 36},
     {-28, 76},
     44,
     {-24, 44},
     56,
     {-32, 40},
     64,
     {16, 36},
     44,
     {-40, 48},
     56,
     QRectF(QPointF(-8, 48), QPointF(8, 64))},
}};

// The technique marks 1 to 4 ("打音" "、", "掛音" hook, "打抜音" tilted
// quadrilateral, "掻音" L), relative to the piece's anchor.
struct TechniqueMarks {
    QPointF comma;
    int commaSize;
    std::array<QPointF, 3> hook;
    std::array<QPointF, 4> quad;
    std::array<QPointF, 3> ell;
};
const TechniqueMarks kStripMarks{{25.5, -55},
                                 40,
                                 {{{30, -12}, {35, -12}, {35, -7}}},
                                 {{{30, -12}, {32, -14}, {38, -8}, {36, -6}}},
                                 {{{10, 9}, {10, 14}, {15, 14}}}};
const TechniqueMarks kPageMarks{{0, -117},
                                160,
                                {{{15, 48}, {35, 48}, {35, 68}}},
                                {{{24, 50}, {16, 58}, {40, 82}, {48, 74}}},
                                {{{-40, 114}, {-40, 134}, {-20, 134}}}};

const std::array<QString, 4> kFingers{QStringLiteral("１"), QStringLiteral("２"),
                                      QStringLiteral("３"), QStringLiteral("４")};
const std::array<QString, 3> kStrings{QStringLiteral("Ⅰ"), QStringLiteral("Ⅱ"),
                                      QStringLiteral("Ⅲ")};

// The chord group of the note event at `index`: up to three notes of the part
// at one tick form a group; the counters carry over from note to note.
MelokuPainterSanshin::Group nextGroup(MelokuPainterSanshin::Group g,
                                      const QList<MelokuScorePtr>& list, qsizetype index,
                                      qint64 channel) {
    if (g.k > 0) {
        ++g.c;
        if (g.c > g.k) g = {};
    }
    if (g.k == 0) {
        const qint64 pos = list.at(index)->position;
        int found = 0;
        for (qsizetype i = index + 1; i < list.size() && found < 2; ++i) {
            const MelokuScore* e = list.at(i).get();
            if (!e) continue;
            if (e->position > pos) break;
            if (e->kind == MelokuScore::kindNote && e->ch == channel && e->position == pos) ++found;
        }
        g = {found, 0};
    }
    return g;
}

constexpr qreal kPageMiddle = MelokuPainterSanshin::pageMiddle;

// The rules that close a beat's box are this thick from their tick on; a
// tuplet's pieces keep this much paper from them and from each other.
constexpr qreal kPageBoxRule = 6;
constexpr qreal kStripBoxRule = 1.5;
constexpr qreal kPagePiecePaper = 8;
constexpr qreal kStripPiecePaper = 2;

// A repeat's sign on the pages stands from here across the column.
constexpr qreal kRepeatLane = kPageMiddle + 60;

// The note lane's half width.
constexpr qreal kLaneHalf = 54;
// Texts keep this far inside the column's sides, further beside the page's
// frame (4 px wide about the side) along a page's leftmost column.
constexpr qreal kTextPaperFromSides = 1;
constexpr qreal kTextPaperFromFrame = 3;
// The lane lines' stroke.
constexpr qreal kLaneLine = 2;
// The middles of the lanes a comment or label may stand in, from the
// column's left side: the paper left of the note lane (beside the left
// column's last lyric line), the note lane, the lane of the first two
// lyric lines, the lane of the last.
constexpr qreal kGapLane = (kPageMiddle - kLaneHalf) / 2;
constexpr qreal kNoteLane = kPageMiddle;
constexpr qreal kLyricLane = kPageMiddle + (kLaneHalf + 135) / 2;
constexpr qreal kOuterLane =
    kPageMiddle + 135 + (MelokuPainterSanshin::columnWidth - kPageMiddle - 135) / 2;
// In the order each tries them: a label beside its bar at its size in the
// lyric lane where the lyrics leave room, else smaller beside the boxes; a
// comment beside the boxes, or in the box under its note.
constexpr std::array<qreal, 4> kLabelLanes{kLyricLane, kGapLane, kNoteLane, kOuterLane};
constexpr std::array<qreal, 4> kCommentLanes{kGapLane, kNoteLane, kLyricLane, kOuterLane};
// A tempo's "＝" is turned down the column, its em box far wider than its
// ink: beside the boxes of a page's leftmost column, along the page's
// frame, a tempo keeps its middle this much further from the frame.
constexpr qreal kTempoFromFrame = 7;
// A comment or label looks for a free place this far either way of its
// tick, in these steps, before it slides further along its lane.
constexpr qreal kNearReach = 8 * MelokuPainterSanshin::pagePxPerTick;
constexpr qreal kNearStep = MelokuPainterSanshin::pagePxPerTick / 2.0;

}  // namespace

MelokuPainterSanshin::MelokuPainterSanshin(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::Sanshin)) {}

void MelokuPainterSanshin::beginEvents() {
    groups_.clear();
    group_ = {};
    // The strip finds each note's group as its walk reaches it; a page walk
    // passes over events outside every line, so the pages find them first,
    // walking the part's notes in order.
    if (!printMode) return;
    Group group;
    const auto& list = repository->getData().scoreList;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MelokuScore* e = list.at(i).get();
        if (!e || e->ch != channel || e->kind != MelokuScore::kindNote) continue;
        group = nextGroup(group, list, i, channel);
        groups_.insert(e, group);
    }
}

void MelokuPainterSanshin::beginLineEvents(qsizetype first, qsizetype end) {
    Q_UNUSED(first);
    Q_UNUSED(end);
    group_ = {};
}

void MelokuPainterSanshin::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                    qreal unit) {
    if (!printMode) {
        const auto& list = repository->getData().scoreList;
        const qsizetype i = walkIndex();
        if (i < 0 || i >= list.size() || list.at(i).get() != &event) return;
        group_ = nextGroup(group_, list, i, channel);
        if (event.count >= 2) {
            QList<qint64> pieces;
            for (qint64 j = 0; j < event.count; ++j) pieces.append(j);
            drawTuplet(canvas, event, group_, anchor.x(), anchor.y(), false, pieces,
                       canvas.recording());
            return;
        }
        drawPieces(canvas, event, group_, anchor.x(), anchor.y(), false);
        return;
    }
    const Group group = groups_.value(&event);
    // Each piece stands at its own tick, in the column that holds it; what
    // a column's last beat sets past the column's end moves up to end with
    // the column, so it neither runs below the frame nor over the first note
    // of the part's next column.
    const qreal top = lineGeometry().lineTop;
    int line = -1;
    int page = 0;
    qint64 lineTick = 0;
    std::optional<kit::Canvas> drawn;
    // A tuplet's pieces in the line, and where the event starts along it.
    QList<qint64> pieces;
    qreal along = 0;
    const auto place = [&] {
        if (!drawn) return;
        if (!pieces.isEmpty())
            drawTuplet(*drawn, event, group, along, qreal(realPos(lineTick).y) + kPageMiddle, true,
                       pieces, pages.canvas(page).recording());
        pieces.clear();
        placeInLine(pages.canvas(page), drawn->take(), lineTick);
    };
    for (qint64 j = 0; j < event.count; ++j) {
        const qint64 tick = event.position + qint64(std::floor(pieceStep(event, j, 1)));
        const MelokuLinePoint p = realPos(tick);
        if (p.line < 0 || p.page < 0 || p.page >= pages.count()) continue;
        if (p.line != line) {
            place();
            line = p.line;
            page = p.page;
            lineTick = tick;
            drawn.emplace(canvas.size());
        }
        along = top + unit * qreal(event.position - lineStartTicks.at(p.line));
        if (event.count >= 2) {
            pieces.append(j);
            continue;
        }
        // A note's glyphs stand in the box of their beat at their size: a
        // note on a beat's last ticks whose glyphs would reach over the
        // rule closing the box stands against it instead, as near its tick
        // as its size allows.
        kit::Canvas own(canvas.size());
        drawPieces(own, event, group, along, qreal(p.y) + kPageMiddle, true, j);
        const kit::Recording piece = own.take();
        const qreal lift = liftIntoBox(piece, tick, p.line, qreal(p.y) + kPageMiddle);
        drawn->save();
        drawn->translate(0, -lift);
        drawn->drawRecording(piece);
        drawn->restore();
    }
    place();
}

qreal MelokuPainterSanshin::liftIntoBox(const kit::Recording& piece, qint64 tick, int line,
                                        qreal middle) const {
    // The glyphs in the note lane by their outlines (the marks beside the
    // lane and the open mark over the note's length stand where they are
    // drawn).
    QRectF glyphs;
    for (const kit::CanvasOp& op : piece.ops()) {
        if (op.kind != kit::CanvasOp::Kind::Text || op.text.trimmed().isEmpty()) continue;
        const QRectF box =
            op.transform.mapRect(kit::layout::outlineBounds(op.text, op.font, op.maxWidth)
                                     .translated(op.rect.topLeft()));
        if (box.center().x() < middle - kLaneHalf || box.center().x() > middle + kLaneHalf)
            continue;
        glyphs = glyphs.isNull() ? box : glyphs.united(box);
    }
    const QList<qint64>& starts = getLineStartTicks();
    if (glyphs.isEmpty() || line < 0 || line >= starts.size()) return 0;
    const kit::TimeGrid grid(repository->getData().beatList, printedEnd());
    qint64 from = starts.at(line);
    qint64 to = lineEndTick(line);
    for (const qint64 t : grid.beatStarts()) {
        if (t <= tick) from = qMax(from, t);
        if (t > tick) to = qMin(to, t);
    }
    const qreal top = lineGeometry().lineTop;
    const auto along = [&](qint64 t) { return top + pagePxPerTick * qreal(t - starts.at(line)); };
    const qreal over = glyphs.bottom() - (along(to) - kPagePiecePaper);
    if (over <= 0) return 0;
    const qreal room = glyphs.top() - (along(from) + kPageBoxRule + kPagePiecePaper);
    return qBound<qreal>(0, over, room);
}

qreal MelokuPainterSanshin::pieceStep(const MelokuScore& event, qint64 piece, qreal pxPerTick) {
    // Pieces share the note's length; a long single note draws as a short one.
    const qint64 drawn = (event.count == 1 && event.length > 15) ? 8 : event.length;
    return event.count > 0 ? qreal(piece) * pxPerTick * qreal(drawn) / qreal(event.count) : 0;
}

void MelokuPainterSanshin::drawTuplet(kit::Canvas& canvas, const MelokuScore& event, Group group,
                                      qreal along, qreal mid, bool page,
                                      const QList<qint64>& pieces,
                                      const kit::Recording& before) const {
    const qreal px = page ? pagePxPerTick : Def::pxPerTick;
    QList<kit::TupletPiece> drawn;
    for (const qint64 j : pieces) {
        kit::Canvas own(canvas.size());
        drawPieces(own, event, group, along, mid, page, j);
        drawn.append({own.take(), along + pieceStep(event, j, px), std::nullopt});
    }
    // The pieces stay inside the boxes of the beats the event spans.
    const qint64 end = event.position + event.length;
    const QList<qint64> beats = kit::TimeGrid(repository->getData().beatList, end + 1)
                                    .window(event.position, end + 1)
                                    .beatStarts();
    const QList<kit::TupletRoom> rooms = kit::tupletRooms(event.position, end, beats, along, px,
                                                          page ? kPageBoxRule : kStripBoxRule);
    kit::setTupletPieces(canvas, drawn, rooms,
                         {kit::LineAxes{page}, mid, page ? kPagePiecePaper : kStripPiecePaper,
                          kit::TupletFit().least, &before});
}

void MelokuPainterSanshin::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning,
                                      QPointF anchor, const kit::NotationStyle::Texts& texts) {
    textAt(canvas, Def::tuningNameSanshin(tuning.tuning, tuning.key), anchor, texts.tuning,
           texts.labelFont);
}

std::optional<QString> MelokuPainterSanshin::tuningText(const MelokuTuning& tuning,
                                                        const QString& name) const {
    Q_UNUSED(name);
    // The first tuning stands in the title block.
    if (tuning.position == 0) return QString();
    return Def::tuningNameSanshin(tuning.tuning, tuning.key);
}

QList<QRectF> MelokuPainterSanshin::columnRules(int line) const {
    QList<QRectF> rules;
    const QList<qint64>& starts = getLineStartTicks();
    if (!repository || line < 0 || line >= starts.size()) return rules;
    const qint64 start = starts.at(line);
    const qint64 end = lineEndTick(line);
    const qreal left = linePositions.value(line);
    const qreal top = lineGeometry().lineTop;
    const qreal px = pagePxPerTick;
    const auto along = [&](qint64 t) { return top + px * qreal(t - start); };
    for (const qreal x : {kPageMiddle - 54, kPageMiddle + 54, kPageMiddle + 135})
        rules.append(QRectF(left + x - 1, along(start), 2, along(end) - along(start)));
    const kit::TimeGrid grid(repository->getData().beatList, printedEnd());
    for (const qint64 t : grid.beatStarts())
        if (t >= start && t <= end)
            rules.append(QRectF(left + kPageMiddle - 54, along(t), 108, kPageBoxRule));
    for (const kit::TimeSection& s : grid.sections()) {
        const qint64 twelve = s.denominator > 0 ? 384 / s.denominator : 0;
        if (twelve <= 0) continue;
        for (qint64 t = s.start; t < qMin(s.end, end + 1); t += twelve)
            if (t >= start)
                rules.append(QRectF(left + kPageMiddle - 54, along(t), 189, kPageBoxRule));
    }
    if (end == printedEnd())
        rules.append(QRectF(left + kPageMiddle - 54, along(end), 189, kPageBoxRule));
    return rules;
}

void MelokuPainterSanshin::declareShapes(kit::layout::PageLayout& layout, int page) const {
    using kit::layout::Kind;
    if (page < 0 || page >= pages.count()) return;
    const int part = channel;
    // The lane lines down each column, the box rules across its note lane
    // and the bar rules across its lanes.
    for (int line = 0; line < lineStartTicks.size(); ++line) {
        if (linePages.value(line, -1) != page) continue;
        for (const QRectF& r : columnRules(line))
            layout.add(r.width() > 2 * kLaneHalf ? Kind::BarLine : Kind::Rule, {-1, part}, r);
    }
    // What the page held before its notes (the frame, the title block, the
    // columns' furniture with the repeat signs), and the notes as drawn.
    const kit::Recording& drawn = pages.picture(page);
    const qsizetype notes = furnitureEndOf(page);
    kit::layout::declareDrawn(layout, drawn, 0, notes, true, part);
    kit::layout::declareDrawn(layout, drawn, notes, drawn.ops().size(), false, part);
}

void MelokuPainterSanshin::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    using kit::layout::Kind;
    if (request.candidates.isEmpty()) return;
    const qreal left = linePositions.value(line);
    if (request.kind == Kind::Lyric) {
        // The three lyric lines stand 2 px apart: a lyric keeps only that
        // from the lines beside it. The first line starts at the box's
        // lane line: a lyric whose ink would touch it stands that paper
        // right of it.
        request.paper = 1;
        const QRectF ink = kit::layout::textInk(request.text, request.px, true);
        for (QPointF& c : request.candidates)
            for (const qreal x :
                 {kPageMiddle - kLaneHalf, kPageMiddle + kLaneHalf, kPageMiddle + 135}) {
                const qreal from = left + x - kLaneLine / 2 - request.paper;
                const qreal to = left + x + kLaneLine / 2 + request.paper;
                if (c.x() + ink.left() < to && c.x() + ink.right() > from) c.rx() = to - ink.left();
            }
        return;
    }
    const qreal top = lineGeometry().lineTop;
    const qreal end = top + columns::columnLength(*this, line, printedEnd(), pagePxPerTick);
    // Whole inside its column.
    bool leftmost = true;
    for (int other = 0; other < lineStartTicks.size(); ++other)
        if (linePages.value(other, -1) == linePages.value(line, -2) &&
            linePositions.value(other) < left)
            leftmost = false;
    const qreal from = leftmost ? kTextPaperFromFrame : kTextPaperFromSides;
    request.lane = QRectF(left + from, top, columnWidth - from - kTextPaperFromSides, end - top);
    request.wider = {};
    // Half its em from the labels and comments before it, or two read as
    // one ("♩＝96ゆっくり"); from a lyric in the next lane its paper only.
    const bool label = request.kind != Kind::Comment;
    request.textPaper = (label ? style_->page.labelFont : style_->page.font) / 2.0;
    request.textPaperKinds = ~(1u << quint32(Kind::Lyric));
    if (!label) request.maxLines = 3;
    // The paper beside the note lane is narrow: a text at its least size
    // stands there a px from the lane line where nothing else holds it.
    request.leastPaper = 1;
    // Near its tick first, in each lane in turn.
    const QPointF at = request.candidates.first();
    QList<QPointF> candidates;
    for (qreal d = 0; d <= kNearReach; d += kNearStep)
        for (const qreal sign : {1.0, -1.0}) {
            if (d == 0 && sign < 0) continue;
            candidates.append(QPointF(at.x(), at.y() + sign * d));
        }
    request.candidates = candidates;
    request.middles.clear();
    const qreal fromFrame = request.kind == Kind::Tempo && leftmost ? kTempoFromFrame : 0;
    for (const qreal m : label ? kLabelLanes : kCommentLanes)
        request.middles.append(left + m + (m == kGapLane ? fromFrame : 0));
}

void MelokuPainterSanshin::drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                   qreal unit) {
    const kit::Paint line = kit::Paint::stroke(printMode ? 2 : 1);
    const qreal length = qreal(event.length) * unit;
    const qint64 q1 = qint64(length / 4);
    const qint64 q3 = qint64(3 * length / 4);
    if (printMode) {
        const qreal xc = anchor.x() + kPageMiddle;
        const qreal y = anchor.y();
        QPainterPath p(QPointF(xc + 20, y));
        p.cubicTo(xc + 60, y + q1, xc + 60, y + q3, xc + 20, y + length);
        canvas.drawPath(p, line);
    } else {
        const qreal x = anchor.x();
        const qreal g = anchor.y();
        QPainterPath p(QPointF(x, g + 15));
        p.cubicTo(x + q1, g + 25, x + q3, g + 25, x + length, g + 15);
        canvas.drawPath(p, line);
    }
}

namespace {

// Draws the pieces of one note event with the strip's or the page's sizes:
// labels in the brush font, other marks plain, at absolute points.
class PieceInk {
  public:
    // `drawn`: the ticks the open mark spans.
    PieceInk(kit::Canvas& canvas, bool page, qint64 drawn)
        : canvas_(canvas),
          page_(page),
          drawn_(drawn),
          line_(kit::Paint::stroke(page ? 2 : 1)),
          fill_(kit::Paint::filled()),
          marks_(page ? kPageMarks : kStripMarks) {}

    // A rest at piece anchor `a`, with its technique mark.
    void rest(const MelokuSanshin& r, QPointF a) {
        const QRectF rest =
            page_ ? QRectF(QPointF(a.x() - 27, a.y() + 45), QPointF(a.x() + 27, a.y() + 99))
                  : QRectF(QPointF(a.x() + 15, a.y() - 4), QPointF(a.x() + 33, a.y() + 14));
        canvas_.drawOval(rest.left(), rest.top(), rest.right(), rest.bottom(), line_);
        techniqueMarks(r, a);
    }
    // A note at piece anchor `a`: full size on the beat and alone, else
    // reduced, the C-th of a chord group of k further notes set aside.
    void note(const MelokuSanshin& r, QPointF a, MelokuPainterSanshin::Group group, bool onBeat) {
        const int k = group.k;
        const int c = group.c;
        const bool reduced = !onBeat || k > 0 || r.technique == 6 || r.technique == 7;
        if (!reduced) techniqueMarks(r, a);  // the mark block of a full-size note
        const LabelPlace& place = (page_ ? kPageLabel : kStripLabel)[reduced ? 1 : 0];
        // A reduced note of a chord group moves aside (strip) or up (page).
        QPointF b = a;
        if (reduced && k > 0) {
            const qreal shift = page_ ? 30.0 * k - 54.0 * c : 10.0 * k - 18.0 * c;
            b = page_ ? QPointF(a.x(), a.y() + shift) : QPointF(a.x() + shift, a.y());
        }
        // The length of a group bar: shorter the more notes share the beat.
        const int groupSpan = page_ ? 400 / (k + 3) - 8 : 100 / (k + 3) - 2;
        if (reduced && k > 0)
            spanBar(page_ ? b + QPointF(40, 48) : b + QPointF(12, -15), groupSpan);
        label(Def::scaleNameSanshin(r.value, r.stringNo, r.alt), place, b, r.value);
        if (reduced) techniqueMarks(r, a);
        openV(r, a);
        if (reduced && r.technique == 6)
            spanBar(page_ ? b + QPointF(-40, 48) : b + QPointF(12, 15), groupSpan);
        fingeringAndString(r, a);
    }

  private:
    void brush(const QString& text, QPointF at, int fontSize) {
        kit::textDrawCursive(kit::TextFrame{QSize(0, 0)}, text, canvas_, at, fontSize, 1.0);
    }
    void plain(const QString& text, QPointF at, int fontSize) {
        kit::plainText(canvas_, text, at.x(), at.y(), fontSize);
    }
    // The technique marks 1 to 4.
    void techniqueMarks(const MelokuSanshin& r, QPointF a) {
        switch (r.technique) {
            case 1:
                brush(QStringLiteral("、"), a + marks_.comma, marks_.commaSize);
                break;
            case 2:
                canvas_.drawLine(a + marks_.hook[0], a + marks_.hook[1], line_);
                canvas_.drawLine(a + marks_.hook[1], a + marks_.hook[2], line_);
                break;
            case 3: {
                QPainterPath p(a + marks_.quad[0]);
                for (int i = 1; i < 4; ++i) p.lineTo(a + marks_.quad[i]);
                p.closeSubpath();
                canvas_.drawPath(p, line_);
                break;
            }
            case 4:
                canvas_.drawLine(a + marks_.ell[0], a + marks_.ell[1], line_);
                canvas_.drawLine(a + marks_.ell[1], a + marks_.ell[2], line_);
                break;
            default:
                break;
        }
    }
    // The open mark of technique 5, at the note's end.
    void openV(const MelokuSanshin& r, QPointF a) {
        if (r.technique != 5) return;
        const QPointF p = page_ ? QPointF(a.x() - 60, a.y() + 18 * drawn_ - 16)
                                : QPointF(a.x() + 6 * drawn_ - 14, a.y() + 7);
        plain(QStringLiteral("Ｖ"), p, page_ ? 60 : 15);
    }
    // A group bar `span` long from `corner`, along the time axis.
    void spanBar(QPointF corner, int span) {
        if (page_)
            canvas_.drawRect(corner.x(), corner.y(), corner.x() + 8, corner.y() + span, fill_);
        else
            canvas_.drawRect(corner.x(), corner.y(), corner.x() + span, corner.y() + 2, fill_);
    }
    // The position label at `b`: its characters, accidental, small mark and
    // the dot of the highest stops.
    void label(const Def::SanshinLabel& label, const LabelPlace& place, QPointF b, qint64 value) {
        if (label.label.size() == 2) {
            brush(label.label.left(1), b + place.first, place.twoSize);
            brush(label.label.mid(1), b + place.second, place.twoSize);
        } else if (!label.mark.isEmpty()) {
            brush(label.label, b + place.withMark, place.withMarkSize);
        } else {
            brush(label.label, b + place.alone, place.aloneSize);
        }
        plain(label.accidental, b + place.accidental, place.accidentalSize);
        brush(label.mark, b + place.mark, place.markSize);
        if (value >= 22) {
            const QRectF d = place.dot.translated(b);
            canvas_.drawOval(d.left(), d.top(), d.right(), d.bottom(), fill_);
        }
    }
    // Fingering and string number.
    void fingeringAndString(const MelokuSanshin& r, QPointF a) {
        if (r.fingering >= 1 && r.fingering <= 4) {
            const QPointF p = page_ ? a + QPointF(-60, 20) : a + QPointF(5, 15);
            plain(kFingers[size_t(r.fingering - 1)], p, page_ ? 40 : 15);
        }
        if (r.stringShow == 1) {
            const QPointF p = page_ ? a + QPointF(-60, 60) : a + QPointF(15, 15);
            plain(kStrings[size_t(r.stringNo - 1)], p, page_ ? 40 : 15);
        }
    }

    kit::Canvas& canvas_;
    const bool page_;
    const qint64 drawn_;
    const kit::Paint line_;
    const kit::Paint fill_;
    const TechniqueMarks& marks_;
};

}  // namespace

void MelokuPainterSanshin::drawPieces(kit::Canvas& canvas, const MelokuScore& event, Group group,
                                      qreal along, qreal mid, bool page, qint64 only) const {
    const qint64 count = event.count;
    if (count <= 0) return;
    PieceInk ink(canvas, page, (count == 1 && event.length > 15) ? 8 : event.length);
    const qreal pxPerTick = page ? pagePxPerTick : Def::pxPerTick;
    const bool onBeat = event.position % 8 == 0;
    for (qint64 j = 0; j < count; ++j) {
        const MelokuSanshin* r = kit::at(event.sanshinList, j);
        if (!r) break;  // fewer records than the count: nothing for the missing ones
        if (r->value < -1 || r->value > 24 || r->stringNo < 1 || r->stringNo > 3 || r->alt < 0 ||
            r->alt > 2)
            continue;  // outside the label tables
        if (only >= 0 && j != only) continue;
        // Piece anchor: the strip's (K, g), the page's (x_c, R).
        const qreal step = pieceStep(event, j, pxPerTick);
        const QPointF a = page ? QPointF(mid, along + step) : QPointF(along + step, mid);
        if (r->value == -1)
            ink.rest(*r, a);
        else
            ink.note(*r, a, group, onBeat);
    }
}

void MelokuPainterSanshin::drawStripFurniture(kit::Canvas& grid, const kit::TimeGrid& timeGrid,
                                              FurnitureParts parts) {
    // The shared grey beat lines, then a bar at every beat that cuts the box
    // row into one box per beat, and the row's three rules.
    MelokuPainterBase::drawStripFurniture(grid, timeGrid, parts);
    const qreal g = size.height() / 2.0;
    const qreal px = Def::pxPerTick;
    const kit::Paint line = kit::Paint::stroke(1);
    const kit::Paint fill = kit::Paint::filled();
    if (parts.ticks)
        for (const qint64 t : timeGrid.beatStarts())
            grid.drawRect(t * px, g - 20, t * px + 1.5, g + 22.5, fill);
    if (!parts.spans) return;
    for (const qreal y : {g - 45, g - 20, g + 22.5})
        grid.drawLine(0, y, timeGrid.end() * px, y, line);

    for (const auto& r : repository->getData().repeatList) {
        if (!r) continue;
        const qreal x0 = r->position * px;
        const qreal x1 = (r->position + r->length) * px;
        for (const int side : {1, -1}) {
            const qreal x = side > 0 ? x0 : x1;
            grid.drawLine(x + 2 * side, g - 20, x + 2 * side, g - 27, line);
            grid.drawLine(x + 2 * side, g - 27, x + 15 * side, g - 27, line);
            if (r->mark == 0) {
                QPainterPath p(QPointF(x + 25 * side, g - 27));
                p.lineTo(x + 15 * side, g - 32);
                p.lineTo(x + 15 * side, g - 22);
                p.closeSubpath();
                grid.drawPath(p, line);
            } else if (r->mark == 1) {
                const qreal l = side > 0 ? x + 15 : x - 25;
                grid.drawOval(l, g - 32, l + 10, g - 22, line);
            }
        }
    }
}

void MelokuPainterSanshin::drawLineFurniture(kit::Canvas& strip, const kit::TimeGrid& timeGrid) {
    const qreal c = kPageMiddle;
    const qreal px = pagePxPerTick;
    const qint64 end = timeGrid.end();
    const kit::Paint line = kit::Paint::stroke(2);
    const kit::Paint fill = kit::Paint::filled();
    for (const qint64 t : timeGrid.beatStarts())
        strip.drawRect(c - 54, t * px, c + 54, t * px + 6, fill);
    for (const kit::TimeSection& s : timeGrid.sections()) {
        const qint64 stop = qMin(s.end, end);
        const qint64 twelve = s.denominator > 0 ? 384 / s.denominator : 0;
        if (twelve > 0)
            for (qint64 t = s.start; t < stop; t += twelve)
                strip.drawRect(c - 54, t * px, c + 135, t * px + 6, fill);
    }
    if (!timeGrid.barList().isEmpty())
        strip.drawRect(c - 54, end * px, c + 135, end * px + 6, fill);
    for (const qreal x : {c - 54, c + 54, c + 135}) strip.drawLine(x, 0, x, end * px, line);
    for (const auto& r : repository->getData().repeatList) {
        if (!r) continue;
        const qreal x0 = kRepeatLane;
        for (const int side : {1, -1}) {
            const qreal y = (side > 0 ? r->position : r->position + r->length) * px;
            strip.drawLine(x0, y + 8 * side, x0 + 28, y + 8 * side, line);
            strip.drawLine(x0 + 28, y + 8 * side, x0 + 28, y + 60 * side, line);
            if (r->mark == 0) {
                QPainterPath p(QPointF(x0 + 28, y + 100 * side));
                p.lineTo(x0 + 48, y + 60 * side);
                p.lineTo(x0 + 8, y + 60 * side);
                p.closeSubpath();
                strip.drawPath(p, line);
            } else if (r->mark == 1) {
                const qreal t = side > 0 ? y + 60 : y - 100;
                strip.drawOval(x0 + 8, t, x0 + 48, t + 40, line);
            }
        }
    }
}
