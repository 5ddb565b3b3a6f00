#include "view_sheet_music/kit/painter_music.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_part_entries.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"

MelokuPainterBase::MelokuPainterBase(int channel, MelokuRepository* repository,
                                     int scoreHeightPaper, LineForm form)
    : repository(repository),
      channel(channel),
      scoreHeightPaper(scoreHeightPaper),
      lineForm(form) {}

void MelokuPainterBase::create(QSize size, bool printMode, const QList<int>& channels,
                               int channel) {
    this->printMode = printMode;
    this->channels = channels;
    this->channel = channel;
    this->size = size;
    pageCount = 0;
    pages.clear();
    lineStartTicks.clear();
    linePositions.clear();
    linePages.clear();
    if (printMode)
        createPicture(size);
    else
        createScore(size);
}

void MelokuPainterBase::paint(kit::Canvas& canvas, QSize size) {
    const bool onDemand = std::exchange(stripOnDemand_, false);
    create(size, false, channels, channel);
    stripOnDemand_ = onDemand;
    if (pages.isEmpty()) return;
    canvas.save();
    canvas.clipRect(QRectF(0, 0, size.width(), size.height()));
    canvas.drawRecording(pages.picture(0));
    canvas.restore();
}

void MelokuPainterBase::paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) {
    if (pages.isEmpty()) create(size, true, channels, channel);
    if (!printMode) return;
    if (page < 0 || page >= pages.count()) return;
    const int w = lineWidth();
    const QSize pageSize = pages.picture(page).size();
    const int pw = pageSize.width();
    const int ph = pageSize.height();
    if (lineForm == LineForm::Columns)
        pages.copyTo(canvas, page, QRectF(src, 0, w, ph), QPointF(dst, composedTop));
    else
        pages.copyTo(canvas, page, QRectF(0, src, pw, w), QPointF(composedLeft, dst + composedTop));
}

MelokuLinePoint MelokuPainterBase::realPos(qint64 tick) const {
    MelokuLinePoint p;
    for (qsizetype i = 0; i < lineStartTicks.size(); ++i) {
        if (lineStartTicks.at(i) > tick) break;
        p.x = tick - lineStartTicks.at(i);
        p.y = i < linePositions.size() ? linePositions.at(i) : 0;
        p.line = int(i);
        p.page = i < linePages.size() ? linePages.at(i) : 0;
    }
    return p;
}

void MelokuPainterBase::addLine(qint64 startTick, int position, int page) {
    lineStartTicks.append(startTick);
    linePositions.append(position);
    linePages.append(page);
}

kit::Canvas* MelokuPainterBase::pageCanvas(int page) {
    return page >= 0 && page < pages.count() ? &pages.canvas(page) : nullptr;
}

int MelokuPainterBase::ownSlot() const {
    const qsizetype at = channels.lastIndexOf(channel);
    return at < 0 ? 0 : int(at);
}

int MelokuPainterBase::partCount() const {
    return qMax<int>(1, int(channels.size()));
}

int MelokuPainterBase::newPage(QSize pageSize) {
    songFirstLines.append(0);
    return pages.addPage(pageSize);
}

void MelokuPainterBase::ensurePage(int index, QSize pageSize) {
    while (pages.count() <= index) newPage(pageSize);
}

void MelokuPainterBase::placeSong(const kit::SongLayout& layout, QSize pageSize) {
    songStartPage = layout.startPage;
    songStartOffset = layout.startOffset;
    for (const int first : layout.newPageFirstLines) {
        pages.addPage(pageSize);
        songFirstLines.append(first);
    }
}

void MelokuPainterBase::textDraw(const QString& text, kit::Canvas& canvas, QPointF offset,
                                 int fontSize) const {
    kit::textDrawColumn(textFrame(), text, canvas, offset, fontSize);
}

void MelokuPainterBase::textDrawVertical(const QString& text, kit::Canvas& canvas, QPointF offset,
                                         int fontSize) const {
    kit::textDrawVertical(textFrame(), text, canvas, offset, fontSize);
}

void MelokuPainterBase::textDrawCursive(const QString& text, kit::Canvas& canvas, QPointF offset,
                                        int fontSize, qreal squeeze) const {
    kit::textDrawCursive(textFrame(), text, canvas, offset, fontSize, squeeze);
}

void MelokuPainterBase::textDrawRow(const QString& text, kit::Canvas& canvas, QPointF offset,
                                    int fontSize) const {
    kit::textDrawRow(textFrame(), text, canvas, offset, fontSize);
}

// --- The shared pipeline ---

MelokuPainterBase::MelokuPainterBase(int channel, MelokuRepository* repository,
                                     const kit::NotationStyle& style)
    : MelokuPainterBase(channel, repository, style.geometry.extent,
                        style.geometry.columns() ? LineForm::Columns : LineForm::Rows) {
    style_ = &style;
    geometry_ = style.geometry;
}

void MelokuPainterBase::setLineGeometry(const kit::LineGeometry& geometry) {
    geometry_ = geometry;
    scoreHeightPaper = geometry.extent;
    lineForm = geometry.columns() ? LineForm::Columns : LineForm::Rows;
}

kit::LineGeometry MelokuPainterBase::lineGeometry() const {
    kit::LineGeometry g = geometry_                       ? *geometry_
                          : lineForm == LineForm::Columns ? kit::frames::titleColumns
                                                          : kit::frames::rows;
    if (!geometry_) g.extent = scoreHeightPaper;
    if (!g.columns()) {
        g.firstOffset += firstPageDrop_;
        g.firstDrop += firstPageDrop_;
    }
    return g;
}

bool MelokuPainterBase::isFirstPart() const {
    return channels.isEmpty() || channels.constFirst() == channel;
}

bool MelokuPainterBase::isLastPart() const {
    return channels.isEmpty() || channels.constLast() == channel;
}

namespace {

// How long a printed line may run: the first system's lines are shorter by
// what it stands lower.
qreal lineRoom(const kit::LineGeometry& g, int firstSystemDrop, bool firstSystem) {
    return g.longestLine - (firstSystem ? firstSystemDrop : 0);
}

// The printed lines of a page.
kit::LineCutter pageLineCutter(const kit::LineGeometry& g, int firstSystemDrop) {
    return kit::LineCutter(g.pxPerTick, lineRoom(g, firstSystemDrop, false),
                           lineRoom(g, firstSystemDrop, true));
}

}  // namespace

kit::SlotWalker MelokuPainterBase::layOutLines(const kit::Recording& line,
                                               const QList<qint64>& bars,
                                               const kit::LineGeometry& g) {
    return layOutLines(line, pageLineCutter(g, firstSystemDrop_).cut(bars), g);
}

kit::SlotWalker MelokuPainterBase::layOutLines(const kit::Recording& line,
                                               const QList<kit::PrintLine>& lines,
                                               const kit::LineGeometry& g) {
    kit::SlotWalker walker = g.walker(partCount());
    const QSize pageSize = g.pageSize();
    const qreal px = g.pxPerTick;
    songFirstLines.clear();
    newPage(pageSize);
    const qreal top = g.lineTop;
    for (const kit::PrintLine& l : lines) {
        const kit::SlotWalker::Slot slot = walker.nextOf(ownSlot());
        ensurePage(slot.page, pageSize);
        kit::Canvas& page = pages.canvas(slot.page);
        const qreal at = slot.position;
        page.save();
        if (g.columns()) {
            page.clipRectLTRB(at, top, at + g.extent, top + px * l.ticks + 1);
            page.translate(at, top - px * l.start);
        } else {
            page.clipRectLTRB(top, at, top + px * l.ticks + 1, at + g.extent);
            page.translate(top - px * l.start, at);
        }
        page.drawRecording(line);
        page.restore();
        addLine(l.start, slot.position, slot.page);
    }
    printRows = walker.walked();
    return walker;
}

void MelokuPainterBase::reserveSong(const kit::SlotWalker& walker, const kit::LineGeometry& g) {
    if (!repository) return;
    const MelokuData& data = repository->getData();
    if (!data.setting.printSong || data.song.isEmpty()) return;
    const int lines = int(data.song.split(QLatin1Char('\n')).size());
    placeSong(g.columns() ? kit::SongPaginator::columns(walker, lines)
                          : kit::SongPaginator::rows(walker, lines),
              g.pageSize());
}

