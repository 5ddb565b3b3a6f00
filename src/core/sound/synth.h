#pragma once
// One FluidSynth synthesizer with the program's settings: 16000 Hz, 64
// voices, reverb and chorus on, its file player driven by the samples written
// (not the wall clock), so the same file always gives the same samples, as
// fast as the machine can compute them.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_player_t;
struct _fluid_synth_t;

namespace MelokuSound {

constexpr int sampleRate = 16000;
constexpr int blockFrames = 64;  // frames FluidSynth renders per step
constexpr int polyphony = 64;
// Room for every key of a program at once: the synthesizer that counts the
// voices of each note (noteVoices).
constexpr int countingVoices = 128 * 8;
// Debian's General MIDI SoundFont (package fluid-soundfont-gm).
inline const QString soundFontPath = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

// The most voices one note of each program starts (stereo samples and layers
// take more than one), for the melodic programs of bank 0 and the drum kits.
// Without a look at the SoundFont: four for every program.
struct NoteVoices {
    NoteVoices() {
        melodic.fill(4);
        percussion.fill(4);
    }
    std::array<int, 128> melodic;
    std::array<int, 128> percussion;
};

class Synth {
  public:
    // Null, with a console line, when the SoundFont cannot be loaded.
    // `voices`: the most it can sound (also its limit until a file sets one).
    static std::unique_ptr<Synth> load(const QString& soundFont, int voices = polyphony);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Plays `smf` once from a reset synthesizer: `frames` stereo frames,
    // interleaved left and right; empty when FluidSynth refuses the file.
    std::vector<float> renderSmf(const QByteArray& smf, qint64 frames);
    // The same in steps: startSmf resets and starts the file with at most
    // `voices` voices (false, with a console line, when refused), write
    // renders the next `frames` frames into `out`, endSmf drops the file and
    // resets again.
    bool startSmf(const QByteArray& smf, int voices = polyphony);
    void write(float* out, int frames);
    void endSmf();
    // One note of `program` on `channel` for `frames` frames from a reset
    // synthesizer (the note-off after the last frame).
    std::vector<float> renderNote(int channel, int program, int note, qint64 frames);
    // Counts the voices every key of every program starts at a few
    // velocities. Wants a synthesizer loaded with countingVoices, and
    // leaves a trace in it: a render wants a fresh one afterwards.
    NoteVoices noteVoices();

  private:
    Synth() = default;
    void reset();

    ::_fluid_hashtable_t* settings_ = nullptr;  // fluid_settings_t
    ::_fluid_synth_t* synth_ = nullptr;
    ::_fluid_player_t* player_ = nullptr;  // the file being played, between start and end
};

}  // namespace MelokuSound
