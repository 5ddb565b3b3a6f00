#pragma once
// SelectionArea: the rubber band of the edit canvas. It lies under every
// note box and covers the whole canvas, so it receives exactly the drags
// that start where there is no box. The boxes that the band overlaps with a
// positive area become the selection; a band that comes back to its start
// point adds a note there, as a click would.

#include <QGraphicsObject>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "view/canvas/meloku_view_drag_target.h"

class MelokuViewEdit;
class MelokuViewModelEdit;

class SelectionArea : public QGraphicsObject, public MelokuDragTarget {
    Q_OBJECT
  public:
    static constexpr qreal kPriority = 5;

    SelectionArea(MelokuViewModelEdit& viewModel, const QSizeF& size);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void onDragStart(const QPointF& localPosition) override;
    void onDragUpdate(const QPointF& delta) override;
    void onDragEnd() override;
    void onDragCancel() override;

    // Does a rectangle (x, y, right, bottom) overlap the band with a
    // positive area? Touching edges do not count.
    static bool overlaps(const QRectF& band, const QRectF& box);

    MelokuViewModelEdit* viewModel;
    std::optional<QRectF> bandRect;
    std::optional<QPointF> bandStart;
    QPointF bandEnd;

  private:
    MelokuViewEdit* game() const;
    // Redraws where the band was and where it is now.
    void updateBand(const std::optional<QRectF>& before);

    QSizeF size_;
};