namespace {

// Paper kept between a comment or label set down a column and any ink
// around it, whether it had to move or stood clear where it was drawn.
constexpr qreal kPaperAroundSetText = 6;

// Paper kept between a note's glyph group moved up at a column's end and
// the ink of the notes before it, and the narrowest squeeze along the
// column such a group takes.
constexpr qreal kPaperBeforeMovedGroup = 10;
constexpr qreal kLeastGroupSqueeze = 0.25;

// The blocks and dots of a sign closing a column's last bar stand at most
// this far apart (a repeat's end: its dots, its line across, its block);
// and what reaches no further into the column than this from its end is
// the bar line the end cuts.
constexpr qreal kClosingSignSpacing = 24;
constexpr qreal kColumnEndHairline = 2;

// How wide a text is written along a row.
qreal rowTextWidth(const QString& text, int fontSize) {
    return kit::measureText(text, kit::FontRegistry::font(kit::FontRegistry::murecho, fontSize),
                            kit::textMaxWidth(text, fontSize))
        .width;
}

// How far along a row a drawing reaches: to its ops' right.
qreal rowEnd(const kit::Recording& drawing) {
    qreal end = 0;
    for (const kit::CanvasOp& op : drawing.ops()) end = qMax(end, op.bounds.right());
    return end;
}

}  // namespace

qreal MelokuPainterBase::lineLength(int line) const {
    if (line < 0 || line >= lineStartTicks.size()) return 0;
    const qint64 end = line + 1 < lineStartTicks.size() ? lineStartTicks.at(line + 1) : printedEnd_;
    return lineGeometry().pxPerTick * qreal(end - lineStartTicks.at(line));
}

qreal MelokuPainterBase::columnRoom(int line) const {
    return qMax(lineRoom(lineGeometry(), firstSystemDrop_, line == 0), lineLength(line));
}

void MelokuPainterBase::placeInLine(kit::Canvas& page, const kit::Recording& drawing, qint64 tick,
                                    qint64 until) const {
    const MelokuLinePoint p = realPos(tick);
    const kit::LineGeometry g = lineGeometry();
    page.save();
    if (p.line >= 0 && !drawing.ops().isEmpty()) {
        if (g.columns()) {
            if (!fitBelowOpening(page, drawing, p, qMax(until, tick)))
                fitToColumn(page, drawing, g.lineTop, g.lineTop + columnRoom(p.line),
                            ColumnClose{p.page, p.line, tick});
        } else {
            const qreal over = rowEnd(drawing) - (g.lineTop + lineLength(p.line));
            if (over > 0) page.translate(-qMin(over, g.pxPerTick * qreal(p.x)), 0);
        }
    }
    page.drawRecording(drawing);
    page.restore();
}

bool MelokuPainterBase::fitBelowOpening(kit::Canvas& page, const kit::Recording& drawing,
                                        const MelokuLinePoint& p, qint64 until) const {
    // The sign spans the column: every note of the bar's first tick begins
    // below all of it, so that a chord's notes keep one height.
    const qreal top = openingFurniture(page, p) + kPaperBeforeMovedGroup;
    // Its ops' boxes hold its ink: where they begin clear of the sign, so
    // does the ink, and nothing is measured.
    QRectF box;
    for (const kit::CanvasOp& op : drawing.ops())
        if (op.paint.color != QColor(Qt::white)) box |= op.bounds;
    if (box.isEmpty() || box.top() >= top) return false;
    const QRectF ink = kit::drawnExtent(drawing);
    if (ink.isEmpty() || ink.top() >= top) return false;
    const int gap = int(std::ceil(kPaperBeforeMovedGroup));
    // Down into the stretch of its own ticks as far as it goes, paper kept
    // before the next ones; what would still run past them is squeezed
    // along the column from its own bottom, so that it never lands on the
    // notes after it.
    const kit::LineGeometry g = lineGeometry();
    qreal next = g.lineTop + g.pxPerTick * qreal(until - lineStartTicks.at(p.line));
    // A tick's line across the column below it ends the room as well.
    for (const QRectF& b : furnitureBlocks(page, p.page, ink.bottom(), next, ink.left() - gap,
                                           ink.right() + gap, true))
        next = qMin(next, b.top());
    const qreal room = next - kPaperBeforeMovedGroup;
    const qreal bottom = qMax(ink.bottom(), qMin(ink.bottom() + (top - ink.top()), room));
    const qreal squeeze = qMax(kLeastGroupSqueeze, (bottom - top) / ink.height());
    page.translate(0, top);
    page.scale(1, squeeze);
    page.translate(0, -ink.top());
    return true;
}

QList<QRectF> MelokuPainterBase::repeatSignSpans(const kit::Canvas& canvas, int page,
                                                 int line) const {
    QList<QRectF> spans;
    if (!repository || line < 0 || line >= lineStartTicks.size()) return spans;
    const kit::LineGeometry g = lineGeometry();
    const qint64 start = lineStartTicks.at(line);
    const qint64 end = line + 1 < lineStartTicks.size() ? lineStartTicks.at(line + 1) : printedEnd_;
    const qreal left = linePositions.value(line);
    for (const auto& r : repository->getData().repeatList) {
        if (!r) continue;
        MelokuLinePoint p;
        p.x = r->position - start;
        p.y = int(left);
        p.line = line;
        p.page = page;
        const qreal signTop = g.lineTop + g.pxPerTick * qreal(p.x);
        const qreal reach = r->position >= start && r->position < end
                                ? openingFurniture(canvas, p)
                                : -std::numeric_limits<qreal>::infinity();
        if (std::isfinite(reach)) spans.append(QRectF(left, signTop, g.extent, reach - signTop));
        // One closing a bar down the column (the column's end follows).
        const qint64 ends = r->position + r->length;
        if (ends <= start || ends >= end) continue;
        const qreal closes =
            closingFurniture(canvas, ColumnClose{page, line, ends - 1}, left, left + g.extent);
        const qreal barEnd = g.lineTop + g.pxPerTick * qreal(ends - start);
        if (std::isfinite(closes)) spans.append(QRectF(left, closes, g.extent, barEnd - closes));
    }
    const qreal closes = closingFurniture(canvas, ColumnClose{page, line}, left, left + g.extent);
    if (std::isfinite(closes))
        spans.append(QRectF(left, closes, g.extent, g.lineTop + lineLength(line) - closes));
    return spans;
}

void MelokuPainterBase::setBelowOpening(kit::Canvas& page, const kit::Recording& drawing,
                                        qint64 tick) const {
    const MelokuLinePoint p = realPos(tick);
    const int gap = int(std::ceil(kPaperAroundSetText));
    // Below the sign as it stands in the drawing's own lane: the dots in
    // the column's middle are no reason to move a text beside them. Its
    // ops' boxes hold its ink, and a wider lane finds as much of the sign
    // or more: where they begin clear of it, so does the ink.
    const auto below = [&](const QRectF& r) {
        return openingFurniture(page, p, r.left() - gap, r.right() + gap) + kPaperAroundSetText;
    };
    qreal by = 0;
    if (p.line >= 0) {
        QRectF box;
        for (const kit::CanvasOp& op : drawing.ops())
            if (op.paint.color != QColor(Qt::white)) box |= op.bounds;
        if (!box.isEmpty() && box.top() < below(box)) {
            const QRectF ink = kit::drawnExtent(drawing);
            if (!ink.isEmpty()) by = qMax<qreal>(0, below(ink) - ink.top());
        }
    }
    page.save();
    page.translate(0, by);
    page.drawRecording(drawing);
    page.restore();
}

QList<QRectF> MelokuPainterBase::furnitureBlocks(const kit::Canvas& canvas, int page, qreal from,
                                                 qreal to, qreal left, qreal right,
                                                 bool across) const {
    QList<QRectF> blocks;
    if (page < 0 || page >= furnitureEnds_.size()) return blocks;
    const QList<kit::CanvasOp>& ops = canvas.recording().ops();
    const qsizetype n = qMin(furnitureEnds_.at(page), ops.size());
    for (qsizetype i = 0; i < n; ++i) {
        const kit::CanvasOp& op = ops.at(i);
        if (op.paint.color == QColor(Qt::white)) continue;
        const bool filled =
            (op.kind == kit::CanvasOp::Kind::Rect || op.kind == kit::CanvasOp::Kind::Oval) &&
            op.paint.fill;
        if (!filled && !(across && op.kind == kit::CanvasOp::Kind::Line)) continue;
        const QRectF& b = op.bounds;
        if (b.isEmpty() || b.top() < from || b.top() >= to || b.right() <= left ||
            b.left() >= right || (across && b.height() > b.width()))
            continue;
        blocks.append(b);
    }
    return blocks;
}

