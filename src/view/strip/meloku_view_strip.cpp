#include "view/strip/meloku_view_strip.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <memory>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/common/meloku_clock.h"
#include "view/common/meloku_memory.h"
#include "view/common/meloku_pixel_copy.h"
#include "view/common/meloku_timer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view_sheet_music/meloku_painter_score.h"

// ---- the layered picture --------------------------------------------------------------------

namespace {

// The device x span the operations of a layer reach (left > right: none).
// Only an operation with width and height meets a cull rectangle.
std::pair<qreal, qreal> reachOf(const kit::Recording& layer) {
    bool any = false;
    qreal left = 0, right = 0;
    for (const kit::CanvasOp& op : layer.ops()) {
        const QRectF b = op.bounds.normalized();
        if (b.width() == 0 || b.height() == 0) continue;
        left = any ? qMin(left, b.left()) : b.left();
        right = any ? qMax(right, b.right()) : b.right();
        any = true;
    }
    return any ? std::pair{left, right} : std::pair<qreal, qreal>{1, 0};
}

}  // namespace

void MelokuStripPicture::addLayer(kit::Recording layer) {
    reach_.push_back(reachOf(layer));
    layers_.push_back(std::move(layer));
    pending_.push_back(false);
    ink_.emplace_back(1, 0);
    flat_.reset();
}

QRectF MelokuStripPicture::setLayer(std::size_t i, kit::Recording layer) {
    const QRectF whole(QPointF(0, 0), QSizeF(size_));
    if (i >= layers_.size()) return QRectF();
    if (inCut(i)) cutWholeRecorded_.reset();
    // An edit changes a stretch of the line's operations; those before and
    // after it are drawn as they were.
    const QList<kit::CanvasOp>& was = layers_[i].ops();
    const QList<kit::CanvasOp>& now = layer.ops();
    const qsizetype shorter = qMin(was.size(), now.size());
    qsizetype front = 0;
    while (front < shorter && was[front] == now[front]) ++front;
    qsizetype back = 0;
    while (back < shorter - front && was[was.size() - 1 - back] == now[now.size() - 1 - back])
        ++back;
    QRectF area;
    bool unbounded = false;
    const auto cover = [&](const QList<kit::CanvasOp>& ops) {
        for (qsizetype k = front; k < ops.size() - back; ++k) {
            const QRectF b = ops[k].bounds.normalized();
            if (b.isEmpty()) unbounded = true;
            area = area.isNull() ? b : area.united(b);
        }
    };
    cover(was);
    cover(now);
    layers_[i] = std::move(layer);
    reach_[i] = reachOf(layers_[i]);
    pending_[i] = false;
    flat_.reset();
    if (unbounded) return whole;
    // Anti-aliasing may touch the pixel just outside a bound.
    return area.isNull() ? QRectF() : area.adjusted(-1, -1, 1, 1).intersected(whole);
}

void MelokuStripPicture::setPending(std::size_t i, std::pair<qreal, qreal> ink) {
    if (i >= layers_.size()) return;
    pending_[i] = true;
    ink_[i] = ink;
    if (inCut(i)) cutWholeRecorded_.reset();
    flat_.reset();
}

void MelokuStripPicture::unload(std::size_t i, std::pair<qreal, qreal> ink) {
    if (i >= layers_.size() || pending_[i]) return;
    layers_[i] = kit::Recording(layers_[i].size());
    pending_[i] = true;
    ink_[i] = ink;
    reach_[i] = {1, 0};
}

void MelokuStripPicture::setCut(std::size_t first, std::size_t count,
                                std::function<kit::Recording()> whole) {
    cutFirst_ = first;
    cutCount_ = count;
    cutWhole_ = std::move(whole);
    cutWholeRecorded_.reset();
    flat_.reset();
}

void MelokuStripPicture::refresh() {
    if (!refresher_) return;
    // A copy: taking the new picture's place replaces the refresher too.
    const Refresher refresher = refresher_;
    if (std::optional<MelokuStripPicture> next = refresher()) *this = std::move(*next);
}

bool MelokuStripPicture::meets(std::size_t i, const QRectF& cull) const {
    if (!pending_[i]) return false;
    if (cull.isEmpty()) return true;
    // Only an operation with width and height meets a cull rectangle.
    const auto [left, right] = ink_[i];
    return left <= right && right >= cull.left() && left <= cull.right();
}

