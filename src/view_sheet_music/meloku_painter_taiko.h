#pragma once
// The taiko in its drum notation: one line with a centre rule, a note-value
// glyph per stroke (right hand set higher than left), dots, tuplet brackets,
// repeats and drum names; rows of at most 128 ticks on paper.

#include <QList>
#include <QRectF>

#include "model/document/meloku_score.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/row_fit.h"
#include "view_sheet_music/kit/row_laid_out.h"

class MelokuPainterTaiko : public MelokuPainterBase, public MelokuRowLaidOutPages {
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
    // Piece k of a note event with its glyph box's left at `xk` (no
    // bracket); returns its top, NaN where it draws nothing.
    qreal drawPiece(kit::Canvas& canvas, const MelokuScore& event, qint64 k, qreal xk, qreal base,
                    bool onPaper) const;
    // Where piece k of a note event at x stands at full size.
    static qreal pieceX(const MelokuScore& event, qint64 k, qreal x, bool onPaper);
    // The pieces of a note event (no bracket); returns the last piece's top.
    qreal drawPieces(kit::Canvas& canvas, const MelokuScore& event, qreal x, qreal base,
                     bool onPaper) const;
    // A tuplet's bracket over spanPx from x, hung from y, and its number;
    // returns the number's top-left corner.
    QPointF drawBracket(kit::Canvas& canvas, qreal x, qreal spanPx, qint64 n, qreal y,
                        bool onPaper) const;
    // The repeat signs (or, with counts, the repeat counts) of the page row
    // that holds `tick`, drawn at `anchor`.
    QList<kit::RowBlock> repeatBlocks(qint64 tick, QPointF anchor, bool counts) const;
    // A note on a page at `anchor`: its strokes (with `strokes`) and its
    // tuplet's bracket as the strokes are set along the row.
    void drawPageNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                      bool strokes) const;
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    QString tuningName(qint64 tuning) const override;
};
