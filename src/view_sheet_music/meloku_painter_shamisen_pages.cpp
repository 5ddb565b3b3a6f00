// The shamisen painter's pages: where the Katei run of pieces starts afresh
// (in the column layout the koto and shakuhachi share), and the line picture
// of the Kensei-Aoyanagi slots. The shared pipeline cuts the line picture
// into columns and walks the events.

#include <algorithm>
#include <limits>

#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/meloku_painter_shamisen.h"

namespace {

const kit::Paint kStroke = kit::Paint::stroke(2.0);
const kit::Paint kFill = kit::Paint::filled();

constexpr qreal kStringGap = MelokuPainterShamisen::aoyanagiStringGap;

// The thick line closing a system of several parts at its left.
constexpr qreal kSystemLine = 10;
// A lyric keeps this much paper from other shapes: the lyric lines stand
// little more than their em apart.
constexpr qreal kLyricPaper = 2;
// A column's text looks for a free place this many ticks either way of its
// own, in half-tick steps, before it slides further along its column.
constexpr qreal kNearTicks = 32;
// Against the column's right side it looks this many ticks either way, in
// steps of this many px.
constexpr qreal kFlushTicks = 8;
constexpr qreal kFlushStep = 1;

}  // namespace

// ---------------------------------------------------------------------------
// Katei pages

QSet<const MelokuScore*> MelokuPainterShamisen::kateiRunStarts() const {
    // A repeated note or a slide always refers to a piece the reader sees
    // above it: every event of any part that opens a column or stands on a
    // bar line clears the run before the part's next note.
    QSet<const MelokuScore*> starts;
    if (!repository) return starts;
    int previousLine = -2;
    bool fresh = false;
    for (const auto& ptr : repository->getData().scoreList) {
        if (!ptr) continue;
        const MelokuLinePoint at = realPos(ptr->position);
        if (at.line < 0 || at.page >= pages.count()) continue;
        if (at.line != previousLine ||
            std::binary_search(bars_.begin(), bars_.end(), ptr->position))
            fresh = true;
        previousLine = at.line;
        if (ptr->kind != MelokuScore::kindNote || ptr->ch != channel) continue;
        if (fresh) starts.insert(ptr.get());
        fresh = false;
    }
    return starts;
}

void MelokuPainterShamisen::declareShapes(kit::layout::PageLayout& layout, int page) const {
    if (page < 0 || page >= pages.count()) return;
    const kit::Recording& drawn = pages.picture(page);
    const qsizetype notes = furnitureEndOf(page);
    // Along a row a text set close after a tuplet's bracket or a repeat's
    // count reads on into it: those reach half a label's em along the row.
    const qreal apart = notation_ == Bunka && style_ ? style_->page.labelFont / 2.0 : 0;
    kit::layout::declareDrawn(layout, drawn, 0, notes, true, channel, apart);
    kit::layout::declareDrawn(layout, drawn, notes, drawn.ops().size(), false, channel, apart);
    // The system of several parts is closed at its left by a thick line
    // down the last part's columns, drawn when the page is composed.
    if (!closesSystem()) return;
    const kit::LineGeometry g = lineGeometry();
    for (int line = 0; line < lineStartTicks.size(); ++line)
        if (linePages.value(line, -1) == page)
            layout.add(kit::layout::Kind::BarLine, {-1, channel},
                       QRectF(linePositions.value(line), g.lineTop, kSystemLine,
                              columns::columnLength(*this, line, printedEnd(), g.pxPerTick)));
}

