#include "view/canvas/meloku_rect_tracker.h"

#include <QPainter>
#include <cmath>

#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"

namespace {

const QColor kDragColor(0xF4, 0x43, 0x36);
const QColor kSelectedColor(0x00, 0x00, 0x00);
const QColor kBoxColor(0x79, 0x86, 0xCB);
constexpr int kNoticeSeconds = 2;
// From 32 ticks on, lengths go in steps of a quarter note (8 ticks).
constexpr qreal kLongStep = 8 * Def::pxPerTick;
constexpr qreal kLongFrom = 32 * Def::pxPerTick;
constexpr int kPx = Def::pxPerTick;

// Remainder that is never negative, for real numbers.
qreal modPos(qreal a, qreal b) {
    if (b <= 0) return 0;
    const qreal r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

qint64 cut(qreal v) {
    return static_cast<qint64>(std::trunc(v));
}

// A hand that drops an edge of a box a few pixels short of a grid line
// means that line: the resize snaps the edge's place moved by this much
// toward the longer note (the end's also by the box's free pixel).
constexpr qreal kSnapReach = 3;

// The snapping step, in pixels, for a proposed width of a one-piece note:
// the distance to the next entry of the length table.
qreal lengthStep(qreal width) {
    const auto& steps = MelokuRectTracker::lengthSteps;
    if (width >= kLongFrom) return kLongStep;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        if (steps[i] * kPx <= width && width < steps[i + 1] * kPx)
            return qreal(kPx * (steps[i + 1] - steps[i]));
    }
    return kPx;
}

const std::array<qint64, 4>& tupletTable(qint64 pieces) {
    return MelokuRectTracker::tupletSteps[pieces == 3 ? 0 : 1];
}

// The tuplet's new total length in ticks for a proposed width (W >= 0).
qint64 tupletTotal(qreal width, qint64 pieces) {
    const auto& t = tupletTable(pieces);
    if (width >= t[3] * kPx) return t[3];
    for (std::size_t i = 0; i < 3; ++i)
        if (t[i] * kPx <= width && width < t[i + 1] * kPx) return t[i + 1];
    return t[3];
}

// The length notice of a tuplet resize shows only at the ends of the table:
// past its longest entry, inside its first interval, and for a width that
// ran past the other end of the tuplet.
bool tupletNoticeShown(qreal width, qint64 pieces) {
    const auto& t = tupletTable(pieces);
    return width < 0 || width >= t[3] * kPx || (t[0] * kPx <= width && width < t[1] * kPx);
}

// The total that a tuplet's first box of `width` stands for.
qint64 tupletLengthOfWidth(qreal width, qint64 pieces, qint64 otherwise) {
    const qint64 m = cut((cut(width) + 1) * pieces / qreal(kPx));
    if (m >= 12) return 16;
    if (m >= 6) return 8;
    if (m >= 1) return 4;
    return otherwise;
}

quint64 lastCreationOrder = 0;

quint64 nextCreationOrder() {
    return ++lastCreationOrder;
}

}  // namespace

MelokuRectTracker::MelokuRectTracker(MelokuRepository& repository_, MelokuViewModelEdit& viewModel_,
                                     MelokuScorePtr score_)
    : viewModel(&viewModel_),
      repository(&repository_),
      score(std::move(score_)),
      lastDragEndTime(MelokuClock::now()),
      creationOrder_(nextCreationOrder()) {
    setZValue(kPriority);
    // The canvas's view routes every gesture itself.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // Its group's bounds follow where it goes (see MelokuBoxGroup).
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

QVariant MelokuRectTracker::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionHasChanged || change == ItemParentHasChanged) coverInGroup();
    return QGraphicsObject::itemChange(change, value);
}

void MelokuRectTracker::coverInGroup() {
    if (auto* group = qgraphicsitem_cast<MelokuBoxGroup*>(parentItem()))
        group->cover(mapRectToParent(boundingRect()));
}

MelokuBoxGroup::MelokuBoxGroup() {
    setFlag(ItemHasNoContents);
    setFlag(ItemContainsChildrenInShape);
    setZValue(MelokuRectTracker::kPriority);
}

