// Clean copies from the main window: the part chooser, the print preview,
// the PDF file and the print job.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cerrno>

#include "core/meloku_file_io.h"
#include "core/meloku_pdf_creator.h"
#include "main_page_fixture.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform_qt.h"
#include "support/fake_platform.h"
#include "support/pdf_test_reader.h"
#include "support/waits.h"
#include "view/cleancopy/meloku_clean_copy_pages.h"
#include "view/cleancopy/meloku_view_picture.h"
#include "view/cleancopy/preview_screen.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/pages/meloku_view_full_page.h"

namespace {

using Notice = RecordingNoticeService::Notice;

// Aggregate in the order kind, style, sub-kind, so {Koto, 0} leaves subInst at 0 while
// {LyricsPitch, 0, 3} means style 0 and subInst 3. Swapping the fields would silently change every
// table below.
struct PartSpec {
    int inst;
    int style;
    int subInst = 0;
};

// Parts given by kind and style, named after their position.
void setParts(MelokuRepository& repository, const QList<PartSpec>& parts) {
    // getData() gives a reference, so the edits land in the repository itself. Both lists are
    // cleared and refilled together because a part's name is found by the same index as its data.
    MelokuData& data = repository.getData();
    data.chList.clear();
    data.chNameList.clear();
    for (const PartSpec& p : parts) {
        data.chList.append(std::make_shared<MelokuChData>(MelokuChData{
            .inst = p.inst, .subInst = p.subInst, .playInst = 0, .style = p.style, .sound = 1}));
        // The size is read before the append, so the first part becomes パート1 and the second パート2.
        data.chNameList.append(QStringLiteral("パート%1").arg(data.chNameList.size() + 1));
    }
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that
// compare contents must first check that the result is not empty, or two failed reads would count
// as equal.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Chip i stands for part i, and the number of chips is taken from the name list. The result can
// therefore be compared directly with a table row written in part order.
QList<bool> enabledChips(const MelokuViewPicture& picture) {
    QList<bool> out;
    for (int i = 0; i < int(picture.chNameList().size()); ++i) out << picture.chip(i)->isEnabled();
    return out;
}

// Values for PartSpec::inst, which setParts() copies unchanged into the document. A wrong number
// here would test a different kind of part without any compile error.
constexpr int Shakuhachi = 0, Shinobue = 1, Shamisen = 2, Koto = 3, Koto17 = 4, Taishou = 5,
              Sanshin = 6, Taiko = 7, Seiyou = 13, Lyrics = 14, LyricsPitch = 15;

}  // namespace

// ---- part chooser -----------------------------------------------------------------------------

TEST(MelokuViewPicture, ChipsFollowTheLayoutGroupOfTheFirstChosenPart) {
    // The recorder is never passed to the picture, yet the notice sent by its next button is
    // expected to arrive here. It has to be alive before any button is clicked.
    RecordingNoticeService notices;
    struct Step {
        int click;            // chip clicked
        QList<bool> enabled;  // chips enabled after the click
        bool next;            // "次へ" enabled
    };
    // One chooser session: the parts, the chips that may be clicked at the start, the clicks in
    // order, and what the next button must hand over. An empty wantParts means that pressing it
    // must do nothing, and wantKind is then not compared.
    struct Case {
        const char* name;
        QList<PartSpec> parts;
        QList<bool> enabledAtStart;
        QList<Step> steps;
        QList<int> wantParts;  // after the last step, when "次へ" is pressed
        int wantKind;
    };
    // The first chosen part decides which others stay enabled and which layout kind is reported. A
    // shamisen shows how style matters: style 0 with a shinobue gives kind 1, style 1 with a koto
    // gives kind 3, and styles 2 and 3 give kind 2 and lock every other chip, even one of the same
    // style. For LyricsPitch it is subInst that counts: 0 and 1 can't be chosen, 3 can and gives
    // kind 15.
    const QList<Case> cases = {
        {"shakuhachi then koto",
         {{Shakuhachi, 0}, {Koto, 0}, {Shinobue, 0}, {Seiyou, 0}},
         {true, true, true, false},
         {{0, {true, true, false, false}, true}, {1, {true, true, false, false}, true}},
         {0, 1},
         3},
        {"koto first, then shakuhachi: still in part order",
         {{Shakuhachi, 0}, {Koto, 0}, {Shinobue, 0}, {Seiyou, 0}},
         {true, true, true, false},
         {{1, {true, true, false, false}, true}, {0, {true, true, false, false}, true}},
         {0, 1},
         3},
        {"Katei shamisen with koto and 17-string koto",
         {{Shamisen, 1}, {Koto, 0}, {Shinobue, 0}, {Koto17, 0}},
         {true, true, true, true},
         {{1, {true, true, false, true}, true}, {0, {true, true, false, true}, true}},
         {0, 1},
         3},
        {"Bunka shamisen with shinobue, taishou-goto and taiko",
         {{Koto, 0}, {Shinobue, 0}, {Shamisen, 0}, {Taishou, 0}, {Taiko, 0}},
         {true, true, true, true, true},
         {{2, {false, true, true, true, true}, true}, {1, {false, true, true, true, true}, true}},
         {1, 2},
         1},
        {"Kensei shamisen alone",
         {{Shamisen, 2}, {Koto, 0}, {Shamisen, 1}},
         {true, true, true},
         {{0, {true, false, false}, true}},
         {0},
         2},
        {"Aoyanagi shamisen alone, even with another one",
         {{Koto, 0}, {Shamisen, 3}, {Shamisen, 3}},
         {true, true, true},
         {{1, {false, true, false}, true}},
         {1},
         2},
        {"sanshin alone; clearing it frees every chip but the staff",
         {{Sanshin, 0}, {Sanshin, 0}, {Koto, 0}, {Seiyou, 0}},
         {true, true, true, false},
         {{1, {false, true, false, false}, true},
          {1, {true, true, true, false}, false},
          {0, {true, false, false, false}, true}},
         {0},
         6},
        {"clearing the last choice disables next",
         {{Shakuhachi, 0}, {Koto, 0}},
         {true, true},
         {{0, {true, true}, true},
          {1, {true, true}, true},
          {0, {true, true}, true},
          {1, {true, true}, false}},
         {},
         0},
        {"only Western staff parts", {{Seiyou, 0}, {Seiyou, 0}}, {false, false}, {}, {}, 0},
        {"lyrics parts have no pages, unless written as a koto",
         {{Lyrics, 0}, {LyricsPitch, 0, 0}, {LyricsPitch, 0, 1}, {LyricsPitch, 0, 3}, {Koto, 0}},
         {false, false, false, true, true},
         {{3, {false, false, false, true, false}, true}},
         {3},
         15},
    };
    // Each case gets a new repository and a new picture, so no choice carries over. Only the
    // notice recorder is shared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MelokuRepository repository;
        setParts(repository, c.parts);
        MelokuViewPicture picture(repository);
        EXPECT_EQ(picture.chNameList(), repository.getData().chNameList);
        EXPECT_EQ(picture.selectedList(), QList<bool>(c.parts.size(), false));
        EXPECT_EQ(enabledChips(picture), c.enabledAtStart);
        EXPECT_FALSE(picture.nextButton()->isEnabled());
        for (const Step& s : c.steps) {
            // A click toggles the chip, so clicking the same index twice clears it again. The
            // sanshin case uses this: click 1 chooses, the second click 1 brings back the starting
            // state, and click 0 then chooses the other part.
            picture.chip(s.click)->click();
            EXPECT_EQ(enabledChips(picture), s.enabled) << "after clicking " << s.click;
            EXPECT_EQ(picture.nextButton()->isEnabled(), s.next) << "after clicking " << s.click;
            // The visible check mark and the list that the choice is read from must agree after
            // every click, including one that clears the chip.
            EXPECT_EQ(picture.chip(s.click)->isChecked(), picture.selectedList()[s.click]);
        }
        QList<int> parts;
        // -1 is no layout kind used in the table, so finding it unchanged after the click proves
        // that the signal was not emitted.
        int kind = -1;
        // Connected only after the chip clicks, so what is recorded comes from the next button.
        // The lambda holds references to locals of this loop pass, and the connection ends with
        // the picture in the same pass.
        QObject::connect(&picture, &MelokuViewPicture::nextRequested,
                         [&](const QList<int>& p, int k) {
                             parts = p;
                             kind = k;
                         });
        notices.notices.clear();
        // QPushButton::click() does nothing on a disabled button. The cases without a valid choice
        // rely on that to see neither a signal nor a notice.
        picture.nextButton()->click();
        if (c.wantParts.isEmpty()) {
            EXPECT_EQ(kind, -1);
            EXPECT_TRUE(notices.notices.isEmpty());
        } else {
            // The parts come in document order, not click order: clicking chip 1 and then chip 0
            // still has to give {0, 1}.
            EXPECT_EQ(parts, c.wantParts);
            EXPECT_EQ(kind, c.wantKind);
            EXPECT_EQ(notices.notices,
                      QList<Notice>({{QStringLiteral("清書中です。少々お待ちください"), 5}}));
        }
        // The document is never touched.
        EXPECT_EQ(repository.getData().chList.size(), c.parts.size());
    }
}

