#include "view/canvas/meloku_view_edit.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_selection_area.h"
#include "view/canvas/meloku_view_edit_sheet.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_timer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"

namespace {

constexpr int kNoticeSeconds = 2;

}  // namespace

using melokuviewedit_detail::floorDiv;
using melokuviewedit_detail::sheetLengthOf;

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
