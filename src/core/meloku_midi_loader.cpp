#include "core/meloku_midi_loader.h"

#include <QDebug>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <deque>
#include <memory>

#include "model/def/def_tuning.h"
#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"

namespace {

constexpr qint64 kWesternStaff = 13;
constexpr qint64 kWindowKeys = 36;
constexpr int kWindows = 8;

// Reads a byte buffer front to back; every read tests the bytes that remain
// and a failed read leaves the reader failed, so a truncated or lying file
// ends the pass instead of reading past its end.
class ByteReader {
  public:
    explicit ByteReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.constData())), size_(bytes.size()) {}

    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return end_ - pos_; }
    bool atEnd() const { return pos_ >= end_; }
    // Limits reading to the first `end` bytes (a chunk's end).
    void setEnd(qsizetype end) { end_ = std::min(end, size_); }
    void clearEnd() { end_ = size_; }
    void seek(qsizetype pos) { pos_ = std::clamp<qsizetype>(pos, 0, size_); }

    bool byte(quint32& out) {
        if (pos_ >= end_) return false;
        out = data_[pos_++];
        return true;
    }
    bool peek(quint32& out) const {
        if (pos_ >= end_) return false;
        out = data_[pos_];
        return true;
    }
    bool word16(quint32& out) {
        quint32 a, b;
        if (!byte(a) || !byte(b)) return false;
        out = (a << 8) | b;
        return true;
    }
    bool word32(quint32& out) {
        quint32 a, b;
        if (!word16(a) || !word16(b)) return false;
        out = (a << 16) | b;
        return true;
    }
    bool tag(const char (&name)[5]) {
        if (remaining() < 4) return false;
        const bool same = std::equal(name, name + 4, data_ + pos_);
        pos_ += 4;
        return same;
    }
    // A variable-length quantity of at most four bytes: 7 bits a byte, most
    // significant first, the high bit set on every byte but the last.
    bool vlq(quint32& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            quint32 b;
            if (!byte(b)) return false;
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool skip(qint64 count) {
        if (count < 0 || count > remaining()) return false;
        pos_ += qsizetype(count);
        return true;
    }
    // The next `count` bytes.
    bool bytes(qint64 count, QByteArray& out) {
        if (count < 0 || count > remaining()) return false;
        out = QByteArray(reinterpret_cast<const char*>(data_ + pos_), qsizetype(count));
        pos_ += qsizetype(count);
        return true;
    }

  private:
    const uchar* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    qsizetype end_ = size_;
};

}  // namespace

namespace {

// Windows-1252's characters for 0x80 to 0x9F; 0 where it has none.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString latin1Name(const QByteArray& bytes) {
    QString text = QString::fromLatin1(bytes);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && u <= 0x9F && kWindows1252[u - 0x80]) c = QChar(kWindows1252[u - 0x80]);
    }
    return text;
}

bool asciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Whether a Windows-31J reading looks like a name a Japanese sequencer
// wrote. Latin-1 bytes of a European name often form valid Windows-31J too,
// but then read as a kanji inside a Latin word ("Bläser" as "Bl舖er"), a
// half-width kana against a Latin letter ("Ägäis" as "ﾄg臺s") or a character
// of the private-use area ("Señor").
bool plausibleJapanese(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) continue;
        if (u >= 0xE000 && u <= 0xF8FF) return false;
        const bool before = i > 0 && asciiLetter(text.at(i - 1));
        const bool after = i + 1 < text.size() && asciiLetter(text.at(i + 1));
        const bool halfWidthKana = u >= 0xFF61 && u <= 0xFF9F;
        if (halfWidthKana ? (before || after) : (before && after)) return false;
    }
    return true;
}

}  // namespace

