// The MusicXML side of MelokuMidiLoader: partwise documents read in one
// streaming pass, so that a large file costs no tree in memory.

#include <QDebug>
#include <QXmlStreamReader>
#include <optional>
#include <vector>

#include "core/meloku_midi_loader.h"
#include "core/meloku_musicxml_file.h"

namespace {

// Octaves and alterations far outside any instrument are no pitch at all;
// the bound keeps the key arithmetic inside 64 bits.
constexpr qint64 kMaxPitchNumber = qint64(1) << 20;

std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<qint64> stepValue(const QString& text) {
    const QString s = text.trimmed();
    if (s.size() != 1) return std::nullopt;
    switch (s.at(0).unicode()) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return std::nullopt;
    }
}

// What one "note" element holds, as far as the import reads it.
struct XmlNote {
    std::optional<QString> duration;
    bool chord = false;
    bool rest = false;
    bool pitch = false;
    std::optional<QString> step, octave, alter;
};

// Reads the "note" element the reader stands on, up to its end.
void readNote(QXmlStreamReader& xml, XmlNote& note) {
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == u"duration" && !note.duration) {
            note.duration = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == u"chord") {
            note.chord = true;
            xml.skipCurrentElement();
        } else if (name == u"rest") {
            note.rest = true;
            xml.skipCurrentElement();
        } else if (name == u"pitch" && !note.pitch) {
            note.pitch = true;
            while (xml.readNextStartElement()) {
                const auto part = xml.name();
                std::optional<QString>* slot = part == u"step"     ? &note.step
                                               : part == u"octave" ? &note.octave
                                               : part == u"alter"  ? &note.alter
                                                                   : nullptr;
                if (slot && !*slot)
                    *slot = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

}  // namespace

bool MelokuMidiLoader::musicXMLLoad(bool scanOnly, const QString& text, int entryIndex,
                                    int windowIndex) {
    QList<Note> notes;
    const int entry = scanOnly ? 0 : entryOfRow(entryIndex);
    // The scan starts afresh; the load keeps the names the track list stored.
    if (scanOnly)
        resetEntries();
    else
        resetRanges();
    if (!readMusicXml(scanOnly, text, entry, windowIndex, notes)) return false;
    if (!anyEntryUsed()) {
        qWarning() << "MusicXML without notes";
        return false;
    }
    if (!scanOnly) commit(entry, std::move(notes));
    return true;
}

bool MelokuMidiLoader::readMusicXml(bool scanOnly, const QString& text, int entry, int windowIndex,
                                    QList<Note>& notes) {
    QXmlStreamReader xml(text);
    enum class Open : quint8 { other, part, measure, scorePart };
    std::vector<Open> open;        // the elements the reader is inside
    std::vector<int> partEntries;  // entry of each open "part", -1 beyond the 16th
    int parts = 0;
    int scoreParts = 0;
    bool scorePartNamed = true;
    qint64 divisions = 0;  // 0 until the first "divisions" is read
    bool divisionsRead = false;
    // Per entry: where the next note starts and where the last chord began,
    // kept in the file's own units, so that notes whose durations are no
    // whole number of ticks (tuplets) never push the later ones off their
    // places; a note starts at the tick its exact time falls in.
    std::array<__int128, maxEntries> position{};
    std::array<std::optional<__int128>, maxEntries> chordStart{};
    const qint64 w12 = 12 * qint64(windowIndex);

    const auto fail = [&](const char* why) {
        qWarning() << "MusicXML:" << why << "at line" << xml.lineNumber();
        return false;
    };

    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            if (!MelokuMusicXmlFile::acceptableDtd(xml))
                return fail("document type declares entities");
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) {
                if (open.back() == Open::part) partEntries.pop_back();
                open.pop_back();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;

        const auto name = xml.name();
        const Open parent = open.empty() ? Open::other : open.back();
        if (name == u"divisions" && !divisionsRead) {
            divisionsRead = true;
            const auto value = wholeNumber(xml.readElementText());
            if (!value || *value <= 0) return fail("divisions missing or not above 0");
            divisions = *value;
            continue;
        }
        if (name == u"score-part") {
            const int k = scoreParts++;
            if (k < maxEntries)
                trackName[size_t(k)] = QStringLiteral("パート") + QString::number(k + 1);
            scorePartNamed = k >= maxEntries;
            open.push_back(Open::scorePart);
            continue;
        }
        if (name == u"part-name" && parent == Open::scorePart && !scorePartNamed) {
            scorePartNamed = true;
            trackName[size_t(scoreParts - 1)] =
                cleanName(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            continue;
        }
        if (name == u"part") {
            const int k = parts++;
            partEntries.push_back(k < maxEntries ? k : -1);
            open.push_back(Open::part);
            continue;
        }
        if (name == u"measure") {
            open.push_back(Open::measure);
            continue;
        }
        const int current = partEntries.empty() ? -1 : partEntries.back();
        if (name != u"note" || parent != Open::measure || current < 0) {
            open.push_back(Open::other);
            continue;
        }

        XmlNote note;
        readNote(xml, note);
        if (xml.hasError()) break;
        if (!note.duration) continue;  // grace notes and the like take no time
        const auto duration = wholeNumber(*note.duration);
        if (!duration || *duration < 0) return fail("duration not a number of 0 or more");
        if (!divisionsRead) return fail("duration before any divisions");
        const __int128 ticks = __int128(*duration) * 8 / divisions;
        if (ticks > maxTick) return fail("note longer than the document's range");
        const qint64 d = qint64(ticks);

        const auto c = size_t(current);
        __int128 startUnits = position[c];
        if (note.chord && chordStart[c]) {
            startUnits = *chordStart[c];
        } else {
            position[c] += *duration;
        }
        chordStart[c] = startUnits;
        if (note.rest) continue;

        if (!note.pitch || !note.step || !note.octave) return fail("note without its pitch");
        const auto step = stepValue(*note.step);
        const auto octave = wholeNumber(*note.octave);
        const auto alter = note.alter ? wholeNumber(*note.alter) : std::optional<qint64>(0);
        if (!step || !octave || !alter) return fail("step, octave or alter unreadable");
        if (qAbs(*octave) > kMaxPitchNumber || qAbs(*alter) > kMaxPitchNumber)
            return fail("octave or alter out of range");
        const __int128 startTicks = startUnits * 8 / divisions;
        if (startTicks > maxTick) return fail("note beyond the document's range");
        const qint64 start = qint64(startTicks);
        const qint64 key = (*octave + 1) * 12 + *step + *alter;
        noteSeen(current, key);
        if (scanOnly || current != entry) continue;
        const qint64 value = key - w12;
        if (value < 0 || value >= 36) continue;
        if (notes.size() >= maxNotes) return fail("too many notes");
        // A note shorter than one tick still shows; the time goes on by d.
        notes.append(Note{.position = start, .length = std::max<qint64>(d, 1), .value = value});
    }
    if (xml.hasError()) {
        qWarning() << "MusicXML:" << xml.errorString() << "at line" << xml.lineNumber();
        return false;
    }
    qInfo() << "Parts:" << parts;
    if (parts == 0) return false;
    format = 1;
    trackCount = std::min(parts, maxEntries);
    return true;
}
