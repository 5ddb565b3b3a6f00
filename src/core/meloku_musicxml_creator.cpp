#include "core/meloku_musicxml_creator.h"

#include <QBuffer>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>
#include <algorithm>
#include <numeric>
#include <optional>

#include "core/meloku_midi_creator.h"
#include "core/meloku_midi_rules.h"
#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"

namespace {

constexpr qint64 kTicksPerQuarter = 8;
constexpr qint64 kNarimonoLength = 4;
// Notes are written within the document's tick range (the MIDI writer's
// too); a damaged length never asks for millions of bars.
constexpr qint64 kMaxWrittenTick = MelokuMidi::maxUnrolledTicks;

bool validSignature(qint64 numerator, qint64 denominator) {
    if (numerator < 1 || numerator > 32) return false;
    return denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 ||
           denominator == 16 || denominator == 32;
}

bool writesNotes(const MelokuScore& e) {
    return e.kind == MelokuScore::kindNote || e.kind == MelokuScore::kindNoteAlt;
}

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// One tone of a chord: its key, and whether it goes on from the sound
// before (tieIn) or into the sound after (tieOut). A slide's later pitches
// are tones of their own that the pitch before slides into (slideIn and
// slideOut name the slide, 0 for none): a tie joins only equal pitches, and
// readers that find a tie to another pitch carry it on to the next note of
// the tied pitch, which then never sounds.
struct Tone {
    qint64 key = 0;
    bool tieIn = false;
    bool tieOut = false;
    qint64 slideIn = 0;
    qint64 slideOut = 0;
};

// Sounds of one voice that start and end together, in the document's fine
// units (see Grid). No tones: a rest piece of a tuplet.
struct Chord {
    qint64 start = 0;
    qint64 end = 0;
    QList<Tone> tones;
    qint64 count = 1;  // pieces or strokes its event's time is shared by
};

// Chords one after another, never overlapping, ordered by start.
struct Voice {
    QList<Chord> chords;
    qint64 end() const { return chords.isEmpty() ? 0 : chords.last().end; }
};

// MusicXML keeps at most four voices a staff that other programs read; a
// sound that finds none free shares one by being split into tied notes.
constexpr qsizetype kMaxVoices = 4;

// Every time a note of the MIDI file starts or ends, exactly: a tuplet or
// a sweep stroke is a fraction of a MIDI tick. `unitsPerTick` fine units
// make one document tick; fractions beyond the cap are rounded down, as the
// MIDI file rounds them.
struct Grid {
    static constexpr qint64 kMaxCommon = qint64(1) << 16;
    qint64 common = 1;  // fine units per MIDI tick
    qint64 unitsPerTick() const { return common * MelokuMidi::ticksPerDocTick; }
    void take(qint64 den) {
        if (den < 1) return;
        const qint64 next = std::lcm(common, den);
        if (next <= kMaxCommon) common = next;
    }
    qint64 at(qint64 tick, __int128 num, qint64 den) const {
        const __int128 v = (__int128(tick) * den + num) * common / std::max<qint64>(den, 1);
        return qint64(std::clamp<__int128>(v, 0, __int128(kMaxWrittenTick) * unitsPerTick()));
    }
};

// What the MIDI writer sounds for one part: its notes with their exact
// spans, the bends of its channel and the tuplet pieces that stay silent.
struct PartSounds {
    QList<MelokuMidiCreator::Beep> beeps;
    struct Bend {
        qint64 tick = 0;  // MIDI tick
        qint64 semitones = 0;
    };
    QList<Bend> bends;
    struct Silent {
        qint64 tick = 0;  // MIDI tick of the event
        __int128 startNum = 0, endNum = 0;
        qint64 den = 1;
    };
    QList<Silent> silent;
};

// Runs the MIDI writer's note rules over every note event of the part at its
// own position (no repeat unrolled), noting each note they sound.
PartSounds soundsOf(const MelokuRepository& repository, qsizetype part) {
    PartSounds out;
    const MelokuData& data = repository.getData();
    const MelokuChDataPtr& ch = data.chList.at(part);
    if (!ch || Def::isKind(ch->inst, Def::InstKind::Lyrics) || part >= MelokuMidi::maxPartTracks)
        return out;
    MelokuMidi::PartTrack track = MelokuMidi::partTrackOf(data, part);
    MelokuMidiCreator writer(repository);
    writer.beepLog = &out.beeps;
    for (qsizetype i = 0; i < qsizetype(track.events.size()); ++i) {
        const MelokuScore& e = *track.events[i];
        if (e.position < 0 || e.position > kMaxWrittenTick) continue;
        writer.playTick = e.position;
        writer.scoreTick = e.position;
        const qsizetype before = out.beeps.size();
        MelokuMidi::applyNoteRules(writer, track, i);
        // A tuplet piece that sounds nothing keeps its place as a rest.
        const qint64 n = std::max<qint64>(e.count, 1);
        if (n < 2 || e.length <= 0) continue;
        const qint64 base = e.position * MelokuMidi::ticksPerDocTick;
        for (qint64 m = 0; m < n; ++m) {
            const __int128 a = __int128(e.length) * 12 * m, b = __int128(e.length) * 12 * (m + 1);
            const bool sounds =
                std::any_of(out.beeps.begin() + before, out.beeps.end(), [&](const auto& beep) {
                    const __int128 at =
                        __int128(beep.tick - base) * n * beep.span.den + beep.span.startNum * n;
                    return at >= a * beep.span.den && at < b * beep.span.den;
                });
            if (!sounds) out.silent << PartSounds::Silent{base, a, b, n};
        }
    }
    for (const MidiEvent& m : writer.pendingEvents()) {
        if ((m.status & 0xF0) != 0xE0) continue;
        const qint64 bend = (m.data1 | (m.data2 << 7)) - 8192;
        const qint64 semis =
            bend >= 0 ? (bend + MelokuMidi::bendPerSemitone / 2) / MelokuMidi::bendPerSemitone
                      : -((-bend + MelokuMidi::bendPerSemitone / 2) / MelokuMidi::bendPerSemitone);
        out.bends << PartSounds::Bend{m.tick, semis};
    }
    return out;
}

// Keys MusicXML can write (octaves 0 to 9) that the MIDI writer also sounds.
bool writableKey(qint64 key, qint64 part, qint64 tick) {
    if (key >= 12 && key <= 127) return true;
    qWarning() << "MusicXML: part" << part + 1 << "at tick" << tick << "has pitch" << key
               << "outside octaves 0 to 9 of MIDI; the note is left out";
    return false;
}

// The first chord of the voice that ends after `at`.
qsizetype firstEndingAfter(const Voice& v, qint64 at) {
    return std::upper_bound(v.chords.begin(), v.chords.end(), at,
                            [](qint64 t, const Chord& c) { return t < c.end; }) -
           v.chords.begin();
}

// Splits the chord that holds `at` inside it into two, tied across.
void splitAt(Voice& v, qint64 at) {
    const qsizetype i = firstEndingAfter(v, at);
    if (i >= v.chords.size() || v.chords[i].start >= at) return;
    Chord second = v.chords[i];
    Chord& first = v.chords[i];
    first.end = second.start = at;
    // The slide into the chord arrives at its first piece and the slide out
    // of it leaves from its last.
    for (Tone& t : first.tones) {
        t.tieOut = true;
        t.slideOut = 0;
    }
    for (Tone& t : second.tones) {
        t.tieIn = true;
        t.slideIn = 0;
    }
    v.chords.insert(i + 1, second);
}

// Adds `tone` over [start, end) to a voice that may already sound there:
// chords it meets are split at its ends and take it, tied across.
void shareVoice(Voice& v, qint64 start, qint64 end, const Tone& tone) {
    splitAt(v, start);
    splitAt(v, end);
    qint64 cursor = start;
    qsizetype i = firstEndingAfter(v, start);
    QList<Chord> added;
    for (; i < v.chords.size() && cursor < end; ++i) {
        Chord& c = v.chords[i];
        if (c.start > cursor) added << Chord{cursor, std::min(c.start, end), {tone}};
        if (c.start >= end) break;
        Tone t = tone;
        t.tieIn = tone.tieIn || c.start > start;
        t.tieOut = tone.tieOut || c.end < end;
        if (c.start > start) t.slideIn = 0;
        if (c.end < end) t.slideOut = 0;
        c.tones << t;
        cursor = c.end;
    }
    if (cursor < end) added << Chord{cursor, end, {tone}};
    for (qsizetype k = 0; k < added.size(); ++k) {
        Tone& t = added[k].tones.first();
        t.tieIn = tone.tieIn || added[k].start > start;
        t.tieOut = tone.tieOut || added[k].end < end;
        if (added[k].start > start) t.slideIn = 0;
        if (added[k].end < end) t.slideOut = 0;
        const qsizetype at = firstEndingAfter(v, added[k].start);
        v.chords.insert(at, added[k]);
    }
}

qint64 oddPart(qint64 n) {
    while (n > 0 && n % 2 == 0) n /= 2;
    return std::max<qint64>(n, 1);
}

// The tuplets a voice would be written in between `start` and `end` with a
// sound of that span shared into it: the least common multiple of the odd
// parts of the fractions of a quarter note (`quarter` fine units) its chords
// there start and end at. Sharing splits the voice's chords at the sound's
// ends, and a measure's run of pieces between plain places is one tuplet of
// all their counts; mixing counts there makes pieces no note value shows.
qint64 tupletsWith(const Voice& v, qint64 start, qint64 end, qint64 quarter) {
    const auto odd = [&](qint64 at) { return oddPart(quarter / std::gcd(at, quarter)); };
    qint64 l = std::lcm(odd(start), odd(end));
    for (qsizetype k = firstEndingAfter(v, start); k < v.chords.size() && v.chords[k].start < end;
         ++k)
        l = std::lcm(l, std::lcm(odd(v.chords[k].start), odd(v.chords[k].end)));
    return l;
}

// Places a sound (or a silent piece, without tones) in the part's voices:
// with the chord of the same span, else in the first voice free at its
// start, else in a new voice up to kMaxVoices, else shared with the voice
// whose tuplets it mixes least, the one that frees soonest among equals.
// `quarter`: fine units a quarter note.
void place(QList<Voice>& voices, Chord chord, qint64 quarter) {
    const qint64 start = chord.start, end = chord.end;
    for (Voice& v : voices) {
        const qsizetype i = firstEndingAfter(v, start);
        for (qsizetype k = i; k < v.chords.size() && v.chords[k].start <= start; ++k) {
            Chord& c = v.chords[k];
            if (c.start != start || c.end != end || (c.tones.isEmpty() != chord.tones.isEmpty()))
                continue;
            // A key struck twice at once (two strings of one pitch) sounds
            // twice: the second goes into another voice.
            QList<Tone> again;
            for (const Tone& t : std::as_const(chord.tones)) {
                if (std::none_of(c.tones.begin(), c.tones.end(),
                                 [&](const Tone& o) { return o.key == t.key; }))
                    c.tones << t;
                else
                    again << t;
            }
            if (again.isEmpty()) return;
            chord.tones = again;
        }
    }
    const QList<Tone>& tones = chord.tones;
    for (Voice& v : voices) {
        if (v.end() > start) continue;
        v.chords << chord;
        return;
    }
    // Silence that overlaps sounding notes adds nothing a reader could hear.
    if (tones.isEmpty() && !voices.isEmpty()) return;
    if (voices.size() < kMaxVoices) {
        voices << Voice{{chord}};
        return;
    }
    Voice* best = nullptr;
    qint64 bestTuplets = 0;
    for (Voice& v : voices) {
        const qint64 tuplets = tupletsWith(v, start, end, quarter);
        if (!best || tuplets < bestTuplets || (tuplets == bestTuplets && v.end() < best->end())) {
            best = &v;
            bestTuplets = tuplets;
        }
    }
    for (const Tone& t : tones) shareVoice(*best, start, end, t);
}

// A sound of the part in fine units: a chord of tones over [start, end), or
// a silent tuplet piece (no tones). `count`: the pieces or strokes its
// event's time is shared by.
struct Item {
    qint64 start, end;
    QList<Tone> tones;
    qint64 count;
};

// The part's sounds where the MIDI writer places them, in fine units.
QList<Item> itemsOf(const PartSounds& sounds, const Grid& grid, qsizetype part) {
    QList<Item> items;
    qint64 slides = 0;
    for (const auto& beep : sounds.beeps) {
        const qint64 startTick = beep.tick + qint64(beep.span.startNum / beep.span.den);
        const qint64 start = grid.at(beep.tick, beep.span.startNum, beep.span.den);
        const qint64 end =
            grid.at(beep.tick, beep.span.startNum + beep.span.durationNum, beep.span.den);
        if (end <= start) continue;
        // The pitch over the note's time: its key, moved by the bends of the
        // channel from its start to its end.
        qint64 semis = 0;
        QList<std::pair<qint64, qint64>> steps;  // (from, key)
        for (const auto& b : sounds.bends) {
            const qint64 at = std::max(grid.at(b.tick, 0, 1), start);
            if (b.tick <= startTick) {
                // The note takes back any bend in force where it starts.
                semis = 0;
                continue;
            }
            if (at >= end) break;
            if (b.semitones == semis) continue;
            semis = b.semitones;
            if (!steps.isEmpty() && steps.last().first == at)
                steps.last().second = beep.note + semis;
            else
                steps << std::pair{at, beep.note + semis};
        }
        steps.prepend({start, beep.note});
        // Each pitch after the first is reached by a slide from the one
        // before, when both are written.
        qsizetype before = -1;
        for (qsizetype k = 0; k < steps.size(); ++k) {
            const qint64 a = steps[k].first;
            const qint64 b = k + 1 < steps.size() ? steps[k + 1].first : end;
            if (a >= b) continue;
            if (!writableKey(steps[k].second, part, startTick / 12)) {
                before = -1;
                continue;
            }
            Tone tone{steps[k].second};
            if (before >= 0) {
                tone.slideIn = ++slides;
                items[before].tones.first().slideOut = slides;
            }
            items << Item{a, b, {tone}, beep.span.den};
            before = items.size() - 1;
        }
    }
    for (const auto& s : sounds.silent)
        items << Item{
            grid.at(s.tick, s.startNum, s.den), grid.at(s.tick, s.endNum, s.den), {}, s.den};
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.start < b.start; });
    // A key struck again while it still sounds: the MIDI file's first note
    // is ended by the second's end, and readers play no note of a pitch
    // that already sounds in another voice. The earlier note ends where the
    // key is struck again (unless it slides on to another pitch).
    QHash<qint64, QList<qsizetype>> sounding;  // by key
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].tones.isEmpty()) continue;
        QList<qsizetype>& same = sounding[items[i].tones.first().key];
        same.removeIf([&](qsizetype k) { return items[k].end <= items[i].start; });
        for (const qsizetype k : std::as_const(same))
            if (items[k].start < items[i].start && !items[k].tones.first().slideOut)
                items[k].end = items[i].start;
        same << i;
    }
    return items;
}

