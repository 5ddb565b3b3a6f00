#include "view/canvas/meloku_view_position.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/def/def.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/common/meloku_timer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"

namespace {

constexpr qreal kBarTickTop = 33;
constexpr qreal kBarTickBottom = 45;
constexpr qreal kBarNumberX = 5;
constexpr qreal kBarNumberY = 27;
constexpr qreal kTempoY = 12;
constexpr QRgb kTextColor = 0xFF000000;
constexpr QRgb kFolkColor = 0xFF9E9E9E;
constexpr qreal kSelectionLineWidth = 2;
constexpr int kMenuReopenDelayMs = 100;

// Ticks of one bar; 0 for a signature that cannot be, so a loop over its
// bars draws none.
qint64 barTicks(const QList<qint64>& signature) {
    return Def::barsToTicks(1, signature);
}

qint64 columnOf(qreal x) {
    return qint64(std::floor(x / Def::pxPerTick));
}
qreal downTo6(qreal x) {
    return std::floor(x / Def::pxPerTick) * Def::pxPerTick;
}

QString tempoText(qint64 bpm) {
    return QString::number(bpm) + QStringLiteral("拍/分");
}

}  // namespace

qint64 melokuBarsTicks(qint64 bars, const QList<qint64>& signature) {
    return Def::barsToTicks(bars, signature);
}

// ------------------------------------------------------------------ view model

MelokuViewModelPosition::MelokuViewModelPosition(MelokuRepository& repository, QObject* parent)
    : QObject(parent), repository(repository) {}

void MelokuViewModelPosition::selectedLine(std::optional<qint64> tick) {
    repository.getData().selectedPos = tick;
}

void MelokuViewModelPosition::selectedPoint(const QList<qint64>& range) {
    MelokuData& data = repository.getData();
    if (range.size() == 2)
        data.selectedRange = range;
    else
        data.selectedRange.clear();
}

void MelokuViewModelPosition::clearSelectedTracker() {
    repository.getData().selectedTrackerList.clear();
}

void MelokuViewModelPosition::overlapTracker(double x1, double x2) {
    double c = downTo6(x1);
    double d = downTo6(x2);
    if (c > d) std::swap(c, d);
    MelokuData& data = repository.getData();
    data.selectedTrackerList.clear();
    // The canvas builds the boxes of a long piece as they come into view:
    // those that may reach into the range are built first. The rest, not
    // built yet, are not selected, as a box is not when it is built.
    if (MelokuViewEdit* edit = data.viewEdit.data(); edit && edit->isLoaded())
        edit->buildBoxesBetween(c, d);
    QList<MelokuRectTracker*> boxes;
    boxes.reserve(data.trackerList.size());
    for (const QPointer<MelokuRectTracker>& box : std::as_const(data.trackerList))
        if (box) boxes.append(box.data());
    // In the order of the box list as a whole build makes it.
    std::sort(boxes.begin(), boxes.end(),
              [](const MelokuRectTracker* a, const MelokuRectTracker* b) {
                  return a->creationOrder() < b->creationOrder();
              });
    for (MelokuRectTracker* box : std::as_const(boxes)) {
        const QRectF r = box->globalRect();
        const bool overlaps = r.left() < d && r.right() > c;
        box->markSelected(overlaps);
        if (overlaps) data.selectedTrackerList.append(box);
    }
}

MelokuViewModelPosition& melokuViewModelPositionProvider(MyHomePage& page) {
    auto* vm = page.findChild<MelokuViewModelPosition*>(QString(), Qt::FindDirectChildrenOnly);
    if (!vm) vm = new MelokuViewModelPosition(page.repository(), &page);
    return *vm;
}

// ------------------------------------------------------------------ background

MelokuViewPositionBackground::MelokuViewPositionBackground(MelokuRepository& repository,
                                                           QSizeF size)
    : repository(repository), size_(size) {
    setPos(0, 0);
    setZValue(0);
    // The exposed rectangle tells paint which marks it can leave out.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
}