qreal MelokuPainterBase::closingFurniture(const kit::Canvas& page, const ColumnClose& close,
                                          qreal left, qreal right) const {
    qreal found = std::numeric_limits<qreal>::infinity();
    if (close.line < 0 || close.line >= lineStartTicks.size() || close.page < 0 ||
        close.page >= furnitureEnds_.size())
        return found;
    const kit::LineGeometry g = lineGeometry();
    const qint64 start = lineStartTicks.at(close.line);
    const qreal lineEnd = g.lineTop + lineLength(close.line);
    // The column's last bar starts at its last bar line before its end (the
    // bars rise: this is asked for every note set down a column, and a long
    // piece has thousands of them).
    qint64 lastBar = start;
    const auto past = std::partition_point(pageBars_.cbegin(), pageBars_.cend(), [&](qint64 bar) {
        return g.lineTop + g.pxPerTick * qreal(bar - start) < lineEnd;
    });
    if (past != pageBars_.cbegin() && *(past - 1) > lastBar) lastBar = *(past - 1);
    qreal barStart = g.lineTop + g.pxPerTick * qreal(lastBar - start);
    qreal barEnd = lineEnd;
    // A repeat ending with the bar of the tick, before the column's last
    // bar: its sign closes that bar, and a drawing running past the bar's
    // end (a note held over it) would run onto it.
    if (close.tick >= 0 && close.tick < lastBar && repository) {
        const auto next = std::upper_bound(pageBars_.cbegin(), pageBars_.cend(), close.tick);
        const auto& repeats = repository->getData().repeatList;
        const auto repeatAt = [&](auto at) {
            return next != pageBars_.cend() && *next <= lastBar &&
                   std::any_of(repeats.cbegin(), repeats.cend(),
                               [&](const auto& r) { return r && at(*r) == *next; });
        };
        if (repeatAt([](const MelokuRepeat& r) { return r.position + r.length; })) {
            const qint64 from = next != pageBars_.cbegin() ? qMax(start, *(next - 1)) : start;
            barStart = g.lineTop + g.pxPerTick * qreal(from - start);
            barEnd = g.lineTop + g.pxPerTick * qreal(*next - start);
        }
        // A repeat opening the next bar down the column: its block widens
        // that bar's line, which a drawing running to its bar's end meets.
        if (repeatAt([](const MelokuRepeat& r) { return r.position; })) {
            const qreal opens = g.lineTop + g.pxPerTick * qreal(*next - start);
            for (const QRectF& b : furnitureBlocks(page, close.page, opens - kColumnEndHairline,
                                                   opens + kColumnEndHairline, left, right, false))
                found = qMin(found, b.top());
        }
    }
    // A sign closing the bar stands in its later half (one opening it, in
    // its earlier half, stands beside the bar's first notes, not after
    // them), above the column's end: the hairline of the next bar's line
    // that the column's end cuts is the end itself, not a sign before it.
    QList<QRectF> blocks = furnitureBlocks(page, close.page, (barStart + barEnd) / 2,
                                           barEnd - kColumnEndHairline, left, right, false);
    // The sign is the blocks and dots that close up to the bar's end, each
    // near the next; a block standing apart higher up divides the bar.
    std::sort(blocks.begin(), blocks.end(),
              [](const QRectF& a, const QRectF& b) { return a.bottom() > b.bottom(); });
    qreal reach = barEnd;
    for (const QRectF& b : blocks) {
        if (b.bottom() < reach - kClosingSignSpacing) break;
        reach = qMin(reach, b.top());
        found = qMin(found, reach);
    }
    return found;
}

qreal MelokuPainterBase::openingFurniture(const kit::Canvas& page, const MelokuLinePoint& p) const {
    return openingFurniture(page, p, qreal(p.y), qreal(p.y) + lineGeometry().extent);
}

qreal MelokuPainterBase::openingFurniture(const kit::Canvas& page, const MelokuLinePoint& p,
                                          qreal left, qreal right) const {
    qreal found = -std::numeric_limits<qreal>::infinity();
    if (!repository || p.line < 0 || p.line >= lineStartTicks.size()) return found;
    const kit::LineGeometry g = lineGeometry();
    const qint64 start = lineStartTicks.at(p.line);
    const qint64 tick = start + p.x;
    const qint64 lineEnd =
        p.line + 1 < lineStartTicks.size() ? lineStartTicks.at(p.line + 1) : printedEnd_;
    // The last repeat the column opens at or before the tick, and where the
    // bar it opens ends in the column.
    qint64 opens = -1;
    for (const auto& r : repository->getData().repeatList)
        if (r && r->position >= start && r->position <= tick && r->position < lineEnd)
            opens = qMax(opens, r->position);
    if (opens < 0) return found;
    const auto next = std::upper_bound(pageBars_.cbegin(), pageBars_.cend(), opens);
    const qint64 barEnd = next != pageBars_.cend() && *next < lineEnd ? *next : lineEnd;
    const qreal signTop = g.lineTop + g.pxPerTick * qreal(opens - start);
    const qreal barBottom = g.lineTop + g.pxPerTick * qreal(barEnd - start);
    // The sign opening the bar stands in its earlier half: its block on
    // the bar line, its line across and its dots, each near the next, down
    // to where the bar's first notes begin. Its line across counts too: it
    // crosses the column where no dot stands beside a note.
    QList<QRectF> blocks = furnitureBlocks(page, p.page, signTop - kColumnEndHairline,
                                           (signTop + barBottom) / 2, left, right, true);
    std::sort(blocks.begin(), blocks.end(),
              [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    qreal reach = signTop;
    for (const QRectF& b : blocks) {
        if (b.top() > reach + kClosingSignSpacing) break;
        reach = qMax(reach, b.bottom());
        found = reach;
    }
    return found;
}

void MelokuPainterBase::fitToColumn(kit::Canvas& page, const kit::Recording& drawing, qreal top,
                                    qreal end, const ColumnClose& close) const {
    // Its ops' boxes hold its ink: where they end within the column, and
    // clear of the signs closing it, so does the ink, and nothing is measured.
    qreal boxEnd = top;
    QRectF box;
    for (const kit::CanvasOp& op : drawing.ops()) {
        if (op.paint.color == QColor(Qt::white)) continue;
        boxEnd = qMax(boxEnd, op.bounds.bottom());
        box |= op.bounds;
    }
    const int gap = int(std::ceil(kPaperBeforeMovedGroup));
    // A repeat sign closing the column keeps its place: the group ends
    // before it, with paper between them, as it ends before the column's end.
    const auto closedAt = [&](const QRectF& r) {
        return qMin(end, closingFurniture(page, close, r.left() - gap, r.right() + gap) -
                             kPaperBeforeMovedGroup);
    };
    if (boxEnd <= closedAt(box)) return;
    const QRectF ink = kit::drawnExtent(drawing);
    if (ink.isEmpty()) return;
    end = closedAt(ink);
    const qreal over = ink.bottom() - end;
    if (over <= 0) return;
    // Up into the paper the notes before it leave free, as far as it goes;
    // what still runs past the column's end is squeezed along it, from its
    // own top, so that it never lands on the notes before it.
    const QRect lane(int(std::floor(ink.left())) - gap, int(std::floor(top)),
                     int(std::ceil(ink.width())) + 2 * gap,
                     int(std::floor(ink.top())) - int(std::floor(top)));
    const std::optional<int> before = kit::inkBottomIn(page.recording(), lane);
    const qreal free =
        before ? ink.top() - qreal(*before) - kPaperBeforeMovedGroup : ink.top() - top;
    const qreal up = qBound<qreal>(0, free, over);
    const qreal squeeze =
        over > up ? qBound(kLeastGroupSqueeze, (end - (ink.top() - up)) / ink.height(), 1.0) : 1.0;
    // Where even the narrowest squeeze runs past, the rest moves up.
    const qreal still = qMax<qreal>(0, ink.top() - up + ink.height() * squeeze - end);
    page.translate(0, ink.top() - up - still);
    page.scale(1, squeeze);
    page.translate(0, -ink.top());
}

void MelokuPainterBase::textAt(kit::Canvas& canvas, const QString& text, QPointF anchor,
                               kit::TextSpot spot, int fontSize) const {
    const kit::WrittenText written(canvas, printMode);
    if (printMode && lineForm == LineForm::Columns) {
        qreal y = anchor.y() + spot.along;
        if (style_ && style_->textsWholeInColumn && walkLineEnd_ > walkLineStart_)
            y = qMax(walkLineStart_,
                     qMin(y, walkLineEnd_ - kit::verticalTextLength(text, fontSize)));
        kit::textDrawVerticalPage(text, canvas, QPointF(anchor.x() + spot.across, y), fontSize);
        return;
    }
    qreal x = anchor.x() + spot.along;
    // Along a row of a page a text near the row's end ends with the row,
    // short of the page's edge.
    if (printMode && walkLineEnd_ > walkLineStart_)
        x = qMax(walkLineStart_, qMin(x, walkLineEnd_ - rowTextWidth(text, fontSize)));
    kit::plainText(canvas, text, x, anchor.y() + spot.across, fontSize);
}

void MelokuPainterBase::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                                   const kit::NotationStyle::Texts& texts) {
    textAt(canvas, tuningName(tuning.tuning), anchor, texts.tuning, texts.labelFont);
}

void MelokuPainterBase::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                           FurnitureParts parts) {
    if (parts.ticks) kit::drawBeatLines(canvas, grid, Def::pxPerTick, size.height());
    if (!style_ || !style_->rowFurniture || !repository) return;
    const qreal px = Def::pxPerTick;
    const qreal m = size.height() / 2.0;
    const kit::Paint line = kit::Paint::stroke(1);
    if (parts.ticks)
        for (const qint64 t : grid.barStarts())
            canvas.drawLine(px * t, m - 20, px * t, m + 20, line);
    if (parts.spans) kit::rowRepeats(canvas, repository->getData().repeatList, px, m, 1, 1);
}

