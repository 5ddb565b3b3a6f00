#pragma once
// Every notation's style row, in one table (notation_styles.cpp): where its
// lyrics, comments and labels stand on the strip and on the pages, which
// changes get a label, its ties and line furniture, and the geometry of its
// printed lines. A painter takes its row from here.

#include "view_sheet_music/kit/notation_style.h"

namespace notations {

// The rows of the table, one per notation (a notation printed two ways has
// a row for each).
enum Notation {
    Taishou,
    Shinobue,
    Taiko,
    Biwa,
    ShamisenBunka,
    Seiyou,
    Koto,
    Shakuhachi,
    ShamisenKatei,
    ShamisenKensei,
    ShamisenAoyanagi,
    Sanshin,
    Gagaku,  // hichiriki, ryuteki and shou
    NarimonoWide,
    NarimonoNarrow,
    Count
};

// The notation's row; it lives as long as the program.
const kit::NotationStyle& style(Notation notation);

}  // namespace notations
