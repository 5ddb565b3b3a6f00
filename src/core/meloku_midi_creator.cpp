/*
 * Turns a document into the bytes of a format 1 MIDI file: a conductor track with tempos and time
 * signatures, then one track per part, up to maxPartTracks. Both kinds of track run the same walk,
 * which unrolls the repeats, so they agree on when a document tick plays. For a part, the note
 * rules are handed the creator itself; events wait in a queue sorted by tick and become delta
 * times after the walk. The queue, the bends and the sounding notes belong to one track, so
 * startTrack has to clear them before the next.
 */
#include "core/meloku_midi_creator.h"

#include <algorithm>
#include <limits>

#include "core/meloku_midi_rules.h"
#include "model/def/def_pitch.h"
#include "model/def/def_wide.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

namespace MelokuMidi {
namespace {

// Marker values from a damaged document may be anything; sums and products
// are formed in 128 bits and brought back into range.
using Def::saturate;
using Def::Wide;

// The signatures the document reader accepts: a bar is then at least one tick.
bool validSignature(const QList<qint64>& signature) {
    if (signature.size() < 2) return false;
    const qint64 numerator = signature.at(0);
    const qint64 denominator = signature.at(1);
    if (numerator < 1 || numerator > 32) return false;
    // Powers of two up to 32 divide 32 without a remainder, so bar lengths stay whole (6/8 gives
    // 32 * 6 / 8 = 24 ticks) and signatureMeta can store the denominator as an exponent.
    return denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 ||
           denominator == 16 || denominator == 32;
}

// A folk tempo alternates between two speeds once per bar, so it also needs the second speed and a
// signature that expandedTempoList can divide by. For other kinds those fields are not looked at.
bool validTempo(const MelokuTempo& tempo) {
    if (tempo.bpm <= 0) return false;
    if (tempo.kind != MelokuTempo::kindFolk) return true;
    return tempo.bpm2 > 0 && validSignature(tempo.signature);
}

// A folk-song tempo never spells out more bars than this; the walk could not
// reach further ones.
constexpr qint64 maxFolkBars = maxUnrolledTicks * 2;

// Channel 9 is left out because General MIDI players sound percussion there: part 8 gets channel
// 8, part 9 gets channel 10.
constexpr std::array<int, maxPartTracks> kChannels = {0, 1,  2,  3,  4,  5,  6, 7,
                                                      8, 10, 11, 12, 13, 14, 15};

constexpr qint64 kDefaultBpm = 120;  // what a file without a tempo plays at

}  // namespace

// The event methods OR the result into a status byte without testing for -1, so the part has to be
// in range before they are called; midiSave sees to that by capping the number of parts.
int midiChList(qint64 part) {
    if (part < 0 || part >= maxPartTracks) return -1;
    return kChannels[static_cast<std::size_t>(part)];
}

// Seven bits per byte, highest group first, with the top bit set on all but the last byte. 200
// splits into the groups 0x48 and 0x01 and comes out as 0x81 0x48.
QByteArray variableLength(qint64 value) {
    value = std::clamp<qint64>(value, 0, maxMidiTick);
    char groups[4];
    int count = 0;
    // The body runs before the test so that 0 still yields one byte; a delta time may not be
    // empty.
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value > 0 && count < 4);
    QByteArray out;
    for (int i = count - 1; i >= 0; --i)
        out.append(static_cast<char>(groups[i] | (i > 0 ? 0x80 : 0)));
    return out;
}

