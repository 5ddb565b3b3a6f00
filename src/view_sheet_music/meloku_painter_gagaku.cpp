/*
 * Draws a gagaku wind part by turning each note record into a piece, each piece into an atlas
 * cell, and copying that cell into a square on the time axis. The shared base class does the
 * placing, while the two instrument classes supply the record and the column of a fingering. The
 * strip draws its glyphs at once; in print mode drawNote gathers an event's glyphs and hands them
 * over together. drawLineFurniture must run before a print's notes, because it empties the glyph
 * and bar mark records that declareShapes later gives to the page layout.
 */
#include "view_sheet_music/meloku_painter_gagaku.h"

#include <array>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/gagaku_page_pieces.h"
#include "view_sheet_music/kit/glyph_ink.h"
#include "view_sheet_music/notation_styles.h"

namespace {

// The kana of the palette's entries: value -> atlas column (the kana order
// "ア" "イ" "ウ" ... "ン"; 46 is the hold mark "引").
struct KanaCell {
    qint64 value;
    int column;
};
// Value 50 has no row here because kanaColumn answers it from the variant. The columns skip kana
// the palette lacks, so value 3 takes column 15, not 2.
constexpr std::array<KanaCell, 16> kKanaCells{{{1, 0},
                                               {2, 1},
                                               {3, 15},
                                               {4, 16},
                                               {5, 18},
                                               {6, 19},
                                               {7, 21},
                                               {8, 25},
                                               {9, 29},
                                               {10, 38},
                                               {11, 39},
                                               {12, 40},
                                               {13, 41},
                                               {14, 42},
                                               {15, 44},
                                               {51, 46}}};
constexpr qint64 kOtherKana = 50;  // the variant names the kana
// Variants run from 0 to 45, which keeps a variant from reaching the hold mark in column 46.
constexpr qint64 kKanaCount = 46;
constexpr qint64 kRestValue = -1;
constexpr qint64 kTataki = 1;
// The column just after the fingering names, which fill 0 to 8.
constexpr int kTatakiColumn = 9;
constexpr qint64 kFingeringCount = 9;  // fingering names per register

// Strip geometry: a glyph's square side, and each glyph's top from the strip's middle.
constexpr int kStripGlyph = 30;
// Off-grid glyphs stand 9 px higher than on-grid ones, for kana and fingerings alike. barMarkLeft
// is the one horizontal offset, counted from the bar's tick.
struct StripTop {
    int rest = -18;
    int kanaOnGrid = -18;
    int kanaOffGrid = -27;
    int fingeringOnGrid = 36;
    int fingeringOffGrid = 27;
    int barMark = -54;
    int barMarkLeft = 32;
};
constexpr StripTop kStrip{};

// Pages: columns of whole bars, 13 px a tick, at most 256 ticks long.
constexpr int kPageGlyph = int(gagaku::kPageGlyph);
// Left edges from a column's left edge.
struct PageLeft {
    // Off the grid a glyph moves 26 px to the right: 221 becomes 247 and 377 becomes 403.
    int fingeringOnGrid = 221;
    int fingeringOffGrid = 247;
    int kanaOnGrid = 377;  // rests too
    int kanaOffGrid = 403;
    int barMark = 481;
};
constexpr PageLeft kPage{};

}  // namespace

bool MelokuPainterGagaku::onGrid(qint64 position) {
    return position % 16 == 0;
}

std::optional<int> MelokuPainterGagaku::kanaColumn(qint64 value, qint64 variant) {
    // This has to come before the table search, which would miss 50 and fall through to column 0.
    if (value == kOtherKana) {
        if (variant < 0 || variant >= kKanaCount) return std::nullopt;
        return int(variant);
    }
    for (const KanaCell& k : kKanaCells)
        if (k.value == value) return k.column;
    return 0;  // a value the palette never gives reads as the first kana
}

std::optional<MelokuPainterGagaku::Cell> MelokuPainterGagaku::cellOf(const MelokuGagakuPiece& piece,
                                                                     bool grid) const {
    // Rests are settled before the type is looked at: as a kana entry, -1 would miss the table and
    // draw the first kana.
    if (piece.value == kRestValue) return Cell{0, rowMarks};
    if (piece.type == 1) {
        const std::optional<int> column = fingeringColumn(piece);
        if (!column) return std::nullopt;
        return Cell{*column, grid ? rowFingeringOnGrid : rowFingeringOffGrid};
    }
    const std::optional<int> column = kanaColumn(piece.value, piece.variant);
    if (!column) return std::nullopt;
    return Cell{*column, grid ? rowKanaOnGrid : rowKanaOffGrid};
}

