// The pages of an untidy document of the court music winds and of the row
// notations laid out alike (a comment on every bar, three lyric lines on
// every beat, a tempo change every three bars, tuplets, a 200-character
// title) with one, two and three parts, checked
// with the layout's shape checker: once over the shapes the layout step
// placed, and once over shapes taken afresh from every composed page's
// drawing calls (each character's and glyph's ink box from the font's and
// the glyph image's metrics): no text over another text, a glyph, a bar
// mark or a rule, and every comment, tempo and lyric written.

#include <gtest/gtest.h>

#include "view/main/meloku_viewmodel_main.h"
#include "view/page_shapes_of_ops.h"
#include "view/untidy_document.h"

namespace {

class WindPageLayout : public pageshapes::UntidyPages {};

TEST_P(WindPageLayout, UntidyPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Images);
}

const untidy::Notation kWinds[] = {untidy::kNotations[14], untidy::kNotations[15],
                                   untidy::kNotations[16]};

INSTANTIATE_TEST_SUITE_P(CourtWinds, WindPageLayout, ::testing::ValuesIn(kWinds),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

// The row notations whose pages are laid out by the layout step too.
const untidy::Notation kRows[] = {untidy::kNotations[4], untidy::kNotations[9],
                                  untidy::kNotations[11], untidy::kNotations[12]};

INSTANTIATE_TEST_SUITE_P(Rows, WindPageLayout, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
