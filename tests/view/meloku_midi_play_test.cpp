#include "view/sound/meloku_midi_play.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/meloku_bool_notifier.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "support/waits.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_position.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"

namespace {

constexpr int kLoadTimeoutMs = 120000;

// Waits for a condition; a failure is reported to GoogleTest.
#define WAIT_FOR(condition, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, ms)) << #condition

// Holds the render workers before each block until the test opens it.
class RenderGate {
  public:
    std::function<void()> hook() {
        return [this] {
            std::unique_lock lock(m_);
            ++arrivals_;
            cv_.wait(lock, [this] { return open_; });
        };
    }
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    // Held before each block.
    MelokuSound::RenderSeams seams() {
        MelokuSound::RenderSeams s;
        s.beforeBlock = hook();
        return s;
    }
    int arrivals() {
        std::lock_guard lock(m_);
        return arrivals_;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    int arrivals_ = 0;
};

// The main page with its canvas and ruler, an engine over its document, fake
// players and a clock the test steps.
class MidiPlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mainPageHooks() = {};
        registerMelokuViewEdit();
        registerMelokuViewPosition();
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
        // A document wide enough to scroll: shakuhachi notes up to tick 2000.
        MelokuData& d = data();
        for (qint64 tick = 0; tick <= 2000; tick += 8) {
            auto e = std::make_shared<MelokuScore>();
            e->ch = 1;  // the start-up document's shakuhachi part
            e->position = tick;
            e->length = 8;
            e->shakuhachiList.append(MelokuShakuhachi{.value = 4});
            writable(d.scoreList).append(e);
        }
        page->rebuild();
        WAIT_FOR(d.viewEdit && d.viewPosition && d.viewEdit->isLoaded(), 10000);
        engine = std::make_unique<MelokuMidiPlay>(page->repository());
        // The SoundFont, the count of each note's voices and a synthesizer
        // per render worker: loading takes long on a loaded machine, and a
        // test that plays then waits for its own render only.
        WAIT_FOR(engine->isReadyToRender(), kLoadTimeoutMs);
    }
    void TearDown() override {
        gate.open();
        engine.reset();
        page.reset();
        mainPageHooks() = {};
    }

