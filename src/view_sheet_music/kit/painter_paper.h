#pragma once
// What the painter base's own files share of the printed page: the paper
// kept around a text set down, the hairline a column's end draws, how wide
// a text runs along a row and how a page cuts the part into lines. Only the
// painter base's .cpp files (painter_music, painter_clearance, painter_page)
// include it.

#include <QString>
#include <QtGlobal>

#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/notation_style.h"

namespace kit::paper {

// Paper kept between a comment or label set down a column and any ink
// around it, whether it had to move or stood clear where it was drawn.
constexpr qreal kPaperAroundSetText = 6;

// What reaches no further into a column than this from its end is the bar
// line the end cuts.
constexpr qreal kColumnEndHairline = 2;

// How long a printed line may run: the first system's lines are shorter by
// what it stands lower.
qreal lineRoom(const LineGeometry& g, int firstSystemDrop, bool firstSystem);

// How wide a text is written along a row.
qreal rowTextWidth(const QString& text, int fontSize);

// The printed lines of a page.
LineCutter pageLineCutter(const LineGeometry& g, int firstSystemDrop);

}  // namespace kit::paper
