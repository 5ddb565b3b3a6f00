/*
 * Drives the editing canvas through raw pointer events and checks what each gesture leaves in the
 * document, the boxes, the undo history, the notices and the callbacks to the page. Most tests
 * place notes, build the canvas, move a manual clock and then click or drag. The clock matters
 * because a second press within 0.3 s deletes instead of selecting or moving. A tick is 6 pixels
 * wide and a row 14 high, from which the coordinates in the tests follow. The last part paints the
 * background grid into images and compares pixels, without any canvas.
 */
#include "view/canvas/meloku_view_edit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_repository.h"
#include "model/services/meloku_midi_play_interface.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_selection_area.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"
#include "view/strip/meloku_view_strip.h"

namespace {

// The manual clock counts microseconds, so one second is well past the 0.3 s (300'000) within
// which a second press counts as quick.
constexpr qint64 kSecond = 1'000'000;

// The canvas of the start-up document (first part: a shamisen) in a window
// narrower than its sheet, so that the canvas is exactly the sheet wide.
class EditCanvasTest : public ::testing::Test {
  protected:
    // The links are shared by the whole program and the tests store lambdas in them that refer to
    // their own locals. They are emptied here so that no later test can call into a finished one.
    ~EditCanvasTest() override { melokuSceneLinks() = MelokuSceneLinks{}; }

    MelokuData& data() { return repository.getData(); }
    const MelokuScale& scale() { return repository.getScaleData(); }
    qsizetype snapshots() { return data().historyList.size(); }
    QWidget* viewport() { return widget->viewport(); }
    MelokuViewEdit* scene() { return widget->melokuViewEdit; }

    // Builds the canvas as the main page does and lets its scene load.
    void build(int width = 512 * 6) {
        // On a second call in one test the new widget is constructed before the assignment deletes
        // the old one, so for a moment two canvases exist over the same document. The three
        // lambdas count selections, requests for a new page layout and plain edits.
        widget = std::make_unique<MelokuViewEditWidget>(
            repository, viewModel, [this] { ++selects; }, [this] { ++layouts; },
            [this] { ++edits; });
        // The height is that of the rows plus 18 pixels below the palette, which leaves room for a
        // click that meets no row.
        widget->setFixedSize(width, scale().count * 14 + 18);
        widget->build();
        widget->show();
        // Lets the work queued by showing the widget run; the tests touch the scene directly and
        // rely on it being loaded.
        QCoreApplication::processEvents();
        ASSERT_TRUE(scene()->isLoaded());
        // The first click of a test is never quick after the canvas was made.
        clock.advance(kSecond);
    }

    // Pointer events straight to the canvas (QTest reads the point (0, 0)
    // as "the middle of the widget", which the canvas tests need as is).
    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        // A real press reports its button as already held, a move reports whatever is held, and a
        // release reports none. The canvas can then tell a drag from mere hovering. One button at
        // a time is tracked, which is enough for these gestures.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                      : type == QEvent::MouseMove        ? heldButtons_
                                                                         : Qt::MouseButtons(button);
        if (type == QEvent::MouseButtonPress) heldButtons_ = button;
        if (type == QEvent::MouseButtonRelease) heldButtons_ = Qt::NoButton;
        // A move must name no button as its cause, although one may be held; the held ones travel
        // in the separate argument.
        QMouseEvent event(type, QPointF(at), viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, {});
        QCoreApplication::sendEvent(viewport(), &event);
    }
    void click(QPoint at) {
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, at);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at);
    }
    void rightClick(QPoint at) {
        mouse(QEvent::MouseButtonPress, Qt::RightButton, at);
        mouse(QEvent::MouseButtonRelease, Qt::RightButton, at);
    }
    // A drag with the primary button through the given points.
    void drag(QPoint from, const QList<QPoint>& path) {
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, from);
        for (const QPoint& p : path) mouse(QEvent::MouseMove, Qt::NoButton, p);
        // The release comes at the last point of the path, so it adds no movement of its own. With
        // an empty path the gesture is a plain click at `from`.
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, path.isEmpty() ? from : path.last());
    }

    // A note of the current part on `row` from `tick`, added to the document.
    MelokuScorePtr note(qint64 tick, qint64 row, qint64 length = 8, qint64 pieces = 1) {
        // scoreGenerate() takes the length from the document, so it is set just for this call.
        // Afterwards it becomes 8, not what it was before, so a test that wants another length for
        // its clicks must set it after its last note().
        data().currentLength = length;
        MelokuScorePtr e = viewModel.scoreGenerate(tick, row, pieces);
        data().currentLength = 8;
        return e;
    }
    QList<MelokuRectTracker*> boxesOf(const MelokuScorePtr& e) {
        QList<MelokuRectTracker*> found;
        // Entries of the tracker list can be empty and are skipped. A tuplet has one box for each
        // piece, so several boxes may share one event.
        for (const auto& b : data().trackerList)
            if (b && b->score == e) found.append(b);
        return found;
    }
    // Gives the first box found, which is enough for notes of one piece, or null when the event
    // has no box, for instance before build().
    MelokuRectTracker* boxOf(const MelokuScorePtr& e) {
        const auto found = boxesOf(e);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString lastNotice() {
        return notices.notices.isEmpty() ? QString() : notices.notices.last().text;
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuManualClock clock;
    MelokuRepository repository;
    MelokuViewModelEdit viewModel{repository};
    // Declared after the repository, the view model and the clock, and therefore destroyed before
    // them. The canvas refers to the first two for as long as it lives, so this order must stay.
    std::unique_ptr<MelokuViewEditWidget> widget;
    int selects = 0;
    int layouts = 0;
    int edits = 0;

  private:
    // Remembers the button between press and release, because the move events in between have to
    // report it.
    Qt::MouseButtons heldButtons_;
};

// ---- clicks --------------------------------------------------------------------

TEST_F(EditCanvasTest, ClickAddsANoteOnItsRowFromTheSnappedTick) {
    build();
    const qsizetype before = snapshots();
    // x 59 lies in tick 9 (59 / 6), which snaps back to 8, and y 27 lies in row 1 (27 / 14).
    click({59, 27});

    ASSERT_EQ(data().scoreList.size(), 1);
    const MelokuScore& e = *data().scoreList.first();
    EXPECT_EQ(e.position, 8);
    EXPECT_EQ(e.length, 8);
    EXPECT_EQ(e.ch, 0);
    ASSERT_EQ(e.shamisenList.size(), 1);
    EXPECT_EQ(e.shamisenList.first().value, scale().valueList.at(1));
    EXPECT_EQ(e.shamisenList.first().stringNo, scale().stringNoList.at(1));

    MelokuRectTracker* box = boxOf(data().scoreList.first());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->row, 1);
    // Left is 8 * 6 + 1 = 49, top 1 * 14 + 1 = 15, width 8 * 6 - 1 = 47 and height 14 - 1 = 13:
    // the box leaves the grid lines around it visible.
    EXPECT_EQ(box->globalRect(), QRectF(49, 15, 47, 13));
    EXPECT_EQ(box->scene(), scene());
    EXPECT_EQ(snapshots(), before + 1) << "one snapshot after the addition";
    EXPECT_EQ(edits, 1) << "the sheet keeps its width: only the strip is repainted";
    EXPECT_EQ(layouts, 0);

    clock.advance(kSecond);
    // The note at tick 0 is made second but stands first in the list, because the list is kept in
    // order of position.
    click({0, 0});
    ASSERT_EQ(data().scoreList.size(), 2);
    EXPECT_EQ(data().scoreList.first()->position, 0);
    EXPECT_EQ(boxOf(data().scoreList.first())->row, 0);
}

