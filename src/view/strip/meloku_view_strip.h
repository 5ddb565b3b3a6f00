#pragma once
// The notation strip above the ruler: the current part drawn in its
// instrument's own notation at the canvas's 6 px per tick, with the play line.
//
// A part's strip is composed once into recordings (display lists: the
// furniture, then one per line of bars) when the scene loads; after an edit
// only the lines the edit reached are recorded again. Every frame replays
// only the recorded operations that reach the exposed area, so scrolling or
// editing a long piece costs what is visible or touched, not what is written.

#include <QGraphicsObject>
#include <QGraphicsView>
#include <QPointer>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "view/canvas/meloku_view_play_line.h"
#include "view_sheet_music/kit/canvas.h"

class MelokuRepository;
class MelokuTimer;
class MelokuPainterBase;
class MelokuPainterScore;
class MyHomePage;

// A strip's drawing as layers replayed in order: the ground, drawn whole,
// then the furniture and one recording per line, drawn inside the strip.
// A frame replays only the layers that reach the exposed area.
class MelokuStripPicture {
  public:
    explicit MelokuStripPicture(QSize size = QSize()) : size_(size) {}

    QSize size() const { return size_; }
    // Adds a layer; the first one added is the ground (not clipped).
    void addLayer(kit::Recording layer);
    // Replaces layer i (after an edit recorded it again, or when it was
    // recorded on demand) and answers the area whose pixels the change may
    // reach: the bounds of the operations that differ (empty when none does),
    // or the whole picture when one of them has no bounds to go by.
    QRectF setLayer(std::size_t i, kit::Recording layer);
    std::size_t layerCount() const { return layers_.size(); }
    // Layer i is not recorded yet; its operations will reach the device x
    // span ink (left > right: none). The loader records it (through
    // setLayer) before anything shows or reads it.
    void setPending(std::size_t i, std::pair<qreal, qreal> ink);
    // Lets the operations of recorded layer i go (a long strip recorded
    // whole would hold them all): it waits again, its ink spanning `ink`,
    // for the loader to record it anew, with the same operations, when it is
    // shown or read. What the picture draws does not change.
    void unload(std::size_t i, std::pair<qreal, qreal> ink);
    using Loader = std::function<std::optional<kit::Recording>(std::size_t)>;
    void setLoader(Loader loader) { loader_ = std::move(loader); }
    bool isPending(std::size_t i) const { return i < pending_.size() && pending_[i]; }
    std::pair<qreal, qreal> pendingInk(std::size_t i) const {
        return isPending(i) ? ink_[i] : std::pair<qreal, qreal>{1, 0};
    }
    // Asked before the pending layers that meet cull load: may promise
    // narrower ink spans for them (setPending).
    using Walker = std::function<void(MelokuStripPicture&, const QRectF&)>;
    void setWalker(Walker walker) { walker_ = std::move(walker); }
    // Whether a pending layer's ink meets cull (any pending layer when
    // cull is empty).
    bool pendingIn(const QRectF& cull = QRectF()) const;
    // Has the loader record every pending layer whose ink meets cull. With
    // cull empty (the strip read whole) it records every pending layer but
    // the pieces of the cut drawing: those are recorded as a frame reaches
    // them (what reads the picture whole reads the cut drawing whole), so
    // that a long strip never holds its furniture twice over, a piece for
    // every line at once.
    void load(const QRectF& cull = QRectF());
    // Replays the layers whose operations reach cull (every operation when
    // cull is empty), under the painter's transform and clip, after loading
    // the pending ones among them.
    void replay(QPainter& painter, const QRectF& cull = QRectF());
    // The whole drawing as one recording (made on first ask after a change,
    // every pending layer loaded): the operations a single canvas would have
    // recorded.
    const kit::Recording& flat();
    const QList<kit::CanvasOp>& ops() { return flat().ops(); }
    // Layers [first, first + count) are one drawing cut in pieces, which a
    // frame replays piece by piece; flat() puts in their place the drawing
    // whole, as `whole` records it (asked once after a change of a piece).
    void setCut(std::size_t first, std::size_t count, std::function<kit::Recording()> whole);
    // Asked before anything loads or reads the layers: a new picture to
    // take this one's place when the document moved on since it was
    // recorded and it cannot follow in place; none when it is up to date
    // (it may then have followed in place).
    using Refresher = std::function<std::optional<MelokuStripPicture>()>;
    void setRefresher(Refresher refresher) { refresher_ = std::move(refresher); }
    // Brings the picture up to the document through the refresher.
    void refresh();

