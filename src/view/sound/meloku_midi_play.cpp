#include "view/sound/meloku_midi_play.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/meloku_file_io.h"
#include "core/sound/split_render.h"
#include "core/sound/synth_pool.h"
#include "core/sound/tempo_map.h"
#include "core/sound/wav.h"
#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_position.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_all.h"
#include "view/strip/meloku_view_strip.h"

namespace {

constexpr qint64 kTempoReferenceBackMicros = 10'000;  // a tempo change starts 10 ms early
constexpr qint64 kLookAheadTicks = 32;                // the view scrolls when fewer remain visible
constexpr int kPreviewFrames = MelokuSound::sampleRate;  // one second

// The SoundFont is loaded once per run and shared by every engine: loading
// it takes long. This synthesizer renders the previews, on the user interface
// thread; playback renders on synthesizers of their own (FluidSynth's sample
// cache lets them share the SoundFont's samples with this one).
struct SoundBank {
    std::shared_ptr<MelokuSound::Synth> synth;
    QPointer<QThread> loader;
    // What the loader thread loaded, handed over under the lock.
    std::mutex mutex;
    std::shared_ptr<MelokuSound::Synth> loaded;
};

// Never destroyed: the synthesizer must not be torn down after the
// application object at exit.
SoundBank& bank() {
    static SoundBank* b = new SoundBank;
    return *b;
}

}  // namespace

MelokuMidiPlay::MelokuMidiPlay(MelokuRepository& repository)
    : repository_(repository), renderWorkers_(MelokuSound::defaultRenderWorkers()) {
    poll_.setInterval(kStepMs);
    connect(&poll_, &QTimer::timeout, this, &MelokuMidiPlay::poll);
    connect(&preparingTimer_, &MelokuTimer::timeout, this, [this] {
        if (render_) setPreparingShown(true);
    });
    init();
}

MelokuMidiPlay::~MelokuMidiPlay() {
    if (player_) player_->stop();
    // No worker may outlive the engine: each ends after its current block.
    if (render_) ending_.push_back(std::move(render_));
    for (const auto& render : ending_) render->cancel();
    for (const auto& render : ending_) render->wait();
}

void MelokuMidiPlay::setRenderWorkers(int workers) {
    renderWorkers_ = std::max(1, workers);
    if (synth_) MelokuSound::prepareRenderSynths(renderWorkers_);
}

bool MelokuMidiPlay::isReadyToRender() const {
    return synth_ && MelokuSound::renderSynthsReady();
}

void MelokuMidiPlay::waitForRenderWorkers(bool ended) {
    if (render_) render_->waitRendered();
    for (const auto& render : ending_) ended ? render->wait() : render->waitRendered();
    if (!ended) return;
    ending_.clear();
    MelokuSound::waitRenderSynthsLoaded();
}

void MelokuMidiPlay::init() {
    SoundBank& b = bank();
    if (b.synth) {
        QTimer::singleShot(0, this, &MelokuMidiPlay::onLoaded);
        return;
    }
    if (!b.loader) {
        QThread* thread = QThread::create([] {
            std::shared_ptr<MelokuSound::Synth> synth =
                MelokuSound::Synth::load(MelokuSound::soundFontPath);
            std::lock_guard lock(bank().mutex);
            bank().loaded = std::move(synth);
        });
        // The finished signal reaches the user interface thread, which takes
        // the synthesizer over.
        QObject::connect(thread, &QThread::finished, qApp, [thread] {
            std::lock_guard lock(bank().mutex);
            bank().synth = std::move(bank().loaded);
            thread->deleteLater();
        });
        b.loader = thread;
        thread->start();
    }
    connect(b.loader.data(), &QThread::finished, this, &MelokuMidiPlay::onLoaded,
            Qt::QueuedConnection);
}

