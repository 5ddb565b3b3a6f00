#pragma once
// MelokuMidiCreator: the open document as a Standard MIDI File (format 1,
// 96 ticks per quarter note). One conductor track holds the time signatures
// and tempos, then one track per part holds its program, its pitch-bend
// set-up and its notes. Writing starts at a given document tick and runs to
// the last position with every repeat unrolled, so a passage played n times
// is written n times in a row. Export writes the whole song from tick 0;
// playback writes from the tick at the left edge of the followed view.
//
// The writer only reads the document. It has no failure path: whatever the
// document holds (markers the editor cannot make, more parts than a file can
// carry, repeat counts in the billions) it returns a well-formed file.
// Markers the document reader would refuse are skipped, at most 15 part
// tracks are written, and the unrolled walk stops after kMaxUnrolledTicks
// document ticks, which keeps every delta time inside four bytes.
//
// Which notes, bends and program changes an event makes is decided by the
// note rules of each instrument (meloku_midi_rules.cpp).

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_score.h"

class MelokuData;
class MelokuRepository;

// One pending channel message of the part track being built.
struct MidiEvent {
    qint64 tick = 0;  // MIDI tick from the start of the file
    int status = 0;   // status byte with the channel
    int data1 = 0;
    int data2 = 0;   // 0 for a program change
    int length = 0;  // bytes written: 3, or 2 for a program change

    bool operator==(const MidiEvent&) const = default;
};

// A change of the bend in force on the part track being built.
struct MidiNowPitch {
    qint64 tick = 0;   // MIDI tick
    qint64 pitch = 0;  // bend amount from that tick on (341 per semitone)
};

// One entry of the tempo list with the folk-song tempos spelt out.
struct MidiTempoEntry {
    qint64 position = 0;  // document tick
    qint64 bpm = 0;

    bool operator==(const MidiTempoEntry&) const = default;
};

namespace MelokuMidi {

// MIDI ticks per document tick (a quarter note is 8 document ticks).
constexpr qint64 ticksPerDocTick = 12;
// A bend amount counts 341 units per semitone (bend range 24 semitones).
constexpr qint64 bendPerSemitone = 341;
// The unrolled walk stops after this many document ticks; 12 times it stays
// far below the largest four-byte delta time.
constexpr qint64 maxUnrolledTicks = qint64(1) << 20;
// The largest delta time four bytes can carry; no event lies later.
constexpr qint64 maxMidiTick = 0x0FFFFFFF;
// Parts a file carries: channels 0 to 15 without the percussion channel 9.
constexpr qsizetype maxPartTracks = 15;

// MIDI channel of part `part` (0 to 8, then 10 to 15); -1 past the 15th.
int midiChList(qint64 part);

// A delta time as a variable-length quantity (values are limited to
// maxMidiTick).
QByteArray variableLength(qint64 value);

// The tempo list with every folk-song tempo spelt out bar by bar, ordered by
// position; entries after `untilTick` are left out. Playback and the writer
// share it, so the play line and the sound agree. Tempos without a positive
// bpm and folk-song tempos the reader would refuse are skipped.
QList<MidiTempoEntry> expandedTempoList(const MelokuData& data, qint64 lastPos, qint64 untilTick);

// Start ticks of the valid time signatures, ordered by tick, with their
// numerator and denominator.
struct BeatTick {
    qint64 tick = 0;
    qint64 numerator = 4;
    qint64 denominator = 4;
};
QList<BeatTick> beatTicks(const MelokuData& data);

// The repeat rule of the unrolled walk: one armed repeat at a time. At the
// end of the armed repeat the walk goes back to its start until the passage
// has been played its count of times; a repeat that starts inside the armed
// passage replaces it. Used by the writer and by the playback follow loop.
class RepeatWalk {
  public:
    explicit RepeatWalk(const MelokuData& data);

    // At the start of a step at tick t: the tick to go back to when the
    // armed repeat ends at t and has passes left (one more pass counted), or
    // nothing (and a finished repeat is disarmed).
    std::optional<qint64> jumpAt(qint64 t);
    // Arms the first repeat that starts at or after t when it starts at t,
    // unless t is the start of the armed repeat. True when it armed one.
    bool armAt(qint64 t);

