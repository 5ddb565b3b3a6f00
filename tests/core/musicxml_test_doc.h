#pragma once
// A document laid out by an interchange test: 4/4 from bar 0, no parts and
// no events until the test adds them through the repository.

#include <QList>
#include <QString>
#include <memory>

#include "core/meloku_musicxml_creator.h"
#include "model/def/def_data.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

namespace xmltest {

class ScoreDoc {
  public:
    ScoreDoc() {
        Def::melokuDataClear(data());
        data().beatList.append(
            std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}));
    }
    MelokuData& data() { return repo.getData(); }
    qint64 part(qint64 inst, const QString& name = QStringLiteral("p"), qint64 subInst = 0) {
        const qint64 index = data().chList.size();
        repo.channelAdd(
            index,
            std::make_shared<MelokuChData>(MelokuChData{
                .inst = inst, .subInst = subInst, .playInst = 0, .style = 0, .sound = 1}),
            name);
        return index;
    }
    MelokuScore& event(qint64 ch, qint64 position, qint64 length, qint64 count = 1) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = position;
        e->length = length;
        e->count = count;
        repo.addScore(e);
        return *e;
    }
    // A Western-staff note (value -1 a rest) of one piece per value.
    void staff(qint64 ch, qint64 position, qint64 length, QList<qint64> values) {
        MelokuScore& e = event(ch, position, length, values.size());
        for (qint64 v : values) e.seiyouList.append(MelokuSeiyou{v});
    }
    void beat(qint64 bar, qint64 num, qint64 den) {
        data().beatList.append(
            std::make_shared<MelokuBeat>(MelokuBeat{.bar = bar, .signature = {num, den}}));
    }
    QString text() { return MelokuMusicXmlCreator(repo).musicXMLSave(); }

    MelokuRepository repo;
};

// Appends record k of a note that sounds to an event of a part of kind
// `inst` (sub-kind `subInst` for kind 15), varying its pitch with k.
inline void appendSounding(MelokuScore& e, qint64 inst, qint64 subInst, qint64 k) {
    const qint64 kind = inst == 15 ? (subInst == 2 ? 2 : subInst == 4 ? 4 : 3) : inst;
    switch (kind) {
        case 0:
            e.shakuhachiList.append({3 + k % 5, 0, 0});
            break;
        case 1:
            e.shinobueList.append({3 + k % 5, 0, 0});
            break;
        case 2:
            e.shamisenList.append({2 + k % 5, 1 + k % 3, 0, 0, 0, 0});
            break;
        case 3:
        case 4:
            e.kotoList.append({1 + k % 10, 0, 0, 0, {}, 0});
            break;
        case 5:
            e.taishouList.append({4 + k % 6, 0, 0});
            break;
        case 6:
            e.sanshinList.append({2 + k % 4, 0, 1 + k % 3, 0, 0, 0});
            break;
        case 7:
            e.taikoList.append({k % 2, 0});
            break;
        case 8:
            e.narimonoList.append({1 + k % 4, 1, 0});
            break;
        case 9:
            e.biwaList.append({2, 0, 1 + k % 4, 0, 0, 0});
            break;
        case 10:
            e.hichirikiList.append({1, 3 + k % 4, 0, 0});
            break;
        case 11:
            e.ryutekiList.append({1, 3 + k % 4, 0, 0});
            break;
        case 12:
            e.shouList.append({1, 5 + k % 4, 0});
            break;
        default:
            e.seiyouList.append(MelokuSeiyou{(k * 5) % 30});
            break;
    }
}

// The kinds a part can be written in (the lyrics part aside), as
// (kind, sub-kind, name).
struct KindRow {
    qint64 inst, subInst;
    const char* name;
};
inline const QList<KindRow>& everyKind() {
    static const QList<KindRow> rows = {
        {0, 0, "shakuhachi"},
        {1, 0, "shinobue"},
        {2, 0, "shamisen"},
        {3, 0, "koto"},
        {4, 0, "17-string koto"},
        {5, 0, "taishou-goto"},
        {6, 0, "sanshin"},
        {7, 0, "taiko"},
        {8, 0, "narimono"},
        {9, 0, "biwa"},
        {10, 0, "hichiriki"},
        {11, 0, "ryuteki"},
        {12, 0, "shou"},
        {13, 0, "Western staff"},
        {15, 2, "lyrics shamisen"},
        {15, 3, "lyrics koto"},
        {15, 4, "lyrics 17-string koto"},
    };
    return rows;
}

