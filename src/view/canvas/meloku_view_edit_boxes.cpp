#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "model/def/def_canvas.h"
#include "model/repository/meloku_list_identity.h"
#include "model/repository/meloku_part_entries.h"
#include "model/repository/meloku_score_journal.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_edit_sheet.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"
#include "view/common/meloku_memory.h"
#include "view/common/meloku_timer.h"

namespace {

// The creation orders kept for an event's boxes: one per piece, and a box is
// built per note record present, never more; no event of a document that
// fits in memory holds more records than this.
constexpr qint64 kMaxPieces = qint64(1) << 24;

}  // namespace

using melokuviewedit_detail::floorDiv;

// ---- boxes built on demand and let go ----------------------------------------------------

std::shared_ptr<const MelokuBoxPlan> MelokuBoxPlan::of(
    const MelokuRepository& repository, qint64 ch,
    std::vector<std::shared_ptr<MelokuBoxPlan>>& kept) {
    const MelokuData& d = repository.getData();
    const MelokuScoreJournal& journal = repository.scoreJournal();
    const quint64 now = journal.serial();
    // The shown events, as the list holds them now: the entries kept for
    // the part walk only its events and the lyrics, not every part's.
    const std::shared_ptr<const std::vector<qsizetype>> entries = melokuPartEntries(repository, ch);
    const auto shown = [&](const MelokuScore& e) {
        return e.kind == MelokuScore::kindLyric || e.ch == ch;
    };
    // A plan holds while no event it may show was noted since: an event of
    // another part added, removed or changed moves none of its boxes.
    std::vector<MelokuScorePtr> noted;
    const auto holds = [&](MelokuBoxPlan& plan) {
        if (plan.serial == now) return true;
        if (!journal.since(plan.serial, noted)) return false;
        for (const MelokuScorePtr& e : noted)
            if (e && (e->kind == MelokuScore::kindLyric || e->ch == plan.ch)) return false;
        plan.serial = now;
        return true;
    };
    std::shared_ptr<MelokuBoxPlan> found;
    for (auto it = kept.begin(); it != kept.end();) {
        if (!holds(**it)) {
            it = kept.erase(it);
            continue;
        }
        if ((*it)->ch == ch) {
            found = *it;
            it = kept.erase(it);
            continue;
        }
        ++it;
    }
    // The same events in the same order as the list holds them now (the
    // list may have been replaced without a note, as by an open); a list
    // that still shows what it showed when the plan last matched it is not
    // read again.
    const MelokuListIdentity list = MelokuListIdentity::of(d.scoreList);
    if (found && !(found->list == list)) {
        const std::vector<MelokuScorePtr>& events = found->events;
        std::size_t k = 0;
        for (const qsizetype i : *entries) {
            const MelokuScore* e = d.scoreList.at(i).get();
            if (!e || !shown(*e)) continue;
            if (k >= events.size() || events[k].get() != e) {
                found.reset();
                break;
            }
            ++k;
        }
        if (found && k != events.size()) found.reset();
        if (found) found->list = list;
    }
    if (!found) {
        found = std::make_shared<MelokuBoxPlan>();
        MelokuBoxPlan& plan = *found;
        plan.ch = ch;
        plan.serial = now;
        plan.list = list;
        plan.events.reserve(entries->size());
        plan.orders.reserve(entries->size());
        // The events come mostly in order of position: most land in the
        // stretch of the one before, which is then not looked up again.
        qint64 lastKey = 0;
        Stretch* last = nullptr;
        for (const qsizetype i : *entries) {
            const MelokuScorePtr& event = d.scoreList.at(i);
            if (!event || !shown(*event)) continue;
            const MelokuScore& e = *event;
            // A box lies between its event's start and end (a comment shows
            // a quarter note's width, a breath mark a sliver left of its
            // start); a damaged length that points backwards may take a box
            // twice its length back.
            const qint64 from = e.position + 2 * qMin<qint64>(e.length, 0);
            const qint64 to = e.position + qMax<qint64>(e.length, 8);
            const qint64 key = floorDiv(from * Def::pxPerTick - 2, kWidth);
            if (!last || key != lastKey) {
                last = &plan.stretches[key];
                lastKey = key;
            }
            const qreal reach = qreal(to * Def::pxPerTick + 2);
            if (last->events.empty() || reach > last->reach) last->reach = reach;
            plan.span = std::max(plan.span, reach - qreal(key * kWidth));
            last->events.push_back(std::uint32_t(plan.events.size()));
            plan.events.push_back(event);
            plan.orders.push_back(plan.orderCount);
            plan.orderCount += quint64(qBound<qint64>(1, e.count, kMaxPieces));
        }
    }
    kept.push_back(found);
    while (kept.size() > 2) kept.erase(kept.begin());
    return found;
}

