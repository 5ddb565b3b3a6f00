#pragma once
// The edit canvas: the grid on which the user writes the current part, one
// column per tick (6 px) and one row per entry of the part's input palette
// (14 px).
//
// MelokuViewEdit is the scene. From bottom to top it holds the grid
// (MelokuViewEditBackground), the rubber band (SelectionArea), one note box
// per event or tuplet piece (MelokuRectTracker), the red line of the
// selected column and the blue play line. MelokuViewEditWidget is the view
// that hosts it in the main window: it turns the pointer into clicks, right
// clicks, drags and hover, and owns the right-click menu.
//
// Everything that touches events, rows, the selection or the preview note
// goes through the edit view model (MelokuViewModelEdit).

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_list_identity.h"
#include "view/canvas/meloku_view_play_line.h"

class MelokuMenuController;
class MelokuRectTracker;
class MelokuRepository;
class MelokuTimer;
class MelokuViewModelEdit;
class SelectionArea;
struct MelokuScale;

// The grid: row tints by display style, row lines, beat and bar lines. Its
// plan (tints and time-signature sections) is worked out once when it
// loads; only the exposed part is drawn, so the cost of a frame does not
// grow with the length of the piece.
class MelokuViewEditBackground : public QGraphicsItem {
  public:
    static constexpr qreal kPriority = 0;

    struct Section {
        qint64 start = 0;  // first tick
        qint64 end = 0;    // last tick that gets lines (included)
        qint64 beat = 0;   // ticks between beat lines (0: none)
        qint64 bar = 0;    // ticks between bar lines (0: none)
        bool operator==(const Section&) const = default;
    };
    struct Picture {
        qint64 sheet = 0;     // sheet length S in ticks
        int rows = 0;         // palette rows N
        QList<QRgb> rowFill;  // per row; 0 for an untinted row
        QList<Section> sections;
        bool operator==(const Picture&) const = default;
    };

    MelokuViewEditBackground(MelokuRepository& repository, const QSizeF& size);

    // Works out the plan from the document and the palette.
    void onLoad();
    // The plan for a palette, a sheet of `sheet` ticks and time signatures.
    static Picture buildPicture(const MelokuScale& scale, qint64 sheet,
                                const QList<MelokuBeatPtr>& beats);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    MelokuRepository* repository;
    // None until loaded; nothing is drawn while it is none.
    std::optional<Picture> picture;

  private:
    // Paints the exposed part of a plan, the ground first.
    static void paintGrid(QPainter* painter, const Picture& p, const QRectF& exposed);
    QSizeF size_;
    // Whether a frame painted the plan since it loaded: the first frame of a
    // grid paints all of it that shows, and may find its pixels painted
    // before by another grid with the same plan.
    bool painted_ = false;
};

// Where the boxes of a part's shown events (its own and every lyric) go on
// the canvas: the events in document order, the creation order each one's
// first box takes (counted from the plan's first), and the events by
// stretch of kWidth pixels (about five bars) from the leftmost pixel any
// box of the event may reach. Working it out reads every event of the part;
// a canvas built again for the same part (a switch back, a page laid out
// again) takes up the plan it made before, as long as no event it shows
// changed meanwhile, so that a part switch costs what the screen needs and
// not what the part holds.
struct MelokuBoxPlan {
    static constexpr qint64 kWidth = 1024;
    struct Stretch {
        std::vector<std::uint32_t> events;  // indices into events
        // The rightmost pixel any of its boxes may reach.
        qreal reach = 0;
    };
    qint64 ch = 0;
    std::vector<MelokuScorePtr> events;
    std::vector<quint64> orders;
    quint64 orderCount = 0;
    std::map<qint64, Stretch> stretches;
    // How far right of its key's first pixel any stretch reaches: a search
    // need look no further left than that, rather than pass every stretch
    // left of the screen.
    qreal span = 0;
    // The journal serial up to which the plan is known to hold, and the
    // list it last matched.
    quint64 serial = 0;
    MelokuListIdentity list;

