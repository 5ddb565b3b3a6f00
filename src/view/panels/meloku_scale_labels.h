#pragma once
// The palette labels beside the edit canvas: one 14-px row per palette entry,
// lined up with the canvas rows, tinted by pitch slot like the canvas, with
// the row's label and, for pitched instruments, the sounding pitch name for
// the tuning in force at the canvas's left edge.

#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include "view_sheet_music/kit/canvas.h"

class MelokuRepository;

class MelokuPainterScale {
  public:
    static constexpr int kRowHeight = 14;
    static constexpr int kPitchColumn = 40;
    static constexpr int kWidth = 230;

    explicit MelokuPainterScale(MelokuRepository& repository) : repository(repository) {}

    // Draws the chart; the size plays no part, the rows decide the extent.
    void paint(kit::Canvas& canvas, QSize size) const;

    // The pitch name of a sounding value: "C1" for 0, "C2" for 12, "A0" for -3.
    static QString pitchName(qint64 v);
    // The tick at the canvas's left edge: the registered scroll controller's
    // offset over the pixels per tick; 0 while none is registered.
    qint64 leftEdgeTick() const;

    MelokuRepository& repository;
};