TEST_F(EditCanvasTest, ASecondClickWithinThreeTenthsOfASecondDeletesTheNote) {
    build();
    click({59, 27});
    ASSERT_EQ(data().scoreList.size(), 1);
    const qsizetype before = snapshots();

    // Just inside the limit of 300'000; the next test uses exactly that value and gets a selection
    // instead.
    clock.advance(290'000);
    click({59, 27});
    EXPECT_TRUE(data().scoreList.isEmpty());
    EXPECT_TRUE(data().trackerList.isEmpty());
    EXPECT_EQ(lastNotice(), QStringLiteral("削除しました"));
    EXPECT_EQ(notices.notices.last().seconds, 2);
    EXPECT_EQ(snapshots(), before + 2) << "the states before and after the deletion";

    // Undo brings back exactly the deleted note.
    repository.undo();
    EXPECT_EQ(data().scoreList.size(), 1);
}

// The limit itself is no longer quick. The second click therefore takes the path of a single click
// on a box: it selects, calls the page once and leaves the history alone.
TEST_F(EditCanvasTest, ClicksExactlyThreeTenthsApartAreTwoSingleClicks) {
    build();
    click({59, 27});
    const qsizetype before = snapshots();
    clock.advance(300'000);
    click({59, 27});
    ASSERT_EQ(data().scoreList.size(), 1);
    ASSERT_EQ(data().selectedTrackerList.size(), 1);
    EXPECT_EQ(data().selectedTrackerList.first()->score, data().scoreList.first());
    EXPECT_TRUE(data().selectedTrackerList.first()->selected);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(snapshots(), before) << "selecting records nothing";
}

TEST_F(EditCanvasTest, AQuickClickOnEmptyCanvasDoesNothing) {
    build();
    click({59, 27});
    clock.advance(100'000);
    const qsizetype before = snapshots();
    // x 300 is beyond the box, which ends at 96. A quick click asks for a deletion, and with no
    // box under it nothing may happen: no new note, no snapshot and no notice.
    click({300, 27});
    EXPECT_EQ(data().scoreList.size(), 1);
    EXPECT_EQ(snapshots(), before);
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST_F(EditCanvasTest, AClickOnTheRightOrBottomEdgeOfABoxHitsIt) {
    const MelokuScorePtr e = note(16, 3);
    build();
    // The box spans (97, 43) to (144, 56), edges included for a click.
    for (const QPoint at : {QPoint(144, 56), QPoint(97, 43)}) {
        clock.advance(kSecond);
        // Without this the second point would meet a selection left by the first, and its count
        // would not show that this click made it.
        viewModel.clearSelectedTracker();
        EXPECT_TRUE(scene()->checkTrackerClicked(false, at.x(), at.y()));
        EXPECT_EQ(data().selectedTrackerList.size(), 1);
    }
    // One pixel beyond the right edge 144 and, in the next line, one beyond the bottom edge 56, so
    // the inclusive edge reaches no further.
    EXPECT_FALSE(scene()->checkTrackerClicked(false, 145, 50));
    EXPECT_FALSE(scene()->checkTrackerClicked(false, 120, 57));
}

TEST_F(EditCanvasTest, OfTwoOverlappingBoxesTheClickTakesTheFirstAndTheCursorTheLast) {
    // A quarter note at 0 and an eighth note at 4 on the same row overlap.
    const MelokuScorePtr first = note(0, 2, 8);
    const MelokuScorePtr second = note(4, 2, 4);
    build();
    ASSERT_EQ(data().trackerList.size(), 2);
    ASSERT_EQ(data().trackerList.first()->score, first);
    // x 40 lies in both boxes, which reach from 1 to 48 and from 25 to 48. The click goes through
    // the list from the front, so it settles on the note at tick 0.
    EXPECT_TRUE(scene()->checkTrackerClicked(false, 40, 35));
    EXPECT_EQ(data().selectedTrackerList.first()->score, first);

    // At x 40 the second (from 25 to 48) has its end zone; the first does not.
    scene()->handleMouseHover({45, 35});
    EXPECT_EQ(scene()->mouseCursor(), Qt::SizeHorCursor);
    // x 20 is left of the second box, so the first one alone answers, and its middle offers a
    // move. x 300 meets no box and brings the arrow back.
    scene()->handleMouseHover({20, 35});
    EXPECT_EQ(scene()->mouseCursor(), Qt::SizeAllCursor);
    scene()->handleMouseHover({3, 35});
    EXPECT_EQ(scene()->mouseCursor(), Qt::SizeHorCursor) << "the start zone of the first";
    scene()->handleMouseHover({300, 35});
    EXPECT_EQ(scene()->mouseCursor(), Qt::ArrowCursor);
}

TEST_F(EditCanvasTest, AClickBelowThePaletteAddsNothingButStillRecords) {
    build();
    const qsizetype before = snapshots();
    // The row worked out from this point equals the row count, one past the last valid index, so
    // no note can be made there. The gesture still ends with its one snapshot.
    click({30, scale().count * 14 + 5});
    EXPECT_TRUE(data().scoreList.isEmpty());
    EXPECT_EQ(snapshots(), before + 1);
}

// ---- sheet width: relayout or strip repaint ------------------------------------------

TEST_F(EditCanvasTest, ANoteThatGrowsTheSheetLaysThePageOutAgain) {
    note(0, 1);
    int strips = 0;
    // Counts repaints of the strip. It stays at 0 because the document has no strip, although the
    // page is told of the edit.
    melokuSceneLinks().stripRebuildPicture = [&](MelokuData&) { ++strips; };
    build();
    viewModel.setCurrentLength(4);
    click({100 * 6 + 2, 20});
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(strips, 0) << "no strip is live in this test";
    clock.advance(kSecond);
    // Tick 256 lies far inside the old sheet of 512 ticks, yet a note there makes the sheet grow,
    // so the page has to be laid out anew. The layout call replaces the edit call: `edits` stays
    // at 1.
    click({256 * 6 + 2, 20});
    EXPECT_EQ(layouts, 1) << "the sheet grew from 512 to 768 ticks";
    EXPECT_EQ(edits, 1);
}

// Writes every preview into the log the strip repaints also go to.
class PreviewLog : public MelokuMidiPlayInterface {
  public:
    // Keeps a reference to the caller's list and not a copy, so that previews and strip repaints
    // end up in one common order. The list has to outlive the previews.
    explicit PreviewLog(QStringList& log) : log_(log) {}
    // Reports the end at once, since no sound is made and a caller might wait for it.
    void midiPlay(std::function<void()> finished) override {
        if (finished) finished();
    }
    void midiBeepEdit(qint64, qint64, qint64, qint64, qint64) override {
        log_.append(QStringLiteral("preview"));
    }

  private:
    QStringList& log_;
};

TEST_F(EditCanvasTest, ThePreviewReachesThePlayerBeforeTheStripIsDrawnAgain) {
    QStringList log;
    // The document owns the player, so the log is handed over together with it and must be in
    // place before the first gesture.
    data().midiPlay = std::make_unique<PreviewLog>(log);
    MelokuViewScore strip(repository, QSizeF(600, 200));
    data().viewScore = &strip;
    melokuSceneLinks().stripRebuildPicture = [&](MelokuData&) {
        log.append(QStringLiteral("strip"));
    };
    const MelokuScorePtr moved = note(16, 3);
    build();

    click({59, 27});
    EXPECT_TRUE(log.isEmpty()) << "both wait for the next turn";
    // Two entries are needed before the order can be compared; looking earlier might find the
    // preview alone.
    ASSERT_TRUE(waits::until([&] { return log.size() >= 2; }));
    EXPECT_EQ(log, QStringList({QStringLiteral("preview"), QStringLiteral("strip")}));

    log.clear();
    clock.advance(kSecond);
    drag({120, 50}, {{125, 55}, {133, 78}});
    ASSERT_EQ(moved->position, 18);
    ASSERT_TRUE(waits::until([&] { return log.size() >= 2; }));
    EXPECT_EQ(log, QStringList({QStringLiteral("preview"), QStringLiteral("strip")}));
    // The strip is a local of this test and goes away before the document does, so its address
    // must not stay behind.
    data().viewScore = nullptr;
}

TEST_F(EditCanvasTest, AWindowWiderThanTheSheetLaysOutAfterEveryEdit) {
    // 3,472 pixels against a sheet of 3,072. Here even a note that leaves the sheet's length alone
    // goes through the layout callback and not through the edit callback.
    build(512 * 6 + 400);
    click({59, 27});
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(edits, 0);
}

// ---- column line, right click, play line ----------------------------------------------

int columnLines(MelokuViewEdit* scene, QColor colour) {
    // Counts the plain rectangles of one colour in the scene. The scene also holds boxes and other
    // items, which the cast filters out. A count of 1 shows that an old line was replaced and not
    // covered by a new one.
    int n = 0;
    for (QGraphicsItem* item : scene->items()) {
        auto* line = dynamic_cast<MelokuRectComponent*>(item);
        if (line && line->fill() == colour) ++n;
    }
    return n;
}

TEST_F(EditCanvasTest, RightClickMarksTheColumnAndRowAndOpensTheMenu) {
    int opened = 0;
    melokuSceneLinks().editRightMenu = [&](std::function<void()>, QWidget* parent) {
        ++opened;
        return new QWidget(parent);
    };
    build();
    const qsizetype before = snapshots();
    // x 100 is tick 16 and y 45 is row 3; the line is then drawn at 16 * 6 = 96, the start of the
    // tick, not at the pointer.
    rightClick({100, 45});
    EXPECT_EQ(data().selectedPos, 16);
    EXPECT_EQ(data().selectedRow, 3);
    ASSERT_TRUE(scene()->selectionLineShown);
    EXPECT_EQ(scene()->selectionLine->pos(), QPointF(96, 0));
    EXPECT_EQ(scene()->selectionLine->size(), QSizeF(2, widget->height()));
    EXPECT_EQ(scene()->selectionLine->zValue(), 20);
    EXPECT_TRUE(widget->menuController->isOpen());
    EXPECT_EQ(opened, 1) << "the menu content is made once, with the canvas";
    EXPECT_EQ(snapshots(), before);

    // A second right click closes the menu and opens it 100 ms later there.
    rightClick({200, 60});
    EXPECT_FALSE(widget->menuController->isOpen());
    // While the menu waits to reopen, the column still belongs to the first click. It moves to
    // tick 33 (200 / 6) and row 4 (60 / 14) together with the opening, after 99 + 1 ms.
    EXPECT_EQ(data().selectedPos, 16);
    clock.advance(99'000);
    EXPECT_FALSE(widget->menuController->isOpen());
    clock.advance(1'000);
    EXPECT_TRUE(widget->menuController->isOpen());
    EXPECT_EQ(data().selectedPos, 33);
    EXPECT_EQ(data().selectedRow, 4);
    EXPECT_EQ(columnLines(scene(), MelokuViewEdit::kColumnLineColor), 1);
}

TEST_F(EditCanvasTest, ARebuildEmptiesTheSelectionButKeepsTheColumnLine) {
    note(0, 1);
    build();
    ASSERT_TRUE(scene()->checkTrackerClicked(false, 10, 20));
    scene()->selectedLine(40, std::nullopt);
    ASSERT_EQ(data().selectedTrackerList.size(), 1);
    // A second build replaces widget and scene but keeps the document. The column survives because
    // the tick is stored there (40 * 6 = 240), whereas the selection refers to boxes that are gone
    // and has to be emptied.
    build();
    EXPECT_TRUE(data().selectedTrackerList.isEmpty());
    ASSERT_TRUE(scene()->selectionLineShown);
    EXPECT_EQ(scene()->selectionLine->pos(), QPointF(240, 0));
    // The document must point at the new scene and not at the one deleted by the rebuild.
    EXPECT_EQ(data().viewEdit, scene());
}

TEST_F(EditCanvasTest, PlayLineIsReplacedAndRemoved) {
    build();
    // Removing a line that was never shown must do no harm, since the caller need not know whether
    // there is one.
    scene()->playLine(std::nullopt);
    EXPECT_FALSE(scene()->playingLineShown);
    scene()->playLine(10);
    scene()->playLine(20);
    EXPECT_EQ(columnLines(scene(), MelokuPlayLineScene::kPlayLineColor), 1);
    ASSERT_TRUE(scene()->playingLine);
    EXPECT_EQ(scene()->playingLine->pos(), QPointF(120, 0));
    EXPECT_EQ(scene()->playingLine->zValue(), 20);
    EXPECT_EQ(scene()->playingLine->size().height(), widget->height());
    scene()->playLine(std::nullopt);
    EXPECT_FALSE(scene()->playingLineShown);
    EXPECT_EQ(columnLines(scene(), MelokuPlayLineScene::kPlayLineColor), 0);
}

// ---- box drags ----------------------------------------------------------------------------

struct DragCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    qint64 tick, length, pieces;
    // Press point relative to the box of the piece pressed, and the moves.
    qint64 piece;
    bool atEnd;        // press in the end zone, else in the start zone
    QList<int> moves;  // horizontal pointer positions relative to the press
    qint64 position, newLength;
    // Compared with the last notice. An empty text therefore demands that the drag showed none,
    // even where the length changed.
    QString notice;  // the last notice; empty: none shown
};

// GoogleTest finds this by the type of its argument and uses it to name the parameter in messages;
// otherwise it would print the raw bytes of the structure.
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class EditCanvasDragTest : public EditCanvasTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(EditCanvasDragTest, ResizesByTheLengthTable) {
    const DragCase& c = GetParam();
    const MelokuScorePtr e = note(c.tick, 3, c.length, c.pieces);
    ASSERT_TRUE(e);
    build();
    MelokuRectTracker* box = nullptr;
    // A tuplet offers a box for each piece, and the piece pressed matters: the table takes the
    // last one for its end and the first one for its start.
    for (MelokuRectTracker* b : boxesOf(e))
        if (b->pieceIndex == c.piece) box = b;
    ASSERT_NE(box, nullptr);
    const QRectF r = box->globalRect();
    // The right edge is pressed one pixel inside, the left edge exactly on it; both lie in the
    // zones that resize instead of moving the box.
    const QPoint press(int(c.atEnd ? r.right() - 1 : r.left()), int(r.center().y()));
    QList<QPoint> path;
    for (int dx : c.moves) path.append(press + QPoint(dx, 0));
    drag(press, path);

    ASSERT_EQ(data().scoreList.size(), 1);
    EXPECT_EQ(e->position, c.position);
    EXPECT_EQ(e->length, c.newLength);
    EXPECT_EQ(lastNotice(), c.notice);
}

// A drag at the start holds the end of the note. With the end at tick 16, the pairs of position
// and length are 4 and 12, 15 and 1, 0 and 16, or 8 and 8 unchanged. A drag at the end holds the
// position. In the first row W is 47 + 30 = 77 pixels, a little under 13 ticks, which gives the
// tabled length 12.
INSTANTIATE_TEST_SUITE_P(
    LengthTable, EditCanvasDragTest,
    ::testing::Values(
        // The end zone is pressed one pixel inside the right edge: W is the
        // box's width (6L - 1) plus the movement.
        DragCase{
            "EndToDottedQuarter", 16, 8, 1, 0, true, {30}, 16, 12, QStringLiteral("附点4分音符")},
        DragCase{
            "EndToFortyTicks", 16, 8, 1, 0, true, {100, 200}, 16, 40, QStringLiteral("全音符")},
        DragCase{
            "StartSnapsOnItsStep", 8, 8, 1, 0, false, {-7}, 4, 12, QStringLiteral("附点4分音符")},
        DragCase{"StartPastTheEndLeavesOneTick",
                 8,
                 8,
                 1,
                 0,
                 false,
                 {100},
                 15,
                 1,
                 QStringLiteral("32分音符")},
        DragCase{"TripletEndTo16Quietly", 0, 8, 3, 2, true, {10, 20}, 0, 16, QString()},
        DragCase{
            "TripletEndPast96Notices", 0, 8, 3, 2, true, {70}, 0, 16, QStringLiteral("3連4分音符")},
        DragCase{"TripletEndBelow24Shrinks",
                 0,
                 8,
                 3,
                 2,
                 true,
                 {-14},
                 0,
                 4,
                 QStringLiteral("3連16分音符")},
        DragCase{"TripletStartOnePixel", 8, 8, 3, 0, false, {-1}, 0, 16, QString()},
        DragCase{"FiveTupletStartOnePixelStays", 8, 8, 5, 0, false, {-1}, 8, 8, QString()},
        DragCase{"FiveTupletStartTwoPixels", 8, 8, 5, 0, false, {-2}, 0, 16, QString()}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// Every length a one-piece notice can name, one tick at a time, and every
// total a tuplet resize can show.
TEST(EditCanvasNotice, NamesEveryLengthAndTupletTotal) {
    // Both ends belong to the span, and the spans follow one another without a gap from 0 to 200.
    // A length between two named ones takes the shorter name: 5 ticks are still an eighth, 11
    // still a quarter. The word for note or rest is not part of the name; the notice adds it.
    struct Span {
        qint64 from;
        qint64 to;
        const char16_t* name;
    };
    const Span spans[] = {
        {0, 0, u""},
        {1, 1, u"32分"},
        {2, 2, u"16分"},
        {3, 3, u"附点16分"},
        {4, 5, u"8分"},
        {6, 6, u"附点8分"},
        {7, 7, u"複附点8分"},
        {8, 11, u"4分"},
        {12, 13, u"附点4分"},
        {14, 15, u"複附点4分"},
        {16, 23, u"2分"},
        {24, 27, u"附点2分"},
        {28, 31, u"複附点2分"},
        {32, 200, u"全"},
    };
    for (const Span& s : spans)
        for (qint64 t = s.from; t <= s.to; ++t)
            EXPECT_EQ(MelokuRectTracker::lengthName(t), QString::fromUtf16(s.name)) << "t " << t;

    // The same written value can belong to different totals: three pieces in 8 ticks and five in
    // 16 are both named as eighths. The notice puts the number of pieces in front, as in the
    // triplet rows of the drag table.
    struct Tuplet {
        qint64 pieces;
        qint64 total;
        const char16_t* name;
    };
    const Tuplet tuplets[] = {
        {3, 16, u"連4分"}, {3, 8, u"連8分"},  {3, 4, u"連16分"}, {5, 16, u"連8分"},
        {5, 8, u"連16分"}, {6, 16, u"連8分"}, {6, 8, u"連16分"},
    };
    for (const Tuplet& t : tuplets)
        EXPECT_EQ(MelokuRectTracker::tupletName(t.pieces, t.total), QString::fromUtf16(t.name))
            << t.pieces << " pieces, " << t.total << " ticks";
}

TEST_F(EditCanvasTest, ALengthNoticeOnARestRowSaysRest) {
    const MelokuScorePtr e = note(16, 75);  // the shamisen's rest row
    ASSERT_TRUE(e);
    // The value -1 marks the row as a rest, and that, not the kind of the event, is what sets this
    // case apart from the same drag on a note row.
    ASSERT_EQ(scale().valueList.at(75), -1);
    build();
    ASSERT_EQ(boxOf(e)->row, 75);
    const QRectF r = boxOf(e)->globalRect();
    const QPoint press(int(r.right() - 1), int(r.center().y()));
    drag(press, {press + QPoint(30, 0)});
    EXPECT_EQ(e->length, 12);
    EXPECT_EQ(lastNotice(), QStringLiteral("附点4分休符"));
}

TEST_F(EditCanvasTest, AMovedOrResizedNoteSetsTheLengthOfTheNextClick) {
    const MelokuScorePtr e = note(16, 3);
    build();
    // The box reaches from 97 to 144, so x 137 lies in its end zone, and 30 pixels more give 12
    // ticks as in the drag table.
    drag({137, 50}, {{167, 50}});
    ASSERT_EQ(e->length, 12);
    EXPECT_EQ(data().currentLength, 12);
    clock.advance(kSecond);
    // Tick 100 snaps to 96, and the new note takes the length 12 left by the resize. Without the
    // second that passes before it, this would be a quick click and add nothing.
    click({6 * 100, 20});
    ASSERT_EQ(data().scoreList.size(), 2);
    EXPECT_EQ(data().scoreList.last()->position, 96);
    EXPECT_EQ(data().scoreList.last()->length, 12);
}

TEST_F(EditCanvasTest, MovingABoxSnapsToTicksAndRowsAndPreviews) {
    const MelokuScorePtr e = note(16, 3);
    build();
    // Body press, then 2 rows down and 13 px right: two ticks later.
    drag({120, 50}, {{125, 55}, {133, 78}});
    EXPECT_EQ(e->position, 18);
    EXPECT_EQ(boxOf(e)->row, 5);
    EXPECT_EQ(e->shamisenList.first().value, scale().valueList.at(5));
    // The box follows the snapped values, not the pointer: 18 * 6 + 1 = 109 and 5 * 14 + 1 = 71.
    EXPECT_EQ(boxOf(e)->globalRect(), QRectF(109, 71, 47, 13));
}

TEST_F(EditCanvasTest, AMoveNeverLeavesTheCanvasNorEntersASymbolRow) {
    const MelokuScorePtr e = note(2, 74);  // the lowest note row of the shamisen
    build();
    // 70 pixels to the left would be more than 11 ticks, but the note starts at tick 2, so it
    // stops at 0. The row changes independently of that, from 74 to 75.
    drag({20, 74 * 14 + 7}, {{-50, 74 * 14 + 7 + 14}});
    EXPECT_EQ(e->position, 0);
    EXPECT_EQ(boxOf(e)->row, 75) << "the rest row takes a note";
    // Needed between two drags of the same box: a second one within 0.3 s would delete the note.
    clock.advance(kSecond);
    drag({20, 75 * 14 + 7}, {{20, 76 * 14 + 7}});
    EXPECT_EQ(boxOf(e)->row, 75) << "a comment row does not";
}

TEST_F(EditCanvasTest, MovingOneOfThreeSelectedBoxesMovesThemAll) {
    const MelokuScorePtr a = note(0, 1);
    const MelokuScorePtr b = note(16, 2);
    const MelokuScorePtr lyric = note(32, 79);  // 歌詞2; two rows down lies no row
    build();
    for (const MelokuScorePtr& e : {a, b, lyric}) viewModel.addSelectedTracker(boxOf(e));
    const qsizetype before = snapshots();
    // 12 pixels are two ticks and 28 pixels two rows. The notes take both shifts. For the lyric on
    // row 79 there is no row 81, so it takes the shift in time alone and the group is not held
    // back by it.
    drag({20, 20}, {{32, 48}});
    EXPECT_EQ(a->position, 2);
    EXPECT_EQ(b->position, 18);
    EXPECT_EQ(lyric->position, 34);
    EXPECT_EQ(boxOf(a)->row, 3);
    EXPECT_EQ(boxOf(b)->row, 4);
    EXPECT_EQ(boxOf(lyric)->row, 79) << "a lyric that cannot change rows moves in time only";
    EXPECT_EQ(lyric->ch, 1);
    EXPECT_EQ(snapshots(), before + 1) << "one undo takes the whole move back";
    // Lets work queued by the drag for the next turn of the event loop run while the canvas still
    // exists.
    QCoreApplication::processEvents();
}

TEST_F(EditCanvasTest, MovingAGroupKeepsTheLengthsOfTheTupletsInIt) {
    // The dragged note leads; every tuplet of the group moves with it and
    // keeps its length, whatever the number of its pieces.
    const struct {
        qint64 pieces;
        qint64 length;
    } kTuplets[] = {{3, 4}, {3, 8}, {3, 16}, {5, 8}, {5, 16}, {6, 8}, {6, 16}};
    const MelokuScorePtr lead = note(0, 1);
    QList<MelokuScorePtr> tuplets;
    qint64 tick = 32;
    for (const auto& t : kTuplets) {
        tuplets.append(note(tick, 2, t.length, t.pieces));
        // Makes sure the generator kept the length asked for, since the comparison after the move
        // is against the table.
        ASSERT_EQ(tuplets.last()->length, t.length);
        // The longest tuplet takes 16 ticks, so steps of 32 keep the notes clear of one another.
        // The one at index i starts at 32 * (i + 1) and must end up two ticks later.
        tick += 32;
    }
    build();
    viewModel.addSelectedTracker(boxOf(lead));
    for (const MelokuScorePtr& e : tuplets) viewModel.addSelectedTracker(boxOf(e));
    drag({20, 20}, {{32, 20}});
    EXPECT_EQ(lead->position, 2);
    for (qsizetype i = 0; i < tuplets.size(); ++i) {
        EXPECT_EQ(tuplets[i]->position, 32 * (i + 1) + 2) << kTuplets[i].pieces;
        EXPECT_EQ(tuplets[i]->length, kTuplets[i].length) << kTuplets[i].pieces;
    }
    QCoreApplication::processEvents();
}

TEST_F(EditCanvasTest, ALyricDraggedOntoAnotherLyricRowTakesItsLine) {
    const MelokuScorePtr lyric = note(0, 78);
    ASSERT_EQ(lyric->kind, MelokuScore::kindLyric);
    ASSERT_EQ(lyric->ch, 0);
    build();
    // For a lyric the channel holds the number of its line: row 78 gives 0, 79 gives 1 and 80
    // gives 2. Dropping it two rows lower therefore changes `ch` and not a pitch.
    drag({20, 78 * 14 + 7}, {{20, 80 * 14 + 7}});
    EXPECT_EQ(lyric->ch, 2);
    EXPECT_EQ(boxOf(lyric)->row, 80);
    EXPECT_EQ(data().scoreList.size(), 1);
}

TEST_F(EditCanvasTest, DraggingAnUnselectedBoxMovesItAlone) {
    const MelokuScorePtr a = note(0, 1);
    const MelokuScorePtr b = note(16, 2);
    build();
    // Selects a box other than the one about to be dragged. The drag must then leave this box
    // where it is and drop the selection, or the user would move notes by accident.
    viewModel.addSelectedTracker(boxOf(b));
    drag({20, 20}, {{32, 20}});
    EXPECT_EQ(a->position, 2);
    EXPECT_EQ(b->position, 16);
    EXPECT_TRUE(data().selectedTrackerList.isEmpty());
}

TEST_F(EditCanvasTest, ADragThatEndsWhereItBeganSelectsTheBox) {
    const MelokuScorePtr e = note(16, 3);
    build();
    const qsizetype before = snapshots();
    // The path leaves the start and returns, so the drag has begun but its net movement is zero.
    // It ends like a click, with the box selected, except that a snapshot is recorded, which a
    // plain click on a box does not do.
    drag({120, 50}, {{125, 50}, {120, 50}});
    EXPECT_EQ(e->position, 16);
    ASSERT_EQ(data().selectedTrackerList.size(), 1);
    EXPECT_EQ(data().selectedTrackerList.first()->score, e);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(snapshots(), before + 1);
}

TEST_F(EditCanvasTest, AResizeThatComesBackLeavesTheNoteAsItWas) {
    const MelokuScorePtr e = note(8, 3);
    build();
    // x 95 is in the end zone of a box from 49 to 96, and x 49 in its start zone. The drag first
    // changes the note by 20 pixels, so returning has to restore position and length from the
    // values at the press.
    for (const QPoint press : {QPoint(95, 50), QPoint(49, 50)}) {
        clock.advance(kSecond);
        const qsizetype before = snapshots();
        drag(press, {press + QPoint(-20, 0), press});
        EXPECT_EQ(e->position, 8) << press.x();
        EXPECT_EQ(e->length, 8) << press.x();
        EXPECT_EQ(snapshots(), before + 1) << "nothing changed: the box is selected";
        EXPECT_EQ(data().selectedTrackerList.size(), 1);
    }
}

TEST_F(EditCanvasTest, ASecondDragWithinThreeTenthsDeletes) {
    const MelokuScorePtr e = note(16, 3);
    build();
    drag({120, 50}, {{132, 50}});
    ASSERT_EQ(e->position, 18);
    const qsizetype before = snapshots();
    clock.advance(200'000);
    // After the first drag the box starts at 109, so x 130 still meets it. The press comes 0.2 s
    // later and counts as the second of a pair: the movement is ignored and the note deleted. One
    // snapshot is added here, against two for a quick second click.
    drag({130, 50}, {{140, 50}});
    EXPECT_TRUE(data().scoreList.isEmpty());
    EXPECT_TRUE(data().trackerList.isEmpty());
    EXPECT_EQ(lastNotice(), QStringLiteral("削除しました"));
    EXPECT_EQ(snapshots(), before + 1) << "one undo brings the note back";
}

// The time at which a box is made counts like a first press on it, so a drag soon after a rebuild
// deletes although nothing was clicked before. That is why build() lets a second pass, which this
// test takes back.
TEST_F(EditCanvasTest, ADragRightAfterARebuildDeletes) {
    const MelokuScorePtr e = note(16, 3);
    build();
    clock.advance(-kSecond + 100'000);  // 0.1 s after the boxes were made
    drag({120, 50}, {{132, 50}});
    EXPECT_TRUE(data().scoreList.isEmpty());
}

TEST_F(EditCanvasTest, CommentsAndBreathMarksKeepTheirRows) {
    repository.changeCh(1);  // a shakuhachi: its palette has a breath-mark row
    qint64 commentRow = -1, breathRow = -1;
    // Looks the rows up by kind, since their place depends on the palette of the instrument; the
    // first row of each kind is taken.
    for (qint64 r = 0; r < scale().count; ++r) {
        if (scale().kindList.at(r) == MelokuScore::kindComment && commentRow < 0) commentRow = r;
        if (scale().kindList.at(r) == MelokuScore::kindBreath && breathRow < 0) breathRow = r;
    }
    const MelokuScorePtr comment = note(16, commentRow);
    const MelokuScorePtr breath = note(64, breathRow);
    build();
    const QRectF box = boxOf(comment)->globalRect();
    EXPECT_EQ(box.width(), 47);
    // 12 pixels are two ticks, which the comment follows; 30 pixels down would be two rows, which
    // it does not. Its box is 47 pixels wide although its length is 0 and stays 0.
    drag(box.center().toPoint(), {box.center().toPoint() + QPoint(12, 30)});
    EXPECT_EQ(comment->position, 18);
    EXPECT_EQ(comment->length, 0);
    EXPECT_EQ(boxOf(comment)->row, commentRow);
    EXPECT_EQ(comment->kind, MelokuScore::kindComment);

    // A breath mark's box is a sliver left of its tick: no click takes it,
    // only the rubber band does.
    const QPointF at(64 * 6 + 1, breathRow * 14 + 7);
    EXPECT_FALSE(scene()->checkTrackerClicked(false, at.x(), at.y()));
    // A press just right of the breath mark's tick goes to the selection area, as on empty canvas,
    // so it would start a rubber band instead of a move.
    EXPECT_EQ(scene()->dragTargetAt(at), scene()->selectionArea.data());
    clock.advance(kSecond);
    // The tick lies at x 384 and the band runs from 378 to 390, so it reaches across the narrow
    // box to its left.
    drag({64 * 6 - 6, breathRow * 14 + 2}, {{64 * 6 + 6, breathRow * 14 + 10}});
    ASSERT_EQ(data().selectedTrackerList.size(), 1);
    EXPECT_EQ(data().selectedTrackerList.first()->score, breath);
}

TEST_F(EditCanvasTest, ADragClosesTheMenu) {
    melokuSceneLinks().editRightMenu = [](std::function<void()>, QWidget* parent) {
        return new QWidget(parent);
    };
    const MelokuScorePtr e = note(16, 3);
    build();
    // The first point lies on the box and moves it, the second on empty canvas and starts a rubber
    // band. Different items handle the two, and each has to close the menu.
    for (const QPoint from : {QPoint(120, 50), QPoint(600, 300)}) {
        rightClick({300, 90});
        ASSERT_TRUE(widget->menuController->isOpen());
        clock.advance(kSecond);
        drag(from, {from + QPoint(6, 0)});
        EXPECT_FALSE(widget->menuController->isOpen()) << from.x();
    }
}

// ---- rubber band -------------------------------------------------------------------------

TEST_F(EditCanvasTest, RubberBandSelectsWhatItReachesIntoNotWhatItTouches) {
    const MelokuScorePtr a = note(0, 0);  // (1, 1) to (48, 14)
    const MelokuScorePtr b = note(8, 0);  // starts at x 49
    const MelokuScorePtr c = note(0, 2);  // starts at y 29
    const MelokuScorePtr d = note(0, 3);  // starts at y 43
    build();
    scene()->selectedLine(5, std::nullopt);
    const qsizetype before = snapshots();
    // The band ends at (49, 30). It reaches one pixel into c, which starts at y 29, but merely
    // touches the left edge of b at x 49, so b stays out, and d at y 43 is not reached.
    drag({0, 0}, {{20, 10}, {49, 30}});
    QSet<const MelokuScore*> chosen;
    for (const auto& box : data().selectedTrackerList) chosen.insert(box->score.get());
    EXPECT_EQ(chosen, (QSet<const MelokuScore*>{a.get(), c.get()}));
    EXPECT_TRUE(boxOf(a)->selected);
    EXPECT_FALSE(boxOf(b)->selected);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(snapshots(), before);
    EXPECT_FALSE(data().selectedPos) << "the band clears the column";
    EXPECT_FALSE(scene()->selectionArea->bandRect);
    EXPECT_EQ(data().scoreList.size(), 4);
}

TEST_F(EditCanvasTest, BoxesEitherSideOfAGroupOfTheSceneAreFoundDrawnAndBanded) {
    // The boxes hang under groups of 4,096 canvas pixels: x 4,096 lies
    // between ticks 682 and 683.
    const MelokuScorePtr a = note(680, 1);
    const MelokuScorePtr b = note(684, 2);
    build();
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Draws the stretch from x 4,000 to 4,200 at its natural size, so a canvas point is found
        // in the image by taking 4,000 from its x. The first box runs from 4,081 to 4,128, across
        // the border of the groups.
        scene()->render(&painter, QRectF(0, 0, 200, 60), QRectF(4000, 0, 200, 60));
    }
    for (const MelokuScorePtr& e : {a, b}) {
        MelokuRectTracker* box = boxOf(e);
        ASSERT_TRUE(box);
        const QPointF middle = box->globalRect().center();
        EXPECT_EQ(scene()->dragTargetAt(middle), box);
        EXPECT_EQ(scene()->boxesNear(QRectF(middle, QSizeF(0, 0))), QList<MelokuRectTracker*>{box});
        EXPECT_EQ(image.pixelColor((middle - QPointF(4000, 0)).toPoint()), QColor(0x79, 0x86, 0xCB))
            << "the box is drawn";
    }
    // A later box of an earlier stretch is found as well.
    const MelokuScorePtr c = note(600, 3);
    // note() changes the document only, so the box of a note added after the build has to be asked
    // for here.
    scene()->addTrackers({c});
    ASSERT_TRUE(boxOf(c));
    EXPECT_EQ(scene()->dragTargetAt(boxOf(c)->globalRect().center()), boxOf(c));
}

TEST_F(EditCanvasTest, ABoxMovedOrWidenedPastItsGroupIsFoundAndDrawnWhereItIsNow) {
    // The scene's index holds the groups of 4,096 canvas pixels, not their
    // boxes: a group must reach wherever one of its boxes goes (as a drag
    // moves or widens it).
    struct Case {
        const char* what;
        qint64 row;
        qreal left, width;  // negative: as it was
        bool leaves;        // whether the box leaves the place it had
    };
    for (const Case& c : {Case{"moved two groups right", 1, 9000, -1, true},
                          Case{"widened into the next group", 2, -1, 5400, false}}) {
        SCOPED_TRACE(c.what);
        const MelokuScorePtr e = note(100, c.row);  // x 601, in the first group
        // Wide enough for a box at x 9,000. Each round adds its note and builds again, so the box
        // moved by hand in the first round is back at its document position in the second.
        build(12 * 1024);
        MelokuRectTracker* box = boxOf(e);
        ASSERT_TRUE(box);
        const QPointF was = box->globalRect().center();
        if (c.left >= 0) box->setPos(c.left, box->pos().y());
        if (c.width >= 0) box->setSize(QSizeF(c.width, box->size().height()));
        // A point of the box beyond the first group.
        const QPointF now(qMax<qreal>(5000, box->globalRect().left() + 4),
                          box->globalRect().center().y());
        ASSERT_TRUE(box->globalRect().contains(now));
        EXPECT_EQ(scene()->boxesNear(QRectF(now, QSizeF(0, 0))), QList<MelokuRectTracker*>{box});
        EXPECT_EQ(scene()->dragTargetAt(now), box);
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            scene()->render(&painter, QRectF(0, 0, 20, 20),
                            QRectF(now - QPointF(10, 10), QSizeF(20, 20)));
        }
        EXPECT_EQ(image.pixelColor(10, 10), QColor(0x79, 0x86, 0xCB)) << "the box is drawn";
        // Checked for the moved box alone; the widened one still covers its old middle. An index
        // that kept the old place would go on finding the box there.
        if (c.leaves) EXPECT_TRUE(scene()->boxesNear(QRectF(was, QSizeF(0, 0))).isEmpty());
    }
}

TEST_F(EditCanvasTest, ABoxWaitingFarLeftIsFoundWhereItsLongNoteReaches) {
    // Off screen the boxes wait, by stretch of 1,024 canvas pixels from
    // where they start: a search two stretches right of a long note's start
    // must still build it (the sheet is 3,072 pixels wide, the window 300).
    const MelokuScorePtr longOne = note(240, 2, 240);  // x 1,441 to 2,880
    const MelokuScorePtr late = note(420, 3);          // x 2,520
    const MelokuScorePtr early = note(180, 1);
    build(300);
    ASSERT_TRUE(scene()->hasWaitingBoxes()) << "the notes off screen wait";
    // Searches a spot of one pixel, 4 pixels below the top of the row and so inside a box of 13.
    // The boxes are compared as a set of events, because their order is of no interest here.
    const auto found = [&](qreal x, qint64 row) {
        QSet<const MelokuScore*> out;
        for (MelokuRectTracker* b :
             scene()->boxesNear(QRectF(x, qreal(row * Def::rowHeight + 4), 1, 1)))
            out.insert(b->score.get());
        return out;
    };
    // The long note starts at 1,441, in the stretch from 1,024 to 2,048, while the search lies in
    // the next one. Looking only where the search point is would miss it. The empty result on row
    // 1 shows that reaching back does not bring in notes that end earlier.
    EXPECT_EQ(found(2850, 2), QSet<const MelokuScore*>{longOne.get()});
    EXPECT_TRUE(found(2850, 1).isEmpty());
    EXPECT_EQ(found(2540, 3), QSet<const MelokuScore*>{late.get()});
    EXPECT_EQ(found(1100, 1), QSet<const MelokuScore*>{early.get()});
}

TEST_F(EditCanvasTest, ABandBackAtItsStartAddsANote) {
    build();
    const qsizetype before = snapshots();
    // The band opens and shrinks back to a point, so the gesture ends like a click: a note at tick
    // 8 and one snapshot, as if the pointer had never moved.
    drag({59, 27}, {{80, 40}, {59, 27}});
    ASSERT_EQ(data().scoreList.size(), 1);
    EXPECT_EQ(data().scoreList.first()->position, 8);
    EXPECT_EQ(snapshots(), before + 1);
}

// ---- snapshots per gesture ---------------------------------------------------------------

TEST_F(EditCanvasTest, RecordsTheSnapshotsOfEachGesture) {
    const MelokuScorePtr e = note(16, 3);
    build();
    // The steps share one canvas and run in this order, each relying on the state left by the one
    // before. The drag that changes moves the note pressed again by the next two, and the quick
    // drag then deletes it.
    struct Step {
        const char* name;
        std::function<void()> act;
        int snapshots;
    } steps[] = {
        {"click on empty canvas",
         [&] {
             click({400, 20});
         },
         1},
        {"click on a box",
         [&] {
             click({120, 50});
         },
         0},
        {"right click",
         [&] {
             rightClick({300, 90});
         },
         0},
        {"rubber band",
         [&] {
             drag({600, 200}, {{650, 260}});
         },
         0},
        {"drag that changes",
         [&] {
             drag({120, 50}, {{130, 50}});
         },
         1},
        {"drag that changes nothing",
         [&] {
             drag({130, 50}, {{140, 50}, {130, 50}});
         },
         1},
        {"quick second drag",
         [&] {
             drag({130, 50}, {{140, 50}});
         },
         1},
        {"quick second click",
         [&] {
             // Adds a note with one snapshot; the second click 0.1 s later deletes it with two
             // more, the states before and after, which makes three.
             click({1210, 20});
             clock.advance(100'000);
             click({1210, 20});
         },
         3},
    };
    for (Step& s : steps) {
        // The word "quick" in a step's name decides whether the clock moves on, so renaming a step
        // changes what it tests. The quick drag depends on following the previous drag at once.
        const bool quick = std::string(s.name).find("quick") != std::string::npos;
        if (!quick) clock.advance(kSecond);
        // The right-click step leaves the menu open, and closing it keeps the next gesture from
        // being affected by that.
        widget->menuController->close();
        const qsizetype before = snapshots();
        s.act();
        EXPECT_EQ(snapshots() - before, s.snapshots) << s.name;
    }
}

// ---- grid ------------------------------------------------------------------------------

QImage renderGrid(const MelokuViewEditBackground::Picture& picture, QSize size,
                  QRect exposed = {}) {
    QImage image(size, QImage::Format_ARGB32);
    // A colour the grid does not use, so that a pixel left unpainted can be told from a white row.
    image.fill(Qt::magenta);
    // The constructor wants a repository, but the plan to paint is set by hand below, so the
    // contents of this one play no part.
    MelokuRepository unused;
    MelokuViewEditBackground grid(unused, QSizeF(size));
    grid.picture = picture;
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // Without a given rectangle the whole image counts as exposed.
    option.exposedRect = exposed.isNull() ? QRectF(QPointF(0, 0), QSizeF(size)) : QRectF(exposed);
    painter.setClipRect(option.exposedRect);
    grid.paint(&painter, &option, nullptr);
    return image;
}

// A new grid's first frame, as the canvas paints it: onto the window's
// pixels (`format`) at a whole-pixel offset, the stretch `exposed` of the
// sheet. A grid of the same plan painted just before lends its pixels to
// those of ARGB32_Premultiplied; an ARGB32 image is always painted line by
// line.
QImage firstFrameOfGrid(const MelokuViewEditBackground::Picture& picture, QSize box, QRect exposed,
                        QImage::Format format, bool twice = false) {
    // Leaves a margin around the exposed stretch, two pixels left, one above and one right and
    // below, in which paint outside the stretch would show.
    QImage image(exposed.size() + QSize(3, 2), format);
    image.fill(Qt::magenta);
    MelokuRepository unused;
    MelokuViewEditBackground grid(unused, QSizeF(box));
    grid.picture = picture;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Puts the top left corner of the stretch at pixel (2, 1). The clip in the next line is given
    // in sheet coordinates, so it has to come after the shift.
    painter.translate(QPoint(2, 1) - exposed.topLeft());
    painter.setClipRect(exposed);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(exposed);
    grid.paint(&painter, &option, nullptr);
    if (twice) grid.paint(&painter, &option, nullptr);
    // The painter must be finished with the image before it is converted. Both kinds of frame
    // leave in the same format, so their pixels can be compared directly.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(EditCanvasGrid, AFirstFrameShowsItsOwnPlanWhateverWasPaintedBefore) {
    // Plans that differ in one row's tint, in the time signature or in the
    // sheet's length, painted by turns over the same and other stretches:
    // every first frame is pixel for pixel what painting its own plan line
    // by line gives.
    MelokuScale scale;
    scale.styleList = {0, 1, 0, 1, 2, 3, 4, 0, 1, 0};
    // A scale made by hand has to state its row count itself; it must match the list of styles.
    scale.count = int(scale.styleList.size());
    MelokuScale tinted = scale;
    tinted.styleList[4] = 3;
    const QList<MelokuBeatPtr> common = {
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}})};
    const QList<MelokuBeatPtr> changed = {
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}),
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 3, .signature = {3, 4}})};
    using Plan = MelokuViewEditBackground::Picture;
    // The second signature begins at bar 3, tick 96 or x 576, left of the stretch from 600 on, so
    // its bar lines at 720 and 864 differ from those of the common plan at 768 and 960. The
    // shorter sheet ends at x 720, in the middle of that stretch.
    const Plan plain = MelokuViewEditBackground::buildPicture(scale, 2048, common);
    const Plan otherTint = MelokuViewEditBackground::buildPicture(tinted, 2048, common);
    const Plan otherBeats = MelokuViewEditBackground::buildPicture(scale, 2048, changed);
    const Plan shorter = MelokuViewEditBackground::buildPicture(scale, 120, common);
    const QSize box(2048 * 6, 10 * 14 + 20);
    const QRect screen(600, 0, 700, 160), later(1300, 0, 700, 160), lower(600, 7, 700, 150);
    struct Frame {
        const Plan& plan;
        QRect exposed;
        bool twice;
    };
    // The order is the test: each frame follows one with another plan, another stretch or the same
    // plan painted twice, so that pixels wrongly taken over from an earlier grid would show. One
    // stretch starts at y 7, in the middle of a row.
    const Frame frames[] = {
        {plain, screen, false},     {otherTint, screen, false},  {plain, screen, false},
        {otherTint, screen, false}, {otherBeats, screen, false}, {plain, screen, true},
        {shorter, screen, false},   {plain, later, false},       {plain, screen, false},
        {plain, lower, false},      {otherBeats, screen, true},  {plain, lower, false},
        {otherTint, screen, false}};
    for (std::size_t k = 0; k < std::size(frames); ++k) {
        const Frame& f = frames[k];
        SCOPED_TRACE("frame " + std::to_string(k));
        const QImage shown =
            firstFrameOfGrid(f.plan, box, f.exposed, QImage::Format_ARGB32_Premultiplied, f.twice);
        // The reference frame. Its format never borrows pixels from an earlier grid, so it shows
        // what the plan alone gives.
        const QImage lines = firstFrameOfGrid(f.plan, box, f.exposed, QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), lines.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != lines.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
        // Outside the exposed stretch nothing is painted.
        EXPECT_EQ(shown.pixel(0, 0), QColor(Qt::magenta).rgba());
    }
}

TEST(EditCanvasGrid, RowTintsFollowTheDisplayStyles) {
    MelokuScale scale;
    scale.styleList = {0, 1, 1, 0, 1, 1, 0, 2, 3, 4};
    scale.count = int(scale.styleList.size());
    const auto picture = MelokuViewEditBackground::buildPicture(scale, 512, {});
    const QImage image = renderGrid(picture, {600, 10 * 14 + 18});
    const QRgb blue = 0xFFE3F2FD, white = 0xFFFFFFFF;
    // Style 0 switches between blue and white, and style 1 goes on with the tint of the row above.
    // Row 0 turns blue and rows 1 and 2 stay so; the next 0 at row 3 turns white, and the one at
    // row 6 blue again. Styles 2, 3 and 4 have fixed colours.
    const QRgb expected[] = {blue,  blue, blue,       white,      white,
                             white, blue, 0xFFC8E6C9, 0xFFFFF9C4, 0xFFFFEBEE};
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(image.pixel(100 + 3, row * 14 + 7), expected[row]) << "row " << row;
    EXPECT_EQ(image.pixel(100 + 3, 10 * 14 + 7), white) << "below the palette";
    // Row lines lie on the top edge of every row.
    EXPECT_NE(image.pixel(103, 3 * 14), white);
    EXPECT_EQ(image.pixel(103, 3 * 14 + 2), white);
}

// How much darker the boundary at tick t is than the middle of the tick
// after it (an anti-aliased 1-px line straddles the two pixel columns that
// meet there).
int darkness(const QImage& image, qint64 tick, int y) {
    // Takes the darker of the columns x - 1 and x, since the line is spread over both, and
    // compares it with x + 3, the middle of the tick, where no line runs. The result is near 0
    // without a line.
    const int x = int(tick * 6);
    return qGray(image.pixel(x + 3, y)) -
           qMin(qGray(image.pixel(x - 1, y)), qGray(image.pixel(x, y)));
}

TEST(EditCanvasGrid, BarAndBeatLinesPerTimeSignature) {
    // Untinted rows: the light grey beat lines show on white.
    MelokuScale scale;
    scale.styleList = {1, 1, 1};
    scale.count = 3;
    const QList<MelokuBeatPtr> beats = {
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}),
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 2, .signature = {3, 4}})};
    const auto picture = MelokuViewEditBackground::buildPicture(scale, 512, beats);
    const QImage image = renderGrid(picture, {900, 60});
    // Two bars of 4/4 take 32 ticks each and end at 64; from there bars of 3/4 take 24 ticks,
    // which gives 88, 112 and 136. Beat lines come every 8 ticks and must be visible but much
    // fainter, between 5 and 40 against more than 100.
    for (qint64 bar : {32, 64, 88, 112, 136}) EXPECT_GT(darkness(image, bar, 20), 100) << bar;
    for (qint64 beat : {8, 16, 24, 40, 72, 80, 96, 104}) {
        const int d = darkness(image, beat, 20);
        EXPECT_GT(d, 5) << beat;
        EXPECT_LT(d, 40) << beat;
    }
    EXPECT_LT(darkness(image, 12, 20), 3);
    EXPECT_EQ(image.pixel(200, 50), 0xFFFFFFFF) << "no line below the last row";

    const QList<MelokuBeatPtr> sixEight = {
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {6, 8}})};
    const auto p2 = MelokuViewEditBackground::buildPicture(scale, 512, sixEight);
    ASSERT_EQ(p2.sections.size(), 1);
    // An eighth is 4 ticks and six of them make a bar of 24. The last section runs to the end of
    // the sheet, here 512.
    EXPECT_EQ(p2.sections.first().beat, 4);
    EXPECT_EQ(p2.sections.first().bar, 24);
    EXPECT_EQ(p2.sections.first().end, 512);
    const QImage i2 = renderGrid(p2, {900, 60});
    EXPECT_GT(darkness(i2, 24, 20), 100);
    EXPECT_GT(darkness(i2, 4, 20), 5);
    EXPECT_LT(darkness(i2, 4, 20), 40);
    EXPECT_LT(darkness(i2, 2, 20), 3);
}

