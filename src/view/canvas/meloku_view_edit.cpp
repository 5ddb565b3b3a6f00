#include "view/canvas/meloku_view_edit.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_list_identity.h"
#include "model/repository/meloku_part_entries.h"
#include "model/repository/meloku_repository.h"
#include "model/repository/meloku_score_journal.h"
#include "model/services/notice_service.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_selection_area.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"
#include "view/common/meloku_memory.h"
#include "view/common/meloku_pixel_copy.h"
#include "view/common/meloku_timer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"

namespace {

constexpr qint64 kQuickMicros = 300'000;
constexpr int kMenuReopenMs = 100;
constexpr int kNoticeSeconds = 2;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kSlotTint = 0xFFE3F2FD;
constexpr QRgb kRestTint = 0xFFC8E6C9;
constexpr QRgb kSymbolTint = 0xFFFFF9C4;
constexpr QRgb kLyricTint = 0xFFFFEBEE;
constexpr QRgb kRowLine = 0xFFB3E5FC;
constexpr QRgb kBeatLine = 0xFFE0E0E0;
constexpr QRgb kBarLine = 0xFF000000;

// floor(a / b) for b > 0, also for negative a.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

// The creation orders kept for an event's boxes: one per piece, and a box is
// built per note record present, never more; no event of a document that
// fits in memory holds more records than this.
constexpr qint64 kMaxPieces = qint64(1) << 24;

// The screen sheet of the document as it is now, in ticks.
qint64 sheetLengthOf(const MelokuRepository& repository) {
    return Def::sheetMaxRow(repository.getScoreLastPos(), false, repository.getData().beatList);
}

}  // namespace

// ---- grid ------------------------------------------------------------------------

MelokuViewEditBackground::MelokuViewEditBackground(MelokuRepository& repository_,
                                                   const QSizeF& size)
    : repository(&repository_), size_(size) {
    setZValue(kPriority);
    setAcceptedMouseButtons(Qt::NoButton);
    // paint() needs the exposed rectangle to draw only that part.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
}

QRectF MelokuViewEditBackground::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void MelokuViewEditBackground::onLoad() {
    picture = buildPicture(repository->getScaleData(), sheetLengthOf(*repository),
                           repository->getData().beatList);
    painted_ = false;
    update();
}

MelokuViewEditBackground::Picture MelokuViewEditBackground::buildPicture(
    const MelokuScale& scale, qint64 sheet, const QList<MelokuBeatPtr>& beats) {
    Picture p;
    p.sheet = sheet;
    p.rows = qMax(0, scale.count);

    // Pitch slots alternate between tinted and plain; rests, symbols and
    // lyrics have tints of their own and restart the alternation.
    bool on = false;
    for (int i = 0; i < p.rows; ++i) {
        const int style = i < scale.styleList.size() ? scale.styleList.at(i) : -1;
        QRgb fill = 0;
        switch (style) {
            case 0:
                on = !on;
                fill = on ? kSlotTint : 0;
                break;
            case 1:
                fill = on ? kSlotTint : 0;
                break;
            case 2:
                fill = kRestTint;
                on = false;
                break;
            case 3:
                fill = kSymbolTint;
                on = false;
                break;
            case 4:
                fill = kLyricTint;
                on = false;
                break;
            default:
                break;
        }
        p.rowFill.append(fill);
    }

    // One section per time signature: from the end of the one before to the
    // bar of the next change (the last one to the end of the sheet).
    qint64 start = 0;
    for (qsizetype i = 0; i < beats.size(); ++i) {
        const MelokuBeatPtr& beat = beats.at(i);
        if (!beat) continue;
        const qint64 bar = Def::barsToTicks(1, beat->signature);
        const bool valid = bar > 0;
        qint64 end = p.sheet;
        if (i + 1 < beats.size() && beats.at(i + 1)) {
            end = start + Def::barsToTicks(beat->bar, beats.at(i + 1)->bar, beat->signature);
        }
        // A change that goes back in time (a damaged document) gives an
        // empty section, never one that runs backwards.
        end = qMax(end, start);
        Section s;
        s.start = start;
        s.end = end;
        s.beat = valid ? 32 / beat->signature.at(1) : 0;
        s.bar = bar;
        p.sections.append(s);
        start = end;
    }
    return p;
}

