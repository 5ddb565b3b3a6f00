// The sanshin and biwa pages of an untidy document (a comment on every bar,
// three lyric lines on every beat, a tempo change every three bars,
// triplets and 5-tuplets, a note on each bar's last half beats, a
// 200-character title) with one, two and three parts, checked with the
// layout's shape checker: once over the shapes the layout step placed, and
// once over shapes taken afresh from every composed page's drawing calls.

#include <gtest/gtest.h>

#include "view/main/meloku_viewmodel_main.h"
#include "view/page_shapes_of_ops.h"
#include "view/untidy_document.h"

namespace {

const auto kName = [](const ::testing::TestParamInfo<untidy::Notation>& info) {
    return std::string(info.param.name);
};

// The sanshin writes its notes as brush-font texts down its columns.
class SanshinPageLayout : public pageshapes::UntidyPages {};

TEST_P(SanshinPageLayout, UntidyPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Texts);
}

INSTANTIATE_TEST_SUITE_P(Columns, SanshinPageLayout, ::testing::Values(untidy::kNotations[10]),
                         kName);

// The biwa's rows: its position numbers and technique marks are texts of
// the notes' own, its plectrum strokes glyphs from its atlas.
class BiwaPageLayout : public pageshapes::UntidyPages {};

TEST_P(BiwaPageLayout, UntidyPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Texts);
}

INSTANTIATE_TEST_SUITE_P(Rows, BiwaPageLayout, ::testing::Values(untidy::kNotations[13]), kName);

}  // namespace