void MelokuBoxGroup::cover(const QRectF& area) {
    // A pixel around: a box without width (a damaged length) is still found.
    const QRectF around = area.normalized().adjusted(-1, -1, 1, 1);
    if (bounds_.contains(around)) return;
    prepareGeometryChange();
    bounds_ = bounds_.isNull() ? around : bounds_.united(around);
}

MelokuRectTracker::~MelokuRectTracker() = default;

quint64 MelokuRectTracker::reserveCreationOrders(quint64 count) {
    const quint64 first = lastCreationOrder + 1;
    lastCreationOrder += count;
    return first;
}

void MelokuRectTracker::takeReservedOrder(quint64 order) {
    creationOrder_ = order;
}

MelokuViewEdit* MelokuRectTracker::game() const {
    return qobject_cast<MelokuViewEdit*>(scene());
}

qint64 MelokuRectTracker::pieces() const {
    if (!score) return 1;
    if (score->kind >= MelokuScore::kindComment && score->kind <= MelokuScore::kindLyric) return 1;
    return qMax<qint64>(1, score->count);
}

MelokuRectTracker* MelokuRectTracker::piece(qint64 index) const {
    if (index == pieceIndex) return const_cast<MelokuRectTracker*>(this);
    for (const QPointer<MelokuRectTracker>& s : siblings)
        if (s && s->pieceIndex == index) return s.data();
    return nullptr;
}

void MelokuRectTracker::setInfo(qint64 row_, qint64 pieceIndex_) {
    row = row_;
    pieceIndex = pieceIndex_;
    updatePosition();
}

void MelokuRectTracker::updatePosition() {
    if (!score) return;
    const qint64 n = pieces();
    const qint64 p = score->position;
    const qint64 l = score->length;
    // A comment has no length of its own; its box shows a quarter note.
    const qint64 shown = score->kind == MelokuScore::kindComment ? 8 : l;
    setPos(qreal(Def::pxPerTick * p + (pieceIndex * l * Def::pxPerTick) / n + 1),
           qreal(Def::rowHeight * row + 1));
    setSize(QSizeF(qreal((shown * Def::pxPerTick) / n - 1), kBoxHeight));
    grabWidth = qBound<qreal>(1, shown * Def::pxPerTick / 5.0, 10);
}

void MelokuRectTracker::setSize(const QSizeF& size) {
    if (size == size_) return;
    prepareGeometryChange();
    size_ = size;
    coverInGroup();
}

QRectF MelokuRectTracker::globalRect() const {
    return QRectF(pos(), size_);
}

void MelokuRectTracker::markSelected(bool on) {
    if (selected == on) return;
    selected = on;
    update();
}

bool MelokuRectTracker::inStartZone(qreal localX) const {
    if (!score || score->kind == MelokuScore::kindComment) return false;
    return pieceIndex == 0 && localX <= grabWidth;
}

bool MelokuRectTracker::inEndZone(qreal localX) const {
    if (!score || score->kind == MelokuScore::kindComment) return false;
    return pieceIndex == pieces() - 1 && localX >= size_.width() - grabWidth;
}

bool MelokuRectTracker::inResizeZone(const QPointF& local) const {
    return inStartZone(local.x()) || inEndZone(local.x());
}

bool MelokuRectTracker::containsForClick(const QPointF& p) const {
    const QPointF at = pos();
    return at.x() <= p.x() && p.x() <= at.x() + size_.width() && at.y() <= p.y() &&
           p.y() <= at.y() + size_.height();
}

bool MelokuRectTracker::containsPoint(const QPointF& p) const {
    const QPointF local = p - pos();
    return local.x() >= 0 && local.y() >= 0 && local.x() < size_.width() &&
           local.y() < size_.height();
}

QRectF MelokuRectTracker::boundingRect() const {
    // A breath mark's box has the width -1: a sliver left of its position.
    return QRectF(QPointF(0, 0), size_).normalized();
}

void MelokuRectTracker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF box = boundingRect();
    const QColor fill = dragging ? kDragColor : selected ? kSelectedColor : kBoxColor;
    painter->fillRect(box, fill);
    if (box.width() < 2 || box.height() < 2) return;
    // The border lies on the box's own outermost pixels, so boxes keep the
    // free pixel between them.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(selected ? kBoxColor : kSelectedColor);
    pen.setWidth(0);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->restore();
}

