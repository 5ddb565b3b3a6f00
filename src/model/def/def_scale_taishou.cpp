#include "model/def/def_scale_frame.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// The keys from the lowest up: three registers, the top one ending on its "6".
constexpr int kTopValue = 33;
const QStringList kRegisters = {u"低音"_s, u"中音"_s, u"高音"_s};
const QStringList kDegrees = {u"1"_s,  u"1#"_s, u"2"_s,  u"2#"_s, u"3"_s,  u"4"_s,
                              u"4#"_s, u"5"_s,  u"5#"_s, u"6"_s,  u"6#"_s, u"7"_s};

}  // namespace

void buildTaishou(MelokuScale& s) {
    QList<Slot> slotList = registerSlots(kTopValue, kRegisters, kDegrees);
    slotList += sharedSlots(
        {Shared::Rest, Shared::Comment, Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrNone);
}

}  // namespace Def::scale
