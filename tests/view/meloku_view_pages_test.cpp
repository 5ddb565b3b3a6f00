// The full pages of the main window as the user meets them: the new-document
// wizard, the song information screen and the settings screen.

#include "view/pages/meloku_view_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "core/meloku_text_limits.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform_qt.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/common/meloku_clock.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/pages/meloku_view_full_page.h"
#include "view/pages/meloku_view_musicinfo.h"
#include "view/pages/meloku_view_new.h"
#include "view/pages/meloku_view_setting.h"

namespace {

// A save stores the seventeen keys in this order, and the tests compare it with the whole write
// log, so a missing, doubled or moved key fails. It is not the screen order: printAppName comes
// last here, but directly after printSong on the settings page.
const QStringList kWriteOrder = {
    "showWelcome",
    "printTitle",
    "printAuthor",
    "printTuning",
    "printTuningPitch",
    "printTempo",
    "printBeat",
    "printRepeat",
    "printSong",
    "outputMidiPitchBend",
    "printShakuhachiRepeat",
    "printShakuhachiFingering",
    "printShinobueKanji",
    "printShinobueFingering",
    "printShamisenSuri",
    "printKotoRepeat",
    "printAppName",
};

// The in-memory store, also recording the order of the writes.
class RecordingPreferences : public fake::Preferences {
  public:
    // The base class stores the value before the key is logged, so a test that has waited for the
    // log to reach a size can read the matching values at once.
    void setBool(const QString& key, bool v) override {
        fake::Preferences::setBool(key, v);
        writes << key;
    }
    // Repeats are kept: two full saves leave 34 entries. A test that counts from zero within a
    // loop has to clear the list itself.
    QStringList writes;
};

// Gives each test a fresh main page in a shown window, over fake platform services and a clock
// that stands still. The pages under test open inside that window, so the helpers find them by
// searching its descendants.
class PagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hooks are shared by the whole process, so whatever an earlier test put there is
        // dropped before the real pages are registered.
        mainPageHooks() = {};
        registerMelokuNewDocumentPages();
        // Set before the main page is made, so that its start-up reads this store and not the one
        // the registry held until now.
        platform::Registry::instance().setPreferences(prefs);
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new MyHomePage(window.get());
        layout->addWidget(page);
        window->show();
        // One turn of the event loop lets the work queued while the page was built and shown run
        // before the test body starts.
        ASSERT_TRUE(waits::nextTurn());
    }
    void TearDown() override {
        // The page goes before its parent window. Qt takes a deleted child off its parent's list,
        // so the reset that follows does not delete it a second time.
        delete page;
        window.reset();
        mainPageHooks() = {};
    }

    // Asks the current page on each call. The start-up test replaces the page, and a reference
    // kept from the old one would dangle.
    MelokuData& data() { return page->repository().getData(); }

    // The song information screen as the main page opens it: the window
    // title follows the document after it has closed.
    static MainPageHooks::PageOpener songScreen() {
        return [](MyHomePage& p) { p.musicInfoDialog(); };
    }

    // Runs `hook` as the main page does (it returns when its page has
    // closed); `steps` act on the open page from inside it. Whatever page is
    // still open afterwards is closed, so a failing step cannot hang the test.
    void run(const MainPageHooks::PageOpener& hook, std::function<void()> steps) {
        // The hook call below blocks in the page's own event loop, so the steps have to be queued
        // first; the timer then fires inside that loop. A failed ASSERT in `steps` only leaves
        // that lambda, so the closing loop still runs and the hook can return.
        QTimer::singleShot(0, window.get(), [this, steps] {
            steps();
            for (auto* full : window->findChildren<MelokuFullPage*>()) full->closePage();
        });
        // Control comes back only when the page has closed, so the lines after run() in a test see
        // the finished result.
        hook(*page);
    }

    // Finds a showing page by its type. Qt still calls a widget visible when another one merely
    // covers it, so a page lower in the stack can be found too. Null means that none is showing,
    // which the tests use to check that a page has closed.
    template <typename T>
    T* open() {
        for (auto* w : window->findChildren<T*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Unlike open(), this goes through the whole list and keeps the last visible page, so the
    // arrow belongs to the page on top and not to one it covers. Null when no full page is open.
    QToolButton* topBack() {
        MelokuFullPage* top = nullptr;
        for (auto* full : window->findChildren<MelokuFullPage*>())
            if (full->isVisible()) top = full;  // the newest is the last child
        return top ? top->backButton() : nullptr;
    }

    // Time moves only through advance(), so the welcome page does not open by itself in a test
    // that leaves the clock alone.
    MelokuManualClock clock;  // the start-up welcome page waits on it
    fake::Platform platform;
    // Shared with the registry: the application writes through the registry's pointer while the
    // test reads the log and the values through this one.
    std::shared_ptr<RecordingPreferences> prefs = std::make_shared<RecordingPreferences>();
    std::unique_ptr<QWidget> window;
    // A child of `window`, yet deleted by hand in TearDown and wherever a test swaps it for a new
    // page.
    MyHomePage* page = nullptr;
};

// ---- wizard -------------------------------------------------------------------------------------

TEST(NewDocumentNames, DefaultNamesNumberRepeatedInstruments) {
    // A number is added only when an instrument occurs more than once, and each instrument is
    // counted on its own: 箏, 尺八, 箏 gives 箏譜1, plain 尺八譜 and 箏譜2.
    const struct {
        QStringList parts;
        QStringList names;
    } cases[] = {
        {{"三味線", "三味線", "三味線"}, {"三味線譜1", "三味線譜2", "三味線譜3"}},
        {{"三味線"}, {"三味線譜"}},
        {{"箏", "尺八", "箏"}, {"箏譜1", "尺八譜", "箏譜2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(melokuNewDefaultNames(c.parts), c.names) << c.parts.join(',').toStdString();
}

TEST_F(PagesTest, PartListHoldsFifteenReordersAndDisablesNextWhenEmpty) {
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        open<MelokuViewNew2>()->nextButton()->click();
        MelokuViewNew3* step3 = open<MelokuViewNew3>();
        ASSERT_TRUE(step3);
        EXPECT_FALSE(step3->nextButton()->isEnabled());
        // Sixteen clicks over thirteen buttons: 0 to 12, then 0, 1 and 2 again. The list is full
        // after the fifteenth, so the last click must add nothing.
        for (int i = 0; i < 16; ++i) step3->instrumentButton(i % 13)->click();
        EXPECT_EQ(step3->partList()->size(), 15);
        // Removing one entry makes room again, 15 to 14, so the next click is accepted and its
        // instrument lands at the end.
        step3->deleteButton(0)->click();
        EXPECT_EQ(step3->partList()->size(), 14);
        step3->instrumentButton(12)->click();
        EXPECT_EQ(step3->partList()->size(), 15);
        EXPECT_EQ(step3->partList()->last(), "笙");
        while (!step3->partList()->isEmpty()) step3->deleteButton(0)->click();
        // The button follows the list in both directions: emptying it by deleting turns 次へ off
        // just as on a page with nothing chosen yet.
        EXPECT_FALSE(step3->nextButton()->isEnabled());

        for (int i : {0, 1, 2}) step3->instrumentButton(i)->click();
        // The target is a gap counted before the entry is taken out. With three entries, gap 3
        // lies below the last one; once entry 0 has left, that is index 2.
        step3->reorder(0, 3);  // the first dropped below the last
        EXPECT_EQ(*step3->partList(), QStringList({"篠笛", "三味線", "尺八"}));
        EXPECT_TRUE(step3->nextButton()->isEnabled());
    });
}

// A drop on the list: the entry lands in the gap nearest the pointer, and
// the move follows the a < b rule.
TEST_F(PagesTest, ADropLandsInTheGapNearestThePointer) {
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        open<MelokuViewNew2>()->nextButton()->click();
        MelokuViewNew3* step3 = open<MelokuViewNew3>();
        for (int i : {0, 1, 2}) step3->instrumentButton(i)->click();  // 尺八 篠笛 三味線
        MelokuNewPartListView* list = step3->listView();
        // The list lays its entries out on a later turn of the event loop.
        ASSERT_TRUE(waits::until([&] {
            // Until the layout has run, the item rectangles are empty or lie on top of each other.
            // A height above zero and a last entry below the first show that the positions
            // measured next are real.
            const QRect last = list->visualItemRect(list->item(2));
            return last.height() > 0 && last.top() > list->visualItemRect(list->item(0)).top();
        }));
        // Points five pixels inside the top or bottom edge of a row and returns the gap the list
        // picks. The upper half gives the gap above the row and the lower half the one below, so
        // row 2 gives 2 or 3.
        const auto gapAt = [&](int row, bool lowerHalf) {
            const QRect r = list->visualItemRect(list->item(row));
            return list->dropIndexAt(
                QPoint(r.center().x(), lowerHalf ? r.bottom() - 5 : r.top() + 5));
        };
        EXPECT_EQ(gapAt(0, false), 0);
        EXPECT_EQ(gapAt(0, true), 1);
        EXPECT_EQ(gapAt(2, true), 3);
        // Near the bottom edge of the viewport, away from the entries, the drop still counts as
        // after the last one.
        EXPECT_EQ(list->dropIndexAt(QPoint(10, list->viewport()->height() - 2)), 3);

        // Emitting the signal takes the place of a real drag: the view only reports the row and
        // the gap, and the page behind it changes the part list.
        emit list->moveRequested(0, gapAt(2, true));  // the first below the last
        EXPECT_EQ(*step3->partList(), QStringList({"篠笛", "三味線", "尺八"}));
        // Moving upwards needs no correction: taking out entry 2 does not shift gap 0, so the
        // entry lands at index 0.
        emit list->moveRequested(2, gapAt(0, false));  // the last above the first
        EXPECT_EQ(*step3->partList(), QStringList({"尺八", "篠笛", "三味線"}));
        // Gap 1 is directly below entry 0. With that entry taken out the gap becomes index 0
        // again, so the order is unchanged.
        emit list->moveRequested(0, gapAt(0, true));  // into its own gap: stays
        EXPECT_EQ(*step3->partList(), QStringList({"尺八", "篠笛", "三味線"}));
        EXPECT_EQ(list->count(), 3);
    });
}

