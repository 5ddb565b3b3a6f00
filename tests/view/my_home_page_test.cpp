/*
 * Drives the main page as a user would, through clicks, key presses, resizes and close requests,
 * and compares the document data, the widgets and the recorded notices with exact values. The
 * fixture tests share a page, a fake platform and a notice recorder, while the start-up tests
 * prepare their own platform first and then build a page, because the preferences are read one
 * event-loop turn after construction. Deferred work runs when a test gives the event loop a turn,
 * and timed work when it advances a manual clock counted in microseconds. Commands that lead to
 * other pages or dialogs are observed through the global mainPageHooks(), so a test that builds
 * its own page clears those hooks itself.
 */
#include "view/main/my_home_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "kanzora_test_paths.h"
#include "main_page_fixture.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/common/meloku_clock.h"
#include "view/main/common_snack_bar.h"
#include "view/main/meloku_view_drawer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_view_title_bar.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/pages/meloku_view_full_page.h"

namespace {

// Adds to the shared fixture a way to let queued work run and a clock that moves only when a test
// advances it. The ASSERT inside settle() leaves settle() alone when it fails, so the calling test
// still goes on to its next line.
class MyHomePageTest : public MainPageTest {
  protected:
    // Runs what the page queued for the next turn (an action after a click,
    // a deferred rebuild).
    void settle() { ASSERT_TRUE(waits::nextTurn()); }

    // The page's own delays (the welcome page) wait on this clock.
    MelokuManualClock clock;
};

TEST_F(MyHomePageTest, StartsWithTheUntitledDocumentTitleAndTheVersion) {
    EXPECT_EQ(platform.window->title(), QStringLiteral("無題 - Kanzora"));
    EXPECT_EQ(page->titleBar()->titleLabel()->text(), QStringLiteral("無題"));
    EXPECT_EQ(data().version, QStringLiteral("3.0.0-release.1"));
    // The close guard is on from the start, even for an unedited document, so that a close request
    // reaches the page and can be turned into a question.
    EXPECT_TRUE(platform.window->isPreventClose());
    // Addresses are compared here, not values: the document data must refer to the page's own
    // controller and notifier, so that scrolling or toggling through the data acts on this page.
    EXPECT_EQ(data().scrollController.data(), page->horizontalScrollController1());
    EXPECT_EQ(data().fingeringNotifier.data(), &page->instNotifier());
}

TEST_F(MyHomePageTest, ScoreImagesArePreloadedAfterStart) {
    // The glyph atlases are committed assets; they arrive a turn after start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(data().imageShouLarge); }, 30000));
    // Only one image is waited for, and the others are read straight after it, so this relies on
    // the atlases having arrived together.
    EXPECT_EQ(data().imageShouLarge->size(), QSize(1080, 300));
    EXPECT_EQ(data().imageTaikoLarge->size(), QSize(240, 180));
    EXPECT_TRUE(data().imageShamisenKateiSuriage);
    EXPECT_TRUE(page->isVisible());
}

TEST_F(MyHomePageTest, NoticesStandAboveTheFullPages) {
    // The page inside a window, as in the program: the full pages cover it
    // as children of that window.
    QWidget window;
    window.resize(1400, 900);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the page to the layout makes the window its parent, while the fixture still holds it
    // by its own pointer. The parent has to be taken off before the window goes out of scope, or
    // the window would delete the page and the fixture would delete it again.
    layout->addWidget(page.get());
    window.show();
    // The program's own notice service, not the recorder.
    notices.reset();
    // With the recorder gone, the page's messenger has to be the current one. The assertion
    // settles that first, since a notice sent elsewhere would make the checks on the drawn window
    // meaningless.
    NoticeMessenger* messenger = page->messenger();
    ASSERT_EQ(NoticeMessenger::current(), messenger);
    // The notice's own dark ground, seen in the window as drawn: inside its
    // margin, beside the text.
    const auto noticeOnTop = [&] {
        // The one on screen; the one it replaced may not be deleted yet.
        const QWidget* notice = nullptr;
        // The search is recursive from the window down, so it finds the notice whichever widget is
        // its parent.
        for (const QWidget* w : window.findChildren<QWidget*>(QStringLiteral("CommonSnackBar")))
            if (w->isVisible()) notice = w;
        if (!notice) return false;
        // grab() paints the children in their stacking order, so a full page lying over the notice
        // would show its own colour at the sampled point. That point is 5 px in from the notice's
        // left edge at half its height, and it has to match the notice's ground exactly.
        const QImage shot = window.grab().toImage();
        const QPoint inMargin = notice->mapTo(&window, QPoint(5, notice->height() / 2));
        return shot.pixelColor(inMargin) == QColor(0x32, 0x32, 0x32);
    };
    // Shown while a full page covers the main page.
    auto* settings = new MelokuFullPage(*page, QStringLiteral("アプリ設定"), new QWidget);
    settings->open();
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), 5);
    EXPECT_EQ(messenger->visibleText(), QStringLiteral("保存しました"));
    EXPECT_TRUE(noticeOnTop());
    // Shown just before a page opens over everything.
    CommonSnackBar::showSnackBar(QStringLiteral("清書中です。少々お待ちください"), 5);
    auto* preview = new MelokuFullPage(*page, QStringLiteral("譜面の確認"), new QWidget);
    preview->open();
    EXPECT_TRUE(noticeOnTop());
    // Its time runs out as on the main page.
    clock.advance(5'000'000);
    // Both notices were shown for 5 seconds and the clock had not moved until now, so one step of
    // 5'000'000 microseconds ends whatever is still on screen.
    EXPECT_EQ(messenger->visibleCount(), 0);
    delete preview;
    delete settings;
    // The fixture owns the page again.
    page->setParent(nullptr);
}