void MelokuMidiPlay::onLoaded() {
    synth_ = bank().synth;
    if (!synth_) return;  // the loader said why
    // The render workers' synthesizers are loaded in the background now, so
    // that the first play finds them ready.
    MelokuSound::prepareRenderSynths(renderWorkers_);
    auto* players = platform::Registry::instance().audioPlayers();
    if (!players || !pool_.empty()) return;
    for (int i = 0; i < kPoolSize; ++i) pool_.push_back({players->create(), false});
}

qsizetype MelokuMidiPlay::busyPlayers() const {
    return std::count_if(pool_.begin(), pool_.end(), [](const PoolEntry& e) { return e.busy; });
}

QList<MelokuPlayLineScene*> MelokuMidiPlay::scenes() const {
    const MelokuData& d = repository_.getData();
    QList<MelokuPlayLineScene*> out;
    if (MelokuViewEdit* edit = d.viewEdit.data()) out << edit;
    if (MelokuViewPosition* ruler = d.viewPosition.data()) out << ruler;
    if (MelokuViewScore* strip = d.viewScore.data()) out << strip;
    if (MelokuViewAllGame* all = d.viewAllGame.data()) out << all;
    return out;
}

void MelokuMidiPlay::after(qint64 micros, std::function<void()> then) {
    waits_.push_back({MelokuClock::now() + micros, std::move(then)});
    if (!poll_.isActive()) poll_.start();
}

void MelokuMidiPlay::poll() {
    if (render_ && !repository_.getData().playing) stopRender();
    if (follow_) followSteps();
    const qint64 now = MelokuClock::now();
    std::vector<Wait> due;
    for (auto it = waits_.begin(); it != waits_.end();) {
        if (it->untilMicros <= now) {
            due.push_back(std::move(*it));
            it = waits_.erase(it);
        } else {
            ++it;
        }
    }
    for (Wait& w : due) w.then();
    if (!follow_ && !render_ && waits_.empty()) poll_.stop();
}

// ---------------------------------------------------------------- playback

void MelokuMidiPlay::midiPlay(std::function<void()> finished) {
    MelokuData& d = repository_.getData();
    if (follow_ || render_) {
        // Already under way: that playback ends by itself when the flag is
        // cleared.
        if (finished) finished();
        return;
    }
    if (!d.playing) {
        if (finished) finished();
        return;
    }
    finished_ = std::move(finished);
    QObject* scroll = d.scrollController.data();
    if (!scroll) return giveUp("no view to follow");
    if (!synth_) return giveUp("the SoundFont is not loaded");
    if (!platform::Registry::instance().audioPlayers() ||
        !platform::Registry::instance().directories())
        return giveUp("no audio player or temporary directory");

    for (MelokuPlayLineScene* scene : scenes()) scene->playLine(0);
    bool ok = false;
    const int offset = scroll->property("value").toInt(&ok);
    startTick_ = ok && offset > 0 ? offset / Def::pxPerTick : 0;

    const QByteArray smf = MelokuMidiCreator(repository_).midiSave(startTick_);
    // The workers report on their own threads; the rest happens here.
    const quint64 serial = ++renderSerial_;
    render_ = MelokuSound::SplitRender::start(
        smf, MelokuSound::renderFrames(smf), renderWorkers_, renderingPath(serial),
        [this, serial](bool done) {
            {
                std::lock_guard lock(reportsMutex_);
                reports_.push_back({serial, done});
            }
            QMetaObject::invokeMethod(this, "takeReports", Qt::QueuedConnection);
        },
        renderSeams_);
    preparingTimer_.start(kPreparingShownMs);
    // The timer also watches the playing flag while the sound is rendered.
    if (!poll_.isActive()) poll_.start();
}

void MelokuMidiPlay::giveUp(const char* why) {
    qInfo() << "playback:" << why;
    endPlayback();
}

void MelokuMidiPlay::midiStop() {
    if (render_ && !repository_.getData().playing) stopRender();
}

void MelokuMidiPlay::stopRender() {
    render_->cancel();
    retireRender();
    endPlayback();
}

