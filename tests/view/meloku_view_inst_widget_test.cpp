// The instrument panel as the main window shows it: the part's name, its
// picture and the fingering chart over the picture, rebuilt when the part
// changes and when a previewed note is marked; and the welcome page's
// corner pictures.

#include "view/panels/meloku_view_inst_widget.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <memory>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/doc_builders.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/panels/meloku_asset_images.h"
#include "view/panels/meloku_fingering_chart.h"
#include "view/panels/meloku_view_background.h"

namespace {

// The colour is fully opaque, so comparing a pixel with it also checks the alpha; a blended or
// half-transparent pixel does not match.
constexpr QRgb kRed = 0xFFF44336;

// The current part index goes back to 0 with the new part, since an index left from an earlier
// document could point past a list of one.
void setPart(MelokuRepository& repo, qint64 kind, qint64 style) {
    docbuild::onePart(repo.getData(), kind, style);
    repo.getData().ch = 0;
}

// The chart's pixel at a point of its own 220 x 60 area.
QRgb chartPixel(MelokuViewInstWidget& panel, QPointF p) {
    // A grab draws the panel and its children without a window on the screen, so the helper also
    // works for a panel that was never shown.
    const QImage image = panel.grab().toImage();
    // The chart does not start at the panel's own corner, so its origin is mapped into panel
    // coordinates before the point is added.
    const QPoint origin = panel.chart()->mapTo(&panel, QPoint(0, 0));
    // On a dense screen the grabbed image holds more pixels than the panel has points. With an
    // origin of 0 and a ratio of 2, x = 82.5 reads pixel column 165; with a ratio of 1 it is cut
    // to 82, the pixel whose centre is 82.5.
    const qreal ratio = image.devicePixelRatio();
    return image.pixel(int((origin.x() + p.x()) * ratio), int((origin.y() + p.y()) * ratio));
}

TEST(MelokuViewInstWidget, NamesByKindAndStyle) {
    struct Row {
        qint64 kind;
        qint64 style;
        const char* name;
    };
    // A style outside the known ones leaves the brackets empty, as 2 and -1 do for kind 0. Kinds
    // without styles ignore the value, so kind 8 with style 3 still gives the plain name, and kind
    // 16, one past the last, gives an empty one.
    const QList<Row> rows = {
        {0, 0, "尺八(琴古流)"},
        {0, 1, "尺八(都山流)"},
        {0, 2, "尺八()"},
        {0, -1, "尺八()"},
        {1, 0, "篠笛"},
        {2, 0, "三味線(文化譜)"},
        {2, 1, "三味線(家庭式譜)"},
        {2, 2, "三味線(研精会譜)"},
        {2, 3, "三味線(青柳譜)"},
        {2, 7, "三味線()"},
        {3, 0, "箏"},
        {4, 0, "十七絃箏"},
        {5, 0, "大正琴"},
        {6, 0, "沖縄三線"},
        {7, 0, "和太鼓"},
        {8, 3, "鳴物"},
        {9, 0, "琵琶"},
        {10, 0, "篳篥"},
        {11, 0, "龍笛"},
        {12, 0, "笙"},
        {13, 0, "西洋五線譜"},
        {14, 0, "歌詞"},
        {15, 0, "歌詞の音程"},
        {16, 0, ""},
    };
    // The names are UTF-8 literals, hence the conversion; kind and style are printed on failure to
    // tell which row broke.
    for (const Row& r : rows)
        EXPECT_EQ(MelokuViewInstWidget::instName(r.kind, r.style), QString::fromUtf8(r.name))
            << r.kind << " " << r.style;
}

TEST(MelokuViewInstWidget, EveryInstrumentHasItsPictureAndTheChartOverIt) {
    MelokuRepository repo;
    for (qint64 kind = 0; kind <= 15; ++kind) {
        SCOPED_TRACE(kind);
        setPart(repo, kind, 0);
        // The panel is made after the part is set and is checked at once, so the constructor alone
        // has to fill in name, picture and chart.
        MelokuViewInstWidget panel(repo);
        EXPECT_EQ(panel.nameLabel()->text(), MelokuViewInstWidget::instName(kind, 0));
        EXPECT_EQ(panel.nameLabel()->font().pixelSize(), 23);
        ASSERT_NE(panel.chart(), nullptr);
        EXPECT_EQ(panel.chart()->size(), QSize(220, 60));
        // Staff notation, lyrics and lyric pitch (13 to 15) have no picture, but the chart checked
        // above still exists for them.
        if (kind >= 13) {
            EXPECT_EQ(panel.picture(), nullptr);
            continue;
        }
        // This has to stop the test, because the next line reads through the pointer.
        ASSERT_NE(panel.picture(), nullptr);
        const QPixmap picture = panel.picture()->pixmap();
        ASSERT_FALSE(picture.isNull());
        // About as wide as the chart, and low enough for the left column.
        EXPECT_EQ(picture.width(), 220);
        // The picture may not be lower than the 60 high chart, or marks near the chart's bottom
        // edge would fall below it.
        EXPECT_GE(picture.height(), 60);
        EXPECT_LE(picture.height(), 80);
        // Picture and chart share their top-left corner; the chart is on top.
        EXPECT_EQ(panel.picture()->pos(), QPoint(0, 0));
        EXPECT_EQ(panel.chart()->pos(), QPoint(0, 0));
        EXPECT_EQ(panel.picture()->parentWidget(), panel.chart()->parentWidget());
        // Qt keeps child widgets in stacking order with the topmost last. The order means
        // something here because both widgets were just shown to have the same parent.
        EXPECT_EQ(panel.chart()->parentWidget()->children().last(), panel.chart());
    }
}

// Entries that together use every place an instrument marks.
QList<NoteSet> everyMark(qint64 kind) {
    // The loops vary the first two numbers of an entry. Kinds 2 and 6 give 3 x 31 = 93 entries,
    // kind 9 gives 4 x 6 = 24, kind 5 gives 25 and kind 12 gives 17. A kind without a case returns
    // an empty list, which would fail the caller's check that something was marked.
    QList<NoteSet> out;
    switch (kind) {
        case 0:
            return {{0, 0, 0}};
        case 1:
            return {{0, 0, 0}, {11, 0, 0}};
        case 2:
        case 6:
            for (qint64 a = 1; a <= 3; ++a)
                for (qint64 v = 0; v <= 30; ++v) out.append({v, a, 0});
            return out;
        case 3:
        case 4:
            for (qint64 v = 1; v <= (kind == 3 ? 13 : 17); ++v) out.append({v, 1, 0});
            return out;
        case 5:
            for (qint64 v = 9; v <= 33; ++v) out.append({v, 0, 0});
            return out;
        case 7:
            return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        case 8:
            return {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}};
        case 9:
            for (qint64 a = 1; a <= 4; ++a)
                for (qint64 v = 0; v <= 5; ++v) out.append({v, a, 0});
            return out;
        case 10:
        case 11:
            return {{0, 1, 0}};
        case 12:
            for (qint64 v = 0; v <= 16; ++v) out.append({v, 1, 0});
            return out;
        default:
            return out;
    }
}

