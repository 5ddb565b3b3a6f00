// The shakuhachi painter's clean-copy pages: the line picture with its
// tuning labels and the columns shared with the koto layout. The part's
// notes are written down the columns by the same rules and glyphs as the strip.

#include <algorithm>
#include <limits>

#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/meloku_painter_shakuhachi.h"

namespace {

constexpr int kTuningFont = 40;
// How wide the rule is that closes a system of two or more parts at the
// left of its last part's columns.
constexpr qreal kSystemRule = 10;
// How thick a bar's rule across a column is.
constexpr qreal kBarRule = 6;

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
    const QString name = Def::tuningNameShakuhachi(tuning.tuning);
    if (!printMode) {
        textAt(canvas, name, anchor, texts.tuning, texts.labelFont);
        return;
    }
    // The tuning at the start is written in the title block, not beside the
    // column; a later one stands whole in the column that holds its tick.
    if (tuning.position == 0) return;
    const qreal y = columns::labelTop(*this, tuning.position, anchor.y(),
                                      kit::verticalTextLength(name, kTuningFont), printedEnd());
    textAt(canvas, name, QPointF(anchor.x(), y), texts.tuning, kTuningFont);
}

QList<QRectF> MelokuPainterShakuhachi::textRules(int line) const {
    if (!printMode || partCount() < 2 || ownSlot() != partCount() - 1) return {};
    const kit::LineGeometry g = lineGeometry();
    const QList<qint64>& starts = getLineStartTicks();
    if (g.form != kit::SlotWalker::Form::PortraitColumns || line < 0 || line >= starts.size())
        return {};
    const qreal left = linePositions.value(line);
    // The rule is drawn only once the parts are composed: a comment set
    // against the column's own side would stand on it.
    QList<QRectF> rules{QRectF(left, g.lineTop, kSystemRule,
                               columns::columnLength(*this, line, printedEnd(), g.pxPerTick))};
    // A text moved off it keeps clear of the bars' rules across the column
    // too, which the search for its place does not read as ink: moved
    // across one, a comment is cut in two and reads as the other bar's.
    const qint64 start = starts.at(line);
    const qint64 end = lineEndTick(line);
    for (const qint64 t : bars_)
        if (t >= start && t < end)
            rules.append(QRectF(left, g.lineTop + g.pxPerTick * qreal(t - start),
                                columns::lineWidth, kBarRule));
    return rules;
}

bool MelokuPainterShakuhachi::labelsStandApartFrom(const kit::CanvasOp& op) const {
    // The notes write no figure but a tuplet's count; the texts set beside
    // them (lyrics, comments) are not the notes'.
    if (op.kind != kit::CanvasOp::Kind::Text || op.textId != 0 || op.text.isEmpty()) return false;
    return std::all_of(op.text.cbegin(), op.text.cend(), [](QChar c) { return c.isDigit(); });
}

qreal MelokuPainterShakuhachi::lyricShift(const MelokuScore& lyric, const kit::TextSpot& spot,
                                          int fontSize) const {
    const MelokuKashi* text = kit::at(lyric.kashiList, 0);
    if (!printMode || !text || !repository) return 0;
    const MelokuLinePoint p = realPos(lyric.position);
    if (p.line < 0 || p.page < 0 || p.page >= pages.count()) return 0;
    using kit::paper::kPaperAroundSetText;
    // A lyric keeps the paper every text set down a column keeps from the
    // notes' ink: nearer, "うみや" reads as crowded onto "甲".
    constexpr qreal kPaper = kPaperAroundSetText;
    const kit::LineGeometry g = lineGeometry();
    kit::Canvas aside(pages.picture(p.page).size());
    textAt(aside, text->text, QPointF(p.y, g.lineTop + g.pxPerTick * qreal(p.x)), spot, fontSize);
    const kit::Recording drawing = aside.take();
    // A lyric beside a bar's first notes is set below the sign opening the
    // bar: it finds its place clear of the notes' ink below that sign, not
    // above it, where it would be moved back down onto them.
    qreal below = -std::numeric_limits<qreal>::infinity();
    const QRectF ink = kit::drawnExtent(drawing);
    // A lyric moved along its column keeps clear of the repeat signs of
    // the column as of the notes' ink.
    QList<QRectF> signs;
    // The page's canvas is only read here (the walk is drawing on it).
    if (const kit::Canvas* page = const_cast<MelokuPainterShakuhachi*>(this)->pageCanvas(p.page);
        page && !ink.isEmpty()) {
        below = openingFurniture(*page, p, ink.left() - kPaperAroundSetText,
                                 ink.right() + kPaperAroundSetText) +
                kPaperAroundSetText;
        signs = repeatSignSpans(*page, p.page, p.line);
    }
    // A tuplet's diagrams, or the rhythm lines the first lyric line shares
    // its lane with, may fill the lane down to the next lyric's place: the
    // lyric then moves on past it.
    return columns::lyricClearDown(*this, repository->getData(), lyric, drawing, printedEnd(),
                                   kPaper, true, below, signs);
}

kit::TextSpot MelokuPainterShakuhachi::lyricMove(const MelokuScore& lyric,
                                                 const kit::TextSpot& spot, int fontSize) const {
    const MelokuKashi* text = kit::at(lyric.kashiList, 0);
    if (!printMode || !text || !repository) return {};
    const MelokuLinePoint p = realPos(lyric.position);
    if (p.line < 0 || p.page < 0 || p.page >= pages.count()) return {};
    const kit::Canvas* page = const_cast<MelokuPainterShakuhachi*>(this)->pageCanvas(p.page);
    if (!page) return {};
    const kit::LineGeometry g = lineGeometry();
    kit::Canvas aside(pages.picture(p.page).size());
    textAt(aside, text->text, QPointF(p.y, g.lineTop + g.pxPerTick * qreal(p.x)), spot, fontSize);
    const kit::Recording drawing = aside.take();
    const QRectF ink = kit::drawnExtent(drawing);
    if (ink.isEmpty()) return {};
    // The stretch of its own tick: below the sign opening its bar, before
    // the next lyric of its line (which reads as the next tick's).
    using kit::paper::kPaperAroundSetText;
    qreal top = qMax(g.lineTop, openingFurniture(*page, p, ink.left() - kPaperAroundSetText,
                                                 ink.right() + kPaperAroundSetText) +
                                    kPaperAroundSetText);
    qreal bottom = g.lineTop + columns::columnLength(*this, p.line, printedEnd(), g.pxPerTick);
    for (const auto& e : repository->getData().scoreList)
        if (e && e->kind == MelokuScore::kindLyric && e->ch == lyric.ch &&
            e->position > lyric.position) {
            const MelokuLinePoint q = realPos(e->position);
            if (q.line == p.line)
                bottom = qMin(bottom, g.lineTop + g.pxPerTick * qreal(q.x) - kPaperAroundSetText);
        }
    constexpr qreal kPaper = kPaperAroundSetText;
    const QList<QRectF> signs = repeatSignSpans(*page, p.page, p.line);
    if (bottom > top) {
        const QRectF stretch(p.y, top, columns::lineWidth, bottom - top);
        if (const std::optional<QPointF> m =
                kit::clearMove(page->recording(), drawing, stretch, kPaper, true, signs))
            return {m->y(), m->x()};
    }
    return {lyricShift(lyric, spot, fontSize), 0};
}
