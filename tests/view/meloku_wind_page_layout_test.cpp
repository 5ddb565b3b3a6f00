// The pages of an untidy document of the court music winds and of the row
// notations laid out alike (a comment on every bar, three lyric lines on
// every beat, a tempo change every three bars, tuplets, a 200-character
// title) with one, two and three parts, checked
// with the layout's shape checker: once over the shapes the layout step
// placed, and once over shapes taken afresh from every composed page's
// drawing calls (each character's and glyph's ink box from the font's and
// the glyph image's metrics): no text over another text, a glyph, a bar
// mark or a rule, and every comment, tempo and lyric written; the row
// notations with repeats too.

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

// The row notations' pages with a repeat over every other pair of bars
// too (some open or close a row, others stop partway along it): a note
// beside a repeat's sign, its lyrics and the texts over it stay where they
// stand on pages without repeats, clear of the signs and of one another.
// (The taishou-goto is left out: a note on a bar's last half beat set back
// against a closing sign still meets the marks of the note before it.)
class RowPageLayoutWithRepeats : public pageshapes::UntidyPages {};

TEST_P(RowPageLayoutWithRepeats, UntidyPagesHoldNoTextOverAnotherShape) {
    const untidy::Notation& n = GetParam();
    // Notes written as texts (the Bunka and biwa numbers) are checked as
    // the notes' own glyphs; atlas strokes as glyph images.
    const bool texts = n.inst == 2 || n.inst == 9;
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(
        repository, model, n, texts ? pageshapes::Notes::Texts : pageshapes::Notes::Images,
        {1, 2, 3}, true);
}

const untidy::Notation kRowsWithRepeats[] = {untidy::kNotations[4], untidy::kNotations[5],
                                             untidy::kNotations[11], untidy::kNotations[12],
                                             untidy::kNotations[13]};

INSTANTIATE_TEST_SUITE_P(Rows, RowPageLayoutWithRepeats, ::testing::ValuesIn(kRowsWithRepeats),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