namespace {

// The grid's pixels as a first frame painted them: a part switch builds a
// new grid, most often for a look and a stretch painted shortly before (the
// part switched back to, or another part of the same instrument), and its
// anti-aliased lines cost more than the rest of the canvas together.
struct GridPixels {
    MelokuViewEditBackground::Picture picture;
    QRect exposed;
    QImage::Format format = QImage::Format_Invalid;
    QPainter::RenderHints hints;
    QImage pixels;
};

MelokuRecentPixels<GridPixels>& paintedGrids() {
    static MelokuRecentPixels<GridPixels> kept;
    return kept;
}

}  // namespace

void MelokuViewEditBackground::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                     QWidget*) {
    if (!picture) return;
    QRectF exposed = option ? option->exposedRect : boundingRect();
    exposed = exposed.intersected(boundingRect());
    if (exposed.isEmpty()) return;
    const bool first = !painted_;
    painted_ = true;
    const std::optional<QImage::Format> format = melokuCopyableFormat(*painter, exposed);
    if (!format) {
        paintGrid(painter, *picture, exposed);
        return;
    }
    const QRect at = exposed.toAlignedRect();
    GridPixels* found = paintedGrids().find([&](const GridPixels& g) {
        return g.exposed == at && g.format == *format && g.hints == painter->renderHints() &&
               g.picture == *picture;
    });
    if (!found) {
        // Only a first frame is kept: later ones paint what scrolled or
        // changed, seldom the same stretch again.
        if (!first) {
            paintGrid(painter, *picture, exposed);
            return;
        }
        // Every pixel is painted opaquely, the ground first.
        found = &paintedGrids().keep({*picture, at, *format, painter->renderHints(),
                                      melokuPaintApart(*painter, at, *format, [&](QPainter& onto) {
                                          paintGrid(&onto, *picture, exposed);
                                      })});
    }
    painter->drawImage(QPointF(at.topLeft()), found->pixels);
}

void MelokuViewEditBackground::paintGrid(QPainter* painter, const Picture& p,
                                         const QRectF& exposed) {
    painter->fillRect(exposed, QColor::fromRgba(kWhite));

    const qreal sheetRight = qreal(p.sheet) * Def::pxPerTick;
    const qreal gridBottom = qreal(p.rows) * Def::rowHeight;

    // Rows that reach into the exposed area (one more on each side for the
    // anti-aliased lines).
    const int rowFirst =
        qMax<qint64>(0, floorDiv(qint64(std::floor(exposed.top())) - 1, Def::rowHeight));
    const int rowLast =
        qMin<qint64>(p.rows - 1, floorDiv(qint64(std::ceil(exposed.bottom())) + 1, Def::rowHeight));

    for (int i = rowFirst; i <= rowLast; ++i) {
        const QRgb fill = p.rowFill.value(i, 0);
        if (!fill) continue;
        const QRectF band =
            QRectF(0, qreal(i) * Def::rowHeight, sheetRight, Def::rowHeight).intersected(exposed);
        if (!band.isEmpty()) painter->fillRect(band, QColor::fromRgba(fill));
    }

    // The lines are one pixel wide, centred on their grid line, so each
    // shades the two pixel rows (or columns) beside it. They are filled as
    // thin rectangles rather than stroked: the stroker sends every pixel to
    // the clip on its own, which costs many times more when the window
    // repaints an uneven region (a panel or notice over the canvas).
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const qreal left = qMax<qreal>(0, exposed.left() - 1);
    const qreal right = qMin(sheetRight, exposed.right() + 1);
    if (right > left) {
        const QColor rowLine = QColor::fromRgba(kRowLine);
        for (int i = rowFirst; i <= rowLast; ++i) {
            const qreal y = qreal(i) * Def::rowHeight;
            painter->fillRect(QRectF(left, y - 0.5, right - left, 1), rowLine);
        }
    }

    // Beat and bar lines of the exposed ticks only.
    const qint64 tickFirst = floorDiv(qint64(std::floor(exposed.left())) - 1, Def::pxPerTick);
    const qint64 tickLast = floorDiv(qint64(std::ceil(exposed.right())) + 1, Def::pxPerTick) + 1;
    const qreal top = qMax<qreal>(0, exposed.top() - 1);
    const qreal bottom = qMin(gridBottom, exposed.bottom() + 1);
    auto drawLines = [&](const Section& s, qint64 step, QRgb colour) {
        if (step <= 0 || bottom <= top) return;
        const qint64 from = qMax(s.start, tickFirst);
        const qint64 to = qMin(s.end, tickLast);
        if (from > to) return;
        // The first line at or after `from` on the section's own grid.
        qint64 t = s.start + (from - s.start + step - 1) / step * step;
        const QColor line = QColor::fromRgba(colour);
        for (; t <= to; t += step) {
            const qreal x = qreal(t) * Def::pxPerTick;
            painter->fillRect(QRectF(x - 0.5, top, 1, bottom - top), line);
        }
    };
    for (const Section& s : p.sections) {
        if (s.end < tickFirst || s.start > tickLast) continue;
        drawLines(s, s.beat, kBeatLine);
        drawLines(s, s.bar, kBarLine);
    }
    painter->restore();
}

