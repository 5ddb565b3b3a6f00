#pragma once
// Pitch of a note record, its MIDI note number, the value that writes a
// pitch, the General MIDI program of a part, and which tuning change is in
// force for a part.
//
// A pitch is a whole number of semitones counted from the instrument's own
// octave base; the MIDI note number adds that base. Nothing here fails: a
// value that has no pitch (a rest, a koto technique code, an index outside a
// table) gives 0, and sums beyond the 64-bit range saturate.

#include <QList>
#include <optional>

#include "model/def/def_instrument.h"
#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_score.h"

namespace Def {

// The pitch of one note record. value, second and third are the record's
// attributes chosen by the instrument (see noteArgsOf); inst and subInst come
// from the part, tuning, key and customList from the tuning change in force.
qint64 noteCalcEdit(qint64 value, qint64 second, qint64 third, qint64 inst, qint64 subInst,
                    qint64 tuning, qint64 key, const QList<qint64>& customList);

// The MIDI note number: noteCalcEdit plus the octave base of the kind (of the
// playback instrument for a lyrics-pitch part). A narimono note sounds by its
// drum line (second): 84 for line 1, 60 for line 3 and up, 72 otherwise.
qint64 noteCalcMidi(qint64 value, qint64 second, qint64 third, qint64 inst, qint64 subInst,
                    qint64 playInst, qint64 tuning, qint64 key, const QList<qint64>& customList);

// The value that writes pitch p, for the kinds whose value is a straight
// position (shakuhachi, shinobue, shamisen, taishou-goto, sanshin, taiko,
// Western staff); stringNo is the string wanted on shamisen and sanshin. Other
// kinds give 0. The result is not checked against the instrument's range.
qint64 scaleToNote(qint64 pitch, qint64 stringNo, qint64 inst, qint64 subInst, qint64 tuning,
                   qint64 key);

// The General MIDI program (from 0) that sounds a part.
qint64 midiToneNum(qint64 inst, qint64 playInst);

// notationKind (the kind whose notation a part is written in) lives with the
// instrument traits in model/def_instrument.h.

// The three attributes of a note record that the pitch functions take.
struct NoteArgs {
    qint64 value = 0;
    qint64 second = 0;
    qint64 third = 0;
    bool operator==(const NoteArgs&) const = default;
};

// The attributes of piece `piece` of a note event, read from the list of the
// part's kind (a lyrics-pitch part: of its sub-kind). Nothing when the event
// holds no such piece or the kind has no note records. For a shou chord the
// third attribute is the tone index, which the caller chooses: it is 0 here.
std::optional<NoteArgs> noteArgsOf(const MelokuScore& event, qsizetype piece, qint64 inst,
                                   qint64 subInst);

// Tuning changes of one part in a document's tuning list (ordered by
// position). Each answers nothing when the part has no matching change; the
// caller chooses its own fallback.
//   firstTuningOf: the part's first change in list order.
//   lastTuningOf:  the part's last change in list order.
//   tuningAt:      the part's last change in list order at or before tick.
MelokuTuningPtr firstTuningOf(const QList<MelokuTuningPtr>& tunings, qint64 part);
MelokuTuningPtr lastTuningOf(const QList<MelokuTuningPtr>& tunings, qint64 part);
MelokuTuningPtr tuningAt(const QList<MelokuTuningPtr>& tunings, qint64 part, qint64 tick);

}  // namespace Def