  private:
    QSize size_;
    std::vector<kit::Recording> layers_;
    std::vector<bool> pending_;
    std::vector<std::pair<qreal, qreal>> ink_;  // of the pending layers
    Loader loader_;
    Refresher refresher_;
    Walker walker_;
    std::size_t cutFirst_ = 0, cutCount_ = 0;
    std::function<kit::Recording()> cutWhole_;
    std::optional<kit::Recording> cutWholeRecorded_;
    bool inCut(std::size_t i) const { return i >= cutFirst_ && i < cutFirst_ + cutCount_; }
    // Brings the picture up to date and has the walker promise the ink
    // spans of the lines that may reach cull, before a load.
    void prepareLoad(const QRectF& cull);
    // Loads the pending layers that meet cull, the cut ones too or not.
    void loadLayers(const QRectF& cull, bool cut);
    bool meets(std::size_t i, const QRectF& cull) const;
    // Per layer, the device x its operations reach (left > right: none),
    // worked out as the layer is set: a frame then costs what it shows, not
    // what was recorded since the last frame (a strip read whole records
    // every line between two frames).
    std::vector<std::pair<qreal, qreal>> reach_;
    mutable std::optional<kit::Recording> flat_;
};

// One part's strip: records the part once, again only where an edit
// reached it, and redraws the recording under a clip every frame.
class MelokuViewScoreDraw : public QGraphicsObject {
    Q_OBJECT
  public:
    MelokuViewScoreDraw(MelokuRepository& repository, int channel, const QPointF& position,
                        const QSizeF& size, QGraphicsItem* parent = nullptr);
    ~MelokuViewScoreDraw() override;

    MelokuRepository& repository;
    int channel;
    // The strip as last recorded; none until the drawing has loaded.
    std::optional<MelokuStripPicture> picture;

    // Records the picture (the engine's load of the component).
    void onLoad() { rebuildPicture(); }
    // Composes the part from the document as it is now, whole; each line
    // is recorded when it is first painted or read (onDemand), or at once.
    MelokuStripPicture _buildPicture(bool onDemand = true);
    // The picture with every line, those not recorded yet recorded into
    // the copy alone: the view goes on waiting for them (for checks).
    MelokuStripPicture wholePictureAside();
    // Brings the picture up to the document: the lines an edit reached, or
    // the whole part when the edit changed what every line depends on.
    void rebuildPicture();
    // Keeps the recordings of what is on screen and a margin of this many
    // screens either side; those further off are let go as frames are
    // painted, so a long part scrolled or played through holds no more
    // than a few screens of operations.
    static constexpr qreal kKeptScreens = 2;
    // Lets go the recordings beyond that margin of the stretch [left, right]
    // of the strip (what a paint does for the stretch on screen), a slice
    // at a time: the first slice now, each further one on a later turn of
    // the event loop. A later call starts over from its own stretch.
    void keepAround(qreal left, qreal right);
    // The same a moment later (kKeepAfterMs on MelokuClock), for the stretch
    // of the latest call by then: a paint asks for it. The views a part
    // switch or an edit paints come first.
    static constexpr int kKeepAfterMs = 100;
    void keepAroundSoon(qreal left, qreal right);
    // Letting go of every far line at once (the first frame of a long part
    // whose strip was read whole, as a play or a print does) would cost
    // more than a frame. A slice lets go at most this many recordings (a
    // line's, or the marks of its furniture), and stops early once it has
    // taken this long on MelokuClock, so that input and frames come between
    // slices.
    static constexpr qsizetype kLetGoPerSlice = 64;
    static constexpr qint64 kLetGoSliceMicros = 4000;
    // Whether a let-go is under way (more slices to come).
    bool lettingGo() const { return letGo_.has_value(); }

  signals:
    // After each slice of a let-go that let go anything: how many
    // recordings it let go.
    void recordingsLetGo(qsizetype count);

  public:
    // How many lines the last rebuild recorded again; none when it recorded
    // the whole part.
    std::optional<std::size_t> lastLinesRecorded() const {
        return lastLines_ ? std::optional<std::size_t>(lastLines_->size()) : std::nullopt;
    }
    // Which lines the last rebuild recorded again, by the painter's index;
    // none when it recorded the whole part.
    const std::optional<std::vector<qsizetype>>& lastLinesRecordedAt() const { return lastLines_; }
    // The area the last rebuild asked to paint again (empty: none); none
    // when it asked for the whole strip.
    std::optional<QRectF> lastAreaRepainted() const { return lastArea_; }
    // Whether the document moved on since the picture was last brought up
    // to date (anything that loads or reads it brings it up to date first).
    bool stale() const;
    // The painter whose lines the picture shows; null when it draws its
    // strip in one piece.
    const MelokuPainterBase* stripPainter() const { return lines_; }