TEST(MelokuViewPicture, NextLooksDisabledUntilAPartIsChosen) {
    MelokuRepository repository;
    setParts(repository, {{Koto, 0}, {Koto, 0}});
    MelokuViewPicture picture(repository);
    picture.resize(900, 700);
    picture.show();
    QPushButton* next = picture.nextButton();
    // The sample point below depends on this size: y = 25 is half of the height of 50, and x = 25
    // lies near the left end, clear of the centred text.
    EXPECT_EQ(next->size(), QSize(120, 50));
    // Beside the text, inside the rounded ends: the button's own fill.
    const auto fill = [next] { return next->grab().toImage().pixelColor(25, 25); };
    // Asserted before sampling, since a button enabled from the start would make the colour
    // comparison below meaningless.
    ASSERT_FALSE(next->isEnabled());
    const QColor disabled = fill();
    picture.chip(0)->click();
    ASSERT_TRUE(next->isEnabled());
    EXPECT_NE(fill(), disabled);
    // The filled blue of every page's main step.
    EXPECT_EQ(fill(), QColor(0x21, 0x96, 0xF3));
}

TEST(MelokuViewPicture, ChipsRunInCentredRowsOf500Pixels) {
    MelokuRepository repository;
    // The parentheses matter: this is the count-and-value constructor and makes nine equal koto
    // parts.
    setParts(repository, QList<PartSpec>(9, {Koto, 0}));
    MelokuViewPicture picture(repository);
    picture.resize(900, 700);
    QList<int> rowTops;
    // With lastTop at -1 the first chip counts as the start of a row, so its gap to a missing
    // predecessor is not checked.
    int lastRight = -1, lastTop = -1;
    for (int i = 0; i < 9; ++i) {
        const QRect g = picture.chip(i)->geometry();
        EXPECT_GE(g.left(), 0);
        // QRect::right() is the last pixel inside the rectangle, so in a run of width 500 the
        // largest allowed value is 499.
        EXPECT_LE(g.right(), MelokuViewPicture::kRunWidth - 1);
        if (g.top() != lastTop) {
            rowTops << g.top();
        } else {
            // Because right() is inclusive, one more pixel is taken off. A chip covering x 0 to 99
            // followed by one at 110 has a gap of 110 - 99 - 1 = 10.
            EXPECT_EQ(g.left() - lastRight - 1, MelokuViewPicture::kChipGap);
        }
        lastTop = g.top();
        lastRight = g.right();
    }
    // Has to stop the test on failure, because the next check reads rowTops[1].
    ASSERT_GE(rowTops.size(), 2) << "nine chips do not fit one run";
    EXPECT_EQ(rowTops[1] - rowTops[0], picture.chip(0)->height() + MelokuViewPicture::kChipGap);
    // The first run is centred in the 500-px column.
    int firstRunRight = 0;
    // Walks the first row only and keeps the end of its last chip, with 1 added to turn the
    // inclusive right() into an exclusive edge.
    for (int i = 0; i < 9 && picture.chip(i)->geometry().top() == rowTops[0]; ++i)
        firstRunRight = picture.chip(i)->geometry().right() + 1;
    // Centred means that the space on the left equals the space on the right. An odd remainder
    // can't be split evenly, hence the tolerance: a run 383 wide leaves 117, which is 58 on one
    // side and 59 on the other.
    EXPECT_NEAR(picture.chip(0)->x(), MelokuViewPicture::kRunWidth - firstRunRight, 1);
    EXPECT_EQ(picture.nextButton()->size(), QSize(120, 50));
}

