// The table of the notations' style rows.

#include "view_sheet_music/notation_styles.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace {

// A text of `font` px set at `across` takes [across, across + font] across the line.
struct Band {
    qreal from, to;
};

// The three lyric lines of a row's pages, across the slot.
Band lyricBand(const kit::NotationStyle& s) {
    const kit::NotationStyle::Texts& t = s.page;
    const qreal font = t.lyricFont != 0 ? t.lyricFont : t.font;
    const qreal first = t.lyric.across;
    const qreal last = t.lyric.across + 2 * t.lyricPitch;
    return {qMin(first, last), qMax(first, last) + font};
}

}  // namespace

// A page copies each slot on its own, so a lyric line that ran past the slot's
// edge would be cut off (or print over the next part). Every notation's three
// lyric lines stand whole inside its slot.
TEST(NotationStyles, LyricLinesStayInsideTheSlot) {
    for (int n = 0; n < notations::Count; ++n) {
        const kit::NotationStyle& s = notations::style(notations::Notation(n));
        const Band band = lyricBand(s);
        EXPECT_GE(band.from, 0) << "notation row " << n;
        EXPECT_LE(band.to, s.geometry.extent) << "notation row " << n;
    }
}

// The page texts that stand beside a column's notes (comments, tuning,
// time-signature and tempo labels) start inside the column.
TEST(NotationStyles, ColumnTextsStartInsideTheColumn) {
    for (int n = 0; n < notations::Count; ++n) {
        const kit::NotationStyle& s = notations::style(notations::Notation(n));
        if (!s.geometry.columns()) continue;
        const kit::NotationStyle::Texts& t = s.page;
        for (const kit::TextSpot spot : {t.comment, t.tuning, t.signature, t.tempo}) {
            EXPECT_GE(spot.across, 0) << "notation row " << n;
            EXPECT_LT(spot.across, s.geometry.extent) << "notation row " << n;
        }
    }
}
