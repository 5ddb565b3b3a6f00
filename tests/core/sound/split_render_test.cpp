#include "core/sound/split_render.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <numeric>
#include <thread>

#include "core/meloku_midi_creator.h"
#include "core/midi_test_util.h"
#include "core/sound/sound_test_files.h"
#include "core/sound/split_plan.h"
#include "core/sound/synth.h"
#include "core/sound/synth_pool.h"
#include "core/sound/tempo_map.h"
#include "core/sound/wav.h"
#include "support/waits.h"

using namespace MelokuSound;
using namespace soundtest;

namespace {

class SoundSynth : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { synth = Synth::load(soundFontPath).release(); }
    static void TearDownTestSuite() {
        delete synth;
        synth = nullptr;
    }
    static Synth* synth;
};
Synth* SoundSynth::synth = nullptr;

float peak(const std::vector<float>& samples) {
    float p = 0;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

TEST_F(SoundSynth, ATwoSecondSongRendersThreeSecondsOfSound) {
    ASSERT_NE(synth, nullptr);
    const QByteArray smf = songOf(32);
    const std::vector<float> samples = synth->renderSmf(smf, renderFrames(smf));
    ASSERT_EQ(samples.size(), std::size_t(3 * 16000 * 2));
    EXPECT_GT(peak(samples), 0.01f);
    const QByteArray wav = pcm16ToWav(pcm16FromFloat(samples));
    EXPECT_EQ(wav.size(), 44 + 3 * 16000 * 4);
}

// Renders `smf` side by side on `workers` threads and returns the WAV file.
QByteArray renderSideBySide(const QByteArray& smf, int workers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    std::mutex m;
    std::optional<bool> result;
    auto render = SplitRender::start(smf, renderFrames(smf), workers, path, [&](bool ok) {
        std::lock_guard lock(m);
        result = ok;
    });
    render->wait();
    std::lock_guard lock(m);
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_FALSE(render->writeFailed());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(SoundSynth, ARenderThatCannotWriteItsFileFails) {
    ASSERT_NE(synth, nullptr);
    QTemporaryDir dir;
    // A folder that is not there, and a file in place of the folder.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    for (const QString& path : {dir.filePath(QStringLiteral("none/out.wav")),
                                dir.filePath(QStringLiteral("file/out.wav"))}) {
        std::atomic<int> calls{0};
        std::atomic<bool> result{true};
        auto render = SplitRender::start(quartet(), renderFrames(quartet()), 3, path, [&](bool ok) {
            result = ok;
            ++calls;
        });
        render->wait();
        EXPECT_EQ(calls.load(), 1) << qPrintable(path);
        EXPECT_FALSE(result.load()) << qPrintable(path);
        EXPECT_TRUE(render->writeFailed()) << qPrintable(path);
    }
}

TEST_F(SoundSynth, TheSumOfThePartsIsTheSoundOfOneSynthesizer) {
    // A fresh synthesizer, as every render side by side gets.
    const std::unique_ptr<Synth> fresh = Synth::load(soundFontPath);
    ASSERT_NE(fresh, nullptr);
    const QByteArray smf = quartet();
    const QByteArray one = pcm16FromFloat(fresh->renderSmf(smf, renderFrames(smf)));
    ASSERT_EQ(one.size(), renderFrames(smf) * 4);
    // Eight workers deal each part's notes out over two of them.
    for (int workers : {1, 3, 4, 8}) {
        const QByteArray wav = renderSideBySide(smf, workers);
        ASSERT_EQ(wav.size(), 44 + one.size()) << workers;
        EXPECT_EQ(wav.left(44), pcm16ToWav(QByteArray(one.size(), '\0')).left(44));
        const QByteArray pcm = wav.mid(44);
        const qsizetype n = one.size() / 2;
        int worst = 0;
        qsizetype off = 0;  // samples more than the rounding apart
        double error = 0, signal = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const int d = std::abs(int(sample(pcm, i)) - int(sample(one, i)));
            worst = std::max(worst, d);
            if (d > 1) ++off;
            error += double(d) * d;
            signal += double(sample(one, i)) * sample(one, i);
        }
        EXPECT_GT(signal / double(n), 1000.0 * 1000.0) << "the score sounds";
        if (workers == 1) {
            EXPECT_LE(worst, 1);  // rounding of the fixed-point sum only
            continue;
        }
        // Rounding, and one trace of FluidSynth's voice handling: a note that
        // takes over a voice starts its volume ramp from where that voice
        // stood, and which voice a note gets depends on the other notes of
        // its synthesizer. That stays a few short clicks far below the signal
        // (the six voices of the chord starting at once give the largest).
        EXPECT_LE(worst, 32767 / 32) << workers << " workers";
        EXPECT_LT(off, n / 1000) << workers << " workers";
        EXPECT_LT(std::sqrt(error / double(n)), std::sqrt(signal / double(n)) / 200)
            << workers << " workers";
    }
    // The same file and number of workers give the same samples every time.
    EXPECT_EQ(renderSideBySide(smf, 3), renderSideBySide(smf, 3));
}

