/*
 * Draws filled rectangles and keeps at most one of them as a scene's play line. playLine replaces
 * or removes that line, and movePlayingLine then slides it by animating its "pos" property. The
 * animation is a child of the line, so it cannot outlive it.
 */
#include "view/canvas/meloku_view_play_line.h"

#include <QPainter>
#include <QPropertyAnimation>

#include "model/def/def_canvas.h"

MelokuRectComponent::MelokuRectComponent(const QPointF& position, const QSizeF& size,
                                         const QColor& fill, qreal priority, QGraphicsItem* parent)
    : QGraphicsObject(parent), size_(size), fill_(fill) {
    setPos(position);
    setZValue(priority);
    // A line never takes the pointer: gestures go to what lies below it.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

QRectF MelokuRectComponent::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void MelokuRectComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->fillRect(boundingRect(), fill_);
}

MelokuPlayLineScene::MelokuPlayLineScene(qreal playLinePriority, QObject* parent)
    : QGraphicsScene(parent), playLinePriority_(playLinePriority) {}

MelokuPlayLineScene::~MelokuPlayLineScene() {
    // Stops the move while its line still exists; the base destructor deletes the scene's items
    // afterwards.
    if (move_) move_->stop();
}

void MelokuPlayLineScene::playLine(std::optional<qint64> tick) {
    if (playingLineShown) {
        if (move_) move_->stop();
        if (playingLine) {
            removeItem(playingLine);
            delete playingLine.data();
        }
        playingLine.clear();
        playingLineShown = false;
    }
    if (!tick) return;
    // At 6 px per tick, tick 10 gives x 60. The height is read once here, so a later change of the
    // scene rect does not resize the line.
    auto* line = new MelokuRectComponent(QPointF(qreal(*tick) * Def::pxPerTick, 0),
                                         QSizeF(kLineWidth, sceneRect().height()), kPlayLineColor,
                                         playLinePriority_);
    addItem(line);
    playingLine = line;
    playingLineShown = true;
}

void MelokuPlayLineScene::movePlayingLine(const QPointF& target, int durationMs) {
    if (!playingLineShown || !playingLine) return;
    if (move_) move_->stop();
    auto* move = new QPropertyAnimation(playingLine.data(), "pos", playingLine.data());
    // Stopping leaves the line where it had got to, so a replacing move starts there without a
    // jump.
    move->setStartValue(playingLine->pos());
    move->setEndValue(target);
    // A negative duration becomes 0, which puts the line at the target at once.
    move->setDuration(qMax(0, durationMs));
    move->setEasingCurve(QEasingCurve::Linear);
    move_ = move;
    move->start(QAbstractAnimation::DeleteWhenStopped);
}