// A folk tempo is spelled out as two entries per bar, up to the next valid tempo or the last
// position. With 2/4 (bar 16), a change point of 8 and the next tempo at 40, bpm stands at 0, 16
// and 32 and bpm2 at 8 and 24; the change at 40 is dropped because the next tempo takes over
// there.
QList<MidiTempoEntry> expandedTempoList(const MelokuData& data, qint64 lastPos, qint64 untilTick) {
    QList<const MelokuTempo*> tempos;
    for (const MelokuTempoPtr& t : data.tempoList)
        if (t && validTempo(*t)) tempos.append(t.get());

    QList<MidiTempoEntry> out;
    for (qsizetype i = 0; i < tempos.size(); ++i) {
        const MelokuTempo& t = *tempos.at(i);
        if (t.position > untilTick) continue;
        out.append({t.position, t.bpm});
        if (t.kind != MelokuTempo::kindFolk) continue;
        // The one tick added to untilTick keeps entries that fall exactly on it, since the
        // comparisons with the end are strict.
        const Wide end = std::min<Wide>(
            i + 1 < tempos.size() ? tempos.at(i + 1)->position : lastPos, Wide(untilTick) + 1);
        const qint64 bar = 32 * t.signature.at(0) / t.signature.at(1);
        if (bar <= 0) continue;  // no bars
        Wide b = t.position;
        for (qint64 k = 0; k < maxFolkBars && b < end; ++k, b += bar) {
            // The entry of the first bar was already added above, before the kind was tested.
            if (k > 0) out.append({static_cast<qint64>(b), t.bpm});
            const Wide change = b + t.changePoint;
            if (change < end) out.append({saturate(change), t.bpm2});
        }
    }
    // In order already for what the editor makes; a change point outside
    // its bar in a damaged document must not break the walk's search.
    std::stable_sort(out.begin(), out.end(), [](const MidiTempoEntry& a, const MidiTempoEntry& b) {
        return a.position < b.position;
    });
    return out;
}

// Turns bar numbers into document ticks by measuring each stretch in the signature before it. With
// 4/4 first, 3/4 two bars later and another signature two bars after that, the ticks are 0, 64 and
// 64 + 2 * 32 * 3 / 4 = 112. The first valid entry counts as tick 0 whatever its bar says, and an
// invalid one is passed over, so its bars are measured in the signature before it.
QList<BeatTick> beatTicks(const MelokuData& data) {
    QList<BeatTick> out;
    qint64 previousBar = 0;
    for (const MelokuBeatPtr& beat : data.beatList) {
        if (!beat || !validSignature(beat->signature)) continue;
        BeatTick tick{0, beat->signature.at(0), beat->signature.at(1)};
        if (!out.isEmpty()) {
            const BeatTick& previous = out.last();
            tick.tick =
                saturate(Wide(previous.tick) + (Wide(beat->bar) - previousBar) * 32 *
                                                   previous.numerator / previous.denominator);
        }
        previousBar = beat->bar;
        out.append(tick);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BeatTick& a, const BeatTick& b) { return a.tick < b.tick; });
    return out;
}

RepeatWalk::RepeatWalk(const MelokuData& data) {
    for (const MelokuRepeatPtr& r : data.repeatList) {
        if (!r) continue;
        repeats_.push_back({r->position, saturate(Wide(r->position) + r->length), r->count});
    }
    // armAt searches by start and needs this order. Being stable, the sort leaves the first listed
    // of several repeats with one start in front, and that is the one armAt finds.
    std::stable_sort(repeats_.begin(), repeats_.end(),
                     [](const Repeat& a, const Repeat& b) { return a.start < b.start; });
}

// The count is the number of times the passage plays, not the number of jumps: with a count of 3
// this answers the start twice, then disarms the repeat and lets the walk go on.
std::optional<qint64> RepeatWalk::jumpAt(qint64 t) {
    if (!armed_ || t != armed_->end) return std::nullopt;
    if (pass_ < armed_->count) {
        ++pass_;
        return armed_->start;
    }
    armed_.reset();
    return std::nullopt;
}

// Only one repeat is armed at a time, so one that starts inside another takes its place, and the
// end of the outer one then causes no jump.
bool RepeatWalk::armAt(qint64 t) {
    const auto it = std::lower_bound(repeats_.begin(), repeats_.end(), t,
                                     [](const Repeat& r, qint64 tick) { return r.start < tick; });
    if (it == repeats_.end() || it->start != t) return false;
    // After a jump back the walk stands on the start of the armed repeat again. Arming it anew
    // would reset the pass count and the passage would never end.
    if (armed_ && armed_->start == t) return false;
    armed_ = *it;
    pass_ = 1;
    return true;
}

}  // namespace MelokuMidi

