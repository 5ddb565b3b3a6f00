#pragma once
// Score events and the records they carry.
//
// An event (MelokuScore) sits at a tick position and belongs to one part by
// index (a lyric event to one of three lyric lines instead). A note event
// carries one note record per piece in the list of its part's instrument; the
// other twelve instrument lists stay empty. Comment, tie and lyric events
// carry one payload record each. A record list is one pointer while empty
// (MelokuRecordList), so the fifteen lists an event leaves empty cost little.
//
// Every record is a plain value: public fields, a copy is a deep copy, and
// the defaulted operator== compares every field. Events are shared by
// identity (the event list, the note boxes, the batch registers all hold the
// same std::shared_ptr), so MelokuScore::clone() hands out a fresh event that
// shares nothing mutable with its source.
//
// Who may write an event: whoever builds a new one holds it as a
// MelokuNewScorePtr (make_shared, clone) and fills it; once it is handed to
// the repository everyone holds it as a MelokuScorePtr, which reads only. An
// event of the document changes through MelokuRepository::edit or
// scoreReplace alone, which note the change for the strip and the undo
// history; a change that bypassed them would leave both stale, so it does not
// compile.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <tuple>

#include "model/document/meloku_record_list.h"

struct MelokuShakuhachi {
    qint64 value = 0;            // pitch position 0..31, -1 rest
    qint64 alt = 0;              // written alternative 0..2 of the palette slot
    qint64 customFingering = 0;  // 0 none, else five digits (hole 5 .. hole 1)

    MelokuShakuhachi clone() const { return *this; }
    bool operator==(const MelokuShakuhachi&) const = default;
};

struct MelokuShinobue {
    qint64 value = 0;            // pitch position 0..35, -1 rest
    qint64 ornament = 0;         // 1 ornament note
    qint64 customFingering = 0;  // 0 none, else seven digits (hole 1 .. hole 7)

    MelokuShinobue clone() const { return *this; }
    bool operator==(const MelokuShinobue&) const = default;
};

struct MelokuShamisen {
    qint64 value = 0;  // position on the string 0..24, -1 rest
    qint64 stringNo = 1;
    qint64 technique = 0;
    qint64 fingering = 0;
    qint64 stringShow = 0;
    qint64 plectrum = 0;  // 0 front, 1 back

    MelokuShamisen clone() const { return *this; }
    bool operator==(const MelokuShamisen&) const = default;
};

// Shared by the 13- and the 17-string koto.
struct MelokuKoto {
    qint64 value = 0;  // string 1..13 (1..17), technique code above 50, -1 rest
    qint64 press = 0;
    qint64 technique = 0;
    qint64 sweep = 0;  // 0, or 41/61/81 plus the last string
    QString shoga;
    qint64 repeatMark = 0;  // 0 as the settings say, 1 never, 2 always

    MelokuKoto clone() const { return *this; }
    bool operator==(const MelokuKoto&) const = default;
};

struct MelokuTaishou {
    qint64 value = 0;  // key 0..33, -1 rest
    qint64 fingering = 0;
    qint64 technique = 0;

    MelokuTaishou clone() const { return *this; }
    bool operator==(const MelokuTaishou&) const = default;
};

struct MelokuSanshin {
    qint64 value = 0;  // position 0..24, -1 rest
    qint64 alt = 0;
    qint64 stringNo = 1;
    qint64 technique = 0;
    qint64 fingering = 0;
    qint64 stringShow = 0;

    MelokuSanshin clone() const { return *this; }
    bool operator==(const MelokuSanshin&) const = default;
};

struct MelokuTaiko {
    qint64 hand = 0;  // 1 right, 0 left, -1 rest
    qint64 rim = 0;   // 1 rim stroke

    MelokuTaiko clone() const { return *this; }
    bool operator==(const MelokuTaiko&) const = default;
};

struct MelokuNarimono {
    qint64 drum = 1;
    qint64 value = 1;  // stroke or call code, -1 rest
    qint64 connectLine = 0;

    MelokuNarimono clone() const { return *this; }
    bool operator==(const MelokuNarimono&) const = default;
};

// Field order is the record's own; the document format writes it as
// value, stringNo, press, fingering, technique, techniqueString.
struct MelokuBiwa {
    qint64 value = 0;  // fret 0..5, 11/12 stroke symbols, -1 rest
    qint64 press = 0;
    qint64 stringNo = 1;
    qint64 fingering = 0;
    qint64 technique = 0;
    qint64 techniqueString = 0;

    MelokuBiwa clone() const { return *this; }
    bool operator==(const MelokuBiwa&) const = default;
};

struct MelokuHichiriki {
    qint64 type = 1;  // 1 note, 2 kana entry
    qint64 value = 0;
    qint64 variant = 0;
    qint64 technique = 0;

    MelokuHichiriki clone() const { return *this; }
    bool operator==(const MelokuHichiriki&) const = default;
};

struct MelokuRyuteki {
    qint64 type = 1;  // 1 note, 2 kana entry
    qint64 value = 0;
    qint64 variant = 0;
    qint64 technique = 0;

    MelokuRyuteki clone() const { return *this; }
    bool operator==(const MelokuRyuteki&) const = default;
};

