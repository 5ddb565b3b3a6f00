#include "core/meloku_key_change.h"

#include <optional>
#include <type_traits>

#include "core/meloku_note_search.h"
#include "model/def/def_instrument.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"

using NoteSearch::addSaturated;
using NoteSearch::kSeiyouTop;
using NoteSearch::kShakuhachiTop;
using NoteSearch::kShinobueTop;
using NoteSearch::PartPitch;

namespace {

// Highest value a moved note may take, per kind. For the taishou-goto, the
// shamisen and the sanshin these lie below what their palettes offer: a
// transposed note has to stay within them.
constexpr qint64 kTaishouTop = 26;
constexpr qint64 kShamisenTop = 20;
constexpr qint64 kSanshinTop[4] = {0, 5, 7, 9};  // per string 1..3

bool isTransposableKind(qint64 kind) {
    return Def::instTraits(kind).transpose;
}

bool inRange(qint64 value, qint64 top) {
    return value >= 0 && value <= top;
}

// The rules of one part: each takes a record and answers the record as it
// reads after the move, or nothing when the moved note cannot be written.
class Mover {
  public:
    Mover(const PartPitch& part, qint64 shift) : part(part), shift(shift) {}

  private:
    struct Place {
        qint64 value;
        qint64 string;
    };

    // Shifts a note of a three-string instrument (strings 1..3, `tops` the
    // highest position of each). A position that leaves its string moves to
    // the next lower or higher string, written there at the same pitch;
    // nothing when no string can hold it, so no note ever becomes a rest.
    std::optional<Place> restring(qint64 value, qint64 string, const qint64 (&tops)[4]) const {
        if (string < 1 || string > 3) return std::nullopt;
        const qint64 target = addSaturated(part.pitchOf(value, string, 0), shift);
        value = addSaturated(value, shift);
        if (value < 0) {
            if (string == 3) {
                string = 2;
                value = part.valueOf(target, 2);
            }
            if (string == 2 && value < 0) {
                string = 1;
                value = part.valueOf(target, 1);
            }
            if (string == 1 && value < 0) return std::nullopt;
        }
        if (string == 1 && value > tops[1]) {
            string = 2;
            value = part.valueOf(target, 2);
        }
        if (string == 2 && value > tops[2]) {
            string = 3;
            value = part.valueOf(target, 3);
        }
        if (string == 3 && value > tops[3]) return std::nullopt;
        if (!inRange(value, tops[string])) return std::nullopt;
        return Place{value, string};
    }

  public:
    std::optional<MelokuSeiyou> move(MelokuSeiyou r) const {
        if (r.value == -1) return r;
        r.value = addSaturated(r.value, shift);
        if (!inRange(r.value, kSeiyouTop)) return std::nullopt;
        return r;
    }

    std::optional<MelokuShakuhachi> move(MelokuShakuhachi r) const {
        if (r.value == -1) {
            r.alt = 0;
            return r;
        }
        r.value = addSaturated(r.value, shift);
        if (!inRange(r.value, kShakuhachiTop)) return std::nullopt;
        r.alt = (r.value == 8 || r.value == 14) ? 1 : (r.value == 13 ? 2 : 0);
        return r;
    }

    std::optional<MelokuShinobue> move(MelokuShinobue r) const {
        if (r.value == -1) return r;
        r.value = addSaturated(r.value, shift);
        if (!inRange(r.value, kShinobueTop)) return std::nullopt;
        return r;
    }

    std::optional<MelokuTaishou> move(MelokuTaishou r) const {
        if (r.value == -1) return r;
        r.value = addSaturated(r.value, shift);
        if (!inRange(r.value, kTaishouTop)) return std::nullopt;
        return r;
    }

    std::optional<MelokuShamisen> move(MelokuShamisen r) const {
        if (r.value == -1) {
            r.stringNo = 2;
            return r;
        }
        static constexpr qint64 kTops[4] = {0, kShamisenTop, kShamisenTop, kShamisenTop};
        const std::optional<Place> place = restring(r.value, r.stringNo, kTops);
        if (!place) return std::nullopt;
        r.value = place->value;
        r.stringNo = place->string;
        return r;
    }

    std::optional<MelokuSanshin> move(MelokuSanshin r) const {
        if (r.value == -1) {
            r.stringNo = 1;
            return r;
        }
        const std::optional<Place> place = restring(r.value, r.stringNo, kSanshinTop);
        if (!place) return std::nullopt;
        r.value = place->value;
        r.stringNo = place->string;
        return r;
    }

    std::optional<MelokuKoto> move(MelokuKoto r) const {
        if (r.value == -1) {
            r.press = 0;
            return r;
        }
        // Technique codes (above 50) and values that name no tuned string
        // have no pitch to move.
        if (!part.kotoStringTuned(r.value)) return r;
        const qint64 target = addSaturated(part.pitchOf(r.value, r.press, 0), shift);
        const std::optional<NoteSearch::KotoPlace> place = NoteSearch::kotoSearch(part, target);
        if (!place) return std::nullopt;
        r.value = place->string;
        r.press = place->press;
        return r;
    }

    std::optional<MelokuBiwa> move(MelokuBiwa r) const {
        if (r.value == -1) {
            r.stringNo = 0;
            r.press = 0;
            return r;
        }
        // The stroke symbols (11 and up) are not pitches.
        if (r.value < 0 || r.value > 5) return r;
        const qint64 target = addSaturated(part.pitchOf(r.value, r.stringNo, r.press), shift);
        const std::optional<NoteSearch::BiwaPlace> place = NoteSearch::biwaSearch(part, target);
        if (!place) return std::nullopt;
        r.value = place->fret;
        r.stringNo = place->string;
        r.press = place->press;
        return r;
    }

