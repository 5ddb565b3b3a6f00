#pragma once
// What the rest of the program needs of the playback and note-preview
// engine. The engine itself lives with the MIDI code (it needs a
// synthesizer and an audio player); the model only holds one in
// MelokuData::midiPlay and creates it through the installed factory.
//
// Construction must return at once and never fail: a real engine starts
// loading its SoundFont without waiting for it.

#include <QtGlobal>
#include <functional>
#include <memory>

class MelokuRepository;

class MelokuMidiPlayInterface {
  public:
    virtual ~MelokuMidiPlayInterface() = default;

    // Plays the song from the tick at the left edge of the registered scroll
    // view while MelokuData::playing stays true; returns at once and calls
    // `finished` (if set) once playback has ended.
    virtual void midiPlay(std::function<void()> finished) = 0;

    // Called when the play button has cleared MelokuData::playing: a
    // playback still preparing its sound ends at once (one that sounds ends
    // at its next step, when it sees the flag).
    virtual void midiStop() {}

    // Note preview while editing: sounds MIDI note `note` with General MIDI
    // `program` for one second on the channel of `part`; while it sounds, and
    // only when `part` is the current part, the fingering chart marks `value`
    // and `second`. Returns at once.
    virtual void midiBeepEdit(qint64 part, qint64 note, qint64 value, qint64 second,
                              qint64 program) = 0;
};

// An engine that makes no sound: playback ends at once, previews are only
// counted. Used where no synthesizer is installed (model and core tests).
class MelokuMidiPlaySilent : public MelokuMidiPlayInterface {
  public:
    void midiPlay(std::function<void()> finished) override;
    void midiBeepEdit(qint64 part, qint64 note, qint64 value, qint64 second,
                      qint64 program) override;

    int playCount = 0;
    int beepCount = 0;
};

using MelokuMidiPlayFactory =
    std::function<std::unique_ptr<MelokuMidiPlayInterface>(MelokuRepository& repository)>;

// Installs the factory that builds the real engine (the application does
// this before it creates the repository); an empty factory restores the
// silent engine.
void setMelokuMidiPlayFactory(MelokuMidiPlayFactory factory);

// Builds the engine for `repository` with the installed factory, or a
// MelokuMidiPlaySilent when none is installed or the factory gives none.
std::unique_ptr<MelokuMidiPlayInterface> createMelokuMidiPlay(MelokuRepository& repository);