// ---- scene -------------------------------------------------------------------------

MelokuViewEdit::MelokuViewEdit(std::function<void()> onSelect_, std::function<void()> onLayout_,
                               std::function<void()> onEdited_, MelokuRepository& repository_,
                               MelokuViewModelEdit& viewModel_,
                               MelokuMenuController* menuController_, const QSizeF& viewportSize,
                               QObject* parent)
    : MelokuPlayLineScene(kLinePriority, parent),
      onSelect(std::move(onSelect_)),
      onLayout(std::move(onLayout_)),
      onEdited(std::move(onEdited_)),
      repository(&repository_),
      viewModel(&viewModel_),
      menuController(menuController_),
      releaseTimer_(new MelokuTimer(this)) {
    setSceneRect(QRectF(QPointF(0, 0), viewportSize));
    connect(releaseTimer_, &MelokuTimer::timeout, this, &MelokuViewEdit::releaseSlice);
}

MelokuViewEdit::~MelokuViewEdit() = default;

void MelokuViewEdit::onLoad() {
    // The scene fills itself on the next turn, like every scene of the page.
    QMetaObject::invokeMethod(
        this, [this] { fill(); }, Qt::QueuedConnection);
}

void MelokuViewEdit::fill() {
    if (loaded_) return;
    loaded_ = true;
    MelokuData& data = repository->getData();
    const QSizeF size = sceneRect().size();
    data.editViewWidth = size.width();

    background_ = new MelokuViewEditBackground(*repository, size);
    addItem(background_);
    background_->onLoad();

    auto* area = new SelectionArea(*viewModel, size);
    addItem(area);
    selectionArea = area;

    viewModel->clearTrackers();
    collectWaiting();

    if (data.selectedPos) drawColumnLine(data.selectedPos);
}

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

void MelokuViewEdit::drawColumnLine(std::optional<qint64> tick) {
    if (selectionLineShown) {
        if (selectionLine) {
            removeItem(selectionLine);
            delete selectionLine.data();
        }
        selectionLine.clear();
        selectionLineShown = false;
    }
    if (!tick) return;
    auto* line = new MelokuRectComponent(QPointF(qreal(*tick) * Def::pxPerTick, 0),
                                         QSizeF(kLineWidth, sceneRect().height()), kColumnLineColor,
                                         kLinePriority);
    addItem(line);
    selectionLine = line;
    selectionLineShown = true;
}

void MelokuViewEdit::selectedLine(std::optional<qint64> tick, std::optional<qint64> row) {
    viewModel->selectedLine(tick, row);
    drawColumnLine(tick);
}

void MelokuViewEdit::selectedLineResetAll(std::optional<qint64> tick, std::optional<qint64> row) {
    selectedLine(tick, row);
    MelokuData& data = repository->getData();
    const auto& link = melokuSceneLinks().rulerSelectedLine;
    if (!data.viewPosition.isNull() && link) link(data, tick);
}

void MelokuViewEdit::clearSelectedTracker() {
    viewModel->clearSelectedTracker();
}

