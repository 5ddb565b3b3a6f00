#include "model/def/def_scale_frame.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// String names by string number (index 0 is string 1). The 17-string koto
// names its strings above the tenth with Arabic digits.
const QStringList kStrings13 = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"七"_s,
                                u"八"_s, u"九"_s, u"十"_s, u"斗"_s, u"為"_s, u"巾"_s};
const QStringList kStrings17 = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s,
                                u"七"_s, u"八"_s, u"九"_s, u"十"_s, u"1"_s,  u"2"_s,
                                u"3"_s,  u"4"_s,  u"5"_s,  u"6"_s,  u"7"_s};

// Press words by press count; a string without presses has none.
const QStringList kPressWords = {QString(), u"一重押"_s, u"二重押"_s, u"三重押"_s};

// Every string offers its presses from the most down to none.
constexpr int kMostPresses = 3;

// Techniques that name no string, with their codes.
const Entry kTechniques[] = {
    {0, 52, u"後押"_s}, {0, 53, u"押放"_s},   {0, 54, u"突色"_s},   {0, 55, u"引色"_s},
    {0, 56, u"揺色"_s}, {0, 57, u"輪連左"_s}, {0, 58, u"輪連右"_s},
};

// Every string row starts a band of its own so the bands alternate row by
// row; techniques are tinted like the rest.
int kotoStyle(const Entry& e, bool) {
    switch (e.kind) {
        case 0:
            return e.value == -1 || e.value > 50 ? kStyleRest : kStyleSlotFirst;
        case 5:
            return kStyleLyric;
        default:
            return kStyleSymbol;
    }
}

}  // namespace

void buildKoto(MelokuScale& s, bool seventeen) {
    const QStringList& names = seventeen ? kStrings17 : kStrings13;
    QList<Slot> slotList;
    for (int v = static_cast<int>(names.size()); v >= 1; --v) {
        Slot slot;
        for (int press = kMostPresses; press >= 0; --press) {
            const QString& name = names.at(v - 1);
            Entry e{0, v, press == 0 ? name : name + u' ' + kPressWords.at(press)};
            e.press = press;
            slot.append(e);
        }
        slotList.append(slot);
    }
    for (const Entry& e : kTechniques) slotList.append(Slot{e});
    slotList += sharedSlots(
        {Shared::Rest, Shared::Comment, Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    // A koto note keeps its string in the value; the string list mirrors it on
    // every row, techniques and shared rows included.
    for (Slot& slot : slotList)
        for (Entry& e : slot) e.stringNo = e.value;
    appendSlots(s, slotList, kAttrStringNo | kAttrPress, kotoStyle);
}

}  // namespace Def::scale