QString MelokuMidiLoader::decodeName(const QByteArray& whole) {
    // No more bytes than the longest name needs are decoded; a character
    // cut in two at the end is dropped.
    constexpr qsizetype kMaxBytes = maxNameChars * 4;
    const bool cut = whole.size() > kMaxBytes;
    const QByteArray bytes = cut ? whole.left(kMaxBytes) : whole;
    constexpr auto kStateless = QStringDecoder::Flag::Stateless;
    QStringDecoder utf8(QStringDecoder::Utf8, kStateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return cleanName(text);
    if (cut) {
        // A lead byte and fewer continuation bytes than it announces.
        qsizetype lead = bytes.size() - 1;
        while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes.at(lead)) & 0xC0) == 0x80)
            --lead;
        QStringDecoder again(QStringDecoder::Utf8, kStateless);
        text = again.decode(bytes.left(lead));
        if (!again.hasError()) return cleanName(text);
    }
    // Japanese sequencers on Windows write their names in Windows-31J.
    QStringDecoder windows31j("windows-31j", kStateless);
    if (windows31j.isValid()) {
        for (const QByteArray& candidate : {bytes, cut ? bytes.chopped(1) : QByteArray()}) {
            if (candidate.isEmpty()) continue;
            // The converter drops a lead byte left alone at the very end
            // rather than report it; a line feed behind it shows it as a
            // substitute.
            QStringDecoder decoder("windows-31j", kStateless);
            text = decoder.decode(candidate + '\n');
            const bool clean = !decoder.hasError() && text.endsWith(QLatin1Char('\n')) &&
                               !text.contains(QChar::ReplacementCharacter) &&
                               !text.contains(QChar(0x1A));
            if (clean && plausibleJapanese(text.chopped(1))) return cleanName(text.chopped(1));
        }
    }
    return cleanName(latin1Name(bytes));
}

MelokuMidiLoader::MelokuMidiLoader(MelokuRepository& repository) : repository(repository) {
    resetEntries();
}

void MelokuMidiLoader::resetEntries() {
    trackName.fill(QString());
    resetRanges();
}

void MelokuMidiLoader::resetRanges() {
    trackUsed.fill(false);
    noteMax.fill(0);
    noteMin.fill(128);
}

bool MelokuMidiLoader::anyEntryUsed() const {
    for (int k = 0; k < std::min(trackCount, maxEntries); ++k)
        if (trackUsed[size_t(k)]) return true;
    return false;
}

void MelokuMidiLoader::noteSeen(int entry, qint64 key) {
    if (entry < 0 || entry >= maxEntries) return;
    const auto k = size_t(entry);
    noteMax[k] = std::max(noteMax[k], key);
    noteMin[k] = std::min(noteMin[k], key);
    trackUsed[k] = true;
}

QString MelokuMidiLoader::cleanName(QString name) {
    MelokuTextLimits::cut(name, maxNameChars);
    for (QChar& c : name)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = QLatin1Char(' ');
    return name;
}

qint64 MelokuMidiLoader::lengthOfDuration(qint64 duration, qint64 unit) {
    const qint64 u = unit;
    const qint64 half = u / 2;
    // The first row whose threshold the duration passes, longest first.
    const struct {
        qint64 above;
        qint64 length;
    } rows[] = {
        {30 * u, 32}, {26 * u, 28},      {20 * u, 24},      {15 * u, 16},
        {13 * u, 14}, {10 * u, 12},      {7 * u + half, 8}, {6 * u + half, 7},
        {5 * u, 6},   {3 * u + half, 4}, {2 * u + half, 3}, {u + half, 2},
    };
    for (const auto& row : rows)
        if (duration > row.above) return row.length;
    return 1;
}

QString MelokuMidiLoader::keyName(qint64 key) {
    // Floor division, so that a key below 0 from a MusicXML file still names
    // a real pitch; for keys of 0 and more it is the plain quotient.
    const qint64 octave = (key >= 0 ? key / 12 : -((-key + 11) / 12)) - 1;
    return Def::scaleName(key) + QString::number(octave);
}

