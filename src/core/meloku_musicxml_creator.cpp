#include "core/meloku_musicxml_creator.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <algorithm>
#include <numeric>
#include <optional>

#include "model/def_pitch.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "model/meloku_score.h"

namespace {

constexpr qint64 kTicksPerQuarter = 8;
constexpr qint64 kNarimonoLength = 4;
constexpr qint64 kLyrics = 14;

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

struct PartContext {
    qint64 inst = 0;
    qint64 subInst = 0;
    qint64 notation = 0;  // the kind whose records the part carries
    qint64 tuning = 0;
    qint64 key = 0;
    QList<qint64> customList;

    qint64 pitch(qint64 first, qint64 second, qint64 third) const {
        return Def::noteCalcEdit(first, second, third, inst, subInst, tuning, key, customList) + 60;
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
    const std::optional<Def::NoteArgs> args = Def::noteArgsOf(e, piece, part.inst, part.subInst);
    if (!args || args->value == -1) return {};
    switch (part.notation) {
        case 3:
        case 4: {
            const MelokuKoto& r = e.kotoList.at(piece);
            if (r.value >= 51 && r.value <= 56) return {};
            if (r.value == 57 || r.value == 58) return {part.pitch(1, 0, 0), part.pitch(2, 0, 0)};
            if (r.sweep >= 41 && r.sweep <= 97) {
                const qint64 base = r.sweep >= 81 ? 80 : r.sweep >= 61 ? 60 : 40;
                if (r.sweep - base >= 1 && r.sweep - base <= 17) {
                    Pitches out;
                    for (qint64 s : stringRun(r.value, r.sweep - base))
                        out << part.pitch(s, r.press, 0);
                    return out;
                }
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
                if (r.techniqueString >= 1 && r.techniqueString <= 4) {
                    Pitches out;
                    for (qint64 s : stringRun(r.techniqueString, r.stringNo))
                        out << part.pitch(r.value, s, r.press);
                    return out;
                }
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

class Writer {
  public:
    Writer(QXmlStreamWriter& xml, qint64 divisions)
        : xml_(xml), scale_(divisions / kTicksPerQuarter) {}

    void attributes(const MelokuMusicXmlCreator::Bar& bar, bool first, bool timeChanged,
                    qint64 divisions) {
        xml_.writeStartElement(QStringLiteral("attributes"));
        xml_.writeTextElement(QStringLiteral("divisions"), QString::number(divisions));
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

    // A rest that fills `ticks` of silence.
    void plainRest(qint64 ticks) {
        xml_.writeStartElement(QStringLiteral("note"));
        xml_.writeEmptyElement(QStringLiteral("rest"));
        xml_.writeTextElement(QStringLiteral("duration"), QString::number(ticks * scale_));
        xml_.writeTextElement(QStringLiteral("type"), MelokuMusicXmlCreator::typeOf(ticks));
        xml_.writeEndElement();
    }

    // Piece k of n of an event of `length` ticks: a rest when `pitches` is
    // empty, else one note per pitch, the later ones joined as a chord.
    void piece(const Pitches& pitches, qint64 length, qint64 k, qint64 n, bool chordWithPrevious) {
        // Each piece takes its exact share of the event; the divisions make
        // the share whole.
        const qint64 duration = n > 1 ? length * scale_ / n : length * scale_;
        if (pitches.isEmpty()) {
            xml_.writeStartElement(QStringLiteral("note"));
            xml_.writeEmptyElement(QStringLiteral("rest"));
            xml_.writeTextElement(QStringLiteral("duration"), QString::number(duration));
            xml_.writeTextElement(QStringLiteral("type"),
                                  MelokuMusicXmlCreator::typeOf(length / n));
            tuplet(k, n, true);
            xml_.writeEndElement();
            return;
        }
        const QString type = MelokuMusicXmlCreator::typeOf(n < 2 ? length : length / (n - 1));
        for (qsizetype i = 0; i < pitches.size(); ++i) {
            xml_.writeStartElement(QStringLiteral("note"));
            if (chordWithPrevious || i > 0) xml_.writeEmptyElement(QStringLiteral("chord"));
            pitch(pitches[i]);
            xml_.writeTextElement(QStringLiteral("duration"), QString::number(duration));
            xml_.writeTextElement(QStringLiteral("type"), type);
            tuplet(k, n, i == 0);
            xml_.writeEndElement();
        }
    }

  private:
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

    void tuplet(qint64 k, qint64 n, bool withNotations) {
        if (n < 2) return;
        xml_.writeStartElement(QStringLiteral("time-modification"));
        xml_.writeTextElement(QStringLiteral("actual-notes"), QString::number(n));
        xml_.writeTextElement(QStringLiteral("normal-notes"), QStringLiteral("2"));
        xml_.writeEndElement();
        if (!withNotations || (k != 0 && k != n - 1)) return;
        xml_.writeStartElement(QStringLiteral("notations"));
        xml_.writeStartElement(QStringLiteral("tuplet"));
        xml_.writeAttribute(QStringLiteral("type"),
                            k == 0 ? QStringLiteral("start") : QStringLiteral("stop"));
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    QXmlStreamWriter& xml_;
    qint64 scale_;
};

}  // namespace

MelokuMusicXmlCreator::MelokuMusicXmlCreator(MelokuRepository& repository)
    : repository(repository) {}

QString MelokuMusicXmlCreator::typeOf(qint64 ticks) {
    if (ticks == 1) return QStringLiteral("32nd");
    if (ticks == 2) return QStringLiteral("16th");
    if (ticks <= 4) return QStringLiteral("eighth");
    if (ticks <= 8) return QStringLiteral("quarter");
    if (ticks <= 16) return QStringLiteral("half");
    return QStringLiteral("whole");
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

    Writer writer(xml, divisions);
    for (qsizetype p = 0; p < data.chList.size(); ++p) {
        const MelokuChData part = data.chList[p] ? *data.chList[p] : MelokuChData{};
        MelokuTuningPtr tuning = Def::firstTuningOf(data.tuningList, p);
        if (!tuning && !data.tuningList.isEmpty()) tuning = data.tuningList.first();
        if (!tuning) tuning = MelokuRepository::defaultTuning(part, p);
        const PartContext context{
            part.inst,      part.subInst, Def::notationKind(part.inst, part.subInst),
            tuning->tuning, tuning->key,  tuning->customList};
        const bool silent = part.inst == kLyrics;

        xml.writeStartElement(QStringLiteral("part"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P") + QString::number(p + 1));
        const QList<const MelokuScore*>& list = events[p];
        qsizetype next = 0;
        for (qsizetype b = 0; b < bars.size(); ++b) {
            const Bar& bar = bars[b];
            xml.writeStartElement(QStringLiteral("measure"));
            xml.writeAttribute(QStringLiteral("number"), QString::number(b + 1));
            const bool timeChanged = b > 0 && (bars[b - 1].numerator != bar.numerator ||
                                               bars[b - 1].denominator != bar.denominator);
            writer.attributes(bar, b == 0, timeChanged, divisions);
            // Events before this bar (negative positions) are never written.
            while (next < list.size() && list[next]->position < bar.start) ++next;
            std::optional<std::pair<qint64, qint64>> previous;
            for (; next < list.size() && list[next]->position < bar.start + bar.length; ++next) {
                if (silent) continue;
                const MelokuScore& e = *list[next];
                const qint64 p0 = e.position;
                const qint64 length = context.notation == 8 ? kNarimonoLength : e.length;
                const qint64 n = std::max<qint64>(e.count, 1);
                if (previous && previous->first + previous->second < p0)
                    writer.plainRest(p0 - previous->first - previous->second);
                else if (!previous && bar.start < p0)
                    writer.plainRest(p0 - bar.start);
                const bool chord = previous && previous->first == p0;
                for (qint64 k = 0; k < n; ++k)
                    writer.piece(piecePitches(context, e, k), length, k, n, chord);
                previous = std::make_pair(p0, length);
            }
            // The silence up to the bar line is written too, so that every
            // measure lasts its bar and a reader that counts durations keeps
            // the next bar's notes in place. A part without notes keeps its
            // measures empty.
            const qint64 end = bar.start + bar.length;
            if (!silent && !list.isEmpty()) {
                if (!previous)
                    writer.plainRest(bar.length);
                else if (previous->first + previous->second < end)
                    writer.plainRest(end - previous->first - previous->second);
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return QString::fromUtf8(bytes);
}