using namespace MelokuMidi;

namespace {

qint64 clampTick(qint64 tick) {
    return std::clamp<qint64>(tick, 0, maxMidiTick);
}

// MIDI data bytes have the top bit clear; a larger value would read as a status byte.
int dataByte(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, 0, 127));
}

void appendBigEndian(QByteArray& out, quint32 value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The leading zero is the delta time. The length is given because the bytes contain zeros, at
// which a plain C string would end.
const QByteArray kEndOfTrack("\x00\xFF\x2F\x00", 4);

// Every unrolled walk runs this loop: document tick t from the start tick to
// the last position, unrolled tick u counting the steps; a jump back at a
// repeat's end takes no time. `onJump(t)` hears of every jump back,
// `onTick(t, u)` processes a tick.
template <class OnJump, class OnTick>
void unrolledWalk(const MelokuData& data, qint64 startTick, qint64 lastPos, OnJump onJump,
                  OnTick onTick) {
    RepeatWalk repeats(data);
    qint64 t = startTick;
    qint64 u = 0;
    // The first bound ends the walk in the document, the second in playing time, which repeats
    // with large counts could otherwise stretch enormously.
    while (t <= lastPos && u < maxUnrolledTicks) {
        // The jump is asked for before arming and before the tick is processed. With a repeat over
        // 0 to 32 that plays twice, tick 32 is reached at step 32, the walk goes back to 0 and
        // tick 0 plays at step 32; on the next arrival the repeat is disarmed, so another one
        // starting at 32 can be armed.
        if (const std::optional<qint64> back = repeats.jumpAt(t)) {
            t = *back;
            onJump(t);
            continue;
        }
        repeats.armAt(t);
        onTick(t, u);
        ++t;
        ++u;
    }
}

// Both searches need the list sorted by the key, and answer its size when no element qualifies.
template <class List, class Key>
qsizetype firstAtOrAfter(const List& list, qint64 tick, Key key) {
    const auto it = std::lower_bound(list.begin(), list.end(), tick,
                                     [&](const auto& e, qint64 t) { return key(e) < t; });
    return it - list.begin();
}

template <class List, class Key>
qsizetype firstAfter(const List& list, qint64 tick, Key key) {
    const auto it = std::upper_bound(list.begin(), list.end(), tick,
                                     [&](qint64 t, const auto& e) { return t < key(e); });
    return it - list.begin();
}

// The file stores the time of a quarter note, not a speed: 120 bpm becomes 500000, written as 07
// A1 20. At 3 bpm the 20,000,000 would not fit and is cut to the maximum.
QByteArray tempoMeta(qint64 bpm) {
    // Three bytes hold at most 16,777,215 microseconds per quarter note.
    const qint64 micros = std::clamp<qint64>(60000000 / std::max<qint64>(bpm, 1), 1, 0xFFFFFF);
    QByteArray meta("\xFF\x51\x03", 3);
    appendBigEndian(meta, static_cast<quint32>(micros), 3);
    return meta;
}

QByteArray signatureMeta(const BeatTick& beat) {
    // The format stores the denominator as a power of two, so 8 is written as 3.
    int log2 = 0;
    for (qint64 d = beat.denominator; d > 1; d >>= 1) ++log2;
    QByteArray meta("\xFF\x58\x04", 3);
    meta.append(static_cast<char>(beat.numerator));
    meta.append(static_cast<char>(log2));
    meta.append('\x18');
    meta.append('\x08');
    return meta;
}

}  // namespace