TEST_F(SoundSynth, ACancelledRenderStopsAfterTheBlockItIsOn) {
    ASSERT_NE(synth, nullptr);
    const QByteArray smf = quartet();
    // Every worker is held before each block until the test lets them go.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
    std::atomic<int> blocks{0};
    std::atomic<bool> called{false};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    RenderSeams seams;
    seams.beforeBlock = [&] {
        std::unique_lock lock(m);
        ++waiting;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        ++blocks;
    };
    auto render = SplitRender::start(
        smf, renderFrames(smf), 4, path, [&](bool) { called = true; }, seams);
    // The first worker splits the file, then the others start.
    ASSERT_TRUE(waits::until([&] { return render->workers() != 0; }));
    ASSERT_EQ(render->workers(), 4);
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return waiting == 4; });  // all four at their first block
    }
    render->cancel();
    {
        std::lock_guard lock(m);
        open = true;
    }
    cv.notify_all();
    render->wait();
    EXPECT_TRUE(render->isFinished());
    // Each worker rendered the block it was held at, and not one more.
    EXPECT_EQ(blocks.load(), 4);
    EXPECT_FALSE(called.load()) << "no report after cancel";
    EXPECT_FALSE(QFile::exists(path)) << "what was written is removed";
}

// Holds the workers that reach it until the test opens it.
class Gate {
  public:
    std::function<void()> hook() {
        return [this] {
            std::unique_lock lock(m_);
            ++arrivals_;
            cv_.notify_all();
            cv_.wait(lock, [this] { return open_; });
        };
    }
    // Waits until a worker is held (a generous limit only against a hang).
    bool waitArrival() {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::minutes(2), [this] { return arrivals_ > 0; });
    }
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    int arrivals_ = 0;
};