TEST_F(PagesTest, DoneCreatesTheNewDocument) {
    // An old title and path are put in so that the checks below show both being replaced, not
    // merely empty from the start.
    data().title = "old";
    data().filePath = "/tmp/old.mlk";
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        auto* step2 = open<MelokuViewNew2>();
        step2->titleField()->setText("曲");
        step2->nextButton()->click();
        auto* step3 = open<MelokuViewNew3>();
        step3->instrumentButton(0)->click();   // 尺八
        step3->instrumentButton(12)->click();  // 笙
        step3->nextButton()->click();
        auto* step4 = open<MelokuViewNew4>();
        ASSERT_EQ(step4->nameFields().size(), 2);
        EXPECT_EQ(step4->nameFields()[0]->text(), "尺八譜");
        // The line break must not reach the part list as it is: the name is expected in the
        // document with a space in its place.
        step4->nameFields()[1]->setText("笙の\n譜");
        step4->doneButton()->click();
    });
    EXPECT_FALSE(open<MelokuFullPage>());
    const MelokuData& d = data();
    ASSERT_EQ(d.chList.size(), 2);
    EXPECT_EQ(d.chList[0]->inst, 0);
    // The starting style depends on the instrument: 尺八 (0) gets 1 while 笙 (12) gets 0. The other
    // starting values are the same for both parts.
    EXPECT_EQ(d.chList[0]->style, 1);
    EXPECT_EQ(d.chList[1]->inst, 12);
    EXPECT_EQ(d.chList[1]->style, 0);
    for (const auto& ch : d.chList) {
        EXPECT_EQ(ch->subInst, 0);
        EXPECT_EQ(ch->playInst, 0);
        EXPECT_EQ(ch->sound, 1);
    }
    EXPECT_EQ(d.chNameList, QStringList({"尺八譜", "笙の 譜"}));
    bool shakuhachiTuning = false;
    // Searched for, not read at a fixed index, because the test only needs the entry to exist and
    // not its place in the list.
    for (const auto& t : d.tuningList)
        if (t->ch == 0 && t->position == 0 && t->tuning == 7) shakuhachiTuning = true;
    EXPECT_TRUE(shakuhachiTuning);
    ASSERT_EQ(d.beatList.size(), 1);
    EXPECT_EQ(d.beatList[0]->bar, 0);
    EXPECT_EQ(d.beatList[0]->signature, QList<qint64>({4, 4}));
    ASSERT_EQ(d.tempoList.size(), 1);
    EXPECT_EQ(d.tempoList[0]->position, 0);
    EXPECT_EQ(d.tempoList[0]->kind, 0);
    EXPECT_EQ(d.tempoList[0]->bpm, 120);
    EXPECT_EQ(d.tempoList[0]->bpm2, 120);
    EXPECT_EQ(d.tempoList[0]->changePoint, 0);
    EXPECT_TRUE(d.tempoList[0]->signature.isEmpty());
    EXPECT_TRUE(d.scoreList.isEmpty());
    EXPECT_EQ(d.ch, 0);
    // A document fresh from the wizard has nothing to save yet and no file, so it is neither
    // marked as edited nor tied to the old path.
    EXPECT_FALSE(d.edited);
    EXPECT_TRUE(d.filePath.isEmpty());
    EXPECT_EQ(d.title, "曲");
    EXPECT_EQ(platform.window->title(), "曲 - Kanzora");
    EXPECT_EQ(d.historyList.size(), 1);
    // One snapshot: undo has nothing to go back to.
    page->repository().undo();
    EXPECT_EQ(data().chList.size(), 2);
}

