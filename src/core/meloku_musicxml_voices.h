#pragma once
// The sounds of each part laid out for writing as MusicXML.
//
// Takes the open document and runs the MIDI writer's note rules over every
// note event of every part at its own position (no repeat unrolled), so that
// each note stands exactly where the MIDI file sounds it and lasts as long;
// tuplet pieces that sound nothing keep their places as rests, and the bends
// of a part's channel split a slide into its pitches.
//
// Gives, for every part, its voices on one fine grid shared by the whole
// document, the bars they are cut into and the divisions per quarter note
// that write every start and end. The layout keeps to what every reader of
// MusicXML divides:
// - a voice's chords follow one another and never overlap;
// - a part has at most kMaxVoices voices; a sound that finds none free
//   shares one by being split into tied notes;
// - every place in a measure is a multiple of a 64th note, or lies inside a
//   tuplet of at most nine notes in the time of the largest power of two
//   below that starts on such a place and fills a plain note of a tick or
//   more (tupletCellsOf finds it);
// - a place no such tuplet holds (a sweep's strokes, odd tuplet pieces) is
//   moved to the nearest 64th note from where the MIDI file sounds it, at
//   most half a 64th away; strokes closer than a 64th become a chord.

#include <QList>
#include <QSet>
#include <QtGlobal>
#include <algorithm>
#include <numeric>

#include "core/meloku_midi_creator.h"
#include "core/meloku_musicxml_creator.h"

class MelokuRepository;

namespace MelokuMusicXmlVoices {

// A document tick is a 32nd note.
constexpr qint64 kTicksPerQuarter = 8;
// Notes are written within the document's tick range (the MIDI writer's
// too); a damaged length never asks for millions of bars.
constexpr qint64 kMaxWrittenTick = MelokuMidi::maxUnrolledTicks;

// One tone of a chord: its key, and whether it goes on from the sound
// before (tieIn) or into the sound after (tieOut). A slide's later pitches
// are tones of their own that the pitch before slides into (slideIn and
// slideOut name the slide, 0 for none): a tie joins only equal pitches, and
// readers that find a tie to another pitch carry it on to the next note of
// the tied pitch, which then never sounds.
struct Tone {
    qint64 key = 0;
    bool tieIn = false;
    bool tieOut = false;
    qint64 slideIn = 0;
    qint64 slideOut = 0;
};

// Sounds of one voice that start and end together, in the document's fine
// units (see Grid). No tones: a rest piece of a tuplet.
struct Chord {
    qint64 start = 0;
    qint64 end = 0;
    QList<Tone> tones;
    qint64 count = 1;  // pieces or strokes its event's time is shared by
};

// Chords one after another, never overlapping, ordered by start.
struct Voice {
    QList<Chord> chords;
    qint64 end() const { return chords.isEmpty() ? 0 : chords.last().end; }
};

// MusicXML keeps at most four voices a staff that other programs read; a
// sound that finds none free shares one by being split into tied notes.
constexpr qsizetype kMaxVoices = 4;

// Every time a note of the MIDI file starts or ends, exactly: a tuplet or
// a sweep stroke is a fraction of a MIDI tick. `unitsPerTick` fine units
// make one document tick; fractions beyond the cap are rounded down, as the
// MIDI file rounds them.
struct Grid {
    static constexpr qint64 kMaxCommon = qint64(1) << 16;
    qint64 common = 1;  // fine units per MIDI tick
    qint64 unitsPerTick() const { return common * MelokuMidi::ticksPerDocTick; }
    void take(qint64 den) {
        if (den < 1) return;
        const qint64 next = std::lcm(common, den);
        if (next <= kMaxCommon) common = next;
    }
    qint64 at(qint64 tick, __int128 num, qint64 den) const {
        const __int128 v = (__int128(tick) * den + num) * common / std::max<qint64>(den, 1);
        return qint64(std::clamp<__int128>(v, 0, __int128(kMaxWrittenTick) * unitsPerTick()));
    }
};

// A stretch of one voice inside one measure: part of a chord, or the
// silence between chords. Fine units.
struct Piece {
    qint64 start = 0;
    qint64 end = 0;
    const Chord* chord = nullptr;
};

// The stretches of the voice in the measure [from, to) (fine units), in
// order, silence included. Measures are taken in order: `first` keeps the
// voice's first chord that may still reach the measure, so each chord is
// passed over once.
QList<Piece> piecesOf(const Voice& voice, qint64 from, qint64 to, qsizetype& first);

// A tuplet of one measure of one voice: `actual` notes in the time of a
// plain note from start to end (fine units).
struct TupletCell {
    qint64 start = 0;
    qint64 end = 0;
    qint64 actual = 1;
};

// The tuplets that write the pieces of a measure [from, to) (`tick`: fine
// units a tick). Every end of a piece off the 64th-note places must fall
// into a tuplet that starts at the last plain place before it, spans a
// plain note and holds each end inside at one of its notes' places; the
// count of the pieces next to it is tried first, so that a sextuplet stays
// six notes, then the smallest count with the longest span. An end no such
// tuplet holds is added to `bad`.
QList<TupletCell> tupletCellsOf(const QList<Piece>& pieces, qint64 from, qint64 to, qint64 tick,
                                QSet<qint64>* bad);

// Every part's voices on one grid, its bars, and the divisions that write
// it: the coarsest that holds every start and end (8 where all lie on
// ticks).
struct Layout {
    Grid grid;
    QList<MelokuMusicXmlCreator::Bar> bars;
    QList<QList<Voice>> voices;
    qint64 scale = 1;  // fine units a division
    qint64 divisions = kTicksPerQuarter;
};

// The layout of the whole document (see above): the bars are
// MelokuMusicXmlCreator::barList's, carried on in bars of the last signature
// while a sound still reaches past them. Changes nothing.
Layout layoutOf(const MelokuRepository& repository);

}  // namespace MelokuMusicXmlVoices
