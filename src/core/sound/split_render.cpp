#include "core/sound/split_render.h"

#include <time.h>

#include <QElapsedTimer>
#include <QFile>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/sound/split_plan.h"
#include "core/sound/synth_pool.h"
#include "core/sound/wav_stream.h"

namespace MelokuSound {

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Frames a worker asks of its synthesizer at a time. FluidSynth still steps
// its file player every 64 frames inside one call, and up to 1024 frames a
// call gives the very samples of 64-frame calls (longer calls let some events
// sound a block late), while the work a synthesizer does per call (its
// mixer's set-up, its event queue) falls to a sixteenth: on a piece split
// eight ways that was a quarter of a worker's time. A cancel waits for at
// most one call, well under a millisecond.
constexpr qint64 kRenderBlockFrames = 1024;

}  // namespace

struct SplitRender::State : std::enable_shared_from_this<SplitRender::State> {
    QByteArray smf;
    int workersAsked = 1;
    qint64 frames = 0;
    QByteArray path;
    RenderSeams seams;
    QElapsedTimer clock;  // since the start
    // Set by the first worker, which splits the file before the others start.
    std::vector<SmfPiece> pieces;
    double cost = 0;  // of all pieces' notes

    // The workers stop after their current block (cancelled or failed).
    std::atomic<bool> stopping{false};
    // Held while the last worker reports, so that cancel() can wait for a
    // report under way; recursive for a cancel from within `done`.
    std::recursive_mutex reporting;

    std::mutex mutex;  // everything below
    std::condition_variable changed;
    std::unique_ptr<WavStream> stream;
    std::function<void(bool)> done;
    bool cancelled = false;
    bool failed = false;
    bool writeFailed = false;
    bool fileKept = false;  // a finished render's file, not yet moved
    int rendering = 1;      // workers still rendering (the first, until it has split)
    int running = 1;        // workers not yet ended
    int workerCount = 0;    // once split
    bool rendered = false;  // and reported
    bool finished = false;
    RenderTiming timing;

    bool split();
    void coordinate();
    void run(int worker);
    void render(int worker, Synth& synth);
    void report();
    void stopLocked() {
        stopping = true;
        if (stream) stream->stop();
        changed.notify_all();
    }
    void fail(bool write = false) {
        std::lock_guard lock(mutex);
        failed = true;
        writeFailed = writeFailed || write;
        stopLocked();
    }
};

bool SplitRender::State::split() {
    const std::optional<NoteVoices> voices = SynthPool::instance().noteVoices(stopping);
    if (!voices) return false;
    pieces = splitSmf(smf, std::max(workersAsked, 1), *voices);
    const int n = int(pieces.size());
    SynthPool::instance().prepare(n);
    for (const SmfPiece& piece : pieces) cost += piece.cost;
    auto opened = std::make_unique<WavStream>(path, frames, n);
    const bool writable = opened->open();
    {
        std::lock_guard lock(mutex);
        stream = std::move(opened);
        if (stopping) stream->stop();
        timing.cpuMs.assign(std::size_t(n), 0);
        timing.waitedMs.assign(std::size_t(n), 0);
        for (const SmfPiece& piece : pieces) {
            timing.notes.push_back(piece.notes);
            timing.cost.push_back(piece.cost);
            timing.voices.push_back(pieceVoices(piece, cost, pieces.size()));
        }
    }
    if (!writable) {
        fail(true);
        return false;
    }
    std::lock_guard lock(mutex);
    if (stopping) return false;
    workerCount = n;
    rendering += n - 1;
    running += n - 1;
    return true;
}

