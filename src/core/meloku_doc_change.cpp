/*
 * Rewrites the notes of one part in the notation of another part's instrument. melokuChange checks
 * both parts and lets a Converter walk the event list: readSource reduces each record to a pitch
 * or a rest with its playing marks, and writeRecord looks for a place for it on the destination.
 * An event with a piece that finds no place is left out and reported through notWritten. Shamisen
 * events first wait in a group, one position at a time, so that flushGroup can spread a chord over
 * the strings. The document itself is changed only after the walk has ended.
 */
#include "core/meloku_doc_change.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "core/meloku_note_search.h"
#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"

using NoteSearch::kSeiyouTop;
using NoteSearch::kShakuhachiTop;
using NoteSearch::kShinobueTop;
using NoteSearch::PartPitch;

namespace {

// Positions a converted note may take, per destination.
constexpr qint64 kTaishouTop = 33;
constexpr qint64 kShamisenTop = 24;
constexpr qint64 kSanshinLowTop = 19;   // strings 1 and 2
constexpr qint64 kSanshinHighTop = 24;  // string 3

// Both note kinds are read, but convertEvent writes every new event as kindNote.
bool isNoteEvent(const MelokuScore& e) {
    return e.kind == MelokuScore::kindNote || e.kind == MelokuScore::kindNoteAlt;
}

// One source record as the destination needs it.
struct SourceNote {
    // When this is set, pitch has no meaning and the writers store the value -1.
    bool rest = false;
    qint64 pitch = 0;
    qint64 stringNo = 0;  // the string to prefer on a shamisen or sanshin; 0 none
    // This and the next two fields hold the source notation's own codes. A writer must check the
    // source kind before copying them, or translate them.
    qint64 fingering = 0;
    qint64 technique = 0;
    qint64 ornament = 0;
};

// A pitch on each string of a three-string instrument (strings 1..3, `tops`
// the highest position of each): its position there, whether the string can
// play it, and the lowest string on which it is the open string (0: none).
struct StringOptions {
    // The arrays are indexed by string number, so slot 0 stays unused. A value is filled in even
    // where the string cannot play it; check `able` before using it.
    std::array<qint64, 4> value{};
    std::array<bool, 4> able{};
    bool any = false;
    qint64 open = 0;
};

// For example, with every top at 24 and positions 7, 0 and -5 on strings 1 to 3, strings 1 and 2
// are able, string 3 is not, and `open` is 2.
StringOptions stringOptions(const PartPitch& part, qint64 pitch, const qint64 (&tops)[4]) {
    StringOptions o;
    for (qint64 s = 1; s <= 3; ++s) {
        o.value[s] = part.valueOf(pitch, s);
        o.able[s] = o.value[s] >= 0 && o.value[s] <= tops[s];
        o.any = o.any || o.able[s];
        if (o.open == 0 && o.value[s] == 0) o.open = s;
    }
    return o;
}

// Hichiriki and ryuteki records are written alike: a rest is a kana entry
// with value -1, a pitch takes the place the instrument's search finds.
template <typename Record, typename Search>
bool appendWindRecord(MelokuRecordList<Record>& list, const SourceNote& n, Search&& search) {
    Record r;
    if (n.rest) {
        r.type = 2;
        r.value = -1;
    } else {
        // The search is passed as a callable so that it runs only for a sounding note. If it finds
        // nothing, the list is left untouched.
        const std::optional<NoteSearch::WindPlace> place = search();
        if (!place) return false;
        r.type = 1;
        r.value = place->value;
        r.variant = place->variant;
    }
    list.append(r);
    return true;
}

// The kinds the conversion names (by their notation).
enum Dest : qint64 {
    // The enum is unscoped and based on qint64, so these numbers serve directly as case labels
    // against inst and notationKind().
    kShakuhachi = Def::kindNumber(Def::InstKind::Shakuhachi),
    kShinobue = Def::kindNumber(Def::InstKind::Shinobue),
    kShamisen = Def::kindNumber(Def::InstKind::Shamisen),
    kKoto = Def::kindNumber(Def::InstKind::Koto),
    kKoto17 = Def::kindNumber(Def::InstKind::Koto17),
    kTaishou = Def::kindNumber(Def::InstKind::Taishou),
    kSanshin = Def::kindNumber(Def::InstKind::Sanshin),
    kBiwa = Def::kindNumber(Def::InstKind::Biwa),
    kHichiriki = Def::kindNumber(Def::InstKind::Hichiriki),
    kRyuteki = Def::kindNumber(Def::InstKind::Ryuteki),
    kShou = Def::kindNumber(Def::InstKind::Shou),
    kSeiyou = Def::kindNumber(Def::InstKind::Seiyou),
};

// Whether a record of notation kind `kind` stands for a sounding pitch. Koto
// technique codes, strings a tuning does not define, biwa stroke symbols,
// kana-notation entries and the shou's hold mark have none: the pitch tables
// would give them a made-up pitch, so they are not written as notes.
bool hasPitch(const PartPitch& part, const Def::NoteArgs& args) {
    // The caller has already taken out records with value -1 as rests, so what arrives here is
    // meant to sound or is a mark.
    switch (part.notationKind()) {
        case kKoto:
        case kKoto17:
            return part.kotoStringTuned(args.value);
        case kBiwa:
            return args.value >= 0 && args.value <= 5;
        case kHichiriki:
        case kRyuteki:
            return args.second == 1;
        case kShou:
            return args.second == 1 || args.second == 2;
        default:
            return true;
    }
}

// Like isSourceKind, this is asked with the part's inst number, not with its notation kind.
bool isDestinationKind(qint64 kind) {
    return Def::instTraits(kind).convertTo;
}

bool isSourceKind(qint64 kind) {
    return Def::instTraits(kind).convertFrom;
}

// Reads the document without changing it and collects the new events apart, so the list stays
// stable during the walk. Nothing resets the state at the start of run(), so each conversion takes
// a new object.
class Converter {
  public:
    // Both indexes must name existing parts; melokuChange checks this first. The pitch data of
    // each part is worked out once here and used for all notes.
    Converter(const MelokuData& data, qint64 source, qint64 destination)
        : data(data),
          sourcePart(source),
          destinationPart(destination),
          src(NoteSearch::partPitchOf(data, source)),
          dst(NoteSearch::partPitchOf(data, destination)) {}