// The sounds laid out into at most kMaxVoices voices. `quarter`: fine units
// a quarter note.
QList<Voice> voicesOf(const QList<Item>& items, qint64 quarter) {
    QList<Voice> voices;
    for (const Item& item : items)
        if (item.end > item.start)
            place(voices, Chord{item.start, item.end, item.tones, item.count}, quarter);
    return voices;
}

// A stretch of one voice inside one measure: part of a chord, or the
// silence between chords. Fine units.
struct Piece {
    qint64 start = 0;
    qint64 end = 0;
    const Chord* chord = nullptr;
};

// Measures are taken in order: `first` keeps the voice's first chord that
// may still reach the measure, so each chord is passed over once.
QList<Piece> piecesOf(const Voice& voice, qint64 from, qint64 to, qsizetype& first) {
    while (first < voice.chords.size() && voice.chords[first].end <= from) ++first;
    QList<Piece> out;
    qint64 cursor = from;
    for (qsizetype i = first; i < voice.chords.size(); ++i) {
        const Chord& c = voice.chords[i];
        if (c.start >= to) break;
        const qint64 a = std::max(c.start, from);
        const qint64 b = std::min(c.end, to);
        if (a > cursor) out << Piece{cursor, a};
        out << Piece{a, b, &c};
        cursor = b;
    }
    if (cursor < to) out << Piece{cursor, to};
    return out;
}

