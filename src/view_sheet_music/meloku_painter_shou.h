#pragma once
// The shou in its gagaku notation: a glyph per pipe, chord or hold cut from
// the shou atlas (another glyph row for notes off the half-note grid), bar
// marks numbered per time-signature section; columns right to left on paper.

#include "model/document/meloku_score.h"
#include "view_sheet_music/gagaku_page_pieces.h"
#include "view_sheet_music/kit/laid_out_pages.h"
#include "view_sheet_music/kit/painter_music.h"

class MelokuPainterShou : public MelokuPainterBase, public MelokuLaidOutPages {
  public:
    MelokuPainterShou(int channel, MelokuRepository* repository);

    // The atlas cell of a record: column and row, or false for none.
    static bool cellOf(const MelokuShou& record, bool onGrid, int& column, int& row);
    // The bar mark cell of the bar numbered `index` within its section.
    static int barMarkColumn(qint64 index) { return index % 4 == 2 ? 1 : 2; }
    // Where pieces of an event are spaced over: 16 for a long single note.
    static qint64 placementTicks(const MelokuScore& event) {
        return (event.count == 1 && event.length > 15) ? 16 : event.length;
    }

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    // The pages' texts are placed among the glyphs and bar marks.
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;

  private:
    // A cell's ink as a share of its square.
    QRectF cellInk(int column, int row) const;
    QList<gagaku::BarMarkInk> barMarks_;  // the pages' bar marks, as last drawn
    gagaku::PageGlyphs glyphs_;           // the pages' glyphs, as last set
};