    // Walks the whole event list; afterwards `converted` holds the new
    // events in the order they were made.
    void run();

    QList<MelokuScorePtr> converted;
    // Set as soon as one event is dropped and never cleared again; melokuChange returns it.
    bool notWritten = false;

  private:
    // Gives no value when the piece cannot be read or has no pitch, which makes convertEvent drop
    // the event. A rest does give a value.
    std::optional<SourceNote> readSource(const MelokuScore& e, qsizetype piece) const;
    void convertEvent(const MelokuScore& e);
    bool writeRecord(MelokuScore& out, const SourceNote& n, bool firstRecord, MlkScoreAdd& add);

    bool writeShamisen(MelokuScore& out, const SourceNote& n, bool firstRecord, MlkScoreAdd& add);
    bool writeSanshin(MelokuScore& out, const SourceNote& n);

    // The shamisen group: the events of one position (a chord) wait here
    // until the next position begins, so that their strings can be spread.
    static MelokuShamisen& firstNote(MlkScoreAdd& c) { return c.score->shamisenList[0]; }
    MlkScoreAdd* selectOn(qint64 string, bool MlkScoreAdd::*able);
    qint64 valueOn(MlkScoreAdd& c, qint64 string) const;
    void moveTo(MlkScoreAdd& c, qint64 string, bool countIt);
    void flushGroup();

    // Held by reference, so the document must outlive the converter.
    const MelokuData& data;
    const qint64 sourcePart;
    const qint64 destinationPart;
    const PartPitch src;
    const PartPitch dst;

