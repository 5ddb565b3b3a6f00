// Playback start and note preview with the real SoundFont, on the five-minute
// score of 15 parts. Goals: from the press of play to the sound handed to the
// audio player at most 0.35 times what FluidSynth alone needs to render the
// same file with the same settings with eight render workers (on eight
// cores), at most 1.0 times with two; peak memory while playing at most 1.3
// times that of one synthesizer; a stop during the render back within 50 ms;
// a note preview under 50 ms.
//
//   BM_FluidSynthAlone      the score's MIDI file rendered by FluidSynth's own
//                           player (one synthesizer, same settings, same
//                           frames), nothing else
//   BM_PressPlayToSound/N   midiPlay of the engine with N render workers up
//                           to the player's start: MIDI file, render into the
//                           WAV file, temp.wav, player (counters: the median
//                           of the render's slowest worker's processor time,
//                           and of the time the play spends outside the
//                           render)
//   BM_StopDuringRender/N   a stop pressed while N workers render: the time
//                           until every worker has stopped rendering (the
//                           counter ui_ms: until the stop call returned with
//                           playback ended)
//   BM_NotePreview          one preview from the call to the player's start
//
// After the runs come the ratios of the medians; per worker count, the time a
// play would take on an idle machine (the slowest worker's processor time and
// the time outside the render) and the last render's workers; the peak
// resident memory of a fresh process that plays (FluidSynth alone, the engine
// with 1, 2 and 8 workers, twice; each process loads only what it plays with)
// and the load average, since the machine may be shared.

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "bench_main.h"
#include "core/meloku_midi_creator.h"
#include "core/sound/split_render.h"
#include "core/sound/synth.h"
#include "core/sound/tempo_map.h"
#include "core/sound/wav.h"
#include "midi_bench_score.h"
#include "model/document/meloku_data.h"
#include "support/fake_platform.h"
#include "view/common/meloku_clock.h"
#include "view/sound/meloku_midi_play.h"

namespace {

using benchdocs::quietMessages;

struct Setup {
    fake::Platform platform;
    MelokuManualClock clock;
    std::unique_ptr<MelokuRepository> repo = midibench::makeFiveMinuteScore();
    QObject scroll;  // the followed view: offset 0, 1200 px wide
    std::unique_ptr<MelokuMidiPlay> engine;