struct MelokuShou {
    qint64 type = 1;  // 1 single pipe, 2 chord, 3 hold
    qint64 value = 0;
    qint64 option = 0;

    MelokuShou clone() const { return *this; }
    bool operator==(const MelokuShou&) const = default;
};

struct MelokuSeiyou {
    qint64 value = 0;  // pitch index 0..35 from the low C, -1 rest

    MelokuSeiyou clone() const { return *this; }
    bool operator==(const MelokuSeiyou&) const = default;
};

// Payload of a lyric event (kind 5).
struct MelokuKashi {
    QString text;

    MelokuKashi clone() const { return *this; }
    bool operator==(const MelokuKashi&) const = default;
};

// Payload of a comment event (kind 2).
struct MelokuComment {
    qint64 target = 0;  // narimono: the line the comment belongs to; else 0
    QString text;

    MelokuComment clone() const { return *this; }
    bool operator==(const MelokuComment&) const = default;
};

// Payload of a tie event (kind 4).
struct MelokuTie {
    qint64 startString = 0;
    qint64 endString = 0;
    qint64 shape = 0;  // 0 curve, 1 hooked line

    MelokuTie clone() const { return *this; }
    bool operator==(const MelokuTie&) const = default;
};

struct MelokuScore {
    // Event kinds.
    static constexpr qint64 kindNote = 0;
    static constexpr qint64 kindNoteAlt = 1;  // read back and written like kindNote
    static constexpr qint64 kindComment = 2;
    static constexpr qint64 kindBreath = 3;
    static constexpr qint64 kindTie = 4;
    static constexpr qint64 kindLyric = 5;

    qint64 ch = 0;  // part index; the lyric line 0..2 for a lyric event
    qint64 position = 0;
    qint64 length = 0;
    qint64 count = 1;  // pieces: 1, or 3, 5, 6 for a tuplet
    qint64 kind = 0;
    MelokuRecordList<MelokuShakuhachi> shakuhachiList;
    MelokuRecordList<MelokuShinobue> shinobueList;
    MelokuRecordList<MelokuShamisen> shamisenList;
    MelokuRecordList<MelokuKoto> kotoList;
    MelokuRecordList<MelokuTaishou> taishouList;
    MelokuRecordList<MelokuSanshin> sanshinList;
    MelokuRecordList<MelokuTaiko> taikoList;
    MelokuRecordList<MelokuNarimono> narimonoList;
    MelokuRecordList<MelokuBiwa> biwaList;
    MelokuRecordList<MelokuHichiriki> hichirikiList;
    MelokuRecordList<MelokuRyuteki> ryutekiList;
    MelokuRecordList<MelokuShou> shouList;
    MelokuRecordList<MelokuSeiyou> seiyouList;
    MelokuRecordList<MelokuKashi> kashiList;
    MelokuRecordList<MelokuComment> commentList;
    MelokuRecordList<MelokuTie> tieList;

    // A new event equal to this one that shares no mutable object with it:
    // writing a record of either leaves the other unchanged.
    std::shared_ptr<MelokuScore> clone() const;

    // Empties the thirteen note-record lists in place; the lyric, comment
    // and tie payloads stay.
    void clearNoteRecords();

    // When every record list of this event equals `other`'s, takes over
    // other's lists so that both hold the same storage, as copies do (the
    // first write to either copies it), and returns true; else changes
    // nothing. A long piece repeats a few distinct notes many times over:
    // sharing their records keeps one block per distinct list.
    bool shareRecordsWith(const MelokuScore& other);

    bool operator==(const MelokuScore&) const = default;
};

// Every record list of an event, in field order.
inline constexpr auto melokuRecordLists =
    std::make_tuple(&MelokuScore::shakuhachiList, &MelokuScore::shinobueList,
                    &MelokuScore::shamisenList, &MelokuScore::kotoList, &MelokuScore::taishouList,
                    &MelokuScore::sanshinList, &MelokuScore::taikoList, &MelokuScore::narimonoList,
                    &MelokuScore::biwaList, &MelokuScore::hichirikiList, &MelokuScore::ryutekiList,
                    &MelokuScore::shouList, &MelokuScore::seiyouList, &MelokuScore::kashiList,
                    &MelokuScore::commentList, &MelokuScore::tieList);
// An event with a record list this table misses would lose it in undo and
// in the sharing of equal records.
static_assert(sizeof(MelokuScore) ==
                  5 * sizeof(qint64) + std::tuple_size_v<decltype(melokuRecordLists)> *
                                           sizeof(MelokuRecordList<int>),
              "every record list of MelokuScore must be listed in melokuRecordLists");

// An event as everyone but its builder and the repository holds it: read-only.
using MelokuScorePtr = std::shared_ptr<const MelokuScore>;
// A new event while it is being built, before the repository takes it.
using MelokuNewScorePtr = std::shared_ptr<MelokuScore>;
// A shared pointer is two plain pointers and may be moved as bytes: an
// insertion into a long event list then moves one block of memory instead of
// every pointer behind it.
Q_DECLARE_TYPEINFO(MelokuScorePtr, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MelokuNewScorePtr, Q_RELOCATABLE_TYPE);