TEST(MyHomePageSetting, StoredKeysAreReadAndMissingKeysTakeTheirDefaults) {
    fake::Platform platform;
    mainPageHooks() = {};
    platform.prefs->values[QStringLiteral("printBeat")] = true;
    platform.prefs->values[QStringLiteral("printTitle")] = false;
    platform.prefs->values[QStringLiteral("showWelcome")] = false;
    MyHomePage page;
    // Every field the opposite of its default, so only the read can set it.
    MelokuSetting& s = page.repository().getData().setting;
    const MelokuSetting defaults;
    // The list has to name each setting that the page reads. A field left out would keep its
    // default here and pass the comparison even if the page never read it.
    bool* fields[] = {&s.showWelcome,
                      &s.printTitle,
                      &s.printAuthor,
                      &s.printTuning,
                      &s.printTempo,
                      &s.printBeat,
                      &s.printRepeat,
                      &s.printSong,
                      &s.printShakuhachiRepeat,
                      &s.printKotoRepeat,
                      &s.printShakuhachiFingering,
                      &s.printShinobueFingering,
                      &s.printShinobueKanji,
                      &s.outputMidiPitchBend,
                      &s.printShamisenSuri,
                      &s.printTuningPitch,
                      &s.printAppName};
    // The flip falls between the page's construction and its reading of the preferences.
    // printRepeat, for example, goes from false to true and has no stored key, so it must come
    // back as false; a page that skipped missing keys would leave it true.
    for (bool* f : fields) *f = !*f;
    ASSERT_TRUE(waits::nextTurn());  // the preferences are read on the next turn

    MelokuSetting expected = defaults;
    expected.printBeat = true;
    expected.printTitle = false;
    expected.showWelcome = false;
    EXPECT_EQ(s, expected);
    // The expected values start from the struct's own defaults, so a changed default would slip
    // through the comparison above. These two lines pin one false and one true default by value.
    EXPECT_FALSE(expected.printRepeat);
    EXPECT_TRUE(expected.printAppName);
    EXPECT_TRUE(platform.prefs->values.size() == 3) << "nothing is written back at start";
}

TEST(MyHomePageSetting, EachKeySetsItsOwnFieldAndNoOther) {
    // The stored keys, in reading order, with the value a missing key takes.
    const struct {
        const char* key;
        // A pointer to member names the field without an object, so one row of the table can be
        // applied to the struct that each round builds.
        bool MelokuSetting::*field;
        bool fallback;
    } keys[] = {
        {"showWelcome", &MelokuSetting::showWelcome, true},
        {"printTitle", &MelokuSetting::printTitle, true},
        {"printAuthor", &MelokuSetting::printAuthor, true},
        {"printTuning", &MelokuSetting::printTuning, true},
        {"printTuningPitch", &MelokuSetting::printTuningPitch, true},
        {"printTempo", &MelokuSetting::printTempo, true},
        {"printBeat", &MelokuSetting::printBeat, false},
        {"printRepeat", &MelokuSetting::printRepeat, false},
        {"printSong", &MelokuSetting::printSong, true},
        {"outputMidiPitchBend", &MelokuSetting::outputMidiPitchBend, true},
        {"printShakuhachiRepeat", &MelokuSetting::printShakuhachiRepeat, true},
        {"printShakuhachiFingering", &MelokuSetting::printShakuhachiFingering, false},
        {"printShinobueKanji", &MelokuSetting::printShinobueKanji, false},
        {"printShinobueFingering", &MelokuSetting::printShinobueFingering, false},
        {"printShamisenSuri", &MelokuSetting::printShamisenSuri, false},
        {"printKotoRepeat", &MelokuSetting::printKotoRepeat, true},
        {"printAppName", &MelokuSetting::printAppName, true},
    };
    mainPageHooks() = {};
    // Each round stores a single key with the opposite of its fallback, on a new platform and a
    // new page so that nothing carries over. If two keys were read into each other's fields, the
    // comparison of the whole struct would fail in both their rounds, which a test that changes
    // several keys at once could miss.
    for (const auto& k : keys) {
        fake::Platform platform;
        platform.prefs->values[QString::fromLatin1(k.key)] = !k.fallback;
        MyHomePage page;
        ASSERT_TRUE(waits::nextTurn());
        MelokuSetting expected;
        // The expected struct is filled from the table and not left to its own defaults, so the
        // fallback column is put to the test as well. In the printBeat round the store holds true,
        // and printBeat alone differs from its fallback.
        for (const auto& other : keys) expected.*other.field = other.fallback;
        expected.*k.field = !k.fallback;
        EXPECT_EQ(page.repository().getData().setting, expected) << k.key;
    }
}

