#include "model/def/def_scale_frame.h"

using namespace Qt::StringLiterals;

namespace Def::scale {

namespace {

// One block of rows: one drum line's strokes or calls (kind 0), the comment
// rows (kind 2, whose value is the comment's target line) or the lyric rows.
// Values count up from `firstValue` in row order; together with the drum line
// they are what a note stores.
struct Block {
    int kind;
    int drum;
    int firstValue;
    QStringList labels;
};

const Block kBlocks[] = {
    {0,
     1,
     1,
     {u"大鼓 甲音 △（チョン）"_s, u"大鼓 甲音 △（チョ／ツ）"_s, u"大鼓 甲音 ▲（チン／ス）"_s,
      u"大鼓 乙音 ○（ドン）"_s, u"大鼓 乙音 ●（ドン／ツ）"_s}},
    {0,
     5,
     1,
     {u"大鼓 掛声 イヤ"_s, u"大鼓 掛声 ヤア"_s, u"大鼓 掛声 ハア"_s, u"大鼓 掛声 ハ"_s,
      u"大鼓 掛声 ハン"_s, u"大鼓 掛声 ヤ"_s, u"大鼓 掛声 ア"_s, u"大鼓 掛声 ヤーア"_s,
      u"大鼓 掛声 ヨーイ"_s, u"大鼓 掛声 ハホンヤア"_s, u"大鼓 掛声 ハヲ"_s, u"大鼓 掛声 ヨイ"_s}},
    // The last two strokes share their label.
    {0,
     2,
     1,
     {u"小鼓 甲音 ●（チ）"_s, u"小鼓 甲音 ▲（タ）"_s, u"小鼓 甲音 △（タ）"_s,
      u"小鼓 乙音 ○（ポ）"_s, u"小鼓 乙音 Θ（プ）"_s, u"小鼓 乙音 Θ（プ）"_s}},
    {0,
     6,
     1,
     {u"小鼓 掛声 ヤア"_s, u"小鼓 掛声 ハア"_s, u"小鼓 掛声 ヤ"_s, u"小鼓 掛声 ハ"_s,
      u"小鼓 掛声 ハン"_s, u"小鼓 掛声 イヤ"_s, u"小鼓 掛声 ハヲ"_s, u"小鼓 掛声 ヨイ"_s,
      u"小鼓 掛声 ヨーイ"_s}},
    {0,
     3,
     1,
     {u"太鼓右 大撥 天 大"_s, u"太鼓右 大撥 ◎（天）"_s, u"太鼓右 中撥 天"_s, u"太鼓右 中撥 テ"_s,
      u"太鼓右 中撥 ケ"_s, u"太鼓右 中撥 ◎（天）"_s, u"太鼓右 小撥 天 小"_s, u"太鼓右 小撥 テ 小"_s,
      u"太鼓右 小撥 レ"_s, u"太鼓右 小撥 ○（天）"_s, u"太鼓右 付撥 ツ"_s, u"太鼓右 付撥 ク"_s,
      u"太鼓右 付撥 ・（ツ）"_s, u"太鼓右 肩撥 天 カタ"_s, u"太鼓右 肩撥 カ（天）"_s,
      u"太鼓 右撥 ス"_s}},
    {0,
     4,
     1,
     {u"太鼓左 大撥 天 大"_s, u"太鼓左 大撥 ◎（天）"_s, u"太鼓左 中撥 天"_s, u"太鼓左 中撥 テ"_s,
      u"太鼓左 中撥 ケ"_s, u"太鼓左 中撥 ◎（天）"_s, u"太鼓左 小撥 天 小"_s, u"太鼓左 小撥 テ 小"_s,
      u"太鼓左 小撥 レ"_s, u"太鼓左 小撥 ○（天）"_s, u"太鼓左 付撥 ツ"_s, u"太鼓左 付撥 ク"_s,
      u"太鼓左 付撥 ・（ツ）"_s, u"太鼓左 肩撥 天 カタ"_s, u"太鼓左 肩撥 カ（天）"_s,
      u"太鼓 左撥 ル"_s, u"太鼓 左撥 レン"_s}},
    {0,
     7,
     1,
     {u"太鼓右 掛声 イヤ"_s, u"太鼓右 掛声 ヤア"_s, u"太鼓右 掛声 ヤ"_s, u"太鼓右 掛声 ハア"_s,
      u"太鼓右 掛声 ハ"_s, u"太鼓右 掛声 ヨイ"_s, u"太鼓右 掛声 ハヲ"_s}},
    {0,
     8,
     1,
     {u"太鼓左 掛声 イヤ"_s, u"太鼓左 掛声 ヤア"_s, u"太鼓左 掛声 ヤ"_s, u"太鼓左 掛声 ハア"_s,
      u"太鼓左 掛声 ハ"_s, u"太鼓左 掛声 ヨイ"_s, u"太鼓左 掛声 ハヲ"_s}},
    // One comment row per line of the score: large drum, small drum, taiko
    // right, taiko left, flute, top of the score.
    {2,
     0,
     0,
     {u"大鼓 コメント"_s, u"小鼓 コメント"_s, u"太鼓右 コメント"_s, u"太鼓左 コメント"_s,
      u"笛譜 コメント"_s, u"譜面上部 コメント"_s}},
};

}  // namespace

void buildNarimono(MelokuScale& s) {
    QList<Slot> slotList;
    for (const Block& b : kBlocks) {
        Slot slot;
        int value = b.firstValue;
        for (const QString& label : b.labels) {
            Entry e{b.kind, value++, label};
            e.drum = b.drum;
            slot.append(e);
        }
        slotList.append(slot);
    }
    // The lyric rows belong to no drum line (drum 0); each is its own slot.
    slotList += sharedSlots({Shared::Lyric1, Shared::Lyric2, Shared::Lyric3});
    appendSlotsGeneral(s, slotList, kAttrDrum);
}

}  // namespace Def::scale