// The places every reader divides without a tuplet: multiples of a 64th
// note, half a tick. A tuplet spans a plain note of a tick or more, and is
// kept to at most nine notes in the time of the largest power of two below:
// what readers divide reliably.
constexpr qint64 kMaxTuplet = 9;
constexpr qint64 kTupletCounts[] = {3, 5, 6, 7, 9};
constexpr qint64 kMaxTupletTicks = 32;

// A tuplet of one measure of one voice: `actual` notes in the time of a
// plain note from start to end (fine units).
struct TupletCell {
    qint64 start = 0;
    qint64 end = 0;
    qint64 actual = 1;
};

// The tuplets that write the pieces of a measure [from, to) (`tick`: fine
// units a tick). Every end of a piece off the 64th-note places must fall
// into a tuplet that starts at the last plain place before it, spans a
// plain note and holds each end inside at one of its notes' places; the
// count of the pieces next to it is tried first, so that a sextuplet stays
// six notes, then the smallest count with the longest span. An end no such
// tuplet holds is added to `bad`.
QList<TupletCell> tupletCellsOf(const QList<Piece>& pieces, qint64 from, qint64 to, qint64 tick,
                                QSet<qint64>* bad) {
    const qint64 plain = tick / 2;
    QList<TupletCell> cells;
    qint64 anchor = from;  // the last plain place reached
    qsizetype anchorPiece = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qint64 x = pieces[i].end;
        if (x >= to) break;
        if (!cells.isEmpty() && x < cells.last().end) continue;
        if (x % plain == 0) {
            anchor = x;
            anchorPiece = i + 1;
            continue;
        }
        QList<qint64> counts;
        for (const qsizetype k : {i, i + 1}) {
            const Chord* c = k < pieces.size() ? pieces[k].chord : nullptr;
            if (c && c->count <= kMaxTuplet && oddPart(c->count) > 1) counts << c->count;
        }
        for (const qint64 n : kTupletCounts)
            if (!counts.contains(n)) counts << n;
        std::optional<TupletCell> found;
        for (const qint64 n : std::as_const(counts)) {
            for (qint64 span = kMaxTupletTicks * tick; span >= tick && !found; span /= 2) {
                if (anchor + span > to || anchor + span <= x) continue;
                bool fits = true;
                for (qsizetype k = anchorPiece; k < pieces.size() && fits; ++k) {
                    const qint64 y = pieces[k].end;
                    if (y >= anchor + span) break;
                    fits = (y - anchor) * n % span == 0;
                }
                if (fits) found = TupletCell{anchor, anchor + span, n};
            }
            if (found) break;
        }
        if (!found) {
            if (bad) bad->insert(x);
            continue;
        }
        // Counted in the longest note that measures every piece: readers
        // take a tuplet's notes for the count of its shortest, so six in the
        // time of four written as three eighths is three in the time of two.
        const qint64 unit = (found->end - found->start) / found->actual;
        qint64 measure = found->actual;
        qint64 last = found->start;
        for (qsizetype k = anchorPiece; k < pieces.size() && last < found->end; ++k) {
            const qint64 y = std::min(pieces[k].end, found->end);
            measure = std::gcd(measure, (y - last) / unit);
            last = y;
        }
        if (oddPart(found->actual / measure) > 1) found->actual /= measure;
        cells << *found;
        anchor = found->end;
        while (anchorPiece < pieces.size() && pieces[anchorPiece].end <= anchor) ++anchorPiece;
    }
    return cells;
}

