/*
 * Turns slots of entries into the parallel lists of a palette. appendSlotsGeneral walks the slots
 * in order, takes each entry's style from generalStyle and passes both to appendRow, which adds
 * one row. sharedRow supplies ready-made entries for rests, symbols and lyrics.
 */
#include "model/def_scale_frame.h"

namespace Def::scale {

void appendRow(MelokuScale& s, int style, const Entry& e, unsigned attrs) {
    s.styleList.append(style);
    s.kindList.append(e.kind);
    s.valueList.append(e.value);
    s.labelList.append(e.label);
    // An optional list grows only when its bit is set, so rows of one palette need the same attrs;
    // otherwise these lists fall out of step with labelList.
    if (attrs & kAttrAlt) s.altList.append(e.alt);
    if (attrs & kAttrStringNo) s.stringNoList.append(e.stringNo);
    if (attrs & kAttrPress) s.pressList.append(e.press);
    if (attrs & kAttrRim) s.rimList.append(e.rim);
    if (attrs & kAttrDrum) s.drumList.append(e.drum);
    if (attrs & kAttrType) s.typeList.append(e.type);
    if (attrs & kAttrVariant) s.variantList.append(e.variant);
}

int generalStyle(const Entry& e, bool firstOfSlot) {
    switch (e.kind) {
        case 5:
            return kStyleLyric;
        case 0:
            // The rest shares kind 0 with the notes, so its value -1 is tested before the slot
            // position.
            if (e.value == -1) return kStyleRest;
            return firstOfSlot ? kStyleSlotFirst : kStyleSlotMore;
        default:
            return kStyleSymbol;
    }
}

void appendSlotsGeneral(MelokuScale& s, const QList<Slot>& slotList, unsigned attrs) {
    for (const Slot& slot : slotList) {
        bool first = true;
        for (const Entry& e : slot) {
            // A skipped gap leaves first set: in a slot of gap, A, B, entry A still gets the
            // first-of-slot style.
            if (e.value == kNoEntry) continue;
            appendRow(s, generalStyle(e, first), e, attrs);
            first = false;
        }
    }
}

Entry sharedRow(Shared which) {
    switch (which) {
        case Shared::Rest:
            return {0, -1, QStringLiteral("休符")};
        case Shared::Comment:
            return {2, 0, QStringLiteral("記号 コメント")};
        case Shared::Breath:
            return {3, 0, QStringLiteral("記号 息継ぎ記号")};
        case Shared::Tie:
            return {4, 0, QStringLiteral("記号 タイ記号")};
        case Shared::Lyric1:
            return {5, 0, QStringLiteral("歌詞1")};
        case Shared::Lyric2:
            return {5, 1, QStringLiteral("歌詞2")};
        case Shared::Lyric3:
            return {5, 2, QStringLiteral("歌詞3")};
    }
    return {};
}

}  // namespace Def::scale