void MelokuMidiPlay::retireRender() {
    ending_.push_back(std::move(render_));
    std::erase_if(ending_, [](const auto& render) { return render->isFinished(); });
}

void MelokuMidiPlay::setPreparingShown(bool shown) {
    preparingShown_ = shown;
    if (MelokuBoolNotifier* n = repository_.getData().preparingNotifier.data()) n->setValue(shown);
}

void MelokuMidiPlay::takeReports() {
    std::vector<std::pair<quint64, bool>> reports;
    {
        std::lock_guard lock(reportsMutex_);
        reports.swap(reports_);
    }
    for (const auto& [serial, ok] : reports) onRendered(serial, ok);
}

void MelokuMidiPlay::onRendered(quint64 serial, bool ok) {
    if (serial != renderSerial_ || !render_) return;  // a render that was stopped
    const std::shared_ptr<MelokuSound::SplitRender> render = render_;
    lastRenderTiming_ = render->timing();
    retireRender();
    preparingTimer_.stop();
    setPreparingShown(false);
    if (!repository_.getData().playing)
        endPlayback();
    else if (!ok)
        giveUp(render->writeFailed() ? "cannot write temp.wav"
                                     : "the synthesizer rendered nothing");
    else
        startSound(*render);
    // Unless the sound took it, the rendered file goes now.
    render->cancel();
}

QString MelokuMidiPlay::renderingPath(quint64 serial) const {
    // Beside temp.wav, which a player of the previous playback may still
    // read; and a file of its own for each render, since the workers of a
    // stopped one may still be ending (and removing their file) while the
    // next one writes.
    auto* dirs = platform::Registry::instance().directories();
    return dirs ? dirs->temporaryDirectory() + QStringLiteral("/rendering-%1.wav").arg(serial)
                : QString();
}

void MelokuMidiPlay::startSound(MelokuSound::SplitRender& render) {
    MelokuData& d = repository_.getData();
    auto* players = platform::Registry::instance().audioPlayers();
    auto* dirs = platform::Registry::instance().directories();
    if (!players || !dirs) return giveUp("no audio player or temporary directory");
    // The previous playback's player may still read the file.
    if (player_) player_->stop();
    player_.reset();
    const QString path = dirs->temporaryDirectory() + QStringLiteral("/temp.wav");
    // The rendered file takes the place of the last one at once.
    if (!render.moveFile(path)) return giveUp("cannot write temp.wav");
    player_ = players->create();
    if (!player_) return giveUp("no audio player");

    const qint64 lastPos = repository_.getScoreLastPos();
    follow_ = Follow{.a = startTick_,
                     .t = 120,
                     .p = 120,
                     .b = startTick_,
                     .refMicros = 0,
                     .lastPos = lastPos,
                     .repeats = MelokuMidi::RepeatWalk(d),
                     .tempos = MelokuMidi::expandedTempoList(
                         d, lastPos, startTick_ + MelokuMidi::maxUnrolledTicks)};
    connect(player_.get(), &platform::AudioPlayer::failed, this, [this](const QString& reason) {
        // No sound device, for one: the program runs on, playback ends as
        // if it had not started, and the user learns why nothing sounds.
        qInfo() << "playback: the sound cannot be played:" << reason;
        if (!follow_) return;
        endPlayback();
        CommonSnackBar::showSnackBar(QStringLiteral("音声を再生できません"));
    });
    player_->setSource(path);
    player_->play();
    if (!follow_) return;  // failed at once
    follow_->refMicros = MelokuClock::now();
    poll_.start();
    followSteps();
}

qint64 MelokuMidiPlay::tempoAt(const Follow& f) const {
    const auto it =
        std::upper_bound(f.tempos.begin(), f.tempos.end(), f.a,
                         [](qint64 tick, const MidiTempoEntry& e) { return tick < e.position; });
    return it == f.tempos.begin() ? f.t : std::prev(it)->bpm;
}

