// The shamisen pages of an untidy document (a comment on every bar, three
// lyric lines on every beat, a tempo change every three bars, triplets and
// 5-tuplets, a 200-character title) in each of its four notations, with
// one, two and three parts, checked with the layout's shape checker: the
// notes as the painter set them, the texts placed among them, the rules,
// bar lines, string lines and repeat signs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "view/main/meloku_viewmodel_main.h"
#include "view/page_shapes_of_ops.h"
#include "view/untidy_document.h"

namespace {

class ShamisenPageLayout : public pageshapes::UntidyPages {};

TEST_P(ShamisenPageLayout, UntidyPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Texts);
}

const untidy::Notation kShamisens[] = {untidy::kNotations[5], untidy::kNotations[6],
                                       untidy::kNotations[7], untidy::kNotations[8]};

INSTANTIATE_TEST_SUITE_P(ShamisenNotations, ShamisenPageLayout, ::testing::ValuesIn(kShamisens),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

// The Bunka page group prints five parts together: five systems of rows,
// their comments, counts and lyrics among one another.
class BunkaPageLayout : public pageshapes::UntidyPages {};

TEST_P(BunkaPageLayout, FivePartPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Texts, {5});
}

INSTANTIATE_TEST_SUITE_P(FivePartGroup, BunkaPageLayout, ::testing::Values(untidy::kNotations[5]),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

// Kensei and Aoyanagi write a tick's lyric lines side by side down its
// column: ink closer than a fifth of their size reads across the lines as
// one word, and the verses are lost.
class KenseiAoyanagiPages : public pageshapes::UntidyPages {};

TEST_P(KenseiAoyanagiPages, LyricLinesStandAGutterApart) {
    using kit::layout::Kind;
    ASSERT_TRUE(untidy::build(repository, GetParam(), 1).isEmpty());
    const int layout = Def::selectedInst(*repository.getData().chList.first());
    const MyHomePageViewModel::PageKind kind = model.pageKindOf({0}, layout);
    MelokuPainterScore score(&repository, {0}, layout);
    score.init(kind.line, true, {0});
    const auto* laidOut = dynamic_cast<const MelokuLaidOutPages*>(score.painters.front().get());
    ASSERT_NE(laidOut, nullptr);
    qsizetype pairs = 0;
    for (const auto& page : laidOut->pageLayouts()) {
        std::map<qint64, std::vector<QRectF>> byTick;
        for (const kit::layout::Shape& s : page->shapes())
            if (s.kind == Kind::Lyric) byTick[s.owner.tick].push_back(s.bounds());
        for (auto& [tick, inks] : byTick) {
            std::sort(inks.begin(), inks.end(),
                      [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
            for (size_t i = 1; i < inks.size(); ++i) {
                const QRectF& a = inks[i - 1];
                const QRectF& b = inks[i];
                if (a.top() >= b.bottom() || b.top() >= a.bottom()) continue;
                ++pairs;
                EXPECT_GE(b.left() - a.right(), 39 / 5.0) << "tick " << tick;
            }
        }
    }
    EXPECT_GT(pairs, 0);
}

// A Kensei or Aoyanagi octave dot is read beside its digit: its ink on the
// digit's stroke reads as part of the figure ("7" for a low 7), and the
// octave is lost.
TEST_P(KenseiAoyanagiPages, OctaveDotsStandOffTheirDigits) {
    using kit::CanvasOp;
    ASSERT_TRUE(untidy::build(repository, GetParam(), 1).isEmpty());
    const int layout = Def::selectedInst(*repository.getData().chList.first());
    const MyHomePageViewModel::PageKind kind = model.pageKindOf({0}, layout);
    MelokuPainterScore score(&repository, {0}, layout);
    score.init(kind.line, true, {0});
    const auto inkOf = [](const CanvasOp& op) {
        return op.transform.mapRect(kit::layout::outlineBounds(op.text, op.font, op.maxWidth)
                                        .translated(op.rect.topLeft()));
    };
    qsizetype dots = 0;
    for (int page = 0; page < score.pageCount; ++page) {
        kit::Canvas canvas(kind.raster);
        model.drawPage(score, {0}, layout, page, canvas);
        const kit::Recording drawn = canvas.take();
        QList<QRectF> digits;
        QList<QRectF> marks;
        for (const CanvasOp& op : drawn.ops()) {
            if (op.kind != CanvasOp::Kind::Text || op.textId != 0) continue;
            if (op.text == QStringLiteral("・"))
                marks.append(inkOf(op));
            else if (op.text.size() == 1 && op.text.at(0).isDigit())
                digits.append(inkOf(op));
        }
        for (const QRectF& dot : marks) {
            ++dots;
            for (const QRectF& digit : digits)
                EXPECT_FALSE(dot.intersects(digit))
                    << "page " << page << ": the dot at " << dot.x() << "," << dot.y()
                    << " meets the digit at " << digit.x() << "," << digit.y();
        }
    }
    EXPECT_GT(dots, 0);
}

const untidy::Notation kSideBySide[] = {untidy::kNotations[7], untidy::kNotations[8]};

INSTANTIATE_TEST_SUITE_P(SideBySide, KenseiAoyanagiPages, ::testing::ValuesIn(kSideBySide),
                         [](const ::testing::TestParamInfo<untidy::Notation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
