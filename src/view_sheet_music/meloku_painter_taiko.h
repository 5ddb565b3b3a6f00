#pragma once
// The taiko in its drum notation: one line with a centre rule, a note-value
// glyph per stroke (right hand set higher than left), dots, tuplet brackets,
// repeats and drum names; rows of at most 128 ticks on paper.

#include "model/document/meloku_score.h"
#include "view_sheet_music/kit/painter_music.h"

class MelokuPainterTaiko : public MelokuPainterBase {
  public:
    static constexpr int paperExtent = 500;
    MelokuPainterTaiko(int channel, MelokuRepository* repository);

    // The atlas column of a display length (whole .. thirty-second).
    static int glyphColumn(qint64 displayTicks);

    // One note event at x; rowTop is the row's top on paper, or the strip's
    // middle when onPaper is false.
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, qreal x, qreal base,
                  bool onPaper) const;

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    QString tuningName(qint64 tuning) const override;
};
