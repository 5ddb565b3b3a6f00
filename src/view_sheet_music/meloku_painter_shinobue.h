#pragma once
// The shinobue in its number notation: finger numbers (or kanji for the low
// register) with sharps, register dots and length marks, or a column of
// seven hole circles; rows of at most 128 ticks on paper.

#include <utility>

#include "model/def/def_canvas.h"
#include "model/document/meloku_score.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/row_laid_out.h"
#include "view_sheet_music/kit/shapes.h"

class MelokuPainterShinobue : public MelokuPainterBase, public MelokuRowLaidOutPages {
  public:
    MelokuPainterShinobue(int channel, MelokuRepository* repository);

    // The default fingering of a note value: seven digits, hole 1 first;
    // 1 open, 2 closed, 3 half-closed. The same for every register.
    static int shinobueFingering(qint64 value);

    // Strip and paper geometry of one mode: px per tick, the scale of every
    // mark (1 on screen, 3 on paper) and the stroke width.
    struct Mode {
        qreal pxPerTick;
        qreal scale;
        qreal stroke;
    };
    static constexpr Mode stripMode{Def::pxPerTick, 1, 1};
    static constexpr Mode paperMode{18, 3, 2};

    // One note event with its start at X and its centre line at centre; the
    // marks after it (dashes) go where `after` sets them. A tuplet's pieces
    // and bracket give up `trim` px of its stretch at its start and its end
    // (to stand clear of a repeat's sign there); answers whether they then
    // stood whole and apart in what was left.
    bool drawNote(kit::Canvas& canvas, const MelokuScore& event, qreal X, qreal centre,
                  const Mode& mode, bool stacked, const kit::AfterMarkPlace& after = {},
                  std::pair<qreal, qreal> trim = {}) const;

  protected:
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    void drawMark(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    QString tuningName(qint64 tuning) const override;

  private:
    void drawLengthMarks(kit::Canvas& canvas, qreal x, qreal D, qint64 len, qint64 count,
                         qint64 pieceTicks, const Mode& mode,
                         const kit::AfterMarkPlace& after) const;
    void drawFingering(kit::Canvas& canvas, qreal x, qreal D, qint64 code, qint64 reg,
                       const Mode& mode) const;
};
