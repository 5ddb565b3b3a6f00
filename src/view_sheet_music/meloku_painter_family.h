#pragma once
// The four constructors of the wind, percussion and staff painters (also used
// by the shamisen, taishou-goto and biwa painters). They differ only in the
// extent of one printed line across the time axis and in how the composer
// copies a line: columns keep their x and move down, rows also move right.

#include "view_sheet_music/kit/painter_music.h"

// Hichiriki, ryuteki and shou: columns 650 px wide.
class MelokuPainterHichirikiFamily : public MelokuPainterBase {
  public:
    static constexpr int paperExtent = 650;
    MelokuPainterHichirikiFamily(int channel, MelokuRepository* repository)
        : MelokuPainterBase(channel, repository, paperExtent, LineForm::Columns) {
        kit::LineGeometry g = kit::frames::windColumns;
        g.extent = paperExtent;
        setLineGeometry(g);
    }
};

// Narimono: columns 760 px wide.
class MelokuPainterNarimonoFamily : public MelokuPainterBase {
  public:
    static constexpr int paperExtent = 760;
    MelokuPainterNarimonoFamily(int channel, MelokuRepository* repository)
        : MelokuPainterBase(channel, repository, paperExtent, LineForm::Columns) {}
};
