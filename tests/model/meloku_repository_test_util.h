#pragma once
// Helpers shared by the repository tests: events made for a part's
// instrument, and a value picture of the whole document to compare states.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

namespace repo_test {

// A note (kind 0) for part `ch` of the document, with one record in the list
// of the part's instrument whose tie-break field is `key` (the string of a
// shamisen note, the value of a koto, staff or narimono note, the hand of a
// taiko note; the value for the other instruments; a lyrics-pitch part as
// its sub-kind).
inline MelokuNewScorePtr note(const MelokuData& d, qint64 ch, qint64 position, qint64 key = 1,
                              qint64 length = 8) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = position;
    e->length = length;
    e->kind = MelokuScore::kindNote;
    qint64 inst = ch >= 0 && ch < d.chList.size() ? d.chList[ch]->inst : -1;
    if (inst == 15) inst = d.chList[ch]->subInst;  // a lyrics-pitch part writes as its sub-kind
    switch (inst) {
        case 0:
            e->shakuhachiList.append(MelokuShakuhachi{.value = key});
            break;
        case 1:
            e->shinobueList.append(MelokuShinobue{.value = key});
            break;
        case 2:
            e->shamisenList.append(MelokuShamisen{.value = 3, .stringNo = key});
            break;
        case 3:
        case 4: {
            MelokuKoto k;
            k.value = key;
            e->kotoList.append(k);
            break;
        }
        case 5:
            e->taishouList.append(MelokuTaishou{.value = key});
            break;
        case 6:
            e->sanshinList.append(MelokuSanshin{.value = key});
            break;
        case 7:
            e->taikoList.append(MelokuTaiko{.hand = key});
            break;
        case 8:
            e->narimonoList.append(MelokuNarimono{.drum = 1, .value = key});
            break;
        case 9:
            e->biwaList.append(MelokuBiwa{.value = key});
            break;
        case 10:
            e->hichirikiList.append(MelokuHichiriki{.value = key});
            break;
        case 11:
            e->ryutekiList.append(MelokuRyuteki{.value = key});
            break;
        case 12:
            e->shouList.append(MelokuShou{.value = key});
            break;
        case 13:
            e->seiyouList.append(MelokuSeiyou{.value = key});
            break;
        default:
            break;
    }
    return e;
}

inline MelokuNewScorePtr comment(qint64 ch, qint64 position, const QString& text = QString()) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = position;
    e->kind = MelokuScore::kindComment;
    e->commentList.append(MelokuComment{.target = 0, .text = text});
    return e;
}

inline MelokuNewScorePtr lyric(qint64 line, qint64 position, const QString& text = QString()) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = line;
    e->position = position;
    e->kind = MelokuScore::kindLyric;
    e->kashiList.append(MelokuKashi{.text = text});
    return e;
}

// Everything a snapshot holds, as plain values.
struct DocState {
    QString title, author, comment, song;
    qint64 ch = 0;
    std::vector<MelokuChData> parts;
    QStringList names;
    std::vector<MelokuTuning> tunings;
    std::vector<MelokuBeat> beats;
    std::vector<MelokuTempo> tempos;
    std::vector<MelokuRepeat> repeats;
    std::vector<MelokuScore> events;

    bool operator==(const DocState&) const = default;
};

// Deep copies throughout, so that no later edit of the document can reach
// the picture.
inline DocState stateOf(const MelokuData& d) {
    DocState s;
    s.title = d.title;
    s.author = d.author;
    s.comment = d.comment;
    s.song = d.song;
    s.ch = d.ch;
    for (const auto& p : d.chList) s.parts.push_back(*p);
    s.names = d.chNameList;
    s.names.detach();
    for (const auto& t : d.tuningList) {
        s.tunings.push_back(*t);
        s.tunings.back().customList.detach();
    }
    for (const auto& b : d.beatList) {
        s.beats.push_back(*b);
        s.beats.back().signature.detach();
    }
    for (const auto& t : d.tempoList) {
        s.tempos.push_back(*t);
        s.tempos.back().signature.detach();
    }
    for (const auto& r : d.repeatList) s.repeats.push_back(*r);
    for (const auto& e : d.scoreList) s.events.push_back(*e->clone());
    return s;
}

// The order of the event list as indexes into `made` (-1 for an event that
// is not one of them).
inline std::vector<int> orderOf(const MelokuData& d, const std::vector<MelokuScorePtr>& made) {
    std::vector<int> out;
    for (const auto& e : d.scoreList) {
        int at = -1;
        for (size_t i = 0; i < made.size(); ++i) {
            if (made[i] == e) at = int(i);
        }
        out.push_back(at);
    }
    return out;
}

}  // namespace repo_test