    MelokuData& data() { return page->repository().getData(); }
    QScrollBar* scroll() { return page->horizontalScrollController1(); }
    // Starts playback as the play button does and waits until the sound has
    // been rendered; `ended` counts its end.
    void play() {
        data().playing = true;
        engine->midiPlay([this] { ++ended; });
        WAIT_FOR(!engine->isRendering(), kLoadTimeoutMs);
    }
    // Moves the clock on and runs one step of the timer.
    void step(qint64 micros) {
        clock.advance(micros);
        engine->poll();
    }
    fake::AudioPlayer* lastPlayer() { return platform.audio->players.last().data(); }
    QList<MelokuPlayLineScene*> scenes() {
        return {data().viewEdit.data(), data().viewPosition.data()};
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuManualClock clock;
    std::unique_ptr<MyHomePage> page;
    std::unique_ptr<MelokuMidiPlay> engine;
    RenderGate gate;
    int ended = 0;
};

TEST_F(MidiPlayTest, StartsAtTheViewsLeftEdgeWithTheTempoInForceThere) {
    data().tempoList.append(std::make_shared<MelokuTempo>(
        MelokuTempo{.position = 50, .kind = 0, .bpm = 60, .bpm2 = 120, .signature = {4, 4}}));
    scroll()->setValue(600);
    ASSERT_EQ(scroll()->value(), 600);
    play();
    ASSERT_TRUE(engine->isFollowing());
    EXPECT_EQ(engine->followTick(), 101);  // the lines move from 100 to 101
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_TRUE(scene->playingLineShown);
    // temp.wav is playing: stereo, 16000 Hz.
    fake::AudioPlayer* player = lastPlayer();
    ASSERT_TRUE(player && player->playing);
    EXPECT_EQ(player->source, platform.dirs->dir.filePath(QStringLiteral("temp.wav")));
    QFile wav(player->source);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    EXPECT_EQ(wav.read(4), "RIFF");
    // At 60 bpm a tick lasts 125 ms; the change of tempo at the start moved
    // the reference 10 ms back.
    step(114'000);
    EXPECT_EQ(engine->followTick(), 101);
    step(1'000);
    EXPECT_EQ(engine->followTick(), 102);
}

TEST_F(MidiPlayTest, At120BpmATickLasts62AndAHalfMilliseconds) {
    data().tempoList.append(std::make_shared<MelokuTempo>(
        MelokuTempo{.position = 2, .kind = 0, .bpm = 60, .bpm2 = 120, .signature = {4, 4}}));
    play();
    EXPECT_EQ(engine->followTick(), 1);
    step(62'000);
    EXPECT_EQ(engine->followTick(), 1);
    step(1'000);  // 63 ms: the whole milliseconds reach 62.5
    EXPECT_EQ(engine->followTick(), 2);
    step(62'000);  // 125 ms: tick 2 reached, the tempo there is 60
    EXPECT_EQ(engine->followTick(), 3);
    // From tick 2 on 125 ms a tick, counted from 10 ms before the change.
    step(114'000);
    EXPECT_EQ(engine->followTick(), 3);
    step(1'000);
    EXPECT_EQ(engine->followTick(), 4);
}

TEST_F(MidiPlayTest, ARepeatSendsTheLinesBackToItsStart) {
    data().repeatList.append(std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = 0, .length = 32, .count = 2, .mark = 0}));
    scroll()->setValue(0);
    play();
    QList<qint64> ticks{engine->followTick()};
    while (ticks.size() < 70) {
        step(63'000);
        ticks << engine->followTick();
    }
    QList<qint64> expected;
    for (qint64 t = 1; t <= 32; ++t) expected << t;
    for (qint64 t = 1; t <= 32; ++t) expected << t;
    for (qint64 t = 33; t <= 38; ++t) expected << t;
    EXPECT_EQ(ticks, expected);
}

TEST_F(MidiPlayTest, TheViewScrollsAlongAndBackToARepeatsStart) {
    data().repeatList.append(std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = 0, .length = 400, .count = 2, .mark = 0}));
    play();
    const int visibleTicks = scroll()->pageStep() / 6;
    // Once fewer than 32 ticks remain visible right of the line, the view
    // jumps to the line.
    while (engine->followTick() < visibleTicks - 30) step(63'000);
    EXPECT_EQ(scroll()->value(), (visibleTicks - 31) * 6);
    while (engine->followTick() != 1 || scroll()->value() != 0) {
        step(63'000);
        ASSERT_LE(engine->followTick(), 400);
    }
}

TEST_F(MidiPlayTest, StopEndsAtTheNextTickWithLinesGoneAndTheFlagCleared) {
    play();
    step(63'000);
    data().playing = false;
    EXPECT_EQ(ended, 0);
    step(63'000);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(engine->isFollowing());
    EXPECT_FALSE(data().playing);
    EXPECT_EQ(lastPlayer()->stopCount, 1);
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_FALSE(scene->playingLineShown);
}

TEST_F(MidiPlayTest, AStartAfterTheLastPositionPlaysOneSecondAndEndsAtOnce) {
    scroll()->setValue(scroll()->maximum());
    ASSERT_GT(scroll()->value() / 6, 2000);
    play();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(data().playing);
    fake::AudioPlayer* player = lastPlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->playing) << "the rendered second plays out";
    EXPECT_EQ(QFileInfo(player->source).size(), 44 + 16000 * 4);
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_FALSE(scene->playingLineShown);
}

TEST_F(MidiPlayTest, ScenesRebuiltWhilePlayingGetALineAgain) {
    play();
    step(63'000);
    const QPointer<MelokuViewEdit> old = data().viewEdit;
    page->showNextPart();
    WAIT_FOR(data().viewEdit && data().viewEdit != old && data().viewEdit->isLoaded(), 10000);
    EXPECT_FALSE(data().viewEdit->playingLineShown);
    step(63'000);
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_TRUE(scene->playingLineShown);
    data().playing = false;
    step(63'000);
}

TEST_F(MidiPlayTest, EveryEarlyEndClearsTheFlagAndTheLines) {
    // No sound device: the player fails at once.
    platform.audio->failToPlay = true;
    play();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(data().playing);
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_FALSE(scene->playingLineShown);
    platform.audio->failToPlay = false;

    // No view to follow.
    QPointer<QObject> controller = data().scrollController;
    data().scrollController.clear();
    play();
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(data().playing);
    data().scrollController = controller;

    // The SoundFont not there yet: a new engine has not taken it over.
    MelokuMidiPlay fresh(page->repository());
    data().playing = true;
    fresh.midiPlay([this] { ++ended; });
    EXPECT_EQ(ended, 3);
    EXPECT_FALSE(data().playing);
}

TEST_F(MidiPlayTest, WithoutASoundDevicePlaySaysSoAndThePreviewStaysQuiet) {
    platform.audio->failToPlay = true;
    for (const auto& p : platform.audio->players)
        if (p) p->failToPlay = true;
    // The notices of this test, not the page's.
    RecordingNoticeService seen;
    MelokuMidiPlay* live = engine.get();
    data().midiPlay = std::move(engine);
    // The play button: the notifier toggled, then the view model.
    MelokuBoolNotifier playing;
    MelokuBoolNotifier scoreInfo;
    playing.setValue(true);
    page->viewModel().audioPlay(playing, &scoreInfo);
    // The sound is rendered first; the player refuses it as soon as the
    // render has ended.
    ASSERT_TRUE(waits::until([&] { return !live->isRendering(); }, kLoadTimeoutMs));
    EXPECT_EQ(seen.notices,
              (QList<RecordingNoticeService::Notice>{{QStringLiteral("音声を再生できません"), 2}}));
    // The play state as it was before the press.
    EXPECT_FALSE(playing.value());
    EXPECT_FALSE(data().playing);
    EXPECT_FALSE(live->isFollowing());
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_FALSE(scene->playingLineShown);

    // A note preview fails as quietly as before.
    seen.notices.clear();
    data().ch = 1;
    live->midiBeepEdit(1, 62, 4, 0, 77);
    const auto tried = [&] {
        for (const auto& p : platform.audio->players)
            if (p && p->playCount > 0 && p->source.contains(QStringLiteral("sound_"))) return true;
        return false;
    };
    ASSERT_TRUE(waits::until(tried));
    clock.advance(1'000'000);
    live->poll();
    EXPECT_EQ(live->busyPlayers(), 0);
    EXPECT_TRUE(seen.notices.isEmpty());
    EXPECT_TRUE(
        QDir(platform.dirs->dir.path()).entryList({QStringLiteral("sound_*.wav")}).isEmpty());
}

TEST_F(MidiPlayTest, APreviewSoundsOneSecondAndMarksTheFingering) {
    data().ch = 1;
    ASSERT_EQ(engine->poolSize(), MelokuMidiPlay::kPoolSize);
    engine->midiBeepEdit(1, 62, 4, 0, 77);
    // Handed to a player at once: whatever the edit queued after its preview
    // (the repaint of the notation strip) comes after the sound.
    EXPECT_EQ(engine->busyPlayers(), 1);
    fake::AudioPlayer* player = nullptr;
    for (const auto& p : platform.audio->players)
        if (p && p->playing) player = p.data();
    ASSERT_TRUE(player);
    EXPECT_TRUE(QFileInfo(player->source).fileName().startsWith(QStringLiteral("sound_")));
    QFile wav(player->source);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_EQ(bytes.size(), 44 + 32000);
    EXPECT_EQ(bytes.mid(22, 2), QByteArray("\x01\x00", 2));          // mono
    EXPECT_EQ(bytes.mid(28, 4), QByteArray("\x00\x7D\x00\x00", 4));  // 32000 B/s
    ASSERT_EQ(data().fingerNoteList.size(), 1);
    EXPECT_EQ(data().fingerNoteList[0].value, 4);

    step(999'000);
    EXPECT_EQ(data().fingerNoteList.size(), 1);
    step(1'000);
    EXPECT_TRUE(data().fingerNoteList.isEmpty());
    EXPECT_EQ(engine->busyPlayers(), 0);
    EXPECT_TRUE(QFile::exists(player->source)) << "the sound has not completed";
    player->reportFinished();
    EXPECT_FALSE(QFile::exists(player->source));
}

// A key previewed again sounds as it did the first time, and another key or
// program sounds as itself, whatever was previewed in between.
TEST_F(MidiPlayTest, APreviewAgainSoundsAsTheFirstTimeAndNoOtherKeyDoes) {
    data().ch = 0;
    struct Key {
        qint64 part, note, program;
    };
    const std::vector<Key> keys = {{1, 62, 77}, {1, 64, 77}, {1, 62, 0}, {1, 50, 40}};
    // The sound of the preview just handed to a player.
    const auto lastSound = [&]() -> QByteArray {
        QString newest;
        for (const auto& p : platform.audio->players)
            if (p && p->playing && p->source > newest) newest = p->source;
        QFile wav(newest);
        return wav.open(QIODevice::ReadOnly) ? wav.readAll() : QByteArray();
    };
    std::vector<QByteArray> first;
    for (const Key& k : keys) {
        engine->midiBeepEdit(k.part, k.note, 4, 0, k.program);
        first.push_back(lastSound());
        ASSERT_EQ(first.back().size(), 44 + 32000);
        step(1'000'000);  // every player free again
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(first[i], first[j]) << "keys " << i << " and " << j << " sound alike";
    }
    for (std::size_t round = 0; round < 2; ++round) {
        for (std::size_t i = keys.size(); i-- > 0;) {
            engine->midiBeepEdit(keys[i].part, keys[i].note, 4, 0, keys[i].program);
            EXPECT_EQ(lastSound(), first[i]) << "key " << i << ", round " << round;
            step(1'000'000);
        }
    }
}

TEST_F(MidiPlayTest, ANinthOverlappingPreviewAddsAPlayer) {
    data().ch = 0;
    for (int i = 0; i < 9; ++i) engine->midiBeepEdit(1, 60 + i, i, 0, 77);
    WAIT_FOR(engine->busyPlayers() == 9, 10000);
    EXPECT_EQ(engine->poolSize(), 9);
    EXPECT_TRUE(data().fingerNoteList.isEmpty()) << "not the current part";
    // Nine files, none shared.
    const QStringList files =
        QDir(platform.dirs->dir.path()).entryList({QStringLiteral("sound_*.wav")});
    EXPECT_EQ(files.size(), 9);
    step(1'000'000);
    EXPECT_EQ(engine->busyPlayers(), 0);
    EXPECT_EQ(engine->poolSize(), 9);
}

TEST_F(MidiPlayTest, ThePlayButtonStartsAndStopsPlayback) {
    MyHomePageViewModel& model = page->viewModel();
    // A silent engine in the document stands for the real one here.
    MelokuBoolNotifier button(true);
    MelokuBoolNotifier scoreInfo(true);
    data().selectedPos = 12;
    data().midiPlay = std::make_unique<MelokuMidiPlay>(page->repository());
    auto* real = static_cast<MelokuMidiPlay*>(data().midiPlay.get());
    WAIT_FOR(real->isLoaded(), kLoadTimeoutMs);
    model.audioPlay(button, &scoreInfo);
    WAIT_FOR(!real->isRendering(), kLoadTimeoutMs);
    EXPECT_TRUE(data().playing);
    EXPECT_FALSE(scoreInfo.value());
    EXPECT_FALSE(data().selectedPos.has_value());
    EXPECT_TRUE(button.value());
    // A second press only clears the flag; playback stops at its next tick.
    button.setValue(false);
    model.audioPlay(button, &scoreInfo);
    EXPECT_FALSE(data().playing);
    EXPECT_TRUE(real->isFollowing());
    clock.advance(63'000);
    real->poll();
    EXPECT_FALSE(real->isFollowing());
    EXPECT_FALSE(button.value());

    // Played to its end, the button shows play again.
    button.setValue(true);
    scroll()->setValue(scroll()->maximum());
    model.audioPlay(button, nullptr);
    WAIT_FOR(!real->isRendering(), kLoadTimeoutMs);
    EXPECT_FALSE(button.value());
    EXPECT_FALSE(data().playing);
}

TEST_F(MidiPlayTest, ALongRenderShowsOnThePlayButtonAfterAFewTenthsOfASecond) {
    engine->setRenderSeams(gate.seams());
    data().playing = true;
    engine->midiPlay([this] { ++ended; });
    WAIT_FOR(gate.arrivals() > 0, kLoadTimeoutMs);
    EXPECT_TRUE(engine->isRendering());
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_TRUE(scene->playingLineShown);
    step(299'000);
    EXPECT_FALSE(engine->isPreparingShown());
    EXPECT_FALSE(page->preparingNotifier().value());
    step(1'000);
    EXPECT_TRUE(engine->isPreparingShown());
    EXPECT_TRUE(page->preparingNotifier().value());
    // The rendered sound starts, and the button shows stop again.
    gate.open();
    WAIT_FOR(engine->isFollowing(), kLoadTimeoutMs);
    EXPECT_FALSE(page->preparingNotifier().value());
    EXPECT_TRUE(lastPlayer()->playing);
    EXPECT_EQ(ended, 0);
}

TEST_F(MidiPlayTest, AStopAtAnyMomentOfARendersEndLeavesNoFileBehind) {
    // A start after the last position renders one second, on one worker.
    scroll()->setValue(scroll()->maximum());
    const QDir dir(platform.dirs->dir.path());
    enum Moment { InItsLastBlocks, AtTheEdgeOfFinishing, FinishedNotYetSeen };
    for (const Moment moment : {InItsLastBlocks, AtTheEdgeOfFinishing, FinishedNotYetSeen}) {
        SCOPED_TRACE(moment);
        RenderGate held;
        // Let go however the test ends, or the engine would wait for it.
        const std::shared_ptr<void> letGo(nullptr, [&](void*) { held.open(); });
        MelokuSound::RenderSeams seams;
        if (moment == InItsLastBlocks) seams = held.seams();
        if (moment == AtTheEdgeOfFinishing) seams.beforeReport = held.hook();
        engine->setRenderSeams(seams);
        const qsizetype players = platform.audio->players.size();
        const int endedBefore = ended;
        data().playing = true;
        engine->midiPlay([this] { ++ended; });
        if (moment == FinishedNotYetSeen) {
            // Blocks this thread: the report waits in its queue.
            engine->waitForRenderWorkers(false);
        } else {
            WAIT_FOR(held.arrivals() > 0, kLoadTimeoutMs);
        }
        ASSERT_TRUE(engine->isRendering());
        data().playing = false;
        engine->midiStop();
        EXPECT_FALSE(engine->isRendering());
        EXPECT_EQ(ended, endedBefore + 1);
        held.open();
        engine->waitForRenderWorkers(true);
        ASSERT_TRUE(waits::nextTurn());  // a report that came
        EXPECT_EQ(dir.entryList({QStringLiteral("*.wav")}, QDir::Files), QStringList());
        EXPECT_EQ(platform.audio->players.size(), players) << "no sound was started";
        EXPECT_EQ(ended, endedBefore + 1);
        EXPECT_FALSE(data().playing);
    }
}

TEST_F(MidiPlayTest, StopWhileTheSoundIsRenderedEndsAtOnce) {
    MyHomePageViewModel& model = page->viewModel();
    MelokuBoolNotifier button(true);
    data().midiPlay = std::make_unique<MelokuMidiPlay>(page->repository());
    auto* real = static_cast<MelokuMidiPlay*>(data().midiPlay.get());
    WAIT_FOR(real->isLoaded(), kLoadTimeoutMs);
    real->setRenderSeams(gate.seams());
    const qsizetype players = platform.audio->players.size();
    model.audioPlay(button, nullptr);
    WAIT_FOR(gate.arrivals() > 0, kLoadTimeoutMs);
    clock.advance(300'000);
    ASSERT_TRUE(real->isPreparingShown());

    // The workers are still held inside their first block: the stop does not
    // wait for them.
    button.setValue(false);
    model.audioPlay(button, nullptr);
    EXPECT_FALSE(real->isRendering());
    EXPECT_FALSE(real->isPreparingShown());
    EXPECT_FALSE(page->preparingNotifier().value());
    EXPECT_FALSE(data().playing);
    EXPECT_FALSE(button.value());
    for (MelokuPlayLineScene* scene : scenes()) EXPECT_FALSE(scene->playingLineShown);
    EXPECT_EQ(platform.audio->players.size(), players) << "no sound was started";

    // A new press while the stopped workers are still held renders anew;
    // let go, the stopped workers end without a trace (nor take the new
    // render's file with them) and the new render plays.
    button.setValue(true);
    model.audioPlay(button, nullptr);
    EXPECT_TRUE(real->isRendering());
    gate.open();
    real->waitForRenderWorkers(false);
    WAIT_FOR(!real->isRendering(), kLoadTimeoutMs);
    ASSERT_TRUE(real->isFollowing());
    EXPECT_TRUE(lastPlayer()->playing);
    EXPECT_EQ(lastPlayer()->source, platform.dirs->dir.filePath(QStringLiteral("temp.wav")));
    EXPECT_EQ(QDir(platform.dirs->dir.path()).entryList(QDir::Files), QStringList({"temp.wav"}));
    data().playing = false;
    clock.advance(63'000);
    real->poll();
    EXPECT_FALSE(button.value());
}

}  // namespace