void MelokuViewEdit::collectWaiting() {
    plan_ = MelokuBoxPlan::of(*repository, repository->getData().ch, viewModel->boxPlans);
    orderBase_ = MelokuRectTracker::reserveCreationOrders(plan_->orderCount);
    forgotten_.clear();
    waiting_.clear();
    released_.clear();
    releasedIn_.clear();
    releasedSpan_ = 0;
    for (const auto& [key, stretch] : plan_->stretches)
        waiting_.emplace_hint(waiting_.end(), key, &stretch);
}

void MelokuViewEdit::buildStretch(
    std::map<qint64, const MelokuBoxPlan::Stretch*>::iterator stretch) {
    // Taken out first, so that nothing reached while it is built builds it
    // again.
    const MelokuBoxPlan::Stretch& events = *stretch->second;
    waiting_.erase(stretch);
    // The plan lives while this scene holds it, whatever a box built does.
    const std::shared_ptr<const MelokuBoxPlan> plan = plan_;
    for (const std::uint32_t k : events.events) {
        const MelokuScorePtr& event = plan->events[k];
        if (forgotten_.count(event.get())) continue;  // left the document meanwhile
        quint64 order = orderBase_ + plan->orders[k];
        for (MelokuRectTracker* box : viewModel->addTracker(*viewModel, event)) {
            box->takeReservedOrder(order++);
            addBox(box);
        }
    }
}

void MelokuViewEdit::buildReleased(std::map<qint64, ReleasedStretch>::iterator stretch) {
    const std::vector<std::pair<MelokuScorePtr, quint64>> events =
        std::move(stretch->second.events);
    released_.erase(stretch);
    for (const auto& [event, first] : events) {
        releasedIn_.erase(event.get());
        quint64 order = first;
        for (MelokuRectTracker* box : viewModel->addTracker(*viewModel, event)) {
            box->takeReservedOrder(order++);
            addBox(box);
        }
    }
}

void MelokuViewEdit::buildBoxesBetween(qreal left, qreal right) {
    if (waiting_.empty() && released_.empty()) return;
    // A stretch keyed before this one reaches no pixel from `left` on.
    constexpr qreal kFar = 1e15;  // beyond any canvas; keeps the cast defined
    const qint64 width = MelokuBoxPlan::kWidth;
    const auto firstKey = [&](qreal span) {
        return floorDiv(qint64(std::floor(qBound(-kFar, left - span, kFar))), width);
    };
    if (!waiting_.empty()) {
        for (auto it = waiting_.lower_bound(firstKey(plan_->span));
             it != waiting_.end() && qreal(it->first * width) <= right;) {
            const auto next = std::next(it);
            if (it->second->reach >= left) buildStretch(it);  // erases this stretch alone
            it = next;
        }
    }
    for (auto it = released_.lower_bound(firstKey(releasedSpan_));
         it != released_.end() && qreal(it->first * width) <= right;) {
        const auto next = std::next(it);
        if (it->second.reach >= left) buildReleased(it);  // erases this stretch alone
        it = next;
    }
}

void MelokuViewEdit::loadNow(std::optional<std::pair<qreal, qreal>> shown) {
    fill();
    if (shown) buildBoxesBetween(shown->first - kBuildMargin, shown->second + kBuildMargin);
    // What filling the scene asks of its views is settled now: before the
    // scene has a view it asks nothing of one (not a second frame after the
    // first, which paints it whole).
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void MelokuViewEdit::buildAllBoxes() {
    while (!waiting_.empty()) buildStretch(waiting_.begin());
    while (!released_.empty()) buildReleased(released_.begin());
}

void MelokuViewEdit::forgetWaiting(const MelokuScorePtr& event) {
    if (!event) return;
    // Only an event of the plan can wait there; another one is never
    // looked up.
    if (!waiting_.empty()) forgotten_.insert(event.get());
    dropReleased(event.get());
}

void MelokuViewEdit::dropReleased(const MelokuScore* event) {
    const auto in = releasedIn_.find(event);
    if (in == releasedIn_.end()) return;
    const auto stretch = released_.find(in->second);
    releasedIn_.erase(in);
    if (stretch == released_.end()) return;
    auto& events = stretch->second.events;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const auto& e) { return e.first.get() == event; }),
                 events.end());
    if (events.empty()) released_.erase(stretch);
}