TEST(EditCanvasGrid, ABrokenTimeSignatureDrawsNoLines) {
    MelokuScale scale;
    scale.styleList = {2};
    scale.count = 1;
    const QList<MelokuBeatPtr> beats = {
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 0}}),
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 1, .signature = {}})};
    const auto picture = MelokuViewEditBackground::buildPicture(scale, 512, beats);
    // A lower number of 0 cannot be divided by, and an empty signature has no numbers at all. Both
    // must give steps of 0, which the painting has to take as no lines, since a loop advancing by
    // 0 would never end.
    for (const auto& s : picture.sections) {
        EXPECT_EQ(s.beat, 0);
        EXPECT_EQ(s.bar, 0);
    }
    const QImage image = renderGrid(picture, {400, 30});
    // Tick 32 is where a 4/4 bar line would lie; the pixel must show the plain tint of the row.
    EXPECT_EQ(image.pixel(32 * 6, 7), 0xFFC8E6C9);
}

TEST(EditCanvasGrid, OnlyTheExposedPartIsPainted) {
    MelokuScale scale;
    scale.styleList = {0, 2};
    scale.count = 2;
    const QList<MelokuBeatPtr> beats = {
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}})};
    const auto picture = MelokuViewEditBackground::buildPicture(scale, 512, beats);
    const QImage image = renderGrid(picture, {3072, 46}, QRect(600, 0, 200, 46));
    // Pixels 600 to 799 are exposed, so 599 and 800, the neighbours on either side, must still
    // show the fill colour.
    EXPECT_EQ(image.pixel(599, 7), QColor(Qt::magenta).rgba());
    EXPECT_EQ(image.pixel(800, 7), QColor(Qt::magenta).rgba());
    EXPECT_EQ(image.pixel(700, 7), 0xFFE3F2FD);
    // A bar of 32 ticks puts a line at tick 128. Painting that starts in the middle of the sheet
    // must still count the bars from the section's start, or the line would be shifted.
    EXPECT_GT(darkness(image, 128, 10), 100) << "the bar line at x 768 is drawn";
}

}  // namespace