    // The plan for part ch of the document as it is now: one of `kept` when
    // it still holds (kept moves it last), else one worked out afresh and
    // kept in its place; kept holds the plans of the last two parts and
    // drops those that no longer hold.
    static std::shared_ptr<const MelokuBoxPlan> of(
        const MelokuRepository& repository, qint64 ch,
        std::vector<std::shared_ptr<MelokuBoxPlan>>& kept);
};

class MelokuViewEdit : public MelokuPlayLineScene {
    Q_OBJECT
  public:
    static constexpr qreal kLinePriority = 20;
    static inline const QColor kColumnLineColor{0xF4, 0x43, 0x36};

    MelokuViewEdit(std::function<void()> onSelect, std::function<void()> onLayout,
                   std::function<void()> onEdited, MelokuRepository& repository,
                   MelokuViewModelEdit& viewModel, MelokuMenuController* menuController,
                   const QSizeF& viewportSize, QObject* parent = nullptr);
    ~MelokuViewEdit() override;

    // Fills the scene on the next turn of the event loop (a new scene is
    // empty for one turn).
    void onLoad();
    bool isLoaded() const { return loaded_; }

    // Selects the column and row and draws (or removes) the column line.
    void selectedLine(std::optional<qint64> tick, std::optional<qint64> row);
    // The same, then the same column on the live ruler.
    void selectedLineResetAll(std::optional<qint64> tick, std::optional<qint64> row);
    // Unselects every box and forgets the selected column (the column line
    // stays until the next column selection or rebuild).
    void clearSelectedTracker();
    // Adds a note at a canvas point, as a click on empty canvas does.
    void addScoreByTap(const QPointF& point);
    // True when a box lies under the point (edges included): selects it, or,
    // with isDouble, deletes its event.
    bool checkTrackerClicked(bool isDouble, qreal x, qreal y);
    void addTrackers(const QList<MelokuScorePtr>& events);
    void removeTrackers(const QList<MelokuScorePtr>& events);
    // Takes the boxes of `removed` away and adds boxes for those of `added`
    // that this canvas shows (the current part's and the lyrics), in one walk
    // of the box list however many there are; then as after an edit.
    void replaceTrackers(const QList<MelokuScorePtr>& removed, const QList<MelokuScorePtr>& added);
    // After an edit: lays the page out again when the sheet no longer has
    // the canvas's width, else repaints the notation strip on the next turn
    // of the event loop (once for every edit until then), after the note
    // preview that the edit started has reached its player.
    void afterTrackerEdited();
    // After a change of the time signatures, tempos or repeats: false when
    // the sheet no longer has the canvas's width (the page must be laid out
    // again); else the grid is drawn again, the ruler repainted and the
    // strip repainted on the next turn of the event loop.
    bool afterMarkersEdited();
    void handleMouseHover(const QPointF& point);
    Qt::CursorShape mouseCursor() const { return mouseCursor_; }
    void closeMenuAnchor();

    // The component that gets a drag pressed at this point: the last box
    // holding it, else the rubber band; null before the scene has loaded.
    QGraphicsObject* dragTargetAt(const QPointF& point);

    std::function<void()> onSelect;
    std::function<void()> onLayout;
    std::function<void()> onEdited;
    MelokuRepository* repository;
    MelokuViewModelEdit* viewModel;
    QPointer<MelokuMenuController> menuController;
    QPointer<SelectionArea> selectionArea;
    QPointer<MelokuRectComponent> selectionLine;
    bool selectionLineShown = false;

    // The boxes of this scene whose area comes near `area`, in the order of
    // the box list (found through the scene's index, so the cost does not
    // grow with the number of boxes); the boxes still waiting there are
    // built first.
    QList<MelokuRectTracker*> boxesNear(const QRectF& area);