bool MelokuStripPicture::pendingIn(const QRectF& cull) const {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (meets(i, cull)) return true;
    return false;
}

void MelokuStripPicture::prepareLoad(const QRectF& cull) {
    refresh();
    if (walker_) walker_(*this, cull);
}

void MelokuStripPicture::load(const QRectF& cull) {
    prepareLoad(cull);
    loadLayers(cull, !cull.isEmpty());
}

void MelokuStripPicture::loadLayers(const QRectF& cull, bool cut) {
    if (!loader_) return;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (!cut && inCut(i)) continue;
        if (!meets(i, cull)) continue;
        if (std::optional<kit::Recording> layer = loader_(i)) setLayer(i, std::move(*layer));
    }
}

void MelokuStripPicture::replay(QPainter& painter, const QRectF& cull) {
    // Every layer replayed is recorded first, the cut pieces too.
    prepareLoad(cull);
    loadLayers(cull, true);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const kit::Recording& layer = layers_[i];
        if (!cull.isEmpty()) {
            const auto [left, right] = reach_[i];
            if (left > right || right < cull.left() || left > cull.right()) continue;
        }
        layer.replay(painter, cull);
    }
}

const kit::Recording& MelokuStripPicture::flat() {
    refresh();
    // The pieces of the cut drawing are not needed: it is read whole.
    loadLayers(QRectF(), false);
    if (!flat_) {
        kit::Canvas canvas(size_);
        if (!layers_.empty()) canvas.drawRecording(layers_.front());
        canvas.save();
        canvas.clipRect(QRectF(QPointF(0, 0), QSizeF(size_)));
        for (std::size_t i = 1; i < layers_.size(); ++i) {
            if (!inCut(i)) {
                canvas.drawRecording(layers_[i]);
            } else if (i == cutFirst_ && cutWhole_) {
                if (!cutWholeRecorded_) cutWholeRecorded_ = cutWhole_();
                canvas.drawRecording(*cutWholeRecorded_);
            }
        }
        canvas.restore();
        flat_ = canvas.take();
    }
    return *flat_;
}

// ---- one part's strip ------------------------------------------------------------------------

namespace {

// The values behind a list of shared records (null stays null).
template <typename T>
std::vector<std::optional<T>> valuesOf(const QList<std::shared_ptr<T>>& list) {
    std::vector<std::optional<T>> out;
    out.reserve(std::size_t(list.size()));
    for (const auto& p : list) out.push_back(p ? std::optional<T>(*p) : std::nullopt);
    return out;
}

}  // namespace

// Everything a strip line's drawing may read besides the events: when any of
// it changes, the strip is recorded whole.
struct MelokuViewScoreDraw::Inputs {
    QSize box;
    qint64 end = 0;
    qint64 ch = 0;
    QString title, author, comment, song;
    QStringList chNameList;
    std::vector<std::optional<MelokuChData>> chList;
    std::vector<std::optional<MelokuTuning>> tuningList;
    std::vector<std::optional<MelokuBeat>> beatList;
    std::vector<std::optional<MelokuTempo>> tempoList;
    std::vector<std::optional<MelokuRepeat>> repeatList;
    MelokuSetting setting;
    std::vector<const QImage*> images;
    bool operator==(const Inputs&) const = default;
};

// A strip's composer as its view last brought it up to date, kept by the
// page when the view goes: going back to the part takes it up again, its
// walk and recorded lines with it, brought up to the document as an edit
// brings a shown strip (only the lines the changes since reached are
// recorded again; an edit of another part records none). When the changes
// since cannot be followed so, the part is recorded afresh.
struct MelokuViewScoreDraw::Kept {
    int channel = 0;
    quint64 journalAt = 0;
    std::unique_ptr<Inputs> inputs;
    std::unique_ptr<MelokuPainterScore> composer;
    // The picture the view showed, its recorded layers and what a frame
    // knows of them: taken up with the composer, a switch back to the part
    // neither records nor frees them again.
    std::optional<MelokuStripPicture> picture;
    // The view's first frame: a switch back to the part at the same place
    // copies it when the document is as it was.
    std::unique_ptr<Frame> frame;
};