QString MelokuMidiLoader::entryName(int entry) const {
    if (entry < 0 || entry >= maxEntries) return QString();
    const QString& name = trackName[size_t(entry)];
    if (!name.isEmpty()) return name;
    return (format != 0 ? QStringLiteral("トラック") : QStringLiteral("チャンネル")) +
           QString::number(entry + 1);
}

QStringList MelokuMidiLoader::getMidiTrackList() {
    QStringList lines;
    for (int k = 0; k < std::min(trackCount, maxEntries); ++k) {
        const auto i = size_t(k);
        if (!trackUsed[i]) continue;
        trackName[i] = entryName(k);
        lines << trackName[i] + QStringLiteral(" （音域：") + keyName(noteMin[i]) +
                     QStringLiteral(" ～ ") + keyName(noteMax[i]) + QStringLiteral("）");
    }
    return lines;
}

QStringList MelokuMidiLoader::getMidiOctaveList() {
    QStringList lines;
    for (int k = 0; k < kWindows; ++k)
        lines << QStringLiteral("C") + QString::number(k - 1) + QStringLiteral(" ～ B") +
                     QString::number(k + 1);
    return lines;
}

int MelokuMidiLoader::entryOfRow(int row) const {
    int count = 0;
    for (int k = 0; k < std::min(trackCount, maxEntries); ++k) {
        if (!trackUsed[size_t(k)]) continue;
        if (count == row) return k;
        ++count;
    }
    return 0;
}

int MelokuMidiLoader::preselectedWindow(int row) const {
    int count = 0;
    for (int k = 0; k < std::min(trackCount, maxEntries); ++k) {
        if (!trackUsed[size_t(k)]) continue;
        if (count == row) return windowForRange(noteMin[size_t(k)], noteMax[size_t(k)]);
        ++count;
    }
    return kHomeWindow;
}

int MelokuMidiLoader::windowForRange(qint64 lowest, qint64 highest) {
    // The window whose keys are the Western staff's own keeps every pitch;
    // otherwise the one that keeps most of the range, nearest to it among
    // equals.
    int best = kHomeWindow;
    qint64 bestKept = -1;
    for (int w : {4, 3, 5, 2, 6, 1, 7, 0}) {
        const qint64 kept =
            std::max<qint64>(0, std::min(highest, qint64(12 * w + kWindowKeys - 1)) -
                                    std::max(lowest, qint64(12 * w)) + 1);
        if (kept > bestKept) {
            best = w;
            bestKept = kept;
        }
    }
    return best;
}

void MelokuMidiLoader::commit(int entry, QList<Note> notes) {
    MelokuData& data = repository.getData();
    const qint64 part = data.chList.size();
    auto record = std::make_shared<MelokuChData>(
        MelokuChData{.inst = kWesternStaff, .subInst = 0, .playInst = 0, .style = 0, .sound = 1});
    // The import is one step back: one snapshot after the new part and its
    // notes, none in between.
    const MelokuEditScope scope(repository, MelokuEditScope::Snapshots::once);
    repository.channelAdd(part, record, entryName(entry));
    // The notes come in document order, so that the batch lands in one merge.
    for (const Note& n : notes) {
        auto event = std::make_shared<MelokuScore>();
        event->ch = part;
        event->position = n.position;
        event->length = n.length;
        event->count = 1;
        event->kind = MelokuScore::kindNote;
        event->seiyouList.append(MelokuSeiyou{.value = n.value});
        repository.scoreAddRegister(event);
    }
    repository.scoreEditExecute();
}

bool MelokuMidiLoader::load(bool scanOnly, int entryIndex, const char* what,
                            const std::function<bool(int entry, QList<Note>& notes)>& read) {
    QList<Note> notes;
    const int entry = scanOnly ? 0 : entryOfRow(entryIndex);
    if (scanOnly)
        resetEntries();
    else
        resetRanges();
    outsideWindow = 0;
    stackedBeyondLimit = 0;
    beyondPartLimit = 0;
    if (!read(entry, notes)) return false;
    if (!anyEntryUsed()) {
        qWarning() << what << "without notes";
        return false;
    }
    if (!scanOnly) {
        keepNotesAtOnePosition(notes);
        keepFirstNotesOfPart(notes);
        commit(entry, std::move(notes));
    }
    return true;
}

