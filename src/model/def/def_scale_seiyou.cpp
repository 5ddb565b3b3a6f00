#include "model/def/def_scale_frame.h"
#include "model/def/def_tuning.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// Three octaves from the low C to the high B.
constexpr int kTopValue = 35;
const QStringList kRegisters = {u"低音"_s, u"中音"_s, u"高音"_s};
// The twelve plain pitch names, C to B.
const QStringList kPitchNames = [] {
    QStringList names;
    for (int i = 0; i < 12; ++i) names.append(Def::scaleName(i));
    return names;
}();

}  // namespace

void buildSeiyou(MelokuScale& s) {
    QList<Slot> slotList = registerSlots(kTopValue, kRegisters, kPitchNames);
    slotList += sharedSlots(
        {Shared::Rest, Shared::Comment, Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrNone);
}

}  // namespace Def::scale