// The sheet is kept by reference, so it must outlive the painter. The image is a pointer to a
// member, looked up in the repository's data at each use.
MelokuPainterGagaku::MelokuPainterGagaku(int channel, MelokuRepository* repository,
                                         const kit::atlas::Sheet& sheet,
                                         MelokuImage MelokuData::*image)
    : MelokuPainterBase(channel, repository, notations::style(notations::Gagaku)),
      sheet_(sheet),
      image_(image) {}

std::shared_ptr<const QImage> MelokuPainterGagaku::atlasImage() const {
    if (!repository) return nullptr;
    return repository->getData().*image_;
}

void MelokuPainterGagaku::drawCell(kit::Canvas& canvas, Cell cell, const QRectF& target) const {
    kit::drawAtlasCell(canvas, atlasImage(), sheet_, cell.column, cell.row, target);
}

void MelokuPainterGagaku::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                             FurnitureParts parts) {
    MelokuPainterBase::drawStripFurniture(canvas, grid, parts);
    // Bar marks belong to the ticks part, so a call for the other parts alone leaves them out.
    if (!parts.ticks) return;
    const qreal m = size.height() / 2.0;
    const qreal px = Def::pxPerTick;
    for (const kit::TimeSection& s : grid.sections()) {
        // A bar length of zero would divide by zero below, and the loop would never advance.
        if (s.barTicks <= 0) continue;
        // A bar's mark counts the bars from its section's start.
        const qint64 first = grid.firstStep(s.start, s.barTicks);
        // A grid that opens inside a section keeps the section's count: with a start of 0, bars of
        // 64 ticks and a first bar at 128, k is 2 and the mark takes column 1.
        qint64 k = (first - s.start) / s.barTicks;
        for (qint64 b = first; b < s.end && b < grid.end() && grid.holds(b); b += s.barTicks, ++k)
            drawCell(
                canvas, Cell{barMarkColumn(k), rowMarks},
                QRectF(px * b + kStrip.barMarkLeft, m + kStrip.barMark, kStripGlyph, kStripGlyph));
    }
}

QRectF MelokuPainterGagaku::cellInk(Cell cell) const {
    return kit::atlasCellInk(atlasImage(), sheet_, cell.column, cell.row);
}

void MelokuPainterGagaku::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    const qreal px = lineGeometry().pxPerTick;
    // Both records are refilled by the drawing that follows; without this, a redraw would add to
    // the glyphs and marks of the last one.
    barMarks_.clear();
    glyphs_.clear();
    for (const kit::TimeSection& s : grid.sections()) {
        if (s.barTicks <= 0) continue;
        qint64 k = 0;
        // Unlike the strip, this walks from the section's own start, so k begins at 0. A bar
        // falling on the section's end is left out here.
        for (qint64 b = s.start; b < s.end && b < grid.end(); b += s.barTicks, ++k) {
            const Cell cell{barMarkColumn(k), rowMarks};
            const QRectF square(kPage.barMark, px * b + 60, kPageGlyph, kPageGlyph);
            drawCell(line, cell, square);
            // Only marks with visible ink are recorded, as the ink's rectangle rather than the
            // whole square, so texts can use the blank margin.
            if (const QRectF ink = kit::inkIn(cellInk(cell), square); !ink.isEmpty())
                barMarks_.append({b, ink});
        }
    }
}

void MelokuPainterGagaku::declareShapes(kit::layout::PageLayout& layout, int page) const {
    gagaku::declareShapes(layout, page, glyphs_, barMarks_, *this, printedEnd());
}

void MelokuPainterGagaku::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    gagaku::adjustTextRequest(request, *this, line, style_->page.labelFont);
}

// The tests follow the order used in cellOf, so a piece's left edge agrees with its atlas row. A
// rest ignores the grid.
qreal MelokuPainterGagaku::pieceLeft(const MelokuGagakuPiece& piece, bool grid) {
    if (piece.value == kRestValue) return kPage.kanaOnGrid;
    if (piece.type == 1) return grid ? kPage.fingeringOnGrid : kPage.fingeringOffGrid;
    return grid ? kPage.kanaOnGrid : kPage.kanaOffGrid;
}