// A page that asks for text opens with its first field focused, so typing
// starts there; a page without text takes the keys itself, away from the
// page it covers.
TEST_F(PagesTest, EveryTextPageOpensWithItsFirstFieldFocused) {
    // Qt reports no focus widget while the application has no active window, so the focus checks
    // need the window active first.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Polls, because the focus can arrive on a later turn of the event loop than the click that
    // opened the page.
    const auto focusIs = [](QWidget* expected) {
        return waits::until([&] { return QApplication::focusWidget() == expected; });
    };
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        auto* step2 = open<MelokuViewNew2>();
        ASSERT_TRUE(step2);
        EXPECT_TRUE(focusIs(step2->titleField()));
        // Typed keys go where the focus is (QTest types ASCII keys only).
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sakura"));
        EXPECT_EQ(step2->titleField()->text(), QStringLiteral("Sakura"));
        step2->nextButton()->click();
        auto* step3 = open<MelokuViewNew3>();
        ASSERT_TRUE(step3);
        EXPECT_TRUE(waits::until([&] {
            QWidget* f = QApplication::focusWidget();
            // Step 3 has no text field, so it is enough that the focus lies anywhere in the frame
            // around it; what matters is that the covered page no longer gets the keys.
            return f && (f == step3->parentWidget() || step3->parentWidget()->isAncestorOf(f));
        })) << "the keys leave the page below";
        step3->instrumentButton(3)->click();
        step3->nextButton()->click();
        auto* step4 = open<MelokuViewNew4>();
        ASSERT_TRUE(step4);
        EXPECT_TRUE(focusIs(step4->nameFields().first()));
    });
    run(songScreen(), [&] {
        auto* info = open<MelokuViewMusicInfo>();
        ASSERT_TRUE(info);
        EXPECT_TRUE(focusIs(info->titleField()));
    });
}

TEST_F(PagesTest, NarimonoGetsNoOptionBitsAndEmptyTitleReadsUntitled) {
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        open<MelokuViewNew2>()->nextButton()->click();
        auto* step3 = open<MelokuViewNew3>();
        step3->instrumentButton(8)->click();  // 鳴物
        step3->nextButton()->click();
        open<MelokuViewNew4>()->doneButton()->click();
    });
    ASSERT_EQ(data().chList.size(), 1);
    EXPECT_EQ(data().chList[0]->inst, 8);
    // Instrument 8 starts with style 0, where 尺八 in the same wizard starts with 1.
    EXPECT_EQ(data().chList[0]->style, 0);
    EXPECT_EQ(platform.window->title(), "無題 - Kanzora");
}

TEST_F(PagesTest, BackKeepsWhatThePageBelowHeld) {
    const qsizetype parts = data().chList.size();
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        auto* step2 = open<MelokuViewNew2>();
        step2->titleField()->setText("t");
        step2->authorField()->setText("a");
        step2->nextButton()->click();
        auto* step3 = open<MelokuViewNew3>();
        step3->instrumentButton(3)->click();
        step3->nextButton()->click();
        // This text is lost on purpose: step 4 is built anew from the part list the next time, so
        // the default names checked below must show instead of it.
        open<MelokuViewNew4>()->nameFields()[0]->setText("typed");
        topBack()->click();  // back from step 4
        ASSERT_TRUE(waits::nextTurn());
        EXPECT_FALSE(open<MelokuViewNew4>());
        EXPECT_EQ(*step3->partList(), QStringList({"箏"}));
        // A second 箏 makes the instrument a repeated one, so the names change from plain 箏譜 to 箏譜1
        // and 箏譜2.
        step3->instrumentButton(3)->click();
        step3->nextButton()->click();
        auto* again = open<MelokuViewNew4>();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->nameFields()[0]->text(), "箏譜1");
        EXPECT_EQ(again->nameFields()[1]->text(), "箏譜2");
        topBack()->click();
        // There is no event turn between these two clicks, so step 4 must already be hidden when
        // topBack() searches again; otherwise the same arrow would be clicked twice.
        topBack()->click();  // back from step 3
        ASSERT_TRUE(waits::nextTurn());
        EXPECT_EQ(step2->titleField()->text(), "t");
        EXPECT_EQ(step2->authorField()->text(), "a");
        step2->nextButton()->click();
        // Going back keeps the page below but not the page that was left: step 3 opens again
        // without the parts chosen earlier, while step 2 still holds its texts.
        EXPECT_TRUE(open<MelokuViewNew3>()->partList()->isEmpty());
        topBack()->click();
        topBack()->click();  // back from step 2
        topBack()->click();  // back from the welcome page
    });
    EXPECT_EQ(data().chList.size(), parts);  // the start-up document stays
    EXPECT_FALSE(open<MelokuFullPage>());
}

// At start-up with an empty store the welcome page opens 100 ms after the
// preferences were read, over the start-up document.
TEST_F(PagesTest, StartUpWizardBackLeavesTheDocumentAndDoneSetsTheTitle) {
    // Each way out needs its own main page, because the welcome page under test belongs to that
    // page's start-up.
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish);
        delete page;
        page = new MyHomePage(window.get());
        window->layout()->addWidget(page);
        ASSERT_TRUE(waits::nextTurn());
        // A marker title: going back must leave it alone, while finishing must replace it with the
        // document's.
        platform.window->setTitle("before");
        const qsizetype parts = data().chList.size();
        const QString title = data().title;
        // The clock counts microseconds. 99'000 is 99 ms, just short of the delay, and the 1'000
        // added later makes exactly 100 ms.
        clock.advance(99'000);
        EXPECT_FALSE(open<MelokuFullPage>());
        bool welcomed = false;
        // The same arrangement as run(), written out because here the clock opens the page and not
        // a hook. The steps must be queued before advance(), which blocks while the page is open.
        QTimer::singleShot(0, window.get(), [&] {
            welcomed = open<MelokuViewNew>() != nullptr;
            if (finish) {
                open<MelokuViewNew>()->newButton()->click();
                open<MelokuViewNew2>()->titleField()->setText("六段");
                open<MelokuViewNew2>()->nextButton()->click();
                open<MelokuViewNew3>()->instrumentButton(3)->click();
                open<MelokuViewNew3>()->nextButton()->click();
                open<MelokuViewNew4>()->doneButton()->click();
            } else {
                topBack()->click();
            }
            for (auto* full : window->findChildren<MelokuFullPage*>()) full->closePage();
        });
        clock.advance(1'000);  // returns once the welcome page has closed
        EXPECT_TRUE(welcomed);
        if (finish) {
            EXPECT_EQ(platform.window->title(), "六段 - Kanzora");
            EXPECT_EQ(data().chNameList, QStringList({"箏譜"}));
        } else {
            EXPECT_EQ(platform.window->title(), "before");
            EXPECT_EQ(data().chList.size(), parts);
            EXPECT_EQ(data().title, title);
        }
    }
}