    // A long piece has tens of thousands of boxes, and building them all
    // before the first paint would make every part switch, open and page
    // rebuild wait for them. So the scene keeps the events of its boxes
    // waiting, by stretch of the canvas, and builds a stretch's boxes when
    // a paint, a search for boxes or an edit first reaches it. A box built
    // late sorts in the box list where it would have stood had it been built
    // with the scene (see MelokuRectTracker::creationOrder), so whatever
    // reads the boxes finds what a whole build gives.
    //
    // Builds the waiting boxes that may reach into canvas pixels
    // [left, right] (every row).
    void buildBoxesBetween(qreal left, qreal right);
    // How far beside the pixels painted a paint builds the waiting boxes,
    // so that a short scroll mostly finds its boxes built.
    static constexpr qreal kBuildMargin = 512;
    // Builds every waiting box (for whatever reads the whole box list).
    void buildAllBoxes();
    // True while some box of the scene is still waiting to be built.
    bool hasWaitingBoxes() const { return !waiting_.empty() || !released_.empty(); }
    // The boxes of a long piece scrolled through would all stay built, so
    // those far from what was painted last are let go a moment after a
    // paint (see releaseFarBoxes), their events waiting again to be built
    // as they come back into view, in their place of the box list.
    // About forty bars either side: the boxes kept are what every frame of
    // the canvas sorts through (the scene's index cuts a long piece into
    // slices far wider than the screen), so twice as many made a paste's
    // frame on a long piece cost half again what it costs on a short one.
    static constexpr qreal kKeepAround = 8192;  // pixels either side of the paint
    // Called by the view at every paint of canvas pixels [left, right]: the
    // far boxes of the latest paint go this long (on MelokuClock) after the
    // first paint since they last went (a moment after the frame, not
    // inside it, and now and then while the canvas scrolls).
    static constexpr int kReleaseAfterMs = 100;
    void paintedNow(qreal left, qreal right);
    // Letting go of every far box at once (the first paint after a long
    // piece was scrolled through) would cost more than a frame. They go in
    // slices, one a turn of the event loop, each of at most this many
    // events' boxes, and stopped early once it has taken this long on
    // MelokuClock, so that input and frames come between slices.
    static constexpr qsizetype kReleasePerSlice = 128;
    static constexpr qint64 kReleaseSliceMicros = 4000;
    // Lets go of the boxes lying wholly more than kKeepAround pixels from
    // canvas pixels [left, right], but for those of an event with a box
    // selected or in a gesture: those of at most `mostEvents` events; a call
    // so bounded (a slice) also stops once it has taken kReleaseSliceMicros.
    struct Released {
        qsizetype boxes = 0;
        qsizetype events = 0;
        bool more = false;  // far boxes were left for another call
    };
    Released releaseFarBoxes(qreal left, qreal right,
                             qsizetype mostEvents = std::numeric_limits<qsizetype>::max());

  signals:
    // After each slice of a let-go that let go anything: of how many events
    // it let the boxes go.
    void farBoxesLetGo(qsizetype events);

  public:
    // The plan the scene builds its boxes from (null before it has loaded).
    const MelokuBoxPlan* boxPlan() const { return plan_.get(); }
    // The grid (null before the scene has loaded).
    const MelokuViewEditBackground* background() const { return background_; }

    // Fills the scene now rather than on the next turn (onLoad), before a
    // view shows it, with the boxes of canvas pixels [first, second] (the
    // stretch its view will show) and the margin beside them.
    void loadNow(std::optional<std::pair<qreal, qreal>> shown);

  private:
    void fill();
    // Takes the boxes of `events` out of the scene, the box list and the
    // selection (deleted on the next turn); false when there were none.
    bool takeBoxesOf(const QList<MelokuScorePtr>& events);
    // Records the strip again on the next turn of the event loop (once for
    // every edit until then).
    void queueStripRepaint();
    void drawColumnLine(std::optional<qint64> tick);
    // Puts a note box into the scene under the group of its stretch of the
    // canvas (see kGroupWidth).
    void addBox(MelokuRectTracker* box);