MelokuRulerMarks MelokuViewPositionBackground::marks(const MelokuData& data, qint64 sheetLength,
                                                     qint64 visibleEnd, const TextWidth& textWidth,
                                                     qint64 visibleStart) {
    MelokuRulerMarks out;
    const QColor black = QColor::fromRgba(kTextColor);
    const QColor grey = QColor::fromRgba(kFolkColor);
    // A mark at a tick before this one reaches no pixel from visibleStart on:
    // the widest text (a bar number stands a little right of its tick) and a
    // pixel to spare.
    const qint64 reach = qint64(std::ceil((kBarNumberX + kTextMaxWidth) / Def::pxPerTick)) + 2;
    const qint64 firstReaching = visibleStart - reach;
    // How many of the steps of `step` ticks from `from` lie wholly before
    // firstReaching (none when that is not ahead).
    const auto stepsBefore = [&](qint64 from, qint64 step, qint64 after) -> qint64 {
        if (step <= 0 || from + after >= firstReaching) return 0;
        return (firstReaching - (from + after)) / step;
    };

    // Time signatures with their bars; the bar numbers run through the piece.
    qint64 start = 0;
    qint64 number = 1;
    for (qsizetype i = 0; i < data.beatList.size(); ++i) {
        if (start >= visibleEnd) break;
        const MelokuBeat* beat = data.beatList.at(i).get();
        if (!beat) continue;
        const bool last = i + 1 == data.beatList.size();
        const MelokuBeat* next = last ? nullptr : data.beatList.at(i + 1).get();
        qint64 end = sheetLength;
        if (!last)
            end = start + (next ? Def::barsToTicks(beat->bar, next->bar, beat->signature) : 0);
        const qint64 bar = barTicks(beat->signature);
        if (bar > 0) {
            out.texts.append({QString::number(beat->signature.at(1)) + QStringLiteral("分の") +
                                  QString::number(beat->signature.at(0)) + QStringLiteral("拍子"),
                              QPointF(start * Def::pxPerTick, 0), black});
            const qint64 stop = std::min(end, visibleEnd);
            // The bars before the window only count.
            const qint64 bars = stop > start ? (stop - start + bar - 1) / bar : 0;
            const qint64 skipped = std::min(stepsBefore(start, bar, 0), bars);
            number += skipped;
            for (qint64 t = start + skipped * bar; t < stop; t += bar) {
                out.barLines.append(t * Def::pxPerTick);
                out.texts.append({QString::number(number),
                                  QPointF(t * Def::pxPerTick + kBarNumberX, kBarNumberY), black});
                ++number;
            }
        }
        start = end;
    }

    // Tempos; a folk-song tempo repeats its two tempos in every bar of its
    // own signature until the next tempo change.
    for (qsizetype i = 0; i < data.tempoList.size(); ++i) {
        const MelokuTempo* tempo = data.tempoList.at(i).get();
        if (!tempo) continue;
        if (tempo->kind != MelokuTempo::kindFolk) {
            if (tempo->position < visibleEnd)
                out.texts.append({tempoText(tempo->bpm),
                                  QPointF(tempo->position * Def::pxPerTick, kTempoY), black});
            continue;
        }
        struct Mark {
            qint64 bpm;
            qint64 tick;
            QColor color;
        };
        const qint64 bar = barTicks(tempo->signature);
        // A text is shortened by the mark after it: the marks are made far
        // enough past visibleEnd that each one before it has the mark that
        // follows it on the whole ruler (at most a bar and the change point
        // on).
        const auto plus = [](qint64 a, qint64 b) {
            qint64 sum = 0;
            return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
        };
        const qint64 change = tempo->changePoint == std::numeric_limits<qint64>::min()
                                  ? std::numeric_limits<qint64>::max()
                                  : std::abs(tempo->changePoint);
        const qint64 step = plus(std::max<qint64>(bar, 0), change);
        const qint64 madeEnd = plus(visibleEnd, plus(plus(step, step), 1));
        QList<Mark> pattern;
        if (tempo->position < madeEnd) pattern.append({tempo->bpm, tempo->position, black});
        const bool last = i + 1 == data.tempoList.size();
        qint64 end = sheetLength;
        if (!last && data.tempoList.at(i + 1)) end = data.tempoList.at(i + 1)->position;
        if (bar > 0) {
            const qint64 stop = std::min(end, madeEnd);
            // A bar whose two marks both stand before the window is left
            // out: the marks that reach it, and the one after each, are all
            // still made, so each is written as the whole pattern has it.
            const qint64 skipped =
                stepsBefore(tempo->position, bar, std::max<qint64>(tempo->changePoint, 0));
            for (qint64 t = tempo->position + skipped * bar; t < stop; t += bar) {
                if (t != tempo->position) pattern.append({tempo->bpm, t, grey});
                if (t + tempo->changePoint < end)
                    pattern.append({tempo->bpm2, t + tempo->changePoint, grey});
            }
        }
        // A change point beyond the bar (from a file) puts the marks out of
        // order; the next text is the next one to the right.
        std::stable_sort(pattern.begin(), pattern.end(),
                         [](const Mark& a, const Mark& b) { return a.tick < b.tick; });
        for (qsizetype k = 0; k < pattern.size(); ++k) {
            const Mark& m = pattern.at(k);
            const qreal x = m.tick * Def::pxPerTick;
            QString text = tempoText(m.bpm);
            if (textWidth && k + 1 < pattern.size()) {
                const qreal room = pattern.at(k + 1).tick * Def::pxPerTick - x;
                if (textWidth(text) + kTempoGap > room)
                    text = QString::number(m.bpm) + QStringLiteral("／");
            }
            out.texts.append({text, QPointF(x, kTempoY), m.color});
        }
    }
    return out;
}

