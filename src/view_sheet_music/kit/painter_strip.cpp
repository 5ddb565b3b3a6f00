// The strip, recorded line by line. `stripEvents` records the whole part
// as a run of lines; `updateStripLines` records again only the lines an
// edit reached (its own line, the lines whose ink reaches into it, and the
// lines after it until the walk's state matches what was recorded), and
// falls back to the whole recording whenever it cannot tell. Every line
// keeps the walk state at its start, so one line can be recorded alone;
// the lines read as one (`stripRestAside`) are op for op what a whole
// recording draws.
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
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"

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
