#pragma once
// MelokuMidiLoader: turns one track (or channel) of a Standard MIDI File, or
// one part of a MusicXML document, into a new Western-staff part.
//
// Every reading runs in two passes over the same input. The scan lists the
// entries that hold notes with their ranges and touches no document; the
// track and range dialogs show that list; the load then reads the chosen
// entry through the chosen window of three octaves. The load reads the whole
// input the same way the scan did (a MusicXML scan keeps the pitched notes
// it read, so the load of the same document applies the window to them
// instead of parsing it again) and gathers the notes first: only when all
// of it was read does it append the part and its notes, so a load that fails
// leaves the document and its history exactly as they were. On success the
// history gains one snapshot, the document after the import, and one undo
// removes the part with all its notes.
//
// The input comes from outside and is read defensively: every read is tested
// against the bytes that remain, nothing is allocated from a length written
// in the file, times are 64-bit, a note beyond the document's tick range
// refuses the file, and an XML document type that declares entities is
// refused before any of them could be expanded.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

#include "core/meloku_text_limits.h"

class MelokuRepository;

class MelokuMidiLoader {
  public:
    // At most this many entries are listed and read.
    static constexpr int maxEntries = 16;
    // Positions and lengths of a document stay within this many ticks.
    static constexpr qint64 maxTick = qint64(1) << 20;
    // No import file is read beyond this size, nor an archive's contents
    // beyond it in total.
    static constexpr qint64 maxFileBytes = qint64(64) << 20;
    // One part takes at most this many notes (and as many still open): a
    // file of a few megabytes could otherwise ask for millions of events and
    // exhaust the memory. A file with more notes in its chosen part is
    // refused.
    static constexpr qint64 maxNotes = qint64(1) << 18;
    // Of the notes read, a part keeps at most this many, the earliest first;
    // the rest are left out and counted. A part of 5,000 bars has 20,000 to
    // 40,000 notes, so no real piece comes near it, and adding, drawing and
    // undoing a part of this size stays quick where four times as many
    // notes kept the window frozen for seconds.
    static constexpr qsizetype maxPartNotes = qsizetype(1) << 16;
    // No instrument sounds more notes than this at one moment. Notes beyond
    // it that start at one position of the imported part are left out and
    // counted: thousands of notes stacked at one place would only bury the
    // canvas and the strip under boxes and glyphs nobody can read.
    static constexpr qsizetype maxNotesAtOnePosition = 16;

    explicit MelokuMidiLoader(MelokuRepository& repository);

    MelokuRepository& repository;
    // The whole MIDI file; the opener sets it before the scan.
    QByteArray midiData;
    // Format word of the MIDI file (0 or 1); stays 1 for MusicXML.
    int format = 1;
    // Entries of the file: track chunks (format 1), the 16 channels
    // (format 0) or "part" elements, at most 16.
    int trackCount = 0;
    std::array<bool, maxEntries> trackUsed{};
    std::array<QString, maxEntries> trackName{};
    std::array<qint64, maxEntries> noteMax{};
    std::array<qint64, maxEntries> noteMin{};

    // An open MIDI note of the load pass.
    struct LoadingNote {
        qint64 start = 0;  // file ticks of its note-on
        qint64 value = 0;  // 0..35 inside the window
    };

    // Scans (scanOnly) or loads the MIDI file in midiData. `entryIndex` is the
    // row chosen among the used entries, `windowIndex` the window 0..7; the
    // scan ignores both. False: the file cannot be read, or the scan found no
    // note; nothing in the document changed.
    bool midiLoad(bool scanOnly, int entryIndex, int windowIndex);
    // The same for a partwise MusicXML document given as text, or as its
    // UTF-8 bytes (read as they are, without a decoded copy of the whole).
    bool musicXMLLoad(bool scanOnly, const QString& text, int entryIndex, int windowIndex);
    bool musicXMLLoad(bool scanOnly, const QByteArray& utf8, int entryIndex, int windowIndex);