// The pixels of a view's first frame, with the document state the picture
// showed (the journal serial and the inputs it was brought up to: the
// picture of a part is the same whenever they are) and how they were
// painted.
struct MelokuViewScoreDraw::Frame {
    int channel = 0;
    QSizeF size;
    quint64 journalAt = 0;
    Inputs inputs;
    QRect exposed;
    QImage::Format format = QImage::Format_Invalid;
    QPainter::RenderHints hints;
    QImage pixels;
};

// The kept composers of a page, the latest last; a child of the page, so that
// none outlives the repository its painters read.
struct MelokuViewScoreDraw::Keeper : QObject {
    static constexpr std::size_t kCount = 3;
    std::vector<Kept> kept;
    static Keeper* of(QObject* page) {
        if (!page) return nullptr;
        for (QObject* child : page->children())
            if (child->objectName() == QLatin1String("keptStrips"))
                return static_cast<Keeper*>(child);
        auto* keeper = new Keeper;
        keeper->setObjectName(QStringLiteral("keptStrips"));
        keeper->setParent(page);
        return keeper;
    }
};

QObject* MelokuViewScoreDraw::keeperOf(QObject* page) {
    return Keeper::of(page);
}

MelokuViewScoreDraw::MelokuViewScoreDraw(MelokuRepository& repository, int channel,
                                         const QPointF& position, const QSizeF& size,
                                         QGraphicsItem* parent)
    : QGraphicsObject(parent),
      repository(repository),
      channel(channel),
      size_(size),
      letGoTimer_(new MelokuTimer(this)) {
    setPos(position);
    setZValue(0);
    // The exposed rectangle tells the replay which operations to skip.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
    connect(letGoTimer_, &MelokuTimer::timeout, this, [this] {
        if (!keepSoon_) return letGoSlice();
        const auto [from, to] = *keepSoon_;
        keepSoon_.reset();
        keepAround(from, to);
    });
}

MelokuViewScoreDraw::~MelokuViewScoreDraw() {
    auto* keeper = static_cast<Keeper*>(keeper_.data());
    if (!keeper || !composer_ || !lines_ || !inputs_) return;
    auto& kept = keeper->kept;
    // The part's older composer gives way to this one; the others stay even
    // when the document moved on since (taking one up follows the journal).
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const Kept& k) { return k.channel == channel; }),
               kept.end());
    kept.push_back(Kept{channel, journalAt_, std::move(inputs_), std::move(composer_),
                        std::move(picture), std::move(frame_)});
    if (kept.size() > Keeper::kCount) kept.erase(kept.begin());
}

MelokuViewScoreDraw::Inputs MelokuViewScoreDraw::inputsNow() const {
    const MelokuData& d = repository.getData();
    Inputs in;
    in.box = size_.toSize();
    in.end = Def::sheetMaxRow(repository.getScoreLastPos(), false, d.beatList);
    in.ch = d.ch;
    in.title = d.title;
    in.author = d.author;
    in.comment = d.comment;
    in.song = d.song;
    in.chNameList = d.chNameList;
    in.chList = valuesOf(d.chList);
    in.tuningList = valuesOf(d.tuningList);
    in.beatList = valuesOf(d.beatList);
    in.tempoList = valuesOf(d.tempoList);
    in.repeatList = valuesOf(d.repeatList);
    in.setting = d.setting;
    for (const MelokuImage* image :
         {&d.imageShamisenKateiSuriage, &d.imageShamisenKateiSurisage, &d.imageTaikoLarge,
          &d.imageNarimonoLarge, &d.imageBiwaLarge, &d.imageHichirikiLarge, &d.imageRyutekiLarge,
          &d.imageShouLarge})
        in.images.push_back(image->get());
    return in;
}

