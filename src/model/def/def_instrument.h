#pragma once
// The instrument kinds of a part and everything the program decides by the
// kind: one row per kind. Code that needs an instrument rule reads it here
// instead of testing kind numbers of its own, so that the palette, the pitch
// tables, the document file, the note preview and the conversion can never
// disagree about what a part is.

#include <QtGlobal>
#include <array>
#include <cstddef>

namespace Def {

// The kinds with the numbers the document file stores.
enum class InstKind : qint64 {
    Shakuhachi = 0,
    Shinobue = 1,
    Shamisen = 2,
    Koto = 3,
    Koto17 = 4,
    Taishou = 5,
    Sanshin = 6,
    Taiko = 7,
    Narimono = 8,
    Biwa = 9,
    Hichiriki = 10,
    Ryuteki = 11,
    Shou = 12,
    Seiyou = 13,  // Western staff
    Lyrics = 14,
    LyricsPitch = 15,  // written in the notation of its sub-kind
};

constexpr qint64 kindNumber(InstKind kind) {
    return static_cast<qint64>(kind);
}
constexpr bool isKind(qint64 inst, InstKind kind) {
    return inst == kindNumber(kind);
}

// Which record list of an event holds a part's notes.
enum class RecordList {
    None,  // no note records: a lyrics part, or a lyrics-pitch part of a sub-kind without notation
    Shakuhachi,
    Shinobue,
    Shamisen,
    Koto,  // 13- and 17-string koto share one list
    Taishou,
    Sanshin,
    Taiko,
    Narimono,
    Biwa,
    Hichiriki,
    Ryuteki,
    Shou,
    Seiyou,
};

// Which attribute of the first record orders two notes that stand at the
// same place of one part (only the instruments whose notes stack at a tick).
enum class TieBreak { None, StringNo, Value, Hand };

// Which palette attributes a preview note sounds with, and which palette
// values have no pitch to sound.
enum class PreviewAttr {
    Plain,        // the value alone
    Alt,          // shakuhachi: the alternative fingering
    StringNo,     // shamisen, sanshin: the string
    Press,        // koto: the presses; technique codes sound nothing
    Drum,         // narimono: the drum line; the call lines sound nothing
    StringPress,  // biwa: string and presses; the stroke symbols sound nothing
    TypeVariant,  // hichiriki, ryuteki: only the pitched entries sound
    Type,         // shou: single pipes 2 and up and chords sound
    Silent,       // lyrics: nothing sounds
};

struct InstTraits {
    InstKind kind;
    RecordList records;      // the part's own note records
    int fieldCount;          // fields of one record on a note line
    TieBreak tieBreak;       // the order of notes stacked at one tick
    qint64 defaultTuning;    // the tuning change a new part gets at tick 0
    qint64 defaultKey;       //   (index and base pitch)
    int octaveBase;          // MIDI note of pitch 0 (a lyrics-pitch part: by playback instrument)
    int program;             // General MIDI program (a lyrics-pitch part: by playback instrument)
    PreviewAttr preview;     // the attributes a preview note sounds with
    int strings;             // koto strings, 0 for any other kind
    qint64 freeTuning;       // the tuning index that carries free string offsets; -1 none
    bool lyricsPitchWrites;  // a lyrics-pitch part may be written in this notation
    bool convertFrom;        // conversion reads notes of this kind
    bool convertTo;          // conversion writes notes of this kind
    bool transpose;          // transposition moves notes of this kind
    bool tuningDialog;       // tuning changes can be inserted for this kind
    bool tuplets;            // tuplets can be added to this kind's notes
};

namespace traits_rows {
using enum InstKind;
using RL = RecordList;
using TB = TieBreak;
using PA = PreviewAttr;

// clang-format off
inline constexpr std::array<InstTraits, 16> rows = {{
    // kind         records         fld tie-break      tuning key base prog preview           str free lyr   from   to     transp tuning tuplet
    {Shakuhachi,  RL::Shakuhachi,  3, TB::None,      7, 0, 60,  77, PA::Alt,          0, -1, false, true,  true,  true,  true,  true},
    {Shinobue,    RL::Shinobue,    3, TB::None,      7, 0, 72,  77, PA::Plain,        0, -1, false, true,  true,  true,  true,  true},
    {Shamisen,    RL::Shamisen,    6, TB::StringNo,  0, 3, 48, 106, PA::StringNo,     0, -1, true,  true,  true,  true,  true,  true},
    {Koto,        RL::Koto,        6, TB::Value,     0, 5, 48, 107, PA::Press,       13, 11, true,  true,  true,  true,  true,  true},
    {Koto17,      RL::Koto,        6, TB::Value,     0, 5, 36, 107, PA::Press,       17,  1, true,  true,  true,  true,  true,  true},
    {Taishou,     RL::Taishou,     3, TB::None,      0, 0, 36, 107, PA::Plain,        0, -1, false, true,  true,  true,  true,  true},
    {Sanshin,     RL::Sanshin,     6, TB::None,      0, 3, 48, 106, PA::StringNo,     0, -1, false, true,  true,  true,  true,  true},
    {Taiko,       RL::Taiko,       2, TB::Hand,      1, 0, 48, 116, PA::Plain,        0, -1, false, true,  false, false, true,  true},
    {Narimono,    RL::Narimono,    3, TB::Value,     0, 0,  0, 116, PA::Drum,         0, -1, false, false, false, false, false, false},
    {Biwa,        RL::Biwa,        6, TB::None,      0, 4, 36, 106, PA::StringPress,  0, -1, false, true,  true,  true,  true,  false},
    {Hichiriki,   RL::Hichiriki,   4, TB::None,      0, 0, 60,  70, PA::TypeVariant,  0, -1, false, true,  true,  true,  false, false},
    {Ryuteki,     RL::Ryuteki,     4, TB::None,      0, 0, 72,  77, PA::TypeVariant,  0, -1, false, true,  true,  true,  false, false},
    {Shou,        RL::Shou,        3, TB::None,      0, 0, 60,  23, PA::Type,         0, -1, false, true,  true,  true,  false, false},
    {Seiyou,      RL::Seiyou,      1, TB::Value,     0, 0, 48,   0, PA::Plain,        0, -1, false, true,  true,  true,  false, true},
    {Lyrics,      RL::None,        0, TB::None,      0, 0,  0,   0, PA::Silent,       0, -1, false, false, false, false, false, false},
    {LyricsPitch, RL::None,        0, TB::None,      0, 0,  0,   0, PA::Silent,       0, -1, false, true,  false, false, true,  true},
}};
inline constexpr InstTraits none =
    {Lyrics,      RL::None,        0, TB::None,      0, 0,  0,   0, PA::Silent,       0, -1, false, false, false, false, false, false};
// clang-format on
}  // namespace traits_rows

// One row per kind, at the kind's number.
inline constexpr const std::array<InstTraits, 16>& instTraitsTable = traits_rows::rows;
// The neutral row of a part that holds no notes (and of a number that names
// no kind).
inline constexpr const InstTraits& noInstTraits = traits_rows::none;

// The row of a kind as the file numbers it.
constexpr const InstTraits& instTraits(qint64 inst) {
    if (inst < 0 || inst >= qint64(instTraitsTable.size())) return noInstTraits;
    return instTraitsTable[std::size_t(inst)];
}

// The kind whose note records and notation a part uses: a lyrics-pitch part
// writes as its sub-kind when that is a shamisen or a koto (2 to 4) and as
// nothing (-1) otherwise; every other kind is itself, a number that names no
// kind is nothing too.
constexpr qint64 notationKind(qint64 inst, qint64 subInst) {
    if (inst < 0 || inst >= qint64(instTraitsTable.size())) return -1;
    if (!isKind(inst, InstKind::LyricsPitch)) return inst;
    return instTraits(subInst).lyricsPitchWrites ? subInst : -1;
}

// The row that decides how a part's notes are written, read and sounded: the
// row of its notation kind (the neutral row when it has none).
constexpr const InstTraits& notationTraits(qint64 inst, qint64 subInst) {
    return instTraits(notationKind(inst, subInst));
}

// Whether a tuning change of index `tuning` tunes a part of notation kind
// `kind` freely, string by string from the offsets it carries: index 11 of
// the koto, index 1 of the 17-string koto. No other index, and no tuning of
// any other kind, is free.
constexpr bool isFreeTuning(qint64 kind, qint64 tuning) {
    const qint64 free = instTraits(kind).freeTuning;
    return free >= 0 && tuning == free;
}

// Whether `tuning` names a tuning of notation kind `kind`: the koto has the
// indexes 0 to 11 and the 17-string koto 0 and 1 (the free tuning last).
// The other kinds read their tables through checked look-ups and take any
// index.
constexpr bool isKnownTuning(qint64 kind, qint64 tuning) {
    const qint64 free = instTraits(kind).freeTuning;
    return free < 0 || (tuning >= 0 && tuning <= free);
}

// Every row sits at its own number.
consteval bool rowsInFileOrder() {
    for (std::size_t i = 0; i < instTraitsTable.size(); ++i) {
        if (kindNumber(instTraitsTable[i].kind) != qint64(i)) return false;
    }
    return true;
}
static_assert(rowsInFileOrder(), "instTraitsTable must list the kinds in their file order");

// Kinds that share a record list write it with the same fields.
consteval bool sharedListsAgree() {
    for (const InstTraits& a : instTraitsTable) {
        for (const InstTraits& b : instTraitsTable) {
            if (a.records == b.records && a.fieldCount != b.fieldCount) return false;
        }
    }
    return true;
}
static_assert(sharedListsAgree(), "kinds that share a record list must share its field count");

}  // namespace Def
