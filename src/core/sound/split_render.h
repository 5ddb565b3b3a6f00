#pragma once
// Sound for playback and note preview: a FluidSynth synthesizer with the
// program's settings that renders a Standard MIDI File or one note offline,
// and the 16-bit PCM and WAV files made from what it renders.
//
// The synthesizer is driven by its own sample clock (FluidSynth's file player
// runs on the samples written, not on the wall clock), so the same file
// always gives the same samples, as fast as the machine can compute them.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_player_t;
struct _fluid_synth_t;

namespace MelokuSound {

constexpr int sampleRate = 16000;
constexpr int blockFrames = 64;  // frames rendered per call
constexpr int polyphony = 64;
// Debian's General MIDI SoundFont (package fluid-soundfont-gm).
inline const QString soundFontPath = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

// The most voices one note of each program starts (stereo samples and
// layers take more than one), for the melodic programs of bank 0 and the drum
// kits. Without a look at the SoundFont: four for every program.
struct NoteVoices {
    NoteVoices() {
        melodic.fill(4);
        percussion.fill(4);
    }
    std::array<int, 128> melodic;
    std::array<int, 128> percussion;
};

// One synthesizer with the SoundFont loaded: 16000 Hz, 64 voices, reverb and
// chorus on. Loading takes a while; the engine does it once, off the user
// interface thread, and reuses the synthesizer (every render starts from a
// reset one).
class Synth {
  public:
    // Null, with a console line, when the SoundFont cannot be loaded.
    // `voices`: how many it can sound at most (also its limit until a file
    // sets one).
    static std::unique_ptr<Synth> load(const QString& soundFont, int voices = polyphony);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Plays `smf` once from a reset synthesizer and returns `frames` stereo
    // frames, interleaved left and right. Empty when FluidSynth refuses the
    // file.
    std::vector<float> renderSmf(const QByteArray& smf, qint64 frames);
    // The same in steps: startSmf resets the synthesizer and starts the file
    // with at most `voices` voices (false, with a console line, when
    // FluidSynth refuses it), write renders the next `frames` frames
    // interleaved into `out`, endSmf drops the file and resets
    // the synthesizer again.
    bool startSmf(const QByteArray& smf, int voices = polyphony);
    void write(float* out, int frames);
    void endSmf();
    // One note of `program` on `channel` for `frames` frames (the note-off
    // comes after the last frame), from a reset synthesizer; left and right
    // interleaved.
    std::vector<float> renderNote(int channel, int program, int note, qint64 frames);
    // Plays every key of every program at a few velocities and counts the
    // voices each note starts; wants a synthesizer loaded with room for 1024
    // voices, and leaves a trace of those notes in it (a render wants a fresh
    // one afterwards).
    NoteVoices noteVoices();

  private:
    Synth() = default;
    void reset();

