/*
 * Draws the strip row by row from the parallel lists of the scale data: first the tints, then the
 * ruled lines, then the pitch names and labels. Tints and lines need just the scale data, while
 * the texts also need a valid current part, because its instrument decides which lists feed the
 * pitch calculation. The tuning is looked up once per paint, at the tick leftEdgeTick() reports,
 * and a row that gets a name goes through Def::noteCalcEdit and then pitchName().
 */
#include "view/panels/meloku_scale_labels.h"

#include <QAbstractSlider>
#include <QApplication>

#include "model/def/def.h"
#include "model/def/def_canvas.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/text.h"

namespace {

const QColor kSlotTint(0xFFE3F2FDu);
const QColor kRestTint(0xFFC8E6C9u);
const QColor kSymbolTint(0xFFFFF9C4u);
const QColor kLyricTint(0xFFFFEBEEu);
const QColor kRule(0xFF424242u);

// The tuning in force for the pitch names: the last entry of the part at or
// before the tick decides index and base pitch; a free tuning's offsets stay
// until another free tuning replaces them.
struct TuningInForce {
    qint64 tuning = 0;
    qint64 key = 0;
    QList<qint64> custom;
};

}  // namespace

QString MelokuPainterScale::pitchName(qint64 v) {
    // Integer division rounds towards zero, so 60 is added first to keep values down to -60 from
    // going negative: -3 gives 57 / 12 - 4 = 0, hence A0, and 12 gives 72 / 12 - 4 = 2.
    const qint64 octave = (v + 60) / 12 - 4;
    return Def::scaleName(v) + QString::number(octave);
}

qint64 MelokuPainterScale::leftEdgeTick() const {
    // The cast gives null for an unset controller as well as for one that is no slider, and both
    // read as tick 0.
    const auto* bar = qobject_cast<const QAbstractSlider*>(repository.getData().scrollController);
    if (!bar) return 0;
    return bar->value() / Def::pxPerTick;
}

void MelokuPainterScale::paint(kit::Canvas& canvas, QSize) const {
    const MelokuData& data = repository.getData();
    const MelokuScale& scale = repository.getScaleData();
    const int n = scale.count;
    // A list shorter than the row count reads as 0 past its end, so a missing style counts as the
    // first row of a pitch slot.
    const auto at = [](const QList<int>& list, int i) { return i < list.size() ? list[i] : 0; };

    // 1. Row tints: pitch slots alternate tinted and plain; a rest, symbol
    // or lyric row starts the alternation again.
    bool stripe = false;
    for (int i = 0; i < n; ++i) {
        const qreal top = kRowHeight * i, bottom = top + kRowHeight;
        switch (at(scale.styleList, i)) {
            case 0:
                stripe = !stripe;
                if (stripe) canvas.drawRect(0, top, kWidth, bottom, kit::Paint::filled(kSlotTint));
                break;
            // A further row of the same slot keeps the stripe as it is: styles 0, 1, 0, 2, 0 come
            // out tinted, tinted, plain, rest tint, tinted.
            case 1:
                if (stripe) canvas.drawRect(0, top, kWidth, bottom, kit::Paint::filled(kSlotTint));
                break;
            case 2:
                canvas.drawRect(0, top, kWidth, bottom, kit::Paint::filled(kRestTint));
                stripe = false;
                break;
            case 3:
                canvas.drawRect(0, top, kWidth, bottom, kit::Paint::filled(kSymbolTint));
                stripe = false;
                break;
            case 4:
                canvas.drawRect(0, top, kWidth, bottom, kit::Paint::filled(kLyricTint));
                stripe = false;
                break;
            default:
                break;
        }
    }

    // 2. Rules: the pitch column stays open between the entries of one slot.
    const kit::Paint rule = kit::Paint::stroke(1, kRule);
    for (int i = 0; i < n; ++i) {
        const qreal y = kRowHeight * i;
        canvas.drawLine(at(scale.styleList, i) == 1 ? kPitchColumn : 0, y, kWidth, y, rule);
    }
    canvas.drawLine(kPitchColumn, 0, kPitchColumn, kRowHeight * n, rule);
    canvas.drawLine(kWidth, 0, kWidth, kRowHeight * n, rule);

    // 3. Texts, with the pitch names of step 4.
    if (data.ch < 0 || data.ch >= data.chList.size() || !data.chList[data.ch]) return;
    const MelokuChData& part = *data.chList[data.ch];
    const qint64 f = Def::notationKind(part.inst, part.subInst);
    const bool stringAttr = f == 2 || f == 6 || f == 9;
    const bool pressAttr = f == 3 || f == 4;
    const bool typeAttr = f == 10 || f == 11 || f == 12;

    TuningInForce force;
    const qint64 tick = leftEdgeTick();
    // The last match in list order wins, so the list has to be in position order for this to be
    // the latest tuning.
    for (const auto& t : data.tuningList) {
        if (!t || t->ch != data.ch || t->position > tick) continue;
        force.tuning = t->tuning;
        // For the other kinds the key stays 0, whatever the entry holds.
        if (f == 2 || f == 3 || f == 4 || f == 6 || f == 9) {
            force.key = t->key;
            if (Def::isFreeTuning(f, t->tuning)) force.custom = t->customList;
        }
    }

    QFont font = QApplication::font();
    font.setPixelSize(12);
    for (int i = 0; i < n; ++i) {
        const qreal top = kRowHeight * i - 2;
        const int kind = at(scale.kindList, i);
        const int value = at(scale.valueList, i);
        const int style = at(scale.styleList, i);
        const qint64 g = stringAttr  ? at(scale.stringNoList, i)
                         : pressAttr ? at(scale.pressList, i)
                         : typeAttr  ? at(scale.typeList, i)
                                     : 0;
        const qint64 h = f == 9                 ? at(scale.pressList, i)
                         : (f == 10 || f == 11) ? at(scale.variantList, i)
                                                : 0;
        // Rows of style 1 stay unnamed, so a slot shows its pitch name once, in its first row.
        bool named = (kind == 0 || kind == 1) && value != -1 && style == 0;
        if (f == 7 || f == 8) named = false;
        if ((f == 10 || f == 11) && g != 1) named = false;
        if (f == 12 && !(g == 1 && value >= 2)) named = false;
        if (named) {
            const qint64 v = Def::noteCalcEdit(value, g, h, part.inst, part.subInst, force.tuning,
                                               force.key, force.custom);
            kit::drawText(canvas, pitchName(v), font, QPointF(5, top), kWidth);
        }
        const QString label = i < scale.labelList.size() ? scale.labelList[i] : QString();
        kit::drawText(canvas, label, font, QPointF(45, top), kWidth);
    }
}
