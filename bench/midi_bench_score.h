#pragma once
// The score the MIDI writer and playback benchmarks play: five minutes at
// 120 bpm (4,800 ticks) in 15 parts, one for each note-record layout and a
// lyrics-pitch koto, an eighth note per part every 4 ticks (18,000 notes),
// every tenth a triplet, with koto presses and shamisen slides among them.

#include <memory>

#include "model/def/def_data.h"
#include "model/def/def_instrument.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

namespace midibench {

constexpr qint64 scoreTicks = 4800;  // 5 minutes of quarter notes at 120 bpm

// Records of one piece of a part's note, varying with v.
inline void addPiece(MelokuScore& e, const MelokuChData& part, qint64 v, qint64 m) {
    const qint64 inst = Def::notationKind(part.inst, part.subInst);
    const qint64 x = (v + m) % 12;
    switch (inst) {
        case 0:
            e.shakuhachiList.append({x + 2, 0, 0});
            break;
        case 1:
            e.shinobueList.append({x + 4, 0, 0});
            break;
        case 2:
            // Every fifth note a slide onto the next position.
            e.shamisenList.append({x + 1, 1 + x % 3, v % 5 == 4 ? 3 : 0, 0, 0, 0});
            break;
        case 3:
        case 4: {
            MelokuKoto r;
            r.value = v % 7 == 6 ? 52 : 1 + x;  // now and then a press after a note
            e.kotoList.append(r);
            break;
        }
        case 5:
            e.taishouList.append({x, 0, 0});
            break;
        case 6:
            e.sanshinList.append({x, 0, 1 + x % 3, 0, 0, 0});
            break;
        case 7:
            e.taikoList.append({1, v % 4 == 0 ? 1 : 0});
            break;
        case 8:
            e.narimonoList.append({1 + x % 3, 1, 0});
            break;
        case 9:
            e.biwaList.append({x % 6, 0, 1 + x % 4, 0, 0, 0});
            break;
        case 10:
            e.hichirikiList.append({1, x % 9, 0, 0});
            break;
        case 11:
            e.ryutekiList.append({1, x, 0, 0});
            break;
        case 12:
            e.shouList.append({2, x % 11, 0});
            break;
        case 13:
            e.seiyouList.append(MelokuSeiyou{x + 12});
            break;
        default:
            break;
    }
}

inline std::unique_ptr<MelokuRepository> makeFiveMinuteScore() {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    Def::melokuDataClear(d);
    for (qint64 inst = 0; inst < 15; ++inst) {
        const bool lyricsPitch = inst == 14;
        d.chList.append(std::make_shared<MelokuChData>(
            MelokuChData{lyricsPitch ? 15 : inst, lyricsPitch ? 3 : 0, lyricsPitch ? 3 : 0, 0, 1}));
        d.chNameList.append(QStringLiteral("パート%1").arg(inst + 1));
        d.tuningList.append(
            std::make_shared<MelokuTuning>(MelokuTuning{inst, 0, 0, 5, QList<qint64>{}}));
    }
    d.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{0, {4, 4}}));
    d.tempoList.append(std::make_shared<MelokuTempo>(MelokuTempo{0, 0, 120, 120, 0, {4, 4}}));
    for (qint64 tick = 0; tick < scoreTicks; tick += 4) {
        for (qint64 ch = 0; ch < 15; ++ch) {
            auto e = std::make_shared<MelokuScore>();
            e->ch = ch;
            e->position = tick;
            e->length = 4;
            e->count = (tick / 4) % 10 == 0 && ch != 8 && ch != 9 && ch != 12 ? 3 : 1;
            for (qint64 m = 0; m < e->count; ++m) addPiece(*e, *d.chList.at(ch), tick / 4, m);
            writable(d.scoreList).append(e);
        }
    }
    repo->changeCh(0);
    return repo;
}

}  // namespace midibench