void MelokuViewEdit::addScoreByTap(const QPointF& point) {
    // The page may be laid out again inside addTrackers, which replaces this
    // scene: the steps after it use only the view model.
    MelokuViewModelEdit& vm = *viewModel;
    const MelokuEditScope scope(vm.repository(), MelokuEditScope::Snapshots::after);
    clearSelectedTracker();
    selectedLineResetAll(std::nullopt, std::nullopt);
    const qint64 x = qint64(std::trunc(point.x()));
    const qint64 y = qint64(std::trunc(point.y()));
    const qint64 column = floorDiv(x, Def::pxPerTick);
    const qint64 row = floorDiv(y, Def::rowHeight);
    const MelokuScorePtr event = vm.scoreGenerate(column, row, 1);
    // Queued first, so that the preview reaches its player before the
    // notation strip (queued by addTrackers) is drawn again.
    vm.beepSound(row);
    if (!event) return;
    const QPointer<MelokuViewEdit> self(this);
    addTrackers({event});
    // A lyric is placed to be written: its box becomes the selection, so
    // that the score-info panel opens on its text.
    if (!self || event->kind != MelokuScore::kindLyric) return;
    for (const auto& box : vm.repository().getData().trackerList) {
        if (box && box->score == event) {
            vm.addSelectedTracker(box);
            if (onSelect) onSelect();
            break;
        }
    }
}

bool MelokuViewEdit::checkTrackerClicked(bool isDouble, qreal x, qreal y) {
    const QPointF point(x, y);
    MelokuRectTracker* hit = nullptr;
    // The first box of the list under the point, edges included.
    for (MelokuRectTracker* box : boxesNear(QRectF(point, QSizeF(0, 0)))) {
        if (box->containsForClick(point)) {
            hit = box;
            break;
        }
    }
    if (!hit) return false;
    MelokuViewModelEdit& vm = *viewModel;
    if (isDouble) {
        // One undo must bring back exactly this note, so the state after the
        // deletion is recorded as well.
        const MelokuEditScope scope(vm.repository(), MelokuEditScope::Snapshots::after);
        const MelokuScorePtr event = hit->score;
        vm.deleteScores({event});
        removeTrackers({event});
        CommonSnackBar::showSnackBar(QStringLiteral("削除しました"), kNoticeSeconds);
    } else {
        vm.clearSelectedTracker();
        vm.addSelectedTracker(hit);
        if (onSelect) onSelect();
    }
    return true;
}

void MelokuViewEdit::addTrackers(const QList<MelokuScorePtr>& events) {
    for (const MelokuScorePtr& event : events) {
        if (event) dropReleased(event.get());  // built now, never again from there
        const QList<MelokuRectTracker*> boxes = viewModel->addTracker(*viewModel, event);
        for (MelokuRectTracker* box : boxes) addBox(box);
    }
    afterTrackerEdited();
}

bool MelokuViewEdit::takeBoxesOf(const QList<MelokuScorePtr>& events) {
    MelokuData& data = repository->getData();
    for (const MelokuScorePtr& e : events) forgetWaiting(e);
    const QList<MelokuRectTracker*> boxes = viewModel->removeTrackers(events);
    if (boxes.isEmpty()) return false;
    const std::unordered_set<const MelokuRectTracker*> taken(boxes.cbegin(), boxes.cend());
    data.selectedTrackerList.removeIf(
        [&](const QPointer<MelokuRectTracker>& s) { return taken.count(s.data()) > 0; });
    for (MelokuRectTracker* box : boxes) {
        box->markSelected(false);
        if (box->scene()) box->scene()->removeItem(box);
        // The box may be the one whose drag is ending right now.
        box->deleteLater();
    }
    return true;
}

void MelokuViewEdit::removeTrackers(const QList<MelokuScorePtr>& events) {
    if (takeBoxesOf(events)) afterTrackerEdited();
}

void MelokuViewEdit::replaceTrackers(const QList<MelokuScorePtr>& removed,
                                     const QList<MelokuScorePtr>& added) {
    takeBoxesOf(removed);
    for (const MelokuScorePtr& event : added) {
        if (!event || !viewModel->showsBoxesOf(*event)) continue;
        dropReleased(event.get());  // built now, never again from there
        for (MelokuRectTracker* box : viewModel->addTracker(*viewModel, event)) addBox(box);
    }
    afterTrackerEdited();
}