// The part at `j` must not be null; writePartTrack tests that first. The result points into the
// document for its events and tunings, so it may be used only while the document lives unchanged.
PartTrack MelokuMidi::partTrackOf(const MelokuData& data, qsizetype j) {
    const MelokuChData& part = *data.chList.at(j);
    PartTrack track;
    track.part = j;
    track.ch = part;
    track.kind = Def::notationKind(part.inst, part.subInst);
    track.program = Def::midiToneNum(part.inst, part.playInst);
    track.bendsOn = data.setting.outputMidiPitchBend;
    track.tunings = &data.tuningList;
    for (const MelokuScorePtr& e : data.scoreList) {
        if (e && e->ch == j &&
            (e->kind == MelokuScore::kindNote || e->kind == MelokuScore::kindNoteAlt))
            track.events.push_back(e.get());
    }
    // Notes on one tick keep their document order, and the walk's search relies on the positions
    // ascending.
    std::stable_sort(
        track.events.begin(), track.events.end(),
        [](const MelokuScore* a, const MelokuScore* b) { return a->position < b->position; });
    return track;
}

MelokuMidiCreator::MelokuMidiCreator(const MelokuRepository& repository) : repository(repository) {}

QByteArray MelokuMidiCreator::midiSave(qint64 startTick) {
    fileData.clear();
    startTrack();
    // Cleared once per file and not in startTrack, so whatever is set in one track still holds in
    // the next.
    programSwitched.fill(false);

    const MelokuData& data = repository.getData();
    const qint64 lastPos = repository.getScoreLastPos();
    const qsizetype parts = std::min(data.chList.size(), maxPartTracks);
    // The extra track is the conductor's. The count stays right only because writePartTrack writes
    // a track for a muted or absent part too.
    writeHeader(parts + 1);
    writeConductorTrack(startTick, lastPos);
    for (qsizetype j = 0; j < parts; ++j) writePartTrack(j, startTick, lastPos);
    return fileData;
}

void MelokuMidiCreator::writeHeader(qsizetype trackCount) {
    fileData.append("MThd", 4);
    appendBigEndian(fileData, 6, 4);
    appendBigEndian(fileData, 1, 2);  // format 1
    appendBigEndian(fileData, static_cast<quint32>(trackCount), 2);
    // A 4/4 bar is 32 document ticks, 8 to a quarter note, and ticksPerDocTick scales those to
    // this resolution; the two have to change together.
    appendBigEndian(fileData, 96, 2);  // ticks per quarter note
}

void MelokuMidiCreator::startTrack() {
    trackData.clear();
    eventList.clear();
    nowPitchList.clear();
    playTick = 0;
    scoreTick = 0;
    // Delta times count from zero again in each track.
    writtenTick = 0;
    for (std::map<qint64, qint64>& notes : soundingByKey) notes.clear();
}

// The length stands in front of the track's bytes, which is why they are gathered apart from the
// file until the track is complete.
void MelokuMidiCreator::closeTrack() {
    fileData.append("MTrk", 4);
    appendBigEndian(fileData, static_cast<quint32>(trackData.size()), 4);
    fileData.append(trackData);
    trackData.clear();
}

// Writes straight to the track without the queue, so calls must come in ascending time;
// `lastMetaTick` carries the time of the previous one from call to call.
void MelokuMidiCreator::writeMeta(qint64 unrolledTick, qint64& lastMetaTick,
                                  const QByteArray& meta) {
    const qint64 tick = clampTick(unrolledTick * ticksPerDocTick);
    trackData.append(variableLength(tick - lastMetaTick));
    trackData.append(meta);
    lastMetaTick = tick;
}

