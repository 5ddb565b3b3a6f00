#pragma once
// The Western staff painter: a part on two clefless five-line staves in the
// notation strip, with bar lines, repeat signs, note and rest symbols cut
// from the taiko atlas, sharps, dots, tuplet brackets, lyrics and comments.
// Western-staff parts are never printed, so the painter builds no pages.

#include "model/document/meloku_data.h"
#include "view_sheet_music/kit/kit.h"

class MelokuPainterSeiyou : public MelokuPainterBase {
  public:
    static constexpr int lineHeight = 500;

    MelokuPainterSeiyou(int channel, MelokuRepository* repository);

    // The staff step of a pitch value and whether it is written with a sharp;
    // values outside 0..35 stand at step 0 without one.
    struct Step {
        qint64 step;
        bool sharp;
    };
    static Step stepOf(qint64 value);
    // The symbol index (0 whole .. 5 thirty-second) of a symbol length.
    static int symbolOf(qint64 symbolLength);
    // How many dots a note of this event length carries (0, 1 or 2).
    static int dotsOf(qint64 length);

  protected:
    // Never printed: the pages stay empty.
    void createPicture(QSize size) override { Q_UNUSED(size); }
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
};
