#pragma once
// A component of the edit canvas that receives drags. The canvas's view
// decides between a click and a drag and delivers the whole drag (start,
// updates, end or cancel) to the topmost target under the press point, even
// when the pointer later leaves it or the canvas.

#include <QPointF>

class MelokuDragTarget {
  public:
    virtual ~MelokuDragTarget() = default;
    // The press point, in the target's own coordinates.
    virtual void onDragStart(const QPointF& localPosition) = 0;
    // The pointer's movement since the last update (or since the press).
    virtual void onDragUpdate(const QPointF& delta) = 0;
    virtual void onDragEnd() = 0;
    // A drag that ended without a release (the view went away or hid).
    virtual void onDragCancel() = 0;
};
