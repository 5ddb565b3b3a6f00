// The first frame after a part switch: the new canvas and strip paint the
// part whole for what is on screen the first time they paint, never a blank
// canvas or one still missing the boxes on screen that a later frame fills in.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QGraphicsView>
#include <QScrollBar>
#include <QSet>

#include "file_document_page.h"

namespace {

// The boxes the scene holds now reaching into `area` (none built for it).
QSet<const MelokuRectTracker*> boxesIn(MelokuViewEdit& scene, const QRectF& area) {
    QSet<const MelokuRectTracker*> found;
    for (QGraphicsItem* item : scene.items(area, Qt::IntersectsItemBoundingRect))
        if (auto* box = qgraphicsitem_cast<MelokuRectTracker*>(item)) found.insert(box);
    return found;
}

// What the page's canvas and strip held when each first painted after a
// part switch.
class FirstPaints : public QObject {
  public:
    explicit FirstPaints(FileDocumentPage& page) : page_(page) { qApp->installEventFilter(this); }
    ~FirstPaints() override { qApp->removeEventFilter(this); }

    // Starts watching for the first paint of the views shown now.
    void watch() {
        canvasView_ = qobject_cast<QGraphicsView*>(page_.page->editCanvasView());
        stripView_ = qobject_cast<QGraphicsView*>(page_.page->scoreStripView());
        canvas.reset();
        strip.reset();
        canvasPaints = 0;
        stripPaints = 0;
    }
    // Whether both views of the page built since watch() have painted.
    bool painted() const { return canvas.has_value() && strip.has_value(); }

    struct Canvas {
        bool loaded = false;
        QRectF shown;
        QSet<const MelokuRectTracker*> boxes;  // the boxes reaching into `shown`
    };
    std::optional<Canvas> canvas;
    std::optional<bool> strip;  // whether the strip's drawing was there
    // How often the views built since watch() have painted.
    int canvasPaints = 0;
    int stripPaints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* canvasView = qobject_cast<QGraphicsView*>(page_.page->editCanvasView());
        auto* stripView = qobject_cast<QGraphicsView*>(page_.page->scoreStripView());
        if (canvasView && canvasView != canvasView_ && watched == canvasView->viewport())
            ++canvasPaints;
        if (stripView && stripView != stripView_ && watched == stripView->viewport()) ++stripPaints;
        // Only the views built since watch().
        if (!canvas && canvasView && canvasView != canvasView_ &&
            watched == canvasView->viewport()) {
            Canvas c;
            MelokuViewEdit* scene = page_.data().viewEdit.data();
            c.loaded = scene && scene->isLoaded();
            QWidget* port = canvasView->viewport();
            c.shown = canvasView->mapToScene(port->visibleRegion().boundingRect()).boundingRect();
            if (c.loaded) c.boxes = boxesIn(*scene, c.shown);
            canvas = c;
        }
        if (!strip && stripView && stripView != stripView_ && watched == stripView->viewport()) {
            MelokuViewScore* scene = page_.data().viewScore.data();
            strip = scene && scene->melokuViewScoreDraw &&
                    scene->melokuViewScoreDraw->picture.has_value();
        }
        return false;
    }

  private:
    FileDocumentPage& page_;
    QGraphicsView* canvasView_ = nullptr;
    QGraphicsView* stripView_ = nullptr;
};

