#pragma once
// The reader of the document file: one pass over the file's lines, a small
// state machine of sections, that builds a document of its own. The open
// gate takes that document into the repository only when the whole file was
// read; a file found malformed on the way leaves the open document alone.
//
// Files of older versions use older layouts of the same lines. Their rules
// hook in at a few marked places below (migrate...), each one deciding by
// the file's version; a current file passes them unchanged.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/meloku_doc_migration.h"
#include "core/meloku_doc_records.h"
#include "model/document/meloku_data.h"

class MelokuRepository;

class MelokuDocLoader {
  public:
    // Positions, lengths and bars of a document stay within 2^20 ticks, as
    // imported notes do. A file beyond that was not written by the editor, and
    // every view and writer can rely on the bound.
    static constexpr qint64 maxTick = qint64(1) << 20;
    // A document has at most this many parts.
    static constexpr qsizetype maxParts = 15;
    // A document file is at most this large. Fifteen parts of 40,000 notes
    // each, more than a piece of 5,000 bars has, take about 15 MB, and the
    // texts are cut far below it (MelokuTextLimits); a larger file holds
    // something no score needs, and reading it would keep the window frozen
    // for seconds. It is refused before it is read, and the editor writes
    // no file it would refuse.
    static constexpr qint64 maxFileBytes = qint64(32) << 20;
    // What the user is told of a file that is refused as no document (not
    // one, malformed, or not the text it announces), and for how long.
    static QString refusalNotice() { return QStringLiteral("楽譜データを読み込めませんでした"); }
    static constexpr int refusalNoticeSeconds = 5;
    // The size as the notices say it.
    static QString maxFileSizeText() { return QStringLiteral("%1 MB").arg(maxFileBytes >> 20); }

    // The repository is the one the document will go into; the reader
    // builds its document apart and needs nothing from it.
    explicit MelokuDocLoader(MelokuRepository& repository);

    // Reads the file's lines (without line ends) into document(). The system
    // version (five numbers) stands in for a version line without a
    // version. Returns the number of part lines read after the last "#chdata"
    // line, less the lyrics parts removed from old files; -1 when the file
    // is malformed (failed() then tells so and document() must not be used).
    int melokuLoad(const QStringList& lines, const QList<qint64>& systemVersion);

    bool failed() const { return failed_; }
    // The document read; it belongs to this reader until the caller moves it.
    MelokuData& document() { return document_; }
    // Parts that the open deletes, last first, once the document is in place
    // (the lyrics parts of old files, whose lines became lyric events); the
    // deletion renumbers the later parts' events and tuning changes. Empty
    // for a current file.
    const QList<qint64>& partsToDelete() const { return partsToDelete_; }
    // How many tuning changes of existing parts were left out because they
    // could not be read (an unknown tuning index, a free tuning without all
    // its string offsets, a position outside the score): the part then lacks
    // a tuning the file meant it to have, and the user is told.
    qsizetype droppedTunings() const { return droppedTunings_; }
    // How many other entries were left out: events and markers at a position
    // outside the score, events and markers with a number field that is no
    // number, tuning changes of parts that do not exist, markers whose values
    // the editor cannot make.
    qsizetype droppedEntries() const { return droppedEntries_; }
    // How many texts were cut to their longest length (MelokuTextLimits): a
    // title of megabytes would freeze every label that shows it.
    qsizetype textsCut() const { return textsCut_; }
    // The file's version, five numbers; 0.0.0.0.0 until a version line is read.
    const QList<qint64>& fileVersion() const { return fileVersion_; }

    // True when the file is older than the given version (all five numbers).
    bool versionRightIsOld(qint64 major, qint64 minor, qint64 patch, qint64 stage,
                           qint64 build) const;
    // True when the file is at least 1.80.0 (major, minor and patch only).
    bool versionRightIsNew() const;

    // The five numbers of the version field of a "#ver" line: five or more
    // numbers give the first five, four the four and build 0, three a, b, c
    // give a, b, c, release, 0, two a, b give a, b, 0, release, 0; fewer than
    // two give nothing (the version stays as it was).
    static std::optional<QList<qint64>> versionOfField(const QString& field);

