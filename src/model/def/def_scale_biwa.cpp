#include "model/def/def_scale_frame.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// String rows from the highest; the fourth and fifth strings share one row.
struct StringRow {
    int stringNo;
    QString name;
};

const StringRow kStrings[] = {
    {4, u"四・五弦"_s},
    {3, u"三弦"_s},
    {2, u"二弦"_s},
    {1, u"一弦"_s},
};

// Finger positions of one string: fret (0 the open string) and presses on
// it, with the second half of the row label.
struct Position {
    int fret;
    int press;
    QString label;
};

const Position kPositions[] = {
    {5, 7, u"五段 七つシメ"_s}, {5, 6, u"五段 六つシメ"_s}, {5, 5, u"五段 五つシメ"_s},
    {5, 4, u"五段 四つシメ"_s}, {5, 3, u"五段 三つシメ"_s}, {5, 2, u"五段 二つシメ"_s},
    {5, 1, u"五段 一つシメ"_s}, {5, 0, u"五段"_s},          {4, 2, u"四段 二つシメ"_s},
    {4, 1, u"四段 一つシメ"_s}, {4, 0, u"四段"_s},          {3, 2, u"三段 二つシメ"_s},
    {3, 1, u"三段 一つシメ"_s}, {3, 0, u"三段"_s},          {2, 2, u"二段 二つシメ"_s},
    {2, 1, u"二段 一つシメ"_s}, {2, 0, u"二段"_s},          {1, 2, u"一段 二つシメ"_s},
    {1, 1, u"一段 一つシメ"_s}, {1, 0, u"一段"_s},          {0, 0, u"開放弦"_s},
};

// Plectrum strokes are notes that name no fret; each has a row for the
// fifth-string side (string 4) and one for the first-string side (string 1).
constexpr int kStrokeHataki = 11;
constexpr int kStrokeKara = 12;

// Strokes are drawn as marks, so they are banded like symbols.
int biwaStyle(const Entry& e, bool) {
    switch (e.kind) {
        case 0:
            if (e.value == -1) return kStyleRest;
            return e.value >= kStrokeHataki ? kStyleSymbol : kStyleSlotFirst;
        case 5:
            return kStyleLyric;
        default:
            return kStyleSymbol;
    }
}

Entry stroke(int value, int stringNo, const QString& label) {
    Entry e{0, value, label};
    e.stringNo = stringNo;
    return e;
}

}  // namespace

void buildBiwa(MelokuScale& s) {
    QList<Slot> slotList;
    for (const StringRow& str : kStrings) {
        Slot slot;
        for (const Position& p : kPositions) {
            Entry e{0, p.fret, str.name + u' ' + p.label};
            e.stringNo = str.stringNo;
            e.press = p.press;
            slot.append(e);
        }
        slotList.append(slot);
    }
    // The biwa's rest has a label of its own and string 0.
    Entry rest = sharedRow(Shared::Rest);
    rest.label = u"休符 マ"_s;
    slotList.append(Slot{rest});
    slotList.append(Slot{stroke(kStrokeHataki, 4, u"記号 ハタキ(五弦側)"_s)});
    slotList.append(Slot{stroke(kStrokeHataki, 1, u"記号 ハタキ(一弦側)"_s)});
    slotList.append(Slot{stroke(kStrokeKara, 4, u"記号 カラ撥(五弦側)"_s)});
    slotList.append(Slot{stroke(kStrokeKara, 1, u"記号 カラ撥(一弦側)"_s)});
    slotList +=
        sharedSlots({Shared::Comment, Shared::Tie, Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlots(s, slotList, kAttrStringNo | kAttrPress, biwaStyle);
}

}  // namespace Def::scale
