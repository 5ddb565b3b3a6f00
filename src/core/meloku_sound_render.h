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
#include <memory>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace MelokuSound {

constexpr int sampleRate = 16000;
constexpr int blockFrames = 64;  // frames rendered per call
constexpr int polyphony = 64;
// Debian's General MIDI SoundFont (package fluid-soundfont-gm).
inline const QString soundFontPath = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

// One synthesizer with the SoundFont loaded: 16000 Hz, 64 voices, reverb and
// chorus on. Loading takes a while; the engine does it once, off the user
// interface thread, and reuses the synthesizer (every render starts from a
// reset one).
class Synth {
  public:
    // Null, with a console line, when the SoundFont cannot be loaded.
    static std::unique_ptr<Synth> load(const QString& soundFont);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Plays `smf` once from a reset synthesizer and returns `frames` stereo
    // frames, interleaved left and right. Empty when FluidSynth refuses the
    // file.
    std::vector<float> renderSmf(const QByteArray& smf, qint64 frames);
    // One note of `program` on `channel` for `frames` frames (the note-off
    // comes after the last frame), from a reset synthesizer; left and right
    // interleaved.
    std::vector<float> renderNote(int channel, int program, int note, qint64 frames);

  private:
    Synth() = default;
    void reset();

    ::_fluid_hashtable_t* settings_ = nullptr;  // fluid_settings_t
    ::_fluid_synth_t* synth_ = nullptr;
};

// The length of a Standard MIDI File in seconds: its last event through the
// tempo map (tempo changes of any track; 120 bpm until the first). 0 for a
// file that cannot be read.
double smfLengthSeconds(const QByteArray& smf);
// Frames playback renders for a file: whole seconds of its length plus one.
qint64 renderFrames(const QByteArray& smf);

// Interleaved float samples as 16-bit little-endian PCM: each clamped to
// -1..1, times 32767, rounded.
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
