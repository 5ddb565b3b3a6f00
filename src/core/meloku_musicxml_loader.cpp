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
    bool cue = false;  // shown for orientation, never played
    bool pitch = false;
    bool tieStart = false;  // the sound goes on in the next note of its pitch
    bool tieStop = false;   // the sound continues the previous one
    std::optional<QString> step, octave, alter;
};

using MelokuMusicXmlFile::DepthReader;

// Reads the "note" element the reader stands on, up to its end.
void readNote(DepthReader& in, XmlNote& note) {
    const int level = in.depth();
    while (in.child(level)) {
        const auto name = in.xml.name();
        const int at = in.depth();
        if (name == u"duration" && !note.duration) {
            note.duration = in.text(at);
        } else if (name == u"chord") {
            note.chord = true;
            in.skip(at);
        } else if (name == u"rest") {
            note.rest = true;
            in.skip(at);
        } else if (name == u"cue") {
            note.cue = true;
            in.skip(at);
        } else if (name == u"tie") {
            const auto type = in.xml.attributes().value(QLatin1String("type"));
            note.tieStart |= type == u"start";
            note.tieStop |= type == u"stop";
            in.skip(at);
        } else if (name == u"pitch" && !note.pitch) {
            note.pitch = true;
            while (in.child(at)) {
                const auto part = in.xml.name();
                std::optional<QString>* slot = part == u"step"     ? &note.step
                                               : part == u"octave" ? &note.octave
                                               : part == u"alter"  ? &note.alter
                                                                   : nullptr;
                if (slot && !*slot)
                    *slot = in.text(in.depth());
                else
                    in.skip(in.depth());
            }
        } else {
            in.skip(at);
        }
    }
}

// The "duration" of a "backup" or "forward" element, up to its end.
std::optional<QString> readMoveDuration(DepthReader& in) {
    const int level = in.depth();
    std::optional<QString> duration;
    while (in.child(level)) {
        if (in.xml.name() == u"duration" && !duration)
            duration = in.text(in.depth());
        else
            in.skip(in.depth());
    }
    return duration;
}

}  // namespace

bool MelokuMidiLoader::musicXMLLoad(bool scanOnly, const QString& text, int entryIndex,
                                    int windowIndex) {
    return musicXMLLoad(scanOnly, text.toUtf8(), entryIndex, windowIndex);
}

bool MelokuMidiLoader::musicXMLLoad(bool scanOnly, const QByteArray& text, int entryIndex,
                                    int windowIndex) {
    return load(scanOnly, entryIndex, "MusicXML", [&](int entry, QList<Note>& notes) {
        return readMusicXml(scanOnly, text, entry, windowIndex, notes);
    });
}