void MelokuViewEdit::afterTrackerEdited() {
    MelokuData& data = repository->getData();
    const qint64 sheet = sheetLengthOf(*repository);
    if (data.editViewWidth != double(sheet) * Def::pxPerTick) {
        if (onLayout) onLayout();
        return;
    }
    queueStripRepaint();
    if (onEdited) onEdited();
}

bool MelokuViewEdit::afterMarkersEdited() {
    MelokuData& data = repository->getData();
    if (data.editViewWidth != double(sheetLengthOf(*repository)) * Def::pxPerTick) return false;
    if (background_) background_->onLoad();
    // The ruler draws its marks from the document at every paint.
    if (MelokuViewPosition* ruler = data.viewPosition.data()) ruler->update();
    queueStripRepaint();
    if (onEdited) onEdited();
    return true;
}

void MelokuViewEdit::queueStripRepaint() {
    MelokuData& data = repository->getData();
    if (data.viewScore.isNull() || stripRepaintQueued_) return;
    stripRepaintQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            stripRepaintQueued_ = false;
            MelokuData& d = repository->getData();
            const auto& link = melokuSceneLinks().stripRebuildPicture;
            if (!d.viewScore.isNull() && link) link(d);
        },
        Qt::QueuedConnection);
}

void MelokuViewEdit::handleMouseHover(const QPointF& point) {
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // Every box under the pointer decides in turn, so the last one wins.
    for (MelokuRectTracker* box : boxesNear(QRectF(point, QSizeF(0, 0)))) {
        if (!box->containsPoint(point)) continue;
        cursor = box->inResizeZone(point - box->pos()) ? Qt::SizeHorCursor : Qt::SizeAllCursor;
    }
    mouseCursor_ = cursor;
}

void MelokuViewEdit::closeMenuAnchor() {
    if (menuController && menuController->isOpen()) menuController->close();
}

QGraphicsObject* MelokuViewEdit::dragTargetAt(const QPointF& point) {
    if (!loaded_) return nullptr;
    // Boxes share one priority; the one added last lies on top.
    const QList<MelokuRectTracker*> boxes = boxesNear(QRectF(point, QSizeF(0, 0)));
    for (auto it = boxes.crbegin(); it != boxes.crend(); ++it)
        if ((*it)->containsPoint(point)) return *it;
    if (selectionArea && selectionArea->boundingRect().contains(point - selectionArea->pos()))
        return selectionArea;
    return nullptr;
}

QList<MelokuRectTracker*> MelokuViewEdit::boxesNear(const QRectF& area) {
    QList<MelokuRectTracker*> found;
    // One pixel around, so that edges and the sliver of a breath mark count.
    const QRectF probe = area.normalized().adjusted(-1, -1, 1, 1);
    buildBoxesBetween(probe.left(), probe.right());
    for (QGraphicsItem* item : items(probe, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder)) {
        if (auto* box = qgraphicsitem_cast<MelokuRectTracker*>(item)) found.append(box);
    }
    std::sort(found.begin(), found.end(),
              [](const MelokuRectTracker* a, const MelokuRectTracker* b) {
                  return a->creationOrder() < b->creationOrder();
              });
    return found;
}

// ---- host view --------------------------------------------------------------------------

MelokuViewEditWidget::MelokuViewEditWidget(MelokuRepository& repository,
                                           MelokuViewModelEdit& viewModel,
                                           std::function<void()> onSelect_,
                                           std::function<void()> onLayout_,
                                           std::function<void()> onEdited_, QWidget* parent)
    : QGraphicsView(parent),
      onSelect(std::move(onSelect_)),
      onLayout(std::move(onLayout_)),
      onEdited(std::move(onEdited_)),
      menuController(new MelokuMenuController(this)),
      lastTapTime(MelokuClock::now()),
      repository_(repository),
      viewModel_(viewModel) {
    setObjectName(QStringLiteral("editCanvas"));
    setFrameShape(QFrame::NoFrame);
    // The surrounding scroll views move the canvas; the view never scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing, true);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    viewport()->setMouseTracking(true);
    menuController->keepOpenFor = [this](QObject* target, int button) {
        // A right click on the canvas moves the menu itself.
        auto* w = qobject_cast<QWidget*>(target);
        return button == Qt::RightButton && w && (w == this || isAncestorOf(w));
    };
}