// An open-file dialog that notes whether a full page was still showing
// when it was asked.
class WatchingFileDialogs : public fake::FileDialogs {
  public:
    // Looks for open full pages at the moment of the call, then answers as the plain fake does. It
    // goes through all top-level widgets because it has no link to the test's window.
    std::optional<QString> openFile(const QString& title, const QStringList& extensions) override {
        ++asked;
        pageShowing = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* full : w->findChildren<MelokuFullPage*>())
                if (full->isVisible()) pageShowing = true;
        return fake::FileDialogs::openFile(title, extensions);
    }
    int asked = 0;
    // Starts as true, so a test that expects no page showing fails if the dialog was never asked
    // for.
    bool pageShowing = true;
};

// The dialog must wait until the welcome page is gone. Cancelling it must then leave the parts,
// title, history and edited flag as they were.
TEST_F(PagesTest, OpenFileRouteAsksAfterThePageClosed) {
    auto files = std::make_shared<WatchingFileDialogs>();
    platform::Registry::instance().setFileDialogs(files);
    files->nextOpen = std::nullopt;  // the user cancels the dialog
    data().title = "start";
    // With nothing unsaved, no question comes between the button and the file dialog.
    data().edited = false;
    const qsizetype parts = data().chList.size();
    const qsizetype history = data().historyList.size();
    run(mainPageHooks().welcomePage, [&] { open<MelokuViewNew>()->openButton()->click(); });
    EXPECT_EQ(files->asked, 1);
    EXPECT_FALSE(files->pageShowing);
    EXPECT_EQ(files->lastExtensions, QStringList({"mlk"}));
    EXPECT_EQ(data().chList.size(), parts);
    EXPECT_EQ(data().title, "start");
    EXPECT_EQ(data().historyList.size(), history);
    EXPECT_FALSE(data().edited);
}

// Two steps on the way to the file dialog could each ask about unsaved data: starting a new
// document, and opening a file from its welcome page. One yes has to cover both.
TEST_F(PagesTest, NewDocumentThenOpenAsksAboutUnsavedDataOnce) {
    auto files = std::make_shared<WatchingFileDialogs>();
    platform::Registry::instance().setFileDialogs(files);
    files->nextOpen = std::nullopt;  // the user cancels the dialog
    RecordingNoticeService notices;
    notices.answer = true;
    // The assertion makes sure that saving the history marked the document as edited; without that
    // mark there would be nothing to ask about.
    const auto edit = [&](const QString& title) {
        data().title = title;
        page->repository().saveHistory();  // as every edit does
        ASSERT_TRUE(data().edited);
    };
    edit("changed");
    const MainPageHooks::PageOpener newDocument = [](MyHomePage& p) { p.newDocument(); };
    run(newDocument, [&] { open<MelokuViewNew>()->openButton()->click(); });
    EXPECT_EQ(files->asked, 1) << "the open went on to its file dialog";
    // Exactly one entry: the yes given for the new document was still good when the open button
    // went on to the dialog.
    EXPECT_EQ(notices.questions,
              QStringList{QStringLiteral("未保存のデータがあります。操作を続けますか？")});

    // The answer holds for the document as it was; an edit since asks again.
    page->viewModel().fileOpen();
    // The dialog was cancelled and nothing was edited since, so the earlier yes still holds: no
    // second question, but a second dialog.
    EXPECT_EQ(notices.questions.size(), 1);
    EXPECT_EQ(files->asked, 2);
    // A new edit ends the earlier yes, so the next open asks again, and this time the answer is
    // no.
    edit("changed again");
    notices.answer = false;
    page->viewModel().fileOpen();
    EXPECT_EQ(notices.questions.size(), 2);
    EXPECT_EQ(files->asked, 2) << "no stays with the document";
    // A refusal is not remembered the way a yes is: the same unchanged document asks once more,
    // and the welcome page stays shut.
    page->newDocument();
    EXPECT_EQ(notices.questions.size(), 3) << "a no holds for nothing";
    EXPECT_FALSE(open<MelokuViewNew>());
}

// Enter goes on from a wizard page as its forward button would; Escape
// leaves a page as its back arrow does.
TEST_F(PagesTest, EnterGoesOnThroughTheWizardAndEscapeLeavesAPage) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Sends the key to whatever holds the focus instead of naming a field, so the step also fails
    // when a page did not take the keys.
    const auto keyOnFocus = [](Qt::Key key) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        QTest::keyClick(f, key);
    };
    // Waits until the focus is on the page or on something inside it. Step 3 is checked through
    // its parent widget, because the frame itself may hold the focus there.
    const auto focusIn = [](QWidget* page) {
        return waits::until([page] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == page || page->isAncestorOf(f));
        });
    };
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        auto* step2 = open<MelokuViewNew2>();
        ASSERT_TRUE(step2);
        ASSERT_TRUE(focusIn(step2));
        keyOnFocus(Qt::Key_Escape);
        ASSERT_TRUE(waits::until([&] { return !open<MelokuViewNew2>(); }));
        ASSERT_TRUE(open<MelokuViewNew>()) << "Escape went back one page only";

        open<MelokuViewNew>()->newButton()->click();
        step2 = open<MelokuViewNew2>();
        ASSERT_TRUE(focusIn(step2));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sakura"));
        keyOnFocus(Qt::Key_Return);
        auto* step3 = open<MelokuViewNew3>();
        ASSERT_TRUE(step3) << "Enter in the title field goes on";
        ASSERT_TRUE(focusIn(step3->parentWidget()));
        keyOnFocus(Qt::Key_Escape);
        ASSERT_TRUE(waits::until([&] { return !open<MelokuViewNew3>(); }));
        ASSERT_TRUE(focusIn(step2)) << "the keys came back to the page below";
        // The typed title survived the trip to step 3 and back, so Escape there closed only the
        // upper page.
        EXPECT_EQ(step2->titleField()->text(), QStringLiteral("Sakura"));
        keyOnFocus(Qt::Key_Return);
        step3 = open<MelokuViewNew3>();
        ASSERT_TRUE(step3);
        ASSERT_TRUE(focusIn(step3->parentWidget()));
        // Qt::Key_Enter is the keypad key and Qt::Key_Return the main one. Both are tried here,
        // and neither may get past a forward button that is off.
        keyOnFocus(Qt::Key_Enter);
        EXPECT_FALSE(open<MelokuViewNew4>()) << "no part chosen: 次へ is off";
        step3->instrumentButton(3)->click();
        // The chosen part has turned 次へ on, so a key like the one that did nothing a moment ago
        // now opens step 4.
        keyOnFocus(Qt::Key_Return);
        auto* step4 = open<MelokuViewNew4>();
        ASSERT_TRUE(step4);
        ASSERT_TRUE(focusIn(step4));
        keyOnFocus(Qt::Key_Return);
    });
    EXPECT_EQ(data().title, "Sakura");
    ASSERT_EQ(data().chList.size(), 1) << "Enter on the last page completes it";
    EXPECT_EQ(data().chNameList, QStringList{"箏譜"});

    // The song information page: Escape cancels, Enter in a one-line field is OK.
    const struct {
        Qt::Key key;
        const char* title;
        bool edited;
    } songKeys[] = {{Qt::Key_Escape, "a", false}, {Qt::Key_Return, "abc", true}};
    // Both rounds start from "a" and type "bc" after it. Escape must leave "a" and the flag
    // untouched, while Return must store "abc" and mark the document as edited.
    for (const auto& k : songKeys) {
        data().title = "a";
        data().edited = false;
        run(mainPageHooks().musicInfoPage, [&] {
            auto* info = open<MelokuViewMusicInfo>();
            ASSERT_TRUE(focusIn(info));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bc"));
            keyOnFocus(k.key);
            EXPECT_TRUE(waits::until([&] { return !open<MelokuViewMusicInfo>(); }));
        });
        EXPECT_EQ(data().title, k.title) << k.key;
        EXPECT_EQ(data().edited, k.edited) << k.key;
    }
}

