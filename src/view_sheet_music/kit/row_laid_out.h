#pragma once
// A row painter whose pages' texts (lyrics, comments, tempos, time
// signatures, tuning names) are placed by the layout step among what its
// notes and its rows' furniture drew: each drawing call a shape from its own
// geometry (declareDrawn), the notes where their ticks put them.

#include "view_sheet_music/kit/laid_out_pages.h"

class MelokuPainterBase;

class MelokuRowLaidOutPages : public MelokuLaidOutPages {
  protected:
    // `painter` is the painter itself; a text keeps `apart` px beside a
    // repeat's count and a tuplet's bracket and count along the row, and
    // its paper beyond that.
    MelokuRowLaidOutPages(const MelokuPainterBase& painter, qreal apart)
        : painter_(painter), apart_(apart) {}
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    // The lyric lines stand their em apart: a lyric keeps only the paper
    // they leave between them, so that the lines stand side by side.
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;

  private:
    const MelokuPainterBase& painter_;
    qreal apart_;
};