// The painter runs on a recording canvas instead of a widget, so the test reads the position of
// each mark from the drawing operations and need not search for coloured pixels.
TEST(MelokuViewInstWidget, EveryMarkLiesOnItsPicture) {
    MelokuRepository repo;
    for (qint64 kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        setPart(repo, kind, 0);
        repo.getData().fingerNoteList = everyMark(kind);
        const QImage picture = melokuAssetImage(MelokuViewInstWidget::pictureAsset(kind))
                                   .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull());
        // The canvas has the chart's size. Chart and picture share their top-left corner, so a
        // point on the canvas is used as a pixel of the picture without any offset or scaling.
        kit::Canvas canvas(QSize(220, 60));
        MelokuPainterFingering(repo).paint(canvas, canvas.size());
        int marks = 0;
        // Ovals and paths count as marks; other operations are skipped.
        for (const kit::CanvasOp& op : canvas.recording().ops()) {
            QPointF c;
            if (op.kind == kit::CanvasOp::Kind::Oval)
                c = op.deviceRect().center();
            else if (op.kind == kit::CanvasOp::Kind::Path)  // the plucking triangles
                c = op.transform.map(op.path).boundingRect().center();
            else
                continue;
            ++marks;
            // The mark's centre covers the instrument, not the empty ground.
            EXPECT_EQ(qAlpha(picture.pixel(c.toPoint())), 255) << c.x() << ", " << c.y();
        }
        // Without this count an instrument that drew nothing would pass, because the loop would
        // have had nothing to check.
        EXPECT_GT(marks, 0);
    }
}