MelokuViewEditWidget::~MelokuViewEditWidget() {
    MelokuData& data = repository_.getData();
    if (data.viewEdit == melokuViewEdit) data.viewEdit.clear();
}

void MelokuViewEditWidget::build(std::optional<std::pair<qreal, qreal>> shown) {
    const QSizeF size = QSizeF(width(), height());
    auto* scene = new MelokuViewEdit(onSelect, onLayout, onEdited, repository_, viewModel_,
                                     menuController, size, this);
    MelokuViewEdit* previous = melokuViewEdit;
    melokuViewEdit = scene;
    repository_.getData().viewEdit = scene;
    // Filled before the view shows it, with the boxes of the stretch it will
    // show: its first frame paints it whole, once (boxes built while a frame
    // paints ask for one more frame).
    if (shown) scene->loadNow(shown);
    setScene(scene);
    setSceneRect(scene->sceneRect());
    if (previous) previous->deleteLater();
    if (!rightMenu) {
        const auto& link = melokuSceneLinks().editRightMenu;
        if (link) rightMenu = link(onLayout, this);
        if (rightMenu) rightMenu->hide();
    }
    if (!shown) scene->onLoad();
}

void MelokuViewEditWidget::handleTapUp(const QPointF& point) {
    if (!melokuViewEdit) return;
    QPointer<MelokuViewEdit> scene = melokuViewEdit;
    const qint64 now = MelokuClock::now();
    const bool quick = now - lastTapTime < kQuickMicros;
    lastTapTime = now;
    if (!quick) {
        if (!scene->checkTrackerClicked(false, point.x(), point.y()) && scene)
            scene->addScoreByTap(point);
    } else {
        scene->checkTrackerClicked(true, point.x(), point.y());
    }
}

void MelokuViewEditWidget::handleSecondaryTapDown(const QPointF& point) {
    if (menuController->isOpen()) {
        menuController->close();
        MelokuTimer::singleShot(kMenuReopenMs, this, [this, point] { openMenuAt(point); });
        return;
    }
    openMenuAt(point);
}

void MelokuViewEditWidget::openMenuAt(const QPointF& point) {
    if (!melokuViewEdit) return;
    const qint64 column = qint64(point.x()) / Def::pxPerTick;
    const qint64 row = qint64(point.y()) / Def::rowHeight;
    melokuViewEdit->selectedLineResetAll(column, row);
    // Without registered menu content there is nothing to show.
    if (rightMenu) menuController->open(viewport(), mapFromScene(point), rightMenu);
}

void MelokuViewEditWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF point = mapToScene(event->position().toPoint());
    event->accept();
    if (event->button() == Qt::RightButton) {
        if (!pressed_) handleSecondaryTapDown(point);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = lastPoint_ = point;
    dragTarget_ = melokuViewEdit ? melokuViewEdit->dragTargetAt(point) : nullptr;
}

void MelokuViewEditWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a quick pair is an ordinary press here: the click
    // rules measure their own time.
    mousePressEvent(event);
}

void MelokuViewEditWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = mapToScene(event->position().toPoint());
    event->accept();
    if (!pressed_) {
        if (melokuViewEdit) {
            melokuViewEdit->handleMouseHover(point);
            viewport()->setCursor(melokuViewEdit->mouseCursor());
        }
        return;
    }
    if (!dragging_) {
        if (point == pressPoint_) return;
        dragging_ = true;
        if (auto* target = dynamic_cast<MelokuDragTarget*>(dragTarget_.data()))
            target->onDragStart(dragTarget_->mapFromScene(pressPoint_));
    }
    const QPointF delta = point - lastPoint_;
    lastPoint_ = point;
    if (auto* target = dynamic_cast<MelokuDragTarget*>(dragTarget_.data()))
        target->onDragUpdate(delta);
}

void MelokuViewEditWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_) return;
    const QPointF point = mapToScene(event->position().toPoint());
    const bool wasDragging = dragging_;
    QPointer<QGraphicsObject> target = dragTarget_;
    pressed_ = dragging_ = false;
    dragTarget_.clear();
    if (wasDragging) {
        if (auto* t = dynamic_cast<MelokuDragTarget*>(target.data())) t->onDragEnd();
    } else {
        handleTapUp(point);
    }
}