MelokuStripPicture MelokuViewScoreDraw::_buildPicture(bool onDemand) {
    const QSize box = size_.toSize();
    MelokuStripPicture picture(box);
    kit::Canvas ground(box);
    ground.fillReplace(Qt::white);
    picture.addLayer(ground.take());
    const MelokuData& data = repository.getData();
    int kind = 0;
    if (channel >= 0 && channel < data.chList.size() && data.chList[channel])
        kind = int(data.chList[channel]->inst);
    journalAt_ = repository.scoreJournal().serial();
    inputs_ = std::make_unique<Inputs>(inputsNow());
    reused_ = false;
    // The picture kept with a composer taken up, with the lines the changes
    // since recorded again.
    std::optional<MelokuStripPicture> keptPicture;
    std::vector<qsizetype> keptLines;
    bool keptRepeats = false;
    if (auto* keeper = static_cast<Keeper*>(keeper_.data()); keeper && onDemand) {
        auto& kept = keeper->kept;
        const auto it = std::find_if(kept.begin(), kept.end(),
                                     [&](const Kept& k) { return k.channel == channel; });
        if (it != kept.end()) {
            composer_ = std::move(it->composer);
            Kept taken{it->channel, it->journalAt,          std::move(it->inputs),
                       nullptr,     std::move(it->picture), std::move(it->frame)};
            kept.erase(it);
            lines_ = composer_ && !composer_->painters.empty()
                         ? dynamic_cast<MelokuPainterBase*>(composer_->painters.front().get())
                         : nullptr;
            std::optional<CaughtUp> up;
            if (lines_ && taken.inputs) {
                if (taken.journalAt == journalAt_ && *taken.inputs == *inputs_)
                    up = CaughtUp{};
                else
                    up = catchUp(taken.journalAt, *taken.inputs, *inputs_);
            }
            reused_ = up.has_value();
            if (!reused_) composer_.reset();
            if (reused_ && taken.picture) {
                keptFrame_ = std::move(taken.frame);
                keptPicture = std::move(taken.picture);
                keptLines = std::move(up->lines);
                keptRepeats = up->repeats;
            }
        }
    }
    if (!reused_) {
        // The composer stays, so that an edit can record a few of its lines again.
        composer_ = std::make_unique<MelokuPainterScore>(&repository, QList<int>{channel}, kind);
        composer_->stripOnDemand = onDemand;
        composer_->init(box, false, {channel});
    }
    lines_ = nullptr;
    if (!composer_->painters.empty() && composer_->painters.front()) {
        MelokuPainterMusic* painter = composer_->painters.front().get();
        lines_ = dynamic_cast<MelokuPainterBase*>(painter);
        if (lines_ && !lines_->stripLines().isEmpty() && keptPicture &&
            keptPicture->size() == box &&
            keptPicture->layerCount() == firstLine() + std::size_t(lines_->stripLines().size())) {
            // The kept picture follows the lines recorded again since, as an
            // edit's update does; what it recorded before stays.
            picture = std::move(*keptPicture);
            const auto& lines = lines_->stripLines();
            for (const qsizetype k : keptLines)
                picture.setLayer(firstLine() + std::size_t(k), lines.at(k).recording);
            if (keptRepeats) picture.setLayer(spanLayer(), lines_->stripSpans());
            wire(picture);
        } else if (lines_ && !lines_->stripLines().isEmpty()) {
            // The furniture's marks are recorded line by line as they come
            // into view (a long strip's furniture is most of its
            // operations), its spans at once; what reads the picture whole
            // reads the furniture whole.
            const qsizetype count = lines_->stripLines().size();
            for (qsizetype k = 0; k < count; ++k) {
                picture.addLayer(kit::Recording(box));
                picture.setPending(picture.layerCount() - 1, lines_->stripMarksInk(k));
            }
            picture.addLayer(lines_->stripSpans());
            MelokuPainterBase* painter = lines_;
            picture.setCut(1, std::size_t(count) + 1,
                           [painter] { return painter->wholeStripFurniture(); });
            for (qsizetype k = 0; k < count; ++k) {
                const auto& line = lines_->stripLines().at(k);
                picture.addLayer(line.recording);
                if (!line.recorded)
                    picture.setPending(picture.layerCount() - 1, lines_->stripLineInk(k));
            }
            wire(picture);
            // The picture shows the layers, so the painter's page (left
            // blank) need not stay.
            lines_->dropStripPage();
        } else {
            // A painter that draws its strip in one piece (paint puts its
            // page together).
            lines_ = nullptr;
            kit::Canvas whole(box);
            painter->paint(whole, box);
            picture.addLayer(whole.take());
        }
    }
    return picture;
}

void MelokuViewScoreDraw::wire(MelokuStripPicture& shown) {
    shown.setLoader([this](std::size_t i) { return recordLayer(i); });
    shown.setWalker(
        [this](MelokuStripPicture& picture, const QRectF& cull) { walkInto(picture, cull); });
    shown.setRefresher([this] { return refreshPicture(); });
}

