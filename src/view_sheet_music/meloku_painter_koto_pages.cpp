// The koto painter's clean-copy pages: the columns' furniture, the tuning
// labels; the notes are drawn by the one glyph program of the painter.

#include "model/def/def_instrument.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/meloku_painter_koto.h"

namespace {

// Tuning labels: the name (or "調弦" and the strings' pitches) 40 px high
// between the notes' glyphs and the lyric band (from the column's middle),
// the pitches 40 px apart.
constexpr qreal kTuningAcross =
    MelokuPainterKoto::pageLabelAcross - MelokuPainterKoto::columnWidth / 2.0;
constexpr int kTuningFont = 40;
constexpr qreal kPitchesFrom = 100;
constexpr qreal kPitchStep = 40;

}  // namespace

void MelokuPainterKoto::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    if (!repository) return;
    bars_ = grid.barList();
    columns::drawLineFurniture(line, repository->getData(), bars_, printedEnd(),
                               columns::BeatLines::Drawn);
}

void MelokuPainterKoto::drawPageTuning(kit::Canvas& canvas, const MelokuTuning& tuning,
                                       QPointF anchor, const kit::NotationStyle::Texts& texts) {
    Q_UNUSED(texts);
    // The tuning at the start stands in the title block.
    if (tuning.position == 0) return;
    const MelokuData& data = repository->getData();
    const qint64 kind = inst();
    const bool koto = Def::isKind(kind, Def::InstKind::Koto);
    const bool seventeen = Def::isKind(kind, Def::InstKind::Koto17);
    if (!koto && !seventeen) return;
    const bool pitch = data.setting.printTuningPitch;
    const bool free = Def::isFreeTuning(kind, tuning.tuning);
    QString name;
    if (!free) {
        if (!Def::isKnownTuning(kind, tuning.tuning)) return;
        name = koto ? Def::tuningNameKoto(tuning.tuning, tuning.key, pitch)
                    : Def::tuningNameKotoSeventeen(tuning.tuning, tuning.key, pitch);
        if (name.isEmpty()) return;
    }
    // The label stands whole in the column that holds its tick: one that
    // would run past the column's end moves up to end with it.
    const qreal length = free
                             ? qMax(kit::verticalTextLength(QStringLiteral("調弦"), kTuningFont),
                                    kPitchesFrom + kPitchStep * qreal(tuning.customList.size() + 1))
                             : kit::verticalTextLength(name, kTuningFont);
    const qreal y = columns::labelTop(*this, tuning.position, anchor.y(), length, printedEnd());
    const qreal x = anchor.x() + kTuningAcross + columnWidth / 2.0;
    const kit::WrittenText written(canvas);
    if (!free) {
        // A long name (its parentheses, its pitch) would reach the column's
        // right rule: it stands that much further in, paper kept.
        kit::Canvas name0(canvas.size());
        {
            const kit::WrittenText own(name0);
            kit::textDrawVerticalPage(name, name0, QPointF(x, y), kTuningFont);
        }
        const QRectF ink = kit::drawnExtent(name0.recording());
        const qreal right = anchor.x() + columnWidth / 2.0 - textPaperFromSides;
        const qreal in = ink.isEmpty() ? 0 : qMax<qreal>(0, ink.right() - right);
        kit::textDrawVerticalPage(name, canvas, QPointF(x - in, y), kTuningFont);
        return;
    }
    kit::textDrawVerticalPage(QStringLiteral("調弦"), canvas, QPointF(x, y), kTuningFont);
    const qreal px = anchor.x() + kTuningAcross + 8;
    textDraw(Def::scaleName(tuning.key - 3), canvas, QPointF(px, y + kPitchesFrom), kTuningFont);
    for (qsizetype k = 0; k < tuning.customList.size(); ++k)
        textDraw(Def::scaleName(tuning.key + tuning.customList.at(k) - 3), canvas,
                 QPointF(px, y + kPitchesFrom + kPitchStep * qreal(k + 1)), kTuningFont);
}