void MelokuMidiPlay::scrollTo(qint64 tick) {
    QObject* scroll = repository_.getData().scrollController.data();
    if (!scroll) return;
    bool ok = false;
    const qint64 offset = scroll->property("value").toInt(&ok);
    if (!ok) return;
    const qint64 page = scroll->property("pageStep").toInt();
    const qint64 x = tick * Def::pxPerTick;
    if (tick + kLookAheadTicks > (offset + page) / Def::pxPerTick)
        scroll->setProperty("value", int(x));
    const qint64 now = scroll->property("value").toInt();
    if (tick < now / Def::pxPerTick) scroll->setProperty("value", int(x));
}

void MelokuMidiPlay::followSteps() {
    MelokuData& d = repository_.getData();
    while (follow_) {
        Follow& f = *follow_;
        if (f.waiting) {
            const qint64 elapsedMs = (MelokuClock::now() - f.refMicros) / 1000;
            if (double(elapsedMs) < double(f.a - f.b) * 7500.0 / double(f.p)) return;
            f.waiting = false;
            f.t = f.p;
        }
        if (f.a > f.lastPos || f.steps >= MelokuMidi::maxUnrolledTicks) {
            // The natural end: the rest of the sound plays out.
            endPlayback();
            return;
        }
        if (!d.playing) {
            if (player_) player_->stop();
            endPlayback();
            return;
        }
        scrollTo(f.a);
        f.p = tempoAt(f);
        if (f.p != f.t) {
            f.refMicros = MelokuClock::now() - kTempoReferenceBackMicros;
            f.b = f.a;
        }
        if (const std::optional<qint64> back = f.repeats.jumpAt(f.a)) {
            f.t = f.p;
            f.a = *back;
            f.refMicros = MelokuClock::now();
            f.b = f.a;
            continue;
        }
        f.repeats.armAt(f.a);
        ++f.a;
        ++f.steps;
        const int moveMs = int(7500 / f.p);
        for (MelokuPlayLineScene* scene : scenes()) {
            if (!scene->playingLineShown) scene->playLine(0);
            scene->movePlayingLine(QPointF(double(f.a * Def::pxPerTick), 0), moveMs);
        }
        f.waiting = true;
    }
}

void MelokuMidiPlay::endPlayback() {
    std::function<void()> finished = std::move(finished_);
    finished_ = nullptr;
    follow_.reset();
    preparingTimer_.stop();
    setPreparingShown(false);
    for (MelokuPlayLineScene* scene : scenes()) scene->playLine(std::nullopt);
    repository_.getData().playing = false;
    if (finished) finished();
}

// ---------------------------------------------------------------- preview

void MelokuMidiPlay::midiBeepEdit(qint64 part, qint64 note, qint64 value, qint64 second,
                                  qint64 program) {
    // The edit view model calls this on the turn after the click, once the
    // click has been handled; the note is rendered and handed to a player
    // now, ahead of the repaints that the edit queued.
    beep(part, note, value, second, program);
}

QString MelokuMidiPlay::previewPath() {
    using namespace std::chrono;
    const qint64 now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Two previews in one microsecond never share a file.
    lastPreviewStamp_ = std::max(now, lastPreviewStamp_ + 1);
    auto* dirs = platform::Registry::instance().directories();
    return dirs->temporaryDirectory() + QStringLiteral("/sound_") +
           QString::number(lastPreviewStamp_) + QStringLiteral(".wav");
}