    std::optional<MelokuHichiriki> move(MelokuHichiriki r) const {
        if (r.value == -1) {
            r.variant = 0;
            return r;
        }
        if (r.type != 1) return r;  // kana-notation entries carry no pitch
        const qint64 target = addSaturated(part.pitchOf(r.value, r.type, r.variant), shift);
        const std::optional<NoteSearch::WindPlace> place =
            NoteSearch::hichirikiSearch(part, target);
        if (!place) return std::nullopt;
        r.value = place->value;
        r.variant = place->variant;
        return r;
    }

    std::optional<MelokuRyuteki> move(MelokuRyuteki r) const {
        if (r.value == -1) {
            r.variant = 0;
            return r;
        }
        if (r.type != 1) return r;
        const qint64 target = addSaturated(part.pitchOf(r.value, r.type, r.variant), shift);
        const std::optional<NoteSearch::WindPlace> place = NoteSearch::ryutekiSearch(part, target);
        if (!place) return std::nullopt;
        r.value = place->value;
        r.variant = place->variant;
        return r;
    }

    std::optional<MelokuShou> move(MelokuShou r) const {
        if (r.value == -1) return r;
        if (r.type != 1) return r;  // chords and the hold mark stay
        const qint64 target = addSaturated(part.pitchOf(r.value, r.type, 0), shift);
        const std::optional<qint64> pipe = NoteSearch::shouSearch(part, target);
        if (!pipe) return std::nullopt;
        r.value = *pipe;
        return r;
    }

  private:
    const PartPitch& part;
    const qint64 shift;
};

// Runs the rules over pieces 0..count-1 of one record list. In the check
// pass (a list read-only) nothing is written; in the apply pass each record
// is written as soon as it is worked out. Returns false at the first record
// that cannot be written.
template <typename List>
bool movePieces(List& list, qint64 count, const Mover& mover) {
    using Record = typename std::remove_const_t<List>::value_type;
    const qsizetype pieces = count < list.size() ? static_cast<qsizetype>(count) : list.size();
    for (qsizetype i = 0; i < pieces; ++i) {
        const std::optional<Record> moved = mover.move(list.at(i));
        if (!moved) return false;
        // Writing only what changed keeps unchanged lists shared with the
        // undo history.
        if constexpr (!std::is_const_v<List>) {
            if (!(*moved == list.at(i))) list[i] = *moved;
        }
    }
    return true;
}

// Checks the notes of `e` (read-only) or moves them (writable).
template <typename Score>
bool moveEvent(Score& e, qint64 kind, const Mover& mover) {
    switch (Def::instTraits(kind).records) {
        case Def::RecordList::Shakuhachi:
            return movePieces(e.shakuhachiList, e.count, mover);
        case Def::RecordList::Shinobue:
            return movePieces(e.shinobueList, e.count, mover);
        case Def::RecordList::Shamisen:
            return movePieces(e.shamisenList, e.count, mover);
        case Def::RecordList::Koto:
            return movePieces(e.kotoList, e.count, mover);
        case Def::RecordList::Taishou:
            return movePieces(e.taishouList, e.count, mover);
        case Def::RecordList::Sanshin:
            return movePieces(e.sanshinList, e.count, mover);
        case Def::RecordList::Biwa:
            return movePieces(e.biwaList, e.count, mover);
        case Def::RecordList::Hichiriki:
            return movePieces(e.hichirikiList, e.count, mover);
        case Def::RecordList::Ryuteki:
            return movePieces(e.ryutekiList, e.count, mover);
        case Def::RecordList::Shou:
            return movePieces(e.shouList, e.count, mover);
        case Def::RecordList::Seiyou:
            return movePieces(e.seiyouList, e.count, mover);
        default:
            return false;
    }
}

// Checks every note of the part (writer null), or moves them through the
// repository that holds them.
bool movePart(const MelokuData& data, qint64 ch, qint64 kind, const Mover& mover,
              MelokuRepository* writer) {
    for (const MelokuScorePtr& e : data.scoreList) {
        if (!e || e->ch != ch) continue;
        // Comments, breath marks, ties and lyrics have no pitch.
        if (e->kind != MelokuScore::kindNote && e->kind != MelokuScore::kindNoteAlt) continue;
        if (!writer) {
            if (!moveEvent(*e, kind, mover)) return false;
            continue;
        }
        writer->edit(e, [&](MelokuScore& s) { moveEvent(s, kind, mover); });
    }
    return true;
}

}  // namespace

MelokuKeyChange::MelokuKeyChange(MelokuRepository& repository) : repository(repository) {}

bool MelokuKeyChange::keyChange(qint64 ch, qint64 shift) {
    MelokuData& data = repository.getData();
    if (ch < 0 || ch >= data.chList.size() || !data.chList.at(ch)) return true;
    const qint64 kind = data.chList.at(ch)->inst;
    if (!isTransposableKind(kind)) return true;

    const PartPitch part = NoteSearch::partPitchOf(data, ch);
    const Mover mover(part, shift);
    // Check every note first, so that a refusal leaves the document and the
    // undo history exactly as they were.
    if (!movePart(data, ch, kind, mover, nullptr)) return true;

    // One snapshot after the change: one undo takes back exactly this
    // transposition, and nothing between it and the edit before it is
    // recorded twice.
    const MelokuEditScope scope(repository, MelokuEditScope::Snapshots::once);
    movePart(data, ch, kind, mover, &repository);
    return false;
}
