#pragma once
// Transposes one part by a number of semitones, in the part's own notation:
// positions move along the scale, string instruments may change string, a
// koto note finds another string or number of presses. All or nothing: when
// any note cannot be written after the move, nothing changes.

#include <QtGlobal>

class MelokuRepository;

class MelokuKeyChange {
  public:
    explicit MelokuKeyChange(MelokuRepository& repository);

    // Moves every note of part `ch` by `shift` semitones. Returns true when
    // the transposition was refused because some note could not be written
    // after the move (or the part cannot be transposed at all); the document
    // and the undo history are then untouched. Returns false when the part
    // was transposed.
    bool keyChange(qint64 ch, qint64 shift);

  private:
    MelokuRepository& repository;
};
