#pragma once
// Picking operations out of a painter's recording, for the painter tests.

#include <QList>
#include <QRectF>
#include <QString>

#include "view_sheet_music/kit/canvas.h"

namespace canvasops {

// The operations of one kind, in recording order.
inline QList<kit::CanvasOp> ofKind(const QList<kit::CanvasOp>& ops, kit::CanvasOp::Kind kind) {
    QList<kit::CanvasOp> out;
    for (const kit::CanvasOp& op : ops)
        if (op.kind == kind) out.append(op);
    return out;
}

// The text operations that draw exactly this text.
inline QList<kit::CanvasOp> texts(const QList<kit::CanvasOp>& ops, const QString& text) {
    QList<kit::CanvasOp> out;
    for (const kit::CanvasOp& op : ofKind(ops, kit::CanvasOp::Kind::Text))
        if (op.text == text) out.append(op);
    return out;
}

// The device rectangles of the operations of one kind.
inline QList<QRectF> rectsOf(const QList<kit::CanvasOp>& ops, kit::CanvasOp::Kind kind) {
    QList<QRectF> out;
    for (const kit::CanvasOp& op : ofKind(ops, kind)) out.append(op.deviceRect());
    return out;
}

}  // namespace canvasops