    QList<MlkScoreAdd> group;
    // Only the first record of an event is counted, so an event of several pieces weighs as one
    // note of the chord.
    std::array<qint64, 4> counts{};  // group notes per string 1..3 (slot 0 unused)
    // Set by writeShamisen and compared by run() with the next event's position; -1 until a first
    // shamisen record is written.
    qint64 groupPosition = -1;
    // Starting at 0, it draws the first fretted note towards the lowest position available.
    qint64 previousValue = 0;  // Y: the value of the previous first note
};

std::optional<SourceNote> Converter::readSource(const MelokuScore& e, qsizetype piece) const {
    const std::optional<Def::NoteArgs> args = Def::noteArgsOf(e, piece, src.inst, src.subInst);
    if (!args) return std::nullopt;
    SourceNote n;
    // Tested before hasPitch, which would refuse a kana entry: a hichiriki or ryuteki rest is
    // written as one, with value -1.
    if (args->value == -1) {
        n.rest = true;
    } else if (!hasPitch(src, *args)) {
        return std::nullopt;
    } else {
        n.pitch = src.pitchOf(args->value, args->second, args->third);
    }
    // The attributes that the destination may carry over, set on rests too.
    switch (src.notationKind()) {
        case kShinobue:
            n.ornament = e.shinobueList.at(piece).ornament;
            break;
        case kShamisen: {
            const MelokuShamisen& r = e.shamisenList.at(piece);
            n.stringNo = r.stringNo;
            n.fingering = r.fingering;
            n.technique = r.technique;
            break;
        }
        case kKoto:
        case kKoto17:
            n.technique = e.kotoList.at(piece).technique;
            break;
        case kTaishou: {
            const MelokuTaishou& r = e.taishouList.at(piece);
            n.fingering = r.fingering;
            n.technique = r.technique;
            break;
        }
        case kSanshin: {
            const MelokuSanshin& r = e.sanshinList.at(piece);
            n.stringNo = r.stringNo;
            n.fingering = r.fingering;
            n.technique = r.technique;
            break;
        }
        // For the other notations the string, fingering, technique and ornament stay 0.
        default:
            break;
    }
    return n;
}

// Converts the source part's notes in list order. Grouping a chord relies on events of equal
// position standing next to each other in the list.
void Converter::run() {
    const QList<MelokuScorePtr>& list = data.scoreList;
    const bool shamisen = dst.inst == kShamisen;
    for (qsizetype k = 0; k < list.size(); ++k) {
        const MelokuScorePtr& e = list.at(k);
        if (e && e->ch == sourcePart && isNoteEvent(*e)) convertEvent(*e);
        // Checked after every event, whatever its part or kind: a comment
        // standing at the same position as the last chord must not keep
        // that chord out of the new part.
        if (shamisen) {
            const bool last = k + 1 == list.size();
            // With positions 8, 8 and 12, the group stays open after the first event and is
            // flushed after the second, because 12 differs from 8. The end of the list or a null
            // neighbour flushes too, so the last chord is not lost. Flushing an empty group
            // changes no event and keeps previousValue.
            if (last || !list.at(k + 1) || list.at(k + 1)->position != groupPosition) flushGroup();
        }
    }
}

// Builds the whole event before handing it on. `out` reaches `converted` or the group only after
// all its pieces are written, so a half-written event never gets out.
void Converter::convertEvent(const MelokuScore& e) {
    auto out = std::make_shared<MelokuScore>();
    out->ch = destinationPart;
    out->position = e.position;
    out->length = e.length;
    out->count = e.count;
    out->kind = MelokuScore::kindNote;
    MlkScoreAdd add;
    add.score = out;
    // An event without pieces would break the rule that every note event
    // holds a record.
    if (e.count < 1) {
        notWritten = true;
        return;
    }
    for (qint64 i = 0; i < e.count; ++i) {
        const std::optional<SourceNote> n = readSource(e, i);
        // The index test marks the first record, the only one that enters the string counts and
        // that flushGroup may move.
        if (!n || !writeRecord(*out, *n, i == 0, add)) {
            // One piece that cannot be written drops the whole event.
            notWritten = true;
            return;
        }
    }
    if (dst.inst == kShamisen) {
        // The group entry shares its event with `out`, so a string changed later in flushGroup
        // changes the event that ends up in `converted`.
        group.append(add);
    } else {
        converted.append(out);
    }
}

// Appends one record to the list of the destination's notation, or returns false and appends
// nothing when the instrument has no place for the pitch. Marks are copied only between like
// notations, because the same code can mean something else in another one.
bool Converter::writeRecord(MelokuScore& out, const SourceNote& n, bool firstRecord,
                            MlkScoreAdd& add) {
    const qint64 sourceKind = src.notationKind();
    switch (dst.inst) {
        case kSeiyou: {
            MelokuSeiyou r;
            r.value = -1;
            if (!n.rest) {
                // String 0 is passed for instruments whose position does not depend on a string.
                r.value = dst.valueOf(n.pitch, 0);
                if (r.value < 0 || r.value > kSeiyouTop) return false;
            }
            out.seiyouList.append(r);
            return true;
        }
        case kShakuhachi: {
            MelokuShakuhachi r;
            r.value = -1;
            if (!n.rest) {
                r.value = dst.valueOf(n.pitch, 0);
                if (r.value < 0 || r.value > kShakuhachiTop) return false;
                // The written forms the notation uses for these positions.
                r.alt = (r.value == 8 || r.value == 14) ? 1 : (r.value == 13 ? 2 : 0);
            }
            out.shakuhachiList.append(r);
            return true;
        }
        case kShinobue: {
            MelokuShinobue r;
            r.value = -1;
            if (!n.rest) {
                r.value = dst.valueOf(n.pitch, 0);
                if (r.value < 0 || r.value > kShinobueTop) return false;
            }
            if (sourceKind == kShinobue) r.ornament = n.ornament;
            out.shinobueList.append(r);
            return true;
        }
        case kKoto:
        case kKoto17: {
            MelokuKoto r;
            r.value = -1;
            if (!n.rest) {
                // The search returns a string together with a press; both must be stored, since
                // the string alone may sound another pitch.
                const std::optional<NoteSearch::KotoPlace> place =
                    NoteSearch::kotoSearch(dst, n.pitch);
                if (!place) return false;
                r.value = place->string;
                r.press = place->press;
            }
            // The two koto kinds share their technique codes, so these pass either way between
            // them.
            if (sourceKind == kKoto || sourceKind == kKoto17) r.technique = n.technique;
            out.kotoList.append(r);
            return true;
        }
        case kTaishou: {
            MelokuTaishou r;
            r.value = -1;
            if (!n.rest) {
                r.value = dst.valueOf(n.pitch, 0);
                if (r.value < 0 || r.value > kTaishouTop) return false;
            }
            if (sourceKind == kTaishou) {
                r.fingering = n.fingering;
                r.technique = n.technique;
            }
            out.taishouList.append(r);
            return true;
        }
        case kSanshin:
            return writeSanshin(out, n);
        case kBiwa: {
            MelokuBiwa r;
            r.techniqueString = 1;
            if (n.rest) {
                r.value = -1;
                // A biwa rest names string 0, unlike the sanshin's rest on string 1 and the
                // shamisen's on string 2.
                r.stringNo = 0;
            } else {
                const std::optional<NoteSearch::BiwaPlace> place =
                    NoteSearch::biwaSearch(dst, n.pitch);
                if (!place) return false;
                r.value = place->fret;
                r.stringNo = place->string;
                r.press = place->press;
            }
            out.biwaList.append(r);
            return true;
        }
        case kHichiriki:
            return appendWindRecord(out.hichirikiList, n,
                                    [&] { return NoteSearch::hichirikiSearch(dst, n.pitch); });
        case kRyuteki:
            return appendWindRecord(out.ryutekiList, n,
                                    [&] { return NoteSearch::ryutekiSearch(dst, n.pitch); });
        case kShou: {
            // Chords are never made: one pitch is one pipe.
            MelokuShou r;
            // A shou rest keeps type 1 and is known by its value -1, whereas hichiriki and ryuteki
            // rests take type 2.
            r.type = 1;
            r.value = -1;
            if (!n.rest) {
                const std::optional<qint64> pipe = NoteSearch::shouSearch(dst, n.pitch);
                if (!pipe) return false;
                r.value = *pipe;
            }
            out.shouList.append(r);
            return true;
        }
        case kShamisen:
            return writeShamisen(out, n, firstRecord, add);
        // A destination without a case here loses every event, and melokuChange then returns true.
        default:
            return false;
    }
}

// Picks the string in a fixed order: an open string first, then the source's own string if it can
// play the note, then the highest-numbered string that can. No account is taken of chords or of
// the note before.
bool Converter::writeSanshin(MelokuScore& out, const SourceNote& n) {
    MelokuSanshin r;
    const qint64 sourceKind = src.notationKind();
    if (sourceKind == kSanshin) {
        r.fingering = n.fingering;
        r.technique = n.technique;
    } else if (sourceKind == kShamisen) {
        // The shamisen techniques that the sanshin writes too.
        r.fingering = n.fingering;
        // Technique 2 becomes 1, 5 becomes 2 and the rest are cleared. writeShamisen does the
        // reverse, so these two survive a conversion there and back.
        r.technique = n.technique == 2 ? 1 : (n.technique == 5 ? 2 : 0);
    }
    if (n.rest) {
        r.value = -1;
        r.stringNo = 1;
        out.sanshinList.append(r);
        return true;
    }
    static constexpr qint64 kTops[4] = {0, kSanshinLowTop, kSanshinLowTop, kSanshinHighTop};
    const StringOptions options = stringOptions(dst, n.pitch, kTops);
    const auto& able = options.able;
    if (!options.any) return false;
    qint64 string = options.open;
    if (string == 0) {
        // Counts down and stops at the first able string. With positions 16, 11 and 4, string 3 is
        // taken; if the source note names string 2, the line after the loop changes that to string
        // 2 at position 11.
        for (qint64 s = 3; s >= 1 && string == 0; --s) {
            if (able[s]) string = s;
        }
        if (n.stringNo >= 1 && n.stringNo <= 3 && able[n.stringNo]) string = n.stringNo;
    }
    r.value = options.value[string];
    r.stringNo = string;
    out.sanshinList.append(r);
    return true;
}

// Chooses a string from what is known so far: the previous note and the chord notes already
// placed. Notes that come later in the same chord may still make flushGroup move this one.
bool Converter::writeShamisen(MelokuScore& out, const SourceNote& n, bool firstRecord,
                              MlkScoreAdd& add) {
    MelokuShamisen r;
    const qint64 sourceKind = src.notationKind();
    if (sourceKind == kShamisen) {
        r.fingering = n.fingering;
        r.technique = n.technique;
    } else if (sourceKind == kSanshin) {
        r.fingering = n.fingering;
        r.technique = n.technique == 1 ? 2 : (n.technique == 2 ? 5 : 0);
    }
    // These are the flags of a rest. Able on string 2 only, it is never moved by flushGroup, which
    // shifts a note sharing that string instead.
    std::array<bool, 4> able{false, false, true, false};
    if (n.rest) {
        r.value = -1;
        r.stringNo = 2;
    } else {
        static constexpr qint64 kTops[4] = {0, kShamisenTop, kShamisenTop, kShamisenTop};
        const StringOptions options = stringOptions(dst, n.pitch, kTops);
        const auto& x = options.value;
        able = options.able;
        if (!options.any) return false;
        // An open string wins at once, whatever the distance and even if the string is already
        // taken; flushGroup sorts out such a clash.
        qint64 string = options.open;
        if (string == 0) {
            // Keep the left hand near the previous note.
            qint64 distance = 999;
            if (able[1]) {
                string = 1;
                distance = std::abs(x[1] - previousValue);
            }
            // With previousValue 4 and positions 10 and 5 on strings 1 and 2, the distances are 6
            // and 1, so string 2 is chosen. A tie keeps the lower string because the comparison is
            // strict. The starting distance of 999 lets the first able string win when string 1 is
            // out.
            for (qint64 s = 2; s <= 3; ++s) {
                if (able[s] && std::abs(x[s] - previousValue) < distance) {
                    string = s;
                    distance = std::abs(x[s] - previousValue);
                }
            }
            // Spread a chord: a string already taken at this position gives
            // way to a free one that can play the note.
            const qint64 chosen = string;
            if (counts[chosen] >= 1) {
                // The loop does not stop at the first match, so of two free strings the
                // higher-numbered one is taken.
                for (qint64 s = 1; s <= 3; ++s) {
                    if (s != chosen && counts[s] == 0 && able[s]) string = s;
                }
            }
            // Comes last on purpose: the string named by a shamisen or sanshin source overrides
            // both the nearest position and the spreading.
            if (n.stringNo >= 1 && n.stringNo <= 3 && able[n.stringNo]) string = n.stringNo;
        }
        r.value = x[string];
        r.stringNo = string;
    }
    out.shamisenList.append(r);
    if (firstRecord) {
        counts[r.stringNo] += 1;
        previousValue = r.value;
        groupPosition = out.position;
        // Kept for flushGroup, which moves notes by these flags without working out the options
        // again.
        add.string1Able = able[1];
        add.string2Able = able[2];
        add.string3Able = able[3];
    }
    return true;
}

// Looks at the first two group notes on `string` and returns one that can move to the string whose
// flag `able` names, or null if neither can. The later note is preferred unless it is open and the
// earlier one can move. The pointer leads into `group` and is valid only while the group is
// unchanged.
MlkScoreAdd* Converter::selectOn(qint64 string, bool MlkScoreAdd::*able) {
    MlkScoreAdd* f = nullptr;
    MlkScoreAdd* g = nullptr;
    for (MlkScoreAdd& c : group) {
        if (firstNote(c).stringNo != string) continue;
        if (!f) {
            f = &c;
        } else {
            g = &c;
            break;
        }
    }
    // An open string is the easiest note of a chord: move the other one.
    if (f && g && firstNote(*f).value == 0 && g->*able) return g;
    if (f && g && firstNote(*g).value == 0 && f->*able) return f;
    if (g && g->*able) return g;
    if (f && f->*able) return f;
    return nullptr;
}

// Goes through the pitch, so the note sounds the same on the new string. The result is not checked
// against the neck; callers test the able flag of the target string first.
qint64 Converter::valueOn(MlkScoreAdd& c, qint64 string) const {
    const MelokuShamisen& r = firstNote(c);
    return dst.valueOf(dst.pitchOf(r.value, r.stringNo, 0), string);
}

void Converter::moveTo(MlkScoreAdd& c, qint64 string, bool countIt) {
    MelokuShamisen& r = firstNote(c);
    const qint64 from = r.stringNo;
    // Must come before the string number is changed, because valueOn reads the old string to find
    // the pitch.
    r.value = valueOn(c, string);
    r.stringNo = string;
    // A swap passes false: two notes trade strings, so the number on each string stays the same.
    if (countIt) {
        counts[from] -= 1;
        counts[string] += 1;
    }
}

// Finishes the chord of one position: thins out crowded strings, tries swaps, hands the events to
// `converted` and clears the state for the next position.
void Converter::flushGroup() {
    // One pass may not be enough. Three notes on string 1 that can play anywhere become 2, 1, 0 in
    // the first round and 1, 1, 1 in the second. A move off string 3 can also crowd a string
    // already checked.
    for (int round = 0; round < 2; ++round) {
        if (counts[1] >= 2) {
            if (MlkScoreAdd* c = selectOn(1, &MlkScoreAdd::string2Able)) {
                // Goes to string 2 unless that is taken and the note can also play on string 3.
                moveTo(*c, (counts[2] >= 1 && c->string3Able) ? 3 : 2, true);
            }
        }
        if (counts[2] >= 2) {
            if (MlkScoreAdd* c = selectOn(2, &MlkScoreAdd::string3Able)) {
                moveTo(*c, (counts[3] >= 1 && c->string1Able) ? 1 : 3, true);
            } else if (MlkScoreAdd* c1 = selectOn(2, &MlkScoreAdd::string1Able)) {
                // Reached only if neither of the two notes examined can play on string 3.
                moveTo(*c1, 1, true);
            }
        }
        if (counts[3] >= 2) {
            if (MlkScoreAdd* c = selectOn(3, &MlkScoreAdd::string2Able)) {
                moveTo(*c, (counts[2] >= 1 && c->string1Able) ? 1 : 2, true);
            }
        }
    }

    // Swap the strings of two notes of the chord when that brings them
    // closer together on the neck.
    struct Swap {
        // Note a leaves aFrom for bFrom, and note b goes the other way. Each flag tells whether
        // the note can play on the string it would move to.
        qint64 aFrom;
        bool MlkScoreAdd::*aAble;
        qint64 bFrom;
        bool MlkScoreAdd::*bAble;
    };
    // Only neighbouring strings are exchanged, 1 with 2 and 2 with 3. Each pair is listed in both
    // directions because the loops below fix which note is a.
    static constexpr std::array<Swap, 4> swaps = {{
        {1, &MlkScoreAdd::string2Able, 2, &MlkScoreAdd::string1Able},
        {2, &MlkScoreAdd::string1Able, 1, &MlkScoreAdd::string2Able},
        {2, &MlkScoreAdd::string3Able, 3, &MlkScoreAdd::string2Able},
        {3, &MlkScoreAdd::string2Able, 2, &MlkScoreAdd::string3Able},
    }};
    for (qsizetype i = 0; i < group.size(); ++i) {
        for (qsizetype j = i + 1; j < group.size(); ++j) {
            MlkScoreAdd& a = group[i];
            MlkScoreAdd& b = group[j];
            for (const Swap& swap : swaps) {
                const MelokuShamisen& ra = firstNote(a);
                const MelokuShamisen& rb = firstNote(b);
                // Open strings and rests keep their place.
                if (ra.value <= 0 || rb.value <= 0) continue;
                if (ra.stringNo != swap.aFrom || !(a.*swap.aAble)) continue;
                if (rb.stringNo != swap.bFrom || !(b.*swap.bAble)) continue;
                const qint64 aNew = valueOn(a, swap.bFrom);
                const qint64 bNew = valueOn(b, swap.aFrom);
                // If positions 9 and 2 would become 4 and 7, the gap shrinks from 7 to 3 and the
                // swap is made. The strict comparison also stops the next table entry, which sees
                // the new strings, from swapping the same two notes back.
                if (std::abs(bNew - aNew) < std::abs(rb.value - ra.value)) {
                    moveTo(a, swap.bFrom, false);
                    moveTo(b, swap.aFrom, false);
                }
            }
        }
    }

    for (const MlkScoreAdd& c : group) converted.append(c.score);
    // writeShamisen recorded the value before any move, so it is replaced by where the last note
    // really ended up. An empty group leaves the older value standing.
    if (!group.isEmpty()) previousValue = group.last().score->shamisenList.at(0).value;
    group.clear();
    counts = {};
}

}  // namespace

MelokuDocChange::MelokuDocChange(MelokuRepository& repository) : repository(repository) {}

// Returns true when something was not converted. That covers a missing part or an unsuitable
// instrument, where the document is left untouched, as well as single events that were dropped.
bool MelokuDocChange::melokuChange(qint64 source, qint64 destination) {
    MelokuData& data = repository.getData();
    const qsizetype parts = data.chList.size();
    if (source < 0 || source >= parts || destination < 0 || destination >= parts) return true;
    if (!data.chList.at(source) || !data.chList.at(destination)) return true;
    if (!isSourceKind(data.chList.at(source)->inst)) return true;
    if (!isDestinationKind(data.chList.at(destination)->inst)) return true;

    Converter converter(data, source, destination);
    // The walk is complete before the first new event is registered, so run() never meets its own
    // output.
    converter.run();

    // The scope object lives to the end of the function and so encloses both the registering and
    // the execution.
    const MelokuEditScope scope(repository, MelokuEditScope::Snapshots::after);
    for (const MelokuScorePtr& e : converter.converted) repository.scoreAddRegister(e);
    repository.scoreEditExecute();
    return converter.notWritten;
}
