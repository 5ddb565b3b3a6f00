/*
 * Declares what a page drew to the layout step and sets how much paper each kind of text asks for,
 * both measured from the font sizes given to the constructor.
 */
#include "view_sheet_music/kit/row_laid_out.h"

#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/painter_music.h"

void MelokuRowLaidOutPages::declareShapes(kit::layout::PageLayout& layout, int page) const {
    const kit::PageSet& pages = painter_.getPages();
    if (page < 0 || page >= pages.count()) return;
    const kit::Recording& drawn = pages.picture(page);
    // The two calls below split the page's ops at this index and differ in their flag, so the
    // ranges must meet here for each op to be declared once.
    const qsizetype notes = painter_.furnitureEndOf(page);
    const int part = painter_.getChannel();
    const qreal apart = labelFont_ / 2.0;
    kit::layout::declareDrawn(layout, drawn, 0, notes, true, part, apart);
    kit::layout::declareDrawn(layout, drawn, notes, drawn.ops().size(), false, part, apart);
}

void MelokuRowLaidOutPages::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    Q_UNUSED(line);
    using kit::layout::Kind;
    constexpr qreal kLyricPaper = 2;
    const auto bit = [](Kind k) { return 1u << quint32(k); };
    const quint32 labels = bit(Kind::Tempo) | bit(Kind::Signature) | bit(Kind::Tuning);
    if (request.kind == Kind::Lyric) {
        // A lyric's paper is only ever lowered: a request already under 2 keeps its value.
        request.paper = qMin(request.paper, kLyricPaper);
    } else if (labels & bit(request.kind)) {
        // Dividing by 2.0 keeps the half of an odd size: 25 gives 12.5.
        request.textPaper = labelFont_ / 2.0;
        request.textPaperKinds = labels;
    } else if (request.kind == Kind::Comment) {
        request.textPaper = font_ / 2.0;
        request.textPaperKinds = bit(Kind::Comment);
    }
}