std::optional<MelokuViewScoreDraw::CaughtUp> MelokuViewScoreDraw::catchUp(quint64 since,
                                                                          const Inputs& was,
                                                                          const Inputs& now) {
    if (!lines_) return std::nullopt;
    std::vector<MelokuScorePtr> changed;
    // A large edit lists only its latest events; the others are known by the
    // stretch of ticks where they stood.
    MelokuScoreJournal::Unlisted unlisted;
    if (!repository.scoreJournal().since(since, changed, unlisted)) return std::nullopt;
    CaughtUp up;
    if (!(now == was)) {
        // A change of the tempos or repeats alone is followed: no line's walk
        // reads them (the strip shows no tempo, and its repeat signs are
        // furniture). Anything else records the part whole.
        Inputs rest = now;
        rest.tempoList = was.tempoList;
        rest.repeatList = was.repeatList;
        if (!(rest == was)) return std::nullopt;
        up.repeats = now.repeatList != was.repeatList;
    }
    auto recorded = lines_->updateStripLines(changed, unlisted);
    if (!recorded) return std::nullopt;
    // No line recorded again is only right when no changed event is drawn
    // on this strip, or the edit lies past the lines walked so far;
    // otherwise the mark below would pass the edit by for good.
    if (recorded->empty() && !lines_->lastUpdatePassedWalk() &&
        (unlisted.lyrics || unlisted.parts.contains(channel) ||
         std::any_of(changed.cbegin(), changed.cend(), [&](const auto& e) {
             return e && (e->kind == MelokuScore::kindLyric || e->ch == channel);
         })))
        return std::nullopt;
    // The repeat signs are among the spans, a layer of their own: a repeat
    // added to a long piece records a few operations, not the whole
    // furniture.
    if (up.repeats) lines_->forgetStripFurniture();
    up.lines = std::move(*recorded);
    return up;
}

std::optional<QRectF> MelokuViewScoreDraw::updateLines(std::optional<Inputs> now) {
    if (!picture || !lines_ || !inputs_) return std::nullopt;
    if (!now) now = inputsNow();
    std::optional<CaughtUp> up = catchUp(journalAt_, *inputs_, *now);
    if (!up) return std::nullopt;
    const auto& lines = lines_->stripLines();
    if (picture->layerCount() != firstLine() + std::size_t(lines.size())) return std::nullopt;
    QRectF area;
    const auto reach = [&](const QRectF& reached) {
        if (!reached.isEmpty()) area = area.isNull() ? reached : area.united(reached);
    };
    for (const qsizetype k : up->lines)
        reach(picture->setLayer(firstLine() + std::size_t(k), lines.at(k).recording));
    if (up->repeats) reach(picture->setLayer(spanLayer(), lines_->stripSpans()));
    *inputs_ = std::move(*now);
    journalAt_ = repository.scoreJournal().serial();
    lastLines_ = std::move(up->lines);
#ifndef NDEBUG
    // The inputs were read before the lines were recorded again; the update
    // reads the document and leaves them as they were.
    if (!(inputsNow() == *inputs_))
        qFatal("the strip's update changed what its lines were recorded from");
    // A debug build (every test run) checks each update against the whole
    // part recorded afresh.
    // Lines still waiting are recorded for the check into a copy of the
    // picture alone, so that the view goes on waiting for them as a release
    // build does.
    MelokuViewScoreDraw fresh(repository, channel, QPointF(), size_);
    if (!(fresh._buildPicture(false).ops() == wholePictureAside().ops()))
        qFatal(
            "the strip recorded again by line differs from the whole part: an event changed "
            "without going through MelokuRepository::edit, or a painter's walk state is "
            "incomplete");
#endif
    return area;
}

std::size_t MelokuViewScoreDraw::spanLayer() const {
    return lines_ ? std::size_t(lines_->stripLines().size()) + 1 : 1;
}

bool MelokuViewScoreDraw::stale() const {
    std::optional<Inputs> read;
    return stale(read);
}

bool MelokuViewScoreDraw::stale(std::optional<Inputs>& read) const {
    read.reset();
    if (!inputs_) return false;
    if (repository.scoreJournal().serial() != journalAt_) return true;
    read = inputsNow();
    return !(*read == *inputs_);
}

