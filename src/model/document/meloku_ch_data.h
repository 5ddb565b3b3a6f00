#pragma once
// A part and the markers that run along the time line (tuning changes, time
// signatures, tempos, repeats). Plain values with public fields; the
// document keeps each in a list of std::shared_ptr so that dialogs and
// deletions can refer to the very record.
//
// Every field is given by the creator: build them with designated
// initializers, e.g. MelokuBeat{.bar = 0, .signature = {4, 4}}, or with
// std::make_shared<MelokuBeat>(MelokuBeat{...}). The zero defaults below are
// only a safety net against uninitialised memory.

#include <QList>
#include <QtGlobal>
#include <memory>

struct MelokuChData {
    qint64 inst = 0;      // instrument kind 0..15
    qint64 subInst = 0;   // lyrics pitch (15): notation instrument 2, 3 or 4
    qint64 playInst = 0;  // lyrics pitch (15): playback instrument 0..4
    qint64 style = 0;     // school, notation style or narimono bits
    qint64 sound = 0;     // 1 sounds, 0 muted

    std::shared_ptr<MelokuChData> clone() const { return std::make_shared<MelokuChData>(*this); }
    bool operator==(const MelokuChData&) const = default;
};

struct MelokuTuning {
    qint64 ch = 0;        // part index
    qint64 position = 0;  // tick from which the tuning applies
    qint64 tuning = 0;    // index into the part's tuning table
    qint64 key = 0;       // base pitch 0..11 from A (biwa 0..7 from G)
    // Free koto tuning: offsets of strings 2..13 (or 2..17) from string 1.
    QList<qint64> customList;

    bool operator==(const MelokuTuning&) const = default;
};

struct MelokuBeat {
    qint64 bar = 0;           // first bar (from 0) in which it holds
    QList<qint64> signature;  // [numerator, denominator]

    bool operator==(const MelokuBeat&) const = default;
};

struct MelokuTempo {
    static constexpr qint64 kindNormal = 0;
    static constexpr qint64 kindFolk = 1;  // two tempos inside every bar

    qint64 position = 0;
    qint64 kind = 0;
    qint64 bpm = 0;
    qint64 bpm2 = 0;
    qint64 changePoint = 0;
    QList<qint64> signature;  // [numerator, denominator] of the folk-song bar

    bool operator==(const MelokuTempo&) const = default;
};

struct MelokuRepeat {
    qint64 position = 0;
    qint64 length = 0;  // the passage ends at position + length
    qint64 count = 0;   // times played
    qint64 mark = 0;    // 0 triangle, 1 circle

    bool operator==(const MelokuRepeat&) const = default;
};

using MelokuChDataPtr = std::shared_ptr<MelokuChData>;
using MelokuTuningPtr = std::shared_ptr<MelokuTuning>;
using MelokuBeatPtr = std::shared_ptr<MelokuBeat>;
using MelokuTempoPtr = std::shared_ptr<MelokuTempo>;
using MelokuRepeatPtr = std::shared_ptr<MelokuRepeat>;