void MelokuPainterBase::drawLineFurniture(kit::Canvas& row, const kit::TimeGrid& grid) {
    if (!style_ || !style_->rowFurniture || !repository) return;
    const qreal px = lineGeometry().pxPerTick;
    const qreal c = style_->centreLine;
    const kit::Paint line = kit::Paint::stroke(style_->pageStroke);
    for (const qint64 t : grid.barList()) row.drawLine(px * t, c - 60, px * t, c + 60, line);
    kit::rowRepeats(row, repository->getData().repeatList, px, c, 3, style_->pageStroke);
}

void MelokuPainterBase::createScore(QSize size) {
    this->size = size;
    stripLines_.clear();
    stripWalked_ = 0;
    drawnLine_.clear();
    stripFurniture_ = kit::Recording(size);
    stripGrid_.reset();
    pages.addPage(size, false);
    kit::Canvas& canvas = pages.canvas(0);
    if (repository && style_) {
        const MelokuData& data = repository->getData();
        const qint64 end = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
        stripGrid_ = std::make_shared<const kit::TimeGrid>(data.beatList, end);
        const kit::TimeGrid& grid = *stripGrid_;
        // On demand the furniture is recorded as the lines are, as they come
        // into view; the whole of it only when something reads it whole.
        stripFurnitureKept_ = !stripOnDemand_;
        if (stripFurnitureKept_) stripFurniture_ = furnitureOf(grid);
        stripEvents(data, grid.barList());
        if (stripOnDemand_) return;
        canvas.drawRecording(stripFurniture_);
        for (const StripLine& line : std::as_const(stripLines_))
            canvas.drawRecording(line.recording);
        return;
    }
    kit::Canvas furniture(size);
    furniture.fillReplace(Qt::white);
    canvas.drawRecording(furniture.take());
}

kit::Recording MelokuPainterBase::furnitureOf(const kit::TimeGrid& grid) {
    // The white ground of the page goes with the furniture, under the lines.
    kit::Canvas furniture(size);
    furniture.fillReplace(Qt::white);
    drawStripFurniture(furniture, grid, FurnitureParts{});
    return furniture.take();
}

const kit::Recording& MelokuPainterBase::recordStripFurniture() {
    if (repository && style_) {
        const MelokuData& data = repository->getData();
        const qint64 end = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
        stripFurniture_ = furnitureOf(kit::TimeGrid(data.beatList, end));
        stripFurnitureKept_ = true;
    }
    return stripFurniture_;
}

const kit::Recording& MelokuPainterBase::wholeStripFurniture() {
    return stripFurnitureKept_ ? stripFurniture_ : recordStripFurniture();
}

std::pair<qint64, qint64> MelokuPainterBase::stripMarksWindow(qsizetype k) const {
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    const qint64 from = k <= 0 ? 0 : stripLines_.at(k).start;
    const qint64 to = k + 1 < stripLines_.size() ? stripLines_.at(k + 1).start : last;
    return {from, to};
}

kit::Recording MelokuPainterBase::stripMarksOfLine(qsizetype k) {
    kit::Canvas marks(size);
    if (stripGrid_ && k >= 0 && k < stripLines_.size()) {
        const auto [from, to] = stripMarksWindow(k);
        drawStripFurniture(marks, stripGrid_->window(from, to), FurnitureParts{true, false});
    }
    return marks.take();
}

kit::Recording MelokuPainterBase::stripSpans() {
    kit::Canvas spans(size);
    if (stripGrid_) drawStripFurniture(spans, *stripGrid_, FurnitureParts{false, true});
    return spans.take();
}

std::pair<qreal, qreal> MelokuPainterBase::stripMarksInk(qsizetype k) const {
    if (!stripGrid_ || k < 0 || k >= stripLines_.size()) return {1, 0};
    const auto [from, to] = stripMarksWindow(k);
    const qreal px = Def::pxPerTick;
    const qint64 end = qMin(to, stripGrid_->end());
    return {px * qreal(from) - kMarksReach, px * qreal(qMax(from, end)) + kMarksReach};
}

qsizetype MelokuPainterBase::stripLineOf(qint64 tick) const {
    if (stripLines_.isEmpty()) return 0;
    const auto after = std::upper_bound(stripLines_.cbegin() + 1, stripLines_.cend(), tick,
                                        [](qint64 t, const StripLine& l) { return t < l.start; });
    return qsizetype(after - stripLines_.cbegin()) - 1;
}

std::optional<MelokuPainterBase::Entries> MelokuPainterBase::walkStretches(
    const QList<MelokuScorePtr>& list) const {
    // The repository knows the two forms edits keep without a walk.
    if (const std::optional<qsizetype> tail = repository->scoreLyricsTail()) {
        if (*tail >= list.size()) return Entries{{0, list.size()}};
        return Entries{{0, *tail}, {*tail, list.size()}};
    }
    Entries out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MelokuScore* e = list.at(i).get();
        if (!e) return std::nullopt;
        if (i > 0 && e->position < list.at(i - 1)->position) {
            out.emplace_back(start, i);
            start = i;
        }
        if (!out.empty() && e->kind != MelokuScore::kindLyric) return std::nullopt;
    }
    out.emplace_back(start, list.size());
    return out;
}

MelokuPainterBase::Entries MelokuPainterBase::lineEntries(const QList<MelokuScorePtr>& list,
                                                          const Entries& stretches,
                                                          qsizetype k) const {
    // Line 0 takes every event before the next line, the last one every
    // event after its start.
    const auto from = [&](qsizetype first, qsizetype end, qsizetype line) -> qsizetype {
        if (line <= 0) return first;
        if (line >= stripLines_.size()) return end;
        const qint64 start = stripLines_.at(line).start;
        return qsizetype(
            std::lower_bound(list.cbegin() + first, list.cbegin() + end, start,
                             [](const MelokuScorePtr& e, qint64 t) { return e->position < t; }) -
            list.cbegin());
    };
    Entries out;
    for (const auto& [first, end] : stretches)
        out.emplace_back(from(first, end, k), from(first, end, k + 1));
    return out;
}

bool MelokuPainterBase::listHolds(const QList<MelokuScorePtr>& list, const Entries& stretches,
                                  const MelokuScore* event) const {
    // Each stretch is in order of position, the list as a whole need not
    // be (the lyrics of a document read from a file follow every other
    // event): the event is looked for among its position's events in each.
    for (const auto& [first, end] : stretches) {
        const auto stop = list.cbegin() + end;
        const auto lower =
            std::lower_bound(list.cbegin() + first, stop, event->position,
                             [](const MelokuScorePtr& x, qint64 t) { return x->position < t; });
        for (auto i = lower; i != stop && (*i)->position == event->position; ++i)
            if (i->get() == event) return true;
    }
    return false;
}

void MelokuPainterBase::saveLineState(StripLine& line) const {
    line.lastNoteTick = lastNoteTick_;
    line.state = eventState();
    line.hasState = true;
}

bool MelokuPainterBase::sameLineState(const StripLine& a, const StripLine& b) const {
    if (!a.hasState || !b.hasState || a.lastNoteTick != b.lastNoteTick) return false;
    if (!a.state || !b.state) return !a.state && !b.state;
    return a.state->same(*b.state);
}

