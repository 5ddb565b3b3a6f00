/*
 * Draws shou notes and bar marks as cells of one atlas image, along the strip or down the columns
 * of a page. cellOf turns a record into a column and row of the atlas, and barMarks gives the
 * ticks and numbers of the bars for both layouts. On paper, drawLineFurniture empties the lists of
 * drawn ink and records the bar marks, drawNote passes glyphs_ on with its pieces, and
 * declareShapes hands both lists to the page layout; the furniture therefore has to be drawn
 * before the notes.
 */
#include "view_sheet_music/meloku_painter_shou.h"

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/gagaku_page_pieces.h"
#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/glyph_ink.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/slot_walker.h"
#include "view_sheet_music/kit/song_paginator.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/kit/time_grid.h"
#include "view_sheet_music/notation_styles.h"

namespace {

constexpr qreal kPx = Def::pxPerTick;  // the strip runs on the edit canvas's time scale

constexpr qreal kGlyphLeft = 325;  // the glyph column from a column's left edge
constexpr qreal kPaperPxPerTick = 13;
constexpr int kPipes = 17;
constexpr int kChords = 11;
// The first column after the pipes' 0 to 16.
constexpr int kHoldColumn = 17;
// Below the four rows of pipes and chords, 0 to 3.
constexpr int kMarkRow = 4;
constexpr qint64 kGrid = 16;  // a half note

// Bar starts with their number within their time-signature section.
struct BarMark {
    qint64 tick;
    // Counted from zero at the section's start.
    qint64 index;
};
QList<BarMark> barMarks(const kit::TimeGrid& grid) {
    QList<BarMark> marks;
    for (const kit::TimeSection& sec : grid.sections()) {
        // A bar length of zero would divide by zero below and keep the loop from advancing.
        if (sec.barTicks <= 0) continue;
        const qint64 first = grid.firstStep(sec.start, sec.barTicks);
        // Counts from the section's start even if the first bar falls later: start 64, bars of 32
        // and a first bar at 96 give index 1.
        qint64 i = (first - sec.start) / sec.barTicks;
        for (qint64 b = first; b < sec.end && b < grid.end() && grid.holds(b);
             b += sec.barTicks, ++i)
            marks.append({b, i});
    }
    return marks;
}

}  // namespace

// Finds the atlas cell of a record; pipes use rows 0 and 1, chords rows 2 and 3, the second of
// each pair for notes off the half-note grid. A chord of value 3 off the grid is column 3, row 3.
// On false, column and row are left as they were.
bool MelokuPainterShou::cellOf(const MelokuShou& rec, bool onGrid, int& column, int& row) {
    // Tested before the type, so -1 gives the same cell for any type and on or off the grid.
    if (rec.value == -1) {
        column = 0;
        row = kMarkRow;
        return true;
    }
    const int gridRow = onGrid ? 0 : 1;
    if (rec.type == 1) {
        if (rec.value < 0 || rec.value >= kPipes) return false;
        column = int(rec.value);
        row = gridRow;
    } else if (rec.type == 2) {
        if (rec.value < 0 || rec.value >= kChords) return false;
        column = int(rec.value);
        row = 2 + gridRow;
    } else {
        // Any other type is a hold, whatever its value.
        column = kHoldColumn;
        row = gridRow;
    }
    return true;
}

MelokuPainterShou::MelokuPainterShou(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::Gagaku)) {}

void MelokuPainterShou::drawStripFurniture(kit::Canvas& c, const kit::TimeGrid& grid,
                                           FurnitureParts parts) {
    MelokuPainterBase::drawStripFurniture(c, grid, parts);
    // The bar marks go with the ticks: a caller that leaves those out gets just what the base
    // draws.
    if (!parts.ticks) return;
    const qreal g = size.height() / 2.0;
    for (const BarMark& b : barMarks(grid))
        kit::drawAtlasCell(c, repository->getData().imageShouLarge, kit::atlas::shou,
                           barMarkColumn(b.index), kMarkRow,
                           QRectF(kPx * b.tick + 32, g - 54, 30, 30));
}

QRectF MelokuPainterShou::cellInk(int column, int row) const {
    return kit::atlasCellInk(repository->getData().imageShouLarge, kit::atlas::shou, column, row);
}

void MelokuPainterShou::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    // Both lists describe one drawing of the line; without this, a redraw would add to the shapes
    // of the last one.
    barMarks_.clear();
    glyphs_.clear();
    for (const BarMark& b : barMarks(grid)) {
        // Down the line the mark starts 60 px after its bar: a bar at tick 32 puts the square's
        // top at 416 + 60 = 476.
        const QRectF square(481, kPaperPxPerTick * qreal(b.tick) + 60, 120, 120);
        kit::drawAtlasCell(line, repository->getData().imageShouLarge, kit::atlas::shou,
                           barMarkColumn(b.index), kMarkRow, square);
        // Records the ink within the square, not the square, so that the layout keeps clear of
        // what is really visible; a cell without ink is left out.
        if (const QRectF ink = kit::inkIn(cellInk(barMarkColumn(b.index), kMarkRow), square);
            !ink.isEmpty())
            barMarks_.append({b.tick, ink});
    }
}

void MelokuPainterShou::declareShapes(kit::layout::PageLayout& layout, int page) const {
    gagaku::declareShapes(layout, page, glyphs_, barMarks_, *this, printedEnd());
}

void MelokuPainterShou::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    gagaku::adjustTextRequest(request, *this, line, style_->page.labelFont);
}

void MelokuPainterShou::drawNote(kit::Canvas& c, const MelokuScore& ev, QPointF anchor,
                                 qreal unit) {
    const qint64 n = ev.count;
    if (n < 1) return;
    const qint64 P = placementTicks(ev);
    // Position 48 is on the grid, 40 is not.
    const bool onGrid = ev.position % kGrid == 0;
    const auto& image = repository->getData().imageShouLarge;
    QList<gagaku::PagePiece> pieces;
    for (qint64 k = 0; k < n; ++k) {
        const MelokuShou* rec = kit::at(ev.shouList, k);
        int col = 0;
        int row = 0;
        // A skipped record still uses up its k, so the other pieces keep their places.
        if (!rec || !cellOf(*rec, onGrid, col, row)) continue;
        // Pieces divide the placement ticks into n + 1 gaps: a single one stands in the middle,
        // three at the quarters. The share runs down the page on paper and to the right on the
        // strip.
        const qreal share = unit * qreal(k + 1) * qreal(P) / qreal(n + 1);
        // Off the grid a glyph is moved aside, 26 px right on paper or 9 px up on the strip; the
        // -1 mark stays in line.
        const bool shifted = !onGrid && rec->value != -1;
        if (printMode) {
            // The piece is drawn later, after the loop, so col and row are captured by value; the
            // image belongs to the repository and outlives the call.
            pieces.append({[&image, col, row](kit::Canvas& on, const QRectF& square) {
                               kit::drawAtlasCell(on, image, kit::atlas::shou, col, row, square);
                           },
                           anchor.x() + kGlyphLeft + (shifted ? 26 : 0), anchor.y() + share,
                           cellInk(col, row)});
        } else {
            const qreal top = shifted ? anchor.y() - 9 : anchor.y();
            kit::drawAtlasCell(c, image, kit::atlas::shou, col, row,
                               QRectF(anchor.x() + share - 14, top, 30, 30));
        }
    }
    // The pieces are handed over together once all are known, with glyphs_ for declareShapes to
    // use afterwards.
    if (printMode) gagaku::setNotePieces(*this, *this, c, pieces, ev, anchor, unit, glyphs_);
}