std::optional<MelokuStripPicture> MelokuViewScoreDraw::refreshPicture() {
    std::optional<Inputs> now;
    if (!stale(now)) return std::nullopt;
    lastArea_ = updateLines(std::move(now));
    if (lastArea_) {
        if (!lastArea_->isEmpty()) update(*lastArea_);
        return std::nullopt;
    }
    lastLines_.reset();
    update();
    return _buildPicture();
}

std::optional<kit::Recording> MelokuViewScoreDraw::recordLayer(std::size_t i) {
    // A line is recorded from the state the walk kept when the picture was
    // last brought up to date: from a document that moved on since, it would
    // start from a state that no longer holds.
    if (!stale() && lines_ && i >= 1 && i < spanLayer()) {
        const qsizetype k = qsizetype(i) - 1;
        kit::Recording marks = lines_->stripMarksOfLine(k);
#ifndef NDEBUG
        // A line's marks are loaded when their promised span comes into
        // view: an operation beyond it would stay unseen.
        const auto [left, right] = lines_->stripMarksInk(k);
        for (const kit::CanvasOp& op : marks.ops()) {
            const QRectF b = op.bounds.normalized();
            if (b.width() == 0 || b.height() == 0) continue;
            if (b.left() < left || b.right() > right)
                qFatal("a strip line's furniture marks reach beyond the span promised for them");
        }
#endif
        return marks;
    }
    const qsizetype k = qsizetype(i) - qsizetype(firstLine());
    if (!stale() && lines_ && k >= 0 && k < lines_->stripLines().size() &&
        lines_->ensureStripLine(k))
        return lines_->stripLines().at(k).recording;
    // The list lost the form the line walk needs: the part is recorded
    // whole, at once, on the next turn.
    QTimer::singleShot(0, this, [this] {
        picture = _buildPicture(false);
        lastLines_.reset();
        update();
    });
    return std::nullopt;
}

MelokuStripPicture MelokuViewScoreDraw::wholePictureAside() {
    if (!picture) return MelokuStripPicture();
    picture->refresh();
    MelokuStripPicture whole = *picture;
    whole.setRefresher({});
    whole.setWalker({});
    // The lines the walk has not reached are walked aside together.
    auto rest = std::make_shared<std::optional<std::vector<kit::Recording>>>();
    whole.setLoader([this, rest](std::size_t i) -> std::optional<kit::Recording> {
        if (!lines_ || i < firstLine()) return std::nullopt;
        const qsizetype k = qsizetype(i - firstLine());
        const qsizetype walked = lines_->stripWalked();
        if (k < walked) return lines_->stripLineAside(k);
        if (!*rest) *rest = lines_->stripRestAside();
        if (std::size_t(k - walked) >= (*rest)->size()) return std::nullopt;
        return (**rest)[std::size_t(k - walked)];
    });
    whole.load();
    return whole;
}

void MelokuViewScoreDraw::rebuildPicture() {
    // The strip follows every edit and undo of the document: what they let
    // go is handed back once the edits pause.
    melokuGiveBackFreedMemorySoon();
    // A frame after an edit paints only what the lines recorded again changed:
    // a screen of a busy strip costs more to paint than the edit itself.
    lastArea_ = updateLines(std::nullopt);
    if (!lastArea_) {
        picture = _buildPicture();
        lastLines_.reset();
        update();
#ifndef NDEBUG
        // A composer taken up again must show what recording the part afresh shows.
        MelokuViewScoreDraw fresh(repository, channel, QPointF(), size_);
        if (reused_ && !(fresh._buildPicture(false).ops() == wholePictureAside().ops()))
            qFatal("a kept strip taken up again differs from the whole part recorded afresh");
#endif
    } else if (!lastArea_->isEmpty()) {
        update(*lastArea_);
    }
}

void MelokuViewScoreDraw::walkInto(MelokuStripPicture& shown, const QRectF& cull) {
    if (!lines_ || stale()) return;
    lines_->walkStripPast(cull.isEmpty() ? std::numeric_limits<qreal>::max() : cull.right());
    promiseWalked(shown);
}

