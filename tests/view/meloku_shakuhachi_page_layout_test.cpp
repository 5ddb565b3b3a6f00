// The Kinko and Tozan shakuhachi pages of an untidy document (a comment on
// every bar, three lyric lines on every beat, a tempo change every three
// bars, triplets and 5-tuplets, a 200-character title) with one, two and
// three parts, checked with the layout's shape checker: the notes as the
// painter set them, the texts placed among them, the bars' blocks, the
// repeat signs and the thick rule closing a system of parts.

#include <gtest/gtest.h>

#include "view/main/meloku_viewmodel_main.h"
#include "view/page_shapes_of_ops.h"
#include "view/untidy_document.h"

namespace {

class ShakuhachiPageLayout : public pageshapes::UntidyPages {};

TEST_P(ShakuhachiPageLayout, UntidyPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Texts);
}

const untidy::Notation kSchools[] = {untidy::kNotations[2], untidy::kNotations[3]};

INSTANTIATE_TEST_SUITE_P(ShakuhachiSchools, ShakuhachiPageLayout, ::testing::ValuesIn(kSchools),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
