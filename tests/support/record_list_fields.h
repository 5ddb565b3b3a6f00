#pragma once
// Every record list of an event as a row of a table: how to give it a
// record, whether it holds storage, and four ways of emptying it again. For
// tests that a list set and emptied again leaves nothing behind.

#include <QString>
#include <functional>
#include <vector>

#include "model/document/meloku_score.h"

namespace recordlistfields {

// One record list of an event: how to give it a record, and its name.
struct ListField {
    const char* name;
    std::function<void(MelokuScore&)> set;
    std::function<bool(const MelokuScore&)> holdsStorage;
    std::function<void(MelokuScore&, int)> empty;  // by way 0..3
};

template <typename R>
ListField field(const char* name, MelokuRecordList<R> MelokuScore::*list, R record) {
    return {name, [=](MelokuScore& e) { (e.*list).append(record); },
            [=](const MelokuScore& e) { return (e.*list).constData() != nullptr; },
            [=](MelokuScore& e, int way) {
                MelokuRecordList<R>& l = e.*list;
                switch (way) {
                    case 0:
                        l.clear();
                        break;
                    case 1:
                        while (!l.isEmpty()) l.removeLast();
                        break;
                    case 2:
                        l.resize(0);
                        break;
                    default:
                        while (!l.isEmpty()) l.removeAt(0);
                        break;
                }
            }};
}

inline std::vector<ListField> everyListField() {
    return {
        field("shakuhachi", &MelokuScore::shakuhachiList, MelokuShakuhachi{5, 1, 12121}),
        field("shinobue", &MelokuScore::shinobueList, MelokuShinobue{7, 1, 1212121}),
        field("shamisen", &MelokuScore::shamisenList, MelokuShamisen{3, 2, 1, 2, 1, 1}),
        field("koto", &MelokuScore::kotoList, MelokuKoto{1, 0, 0, 0, QStringLiteral("テ"), 0}),
        field("taishou", &MelokuScore::taishouList, MelokuTaishou{10, 2, 1}),
        field("sanshin", &MelokuScore::sanshinList, MelokuSanshin{4, 1, 2, 3, 1, 1}),
        field("taiko", &MelokuScore::taikoList, MelokuTaiko{1, 1}),
        field("narimono", &MelokuScore::narimonoList, MelokuNarimono{2, 3, 4}),
        field("biwa", &MelokuScore::biwaList, MelokuBiwa{2, 1, 4, 1, 5, 3}),
        field("hichiriki", &MelokuScore::hichirikiList, MelokuHichiriki{2, 50, 1, 1}),
        field("ryuteki", &MelokuScore::ryutekiList, MelokuRyuteki{1, 12, 1, 0}),
        field("shou", &MelokuScore::shouList, MelokuShou{2, 7, 0}),
        field("seiyou", &MelokuScore::seiyouList, MelokuSeiyou{35}),
        field("kashi", &MelokuScore::kashiList, MelokuKashi{QStringLiteral("さくら")}),
        field("comment", &MelokuScore::commentList, MelokuComment{3, QStringLiteral("掛け声")}),
        field("tie", &MelokuScore::tieList, MelokuTie{1, 3, 1}),
    };
}

}  // namespace recordlistfields