// What one measure of one voice writes, in order: a stretch of one chord
// (its notes tied on from before or into after) or silence.
struct Segment {
    qint64 start = 0;  // divisions
    qint64 end = 0;
    const Chord* chord = nullptr;  // none for silence between chords
    bool tieBefore = false;        // the chord began before the stretch
    bool tieAfter = false;         // and goes on after it
    qint64 actual = 1;             // the tuplet it is written in
    qint64 normal = 1;
    bool tupletStart = false;
    bool tupletStop = false;
    bool forward = false;  // silence skipped over in a later voice
};

// The pieces of a measure cut at the edges of its tuplets, in divisions
// (`scale` fine units a division). A later voice skips its silence outside
// tuplets with forwards.
QList<Segment> segmentsOf(const QList<Piece>& pieces, const QList<TupletCell>& cells, qint64 scale,
                          bool laterVoice) {
    QList<Segment> out;
    qsizetype cell = 0;
    for (const Piece& p : pieces) {
        qint64 a = p.start;
        while (a < p.end) {
            while (cell < cells.size() && cells[cell].end <= a) ++cell;
            const TupletCell* in =
                cell < cells.size() && cells[cell].start <= a ? &cells[cell] : nullptr;
            qint64 b = p.end;
            if (in)
                b = std::min(b, in->end);
            else if (cell < cells.size())
                b = std::min(b, cells[cell].start);
            Segment s{a / scale, b / scale, p.chord};
            s.tieBefore = p.chord && p.chord->start < a;
            s.tieAfter = p.chord && p.chord->end > b;
            if (in) {
                s.actual = in->actual;
                s.normal = MelokuMusicXmlCreator::normalNotes(in->actual);
                s.tupletStart = a == in->start;
                s.tupletStop = b == in->end;
            }
            s.forward = laterVoice && !p.chord && !in;
            out << s;
            a = b;
        }
    }
    return out;
}

class Writer {
  public:
    Writer(QXmlStreamWriter& xml, qint64 divisions) : xml_(xml), divisions_(divisions) {}

