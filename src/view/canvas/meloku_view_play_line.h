#pragma once
// What the four scenes that playback follows have in common: the edit
// canvas, the ruler, the notation strip and the full-score page each carry
// one blue play line, added at a tick, moved by playback and removed when
// playback ends. A scene derives from MelokuPlayLineScene and gives the
// stacking priority of its line; its scene rect must span the scene's
// viewport, because the line is as high as that.
//
// MelokuRectComponent is the plain filled rectangle these scenes use for
// their lines (the play line, the canvas's red column line).

#include <QColor>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QPointer>
#include <optional>

class QPropertyAnimation;

class MelokuRectComponent : public QGraphicsObject {
    Q_OBJECT
  public:
    // A rectangle of `size` at `position`, filled with `fill`, stacked at
    // `priority`.
    MelokuRectComponent(const QPointF& position, const QSizeF& size, const QColor& fill,
                        qreal priority, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QSizeF size() const { return size_; }
    QColor fill() const { return fill_; }

  private:
    QSizeF size_;
    QColor fill_;
};

class MelokuPlayLineScene : public QGraphicsScene {
    Q_OBJECT
  public:
    static constexpr qreal kLineWidth = 2;
    static inline const QColor kPlayLineColor{0x21, 0x96, 0xF3};

    explicit MelokuPlayLineScene(qreal playLinePriority, QObject* parent = nullptr);
    ~MelokuPlayLineScene() override;

    // Removes the play line when one is shown; with a tick, adds a new one
    // at 6 x tick, 2 px wide and as high as the scene.
    void playLine(std::optional<qint64> tick);

    // Gives the shown play line a linear move from where it stands to
    // `target` over `durationMs`; a later move replaces a running one.
    // Nothing happens while no line is shown.
    void movePlayingLine(const QPointF& target, int durationMs);

    qreal playLinePriority() const { return playLinePriority_; }

    // The line while one is shown (null otherwise).
    QPointer<MelokuRectComponent> playingLine;
    bool playingLineShown = false;

  private:
    qreal playLinePriority_;
    QPointer<QPropertyAnimation> move_;
};