    // Qt walks every top-level item of a scene on each repaint and sorts
    // them again after each addition; with thousands of note boxes at the
    // top level a click would cost more the longer the piece. So the boxes
    // hang under content-less groups, one per this many canvas pixels.
    static constexpr qint64 kGroupWidth = 4096;
    std::map<qint64, QGraphicsItem*> groups_;

    // The stretches whose boxes are still to be built, from the plan of the
    // part (see MelokuBoxPlan), keyed as there.
    std::shared_ptr<const MelokuBoxPlan> plan_;
    std::map<qint64, const MelokuBoxPlan::Stretch*> waiting_;
    // The creation order of the plan's first event on this scene.
    quint64 orderBase_ = 0;
    // Events of the plan taken out of the document while their stretch
    // waited: their boxes are never built.
    std::unordered_set<const MelokuScore*> forgotten_;
    void collectWaiting();
    void buildStretch(std::map<qint64, const MelokuBoxPlan::Stretch*>::iterator stretch);

    // The events whose boxes were let go, by stretch of the canvas keyed as
    // the plan's, each with the creation order of its first box; and the
    // stretch each event waits in.
    struct ReleasedStretch {
        std::vector<std::pair<MelokuScorePtr, quint64>> events;
        qreal reach = 0;  // the rightmost pixel any of its boxes may reach
    };
    std::map<qint64, ReleasedStretch> released_;
    std::unordered_map<const MelokuScore*, qint64> releasedIn_;
    // How far right of its key's first pixel any released stretch reaches.
    qreal releasedSpan_ = 0;
    // Waits after a paint, then between the slices of a let-go.
    MelokuTimer* releaseTimer_;
    std::pair<qreal, qreal> painted_{0, 0};
    // Lets go of a slice of the far boxes of the latest paint.
    void releaseSlice();
    void buildReleased(std::map<qint64, ReleasedStretch>::iterator stretch);
    // The event's boxes let go are not built again (it left the document,
    // or has boxes of its own again).
    void dropReleased(const MelokuScore* event);
    // The event's boxes will never be built (it left the document).
    void forgetWaiting(const MelokuScorePtr& event);

    MelokuViewEditBackground* background_ = nullptr;
    Qt::CursorShape mouseCursor_ = Qt::ArrowCursor;
    bool loaded_ = false;
    bool stripRepaintQueued_ = false;
};

class MelokuViewEditWidget : public QGraphicsView {
    Q_OBJECT
  public:
    MelokuViewEditWidget(MelokuRepository& repository, MelokuViewModelEdit& viewModel,
                         std::function<void()> onSelect, std::function<void()> onLayout,
                         std::function<void()> onEdited, QWidget* parent = nullptr);
    ~MelokuViewEditWidget() override;

    // Makes a new scene of the widget's size, registers it as the live
    // canvas and starts its load; given the stretch of canvas pixels the
    // view will show, it loads the scene at once with the boxes there.
    void build(std::optional<std::pair<qreal, qreal>> shown = std::nullopt);

    // A primary click, at canvas pixels.
    void handleTapUp(const QPointF& point);
    // A press of the secondary button, at canvas pixels.
    void handleSecondaryTapDown(const QPointF& point);

    std::function<void()> onSelect;
    std::function<void()> onLayout;
    std::function<void()> onEdited;
    MelokuMenuController* menuController;
    QPointer<MelokuViewEdit> melokuViewEdit;
    qint64 lastTapTime;
    // The content of the right-click menu (none when no menu is registered).
    QPointer<QWidget> rightMenu;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Builds the waiting boxes of what is about to be painted (and a margin
    // beside it) first.
    void paintEvent(QPaintEvent* event) override;

  private:
    void openMenuAt(const QPointF& point);
    void cancelDrag();

    MelokuRepository& repository_;
    MelokuViewModelEdit& viewModel_;
    // The gesture in progress: a press of the primary button becomes a drag
    // as soon as the pointer leaves the press point, else a click.
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPoint_;
    QPointF lastPoint_;
    QPointer<QGraphicsObject> dragTarget_;
};

// Makes the main page build its edit canvas with MelokuViewEditWidget.
void registerMelokuViewEdit();