    void attributes(const MelokuMusicXmlCreator::Bar& bar, bool first, bool timeChanged) {
        xml_.writeStartElement(QStringLiteral("attributes"));
        xml_.writeTextElement(QStringLiteral("divisions"), QString::number(divisions_));
        if (first) {
            xml_.writeStartElement(QStringLiteral("key"));
            xml_.writeTextElement(QStringLiteral("fifths"), QStringLiteral("0"));
            xml_.writeEndElement();
        }
        if (first || timeChanged) {
            xml_.writeStartElement(QStringLiteral("time"));
            xml_.writeTextElement(QStringLiteral("beats"), QString::number(bar.numerator));
            xml_.writeTextElement(QStringLiteral("beat-type"), QString::number(bar.denominator));
            xml_.writeEndElement();
        }
        if (first) {
            xml_.writeStartElement(QStringLiteral("clef"));
            xml_.writeTextElement(QStringLiteral("sign"), QStringLiteral("G"));
            xml_.writeTextElement(QStringLiteral("line"), QStringLiteral("2"));
            xml_.writeEndElement();
        }
        xml_.writeEndElement();
    }

    void move(const QString& element, qint64 duration) {
        if (duration <= 0) return;
        xml_.writeStartElement(element);
        xml_.writeTextElement(QStringLiteral("duration"), QString::number(duration));
        xml_.writeEndElement();
    }

    // One measure of one voice. `voice` is 0 when the part has one voice
    // (no voice numbers are written).
    void voiceMeasure(const QList<Segment>& segments, int voice) {
        for (const Segment& s : segments) {
            if (s.forward) {
                move(QStringLiteral("forward"), s.end - s.start);
                continue;
            }
            if (!s.chord || s.chord->tones.isEmpty()) {
                rest(s.end - s.start, voice, s.actual, s.normal, s.tupletStart, s.tupletStop);
                continue;
            }
            const QList<MelokuMusicXmlCreator::NoteValue> values =
                MelokuMusicXmlCreator::noteValues(s.end - s.start, divisions_, s.actual, s.normal);
            const QList<Tone>& tones = s.chord->tones;
            for (qsizetype v = 0; v < values.size(); ++v) {
                const bool tupletStart = v == 0 && s.tupletStart;
                const bool tupletStop = v + 1 == values.size() && s.tupletStop;
                for (qsizetype i = 0; i < tones.size(); ++i) {
                    // Tied on within the chord's own stretch, or as the tone
                    // itself goes on from or into another.
                    const bool tieBefore = v > 0 || s.tieBefore || tones[i].tieIn;
                    const bool tieAfter = v + 1 < values.size() || s.tieAfter || tones[i].tieOut;
                    xml_.writeStartElement(QStringLiteral("note"));
                    if (i > 0) xml_.writeEmptyElement(QStringLiteral("chord"));
                    pitch(tones[i].key);
                    xml_.writeTextElement(QStringLiteral("duration"),
                                          QString::number(values[v].duration));
                    tie(QStringLiteral("tie"), tieBefore, tieAfter);
                    value(values[v], voice, s.actual, s.normal);
                    // A slide arrives at the tone's first written piece and
                    // leaves from its last.
                    const bool first = v == 0 && !s.tieBefore;
                    const bool last = v + 1 == values.size() && !s.tieAfter;
                    notations(tieBefore, tieAfter, i == 0 && tupletStart, i == 0 && tupletStop,
                              first ? tones[i].slideIn : 0, last ? tones[i].slideOut : 0);
                    xml_.writeEndElement();
                }
            }
        }
    }

  private:
    void rest(qint64 duration, int voice, qint64 actual, qint64 normal, bool tupletStart,
              bool tupletStop) {
        const QList<MelokuMusicXmlCreator::NoteValue> values =
            MelokuMusicXmlCreator::noteValues(duration, divisions_, actual, normal);
        for (qsizetype v = 0; v < values.size(); ++v) {
            xml_.writeStartElement(QStringLiteral("note"));
            xml_.writeEmptyElement(QStringLiteral("rest"));
            xml_.writeTextElement(QStringLiteral("duration"), QString::number(values[v].duration));
            value(values[v], voice, actual, normal);
            notations(false, false, v == 0 && tupletStart, v + 1 == values.size() && tupletStop, 0,
                      0);
            xml_.writeEndElement();
        }
    }

    void tie(const QString& element, bool stop, bool start) {
        if (stop) {
            xml_.writeEmptyElement(element);
            xml_.writeAttribute(QStringLiteral("type"), QStringLiteral("stop"));
        }
        if (start) {
            xml_.writeEmptyElement(element);
            xml_.writeAttribute(QStringLiteral("type"), QStringLiteral("start"));
        }
    }

    // voice, type, dots and time modification, in the schema's order.
    void value(const MelokuMusicXmlCreator::NoteValue& v, int voice, qint64 actual, qint64 normal) {
        if (voice > 0) xml_.writeTextElement(QStringLiteral("voice"), QString::number(voice));
        xml_.writeTextElement(QStringLiteral("type"), v.type);
        for (int d = 0; d < v.dots; ++d) xml_.writeEmptyElement(QStringLiteral("dot"));
        if (actual == normal) return;
        xml_.writeStartElement(QStringLiteral("time-modification"));
        xml_.writeTextElement(QStringLiteral("actual-notes"), QString::number(actual));
        xml_.writeTextElement(QStringLiteral("normal-notes"), QString::number(normal));
        xml_.writeEndElement();
    }