  private:
    struct Repeat {
        qint64 start = 0;
        qint64 end = 0;
        qint64 count = 0;
    };
    std::vector<Repeat> repeats_;  // by start, list order kept at equal start
    std::optional<Repeat> armed_;
    qint64 pass_ = 0;
};

}  // namespace MelokuMidi

class MelokuMidiCreator {
  public:
    explicit MelokuMidiCreator(const MelokuRepository& repository);

    // The whole file from document tick `startTick` (0 for export).
    QByteArray midiSave(qint64 startTick);

    // ---- event machinery of the part track being built (public so that the
    // note rules and the tests reach it)

    static int midiChList(qint64 part) { return MelokuMidi::midiChList(part); }
    // Inserts `event` after every pending event at the same or an earlier
    // tick.
    void midiEventAddRegister(const MidiEvent& event);
    // Appends every pending event to the track bytes.
    void midiEventAddExecute();
    void midiStart(qint64 tick, qint64 part, qint64 note);
    // A note-off. `noteStart` is the tick its note began: when that lies
    // before `tick`, the off goes before a note-on of the same key at the
    // same tick, so that a re-strike of the key right at the end of a note is
    // not silenced by that note's end.
    void midiStop(qint64 tick, qint64 part, qint64 note, std::optional<qint64> noteStart = {});
    void midiInst(qint64 tick, qint64 part, qint64 program);
    void midiPitch(qint64 tick, qint64 part, qint64 bend, qint64 offset);
    void midiNowPitchAdd(qint64 tick, qint64 bend);
    qint64 getMidiNowPitch(qint64 tick) const;
    // Where a note starts and how long it lasts exactly, in MIDI ticks from
    // its event's start: startNum / den and durationNum / den, of which the
    // written offset and duration are the whole ticks.
    struct ExactSpan {
        __int128 startNum = 0;
        __int128 durationNum = 0;
        qint64 den = 1;
    };
    // One note from tick + offset for `duration`, first taking back any bend
    // in force there. A note number outside 0..127 writes nothing. A key
    // is never struck while it still sounds in the track: a note that
    // sounds where this one starts ends there first (a reader would not
    // know which strike a later note-off ends), this one ends where a later
    // strike of its key written before begins (at the same tick too: the
    // first strike then ends as the second begins).
    void midiBeep(qint64 tick, qint64 part, qint64 note, qint64 offset, qint64 duration,
                  std::optional<ExactSpan> exact = std::nullopt);

    // A note as the rules gave it, for writers that place notes where this
    // file sounds them (the MusicXML writer).
    struct Beep {
        qint64 note = 0;
        qint64 tick = 0;  // MIDI tick of its event's start
        ExactSpan span;
    };
    // When set, every note written is also noted here.
    QList<Beep>* beepLog = nullptr;

    const QList<MidiEvent>& pendingEvents() const { return eventList; }

    // ---- walk state read by the note rules
    qint64 playTick = 0;   // unrolled tick of the part-track walk
    qint64 scoreTick = 0;  // document tick of the walk
    std::array<bool, 16> programSwitched{};

  private:
    void writeHeader(qsizetype trackCount);
    void writeConductorTrack(qint64 startTick, qint64 lastPos);
    void writePartTrack(qsizetype part, qint64 startTick, qint64 lastPos);
    // Forgets what the last track wrote and where its clocks stood.
    void startTrack();
    void closeTrack();
    void writeMeta(qint64 unrolledTick, qint64& lastMetaTick, const QByteArray& meta);

    const MelokuRepository& repository;
    QByteArray fileData;
    QByteArray trackData;
    QList<MidiEvent> eventList;
    QList<MidiNowPitch> nowPitchList;
    qint64 writtenTick = 0;
    // The notes of the part track being built, by key: from the tick of the
    // note-on to the tick of its note-off, none overlapping another.
    std::array<std::map<qint64, qint64>, 128> soundingByKey;
    // Moves the note-off of `key` at tick `from` to tick `to`, in front of a
    // strike of the key there.
    void moveNoteOff(qint64 part, qint64 key, qint64 noteStart, qint64 from, qint64 to);
};