    ::_fluid_hashtable_t* settings_ = nullptr;  // fluid_settings_t
    ::_fluid_synth_t* synth_ = nullptr;
    ::_fluid_player_t* player_ = nullptr;  // the file being played, between start and end
};

// Splits a Standard MIDI File so that several synthesizers can render it side
// by side: the tracks that play notes are shared out among at most `pieces`
// files so that each file's notes cost about as much to render as the
// others' (a note costs the voices it starts for as long as it sounds, its
// release included), and every file also holds every track without notes
// (the tempo map and any channel set-up), in the original track order.
// Tracks that share a MIDI channel stay together. A group of tracks that no
// file has room for whole is dealt out note by note over several files, each
// with all of the group's other events (program, controllers, pitch bend), so
// every file's notes sound on the same channel state; a note's on and off
// stay together, and so do notes of one key that sound at once. Percussion
// and a channel whose notes act on each other (sustain, portamento, legato,
// mono mode) are never dealt out: they go first, and a file that one of them
// fills gets fewer other notes. Played together, the files sound as the
// whole file does. A file whose chunks cannot be read, or whose notes cannot
// be parted, comes back whole as the only piece. `voices` tells how many
// voices a note of each program starts: a channel counts the most of any
// program it plays.
struct SmfPiece {
    QByteArray file;
    qint64 notes = 0;        // the notes it starts
    double cost = 0;         // what its notes cost to render, in voice-seconds
    qint64 chords = 0;       // at most this many of them start at one moment
    qint64 chordVoices = 0;  // at most this many voices start at one moment
};
std::vector<SmfPiece> splitSmf(const QByteArray& smf, int pieces,
                               const NoteVoices& voices = NoteVoices());
// The voices the synthesizer of `piece` may sound when pieces of a file
// whose notes cost `cost` in all are rendered by `pieces` synthesizers: its
// share of the 64 by its notes' cost, but room for the voices of its largest
// chord. That is enough: a note that finds every voice busy takes over one
// started before its own block.
qint64 pieceVoices(const SmfPiece& piece, double cost, std::size_t pieces);

// How a render side by side went, per worker: the notes, their estimated
// cost and the voices of its piece, the processor time its thread spent on
// it (the synthesizer's work, the sum and the samples written) and the time
// it waited for slower workers; and the time from the start until the last
// worker was done. For the benchmark.
struct RenderTiming {
    std::vector<qint64> notes;
    std::vector<double> cost;
    std::vector<qint64> voices;
    std::vector<double> cpuMs;
    std::vector<double> waitedMs;
    double wallMs = 0;
};

// One playback render spread over worker threads, each with a synthesizer of
// its own playing one piece of the file (splitSmf); their outputs are
// added sample by sample. Reverb and chorus are linear, so the sum is what one
// synthesizer gives as long as no synthesizer runs out of voices. The 64
// voices are shared out among the workers in proportion to their notes'
// cost, so a render sounds about as many voices at once as one synthesizer
// would: on a full score one synthesizer is at its limit nearly all the time
// (it ends the quietest voices early), and rendering every voice each part
// would want costs several times the work. A worker always keeps enough voices for the
// most voices the notes of its parts start at one moment (pieceVoices, by
// the voices each note of the SoundFont's programs starts, counted once by
// the pool before its first synthesizer), so no chord loses a note. The sum
// is kept in fixed point, so it does not depend on the order in which the
// workers finish their parts of it: the same file and number of workers
// always give the same samples. The first worker splits the file before the
// others start, so a render started in the first second after the program
// starts waits there for that count, and `start` returns at once.
//
// The synthesizers come from a pool kept for the whole run, loaded one after
// the other on a thread of its own (a worker waits for one when none is
// ready; FluidSynth's sample cache shares the samples of the SoundFont
// between them, so each costs only its presets, about 11 MB). After
// rendering, a worker gives its synthesizer back to be replaced by a fresh
// one for the next render. Workers render in blocks and look at a cancel flag
// between blocks; a worker ahead of the others waits rather than piling up
// unfinished sums.
class SplitRender {
  public:
    // Starts rendering `frames` stereo frames of `smf` on at most `workers`
    // threads (fewer when the file has fewer notes) into the stereo 16000 Hz
    // WAV file `wavPath` (16-bit samples as pcm16Sample makes them), and
    // returns at once. The samples go to the file as soon as every worker
    // has rendered them, so the whole sound is never held in memory; a
    // render that is cancelled or fails removes the file.
    // How many workers render is known once the first has split the file.
    // `done(ok)` is called once, on a worker thread, when the last worker has
    // finished rendering; ok is false when the render was cancelled or failed. `betweenBlocks`
    // (may be empty) runs on every worker before each block: a seam for tests.
    static std::shared_ptr<SplitRender> start(const QByteArray& smf, qint64 frames, int workers,
                                              const QString& wavPath,
                                              std::function<void(bool ok)> done,
                                              std::function<void()> betweenBlocks = {});
    ~SplitRender();
    SplitRender(const SplitRender&) = delete;
    SplitRender& operator=(const SplitRender&) = delete;

    // Asks every worker to stop after its current block and returns at once;
    // `done` is never called once this has returned.
    void cancel();
    // Blocks until no worker renders any more (done or cancelled).
    void waitRendered();
    // Blocks until every worker has ended (its synthesizer given back) and
    // `done` has returned.
    void wait();
    bool isFinished() const;
    // The workers rendering; 0 until the file has been split.
    int workers() const;
    RenderTiming timing() const;
    // The render failed because the file could not be written.
    bool writeFailed() const;

    struct State;

  private:
    explicit SplitRender(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// Loads, on a thread of the pool's own, synthesizers for renders until
// `count` of them exist, so that a render finds them ready; returns at once.
void prepareRenderSynths(int count);
// Blocks until the synthesizers asked for are loaded (for the benchmark).
void waitRenderSynthsLoaded();
// While held, renders wait as if the pool had not yet counted the voices of
// each note: a seam for tests.
void holdVoiceCount(bool held);

// Worker threads a playback render uses by default: one per core.
int defaultRenderWorkers();

// The length of a Standard MIDI File in seconds: its last event through the
// tempo map (tempo changes of any track; 120 bpm until the first). 0 for a
// file that cannot be read.
double smfLengthSeconds(const QByteArray& smf);
// Frames playback renders for a file: whole seconds of its length plus one.
qint64 renderFrames(const QByteArray& smf);

// One sample as 16 bits: clamped to -1..1, times 32767, rounded.
qint16 pcm16Sample(double sample);
// Interleaved float samples as 16-bit little-endian PCM (pcm16Sample).
QByteArray pcm16FromFloat(const std::vector<float>& samples);
// A stereo 16000 Hz WAV file around 16-bit PCM.
QByteArray pcm16ToWav(const QByteArray& pcm);

// The one-second mono preview: left plus right times 16384, clamped to 16
// bits (loud peaks stay peaks instead of wrapping).
QByteArray previewPcm(const std::vector<float>& stereo);
// Doubles every 16-bit little-endian sample in place, limited to
// -32768..32767; returns the same bytes.
QByteArray& boostPcmVolume(QByteArray& pcm);
// The 44-byte header of a mono 16000 Hz WAV file of `size` data bytes.
QByteArray createWavHeader(qint64 size);

}  // namespace MelokuSound