void MelokuPainterBase::recordStripLine(const MelokuData& data, qsizetype k, const Entries& entries,
                                        bool restore, bool keep) {
    StripLine& line = stripLines_[k];
    if (restore) {
        // The later stretches hold lyrics alone: the first one holds the
        // line's notes.
        beginLineEvents(entries.front().first, entries.front().second);
        lastNoteTick_ = line.lastNoteTick;
        if (line.state) setEventState(*line.state);
    } else {
        saveLineState(line);
    }
    // The events drawn in the line before: most are drawn in it again below,
    // and their entries are written over in place; only those left out are
    // taken out of drawnLine_ after the walk. (The map holds every drawn
    // event of the part: each look-up into it is a miss of the cache, so
    // none is made twice.)
    std::vector<const MelokuScore*> before = std::move(line.drawn);
    line.drawn.clear();
    kit::Canvas canvas(size);
    canvas.setDiscarding(!keep);
    if (keep) canvas.reserve(line.recording.ops().size() + 8);
    const qreal unit = Def::pxPerTick;
    const qreal middle = size.height() / 2.0;
    const kit::NotationStyle::Texts& texts = style_->strip;
    if (style_->tuningOnStrip) {
        for (const auto& tuning : data.tuningList) {
            if (!tuning || tuning->ch != channel || stripLineOf(tuning->position) != k) continue;
            drawTuning(canvas, *tuning, QPointF(unit * tuning->position, middle), texts);
        }
    }
    lineReach_ = -1;
    const auto visit = [&](qsizetype i) {
        const MelokuScore* event = data.scoreList.at(i).get();
        if (event->kind == MelokuScore::kindLyric || event->ch == channel) {
            line.drawn.push_back(event);
            drawnLine_[event] = DrawnAt{k, event->position};
        }
        walkIndex_ = i;
        walkEvent(canvas, *event, QPointF(unit * event->position, middle), unit, texts, true);
    };
    // Only the part's own events and the lyrics draw: where the part's
    // entries are kept for the list as it is (a part switch found them), the
    // walk passes the other parts' events by; after an edit it reads the
    // line's events as they stand rather than walk the whole list for them.
    const std::shared_ptr<const std::vector<qsizetype>> shown =
        melokuPartEntries(*repository, channel, false);
    for (const auto& [first, end] : entries) {
        if (!shown) {
            for (qsizetype i = first; i < end; ++i) visit(i);
            continue;
        }
        for (auto at = std::lower_bound(shown->cbegin(), shown->cend(), first);
             at != shown->cend() && *at < end; ++at)
            visit(*at);
    }
    if (!before.empty()) {
        std::vector<const MelokuScore*> again = line.drawn;
        std::sort(again.begin(), again.end());
        for (const MelokuScore* e : before) {
            if (std::binary_search(again.begin(), again.end(), e)) continue;
            const auto it = drawnLine_.find(e);
            if (it != drawnLine_.end() && it->second.line == k) drawnLine_.erase(it);
        }
    }
    walkIndex_ = -1;
    line.reach = lineReach_;
    line.ink = canvas.inkSpan();
    line.recorded = keep;
    line.recording = canvas.take();
}

bool MelokuPainterBase::ensureStripLine(qsizetype k) {
    if (k < 0 || k >= stripLines_.size() || stripLines_.at(k).recorded) return true;
    if (!walkStripTo(k + 1)) return false;
    if (!repository || !style_ || !stripLines_.at(k).hasState) return false;
    const MelokuData& data = repository->getData();
    const std::optional<Entries> stretches = walkStretches(data.scoreList);
    if (!stretches) return false;
    recordStripLine(data, k, lineEntries(data.scoreList, *stretches, k), true);
    return true;
}

void MelokuPainterBase::forgetStripLine(qsizetype k) {
    if (k < 0 || k >= stripWalked_ || !stripLines_.at(k).recorded) return;
    StripLine& line = stripLines_[k];
    line.recorded = false;
    line.recording = kit::Recording(size);
}

bool MelokuPainterBase::walkStripTo(qsizetype end) {
    end = qMin(end, stripLines_.size());
    if (stripWalked_ >= end) return true;
    if (!repository || !style_ || !stripLines_.at(stripWalked_).hasState) return false;
    const MelokuData& data = repository->getData();
    const std::optional<Entries> stretches = walkStretches(data.scoreList);
    if (!stretches) return false;
    // Each line starts from the state kept at its start, as an edit's
    // update records a line, and leaves the state it ends in to the next.
    for (qsizetype k = stripWalked_; k < end; ++k) {
        recordStripLine(data, k, lineEntries(data.scoreList, *stretches, k), true, false);
#ifndef NDEBUG
        const auto [left, right] = stripLines_.at(k).ink;
        if (left <= right &&
            left < Def::pxPerTick * qreal(stripLines_.at(k).start) - kUnwalkedReach)
            qFatal(
                "a strip line's drawing reaches further back than a line not yet walked is "
                "taken to reach");
#endif
        if (k + 1 < stripLines_.size()) saveLineState(stripLines_[k + 1]);
        stripWalked_ = k + 1;
    }
    return true;
}

bool MelokuPainterBase::walkStripPast(qreal x) {
    qsizetype end = stripWalked_;
    while (end < stripLines_.size() && stripLineInk(end).first <= x) ++end;
    return walkStripTo(end);
}

std::pair<qreal, qreal> MelokuPainterBase::stripLineInk(qsizetype k) const {
    if (k < 0 || k >= stripLines_.size()) return {1, 0};
    if (k < stripWalked_) return stripLines_.at(k).ink;
    return {Def::pxPerTick * qreal(stripLines_.at(k).start) - kUnwalkedReach,
            std::numeric_limits<qreal>::max()};
}

std::vector<kit::Recording> MelokuPainterBase::stripRestAside() {
    // The walk goes on over copies of everything it keeps, put back after,
    // so that the lines not walked yet stay so.
    const QList<StripLine> lines = stripLines_;
    const auto drawn = drawnLine_;
    const qsizetype walked = stripWalked_;
    std::vector<kit::Recording> out;
    const std::optional<Entries> stretches =
        repository && style_ && walked < stripLines_.size() && stripLines_.at(walked).hasState
            ? walkStretches(repository->getData().scoreList)
            : std::nullopt;
    for (qsizetype k = walked; stretches && k < stripLines_.size(); ++k) {
        const MelokuData& data = repository->getData();
        recordStripLine(data, k, lineEntries(data.scoreList, *stretches, k), true);
        out.push_back(stripLines_.at(k).recording);
        if (k + 1 < stripLines_.size()) saveLineState(stripLines_[k + 1]);
    }
    stripLines_ = lines;
    drawnLine_ = drawn;
    stripWalked_ = walked;
    return out;
}

std::optional<kit::Recording> MelokuPainterBase::stripLineAside(qsizetype k) {
    if (k < 0 || k >= stripLines_.size()) return std::nullopt;
    if (k >= stripWalked_) {
        std::vector<kit::Recording> rest = stripRestAside();
        if (std::size_t(k - stripWalked_) >= rest.size()) return std::nullopt;
        return rest[std::size_t(k - stripWalked_)];
    }
    const bool waited = !stripLines_.at(k).recorded;
    if (!ensureStripLine(k)) return std::nullopt;
    StripLine& line = stripLines_[k];
    kit::Recording out = line.recording;
    if (waited) {
        line.recorded = false;
        line.recording = kit::Recording(size);
    }
    return out;
}

void MelokuPainterBase::stripEvents(const MelokuData& data, const QList<qint64>& bars) {
    // The strip's lines are the printed lines' stretches of bars, so that an
    // edit need record only the lines it touched.
    const kit::LineGeometry g = lineGeometry();
    for (const kit::PrintLine& l : kit::LineCutter(g.pxPerTick, g.longestLine).cut(bars))
        stripLines_.append(StripLine{l.start, l.ticks, {}, {}, {}, false, {}});
    if (stripLines_.isEmpty()) stripLines_.append(StripLine{0, 0, {}, {}, {}, false, {}});
    lastNoteTick_.reset();
    stripWalked_ = stripLines_.size();
    const QList<MelokuScorePtr>& list = data.scoreList;
    const std::optional<Entries> stretches = walkByLine ? walkStretches(list) : std::nullopt;
    if (stretches && stripOnDemand_) {
        // On demand the walk only starts here: it goes on line by line as
        // the lines come into view or are asked for (walkStripTo), so that
        // a long part shows its first screen without walking the rest.
        const Entries first = lineEntries(list, *stretches, 0);
        beginLineEvents(first.front().first, first.front().second);
        saveLineState(stripLines_[0]);
        for (StripLine& line : stripLines_) line.recorded = false;
        stripWalked_ = 0;
    } else if (stretches) {
        // In order of position each line's events are a stretch of each
        // part of the list, walked in turn; the state at each line's start
        // is kept.
        beginEvents();
        for (qsizetype k = 0; k < stripLines_.size(); ++k)
            recordStripLine(data, k, lineEntries(list, *stretches, k), false);
    } else {
        beginEvents();
        // Out of order, the walk goes through the list as it stands and no
        // line can be recorded again alone.
        std::vector<kit::Canvas> lines;
        lines.reserve(std::size_t(stripLines_.size()));
        for (qsizetype i = 0; i < stripLines_.size(); ++i) lines.emplace_back(size);
        const qreal unit = Def::pxPerTick;
        const qreal middle = size.height() / 2.0;
        const kit::NotationStyle::Texts& texts = style_->strip;
        if (style_->tuningOnStrip) {
            for (const auto& tuning : data.tuningList) {
                if (!tuning || tuning->ch != channel) continue;
                drawTuning(lines[std::size_t(stripLineOf(tuning->position))], *tuning,
                           QPointF(unit * tuning->position, middle), texts);
            }
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            const MelokuScore* event = list.at(i).get();
            if (!event) continue;
            walkIndex_ = i;
            walkEvent(lines[std::size_t(stripLineOf(event->position))], *event,
                      QPointF(unit * event->position, middle), unit, texts, true);
        }
        walkIndex_ = -1;
        for (qsizetype i = 0; i < stripLines_.size(); ++i)
            stripLines_[i].recording = lines[std::size_t(i)].take();
    }
}

