#pragma once
// The ruler: the strip between the notation strip and the edit canvas. It
// shows the time signatures with their bar ticks and numbers, the tempo marks
// (with the repeating two-tempo pattern of a folk-song tempo), the selected
// column, the selected time range and the play line, 6 px per tick. A click
// selects a column, a drag selects a time range together with the note boxes
// under it, and a Shift-click stretches the selected column into a range.
//
// The selection itself lives in the document data, so a new ruler built by
// the next rebuild of the main page shows it again, and the edit canvas and
// the ruler always agree on it.

#include <QColor>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "view/canvas/meloku_view_play_line.h"

class MelokuData;
class MelokuRepository;
class MelokuMenuController;
class MyHomePage;

// The ticks of that many bars: Def::barsToTicks, under the name the views
// have always called it by.
qint64 melokuBarsTicks(qint64 bars, const QList<qint64>& signature);

// The logic of the ruler. One exists per main page for the whole run; it
// keeps no state of its own and never notifies.
class MelokuViewModelPosition : public QObject {
    Q_OBJECT
  public:
    explicit MelokuViewModelPosition(MelokuRepository& repository, QObject* parent = nullptr);

    MelokuRepository& repository;

    // The selected column takes `tick` (or none).
    void selectedLine(std::optional<qint64> tick);
    // A range of two ticks becomes the selected range; an empty list empties it.
    void selectedPoint(const QList<qint64>& range);
    // Empties the list of selected note boxes; their flags are set again by
    // overlapTracker.
    void clearSelectedTracker();
    // Selects the note boxes that overlap the columns between two x positions
    // (pixels, in any order) and unselects every other box.
    void overlapTracker(double x1, double x2);

  signals:
    // Never emitted: the ruler redraws itself; views may watch it like the
    // other view models.
    void changed();
};

// The view model of the ruler of `page`, made on first use.
MelokuViewModelPosition& melokuViewModelPositionProvider(MyHomePage& page);

// What the ruler draws, worked out from the document: texts and bar ticks in
// ruler pixels.
struct MelokuRulerText {
    QString text;
    QPointF at;  // top-left corner
    QColor color;
    bool operator==(const MelokuRulerText&) const = default;
};

struct MelokuRulerMarks {
    QList<MelokuRulerText> texts;
    QList<qreal> barLines;  // x of each 1-px bar tick, from y 33 to 45
};

// The ruler's contents: time signatures, bars and tempos.
class MelokuViewPositionBackground : public QGraphicsItem {
  public:
    MelokuViewPositionBackground(MelokuRepository& repository, QSizeF size);

    MelokuRepository& repository;

    static constexpr int kFontPixelSize = 12;
    static constexpr qreal kTextMaxWidth = 230;

    // The gap kept between a folk-song tempo's texts.
    static constexpr qreal kTempoGap = 4;

    // How wide a text is drawn, in ruler pixels.
    using TextWidth = std::function<qreal(const QString&)>;

    // The marks of `data` for a sheet of `sheetLength` ticks. Only marks
    // before `visibleEnd` ticks are needed (the ruler is no wider, or a paint
    // reaches no further), so a time signature placed far beyond the sheet
    // costs nothing; a folk-song tempo makes a few of its own past it, so
    // that each of its texts before it is as the whole ruler has it.
    //
    // A folk-song tempo writes its two tempos by turns; where one of its
    // texts would run into the next (measured with `textWidth`), it is
    // written as the number and "／", so that two tempos read "240／120拍/分"
    // and never "240拍/分120拍/分". Without `textWidth` every text is whole.
    //
    // Marks that cannot reach past `visibleStart` ticks (a bar tick, or a
    // text of at most kTextMaxWidth pixels) may be left out; every mark that
    // can is as the whole ruler has it, so a paint of one screen of a long
    // piece makes the marks of that screen, not of every bar before it.
    static MelokuRulerMarks marks(const MelokuData& data, qint64 sheetLength, qint64 visibleEnd,
                                  const TextWidth& textWidth = {}, qint64 visibleStart = 0);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    QSizeF size_;
};

class MelokuViewPosition;