TEST(MelokuViewInstWidget, MarksShowOverThePicture) {
    MelokuRepository repo;
    setPart(repo, 0, 0);
    repo.getData().fingerNoteList = {{5, 0, 0}};
    MelokuViewInstWidget panel(repo);
    // The panel is never shown, so it is given its preferred size by hand before it is grabbed.
    panel.resize(panel.sizeHint());
    EXPECT_EQ(chartPixel(panel, {82.5, 35.5}), kRed);
    EXPECT_EQ(chartPixel(panel, {105.5, 30.5}), kRed);
    // The lowest front hole is open: the picture's hole shows, not a mark.
    EXPECT_NE(chartPixel(panel, {170.5, 30.5}), kRed);
}

TEST(MelokuViewInstWidget, AMissingPictureLeavesTheChartAlone) {
    // The new folder holds no files, so looking up a picture in it must fail.
    QTemporaryDir empty;
    // The folder setting outlives this test, so it has to be put back. A shared_ptr runs its
    // deleter even for a null pointer, also when an ASSERT returns early. Locals are destroyed in
    // reverse order, so the panel goes first, then the setting is restored, then the folder is
    // removed.
    setMelokuAssetImageFolder(empty.path());
    // The application's own pictures again, however the test ends.
    const std::shared_ptr<void> restore(nullptr, [](void*) { setMelokuAssetImageFolder({}); });
    MelokuRepository repo;
    setPart(repo, 3, 0);
    repo.getData().fingerNoteList = {{4, 1, 0}};
    MelokuViewInstWidget panel(repo);
    panel.resize(panel.sizeHint());
    // The label itself still exists when its image cannot be loaded; just its pixmap is null. That
    // differs from kinds 13 to 15, which have no label at all.
    ASSERT_NE(panel.picture(), nullptr);
    EXPECT_TRUE(panel.picture()->pixmap().isNull());
    EXPECT_EQ(chartPixel(panel, {192.5, 22.5}), kRed);
    EXPECT_EQ(chartPixel(panel, {62.5, 22.5}), kRed);
}

TEST(MelokuViewBackground, FourCornersOfThreeHundredByTwoHundred) {
    const QSize size(1000, 700);
    EXPECT_EQ(MelokuViewBackground::cornerRect(Qt::AlignTop | Qt::AlignLeft, size),
              QRect(20, 20, 300, 200));
    // Each rectangle keeps 20 points from the edges: the right ones start at 1000 - 20 - 300 = 680
    // and the bottom ones at 700 - 20 - 200 = 480.
    EXPECT_EQ(MelokuViewBackground::cornerRect(Qt::AlignTop | Qt::AlignRight, size),
              QRect(680, 20, 300, 200));
    EXPECT_EQ(MelokuViewBackground::cornerRect(Qt::AlignBottom | Qt::AlignLeft, size),
              QRect(20, 480, 300, 200));
    EXPECT_EQ(MelokuViewBackground::cornerRect(Qt::AlignBottom | Qt::AlignRight, size),
              QRect(680, 480, 300, 200));

    MelokuViewBackground background;
    background.resize(size);
    // Scaling back to 1000 x 700 makes image pixels equal widget points, whatever the screen's
    // pixel ratio.
    const QImage image = background.grab().toImage().scaled(size);
    for (const auto& corner : MelokuViewBackground::corners) {
        SCOPED_TRACE(corner.asset);
        EXPECT_FALSE(melokuAssetImage(QString::fromLatin1(corner.asset)).isNull());
        // The picture's middle has ink; the margin around it has none.
        const QRect r = MelokuViewBackground::cornerRect(corner.alignment, size);
        // The middle (500, 350) lies between the four rectangles and serves as the plain ground to
        // compare with.
        EXPECT_NE(image.pixel(r.center()), image.pixel(size.width() / 2, size.height() / 2));
    }
    // Nothing but the four pictures: the margin looks like the middle.
    EXPECT_EQ(image.pixel(10, 10), image.pixel(500, 350));
    // Both probe points lie 10 points from the edges, inside the 20 point margin.
    EXPECT_EQ(image.pixel(990, 690), image.pixel(500, 350));
}

// ---- in the main window ---------------------------------------------------------------------

class InstPanelPage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hooks are shared by the whole process. They are emptied first, so nothing registered
        // by another test remains, and the panel is registered before the page that will ask for
        // it is made.
        mainPageHooks() = {};
        registerMelokuViewInstWidget();
        page = std::make_unique<MyHomePage>();
        page->resize(1200, 800);
        page->show();
        // The tests use the panel at once, so the first build has to be over before they start.
        ASSERT_TRUE(waits::until([&] { return page->buildCount() > 0; }));
    }
    void TearDown() override {
        // The page goes before the hooks are emptied, so it never lives on without the hooks it
        // was built with.
        page.reset();
        mainPageHooks() = {};
    }
    // Call this anew after a rebuild and don't keep the pointer, since the page may hold a
    // different widget by then. The result is null when the page has no such panel.
    MelokuViewInstWidget* panel() {
        return qobject_cast<MelokuViewInstWidget*>(page->instPanelView());
    }
    MelokuData& data() { return page->repository().getData(); }

    fake::Platform platform;
    std::unique_ptr<MyHomePage> page;
};

