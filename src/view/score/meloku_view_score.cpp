/*
 * Draws one channel's score strip from a recorded picture, so that a repaint does not have to
 * compose the score again. The host view creates the scene, enters it in the repository's data as
 * viewScore and calls onLoad(), which adds the drawing item from the event loop. The item records
 * the composer's output in _buildPicture(), and paint() replays it. When the data changes, the
 * stripRebuildPicture link reaches the scene through viewScore and has the item record again;
 * until then the old picture keeps being shown.
 */
#include "view/score/meloku_view_score.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

#include "model/def_canvas.h"
#include "model/meloku_repository.h"
#include "view/meloku_view_main_hooks.h"
#include "view/meloku_view_scene_links.h"
#include "view/my_home_page.h"
#include "view_sheet_music/meloku_painter_score.h"

// ---- one part's strip ------------------------------------------------------------------------

MelokuViewScoreDraw::MelokuViewScoreDraw(MelokuRepository& repository, int channel,
                                         const QPointF& position, const QSizeF& size,
                                         QGraphicsItem* parent)
    : QGraphicsObject(parent), repository(repository), channel(channel), size_(size) {
    setPos(position);
    setZValue(0);
    // The exposed rectangle tells the replay which operations to skip.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
}

kit::Recording MelokuViewScoreDraw::_buildPicture() const {
    // Rounded to whole pixels for the recording, while boundingRect() keeps the exact size.
    const QSize box = size_.toSize();
    kit::Canvas canvas(box);
    canvas.fillReplace(Qt::white);
    const MelokuData& data = repository.getData();
    // Stays 0 when the channel is out of range or its entry is null; the composer runs all the
    // same.
    int kind = 0;
    if (channel >= 0 && channel < data.chList.size() && data.chList[channel])
        kind = int(data.chList[channel]->inst);
    // The composer lives only while it records.
    MelokuPainterScore composer(&repository, {channel}, kind);
    composer.paint(canvas, box);
    return canvas.take();
}

void MelokuViewScoreDraw::rebuildPicture() {
    picture = _buildPicture();
    // Replacing the recording does not redraw anything by itself; this schedules the repaint.
    update();
}

QRectF MelokuViewScoreDraw::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void MelokuViewScoreDraw::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                QWidget*) {
    // Nothing has been recorded yet, so only the scene's white background shows.
    if (!picture) return;
    painter->save();
    // Intersecting keeps the clip already set on the painter instead of replacing it.
    painter->setClipRect(boundingRect(), Qt::IntersectClip);
    const QRectF exposed = option ? option->exposedRect.intersected(boundingRect()) : QRectF();
    // An empty or missing exposed rectangle falls back to the whole strip, which draws too much
    // rather than nothing.
    picture->replay(*painter, exposed.isEmpty() ? boundingRect() : exposed);
    painter->restore();
}

// ---- the scene -------------------------------------------------------------------------------

MelokuViewScore::MelokuViewScore(MelokuRepository& repository, const QSizeF& viewport,
                                 QObject* parent)
    : MelokuPlayLineScene(kPlayLinePriority, parent), repository(repository), viewport_(viewport) {
    setBackgroundBrush(Qt::white);
    setSceneRect(QRectF(QPointF(0, 0), viewport));
}

void MelokuViewScore::onLoad() {
    // Runs once control is back in the event loop. With this as its context the call is dropped if
    // the scene is destroyed first. The channel is read only then, and the item is created for
    // that one.
    QTimer::singleShot(0, this, [this] {
        const MelokuData& data = repository.getData();
        auto* draw = new MelokuViewScoreDraw(repository, int(data.ch), QPointF(0, 0), viewport_);
        melokuViewScoreDraw = draw;
        // The scene owns the item from here on.
        addItem(draw);
        draw->onLoad();
    });
}

void MelokuViewScore::rebuildPicture() {
    // Before the deferred load there is no item, and the request does nothing.
    if (melokuViewScoreDraw) melokuViewScoreDraw->rebuildPicture();
}

// ---- the host view ---------------------------------------------------------------------------

MelokuViewScoreWidget::MelokuViewScoreWidget(MelokuRepository& repository, QSize size,
                                             QWidget* parent)
    : QGraphicsView(parent) {
    setObjectName(QStringLiteral("melokuViewScore"));
    setFrameShape(QFrame::NoFrame);
    // The surrounding scroll view moves the strip; the view itself never scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setInteractive(false);
    setFixedSize(size);
    scene_ = new MelokuViewScore(repository, QSizeF(size), this);
    // Lets stripRebuildPicture find this scene. A widget built later overwrites the entry and gets
    // the rebuilds from then on.
    repository.getData().viewScore = scene_;
    setScene(scene_);
    setSceneRect(scene_->sceneRect());
    scene_->onLoad();
}

// ---- registration ----------------------------------------------------------------------------

void registerMelokuViewScore() {
    mainPageHooks().scoreStrip = [](MyHomePage& page, QSize box) -> QWidget* {
        return new MelokuViewScoreWidget(page.repository(), box);
    };
    melokuSceneLinks().stripRebuildPicture = [](MelokuData& data) {
        // Without a strip the pointer is null and the call does nothing.
        if (MelokuViewScore* strip = data.viewScore.data()) strip->rebuildPicture();
    };
}
