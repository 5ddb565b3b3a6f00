#pragma once
// MelokuMidiPlay: the playback and note-preview engine.
//
// Playback writes the song as a Standard MIDI File from the tick at the left
// edge of the followed scroll view, renders all of it offline with SoundFont
// synthesizers on worker threads (the parts side by side, one thread per
// core; the user interface stays free meanwhile, and when the render takes
// longer than 0.3 s the play button shows that it is preparing), writes
// "temp.wav" to the program's private temporary directory and plays it;
// meanwhile it moves the play lines one tick at a time at the tempo in
// force, scrolls the view along and goes back at repeats, until the last
// position is passed or the playing flag is cleared. A preview renders one
// second of one note into "sound_<µs>.wav" and plays it on a player of a
// pool, so that several previews overlap; the fingering chart marks the note
// for that second.
//
// Timing reads the injectable clock (MelokuClock) every 20 ms, so tests step
// it instead of waiting. Stopping while the sound is still being rendered
// ends the playback at once; the workers drop their work after the block
// they are on. The SoundFont is loaded once per run in the background and
// shared by every engine; until it is there, playing and previews end at
// once with a console line. Every way out of a playback clears the playing
// flag and the play lines; every preview gives its pool player back.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/meloku_midi_creator.h"
#include "core/sound/split_render.h"
#include "core/sound/synth.h"
#include "model/meloku_midi_play_interface.h"
#include "view/meloku_timer.h"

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
    // Runs on every render worker before each block it renders; for tests
    // that hold a render back.
    void setRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }
    // Waits until the workers of earlier renders no longer render (or, with
    // `ended`, have also ended and fresh synthesizers are ready for the next
    // render); for the benchmark.
    void waitForRenderWorkers(bool ended);

    // How the last render that ended went; for the benchmark.
    const MelokuSound::RenderTiming& lastRenderTiming() const { return lastRenderTiming_; }

    // ---- state, for the tests
    bool isLoaded() const { return synth_ != nullptr; }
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
    void startSound();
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
    std::vector<PoolEntry> pool_;
    std::unique_ptr<platform::AudioPlayer> player_;
    std::optional<Follow> follow_;
    // The playback being prepared (while render_ runs) or followed.
    std::function<void()> finished_;
    qint64 startTick_ = 0;
    std::shared_ptr<MelokuSound::SplitRender> render_;
    quint64 renderSerial_ = 0;
    // Earlier renders whose workers may still be finishing a block or
    // loading a fresh synthesizer.
    std::vector<std::shared_ptr<MelokuSound::SplitRender>> ending_;
    int renderWorkers_;
    std::function<void()> renderHook_;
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