// ---- preview, through the main window's clean-copy command ------------------------------------

namespace {

// Drives the clean-copy pages through a real main page. The page, the fake platform and the
// recorded notices come from MainPageTest; this class adds the page registration, lookups for what
// is open, and a temporary folder for each test.
class CleanCopyTest : public MainPageTest {
  protected:
    void registerHooks() override { registerMelokuCleanCopyPages(); }
    QList<MelokuFullPage*> fullPages() const {
        // Only pages placed directly on the main page count, so the size of this list tells how
        // many are stacked. The two lookups below search at every depth, because the preview and
        // the chooser sit inside such a page.
        return page->findChildren<MelokuFullPage*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Null when no preview is open. Look it up again after waiting instead of keeping the pointer,
    // since a closed or failed preview is deleted.
    PreviewScreen* preview() const { return page->findChild<PreviewScreen*>(); }
    MelokuViewPicture* chooser() const { return page->findChild<MelokuViewPicture*>(); }
    // Closes every page and lets the deferred deletions run.
    void closeAll() {
        // fullPages() returns its own list, so closing pages does not disturb the loop. Deletion
        // is deferred, which is why the wait is needed. A failed ASSERT leaves only this helper,
        // and the calling test carries on.
        for (MelokuFullPage* p : fullPages()) p->closePage();
        ASSERT_TRUE(waits::until([&] { return fullPages().isEmpty(); }));
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(CleanCopyTest, ThePreviewShowsItsPagesAndOnlyThenEnablesItsButtons) {
    setParts(page->repository(), {{Koto, 0}});
    // With a single usable part there is nothing to choose, so the command skips the chooser and
    // opens the preview at once with part 0 and the koto's kind 3.
    page->cleanCopy();
    PreviewScreen* screen = preview();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->parts(), QList<int>{0});
    EXPECT_EQ(screen->layoutKind(), 3);
    // Building: the progress indicator, no document, every button disabled.
    EXPECT_FALSE(screen->isReady());
    // isVisibleTo() tells whether the spinner would show if the screen did, so the check does not
    // depend on a window being on display.
    EXPECT_TRUE(screen->spinner()->isVisibleTo(screen));
    for (QPushButton* b : {screen->pdfButton(), screen->pngButton(), screen->printButton()}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->size(), QSize(250, 50));
        EXPECT_EQ(b->iconSize(), QSize(30, 30));
    }
    EXPECT_EQ(screen->pdfButton()->text(), QStringLiteral("PDFファイルの保存"));
    EXPECT_EQ(screen->pngButton()->text(), QStringLiteral("PNG画像の保存"));
    EXPECT_EQ(screen->printButton()->text(), QStringLiteral("印刷"));
    screen->printButton()->click();
    EXPECT_EQ(platform.print->requests, 0);

    // The document is built while the event loop runs. Everything checked above must therefore
    // stay before the first wait.
    ASSERT_TRUE(waits::until([&] { return screen->isReady(); }));
    for (QPushButton* b : {screen->pdfButton(), screen->pngButton(), screen->printButton()})
        EXPECT_TRUE(b->isEnabled());
    pdftest::Reader reader(screen->document());
    ASSERT_TRUE(reader.ok());
    EXPECT_GE(reader.pages().size(), 1);
    // The screen must hold one page view for each page of the PDF, counted here by reading the
    // finished document back.
    EXPECT_EQ(screen->pageViews().size(), reader.pages().size());
    // Pages are at most 800 px wide, and the first one is drawn.
    ASSERT_TRUE(waits::until([&] { return screen->pageViews()[0]->isRasterised(); }));
    for (PreviewPage* p : screen->pageViews()) EXPECT_LE(p->width(), PreviewScreen::kMaxPageWidth);
}

TEST_F(CleanCopyTest, ClosingThePreviewBeforeItIsReadyLeavesNothingBehind) {
    setParts(page->repository(), {{Koto, 0}});
    page->cleanCopy();
    // A QPointer turns null when the screen is deleted, which a plain pointer could not show after
    // closeAll().
    QPointer<PreviewScreen> screen = preview();
    ASSERT_TRUE(screen);
    closeAll();
    EXPECT_TRUE(screen.isNull());
    // Whatever was still queued runs into nothing.
    ASSERT_TRUE(waits::nextTurn());
    ASSERT_TRUE(waits::nextTurn());
    EXPECT_EQ(preview(), nullptr);
    EXPECT_TRUE(fullPages().isEmpty());
    // A second opening builds its own document.
    page->cleanCopy();
    ASSERT_NE(preview(), nullptr);
    // preview() is looked up again on every poll and tested for null, because a preview whose
    // build fails closes itself while the loop is waiting.
    ASSERT_TRUE(waits::until([&] { return preview() && preview()->isReady(); }));
}

TEST_F(CleanCopyTest, TwoOpeningsBuildTwoDocumentsWithTheirOwnDates) {
    setParts(page->repository(), {{Koto, 0}});
    page->cleanCopy();
    ASSERT_TRUE(waits::until([&] { return preview() && preview()->isReady(); }));
    // Kept by value, because the screen that owns the document is gone after closeAll().
    const QByteArray first = preview()->document();
    closeAll();
    page->cleanCopy();
    ASSERT_TRUE(waits::until([&] { return preview() && preview()->isReady(); }));
    const QByteArray second = preview()->document();
    // Taken after both builds, so it is an upper limit for both dates.
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    const QByteArray a = pdftest::Reader(first).infoText("CreationDate");
    const QByteArray b = pdftest::Reader(second).infoText("CreationDate");
    EXPECT_FALSE(a.isEmpty());
    EXPECT_FALSE(b.isEmpty());
    // PDF dates run from year down to second with fixed widths, so comparing the text compares the
    // times. Equality is allowed because both builds can fall within the same second.
    EXPECT_LE(a, b);
    EXPECT_LE(b, MelokuPdfDocument::pdfDate(stamp).toLatin1());
}

TEST_F(CleanCopyTest, PrintingHandsEveryPageToThePrintServiceAsOneJob) {
    setParts(page->repository(), {{Koto, 0}});
    page->cleanCopy();
    ASSERT_TRUE(waits::until([&] { return preview() && preview()->isReady(); }));
    PreviewScreen* screen = preview();
    const QByteArray document = screen->document();

    // Drops the notices left by opening the preview, so the empty list checked after the cancelled
    // print speaks for the print alone.
    notices->notices.clear();
    platform.print->cancel = true;
    screen->printButton()->click();
    EXPECT_EQ(platform.print->requests, 1);
    // A cancelled print changes nothing.
    EXPECT_TRUE(screen->isReady());
    EXPECT_EQ(screen->document(), document);
    EXPECT_TRUE(screen->printButton()->isEnabled());
    EXPECT_TRUE(notices->notices.isEmpty());

    // The job carries the name the PDF save proposes: the song title, or
    // "無題" without one.
    platform.print->cancel = false;
    screen->printButton()->click();
    EXPECT_EQ(platform.print->jobName, QStringLiteral("無題"));
    // The title changes while the preview stays open. The next job must pick it up, so the name is
    // read at the click and not when the document is built.
    page->repository().getData().title = QStringLiteral("春の海");
    screen->printButton()->click();
    EXPECT_EQ(platform.print->jobName, QStringLiteral("春の海"));
    // Two jobs have gone through by now, but the count must match the pages of one document.
    EXPECT_EQ(platform.print->printed.size(), screen->pageViews().size());
    EXPECT_EQ(screen->document(), document);
}

TEST_F(CleanCopyTest, TheChooserStaysBeneathThePreviewWithItsChoice) {
    setParts(page->repository(), {{Shakuhachi, 0}, {Koto, 0}, {Shinobue, 0}});
    page->cleanCopy();
    MelokuViewPicture* picture = chooser();
    ASSERT_NE(picture, nullptr);
    // Chosen in reverse on purpose: the preview must still receive {0, 1}.
    picture->chip(1)->click();
    picture->chip(0)->click();
    picture->nextButton()->click();
    PreviewScreen* screen = preview();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->parts(), (QList<int>{0, 1}));
    EXPECT_EQ(screen->layoutKind(), 3);
    ASSERT_EQ(fullPages().size(), 2);
    // Back from the preview: the chooser with the same choice.
    ASSERT_TRUE(waits::until([&] { return screen->isReady(); }));
    // The back button belongs to the full page around the screen, which is its direct parent.
    qobject_cast<MelokuFullPage*>(screen->parentWidget())->backButton()->click();
    ASSERT_TRUE(waits::until([&] { return preview() == nullptr; }));
    // The same pointer as before: the chooser was kept underneath and not built again, which is
    // how its choice survives.
    ASSERT_EQ(chooser(), picture);
    EXPECT_EQ(picture->selectedList(), (QList<bool>{true, true, false}));
    EXPECT_TRUE(picture->nextButton()->isEnabled());
}

TEST_F(CleanCopyTest, APartWithoutPagesIsNeverPreviewedAlone) {
    for (const PartSpec& part : {PartSpec{Seiyou, 0}, PartSpec{Lyrics, 0},
                                 PartSpec{LyricsPitch, 0, 0}, PartSpec{LyricsPitch, 0, 1}}) {
        // Gives each part its own number in a failure message: LyricsPitch with subInst 1 shows as
        // 15 * 10 + 1 = 151, and Lyrics as 140.
        SCOPED_TRACE(part.inst * 10 + part.subInst);
        notices->notices.clear();
        setParts(page->repository(), {part});
        page->cleanCopy();
        EXPECT_EQ(notices->notices,
                  QList<Notice>({{QStringLiteral("清書に対応しているパートがありません"), 5}}));
        EXPECT_TRUE(fullPages().isEmpty());
    }
}

TEST_F(CleanCopyTest, AFailedBuildEndsThePreviewWithANotice) {
    // Reached only from outside the chooser now, but a copy that cannot be
    // built must never leave the preview turning for ever.
    setParts(page->repository(), {{Shakuhachi, 0}, {Lyrics, 0}});
    page->cleanCopy();
    ASSERT_NE(chooser(), nullptr);
    // Calls the preview hook directly for part 1, the lyrics, whose chip the chooser keeps
    // disabled. The shakuhachi is in the document so that cleanCopy() opens the chooser at all;
    // lyrics alone would end in a notice.
    mainPageHooks().printPreview(*page, {1}, 14);
    ASSERT_NE(preview(), nullptr);
    ASSERT_EQ(fullPages().size(), 2);
    // The preview has to close by itself here; nothing in the test closes it.
    ASSERT_TRUE(waits::until([&] { return preview() == nullptr; }));
    EXPECT_EQ(notices->notices.last(), (Notice{QStringLiteral("清書できませんでした"), 5}));
    // Back at the chooser.
    ASSERT_TRUE(waits::until([&] { return fullPages().size() == 1; }));
    EXPECT_NE(chooser(), nullptr);
}

// ---- PDF file ---------------------------------------------------------------------------------

TEST_F(CleanCopyTest, PdfSaveWritesTheDocumentAndOnlyThenSaysSaved) {
    setParts(page->repository(), {{Koto, 0}});
    MyHomePageViewModel& model = page->viewModel();

    // Cancelled: nothing at all.
    model.pdfSave({0}, 3);
    // The save dialog was asked even though it was cancelled, so the fake still holds the title,
    // name and suffix it was given.
    EXPECT_EQ(platform.files->lastTitle, QStringLiteral("譜面の保存（PDF）"));
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("無題.pdf"));
    EXPECT_EQ(platform.files->lastExtensions, QStringList{QStringLiteral("pdf")});
    EXPECT_EQ(platform.files->lastDefaultSuffix, QStringLiteral("pdf"));
    EXPECT_TRUE(notices->notices.isEmpty());

