/*
 * Builds a palette of chromatic notes over three registers, followed by the rest, comment and
 * three lyric rows.
 */
#include "model/def_scale_frame.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// Three octaves from the low C to the high B.
constexpr int kTopValue = 35;
const QStringList kRegisters = {u"低音"_s, u"中音"_s, u"高音"_s};
// Twelve names in each of three registers make 36 notes, matching a top value of 35 when counted
// from 0.
const QStringList kPitchNames = {u"C"_s,  u"C#"_s, u"D"_s,  u"D#"_s, u"E"_s,  u"F"_s,
                                 u"F#"_s, u"G"_s,  u"G#"_s, u"A"_s,  u"A#"_s, u"B"_s};

}  // namespace

void buildSeiyou(MelokuScale& s) {
    QList<Slot> slotList = registerSlots(kTopValue, kRegisters, kPitchNames);
    slotList += sharedSlots(
        {Shared::Rest, Shared::Comment, Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrNone);
}

}  // namespace Def::scale
