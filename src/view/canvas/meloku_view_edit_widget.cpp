/*
 * Hosts the scene of the edit canvas and turns mouse events into taps, drags, hovers and menu
 * requests for it. build() makes the scene and publishes it in the document; until it has run, the
 * handlers find no scene and do little or nothing. A left press picks a drag target, the first
 * real move starts the drag, and the release either ends that drag or counts as a tap. Painting
 * first has the scene build the boxes still waiting in the exposed stretch, then draws.
 */
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"
#include "view/common/meloku_timer.h"

namespace {

// Compared with the difference of two MelokuClock::now() readings. A gap of 299,999 is quick, a
// gap of 300,000 is not.
constexpr qint64 kQuickMicros = 300'000;
constexpr int kMenuReopenMs = 100;

}  // namespace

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
    // Without focus here, a click on the canvas leaves the keyboard with the widget that had it.
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing, true);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // The view no longer widens exposed areas for antialiasing, so an item must cover its soft
    // edges in its own bounding rectangle or traces of it stay behind.
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    // Without tracking, Qt sends moves only while a button is down, and the hover branch of
    // mouseMoveEvent() would not run.
    viewport()->setMouseTracking(true);
    menuController->keepOpenFor = [this](QObject* target, int button) {
        // A right click on the canvas moves the menu itself.
        auto* w = qobject_cast<QWidget*>(target);
        // Presses arrive at the viewport, a child of this view, so ancestors are tested as well as
        // the view itself.
        return button == Qt::RightButton && w && (w == this || isAncestorOf(w));
    };
}

// The document's pointer is cleared only while it still names this view's scene; one that another
// view has put there since is kept.
MelokuViewEditWidget::~MelokuViewEditWidget() {
    MelokuData& data = repository_.getData();
    if (data.viewEdit == melokuViewEdit) data.viewEdit.clear();
}

// Replaces the scene, sized from the widget as it is now, so the widget needs its final size
// first. With `shown` the scene is loaded before the view gets it; without, onLoad() runs at the
// end.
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
    // Deleted only once control is back in the event loop, so a rebuild started from a callback of
    // the old scene does not destroy it while it still runs.
    if (previous) previous->deleteLater();
    // Made once and kept over later builds. It is hidden at once because, as a child of this view,
    // it would otherwise appear along with it.
    if (!rightMenu) {
        const auto& link = melokuSceneLinks().editRightMenu;
        if (link) rightMenu = link(onLayout, this);
        if (rightMenu) rightMenu->hide();
    }
    if (!shown) scene->onLoad();
}

// Each tap restarts the measure, quick or not. Taps at 0, 200,000 and 450,000 make the second and
// the third quick, as their gaps are 200,000 and 250,000. The constructor's time counts as the tap
// before the first.
void MelokuViewEditWidget::handleTapUp(const QPointF& point) {
    if (!melokuViewEdit) return;
    QPointer<MelokuViewEdit> scene = melokuViewEdit;
    const qint64 now = MelokuClock::now();
    const bool quick = now - lastTapTime < kQuickMicros;
    lastTapTime = now;
    if (!quick) {
        // A note is added only if the tracker did not take the tap. The scene is tested again
        // because the call may have led to its deletion.
        if (!scene->checkTrackerClicked(false, point.x(), point.y()) && scene)
            scene->addScoreByTap(point);
    } else {
        scene->checkTrackerClicked(true, point.x(), point.y());
    }
}

// A right press passes the menu's event filter through keepOpenFor, so the menu can still be open
// here. It is closed first and opened at the new point after the delay.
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
    // Both divisions drop the remainder: if rowHeight were 20, y = 59.7 would become 59 and then
    // row 2.
    const qint64 column = qint64(point.x()) / Def::pxPerTick;
    const qint64 row = qint64(point.y()) / Def::rowHeight;
    // Must come before the menu opens, since the menu tests its entries as it is shown and they
    // should reflect this selection.
    melokuViewEdit->selectedLineResetAll(column, row);
    // Without registered menu content there is nothing to show.
    if (rightMenu) menuController->open(viewport(), mapFromScene(point), rightMenu);
}

void MelokuViewEditWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF point = mapToScene(event->position().toPoint());
    event->accept();
    if (event->button() == Qt::RightButton) {
        // Ignored while the left button is held, so a menu cannot open in the middle of a drag.
        if (!pressed_) handleSecondaryTapDown(point);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = lastPoint_ = point;
    // Chosen once, at the press: the drag stays with this item even when the pointer leaves it.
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
        // There is no threshold: any change of the point makes a drag, and its release is then no
        // tap, even where no target was hit.
        if (point == pressPoint_) return;
        dragging_ = true;
        if (auto* target = dynamic_cast<MelokuDragTarget*>(dragTarget_.data()))
            target->onDragStart(dragTarget_->mapFromScene(pressPoint_));
    }
    // Each update carries only the step since the last one. A press at (100, 40) moved to (103,
    // 40) and then (105, 41) starts at the press point and sends (3, 0) and (2, 1).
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
    // Cleared before the target is told, so a cancelDrag() reached from onDragEnd() finds nothing
    // pressed and returns.
    pressed_ = dragging_ = false;
    dragTarget_.clear();
    if (wasDragging) {
        if (auto* t = dynamic_cast<MelokuDragTarget*>(target.data())) t->onDragEnd();
    } else {
        handleTapUp(point);
    }
}

// Ends a press without a tap. A target already being dragged gets onDragCancel() in place of
// onDragEnd(); a press that has not moved is just forgotten.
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
    // Returning here leaves the event ignored, so Qt offers it to the parent unchanged. A wheel
    // that already has a sideways part is not turned again.
    if (!around || !(event->modifiers() & Qt::ShiftModifier) || event->angleDelta().x() != 0)
        return;
    // An angle of (0, 120) becomes (120, 0).
    const QPoint angle = event->angleDelta().transposed();
    const QPoint pixels = event->pixelDelta().transposed();
    QWheelEvent sideways(around->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                         pixels, angle, event->buttons(), event->modifiers() & ~Qt::ShiftModifier,
                         event->phase(), event->inverted(), event->source());
    // The copy goes out without Shift, so the receiver does not see the modifier again. Accepting
    // the original keeps Qt from passing it on too, which would scroll a second time.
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
        // Reports only the exposed stretch, without the margin that was built beside it.
        const QRectF painted = mapToScene(event->rect()).boundingRect();
        melokuViewEdit->paintedNow(painted.left(), painted.right());
    }
    QGraphicsView::paintEvent(event);
}
