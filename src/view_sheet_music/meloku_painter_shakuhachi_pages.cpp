// The shakuhachi painter's clean-copy pages: the line picture with its
// tuning labels and the columns shared with the koto layout. The part's
// notes are written down the columns by the same rules and glyphs as the strip.

#include <algorithm>

#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/meloku_painter_shakuhachi.h"

namespace {

constexpr int kTuningFont = 40;
// How wide the rule is that closes a system of two or more parts at the
// left of its last part's columns.
constexpr qreal kSystemRule = 10;
// How thick a bar's rule across a column is.
constexpr qreal kBarRule = 6;
// A glyph's smoothed edge inks up to a pixel beyond its outline's bounds:
// a lyric beside a brush glyph keeps its paper from that ink.
constexpr qreal kInkBeyondOutline = 1;
// The least size of a lyric, as a share of its own: smaller, it no longer
// reads beside the notes' names.
constexpr qreal kLyricLeast = 0.7;
// The least paper a lyric keeps where its line has room for no more.
constexpr qreal kLyricLeastPaper = 2;
// A lyric may end this close to its column's side rules.
constexpr qreal kLyricFromRule = 1;
}  // namespace

void MelokuPainterShakuhachi::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    if (!repository) return;
    bars_ = grid.barList();
    // A shakuhachi column rules its bars only: the beats are read from the
    // rhythm marks beside the notes.
    columns::drawLineFurniture(line, repository->getData(), bars_, printedEnd(),
                               columns::BeatLines::None);
}

void MelokuPainterShakuhachi::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning,
                                         QPointF anchor, const kit::NotationStyle::Texts& texts) {
    // The pages' tuning names are placed by the layout step (tuningText).
    if (!printMode)
        textAt(canvas, Def::tuningNameShakuhachi(tuning.tuning), anchor, texts.tuning,
               texts.labelFont);
}

std::optional<QString> MelokuPainterShakuhachi::tuningText(const MelokuTuning& tuning,
                                                           const QString& name) const {
    Q_UNUSED(name);
    // The tuning at the start is written in the title block, not beside the
    // column.
    if (tuning.position == 0) return QString();
    return Def::tuningNameShakuhachi(tuning.tuning);
}

bool MelokuPainterShakuhachi::closesSystem() const {
    // The composer rules the left side of the last part's columns thick
    // where two or more parts share a system.
    return partCount() >= 2 && ownSlot() == partCount() - 1;
}

void MelokuPainterShakuhachi::declareShapes(kit::layout::PageLayout& layout, int page) const {
    using kit::layout::Kind;
    const kit::LineGeometry g = lineGeometry();
    const int part = channel;
    const bool systemRule = closesSystem();
    for (int line = 0; line < lineStartTicks.size(); ++line) {
        if (linePages.value(line, -1) != page) continue;
        const qreal left = linePositions.value(line);
        const qreal length = columns::columnLength(*this, line, printedEnd());
        // A shakuhachi column rules its bars only.
        // A shakuhachi column rules its bars only (their blocks a pixel
        // taller on the paper than their rectangle).
        for (const QRectF& r : columns::rulesAcross(*this, line, bars_, printedEnd()))
            if (r.height() > kBarRule - 1)
                layout.add(Kind::BarLine, {-1, part}, r.adjusted(0, -1, 0, 1));
        // The lyrics' third line ends a few px inside the right rule, where
        // the next column's left one stands too (their lanes stop short of
        // them): the side rules keep their paper from every other text.
        for (const qreal side : {left, left + columns::lineWidth}) {
            kit::layout::Shape rule;
            rule.kind = Kind::Rule;
            rule.owner = {-1, part};
            rule.rects = {QRectF(side - 1, g.lineTop, 2, length)};
            rule.keepsOff = ~(1u << quint32(Kind::Lyric));
            layout.add(std::move(rule));
        }
        if (systemRule)
            layout.add(Kind::Rule, {-1, part}, QRectF(left, g.lineTop, kSystemRule, length));
        for (const QRectF& r : lineSigns_.value(line)) layout.add(Kind::RepeatSign, {-1, part}, r);
    }
    if (page < 0 || page >= pages.count()) return;
    // The notes as drawn: every op past the furniture, a text by its font's
    // outlines in bands down the glyph (a mark may stand beside a brush
    // stroke's thin end), a line and a figure by their geometry.
    const QList<kit::CanvasOp>& ops = pages.picture(page).ops();
    for (qsizetype i = noteOpsFrom_.value(page, ops.size()); i < ops.size(); ++i)
        if (std::optional<kit::layout::Shape> s =
                kit::layout::noteOpShape(ops.at(i), part, Kind::Mark, Kind::Glyph))
            layout.add(std::move(*s));
}