void MelokuMidiCreator::writeConductorTrack(qint64 startTick, qint64 lastPos) {
    const MelokuData& data = repository.getData();
    // The walk advances at most maxUnrolledTicks from its start, so tempos beyond that need not be
    // spelled out.
    const QList<MidiTempoEntry> tempos =
        expandedTempoList(data, lastPos, startTick + maxUnrolledTicks);
    const QList<BeatTick> beats = beatTicks(data);
    auto tempoPos = [](const MidiTempoEntry& e) { return e.position; };
    auto beatPos = [](const BeatTick& b) { return b.tick; };

    qsizetype beatIndex = 0;
    qsizetype tempoIndex = 0;
    qint64 lastMetaTick = 0;
    bool jumpedBack = false;
    unrolledWalk(
        data, startTick, lastPos,
        [&](qint64 t) {
            beatIndex = firstAtOrAfter(beats, t, beatPos);
            tempoIndex = firstAtOrAfter(tempos, t, tempoPos);
            jumpedBack = true;
        },
        [&](qint64 t, qint64 u) {
            // Time signatures before the start are not written.
            while (beatIndex < beats.size() && beats.at(beatIndex).tick < t) ++beatIndex;
            for (; beatIndex < beats.size() && beats.at(beatIndex).tick == t; ++beatIndex)
                writeMeta(u, lastMetaTick, signatureMeta(beats.at(beatIndex)));
            // At the start every earlier tempo is written too, in order, so
            // that the last of them is in force.
            if (t == startTick) tempoIndex = 0;
            const qsizetype from = tempoIndex;
            if (t != startTick)
                while (tempoIndex < tempos.size() && tempos.at(tempoIndex).position < t)
                    ++tempoIndex;
            // Marks where writing begins, so that entries merely passed over do not count as a
            // tempo written on this tick.
            const qsizetype skipped = tempoIndex;
            for (; tempoIndex < tempos.size() && tempos.at(tempoIndex).position <= t; ++tempoIndex)
                writeMeta(u, lastMetaTick, tempoMeta(tempos.at(tempoIndex).bpm));
            const bool wroteTempo = tempoIndex > (t == startTick ? from : skipped);
            // Back at a repeat's start, the tempo that was in force there
            // comes back; without this the passage would play again at the
            // tempo reached at its end while the play line ran at the first.
            if (jumpedBack && !wroteTempo) {
                // With 120 at 0, 90 at 16 and a repeat from 8 to 24, the jump back to 8 finds
                // entry 1 as the first later one and writes 120 again.
                const qsizetype inForce = firstAfter(tempos, t, tempoPos);
                writeMeta(u, lastMetaTick,
                          tempoMeta(inForce > 0 ? tempos.at(inForce - 1).bpm : kDefaultBpm));
            }
            jumpedBack = false;
        });
    trackData.append(kEndOfTrack);
    closeTrack();
}

void MelokuMidiCreator::writePartTrack(qsizetype j, qint64 startTick, qint64 lastPos) {
    const MelokuData& data = repository.getData();
    startTrack();

    const MelokuChDataPtr& part = data.chList.at(j);
    constexpr qint64 kLyricsPart = 14;
    // An empty track is still written, as the header has already counted it.
    if (!part || part->sound == 0 || part->inst == kLyricsPart) {
        trackData.append(kEndOfTrack);
        closeTrack();
        return;
    }
    const int channel = midiChList(j);
    const char control = static_cast<char>(0xB0 | channel);
    // Registered parameter 0, the bend range, set to 24 semitones.
    for (const char* bytes : {"\x65\x00", "\x64\x00", "\x06\x18"}) {
        // These go directly into the track with a delta of zero, ahead of everything queued, so
        // the bend range is in force before the first bend. The two-byte length is needed since
        // some values are zero.
        trackData.append('\x00');
        trackData.append(control);
        trackData.append(bytes, 2);
    }

    const PartTrack track = partTrackOf(data, j);
    auto eventPos = [](const MelokuScore* e) { return e->position; };

    // Queued before the walk, the centred bend and the program precede notes on tick 0, because
    // events of one tick keep the order of their calls.
    midiPitch(0, j, 0, 0);
    midiInst(0, j, track.program);
    qsizetype index = 0;
    unrolledWalk(
        data, startTick, lastPos,
        [&](qint64 t) { index = firstAtOrAfter(track.events, t, eventPos); },
        [&](qint64 t, qint64 u) {
            // Notes that start before the start tick are not written.
            while (index < qsizetype(track.events.size()) && track.events[index]->position < t)
                ++index;
            for (; index < qsizetype(track.events.size()) && track.events[index]->position == t;
                 ++index) {
                // The two differ once a repeat has jumped back or when the walk does not start at
                // 0: one is the time in the unrolled piece, the other the place in the document.
                playTick = u;
                scoreTick = t;
                applyNoteRules(*this, track, index);
            }
        });
    // The queue is written out only after the walk, because a later strike may still move the
    // note-off of an earlier note.
    midiEventAddExecute();
    trackData.append(kEndOfTrack);
    closeTrack();
}

