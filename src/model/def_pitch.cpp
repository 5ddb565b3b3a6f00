#include "model/def_pitch.h"

#include <array>
#include <cstddef>
#include <limits>

#include "model/def_tuning.h"

namespace Def {
namespace {

// Values come from documents and imports and may be anything; the formulas
// are evaluated in 128 bits and the result saturates.
using Wide = __int128;

qint64 saturate(Wide value) {
    constexpr qint64 lo = std::numeric_limits<qint64>::min();
    constexpr qint64 hi = std::numeric_limits<qint64>::max();
    if (value < lo) return lo;
    if (value > hi) return hi;
    return static_cast<qint64>(value);
}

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
// Octave bases by instrument kind 0..14 (8, the narimono, sounds by drum
// line instead).
constexpr std::array<int, 15> kOctaveBase = {60, 72, 48, 48, 36, 36, 48, 48,
                                             0,  36, 60, 72, 60, 48, 0};
// Octave bases of a lyrics-pitch part by playback instrument 0..4.
constexpr std::array<int, 5> kLyricsOctaveBase = {60, 72, 48, 60, 48};
// General MIDI programs by instrument kind 0..14 and by the playback
// instrument 0..4 of a lyrics-pitch part.
constexpr std::array<int, 15> kProgram = {77,  77,  106, 107, 107, 107, 106, 116,
                                          116, 106, 70,  77,  23,  0,   0};
constexpr std::array<int, 5> kLyricsProgram = {77, 77, 106, 107, 107};

// Koto and 17-string koto: string v with s presses. A free tuning takes the
// offsets of strings 2 and up from the custom list. A value that is not a
// string of the instrument (a rest, a technique code, a string the custom list
// does not cover) has no pitch.
qint64 kotoPitch(qint64 v, qint64 s, qint64 t, qint64 k, const QList<qint64>& custom,
                 bool seventeen) {
    const qint64 strings = seventeen ? 17 : 13;
    if (v < 1 || v > strings) return 0;
    const bool isFree = seventeen ? t >= 1 : t >= 11;
    Wide offset = 0;
    if (!isFree) {
        offset = seventeen ? tuningKotoSeventeen(t, v) : tuningKoto(t, v);
    } else if (v >= 2) {
        if (v - 2 >= custom.size()) return 0;
        offset = custom.at(v - 2);
    }
    return saturate(offset + k + s + 9);
}

qint64 ryutekiPitch(qint64 v, qint64 x) {
    qint64 r = v % 9;
    if (r < 0) r += 9;
    return saturate(Wide(kRyuteki[static_cast<std::size_t>(r)]) + (v >= 9 ? 12 : 0) - x);
}

qint64 shouPitch(qint64 v, qint64 type, qint64 x) {
    if (type == 1) return (v >= 2 && v <= 16) ? kShouPipe[static_cast<std::size_t>(v - 2)] : 0;
    if (type == 2) return scaleShou(v, x);
    return 0;
}

}  // namespace

qint64 notationKind(qint64 inst, qint64 subInst) {
    if (inst != 15) return inst;
    return (subInst >= 2 && subInst <= 4) ? subInst : -1;
}

qint64 noteCalcEdit(qint64 value, qint64 second, qint64 third, qint64 inst, qint64 subInst,
                    qint64 tuning, qint64 key, const QList<qint64>& customList) {
    const Wide v = value;
    switch (notationKind(inst, subInst)) {
        case 0:
            return saturate(v + tuningShakuhachi(tuning) - 2);
        case 1:
            return saturate(v + tuningShinobue(tuning));
        case 2:
            return saturate(v + key + tuningShamisen(tuning, second) - 3);
        case 3:
            return kotoPitch(value, second, tuning, key, customList, false);
        case 4:
            return kotoPitch(value, second, tuning, key, customList, true);
        case 5:
            return saturate(v + 24 + tuningTaishou(tuning));
        case 6:
            return saturate(v + key + tuningSanshin(tuning, second) - 3);
        case 7:
            return saturate(v + tuningTaiko(tuning));
        case 9:
            if (value < 0 || value > 5) return 0;
            return saturate(Wide(tuningBiwa(tuning, second)) + key + third + at(kBiwaFret, value));
        case 10:
            return saturate(Wide(at(kHichiriki, value)) - third);
        case 11:
            return ryutekiPitch(value, third);
        case 12:
            return shouPitch(value, second, third);
        case 13:
            return value;
        default:  // 8 narimono, 14 lyrics, unknown kinds
            return 0;
    }
}

qint64 noteCalcMidi(qint64 value, qint64 second, qint64 third, qint64 inst, qint64 subInst,
                    qint64 playInst, qint64 tuning, qint64 key, const QList<qint64>& customList) {
    if (inst == 8) {
        if (second == 1) return 84;
        return second >= 3 ? 60 : 72;
    }
    const int base = inst == 15 ? at(kLyricsOctaveBase, playInst) : at(kOctaveBase, inst);
    const Wide pitch = noteCalcEdit(value, second, third, inst, subInst, tuning, key, customList);
    return saturate(pitch + base);
}

qint64 scaleToNote(qint64 pitch, qint64 stringNo, qint64 inst, qint64 subInst, qint64 tuning,
                   qint64 key) {
    const Wide p = pitch;
    switch (notationKind(inst, subInst)) {
        case 0:
            return saturate(p - tuningShakuhachi(tuning) + 2);
        case 1:
            return saturate(p - tuningShinobue(tuning));
        case 2:
            return saturate(p - key - tuningShamisen(tuning, stringNo) + 3);
        case 5:
            // The taishou-goto's keys are the pitch positions themselves: a
            // key keeps its value whatever the range.
            return pitch;
        case 6:
            return saturate(p - key - tuningSanshin(tuning, stringNo) + 3);
        case 7:
            return saturate(p - tuningTaiko(tuning));
        case 13:
            return pitch;
        default:
            return 0;
    }
}

qint64 midiToneNum(qint64 inst, qint64 playInst) {
    return inst == 15 ? at(kLyricsProgram, playInst) : at(kProgram, inst);
}

std::optional<NoteArgs> noteArgsOf(const MelokuScore& event, qsizetype piece, qint64 inst,
                                   qint64 subInst) {
    // Reads piece `piece` of one record list through the instrument's choice
    // of attributes.
    auto read = [piece](const auto& list, auto pick) -> std::optional<NoteArgs> {
        if (piece < 0 || piece >= list.size()) return std::nullopt;
        return pick(list.at(piece));
    };
    switch (notationKind(inst, subInst)) {
        case 0:
            return read(event.shakuhachiList, [](const MelokuShakuhachi& r) {
                return NoteArgs{r.value, r.alt, 0};
            });
        case 1:
            return read(event.shinobueList, [](const MelokuShinobue& r) {
                return NoteArgs{r.value, r.ornament, 0};
            });
        case 2:
            return read(event.shamisenList, [](const MelokuShamisen& r) {
                return NoteArgs{r.value, r.stringNo, 0};
            });
        case 3:
        case 4:
            return read(event.kotoList, [](const MelokuKoto& r) {
                return NoteArgs{r.value, r.press, 0};
            });
        case 5:
            return read(event.taishouList, [](const MelokuTaishou& r) {
                return NoteArgs{r.value, 0, 0};
            });
        case 6:
            return read(event.sanshinList, [](const MelokuSanshin& r) {
                return NoteArgs{r.value, r.stringNo, 0};
            });
        case 7:
            return read(event.taikoList, [](const MelokuTaiko& r) {
                return NoteArgs{r.hand, r.rim, 0};
            });
        case 8:
            return read(event.narimonoList, [](const MelokuNarimono& r) {
                return NoteArgs{r.value, r.drum, 0};
            });
        case 9:
            return read(event.biwaList, [](const MelokuBiwa& r) {
                return NoteArgs{r.value, r.stringNo, r.press};
            });
        case 10:
            return read(event.hichirikiList, [](const MelokuHichiriki& r) {
                return NoteArgs{r.value, r.type, r.variant};
            });
        case 11:
            return read(event.ryutekiList, [](const MelokuRyuteki& r) {
                return NoteArgs{r.value, r.type, r.variant};
            });
        case 12:
            return read(event.shouList, [](const MelokuShou& r) {
                return NoteArgs{r.value, r.type, 0};
            });
        case 13:
            return read(event.seiyouList, [](const MelokuSeiyou& r) {
                return NoteArgs{r.value, 0, 0};
            });
        default:
            return std::nullopt;
    }
}

MelokuTuningPtr firstTuningOf(const QList<MelokuTuningPtr>& tunings, qint64 part) {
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

MelokuTuningPtr tuningAt(const QList<MelokuTuningPtr>& tunings, qint64 part, qint64 tick) {
    // The list is kept ordered by position, so the last match in list order
    // is the latest change that has started by this tick.
    for (auto it = tunings.crbegin(); it != tunings.crend(); ++it) {
        if (*it && (*it)->ch == part && (*it)->position <= tick) return *it;
    }
    return nullptr;
}

}  // namespace Def