    // Notes of the chosen entry that the last load left out because they lie
    // outside the chosen window (a tied note counts once).
    qint64 outsideWindow = 0;
    // Notes of the chosen entry that the last load left out because
    // maxNotesAtOnePosition others start at their position before them (in
    // the file's order).
    qint64 stackedBeyondLimit = 0;
    // Notes of the chosen entry that the last load left out because
    // maxPartNotes earlier ones (after those above) came before them.
    qint64 beyondPartLimit = 0;

    // One line per used entry: its name and range, for the track dialog.
    // Entries without a name get "トラック"/"チャンネル" and their number, which
    // is stored back so that the new part carries it.
    QStringList getMidiTrackList();
    // The eight windows, "C-1 ～ B1" to "C6 ～ B8".
    static QStringList getMidiOctaveList();

    // The entry of a row of the track list: the used entry counted `row`
    // (from 0), or entry 0 when there is none.
    int entryOfRow(int row) const;
    // The window offered first for the entry of `row`: the Western staff's
    // own window 4 (C3 to B5, whose value 0 sounds as key 48), so that the
    // notes keep their pitch, when the entry's range fits in it; otherwise
    // the window that holds most of the range, the one nearest to 4 among
    // equals.
    int preselectedWindow(int row) const;
    static int windowForRange(qint64 lowest, qint64 highest);
    static constexpr int kHomeWindow = 4;

    // The length in program ticks of a MIDI note of `duration` file ticks at
    // `unit` file ticks per program tick.
    static qint64 lengthOfDuration(qint64 duration, qint64 unit);
    // Key as pitch name and octave number, "C4" for 60.
    static QString keyName(qint64 key);
    // Names from files are cut to this many characters when they are read.
    static constexpr qsizetype maxNameChars = MelokuTextLimits::maxNameChars;
    // A track name's bytes as text, cut to maxNameChars: UTF-8 when they are
    // valid UTF-8, else Windows-31J (as Japanese sequencers write) when that
    // reads as Japanese would, else Latin-1 with the Windows letters and
    // marks (dashes, quotes) in 0x80 to 0x9F.
    static QString decodeName(const QByteArray& bytes);
    // A name from a file cut to maxNameChars, with its control characters
    // (U+0000 to U+001F and U+007F to U+009F) turned into spaces, so it stays
    // one line in the document.
    static QString cleanName(QString name);

  private:
    // One reading of each kind of file, start to end.
    struct MusicXmlPass;
    struct MidiPass;
    struct MusicXmlScan;
    // What the last MusicXML scan found, for the load of the same document.
    std::shared_ptr<MusicXmlScan> musicXmlScan_;
    struct Note {
        qint64 position = 0;
        qint64 length = 0;
        qint64 value = 0;
    };
    void resetEntries();
    void resetRanges();
    bool anyEntryUsed() const;
    QString entryName(int entry) const;
    void noteSeen(int entry, qint64 key);
    // Appends the part and its notes in one batch, with one snapshot after.
    void commit(int entry, QList<Note> notes);
    // Puts the notes in document order (the file's order among equals) and
    // leaves out those beyond maxNotesAtOnePosition at one position.
    void keepNotesAtOnePosition(QList<Note>& notes);
    // Leaves out the notes of the document-ordered list beyond maxPartNotes.
    void keepFirstNotesOfPart(QList<Note>& notes);

    // A scan or a load with one of the readers below: the scan starts
    // afresh, the load keeps the names the track list stored; a file
    // without notes (`what` names it in the log) loads nothing.
    bool load(bool scanOnly, int entryIndex, const char* what,
              const std::function<bool(int entry, QList<Note>& notes)>& read);
    bool readMidi(bool scanOnly, int entry, int windowIndex, QList<Note>& notes);
    bool readMusicXml(bool scanOnly, const QByteArray& utf8, int entry, int windowIndex,
                      QList<Note>& notes, MusicXmlScan* scan);
    // The load of the document the last scan read, from what it kept.
    bool loadScanned(int entry, int windowIndex, QList<Note>& notes);
};
