/*
 * Holds the one hook table of the process and builds the fixed-size blank pane for an area that
 * has no view.
 */
#include "view/main/meloku_view_main_hooks.h"

#include <QGraphicsScene>

MainPageHooks& mainPageHooks() {
    // Created on the first call with its hooks unset; later calls return the same object.
    static MainPageHooks hooks;
    return hooks;
}

AreaPlaceholder::AreaPlaceholder(const QString& areaName, QSize box, const QColor& background) {
    setObjectName(areaName);
    auto* scene = new QGraphicsScene(QRectF(QPointF(0, 0), QSizeF(box)), this);
    setScene(scene);
    setBackgroundBrush(background);
    setFrameShape(QFrame::NoFrame);
    // The surrounding scroll view moves the pane; the pane itself never scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(box);
}
