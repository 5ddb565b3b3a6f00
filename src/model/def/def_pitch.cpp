/*
 * Converts note records to pitches and MIDI note numbers, converts pitches back to values, and
 * picks the tuning change that applies to a part. noteArgsOf reduces a record to three numbers,
 * noteCalcEdit combines them with tuning and key, and noteCalcMidi adds an octave base to that
 * result. The switches in these functions and in scaleToNote choose by notationKind, so the
 * meaning of the second and third number must stay the same in all of them. Sums are built in Wide
 * and narrowed by saturate at the end. Nothing is stored between calls.
 */
#include "model/def/def_pitch.h"

#include <array>
#include <cstddef>
#include <limits>

#include "model/def/def_tuning.h"
#include "model/def/def_wide.h"

namespace Def {
namespace {

// N is deduced from the table, so the bound follows when a table grows. The 0 for a bad index
// looks the same as a stored 0, such as the open biwa string, so a caller that must tell them
// apart has to check the index itself.
template <std::size_t N>
int at(const std::array<int, N>& table, qint64 i) {
    if (i < 0 || i >= static_cast<qint64>(N)) return 0;
    return table[static_cast<std::size_t>(i)];
}

// Semitones of the biwa frets 0..5.
constexpr std::array<int, 6> kBiwaFret = {0, 2, 3, 5, 7, 10};
// Hichiriki notes 0..8.
constexpr std::array<int, 9> kHichiriki = {7, 9, 11, 13, 14, 16, 18, 19, 21};
// Ryuteki notes of one register, 0..8.
constexpr std::array<int, 9> kRyuteki = {1, 3, 4, 6, 7, 9, 11, 13, 14};
// Shou single pipes 2..16 (pipes 0 and 1 do not sound).
constexpr std::array<int, 15> kShouPipe = {9,  11, 13, 14, 16, 18, 19, 20,
                                           21, 23, 24, 25, 26, 28, 30};
// Octave bases of a lyrics-pitch part by playback instrument 0..4.
constexpr std::array<int, 5> kLyricsOctaveBase = {60, 72, 48, 60, 48};
// General MIDI programs of a lyrics-pitch part by playback instrument 0..4.
constexpr std::array<int, 5> kLyricsProgram = {77, 77, 106, 107, 107};

// Koto and 17-string koto: string v with s presses. A free tuning takes the
// offsets of strings 2 and up from the custom list. A value that is not a
// string of the instrument (a rest, a technique code, a string the custom list
// does not cover) has no pitch.
qint64 kotoPitch(qint64 v, qint64 s, qint64 t, qint64 k, const QList<qint64>& custom,
                 bool seventeen) {
    const qint64 kind = kindNumber(seventeen ? InstKind::Koto17 : InstKind::Koto);
    // Strings count from 1, so 0, negative codes and numbers above the instrument's string count
    // all end here, before any tuning lookup.
    if (v < 1 || v > instTraits(kind).strings) return 0;
    const bool isFree = isFreeTuning(kind, t);
    Wide offset = 0;
    if (!isFree) {
        offset = seventeen ? tuningKotoSeventeen(t, v) : tuningKoto(t, v);
    } else if (v >= 2) {
        // String 1 is not in the custom list and keeps offset 0, so string v reads entry v - 2;
        // twelve entries cover strings 2 to 13. The branch condition v >= 2 keeps the index from
        // going negative.
        if (v - 2 >= custom.size()) return 0;
        offset = custom.at(v - 2);
    }
    // Starting the sum with the Wide offset makes every addition Wide. With a free tuning, custom
    // list {5, 7}, string 3, one press and key 0, this gives 7 + 0 + 1 + 9 = 17.
    return saturate(offset + k + s + 9);
}

qint64 ryutekiPitch(qint64 v, qint64 x) {
    qint64 r = v % 9;
    // The remainder of a negative value is negative and would index before the table.
    if (r < 0) r += 9;
    // Values from 9 up read the same nine notes an octave higher: value 10 gives entry 1, so 3 +
    // 12 = 15, less x.
    return saturate(Wide(kRyuteki[static_cast<std::size_t>(r)]) + (v >= 9 ? 12 : 0) - x);
}

qint64 shouPitch(qint64 v, qint64 type, qint64 x) {
    // The table starts at pipe 2, hence v - 2: pipe 16 reads entry 14, the last one.
    if (type == 1) return (v >= 2 && v <= 16) ? kShouPipe[static_cast<std::size_t>(v - 2)] : 0;
    if (type == 2) return scaleShou(v, x);
    return 0;
}

}  // namespace

qint64 noteCalcEdit(qint64 value, qint64 second, qint64 third, qint64 inst, qint64 subInst,
                    qint64 tuning, qint64 key, const QList<qint64>& customList) {
    // Widened first, so that the sums below cannot overflow before saturate sees them.
    const Wide v = value;
    // For a lyrics-pitch part this yields the sub-kind, so such a part is calculated like the
    // instrument whose notation it uses.
    switch (InstKind(notationKind(inst, subInst))) {
        case InstKind::Shakuhachi:
            return saturate(v + tuningShakuhachi(tuning) - 2);
        case InstKind::Shinobue:
            return saturate(v + tuningShinobue(tuning));
        case InstKind::Shamisen:
            // Here second is the string number, which selects the offset that the tuning gives
            // that string.
            return saturate(v + key + tuningShamisen(tuning, second) - 3);
        case InstKind::Koto:
            return kotoPitch(value, second, tuning, key, customList, false);
        case InstKind::Koto17:
            return kotoPitch(value, second, tuning, key, customList, true);
        case InstKind::Taishou:
            return saturate(v + 24 + tuningTaishou(tuning));
        case InstKind::Sanshin:
            return saturate(v + key + tuningSanshin(tuning, second) - 3);
        case InstKind::Taiko:
            return saturate(v + tuningTaiko(tuning));
        case InstKind::Biwa:
            // The table lookup alone would answer 0 for a bad fret, and tuning, key and presses
            // would still be added. This check makes rests (-1) and the plectrum strokes (11 and
            // 12) come out as 0 instead.
            if (value < 0 || value > 5) return 0;
            // Each press adds one semitone to the fret: fret 5 with two presses lies 10 + 2 = 12
            // above the open string.
            return saturate(Wide(tuningBiwa(tuning, second)) + key + third + at(kBiwaFret, value));
        case InstKind::Hichiriki:
            // The third number lowers the note: value 4 with third 1 gives 14 - 1 = 13.
            return saturate(Wide(at(kHichiriki, value)) - third);
        case InstKind::Ryuteki:
            return ryutekiPitch(value, third);
        case InstKind::Shou:
            return shouPitch(value, second, third);
        case InstKind::Seiyou:
            return value;
        default:  // narimono, lyrics, no notation
            return 0;
    }
}

qint64 noteCalcMidi(qint64 value, qint64 second, qint64 third, qint64 inst, qint64 subInst,
                    qint64 playInst, qint64 tuning, qint64 key, const QList<qint64>& customList) {
    // Looks at the part's own kind, not its notation kind, so a lyrics-pitch part never takes this
    // branch, whatever its sub-kind.
    if (isKind(inst, InstKind::Narimono)) {
        if (second == 1) return 84;
        return second >= 3 ? 60 : 72;
    }
    // A lyrics-pitch part takes its octave from the playback instrument: pitch 5 on playback
    // instrument 2 becomes 48 + 5 = 53. A playback number outside 0 to 4 gives base 0.
    const int base = isKind(inst, InstKind::LyricsPitch) ? at(kLyricsOctaveBase, playInst)
                                                         : instTraits(inst).octaveBase;
    // The pitch is already saturated and may sit at the 64-bit limit, so it is widened again
    // before the base is added.
    const Wide pitch = noteCalcEdit(value, second, third, inst, subInst, tuning, key, customList);
    return saturate(pitch + base);
}

// Apart from the taishou-goto, each case undoes the same case of noteCalcEdit with the signs
// reversed, so a constant changed in one must change in the other. On a shamisen with key 2 and
// string offset 5, value 4 has pitch 4 + 2 + 5 - 3 = 8, and 8 - 2 - 5 + 3 gives 4 again.
qint64 scaleToNote(qint64 pitch, qint64 stringNo, qint64 inst, qint64 subInst, qint64 tuning,
                   qint64 key) {
    const Wide p = pitch;
    switch (InstKind(notationKind(inst, subInst))) {
        case InstKind::Shakuhachi:
            return saturate(p - tuningShakuhachi(tuning) + 2);
        case InstKind::Shinobue:
            return saturate(p - tuningShinobue(tuning));
        case InstKind::Shamisen:
            return saturate(p - key - tuningShamisen(tuning, stringNo) + 3);
        case InstKind::Taishou:
            // The taishou-goto's keys are the pitch positions themselves: a
            // key keeps its value whatever the range.
            return pitch;
        case InstKind::Sanshin:
            return saturate(p - key - tuningSanshin(tuning, stringNo) + 3);
        case InstKind::Taiko:
            return saturate(p - tuningTaiko(tuning));
        case InstKind::Seiyou:
            return pitch;
        // On a koto a press also raises the pitch, so the pitch alone does not settle which string
        // to write.
        default:
            return 0;
    }
}

qint64 midiToneNum(qint64 inst, qint64 playInst) {
    return isKind(inst, InstKind::LyricsPitch) ? at(kLyricsProgram, playInst)
                                               : instTraits(inst).program;
}

// The fields are filled in the order in which noteCalcEdit takes value, second and third, so
// swapping two of them would change the pitch without a compile error.
std::optional<NoteArgs> noteArgsOf(const MelokuScore& event, qsizetype piece, qint64 inst,
                                   qint64 subInst) {
    // Reads piece `piece` of one record list through the instrument's choice
    // of attributes.
    auto read = [piece](const auto& list, auto pick) -> std::optional<NoteArgs> {
        // Checked against the list of the part's own kind, so an event that holds records only for
        // another kind gives nothing.
        if (piece < 0 || piece >= list.size()) return std::nullopt;
        return pick(list.at(piece));
    };
    switch (InstKind(notationKind(inst, subInst))) {
        case InstKind::Shakuhachi:
            return read(event.shakuhachiList, [](const MelokuShakuhachi& r) {
                return NoteArgs{r.value, r.alt, 0};
            });
        case InstKind::Shinobue:
            return read(event.shinobueList, [](const MelokuShinobue& r) {
                return NoteArgs{r.value, r.ornament, 0};
            });
        case InstKind::Shamisen:
            return read(event.shamisenList, [](const MelokuShamisen& r) {
                return NoteArgs{r.value, r.stringNo, 0};
            });
        case InstKind::Koto:
        case InstKind::Koto17:
            return read(event.kotoList, [](const MelokuKoto& r) {
                return NoteArgs{r.value, r.press, 0};
            });
        case InstKind::Taishou:
            return read(event.taishouList, [](const MelokuTaishou& r) {
                return NoteArgs{r.value, 0, 0};
            });
        case InstKind::Sanshin:
            return read(event.sanshinList, [](const MelokuSanshin& r) {
                return NoteArgs{r.value, r.stringNo, 0};
            });
        case InstKind::Taiko:
            return read(event.taikoList, [](const MelokuTaiko& r) {
                return NoteArgs{r.hand, r.rim, 0};
            });
        case InstKind::Narimono:
            return read(event.narimonoList, [](const MelokuNarimono& r) {
                return NoteArgs{r.value, r.drum, 0};
            });
        case InstKind::Biwa:
            return read(event.biwaList, [](const MelokuBiwa& r) {
                return NoteArgs{r.value, r.stringNo, r.press};
            });
        case InstKind::Hichiriki:
            return read(event.hichirikiList, [](const MelokuHichiriki& r) {
                // The pitch of a hichiriki uses only value and third, so the variant must stay in
                // third place.
                return NoteArgs{r.value, r.type, r.variant};
            });
        case InstKind::Ryuteki:
            return read(event.ryutekiList, [](const MelokuRyuteki& r) {
                return NoteArgs{r.value, r.type, r.variant};
            });
        case InstKind::Shou:
            return read(event.shouList, [](const MelokuShou& r) {
                // The type travels as second, where shouPitch uses it to choose between a single
                // pipe and a chord.
                return NoteArgs{r.value, r.type, 0};
            });
        case InstKind::Seiyou:
            return read(event.seiyouList, [](const MelokuSeiyou& r) {
                return NoteArgs{r.value, 0, 0};
            });
        default:
            return std::nullopt;
    }
}

MelokuTuningPtr firstTuningOf(const QList<MelokuTuningPtr>& tunings, qint64 part) {
    // Null entries are skipped here and in the two searches below.
    for (const auto& tuning : tunings) {
        if (tuning && tuning->ch == part) return tuning;
    }
    return nullptr;
}

MelokuTuningPtr lastTuningOf(const QList<MelokuTuningPtr>& tunings, qint64 part) {
    for (auto it = tunings.crbegin(); it != tunings.crend(); ++it) {
        if (*it && (*it)->ch == part) return *it;
    }
    return nullptr;
}

// With changes at 0, 480 and 960, tick 500 passes over 960 and returns the one at 480. Of two
// changes at the same position the later in the list wins, and a tick before the part's first
// change gives null.
MelokuTuningPtr tuningAt(const QList<MelokuTuningPtr>& tunings, qint64 part, qint64 tick) {
    // The list is kept ordered by position, so the last match in list order
    // is the latest change that has started by this tick.
    for (auto it = tunings.crbegin(); it != tunings.crend(); ++it) {
        if (*it && (*it)->ch == part && (*it)->position <= tick) return *it;
    }
    return nullptr;
}

}  // namespace Def