void MelokuViewScoreDraw::promiseWalked(MelokuStripPicture& shown) {
    // A line walked since promises its own ink span in place of everything
    // after its start.
    if (!lines_ || shown.layerCount() != firstLine() + std::size_t(lines_->stripLines().size()))
        return;
    // Runs on every frame: a line is read only when it waits (reading each
    // walked line of a long piece cost a cache miss per line).
    for (qsizetype k = 0; k < lines_->stripWalked(); ++k) {
        const std::size_t i = firstLine() + std::size_t(k);
        if (!shown.isPending(i)) continue;
        const std::pair<qreal, qreal> ink = lines_->stripLineInk(k);
        if (shown.pendingInk(i) != ink) shown.setPending(i, ink);
    }
}

QRectF MelokuViewScoreDraw::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void MelokuViewScoreDraw::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                QWidget* widget) {
    if (!picture) return;
    painter->save();
    painter->setClipRect(boundingRect(), Qt::IntersectClip);
    const QRectF exposed = option ? option->exposedRect.intersected(boundingRect()) : QRectF();
    const QRectF cull = exposed.isEmpty() ? boundingRect() : exposed;
    const bool first = !painted_;
    painted_ = true;
    if (!first || !paintFirstFrame(*painter, cull)) {
        // A line recorded now must start from the walk state the picture
        // holds: when the document moved on since, the picture follows it
        // first.
        if (picture->pendingIn(cull) && stale()) rebuildPicture();
        picture->replay(*painter, cull);
    }
    painter->restore();
    // The stretch of the strip on screen: the view is as wide as the strip,
    // inside a scroll area that shows a part of it.
    if (widget) {
        const QRect shown = widget->visibleRegion().boundingRect();
        if (!shown.isEmpty()) {
            // The view shows its scene unscrolled, at its own scale.
            const QRectF at = mapFromScene(QRectF(shown)).boundingRect();
            keepAroundSoon(at.left(), at.right());
        }
    }
}

bool MelokuViewScoreDraw::paintFirstFrame(QPainter& painter, const QRectF& cull) {
    const std::optional<QImage::Format> format = melokuCopyableFormat(painter, cull);
    std::unique_ptr<Frame> kept = std::move(keptFrame_);
    if (!format || !picture) return false;
    const QRect at = cull.toAlignedRect();
    // Only a picture up to date with the document is known by its state.
    std::optional<Inputs> now;
    if (stale(now) || !inputs_) {
        if (picture->pendingIn(cull) && stale()) rebuildPicture();
        return false;
    }
    if (kept && kept->channel == channel && kept->size == size_ && kept->journalAt == journalAt_ &&
        kept->inputs == *inputs_ && kept->exposed == at && kept->format == *format &&
        kept->hints == painter.renderHints()) {
        painter.drawImage(QPointF(at.topLeft()), kept->pixels);
        frame_ = std::move(kept);
        return true;
    }
    // The ground layer paints every pixel of the strip opaquely; the white
    // under it is the scene's own.
    QImage pixels = melokuPaintApart(painter, at, *format, [&](QPainter& onto) {
        onto.fillRect(at, Qt::white);
        onto.setClipRect(boundingRect(), Qt::IntersectClip);
        picture->replay(onto, cull);
    });
    painter.drawImage(QPointF(at.topLeft()), pixels);
    frame_ = std::make_unique<Frame>(Frame{channel, size_, journalAt_, *inputs_, at, *format,
                                           painter.renderHints(), std::move(pixels)});
    return true;
}

void MelokuViewScoreDraw::keepAroundSoon(qreal left, qreal right) {
    keepSoon_ = std::make_pair(left, right);
    // A let-go under way takes the latest stretch up at its next slice.
    if (!letGoTimer_->isActive()) letGoTimer_->start(kKeepAfterMs);
}

void MelokuViewScoreDraw::keepAround(qreal left, qreal right) {
    const qreal margin = kKeptScreens * qMax<qreal>(right - left, 1);
    letGo_ = LetGo{QRectF(QPointF(left - margin, 0), QPointF(right + margin, size_.height())), 0};
    letGoSlice();
}

void MelokuViewScoreDraw::letGoSlice() {
    if (!letGo_) return;
    std::optional<qsizetype> next = letGo_->next;
    const qsizetype count = unloadOutside(letGo_->keep, next);
    if (next) {
        letGo_->next = *next;
        if (!letGoTimer_->isActive()) letGoTimer_->start(0);
    } else {
        letGo_.reset();
    }
    if (count == 0) return;
    // Handing the freed memory back walks the heap: only once idle.
    melokuGiveBackFreedMemorySoon();
    emit recordingsLetGo(count);
}