// ---- drags ---------------------------------------------------------------------

void MelokuRectTracker::onDragStart(const QPointF& local) {
    MelokuViewEdit* g = game();
    if (g) g->closeMenuAnchor();
    startPosition = draggingPosition = pos();
    startSize = draggingSize = size_;
    moving = resizingLeft = resizingRight = false;
    if (inStartZone(local.x())) {
        resizingLeft = true;
    } else if (inEndZone(local.x())) {
        resizingRight = true;
    } else {
        moving = true;
        if (!selected) {
            // An unselected box moves alone.
            viewModel->clearSelectedTracker();
        } else if (repository) {
            for (const QPointer<MelokuRectTracker>& s : repository->getData().selectedTrackerList)
                if (s && s != this) s->startPosition = s->pos();
        }
    }
    for (const QPointer<MelokuRectTracker>& s : siblings) {
        if (!s || s == this) continue;
        s->startPosition = s->pos();
        s->startSize = s->size();
    }
}

void MelokuRectTracker::onDragUpdate(const QPointF& delta) {
    dragging = true;
    draggingPosition += delta;
    draggingSize.setWidth(draggingSize.width() + delta.x());
    if (moving) {
        moveUpdate();
    } else if (resizingLeft) {
        if (pieces() > 1)
            resizeTupletStartUpdate();
        else
            resizeStartUpdate();
    } else if (resizingRight) {
        if (pieces() > 1)
            resizeTupletEndUpdate();
        else
            resizeEndUpdate();
    }
    update();
}

void MelokuRectTracker::moveUpdate() {
    const qint64 n = pieces();
    const qreal bigX = draggingPosition.x();
    const qreal bigY = draggingPosition.y();
    // The piece's offset inside its event, so that the event's start (not
    // the piece's) lands on a whole tick.
    const qreal offset = qreal(pieceIndex * score->length * Def::pxPerTick) / qreal(n);
    const qreal x = bigX - modPos(bigX - offset, Def::pxPerTick) + 1;
    if (x >= 0) setX(x);
    if (viewModel->isMoveTrackerAble(*score, bigY)) setY(bigY - modPos(bigY, Def::rowHeight) + 1);

    const QPointF shift = pos() - startPosition;
    if (repository) {
        for (const QPointer<MelokuRectTracker>& s : repository->getData().selectedTrackerList) {
            if (!s || s == this) continue;
            const qreal sx = s->startPosition.x() + shift.x();
            if (sx >= 0) s->setX(sx);
            const qreal sy = s->startPosition.y() + shift.y();
            if (s->score && viewModel->isMoveTrackerAble(*s->score, sy)) s->setY(sy);
        }
    }
    for (const QPointer<MelokuRectTracker>& s : siblings) {
        if (!s || s == this) continue;
        const qreal sx = s->startPosition.x() + shift.x();
        if (sx >= 0) s->setX(sx);
    }
}

void MelokuRectTracker::resizeStartUpdate() {
    const qreal end = startPosition.x() + startSize.width();
    const qreal bigX = draggingPosition.x();
    // The box's left edge stands one pixel right of its tick.
    const qreal reached = bigX - 1 + kSnapReach;
    const qreal step = lengthStep(end - reached);
    qreal start = reached - modPos(reached, step);
    start = qMin(start, end - kPx);
    start = qMax<qreal>(start, 0);
    if (draggingPosition.x() == startPosition.x()) {
        // Back where the drag began: the note stays as it was.
        setX(startPosition.x());
        setSize(startSize);
    } else {
        setX(start + 1);
        setSize(QSizeF(end - start, size_.height()));
    }
    // The notice names the length the box now shows, which a drop gives.
    showScoreLength(size_.width());
}

void MelokuRectTracker::resizeEndUpdate() {
    // A box is one pixel narrower than its ticks.
    const qreal width =
        qMax<qreal>(startSize.width() + (draggingPosition.x() - startPosition.x()), kPx) + 1 +
        kSnapReach;
    const qreal shown = width >= kLongFrom ? width - modPos(width, kLongStep)
                                           : width - modPos(width, lengthStep(width));
    // Back where the drag began, a note of a length off the table stays as
    // it was.
    setSize(draggingPosition.x() == startPosition.x() ? startSize : QSizeF(shown, size_.height()));
    // The notice names the length the box now shows, which a drop gives.
    showScoreLength(size_.width());
}