void MelokuMidiLoader::keepNotesAtOnePosition(QList<Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.position < b.position; });
    qsizetype kept = 0;
    qsizetype atPosition = 0;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const Note note = notes[i];
        atPosition = kept > 0 && note.position == notes[kept - 1].position ? atPosition + 1 : 1;
        if (atPosition > maxNotesAtOnePosition) {
            ++stackedBeyondLimit;
            continue;
        }
        notes[kept++] = note;
    }
    notes.resize(kept);
}

void MelokuMidiLoader::keepFirstNotesOfPart(QList<Note>& notes) {
    if (notes.size() <= maxPartNotes) return;
    beyondPartLimit = notes.size() - maxPartNotes;
    notes.resize(maxPartNotes);
}

bool MelokuMidiLoader::midiLoad(bool scanOnly, int entryIndex, int windowIndex) {
    return load(scanOnly, entryIndex, "MIDI file", [&](int entry, QList<Note>& notes) {
        return readMidi(scanOnly, entry, windowIndex, notes);
    });
}

// One reading of a MIDI file, start to end: the header, then each track
// chunk event by event.
struct MelokuMidiLoader::MidiPass {
    MidiPass(MelokuMidiLoader& loader, bool scanOnly, int entry, int windowIndex,
             QList<Note>& notes)
        : loader(loader),
          scanOnly(scanOnly),
          entry(entry),
          w12(12 * qint64(windowIndex)),
          notes(notes),
          in(loader.midiData) {}

    MelokuMidiLoader& loader;
    const bool scanOnly;
    const int entry;
    const qint64 w12;
    QList<Note>& notes;
    ByteReader in;
    quint32 fileFormat = 0;
    quint32 chunks = 0;
    qint64 unit = 0;  // file ticks per program tick

    // The state of the track chunk being read.
    struct Track {
        int index = 0;
        bool readNotes = false;
        // Open notes per window value, oldest first.
        std::array<std::deque<qint64>, kWindowKeys> open;
        qint64 openCount = 0;
        qint64 time = 0;
        quint32 status = 0;
        bool ended = false;
    };

    bool run() {
        if (!readHeader()) return false;
        const int count = int(std::min<quint32>(chunks, maxEntries));
        for (int i = 0; i < count; ++i)
            if (!readTrack(i)) return false;
        loader.format = int(fileFormat);
        loader.trackCount = fileFormat == 0 ? maxEntries : count;
        return true;
    }

    bool readHeader() {
        quint32 division = 0;
        if (!in.tag("MThd")) {
            qWarning() << "MIDI: no header";
            return false;
        }
        // The header's own length is not read: the first chunk follows at byte 14.
        if (!in.skip(4) || !in.word16(fileFormat) || !in.word16(chunks) || !in.word16(division)) {
            qWarning() << "MIDI: header cut short";
            return false;
        }
        if (fileFormat > 1 || chunks < 1) {
            qWarning() << "MIDI: format" << fileFormat << "with" << chunks << "tracks";
            return false;
        }
        // A negative high byte counts frames per second and ticks per frame
        // (SMPTE time), which has no quarter note to measure lengths by.
        if (division & 0x8000) {
            qWarning() << "MIDI: SMPTE timing is not read";
            return false;
        }
        unit = qint64(division) / 8;
        if (unit < 1) {
            qWarning() << "MIDI: division" << division << "too small";
            return false;
        }
        return true;
    }