qsizetype MelokuViewScoreDraw::unloadOutside(const QRectF& keep, std::optional<qsizetype>& next) {
    const qsizetype from = next.value_or(0);
    next.reset();
    // A line is recorded anew from the walk state kept at its start, which
    // only holds while the document is as the picture last followed it.
    if (!picture || !lines_ || stale()) return 0;
    const qsizetype count = lines_->stripLines().size();
    if (picture->layerCount() != firstLine() + std::size_t(count)) return 0;
    // A layer without ink is never loaded for a frame again: it stays.
    const auto outside = [&](std::pair<qreal, qreal> ink) {
        return ink.first <= ink.second && (ink.second < keep.left() || ink.first > keep.right());
    };
    const qint64 began = MelokuClock::now();
    qsizetype letGo = 0;
    const auto spent = [&] {
        return letGo >= kLetGoPerSlice ||
               (letGo > 0 && MelokuClock::now() - began >= kLetGoSliceMicros);
    };
    for (qsizetype k = from; k < count; ++k) {
        // A line cut short between its marks and itself is looked at again.
        if (spent()) {
            next = k;
            break;
        }
        const std::size_t marks = 1 + std::size_t(k);
        if (!picture->isPending(marks) && outside(lines_->stripMarksInk(k))) {
            picture->unload(marks, lines_->stripMarksInk(k));
            ++letGo;
        }
        const std::size_t line = firstLine() + std::size_t(k);
        if (picture->isPending(line) || k >= lines_->stripWalked() ||
            !lines_->stripLines().at(k).recorded || !outside(lines_->stripLineInk(k)))
            continue;
        if (spent()) {
            next = k;
            break;
        }
        const std::pair<qreal, qreal> ink = lines_->stripLineInk(k);
        lines_->forgetStripLine(k);
        picture->unload(line, ink);
        ++letGo;
    }
    return letGo;
}

// ---- the scene -------------------------------------------------------------------------------

MelokuViewScore::MelokuViewScore(MelokuRepository& repository, const QSizeF& viewport,
                                 QObject* parent)
    : MelokuPlayLineScene(kPlayLinePriority, parent), repository(repository), viewport_(viewport) {
    setBackgroundBrush(Qt::white);
    setSceneRect(QRectF(QPointF(0, 0), viewport));
}

void MelokuViewScore::onLoad() {
    QTimer::singleShot(0, this, [this] { loadNow(); });
}

void MelokuViewScore::loadNow() {
    if (melokuViewScoreDraw) return;
    const MelokuData& data = repository.getData();
    auto* draw = new MelokuViewScoreDraw(repository, int(data.ch), QPointF(0, 0), viewport_);
    draw->setKeeper(keeper_);
    melokuViewScoreDraw = draw;
    addItem(draw);
    draw->onLoad();
}

void MelokuViewScore::rebuildPicture() {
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
    repository.getData().viewScore = scene_;
    setScene(scene_);
    setSceneRect(scene_->sceneRect());
    scene_->onLoad();
}

void MelokuViewScoreWidget::loadNow() {
    if (!scene_) return;
    // Filled while the view shows no scene, the drawing asks nothing of it
    // (not a second frame after the first).
    setScene(nullptr);
    scene_->loadNow();
    QCoreApplication::sendPostedEvents(scene_, QEvent::MetaCall);
    setScene(scene_);
    setSceneRect(scene_->sceneRect());
}

// ---- registration ----------------------------------------------------------------------------

void registerMelokuViewScore() {
    mainPageHooks().scoreStrip = [](MyHomePage& page, QSize box) -> QWidget* {
        auto* strip = new MelokuViewScoreWidget(page.repository(), box);
        // The drawing loads once the keeper is known: on a page on screen
        // before the view first paints (its next frame is then the strip's
        // only one), on a page still being made on a later turn, after what
        // the page set going first.
        if (MelokuViewScore* scene = strip->scoreScene())
            scene->setKeeper(MelokuViewScoreDraw::keeperOf(&page));
        if (page.isVisible()) strip->loadNow();
        return strip;
    };
    melokuSceneLinks().stripRebuildPicture = [](MelokuData& data) {
        if (MelokuViewScore* strip = data.viewScore.data()) strip->rebuildPicture();
    };
}