void MelokuPainterShakuhachi::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    using kit::layout::Kind;
    if (request.candidates.isEmpty()) return;
    // A later tuning's name is written smaller than the other labels.
    if (request.kind == Kind::Tuning) request.px = kTuningFont;
    const kit::LineGeometry g = lineGeometry();
    const qreal top = g.lineTop;
    const qreal end = top + columns::columnLength(*this, line, printedEnd());
    const qreal left = linePositions.value(line);
    using kit::paper::kPaperAroundSetText;
    // A text stands whole in its column, its characters' boxes too.
    const auto endWhole = [&](QRectF& lane) {
        columns::endWhole(lane, end, request.text, request.px);
    };
    if (request.kind == Kind::Lyric) {
        // A lyric stands at its place unless a shape is on it, with the
        // paper every text set down a column keeps: nearer, "うみや" reads
        // as crowded onto "甲", or onto the next lyric as one word. The
        // third line ends a few px inside the column's right rule: it
        // keeps less paper where no place keeps that much.
        request.paper = kPaperAroundSetText + 2 * kInkBeyondOutline;
        // Where the Tozan rhythm lines or a tuplet's count fill its lane
        // down the whole column, it is set smaller, in two lines, then keeps
        // less paper, rather than be left out.
        request.floor = qMin(request.px, qRound(request.px * kLyricLeast));
        request.maxLines = 2;
        request.leastPaper = kLyricLeastPaper;
        // The third line ends a few px inside the column's right rule:
        // the side rules keep no paper from a lyric (declareShapes).
        const qreal inner = left + 1 + kLyricFromRule;
        const qreal right = left + columns::lineWidth - 1 - kLyricFromRule;
        for (QRectF* lane : {&request.lane, &request.wider})
            if (!lane->isEmpty()) *lane = QRectF(inner, lane->top(), right - inner, lane->height());
        endWhole(request.lane);
        endWhole(request.wider);
        return;
    }
    // Whole inside its column, off its side rules (the thick one closing a
    // system of parts included).
    const qreal from = left + (closesSystem() ? kSystemRule : 1) + kPaperAroundSetText;
    const qreal to = left + columns::lineWidth - 1 - kPaperAroundSetText;
    request.lane = QRectF(from, top, to - from, end - top);
    endWhole(request.lane);
    request.wider = {};
    // A comment may be wrapped, a tuning's name in two lines side by side;
    // a tempo or time signature stands whole in one line, or a text set
    // between its lines reads as part of it ("♩＝" and "116").
    const bool label = request.kind != Kind::Comment;
    request.maxLines = !label ? 3 : request.kind == Kind::Tuning ? 2 : 1;
    request.paper = kPaperAroundSetText;
    // A label half its em from every text: close beside a lyric or a
    // tuplet's count it reads on into it ("♩＝96まはの").
    if (label) request.textPaper = style_->page.labelFont / 2.0;
    // Near its tick first, moved up to end with its column where it would
    // run past it; then either way along the column.
    const qreal along = qMax(top, qMin(request.candidates.first().y(),
                                       end - kit::verticalTextLength(request.text, request.px)));
    const qreal across = qBound(from, request.candidates.first().x(), to);
    QList<QPointF> candidates;
    QList<QPointF> acrossCandidates;
    for (qreal d = 0; d <= columns::nearReach; d += columns::nearStep)
        for (const qreal sign : {1.0, -1.0}) {
            if (d == 0 && sign < 0) continue;
            candidates.append(QPointF(across, along + sign * d));
            acrossCandidates.append(QPointF(from, along + sign * d));
        }
    request.candidates = candidates;
    // Where no place holds it down the column, it is written across it.
    request.acrossCandidates = acrossCandidates;
    request.acrossLines = request.maxLines;
}