QRectF MelokuViewPositionBackground::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void MelokuViewPositionBackground::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                         QWidget*) {
    const MelokuData& data = repository.getData();
    const qint64 sheet = Def::sheetMaxRow(repository.getScoreLastPos(), false, data.beatList);
    const qint64 visibleEnd = qint64(std::ceil(size_.width() / Def::pxPerTick)) + 1;
    QFont font;
    font.setPixelSize(kFontPixelSize);
    const QFontMetricsF metrics(font);
    // Laying out every text of a long piece on each frame would cost more
    // the longer the piece: only the marks that reach the exposed area are
    // made and drawn (a text is clipped to its box, so its box is all it can
    // reach).
    const QRectF exposed = option && !option->exposedRect.isEmpty()
                               ? option->exposedRect.intersected(boundingRect())
                               : boundingRect();
    // The marks from the exposed area's right edge on reach none of it.
    const qint64 exposedEnd = qint64(std::floor((exposed.right() + 1) / Def::pxPerTick)) + 1;
    const MelokuRulerMarks m = marks(
        data, sheet, std::min(visibleEnd, exposedEnd),
        [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        qint64(std::floor(exposed.left() / Def::pxPerTick)));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(QColor::fromRgba(kTextColor), 1));
    for (qreal x : m.barLines)
        if (x >= exposed.left() - 1 && x <= exposed.right() + 1)
            painter->drawLine(QPointF(x, kBarTickTop), QPointF(x, kBarTickBottom));

    painter->setFont(font);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    for (const MelokuRulerText& t : m.texts) {
        const QRectF box(t.at, QSizeF(kTextMaxWidth, size_.height()));
        if (!box.intersects(exposed)) continue;
        painter->setPen(t.color);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t.text);
    }
    painter->restore();
}

// ------------------------------------------------------------------ range selector

SelectionArea2::SelectionArea2(MelokuRepository& repository, MelokuViewModelPosition& viewModel,
                               MelokuViewPosition& scene, QSizeF size)
    : repository(repository), viewModel(viewModel), scene_(scene), size_(size) {
    setPos(0, 0);
    setZValue(MelokuViewPosition::kSelectionAreaPriority);
    // The right button belongs to the menu of the host view.
    setAcceptedMouseButtons(Qt::LeftButton);
}

QRectF SelectionArea2::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void SelectionArea2::onDragStart(QPointF position) {
    bandStart = position;
    bandEnd = position;
    bandRect = QRectF(position.x(), 0, 0, size_.height());
    update();
}

void SelectionArea2::onDragUpdate(QPointF delta) {
    if (!bandStart) return;
    bandEnd += delta;
    bandRect =
        QRectF(QPointF(downTo6(bandStart->x()), 0), QPointF(downTo6(bandEnd.x()), size_.height()))
            .normalized();
    update();
}

