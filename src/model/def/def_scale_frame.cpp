/*
 * Builds palette rows and writes them into the parallel lists of a MelokuScale. Slots made by
 * registerSlots and sharedSlots are joined into one list; appendSlots flattens it, asks a style
 * rule about each entry and hands the result to appendRow. Rows are only ever appended, so the
 * order of slots and of calls is the final row order, and nothing here clears rows already
 * present.
 */
#include "model/def/def_scale_frame.h"

namespace Def::scale {

void appendRow(MelokuScale& s, int style, const Entry& e, unsigned attrs) {
    s.styleList.append(style);
    s.kindList.append(e.kind);
    s.valueList.append(e.value);
    s.labelList.append(e.label);
    // An optional list grows only when its bit is set, so its indexes match the row numbers only
    // if every row of a palette is appended with the same attrs.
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
            // Tested before the slot position, so a rest keeps its own style even as the first row
            // of a slot.
            if (e.value == -1) return kStyleRest;
            return firstOfSlot ? kStyleSlotFirst : kStyleSlotMore;
        default:
            return kStyleSymbol;
    }
}

void appendSlots(MelokuScale& s, const QList<Slot>& slotList, unsigned attrs, StyleRule rule) {
    for (const Slot& slot : slotList) {
        bool first = true;
        for (const Entry& e : slot) {
            if (e.value == kNoEntry) continue;
            appendRow(s, rule(e, first), e, attrs);
            // Cleared only after a row is written: in a slot of kNoEntry followed by value 5, the
            // 5 still counts as first.
            first = false;
        }
    }
}

void appendSlotsGeneral(MelokuScale& s, const QList<Slot>& slotList, unsigned attrs) {
    appendSlots(s, slotList, attrs, generalStyle);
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
    // A default Entry holds kNoEntry, so appendSlots would skip it.
    return {};
}

QList<Slot> sharedSlots(std::initializer_list<Shared> which) {
    QList<Slot> slotList;
    slotList.reserve(static_cast<qsizetype>(which.size()));
    for (Shared w : which) slotList.append(Slot{sharedRow(w)});
    return slotList;
}

QList<Slot> registerSlots(int top, const QStringList& registers, const QStringList& degrees) {
    QList<Slot> slotList;
    // An empty list would make the division and modulo below divide by zero.
    if (degrees.isEmpty()) return slotList;
    const int perOctave = static_cast<int>(degrees.size());
    for (int value = top; value >= 0; --value) {
        // With twelve degrees, value 35 gives octave 2 and degree index 11, the last name of the
        // third register.
        const int octave = value / perOctave;
        // A pitch above the last register word gets no word rather than a
        // read past the table.
        const QString word = octave < registers.size() ? registers.at(octave) : QString();
        // The space is added even when the word is empty, so such a label starts with a space.
        slotList.append(Slot{{0, value, word + u' ' + degrees.at(value % perOctave)}});
    }
    return slotList;
}

const QStringList& numberedDegrees() {
    static const QStringList degrees = {
        QStringLiteral("1"),  QStringLiteral("1#"), QStringLiteral("2"),  QStringLiteral("2#"),
        QStringLiteral("3"),  QStringLiteral("4"),  QStringLiteral("4#"), QStringLiteral("5"),
        QStringLiteral("5#"), QStringLiteral("6"),  QStringLiteral("6#"), QStringLiteral("7")};
    return degrees;
}

void buildThreeRegisters(MelokuScale& s, int top, const QStringList& degrees) {
    static const QStringList registers = {QStringLiteral("低音"), QStringLiteral("中音"),
                                          QStringLiteral("高音")};
    QList<Slot> slotList = registerSlots(top, registers, degrees);
    slotList += sharedSlots(
        {Shared::Rest, Shared::Comment, Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrNone);
}

}  // namespace Def::scale
