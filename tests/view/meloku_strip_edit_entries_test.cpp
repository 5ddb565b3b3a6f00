// The edits of the clipboard and the canvas menu (paste, cut, delete of the
// selected notes, a tuplet, the markers) bring the notation strip up to date
// line by line, as a note added by a click does, on documents opened from
// files: the strip records again only the lines the edit reached and shows
// what recording the part afresh shows; the page is not built again.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "model/def/def_instrument.h"
#include "support/waits.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/dialogs/meloku_view_dialog_beat.h"
#include "view/file_document_page.h"
#include "view/modal_dialog_driver.h"

namespace {

struct Entry {
    const char* document;  // under tests/data/look
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.document;
}

class StripEditEntries : public ::testing::TestWithParam<Entry> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam().document) +
                              QStringLiteral(".mlk")));
        builds = page.page->buildCount();
    }

    MelokuViewModelEdit& edits() { return MelokuViewModelEdit::provide(*page.page); }

    // Selects the boxes of the part's notes that start in [from, to).
    bool select(qint64 from, qint64 to) { return page.selectPartNotes(from, to); }

    // After the edit's turns of the event loop: recorded by line, as a
    // fresh recording shows it, on the page as it was built.
    void expectLineUpdate(const char* edit) {
        SCOPED_TRACE(edit);
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_TRUE(waits::nextTurn());
        MelokuViewScoreDraw* strip = page.strip();
        ASSERT_NE(strip, nullptr);
        // A list a file left out of order is recorded whole: no line can
        // be told apart then.
        if (page.repo().scoreLyricsTail())
            EXPECT_TRUE(strip->lastLinesRecorded().has_value()) << "recorded whole";
        EXPECT_TRUE(page.stripIsFresh());
        EXPECT_EQ(page.page->buildCount(), builds) << "the page was built again";
    }

    FileDocumentPage page;
    int builds = 0;
};

TEST_P(StripEditEntries, ClipboardAndTupletsRecordTheLinesTheyReach) {
    // Inside the piece, so that the sheet keeps its length (a longer or
    // shorter sheet lays the page out again).
    const qint64 bar = 32;
    const qint64 end = page.repo().getScoreLastPos() / bar * bar;
    ASSERT_GE(end, 8 * bar);
    const qint64 before = page.data().scoreList.size();
    ASSERT_TRUE(select(0, 2 * bar));
    edits().onEditCopy(true);
    edits().clearSelectedTracker();
    edits().selectedLine(end / 2, std::nullopt);
    ASSERT_TRUE(edits().isPasteEnabled());
    edits().onEditPaste();
    ASSERT_GT(page.data().scoreList.size(), before);
    expectLineUpdate("paste");

    ASSERT_TRUE(select(2 * bar, 3 * bar));
    edits().onEditCopy(false);
    expectLineUpdate("cut");

    ASSERT_TRUE(select(3 * bar, 4 * bar));
    edits().onEditDelete();
    expectLineUpdate("delete");

    // A tuplet in an empty cell of the first palette row that takes a note,
    // where the part writes tuplets.
    const MelokuChData& part = *page.data().chList.at(page.data().ch);
    if (!Def::instTraits(part.inst).tuplets) return;
    const MelokuScale& scale = page.repo().getScaleData();
    qint64 row = -1;
    for (qint64 r = 0; r < scale.count && row < 0; ++r)
        if (scale.kindList.value(r) == 0 && scale.valueList.value(r) >= 0) row = r;
    ASSERT_GE(row, 0);
    qint64 tick = end / 2 - bar;
    while (tick > 0 && page.boxAt(FileDocumentPage::cell(tick, row))) tick -= 8;
    ASSERT_FALSE(page.boxAt(FileDocumentPage::cell(tick, row)));
    const qsizetype count = page.data().scoreList.size();
    ASSERT_TRUE(page.choose(page.canvasMenuAt(FileDocumentPage::cell(tick, row)),
                            QStringLiteral("3連符の挿入"), {}, false));
    ASSERT_EQ(page.data().scoreList.size(), count + 1);
    expectLineUpdate("tuplet");
}

