// The notation strip, the full-score page and the palette-label chart.

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/main/meloku_view_drawer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_view_title_bar.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_scale_labels.h"
#include "view/panels/meloku_view_scale.h"
#include "view/strip/meloku_view_all.h"
#include "view/strip/meloku_view_strip.h"

namespace {

// Gives each test a live 1400 by 900 main page on a fake platform. The hook tables are global, so
// they are cleared on both sides of a test; a lambda left behind would refer to locals of a test
// that has ended. The platform is declared before the page and so outlives it.
class ScoreViewsTest : public ::testing::Test {
  protected:
    // Clearing comes before the register calls, because the other order would wipe whatever they
    // install in the tables. The wait at the end matters too: the page builds itself from the
    // event loop, and a timeout here makes gtest skip the test body but still run TearDown.
    void SetUp() override {
        mainPageHooks() = {};
        melokuSceneLinks() = {};
        registerMelokuViewScore();
        registerMelokuViewAll();
        registerMelokuViewScale();
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
        ASSERT_TRUE(waits::until([&] { return bool(page->buildCount() > 0); }));
    }
    // The page goes first, so nothing of it is left when the hooks are emptied.
    void TearDown() override {
        page.reset();
        mainPageHooks() = {};
        melokuSceneLinks() = {};
    }
    MelokuData& data() { return page->repository().getData(); }
    // Looks the view up right after the call, so it relies on the page having created it as its
    // child before openFullScore returns. Callers check for null.
    MelokuViewAll* openFullScore() {
        page->openFullScore();
        return page->findChild<MelokuViewAll*>();
    }

    fake::Platform platform;
    std::unique_ptr<MyHomePage> page;
};

TEST_F(ScoreViewsTest, TheStripRegistersItselfAndRecordsOnTheNextTurn) {
    auto* strip = qobject_cast<MelokuViewScoreWidget*>(page->scoreStripView());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->size(), QSize(page->currentSheetWidth(), 200));
    MelokuViewScore* scene = data().viewScore.data();
    ASSERT_EQ(scene, strip->scoreScene());
    // The drawing is made on a later turn of the event loop, so it is awaited before being read.
    ASSERT_TRUE(waits::until([&] { return bool(!scene->melokuViewScoreDraw.isNull()); }));
    MelokuViewScoreDraw* draw = scene->melokuViewScoreDraw;
    EXPECT_EQ(draw->channel, data().ch);
    ASSERT_TRUE(draw->picture.has_value());
    EXPECT_EQ(draw->picture->size(), strip->size());
    // The canvas's repaint after a note edit goes through the live strip.
    const int builds = page->buildCount();
    // Emptying the picture first means that a value found after the call can only come from that
    // call. There is no wait, so the repaint has to happen synchronously.
    draw->picture.reset();
    melokuSceneLinks().stripRebuildPicture(data());
    EXPECT_TRUE(draw->picture.has_value());
    EXPECT_EQ(page->buildCount(), builds) << "a strip repaint must not rebuild the page";
}

// The scene stands alone here, without its widget, and onLoad is called by hand. A repaint before
// that has to return quietly and must not create the drawing itself.
TEST_F(ScoreViewsTest, ARepaintBeforeTheDrawingExistsDoesNothing) {
    MelokuViewScore scene(page->repository(), QSizeF(600, 200));
    scene.rebuildPicture();
    EXPECT_TRUE(scene.melokuViewScoreDraw.isNull());
    scene.onLoad();
    ASSERT_TRUE(waits::until([&] { return bool(!scene.melokuViewScoreDraw.isNull()); }));
    EXPECT_TRUE(scene.melokuViewScoreDraw->picture.has_value());
}

TEST(FullScoreSize, WidthFollowsTheSheetAndHeightTheParts) {
    // The height is 200 for each part plus 18: seven parts give 1400 + 18 = 1418, one part 218. A
    // first argument of 0 still leaves a sheet 3072 wide.
    EXPECT_EQ(MelokuViewAll::sceneSize(0, 7), QSize(3072, 1418));
    EXPECT_EQ(MelokuViewAll::sceneSize(300, 1), QSize(4608, 218));
}

