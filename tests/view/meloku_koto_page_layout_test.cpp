// The koto and 17-string koto pages of an untidy document (a comment on
// every bar, three lyric lines on every beat, a tempo change every three
// bars, triplets and 5-tuplets, a 200-character title) with one, two and
// three parts (and five, as their page group prints them), checked with the layout's shape checker:
// the notes as the painter set them, the texts placed among them, the rules, bar blocks and repeat
// signs.

#include <gtest/gtest.h>

#include "view/main/meloku_viewmodel_main.h"
#include "view/page_shapes_of_ops.h"
#include "view/untidy_document.h"

namespace {

class KotoPageLayout : public pageshapes::UntidyPages {};

TEST_P(KotoPageLayout, UntidyPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Texts);
}

// The kotos' page group prints five parts together: five systems' texts.
TEST_P(KotoPageLayout, FivePartPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Texts, {5});
}

const untidy::Notation kKotos[] = {untidy::kNotations[0], untidy::kNotations[1]};

INSTANTIATE_TEST_SUITE_P(KotoNotations, KotoPageLayout, ::testing::ValuesIn(kKotos),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