void MelokuMidiPlay::beep(qint64 part, qint64 note, qint64 value, qint64 second, qint64 program) {
    if (!synth_) {
        qInfo() << "preview: the SoundFont is not loaded";
        return;
    }
    const int channel = MelokuMidi::midiChList(part);
    if (channel < 0 || !platform::Registry::instance().directories()) return;
    const int tone = int(std::clamp<qint64>(program, 0, 127));
    const int key = int(std::clamp<qint64>(note, 0, 127));
    if (previewsOf_ != synth_.get()) {
        previews_.clear();
        previewsOf_ = synth_.get();
    }
    const auto kept = std::find_if(previews_.begin(), previews_.end(), [&](const Preview& p) {
        return p.channel == channel && p.program == tone && p.note == key;
    });
    QByteArray file;
    if (kept != previews_.end()) {
        file = kept->file;
    } else {
        QByteArray pcm =
            MelokuSound::previewPcm(synth_->renderNote(channel, tone, key, kPreviewFrames));
        MelokuSound::boostPcmVolume(pcm);
        file = MelokuSound::createWavHeader(pcm.size()) + pcm;
        // A few dozen keys cover what one passage asks for again and again.
        constexpr std::size_t kPreviewsKept = 32;
        if (previews_.size() >= kPreviewsKept) previews_.erase(previews_.begin());
        previews_.push_back({channel, tone, key, file});
    }

    // The first free player of the pool, or a new one when all are busy.
    auto free =
        std::find_if(pool_.begin(), pool_.end(), [](const PoolEntry& e) { return !e.busy; });
    std::size_t index = std::size_t(free - pool_.begin());
    if (free == pool_.end()) {
        auto* players = platform::Registry::instance().audioPlayers();
        pool_.push_back({players ? players->create() : nullptr, false});
        index = pool_.size() - 1;
    }
    pool_[index].busy = true;
    auto release = [this, index] {
        if (index < pool_.size()) pool_[index].busy = false;
    };
    platform::AudioPlayer* player = pool_[index].player.get();
    const QString path = previewPath();
    if (!player || !MelokuFileIo::writeScratch(path, file)) {
        qInfo() << "preview: cannot play" << path;
        release();
        return;
    }
    // The file goes when its sound has played, or could not be.
    auto done = std::make_shared<QList<QMetaObject::Connection>>();
    auto removeFile = [path, done] {
        for (const QMetaObject::Connection& c : *done) QObject::disconnect(c);
        QFile::remove(path);
    };
    done->append(connect(player, &platform::AudioPlayer::finished, this, removeFile));
    done->append(connect(player, &platform::AudioPlayer::failed, this, removeFile));
    player->setSource(path);
    player->play();

    MelokuData& d = repository_.getData();
    if (part == d.ch) repository_.drawFingerNote(value, second);
    after(kPreviewMicros, [this, part, value, release] {
        if (part == repository_.getData().ch) repository_.deleteFingering(value);
        release();
    });
}

// ---------------------------------------------------------------- registration

void MyHomePageViewModel::audioPlay(MelokuBoolNotifier& playing, MelokuBoolNotifier* scoreInfo) {
    MelokuData& d = repository_.getData();
    d.playing = playing.value();
    if (!d.playing) {
        // A playback that sounds sees the flag at its next step and stops.
        if (d.midiPlay) d.midiPlay->midiStop();
        return;
    }
    if (MelokuViewEdit* edit = d.viewEdit.data()) {
        edit->selectedLineResetAll(std::nullopt, std::nullopt);
        edit->clearSelectedTracker();
    }
    if (scoreInfo) scoreInfo->setValue(false);
    QPointer<MelokuBoolNotifier> button(&playing);
    auto backToPlay = [button] {
        if (button) button->setValue(false);
    };
    if (!d.midiPlay) {
        d.playing = false;
        backToPlay();
        return;
    }
    d.midiPlay->midiPlay(backToPlay);
}

void registerMelokuMidiPlay() {
    setMelokuMidiPlayFactory(
        [](MelokuRepository& repository) { return std::make_unique<MelokuMidiPlay>(repository); });
    mainPageHooks().audioPlay = [](MyHomePage& page, MelokuBoolNotifier& playing,
                                   MelokuBoolNotifier& scoreInfo) {
        page.viewModel().audioPlay(playing, &scoreInfo);
    };
}