std::optional<std::vector<qsizetype>> MelokuPainterBase::updateStripLines(
    const std::vector<MelokuScorePtr>& changed, const MelokuScoreJournal::Unlisted& unlisted) {
    if (!repository || !style_ || printMode || stripLines_.isEmpty()) return std::nullopt;
    if (!stripLines_.constFirst().hasState) return std::nullopt;
    updatePassedWalk_ = false;
    // The lines the walk has not reached yet are walked from the document
    // as it then stands: what an edit changes there needs no recording now.
    const auto walked = [&](qsizetype k) {
        if (k < stripWalked_) return true;
        updatePassedWalk_ = true;
        return false;
    };
    const MelokuData& data = repository->getData();
    const QList<MelokuScorePtr>& list = data.scoreList;
    const std::optional<Entries> stretches = walkStretches(list);
    if (!stretches) return std::nullopt;
    // The lines an event lay in before the edit and lies in now. An event
    // of this strip that is found in neither (a changed event no line can be
    // given for) leaves the answer to a whole recording: a line left out
    // here would stay stale through every later edit.
    std::vector<qsizetype> dirty;
    for (const MelokuScorePtr& e : changed) {
        if (!e) continue;
        bool placed = false;
        if (const auto it = drawnLine_.find(e.get()); it != drawnLine_.end()) {
            dirty.push_back(it->second.line);
            addReachingLines(dirty, it->second.tick);
            placed = true;
        }
        if (e->kind != MelokuScore::kindLyric && e->ch != channel) continue;
        addReachingLines(dirty, e->position);
        if (listHolds(list, *stretches, e.get())) {
            dirty.push_back(stripLineOf(e->position));
            placed = true;
        }
        // Gone from the list and never drawn: where no line has walked yet.
        if (!placed && walked(stripLineOf(e->position))) return std::nullopt;
    }
    // Events known only by the stretch where they stood: every line from the
    // stretch's first tick to its last, and the lines that read ahead into it.
    const auto stretch = [&](const MelokuScoreJournal::TickSpan& span) {
        addReachingLines(dirty, span.first);
        for (qsizetype k = stripLineOf(span.first); k <= stripLineOf(span.last); ++k)
            dirty.push_back(k);
    };
    if (const auto part = unlisted.parts.find(channel); part != unlisted.parts.end())
        stretch(part->second);
    if (unlisted.lyrics) stretch(*unlisted.lyrics);
    std::sort(dirty.begin(), dirty.end());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    dirty.erase(std::remove_if(dirty.begin(), dirty.end(), [&](qsizetype k) { return !walked(k); }),
                dirty.end());
    std::vector<qsizetype> recorded;
    for (std::size_t d = 0; d < dirty.size(); ++d) {
        const qsizetype k = dirty[d];
        recordStripLine(data, k, lineEntries(list, *stretches, k), true);
        recorded.push_back(k);
        if (k + 1 >= stripLines_.size()) continue;
        // The walk goes on into the next line only where it starts otherwise.
        StripLine after;
        saveLineState(after);
        StripLine& next = stripLines_[k + 1];
        if (sameLineState(after, next)) continue;
        next.lastNoteTick = after.lastNoteTick;
        next.state = after.state;
        // The first line not walked yet takes the new state and is walked
        // from it when its turn comes.
        if (!walked(k + 1)) continue;
        if (d + 1 >= dirty.size() || dirty[d + 1] != k + 1)
            dirty.insert(dirty.begin() + std::ptrdiff_t(d + 1), k + 1);
    }
    return recorded;
}

void MelokuPainterBase::addReachingLines(std::vector<qsizetype>& dirty, qint64 tick) const {
    // A line reads ahead only past its own start, so only the lines before
    // the tick's own can have read it.
    const qsizetype own = qMin(stripLineOf(tick), stripWalked_);
    for (qsizetype k = 0; k < own; ++k)
        if (stripLines_.at(k).reach >= tick) dirty.push_back(k);
}

void MelokuPainterBase::walkEvent(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                  qreal unit, const kit::NotationStyle::Texts& texts, bool lyrics) {
    if (event.kind == MelokuScore::kindLyric) {
        if (!lyrics) return;
        if (const MelokuKashi* lyric = kit::at(event.kashiList, 0)) {
            kit::TextSpot spot = texts.lyric;
            spot.across += texts.lyricPitch * qreal(event.ch);
            const int font = texts.lyricFont > 0 ? texts.lyricFont : texts.font;
            if (printMode) spot.along += lyricShift(event, spot, font);
            textAt(canvas, lyric->text, anchor, spot, font);
        }
        return;
    }
    if (event.ch != channel) return;
    if (event.kind == MelokuScore::kindComment) {
        drawComment(canvas, event, anchor, texts);
    } else if (event.kind == MelokuScore::kindTie) {
        drawTie(canvas, event, anchor, unit);
    } else if (event.kind == MelokuScore::kindNote) {
        chordNote_ = lastNoteTick_ == event.position;
        drawNote(canvas, event, anchor, unit);
        lastNoteTick_ = event.position;
    } else {
        drawMark(canvas, event, anchor, unit);
    }
}

void MelokuPainterBase::drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                qreal unit) {
    if (!style_->ties) return;
    const bool page = printMode;
    if (page && lineForm == LineForm::Columns) {
        kit::columnTie(canvas, anchor.x() + style_->pageTie.across, anchor.y(),
                       anchor.y() + unit * qreal(event.length), style_->pageTieBow,
                       style_->pageStroke);
        return;
    }
    const qreal y = anchor.y() + (page ? style_->pageTie.across : style_->stripTie.across);
    kit::tie(canvas, anchor.x(), anchor.x() + unit * qreal(event.length), y,
             page ? style_->pageTieBow : style_->stripTieBow, page ? style_->pageStroke : 1);
}

void MelokuPainterBase::drawComment(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                    const kit::NotationStyle::Texts& texts) {
    if (const MelokuComment* comment = kit::at(event.commentList, 0))
        textAt(canvas, comment->text, anchor, texts.comment, texts.font);
}

void MelokuPainterBase::createPicture(QSize size) {
    this->size = size;
    if (!repository || !style_) return;
    const MelokuData& data = repository->getData();
    const qint64 last = repository->getScoreLastPos();
    const qint64 end = Def::sheetMaxRow(last, true, data.beatList);
    const kit::LineGeometry g = lineGeometry();
    const kit::TimeGrid grid(data.beatList, end);

    // The whole part as one long line; every printed line is a slice of it.
    const qint64 length = std::max(last + 256, end + 1);
    const int along = int(qMin<qint64>(qint64(g.pxPerTick * qreal(length)), 1 << 30));
    kit::Canvas line(g.columns() ? QSize(g.extent, along) : QSize(along, g.extent));
    printedEnd_ = grid.end();
    drawLineFurniture(line, grid);
    QList<kit::PrintLine> lines = pageLineCutter(g, firstSystemDrop_).cut(grid.barList());
    if (style_->longFirstBarAlone)
        lines.removeIf([](const kit::PrintLine& l) { return l.ticks <= 0; });
    reserveSong(layOutLines(line.recording(), lines, g), g);
    furnitureEnds_.clear();
    for (int i = 0; i < pages.count(); ++i)
        furnitureEnds_.append(pages.canvas(i).recording().ops().size());
    pageBars_ = grid.barList();
    signSpans_.clear();
    pageEvents(data, grid);
    pageCount = pages.count();
}

