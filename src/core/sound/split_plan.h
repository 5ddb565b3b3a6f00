#pragma once
// Splitting a Standard MIDI File so that several synthesizers can render it
// side by side and the sum of their sounds is the sound of the whole file.
//
// The tracks that play notes are shared out among at most `pieces` files so
// that each file's notes cost about as much to render as the others'
// (note_cost.h); every file also holds every track without notes (the tempo
// map, any channel set-up), in the original order. Tracks that share a
// channel stay together; a group that no file has room for is dealt out note
// by note over several files, each with all of the group's other events.
// Percussion and channels whose notes act on each other are never dealt out.

#include <QByteArray>
#include <QtGlobal>
#include <vector>

#include "core/sound/synth.h"

namespace MelokuSound {

struct SmfPiece {
    QByteArray file;
    qint64 notes = 0;        // the notes it starts
    double cost = 0;         // what its notes cost to render, in voice-seconds
    qint64 chords = 0;       // at most this many of them start at one moment
    qint64 chordVoices = 0;  // at most this many voices start at one moment
};

// The pieces of `smf`; a file whose chunks cannot be read, or whose notes
// cannot be parted, comes back whole as the only piece. `voices`: how many
// voices a note of each program starts.
std::vector<SmfPiece> splitSmf(const QByteArray& smf, int pieces,
                               const NoteVoices& voices = NoteVoices());

// The voices the synthesizer of `piece` may sound when the pieces of a file
// whose notes cost `cost` in all are rendered by `pieces` synthesizers: its
// share of the 64 by its notes' cost, but room for its largest chord. That is
// enough: a note that finds every voice busy takes over one started before
// its own block.
qint64 pieceVoices(const SmfPiece& piece, double cost, std::size_t pieces);

}  // namespace MelokuSound