TEST_F(ScoreViewsTest, FullScoreStacksEveryPartAndGivesPlaybackBackOnClose) {
    // Remembered before opening, because the full score puts its own horizontal bar in this shared
    // slot and has to hand the old one back on closing.
    QObject* canvasBar = data().scrollController.data();
    ASSERT_NE(canvasBar, nullptr);
    MelokuViewAll* all = openFullScore();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(data().scrollController.data(), all->horizontalController());
    ASSERT_EQ(data().viewAllGame.data(), all->game.data());
    const int parts = int(data().chList.size());
    // The sizes below are written out for seven parts, so another start-up document would make
    // them meaningless.
    ASSERT_EQ(parts, 7);
    EXPECT_EQ(all->sceneView()->size(), QSize(3072, 1418));
    // The strips arrive on a later turn, and the loop below indexes them, so all of them must be
    // there first.
    ASSERT_TRUE(waits::until([&] { return bool((all->game->scoreDraws.size()) == (parts)); }));
    for (int i = 0; i < parts; ++i) {
        EXPECT_EQ(all->game->scoreDraws[i]->channel, i);
        // Strips are stacked without gaps: the last of seven starts at 1200 and ends at 1400,
        // which leaves the extra 18 below it.
        EXPECT_EQ(all->game->scoreDraws[i]->pos(), QPointF(0, 200 * i));
        EXPECT_EQ(all->game->scoreDraws[i]->size(), QSizeF(3072, 200));
    }
    // The play line spans every part's strip.
    all->game->playLine(16);
    ASSERT_FALSE(all->game->playingLine.isNull());
    EXPECT_EQ(all->game->playingLine->size().height(), 1418);

    QStringList tips;
    for (QToolButton* b : all->commandButtons()) tips << b->toolTip();
    EXPECT_EQ(tips, (QStringList{"楽曲情報の設定", "新規作成", "既存のファイルを開く", "上書き保存",
                                 "名前を付けて保存", "元に戻す", "設定"}));
    EXPECT_EQ(all->playButton()->toolTip(), QStringLiteral("再生／停止"));
    EXPECT_EQ(all->titleLabel()->text(), QStringLiteral("無題"));
    // The back arrow every other page has: the toolkit's arrow, no text.
    EXPECT_TRUE(all->backButton()->text().isEmpty());
    // QIcon has no equality operator, so both arrows are rendered at 24 pixels and compared as
    // images.
    EXPECT_EQ(all->backButton()->icon().pixmap(24).toImage(),
              all->style()->standardIcon(QStyle::SP_ArrowBack).pixmap(24).toImage());

    all->backButton()->click();
    // Closing takes effect through the event loop. Once the view is gone, the pointer to it
    // dangles, so the remaining checks read only the document data.
    ASSERT_TRUE(waits::until([&] { return bool(page->findChild<MelokuViewAll*>() == nullptr); }));
    EXPECT_EQ(data().scrollController.data(), canvasBar);
    EXPECT_TRUE(data().viewAllGame.isNull()) << "playback must not move a closed page's line";
}

TEST_F(ScoreViewsTest, ShiftTurnsTheFullScoresWheelSidewaysAndEscapeLeavesIt) {
    page->activateWindow();
    // Without an active window QApplication::focusWidget returns null, and the Escape and focus
    // checks at the end depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // From the drawer, as the user opens it.
    page->titleBar()->menuButton()->click();
    page->drawer()->entry(DrawerEntry::fullScore)->click();
    ASSERT_TRUE(waits::until([&] { return page->findChild<MelokuViewAll*>() != nullptr; }));
    MelokuViewAll* all = page->findChild<MelokuViewAll*>();
    QScrollBar* across = all->horizontalController();
    QScrollBar* down = all->verticalController();
    // Both bars need room to move, or the wheel checks below could not tell scrolling from
    // standing still.
    ASSERT_GT(across->maximum(), 0) << "the sheet is wider than the window";
    ASSERT_GT(down->maximum(), 0) << "seven parts are taller than it";

    // As the system delivers a turn of the wheel: to the widget under the
    // pointer, passed on to the widgets around it while none takes it.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWidget* vp = all->sceneView()->viewport();
        const QPointF at(300, 300);
        // An angle delta of -120 is one ordinary notch towards the user. The local and global
        // positions have to name the same point of the viewport.
        QWheelEvent event(at, vp->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Events built in code do not count as coming from the window system; this marks the event
        // as if it did.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(vp, &event);
    };
    wheel(Qt::NoModifier);
    EXPECT_EQ(across->value(), 0);
    // Kept so that the Shift turn can be shown to leave the vertical position alone.
    const int downBy = down->value();
    EXPECT_GT(downBy, 0) << "the plain wheel scrolls down";
    wheel(Qt::ShiftModifier);
    EXPECT_GT(across->value(), 0) << "Shift scrolls sideways";
    EXPECT_EQ(down->value(), downBy);

    // The key goes to whichever widget holds the focus, not to a chosen one, so Escape has to work
    // from where opening the view left the keyboard.
    QWidget* keys = QApplication::focusWidget();
    ASSERT_TRUE(keys);
    QTest::keyClick(keys, Qt::Key_Escape);
    ASSERT_TRUE(waits::until([&] { return page->findChild<MelokuViewAll*>() == nullptr; }));
    QWidget* back = QApplication::focusWidget();
    EXPECT_TRUE(back && (back == page.get() || page->isAncestorOf(back)))
        << "the keys are back on the main page";
}