void MelokuPainterBase::pageEvents(const MelokuData& data, const kit::TimeGrid& grid) {
    const kit::LineGeometry g = lineGeometry();
    const qreal unit = g.pxPerTick;
    const bool columns = g.columns();
    // The page and anchor of a tick: nullptr when no line holds it.
    const auto place = [&](qint64 tick, QPointF& anchor) -> kit::Canvas* {
        const MelokuLinePoint p = realPos(tick);
        if (p.line < 0 || p.page < 0 || p.page >= pages.count()) return nullptr;
        const qreal along = g.lineTop + unit * qreal(p.x);
        walkLineStart_ = g.lineTop;
        walkLineEnd_ = g.lineTop + lineLength(p.line);
        anchor = columns ? QPointF(p.y, along) : QPointF(along, p.y);
        return &pages.canvas(p.page);
    };
    const kit::NotationStyle::Texts& texts = style_->page;
    headLabels_.clear();
    QPointF at;
    const qint64 end = grid.barList().isEmpty() ? 0 : grid.barList().constLast();
    const bool tempos = isFirstPart() && style_->tempos && data.setting.printTempo;
    const qsizetype firstTempo = style_->firstTempo == kit::FirstChange::Labelled ? 0 : 1;
    // The tempo label written at a tick, if any. Along a row the tempos
    // of one tick share one label, one after the other, so that none
    // prints over another.
    const auto tempoLabel = [&](qint64 tick) -> QString {
        if (!tempos) return {};
        QStringList labels;
        for (qsizetype i = firstTempo; i < data.tempoList.size(); ++i) {
            const auto& tempo = data.tempoList.at(i);
            if (tempo && tempo->position == tick && (tempo->position < end || tick == 0))
                labels.append(QStringLiteral("♩＝") + QString::number(tempo->bpm));
            if (columns && !labels.isEmpty()) break;
        }
        return labels.join(QStringLiteral("　"));
    };
    const bool signatures = isFirstPart() && style_->signatures && data.setting.printBeat;
    const qsizetype firstSignature = style_->firstSignature == kit::FirstChange::Labelled ? 0 : 1;
    const auto signatureLabel = [](const kit::TimeSection& s) -> QString {
        return QString::number(s.numerator) + QStringLiteral("／") + QString::number(s.denominator);
    };
    // Along a row the labels of one tick share the tempo's line: the time
    // signature after the tempo, a tuning name written on that line after
    // both. Where a label starts that follows the tempo, else at `along`.
    // Down a column a time signature in the tempo's lane follows it the same way.
    const auto lengthOf = [&](const QString& text) {
        return columns ? kit::verticalTextLength(text, texts.labelFont)
                       : rowTextWidth(text, texts.labelFont);
    };
    // Along a row the tempos of one tick stand one after the other, in
    // the list's order: where the one of entry `upTo` starts.
    const auto tempoAlong = [&](qint64 tick, qsizetype upTo) {
        qreal next = texts.tempo.along;
        for (qsizetype i = firstTempo; i < upTo && i < data.tempoList.size(); ++i) {
            const auto& tempo = data.tempoList.at(i);
            if (tempo && tempo->position == tick)
                next += lengthOf(QStringLiteral("♩＝") + QString::number(tempo->bpm)) +
                        texts.labelFont / 2.0;
        }
        return next;
    };
    const auto afterTempo = [&](qint64 tick, qreal along) {
        if (const QString tempo = tempoLabel(tick); !tempo.isEmpty())
            return columns ? texts.tempo.along + lengthOf(tempo) + texts.labelFont / 2.0
                           : tempoAlong(tick, data.tempoList.size());
        return along;
    };
    // And one that follows the tempo and the time signature.
    const auto afterSignature = [&](qint64 tick, qreal along) {
        qreal next = afterTempo(tick, along);
        if (!signatures) return next;
        const auto& sections = grid.sections();
        for (qsizetype i = firstSignature; i < sections.size(); ++i) {
            const kit::TimeSection& s = sections.at(i);
            if (s.start != tick || (s.start >= end && s.start > 0)) continue;
            next = afterTempo(tick, texts.signature.along) + lengthOf(signatureLabel(s)) +
                   texts.labelFont / 2.0;
        }
        return next;
    };
    // Down a column the labels are drawn aside first and set down clear of
    // the notes and texts once those are drawn; along a row they are drawn
    // in place.
    QList<PendingLabel> tempoLabels;
    QList<PendingLabel> signatureLabels;
    QList<PendingLabel> tuningLabels;
    const auto label = [&](QList<PendingLabel>& into, qint64 tick, const auto& draw) {
        kit::Canvas* c = place(tick, at);
        if (!c) return;
        if (!columns) {
            draw(*c);
            return;
        }
        kit::Canvas aside(c->size());
        draw(aside);
        const MelokuLinePoint p = realPos(tick);
        into.append({p.page, p.line, tick, aside.take()});
    };
    if (style_->tuningOnPages) {
        for (const auto& tuning : data.tuningList) {
            if (!tuning || tuning->ch != channel) continue;
            kit::NotationStyle::Texts spots = texts;
            if (!columns && spots.tuning.across == texts.tempo.across)
                spots.tuning.along = afterSignature(tuning->position, texts.tuning.along);
            label(tuningLabels, tuning->position,
                  [&](kit::Canvas& c) { drawTuning(c, *tuning, at, spots); });
        }
    }
    if (signatures) {
        const auto& sections = grid.sections();
        for (qsizetype i = firstSignature; i < sections.size(); ++i) {
            const kit::TimeSection& s = sections.at(i);
            if (s.start >= end && s.start > 0) continue;
            kit::TextSpot spot = texts.signature;
            if (!columns) {
                // Along a row the time signature shares the tempo's line,
                // after its label, clear of it and of the tuning name below.
                spot.across = texts.tempo.across;
                spot.along = afterTempo(s.start, spot.along);
            } else if (spot.across == texts.tempo.across) {
                spot.along = afterTempo(s.start, spot.along);
            }
            label(signatureLabels, s.start,
                  [&](kit::Canvas& c) { textAt(c, signatureLabel(s), at, spot, texts.labelFont); });
        }
    }
    if (tempos) {
        for (qsizetype i = firstTempo; i < data.tempoList.size(); ++i) {
            const auto& tempo = data.tempoList.at(i);
            if (!tempo || (tempo->position >= end && tempo->position > 0)) continue;
            kit::TextSpot spot = texts.tempo;
            if (!columns) spot.along = tempoAlong(tempo->position, i);
            label(tempoLabels, tempo->position, [&](kit::Canvas& c) {
                textAt(c, QStringLiteral("♩＝") + QString::number(tempo->bpm), at, spot,
                       texts.labelFont);
            });
        }
    }
    const bool lyrics = style_->lyricPart == kit::LyricPart::First ? isFirstPart() : isLastPart();
    lastNoteTick_.reset();
    QList<AsideText> comments;
    beginEvents();
    for (qsizetype i = 0; i < data.scoreList.size(); ++i) {
        const MelokuScore* event = data.scoreList.at(i).get();
        if (!event) continue;
        walkIndex_ = i;
        kit::Canvas* c = place(event->position, at);
        if (!c) continue;
        if (columns && event->kind == MelokuScore::kindComment && event->ch == channel) {
            // A comment is drawn aside and set down its column once the
            // column's notes are drawn, clear of their marks.
            kit::Canvas aside(c->size());
            walkEvent(aside, *event, at, unit, texts, lyrics);
            const MelokuLinePoint p = realPos(event->position);
            comments.append({p.page, p.line, aside.take(), event->position});
        } else if (columns && event->kind == MelokuScore::kindLyric && lyrics) {
            // A lyric beside a bar's first notes stands clear of the repeat
            // sign opening the bar, as they do.
            kit::Canvas lyric(c->size());
            walkEvent(lyric, *event, at, unit, texts, lyrics);
            setBelowOpening(*c, lyric.take(), event->position);
        } else if (columns && event->kind == MelokuScore::kindNote && event->ch == channel) {
            // A note's glyph group on a column's last ticks ends with the
            // column, above the frame, like the texts.
            kit::Canvas note(c->size());
            walkEvent(note, *event, at, unit, texts, lyrics);
            placeInLine(*c, note.take(), event->position, event->position + event->length);
        } else if (!columns && event->kind == MelokuScore::kindComment && event->ch == channel) {
            kit::Canvas aside(c->size());
            walkEvent(aside, *event, at, unit, texts, lyrics);
            setClearAlongRow(*c, aside.take(), realPos(event->position).page);
        } else {
            walkEvent(*c, *event, at, unit, texts, lyrics);
        }
    }
    walkIndex_ = -1;
    walkLineEnd_ = -1;
    // The comments first, fitted among the notes; then the tempo, the time
    // signature that follows it and the tuning names, clear of the comments too.
    setDown(comments);
    placeLabels(tempoLabels);
    placeLabels(signatureLabels);
    placeLabels(tuningLabels);
}

namespace {

// A text drawn `s` times its size about its ink's own start (below).
kit::Recording smallerCopy(const kit::Recording& drawing, qreal s);

}  // namespace

void MelokuPainterBase::setClearAlongRow(kit::Canvas& page, const kit::Recording& drawing,
                                         int pageIndex) const {
    // The texts the row's furniture writes (a repeat's count) in the
    // drawing's band across the row.
    QRectF box;
    for (const kit::CanvasOp& op : drawing.ops())
        if (op.paint.color != QColor(Qt::white)) box |= op.bounds;
    QList<QRectF> taken;
    const QList<kit::CanvasOp>& ops = page.recording().ops();
    const qsizetype furniture = qMin(ops.size(), furnitureEnds_.value(pageIndex, qsizetype(0)));
    for (qsizetype i = 0; i < furniture; ++i) {
        const kit::CanvasOp& op = ops.at(i);
        if (op.kind == kit::CanvasOp::Kind::Text && op.paint.color != QColor(Qt::white) &&
            op.bounds.top() < box.bottom() && op.bounds.bottom() > box.top())
            taken.append(op.bounds);
    }
    // Moved the least along the row that clears them, inside the row.
    const auto clear = [&](qreal dx) {
        if (box.left() + dx < walkLineStart_ || box.right() + dx > walkLineEnd_) return false;
        return std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF& t) {
            return box.left() + dx < t.right() + kPaperAroundSetText &&
                   box.right() + dx > t.left() - kPaperAroundSetText;
        });
    };
    qreal shift = 0;
    if (!box.isEmpty() && !clear(0)) {
        std::optional<qreal> best;
        for (const QRectF& t : taken)
            for (const qreal dx : {t.right() + kPaperAroundSetText - box.left(),
                                   t.left() - kPaperAroundSetText - box.right()})
                if (clear(dx) && (!best || std::abs(dx) < std::abs(*best))) best = dx;
        shift = best.value_or(0);
    }
    page.save();
    page.translate(shift, 0);
    page.drawRecording(drawing);
    page.restore();
}

