#pragma once
// MelokuMidiPlay: the playback and note-preview engine.
//
// Playback writes the song from the left edge of the followed view as a
// Standard MIDI File, renders it on worker threads (MelokuSound::SplitRender;
// the user interface stays free, and a render longer than 0.3 s shows on the
// play button) into a file of its own, which becomes "temp.wav" and plays;
// meanwhile the play lines follow at the tempo in force, scroll the view and
// go back at repeats. A stop ends at once; a render that does not sound
// leaves no file. A preview renders one second of one note on the user
// interface thread and plays it on a player of a pool. Timing reads the
// injectable clock (MelokuClock) every 20 ms. Until the SoundFont is loaded
// (once per run, in the background) playing and previews end at once.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/meloku_midi_creator.h"
#include "core/sound/split_render.h"
#include "core/sound/synth.h"
#include "model/services/meloku_midi_play_interface.h"
#include "view/common/meloku_timer.h"

class MelokuRepository;
class MelokuPlayLineScene;
namespace platform {
class AudioPlayer;
}

class MelokuMidiPlay : public QObject, public MelokuMidiPlayInterface {
    Q_OBJECT
  public:
    static constexpr int kPoolSize = 8;
    static constexpr int kStepMs = 20;
    static constexpr qint64 kPreviewMicros = 1'000'000;
    // A render that takes longer than this shows on the play button.
    static constexpr int kPreparingShownMs = 300;

    explicit MelokuMidiPlay(MelokuRepository& repository);
    ~MelokuMidiPlay() override;

    void midiPlay(std::function<void()> finished) override;
    void midiBeepEdit(qint64 part, qint64 note, qint64 value, qint64 second,
                      qint64 program) override;
    void midiStop() override;

    // Worker threads of a render (default: one per core); the benchmark
    // compares counts. Their synthesizers are loaded in the background.
    void setRenderWorkers(int workers);
    // Seams run on the render workers, for tests that hold a render back.
    void setRenderSeams(MelokuSound::RenderSeams seams) { renderSeams_ = std::move(seams); }
    // Waits until no render of this engine renders any more (the report of
    // the current one is then queued for this thread), or, with `ended`,
    // until the workers of earlier renders have also ended and fresh
    // synthesizers are ready; for tests and the benchmark.
    void waitForRenderWorkers(bool ended);

    // How the last render that ended went; for the benchmark.
    const MelokuSound::RenderTiming& lastRenderTiming() const { return lastRenderTiming_; }

    // ---- state, for the tests
    bool isLoaded() const { return synth_ != nullptr; }
    // Loaded, and the render workers' synthesizers are ready: a play waits
    // for nothing but its own render.
    bool isReadyToRender() const;
    bool isFollowing() const { return follow_.has_value(); }
    // The sound is being rendered (playback has not started to sound yet).
    bool isRendering() const { return render_ != nullptr; }
    // The play button shows that playback is preparing.
    bool isPreparingShown() const { return preparingShown_; }
    // The tick the play lines move towards while following.
    qint64 followTick() const { return follow_ ? follow_->a : -1; }
    qsizetype poolSize() const { return qsizetype(pool_.size()); }
    qsizetype busyPlayers() const;
    platform::AudioPlayer* playbackPlayer() const { return player_.get(); }
    // Runs what the 20 ms timer runs (the follow loop's step and the
    // preview's timed end), for tests that step the clock.
    void poll();

  private:
    // Runs the renders' reports (serial, ok) that the workers left under the
    // lock; queued by them with no data of its own, so every report crosses
    // threads under a lock.
    Q_INVOKABLE void takeReports();

    struct Follow {
        qint64 a = 0;          // tick the lines have reached or move to
        qint64 t = 120;        // tempo of the previous step
        qint64 p = 120;        // tempo of this step
        qint64 b = 0;          // tick of the timing reference
        qint64 refMicros = 0;  // time of the timing reference
        qint64 lastPos = 0;
        qint64 steps = 0;
        bool waiting = false;
        MelokuMidi::RepeatWalk repeats;
        QList<MidiTempoEntry> tempos;
    };
    struct PoolEntry {
        std::unique_ptr<platform::AudioPlayer> player;
        bool busy = false;
    };
    struct Wait {
        qint64 untilMicros = 0;
        std::function<void()> then;
    };

    void init();
    void onLoaded();
    void onRendered(quint64 serial, bool ok);
    void startSound(MelokuSound::SplitRender& render);
    // The file the render of `serial` writes before it becomes temp.wav.
    QString renderingPath(quint64 serial) const;
    void stopRender();
    // Moves the render to those whose workers are ending.
    void retireRender();
    void setPreparingShown(bool shown);
    void followSteps();
    void endPlayback();
    void giveUp(const char* why);
    void scrollTo(qint64 tick);
    qint64 tempoAt(const Follow& f) const;
    QList<MelokuPlayLineScene*> scenes() const;
    void beep(qint64 part, qint64 note, qint64 value, qint64 second, qint64 program);
    void after(qint64 micros, std::function<void()> then);
    QString previewPath();

    MelokuRepository& repository_;
    std::shared_ptr<MelokuSound::Synth> synth_;
    // The latest previews' sounds as files hold them, by channel, program
    // and key: a note rendered from a reset synthesizer sounds the same each
    // time, and rendering it costs more than the rest of a click.
    struct Preview {
        int channel, program, note;
        QByteArray file;
    };
    std::vector<Preview> previews_;
    const MelokuSound::Synth* previewsOf_ = nullptr;
    std::vector<PoolEntry> pool_;
    std::unique_ptr<platform::AudioPlayer> player_;
    std::optional<Follow> follow_;
    // The playback being prepared (while render_ runs) or followed.
    std::function<void()> finished_;
    std::mutex reportsMutex_;
    std::vector<std::pair<quint64, bool>> reports_;
    qint64 startTick_ = 0;
    std::shared_ptr<MelokuSound::SplitRender> render_;
    quint64 renderSerial_ = 0;
    // Earlier renders whose workers may still be finishing a block or
    // loading a fresh synthesizer.
    std::vector<std::shared_ptr<MelokuSound::SplitRender>> ending_;
    int renderWorkers_;
    MelokuSound::RenderSeams renderSeams_;
    MelokuSound::RenderTiming lastRenderTiming_;
    MelokuTimer preparingTimer_;
    bool preparingShown_ = false;
    std::vector<Wait> waits_;
    QTimer poll_;
    qint64 lastPreviewStamp_ = 0;
};

// Installs the engine for every document holder created from now on, and
// the play button's command.
void registerMelokuMidiPlay();