    // `slideStop` and `slideStart` name the slides that end and begin at the
    // note (0 for none).
    void notations(bool tiedBefore, bool tiedAfter, bool tupletStart, bool tupletStop,
                   qint64 slideStop, qint64 slideStart) {
        if (!tiedBefore && !tiedAfter && !tupletStart && !tupletStop && !slideStop && !slideStart)
            return;
        xml_.writeStartElement(QStringLiteral("notations"));
        tie(QStringLiteral("tied"), tiedBefore, tiedAfter);
        if (tupletStart) {
            xml_.writeEmptyElement(QStringLiteral("tuplet"));
            xml_.writeAttribute(QStringLiteral("type"), QStringLiteral("start"));
        }
        if (tupletStop) {
            xml_.writeEmptyElement(QStringLiteral("tuplet"));
            xml_.writeAttribute(QStringLiteral("type"), QStringLiteral("stop"));
        }
        slide(QStringLiteral("stop"), slideStop);
        slide(QStringLiteral("start"), slideStart);
        xml_.writeEndElement();
    }

    // A slide mark: a solid line from one pitch to the next, which readers
    // take as one continuous movement. Slides open at once are told apart by
    // their number, which the schema keeps to 1 to 6.
    void slide(const QString& type, qint64 id) {
        if (id <= 0) return;
        xml_.writeEmptyElement(QStringLiteral("slide"));
        xml_.writeAttribute(QStringLiteral("type"), type);
        xml_.writeAttribute(QStringLiteral("number"), QString::number((id - 1) % 6 + 1));
        xml_.writeAttribute(QStringLiteral("line-type"), QStringLiteral("solid"));
    }

    void pitch(qint64 p) {
        static const char* const steps[12] = {"C", "C", "D", "D", "E", "F",
                                              "F", "G", "G", "A", "A", "B"};
        static const int alters[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
        const qint64 r = ((p % 12) + 12) % 12;
        xml_.writeStartElement(QStringLiteral("pitch"));
        xml_.writeTextElement(QStringLiteral("step"), QLatin1String(steps[r]));
        if (alters[r]) xml_.writeTextElement(QStringLiteral("alter"), QString::number(alters[r]));
        xml_.writeTextElement(QStringLiteral("octave"), QString::number(floorDiv(p, 12) - 1));
        xml_.writeEndElement();
    }

    QXmlStreamWriter& xml_;
    qint64 divisions_;
};

// The ticks an event lasts on the page: a single narimono stroke lasts as long
// as it sounds, whatever the note's length.
qint64 writtenLength(const MelokuScore& e, qint64 notation) {
    if (notation == 8 && e.count <= 1) return kNarimonoLength;
    return e.length;
}

}  // namespace

MelokuMusicXmlCreator::MelokuMusicXmlCreator(MelokuRepository& repository)
    : repository(repository) {}

qint64 MelokuMusicXmlCreator::normalNotes(qint64 n) {
    qint64 p = 1;
    while (p * 2 < n) p *= 2;
    return p * 2 == n || n <= 1 ? std::max<qint64>(n, 1) : p;
}

QList<MelokuMusicXmlCreator::NoteValue> MelokuMusicXmlCreator::noteValues(qint64 duration,
                                                                          qint64 divisions,
                                                                          qint64 actual,
                                                                          qint64 normal) {
    static const char* const types[] = {"breve", "whole", "half",  "quarter", "eighth", "16th",
                                        "32nd",  "64th",  "128th", "256th",   "512th",  "1024th"};
    constexpr int kTypes = int(std::size(types));
    // Everything in notated time x 2^13, so that the shortest type is whole:
    // a value of type j is divisions x normal x 2^(13 - j), against
    // duration x actual x 2^10 for what is to be shown.
    using Wide = __int128;
    const Wide fine = Wide(actual) << 10;
    auto plain = [&](int j) { return (Wide(divisions) * normal) << (13 - j); };
    QList<NoteValue> out;
    Wide remaining = Wide(std::max<qint64>(duration, 0)) * fine;
    while (remaining > 0 && out.size() < 64) {
        std::optional<NoteValue> best;
        for (int j = 0; j < kTypes && !best; ++j) {
            for (int dots : {1, 0}) {
                const Wide value = dots ? plain(j) * 3 / 2 : plain(j);
                if (value > remaining || value % fine != 0) continue;
                best = NoteValue{qint64(value / fine), QLatin1String(types[j]), dots};
                break;
            }
        }
        if (!best) {
            // No note value shows the rest exactly: the longest type that
            // fits carries it, with the exact duration.
            int j = 0;
            while (j + 1 < kTypes && plain(j) > remaining) ++j;
            out << NoteValue{qint64(remaining / fine), QLatin1String(types[j]), 0};
            break;
        }
        remaining -= Wide(best->duration) * fine;
        out << *best;
    }
    return out;
}

QString MelokuMusicXmlCreator::xmlSafe(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        if (control || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            text[i] = QLatin1Char(' ');
    }
    return text;
}

