#pragma once
// The notation strip above the ruler: the current part drawn in its
// instrument's own notation at the canvas's 6 px per tick, with the play line.
//
// A part's strip is composed once into a recording (a display list) when the
// scene loads or when an edit asks for it again; every frame only replays the
// recorded operations that reach the exposed area, so scrolling a long piece
// costs what is visible, not what is written.

#include <QGraphicsObject>
#include <QGraphicsView>
#include <QPointer>
#include <QSizeF>
#include <optional>

#include "view/meloku_view_play_line.h"
#include "view_sheet_music/kit/canvas.h"

class MelokuRepository;
class MyHomePage;

// One part's strip: records the part once and redraws the recording under a
// clip every frame.
class MelokuViewScoreDraw : public QGraphicsObject {
    Q_OBJECT
  public:
    MelokuViewScoreDraw(MelokuRepository& repository, int channel, const QPointF& position,
                        const QSizeF& size, QGraphicsItem* parent = nullptr);

    MelokuRepository& repository;
    int channel;
    // The strip as last recorded; none until the drawing has loaded.
    std::optional<kit::Recording> picture;

    // Records the picture (the engine's load of the component).
    void onLoad() { rebuildPicture(); }
    // Composes the part from the document as it is now.
    kit::Recording _buildPicture() const;
    void rebuildPicture();

    QSizeF size() const { return size_; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    QSizeF size_;
};

// The strip's scene: white, one part drawing, the play line at priority 3.
class MelokuViewScore : public MelokuPlayLineScene {
    Q_OBJECT
  public:
    static constexpr qreal kPlayLinePriority = 3;

    MelokuViewScore(MelokuRepository& repository, const QSizeF& viewport,
                    QObject* parent = nullptr);

    MelokuRepository& repository;
    QPointer<MelokuViewScoreDraw> melokuViewScoreDraw;

    // Yields once to the event loop, then adds the drawing of the current part.
    void onLoad();
    // Records the current part's drawing again; before the drawing exists it
    // does nothing (the load then records the document as it is by then).
    void rebuildPicture();

  private:
    QSizeF viewport_;
};

// The strip's host view: a fixed-size view of a new scene, built at every
// rebuild of the main page, which it registers in MelokuData::viewScore.
class MelokuViewScoreWidget : public QGraphicsView {
    Q_OBJECT
  public:
    MelokuViewScoreWidget(MelokuRepository& repository, QSize size, QWidget* parent = nullptr);
    MelokuViewScore* scoreScene() const { return scene_; }

  private:
    QPointer<MelokuViewScore> scene_;
};

// Plugs the strip into the main page and the canvas's strip repaint.
void registerMelokuViewScore();