    // One line split at its commas, as texts and as numbers (a field that is
    // no whole number counts 0). Fields are numbered from 1; a field that the
    // line does not have reads as 0 or the empty text.
    struct Line {
        QStringList texts;
        QList<qint64> numbers;

        qsizetype size() const { return texts.size(); }
        qint64 number(qsizetype field) const { return numbers.value(field - 1, 0); }
        QString text(qsizetype field) const { return texts.value(field - 1); }
        bool isBlank() const { return texts.size() == 1 && texts.first().isEmpty(); }
    };

  private:
    enum class Section {
        Idle,
        Comment,
        Song,
        Parts,
        Names,
        Tunings,
        Beats,
        Tempos,
        Repeats,
        Events,
        Lyrics,
    };

    static Line split(const QString& line);

    void readLine(const QString& line);
    void readIdleLine(const QString& line);
    void readSectionLine(const QString& line);
    void openSection(Section section, Line& line);
    void readEntry(Line& line);
    void addTextLine(QString& text, qsizetype& count, const QString& line);
    // `text` cut to `limit` characters, counted when cut.
    QString limited(QString text, qsizetype limit);
    // Whether the number fields [from, to] of an entry (from 1) hold
    // numbers; one that does not (a number beyond 64 bits, a word, nothing)
    // would otherwise read as 0: a note at tick 0, in the first part, of no
    // length. The entry is then left out and counted as `what`. A field the
    // line does not have is the field count's business.
    bool numbersReadable(const Line& line, qsizetype from, qsizetype to,
                         const char* what = "number field that is no number");
    // The same for the fields of the `count` records of a note line, texts
    // aside.
    bool recordsReadable(const Line& line, MelokuDocRecords::Kind kind, qint64 count);

    void readPartLine(Line& line);
    void readNameLine(Line& line);
    void readTuningLine(Line& line);
    void readBeatLine(Line& line);
    void readTempoLine(Line& line);
    void readRepeatLine(Line& line);
    void readEventLine(Line& line);
    void readLyricLine(Line& line);

    // Shared by the current part lines and the older ones that also carry
    // the part's first tuning change.
    void addPart(const MelokuChData& part);
    void addTuning(MelokuTuning tuning);
    // Puts an event in the list: at the end, or one place before the last
    // event when that one starts later. No other ordering.
    void placeEvent(const MelokuNewScorePtr& event);
    // Lets a note share the record lists of an earlier note that holds the
    // same records; `key` is a hash of the record fields on its line.
    void shareRecords(MelokuScore& event, size_t key);
    bool checkEventRange(const MelokuScore& event);
    const MelokuChData* partAt(qint64 index) const;

    // Hooks for older layouts. An event line of an older file is rewritten
    // into the current layout here (returns false for a line that is no
    // event, such as an old repeat marker); the lines of a current file pass
    // unchanged.
    bool migrateEventLine(Line& line, const MelokuChData& part);
    // Runs once after the last line, before the document is checked as a
    // whole (old files list their lyrics parts in partsToDelete_ here).
    void migrateAfterReading();

    void finish();
    void fail(const char* why);
    // Leaves out an entry, and counts it.
    void drop(const char* what);
    // Leaves out a tuning change of a part that exists, and counts it.
    void dropTuning(const char* what);
    void warnLeftOut(const char* what) const;

    MelokuData document_;
    QStringList lines_;
    qsizetype lineIndex_ = 0;
    QList<qint64> systemVersion_;
    QList<qint64> fileVersion_;
    QList<qint64> partsToDelete_;
    // The latest note read for each hash of its record fields.
    std::unordered_map<size_t, std::shared_ptr<const MelokuScore>> recordsSeen_;
    MelokuDocMigration migration_;  // the older layouts, by the file's version
    Section section_ = Section::Idle;
    qsizetype commentLines_ = 0;
    qsizetype songLines_ = 0;
    qsizetype partCount_ = 0;
    qsizetype repeatCount_ = 0;
    qsizetype droppedTunings_ = 0;
    qsizetype droppedEntries_ = 0;
    qsizetype textsCut_ = 0;
    bool reachedEnd_ = false;
    bool stopped_ = false;
    bool failed_ = false;
};