    // The engine with `workers` render workers, their synthesizers loaded.
    explicit Setup(int workers) {
        scroll.setProperty("value", 0);
        scroll.setProperty("pageStep", 1200);
        repo->getData().scrollController = &scroll;
        engine = std::make_unique<MelokuMidiPlay>(*repo);
        engine->setRenderWorkers(workers);
        while (!engine->isLoaded()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        engine->waitForRenderWorkers(true);
    }
};

// Kept for the whole run (never destroyed after the application object); the
// first call's workers load their synthesizers.
Setup& setup(int workers = MelokuSound::defaultRenderWorkers()) {
    static Setup* s = new Setup(workers);
    return *s;
}

// One synthesizer with the engine's settings, driven as in FluidSynth's own
// examples.
struct PlainSynth {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    PlainSynth() {
        fluid_settings_setnum(settings, "synth.sample-rate", MelokuSound::sampleRate);
        fluid_settings_setint(settings, "synth.polyphony", MelokuSound::polyphony);
        fluid_settings_setint(settings, "synth.reverb.active", 1);
        fluid_settings_setint(settings, "synth.chorus.active", 1);
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        fluid_settings_setint(settings, "synth.lock-memory", 0);
        synth = new_fluid_synth(settings);
        fluid_synth_sfload(synth, MelokuSound::soundFontPath.toLocal8Bit().constData(), 1);
    }
    ~PlainSynth() {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    void render(const QByteArray& smf, std::vector<float>& out) {
        const qint64 frames = qint64(out.size() / 2);
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add_mem(player, smf.constData(), size_t(smf.size()));
        fluid_player_play(player);
        for (qint64 done = 0; done < frames; done += 64) {
            float* at = out.data() + done * 2;
            fluid_synth_write_float(synth, int(std::min<qint64>(64, frames - done)), at, 0, 2, at,
                                    1, 2);
        }
        fluid_player_stop(player);
        delete_fluid_player(player);
        fluid_synth_system_reset(synth);
    }
};

void BM_FluidSynthAlone(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    const QByteArray smf = MelokuMidiCreator(*setup().repo).midiSave(0);
    const qint64 frames = MelokuSound::renderFrames(smf);
    PlainSynth plain;
    std::vector<float> out(std::size_t(frames) * 2);
    for (auto _ : state) {
        plain.render(smf, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["seconds_of_sound"] = double(frames) / MelokuSound::sampleRate;
}

// Plays until the sound has been handed to the player; false when it was not.
bool pressPlay(Setup& s) {
    s.repo->getData().playing = true;
    s.engine->midiPlay({});
    while (s.engine->isRendering()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return s.engine->isFollowing() && s.platform.audio->players.last() &&
           s.platform.audio->players.last()->playing;
}

void stopFollowing(Setup& s) {
    s.repo->getData().playing = false;
    s.clock.advance(1'000'000);
    s.engine->poll();
}

// Per worker count, over the timed plays: the render's slowest worker's
// processor time and the play's time outside the render (both medians), and
// the last render's workers.
struct PlayFigures {
    std::vector<double> slowestCpuMs;
    std::vector<double> outsideMs;
    MelokuSound::RenderTiming last;
};
std::map<int, PlayFigures> playFigures;

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_PressPlayToSound(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    Setup& s = setup();
    const int workers = int(state.range(0));
    s.engine->setRenderWorkers(workers);
    s.engine->waitForRenderWorkers(true);
    PlayFigures& figures = playFigures[workers];
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const bool started = pressPlay(s);
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (!started) state.SkipWithError("the sound did not start");
        const MelokuSound::RenderTiming& t = s.engine->lastRenderTiming();
        const double slowest =
            t.cpuMs.empty() ? 0 : *std::max_element(t.cpuMs.begin(), t.cpuMs.end());
        figures.slowestCpuMs.push_back(slowest);
        figures.outsideMs.push_back(ms - t.wallMs);
        figures.last = t;
        stopFollowing(s);
        // The pool loads fresh synthesizers while the sound plays.
        s.engine->waitForRenderWorkers(true);
        state.ResumeTiming();
    }
    state.counters["slowest_worker_cpu_ms"] = medianOf(figures.slowestCpuMs);
    state.counters["outside_render_ms"] = medianOf(figures.outsideMs);
}

void BM_StopDuringRender(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    Setup& s = setup();
    s.engine->setRenderWorkers(int(state.range(0)));
    s.engine->waitForRenderWorkers(true);
    std::atomic<int> blocks{0};
    MelokuSound::RenderSeams counting;
    counting.beforeBlock = [&blocks] { blocks.fetch_add(1, std::memory_order_relaxed); };
    s.engine->setRenderSeams(counting);
    MelokuData& d = s.repo->getData();
    double uiMs = 0;
    for (auto _ : state) {
        blocks = 0;
        d.playing = true;
        s.engine->midiPlay({});
        // Well into the render: a hundred blocks of each worker.
        while (blocks.load() < 100 * int(state.range(0))) QThread::usleep(200);
        QElapsedTimer timer;
        timer.start();
        d.playing = false;
        s.engine->midiStop();
        const qint64 ui = timer.nsecsElapsed();
        s.engine->waitForRenderWorkers(false);
        const qint64 all = timer.nsecsElapsed();
        if (s.engine->isRendering()) state.SkipWithError("the render went on");
        state.SetIterationTime(double(all) / 1e9);
        uiMs += double(ui) / 1e6;
        s.engine->waitForRenderWorkers(true);
    }
    s.engine->setRenderSeams({});
    state.counters["ui_ms"] =
        uiMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_NotePreview(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    Setup& s = setup();
    for (auto _ : state) {
        s.engine->midiBeepEdit(3, 62, 5, 0, 107);
        // The preview starts after the click has been handled.
        while (s.engine->busyPlayers() == 0) QCoreApplication::processEvents();
        state.PauseTiming();
        s.clock.advance(1'000'000);
        s.engine->poll();
        state.ResumeTiming();
    }
}

constexpr int kRepetitions = 5;
BENCHMARK(BM_FluidSynthAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PressPlayToSound)
    ->Arg(8)
    ->Arg(2)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StopDuringRender)
    ->Arg(8)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_NotePreview)->Unit(benchmark::kMillisecond);

// Keeps the medians for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> medianMs;
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            medianMs[name] = run.GetAdjustedRealTime();
        }
    }
};

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : QStringLiteral("?");
}

double peakRssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// In a child process: plays in the way `mode` names and prints the peak
// resident memory in MB. "alone": FluidSynth's own player on one
// synthesizer into one buffer; "one": one synthesizer as playback used it
// before the parts were rendered side by side (float samples, then 16-bit
// samples, then the WAV file); a number: the engine with that many workers.
int measureMemory(const QString& mode) {
    qInstallMessageHandler(quietMessages);
    if (mode == QStringLiteral("alone") || mode == QStringLiteral("one")) {
        fake::Platform platform;
        const std::unique_ptr<MelokuRepository> repo = midibench::makeFiveMinuteScore();
        const QByteArray smf = MelokuMidiCreator(*repo).midiSave(0);
        const qint64 frames = MelokuSound::renderFrames(smf);
        if (mode == QStringLiteral("alone")) {
            PlainSynth plain;
            std::vector<float> out(std::size_t(frames) * 2);
            plain.render(smf, out);
        } else {
            const std::unique_ptr<MelokuSound::Synth> synth =
                MelokuSound::Synth::load(MelokuSound::soundFontPath);
            const std::vector<float> samples = synth->renderSmf(smf, frames);
            const QByteArray wav = MelokuSound::pcm16ToWav(MelokuSound::pcm16FromFloat(samples));
            benchmark::DoNotOptimize(wav.constData());
        }
        std::printf("%.1f\n", peakRssMb());
        return 0;
    }
    // The workers' synthesizers are loaded before play, as they are by the
    // time a user presses it. It plays twice: the second play renders on the
    // synthesizers that replaced those of the first.
    Setup& s = setup(mode.toInt());
    if (!pressPlay(s)) return 1;
    stopFollowing(s);
    s.engine->waitForRenderWorkers(true);
    if (!pressPlay(s)) return 1;
    std::printf("%.1f\n", peakRssMb());
    return 0;
}

double childPeakMb(const char* program, const QString& mode) {
    QProcess child;
    child.start(QString::fromLocal8Bit(program), {QStringLiteral("--memory=") + mode});
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) return 0;
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--memory=")) {
            QApplication app(argc, argv);
            return measureMemory(QString::fromLatin1(arg.mid(9)));
        }
    }
    QApplication app(argc, argv);
    const QString loadBefore = loadAverage();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto median = [&](const char* name) {
        const auto it = reporter.medianMs.find(name);
        return it == reporter.medianMs.end() ? 0.0 : it->second;
    };
    const double alone = median("BM_FluidSynthAlone");
    std::printf("\nMedians (ms): FluidSynth alone %.0f", alone);
    for (int n : {8, 2, 1}) {
        const std::string name = "BM_PressPlayToSound/" + std::to_string(n);
        const double play = median(name.c_str());
        std::printf(" | play to sound, %d workers %.0f (%.2fx)", n, play,
                    alone > 0 ? play / alone : 0.0);
    }
    std::printf("\n");
    // Where the time of a play goes: the render's slowest worker (its
    // processor time, which is the render's time on an idle machine) and what
    // the play does outside the render (the MIDI file, the split, the player).
    for (int n : {8, 2, 1}) {
        const PlayFigures& f = playFigures[n];
        const double slowest = medianOf(f.slowestCpuMs), outside = medianOf(f.outsideMs);
        std::printf(
            "%d workers: slowest worker's processor time %.0f ms, outside the render %.0f ms; "
            "on an idle machine about %.0f ms (%.2fx)\n",
            n, slowest, outside, slowest + outside, alone > 0 ? (slowest + outside) / alone : 0.0);
        const MelokuSound::RenderTiming& t = f.last;
        for (std::size_t w = 0; w < t.cpuMs.size() && n > 1; ++w)
            std::printf(
                "  worker %zu: %lld notes costing %.0f voice-seconds, %lld voices, %.0f ms "
                "processor, %.0f ms waited\n",
                w, (long long)t.notes[w], t.cost[w], (long long)t.voices[w], t.cpuMs[w],
                t.waitedMs[w]);
    }
    std::printf(
        "Stop during the render until every worker stopped (median ms): 8 workers %.2f, "
        "2 workers %.2f\n",
        median("BM_StopDuringRender/8"), median("BM_StopDuringRender/2"));

    const double rssAlone = childPeakMb(argv[0], QStringLiteral("alone"));
    const double rssOne = childPeakMb(argv[0], QStringLiteral("one"));
    std::printf(
        "Peak RSS while playing (MB): FluidSynth alone %.0f, one synthesizer as playback "
        "rendered before %.0f",
        rssAlone, rssOne);
    for (int n : {1, 2, 8}) {
        const double rss = childPeakMb(argv[0], QString::number(n));
        std::printf(" | engine, %d workers %.0f (%.2fx alone, %.2fx before)", n, rss,
                    rssAlone > 0 ? rss / rssAlone : 0.0, rssOne > 0 ? rss / rssOne : 0.0);
    }
    std::printf("\nLoad average: %s before, %s after; %d cores\n", qPrintable(loadBefore),
                qPrintable(loadAverage()), QThread::idealThreadCount());
    return 0;
}