    // A name without a suffix gets ".pdf"; a dot in a folder name is no suffix.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a.b")));
    data().title = QStringLiteral("春の海");
    // The only dot is in the folder name. Looking for a dot in the whole path would take "b/score"
    // for a suffix and leave out ".pdf".
    platform.files->nextSave = dir.filePath(QStringLiteral("a.b/score"));
    model.pdfSave({0}, 3);
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("春の海.pdf"));
    QFile written(dir.filePath(QStringLiteral("a.b/score.pdf")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    pdftest::Reader reader(written.readAll());
    ASSERT_TRUE(reader.ok());
    EXPECT_GE(reader.pages().size(), 1);
    EXPECT_EQ(reader.infoText("Author"), "Me");
    // The whole list is compared, so the order counts too: the progress notice first, the success
    // notice after the file is written. The cancelled save before it added nothing.
    EXPECT_EQ(notices->notices, QList<Notice>({{QStringLiteral("PDFファイルを作成中..."), 10},
                                               {QStringLiteral("保存しました"), 5}}));

    // A file that cannot be written: no success notice, but the reason.
    notices->notices.clear();
    // The save must not create missing folders; it reports the reason on a second line of the
    // notice.
    platform.files->nextSave = dir.filePath(QStringLiteral("no/such/folder/score.pdf"));
    model.pdfSave({0}, 3);
    EXPECT_EQ(notices->notices,
              QList<Notice>(
                  {{QStringLiteral("PDFファイルを作成中..."), 10},
                   {QStringLiteral("保存できませんでした\n保存先のフォルダーがありません"), 5}}));

    // A full disk: the old file stays whole.
    notices->notices.clear();
    const QString kept = dir.filePath(QStringLiteral("a.b/score.pdf"));
    // Contents from the successful save above, checked for being non-empty so that the comparison
    // at the end can't pass on two empty reads.
    const QByteArray before = bytesOf(kept);
    ASSERT_FALSE(before.isEmpty());
    // Makes writes fail with ENOSPC whatever the path, and keeps the earlier handler so it can be
    // put back. Don't place an ASSERT before that happens: it would return early and leave the
    // fault active for later tests.
    const MelokuFileIo::Fault previous =
        MelokuFileIo::setFaultForTesting([](const QString&) { return ENOSPC; });
    platform.files->nextSave = kept;
    model.pdfSave({0}, 3);
    MelokuFileIo::setFaultForTesting(previous);
    EXPECT_EQ(notices->notices.last(),
              (Notice{QStringLiteral("保存できませんでした\nディスクの空き容量が足りません"), 5}));
    EXPECT_EQ(bytesOf(kept), before);
}

TEST_F(CleanCopyTest, ACopyStoppedBetweenPagesGivesNoDocument) {
    setParts(page->repository(), {{Koto, 0}});
    int calls = 0;
    // The callback is asked whether to go on. Returning false must end the build at once, so it is
    // called exactly once and the result is empty, not a partial document.
    const auto copy = page->viewModel().buildCleanCopy({0}, 3, true, [&] {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(copy.has_value());
}

// ---- the print job itself ---------------------------------------------------------------------

TEST(QtPrintService, APdfPrinterGetsTheJobNameAndEveryPageOnA4) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<QByteArray> pages;
    // Three blank pages as PNG data, the form in which paintPages() takes them.
    for (int i = 0; i < 3; ++i) {
        QImage image(289, 409, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pages << png;
    }
    for (bool landscape : {false, true}) {
        const QString path =
            dir.filePath(landscape ? QStringLiteral("l.pdf") : QStringLiteral("p.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Sets job name, paper, orientation and margins, so it must run before painting starts.
        platform::QtPrintService::setUpPrinter(printer, QStringLiteral("Document"), landscape);
        const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Point);
        // 20 mm in points: 20 / 25.4 * 72 = 56.6929. The same margin is expected in both
        // orientations.
        EXPECT_NEAR(margins.left(), 56.6929, 0.001);
        EXPECT_NEAR(margins.top(), 56.6929, 0.001);
        ASSERT_TRUE(platform::QtPrintService::paintPages(printer, pages));
        // Read from disk while the printer object still exists, so paintPages() must have finished
        // the file by the time it returns.
        const auto info = pdftest::pdfInfo(path);
        EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Document"));
        EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("3"));
        // Only the paper name is looked for, because the measurements printed beside it are not
        // the point and both orientations must count as A4.
        EXPECT_TRUE(info.value(QStringLiteral("Page size")).contains(QStringLiteral("(A4)")))
            << info.value(QStringLiteral("Page size")).toStdString();
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("bad.pdf")));
    // Page data that does not decode as an image must be reported as a failure, not printed as a
    // blank page.
    EXPECT_FALSE(platform::QtPrintService::paintPages(printer, {QByteArray("not a png")}));
}