// The range selector: covers the ruler and turns presses and drags into a
// selected column or range.
class SelectionArea2 : public QGraphicsItem {
  public:
    SelectionArea2(MelokuRepository& repository, MelokuViewModelPosition& viewModel,
                   MelokuViewPosition& scene, QSizeF size);

    MelokuRepository& repository;
    MelokuViewModelPosition& viewModel;
    std::optional<QRectF> bandRect;
    std::optional<QPointF> bandStart;
    QPointF bandEnd;

    static constexpr QRgb kBandColor = 0xFF4CAF50;

    // The drag callbacks, in ruler pixels. A press starts a drag at once, so
    // a click is a drag without movement.
    void onDragStart(QPointF position);
    void onDragUpdate(QPointF delta);
    void onDragEnd(bool shift);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;

  private:
    MelokuViewPosition& scene_;
    QSizeF size_;
    QPointF lastPointer_;
};

// The ruler's scene. Its play line stands at priority 3, with the marks of
// the selected column and range.
class MelokuViewPosition : public MelokuPlayLineScene {
    Q_OBJECT
  public:
    static constexpr QRgb kBackgroundColor = 0xFFFAFAFF;
    static constexpr QRgb kSelectionLineColor = 0xFFF44336;
    static constexpr QRgb kSelectionPointColor = 0xFF000000;
    static constexpr qreal kMarkPriority = 3;
    static constexpr qreal kSelectionAreaPriority = 5;

    MelokuViewPosition(MelokuRepository& repository, MelokuViewModelPosition& viewModel,
                       QSizeF size, QObject* parent = nullptr);

    MelokuRepository& repository;
    MelokuViewModelPosition& viewModel;
    SelectionArea2* selectionArea2 = nullptr;
    QPointer<MelokuRectComponent> selectionLine2;  // red mark of the selected column
    QPointer<MelokuRectComponent> selectionPoint;  // black mark of the selected range
    bool selectionLineShown = false;
    bool selectionPointShown = false;

    QColor backgroundColor() const { return QColor::fromRgba(kBackgroundColor); }
    MelokuViewPositionBackground* background() const { return background_; }

    // Fills the scene: background, range selector, and the marks of the
    // column or range the document already holds.
    void onLoad();
    // Selects a column (or none) and empties the selected range.
    void selectedLine(std::optional<qint64> tick);
    // Selects a range (two ticks) or empties it, and clears the column.
    void selectedPoint(const QList<qint64>& range);
    // The same, then the edit canvas marks the same column (or none).
    void selectedLineResetAll(qint64 tick);
    void selectedPointResetAll(const QList<qint64>& range);

  private:
    void removeMark(QPointer<MelokuRectComponent>& mark, bool& shown);
    MelokuRectComponent* addMark(qreal x, qreal width, QRgb color);

    MelokuViewPositionBackground* background_ = nullptr;
    QSizeF size_;
};

// The view that hosts the ruler: builds its scene, registers it in the
// document and opens the edit canvas's right-click menu over it.
class MelokuViewPositionWidget : public QGraphicsView {
    Q_OBJECT
  public:
    MelokuViewPositionWidget(MelokuRepository& repository, MelokuViewModelPosition& viewModel,
                             QSize size, std::function<void()> onLayout, QWidget* parent = nullptr);
    ~MelokuViewPositionWidget() override;

    // Given by the main page: hides the score-info panel and rebuilds the page.
    std::function<void()> onLayout;
    MelokuMenuController* menuController = nullptr;

    // Builds a new scene and registers it as the document's live ruler.
    void build();
    MelokuViewPosition* melokuViewPosition() const { return scene_; }

    // A right click: reopens the menu at `local`. The selected column and
    // range stay as they are.
    void _handleSecondaryTapDown(QPoint local);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void openMenu(QPoint local);

    MelokuRepository& repository_;
    MelokuViewModelPosition& viewModel_;
    QPointer<MelokuViewPosition> scene_;
    QPointer<QWidget> menuContent_;
    QSize size_;
};

// Puts the ruler into the main page's hooks and lets the edit canvas reach
// its column mark.
void registerMelokuViewPosition();