TEST_F(ScoreViewsTest, FullScorePlayLeavesTheScoreInfoPanelAlone) {
    bool called = false;
    // Stands in for the audio start and checks what it is handed: the playing flag is already
    // true, and the info notifier is compared by address, so the full score has to pass one other
    // than the page's own.
    mainPageHooks().audioPlay = [&](MyHomePage&, MelokuBoolNotifier& playing,
                                    MelokuBoolNotifier& info) {
        called = true;
        EXPECT_TRUE(playing.value());
        EXPECT_NE(&info, &page->scoreInfoNotifier());
    };
    // Set to true beforehand, so a play that closed the panel would show up as false at the end.
    page->scoreInfoNotifier().setValue(true);
    MelokuViewAll* all = openFullScore();
    ASSERT_NE(all, nullptr);
    all->playButton()->click();
    EXPECT_TRUE(called);
    EXPECT_TRUE(page->scoreInfoNotifier().value());
}

TEST_F(ScoreViewsTest, SongInformationFromTheFullScoreRenewsWindowAndBar) {
    // Plays the part of the song information page by changing only the title in the data, without
    // notifying anyone. The label and the window title can therefore be renewed only by the full
    // score once the hook returns.
    mainPageHooks().musicInfoPage = [](MyHomePage& p) {
        p.repository().getData().title = QStringLiteral("六段の調");
    };
    MelokuViewAll* all = openFullScore();
    ASSERT_NE(all, nullptr);
    all->commandButtons()[0]->click();
    EXPECT_EQ(all->titleLabel()->text(), QStringLiteral("六段の調"));
    EXPECT_EQ(platform.window->title(), QStringLiteral("六段の調 - Kanzora"));
}

TEST_F(ScoreViewsTest, TheFullScoreIsBuiltAgainWhenTheMainViewModelNotifies) {
    MelokuViewAll* all = openFullScore();
    ASSERT_NE(all, nullptr);
    // A QPointer turns null when its object is deleted, which is how the test sees the old scene
    // go. The view itself stays the same object; its scene is replaced, and the shared data must
    // then point to the new one.
    QPointer<MelokuViewAllGame> first = all->game;
    data().title = QStringLiteral("春の海");
    page->viewModel().notifyListeners();
    ASSERT_TRUE(waits::until([&] { return bool(first.isNull()); }));
    EXPECT_EQ(data().viewAllGame.data(), all->game.data());
    EXPECT_EQ(all->titleLabel()->text(), QStringLiteral("春の海"));
}

// ---- palette labels -------------------------------------------------------------------------

struct ChartRun {
    QList<kit::CanvasOp> ops;
    // The pointers lead into this object's own list, so they hold only while the ChartRun lives
    // and its list is unchanged.
    QList<const kit::CanvasOp*> of(kit::CanvasOp::Kind kind) const {
        QList<const kit::CanvasOp*> out;
        for (const auto& op : ops)
            if (op.kind == kind) out << &op;
        return out;
    }
    // Texts whose left edge is at x.
    QStringList textsAt(qreal x) const {
        QStringList out;
        // qFuzzyCompare works on relative differences and is no use when one side is 0, so both
        // sides are shifted by 1.
        for (const auto* op : of(kit::CanvasOp::Kind::Text))
            if (qFuzzyCompare(op->deviceRect().left() + 1, x + 1)) out << op->text;
        return out;
    }
};

// The size handed to the painter is just 1 by 1, yet rows 230 wide are expected from it, so the
// chart must not take its geometry from that argument. Each call paints the repository as it
// stands at that moment.
ChartRun paintChart(MelokuRepository& repository) {
    kit::Canvas canvas(QSize(230, 2000));
    MelokuPainterScale(repository).paint(canvas, QSize(1, 1));
    return {canvas.recording().ops()};
}

MelokuChDataPtr partOf(qint64 inst) {
    auto part = std::make_shared<MelokuChData>();
    part->inst = inst;
    return part;
}

TEST(PainterScale, PitchNamesCountOctavesFromC1) {
    // Octaves must be rounded down, not towards zero: -3 is nine semitones above -12, hence A0,
    // while 25 is two octaves and one semitone above C1, hence C#3.
    const std::pair<qint64, const char*> cases[] = {{0, "C1"},  {12, "C2"},  {-3, "A0"},
                                                    {11, "B1"}, {25, "C#3"}, {-12, "C0"}};
    for (const auto& [v, name] : cases) EXPECT_EQ(MelokuPainterScale::pitchName(v), name) << v;
}