QList<MelokuMusicXmlCreator::Bar> MelokuMusicXmlCreator::barList(const MelokuData& data,
                                                                 qint64 lastPos) {
    struct Change {
        qint64 bar, numerator, denominator;
    };
    QList<Change> changes;
    for (const auto& beat : data.beatList) {
        if (!beat || beat->signature.size() < 2) continue;
        if (!validSignature(beat->signature[0], beat->signature[1])) continue;
        changes.append({beat->bar, beat->signature[0], beat->signature[1]});
    }
    if (changes.isEmpty()) changes.append({0, 4, 4});
    // The score ends with the bar that holds the last event (as the MIDI
    // file does) or, where a repeat ends later, the bar before its end;
    // within the document's tick range.
    qint64 lastEvent = -1;
    for (const auto& e : data.scoreList)
        if (e) lastEvent = std::max(lastEvent, e->position);
    const qint64 stop = std::min(std::max(lastPos, lastEvent + 1), kMaxWrittenTick + 1);
    QList<Bar> bars;
    qint64 a = 0;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        const qint64 length = 32 * c.numerator / c.denominator;
        const qint64 end = i + 1 < changes.size()
                               ? a + 32 * (changes[i + 1].bar - c.bar) * c.numerator / c.denominator
                               : stop;
        for (; a < std::min(end, stop); a += length)
            bars.append({a, length, c.numerator, c.denominator});
        // Out-of-order markers never send the bars back in time.
        a = std::max(a, end);
    }
    if (bars.isEmpty()) {
        const Change& first = changes.first();
        bars.append(
            {0, 32 * first.numerator / first.denominator, first.numerator, first.denominator});
    }
    // A note that runs past the last bar goes on in bars of the last
    // signature, so that its end is written too.
    qint64 lastEnd = 0;
    for (const auto& e : data.scoreList) {
        if (!e || !writesNotes(*e) || e->ch < 0 || e->ch >= data.chList.size()) continue;
        const MelokuChDataPtr& part = data.chList[e->ch];
        if (!part || Def::isKind(part->inst, Def::InstKind::Lyrics) || e->position < 0) continue;
        const qint64 length = writtenLength(*e, Def::notationKind(part->inst, part->subInst));
        if (length <= 0 || e->position > kMaxWrittenTick) continue;
        lastEnd = std::max(lastEnd, e->position + std::min(length, kMaxWrittenTick));
    }
    const Change& last = changes.last();
    const qint64 length = 32 * last.numerator / last.denominator;
    while (!bars.isEmpty() && bars.last().start + bars.last().length < lastEnd)
        bars.append(
            {bars.last().start + bars.last().length, length, last.numerator, last.denominator});
    return bars;
}

namespace {

// Every part's voices on one grid, its bars, and the divisions that write
// it: the coarsest that holds every start and end (8 where all lie on
// ticks).
struct Layout {
    Grid grid;
    QList<MelokuMusicXmlCreator::Bar> bars;
    QList<QList<Voice>> voices;
    qint64 scale = 1;  // fine units a division
    qint64 divisions = kTicksPerQuarter;
};

// The places of the items that no tuplet a reader divides holds, once the
// items are laid out into voices and cut into the bars.
QSet<qint64> unwritablePlaces(const QList<Voice>& voices,
                              const QList<MelokuMusicXmlCreator::Bar>& bars, qint64 tick) {
    QSet<qint64> bad;
    for (const Voice& v : voices) {
        qsizetype first = 0;
        for (const auto& bar : bars) {
            const qint64 from = bar.start * tick, to = (bar.start + bar.length) * tick;
            tupletCellsOf(piecesOf(v, from, to, first), from, to, tick, &bad);
        }
    }
    return bad;
}

// Moves the given places of the items to the nearest 64th note from where
// the MIDI file sounds them (a whole MIDI tick, the exact place rounded
// down), at most half a 64th away: the strokes of a sweep or a run, and
// tuplet pieces no tuplet a reader divides shows. A sound that shrinks to
// nothing keeps a 64th, so that strokes closer than that become a chord;
// silence that shrinks to nothing goes.
void movePlaces(QList<Item>& items, const QSet<qint64>& places, qint64 tick) {
    const qint64 midiTick = tick / MelokuMidi::ticksPerDocTick;
    const qint64 plain = tick / 2;
    const auto nearest = [&](qint64 x) {
        const qint64 sounded = x - x % midiTick;
        return (sounded + plain / 2) / plain * plain;
    };
    for (Item& item : items) {
        if (places.contains(item.start)) item.start = nearest(item.start);
        if (places.contains(item.end)) item.end = nearest(item.end);
        if (item.end <= item.start && !item.tones.isEmpty())
            item.end = (item.start / plain + 1) * plain;
    }
    items.removeIf([](const Item& item) { return item.end <= item.start; });
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.start < b.start; });
}

// The part's voices with every place written as a plain note value or
// inside a tuplet a reader divides. Each round moves the places that no
// such tuplet holds; places once moved are plain, so the rounds end. (A
// round after the first is needed only where moving changes how sounds
// share voices.)
QList<Voice> writableVoices(QList<Item> items, const QList<MelokuMusicXmlCreator::Bar>& bars,
                            qint64 tick) {
    constexpr int kRounds = 8;
    const qint64 quarter = tick * kTicksPerQuarter;
    const auto plain = [&](const Item& item) {
        return item.start % (tick / 2) == 0 && item.end % (tick / 2) == 0;
    };
    for (int round = 0;; ++round) {
        QList<Voice> voices = voicesOf(items, quarter);
        if (std::all_of(items.begin(), items.end(), plain)) return voices;
        QSet<qint64> bad = unwritablePlaces(voices, bars, tick);
        if (bad.isEmpty()) return voices;
        if (round == kRounds) {
            // Every place off the 64th notes, which is always writable.
            for (const Item& item : std::as_const(items)) bad << item.start << item.end;
        }
        movePlaces(items, bad, tick);
    }
}

