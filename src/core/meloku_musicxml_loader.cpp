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

std::optional<qint64> wholeNumber(QStringView text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<qint64> stepValue(QStringView text) {
    const QStringView s = text.trimmed();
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

// A value of a "note" element: whether the element was there, and what its
// text reads as (nothing when it reads as no value). Read as the element
// is met, so that no text is kept.
struct XmlValue {
    bool present = false;
    std::optional<qint64> value;
};

// What one "note" element holds, as far as the import reads it.
struct XmlNote {
    XmlValue duration;
    bool chord = false;
    bool rest = false;
    bool cue = false;  // shown for orientation, never played
    bool pitch = false;
    bool tieStart = false;  // the sound goes on in the next note of its pitch
    bool tieStop = false;   // the sound continues the previous one
    XmlValue step, octave, alter;
};

using MelokuMusicXmlFile::DepthReader;

// Reads the "note" element the reader stands on, up to its end. `scratch`
// holds each text while it is read.
void readNote(DepthReader& in, XmlNote& note, QString& scratch) {
    const int level = in.depth();
    while (in.child(level)) {
        const auto name = in.xml.name();
        const int at = in.depth();
        if (name == u"duration" && !note.duration.present) {
            note.duration = {true, wholeNumber(in.text(at, scratch))};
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
                const bool step = part == u"step";
                XmlValue* slot = step                ? &note.step
                                 : part == u"octave" ? &note.octave
                                 : part == u"alter"  ? &note.alter
                                                     : nullptr;
                if (slot && !slot->present) {
                    const QStringView text = in.text(in.depth(), scratch);
                    *slot = {true, step ? stepValue(text) : wholeNumber(text)};
                } else {
                    in.skip(in.depth());
                }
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

// A pitched note of a part as the file gives it, before the window and the
// ties are applied.
struct XmlPitched {
    __int128 start = 0;  // in the file's units
    qint64 duration = 0;
    qint32 key = 0;  // octave and alter are bounded by kMaxPitchNumber
    bool tieStart = false;
    bool tieStop = false;
};
static_assert((kMaxPitchNumber + 1) * 12 + 11 + kMaxPitchNumber <= INT32_MAX &&
              -(kMaxPitchNumber - 1) * 12 - kMaxPitchNumber >= INT32_MIN);

}  // namespace

// What a scan found, for the load of the same document that follows it: the
// load then applies the chosen window and the ties to the notes kept here
// instead of reading the whole document a second time.
struct MelokuMidiLoader::MusicXmlScan {
    // No more notes than this are kept for all entries together (a file
    // within the size cap holds far fewer); beyond it the load reads again.
    static constexpr qsizetype maxKept = qsizetype(4) * maxNotes;

    QByteArray bytes;    // the document scanned
    QString sourceText;  // the text they were made from, when given as text
    bool complete = true;
    qsizetype kept = 0;
    qint64 divisions = 0;
    int parts = 0;
    std::array<std::vector<XmlPitched>, maxEntries> pitched;
    // The entries as the scan left them, before the track list named them.
    std::array<bool, maxEntries> trackUsed{};
    std::array<QString, maxEntries> trackName{};
    std::array<qint64, maxEntries> noteMax{};
    std::array<qint64, maxEntries> noteMin{};

    void keep(int entry, const XmlPitched& note) {
        if (!complete) return;
        if (++kept > maxKept) {
            complete = false;
            pitched = {};
            return;
        }
        pitched[size_t(entry)].push_back(note);
    }
};

bool MelokuMidiLoader::musicXMLLoad(bool scanOnly, const QString& text, int entryIndex,
                                    int windowIndex) {
    // The load after a scan of the same text reads the bytes the scan kept.
    if (!scanOnly && musicXmlScan_ && !musicXmlScan_->sourceText.isNull() &&
        musicXmlScan_->sourceText == text)
        return musicXMLLoad(false, musicXmlScan_->bytes, entryIndex, windowIndex);
    const bool read = musicXMLLoad(scanOnly, text.toUtf8(), entryIndex, windowIndex);
    if (scanOnly && musicXmlScan_) musicXmlScan_->sourceText = text;
    return read;
}

bool MelokuMidiLoader::musicXMLLoad(bool scanOnly, const QByteArray& text, int entryIndex,
                                    int windowIndex) {
    if (scanOnly) {
        musicXmlScan_.reset();
        auto scan = std::make_shared<MusicXmlScan>();
        scan->bytes = text;
        const bool read = load(true, entryIndex, "MusicXML", [&](int entry, QList<Note>& notes) {
            return readMusicXml(true, text, entry, windowIndex, notes, scan.get());
        });
        if (read && scan->complete) {
            scan->trackUsed = trackUsed;
            scan->trackName = trackName;
            scan->noteMax = noteMax;
            scan->noteMin = noteMin;
            musicXmlScan_ = std::move(scan);
        }
        return read;
    }
    const bool scanned = musicXmlScan_ && musicXmlScan_->bytes == text;
    return load(false, entryIndex, "MusicXML", [&](int entry, QList<Note>& notes) {
        return scanned ? loadScanned(entry, windowIndex, notes)
                       : readMusicXml(false, text, entry, windowIndex, notes, nullptr);
    });
}

// One reading of a MusicXML document, start to end: the elements the
// reader is inside, each part's position in the file's own units, and the
// chosen entry's notes.
struct MelokuMidiLoader::MusicXmlPass {
    MusicXmlPass(MelokuMidiLoader& loader, bool scanOnly, const QByteArray& text, int entry,
                 int windowIndex, MusicXmlScan* scan)
        : loader(loader),
          scan(scan),
          scanOnly(scanOnly),
          entry(entry),
          w12(12 * qint64(windowIndex)),
          in(xml, &text) {}

    // What a start element asks of the reading.
    enum class Step : quint8 { next, stop, fail };

    MelokuMidiLoader& loader;
    MusicXmlScan* const scan;  // where a scan keeps its notes, or nothing
    const bool scanOnly;
    const int entry;
    const qint64 w12;
    QXmlStreamReader xml;
    DepthReader in;
    QString scratch;  // the text of a value while it is read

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

    bool fail(const char* why) {
        qWarning() << "MusicXML:" << why << "at line" << xml.lineNumber();
        return false;
    }
    Step failStep(const char* why) {
        fail(why);
        return Step::fail;
    }

    // Reads the whole document; false when it cannot be read.
    bool run() {
        while (!xml.atEnd()) {
            const auto token = in.next();
            if (token == QXmlStreamReader::DTD) {
                if (!MelokuMusicXmlFile::acceptableDtd(xml))
                    return fail("document type declares entities");
            } else if (token == QXmlStreamReader::EndElement) {
                endElement();
            } else if (token == QXmlStreamReader::StartElement) {
                const Step step = startElement();
                if (step == Step::fail) return false;
                if (step == Step::stop) break;
            }
        }
        if (xml.hasError()) {
            qWarning() << "MusicXML:" << xml.errorString() << "at line" << xml.lineNumber();
            return false;
        }
        return true;
    }

    // The end of a part or a measure: the next measure starts where the
    // furthest voice of this one ended.
    void endElement() {
        if (open.empty()) return;
        if (open.back() == Open::part) partEntries.pop_back();
        if (open.back() == Open::measure && !partEntries.empty() && partEntries.back() >= 0) {
            const auto c = size_t(partEntries.back());
            position[c] = measureEnd[c];
            chordStart[c].reset();
        }
        open.pop_back();
    }

    Step startElement() {
        const auto name = xml.name();
        const Open parent = open.empty() ? Open::other : open.back();
        if (name == u"divisions" && !divisionsRead) return readDivisions();
        if (name == u"score-part") {
            startScorePart();
            return Step::next;
        }
        if (name == u"part-name" && parent == Open::scorePart && !scorePartNamed) {
            scorePartNamed = true;
            loader.trackName[size_t(scoreParts - 1)] = cleanName(in.text(in.depth(), maxNameChars));
            return Step::next;
        }
        if (name == u"part") {
            const int k = parts++;
            partEntries.push_back(k < maxEntries ? k : -1);
            open.push_back(Open::part);
            return Step::next;
        }
        const int current = partEntries.empty() ? -1 : partEntries.back();
        if (name == u"measure") {
            if (current >= 0) {
                const auto c = size_t(current);
                measureStart[c] = measureEnd[c] = position[c];
            }
            open.push_back(Open::measure);
            return Step::next;
        }
        if ((name == u"backup" || name == u"forward") && parent == Open::measure && current >= 0)
            return move(name == u"backup", size_t(current));
        if (name != u"note" || parent != Open::measure || current < 0) {
            open.push_back(Open::other);
            return Step::next;
        }
        return readNoteElement(current);
    }

    Step readDivisions() {
        divisionsRead = true;
        const auto value = wholeNumber(in.text(in.depth()));
        if (!value || *value <= 0) return failStep("divisions missing or not above 0");
        divisions = *value;
        return Step::next;
    }

    // Each "score-part" names an entry; "パート" and its number until its
    // "part-name" says otherwise.
    void startScorePart() {
        const int k = scoreParts++;
        if (k < maxEntries)
            loader.trackName[size_t(k)] = QStringLiteral("パート") + QString::number(k + 1);
        scorePartNamed = k >= maxEntries;
        open.push_back(Open::scorePart);
    }

    // A "backup" or "forward" moves the part's position; a backup never
    // leaves its measure.
    Step move(bool back, size_t c) {
        const auto text = readMoveDuration(in);
        if (xml.hasError()) return Step::stop;
        const auto duration = text ? wholeNumber(*text) : std::nullopt;
        if (!duration || *duration < 0) return failStep("backup or forward without a duration");
        position[c] =
            back ? std::max(position[c] - *duration, measureStart[c]) : position[c] + *duration;
        measureEnd[c] = std::max(measureEnd[c], position[c]);
        chordStart[c].reset();
        return Step::next;
    }

    // A "note" of the part at entry `current`: it takes its time in its
    // voice, and a pitched one of the chosen entry becomes a sound.
    Step readNoteElement(int current) {
        XmlNote note;
        readNote(in, note, scratch);
        if (xml.hasError()) return Step::stop;
        if (!note.duration.present) return Step::next;  // grace notes and the like take no time
        const auto& duration = note.duration.value;
        if (!duration || *duration < 0) return failStep("duration not a number of 0 or more");
        if (!divisionsRead) return failStep("duration before any divisions");
        const __int128 ticks = __int128(*duration) * 8 / divisions;
        if (ticks > maxTick) return failStep("note longer than the document's range");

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
        if (note.rest || note.cue) return Step::next;
        return pitchedNote(note, current, startUnits, *duration);
    }

    Step pitchedNote(const XmlNote& note, int current, __int128 startUnits, qint64 duration) {
        if (!note.pitch || !note.step.present || !note.octave.present)
            return failStep("note without its pitch");
        const auto& step = note.step.value;
        const auto& octave = note.octave.value;
        const auto alter = note.alter.present ? note.alter.value : std::optional<qint64>(0);
        if (!step || !octave || !alter) return failStep("step, octave or alter unreadable");
        if (qAbs(*octave) > kMaxPitchNumber || qAbs(*alter) > kMaxPitchNumber)
            return failStep("octave or alter out of range");
        const __int128 startTicks = startUnits * 8 / divisions;
        if (startTicks > maxTick) return failStep("note beyond the document's range");
        const qint64 key = (*octave + 1) * 12 + *step + *alter;
        loader.noteSeen(current, key);
        const XmlPitched pitched{startUnits, duration, qint32(key), note.tieStart, note.tieStop};
        if (scanOnly) {
            if (scan) scan->keep(current, pitched);
            return Step::next;
        }
        return current == entry ? place(pitched) : Step::next;
    }

    // A pitched note of the chosen entry through the window.
    Step place(const XmlPitched& note) {
        const qint64 value = qint64(note.key) - w12;
        if (value < 0 || value >= 36) {
            // A tied continuation is the same note as the one it continues.
            if (!note.tieStop) ++loader.outsideWindow;
            return Step::next;
        }
        return addSound(note, value);
    }

    // A sound of the chosen entry, or the continuation of the one tied to it.
    Step addSound(const XmlPitched& note, qint64 value) {
        const __int128 startUnits = note.start;
        const qint64 duration = note.duration;
        std::optional<size_t>& tie = tiedOn[size_t(value)];
        if (note.tieStop && tie && sounds[*tie].end == startUnits) {
            Sound& sound = sounds[*tie];
            sound.end = startUnits + duration;
            if ((sound.end - sound.start) * 8 / divisions > maxTick)
                return failStep("note longer than the document's range");
            if (!note.tieStart) tie.reset();
            return Step::next;
        }
        if (qint64(sounds.size()) >= maxNotes) return failStep("too many notes");
        sounds.push_back(Sound{startUnits, startUnits + duration, value});
        if (note.tieStart)
            tie = sounds.size() - 1;
        else
            tie.reset();
        return Step::next;
    }

    // The sounds as notes in ticks, and the entries the document holds.
    bool finish(QList<Note>& notes) {
        qInfo() << "Parts:" << parts;
        if (parts == 0) return false;
        // A note shorter than one tick still shows.
        notes.reserve(qsizetype(sounds.size()));
        for (const Sound& s : sounds)
            notes.append(
                Note{.position = qint64(s.start * 8 / divisions),
                     .length = std::max<qint64>(qint64((s.end - s.start) * 8 / divisions), 1),
                     .value = s.value});
        loader.format = 1;
        loader.trackCount = std::min(parts, maxEntries);
        if (scan) {
            scan->divisions = divisions;
            scan->parts = parts;
        }
        return true;
    }
};

bool MelokuMidiLoader::readMusicXml(bool scanOnly, const QByteArray& text, int entry,
                                    int windowIndex, QList<Note>& notes, MusicXmlScan* scan) {
    MusicXmlPass pass(*this, scanOnly, text, entry, windowIndex, scan);
    return pass.run() && pass.finish(notes);
}

bool MelokuMidiLoader::loadScanned(int entry, int windowIndex, QList<Note>& notes) {
    const MusicXmlScan& scan = *musicXmlScan_;
    // The entries as a second reading would find them.
    trackUsed = scan.trackUsed;
    trackName = scan.trackName;
    noteMax = scan.noteMax;
    noteMin = scan.noteMin;
    MusicXmlPass pass(*this, false, scan.bytes, entry, windowIndex, nullptr);
    pass.divisions = scan.divisions;
    pass.parts = scan.parts;
    if (entry >= 0 && entry < maxEntries)
        for (const XmlPitched& note : scan.pitched[size_t(entry)])
            if (pass.place(note) == MusicXmlPass::Step::fail) return false;
    return pass.finish(notes);
}