void SelectionArea2::onDragEnd(bool shift) {
    if (!bandRect) return;
    viewModel.clearSelectedTracker();
    const qreal x1 = bandStart ? bandStart->x() : bandEnd.x();
    const qreal x2 = bandEnd.x();
    const qint64 c1 = columnOf(x1);
    const qint64 c2 = columnOf(x2);
    const std::optional<qint64> selected = repository.getData().selectedPos;
    if (x1 != x2) {
        scene_.selectedPointResetAll({std::min(c1, c2), std::max(c1, c2)});
        viewModel.overlapTracker(x1, x2);
    } else if (shift && selected) {
        viewModel.overlapTracker(*selected * Def::pxPerTick, c2 * Def::pxPerTick);
        scene_.selectedPointResetAll({std::min(*selected, c2), std::max(*selected, c2)});
    } else {
        viewModel.overlapTracker(x1, x2);
        scene_.selectedLineResetAll(c2);
    }
    bandRect.reset();
    bandStart.reset();
    update();
}

void SelectionArea2::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!bandRect) return;
    const QColor green = QColor::fromRgba(kBandColor);
    painter->save();
    painter->setOpacity(0.3);
    painter->fillRect(*bandRect, green);
    painter->setOpacity(1);
    painter->setPen(QPen(green, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(*bandRect);
    painter->restore();
}

namespace {
// The pointer may leave the ruler during a drag; a range never starts before
// tick 0 nor runs past the ruler's end.
QPointF clampToRuler(QPointF p, QSizeF size) {
    return QPointF(std::clamp<qreal>(p.x(), 0, size.width()),
                   std::clamp<qreal>(p.y(), 0, size.height()));
}
}  // namespace

void SelectionArea2::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    lastPointer_ = clampToRuler(event->pos(), size_);
    onDragStart(lastPointer_);
    event->accept();
}

void SelectionArea2::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!bandStart) return;
    const QPointF p = clampToRuler(event->pos(), size_);
    onDragUpdate(p - lastPointer_);
    lastPointer_ = p;
}

void SelectionArea2::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    onDragEnd(repository.getData().shiftPressed || (event->modifiers() & Qt::ShiftModifier));
}

bool SelectionArea2::sceneEvent(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse && bandRect) {
        // A drag taken away from us (a popup, the window losing the mouse)
        // ends without selecting anything, so no stale band stays on the ruler.
        bandRect.reset();
        bandStart.reset();
        update();
    }
    return QGraphicsItem::sceneEvent(event);
}

// ------------------------------------------------------------------ scene

