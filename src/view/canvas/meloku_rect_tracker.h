#pragma once
// MelokuRectTracker: the note box of the edit canvas, one per event and one
// per piece of a tuplet. It shows where its event starts, how long it is and
// which palette row it stands on, and it is the handle with which the user
// edits the event by dragging: the body moves it in time (and, for notes and
// lyrics, across rows), the edges change its length in the steps of a table
// of note lengths. Dragging a selected box moves every selected box; a
// second drag within 0.3 s of the last one deletes the event.
//
// The edit view model creates boxes, gives each its row and piece and keeps
// the selection; the canvas scene adds and removes them.

#include <QGraphicsObject>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <array>

#include "model/document/meloku_score.h"
#include "view/canvas/meloku_view_drag_target.h"

class MelokuRepository;
class MelokuViewEdit;
class MelokuViewModelEdit;

class MelokuRectTracker : public QGraphicsObject, public MelokuDragTarget {
    Q_OBJECT
  public:
    static constexpr qreal kPriority = 10;
    static constexpr int kBoxHeight = 13;
    // A second drag or click closer than this to the last one deletes.
    static constexpr qint64 kQuickMicros = 300'000;

    MelokuRectTracker(MelokuRepository& repository, MelokuViewModelEdit& viewModel,
                      MelokuScorePtr score);
    ~MelokuRectTracker() override;

    // Row and piece, then places the box from its event.
    void setInfo(qint64 row, qint64 pieceIndex);
    // Places and sizes the box from its event, row and piece, and sets the
    // width of its resize zones.
    void updatePosition();
    // (x, y, x + width, y + height) in canvas pixels.
    QRectF globalRect() const;
    QSizeF size() const { return size_; }
    void setSize(const QSizeF& size);
    // Sets the selected flag and redraws.
    void markSelected(bool on);

    // The pieces of the event this box shows (at least 1; one for a
    // comment, breath mark, tie or lyric).
    qint64 pieces() const;
    // Is the point (in the box's own coordinates) in its start or end zone?
    bool inStartZone(qreal localX) const;
    bool inEndZone(qreal localX) const;
    bool inResizeZone(const QPointF& local) const;
    // Does the box take a click at this canvas point (edges included)?
    bool containsForClick(const QPointF& canvasPoint) const;
    // Does the box hold this canvas point for drags and the cursor (its
    // right and bottom edges excluded)?
    bool containsPoint(const QPointF& canvasPoint) const;

    // The 2-s length notice for a proposed width of a one-piece note.
    void showScoreLength(qreal proposedWidth);
    // The canvas scene's removal of the events' boxes.
    void removeTrackers(const QList<MelokuScorePtr>& events);

    // The name of a length of `ticks` (a one-piece note), e.g. "附点4分".
    static QString lengthName(qint64 ticks);
    // The name of a tuplet of `pieces` spanning `total` ticks, e.g. "3連8分".
    static QString tupletName(qint64 pieces, qint64 total);

    enum { Type = UserType + 10 };
    int type() const override { return Type; }
    // Boxes are made in the order they join the box list, so this number
    // tells their order in it without a search. A box built later than its
    // place in that order (the canvas builds the boxes of a long piece as
    // they come into view) takes a number reserved when its place was
    // given.
    quint64 creationOrder() const { return creationOrder_; }
    // `count` numbers after every one given so far; the first is returned.
    static quint64 reserveCreationOrders(quint64 count);
    void takeReservedOrder(quint64 order);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Tells the group the box stands in that it reaches where it stands now.
    void coverInGroup();

    void onDragStart(const QPointF& localPosition) override;
    void onDragUpdate(const QPointF& delta) override;
    void onDragEnd() override;
    void onDragCancel() override;

    MelokuViewModelEdit* viewModel;
    MelokuRepository* repository;
    MelokuScorePtr score;
    bool moving = false;
    bool resizingLeft = false;
    bool resizingRight = false;
    qreal grabWidth = 5;
    bool dragging = false;
    bool selected = false;
    qint64 row = 0;
    qint64 pieceIndex = 0;
    QList<QPointer<MelokuRectTracker>> siblings;
    QPointF startPosition;
    QPointF draggingPosition;
    QSizeF startSize;
    QSizeF draggingSize;
    qint64 lastDragEndTime;
    static constexpr std::array<qint64, 14> lengthSteps = {0, 1,  2,  3,  4,  6,  7,
                                                           8, 12, 14, 16, 24, 28, 32};
    static constexpr std::array<std::array<qint64, 4>, 2> tupletSteps = {
        {{0, 4, 8, 16}, {0, 0, 8, 16}}};

  protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

  private:
    MelokuViewEdit* game() const;
    // The sibling showing piece `index` (this box for its own piece).
    MelokuRectTracker* piece(qint64 index) const;
    void moveUpdate();
    void resizeStartUpdate();
    void resizeEndUpdate();
    void resizeTupletStartUpdate();
    void resizeTupletEndUpdate();
    // Lays out every piece of a tuplet of `total` ticks with piece 0 at x0.
    void layoutTuplet(qreal x0, qint64 total);
    // The tuplet's total length as its pieces now show it.
    qint64 shownTupletLength() const;
    void showTupletLength();
    void commitDrag();
    bool onRestRow() const;

    QSizeF size_{100, 100};
    quint64 creationOrder_;
};

// A group of note boxes of one stretch of the canvas: it draws nothing and
// takes no clicks; the boxes under it are placed in canvas pixels, as it
// stays at the origin. The scene's index holds the groups, not the boxes
// (the boxes are said to stay within their group's bounds): a long piece's
// index then holds a few hundred groups, and adding, moving or removing a
// box no longer costs a pass over every box of the piece. The bounds only
// grow, over every place a box of the group has stood.
class MelokuBoxGroup : public QGraphicsItem {
  public:
    MelokuBoxGroup();
    enum { Type = UserType + 11 };
    int type() const override { return Type; }
    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    // Grows the bounds over `area` (in the group's coordinates).
    void cover(const QRectF& area);

  private:
    QRectF bounds_;
};
