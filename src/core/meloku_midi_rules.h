#pragma once
// The note rules by instrument: how one note event of a part becomes the
// pending notes, pitch bends and program changes of its track. They run
// inside MelokuMidiCreator::midiSave, once for each note event the part
// track's walk reaches, and register everything through the writer's
// midiBeep, midiPitch and midiInst at the event's unrolled start.

#include <QList>
#include <QtGlobal>
#include <vector>

#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_score.h"

class MelokuMidiCreator;
class MelokuData;

namespace MelokuMidi {

// What the rules read of the part whose track is being written.
struct PartTrack {
    qint64 part = 0;
    MelokuChData ch;
    qint64 kind = -1;     // the kind whose records and rules the part uses
    qint64 program = 0;   // General MIDI program of the part
    bool bendsOn = true;  // the preference that writes slides as bends
    const QList<MelokuTuningPtr>* tunings = nullptr;
    // The part's note events (kinds 0 and 1), ordered by position, in
    // document order at equal position.
    std::vector<const MelokuScore*> events;
};

// What the rules read of part `part` of the document (a part that exists).
PartTrack partTrackOf(const MelokuData& data, qsizetype part);

// Registers what note event `events[eventIndex]` of `track` sounds, at the
// writer's playTick.
void applyNoteRules(MelokuMidiCreator& writer, const PartTrack& track, qsizetype eventIndex);

// The tuning an event of part `part` at `tick` sounds with: the part's latest
// change at or before the tick, else the document's first change, else the
// instrument's default. The MusicXML writer takes the same, so that both
// exports of a document sound the same pitches.
MelokuTuning tuningInForce(const QList<MelokuTuningPtr>& tunings, const MelokuChData& ch,
                           qint64 part, qint64 tick);

}  // namespace MelokuMidi
