/*
 * Finds how an instrument can play a given pitch by trying its notes one after another.
 * partPitchOf first gathers a part's instrument and first tuning; a search then asks that
 * PartPitch for the pitch of each candidate and compares it with the wanted one. Koto and biwa
 * keep the last candidate that fits, the wind and shou searches return at the first. When nothing
 * fits, the result is an empty optional, which callers must check before use.
 */
#include "core/meloku_note_search.h"

#include <limits>

#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"

namespace NoteSearch {
namespace {

// Pitches may sit at the ends of the 64-bit range (Def saturates); the
// windows below are compared in 128 bits so that P + 7 cannot wrap.
using Wide = __int128;

bool within(Wide low, Wide pitch, Wide high) {
    return low <= pitch && pitch <= high;
}

}  // namespace

// A signed sum can overflow only when both operands have the same sign, so the sign of b alone
// tells which end to stop at: the maximum plus 1 stays the maximum, the minimum plus -1 the
// minimum.
qint64 addSaturated(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 PartPitch::notationKind() const {
    return Def::notationKind(inst, subInst);
}

qint64 PartPitch::pitchOf(qint64 value, qint64 second, qint64 third) const {
    return Def::noteCalcEdit(value, second, third, inst, subInst, tuning, key, customList);
}

qint64 PartPitch::valueOf(qint64 pitch, qint64 stringNo) const {
    return Def::scaleToNote(pitch, stringNo, inst, subInst, tuning, key);
}

qint64 PartPitch::kotoStrings() const {
    return Def::notationTraits(inst, subInst).strings;
}

bool PartPitch::kotoStringTuned(qint64 s) const {
    const Def::InstTraits& koto = Def::notationTraits(inst, subInst);
    if (s < 1 || s > koto.strings) return false;
    // String 1 needs no custom entry and string s uses entry s - 2, so string 13 of a free tuning
    // needs a list of at least 12 entries.
    return !Def::isFreeTuning(Def::notationKind(inst, subInst), tuning) || s == 1 ||
           s - 2 < customList.size();
}

PartPitch partPitchOf(const MelokuData& data, qint64 part) {
    PartPitch result;
    // A part out of range or null keeps inst and subInst at 0; the tuning is still looked up
    // below.
    if (part >= 0 && part < data.chList.size() && data.chList.at(part)) {
        result.inst = data.chList.at(part)->inst;
        result.subInst = data.chList.at(part)->subInst;
    }
    // Later tuning changes are deliberately not consulted: the whole part is
    // read in the tuning it starts with.
    if (const MelokuTuningPtr first = Def::firstTuningOf(data.tuningList, part)) {
        result.tuning = first->tuning;
        result.key = first->key;
        result.customList = first->customList;
    }
    return result;
}

std::optional<KotoPlace> kotoSearch(const PartPitch& part, qint64 pitch) {
    std::optional<KotoPlace> found;
    for (qint64 s = 1; s <= part.kotoStrings(); ++s) {
        // Untuned strings are skipped before pitchOf is asked, as they have no pitch to compare.
        if (!part.kotoStringTuned(s)) continue;
        const qint64 open = part.pitchOf(s, 0, 0);
        // The last fitting string wins: with several candidates the player
        // presses as little as possible.
        if (within(open, pitch, Wide(open) + 3)) found = KotoPlace{s, pitch - open};
    }
    return found;
}

std::optional<BiwaPlace> biwaSearch(const PartPitch& part, qint64 pitch) {
    std::optional<BiwaPlace> found;
    for (qint64 s = 1; s <= 4; ++s) {
        for (qint64 f = 1; f <= 5; ++f) {
            const qint64 base = part.pitchOf(f, s, 0);
            // Later matches overwrite earlier ones, so a higher string beats a higher fret. A base
            // of 10 covers pitches 10 to 17, and pitch 14 is stored with press 4.
            if (within(base, pitch, Wide(base) + 7)) found = BiwaPlace{f, s, pitch - base};
        }
    }
    return found;
}

std::optional<WindPlace> hichirikiSearch(const PartPitch& part, qint64 pitch) {
    for (qint64 h = 0; h <= 8; ++h) {
        const qint64 p = part.pitchOf(h, 0, 0);
        // The window lies below the note, since a variant can only lower it: a note at 10 serves
        // 10, 9 and 8 with variants 0, 1 and 2.
        if (within(Wide(p) - 2, pitch, p)) return WindPlace{h, p - pitch};
    }
    return std::nullopt;
}

std::optional<WindPlace> ryutekiSearch(const PartPitch& part, qint64 pitch) {
    for (qint64 r = 0; r <= 17; ++r) {
        const qint64 p = part.pitchOf(r, 0, 0);
        const qint64 rest = r % 9;
        // Over 0 to 17 this allows lowering on 3, 6, 7, 12, 15 and 16; the other notes must match
        // exactly.
        const qint64 lowered = (rest == 3 || rest == 6 || rest == 7) ? 1 : 0;
        if (within(Wide(p) - lowered, pitch, p)) return WindPlace{r, p - pitch};
    }
    return std::nullopt;
}

std::optional<qint64> shouSearch(const PartPitch& part, qint64 pitch) {
    for (qint64 s = 2; s <= 16; ++s) {
        if (part.pitchOf(s, 1, 0) == pitch) return s;
    }
    return std::nullopt;
}

}  // namespace NoteSearch
