#pragma once
// Rewrites the notes of one part in the notation of another instrument.
//
// Every note and rest of the source part is read as a pitch on the relative
// scale of the pitch calculations (semitones from each instrument's own
// octave base), written again by the destination instrument's rules, and the
// new events are added to the destination part in one batch edit. A note the
// destination cannot write drops its whole event; the conversion goes on and
// reports it in its result.

#include <QList>
#include <QtGlobal>

#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"

// A converted shamisen event waiting for its chord to be complete, with the
// strings its first note could be played on (a rest: string 2 only).
struct MlkScoreAdd {
    MelokuNewScorePtr score;
    bool string1Able = false;
    bool string2Able = false;
    bool string3Able = false;
};

class MelokuDocChange {
  public:
    explicit MelokuDocChange(MelokuRepository& repository);

    // Adds the notes of part `source`, rewritten for the instrument of part
    // `destination`, to the destination part. Returns true when at least one
    // note could not be written there (its event is left out), or when either
    // part cannot take part in a conversion (nothing changes then).
    //
    // The batch edit records the state before the new events and the state
    // after them is recorded too, so that one undo takes the conversion back.
    // The convert command, which adds the destination part first, runs it
    // inside its own edit scope and records the whole command once.
    bool melokuChange(qint64 source, qint64 destination);

  private:
    MelokuRepository& repository;
};
