// Shakuhachi palette: one row per fingering from the top of the third
// register down to the lowest note, per school of notation, then the shared
// rows. The alternative number of a row is stored in the note and picks the
// written label later, so the columns below must never be renumbered.

#include <array>
#include <cstddef>

#include "model/def/def_scale_frame.h"

namespace Def::scale {
namespace {

constexpr int kPitchSlots = 32;

// Labels of the three alternatives of each pitch slot, slot 0 (value 31) at
// the top; nullptr where the slot has no such alternative.
using SchoolTable = std::array<std::array<const char16_t*, 3>, kPitchSlots>;

// School 0, 琴古流.
constexpr SchoolTable kKinko = {{
    {u"大甲音 レ", nullptr, nullptr},
    {u"大甲音 レ メリ", nullptr, nullptr},
    {u"大甲音 ツ", nullptr, nullptr},
    {u"甲音 ハ四", nullptr, nullptr},
    {u"甲音 ハ三", u"甲音 ハ二四五", nullptr},
    {u"甲音 ヒ五", u"甲音 ハ五", u"甲音 ハ四五"},
    {u"甲音 ヒ五 メリ", nullptr, nullptr},
    {u"甲音 ヒ", nullptr, nullptr},
    {u"甲音 ヒ メリ", nullptr, nullptr},
    {u"甲音 ヒ 大メリ", u"甲音 ウ三", nullptr},
    {u"甲音 チ", nullptr, nullptr},
    {u"甲音 チ メリ", u"甲音 ウ一三", nullptr},
    {u"甲音 レ", nullptr, nullptr},
    {u"甲音 レ メリ", u"甲音 ウ二", nullptr},
    {u"甲音 ツ", nullptr, nullptr},
    {u"甲音 ツ メリ", nullptr, nullptr},
    {u"甲音 ツ 大メリ", nullptr, nullptr},
    {u"呂音 ヒ五", u"甲音 ロ", nullptr},
    {u"呂音 ヒ五 メリ", u"呂音 ハ二四五", u"甲音 ロ メリ"},
    {u"呂音 リ", nullptr, nullptr},
    {u"呂音 リ メリ", nullptr, nullptr},
    {u"呂音 リ 大メリ", u"呂音 チ カリ", nullptr},
    {u"呂音 チ", nullptr, nullptr},
    {u"呂音 チ メリ", u"呂音 ウ", nullptr},
    {u"呂音 レ", nullptr, nullptr},
    {u"呂音 レ メリ", nullptr, nullptr},
    {u"呂音 ツ", nullptr, nullptr},
    {u"呂音 ツ メリ", nullptr, nullptr},
    {u"呂音 ツ 大メリ", nullptr, nullptr},
    {u"呂音 ロ", nullptr, nullptr},
    {u"呂音 ロ メリ", nullptr, nullptr},
    {u"呂音 ロ 大メリ", nullptr, nullptr},
}};

// School 1, 都山流.
constexpr SchoolTable kTozan = {{
    {u"大甲音 レ", nullptr, nullptr},
    {u"大甲音 レ メリ", nullptr, nullptr},
    {u"大甲音 ツ", nullptr, nullptr},
    {u"甲音 四", nullptr, nullptr},
    {u"甲音 タ", nullptr, nullptr},
    {u"甲音 ヒ", u"甲音 ヒ カリ", nullptr},
    {u"甲音 ヒ メリ", u"甲音 リ", nullptr},
    {u"甲音 ハ", nullptr, nullptr},
    {u"甲音 ハ メリ", nullptr, nullptr},
    {u"甲音 ハ 大メリ", u"甲音 ヰ", nullptr},
    {u"甲音 チ", nullptr, nullptr},
    {u"甲音 チ メリ", u"甲音 ウ", nullptr},
    {u"甲音 レ", nullptr, nullptr},
    {u"甲音 レ メリ", nullptr, nullptr},
    {u"甲音 ツ", nullptr, nullptr},
    {u"甲音 ツ メリ", nullptr, nullptr},
    {u"甲音 ツ 大メリ", u"乙音 ラ", nullptr},
    {u"乙音 ヒ", u"甲音 ロ", nullptr},
    {u"乙音 ヒ メリ", u"乙音 リ", u"甲音 ロ メリ"},
    {u"乙音 ハ", nullptr, nullptr},
    {u"乙音 ハ メリ", nullptr, nullptr},
    {u"乙音 ハ 大メリ", u"乙音 チ カリ", nullptr},
    {u"乙音 チ", nullptr, nullptr},
    {u"乙音 チ メリ", u"乙音 ウ", nullptr},
    {u"乙音 レ", nullptr, nullptr},
    {u"乙音 レ メリ", nullptr, nullptr},
    {u"乙音 ツ", nullptr, nullptr},
    {u"乙音 ツ メリ", nullptr, nullptr},
    {u"乙音 ツ 大メリ", nullptr, nullptr},
    {u"乙音 ロ", nullptr, nullptr},
    {u"乙音 ロ メリ", nullptr, nullptr},
    {u"乙音 ロ 大メリ", nullptr, nullptr},
}};

}  // namespace

// The tuning (the instrument's length) only shifts the pitch of a value, so
// it changes no row. A school other than 1 (only a damaged document can hold
// one) is built as school 0.
void buildShakuhachi(MelokuScale& s, int style) {
    const SchoolTable& table = style == 1 ? kTozan : kKinko;

    QList<Slot> slotList;
    slotList.reserve(kPitchSlots + 7);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const int value = kPitchSlots - 1 - static_cast<int>(k);
        Slot slot;
        for (std::size_t alt = 0; alt < table[k].size(); ++alt) {
            if (!table[k][alt]) continue;
            Entry e{0, value, QString::fromUtf16(table[k][alt])};
            e.alt = static_cast<int>(alt);
            slot.append(e);
        }
        slotList.append(slot);
    }
    // The closing rows carry alternative 0, as sharedRow leaves it.
    slotList += sharedSlots({Shared::Rest, Shared::Comment, Shared::Breath, Shared::Tie,
                             Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrAlt);
}

}  // namespace Def::scale
