#pragma once
// MelokuMusicXmlCreator: the whole open document as one partwise MusicXML
// score that other notation programs read as Kanzora plays it. Every part
// becomes a part on a treble staff with one measure per bar; each note record
// becomes a note at the pitch the MIDI writer sounds, and what has no pitch
// (techniques, calls, holds) becomes a rest. Comments, lyrics, tunings,
// tempos and repeats are not written.
//
// A tick is a 32nd note, so a document without tuplets is written with 8
// divisions per quarter note. Tuplet pieces need finer steps to add up to
// their event's length exactly: a document with tuplets is written with as
// many more as its tuplets need, the same throughout, so that every program
// that reads the file keeps the notes after a tuplet in place.
//
// Every note stands where the MIDI writer sounds it and lasts as long: a
// sweep or a run is its strokes one after another, a narimono stroke is as
// short as it sounds, and a slide (one note bent in the MIDI file) is its
// pitches one after another, each later pitch reached by a slide mark from
// the one before. Ties join only equal pitches: a reader that meets a tie
// into another pitch carries it on to the next note of the first pitch and
// leaves that note silent.
//
// Every measure adds up to its bar: a length no single (dotted) note shows
// becomes tied notes, a note that runs over a bar line is split there with a
// tie, notes at one position with one length are a chord, and a note that
// starts while an earlier one still sounds goes into another voice, reached
// with a backup; at most four voices, where a fifth sound shares a voice by
// splitting into tied notes (the voice whose tuplets it mixes least, so that
// its pieces keep note values). Rests fill the first voice up to each bar
// line, and every later voice reaches it with a forward.
//
// Every duration is a plain or dotted note value, or one inside a tuplet of
// at most nine notes in the time of the largest power of two below, that
// starts on a plain place and spans a plain note of a tick or more: what
// every reader divides. A place no such tuplet holds (a sweep's strokes
// thirteen to a half, five pieces in a dotted quarter) moves to the nearest
// 64th note from where the MIDI file sounds it, at most half a 64th away;
// strokes closer than a 64th become a chord. Each part names the General
// MIDI program the MIDI writer gives its track.

#include <QList>
#include <QString>
#include <QtGlobal>

class MelokuRepository;
class MelokuData;

class MelokuMusicXmlCreator {
  public:
    explicit MelokuMusicXmlCreator(MelokuRepository& repository);

    MelokuRepository& repository;

    // The complete document, indented by two spaces, with the XML
    // declaration and without a document type. Changes nothing.
    QString musicXMLSave();

    struct Bar {
        qint64 start = 0;
        qint64 length = 0;
        qint64 numerator = 4;
        qint64 denominator = 4;
        bool operator==(const Bar&) const = default;
    };
    // The bars of the piece, shared by every part: each time signature's
    // bars from where the previous one ended, up to the bar that holds the
    // last event (or the last position before `lastPos`, where a repeat
    // ends), at least one, and on until the last written note has ended
    // (within the document's tick range). Signatures the editor cannot make
    // are skipped; without any the piece is in 4/4.
    static QList<Bar> barList(const MelokuData& data, qint64 lastPos);
    // One written note value: its duration in divisions, its type and dots.
    struct NoteValue {
        qint64 duration = 0;
        QString type;
        int dots = 0;
        bool operator==(const NoteValue&) const = default;
    };
    // The notes, tied in a row, that show `duration` divisions (at
    // `divisions` per quarter note) inside a tuplet of `actual` notes in the
    // time of `normal` (1:1 outside tuplets): one plain or dotted note when
    // one fits, else the longest first. A rest that is no sum of note values
    // keeps its exact duration on the last one.
    static QList<NoteValue> noteValues(qint64 duration, qint64 divisions, qint64 actual = 1,
                                       qint64 normal = 1);
    // The normal notes of a tuplet of n: the largest power of two below n;
    // n itself (no tuplet) when n is a power of two.
    static qint64 normalNotes(qint64 n);
    // The text with every character that XML 1.0 forbids (controls other
    // than tab, line feed and carriage return, unpaired surrogates, U+FFFE
    // and U+FFFF) replaced by a space.
    static QString xmlSafe(QString text);
    // Divisions per quarter note for the document: 8, or as many more as the
    // places of its tuplet pieces and sweep strokes need.
    static qint64 divisionsOf(const MelokuRepository& repository);
};