TEST_P(StripEditEntries, MarkerEditsAreFollowedInPlace) {
    // Tempos and repeats through the canvas and ruler menus: the canvas's
    // grid, the ruler and the strip follow them without a new page, the
    // strip recording again what they reach (its repeat signs); a time
    // signature that leaves the sheet its length changes the bar lines of
    // the whole part, which the strip records whole, still on the same page.
    const qint64 bar = 32;
    const qint64 end = page.repo().getScoreLastPos() / bar * bar;
    ASSERT_GE(end, 8 * bar);
    const qint64 at = end / 2 / bar * bar;
    const QPoint cell = FileDocumentPage::cell(at, 0);
    const auto inPlace = [&](const char* edit, bool byLine) {
        SCOPED_TRACE(edit);
        EXPECT_EQ(page.page->buildCount(), builds) << "the page was built again";
        EXPECT_TRUE(page.gridIsFresh());
        EXPECT_TRUE(page.stripIsFresh());
        MelokuViewScoreDraw* strip = page.strip();
        ASSERT_NE(strip, nullptr);
        if (byLine && page.repo().scoreLyricsTail())
            EXPECT_TRUE(strip->lastLinesRecorded().has_value()) << "recorded whole";
    };
    using Then = FileDocumentPage::Then;

    const qsizetype tempos = page.data().tempoList.size();
    ASSERT_TRUE(page.choose(
        page.canvasMenuAt(cell), QStringLiteral("テンポ挿入"),
        [] {
            whenShown<TempoDialog>([](TempoDialog* d) {
                d->tempoSlider()->setRealValue(96);
                d->okButton()->click();
            });
        },
        Then::inPlace));
    ASSERT_EQ(page.data().tempoList.size(), tempos + 1);
    inPlace("tempo inserted", true);

    const qsizetype repeats = page.data().repeatList.size();
    MelokuViewRightMenu* ruler = page.rulerMenuAfterDrag(at, at + 2 * bar);
    ASSERT_NE(ruler, nullptr);
    const QString repeat = ruler->shownLabels().contains(QStringLiteral("繰り返し記号挿入"))
                               ? QStringLiteral("繰り返し記号挿入")
                               : QStringLiteral("繰り返し記号（△表記）挿入");
    ASSERT_TRUE(page.choose(ruler, repeat, {}, Then::inPlace));
    ASSERT_EQ(page.data().repeatList.size(), repeats + 1);
    inPlace("repeat inserted", true);
    // Its undo is followed in place as the edit was.
    page.page->undo();
    ASSERT_TRUE(waits::nextTurn());
    ASSERT_TRUE(waits::until([&] { return page.loaded(); }));
    ASSERT_EQ(page.data().repeatList.size(), repeats);
    EXPECT_TRUE(page.repo().lastUndo().markers);
    inPlace("repeat insert undone", true);
    ASSERT_TRUE(page.choose(page.rulerMenuAfterDrag(at, at + 2 * bar), repeat, {}, Then::inPlace));
    ASSERT_EQ(page.data().repeatList.size(), repeats + 1);
    inPlace("repeat inserted again", true);

    ASSERT_TRUE(page.choose(page.canvasMenuAt(FileDocumentPage::cell(at + bar, 0)),
                            QStringLiteral("繰り返し記号削除"), {}, Then::inPlace));
    ASSERT_EQ(page.data().repeatList.size(), repeats);
    inPlace("repeat deleted", true);

    // The first tempo of a piece stays (a document may have had none).
    if (tempos > 0) {
        ASSERT_TRUE(
            page.choose(page.canvasMenuAt(cell), QStringLiteral("テンポ削除"), {}, Then::inPlace));
        ASSERT_EQ(page.data().tempoList.size(), tempos);
        inPlace("tempo deleted", true);
    }

    const qsizetype beats = page.data().beatList.size();
    ASSERT_TRUE(page.choose(
        page.canvasMenuAt(cell), QStringLiteral("拍子挿入"),
        [] {
            whenShown<BeatDialog>([](BeatDialog* d) {
                d->numeratorBox()->setCurrentIndex(0);
                d->okButton()->click();
            });
        },
        Then::either));
    ASSERT_EQ(page.data().beatList.size(), beats + 1);
    // Fewer beats a bar from the middle on may give the sheet more bars.
    if (page.page->buildCount() == builds) inPlace("time signature inserted", false);
    EXPECT_TRUE(page.gridIsFresh());
    EXPECT_TRUE(page.stripIsFresh());
    // Undone, the sheet has its length of before the insert: in place.
    builds = page.page->buildCount();
    page.page->undo();
    ASSERT_TRUE(waits::nextTurn());
    ASSERT_TRUE(waits::until([&] { return page.loaded(); }));
    ASSERT_EQ(page.data().beatList.size(), beats);
    if (page.page->buildCount() == builds) inPlace("time signature insert undone", false);
    EXPECT_TRUE(page.gridIsFresh());
    EXPECT_TRUE(page.stripIsFresh());
}

INSTANTIATE_TEST_SUITE_P(Documents, StripEditEntries,
                         ::testing::Values(Entry{"koto"}, Entry{"shamisen_bunka"},
                                           Entry{"shakuhachi_kinko"}, Entry{"taishou"},
                                           Entry{"biwa"}, Entry{"narimono"}),
                         [](const ::testing::TestParamInfo<Entry>& info) {
                             return std::string(info.param.document);
                         });

}  // namespace
