/*
 * Draws a rubber band from the drag calls it receives and turns it into a selection when the drag
 * ends. The start, each added delta and the resulting rectangle are kept as shared state, and
 * every change asks for a repaint of both the old and the new place. The end replaces the view
 * model's selection with the overlapped boxes, reports it through the scene's onSelect, and only
 * then may place a note.
 */
#include "view/canvas/meloku_selection_area.h"

#include <QPainter>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_viewmodel_edit.h"

namespace {

const QColor kBandFill(0x4C, 0xAF, 0x50, 0x4D);
const QColor kBandLine(0x4C, 0xAF, 0x50);
constexpr qreal kBandLineWidth = 2;

}  // namespace

SelectionArea::SelectionArea(MelokuViewModelEdit& viewModel_, const QSizeF& size)
    : viewModel(&viewModel_), size_(size) {
    setZValue(kPriority);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

MelokuViewEdit* SelectionArea::game() const {
    return qobject_cast<MelokuViewEdit*>(scene());
}

QRectF SelectionArea::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void SelectionArea::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!bandRect) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(*bandRect, kBandFill);
    QPen pen(kBandLine);
    pen.setWidthF(kBandLineWidth);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(*bandRect);
    painter->restore();
}

void SelectionArea::updateBand(const std::optional<QRectF>& before) {
    // Only the band's own neighbourhood is redrawn, never the whole canvas.
    const qreal m = kBandLineWidth + 1;
    // The margin is 2 + 1 = 3 pixels: the pen is centred on the band's edge, so a repaint of the
    // bare rectangle would leave traces of the line.
    if (before) update(before->adjusted(-m, -m, m, m));
    if (bandRect) update(bandRect->adjusted(-m, -m, m, m));
}

bool SelectionArea::overlaps(const QRectF& band, const QRectF& box) {
    // Edges are compared raw: a box at left 50 with width -1 has right 49, so the band must start
    // before 49 and end after 50.
    return band.right() > box.left() && box.right() > band.left() && band.bottom() > box.top() &&
           box.bottom() > band.top();
}

void SelectionArea::onDragStart(const QPointF& local) {
    if (MelokuViewEdit* g = game()) {
        g->closeMenuAnchor();
        g->selectedLineResetAll(std::nullopt, std::nullopt);
    }
    const std::optional<QRectF> before = bandRect;
    bandStart = local;
    bandEnd = local;
    bandRect = QRectF(local, QSizeF(0, 0));
    updateBand(before);
}

void SelectionArea::onDragUpdate(const QPointF& delta) {
    if (!bandStart) return;
    const std::optional<QRectF> before = bandRect;
    bandEnd += delta;
    // The corners stay unsorted in bandStart and bandEnd; from (100, 50), a delta of (-30, 20)
    // gives x 70 to 100, y 50 to 70.
    bandRect = QRectF(*bandStart, bandEnd).normalized();
    updateBand(before);
}

void SelectionArea::onDragEnd() {
    if (!bandRect) return;
    const QRectF band = *bandRect;
    const QPointF start = bandStart.value_or(bandEnd);
    const bool returned = bandEnd == start;
    const std::optional<QRectF> before = bandRect;
    // Cleared before the scene is called, as those calls may rebuild the page; the steps below use
    // the local copies.
    bandRect.reset();
    bandStart.reset();
    updateBand(before);

    MelokuViewModelEdit& vm = *viewModel;
    vm.clearSelectedTracker();
    QPointer<MelokuViewEdit> g = game();
    if (g) {
        // The band's own rectangle in canvas pixels (the area lies at 0, 0).
        const QRectF canvasBand = band.translated(pos());
        // A breath mark's box has the width -1; the rule reads its edges as
        // they are, so only a band reaching into its sliver selects it.
        for (MelokuRectTracker* box : g->boxesNear(canvasBand))
            if (overlaps(canvasBand, box->globalRect())) vm.addSelectedTracker(box);
    }
    // The callback may destroy the scene, and this item with it, so g is tested again before pos()
    // is read.
    if (g && g->onSelect) g->onSelect();
    if (returned && g) g->addScoreByTap(start + pos());
}

void SelectionArea::onDragCancel() {
    onDragEnd();
}