void MelokuRectTracker::layoutTuplet(qreal x0, qint64 total) {
    const qint64 n = pieces();
    const qint64 span = Def::pxPerTick * total;
    for (qint64 j = 0; j < n; ++j) {
        MelokuRectTracker* p = piece(j);
        if (!p) continue;
        p->setX(x0 + qreal((j * span) / n));
        p->setSize(QSizeF(qreal(span / n - 1), p->size().height()));
    }
}

void MelokuRectTracker::resizeTupletStartUpdate() {
    const qint64 n = pieces();
    MelokuRectTracker* last = piece(n - 1);
    if (!last) return;
    const qreal end = last->startPosition.x() + last->startSize.width();
    const qreal width = end - draggingPosition.x();
    if (width >= 0) {
        const qint64 total = tupletTotal(width, n);
        // The tuplet keeps its end tick and grows or shrinks to the left.
        const qint64 start = qMax<qint64>(score->position + score->length - total, 0);
        layoutTuplet(qreal(Def::pxPerTick * start + 1), total);
    }
    if (tupletNoticeShown(width, n)) showTupletLength();
}

void MelokuRectTracker::resizeTupletEndUpdate() {
    const qint64 n = pieces();
    MelokuRectTracker* first = piece(0);
    if (!first) return;
    const qreal start = first->startPosition.x();
    const qreal width = draggingPosition.x() - start;
    if (width >= 0) layoutTuplet(start, tupletTotal(width, n));
    if (tupletNoticeShown(width, n)) showTupletLength();
}

qint64 MelokuRectTracker::shownTupletLength() const {
    const MelokuRectTracker* first = piece(0);
    return tupletLengthOfWidth(first ? first->size().width() : size_.width(), pieces(),
                               score ? score->length : 0);
}

bool MelokuRectTracker::onRestRow() const {
    if (!repository) return false;
    const MelokuScale& s = repository->getScaleData();
    return row >= 0 && row < s.count && row < s.valueList.size() && s.valueList.at(row) == -1;
}

void MelokuRectTracker::showScoreLength(qreal proposedWidth) {
    const qint64 ticks = cut(std::floor((proposedWidth + 2) / Def::pxPerTick));
    CommonSnackBar::showSnackBar(
        lengthName(ticks) + (onRestRow() ? QStringLiteral("休符") : QStringLiteral("音符")),
        kNoticeSeconds);
}

void MelokuRectTracker::showTupletLength() {
    const qint64 n = pieces();
    CommonSnackBar::showSnackBar(
        QString::number(n) + tupletName(n, shownTupletLength()) +
            (onRestRow() ? QStringLiteral("休符") : QStringLiteral("音符")),
        kNoticeSeconds);
}

QString MelokuRectTracker::lengthName(qint64 t) {
    struct Name {
        qint64 from;
        const char16_t* name;
    };
    static constexpr Name names[] = {
        {32, u"全"},        {28, u"複附点2分"}, {24, u"附点2分"}, {16, u"2分"},
        {14, u"複附点4分"}, {12, u"附点4分"},   {8, u"4分"},      {7, u"複附点8分"},
        {6, u"附点8分"},    {4, u"8分"},        {3, u"附点16分"}, {2, u"16分"},
        {1, u"32分"},
    };
    for (const Name& n : names)
        if (t >= n.from) return QString::fromUtf16(n.name);
    return QString();
}

QString MelokuRectTracker::tupletName(qint64 pieces, qint64 total) {
    if (pieces == 3) {
        if (total == 16) return QStringLiteral("連4分");
        if (total == 8) return QStringLiteral("連8分");
        if (total == 4) return QStringLiteral("連16分");
        return QString();
    }
    if (total == 16) return QStringLiteral("連8分");
    if (total == 8) return QStringLiteral("連16分");
    return QString();
}

void MelokuRectTracker::removeTrackers(const QList<MelokuScorePtr>& events) {
    if (MelokuViewEdit* g = game()) g->removeTrackers(events);
}

