#pragma once
// MelokuMusicXmlCreator: the whole open document as one partwise MusicXML
// score that other notation programs read. Every part becomes a part on a
// treble staff with one measure per bar; each note record becomes a note
// whose pitch comes from the instrument's own pitch calculation, and what has
// no pitch (techniques, calls, holds) becomes a rest. Comments, ties, lyrics,
// tempos and repeats are not written.
//
// A tick is a 32nd note, so a document without tuplets is written with 8
// divisions per quarter note. Tuplet pieces need finer steps to add up to
// their event's length exactly: a document with tuplets is written with
// 8 x the least common multiple of its tuplet counts throughout, so that
// every program that reads the file keeps the notes after a tuplet in place.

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
    // bars from where the previous one ended, the last one's while they
    // start below the last position plus one bar. Signatures the editor
    // cannot make are skipped; without any the piece is in 4/4.
    static QList<Bar> barList(const MelokuData& data, qint64 lastPos);
    // The note type of a value in ticks.
    static QString typeOf(qint64 ticks);
    // The text with every character that XML 1.0 forbids (controls other
    // than tab, line feed and carriage return, unpaired surrogates, U+FFFE
    // and U+FFFF) replaced by a space.
    static QString xmlSafe(QString text);
    // Divisions per quarter note for the document: 8, or 8 x the least
    // common multiple of the tuplet counts of the events it writes.
    static qint64 divisionsOf(const MelokuData& data);
};
