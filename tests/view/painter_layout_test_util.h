#pragma once
// Checks of a composition's line layout, for the painter tests.

#include <gtest/gtest.h>

#include "view_sheet_music/meloku_painter_score.h"

namespace painterlayout {

// Every part's line k stands on the same page as the first part's line k
// (the lines of one system), `step` px on from it across the lines (a row
// further down, a column further left). Returns the first part's painter.
inline const MelokuPainterBase* expectWholeSystems(const MelokuPainterScore& score, int step) {
    EXPECT_GE(score.painters.size(), 2u);
    if (score.painters.empty()) return nullptr;
    const auto* first = dynamic_cast<const MelokuPainterBase*>(score.painters[0].get());
    EXPECT_NE(first, nullptr);
    if (!first) return nullptr;
    for (std::size_t part = 1; part < score.painters.size(); ++part) {
        const auto* p = dynamic_cast<const MelokuPainterBase*>(score.painters[part].get());
        EXPECT_NE(p, nullptr);
        if (!p) continue;
        EXPECT_EQ(p->getLinePages().size(), first->getLinePages().size()) << "part " << part;
        for (qsizetype line = 0;
             line < qMin(p->getLinePages().size(), first->getLinePages().size()); ++line) {
            EXPECT_EQ(p->getLinePages()[line], first->getLinePages()[line])
                << "part " << part << " line " << line;
            EXPECT_EQ(p->getLinePositions()[line],
                      first->getLinePositions()[line] + step * int(part))
                << "part " << part << " line " << line;
        }
    }
    return first;
}

}  // namespace painterlayout
