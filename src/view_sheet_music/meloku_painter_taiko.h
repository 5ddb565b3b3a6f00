#pragma once
// The taiko in its drum notation: one line with a centre rule, a note-value
// glyph per stroke (right hand set higher than left), dots, tuplet brackets,
// repeats and drum names; rows of at most 128 ticks on paper.

#include "model/meloku_score.h"
#include "view_sheet_music/meloku_painter_family.h"

class MelokuPainterTaiko : public MelokuPainterTaikoFamily {
  public:
    using MelokuPainterTaikoFamily::MelokuPainterTaikoFamily;

    void paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) override;

    // The atlas column of a display length (whole .. thirty-second).
    static int glyphColumn(qint64 displayTicks);

    // One note event at x; rowTop is the row's top on paper, or the strip's
    // middle when onPaper is false.
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, qreal x, qreal base,
                  bool onPaper) const;

  protected:
    void createScore(QSize size) override;
    void createPicture(QSize size) override;
};