TEST_F(InstPanelPage, PartSwitchChangesNamePictureAndChartTogether) {
    // The start-up document: shamisen, shakuhachi (school 1), shinobue, ...
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->nameLabel()->text(), "三味線(文化譜)");
    // The count is read before the rebuild is requested, so the wait below cannot be satisfied by
    // an earlier build.
    const qint64 before = page->buildCount();
    page->repository().changeCh(1);
    page->requestRebuild();
    ASSERT_TRUE(waits::until([&] { return page->buildCount() > before; }));
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->nameLabel()->text(), "尺八(都山流)");
    // The pixmap holds the picture premultiplied. Turning that back into
    // straight alpha divides by an approximate reciprocal whose last bit
    // differs between CPU models, so both sides are compared premultiplied.
    EXPECT_EQ(
        panel()->picture()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        melokuAssetImage("instShakuhachi.png")
            .convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // A previewed note of the part shows at once, and goes when unmarked.
    page->repository().drawFingerNote(8, 0);
    // The panel is fetched again at each poll and checked for null and visibility, because it may
    // be replaced while the test waits.
    ASSERT_TRUE(waits::until([&] {
        return panel() && panel()->isVisible() && chartPixel(*panel(), {126, 30.5}) == kRed;
    }));
    page->repository().deleteFingering(8);
    ASSERT_TRUE(waits::until([&] {
        return panel() && panel()->isVisible() && chartPixel(*panel(), {126, 30.5}) != kRed;
    }));
}

TEST_F(InstPanelPage, EveryInstrumentWithAMark) {
    // One part per instrument, each with one note marked, as a player sees
    // them when switching through the parts.
    struct Row {
        qint64 kind;
        qint64 style;
        NoteSet mark;
        // The point is in chart coordinates, as chartPixel expects. Kind 13 has no picture, so its
        // point stays empty and is not read.
        QPointF centre;  // a red or coloured mark's centre
    };
    const QList<Row> rows = {
        {0, 0, {8, 0, 0}, {82.5, 35.5}},  {1, 0, {18, 0, 0}, {102.5, 30.5}},
        {2, 0, {6, 1, 0}, {62.5, 32.5}},  {3, 0, {7, 2, 0}, {192.5, 31.5}},
        {4, 0, {9, 3, 0}, {192.5, 30.5}}, {5, 0, {21, 0, 0}, {131.5, 30.5}},
        {6, 0, {4, 3, 0}, {52.5, 26.5}},  {7, 0, {1, 1, 0}, {132.5, 8.5}},
        {8, 0, {0, 2, 0}, {55.5, 47.5}},  {9, 0, {3, 2, 0}, {60.5, 32.5}},
        {10, 0, {5, 1, 0}, {78, 30}},     {11, 0, {4, 1, 0}, {126, 30}},
        {12, 0, {0, 2, 0}, {190.5, 9.5}}, {13, 0, {5, 0, 0}, {}},
    };
    // The parts and their names are two lists with a common index, so they are cleared and filled
    // together.
    data().chList.clear();
    data().chNameList.clear();
    for (const Row& r : rows) {
        auto part = std::make_shared<MelokuChData>();
        part->inst = r.kind;
        part->style = r.style;
        data().chList.append(part);
        data().chNameList.append(MelokuViewInstWidget::instName(r.kind, r.style));
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.kind);
        const qint64 before = page->buildCount();
        page->repository().changeCh(i);
        // The mark is set after the part switch, so whatever the switch does to the list cannot
        // remove it.
        data().fingerNoteList = {r.mark};
        page->requestRebuild();
        ASSERT_TRUE(waits::until([&] { return page->buildCount() > before && panel(); }));
        if (r.kind < 13) {
            const QRgb c = chartPixel(*panel(), r.centre);
            EXPECT_EQ(qAlpha(c), 255);
            // Some instruments draw their marks in one of two other colours. An unmarked spot of
            // the picture matches none of the three.
            EXPECT_TRUE(c == kRed || c == 0xFF2196F3u || c == 0xFF4CAF50u) << std::hex << c;
        } else {
            EXPECT_EQ(panel()->picture(), nullptr);
        }
    }
}

}  // namespace