const QList<QRectF>& MelokuPainterBase::signSpansOf(int page, int line) {
    auto it = signSpans_.find({page, line});
    if (it == signSpans_.end()) {
        QList<QRectF> spans;
        if (page >= 0 && page < pages.count())
            spans = repeatSignSpans(pages.canvas(page), page, line);
        it = signSpans_.emplace(std::pair(page, line), std::move(spans)).first;
    }
    return it->second;
}

void MelokuPainterBase::placeLabels(QList<PendingLabel>& labels) {
    const kit::LineGeometry g = lineGeometry();
    for (PendingLabel& l : labels) {
        if (l.drawing.isEmpty() || l.page < 0 || l.page >= pages.count()) continue;
        kit::Canvas& page = pages.canvas(l.page);
        // At its size beside its tick, clear of the repeat signs as of the
        // ink: moved the least along its own lane, else along a lane beside
        // it in its column, so that it stays with the bar it names.
        const qreal top = g.lineTop;
        const qreal bottom = g.lineTop + lineLength(l.line);
        // Where it can, within a beat of its place, it crosses no rule or
        // block across the column either: a tempo's figure struck by a
        // beat's rule reads as another. A long name that no beat holds
        // crosses the rules.
        const qreal left = linePositions.value(l.line);
        const QList<QRectF>& signs = signSpansOf(l.page, l.line);
        const QList<QRectF> ruled = signs + furnitureBlocks(page, l.page, top - kColumnEndHairline,
                                                            bottom, left, left + g.extent, true);
        std::optional<QPointF> move;
        const std::optional<qreal> between = kit::clearMoveDown(page.recording(), l.drawing, top,
                                                                bottom, kPaperAroundSetText, ruled);
        if (between && qAbs(*between) <= g.pxPerTick * 8) {
            move = QPointF(0, *between);
        } else if (const std::optional<qreal> down = kit::clearMoveDown(
                       page.recording(), l.drawing, top, bottom, kPaperAroundSetText, signs)) {
            move = QPointF(0, *down);
        } else {
            move = kit::clearMove(page.recording(), l.drawing,
                                  QRectF(left, top, g.extent, bottom - top), kPaperAroundSetText,
                                  true, signs);
        }
        // A column crowded to the last place at the label's size: a smaller
        // copy, still readable, keeps it beside its bar, as a comment's does.
        kit::Recording drawing = l.drawing;
        for (const qreal s : {0.75, 0.5}) {
            if (move) break;
            drawing = smallerCopy(l.drawing, s);
            move =
                kit::clearMove(page.recording(), drawing, QRectF(left, top, g.extent, bottom - top),
                               kPaperAroundSetText, true, signs);
        }
        if (move) {
            page.save();
            page.translate(move->x(), move->y());
            page.drawRecording(drawing);
            page.restore();
            continue;
        }
        // No place of its column is free: the label goes to the column's head.
        for (const QString& text : kit::writtenTexts(l.drawing))
            headLabels_.append({l.page, linePositions.value(l.line), l.tick, text});
    }
}

QStringList MelokuPainterBase::headLabels(int page, int position) const {
    QList<const HeadLabel*> found;
    for (const HeadLabel& h : headLabels_)
        if (h.page == page && h.position == position) found.append(&h);
    std::stable_sort(found.begin(), found.end(),
                     [](const HeadLabel* a, const HeadLabel* b) { return a->tick < b->tick; });
    QStringList texts;
    for (const HeadLabel* h : found) texts.append(h->text);
    return texts;
}

void MelokuPainterBase::setDownNear(kit::Canvas& canvas, const kit::Recording& drawing,
                                    qint64 tick) {
    const MelokuLinePoint p = realPos(tick);
    const bool walking = walkLineEnd_ >= walkLineStart_;
    if (!walking || !lineGeometry().columns() || p.line < 0) {
        canvas.drawRecording(drawing);
        return;
    }
    notesTexts_.append({p.page, p.line, drawing, tick});
}

void MelokuPainterBase::setDown(const QList<AsideText>& comments) {
    // A note's own text first, the nearest to its note; the comments then
    // find their places among them.
    const QList<AsideText> own = std::exchange(notesTexts_, {});
    lyricTicks_.clear();
    if (!own.isEmpty() && repository) {
        for (const MelokuScorePtr& e : repository->getData().scoreList)
            if (e && e->kind == MelokuScore::kindLyric) lyricTicks_.append(e->position);
        std::sort(lyricTicks_.begin(), lyricTicks_.end());
    }
    for (const AsideText& t : own) setDownOne(t, false);
    for (const AsideText& t : comments) setDownOne(t, true);
}

QRectF MelokuPainterBase::ownStretch(const AsideText& t) const {
    const kit::LineGeometry g = lineGeometry();
    const qreal left = linePositions.value(t.line);
    const qreal end = g.lineTop + lineLength(t.line);
    const MelokuLinePoint here = realPos(t.tick);
    const qreal from = here.line == t.line ? g.lineTop + g.pxPerTick * qreal(here.x) : g.lineTop;
    qreal to = end;
    const auto next = std::upper_bound(lyricTicks_.cbegin(), lyricTicks_.cend(), t.tick);
    if (next != lyricTicks_.cend()) {
        const MelokuLinePoint there = realPos(*next);
        if (there.line == t.line) to = qMin(end, g.lineTop + g.pxPerTick * qreal(there.x));
    }
    return QRectF(left, from, g.extent, qMax<qreal>(0, to - from));
}

namespace {

// A text drawn `s` times its size about its ink's own start, where it was drawn.
kit::Recording smallerCopy(const kit::Recording& drawing, qreal s) {
    const QPointF origin = kit::drawnInk(drawing).ink.topLeft();
    kit::Canvas smaller(drawing.size());
    smaller.translate(origin.x(), origin.y());
    smaller.scale(s, s);
    smaller.translate(-origin.x(), -origin.y());
    smaller.drawRecording(drawing);
    return smaller.take();
}

}  // namespace

void MelokuPainterBase::setDownOne(const AsideText& t, bool comment) {
    if (t.drawing.isEmpty() || t.page < 0 || t.page >= pages.count()) return;
    const kit::LineGeometry g = lineGeometry();
    kit::Canvas& page = pages.canvas(t.page);
    const QRectF column(linePositions.value(t.line), g.lineTop, g.extent, lineLength(t.line));
    // Where no place of its column is free at its size, a smaller copy
    // takes the nearest free place its own start moves to, down to half
    // the size, still readable: it keeps to its column, which holds the
    // tick it belongs to.
    kit::Recording drawing = t.drawing;
    std::optional<QPointF> move;
    // A note's own text moved keeps to the stretch of its own tick, before
    // the next tick's lyric: set further it would stand beside that lyric,
    // and read as the next beat's. Only where the stretch has no place at
    // any size does it take the nearest free place of its column.
    // It keeps clear of the repeat signs across the column as of the ink.
    const QList<QRectF>& signs = signSpansOf(t.page, t.line);
    if (!comment) {
        const QRectF stretch = ownStretch(t);
        for (const qreal s : {1.0, 0.75, 0.5}) {
            drawing = s < 1 ? smallerCopy(t.drawing, s) : t.drawing;
            move = kit::clearMove(page.recording(), drawing, stretch, kPaperAroundSetText, true,
                                  signs);
            if (move) break;
        }
    }
    for (const qreal s : {1.0, 0.75, 0.5}) {
        if (move) break;
        drawing = s < 1 ? smallerCopy(t.drawing, s) : t.drawing;
        move = kit::clearMove(page.recording(), drawing, column, kPaperAroundSetText, false, signs);
    }
    if (!move && comment) {
        // A column full to the last place: the comment goes to the
        // column's head, as a label does.
        for (const QString& text : kit::writtenTexts(t.drawing))
            headLabels_.append({t.page, linePositions.value(t.line), t.tick, text});
        return;
    }
    // A note's own text with no free place stays where it was drawn.
    if (!move) drawing = t.drawing;
    const QPointF by = move.value_or(QPointF());
    page.save();
    page.translate(by.x(), by.y());
    page.drawRecording(drawing);
    page.restore();
}
