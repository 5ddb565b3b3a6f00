#include "core/meloku_musicxml_creator.h"

#include <QBuffer>
#include <QDebug>
#include <QXmlStreamWriter>
#include <algorithm>
#include <numeric>
#include <optional>

#include "core/meloku_midi_creator.h"
#include "core/meloku_midi_rules.h"
#include "model/def_pitch.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "model/meloku_score.h"

namespace {

constexpr qint64 kTicksPerQuarter = 8;
constexpr qint64 kNarimonoLength = 4;
constexpr qint64 kLyrics = 14;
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

// What one piece of an event sounds: no pitch for a rest piece, several for
// the strokes that sound at once (sweeps, runs, shou chords).
using Pitches = QList<qint64>;

// The sounding pitch, as playback and the MIDI writer give it: the kind's
// octave base and the tuning in force at the event.
struct PartContext {
    MelokuChData ch;
    qint64 notation = 0;  // the kind whose records the part carries
    MelokuTuning tuning;

    qint64 pitch(qint64 first, qint64 second, qint64 third) const {
        return Def::noteCalcMidi(first, second, third, ch.inst, ch.subInst, ch.playInst,
                                 tuning.tuning, tuning.key, tuning.customList);
    }
};

// Strings from `from` to `to` in steps of one, either way.
QList<qint64> stringRun(qint64 from, qint64 to) {
    QList<qint64> run;
    const qint64 step = to >= from ? 1 : -1;
    for (qint64 s = from;; s += step) {
        run << s;
        if (s == to || run.size() > 32) break;
    }
    return run;
}

Pitches piecePitches(const PartContext& part, const MelokuScore& e, qsizetype piece) {
    const std::optional<Def::NoteArgs> args =
        Def::noteArgsOf(e, piece, part.ch.inst, part.ch.subInst);
    if (!args || args->value == -1) return {};
    switch (part.notation) {
        case 3:
        case 4: {
            const MelokuKoto& r = e.kotoList.at(piece);
            if (r.value >= 51 && r.value <= 56) return {};
            if (r.value == 57 || r.value == 58) return {part.pitch(1, 0, 0), part.pitch(2, 0, 0)};
            if (r.sweep >= 41 && r.sweep <= 97) {
                // Sounded as the MIDI writer sounds it: nothing for a sweep
                // without a target string or from a string the koto lacks.
                const qint64 strings = part.notation == 4 ? 17 : 13;
                const qint64 target = (r.sweep >= 41 && r.sweep <= 57)   ? r.sweep - 40
                                      : (r.sweep >= 61 && r.sweep <= 77) ? r.sweep - 60
                                      : (r.sweep >= 81)                  ? r.sweep - 80
                                                                         : 0;
                if (target == 0 || r.value < 1 || r.value > strings) return {};
                Pitches out;
                for (qint64 s : stringRun(r.value, target)) out << part.pitch(s, r.press, 0);
                return out;
            }
            break;
        }
        case 8:
            if (e.narimonoList.at(piece).drum > 4) return {};
            break;
        case 9: {
            const MelokuBiwa& r = e.biwaList.at(piece);
            if (r.value > 10) return {};
            const qint64 first = e.biwaList.first().technique;
            if (first == 8 || first == 11) return {};
            if ((r.technique >= 3 && r.technique <= 6) || r.technique == 12) {
                if (r.techniqueString < 0 || r.techniqueString > 4 || r.stringNo < 0 ||
                    r.stringNo > 4)
                    return {};
                Pitches out;
                for (qint64 s : stringRun(r.techniqueString, r.stringNo))
                    out << part.pitch(r.value, s, r.press);
                return out;
            }
            break;
        }
        case 10:
        case 11:
            if (args->second != 1) return {};
            break;
        case 12: {
            const MelokuShou& r = e.shouList.at(piece);
            if ((r.type == 1 && (r.value == 0 || r.value == 1)) || r.type == 3) return {};
            if (r.type == 2) {
                Pitches out;
                const qint64 tones = (r.value == 7 || r.value == 9) ? 5 : 6;
                for (qint64 t = 0; t < tones; ++t) out << part.pitch(r.value, r.type, t);
                return out;
            }
            break;
        }
        default:
            break;
    }
    return {part.pitch(args->value, args->second, args->third)};
}

// One sound of a voice: a piece of an event, in divisions. No pitch is a rest.
struct Piece {
    qint64 start = 0;
    qint64 end = 0;
    Pitches pitches;
};

// An event as written: its pieces in order, and the tuplet they form.
struct Event {
    qint64 start = 0;
    qint64 end = 0;
    qint64 actual = 1;  // pieces in the time of `normal`
    qint64 normal = 1;
    QList<Piece> pieces;