    // Track chunk `i`, up to its end of track or the end of its bytes.
    bool readTrack(int i) {
        quint32 chunkLength = 0;
        if (!in.tag("MTrk") || !in.word32(chunkLength) || chunkLength > in.remaining()) {
            qWarning() << "MIDI: chunk" << i << "malformed";
            return false;
        }
        const qsizetype chunkEnd = in.pos() + qsizetype(chunkLength);
        in.setEnd(chunkEnd);
        Track track;
        track.index = i;
        // Chunk i is the entry of a format-1 file; a format-0 file's entry is
        // the channel, tested per message.
        track.readNotes = !scanOnly && (fileFormat == 0 || i == entry);
        while (!in.atEnd() && !track.ended)
            if (!readEvent(track)) return false;
        in.clearEnd();
        if (!track.ended) in.seek(chunkEnd);
        return true;
    }

    bool readEvent(Track& track) {
        quint32 delta = 0, first = 0;
        if (!in.vlq(delta) || !in.peek(first)) return false;
        track.time += delta;
        if (first & 0x80) {
            in.byte(track.status);
        } else if (track.status == 0) {
            qWarning() << "MIDI: running status without a status";
            return false;
        }
        switch (track.status >> 4) {
            case 0x8:
            case 0x9:
                return readNoteMessage(track);
            case 0xA:
            case 0xB:
            case 0xE:
                return in.skip(2);
            case 0xC:
            case 0xD:
                return in.skip(1);
            case 0xF:
                return readSystemMessage(track);
            default:
                return true;
        }
    }

    bool readNoteMessage(Track& track) {
        const int channel = int(track.status & 0x0F);
        quint32 key = 0, velocity = 0;
        if (!in.byte(key) || !in.byte(velocity)) return false;
        const bool on = track.status >> 4 == 0x9 && velocity > 0;
        if (on && track.time / unit > maxTick) {
            qWarning() << "MIDI: note beyond the document's range";
            return false;
        }
        if (on) loader.noteSeen(fileFormat == 0 ? channel : track.index, key);
        if (!track.readNotes || (fileFormat == 0 && channel != entry)) return true;
        const qint64 value = qint64(key) - w12;
        if (value < 0 || value >= kWindowKeys) {
            if (on) ++loader.outsideWindow;
            return true;
        }
        return on ? noteOn(track, value) : noteOff(track, value);
    }

    bool noteOn(Track& track, qint64 value) {
        if (++track.openCount > maxNotes) {
            qWarning() << "MIDI: too many open notes";
            return false;
        }
        track.open[size_t(value)].push_back(track.time);
        return true;
    }

    // Ends the oldest open note of its key; a note-off without one is passed over.
    bool noteOff(Track& track, qint64 value) {
        auto& queue = track.open[size_t(value)];
        if (queue.empty()) return true;
        const qint64 start = queue.front();
        queue.pop_front();
        --track.openCount;
        if (notes.size() >= maxNotes) {
            qWarning() << "MIDI: too many notes";
            return false;
        }
        notes.append(Note{.position = start / unit,
                          .length = lengthOfDuration(track.time - start, unit),
                          .value = value});
        return true;
    }

    // System exclusive and meta events; of these only the track name and
    // the end of track are read.
    bool readSystemMessage(Track& track) {
        if (track.status == 0xF0 || track.status == 0xF7) {
            quint32 length = 0;
            return in.vlq(length) && in.skip(length);
        }
        // F1 to F6 and F8 to FE carry no data.
        if (track.status != 0xFF) return true;
        quint32 type = 0, length = 0;
        if (!in.byte(type) || !in.vlq(length)) return false;
        if (type == 3 && fileFormat == 1) {
            // Only the bytes a name can keep are copied.
            QByteArray name;
            const qint64 kept = std::min<qint64>(length, maxNameChars * 4 + 1);
            if (!in.bytes(kept, name) || !in.skip(length - kept)) return false;
            loader.trackName[size_t(track.index)] = decodeName(name);
        } else if (!in.skip(length)) {
            return false;
        }
        // The next chunk follows right after the end of track.
        if (type == 0x2F) track.ended = true;
        return true;
    }
};

bool MelokuMidiLoader::readMidi(bool scanOnly, int entry, int windowIndex, QList<Note>& notes) {
    return MidiPass(*this, scanOnly, entry, windowIndex, notes).run();
}
