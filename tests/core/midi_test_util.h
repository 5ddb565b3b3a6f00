#pragma once
// Helpers of the MIDI writer tests: a document laid out by the test, a small
// reader of Standard MIDI Files that turns a track into a readable event
// list, hex dumps, and a check that FluidSynth's own file player takes a file.

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "\n  " << list.join(QStringLiteral("\n  ")).toStdString() << '\n';
}

namespace miditest {

// Bytes as "4D 54 68 64 ...".
inline QString hex(const QByteArray& bytes) {
    QStringList out;
    for (char c : bytes)
        out << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}

// One event of a track with its absolute tick: the status byte and the data
// bytes (for a meta event: FF, type and its data).
struct Event {
    qint64 tick = 0;
    QByteArray bytes;
};

struct Track {
    QByteArray raw;  // the bytes after the chunk length
    QList<Event> events;
};

struct File {
    bool ok = false;
    QByteArray header;  // the 14 bytes of the header chunk
    int trackCount = 0;
    QList<Track> tracks;
};

inline bool readVlq(const QByteArray& b, qsizetype& i, qint64& value) {
    value = 0;
    for (int n = 0; n < 4; ++n) {
        if (i >= b.size()) return false;
        const quint8 c = quint8(b[i++]);
        value = (value << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

inline File parse(const QByteArray& bytes) {
    File f;
    if (bytes.size() < 14 || !bytes.startsWith("MThd")) return f;
    f.header = bytes.left(14);
    f.trackCount = (quint8(bytes[10]) << 8) | quint8(bytes[11]);
    qsizetype pos = 14;
    while (pos < bytes.size()) {
        if (pos + 8 > bytes.size() || bytes.mid(pos, 4) != "MTrk") return f;
        const qsizetype len = (qsizetype(quint8(bytes[pos + 4])) << 24) |
                              (quint8(bytes[pos + 5]) << 16) | (quint8(bytes[pos + 6]) << 8) |
                              quint8(bytes[pos + 7]);
        pos += 8;
        if (pos + len > bytes.size()) return f;
        Track t;
        t.raw = bytes.mid(pos, len);
        qsizetype i = 0;
        qint64 tick = 0;
        while (i < t.raw.size()) {
            qint64 delta = 0;
            if (!readVlq(t.raw, i, delta) || i >= t.raw.size()) return f;
            tick += delta;
            const qsizetype from = i;
            const quint8 status = quint8(t.raw[i++]);
            if (status == 0xFF) {
                if (i >= t.raw.size()) return f;
                ++i;  // type
                qint64 metaLen = 0;
                if (!readVlq(t.raw, i, metaLen)) return f;
                i += metaLen;
            } else if (status >= 0x80) {
                const quint8 kind = status & 0xF0;
                i += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            } else {
                return f;  // the writer never relies on running status
            }
            if (i > t.raw.size()) return f;
            t.events.append({tick, t.raw.mid(from, i - from)});
        }
        f.tracks.append(t);
        pos += len;
    }
    f.ok = f.tracks.size() == f.trackCount;
    return f;
}

// A track's channel events as "tick status data..." lines, e.g.
// "96 80 3C 00"; the set-up (controllers, the bend centre and the program at
// tick 0) and meta events are left out when `all` is false.
inline QStringList lines(const Track& track, bool all = false) {
    QStringList out;
    bool setUp = true;
    for (const Event& e : track.events) {
        const quint8 status = quint8(e.bytes[0]);
        if (status == 0xFF && !all) continue;
        if (setUp && !all && e.tick == 0 &&
            ((status & 0xF0) == 0xB0 || (status & 0xF0) == 0xE0 || (status & 0xF0) == 0xC0)) {
            if ((status & 0xF0) == 0xC0) setUp = false;
            continue;
        }
        setUp = false;
        out << QStringLiteral("%1 %2").arg(e.tick).arg(hex(e.bytes));
    }
    return out;
}

// "tick status note velocity" of one note event, for building expected lists.
inline QString ev(qint64 tick, int status, int d1, int d2 = -1) {
    QString s = QStringLiteral("%1 %2 %3")
                    .arg(tick)
                    .arg(status, 2, 16, QLatin1Char('0'))
                    .arg(d1, 2, 16, QLatin1Char('0'));
    if (d2 >= 0) s += QStringLiteral(" %1").arg(d2, 2, 16, QLatin1Char('0'));
    return s.toUpper();
}

// A document laid out by the test: 4/4 from bar 0, tempo 120 at tick 0, no
// parts, repeats or events until the test adds them.
class Doc {
  public:
    Doc() {
        MelokuData& d = data();
        d.chList.clear();
        d.chNameList.clear();
        d.tuningList.clear();
        writable(d.scoreList).clear();
        d.repeatList.clear();
        d.beatList = {std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}})};
        d.tempoList = {std::make_shared<MelokuTempo>(
            MelokuTempo{.position = 0, .kind = 0, .bpm = 120, .bpm2 = 120, .signature = {4, 4}})};
    }
    MelokuRepository repo;
    MelokuData& data() { return repo.getData(); }

    // A sounding part with a tuning change at tick 0 (tuning index, key).
    qint64 addPart(qint64 inst, qint64 tuning = 0, qint64 key = 0, qint64 sound = 1) {
        MelokuData& d = data();
        const qint64 index = d.chList.size();
        d.chList.append(std::make_shared<MelokuChData>(
            MelokuChData{.inst = inst, .subInst = 0, .playInst = 0, .style = 0, .sound = sound}));
        d.chNameList.append(QStringLiteral("part %1").arg(index));
        d.tuningList.append(std::make_shared<MelokuTuning>(MelokuTuning{
            .ch = index, .position = 0, .tuning = tuning, .key = key, .customList = {}}));
        return index;
    }
    // A note event; `fill` puts its records in. Events must be added in
    // position order.
    MelokuScorePtr note(qint64 part, qint64 position, qint64 length,
                        const std::function<void(MelokuScore&)>& fill, qint64 count = 1) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = part;
        e->position = position;
        e->length = length;
        e->count = count;
        e->kind = MelokuScore::kindNote;
        fill(*e);
        writable(data().scoreList).append(e);
        return e;
    }
    void tempo(qint64 position, qint64 bpm) {
        data().tempoList.append(std::make_shared<MelokuTempo>(MelokuTempo{
            .position = position, .kind = 0, .bpm = bpm, .bpm2 = 120, .signature = {4, 4}}));
    }
    void repeat(qint64 position, qint64 length, qint64 count) {
        data().repeatList.append(std::make_shared<MelokuRepeat>(
            MelokuRepeat{.position = position, .length = length, .count = count, .mark = 0}));
    }
};