void MelokuViewEditWidget::cancelDrag() {
    if (!pressed_) return;
    const bool wasDragging = dragging_;
    QPointer<QGraphicsObject> target = dragTarget_;
    pressed_ = dragging_ = false;
    dragTarget_.clear();
    if (wasDragging)
        if (auto* t = dynamic_cast<MelokuDragTarget*>(target.data())) t->onDragCancel();
}

void MelokuViewEditWidget::leaveEvent(QEvent* event) {
    if (!pressed_) viewport()->unsetCursor();
    QGraphicsView::leaveEvent(event);
}

void MelokuViewEditWidget::hideEvent(QHideEvent* event) {
    cancelDrag();
    QGraphicsView::hideEvent(event);
}

void MelokuViewEditWidget::wheelEvent(QWheelEvent* event) {
    // The canvas never scrolls itself: the scroll views around it do.
    event->ignore();
    // Shift turns the wheel sideways, as a tilt of it does.
    QWidget* around = parentWidget();
    if (!around || !(event->modifiers() & Qt::ShiftModifier) || event->angleDelta().x() != 0)
        return;
    const QPoint angle = event->angleDelta().transposed();
    const QPoint pixels = event->pixelDelta().transposed();
    QWheelEvent sideways(around->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                         pixels, angle, event->buttons(), event->modifiers() & ~Qt::ShiftModifier,
                         event->phase(), event->inverted(), event->source());
    QCoreApplication::sendEvent(around, &sideways);
    event->accept();
}

void MelokuViewEditWidget::paintEvent(QPaintEvent* event) {
    if (melokuViewEdit && melokuViewEdit->isLoaded() && melokuViewEdit->hasWaitingBoxes()) {
        // The margin beside what is painted as well.
        const QRectF painted = mapToScene(event->rect()).boundingRect();
        melokuViewEdit->buildBoxesBetween(painted.left() - MelokuViewEdit::kBuildMargin,
                                          painted.right() + MelokuViewEdit::kBuildMargin);
    }
    if (melokuViewEdit && melokuViewEdit->isLoaded()) {
        const QRectF painted = mapToScene(event->rect()).boundingRect();
        melokuViewEdit->paintedNow(painted.left(), painted.right());
    }
    QGraphicsView::paintEvent(event);
}

// ---- registration ------------------------------------------------------------------------

void registerMelokuViewEdit() {
    melokuSceneLinks().canvasReplaceEvents = [](MelokuData& data,
                                                const QList<MelokuScorePtr>& removed,
                                                const QList<MelokuScorePtr>& added) {
        MelokuViewEdit* edit = data.viewEdit.data();
        if (!edit || !edit->isLoaded()) return false;
        edit->replaceTrackers(removed, added);
        return true;
    };
    melokuSceneLinks().canvasFollowMarkers = [](MelokuData& data) {
        MelokuViewEdit* edit = data.viewEdit.data();
        return edit && edit->isLoaded() && edit->afterMarkersEdited();
    };
    mainPageHooks().editCanvas = [](MyHomePage& page, QSize box) -> QWidget* {
        MelokuViewModelEdit& viewModel = MelokuViewModelEdit::provide(page);
        QPointer<MyHomePage> p(&page);
        auto* widget = new MelokuViewEditWidget(
            page.repository(), viewModel,
            [p] {
                if (p) p->onSelect();
            },
            [p] {
                if (p) p->onLayout();
            },
            [p] {
                if (p) p->onEdited();
            });
        widget->setFixedSize(box);
        // A page on screen (a part switch, a layout change) shows the new
        // canvas in its next frame: filled now, with the boxes of the stretch
        // the page shows once the canvas stands in its place, that frame is
        // its only one. A page still being made fills it on the next turn,
        // after what it set going first.
        if (!page.isVisible()) {
            widget->build();
            return widget;
        }
        const qreal left = page.horizontalOffset();
        widget->build(std::pair{left, left + page.editCanvasScrollView()->viewport()->width()});
        return widget;
    };
}