TEST(PartSwitchFirstFrame, ShowsTheLoadedPartWithEveryBoxOnScreen) {
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/shamisen_katei_koto.mlk")));
    ASSERT_GE(page.data().chList.size(), 2);
    // Long enough that most boxes wait off screen; the middle of it shown.
    page.lengthen(40);
    ASSERT_TRUE(page.rebuilt());
    const qint64 middle = page.repo().getScoreLastPos() / 2;
    page.scrollTo(middle);
    ASSERT_TRUE(waits::nextTurn());

    FirstPaints paints(page);
    // Forth to the next part and back again, each with its own boxes.
    for (const bool forth : {true, false}) {
        SCOPED_TRACE(forth ? "to the next part" : "back to the first part");
        paints.watch();
        if (forth)
            page.page->showNextPart();
        else
            page.page->showPreviousPart();
        ASSERT_TRUE(waits::until([&] { return paints.painted() && page.loaded(); }));
        // That frame was their only one: nothing the switch set going paints
        // them again on the turns after it.
        for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(waits::nextTurn());
        EXPECT_EQ(paints.canvasPaints, 1);
        EXPECT_EQ(paints.stripPaints, 1);
        ASSERT_TRUE(paints.strip.value());
        const FirstPaints::Canvas& first = *paints.canvas;
        ASSERT_TRUE(first.loaded);
        ASSERT_FALSE(first.shown.isEmpty());
        // The stretch shown is the one scrolled to before the switch.
        EXPECT_LE(first.shown.left(), qreal(middle) * Def::pxPerTick);
        EXPECT_GE(first.shown.right(), qreal(middle) * Def::pxPerTick);
        // Every box reaching into what the first frame showed was there then.
        MelokuViewEdit* scene = page.data().viewEdit.data();
        ASSERT_TRUE(scene);
        scene->buildAllBoxes();
        const QSet<const MelokuRectTracker*> whole = boxesIn(*scene, first.shown);
        EXPECT_FALSE(whole.isEmpty());
        EXPECT_EQ(first.boxes, whole);
    }
}

// The pixels a view shows in the window now.
QImage shownPixels(QWidget* view) {
    QBackingStore* store = view->window()->backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image)
        return {};
    const auto* window = static_cast<const QImage*>(store->paintDevice());
    const QRect shown = view->visibleRegion().boundingRect();
    return window->copy(shown.translated(view->mapTo(view->window(), QPoint(0, 0))));
}

TEST(PartSwitchFirstFrame, ShowsWhatPaintingTheViewsAgainShows) {
    // A part switched back to finds the pixels its views painted before;
    // they are only shown when the document is as it was then: forth and
    // back, then a note added before the switches, the same again, and a
    // note added in the other part.
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/shamisen_katei_koto.mlk")));
    ASSERT_GE(page.data().chList.size(), 2);
    page.lengthen(20);
    ASSERT_TRUE(page.rebuilt());
    const qint64 middle = page.repo().getScoreLastPos() / 2;
    page.scrollTo(middle);
    ASSERT_TRUE(waits::nextTurn());
    const auto addNote = [&] {
        const QScrollBar* bar = page.page->horizontalScrollController1();
        const qint64 tick = qint64(bar->value() / Def::pxPerTick) + 20;
        const std::optional<QPoint> at = page.emptyCellAt(tick);
        if (!at) return false;
        const qsizetype before = page.data().scoreList.size();
        page.tap(*at);
        return waits::until([&] { return page.data().scoreList.size() == before + 1; }) &&
               waits::nextTurn();
    };
    // Each step switches between the first two parts, a note added first in
    // the part it leaves or not.
    struct Step {
        const char* what;
        bool addBefore;
    };
    const Step steps[] = {{"to the second part", false},
                          {"back", false},
                          {"to the second part again", false},
                          {"back again", false},
                          {"after a note in the first", true},
                          {"back to it", false},
                          {"after a note in the second", true},
                          {"back to it", false},
                          {"and away again", false}};
    FirstPaints paints(page);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.addBefore) ASSERT_TRUE(addNote());
        paints.watch();
        if (page.data().ch == 0)
            page.page->showNextPart();
        else
            page.page->showPreviousPart();
        ASSERT_TRUE(waits::until([&] { return paints.painted() && page.loaded(); }));
        ASSERT_TRUE(waits::nextTurn());
        for (QWidget* view : {page.page->scoreStripView(), page.page->editCanvasView()}) {
            QWidget* port = qobject_cast<QGraphicsView*>(view)->viewport();
            const QImage first = shownPixels(port);
            ASSERT_FALSE(first.isNull());
            port->repaint();
            const QImage again = shownPixels(port);
            ASSERT_EQ(first.size(), again.size());
            EXPECT_TRUE(first == again) << port->parentWidget()->objectName().toStdString();
        }
    }
}

}  // namespace
