#include "core/meloku_midi_rules.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "core/meloku_midi_creator.h"
#include "model/def/def_pitch.h"
#include "model/def/def_wide.h"
#include "model/repository/meloku_repository.h"

namespace MelokuMidi {
namespace {

// Lengths and positions come from documents and may be anything; offsets are
// worked out in 128 bits and saturate (the writer clamps every tick).
using Def::saturate;
using Def::Wide;

// Record values the rules look at.
constexpr qint64 kRest = -1;
constexpr qint64 kShamisenSuri = 3;
constexpr qint64 kKotoAtooshi = 52;      // 後押: press up a semitone
constexpr qint64 kKotoOshihanashi = 53;  // 押放: release a press
constexpr qint64 kKotoTsukiiro = 54;     // 突色: a quick push and back
constexpr qint64 kKotoHikiiro = 55;      // 引色: pull down a semitone
constexpr qint64 kKotoYuriiro = 56;      // 揺色: the string struck again
constexpr qint64 kKotoWarenLeft = 57;    // 輪連左
constexpr qint64 kKotoWarenRight = 58;   // 輪連右
constexpr qint64 kKotoScrapeFrom = 5;    // techniques above 4 sound as scrapes
constexpr qint64 kKotoScrapeProgramStep = 13;
constexpr qint64 kSanshinOpen = 5;  // 開音
constexpr qint64 kNarimonoLastDrum = 4;
constexpr qint64 kNarimonoStroke = 4;  // every stroke lasts 4 document ticks
constexpr qint64 kBiwaLastFret = 10;
constexpr qint64 kBiwaYuri = 8;
constexpr qint64 kBiwaSuri = 11;
constexpr qint64 kShouPipe = 1;
constexpr qint64 kShouChord = 2;
constexpr qint64 kShouHold = 3;

bool isBiwaRun(qint64 technique) {
    return technique == 3 || technique == 4 || technique == 5 || technique == 6 || technique == 12;
}

// One call of the rules: the event, where it starts and the helpers every
// instrument's rule shares.
struct Call {
    MelokuMidiCreator& writer;
    const PartTrack& track;
    qsizetype index;
    const MelokuScore& event;
    qint64 base;  // MIDI tick of the event's start
    MelokuTuning tuning;

    qint64 pieces(qsizetype records) const {
        return std::min<qint64>(std::max<qint64>(event.count, 0), records);
    }
    qint64 divisor() const { return std::max<qint64>(event.count, 1); }

    qint64 pitch(qint64 value, qint64 second, qint64 third) const {
        return Def::noteCalcMidi(value, second, third, track.ch.inst, track.ch.subInst,
                                 track.ch.playInst, tuning.tuning, tuning.key, tuning.customList);
    }
    // Start of piece m and the length of one piece of `length` ticks.
    qint64 pieceOffset(qint64 m) const { return saturate(Wide(event.length) * 12 * m / divisor()); }
    qint64 pieceSpan(qint64 length) const { return saturate(Wide(length) * 12 / divisor()); }
    // Piece m with the default start and a sound of `length` ticks.
    void beep(qint64 note, qint64 m, qint64 length) const {
        writer.midiBeep(base, track.part, note, pieceOffset(m), pieceSpan(length),
                        MelokuMidiCreator::ExactSpan{Wide(event.length) * 12 * m, Wide(length) * 12,
                                                     divisor()});
    }
    // Stroke i of `strokes` that share piece m.
    void stroke(qint64 note, qint64 m, qint64 i, qint64 strokes) const {
        const qint64 span = pieceSpan(event.length);
        writer.midiBeep(base, track.part, note,
                        saturate(Wide(pieceOffset(m)) + Wide(i) * span / strokes), span / strokes,
                        MelokuMidiCreator::ExactSpan{Wide(event.length) * 12 * (m * strokes + i),
                                                     Wide(event.length) * 12, divisor() * strokes});
    }
    void beepAt(qint64 note, qint64 offset, qint64 duration,
                std::optional<MelokuMidiCreator::ExactSpan> exact = std::nullopt) const {
        writer.midiBeep(base, track.part, note, offset, duration, exact);
    }
    void bend(qint64 amount, qint64 offset) const {
        writer.midiPitch(base, track.part, amount, offset);
    }
    void program(qint64 program) const { writer.midiInst(base, track.part, program); }

