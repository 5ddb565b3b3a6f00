#pragma once
// The taishou-goto painter: numbered notation, one digit per note, time
// running left to right.

#include <QSize>
#include <utility>

#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/row_laid_out.h"

struct MelokuScore;

class MelokuPainterTaishou : public MelokuPainterBase, public MelokuRowLaidOutPages {
  public:
    MelokuPainterTaishou(int channel, MelokuRepository* repository);

    // The glyph of a key: its digit, "#" or nothing, and the octave dot
    // (-1 below, 0 none, 1 above). digit is empty for a key that names none.
    struct Glyph {
        QString digit;
        QString sharp;
        int octave = 0;
    };
    static Glyph glyphOf(qint64 value);
    // The finger numeral of a fingering (empty for 0 or one below).
    static QString fingerOf(qint64 fingering);

    // The length marks of an event of length L ticks in n pieces.
    static kit::CipherLengthMarks lengthMarks(qint64 length, qint64 count);

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& row, const kit::TimeGrid& grid) override;
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    QString tuningName(qint64 tuning) const override;

  private:
    // One note or rest event starting at x0 with its centre line at y0, at
    // scale s of the strip's geometry (pages draw three times as large).
    // The marks after it (dashes) go where `after` sets them. A tuplet's
    // pieces and bracket give up `trim` px of its stretch at its start and
    // its end (to stand clear of a repeat's sign there); answers whether
    // they then stood whole and apart in what was left.
    bool drawEvent(kit::Canvas& canvas, const MelokuScore& event, qreal x0, qreal y0, qreal s,
                   qreal strokeWidth, const kit::AfterMarkPlace& after = {},
                   std::pair<qreal, qreal> trim = {}) const;
};