void MelokuViewEdit::paintedNow(qreal left, qreal right) {
    painted_ = {left, right};
    // A let-go under way takes the latest paint up at its next slice.
    if (!releaseTimer_->isActive()) releaseTimer_->start(kReleaseAfterMs);
}

void MelokuViewEdit::releaseSlice() {
    const Released slice = releaseFarBoxes(painted_.first, painted_.second, kReleasePerSlice);
    // A slice that let nothing go would find the same next time.
    if (slice.more && slice.boxes > 0) releaseTimer_->start(0);
    if (slice.events > 0) emit farBoxesLetGo(slice.events);
}

MelokuViewEdit::Released MelokuViewEdit::releaseFarBoxes(qreal left, qreal right,
                                                         qsizetype mostEvents) {
    Released released;
    if (!loaded_) return released;
    left -= kKeepAround;
    right += kKeepAround;
    const auto far = [&](const QRectF& r) { return r.right() < left || r.left() > right; };
    // An event's boxes go together, and only when none of them is near,
    // selected or in a gesture.
    const auto keeps = [&](const MelokuRectTracker& box) {
        return box.selected || box.dragging || box.moving || box.resizingLeft ||
               box.resizingRight || !far(box.globalRect());
    };
    std::vector<MelokuScorePtr> events;
    std::unordered_set<const MelokuScore*> seen;
    // Looks no further than the events a slice lets go: one more tells
    // that some are left.
    for (auto g = groups_.begin(); g != groups_.end() && qsizetype(events.size()) <= mostEvents;
         ++g) {
        QGraphicsItem* group = g->second;
        // A group's bounds cover every place its boxes have stood.
        if (!group || !far(group->boundingRect())) continue;
        for (QGraphicsItem* item : group->childItems()) {
            auto* box = qgraphicsitem_cast<MelokuRectTracker*>(item);
            if (!box || !box->score || !seen.insert(box->score.get()).second) continue;
            bool kept = keeps(*box);
            for (const QPointer<MelokuRectTracker>& sibling : box->siblings)
                kept = kept || (sibling && keeps(*sibling));
            if (!kept) events.push_back(box->score);
            if (qsizetype(events.size()) > mostEvents) break;
        }
    }
    if (qsizetype(events.size()) > mostEvents) {
        events.resize(std::size_t(mostEvents));
        released.more = true;
    }
    const qint64 width = MelokuBoxPlan::kWidth;
    const bool sliced = mostEvents < std::numeric_limits<qsizetype>::max();
    const qint64 began = MelokuClock::now();
    for (const MelokuScorePtr& event : events) {
        if (sliced && released.events > 0 && MelokuClock::now() - began >= kReleaseSliceMicros) {
            released.more = true;
            break;
        }
        const QList<MelokuRectTracker*> boxes = viewModel->removeTracker(event);
        if (boxes.isEmpty()) continue;
        ++released.events;
        qreal from = std::numeric_limits<qreal>::max();
        qreal to = std::numeric_limits<qreal>::lowest();
        quint64 order = std::numeric_limits<quint64>::max();
        for (MelokuRectTracker* box : boxes) {
            const QRectF r = box->globalRect();
            from = std::min(from, r.left());
            to = std::max(to, r.right());
            order = std::min(order, box->creationOrder());
            removeItem(box);
            // Far from the screen and in no gesture: nothing is using it.
            delete box;
        }
        released.boxes += boxes.size();
        const qint64 key = floorDiv(qint64(std::floor(from)) - 2, width);
        ReleasedStretch& stretch = released_[key];
        stretch.events.emplace_back(event, order);
        stretch.reach = std::max(stretch.reach, to + 2);
        releasedSpan_ = std::max(releasedSpan_, to + 2 - qreal(key * width));
        releasedIn_[event.get()] = key;
    }
    // Handing the freed memory back walks the heap: only once idle.
    if (released.boxes > 0) melokuGiveBackFreedMemorySoon();
    return released;
}

void MelokuViewEdit::addBox(MelokuRectTracker* box) {
    QGraphicsItem*& group = groups_[floorDiv(qint64(std::floor(box->pos().x())), kGroupWidth)];
    if (!group) {
        group = new MelokuBoxGroup;
        addItem(group);
    }
    box->setParentItem(group);
    box->coverInGroup();
}