TEST_F(SoundSynth, NoReportComesOnceCancelHasReturned) {
    ASSERT_NE(synth, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    // The last worker is held at the edge of finishing, its sound complete
    // in the file, when the cancel comes.
    Gate gate;
    RenderSeams seams;
    seams.beforeReport = gate.hook();
    std::atomic<bool> cancelReturned{false};
    std::atomic<int> calls{0}, late{0};
    auto render = SplitRender::start(
        quartet(), renderFrames(quartet()), 3, path,
        [&](bool) {
            ++calls;
            if (cancelReturned) ++late;
        },
        seams);
    ASSERT_TRUE(gate.waitArrival());
    render->cancel();
    cancelReturned = true;
    gate.open();
    render->wait();
    EXPECT_EQ(late.load(), 0) << "a report after cancel returned";
    EXPECT_EQ(calls.load(), 0);
    EXPECT_FALSE(QFile::exists(path)) << "a cancelled render leaves no file";
}

TEST_F(SoundSynth, AFinishedRendersFileStaysUntilItIsMovedOrTheRenderCancelled) {
    ASSERT_NE(synth, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    const QString moved = dir.filePath(QStringLiteral("moved.wav"));
    for (const bool move : {false, true}) {
        std::atomic<int> calls{0};
        std::atomic<bool> result{false};
        auto render =
            SplitRender::start(songOf(32), renderFrames(songOf(32)), 2, path, [&](bool ok) {
                result = ok;
                ++calls;
            });
        render->waitRendered();
        EXPECT_EQ(calls.load(), 1);
        EXPECT_TRUE(result.load());
        ASSERT_TRUE(QFile::exists(path)) << move;
        if (move) {
            EXPECT_TRUE(render->moveFile(moved));
            EXPECT_FALSE(render->moveFile(moved)) << "moved once";
        }
        render->cancel();
        render->wait();
        EXPECT_FALSE(QFile::exists(path)) << move;
        EXPECT_EQ(QFile::exists(moved), move);
        // A cancelled render's file cannot be taken any more.
        EXPECT_FALSE(render->moveFile(moved));
    }
}

TEST_F(SoundSynth, ARenderWhoseFileFailsMidwayRemovesIt) {
    ASSERT_NE(synth, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    // Files of this process may hold the header and a little more: the
    // first segment written fails (with an error, not a signal).
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 44 + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::atomic<int> calls{0};
    std::atomic<bool> result{true};
    auto render = SplitRender::start(quartet(), renderFrames(quartet()), 3, path, [&](bool ok) {
        result = ok;
        ++calls;
    });
    render->wait();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(result.load());
    EXPECT_TRUE(render->writeFailed());
    EXPECT_FALSE(QFile::exists(path)) << "what was written is removed";
}

TEST_F(SoundSynth, TheFiguresOfARenderCanBeReadWhileItRenders) {
    ASSERT_NE(synth, nullptr);
    QTemporaryDir dir;
    auto render = SplitRender::start(quartet(), renderFrames(quartet()), 4,
                                     dir.filePath(QStringLiteral("out.wav")), {});
    // Read again and again while the workers write theirs.
    RenderTiming t;
    while (!render->isFinished()) {
        t = render->timing();
        std::this_thread::yield();
    }
    t = render->timing();
    ASSERT_EQ(t.cpuMs.size(), 4u);
    for (double ms : t.cpuMs) EXPECT_GT(ms, 0);
    EXPECT_GT(t.wallMs, 0);
}

TEST_F(SoundSynth, PlayBeforeTheVoicesAreCountedStartsAtOnceAndStops) {
    ASSERT_NE(synth, nullptr);
    // As in the first second after start-up: the pool has not counted the
    // voices of each note yet, which the split needs.
    holdVoiceCount(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    std::atomic<bool> called{false};
    std::atomic<bool> started{false};
    std::shared_ptr<SplitRender> render;
    std::thread caller([&] {
        render = SplitRender::start(quartet(), renderFrames(quartet()), 4, path,
                                    [&](bool) { called = true; });
        started = true;
    });
    const bool returned = waits::until([&] { return started.load(); });
    EXPECT_TRUE(returned) << "start waited for the count";
    if (!returned) holdVoiceCount(false);
    caller.join();
    EXPECT_EQ(render->workers(), 0) << "nothing split before the count";
    render->cancel();
    // The worker waiting for the count ends at once, the count still held.
    EXPECT_TRUE(waits::until([&] { return render->isFinished(); }));
    holdVoiceCount(false);
    render->wait();
    EXPECT_FALSE(called.load()) << "no report after cancel";
    EXPECT_FALSE(QFile::exists(path));

    // Once counted, the next render splits and plays.
    const QByteArray wav = renderSideBySide(quartet(), 4);
    EXPECT_EQ(wav.size(), 44 + renderFrames(quartet()) * 4);
}

TEST(SoundFontVoices, EachProgramsNotesCountTheVoicesTheSoundFontStarts) {
    const std::unique_ptr<Synth> counter = Synth::load(soundFontPath, 1024);
    ASSERT_NE(counter, nullptr);
    const NoteVoices voices = counter->noteVoices();
    // Piano: stereo samples; the shou's organ: two stereo layers; the koto:
    // one mono sample. Counted one after the other, a program's count is its
    // own, not what the one before left sounding.
    EXPECT_EQ(voices.melodic[0], 2);
    EXPECT_EQ(voices.melodic[23], 4);
    EXPECT_EQ(voices.melodic[107], 1);
    EXPECT_EQ(voices.melodic[24], 1);
    // A kit the SoundFont lacks is played by the first kit.
    EXPECT_EQ(voices.percussion[1], voices.percussion[0]);
    for (const auto* table : {&voices.melodic, &voices.percussion})
        for (int v : *table) {
            EXPECT_GE(v, 1);
            EXPECT_LE(v, polyphony);
        }
}

TEST_F(SoundSynth, APreviewNoteSounds) {
    ASSERT_NE(synth, nullptr);
    const std::vector<float> samples = synth->renderNote(0, 107, 62, 16000);
    ASSERT_EQ(samples.size(), std::size_t(32000));
    EXPECT_GT(peak(samples), 0.01f);
}

}  // namespace