// ---------------------------------------------------------------- events

void MelokuMidiCreator::midiEventAddRegister(const MidiEvent& event) {
    MidiEvent e = event;
    e.tick = clampTick(e.tick);
    // An event goes behind those already waiting on its tick. The tick is clamped beforehand so
    // that the order holds for the values that are written.
    const auto it =
        std::upper_bound(eventList.begin(), eventList.end(), e.tick,
                         [](qint64 tick, const MidiEvent& pending) { return tick < pending.tick; });
    eventList.insert(it, e);
}

void MelokuMidiCreator::midiEventAddExecute() {
    for (const MidiEvent& e : std::as_const(eventList)) {
        // The sorted queue keeps this difference from going negative: events at 0, 96 and 96 get
        // the deltas 0, 96 and 0.
        trackData.append(variableLength(e.tick - writtenTick));
        trackData.append(static_cast<char>(e.status));
        if (e.length >= 2) trackData.append(static_cast<char>(e.data1));
        if (e.length == 3) trackData.append(static_cast<char>(e.data2));
        writtenTick = e.tick;
    }
    eventList.clear();
}

void MelokuMidiCreator::midiStart(qint64 tick, qint64 part, qint64 note) {
    midiEventAddRegister({tick, 0x90 | midiChList(part), dataByte(note), 127, 3});
}

void MelokuMidiCreator::midiStop(qint64 tick, qint64 part, qint64 note,
                                 std::optional<qint64> noteStart) {
    const MidiEvent off{clampTick(tick), 0x80 | midiChList(part), dataByte(note), 0, 3};
    // Without a known start, or for a note that lasts no time, the note-off goes last on its tick;
    // put any earlier, it could precede its own strike and leave the note sounding.
    if (!noteStart || clampTick(*noteStart) >= off.tick) {
        midiEventAddRegister(off);
        return;
    }
    // Among the events of its tick, the end of a note that began earlier
    // goes before a new strike of the same key on the same channel.
    const int noteOn = 0x90 | midiChList(part);
    auto it = std::lower_bound(eventList.begin(), eventList.end(), off.tick,
                               [](const MidiEvent& pending, qint64 t) { return pending.tick < t; });
    // When key 60 ends at 96 and is struck again at 96, the note-off must come first or it would
    // silence the new note. With no such strike the loop stops behind the last event of the tick.
    for (; it != eventList.end() && it->tick == off.tick; ++it)
        if (it->status == noteOn && it->data1 == off.data1) break;
    eventList.insert(it, off);
}

void MelokuMidiCreator::midiInst(qint64 tick, qint64 part, qint64 program) {
    midiEventAddRegister({tick, 0xC0 | midiChList(part), dataByte(program), 0, 2});
}

void MelokuMidiCreator::midiPitch(qint64 tick, qint64 part, qint64 bend, qint64 offset) {
    const qint64 at = saturate(Wide(tick) + offset);
    // The centre is 8192 and the value has 14 bits, sent low seven first: a bend of 1000 gives
    // 9192, that is 104 and then 71.
    const qint64 value = std::clamp<qint64>(saturate(Wide(8192) + bend), 0, 16383);
    midiEventAddRegister({at, 0xE0 | midiChList(part), static_cast<int>(value & 0x7F),
                          static_cast<int>(value >> 7), 3});
    // The bend is remembered as requested, before the tick and value are cut to what the file can
    // hold.
    midiNowPitchAdd(at, bend);
}