    bool silent() const {
        return std::all_of(pieces.begin(), pieces.end(),
                           [](const Piece& p) { return p.pitches.isEmpty(); });
    }
};

// Notes that sound at once in one voice must start and end together; an
// event that starts while an earlier one sounds goes into another voice.
struct Voice {
    qint64 end = 0;
    QList<Event> events;
};

bool sameShape(const Event& a, const Event& b) {
    if (a.start != b.start || a.end != b.end || a.pieces.size() != b.pieces.size()) return false;
    for (qsizetype k = 0; k < a.pieces.size(); ++k)
        if (a.pieces[k].start != b.pieces[k].start || a.pieces[k].end != b.pieces[k].end)
            return false;
    return true;
}

void placeEvent(QList<Voice>& voices, Event event) {
    for (Voice& v : voices) {
        if (v.events.isEmpty() || !sameShape(v.events.last(), event)) continue;
        Event& chord = v.events.last();
        for (qsizetype k = 0; k < event.pieces.size(); ++k)
            for (qint64 p : std::as_const(event.pieces[k].pitches))
                if (!chord.pieces[k].pitches.contains(p)) chord.pieces[k].pitches << p;
        return;
    }
    for (Voice& v : voices) {
        if (v.end > event.start) continue;
        v.end = event.end;
        v.events << std::move(event);
        return;
    }
    // Silence that overlaps sounding notes adds nothing a reader could hear.
    if (event.silent() && !voices.isEmpty()) return;
    voices << Voice{event.end, {std::move(event)}};
}

// What one measure of one voice writes, in order: notes with their ties and
// tuplet marks, or the silence between them.
struct Segment {
    qint64 start = 0;
    qint64 end = 0;
    const Event* event = nullptr;  // none for silence
    const Piece* piece = nullptr;
    bool tieBefore = false;  // continues a sound from before the bar line
    bool tieAfter = false;   // goes on after the bar line
    bool tupletStart = false;
    bool tupletStop = false;
};

// Measures are written in order: `first` keeps the voice's first event
// that may still reach the measure, so each event is passed over once.
QList<Segment> segmentsOf(const Voice& voice, qint64 from, qint64 to, qsizetype& first) {
    while (first < voice.events.size() && voice.events[first].end <= from) ++first;
    QList<Segment> out;
    qint64 cursor = from;
    for (qsizetype i = first; i < voice.events.size(); ++i) {
        const Event& e = voice.events[i];
        if (e.start >= to) break;
        qsizetype firstOfEvent = -1;
        for (const Piece& piece : e.pieces) {
            const qint64 a = std::max(piece.start, from);
            const qint64 b = std::min(piece.end, to);
            if (a >= b) continue;
            if (a > cursor) out << Segment{cursor, a};
            Segment s{a, b, &e, &piece};
            s.tieBefore = !piece.pitches.isEmpty() && piece.start < from;
            s.tieAfter = !piece.pitches.isEmpty() && piece.end > to;
            if (firstOfEvent < 0) firstOfEvent = out.size();
            out << s;
            cursor = b;
        }
        if (firstOfEvent >= 0 && e.actual != e.normal) {
            out[firstOfEvent].tupletStart = true;
            out.last().tupletStop = true;
        }
    }
    if (cursor < to) out << Segment{cursor, to};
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
    // (no voice numbers are written); silence of a later voice is skipped
    // over with a forward instead of rests.
    void voiceMeasure(const QList<Segment>& segments, int voice) {
        for (const Segment& s : segments) {
            if (!s.event) {
                if (voice > 1)
                    move(QStringLiteral("forward"), s.end - s.start);
                else
                    rest(s.end - s.start, voice, 1, 1, false, false);
                continue;
            }
            const Event& e = *s.event;
            if (s.piece->pitches.isEmpty()) {
                rest(s.end - s.start, voice, e.actual, e.normal, s.tupletStart, s.tupletStop);
                continue;
            }
            const QList<MelokuMusicXmlCreator::NoteValue> values =
                MelokuMusicXmlCreator::noteValues(s.end - s.start, divisions_, e.actual, e.normal);
            for (qsizetype v = 0; v < values.size(); ++v) {
                const bool tieBefore = v > 0 || s.tieBefore;
                const bool tieAfter = v + 1 < values.size() || s.tieAfter;
                const bool tupletStart = v == 0 && s.tupletStart;
                const bool tupletStop = v + 1 == values.size() && s.tupletStop;
                const Pitches& pitches = s.piece->pitches;
                for (qsizetype i = 0; i < pitches.size(); ++i) {
                    xml_.writeStartElement(QStringLiteral("note"));
                    if (i > 0) xml_.writeEmptyElement(QStringLiteral("chord"));
                    pitch(pitches[i]);
                    xml_.writeTextElement(QStringLiteral("duration"),
                                          QString::number(values[v].duration));
                    tie(QStringLiteral("tie"), tieBefore, tieAfter);
                    value(values[v], voice, e.actual, e.normal);
                    notations(tieBefore, tieAfter, i == 0 && tupletStart, i == 0 && tupletStop);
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
            notations(false, false, v == 0 && tupletStart, v + 1 == values.size() && tupletStop);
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

    void notations(bool tiedBefore, bool tiedAfter, bool tupletStart, bool tupletStop) {
        if (!tiedBefore && !tiedAfter && !tupletStart && !tupletStop) return;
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
        xml_.writeEndElement();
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

// Pitches MusicXML can write (octaves 0 to 9) that the MIDI writer also
// sounds (keys up to 127); others are left out with a console line.
Pitches writablePitches(Pitches pitches, qint64 part, qint64 position) {
    Pitches out;
    for (qint64 p : pitches) {
        if (p >= 12 && p <= 127) {
            out << p;
            continue;
        }
        qWarning() << "MusicXML: part" << part + 1 << "at tick" << position << "has pitch" << p
                   << "outside octaves 0 to 9 of MIDI; the note is left out";
    }
    return out;
}

// The ticks an event lasts on the page: a single narimono stroke lasts as long
// as it sounds, whatever the note's length.
qint64 writtenLength(const MelokuScore& e, qint64 notation) {
    if (notation == 8 && e.count <= 1) return kNarimonoLength;
    return e.length;
}

// The events of one part, as pieces in divisions, laid out into voices.
QList<Voice> voicesOf(const QList<const MelokuScore*>& events, const PartContext& base,
                      const QList<MelokuTuningPtr>& tunings, qsizetype partIndex, qint64 scale) {
    QList<const MelokuScore*> ordered = events;
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const MelokuScore* a, const MelokuScore* b) { return a->position < b->position; });
    QList<Voice> voices;
    for (const MelokuScore* e : std::as_const(ordered)) {
        const qint64 length = writtenLength(*e, base.notation);
        if (e->position < 0 || length <= 0 || e->position > kMaxWrittenTick) continue;
        PartContext part = base;
        part.tuning = MelokuMidi::tuningInForce(tunings, part.ch, partIndex, e->position);
        const qint64 n = std::max<qint64>(e->count, 1);
        Event out;
        out.start = e->position * scale;
        out.end = (e->position + std::min(length, kMaxWrittenTick)) * scale;
        out.actual = n;
        out.normal = MelokuMusicXmlCreator::normalNotes(n);
        const qint64 span = out.end - out.start;
        for (qint64 k = 0; k < n; ++k) {
            // Pieces follow each other without a gap; with the document's
            // divisions each is a whole number of them.
            const qint64 a = out.start + span * k / n;
            const qint64 b = out.start + span * (k + 1) / n;
            if (a >= b) continue;
            out.pieces << Piece{a, b,
                                writablePitches(piecePitches(part, *e, k), partIndex, e->position)};
        }
        if (out.pieces.isEmpty()) continue;
        placeEvent(voices, std::move(out));
    }
    return voices;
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
    static const char* const types[] = {"breve", "whole", "half", "quarter", "eighth",
                                        "16th",  "32nd",  "64th", "128th",   "256th"};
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
    QList<Bar> bars;
    qint64 a = 0;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        const qint64 length = 32 * c.numerator / c.denominator;
        const qint64 end = i + 1 < changes.size()
                               ? a + 32 * (changes[i + 1].bar - c.bar) * c.numerator / c.denominator
                               : lastPos + length;
        for (; a < end; a += length) bars.append({a, length, c.numerator, c.denominator});
        // Out-of-order markers never send the bars back in time.
        a = std::max(a, end);
    }
    // A note that runs past the last bar goes on in bars of the last
    // signature, so that its end is written too.
    qint64 lastEnd = 0;
    for (const auto& e : data.scoreList) {
        if (!e || !writesNotes(*e) || e->ch < 0 || e->ch >= data.chList.size()) continue;
        const MelokuChDataPtr& part = data.chList[e->ch];
        if (!part || part->inst == kLyrics || e->position < 0) continue;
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

qint64 MelokuMusicXmlCreator::divisionsOf(const MelokuData& data) {
    qint64 common = 1;
    for (const auto& e : data.scoreList) {
        if (!e || !writesNotes(*e) || e->count < 2 || e->count > 32) continue;
        if (e->ch < 0 || e->ch >= data.chList.size() || !data.chList[e->ch]) continue;
        if (data.chList[e->ch]->inst == kLyrics) continue;
        common = std::lcm(common, e->count);
    }
    return kTicksPerQuarter * common;
}

QString MelokuMusicXmlCreator::musicXMLSave() {
    const MelokuData& data = repository.getData();
    const QList<Bar> bars = barList(data, repository.getScoreLastPos());
    const qint64 divisions = divisionsOf(data);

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
        xml.writeTextElement(QStringLiteral("part-name"), xmlSafe(data.chNameList.value(p)));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    // The events each part writes, in document order.
    QList<QList<const MelokuScore*>> events(data.chList.size());
    for (const auto& e : data.scoreList)
        if (e && writesNotes(*e) && e->ch >= 0 && e->ch < events.size())
            events[e->ch].append(e.get());

    const qint64 scale = divisions / kTicksPerQuarter;
    Writer writer(xml, divisions);
    for (qsizetype p = 0; p < data.chList.size(); ++p) {
        const MelokuChData part = data.chList[p] ? *data.chList[p] : MelokuChData{};
        const PartContext context{part, Def::notationKind(part.inst, part.subInst), {}};
        const QList<Voice> voices = part.inst == kLyrics
                                        ? QList<Voice>{}
                                        : voicesOf(events[p], context, data.tuningList, p, scale);

        QList<qsizetype> firstEvent(voices.size(), 0);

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
            const qint64 from = bar.start * scale;
            const qint64 to = (bar.start + bar.length) * scale;
            qint64 position = from;
            for (qsizetype v = 0; v < voices.size(); ++v) {
                QList<Segment> segments = segmentsOf(voices[v], from, to, firstEvent[v]);
                if (v > 0) {
                    if (std::none_of(segments.begin(), segments.end(),
                                     [](const Segment& s) { return s.event != nullptr; }))
                        continue;
                    // Trailing silence of a later voice needs no forward.
                    if (!segments.last().event) segments.removeLast();
                    writer.move(QStringLiteral("backup"), position - from);
                }
                writer.voiceMeasure(segments, voices.size() > 1 ? int(v + 1) : 0);
                position = segments.isEmpty() ? from : segments.last().end;
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return QString::fromUtf8(bytes);
}
