#include "model/def/def_scale_frame.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// Hand 1 is the right, 0 the left; the rim strokes lie outside the two head
// strokes so that each hand's rows stay together.
struct Stroke {
    int hand;
    int rim;
    QString label;
};

const Stroke kStrokes[] = {
    {1, 1, u"右 縁打ち"_s},
    {1, 0, u"右"_s},
    {0, 0, u"左"_s},
    {0, 1, u"左 縁打ち"_s},
};

}  // namespace

void buildTaiko(MelokuScale& s) {
    QList<Slot> slotList;
    for (const Stroke& k : kStrokes) {
        Entry e{0, k.hand, k.label};
        e.rim = k.rim;
        slotList.append(Slot{e});
    }
    slotList += sharedSlots({Shared::Rest, Shared::Comment, Shared::Tie, Shared::Lyric1,
                             Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrRim);
}

}  // namespace Def::scale
