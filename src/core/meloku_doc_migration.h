#pragma once
// Reading documents that earlier versions of the editor wrote.
//
// Old files use older layouts of the same lines: other field positions,
// packed fields, other instrument numbers, other note records, repeats
// written as markers among the notes and lyrics held in parts of their own.
// The reader stays one pass: at a few points it hands a line to this class,
// which rewrites the line's fields into the current layout (or reads it
// differently) when the file is older than the version that changed it. A
// file of the current layout passes every step unchanged. The only change
// made after the last line is the removal of the lyrics parts.
//
// Every rewrite checks that a field is there before it reads it. A line that
// is too short for its old layout, that would need a number beyond the
// 64-bit range, or that the current rules could not read after its rewrite,
// is left out (with a console line) instead of failing the whole file.
//
// A line is handled as its two readings, the fields as texts and as numbers
// (a field that is no whole number reads 0), which always have the same
// length; a rewritten field that came from a number gets that number's
// decimal text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>
#include <set>
#include <vector>

#include "model/document/meloku_ch_data.h"

class MelokuData;

class MelokuDocMigration {
  public:
    // A version as five numbers: major, minor, patch, stage (1 alpha, 2 beta,
    // 3 release) and build.
    struct Version {
        qint64 major = 0;
        qint64 minor = 0;
        qint64 patch = 0;
        qint64 stage = 0;
        qint64 build = 0;

        QList<qint64> toList() const { return {major, minor, patch, stage, build}; }
        std::array<qint64, 5> toArray() const { return {major, minor, patch, stage, build}; }
    };

    // Starts one read. `fileVersion` is the reader's own list of the file's
    // five numbers; a version line may still change it while lines are read,
    // so it is consulted at every step. It must outlive the read.
    void begin(const QList<qint64>& fileVersion);

    // True when the file is older than `threshold`, all five numbers compared.
    bool olderThan(const Version& threshold) const;
    // True when some step below can still change a line of this file.
    bool isOldFile() const;

    // ---- Lines outside the events section ---------------------------------
    // Each rewrites the line into the current layout and answers false when
    // the line must be left out.

    // A part line. `partIndex` is the index the new part will get. Files
    // older than 1.91 carry the part's first tuning change in the part line;
    // it is handed back in `tuning` (with that part index) for the reader to
    // add after the part. A lyrics part of a file older than 3.0 is noted
    // here for the lyric lines and the removal after reading.
    bool partLine(QStringList& texts, QList<qint64>& numbers, qsizetype partIndex,
                  std::optional<MelokuTuning>& tuning);
    bool nameLine(QStringList& texts, QList<qint64>& numbers) const;
    bool beatLine(QStringList& texts, QList<qint64>& numbers) const;
    bool tempoLine(QStringList& texts, QList<qint64>& numbers) const;
    bool repeatLine(QStringList& texts, QList<qint64>& numbers) const;

    // ---- Events section -----------------------------------------------------

    // Files older than 2.0 write repeats as event lines whose first field is
    // -1. Answers true when the line is such a marker: it then opens or
    // closes a repeat in `repeats` (raising `repeatCount` for each repeat it
    // opens) and no event is made from it. Asked before the line's part is
    // looked up. For files older than 1.42 a start marker looks ahead in
    // `lines` for an end marker at the same place and may exchange the two
    // lines (`index` is the current line); `texts` and `numbers` then hold
    // the end marker that was read in its place.
    bool repeatMarker(QStringList& texts, QList<qint64>& numbers, QStringList& lines,
                      qsizetype index, QList<MelokuRepeatPtr>& repeats, qsizetype& repeatCount);

    // Rewrites an event line of the part that its first field names into the
    // current layout. Answers false when the line must be left out. The line
    // of a lyrics part then carries its lyric line in its first field.
    bool eventLine(QStringList& texts, QList<qint64>& numbers, const MelokuChData& part) const;

    // After the last line: the lyrics parts of a file older than 3.0.0 alpha 0,
    // in ascending order, which the open then deletes as a part deletion does
    // (their lyric events stay), from the last to the first.
    QList<qint64> lyricsPartsToDelete(const MelokuData& document) const;

    // ---- Single rules, by themselves --------------------------------------

    // The instrument kind that a part line of the given file version ends
    // with for the kind it names, before the lyrics kinds of files older
    // than 3.0 are changed (layouts older than 1.91 before their first
    // field is unpacked: the kind as the file writes it).
    static qint64 renumberedKind(qint64 fileKind, const QList<qint64>& version);

    // Applies event rewrite step `step` (1 to 28) to the line when the part
    // and the line meet its condition; the version is not looked at. Answers
    // false when the line turned out too short or a number out of range.
    static bool eventStep(int step, QStringList& texts, QList<qint64>& numbers,
                          const MelokuChData& part);

    // A shinobue note line in the four-field note layout: appends to `out`
    // (empty) the numbers of the whole line with every note as pitch,
    // ornament and custom fingering, the count made positive; a negative
    // count marks every note as an ornament note. False when the line does
    // not hold the notes its count announces.
    static bool shinobueTransform(QList<qint64>& out, const QList<qint64>& numbers);
    // The shinobue pitch 0 to 35 of an old note: hole d 1..7, register c
    // 0..2 (2 the lowest), and x 0, 1 or 2 (2 a semitone down, 1 up); -1 for
    // anything else.
    static qint64 shinobuePitch(qint64 d, qint64 x, qint64 c);
    // The current sanshin position of an old position `a` on string `b`.
    static qint64 sanshinPosition(qint64 a, qint64 b);

  private:
    // Finds, for a start marker of a very old file, a following end marker at
    // the same or an earlier place. Built once over the rest of the events
    // section when it is first needed, so that many markers at one place do
    // not make reading quadratic.
    class LookAhead {
      public:
        void reset();
        // The index of the end marker for the start marker at `index`, which
        // stands at `position`; nothing when the search meets the end of the
        // section or a line at a later position first.
        std::optional<qsizetype> find(const QStringList& lines, qsizetype index, qint64 position);
        // The two lines have exchanged their places.
        void exchanged(qsizetype a, qsizetype b);

      private:
        void build(const QStringList& lines, qsizetype from);
        void setSecond(qsizetype index, qint64 value);
        qint64 maxSecond(qsizetype from, qsizetype to) const;  // [from, to)

        qsizetype begin_ = 0;
        qsizetype end_ = 0;  // the line that closes the section, or the last line + 1
        bool built_ = false;
        std::vector<qint64> second_;  // the second field of every line
        std::vector<char> endMarker_;
        std::set<qsizetype> endMarkers_;
        std::vector<qint64> tree_;  // maximum of second_ over ranges
        qsizetype leaves_ = 0;
    };

    const QList<qint64>& version() const;

    const QList<qint64>* fileVersion_ = nullptr;
    QList<qsizetype> lyricsParts_;        // part indexes of lyrics parts, in file order
    QList<MelokuRepeatPtr> openRepeats_;  // repeats opened by a marker, innermost last
    LookAhead lookAhead_;
};
