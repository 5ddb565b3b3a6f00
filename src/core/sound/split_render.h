#pragma once
// One playback render spread over worker threads, each with a synthesizer of
// its own (synth_pool.h) playing one piece of the file (split_plan.h); their
// sounds are added sample by sample into the WAV file (wav_stream.h). Reverb
// and chorus are linear, so the sum is what one synthesizer gives as long as
// none runs out of voices. The 64 voices are shared out among the workers by
// their notes' cost, each keeping room for its largest chord (pieceVoices),
// so a render sounds about as many voices at once as one synthesizer would.
// The same file and number of workers always give the same samples.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

namespace MelokuSound {

// How a render went, per worker: its notes, their estimated cost and the
// voices of its piece, the processor time its thread spent (the
// synthesizer's work, the sum and the samples written) and the time it waited
// for slower workers; and the time from the start until the last worker was
// done. For the benchmark.
struct RenderTiming {
    std::vector<qint64> notes;
    std::vector<double> cost;
    std::vector<qint64> voices;
    std::vector<double> cpuMs;
    std::vector<double> waitedMs;
    double wallMs = 0;
};

// Seams for tests, run on the worker threads.
struct RenderSeams {
    // Every worker, before each block it renders.
    std::function<void()> beforeBlock;
    // The last worker to finish, its rendering over, before it reports.
    std::function<void()> beforeReport;
};

class SplitRender {
  public:
    // Starts rendering `frames` stereo frames of `smf` on at most `workers`
    // threads (fewer when the file has fewer notes) into the stereo WAV file
    // `wavPath`, and returns at once. The first worker splits the file (after
    // the pool has counted the voices of each note) before the others start.
    // Unless cancelled first, `done(ok)` is called once, on a worker thread,
    // when the last worker has finished; ok is false when the render failed.
    // `done` must not wait for a thread that may cancel the render.
    static std::shared_ptr<SplitRender> start(const QByteArray& smf, qint64 frames, int workers,
                                              const QString& wavPath,
                                              std::function<void(bool ok)> done,
                                              RenderSeams seams = {});
    // Cancels.
    ~SplitRender();
    SplitRender(const SplitRender&) = delete;
    SplitRender& operator=(const SplitRender&) = delete;

    // Asks every worker to stop after its current block. Returns once no
    // call of `done` is under way (at once when called from within `done`);
    // `done` is never called after. The file goes: a failed or unfinished
    // render's at once, a finished one's unless moveFile took it.
    void cancel();
    // Moves the file of a render that finished well to `path`, replacing
    // any file there; false (the file stays the render's) when it has not,
    // was cancelled or the file cannot be moved.
    bool moveFile(const QString& path);
    // Blocks until no worker renders any more and the report, if any, has
    // been made.
    void waitRendered();
    // Blocks until every worker has ended (its synthesizer given back).
    void wait();
    bool isFinished() const;
    // The workers rendering; 0 until the file has been split.
    int workers() const;
    // Complete once the render has finished rendering.
    RenderTiming timing() const;
    // The render failed because the file could not be written.
    bool writeFailed() const;

    struct State;

  private:
    explicit SplitRender(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// Worker threads a playback render uses by default: one per core.
int defaultRenderWorkers();

}  // namespace MelokuSound