void MelokuMidiCreator::midiNowPitchAdd(qint64 tick, qint64 bend) {
    const auto it =
        std::upper_bound(nowPitchList.begin(), nowPitchList.end(), tick,
                         [](qint64 t, const MidiNowPitch& pending) { return t < pending.tick; });
    nowPitchList.insert(it, MidiNowPitch{tick, bend});
}

// The latest bend at or before the tick counts, and among several on one tick the one added last;
// before the first entry the answer is 0.
qint64 MelokuMidiCreator::getMidiNowPitch(qint64 tick) const {
    const auto it =
        std::upper_bound(nowPitchList.begin(), nowPitchList.end(), tick,
                         [](qint64 t, const MidiNowPitch& pending) { return t < pending.tick; });
    return it == nowPitchList.begin() ? 0 : std::prev(it)->pitch;
}

// Keeps the notes of one key from overlapping. With key 60 sounding from 0 to 96 and a new strike
// at 48 lasting 96, the old note-off moves from 96 to 48 and the new note runs from 48 to 144.
// Without this the old note-off at 96 would cut the new note short.
void MelokuMidiCreator::midiBeep(qint64 tick, qint64 part, qint64 note, qint64 offset,
                                 qint64 duration, std::optional<ExactSpan> exact) {
    // Such a note is dropped rather than clamped to another pitch; the value also serves as an
    // index below.
    if (note < 0 || note > 127) return;
    if (beepLog) beepLog->append(Beep{note, tick, exact.value_or(ExactSpan{offset, duration, 1})});
    const qint64 start = saturate(Wide(tick) + offset);
    qint64 end = clampTick(saturate(Wide(start) + std::max<qint64>(duration, 0)));
    const qint64 on = clampTick(start);
    std::map<qint64, qint64>& sounding = soundingByKey[size_t(note)];
    auto next = sounding.upper_bound(on);
    if (next != sounding.begin()) {
        const auto before = std::prev(next);
        // The note of the key that sounds at this strike ends here first,
        // also one struck at this very tick (which then lasts no time).
        if (before->second > on) moveNoteOff(part, note, before->first, before->second, on);
        // The map holds one note per start and emplace does not overwrite, so the entry on the
        // same tick has to go first.
        if (before->first == on)
            sounding.erase(before);
        else
            before->second = std::min(before->second, on);
    }
    // Strikes may be registered out of time order, so a later one can already be there; this note
    // then ends where that one begins.
    if (next != sounding.end() && next->first < end) end = next->first;
    sounding.emplace(on, end);
    // A note never inherits the bend of the one before it.
    if (getMidiNowPitch(start) != 0) midiPitch(start, part, 0, 0);
    // The order of calls matters: the bend reset is queued before the strike, and the strike
    // before its note-off, which for a note of no length must follow it on the same tick.
    midiStart(start, part, note);
    midiStop(end, part, note, start);
}

void MelokuMidiCreator::moveNoteOff(qint64 part, qint64 key, qint64 noteStart, qint64 from,
                                    qint64 to) {
    // The note-offs of one key and tick are alike: taking any one of them
    // out is taking this note's.
    const int status = 0x80 | midiChList(part);
    auto it = std::lower_bound(eventList.begin(), eventList.end(), from,
                               [](const MidiEvent& pending, qint64 t) { return pending.tick < t; });
    for (; it != eventList.end() && it->tick == from; ++it) {
        if (it->status == status && it->data1 == dataByte(key)) {
            eventList.erase(it);
            break;
        }
    }
    // Passing the start on lets midiStop put the note-off behind the strike when the shortened
    // note lasts no time.
    midiStop(to, part, key, noteStart);
}
