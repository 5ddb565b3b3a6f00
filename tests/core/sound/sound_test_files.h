#pragma once
// Small MIDI files and sample readers shared by the sound engine's tests.

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

#include "core/meloku_midi_creator.h"
#include "core/midi_test_util.h"

namespace soundtest {

inline qint32 le(const QByteArray& b, int at, int bytes) {
    qint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | quint8(b[at + i]);
    return v;
}
inline qint16 sample(const QByteArray& pcm, qsizetype i) {
    return qint16(le(pcm, int(i * 2), 2));
}

// A format 1 file from raw tracks (each the bytes after the length), 96
// ticks to a quarter note.
inline QByteArray fileOf(const QList<QByteArray>& tracks) {
    QByteArray f("MThd\x00\x00\x00\x06\x00\x01", 10);
    f.append(char(0)).append(char(tracks.size())).append("\x00\x60", 2);
    for (const QByteArray& t : tracks) {
        f.append("MTrk", 4);
        for (int shift : {24, 16, 8, 0}) f.append(char((t.size() >> shift) & 0xFF));
        f.append(t);
    }
    return f;
}

// One shakuhachi note of `length` ticks at 120 bpm; with a tempo change at
// tick 16, two notes of 16 ticks.
inline QByteArray songOf(qint64 length, std::optional<std::pair<qint64, qint64>> tempo = {}) {
    miditest::Doc doc;
    doc.addPart(0);
    auto fill = [](MelokuScore& e) { e.shakuhachiList.append(MelokuShakuhachi{.value = 8}); };
    if (tempo) {
        doc.note(0, 0, 16, fill);
        doc.note(0, 16, 16, fill);
        doc.tempo(tempo->first, tempo->second);
    } else {
        doc.note(0, 0, length, fill);
    }
    return MelokuMidiCreator(doc.repo).midiSave(0);
}

// Four sounding parts (shakuhachi, shinobue, koto, a shou chord) and a muted
// fifth, a few overlapping notes each, a tempo change: few enough voices at a
// time that neither one synthesizer nor a worker runs out of them.
inline QByteArray quartet() {
    miditest::Doc doc;
    const qint64 shakuhachi = doc.addPart(0);
    const qint64 shinobue = doc.addPart(1);
    const qint64 koto = doc.addPart(3);
    const qint64 shou = doc.addPart(12);
    const qint64 muted = doc.addPart(0, 0, 0, 0);
    for (qint64 t = 0; t < 48; t += 8) {
        doc.note(shakuhachi, t, 8, [&](MelokuScore& e) {
            e.shakuhachiList.append(MelokuShakuhachi{.value = 2 + t / 8});
        });
        doc.note(shinobue, t + 2, 6, [&](MelokuScore& e) {
            e.shinobueList.append({4 + t / 8, 0, 0});
        });
        doc.note(koto, t + 4, 4, [&](MelokuScore& e) {
            MelokuKoto r;
            r.value = 1 + t / 8;
            e.kotoList.append(r);
        });
        // A shou chord: more voices at once than the part's share of
        // them by its notes.
        if (t == 0) doc.note(shou, 0, 32, [&](MelokuScore& e) { e.shouList.append({2, 0, 0}); });
        doc.note(muted, t, 8,
                 [&](MelokuScore& e) { e.shakuhachiList.append(MelokuShakuhachi{.value = 4}); });
    }
    doc.tempo(24, 90);
    return MelokuMidiCreator(doc.repo).midiSave(0);
}

}  // namespace soundtest
