#pragma once
// The glyph atlases the painters cut their glyphs from: file, size, cell
// grid and which cells hold a glyph. The images are drawn by
// tools/atlas_generator and committed under assets/images/; painters read
// them from the MelokuData image fields.

#include <QList>
#include <QString>

namespace kit::atlas {

struct CellRange {
    int row;
    int firstColumn;
    int lastColumn;
};

struct Sheet {
    QString file;  // under assets/images/
    int width;
    int height;
    int cellWidth;
    int cellHeight;
    QList<CellRange> used;  // cells that hold ink; every other cell stays blank

    int columns() const { return width / cellWidth; }
    int rows() const { return height / cellHeight; }
    bool isUsed(int column, int row) const {
        for (const CellRange& r : used)
            if (r.row == row && column >= r.firstColumn && column <= r.lastColumn) return true;
        return false;
    }
};

// Single glyphs, drawn whole and stretched into their box.
inline const Sheet shamisenSuriage{
    "scoreShamisenKateiSuriage.png", 120, 120, 120, 120, {{0, 0, 0}}};
inline const Sheet shamisenSurisage{
    "scoreShamisenKateiSurisage.png", 120, 120, 120, 120, {{0, 0, 0}}};
// Cell 0 "ハタキ", cell 1 "カラ撥", cell 2 the rest.
inline const Sheet biwa{"scoreBiwaLarge.png", 180, 60, 60, 60, {{0, 0, 2}}};
// Column value - 1, row drum - 1.
inline const Sheet narimono{
    "scoreNarimonoLarge.png", 1020, 240, 60, 60, {{0, 0, 4}, {1, 0, 5}, {2, 0, 15}, {3, 0, 16}}};
// Rows 0 / 1: kana and the hold mark on / off the grid; rows 2 / 3: fingerings
// (hichiriki: and the tataki mark) on / off the grid; row 4: rest and two bar marks.
inline const Sheet hichiriki{"scoreHichirikiLarge.png",
                             2820,
                             300,
                             60,
                             60,
                             {{0, 0, 46}, {1, 0, 46}, {2, 0, 9}, {3, 0, 9}, {4, 0, 2}}};
inline const Sheet ryuteki{"scoreRyutekiLarge.png",
                           2820,
                           300,
                           60,
                           60,
                           {{0, 0, 46}, {1, 0, 46}, {2, 0, 8}, {3, 0, 8}, {4, 0, 2}}};
// Columns whole .. thirty-second; rows: head strokes, rim strokes, rests.
inline const Sheet taiko{
    "scoreTaikoLarge.png", 240, 180, 40, 60, {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}}};
// Rows 0 / 1: pipes 0..16 and the hold (17) on / off the grid; rows 2 / 3:
// chords 0..10 on / off the grid; row 4: rest and two bar marks.
inline const Sheet shou{"scoreShouLarge.png",
                        1080,
                        300,
                        60,
                        60,
                        {{0, 0, 17}, {1, 0, 17}, {2, 0, 10}, {3, 0, 10}, {4, 0, 2}}};

inline QList<Sheet> all() {
    return {shamisenSuriage, shamisenSurisage, biwa, narimono, hichiriki, ryuteki, taiko, shou};
}

// In a taiko note cell the note head's centre lies this far below the cell's top.
inline constexpr int taikoHeadY = 50;

}  // namespace kit::atlas