    // Where a following event that joins a chain starts, from this event's
    // start.
    qint64 joinedOffset(const MelokuScore& joined) const {
        return saturate((Wide(joined.position) - event.position) * 12 /
                        std::max<qint64>(joined.count, 1));
    }
    // The events right after this one that continue its sound: one joins
    // when it starts exactly where the chain ends and `join` takes it; the
    // chain then ends where that event ends.
    template <class Join>
    void chain(Join join) const {
        Wide end = Wide(event.position) + event.length;
        for (qsizetype k = index + 1; k < qsizetype(track.events.size()); ++k) {
            const MelokuScore& next = *track.events[k];
            if (next.position > end) break;
            if (next.position == end && join(next)) end = Wide(next.position) + next.length;
        }
    }
};

using Rule = void (*)(const Call&);

// Shakuhachi, shinobue (an ornament note sounds as a note of its own),
// taishou-goto, hichiriki and ryuteki notes, Western staff.
void defaultRule(const Call& c) {
    for (qint64 m = 0; m < c.event.count; ++m) {
        const std::optional<Def::NoteArgs> args =
            Def::noteArgsOf(c.event, m, c.track.ch.inst, c.track.ch.subInst);
        if (!args) break;
        if (args->value == kRest) continue;
        c.beep(c.pitch(args->value, args->second, args->third), m, c.event.length);
    }
}

// スリ notes after a note slide its pitch (bends); with bends off they are
// plain notes.
void shamisenRule(const Call& c) {
    const auto& list = c.event.shamisenList;
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const MelokuShamisen& r = list.at(m);
        if (r.value == kRest) continue;
        if (c.track.bendsOn && r.technique == kShamisenSuri) continue;
        Wide length = c.event.length;
        if (c.track.bendsOn) {
            c.chain([&](const MelokuScore& next) {
                if (next.shamisenList.isEmpty() ||
                    next.shamisenList.first().technique != kShamisenSuri)
                    return false;
                c.bend(
                    saturate((Wide(next.shamisenList.first().value) - r.value) * bendPerSemitone),
                    c.joinedOffset(next));
                length += next.length;
                return true;
            });
        }
        c.beep(c.pitch(r.value, r.stringNo, 0), m, saturate(length));
    }
}

// The string a koto sweep ends on, 0 for a sweep value without one.
qint64 sweepTarget(qint64 sweep) {
    if (sweep >= 41 && sweep <= 57) return sweep - 40;
    if (sweep >= 61 && sweep <= 77) return sweep - 60;
    if (sweep >= 81 && sweep <= 97) return sweep - 80;
    return 0;
}

void kotoRule(const Call& c) {
    const qint64 strings = c.track.kind == 4 ? 17 : 13;
    const auto& list = c.event.kotoList;
    bool& switched = c.writer.programSwitched[static_cast<std::size_t>(c.track.part)];
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const MelokuKoto& r = list.at(m);
        if (r.value == kRest) continue;
        if (r.sweep >= 41 && r.sweep <= 97) {
            // One stroke per string from the piece's string to the target,
            // sharing the piece's time. Each piece of a tuplet sweeps in its
            // own time.
            const qint64 target = sweepTarget(r.sweep);
            if (target == 0 || r.value < 1 || r.value > strings) continue;
            const qint64 strokes = std::abs(target - r.value) + 1;
            const qint64 step = target >= r.value ? 1 : -1;
            for (qint64 i = 0; i < strokes; ++i)
                c.stroke(c.pitch(r.value + step * i, r.press, 0), m, i, strokes);
            continue;
        }
        if (r.value >= 51 && r.value <= 56) continue;  // techniques sound with their note
        if (r.value == kKotoWarenLeft || r.value == kKotoWarenRight) {
            c.beep(c.pitch(1, 0, 0), m, c.event.length);
            c.beep(c.pitch(2, 0, 0), m, c.event.length);
            continue;
        }
        if (switched) {
            c.program(c.track.program);
            switched = false;
        }
        if (r.technique >= kKotoScrapeFrom) {
            c.program(c.track.program + kKotoScrapeProgramStep);
            switched = true;
        }
        const qint64 note = c.pitch(r.value, r.press, 0);
        Wide length = c.event.length;
        Wide bend = 0;
        c.chain([&](const MelokuScore& next) {
            if (next.kotoList.isEmpty()) return false;
            const qint64 technique = next.kotoList.first().value;
            const qint64 offset = c.joinedOffset(next);
            const qint64 count = std::max<qint64>(next.count, 1);
            switch (technique) {
                case kKotoAtooshi:
                case kKotoOshihanashi:
                case kKotoHikiiro:
                    if (!c.track.bendsOn) return false;
                    bend += technique == kKotoAtooshi ? bendPerSemitone : -bendPerSemitone;
                    c.bend(saturate(bend), offset);
                    length += next.length;
                    return true;
                case kKotoTsukiiro:
                    if (!c.track.bendsOn) return false;
                    c.bend(saturate(bend + bendPerSemitone), offset);
                    c.bend(saturate(bend),
                           saturate(Wide(offset) + Wide(next.length) * 12 / 2 / count));
                    length += next.length;
                    return true;
                case kKotoYuriiro:
                    c.beepAt(
                        note, offset, saturate(Wide(next.length) * 12 / count),
                        MelokuMidiCreator::ExactSpan{(Wide(next.position) - c.event.position) * 12,
                                                     Wide(next.length) * 12, count});
                    return true;
                default:
                    return false;
            }
        });
        c.beep(note, m, saturate(length));
    }
}