// ---- song information ---------------------------------------------------------------------------

TEST_F(PagesTest, SongOkRecordsOneSnapshotAndUndoBringsBackTheTexts) {
    data().title = "a";
    data().author = "b";
    data().song = "s";
    data().comment = "c";
    // Puts the four starting texts into the history, so that the undo below has a state to return
    // to. It also marks the document as edited, hence the reset on the next line.
    page->repository().saveHistory();
    data().edited = false;
    run(mainPageHooks().musicInfoPage, [&] {
        auto* info = open<MelokuViewMusicInfo>();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->titleField()->text(), "a");
        info->titleField()->setText("x,y");
        // A control character cannot be kept in a name; it is expected in the document as a space,
        // giving "x y".
        info->authorField()->setText(QString("x") + QChar(1) + "y");
        info->songField()->setPlainText("line1\nline2\tx");
        // Line ends are brought to a single "\n", while the tab and the break in the song text
        // above are kept.
        info->commentField()->setPlainText("c1\r\nc2");
        info->okButton()->click();
    });
    EXPECT_EQ(data().title, "x,y");
    EXPECT_EQ(data().author, "x y");
    EXPECT_EQ(data().song, "line1\nline2\tx");
    EXPECT_EQ(data().comment, "c1\nc2");
    EXPECT_TRUE(data().edited);
    // One undo must bring back all four texts, which works only if OK recorded them together in
    // one snapshot.
    page->repository().undo();
    EXPECT_EQ(data().title, "a");
    EXPECT_EQ(data().author, "b");
    EXPECT_EQ(data().song, "s");
    EXPECT_EQ(data().comment, "c");
}

TEST_F(PagesTest, SongOkWithoutChangeStillMarksEditedAndEmptyTitleReadsUntitled) {
    data().edited = false;
    const qsizetype history = data().historyList.size();
    run(songScreen(), [&] { open<MelokuViewMusicInfo>()->okButton()->click(); });
    EXPECT_TRUE(data().edited);
    // OK records a snapshot even when no text was changed, so the history grows by one.
    EXPECT_EQ(data().historyList.size(), history + 1);
    data().title = "t";
    run(songScreen(), [&] {
        open<MelokuViewMusicInfo>()->titleField()->clear();
        open<MelokuViewMusicInfo>()->okButton()->click();
    });
    EXPECT_TRUE(data().title.isEmpty());
    EXPECT_EQ(platform.window->title(), "無題 - Kanzora");
}

// Lines of Japanese text, as a song text is.
QString songLines(int count) {
    // The lines are numbered from 1 and joined without a break at the end, so `count` lines are
    // exactly `count` text blocks.
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QStringLiteral("さくらさくら　第%1行").arg(i);
    return lines.join('\n');
}

// Every line of the field lies inside its visible area.
void expectAllLinesVisible(QPlainTextEdit* field) {
    // A new cursor stands at the start of the document. Its rectangle and the one at the end are
    // measured within the viewport, so both lying inside it, with no scroll range left, means that
    // no line is hidden.
    QTextCursor start(field->document());
    QTextCursor end(field->document());
    end.movePosition(QTextCursor::End);
    EXPECT_GE(field->cursorRect(start).top(), 0);
    EXPECT_LE(field->cursorRect(end).bottom(), field->viewport()->height())
        << field->document()->blockCount() << " lines in " << field->height() << " px";
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
}

