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

}  // namespace xmltest