// Whether FluidSynth's Standard MIDI File player reads the whole file: it is
// loaded, played offline to its end, and its length in ticks must reach the
// last event of the file.
inline ::testing::AssertionResult fluidPlayerAccepts(const QByteArray& bytes) {
    const File parsed = parse(bytes);
    if (!parsed.ok) return ::testing::AssertionFailure() << "not a well-formed file";
    qint64 lastTick = 0;
    for (const Track& t : parsed.tracks)
        for (const Event& e : t.events) lastTick = std::max(lastTick, e.tick);

    // Without a SoundFont the synthesizer warns of every note; only the
    // player's errors matter here.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(
        new_fluid_settings(), &delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", 16000);
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth(
        new_fluid_synth(settings.get()), &delete_fluid_synth);
    std::unique_ptr<fluid_player_t, decltype(&delete_fluid_player)> player(
        new_fluid_player(synth.get()), &delete_fluid_player);
    if (fluid_player_add_mem(player.get(), bytes.constData(), size_t(bytes.size())) != FLUID_OK)
        return ::testing::AssertionFailure() << "fluid_player_add_mem refused the file";
    if (fluid_player_play(player.get()) != FLUID_OK)
        return ::testing::AssertionFailure() << "the player did not start";
    // Render one block so the player loads the file, then read its length.
    float left[64];
    float right[64];
    fluid_synth_write_float(synth.get(), 64, left, 0, 1, right, 0, 1);
    const int total = fluid_player_get_total_ticks(player.get());
    if (total < lastTick)
        return ::testing::AssertionFailure()
               << "the player read " << total << " ticks of " << lastTick;
    return ::testing::AssertionSuccess();
}

}  // namespace miditest