TEST_F(PagesTest, SongFieldsGrowWithTheirLines) {
    data().song = songLines(8);
    data().comment = songLines(8);
    run(songScreen(), [&] {
        auto* info = open<MelokuViewMusicInfo>();
        ASSERT_TRUE(waits::nextTurn());
        // Eight lines from the document are all shown when the screen opens.
        for (QPlainTextEdit* field : {info->songField(), info->commentField()})
            expectAllLinesVisible(field);

        QPlainTextEdit* song = info->songField();
        // Measures directly after setting the text, with no event turn between, so the field has
        // to adjust its height as part of the text change.
        const auto heightFor = [&](const QString& text) {
            song->setPlainText(text);
            expectAllLinesVisible(song);
            return song->height();
        };
        const int one = heightFor(songLines(1));
        const int six = heightFor(songLines(6));
        EXPECT_EQ(one, six) << "at least six lines high";
        int previous = six;
        // Six lines is the least height, so growth shows from the seventh line on, and each
        // further line must add to it.
        for (int lines = 7; lines <= 12; ++lines) {
            SCOPED_TRACE(lines);
            const int h = heightFor(songLines(lines));
            EXPECT_GT(h, previous);
            previous = h;
        }
        // A line too long for the width wraps and counts as the lines it takes.
        const int wrapped = heightFor(songLines(11) + "\n" + QString(80, QChar(0x3042)));
        EXPECT_GT(wrapped, previous);
        // Typing a line break at the end grows the field at once.
        song->setPlainText(songLines(12));
        const int before = song->height();
        // Ctrl+End puts the cursor behind the last line, so that Return adds a thirteenth line
        // instead of splitting an earlier one.
        QTest::keyClick(song, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(song, Qt::Key_Return);
        QTest::keyClicks(song, "x");
        EXPECT_GT(song->height(), before);
        expectAllLinesVisible(song);
        info->cancelButton()->click();
    });
}

TEST_F(PagesTest, TextsSaveAndReopenAsTyped) {
    QTemporaryDir dir;
    // The longest title a document file gives back, and one the field cuts
    // to it as it is typed.
    const QString longTitle = QString(MelokuTextLimits::maxNameChars, QChar(0x66F2));  // 曲
    const QString tooLongTitle = longTitle + QStringLiteral("曲曲");
    // The second set of texts is what a save and reopen gives back. An ASCII comma in a title
    // returns as the full-width one (U+FF0C), and a song line reading "#/song" returns with a
    // space behind it, so it cannot be taken for the closing key.
    const struct {
        const char* name;
        QString title, author, song;
        QString title2, author2, song2;  // after saving and reopening
    } cases[] = {
        {"comma", "a,b", "", "", "a\uFF0Cb", "", ""},
        {"closing key line", "t", "", "x\n#/song\ny", "t", "", "x\n#/song \ny"},
        {"pasted control character", "t", QString("x") + QChar(1) + "y", "", "t", "x y", ""},
        {"long title", longTitle, "", "", longTitle, "", ""},
        {"title past the longest", tooLongTitle, "", "", longTitle, "", ""},
        {"empty", "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(songScreen(), [&] {
            auto* info = open<MelokuViewMusicInfo>();
            info->titleField()->setText(c.title);
            info->authorField()->setText(c.author);
            info->songField()->setPlainText(c.song);
            info->okButton()->click();
        });
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mlk");
        platform.files->nextSave = path;
        page->viewModel().fileSave(false);
        ASSERT_EQ(data().filePath, path);
        // Overwrites the texts in memory, so that the values checked after reopening can only have
        // come from the file.
        data().title = data().author = data().song = "other";
        // Without this the open could stop at the question about unsaved data.
        data().edited = false;
        platform.files->nextOpen = path;
        page->viewModel().fileOpen();
        EXPECT_EQ(data().title, c.title2);
        EXPECT_EQ(data().title.size(), c.title2.size());
        EXPECT_EQ(data().author, c.author2);
        EXPECT_EQ(data().song, c.song2);
    }
}