// 開音 bends down to the open string halfway through the piece.
void sanshinRule(const Call& c) {
    const auto& list = c.event.sanshinList;
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const MelokuSanshin& r = list.at(m);
        if (r.value == kRest) continue;
        if (r.technique == kSanshinOpen) {
            c.bend(saturate(-Wide(r.value) * bendPerSemitone),
                   saturate(Wide(c.pieceOffset(m)) + Wide(c.event.length) * 12 / 2 / c.divisor()));
        }
        c.beep(c.pitch(r.value, r.stringNo, 0), m, c.event.length);
    }
}

// A rim stroke sounds with the program below the drum's.
void taikoRule(const Call& c) {
    const auto& list = c.event.taikoList;
    bool& switched = c.writer.programSwitched[static_cast<std::size_t>(c.track.part)];
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const MelokuTaiko& r = list.at(m);
        if (r.hand == kRest) continue;
        if (switched) {
            c.program(c.track.program);
            switched = false;
        }
        if (r.rim > 0) {
            c.program(c.track.program - 1);
            switched = true;
        }
        c.beep(c.pitch(r.hand, r.rim, 0), m, c.event.length);
    }
}

// Every stroke is short whatever the note's length; the call rows are silent.
void narimonoRule(const Call& c) {
    const auto& list = c.event.narimonoList;
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const MelokuNarimono& r = list.at(m);
        if (r.value == kRest || r.drum > kNarimonoLastDrum) continue;
        c.beep(c.pitch(r.value, r.drum, 0), m, kNarimonoStroke);
    }
}