bool MelokuMidiLoader::readMusicXml(bool scanOnly, const QByteArray& text, int entry,
                                    int windowIndex, QList<Note>& notes) {
    QXmlStreamReader xml;
    DepthReader in(xml, &text);
    enum class Open : quint8 { other, part, measure, scorePart };
    std::vector<Open> open;        // the elements the reader is inside
    std::vector<int> partEntries;  // entry of each open "part", -1 beyond the 16th
    int parts = 0;
    int scoreParts = 0;
    bool scorePartNamed = true;
    qint64 divisions = 0;  // 0 until the first "divisions" is read
    bool divisionsRead = false;
    // Per entry, in the file's own units, so that notes whose durations are
    // no whole number of ticks (tuplets) never push the later ones off their
    // places: where the next note starts, where the last chord began, and
    // where the current measure began and the furthest any of its voices
    // reached (the next measure starts there).
    std::array<__int128, maxEntries> position{};
    std::array<std::optional<__int128>, maxEntries> chordStart{};
    std::array<__int128, maxEntries> measureStart{};
    std::array<__int128, maxEntries> measureEnd{};
    // The chosen entry's notes in units; a note tied on from one that ends
    // where it starts, at the same pitch, lengthens that one.
    struct Sound {
        __int128 start = 0;
        __int128 end = 0;
        qint64 value = 0;
    };
    std::vector<Sound> sounds;
    std::array<std::optional<size_t>, 36> tiedOn{};  // open tie per window value
    const qint64 w12 = 12 * qint64(windowIndex);

    const auto fail = [&](const char* why) {
        qWarning() << "MusicXML:" << why << "at line" << xml.lineNumber();
        return false;
    };

    while (!xml.atEnd()) {
        const auto token = in.next();
        if (token == QXmlStreamReader::DTD) {
            if (!MelokuMusicXmlFile::acceptableDtd(xml))
                return fail("document type declares entities");
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) {
                if (open.back() == Open::part) partEntries.pop_back();
                if (open.back() == Open::measure && !partEntries.empty() &&
                    partEntries.back() >= 0) {
                    const auto c = size_t(partEntries.back());
                    position[c] = measureEnd[c];
                    chordStart[c].reset();
                }
                open.pop_back();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;

        const auto name = xml.name();
        const Open parent = open.empty() ? Open::other : open.back();
        if (name == u"divisions" && !divisionsRead) {
            divisionsRead = true;
            const auto value = wholeNumber(in.text(in.depth()));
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
            trackName[size_t(scoreParts - 1)] = cleanName(in.text(in.depth(), maxNameChars));
            continue;
        }
        if (name == u"part") {
            const int k = parts++;
            partEntries.push_back(k < maxEntries ? k : -1);
            open.push_back(Open::part);
            continue;
        }
        const int current = partEntries.empty() ? -1 : partEntries.back();
        if (name == u"measure") {
            if (current >= 0) {
                const auto c = size_t(current);
                measureStart[c] = measureEnd[c] = position[c];
            }
            open.push_back(Open::measure);
            continue;
        }
        if ((name == u"backup" || name == u"forward") && parent == Open::measure && current >= 0) {
            const bool back = name == u"backup";
            const auto text = readMoveDuration(in);
            if (xml.hasError()) break;
            const auto duration = text ? wholeNumber(*text) : std::nullopt;
            if (!duration || *duration < 0) return fail("backup or forward without a duration");
            const auto c = size_t(current);
            // A backup never leaves its measure.
            position[c] =
                back ? std::max(position[c] - *duration, measureStart[c]) : position[c] + *duration;
            measureEnd[c] = std::max(measureEnd[c], position[c]);
            chordStart[c].reset();
            continue;
        }
        if (name != u"note" || parent != Open::measure || current < 0) {
            open.push_back(Open::other);
            continue;
        }

        XmlNote note;
        readNote(in, note);
        if (xml.hasError()) break;
        if (!note.duration) continue;  // grace notes and the like take no time
        const auto duration = wholeNumber(*note.duration);
        if (!duration || *duration < 0) return fail("duration not a number of 0 or more");
        if (!divisionsRead) return fail("duration before any divisions");
        const __int128 ticks = __int128(*duration) * 8 / divisions;
        if (ticks > maxTick) return fail("note longer than the document's range");

        const auto c = size_t(current);
        __int128 startUnits = position[c];
        if (note.chord && chordStart[c]) {
            startUnits = *chordStart[c];
        } else {
            position[c] += *duration;
        }
        measureEnd[c] = std::max(measureEnd[c], startUnits + *duration);
        chordStart[c] = startUnits;
        // A cue note takes its time in its voice, as a rest does, but
        // sounds another part's music: it is not imported.
        if (note.rest || note.cue) continue;

        if (!note.pitch || !note.step || !note.octave) return fail("note without its pitch");
        const auto step = stepValue(*note.step);
        const auto octave = wholeNumber(*note.octave);
        const auto alter = note.alter ? wholeNumber(*note.alter) : std::optional<qint64>(0);
        if (!step || !octave || !alter) return fail("step, octave or alter unreadable");
        if (qAbs(*octave) > kMaxPitchNumber || qAbs(*alter) > kMaxPitchNumber)
            return fail("octave or alter out of range");
        const __int128 startTicks = startUnits * 8 / divisions;
        if (startTicks > maxTick) return fail("note beyond the document's range");
        const qint64 key = (*octave + 1) * 12 + *step + *alter;
        noteSeen(current, key);
        if (scanOnly || current != entry) continue;
        const qint64 value = key - w12;
        if (value < 0 || value >= 36) {
            // A tied continuation is the same note as the one it continues.
            if (!note.tieStop) ++outsideWindow;
            continue;
        }
        std::optional<size_t>& tie = tiedOn[size_t(value)];
        if (note.tieStop && tie && sounds[*tie].end == startUnits) {
            Sound& sound = sounds[*tie];
            sound.end = startUnits + *duration;
            if ((sound.end - sound.start) * 8 / divisions > maxTick)
                return fail("note longer than the document's range");
            if (!note.tieStart) tie.reset();
            continue;
        }
        if (qint64(sounds.size()) >= maxNotes) return fail("too many notes");
        sounds.push_back(Sound{startUnits, startUnits + *duration, value});
        if (note.tieStart)
            tie = sounds.size() - 1;
        else
            tie.reset();
    }
    if (xml.hasError()) {
        qWarning() << "MusicXML:" << xml.errorString() << "at line" << xml.lineNumber();
        return false;
    }
    qInfo() << "Parts:" << parts;
    if (parts == 0) return false;
    // A note shorter than one tick still shows.
    notes.reserve(qsizetype(sounds.size()));
    for (const Sound& s : sounds)
        notes.append(Note{.position = qint64(s.start * 8 / divisions),
                          .length = std::max<qint64>(qint64((s.end - s.start) * 8 / divisions), 1),
                          .value = s.value});
    format = 1;
    trackCount = std::min(parts, maxEntries);
    return true;
}
