#include "core/meloku_musicxml_voices.h"

#include <QDebug>
#include <QHash>
#include <optional>

#include "core/meloku_midi_rules.h"
#include "model/def/def_instrument.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"

namespace MelokuMusicXmlVoices {

namespace {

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

}  // namespace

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

namespace {

// The places every reader divides without a tuplet: multiples of a 64th
// note, half a tick. A tuplet spans a plain note of a tick or more, and is
// kept to at most nine notes in the time of the largest power of two below:
// what readers divide reliably.
constexpr qint64 kMaxTuplet = 9;
constexpr qint64 kTupletCounts[] = {3, 5, 6, 7, 9};
constexpr qint64 kMaxTupletTicks = 32;

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace MelokuMusicXmlVoices
