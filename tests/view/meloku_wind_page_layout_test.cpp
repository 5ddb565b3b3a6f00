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

// Each case is named by its notation.
const auto kName = [](const ::testing::TestParamInfo<untidy::Notation>& info) {
    return std::string(info.param.name);
};

class WindPageLayout : public pageshapes::UntidyPages {};

TEST_P(WindPageLayout, UntidyPagesHoldNoTextOverAnotherShape) {
    pageshapes::expectUntidyPagesHoldNoTextOverAnotherShape(repository, model, GetParam(),
                                                            pageshapes::Notes::Images);
}

const untidy::Notation kWinds[] = {untidy::kNotations[14], untidy::kNotations[15],
                                   untidy::kNotations[16]};

INSTANTIATE_TEST_SUITE_P(CourtWinds, WindPageLayout, ::testing::ValuesIn(kWinds), kName);

// The row notations whose pages are laid out by the layout step too.
const untidy::Notation kRows[] = {untidy::kNotations[4], untidy::kNotations[9],
                                  untidy::kNotations[11], untidy::kNotations[12]};

INSTANTIATE_TEST_SUITE_P(Rows, WindPageLayout, ::testing::ValuesIn(kRows), kName);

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
                         kName);

// Comments of neighbouring bars along a row keep half their em of paper
// between them, or "だんだんおそく" and "よわく" read as one comment.
class RowCommentsApart : public pageshapes::UntidyPages {};

TEST_P(RowCommentsApart, CommentsOnOneLineStandHalfTheirEmApart) {
    using kit::layout::Kind;
    using kit::layout::Shape;
    for (const int parts : {1, 3}) {
        SCOPED_TRACE(parts);
        const QString built = untidy::build(repository, GetParam(), parts);
        ASSERT_TRUE(built.isEmpty()) << built.toStdString();
        QList<int> chosen;
        for (int p = 0; p < parts; ++p) chosen.append(p);
        const int layout = Def::selectedInst(*repository.getData().chList.first());
        MelokuPainterScore score(&repository, chosen, layout);
        score.init(model.pageKindOf(chosen, layout).line, true, chosen);
        QStringList close;
        qsizetype pairs = 0;
        for (const auto& painter : score.painters) {
            const auto* laidOut = dynamic_cast<const MelokuLaidOutPages*>(painter.get());
            ASSERT_NE(laidOut, nullptr);
            for (const auto& page : laidOut->pageLayouts()) {
                QList<const Shape*> comments;
                for (const Shape& s : page->shapes())
                    if (s.kind == Kind::Comment) comments.append(&s);
                for (qsizetype i = 0; i < comments.size(); ++i)
                    for (qsizetype j = i + 1; j < comments.size(); ++j) {
                        const QRectF a = comments.at(i)->bounds();
                        const QRectF b = comments.at(j)->bounds();
                        if (a.top() >= b.bottom() || b.top() >= a.bottom()) continue;
                        ++pairs;
                        const qreal gap = qMax(a.left() - b.right(), b.left() - a.right());
                        const qreal paper = qMin(comments.at(i)->size, comments.at(j)->size) / 2;
                        if (gap < paper - 0.5)
                            close.append(QStringLiteral("%1 | %2: %3 px")
                                             .arg(comments.at(i)->text, comments.at(j)->text)
                                             .arg(gap));
                    }
            }
        }
        EXPECT_GT(pairs, 0) << "no two comments share a line: the check sees nothing";
        EXPECT_TRUE(close.isEmpty()) << close.size() << " pairs too close, the first ones:\n"
                                     << close.mid(0, 20).join(QLatin1Char('\n')).toStdString();
    }
}

const untidy::Notation kRowsWithComments[] = {untidy::kNotations[4], untidy::kNotations[5],
                                              untidy::kNotations[9], untidy::kNotations[11],
                                              untidy::kNotations[13]};

INSTANTIATE_TEST_SUITE_P(Rows, RowCommentsApart, ::testing::ValuesIn(kRowsWithComments), kName);

}  // namespace