void MelokuPainterShamisen::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    using kit::layout::Kind;
    const bool down = notation_ != Bunka;
    const kit::LineGeometry g = lineGeometry();
    const qreal top = g.lineTop;
    const qreal end = top + columns::columnLength(*this, line, printedEnd(), g.pxPerTick);
    // Down a column a text stands whole in it, its characters' boxes too:
    // below its last character's ink the box runs on this far.
    const auto endWhole = [&](QRectF& lane) {
        if (down) columns::endWhole(lane, end, request.text, request.px);
    };
    if (request.kind == Kind::Lyric) {
        // The lyric lines stand their em apart: a lyric keeps only the
        // paper they leave between them.
        request.paper = qMin(request.paper, kLyricPaper);
        endWhole(request.lane);
        endWhole(request.wider);
        return;
    }
    if (request.kind == Kind::Tuning && notation_ == Katei) request.px = kateiTuningFont;
    if (!style_) return;
    // A comment close beside another text reads on into it ("よわくだんだん
    // おそく"), and so does a label beside a lyric or a count ("♩＝96まはの"):
    // half a label's em from every text. Kensei and Aoyanagi write their
    // labels in lanes of their own beside the lyrics, each its em apart,
    // and Aoyanagi its comments too, right of the third lyric line.
    const bool ownLanes =
        notation_ == KenseiAoyanagi && (request.kind != Kind::Comment || aoyanagi());
    if (!ownLanes) request.textPaper = style_->page.labelFont / 2.0;
    if (!down || request.candidates.isEmpty()) return;
    // Down a column: whole inside it, off its sides, near its tick first.
    const qreal left = linePositions.value(line);
    const qreal paper = kit::paper::kPaperAroundSetText;
    const qreal from = left + paper + (closesSystem() ? kSystemLine : 0);
    request.lane = QRectF(from, top, left + g.extent - paper - from, end - top);
    endWhole(request.lane);
    request.wider = {};
    // Wrapped, each line keeps two characters at the least: single
    // characters side by side read as a word across the column.
    request.maxLines = qBound(1, int(request.text.size() / 2), 3);
    request.wrapFirst = true;
    request.paper = paper;
    // At its own place across first.
    const QPointF first = request.candidates.first();
    const qreal step = g.pxPerTick / 2.0;
    // A wrapped text's further lines stand left of its first.
    const qreal wrapped = from + kit::layout::lineStep(request.px) * (request.maxLines - 1);
    QList<QPointF> near;
    QList<QPointF> inside;
    QList<QPointF> insideWrapped;
    for (qreal d = 0; d <= kNearTicks * g.pxPerTick; d += step)
        for (const qreal sign : {1.0, -1.0}) {
            if (d == 0 && sign < 0) continue;
            near.append(first + QPointF(0, sign * d));
            inside.append(QPointF(from, first.y() + sign * d));
            insideWrapped.append(QPointF(wrapped, first.y() + sign * d));
        }
    // Last, against the column's right side near its tick, finely: a
    // wrapped text's lines left of its first clear a half-beat rule that
    // stops short of that side, in a box its full size barely fits.
    const qreal flush =
        request.lane.right() - kit::layout::textInk(request.text, request.px, true).right();
    QList<QPointF> right;
    for (qreal d = 0; d <= kFlushTicks * g.pxPerTick; d += kFlushStep)
        for (const qreal sign : {1.0, -1.0})
            if (d > 0 || sign > 0) right.append(QPointF(flush, first.y() + sign * d));
    // Then down the notes' lane, which a note's glyph leaves free below it.
    request.candidates = near + inside + insideWrapped + right;
    // A comment or a tuning name no place holds down the column is written
    // across it; a tempo or time signature stays down, smaller.
    if (request.kind == Kind::Comment || request.kind == Kind::Tuning) {
        request.acrossCandidates = inside;
        request.acrossLines = request.maxLines;
    }
}

std::optional<QString> MelokuPainterShamisen::tuningText(const MelokuTuning& tuning,
                                                         const QString& name) const {
    Q_UNUSED(name);
    // Beside the columns the title block names the tuning at the start.
    if (notation_ != Bunka && tuning.position == 0) return QString();
    QString text = Def::tuningNameShamisen(tuning.tuning, tuning.key);
    if (notation_ == Katei) text.remove(QLatin1Char('-'));
    return text;
}

// ---------------------------------------------------------------------------
// Kensei-Aoyanagi pages

void MelokuPainterShamisen::drawKenseiLine(kit::Canvas& line) const {
    // Bars, Aoyanagi's string lines and the repeat signs about the centre line.
    const MelokuData& data = repository->getData();
    const qreal px = lineGeometry().pxPerTick;
    const qreal X = size.width() / 2.0;
    line.fillReplace(Qt::white);
    for (const qint64 t : bars_) line.drawRect(X - 72, px * t, X + 72, px * t + 4.5, kFill);
    if (aoyanagi())
        for (const qreal x : {X - kStringGap, X, X + kStringGap})
            line.drawLine(x, 0, x, px * printedEnd(), kStroke);
    for (const auto& r : data.repeatList) {
        if (!r) continue;
        const qreal s = px * r->position;
        const qreal e = px * (r->position + r->length);
        line.drawLine(X - 72, s + 18, X + 72, s + 18, kStroke);
        line.drawRect(X - 72, s, X + 72, s + 9, kFill);
        line.drawOval(X - 15, s + 30, X - 9, s + 36, kFill);
        line.drawOval(X + 9, s + 30, X + 15, s + 36, kFill);
        line.drawLine(X - 72, e - 18, X + 72, e - 18, kStroke);
        line.drawRect(X - 72, e - 9, X + 72, e, kFill);
        line.drawOval(X - 15, e - 30, X - 9, e - 24, kFill);
        line.drawOval(X + 9, e - 30, X + 15, e - 24, kFill);
    }
}
