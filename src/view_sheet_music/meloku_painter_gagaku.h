#pragma once
// The gagaku wind painters: hichiriki and ryuteki parts in their own
// notation. Every fingering, kana entry, rest and bar mark is a glyph cut from
// the instrument's atlas and placed along the time axis; the two instruments
// differ only in their atlas, their note records and how a fingering picks
// its cell, so one implementation serves both.

#include <QRectF>
#include <optional>

#include "model/document/meloku_data.h"
#include "view_sheet_music/gagaku_page_pieces.h"
#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/laid_out_pages.h"

struct MelokuScore;

// One note record as the gagaku drawing reads it.
struct MelokuGagakuPiece {
    qint64 type = 1;  // 1 fingering note, anything else a kana entry
    qint64 value = 0;
    qint64 variant = 0;
    qint64 technique = 0;
};

class MelokuPainterGagaku : public MelokuPainterBase, public MelokuLaidOutPages {
  public:
    static constexpr int columnWidth = 650;  // a printed column

    // Atlas rows.
    static constexpr int rowKanaOnGrid = 0;
    static constexpr int rowKanaOffGrid = 1;
    static constexpr int rowFingeringOnGrid = 2;
    static constexpr int rowFingeringOffGrid = 3;
    static constexpr int rowMarks = 4;  // column 0 the rest, 1 and 2 the bar marks

    // An event is on the grid when it starts on a multiple of 16 ticks.
    static bool onGrid(qint64 position);
    // The kana column of an entry; nullopt for a value outside the table
    // (value 50 with a variant that names no kana).
    static std::optional<int> kanaColumn(qint64 value, qint64 variant);
    // The bar-mark column of bar k of a time-signature section.
    static int barMarkColumn(qint64 k) { return k % 4 == 2 ? 1 : 2; }

    // The atlas cell (column, row) of a piece; nullopt draws nothing.
    struct Cell {
        int column;
        int row;
    };
    std::optional<Cell> cellOf(const MelokuGagakuPiece& piece, bool grid) const;

    // A piece's left edge on a page, from its column's left edge.
    static qreal pieceLeft(const MelokuGagakuPiece& piece, bool grid);

  protected:
    MelokuPainterGagaku(int channel, MelokuRepository* repository, const kit::atlas::Sheet& sheet,
                        MelokuImage MelokuData::*image);

    // Piece k of a note event of this instrument; nullopt past its records.
    virtual std::optional<MelokuGagakuPiece> pieceOf(const MelokuScore& event, qint64 k) const = 0;
    // The fingering column of a fingering note; nullopt draws nothing.
    virtual std::optional<int> fingeringColumn(const MelokuGagakuPiece& piece) const = 0;

    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    // The pages' texts are placed among the glyphs and bar marks.
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;

    std::shared_ptr<const QImage> atlasImage() const;
    void drawCell(kit::Canvas& canvas, Cell cell, const QRectF& target) const;
    // A cell's ink as a share of its square.
    QRectF cellInk(Cell cell) const;

    const kit::atlas::Sheet& sheet_;
    MelokuImage MelokuData::*image_;
    QList<gagaku::BarMarkInk> barMarks_;  // the pages' bar marks, as last drawn
    gagaku::PageGlyphs glyphs_;           // the pages' glyphs, as last set
};

class MelokuPainterHichiriki : public MelokuPainterGagaku {
  public:
    MelokuPainterHichiriki(int channel, MelokuRepository* repository);

  protected:
    std::optional<MelokuGagakuPiece> pieceOf(const MelokuScore& event, qint64 k) const override;
    std::optional<int> fingeringColumn(const MelokuGagakuPiece& piece) const override;
};

class MelokuPainterRyuteki : public MelokuPainterGagaku {
  public:
    MelokuPainterRyuteki(int channel, MelokuRepository* repository);

  protected:
    std::optional<MelokuGagakuPiece> pieceOf(const MelokuScore& event, qint64 k) const override;
    std::optional<int> fingeringColumn(const MelokuGagakuPiece& piece) const override;
};