TEST(MyHomePageSetting, WelcomePageOpensOnceAHundredMillisecondsAfterThePreferences) {
    fake::Platform platform;
    // The clock is not passed to the page. It is created before the page, and the page's delay
    // then follows it.
    MelokuManualClock clock;
    mainPageHooks() = {};
    int opened = 0;
    mainPageHooks().welcomePage = [&opened](MyHomePage&) { ++opened; };
    {
        MyHomePage page;
        ASSERT_TRUE(waits::nextTurn());  // the preferences are read
        // The flag is set when the preferences are read, ahead of the welcome page itself, which
        // still has its delay to wait out.
        EXPECT_TRUE(page.repository().getData().welcomeShown);
        EXPECT_EQ(opened, 0) << "opened before its delay";
        // The steps of 99'999 and 1 microseconds meet exactly at the delay of 100'000, so a delay
        // that is off by a single microsecond in either direction fails one of the two checks.
        clock.advance(99'999);
        EXPECT_EQ(opened, 0) << "opened before its delay";
        clock.advance(1);
        EXPECT_EQ(opened, 1);
        clock.advance(10'000'000);
        EXPECT_EQ(opened, 1) << "opened once";
    }
    // The store was empty up to here, which counts as a yes to the welcome page. The first page is
    // gone with its block, so the count of 1 carries over and any further opening would come from
    // the second page.
    platform.prefs->values[QStringLiteral("showWelcome")] = false;
    {
        MyHomePage page;
        ASSERT_TRUE(waits::nextTurn());
        clock.advance(200'000);
        EXPECT_FALSE(page.repository().getData().welcomeShown);
        EXPECT_EQ(opened, 1);
    }
    // The hook is global and holds a reference to the local counter, so it has to be cleared
    // before the test returns.
    mainPageHooks() = {};
}

TEST(MyHomePageSetting, WithoutAPreferenceStoreTheSettingsStayAndNoWelcomeOpens) {
    fake::Platform platform;
    MelokuManualClock clock;
    // A missing store differs from an empty one. An empty store would put printBeat back to its
    // default of false and open the welcome page; without a store the value true set below has to
    // survive, and no welcome page may follow even after twice its delay.
    platform::Registry::instance().setPreferences(nullptr);
    mainPageHooks() = {};
    int opened = 0;
    mainPageHooks().welcomePage = [&opened](MyHomePage&) { ++opened; };
    MyHomePage page;
    page.repository().getData().setting.printBeat = true;
    ASSERT_TRUE(waits::nextTurn());
    clock.advance(200'000);
    EXPECT_TRUE(page.repository().getData().setting.printBeat);
    EXPECT_EQ(opened, 0);
    mainPageHooks() = {};
}

TEST_F(MyHomePageTest, CloseOfAnEditedDocumentAsksAndOnlyYesCloses) {
    data().edited = true;
    // The recorder replies to a question with this value, so it has to be set before the close is
    // requested.
    notices->answer = false;
    platform.window->requestClose();
    ASSERT_EQ(notices->questions,
              QStringList{QStringLiteral("未保存のデータがあります。ソフトを終了しますか？")});
    EXPECT_FALSE(platform.window->closed);
    EXPECT_TRUE(platform.window->isPreventClose()) << "the guard stays on after a no";

    platform.window->requestClose();
    EXPECT_EQ(notices->questions.size(), 2) << "the next close asks again";
    EXPECT_FALSE(platform.window->closed);

    notices->answer = true;
    platform.window->requestClose();
    EXPECT_TRUE(platform.window->closed);
}

TEST_F(MyHomePageTest, CloseOfAnUneditedDocumentAsksNothing) {
    platform.window->requestClose();
    EXPECT_TRUE(notices->questions.isEmpty());
    EXPECT_TRUE(platform.window->closed);
}

TEST_F(MyHomePageTest, MuteIsNoEditAndTwiceRestoresTheSound) {
    const qint64 before = data().chList[data().ch]->sound;
    page->muteButton()->click();
    EXPECT_NE(data().chList[data().ch]->sound, before);
    EXPECT_FALSE(data().edited);
    page->muteButton()->click();
    EXPECT_EQ(data().chList[data().ch]->sound, before);
    // The sound value has been changed and changed back without setting the edited mark, so the
    // close request has nothing to ask about.
    platform.window->requestClose();
    EXPECT_TRUE(notices->questions.isEmpty());
}

// ---- sheet width

TEST(MyHomePageSheet, WidthIsTheSheetOrOnePixelMoreThanTheColumn) {
    // The sheet is 6 px a tick, so 512 ticks make 3072 px, and the column is the window less the
    // 230 px on the left. The sheet's width holds while it is the larger; otherwise the result is
    // the column plus one pixel. A window of 4000 leaves 3770 and gives 3771, and 3402.7 leaves
    // 3172.7 and gives 3173 once the fraction is cut off.
    const struct {
        qint64 sheet;
        double window;
        int width;
    } cases[] = {
        {512, 1230, 3072},    // 3072 > 1000
        {512, 3302, 3073},    // 3072 == 3072: the column plus one
        {512, 3301, 3072},    // 3072 > 3071
        {512, 4000, 3771},    // narrower than the column
        {512, 3402.7, 3173},  // fractions are cut off
    };
    for (const auto& c : cases)
        EXPECT_EQ(MyHomePage::sheetWidth(c.sheet, c.window), c.width)
            << c.sheet << " in " << c.window;
}

TEST(MyHomePageSheet, SheetLengthRoundsDownTo256AndAdds512) {
    // An empty document still gets 512 ticks. 255 drops to 0 and gives 512, 256 stays as it is and
    // gives 768, and 1000 drops to 768 and gives 1280.
    EXPECT_EQ(MyHomePage::sheetLength(0), 512);
    EXPECT_EQ(MyHomePage::sheetLength(255), 512);
    EXPECT_EQ(MyHomePage::sheetLength(256), 768);
    EXPECT_EQ(MyHomePage::sheetLength(1000), 1280);
}

TEST_F(MyHomePageTest, ViewsTakeTheSheetWidthAndFollowTheWindow) {
    // An empty document's sheet is 512 ticks = 3072 px.
    page->resize(1400, 900);
    settle();
    EXPECT_EQ(page->currentSheetWidth(), 3072);
    EXPECT_EQ(page->editCanvasView()->width(), 3072);
    EXPECT_EQ(page->rulerView()->size(), QSize(3072, 45));
    EXPECT_EQ(page->scoreStripView()->size(), QSize(3072, 200));
    const int rows = page->repository().getScaleData().count;
    // The canvas and the palette take their height from the same row count, 14 px a row plus 18
    // px. They have to agree, because the two scroll vertically by the same value and their rows
    // would otherwise drift apart.
    EXPECT_EQ(page->editCanvasView()->height(), rows * 14 + 18);
    EXPECT_EQ(page->scalePanelView()->size(), QSize(230, rows * 14 + 18));

    page->resize(3302, 900);
    // 3302 less the 230 px of the left column is 3072, the same as the sheet, so the extra pixel
    // applies. The wait watches only the canvas, so the ruler and the strip have to be resized in
    // the same pass.
    ASSERT_TRUE(waits::until([&] { return page->editCanvasView()->width() == 3073; }));
    EXPECT_EQ(page->editCanvasView()->width(), 3073);
    EXPECT_EQ(page->rulerView()->width(), 3073);
    EXPECT_EQ(page->scoreStripView()->width(), 3073);
}

TEST_F(MyHomePageTest, LeftColumnHasItsFixedBoxes) {
    const QWidget* top = page->findChild<QWidget*>(QStringLiteral("leftColumnTop"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->size(), QSize(230, 245));
    EXPECT_EQ(page->partSettingButton()->width(), 95);
    EXPECT_GE(page->partSettingButton()->height(), 60);
    EXPECT_EQ(page->partSettingButton()->text(), QStringLiteral("パート設定"));
    EXPECT_EQ(page->muteButton()->text(), QStringLiteral("ミュート"));
    // This is the list's width when the title row has room. In a window of 800 px the list is only
    // required to stay wider than 150 px.
    EXPECT_EQ(page->titleBar()->partList()->width(), 250);
}

// ---- title row

// Each control of the window lies whole inside every widget around it and
// covers no other control.
void expectEveryControlWhole(const QWidget& window) {
    QList<const QWidget*> controls;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        // The song title is a label and would not be caught by its type, so it is picked by its
        // object name.
        const bool control = qobject_cast<const QAbstractButton*>(w) ||
                             qobject_cast<const QComboBox*>(w) ||
                             qobject_cast<const QAbstractSlider*>(w) ||
                             w->objectName() == QStringLiteral("songTitle");
        if (control) controls << w;
    }
    // Without a least number the loops below would pass on an empty window. A failure here leaves
    // only this helper, not the test that called it.
    ASSERT_GE(controls.size(), 15) << "the title bar and the left column";
    const auto name = [](const QWidget* w) {
        return QString(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                       w->objectName() + QLatin1Char(' ') + w->toolTip())
            .toStdString();
    };
    QList<QRect> rects;
    for (const QWidget* w : controls) {
        // Positions are taken in window coordinates so that controls with different parents can be
        // compared with one another further down.
        const QRect at(w->mapTo(&window, QPoint()), w->size());
        rects << at;
        // Qt clips a child to its parent, so a control can be cut at any level. Checking each
        // ancestor up to the window also names the one that cuts it.
        for (const QWidget* around = w->parentWidget(); around; around = around->parentWidget()) {
            const QRect inside(w->mapTo(around, QPoint()), w->size());
            EXPECT_TRUE(around->rect().contains(inside))
                << name(w) << " is cut by " << name(around) << " at width " << window.width();
        }
    }
    // A control that lies inside another one overlaps it by nature, so pairs of ancestor and
    // descendant are left out.
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (!controls[i]->isAncestorOf(controls[j]) && !controls[j]->isAncestorOf(controls[i]))
                EXPECT_FALSE(rects[i].intersects(rects[j]))
                    << name(controls[i]) << " and " << name(controls[j]) << " overlap at width "
                    << window.width();
}

TEST_F(MyHomePageTest, AtTheWindowsSmallestSizeEveryControlShowsWholeAndTheTitleGivesWayFirst) {
    // The page in a main window, as in the program.
    QMainWindow window;
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.get());
    window.setCentralWidget(root);
    window.show();
    data().title = QStringLiteral("春の海による二重奏と独奏のための変奏曲");
    // The title was written straight into the data, so the page has to be rebuilt before the label
    // can show it.
    page->rebuild();
    const QLabel* title = page->titleBar()->titleLabel();

    // The window cannot shrink below its minimum, so asking for 1 by 1 px yields the smallest size
    // the layout allows, without this test having to know it.
    window.resize(1, 1);
    ASSERT_TRUE(waits::nextTurn());
    const QSize smallest = window.size();
    EXPECT_EQ(smallest, window.minimumSize());
    EXPECT_GT(smallest.width(), 400);
    EXPECT_LE(smallest.width(), 800) << "the window still fits a small screen";
    SCOPED_TRACE(smallest.width());
    expectEveryControlWhole(window);
    // A shortened title ends in a single ellipsis character. Three characters therefore mean at
    // least two of the title's own, and chopped(1) takes the ellipsis off so that the rest can be
    // compared with the start of the full title.
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_GE(title->text().size(), 3) << "the title's start still shows";
    EXPECT_TRUE(data().title.startsWith(title->text().chopped(1)));

    // At 800 px the title shows its start, and the part list takes the rest.
    const qsizetype leastShown = title->text().size();
    window.resize(800, 600);
    ASSERT_TRUE(waits::nextTurn());
    expectEveryControlWhole(window);
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    // More room must not cost the title any characters, so what showed at the smallest width is
    // the least allowed here.
    EXPECT_GE(title->text().size(), leastShown);
    EXPECT_TRUE(data().title.startsWith(title->text().chopped(1)));
    EXPECT_GT(page->titleBar()->partList()->width(), 150);

    // Room again: the whole title comes back.
    window.resize(1600, 900);
    ASSERT_TRUE(waits::nextTurn());
    expectEveryControlWhole(window);
    EXPECT_EQ(title->text(), data().title);
    // The fixture owns the page again.
    page->setParent(nullptr);
}

TEST_F(MyHomePageTest, PartArrowsAreEnabledOnlyWhereThereIsAPart) {
    MelokuViewTitleBar* bar = page->titleBar();
    ASSERT_EQ(data().ch, 0);
    EXPECT_FALSE(bar->upButton()->isEnabled());
    EXPECT_TRUE(bar->downButton()->isEnabled());

    bar->downButton()->click();
    settle();
    EXPECT_EQ(data().ch, 1);
    EXPECT_EQ(data().lastEditCh, 1);
    EXPECT_TRUE(bar->upButton()->isEnabled());
    EXPECT_EQ(bar->partList()->currentText(), data().chNameList[1]);

    // This changes the part in the repository without going through the title bar, so the rebuild
    // brings the arrows in line with it before they are checked.
    page->repository().changeCh(data().chList.size() - 1);
    page->rebuild();
    EXPECT_FALSE(bar->downButton()->isEnabled());
    EXPECT_TRUE(bar->upButton()->isEnabled());
    bar->upButton()->click();
    settle();
    EXPECT_EQ(data().ch, data().chList.size() - 2);

    while (data().chList.size() > 1) page->repository().channelDelete(0);
    // With one part left, index 0 is both the first and the last, so neither arrow has anywhere to
    // go.
    page->repository().changeCh(0);
    page->rebuild();
    EXPECT_FALSE(bar->downButton()->isEnabled());
    EXPECT_FALSE(bar->upButton()->isEnabled());
}

TEST_F(MyHomePageTest, ChoosingANameSelectsTheFirstPartOfThatName) {
    data().chNameList[3] = data().chNameList[5];
    page->rebuild();
    QComboBox* list = page->titleBar()->partList();
    // Choose the second of the two equal names, as the user would.
    emit list->activated(5);
    settle();
    // The choice is resolved by name and not by row. Row 5 was activated, but its name occurs
    // first at index 3, so both the current part and the list's own row end up at 3.
    EXPECT_EQ(data().ch, 3);
    EXPECT_EQ(list->currentIndex(), 3);
}

TEST_F(MyHomePageTest, ArrowsDuringPlaybackDropTheSceneReferences) {
    data().playing = true;
    page->titleBar()->downButton()->click();
    EXPECT_TRUE(data().viewEdit.isNull());
    EXPECT_TRUE(data().viewAllGame.isNull());
    EXPECT_EQ(data().ch, 1);
    // Playback was only claimed through this flag, so it is taken back before the fixture clears
    // up the page.
    data().playing = false;
}

// ---- shortcuts

TEST_F(MyHomePageTest, CtrlSSavesOverTheDocumentsOwnFile) {
    QTemporaryDir dir;
    data().filePath = dir.filePath(QStringLiteral("song.mlk"));
    data().edited = true;
    // Qt matches shortcuts only in the active window, so activation is awaited and the page given
    // the focus before the key is sent. The other shortcut tests take the same steps.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->setFocus();
    QTest::keyClick(page.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(data().filePath));
    EXPECT_FALSE(data().edited);
    ASSERT_FALSE(notices->notices.isEmpty());
    EXPECT_EQ(notices->notices.last().text, QStringLiteral("保存しました"));

    // With Shift also held the keys are not the save shortcut.
    QFile::remove(data().filePath);
    // The file has just been removed, so finding it after this key could only mean that a save had
    // run.
    QTest::keyClick(page.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(QFile::exists(data().filePath));
}

TEST_F(MyHomePageTest, CtrlZUndoesTheLastEditAndSetsTheTitle) {
    // Undo goes from the latest recorded state to the one before it, so two are needed: the first
    // with an empty title and the second with 曲. The empty title is what the window then shows as
    // 無題.
    page->repository().clearHistory();
    page->repository().saveHistory();
    data().title = QStringLiteral("曲");
    page->repository().saveHistory();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->setFocus();
    QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(data().title.isEmpty());
    EXPECT_EQ(platform.window->title(), QStringLiteral("無題 - Kanzora"));
    ASSERT_FALSE(notices->notices.isEmpty());
    EXPECT_EQ(notices->notices.last().text, QStringLiteral("直前の状態に戻しました"));
}

// The edited mark follows whether undo brought back the document as saved.
class EditedMarkTest : public MyHomePageTest {
  protected:
    // An edit that records its state after it, as the canvas and the
    // panels do.
    void retitle(const QString& title) {
        // The scope has to be opened before the change and stay open past it, since the state it
        // records on closing must already hold the new title.
        MelokuEditScope scope(page->repository(), MelokuEditScope::Snapshots::after);
        data().title = title;
    }
    // An edit that records its state before and after it, as a time
    // signature inserted from its dialog does.
    void insertBeat() {
        // The scope covers only the state after the edit, so the one before it comes from
        // beatAdd() itself. That makes this edit differ from retitle(), which records a single
        // state.
        MelokuEditScope scope(page->repository(), MelokuEditScope::Snapshots::after);
        page->repository().beatAdd(
            std::make_shared<MelokuBeat>(MelokuBeat{.bar = 4, .signature = {3, 4}}));
    }
    // The fake file dialog answers with nextSave, so the path is set before the save is started.
    // The title is changed through retitle(), which makes the saved document also the latest state
    // in the history.
    void saveAs(const QString& title) {
        retitle(title);
        platform.files->nextSave = dir.filePath(QStringLiteral("song.mlk"));
        page->viewModel().fileSave(false);
        ASSERT_FALSE(data().edited);
    }
    // Ctrl+Z, as the user types it.
    void undo() {
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        page->setFocus();
        QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
        // Undo may leave work queued for the next turn, so that turn is given before the caller
        // looks at the data.
        settle();
    }

    // As a member the folder lasts for the whole test, so a document saved early on can still be
    // opened later.
    QTemporaryDir dir;
};

TEST_F(EditedMarkTest, UndoBackToTheSavedDocumentLeavesItUnedited) {
    saveAs(QStringLiteral("曲"));
    retitle(QStringLiteral("曲二"));
    EXPECT_TRUE(data().edited);
    undo();
    EXPECT_EQ(data().title, QStringLiteral("曲"));
    EXPECT_FALSE(data().edited);

    // One undo takes back an edit that recorded its state before it too.
    insertBeat();
    EXPECT_TRUE(data().edited);
    // The state recorded before the beat was added is the same as the one the history already
    // stood at. A single undo still has to take the beat away, leaving one entry in the list, and
    // must not stop at a step that changes nothing visible.
    undo();
    EXPECT_EQ(data().beatList.size(), 1);
    EXPECT_FALSE(data().edited);

    // One more edit is an edit again.
    retitle(QStringLiteral("曲三"));
    EXPECT_TRUE(data().edited);
    // Refusing keeps the window open, so the same page can undo the edit and be closed once more
    // below.
    notices->answer = false;
    platform.window->requestClose();
    EXPECT_EQ(notices->questions.size(), 1);

    undo();
    EXPECT_FALSE(data().edited);
    platform.window->requestClose();
    EXPECT_EQ(notices->questions.size(), 1) << "closing asks nothing";
    EXPECT_TRUE(platform.window->closed);
}

TEST_F(EditedMarkTest, UndoPastTheSavedDocumentIsAnEdit) {
    retitle(QStringLiteral("下書き"));
    saveAs(QStringLiteral("曲"));
    // This undo steps back past the save. The document holds 下書き again while the file holds 曲, so
    // the edited mark has to go on although nothing new was typed.
    undo();
    EXPECT_EQ(data().title, QStringLiteral("下書き"));
    EXPECT_TRUE(data().edited);
    notices->answer = false;
    platform.window->requestClose();
    EXPECT_EQ(notices->questions,
              QStringList{QStringLiteral("未保存のデータがあります。ソフトを終了しますか？")});
    // The question is about losing data, so the Enter key has to stand for no.
    EXPECT_EQ(notices->enterAnswers, QList<YesNoEnter>{YesNoEnter::no});
}

TEST_F(EditedMarkTest, AnOpenedDocumentIsUneditedAgainAfterUndo) {
    saveAs(QStringLiteral("開く曲"));
    retitle(QStringLiteral("別の曲"));
    platform.files->nextOpen = dir.filePath(QStringLiteral("song.mlk"));
    notices->answer = true;  // to the question about the unsaved edit
    page->viewModel().fileOpen();
    ASSERT_EQ(data().title, QStringLiteral("開く曲"));
    EXPECT_FALSE(data().edited);
    // The document as opened now counts as the saved one, so undoing this edit has to lead back to
    // it and clear the mark.
    retitle(QStringLiteral("変えた曲"));
    undo();
    EXPECT_FALSE(data().edited);
}

TEST_F(MyHomePageTest, OpeningAFileWithAnUnreadableTuningSaysSoForFiveSeconds) {
    notices.reset();  // the page's own notices, on screen
    platform.files->nextOpen = (kanzoraTestData() + QStringLiteral("/hostile/unknown_koto_tuning.mlk"));
    page->viewModel().fileOpen();
    // The file still loads with both of its parts. Only the tuning that could not be read is left
    // out, and the notice tells the user so.
    ASSERT_EQ(data().chList.size(), 2);
    NoticeMessenger* messenger = NoticeMessenger::current();
    ASSERT_NE(messenger, nullptr);
    EXPECT_EQ(messenger->visibleText(), QStringLiteral("読み込めない調弦を省きました"));
    // The two steps add up to exactly five seconds: after 4.9 the notice must still be there, and
    // the last tenth ends it.
    clock.advance(4'900'000);
    EXPECT_EQ(messenger->visibleCount(), 1);
    clock.advance(100'000);
    EXPECT_EQ(messenger->visibleCount(), 0);
}

TEST_F(MyHomePageTest, SpaceAndBackspaceDoNothing) {
    int played = 0;
    mainPageHooks().audioPlay = [&played](MyHomePage&, MelokuBoolNotifier&, MelokuBoolNotifier&) {
        ++played;
    };
    int deleted = 0;
    mainPageHooks().editDelete = [&deleted](MyHomePage&) { ++deleted; };
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->setFocus();
    QTest::keyClick(page.get(), Qt::Key_Space);
    QTest::keyClick(page.get(), Qt::Key_Backspace);
    EXPECT_EQ(played, 0);
    EXPECT_EQ(deleted, 0);
    // Delete is the counter-check. It shows that keys do reach the page, so the zeros above are
    // not owed to a missing focus.
    QTest::keyClick(page.get(), Qt::Key_Delete);
    EXPECT_EQ(deleted, 1);
}

TEST_F(MyHomePageTest, ShiftIsTrackedUntilAShiftKeyGoesUp) {
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QTest::keyPress(page.get(), Qt::Key_Shift);
    EXPECT_TRUE(data().shiftPressed);
    QTest::keyPress(page.get(), Qt::Key_Shift);  // the key repeats
    // This click carries no Shift modifier, yet the flag has to stay on, because it follows the
    // Shift key's own release and not the modifiers of other keys.
    QTest::keyClick(page.get(), Qt::Key_A);
    EXPECT_TRUE(data().shiftPressed);
    QTest::keyRelease(page.get(), Qt::Key_Shift);
    EXPECT_FALSE(data().shiftPressed);
}

// ---- drawer

TEST_F(MyHomePageTest, DrawerEntryClosesTheDrawerAndThenRunsItsAction) {
    MelokuViewDrawer* drawer = page->drawer();
    page->titleBar()->menuButton()->click();
    ASSERT_TRUE(drawer->isOpen());
    // Two states are recorded so that the title tells whether the undo has run: 曲 before it and
    // empty after it.
    page->repository().clearHistory();
    page->repository().saveHistory();
    data().title = QStringLiteral("曲");
    page->repository().saveHistory();

    drawer->entry(DrawerEntry::undo)->click();
    EXPECT_FALSE(drawer->isOpen());
    EXPECT_EQ(data().title, QStringLiteral("曲")) << "the action waits for the next turn";
    settle();
    EXPECT_TRUE(data().title.isEmpty());
}

TEST_F(MyHomePageTest, EscapeClosesTheDrawerAndGivesTheKeysBack) {
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    MelokuViewDrawer* drawer = page->drawer();
    // The second round shows that the first one left the page in order, with the menu opening the
    // drawer and Escape closing it again.
    for (int round = 0; round < 2; ++round) {
        page->titleBar()->menuButton()->click();
        ASSERT_TRUE(drawer->isOpen());
        // Escape goes to whichever widget holds the focus, as a typed key would, so the test also
        // fails if the opened drawer has not taken the focus.
        QWidget* keys = QApplication::focusWidget();
        ASSERT_TRUE(keys);
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_FALSE(drawer->isOpen()) << "round " << round;
        QWidget* back = QApplication::focusWidget();
        // The focus may return to the page or to any widget inside it, but not to the drawer or
        // its entries, where the page's keys would be lost.
        EXPECT_TRUE(back && (back == page.get() || page->isAncestorOf(back)) &&
                    !drawer->isAncestorOf(back) && back != drawer)
            << "the page's shortcuts work again";
    }
}

TEST_F(MyHomePageTest, TitleBarCommandsAndFileEntriesRunTheirOwnActions) {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.mlk"));
    QString opened;
    // The welcome page of the start-up has had its turn before the hooks are set.
    clock.advance(150'000);
    MainPageHooks& hooks = mainPageHooks();
    hooks.musicInfoPage = [&opened](MyHomePage&) { opened = QStringLiteral("musicInfo"); };
    hooks.welcomePage = [&opened](MyHomePage&) { opened = QStringLiteral("welcome"); };
    hooks.settingPage = [&opened](MyHomePage&) { opened = QStringLiteral("settings"); };
    // Each action leaves a trace of its own: a page hook, a dialog, a file
    // written over the known path, or the title an undo brings back.
    const auto prepare = [&] {
        opened.clear();
        QFile::remove(own);
        platform.files->nextOpen.reset();
        platform.files->nextSave.reset();
        // The dash stands for no save dialog. A save dialog sets a default name of its own, so
        // outcome() takes any other value as a sign that one was opened.
        platform.files->lastTitle = platform.files->lastDefaultName = QStringLiteral("-");
        platform.files->lastExtensions.clear();
        page->repository().clearHistory();
        data().title.clear();
        page->repository().saveHistory();
        data().title = QStringLiteral("曲");
        page->repository().saveHistory();
        // An unedited document keeps the new and open commands from stopping at the question about
        // unsaved data, and the known path lets a plain save write without a dialog.
        data().edited = false;
        data().filePath = own;
    };
    const auto outcome = [&]() -> QString {
        // The first trace found names the outcome, so the order counts: a dialog is taken for the
        // open dialog only once a save dialog has been ruled out. The file is looked for last, and
        // with no trace at all the result is "nothing", which matches no row of the tables.
        if (!opened.isEmpty()) return opened;
        if (data().title.isEmpty()) return QStringLiteral("undo");
        if (platform.files->lastDefaultName != QStringLiteral("-"))
            return QStringLiteral("save dialog ") + platform.files->lastTitle;
        if (!platform.files->lastExtensions.isEmpty()) return QStringLiteral("open dialog");
        if (QFile::exists(own)) return QStringLiteral("overwrite");
        return QStringLiteral("nothing");
    };

    const struct {
        MelokuViewTitleBar::Command command;
        const char* outcome;
    } commands[] = {
        {MelokuViewTitleBar::musicInfo, "musicInfo"},
        {MelokuViewTitleBar::newDocument, "welcome"},
        {MelokuViewTitleBar::open, "open dialog"},
        {MelokuViewTitleBar::save, "overwrite"},
        {MelokuViewTitleBar::saveAs, "save dialog 名前を付けて保存"},
        {MelokuViewTitleBar::undo, "undo"},
        {MelokuViewTitleBar::settings, "settings"},
    };
    for (const auto& c : commands) {
        prepare();
        page->titleBar()->commandButton(c.command)->click();
        settle();
        EXPECT_EQ(outcome().toStdString(), c.outcome) << "title-bar command " << c.command;
    }

    // The drawer reaches the same actions by its own route, so its entries are held to the same
    // outcomes as the title-bar commands.
    const struct {
        DrawerEntry entry;
        const char* outcome;
    } entries[] = {
        {DrawerEntry::newDocument, "welcome"},
        {DrawerEntry::openFile, "open dialog"},
        {DrawerEntry::save, "overwrite"},
        {DrawerEntry::saveAs, "save dialog 名前を付けて保存"},
        {DrawerEntry::musicInfo, "musicInfo"},
        {DrawerEntry::settings, "settings"},
        {DrawerEntry::undo, "undo"},
    };
    for (const auto& e : entries) {
        prepare();
        page->drawer()->openDrawer();
        page->drawer()->entry(e.entry)->click();
        settle();
        EXPECT_EQ(outcome().toStdString(), e.outcome) << "drawer entry " << int(e.entry);
    }
}

TEST_F(MyHomePageTest, EntriesOfLaterCommandsReachTheirHooks) {
    QList<int> ran;
    MainPageHooks& hooks = mainPageHooks();
    // Each hook appends the number of the entry that should reach it. A wrongly connected entry
    // then shows as a wrong or missing number in the list, and renumbering DrawerEntry would break
    // the test too.
    hooks.midiOpen = [&ran](MyHomePage&) { ran << 5; };
    hooks.midiSave = [&ran](MyHomePage&) { ran << 6; };
    hooks.musicXmlOpen = [&ran](MyHomePage&) { ran << 7; };
    hooks.musicXmlSave = [&ran](MyHomePage&) { ran << 8; };
    hooks.partAdd = [&ran](MyHomePage&) { ran << 11; };
    hooks.partDelete = [&ran](MyHomePage&) { ran << 12; };
    hooks.docChange = [&ran](MyHomePage&) { ran << 13; };
    hooks.keyChange = [&ran](MyHomePage&) { ran << 14; };
    hooks.fullScorePage = [&ran](MyHomePage&) { ran << 15; };
    for (int n : {5, 6, 7, 8, 11, 12, 13, 14, 15}) page->runDrawerAction(DrawerEntry(n));
    EXPECT_EQ(ran, (QList<int>{5, 6, 7, 8, 11, 12, 13, 14, 15}));
    // Without their pages the clean copy and the dialogs do nothing.
    for (DrawerEntry e : {DrawerEntry::newDocument, DrawerEntry::cleanCopy, DrawerEntry::musicInfo,
                          DrawerEntry::settings})
        page->runDrawerAction(e);
    EXPECT_TRUE(notices->notices.isEmpty());
    EXPECT_TRUE(notices->questions.isEmpty());
}

TEST_F(MyHomePageTest, NewDocumentAsksOnlyForAnEditedDocument) {
    // The welcome page of the start-up waits on the manual clock, which is not moved here, so this
    // counts only what newDocument() opens.
    int opened = 0;
    mainPageHooks().welcomePage = [&opened](MyHomePage&) { ++opened; };
    page->newDocument();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(notices->questions.isEmpty());

    data().edited = true;
    notices->answer = false;
    page->newDocument();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(notices->questions,
              QStringList{QStringLiteral("未保存のデータがあります。操作を続けますか？")});
}

TEST_F(MyHomePageTest, CleanCopyDependsOnThePartsOfTheDocument) {
    QList<int> previewed;
    int chooser = 0;
    mainPageHooks().printPreview = [&previewed](MyHomePage&, const QList<int>& parts, int kind) {
        // The kind is appended behind the part indexes, so {0, 3} below reads as part 0 alone with
        // kind 3. An empty list means that the preview was not called.
        previewed = parts;
        previewed << kind;
    };
    mainPageHooks().partChooser = [&chooser](MyHomePage&) { ++chooser; };
    page->cleanCopy();
    EXPECT_EQ(chooser, 1);
    EXPECT_TRUE(notices->notices.isEmpty());

    while (data().chList.size() > 1) page->repository().channelDelete(1);
    // With one part left there is nothing to choose, so the clean copy depends on that part's
    // instrument alone: number 13 ends in a notice, and number 3 further down goes on to the
    // preview.
    data().chList[0]->inst = 13;
    page->cleanCopy();
    ASSERT_EQ(notices->notices.size(), 1);
    EXPECT_EQ(notices->notices[0], (RecordingNoticeService::Notice{
                                       QStringLiteral("清書に対応しているパートがありません"), 5}));
    EXPECT_TRUE(previewed.isEmpty());

    data().chList[0]->inst = 3;  // koto: column layout
    page->cleanCopy();
    EXPECT_EQ(notices->notices.last(), (RecordingNoticeService::Notice{
                                           QStringLiteral("清書中です。少々お待ちください"), 5}));
    EXPECT_EQ(previewed, (QList<int>{0, 3}));
}

// ---- scrolling

TEST_F(MyHomePageTest, CanvasRulerAndStripScrollTogetherAndKeepTheirOffsetOverARebuild) {
    // The window has to be smaller than its contents for the offsets to be reachable. 1200 less
    // 230 leaves 970 px for a sheet of 3072, so 600 lies well inside the horizontal range.
    page->resize(1200, 700);
    settle();
    page->horizontalScrollController3()->setValue(600);
    EXPECT_EQ(page->horizontalScrollController1()->value(), 600);
    EXPECT_EQ(page->horizontalScrollController2()->value(), 600);
    page->verticalScrollController1()->setValue(40);
    EXPECT_EQ(page->verticalScrollController2()->value(), 40);

    page->rebuild();
    EXPECT_EQ(page->horizontalScrollController1()->value(), 600);
    EXPECT_EQ(page->horizontalScrollController2()->value(), 600);
    EXPECT_EQ(page->verticalScrollController2()->value(), 40);

    // This builds only the palette's labels again, so their view has to take the old offset back
    // by itself, while the canvas stays where it was.
    page->scaleNotifier().toggle();  // the palette labels alone are built again
    EXPECT_EQ(page->verticalScrollController2()->value(), 40);
    EXPECT_EQ(page->verticalScrollController1()->value(), 40);
}

TEST_F(MyHomePageTest, CrossingATuningChangeOfTheCurrentPartRedrawsThePaletteLabels) {
    page->resize(1200, 700);
    settle();
    int redraws = 0;
    QObject::connect(&page->scaleNotifier(), &MelokuBoolNotifier::valueChanged,
                     [&redraws](bool) { ++redraws; });
    // At 6 px a tick, position 100 of the current part lies at 600 px, and position 50 of the next
    // part lies at 300 px.
    page->repository().tuningAdd(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = data().ch, .position = 100, .tuning = 0, .key = 0, .customList = {}}));
    page->repository().tuningAdd(std::make_shared<MelokuTuning>(MelokuTuning{
        .ch = data().ch + 1, .position = 50, .tuning = 0, .key = 0, .customList = {}}));
    QScrollBar* bar = page->horizontalScrollController2();  // the strip moves the canvas too
    bar->setValue(599);
    EXPECT_EQ(redraws, 0) << "another part's change at 300 px does not count";
    bar->setValue(600);
    // The change counts from its own pixel on, so 599 is still before it and 600 is past it. Going
    // on to 800 stays in the same section and adds nothing, while the jump to 0 crosses the change
    // backwards and counts again.
    EXPECT_EQ(redraws, 1);
    bar->setValue(800);
    EXPECT_EQ(redraws, 1);
    bar->setValue(0);
    EXPECT_EQ(redraws, 2);
}

TEST_F(MyHomePageTest, OpeningADocumentRemovesTheMarkedColumnOfTheLiveCanvas) {
    // The canvas has to be registered before the rebuild, which then creates it and puts it into
    // the document data. The assertion confirms that there is a live canvas to mark.
    registerMelokuViewEdit();
    page->rebuild();
    ASSERT_FALSE(data().viewEdit.isNull());
    data().viewEdit->selectedLine(64, 2);
    ASSERT_EQ(data().selectedRow, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mlk"));
    {
        // The block closes the file before it is opened again, so that the bytes are on disk by
        // then. It holds the current document, so apart from the path it is the mark that has to
        // change.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeDocument(page->repository().dataSave()));
    }
    platform.files->nextOpen = path;
    data().edited = false;
    page->viewModel().fileOpen();
    // The mark must be gone by the time fileOpen() returns, before the queued rebuild. Checked
    // after the rebuild, a new canvas could hide a mark left over from the old one.
    EXPECT_FALSE(data().selectedPos.has_value());
    EXPECT_FALSE(data().selectedRow.has_value());
    EXPECT_EQ(data().filePath, path);
    settle();
    EXPECT_FALSE(data().viewEdit.isNull()) << "the rebuilt canvas registers again";
}

TEST_F(MyHomePageTest, ScoreInfoShowsOnlyWhileTheNotifierSaysSo) {
    mainPageHooks().scoreInfo = [](MyHomePage&, QSize) { return new QWidget; };
    EXPECT_EQ(page->scoreInfoView(), nullptr);
    page->scoreInfoNotifier().setValue(true);
    EXPECT_NE(page->scoreInfoView(), nullptr);
    // An edit takes the score information away, and with nothing selected onSelect() must not
    // bring it back.
    page->onEdited();
    EXPECT_EQ(page->scoreInfoView(), nullptr);
    page->onSelect();  // nothing selected
    EXPECT_FALSE(page->scoreInfoNotifier().value());
}

}  // namespace

TEST(MyHomePageTeardown, AChildThatDeletesASiblingIsDeletedOnce) {
    // A floating panel may be owned by another child of the page while it is
    // a child of the page itself; closing the page must not delete it twice.
    fake::Platform platform;
    mainPageHooks() = {};
    auto page = std::make_unique<MyHomePage>();
    struct Owner : QWidget {
        QPointer<QWidget> owned;
        using QWidget::QWidget;
        // The QPointer turns null once the panel is gone, so this deletes nothing if the page has
        // already deleted the panel.
        ~Owner() override { delete owned.data(); }
    };
    // The owner comes before the floating panel among the page's children,
    // so a list of children taken up front would still hold the panel after
    // the owner has deleted it.
    auto* owner = new Owner(page.get());
    auto* floating = new QWidget(page.get());
    owner->owned = floating;
    QPointer<QWidget> watch = floating;
    page.reset();
    // A null pointer shows that the panel was deleted at all; deleting it twice would show as a
    // crash within reset().
    EXPECT_TRUE(watch.isNull());
    mainPageHooks() = {};
}