// A part of the given kind with the rhythms that are hard to write: tuplets
// of 3, 5, 6, 7 and 9 (one over a bar line, some over lengths no note value
// shows), odd and dotted lengths, overlapping notes, time signatures 4/4,
// 3/4, 6/8, 5/4, 7/8 and 4/4 again, and then the kind's own sweeps, runs,
// slides, chords and strokes. Slides are played as bends.
inline void everyRhythm(ScoreDoc& d, qint64 inst, qint64 subInst) {
    d.data().setting.outputMidiPitchBend = true;
    d.beat(2, 3, 4);  // tick 64
    d.beat(3, 6, 8);  // 88
    d.beat(4, 5, 4);  // 112
    d.beat(5, 7, 8);  // 152
    d.beat(6, 4, 4);  // 180, then 212, 244, 276
    const qint64 p = d.part(inst, QStringLiteral("x"), subInst);
    qint64 k = 0;
    auto note = [&](qint64 at, qint64 length, qint64 count = 1) -> MelokuScore& {
        MelokuScore& e = d.event(p, at, length, count);
        for (qint64 i = 0; i < count; ++i) appendSounding(e, inst, subInst, k++);
        return e;
    };
    note(0, 8, 3);
    note(8, 8, 5);
    note(16, 8, 6);
    note(24, 8, 7);
    note(32, 5);
    note(37, 7);
    note(44, 12);
    note(56, 16, 3);  // over the bar line at 64
    note(72, 6);
    note(78, 10);
    note(88, 4, 3);
    note(92, 20);
    note(112, 16, 7);
    note(128, 3);
    note(131, 9);
    note(140, 12, 5);  // five in a dotted quarter
    note(152, 14, 3);  // three in a length of no note value
    note(166, 5, 9);
    note(171, 9);
    note(180, 32);  // under the notes that follow
    note(184, 8);
    note(192, 4);
    note(196, 16, 6);
    note(212, 2, 3);
    note(214, 10);
    const qint64 kind = inst == 15 ? (subInst == 2 ? 2 : subInst == 4 ? 4 : 3) : inst;
    const qint64 t = 244;  // the kind's own techniques from here
    switch (kind) {
        case 2:  // スリ: the note slides up, twice
            note(t, 8).shamisenList.first().value = 2;
            d.event(p, t + 8, 4).shamisenList.append({4, 1, 3, 0, 0, 0});
            d.event(p, t + 12, 8, 3).shamisenList = {
                {5, 1, 3, 0, 0, 0}, {5, 1, 0, 0, 0, 0}, {7, 1, 0, 0, 0, 0}};
            break;
        case 3:
        case 4: {
            const qint64 top = kind == 4 ? 17 : 13;
            // Sweeps over every string in a half, over four strings in an
            // eighth and over three in a 32nd (to string sweep - 40, or
            // sweep - 60), then 押放 and 揺色.
            d.event(p, t, 16).kotoList.append({top, 0, 0, 40 + 1, {}, 0});
            d.event(p, t + 16, 4).kotoList.append({3, 0, 0, 40 + 6, {}, 0});
            d.event(p, t + 20, 1).kotoList.append({5, 0, 0, 60 + 7, {}, 0});
            note(t + 21, 3);
            d.event(p, t + 24, 5, 3).kotoList = {
                {2, 0, 0, 0, {}, 0}, {6, 0, 0, 40 + 10, {}, 0}, {4, 0, 0, 0, {}, 0}};
            note(t + 29, 8);
            d.event(p, t + 37, 4).kotoList.append({53, 0, 0, 0, {}, 0});
            d.event(p, t + 41, 7).kotoList.append({56, 0, 0, 0, {}, 0});
            d.event(p, t + 48, 8).kotoList.append({57, 0, 0, 0, {}, 0});
            break;
        }
        case 6:  // 開音 in a triplet
            d.event(p, t, 8, 3).sanshinList = {
                {3, 0, 1, 5, 0, 0}, {2, 0, 2, 0, 0, 0}, {4, 0, 1, 5, 0, 0}};
            break;
        case 8:  // strokes short whatever their length
            d.event(p, t, 16, 2).narimonoList = {{1, 1, 0}, {2, 1, 0}};
            d.event(p, t + 16, 12, 7).narimonoList = QList<MelokuNarimono>(7, {1, 1, 0});
            break;
        case 9:  // runs over the strings, then ユリ and スリ
            d.event(p, t, 8).biwaList.append({1, 0, 4, 0, 4, 1});
            d.event(p, t + 8, 3).biwaList.append({2, 0, 1, 0, 3, 4});
            d.event(p, t + 11, 13, 3).biwaList = {
                {1, 0, 3, 0, 12, 1}, {2, 0, 2, 0, 0, 0}, {1, 0, 4, 0, 5, 2}};
            note(t + 24, 8);
            d.event(p, t + 32, 4).biwaList.append({3, 0, 1, 0, 8, 0});
            d.event(p, t + 36, 4).biwaList.append({4, 0, 1, 0, 11, 0});
            break;
        case 12:  // chords of five and six pipes
            d.event(p, t, 12).shouList.append({2, 7, 0});
            d.event(p, t + 12, 8, 3).shouList = {{2, 2, 0}, {1, 6, 0}, {2, 9, 0}};
            break;
        default:
            note(t, 12, 9);
            note(t + 12, 20, 7);
            break;
    }
}

}  // namespace xmltest