Layout layoutOf(const MelokuRepository& repository) {
    const MelokuData& data = repository.getData();
    Layout out;
    QList<PartSounds> sounds;
    for (qsizetype p = 0; p < data.chList.size(); ++p) sounds << soundsOf(repository, p);
    for (const PartSounds& part : std::as_const(sounds)) {
        for (const auto& beep : part.beeps) out.grid.take(beep.span.den);
        for (const auto& silent : part.silent) out.grid.take(silent.den);
    }
    const qint64 tick = out.grid.unitsPerTick();
    QList<QList<Item>> items;
    for (qsizetype p = 0; p < sounds.size(); ++p) items << itemsOf(sounds[p], out.grid, p);
    out.bars = MelokuMusicXmlCreator::barList(data, repository.getScoreLastPos());
    // A sound the MIDI writer holds on past the last bar (a slide), or that
    // moving its end to a 64th takes past it, is written to its end, in bars
    // of the last signature; the new bars are laid out again.
    const auto reach = [&](qint64 fineEnd) {
        const qint64 end = (fineEnd + tick - 1) / tick;
        bool added = false;
        while (!out.bars.isEmpty() && out.bars.last().start + out.bars.last().length < end) {
            const auto& last = out.bars.last();
            out.bars.append(
                {last.start + last.length, last.length, last.numerator, last.denominator});
            added = true;
        }
        return added;
    };
    for (const QList<Item>& part : std::as_const(items))
        for (const Item& item : part) reach(item.end);
    for (bool again = true; again;) {
        again = false;
        out.voices.clear();
        for (const QList<Item>& part : std::as_const(items)) {
            out.voices << writableVoices(part, out.bars, tick);
            for (const Voice& v : std::as_const(out.voices.last())) again |= reach(v.end());
        }
    }
    qint64 common = tick;
    for (const QList<Voice>& part : std::as_const(out.voices))
        for (const Voice& v : part)
            for (const Chord& c : v.chords) common = std::gcd(std::gcd(common, c.start), c.end);
    out.scale = std::max<qint64>(common, 1);
    out.divisions = kTicksPerQuarter * tick / out.scale;
    return out;
}

}  // namespace

qint64 MelokuMusicXmlCreator::divisionsOf(const MelokuRepository& repository) {
    return layoutOf(repository).divisions;
}

QString MelokuMusicXmlCreator::musicXMLSave() {
    const MelokuData& data = repository.getData();
    const Layout layout = layoutOf(repository);
    const QList<Bar>& bars = layout.bars;
    const qint64 divisions = layout.divisions;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("score-partwise"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("3.1"));

    xml.writeStartElement(QStringLiteral("part-list"));
    for (qsizetype p = 0; p < data.chList.size(); ++p) {
        xml.writeStartElement(QStringLiteral("score-part"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P") + QString::number(p + 1));
        const QString name = xmlSafe(data.chNameList.value(p));
        xml.writeTextElement(QStringLiteral("part-name"), name);
        // The instrument the MIDI file plays the part with, so that readers
        // sound it alike.
        if (data.chList.at(p)) {
            const QString id = QStringLiteral("P%1-I1").arg(p + 1);
            xml.writeStartElement(QStringLiteral("score-instrument"));
            xml.writeAttribute(QStringLiteral("id"), id);
            xml.writeTextElement(QStringLiteral("instrument-name"), name);
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("midi-instrument"));
            xml.writeAttribute(QStringLiteral("id"), id);
            if (const int channel = MelokuMidi::midiChList(p); channel >= 0)
                xml.writeTextElement(QStringLiteral("midi-channel"), QString::number(channel + 1));
            const qint64 program = MelokuMidi::partTrackOf(data, p).program;
            xml.writeTextElement(QStringLiteral("midi-program"),
                                 QString::number(std::clamp<qint64>(program, 0, 127) + 1));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    const qint64 unit = layout.grid.unitsPerTick();
    Writer writer(xml, divisions);
    for (qsizetype p = 0; p < data.chList.size(); ++p) {
        const QList<Voice>& voices = layout.voices[p];
        QList<qsizetype> firstChord(voices.size(), 0);

        xml.writeStartElement(QStringLiteral("part"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P") + QString::number(p + 1));
        for (qsizetype b = 0; b < bars.size(); ++b) {
            const Bar& bar = bars[b];
            xml.writeStartElement(QStringLiteral("measure"));
            xml.writeAttribute(QStringLiteral("number"), QString::number(b + 1));
            const bool timeChanged = b > 0 && (bars[b - 1].numerator != bar.numerator ||
                                               bars[b - 1].denominator != bar.denominator);
            writer.attributes(bar, b == 0, timeChanged);
            // The first voice fills the measure with rests up to the bar
            // line; every other voice is written only where it sounds, after
            // a backup to the bar's start. A part without notes keeps its
            // measures empty.
            const qint64 from = bar.start * unit;
            const qint64 to = (bar.start + bar.length) * unit;
            qint64 position = bar.start * unit / layout.scale;
            const qint64 barStart = position;
            for (qsizetype v = 0; v < voices.size(); ++v) {
                const QList<Piece> pieces = piecesOf(voices[v], from, to, firstChord[v]);
                const QList<Segment> segments = segmentsOf(
                    pieces, tupletCellsOf(pieces, from, to, unit, nullptr), layout.scale, v > 0);
                if (v > 0) {
                    if (std::none_of(segments.begin(), segments.end(),
                                     [](const Segment& s) { return s.chord != nullptr; }))
                        continue;
                    writer.move(QStringLiteral("backup"), position - barStart);
                }
                writer.voiceMeasure(segments, voices.size() > 1 ? int(v + 1) : 0);
                position = segments.isEmpty() ? barStart : segments.last().end;
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return QString::fromUtf8(bytes);
}
