#pragma once
// The painter kit: everything a notation painter shares. Include this one
// header and write only your instrument's rules.
//
// Map
// ---
// painter_music.h  MelokuPainterMusic   the contract the composer calls.
//                  MelokuPainterBase    derive from it with a kit::NotationStyle
//                    row: MelokuPainterBase(channel, repository, style). It runs
//                    both pipelines: the strip (recorded line by line, a line
//                    recorded again alone after an edit: updateStripLines) and
//                    the pages (one cast-off into lines and slots, one walk of
//                    the events). Also given: paintPicture (copies a line of
//                    page `page` 150 px lower, rows also 270 px right),
//                    realPos(tick) -> {x ticks into the line, y line position,
//                    line index, page}, ownSlot(), partCount(), newPage /
//                    ensurePage, placeSong, placeInLine, textAt.
//                    Text: textDraw / textDrawVertical / textDrawCursive (column
//                    family) and textDrawRow (row family); see text.h.
//                  Its work is kept in four files: painter_music.cpp (create,
//                    paint, layout of printed lines, texts, walkEvent),
//                    painter_strip.cpp (the strip's lines), painter_page.cpp
//                    (the page walk and texts set down) and
//                    painter_clearance.cpp (clearing repeat signs and column
//                    ends); painter_paper.h holds what those files share.
// canvas.h         kit::Canvas          the only way to draw: save/restore,
//                    translate/scale/rotate(radians clockwise), clipRect,
//                    drawLine (flat caps), drawRect/drawOval(l, t, r, b),
//                    drawArc(l, t, r, b, start, sweep, useCenter) in radians
//                    clockwise, drawPath (non-zero fill), fillReplace,
//                    drawImageRect(image, src, dst) (null image: nothing),
//                    drawRecording. kit::Paint::stroke(w) / Paint::filled().
//                  kit::Recording       the display list; ops() for tests,
//                    replay(QPainter&, cull), rasterize(size).
// page_set.h       kit::PageSet         white page recordings, image(i) on demand,
//                    copyTo(canvas, i, source, target): part of a page, no raster;
//                    PageSet::portrait 2894 x 4093, PageSet::landscape.
// text.h           kit::drawText (the primitive), measureText, the routines
//                    behind the base's text methods, and the page output's
//                    textDrawPage(point, size, alignment) / textDrawVerticalPage.
// font_registry.h  kit::FontRegistry::font("Murecho" | "Yuji_Syuku", px).
// time_grid.h      kit::TimeGrid(beatList, end): sections(), barStarts(),
//                    beatTicks(), beatStarts(), barList() (bar starts below end, then end).
//                  kit::drawBeatLines(canvas, grid, pxPerTick, height): the strip's grey beat grid.
// line_cutter.h    kit::LineCutter(pxPerTick, longestPx).cut(barList) -> lines
//                    {start, ticks}; an empty first line when the first bar is too long.
// slot_walker.h    kit::SlotWalker(form, extent, parts, firstOffset, mx, my): the
//                    slot walk every painter of a composition and the composer
//                    share. next() -> {index, page, onPage, part, position,
//                    offset, opensPage}; nextOf(ownSlot()) passes other parts'
//                    slots. printRows = walked() after the last own line.
// notation_style.h kit::LineGeometry (form, px a tick, extent, longest line,
//                    first offset, margins; walker(parts), pageSize()) and the
//                    page frames kit::frames::{titleColumns, windColumns,
//                    landscapeColumns, rows}; kit::NotationStyle, a notation's
//                    style row: text spots and fonts of strip and pages, label
//                    flags, ties, lyric part, geometry. Every notation's row
//                    is in the one table of ../notation_styles.cpp.
// shapes.h         kit::floorMod, tupletBracket, tie, rowRepeats, plainText.
// column_shapes.h  the column notations' shapes (koto, shakuhachi, shamisen),
//                    one form for the strip and the pages: kit::LineAxes
//                    (along time, across it), tupletBracketAlong, tieAlong,
//                    columnTie, repeatSign.
// ink_lane.h       kit::drawnInk (the pixels a drawing inks), clearMove /
//                    clearMoveDown: where a text drawn aside on a column page
//                    goes, moved the least, to clear every text and glyph
//                    already there; inkBottomIn, writtenTexts.
// tuplet_fit.h     kit::fitTupletPieces: a tuplet's pieces scaled alike and
//                    moved the least to stay whole between the line's rules.
// row_fit.h        a drawing of a printed row moved the least along the row
//                    clear of its repeat signs and counts, by its shape.
// row_carry.h      kit::RowCarry: the marks a note sets after itself along a
//                    row (held dashes), carried to the next row, never past
//                    the printed end; drawClear / drawInOwnRoom: a note's
//                    glyphs in its own stretch of the row.
// song_paginator.h kit::SongPaginator::columns(walker, lines) / rows(walker, lines)
//                    -> SongLayout; hand it to placeSong() when the song is printed.
// atlas_layout.h   kit::atlas::{biwa, narimono, hichiriki, ryuteki, taiko, shou,
//                    shamisenSuriage, shamisenSurisage}: file, size, cell grid.
// checked.h        kit::at(list, i) -> pointer or nullptr; kit::drawAtlasCell(canvas,
//                    image, sheet, column, row, target): nothing for a missing
//                    image or a cell outside the sheet.
//
// A painter on the shared pipeline, in short: add its kit::NotationStyle
// row to the table of ../notation_styles.cpp, pass
// notations::style(notations::Yours) to MelokuPainterBase(channel,
// repository, style), and
// override only the hooks your notation needs:
//   drawStripFurniture(canvas, grid)  the strip under the events (default beat lines)
//   drawLineFurniture(line, grid)     bar marks and repeats of the whole part as one line
//   drawNote(canvas, event, anchor, unit)  one note event (anchor: see painter_music.h)
//   drawMark, drawTie, drawTuning      the part's other events, when the defaults do not serve
//   tuningName(tuning), beginEvents()
// The base cuts the line into slots (layOutLines), reserves the song, and
// walks lyrics, comments, ties and the tuning, time-signature and tempo
// labels from the style row; the strip is recorded line by line (stripLines()).
//
// The composer (../meloku_painter_score.h) finds a painter by notation kind
// in the one table of ../painters.cpp: add a row there for a new notation.
//
// Geometry constants of the screen views are in model/def/def_canvas.h
// (Def::pxPerTick, Def::stripHeight); the notation kind of a part is
// Def::notationKind (model/def/def_pitch.h).

#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/notation_style.h"
#include "view_sheet_music/kit/page_set.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/slot_walker.h"
#include "view_sheet_music/kit/song_paginator.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/kit/time_grid.h"