MelokuViewPosition::MelokuViewPosition(MelokuRepository& repository,
                                       MelokuViewModelPosition& viewModel, QSizeF size,
                                       QObject* parent)
    : MelokuPlayLineScene(kMarkPriority, parent),
      repository(repository),
      viewModel(viewModel),
      size_(size) {
    setSceneRect(QRectF(QPointF(0, 0), size));
    setBackgroundBrush(backgroundColor());
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

void MelokuViewPosition::onLoad() {
    background_ = new MelokuViewPositionBackground(repository, size_);
    addItem(background_);
    selectionArea2 = new SelectionArea2(repository, viewModel, *this, size_);
    addItem(selectionArea2);
    const MelokuData& data = repository.getData();
    if (data.selectedPos) {
        selectionLine2 =
            addMark(*data.selectedPos * Def::pxPerTick, kSelectionLineWidth, kSelectionLineColor);
        selectionLineShown = true;
    }
    if (data.selectedRange.size() == 2) {
        const qint64 s = data.selectedRange.at(0);
        const qint64 e = data.selectedRange.at(1);
        selectionPoint =
            addMark(s * Def::pxPerTick, (e - s) * Def::pxPerTick, kSelectionPointColor);
        selectionPointShown = true;
    }
}

MelokuRectComponent* MelokuViewPosition::addMark(qreal x, qreal width, QRgb color) {
    auto* mark = new MelokuRectComponent(QPointF(x, 0), QSizeF(width, size_.height()),
                                         QColor::fromRgba(color), kMarkPriority);
    addItem(mark);
    return mark;
}

void MelokuViewPosition::removeMark(QPointer<MelokuRectComponent>& mark, bool& shown) {
    if (!shown) return;
    if (mark) {
        removeItem(mark);
        delete mark.data();
    }
    mark.clear();
    shown = false;
}

void MelokuViewPosition::selectedLine(std::optional<qint64> tick) {
    viewModel.selectedLine(tick);
    viewModel.selectedPoint({});
    removeMark(selectionLine2, selectionLineShown);
    removeMark(selectionPoint, selectionPointShown);
    if (tick) {
        selectionLine2 = addMark(*tick * Def::pxPerTick, kSelectionLineWidth, kSelectionLineColor);
        selectionLineShown = true;
    }
}

void MelokuViewPosition::selectedPoint(const QList<qint64>& range) {
    viewModel.selectedLine(std::nullopt);
    viewModel.selectedPoint(range);
    removeMark(selectionLine2, selectionLineShown);
    removeMark(selectionPoint, selectionPointShown);
    if (range.size() == 2) {
        selectionPoint =
            addMark(range.at(0) * Def::pxPerTick, (range.at(1) - range.at(0)) * Def::pxPerTick,
                    kSelectionPointColor);
        selectionPointShown = true;
    }
}

void MelokuViewPosition::selectedLineResetAll(qint64 tick) {
    selectedLine(tick);
    if (MelokuViewEdit* edit = repository.getData().viewEdit.data())
        edit->selectedLine(tick, std::nullopt);
}

void MelokuViewPosition::selectedPointResetAll(const QList<qint64>& range) {
    selectedPoint(range);
    if (MelokuViewEdit* edit = repository.getData().viewEdit.data())
        edit->selectedLine(std::nullopt, std::nullopt);
}

// ------------------------------------------------------------------ host view

MelokuViewPositionWidget::MelokuViewPositionWidget(MelokuRepository& repository,
                                                   MelokuViewModelPosition& viewModel, QSize size,
                                                   std::function<void()> onLayout, QWidget* parent)
    : QGraphicsView(parent),
      onLayout(std::move(onLayout)),
      menuController(new MelokuMenuController(this)),
      repository_(repository),
      viewModel_(viewModel),
      size_(size) {
    setObjectName(QStringLiteral("melokuViewPosition"));
    setFrameShape(QFrame::NoFrame);
    // The surrounding scroll view moves the ruler; the view itself never scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(size);
    // A right click on the ruler moves the open menu itself; it must not
    // merely close it.
    menuController->keepOpenFor = [this](QObject* target, int button) {
        return button == Qt::RightButton && (target == this || target == viewport());
    };
    build();
}

MelokuViewPositionWidget::~MelokuViewPositionWidget() {
    // The menu panel lives in the window; it goes with the ruler that opened it.
    delete menuController;
    menuController = nullptr;
}

void MelokuViewPositionWidget::build() {
    auto* previous = scene_.data();
    scene_ = new MelokuViewPosition(repository_, viewModel_, QSizeF(size_), this);
    repository_.getData().viewPosition = scene_;
    setScene(scene_);
    setSceneRect(scene_->sceneRect());
    scene_->onLoad();
    delete previous;
}

void MelokuViewPositionWidget::openMenu(QPoint local) {
    if (!menuController) return;
    if (!menuContent_) {
        const auto& build = melokuSceneLinks().editRightMenu;
        if (!build) return;
        menuContent_ = build(onLayout, this);
        if (!menuContent_) return;
    }
    menuController->open(this, local, menuContent_);
}

void MelokuViewPositionWidget::_handleSecondaryTapDown(QPoint local) {
    if (menuController && menuController->isOpen()) {
        menuController->close();
        MelokuTimer::singleShot(kMenuReopenDelayMs, this, [this, local] { openMenu(local); });
        return;
    }
    openMenu(local);
}

void MelokuViewPositionWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        _handleSecondaryTapDown(event->pos());
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void registerMelokuViewPosition() {
    mainPageHooks().ruler = [](MyHomePage& page, QSize box) -> QWidget* {
        QPointer<MyHomePage> guard(&page);
        return new MelokuViewPositionWidget(page.repository(),
                                            melokuViewModelPositionProvider(page), box, [guard] {
                                                if (guard) guard->onLayout();
                                            });
    };
    melokuSceneLinks().rulerSelectedLine = [](MelokuData& data, std::optional<qint64> tick) {
        if (MelokuViewPosition* ruler = data.viewPosition.data()) ruler->selectedLine(tick);
    };
}
