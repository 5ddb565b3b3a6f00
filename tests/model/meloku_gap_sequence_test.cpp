#include "model/repository/meloku_gap_sequence.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

void expectSame(const MelokuGapSequence<int>& gap, const std::vector<int>& plain) {
    ASSERT_EQ(gap.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(gap[i], plain[i]) << "at " << i;
    if (!plain.empty()) {
        EXPECT_EQ(gap.front(), plain.front());
        EXPECT_EQ(gap.back(), plain.back());
    }
}

TEST(GapSequence, ReplacementsAnywhereReadAsOnAPlainList) {
    // Edits near each other and far apart, growing, shrinking and of the
    // same length, from an empty start and from a long one, past the room
    // kept: the values read back are those of a plain list edited alike.
    for (const size_t start : {size_t(0), size_t(5), size_t(3000)}) {
        SCOPED_TRACE(start);
        std::mt19937 rng(unsigned(start) + 7);
        std::vector<int> plain(start);
        for (size_t i = 0; i < start; ++i) plain[i] = int(i);
        MelokuGapSequence<int> gap;
        gap.assign(plain.begin(), plain.end());
        expectSame(gap, plain);
        int next = 100000;
        for (int round = 0; round < 400; ++round) {
            const size_t size = plain.size();
            size_t from = size == 0 ? 0 : rng() % (size + 1);
            if (round % 3 == 0 && size > 0) from = std::min(size, from / 64 + size / 2);
            const size_t to = std::min(size, from + rng() % 4);
            const size_t count = round % 50 == 49 ? 1500 : rng() % 5;
            std::vector<int> with(count);
            for (int& v : with) v = next++;
            gap.replace(from, to, with.begin(), with.end());
            plain.erase(plain.begin() + std::ptrdiff_t(from), plain.begin() + std::ptrdiff_t(to));
            plain.insert(plain.begin() + std::ptrdiff_t(from), with.begin(), with.end());
            expectSame(gap, plain);
            if (HasFatalFailure()) return;
        }
        gap.clear();
        EXPECT_TRUE(gap.empty());
        const std::vector<int> one{42};
        gap.replace(0, 0, one.begin(), one.end());
        expectSame(gap, one);
    }
}

}  // namespace
