#include "model/def/def_scale_frame.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// Three full registers of twelve semitones above the flute's lowest note.
constexpr int kTopValue = 35;
const QStringList kRegisters = {u"呂音"_s, u"甲音"_s, u"大甲音"_s};

}  // namespace

void buildShinobue(MelokuScale& s) {
    QList<Slot> slotList = registerSlots(kTopValue, kRegisters, numberedDegrees());
    slotList += sharedSlots({Shared::Rest, Shared::Comment, Shared::Breath, Shared::Tie,
                             Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrNone);
}

}  // namespace Def::scale
