#include "view_sheet_music/kit/row_laid_out.h"

#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/painter_music.h"

void MelokuRowLaidOutPages::declareShapes(kit::layout::PageLayout& layout, int page) const {
    const kit::PageSet& pages = painter_.getPages();
    if (page < 0 || page >= pages.count()) return;
    const kit::Recording& drawn = pages.picture(page);
    const qsizetype notes = painter_.furnitureEndOf(page);
    const int part = painter_.getChannel();
    kit::layout::declareDrawn(layout, drawn, 0, notes, true, part, apart_);
    kit::layout::declareDrawn(layout, drawn, notes, drawn.ops().size(), false, part, apart_);
}

void MelokuRowLaidOutPages::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    Q_UNUSED(line);
    constexpr qreal kLyricPaper = 2;
    if (request.kind == kit::layout::Kind::Lyric) request.paper = qMin(request.paper, kLyricPaper);
}