// Plectrum techniques run over the strings; ユリ and スリ events after a note
// bend it.
void biwaRule(const Call& c) {
    const auto& list = c.event.biwaList;
    auto isSlide = [](const MelokuScore& e) {
        return !e.biwaList.isEmpty() && (e.biwaList.first().technique == kBiwaYuri ||
                                         e.biwaList.first().technique == kBiwaSuri);
    };
    if (isSlide(c.event)) return;
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const MelokuBiwa& r = list.at(m);
        if (r.value == kRest || r.value > kBiwaLastFret) continue;
        if (isBiwaRun(r.technique)) {
            // Strings 1 to 4 (0 where the run's first string is not set).
            if (r.techniqueString < 0 || r.techniqueString > 4 || r.stringNo < 0 || r.stringNo > 4)
                continue;
            const qint64 strokes = std::abs(r.stringNo - r.techniqueString) + 1;
            const qint64 step = r.stringNo >= r.techniqueString ? 1 : -1;
            for (qint64 i = 0; i < strokes; ++i)
                c.stroke(c.pitch(r.value, r.techniqueString + step * i, r.press), m, i, strokes);
            continue;
        }
        const qint64 note = c.pitch(r.value, r.stringNo, r.press);
        Wide length = c.event.length;
        c.chain([&](const MelokuScore& next) {
            if (!isSlide(next)) return false;
            const MelokuBiwa& first = next.biwaList.first();
            const MelokuBiwa& own = m < next.biwaList.size() ? next.biwaList.at(m) : first;
            const qint64 target = c.pitch(first.value, own.stringNo, own.press);
            c.bend(saturate((Wide(target) - note) * bendPerSemitone), c.joinedOffset(next));
            length += next.length;
            return true;
        });
        c.beep(note, m, saturate(length));
    }
}

// Hichiriki and ryuteki: only note entries sound, not kana or hold marks.
template <class Record>
void gagakuWindRule(const Call& c, const MelokuRecordList<Record>& list) {
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const Record& r = list.at(m);
        if (r.value == kRest || r.type != 1) continue;
        c.beep(c.pitch(r.value, r.type, r.variant), m, c.event.length);
    }
}
void hichirikiRule(const Call& c) {
    gagakuWindRule(c, c.event.hichirikiList);
}
void ryutekiRule(const Call& c) {
    gagakuWindRule(c, c.event.ryutekiList);
}

// A chord sounds five or six pipes; holds and pipes 0 and 1 are silent.
void shouRule(const Call& c) {
    const auto& list = c.event.shouList;
    for (qint64 m = 0; m < c.pieces(list.size()); ++m) {
        const MelokuShou& r = list.at(m);
        if (r.value == kRest || r.type == kShouHold) continue;
        if (r.type == kShouPipe && (r.value == 0 || r.value == 1)) continue;
        if (r.type == kShouChord) {
            const qint64 tones = (r.value == 7 || r.value == 9) ? 5 : 6;
            for (qint64 tone = 0; tone < tones; ++tone)
                c.beep(c.pitch(r.value, r.type, tone), m, c.event.length);
            continue;
        }
        c.beep(c.pitch(r.value, r.type, 0), m, c.event.length);
    }
}

// By the kind whose notation a part is written in (0 to 13).
constexpr std::array<Rule, 14> kRules = {
    defaultRule,    // 0 shakuhachi
    defaultRule,    // 1 shinobue
    shamisenRule,   // 2 shamisen
    kotoRule,       // 3 koto
    kotoRule,       // 4 17-string koto
    defaultRule,    // 5 taishou-goto
    sanshinRule,    // 6 sanshin
    taikoRule,      // 7 taiko
    narimonoRule,   // 8 narimono
    biwaRule,       // 9 biwa
    hichirikiRule,  // 10 hichiriki
    ryutekiRule,    // 11 ryuteki
    shouRule,       // 12 shou
    defaultRule,    // 13 Western staff
};

}  // namespace

void applyNoteRules(MelokuMidiCreator& writer, const PartTrack& track, qsizetype eventIndex) {
    if (track.kind < 0 || track.kind >= qint64(kRules.size())) return;
    if (track.part < 0 || track.part >= maxPartTracks) return;
    const MelokuScore& event = *track.events[eventIndex];
    const Call call{writer,
                    track,
                    eventIndex,
                    event,
                    saturate(Wide(writer.playTick) * ticksPerDocTick),
                    tuningInForce(*track.tunings, track.ch, track.part, writer.scoreTick)};
    kRules[static_cast<std::size_t>(track.kind)](call);
}

MelokuTuning tuningInForce(const QList<MelokuTuningPtr>& tunings, const MelokuChData& ch,
                           qint64 part, qint64 tick) {
    if (MelokuTuningPtr t = Def::tuningAt(tunings, part, tick)) return *t;
    for (const MelokuTuningPtr& t : tunings)
        if (t) return *t;
    return *MelokuRepository::defaultTuning(ch, part);
}

}  // namespace MelokuMidi