    QSizeF size() const { return size_; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    // Everything but the events that the lines were recorded from.
    struct Inputs;
    Inputs inputsNow() const;
    // Brings the composer's lines, recorded from the document at journal
    // serial `since` with inputs `was`, up to the document as it is now (its
    // inputs `now`): the lines recorded again and whether the repeat signs
    // changed; none when the part must be recorded whole.
    struct CaughtUp {
        std::vector<qsizetype> lines;
        bool repeats = false;
    };
    std::optional<CaughtUp> catchUp(quint64 since, const Inputs& was, const Inputs& now);
    // The area the lines recorded again may have changed; none when the
    // picture must be recorded whole. `now` holds the inputs as they are, when
    // they were read already.
    std::optional<QRectF> updateLines(std::optional<Inputs> now);
    // stale(), keeping in `read` the inputs it read to tell (none when the
    // journal told).
    bool stale(std::optional<Inputs>& read) const;
    // The loader of the picture's pending layers: records line layer i (the
    // painter's line i - firstLine()) or the furniture marks of a line as they would
    // have been recorded with the rest; none when it cannot (a whole
    // recording is then on its way).
    std::optional<kit::Recording> recordLayer(std::size_t i);
    // The picture's refresher (see MelokuStripPicture::setRefresher).
    std::optional<MelokuStripPicture> refreshPicture();
    // Has a picture of lines load, walk and refresh through this view.
    void wire(MelokuStripPicture& shown);
    // Lets go the recordings of the lines and marks whose ink lies wholly
    // outside keep (they are recorded again when they come back into view),
    // from line `next` on, until a slice's bound is reached: returns how
    // many it let go and moves `next` to the first line not looked at yet
    // (past the last line, or none when nothing more can go).
    qsizetype unloadOutside(const QRectF& keep, std::optional<qsizetype>& next);
    // Runs the next slice of the let-go under way.
    void letGoSlice();
    // The layers of a picture of lines: 0 the ground, then the marks of each
    // line, the spans, and the lines.
    std::size_t spanLayer() const;
    // Walks the lines whose drawing may reach into cull (all when empty)
    // before the picture loads the lines that meet it.
    void walkInto(MelokuStripPicture& shown, const QRectF& cull);
    // The lines walked since promise their own ink spans in the picture.
    void promiseWalked(MelokuStripPicture& shown);

  public:
    // Where a page keeps the composers of the strips it showed last (see
    // Kept): set before the drawing loads.
    void setKeeper(QObject* keeper) { keeper_ = keeper; }
    // A page's keeper, made on first ask.
    static QObject* keeperOf(QObject* page);
    // Whether the last whole build took up a kept composer.
    bool reusedLast() const { return reused_; }

  private:
    struct Kept;
    struct Keeper;
    QPointer<QObject> keeper_;
    bool reused_ = false;
    // The pixels of a first frame and the picture they show (see Frame).
    struct Frame;
    // This view's first frame, kept with its composer when the view goes.
    std::unique_ptr<Frame> frame_;
    // The first frame of the view whose composer this one took up.
    std::unique_ptr<Frame> keptFrame_;
    bool painted_ = false;
    // Paints the first frame: the pixels of the view this one took over
    // from when they show the same picture over the same area, else the
    // picture, its pixels kept. False when the painter's pixels cannot take
    // a copy: the caller paints.
    bool paintFirstFrame(QPainter& painter, const QRectF& cull);
    std::size_t firstLine() const { return spanLayer() + 1; }

    QSizeF size_;
    std::unique_ptr<MelokuPainterScore> composer_;
    MelokuPainterBase* lines_ = nullptr;  // the composer's painter, when it records by line
    std::unique_ptr<Inputs> inputs_;
    quint64 journalAt_ = 0;
    std::optional<std::vector<qsizetype>> lastLines_;
    std::optional<QRectF> lastArea_;
    // The stretch the queued keepAroundSoon keeps.
    std::optional<std::pair<qreal, qreal>> keepSoon_;
    // The let-go under way: what it keeps and the next line it looks at.
    struct LetGo {
        QRectF keep;
        qsizetype next = 0;
    };
    std::optional<LetGo> letGo_;
    // Waits for keepAroundSoon, then between the slices of a let-go.
    MelokuTimer* letGoTimer_;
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
    // Adds the drawing now (once the keeper is known); the turn onLoad waits
    // for then adds none.
    void loadNow();
    // Records the current part's drawing again; before the drawing exists it
    // does nothing (the load then records the document as it is by then).
    void rebuildPicture();
    // Where the page keeps the strips it showed last.
    void setKeeper(QObject* keeper) { keeper_ = keeper; }

  private:
    QSizeF viewport_;
    QPointer<QObject> keeper_;
};

// The strip's host view: a fixed-size view of a new scene, built at every
// rebuild of the main page, which it registers in MelokuData::viewScore.
class MelokuViewScoreWidget : public QGraphicsView {
    Q_OBJECT
  public:
    MelokuViewScoreWidget(MelokuRepository& repository, QSize size, QWidget* parent = nullptr);
    MelokuViewScore* scoreScene() const { return scene_; }
    // Adds the drawing now, once the scene's keeper is known, rather than on
    // the next turn: the view's first frame paints it whole, once.
    void loadNow();

  private:
    QPointer<MelokuViewScore> scene_;
};

// Plugs the strip into the main page and the canvas's strip repaint.
void registerMelokuViewScore();