void MelokuPainterGagaku::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                   qreal unit) {
    const qint64 n = event.count;
    if (n <= 0) return;
    // A lone note longer than 15 ticks is placed as if it lasted 16, so its glyph stands 8 ticks
    // after the start however long it sounds. Otherwise the pieces divide the full length: three
    // in 48 ticks stand at 12, 24 and 36.
    const qreal span = (n == 1 && event.length > 15) ? 16 : event.length;
    const bool grid16 = onGrid(event.position);
    QList<gagaku::PagePiece> pieces;
    for (qint64 k = 0; k < n; ++k) {
        const std::optional<MelokuGagakuPiece> piece = pieceOf(event, k);
        // The count may exceed the records, so the first missing one ends the loop.
        if (!piece) break;
        const std::optional<Cell> cell = cellOf(*piece, grid16);
        // A piece without a cell is skipped but keeps its share of the time, so the others do not
        // move.
        if (!cell) continue;
        const qreal share = unit * span * qreal(k + 1) / qreal(n + 1);
        if (printMode) {
            // The cell is captured by value because the drawing runs after this loop's variables
            // are gone. Time runs down the page, so the share goes to y and the piece's edge to x.
            pieces.append({[this, c = *cell](kit::Canvas& on, const QRectF& square) {
                               drawCell(on, c, square);
                           },
                           anchor.x() + pieceLeft(*piece, grid16), anchor.y() + share,
                           cellInk(*cell)});
            continue;
        }
        int top = 0;
        if (piece->value == kRestValue)
            top = kStrip.rest;
        else if (piece->type == 1)
            top = grid16 ? kStrip.fingeringOnGrid : kStrip.fingeringOffGrid;
        else
            top = grid16 ? kStrip.kanaOnGrid : kStrip.kanaOffGrid;
        // Time runs across the strip; stepping back 14 px roughly centres the 30 px glyph on its
        // moment.
        drawCell(canvas, *cell,
                 QRectF(anchor.x() + share - 14, anchor.y() + top, kStripGlyph, kStripGlyph));
    }
    if (printMode)
        gagaku::setNotePieces(*this, *this, canvas, pieces, event, anchor, unit, glyphs_);
}

// --- Hichiriki ---

MelokuPainterHichiriki::MelokuPainterHichiriki(int channel, MelokuRepository* repository)
    : MelokuPainterGagaku(channel, repository, kit::atlas::hichiriki,
                          &MelokuData::imageHichirikiLarge) {}

std::optional<MelokuGagakuPiece> MelokuPainterHichiriki::pieceOf(const MelokuScore& event,
                                                                 qint64 k) const {
    const MelokuHichiriki* r = kit::at(event.hichirikiList, k);
    if (!r) return std::nullopt;
    return MelokuGagakuPiece{r->type, r->value, r->variant, r->technique};
}

std::optional<int> MelokuPainterHichiriki::fingeringColumn(const MelokuGagakuPiece& piece) const {
    // Tested before the range check, so this technique takes its own column whatever fingering the
    // value names.
    if (piece.technique == kTataki) return kTatakiColumn;
    if (piece.value < 0 || piece.value >= kFingeringCount) return std::nullopt;
    return int(piece.value);
}

// --- Ryuteki ---

MelokuPainterRyuteki::MelokuPainterRyuteki(int channel, MelokuRepository* repository)
    : MelokuPainterGagaku(channel, repository, kit::atlas::ryuteki,
                          &MelokuData::imageRyutekiLarge) {}

std::optional<MelokuGagakuPiece> MelokuPainterRyuteki::pieceOf(const MelokuScore& event,
                                                               qint64 k) const {
    const MelokuRyuteki* r = kit::at(event.ryutekiList, k);
    if (!r) return std::nullopt;
    return MelokuGagakuPiece{r->type, r->value, r->variant, r->technique};
}

// Both registers share the fingering's cell; the technique is not written.
std::optional<int> MelokuPainterRyuteki::fingeringColumn(const MelokuGagakuPiece& piece) const {
    // The remainder of a negative number is negative or zero in C++, so without this check -2
    // would give column -2.
    if (piece.value < 0) return std::nullopt;
    // Values 2 and 11 both give column 2. There is no upper limit, as higher values keep wrapping.
    return int(piece.value % kFingeringCount);
}