void MelokuRectTracker::onDragEnd() {
    // Every step below may end in a new layout of the page, which replaces
    // the scene and its boxes: what runs afterwards holds on to the view
    // model and tests whether this box still exists.
    QPointer<MelokuRectTracker> self(this);
    MelokuViewModelEdit& vm = *viewModel;
    // One undo takes back the whole drag: only the state after it is kept.
    const MelokuEditScope scope(vm.repository(), MelokuEditScope::Snapshots::single);
    const qint64 now = MelokuClock::now();
    if (now - lastDragEndTime < kQuickMicros) {
        const MelokuScorePtr event = score;
        vm.deleteScores({event});
        removeTrackers({event});
        CommonSnackBar::showSnackBar(QStringLiteral("削除しました"), kNoticeSeconds);
    } else if (pos() != startPosition || size_ != startSize) {
        commitDrag();
    } else {
        vm.clearSelectedTracker();
        vm.addSelectedTracker(this);
        if (MelokuViewEdit* g = game())
            if (g->onSelect) g->onSelect();
    }
    if (!self) return;
    lastDragEndTime = MelokuClock::now();
    dragging = moving = resizingLeft = resizingRight = false;
    update();
}

void MelokuRectTracker::onDragCancel() {
    onDragEnd();
}

void MelokuRectTracker::commitDrag() {
    MelokuViewModelEdit& vm = *viewModel;
    QPointer<MelokuViewEdit> g = game();

    QList<MelokuScorePtr> events{score};
    QList<QPointer<MelokuRectTracker>> others;
    if (moving && repository) {
        for (const QPointer<MelokuRectTracker>& s : repository->getData().selectedTrackerList) {
            if (!s || s == this || !s->score) continue;
            others.append(s);
            events.append(s->score);
        }
    }
    vm.deleteScores(events);

    const qint64 newRow = cut(y()) / Def::rowHeight;
    const qint64 n = pieces();
    if (n == 1) {
        const qint64 newLength = (cut(size_.width()) + 1) / Def::pxPerTick;
        const qint64 newPosition = cut(x()) / Def::pxPerTick;
        vm.scoreReset(score, newRow, pieceIndex, [&](MelokuScore& e) {
            e.position = newPosition;
            e.length = newLength;
        });
        setInfo(newRow, pieceIndex);
        // The next note added by a click gets this length. A box that shows
        // no length (a breath mark) leaves it alone: a length of 0 would
        // give new notes no grid.
        if (newLength > 0) vm.setCurrentLength(newLength);
    }
    for (const QPointer<MelokuRectTracker>& s : others) {
        if (!s || !s->score) continue;
        const qint64 sn = s->pieces();
        const qint64 sRow = cut(s->y()) / Def::rowHeight;
        vm.scoreReset(s->score, sRow, s->pieceIndex, [&](MelokuScore& e) {
            if (s->pieceIndex != 0) return;
            e.position = cut(s->x()) / Def::pxPerTick;
            // A piece of five is not a whole number of pixels wide, so its
            // width alone would read one tick short: a tuplet reads its
            // length the way a dragged tuplet does.
            e.length = sn > 1 ? tupletLengthOfWidth(s->size().width(), sn, e.length)
                              : cut((s->size().width() + 1) * sn / Def::pxPerTick);
        });
        s->setInfo(sRow, s->pieceIndex);
        for (const QPointer<MelokuRectTracker>& sib : s->siblings)
            if (sib && sib != s) sib->updatePosition();
    }
    if (n > 1) {
        MelokuRectTracker* first = piece(0);
        if (!first) first = this;
        vm.scoreReset(score, newRow, pieceIndex, [&](MelokuScore& e) {
            e.position = cut(first->x()) / Def::pxPerTick;
            e.length = tupletLengthOfWidth(first->size().width(), n, e.length);
        });
        setInfo(newRow, pieceIndex);
        for (const QPointer<MelokuRectTracker>& sib : siblings)
            if (sib && sib != this) sib->updatePosition();
    }
    // The preview is queued before the strip repaint, so it is heard first.
    if (others.isEmpty()) vm.beepSound(newRow);
    if (g) g->afterTrackerEdited();
}