// What the user pastes with Ctrl+V into a field.
void pasteInto(QWidget* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// The song and the comment take no more than a document file gives back, so
// that a pasted text saves and reopens as the field shows it, with no cut
// notice; typing at the limit adds nothing.
TEST_F(PagesTest, SongAndCommentTakeNoMoreThanTheFileKeeps) {
    QTemporaryDir dir;
    constexpr qsizetype limit = MelokuTextLimits::maxLongTextChars;
    const QString clef = QString::fromUcs4(U"\U0001D11E");  // two UTF-16 units
    // The limit counts UTF-16 units. One character already in the field leaves limit - 1 for the
    // paste. A clef takes two units, so behind "a" only (limit - 2) / 2 of them fit: an even limit
    // ends one unit short instead of keeping half a pair.
    const struct {
        const char* name;
        QString before;  // the field's text before the paste, the cursor at its end
        QString pasted;
        QString kept;
    } cases[] = {
        {"70,000 characters", "", QString(70000, u'歌'), QString(limit, u'歌')},
        {"lines", "", QStringLiteral("ab\n").repeated(30000),
         QStringLiteral("ab\n").repeated(30000).left(limit)},
        {"after what is there", "前", QString(70000, u'x'), "前" + QString(limit - 1, u'x')},
        {"a character outside the basic plane at the limit", "a", clef.repeated(40000),
         "a" + clef.repeated((limit - 2) / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(songScreen(), [&] {
            auto* info = open<MelokuViewMusicInfo>();
            for (QPlainTextEdit* field : {info->songField(), info->commentField()}) {
                field->setPlainText(c.before);
                field->moveCursor(QTextCursor::End);
                pasteInto(field, c.pasted);
                EXPECT_EQ(field->toPlainText(), c.kept);
                // Only a completely full field can be checked this way. In the clef case one unit
                // is left over, and a typed letter could still fit.
                if (c.kept.size() == limit) {
                    QTest::keyClicks(field, "yz");
                    EXPECT_EQ(field->toPlainText(), c.kept);
                }
                // Filled once more from the start, so that the text OK stores comes from the paste
                // alone and not from the typing tried above.
                field->setPlainText(c.before);
                field->moveCursor(QTextCursor::End);
                pasteInto(field, c.pasted);
            }
            info->okButton()->click();
        });
        EXPECT_EQ(data().song, c.kept);
        EXPECT_EQ(data().comment, c.kept);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mlk");
        platform.files->nextSave = path;
        page->viewModel().fileSave(false);
        ASSERT_EQ(data().filePath, path);
        data().song = data().comment = "other";
        data().edited = false;
        // Made after the save, so it records only what the reopening reports; a text cut on
        // reading would show up here.
        RecordingNoticeService notices;
        platform.files->nextOpen = path;
        page->viewModel().fileOpen();
        EXPECT_EQ(data().song, c.kept);
        EXPECT_EQ(data().comment, c.kept);
        EXPECT_TRUE(notices.notices.isEmpty());
    }
}

// The new-document wizard's title, author and part names take no more than
// a name a document file gives back.
TEST_F(PagesTest, WizardNamesTakeNoMoreThanTheFileKeeps) {
    // Forty characters past the limit, so a field that does not cut the paste holds visibly more
    // than `kept`.
    const QString longName(MelokuTextLimits::maxNameChars + 40, u'名');
    const QString kept = longName.left(MelokuTextLimits::maxNameChars);
    run(mainPageHooks().welcomePage, [&] {
        open<MelokuViewNew>()->newButton()->click();
        auto* step2 = open<MelokuViewNew2>();
        for (QLineEdit* field : {step2->titleField(), step2->authorField()}) {
            pasteInto(field, longName);
            EXPECT_EQ(field->text(), kept);
        }
        step2->nextButton()->click();
        auto* step3 = open<MelokuViewNew3>();
        step3->instrumentButton(0)->click();
        step3->nextButton()->click();
        auto* step4 = open<MelokuViewNew4>();
        ASSERT_EQ(step4->nameFields().size(), 1);
        // The field already holds the default name. Selecting it makes the paste replace it;
        // otherwise the name would use up part of the limit.
        step4->nameFields()[0]->selectAll();
        pasteInto(step4->nameFields()[0], longName);
        EXPECT_EQ(step4->nameFields()[0]->text(), kept);
        step4->doneButton()->click();
    });
    EXPECT_EQ(data().title, kept);
    EXPECT_EQ(data().author, kept);
    EXPECT_EQ(data().chNameList, QStringList{kept});
}

TEST_F(PagesTest, SongCancelAndBackWriteNothing) {
    data().title = "a";
    data().edited = false;
    const qsizetype history = data().historyList.size();
    for (bool useBack : {false, true}) {
        run(mainPageHooks().musicInfoPage, [&] {
            auto* info = open<MelokuViewMusicInfo>();
            info->titleField()->setText("changed");
            info->songField()->setPlainText("changed");
            if (useBack)
                topBack()->click();
            else
                info->cancelButton()->click();
        });
        EXPECT_EQ(data().title, "a");
        // The song was never set in this test, so it must still be empty although the field held a
        // text when the page closed.
        EXPECT_TRUE(data().song.isEmpty());
        EXPECT_FALSE(data().edited);
        EXPECT_EQ(data().historyList.size(), history);
    }
}

// ---- settings -----------------------------------------------------------------------------------

TEST_F(PagesTest, SettingsShowDefaultsAndWriteAllKeysInOrderAfterAChange) {
    run(mainPageHooks().settingPage, [&] {
        auto* setting = open<MelokuViewSetting>();
        ASSERT_TRUE(setting);
        // Screen order, with each switch at its default.
        const struct {
            const char* key;
            bool on;
        } screen[] = {
            {"showWelcome", true},
            {"printTitle", true},
            {"printAuthor", true},
            {"printTuning", true},
            {"printTuningPitch", true},
            {"printTempo", true},
            {"printBeat", false},
            {"printRepeat", false},
            {"printSong", true},
            {"printAppName", true},
            {"outputMidiPitchBend", true},
            {"printShakuhachiRepeat", true},
            {"printShakuhachiFingering", false},
            {"printShinobueKanji", false},
            {"printShinobueFingering", false},
            {"printShamisenSuri", false},
            {"printKotoRepeat", true},
        };
        // Each switch carries its preference key as object name, so comparing the names in turn
        // checks both the order on screen and the key behind each switch.
        const QList<QCheckBox*> switches = setting->switchesInOrder();
        ASSERT_EQ(switches.size(), 17);
        for (int i = 0; i < 17; ++i) {
            SCOPED_TRACE(screen[i].key);
            EXPECT_EQ(switches[i]->objectName(), screen[i].key);
            EXPECT_EQ(switches[i]->isChecked(), screen[i].on);
            EXPECT_TRUE(switches[i]->isEnabled());
        }
        // The same label under two sections, one key each.
        EXPECT_EQ(setting->switchOf("printShakuhachiRepeat")->text(), "同じ音を「ゝ」と表記する");
        EXPECT_EQ(setting->switchOf("printKotoRepeat")->text(), "同じ音を「ゝ」と表記する");
        EXPECT_EQ(setting->switchOf("printShakuhachiFingering")->text(),
                  setting->switchOf("printShinobueFingering")->text());
        ASSERT_TRUE(waits::nextTurn());
        // Opening the page and filling its switches must not count as a change: nothing is
        // written, even after a turn of the event loop.
        EXPECT_TRUE(prefs->writes.isEmpty());

        setting->switchOf("printKotoRepeat")->click();
        // The document's setting changes within the click itself; the store follows later, which
        // is why its contents are waited for.
        EXPECT_FALSE(data().setting.printKotoRepeat);
        EXPECT_TRUE(data().setting.printShakuhachiRepeat);
        // One changed switch saves all seventeen keys, not only its own.
        ASSERT_TRUE(waits::until([&] { return prefs->writes.size() == 17; }));
        EXPECT_EQ(prefs->writes, kWriteOrder);
        EXPECT_FALSE(prefs->values["printKotoRepeat"]);
        EXPECT_TRUE(prefs->values["printShakuhachiRepeat"]);

        setting->switchOf("printShakuhachiRepeat")->click();
        // The log was not cleared, so the second full save brings it to 34. The first switch must
        // still be stored as off after it.
        ASSERT_TRUE(waits::until([&] { return prefs->writes.size() == 34; }));
        EXPECT_FALSE(prefs->values["printShakuhachiRepeat"]);
        EXPECT_FALSE(prefs->values["printKotoRepeat"]);

        setting->returnButton()->click();
    });
    EXPECT_FALSE(open<MelokuFullPage>());
}

// Enter leaves the settings page by its one way on, as it goes on in the
// wizard and the song page; a switch holding the keys keeps its value.
TEST_F(PagesTest, EnterOnTheSettingsPageGoesBack) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Both Enter keys with the focus left where the page put it, then Return with a switch
    // focused, where the key could have toggled the switch instead of leaving.
    const struct {
        Qt::Key key;
        bool onASwitch;
    } cases[] = {{Qt::Key_Return, false}, {Qt::Key_Enter, false}, {Qt::Key_Return, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onASwitch ? "on a switch" : "on the page");
        const MelokuSetting before = data().setting;
        bool closedByTheKey = false;
        run(mainPageHooks().settingPage, [&] {
            auto* setting = open<MelokuViewSetting>();
            ASSERT_TRUE(setting);
            if (c.onASwitch) setting->switchOf("printBeat")->setFocus();
            QWidget* full = setting->parentWidget();
            ASSERT_TRUE(waits::until([&] {
                QWidget* f = QApplication::focusWidget();
                return f && (f == full || full->isAncestorOf(f));
            }));
            QTest::keyClick(QApplication::focusWidget(), c.key);
            // Noted inside the steps, because run() closes any page still open afterwards and
            // would hide a key that did nothing.
            closedByTheKey = waits::until([&] { return !open<MelokuViewSetting>(); });
        });
        EXPECT_TRUE(closedByTheKey);
        EXPECT_EQ(data().setting, before);
    }
}

TEST_F(PagesTest, ResetWritesDefaultsEvenWhenNothingChanged) {
    // The first round resets settings nobody changed and must still write every key. The second
    // starts from two values that differ from their defaults.
    for (bool changeFirst : {false, true}) {
        prefs->writes.clear();
        if (changeFirst) {
            // Changed in the document before the page opens, so the switches must show these
            // values when the page is built.
            data().setting.printBeat = true;
            data().setting.showWelcome = false;
        }
        run(mainPageHooks().settingPage, [&] {
            auto* setting = open<MelokuViewSetting>();
            EXPECT_EQ(setting->switchOf("printBeat")->isChecked(), changeFirst);
            setting->resetButton()->click();
            EXPECT_FALSE(setting->switchOf("printBeat")->isChecked());
            EXPECT_TRUE(setting->switchOf("showWelcome")->isChecked());
            ASSERT_TRUE(waits::until([&] { return prefs->writes.size() == 17; }));
            EXPECT_EQ(prefs->writes, kWriteOrder);
            topBack()->click();
        });
        EXPECT_EQ(data().setting, MelokuSetting{});
    }
}

TEST(SettingVersionLine, ShowsReleaseWithoutItsNumber) {
    // Only the number behind "release" is dropped: "3.0.0-release.1" shows as "3.0.0-release",
    // while "3.0.0-beta.2" stays whole.
    EXPECT_EQ(MelokuViewSetting::versionLine("3.0.0-release.1"), "Kanzora Ver 3.0.0-release");
    EXPECT_EQ(MelokuViewSetting::versionLine("3.0.0-beta.2"), "Kanzora Ver 3.0.0-beta.2");
}

TEST_F(PagesTest, LinkOpensTheSite) {
    run(mainPageHooks().settingPage, [&] {
        QLabel* link = open<MelokuViewSetting>()->linkLabel();
        EXPECT_TRUE(link->text().contains(MelokuViewSetting::kSiteUrl));
        // Emits what the label sends when its link is clicked, so the test need not find the
        // link's place on screen.
        emit link->linkActivated(MelokuViewSetting::kSiteUrl);
    });
    EXPECT_EQ(platform.links->opened, QStringList({MelokuViewSetting::kSiteUrl}));
}

// A browser that will not open: only a console line, naming the address.
class RefusingLinks : public platform::Links {
  public:
    bool openUrl(const QString&) override { return false; }
};

TEST(SettingLink, ARefusalOnlyReachesTheConsole) {
    fake::Platform platform;
    platform::Registry::instance().setLinks(std::make_shared<RefusingLinks>());
    // Qt takes the message handler as a plain function pointer, so the lambda below cannot capture
    // anything; a static list can be used without a capture. Being static it outlives the test,
    // hence the clear.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    MelokuViewSetting::launchURL();
    // The previous handler goes back before the first assertion, so a failing one cannot leave
    // this handler installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(MelokuViewSetting::kSiteUrl));
}

// ---- the preference store -----------------------------------------------------------------------

TEST(QtPreferencesStore, ValuesSurviveANewInstanceAndDriveTheWelcomePage) {
    QTemporaryDir dir;
    // Both formats are pointed at the temporary folder, since the test does not depend on which
    // one the store uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    fake::Platform platform;
    platform::Registry::instance().setPreferences(std::make_shared<platform::QtPreferences>());
    // Each call uses a store object of its own, so the value read back must come from the saved
    // settings and not from an object's memory. A key never written gives no value, which is
    // different from false.
    platform::QtPreferences().setBool("showWelcome", false);
    EXPECT_EQ(platform::QtPreferences().getBool("showWelcome"), std::optional<bool>(false));
    EXPECT_EQ(platform::QtPreferences().getBool("printBeat"), std::nullopt);

    MelokuManualClock clock;
    int welcomes = 0;
    // Plays one start of the application: a new main page over the same store, with a hook that
    // only counts. Advancing by 1'000'000 microseconds, one second, goes well past the 100 ms
    // delay.
    const auto startPage = [&] {
        mainPageHooks() = {};
        mainPageHooks().welcomePage = [&](MyHomePage&) { ++welcomes; };
        auto page = std::make_unique<MyHomePage>();
        page->show();
        EXPECT_TRUE(waits::nextTurn());
        clock.advance(1'000'000);
        return page;
    };
    {
        auto page = startPage();
        EXPECT_EQ(welcomes, 0);
        EXPECT_FALSE(page->repository().getData().setting.showWelcome);
        // Resetting turns showWelcome on again, and saving stores it, so the next start must
        // welcome the user.
        MelokuViewSetting::resetSetting(page->repository().getData().setting);
        MelokuViewSetting::saveSetting(page->repository().getDataPtr());
        // printAppName is the last key of a save, so once it can be read, showWelcome has been
        // written too.
        EXPECT_TRUE(waits::until(
            [] { return platform::QtPreferences().getBool("printAppName").has_value(); }));
    }
    {
        auto page = startPage();
        EXPECT_EQ(welcomes, 1);
    }
    // The counting hook refers to a local variable of this test, so it must not stay registered
    // after the test ends.
    mainPageHooks() = {};
}

// A store that cannot be written: its folder would have to be made inside a
// plain file, which fails for every user.
TEST(QtPreferencesStore, AFailedWriteGivesAConsoleLineAndTheSwitchKeepsItsValue) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath("not-a-folder");
    {
        // The inner block closes the file again, leaving an ordinary empty file where the store
        // would need a folder.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker);
    fake::Platform platform;
    platform::Registry::instance().setPreferences(std::make_shared<platform::QtPreferences>());

    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    MelokuRepository repository;
    // The settings page works on a bare repository here, without a main page around it.
    MelokuViewSetting setting(repository);
    setting.show();
    setting.switchOf("printBeat")->click();
    EXPECT_TRUE(repository.getData().setting.printBeat);
    // Waits for the line about the last key of the save, so the whole save has been tried before
    // the switch and the setting are checked again.
    const bool logged = waits::until([] {
        return std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.contains("preference not stored") && l.contains("printAppName");
        });
    });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged) << lines.join('\n').toStdString();
    EXPECT_TRUE(repository.getData().setting.printBeat);
    EXPECT_TRUE(setting.switchOf("printBeat")->isChecked());
    // Reading gives no value at all, which confirms that the write did fail and that the switch
    // keeps its state without help from the store.
    EXPECT_EQ(platform::QtPreferences().getBool("printBeat"), std::nullopt);
}

// ---- the welcome page's background --------------------------------------------------------------

TEST_F(PagesTest, WelcomePageLiesOverTheBackground) {
    run(mainPageHooks().welcomePage, [&] {
        auto* welcome = open<MelokuViewNew>();
        ASSERT_TRUE(welcome);
        // The corner pictures cover the page and lie under its content.
        ASSERT_TRUE(welcome->background());
        EXPECT_EQ(welcome->background()->geometry(), welcome->rect());
        // Qt paints sibling widgets in the order of the child list, so the first direct child lies
        // beneath all the others.
        EXPECT_EQ(welcome->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first(),
                  welcome->background());
        EXPECT_EQ(welcome->newButton()->size(), QSize(300, 200));
        EXPECT_EQ(welcome->openButton()->size(), QSize(300, 200));
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A button 300
        // wide at x = 0 has right() 299, and a neighbour at 340 gives 340 - 299 - 1 = 40.
        EXPECT_EQ(welcome->openButton()->x() - welcome->newButton()->geometry().right() - 1, 40);
    });
}

}  // namespace
