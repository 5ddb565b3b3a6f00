#pragma once
// A row painter whose pages' texts (lyrics, comments, tempos, time
// signatures, tuning names) are placed by the layout step among what its
// notes and its rows' furniture drew: each drawing call a shape from its own
// geometry (declareDrawn), the notes where their ticks put them.

#include "view_sheet_music/kit/laid_out_pages.h"
#include "view_sheet_music/kit/notation_style.h"

class MelokuPainterBase;

class MelokuRowLaidOutPages : public MelokuLaidOutPages {
  protected:
    // `painter` is the painter itself, `texts` its notation's page texts: a
    // text keeps half a label's em beside a repeat's count and a tuplet's
    // bracket and count along the row, and its paper beyond that.
    MelokuRowLaidOutPages(const MelokuPainterBase& painter, const kit::NotationStyle::Texts& texts)
        : painter_(painter), labelFont_(texts.labelFont), font_(texts.font) {}
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    // The lyric lines stand their em apart: a lyric keeps only the paper
    // they leave between them, so that the lines stand side by side. The
    // tempos, time signatures and tuning names keep half their em from one
    // another (closer, "♩＝108" and a tuning name a few ticks on read as one
    // text), and comments of neighbouring bars half theirs, or "だんだんおそく"
    // and "よわく" read as one.
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;

  private:
    const MelokuPainterBase& painter_;
    int labelFont_;
    int font_;
};
