#include "core/meloku_musicxml_creator.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <algorithm>
#include <optional>

#include "core/meloku_midi_creator.h"
#include "core/meloku_midi_rules.h"
#include "core/meloku_musicxml_voices.h"
#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"

namespace {

using MelokuMusicXmlVoices::Chord;
using MelokuMusicXmlVoices::kMaxWrittenTick;
using MelokuMusicXmlVoices::Layout;
using MelokuMusicXmlVoices::layoutOf;
using MelokuMusicXmlVoices::Piece;
using MelokuMusicXmlVoices::piecesOf;
using MelokuMusicXmlVoices::Tone;
using MelokuMusicXmlVoices::TupletCell;
using MelokuMusicXmlVoices::tupletCellsOf;
using MelokuMusicXmlVoices::Voice;

constexpr qint64 kNarimonoLength = 4;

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