TEST(PainterScale, TintsAlternateBySlotAndRulesLeaveTheSlotsPitchColumnOpen) {
    MelokuRepository repository;
    repository.changeCh(0);  // the shamisen part of the start-up document
    const MelokuScale& scale = repository.getScaleData();
    ASSERT_GT(scale.count, 10);
    const ChartRun run = paintChart(repository);

    // Which rows carry a slot tint.
    QSet<int> tinted;
    QMap<int, QColor> fills;
    for (const auto* op : run.of(kit::CanvasOp::Kind::Rect)) {
        // Rows are 14 high, so a rectangle with its top at 28 belongs to row 2.
        const int row = int(op->rect.top()) / 14;
        fills[row] = op->paint.color;
        EXPECT_EQ(op->rect.width(), 230);
    }
    // Replays the expected alternation. The first style 0 row makes slot 1, odd, so it is tinted;
    // the next makes 2, is left plain and resets the count to 0; the one after is tinted again. A
    // style 2 row forces the next style 0 row to be tinted, whatever came before, and the
    // alternation goes on from there.
    int slot = 0;
    bool restSeen = false;
    for (int i = 0; i < scale.count; ++i) {
        const int style = scale.styleList[i];
        if (style == 0) {
            ++slot;
            const bool want = restSeen ? true : (slot % 2 == 1);
            restSeen = false;
            if (want) {
                EXPECT_EQ(fills.value(i), QColor(0xFFE3F2FDu)) << "row " << i;
                slot = 1;
            } else {
                EXPECT_FALSE(fills.contains(i)) << "row " << i;
                slot = 0;
            }
        } else if (style == 2) {
            EXPECT_EQ(fills.value(i), QColor(0xFFC8E6C9u)) << "row " << i;
            restSeen = true;
        }
    }
    // Rules: one per row, open over the pitch column within a slot, then two
    // verticals down to 14 N.
    const auto lines = run.of(kit::CanvasOp::Kind::Line);
    ASSERT_EQ(lines.size(), scale.count + 2);
    for (int i = 0; i < scale.count; ++i) {
        EXPECT_EQ(lines[i]->line.y1(), 14 * i);
        // Rows of style 1 continue a slot, so their rule starts at 40, right of the pitch column;
        // other rows are ruled from the left edge.
        EXPECT_EQ(lines[i]->line.x1(), scale.styleList[i] == 1 ? 40 : 0) << "row " << i;
    }
    EXPECT_EQ(lines[scale.count]->line, QLineF(40, 0, 40, 14 * scale.count));
    EXPECT_EQ(lines[scale.count + 1]->line, QLineF(230, 0, 230, 14 * scale.count));
    // One label per row.
    EXPECT_EQ(run.textsAt(45).size(), scale.count);
}

TEST(PainterScale, DrumPartsShowLabelsOnly) {
    // A fresh repository for each value keeps one drum part from affecting the next. Pitch names
    // sit at x 5 and labels at x 45, so the first column must be empty and the second full.
    for (qint64 inst : {7, 8}) {
        MelokuRepository repository;
        repository.channelAdd(0, partOf(inst), QStringLiteral("太鼓"));
        repository.changeCh(0);
        ASSERT_GT(repository.getScaleData().count, 0);
        const ChartRun run = paintChart(repository);
        EXPECT_TRUE(run.textsAt(5).isEmpty()) << inst;
        EXPECT_EQ(run.textsAt(45).size(), repository.getScaleData().count);
    }
}

TEST(PainterScale, NamesFollowTheTuningInForceAtTheCanvasLeftEdge) {
    MelokuRepository repository;
    repository.changeCh(0);  // shamisen, default tuning at tick 0
    auto later = std::make_shared<MelokuTuning>();
    later->ch = 0;
    later->position = 100;
    later->tuning = 2;
    later->key = 5;
    repository.tuningAdd(later);
    QScrollBar bar(Qt::Horizontal);
    // The range has to be set before the values, since a scroll bar clamps to its range and the
    // default one ends at 99.
    bar.setRange(0, 100000);
    repository.getData().scrollController = &bar;

    // Six pixels make one tick: 594 / 6 = 99 lies just before the change at 100, and 600 / 6 = 100
    // lies exactly on it.
    bar.setValue(594);  // tick 99: the start-up tuning
    const QStringList before = paintChart(repository).textsAt(5);
    bar.setValue(600);  // tick 100: the change is already in force
    const QStringList at = paintChart(repository).textsAt(5);
    // Rules out two empty lists before they are compared.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_NE(before, at);
    // Without a registered scroll bar the chart labels tick 0.
    repository.getData().scrollController = nullptr;
    EXPECT_EQ(paintChart(repository).textsAt(5), before);
}

}  // namespace