void SplitRender::State::coordinate() {
    // The split waits for the pool's count of each note's voices (about a
    // second after start-up) and takes a few milliseconds on a long score:
    // here, on the first worker, and not in start(), which the user
    // interface calls.
    if (split()) {
        for (int w = 1; w < workerCount; ++w) {
            try {
                std::thread([self = shared_from_this(), w] { self->run(w); }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: the render fails, and this worker ends
                // here at once.
                qWarning() << "sound: cannot start a render thread";
                fail();
                run(w);
            }
        }
    }
    run(0);
}

void SplitRender::State::render(int worker, Synth& synth) {
    const SmfPiece& piece = pieces[std::size_t(worker)];
    const double cpuStart = threadCpuMs();
    double waitedMs = 0;
    if (!synth.startSmf(piece.file, int(pieceVoices(piece, cost, pieces.size())))) {
        fail();
    } else {
        std::vector<float> samples(std::size_t(WavStream::kSegmentFrames) * 2);
        for (qint64 segment = 0; segment < stream->segments(); ++segment) {
            if (!stream->waitForRoom(worker, segment, waitedMs)) break;
            const qint64 n = stream->segmentFrames(segment);
            for (qint64 at = 0; at < n && !stopping; at += kRenderBlockFrames) {
                if (seams.beforeBlock) seams.beforeBlock();
                synth.write(samples.data() + at * 2,
                            int(std::min<qint64>(kRenderBlockFrames, n - at)));
            }
            if (stopping) break;
            if (!stream->add(worker, segment, samples.data())) {
                fail(true);
                break;
            }
        }
    }
    synth.endSmf();
    const double cpuMs = threadCpuMs() - cpuStart;
    std::lock_guard lock(mutex);
    timing.cpuMs[std::size_t(worker)] = cpuMs;
    timing.waitedMs[std::size_t(worker)] = waitedMs;
}

void SplitRender::State::run(int worker) {
    bool dealt = false;  // false when the split did not happen (stopped, or no file)
    {
        std::lock_guard lock(mutex);
        dealt = worker < workerCount;
    }
    std::unique_ptr<Synth> synth = dealt ? SynthPool::instance().take(stopping) : nullptr;
    if (!synth) {
        if (dealt && !stopping) fail();
    } else if (!stopping) {
        render(worker, *synth);
    }
    bool last = false;
    {
        std::lock_guard lock(mutex);
        last = --rendering == 0;
    }
    if (last) report();

    // A synthesizer keeps a trace of what it played (a voice cut off by the
    // reset starts its next note from where it stopped), so the next render
    // gets a fresh one, as the first did. The samples stay in FluidSynth's
    // cache; only the presets are read again.
    if (synth) SynthPool::instance().retire(std::move(synth));
    std::lock_guard lock(mutex);
    if (--running == 0) {
        finished = true;
        changed.notify_all();
    }
}

void SplitRender::State::report() {
    if (seams.beforeReport) seams.beforeReport();
    // A cancel now waits until `done` has returned; one that came first has
    // taken `done` away.
    std::lock_guard reportLock(reporting);
    std::function<void(bool)> callback;
    bool ok = false;
    {
        std::lock_guard lock(mutex);
        ok = !failed && !stopping;
        if (stream && !stream->close() && ok) {
            ok = false;
            failed = writeFailed = true;
        }
        // What was written of a render that did not end is of no use.
        if (ok)
            fileKept = true;
        else if (stream)
            stream->remove();
        timing.wallMs = double(clock.nsecsElapsed()) / 1e6;
        callback = std::move(done);
        done = nullptr;
    }
    if (callback) callback(ok);
    std::lock_guard lock(mutex);
    rendered = true;
    changed.notify_all();
}

std::shared_ptr<SplitRender> SplitRender::start(const QByteArray& smf, qint64 frames, int workers,
                                                const QString& wavPath,
                                                std::function<void(bool ok)> done,
                                                RenderSeams seams) {
    auto state = std::make_shared<State>();
    state->clock.start();
    state->smf = smf;
    state->workersAsked = workers;
    state->frames = std::max<qint64>(frames, 0);
    state->seams = std::move(seams);
    state->done = std::move(done);
    state->path = QFile::encodeName(wavPath);
    try {
        std::thread([state] { state->coordinate(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the render fails at once.
        qWarning() << "sound: cannot start a render thread";
        state->fail();
        state->coordinate();
    }
    return std::shared_ptr<SplitRender>(new SplitRender(state));
}

SplitRender::SplitRender(std::shared_ptr<State> state) : state_(std::move(state)) {}

SplitRender::~SplitRender() {
    cancel();
}

void SplitRender::cancel() {
    std::lock_guard reportLock(state_->reporting);
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        state_->done = nullptr;
        state_->stopLocked();
        if (state_->fileKept) {
            state_->stream->remove();
            state_->fileKept = false;
        }
    }
    // A worker may be waiting for a synthesizer.
    SynthPool::instance().wake();
}

bool SplitRender::moveFile(const QString& path) {
    std::lock_guard lock(state_->mutex);
    if (!state_->fileKept || state_->cancelled) return false;
    if (std::rename(state_->path.constData(), QFile::encodeName(path).constData()) != 0) {
        qWarning() << "sound: cannot move" << QString::fromLocal8Bit(state_->path) << "to" << path
                   << std::strerror(errno);
        return false;
    }
    state_->fileKept = false;
    return true;
}

namespace {

// A field of the shared state, read under its lock.
template <typename T>
T readLocked(SplitRender::State& state, T SplitRender::State::*field) {
    std::lock_guard lock(state.mutex);
    return state.*field;
}

// Blocks until a flag of the shared state is set.
void waitFor(SplitRender::State& state, bool SplitRender::State::*flag) {
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.*flag; });
}

}  // namespace

void SplitRender::waitRendered() {
    waitFor(*state_, &State::rendered);
}

void SplitRender::wait() {
    waitFor(*state_, &State::finished);
}

bool SplitRender::isFinished() const {
    return readLocked(*state_, &State::finished);
}

int SplitRender::workers() const {
    return readLocked(*state_, &State::workerCount);
}

RenderTiming SplitRender::timing() const {
    return readLocked(*state_, &State::timing);
}

bool SplitRender::writeFailed() const {
    return readLocked(*state_, &State::writeFailed);
}

int defaultRenderWorkers() {
    return std::max(1, int(std::thread::hardware_concurrency()));
}

}  // namespace MelokuSound
