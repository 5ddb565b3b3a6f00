/*
 * Tests the ruler above the canvas in two layers: the pure layout of its marks, and the live
 * widget with its selection, menu and play line. The first group puts signatures and tempos into
 * the repository's data, calls the static marks() function and looks up the returned texts and bar
 * lines by position. The second group sends mouse events to a real widget and reads the outcome
 * from the shared data and from the scene's items, because ruler, boxes and view models all work
 * on one repository. Ticks are turned into pixels at 6 px per tick throughout, so tick 16 stands
 * at x 96. A ruler takes up the selection found in the data when it is built, so the tests that
 * start from a selection set it before making the ruler.
 */
#include "view/canvas/meloku_view_position.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <memory>

#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_menu_anchor.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"

namespace {

constexpr int kRulerHeight = Def::rulerHeight;

// The bar is a zero-based index, not a tick: beat(4, 3, 4) after 4/4 takes effect at 4 × 32 = tick
// 128.
MelokuBeatPtr beat(qint64 bar, qint64 num, qint64 den) {
    return std::make_shared<MelokuBeat>(MelokuBeat{.bar = bar, .signature = {num, den}});
}

// Here the position is a tick, unlike the bar index beat() takes. A normal tempo has one speed, so
// bpm2 repeats bpm and the change point stays 0.
MelokuTempoPtr tempo(qint64 pos, qint64 bpm) {
    return std::make_shared<MelokuTempo>(MelokuTempo{.position = pos,
                                                     .kind = MelokuTempo::kindNormal,
                                                     .bpm = bpm,
                                                     .bpm2 = bpm,
                                                     .changePoint = 0,
                                                     .signature = {4, 4}});
}

// Text, position and colour must all match, so a false result can also mean that the text stands
// elsewhere or in another colour. The default is opaque black; the repeated folk tempos have to be
// looked up in grey.
bool hasText(const MelokuRulerMarks& m, const QString& text, QPointF at, QRgb color = 0xFF000000) {
    for (const MelokuRulerText& t : m.texts)
        if (t.text == text && t.at == at && t.color.rgba() == color) return true;
    return false;
}

// data is a reference into repo, so repo has to be declared first. The framework builds a new
// fixture for each test, so the lists filled in one test don't reach the next.
class RulerMarks : public ::testing::Test {
  protected:
    MelokuRepository repo;
    MelokuData& data = repo.getData();
};

TEST_F(RulerMarks, SignatureTextsAndBarNumbersRunThroughThePiece) {
    data.beatList = {beat(0, 4, 4), beat(4, 3, 4)};
    const MelokuRulerMarks m = MelokuViewPositionBackground::marks(data, 512, 1000);
    EXPECT_TRUE(hasText(m, QStringLiteral("4分の4拍子"), {0, 0}));
    EXPECT_TRUE(hasText(m, QStringLiteral("4分の3拍子"), {768, 0}));
    // Bar numbers count from 1 and run on across the signature change. The first four bars are 32
    // ticks long, so bar 5 starts at 128; from there a 3/4 bar takes 24 ticks, which puts bar 6 at
    // 152 and bar 7 at 176.
    const struct {
        int number;
        qint64 tick;
    } bars[] = {{1, 0}, {2, 32}, {3, 64}, {4, 96}, {5, 128}, {6, 152}, {7, 176}};
    for (const auto& b : bars) {
        // A number stands 5 px to the right of its bar line: bar 6 at tick 152 has its line at x
        // 912 and its number at x 917.
        EXPECT_TRUE(hasText(m, QString::number(b.number), {b.tick * 6.0 + 5, 27}))
            << "bar " << b.number;
        EXPECT_TRUE(m.barLines.contains(b.tick * 6.0)) << "tick at " << b.tick;
    }
    // The last signature runs to the sheet end (512): 128 + 16 × 24 = 512.
    EXPECT_TRUE(m.barLines.contains(488 * 6.0));
    // The sheet end is exclusive. Tick 512 would be the start of a 17th 3/4 bar, and no line is
    // made for it although the ruler limit of 1000 ticks lies further on.
    EXPECT_FALSE(m.barLines.contains(512 * 6.0));
    // The total rules out extra or doubled lines, which the lookups above can't see: four from 4/4
    // at ticks 0 to 96, and sixteen from 3/4 at ticks 128 to 488.
    EXPECT_EQ(m.barLines.size(), 4 + 16);
}

// The tick of a signature change depends on the bar lengths before it. Bar 2 therefore starts at
// 24 and not at 32, and bar 3 follows one 4/4 bar later at 24 + 32 = 56.
TEST_F(RulerMarks, ShortLastBarBeforeTheNextSignatureKeepsTheCount) {
    // 3/4 for one bar (24 ticks), then 4/4: the second signature starts at 24.
    data.beatList = {beat(0, 3, 4), beat(1, 4, 4)};
    const MelokuRulerMarks m = MelokuViewPositionBackground::marks(data, 512, 1000);
    EXPECT_TRUE(hasText(m, QStringLiteral("4分の4拍子"), {24 * 6.0, 0}));
    EXPECT_TRUE(hasText(m, QStringLiteral("2"), {24 * 6.0 + 5, 27}));
    EXPECT_TRUE(hasText(m, QStringLiteral("3"), {56 * 6.0 + 5, 27}));
}

TEST_F(RulerMarks, FolkTempoRepeatsItsTwoTemposInEveryBar) {
    // A 2/4 bar is 16 ticks long and the change point is counted from the bar's start. The first
    // tempo therefore falls on 128, 144, 160 and 176, the second on 136, 152, 168 and 184, and the
    // normal tempo at 192 ends the pattern.
    auto folk = std::make_shared<MelokuTempo>(MelokuTempo{.position = 128,
                                                          .kind = MelokuTempo::kindFolk,
                                                          .bpm = 90,
                                                          .bpm2 = 60,
                                                          .changePoint = 8,
                                                          .signature = {2, 4}});
    data.tempoList = {tempo(0, 120), folk, tempo(192, 100)};
    const MelokuRulerMarks m = MelokuViewPositionBackground::marks(data, 512, 1000);
    const QString first = QStringLiteral("90拍/分");
    const QString second = QStringLiteral("60拍/分");
    constexpr QRgb grey = 0xFF9E9E9E;
    EXPECT_TRUE(hasText(m, QStringLiteral("120拍/分"), {0, 12}));
    // The tempo's own entry at its start is black like a normal tempo; only the repetitions and
    // the second tempo are grey.
    EXPECT_TRUE(hasText(m, first, {128 * 6.0, 12}));
    EXPECT_TRUE(hasText(m, QStringLiteral("100拍/分"), {192 * 6.0, 12}));
    for (qint64 t : {144, 160, 176}) EXPECT_TRUE(hasText(m, first, {t * 6.0, 12}, grey)) << t;
    for (qint64 t : {136, 152, 168, 184}) EXPECT_TRUE(hasText(m, second, {t * 6.0, 12}, grey)) << t;
    // Counting the grey texts catches strays that the position lookups would miss. The first tempo
    // comes to three and not four because its entry at 128 is black.
    int grey90 = 0, grey60 = 0;
    for (const MelokuRulerText& t : m.texts) {
        if (t.color.rgba() != grey) continue;
        EXPECT_GE(t.at.x(), 128 * 6.0) << "folk pattern drawn before its tempo";
        EXPECT_LT(t.at.x(), 192 * 6.0) << "folk pattern drawn past the next tempo";
        grey90 += t.text == first;
        grey60 += t.text == second;
    }
    EXPECT_EQ(grey90, 3);
    EXPECT_EQ(grey60, 4);
}

TEST_F(RulerMarks, AFolkTempoSeparatesItsTwoTemposWhereTheyWouldRunTogether) {
    // Every character 8 px wide: "240拍/分" needs 48 px and the gap 4 more.
    const auto width = [](const QString& text) { return 8.0 * text.size(); };
    constexpr QRgb grey = 0xFF9E9E9E;
    // Builds a folk tempo in 4/4, so its bar is 32 ticks, and ends it with a normal tempo at tick
    // 64. The pattern thus covers exactly two bars. The returned marks are laid out with the
    // fixed-width measure.
    const auto folk = [&](qint64 bpm, qint64 bpm2, qint64 point) {
        data.tempoList = {std::make_shared<MelokuTempo>(MelokuTempo{.position = 0,
                                                                    .kind = MelokuTempo::kindFolk,
                                                                    .bpm = bpm,
                                                                    .bpm2 = bpm2,
                                                                    .changePoint = point,
                                                                    .signature = {4, 4}}),
                          tempo(64, 100)};
        return MelokuViewPositionBackground::marks(data, 512, 1000, width);
    };
    {
        // 8 ticks give 48 px, less than the 48 + 4 that the whole text needs, so the first tempo
        // is cut to its number and a slash. The second has 24 ticks, or 144 px, before the next
        // bar and stays whole.
        SCOPED_TRACE("change point 8: 48 px between the tempos");
        const MelokuRulerMarks m = folk(240, 120, 8);
        EXPECT_TRUE(hasText(m, QStringLiteral("240／"), {0, 12}));
        EXPECT_TRUE(hasText(m, QStringLiteral("120拍/分"), {8 * 6.0, 12}, grey));
        EXPECT_TRUE(hasText(m, QStringLiteral("240／"), {32 * 6.0, 12}, grey));
        EXPECT_TRUE(hasText(m, QStringLiteral("120拍/分"), {40 * 6.0, 12}, grey));
        EXPECT_TRUE(hasText(m, QStringLiteral("100拍/分"), {64 * 6.0, 12}));
        EXPECT_FALSE(hasText(m, QStringLiteral("240拍/分"), {0, 12}));
    }
    {
        // "90拍/分" has five characters: 40 px and the gap of 4 make 44, which fits into the same 48
        // px.
        SCOPED_TRACE("a shorter first tempo fits whole");
        const MelokuRulerMarks m = folk(90, 120, 8);
        EXPECT_TRUE(hasText(m, QStringLiteral("90拍/分"), {0, 12}));
        EXPECT_TRUE(hasText(m, QStringLiteral("90拍/分"), {32 * 6.0, 12}, grey));
    }
    {
        SCOPED_TRACE("change point 16: room for both");
        const MelokuRulerMarks m = folk(240, 120, 16);
        EXPECT_TRUE(hasText(m, QStringLiteral("240拍/分"), {0, 12}));
        EXPECT_TRUE(hasText(m, QStringLiteral("120拍/分"), {16 * 6.0, 12}, grey));
    }
    {
        // From tick 30 to the next bar at 32 there are only 12 px, so this time the second tempo
        // is the one shortened, while the first has 180 px and stays whole.
        SCOPED_TRACE("change point 30: the second tempo meets the next bar's first");
        const MelokuRulerMarks m = folk(240, 120, 30);
        EXPECT_TRUE(hasText(m, QStringLiteral("240拍/分"), {0, 12}));
        EXPECT_TRUE(hasText(m, QStringLiteral("120／"), {30 * 6.0, 12}, grey));
        // The pattern's last text has nothing of its own after it.
        EXPECT_TRUE(hasText(m, QStringLiteral("120拍/分"), {62 * 6.0, 12}, grey));
    }
    // Without a measure the texts stay whole, whatever their spacing.
    data.tempoList.first()->changePoint = 1;
    for (const MelokuRulerText& t : MelokuViewPositionBackground::marks(data, 512, 1000).texts)
        if (t.at.y() == 12)
            EXPECT_TRUE(t.text.endsWith(QStringLiteral("拍/分"))) << t.text.toStdString();
}

TEST_F(RulerMarks, ImpossibleSignaturesDrawNoBarsAndFarSignaturesCostNothing) {
    // A zero denominator is a step of 0: no bars, no endless loop.
    data.beatList = {beat(0, 4, 0)};
    EXPECT_TRUE(MelokuViewPositionBackground::marks(data, 512, 1000).barLines.isEmpty());
    // A folk pattern repeats by the bar, and empty braces give its signature no bar length to step
    // by. The call is only required to return.
    auto folk = std::make_shared<MelokuTempo>(MelokuTempo{
        .position = 0, .kind = MelokuTempo::kindFolk, .bpm = 90, .bpm2 = 60, .signature = {}});
    data.tempoList = {folk};
    EXPECT_NO_FATAL_FAILURE(MelokuViewPositionBackground::marks(data, 512, 1000));

    // A signature a billion bars on: only what the ruler can show is made.
    data.beatList = {beat(0, 4, 4), beat(1'000'000'000, 3, 4)};
    const MelokuRulerMarks m = MelokuViewPositionBackground::marks(data, 512, 1000);
    // The 4/4 signature lasts until the far one, so the limit of 1000 ticks is what stops the
    // lines here, not the sheet end of 512. They stand at 0, 32 and so on to 992, which makes 31 +
    // 1 = 32.
    EXPECT_EQ(m.barLines.size(), 1000 / 32 + 1);
}

TEST_F(RulerMarks, MarksMadeForAStretchAreTheWholeRulersMarksThatReachIt) {
    // Signature changes, a folk tempo with a change point and one beyond its
    // bar, and a normal tempo: for any stretch from a start tick to an end
    // tick, every mark that can reach a pixel of it is made as the whole
    // ruler has it (the same number, the same shortened or whole tempo
    // text), and nothing else is made that reaches there.
    data.beatList = {beat(0, 4, 4), beat(40, 3, 4), beat(90, 6, 8)};
    const auto folk = [](qint64 pos, qint64 point) {
        return std::make_shared<MelokuTempo>(MelokuTempo{.position = pos,
                                                         .kind = MelokuTempo::kindFolk,
                                                         .bpm = 240,
                                                         .bpm2 = 120,
                                                         .changePoint = point,
                                                         .signature = {4, 4}});
    };
    const auto width = [](const QString& text) { return 8.0 * text.size(); };
    // Start and end ticks. Many starts, such as 41, 1337 and 2401, fall inside a bar, so the bar
    // count and the folk pattern have to be picked up midway. The pairs around 2400 lie at the
    // start of the second folk tempo.
    const std::pair<qint64, qint64> stretches[] = {
        {0, 4000},    {1, 4000},    {41, 4000},   {300, 4000}, {1337, 4000}, {2401, 4000},
        {3990, 4000}, {0, 1},       {0, 33},      {41, 100},   {300, 340},   {1337, 1400},
        {2380, 2410}, {2401, 2433}, {2401, 2440}, {3000, 3008}};
    // The bar of the folk tempo is 32 ticks: 8 lies well inside it, 30 so close to its end that
    // the second tempo runs into the next bar's first, and 45 beyond it.
    for (const qint64 point : {8, 30, 45}) {
        data.tempoList = {folk(0, point), tempo(2000, 100), folk(2400, point)};
        const MelokuRulerMarks whole = MelokuViewPositionBackground::marks(data, 4000, 4000, width);
        for (const auto& [start, end] : stretches) {
            SCOPED_TRACE(QStringLiteral("change point %1, ticks %2 to %3")
                             .arg(point)
                             .arg(start)
                             .arg(end)
                             .toStdString());
            // The sheet end stays at 4000 while the limit and the start tick shrink to the
            // stretch. Bar numbers must still be counted from the beginning of the piece.
            const MelokuRulerMarks part =
                MelokuViewPositionBackground::marks(data, 4000, end, width, start);
            const qreal left = qreal(start * Def::pxPerTick);
            const qreal right = qreal(end * Def::pxPerTick);
            // A text is drawn rightwards from its position, so one that starts left of the stretch
            // can still show in it. The largest text width decides how far back to look; on the
            // right the start of the text is enough.
            const auto reaches = [&](const MelokuRulerText& t) {
                return t.at.x() + MelokuViewPositionBackground::kTextMaxWidth >= left &&
                       t.at.x() < right;
            };
            // The comparison runs both ways: this loop finds marks the partial layout lost, the
            // next one finds marks it made differently, such as a tempo shortened in one layout
            // and whole in the other.
            for (const MelokuRulerText& t : whole.texts) {
                if (!reaches(t)) continue;
                EXPECT_TRUE(part.texts.contains(t)) << t.text.toStdString() << " at " << t.at.x();
            }
            for (const MelokuRulerText& t : part.texts) {
                if (!reaches(t)) continue;
                EXPECT_TRUE(whole.texts.contains(t)) << t.text.toStdString() << " at " << t.at.x();
            }
            for (const qreal x : whole.barLines) {
                if (x < left - 1 || x >= right) continue;
                EXPECT_TRUE(part.barLines.contains(x)) << x;
            }
            // Lines are checked without the reach test: a partial layout may leave lines out, but
            // it may not put one where the whole ruler has none.
            for (const qreal x : part.barLines) EXPECT_TRUE(whole.barLines.contains(x)) << x;
            // Without this bound, a layout that ignored the start tick and made everything would
            // pass the comparisons above.
            if (start == 3990 || end - start < 100) {
                EXPECT_LT(part.texts.size(), whole.texts.size() / 4)
                    << "the bars about are left out";
            }
        }
    }
}

// ---------------------------------------------------------------- the scene

class RulerScene : public ::testing::Test {
  protected:
    void SetUp() override {
        data.trackerList.clear();
        data.selectedTrackerList.clear();
        data.selectedPos.reset();
        data.selectedRange.clear();
    }

    // A note of the current part at `pos`, `len` ticks long, with its box.
    MelokuRectTracker* addNote(qint64 pos, qint64 len) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = data.ch;
        e->position = pos;
        e->length = len;
        e->kind = MelokuScore::kindNote;
        e->shamisenList = {MelokuShamisen{.value = 0, .stringNo = 1}};
        repo.addScore(e);
        const QList<MelokuRectTracker*> boxes = editViewModel.addTracker(editViewModel, e);
        for (MelokuRectTracker* b : boxes) boxScene.addItem(b);
        return boxes.value(0);
    }

    // The default width of 3072 px is 512 ticks. The callback counts requests to lay out the page
    // and captures the fixture, so a ruler must not outlive its test.
    std::unique_ptr<MelokuViewPositionWidget> makeRuler(int width = 3072) {
        auto w = std::make_unique<MelokuViewPositionWidget>(
            repo, viewModel, QSize(width, kRulerHeight), [this] { ++layouts; });
        w->show();
        return w;
    }

    // Press and release hit the same point with no move between them, which is what separates a
    // click from a drag here.
    static void click(QWidget* view, int x, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(view, Qt::LeftButton, mods, QPoint(x, 20));
        QTest::mouseRelease(view, Qt::LeftButton, mods, QPoint(x, 20));
    }

    // Keeps the order of the selection list, so comparing the result with a list also checks the
    // order of the boxes.
    QList<MelokuRectTracker*> selected() const {
        QList<MelokuRectTracker*> out;
        for (const auto& b : data.selectedTrackerList) out.append(b.data());
        return out;
    }

    MelokuRepository repo;
    MelokuData& data = repo.getData();
    MelokuViewModelPosition viewModel{repo};
    MelokuViewModelEdit editViewModel{repo};
    QGraphicsScene boxScene;
    int layouts = 0;
};

TEST_F(RulerScene, DragSelectsTheRangeAndTheBoxesUnderIt) {
    MelokuRectTracker* endsAt36 = addNote(0, 6);     // 1 .. 36
    MelokuRectTracker* reaches48 = addNote(0, 8);    // 1 .. 48
    MelokuRectTracker* shortOne = addNote(10, 1);    // 61 .. 66
    MelokuRectTracker* startsAt91 = addNote(15, 8);  // 91 .. 138
    MelokuRectTracker* startsAt97 = addNote(16, 8);  // 97 .. 144
    // An old selection and an old column are set up first, to show that the drag replaces both
    // instead of adding to them.
    endsAt36->markSelected(true);
    data.selectedTrackerList = {endsAt36};
    data.selectedPos = 3;

    auto ruler = makeRuler();
    QWidget* vp = ruler->viewport();
    // The drag runs from right to left. x 100 lies in tick 16 and x 40 in tick 6, both rounded
    // down, and the range is stored with the smaller tick first.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(vp, QPoint(70, 20));
    QTest::mouseMove(vp, QPoint(40, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(40, 20));

    EXPECT_EQ(data.selectedRange, (QList<qint64>{6, 16}));
    EXPECT_FALSE(data.selectedPos.has_value());
    // The range covers x 36 to 96. A box ending exactly at 36 or starting at 97 stays out, while
    // partial overlaps from either side count: 1 to 48 and 91 to 138.
    EXPECT_EQ(selected(), (QList<MelokuRectTracker*>{reaches48, shortOne, startsAt91}));
    EXPECT_FALSE(endsAt36->selected);
    EXPECT_TRUE(startsAt91->selected);
    EXPECT_FALSE(startsAt97->selected);

    MelokuViewPosition* scene = ruler->melokuViewPosition();
    ASSERT_TRUE(scene->selectionPointShown);
    EXPECT_FALSE(scene->selectionLineShown);
    EXPECT_EQ(scene->selectionPoint->pos(), QPointF(36, 0));
    // The width is (16 - 6) × 6 = 60 px.
    EXPECT_EQ(scene->selectionPoint->size(), QSizeF(60, kRulerHeight));
    EXPECT_FALSE(scene->selectionArea2->bandRect.has_value()) << "the band goes at the drag end";
    EXPECT_EQ(layouts, 0) << "a selection on the ruler lays nothing out";
}

TEST_F(RulerScene, ClickSelectsTheColumnAndOnlyTheBoxesSoundingAcrossIt) {
    addNote(0, 8);
    MelokuRectTracker* across = addNote(15, 8);  // 91 .. 138
    addNote(16, 8);                              // begins at the column: not selected
    data.selectedRange = {2, 9};

    auto ruler = makeRuler();
    click(ruler->viewport(), 100);

    EXPECT_EQ(data.selectedPos, std::optional<qint64>(16));
    EXPECT_TRUE(data.selectedRange.isEmpty());
    // The click at x 100 gives column 16, whose line stands at x 96. Only the box from 91 to 138
    // spans it; the first ends at 48 and the last starts at 97.
    EXPECT_EQ(selected(), QList<MelokuRectTracker*>{across});
    MelokuViewPosition* scene = ruler->melokuViewPosition();
    ASSERT_TRUE(scene->selectionLineShown);
    EXPECT_FALSE(scene->selectionPointShown);
    EXPECT_EQ(scene->selectionLine2->pos(), QPointF(96, 0));
    EXPECT_EQ(scene->selectionLine2->size(), QSizeF(2, kRulerHeight));
}

TEST_F(RulerScene, ShiftClickStretchesTheColumnIntoARange) {
    // In each case the column starts at tick 16. A shift click at x 130 lies in tick 21 and gives
    // {16, 21}; one at x 98 is still in tick 16 and gives a range of no length, which nevertheless
    // counts as a range and not as a column.
    struct Case {
        const char* name;
        int clickX;
        bool shift;
        QList<qint64> range;
        std::optional<qint64> column;
    } cases[] = {
        {"shift left of the column", 40, true, {6, 16}, std::nullopt},
        {"shift right of the column", 130, true, {16, 21}, std::nullopt},
        {"shift on the column itself", 98, true, {16, 16}, std::nullopt},
        {"no shift: a plain click", 40, false, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.selectedPos = 16;
        data.selectedRange.clear();
        // Shift is given through the shared data here, and the mouse event itself carries no
        // modifier.
        data.shiftPressed = c.shift;
        auto ruler = makeRuler();
        click(ruler->viewport(), c.clickX);
        // (Qt's list comparison trips the sanitizer on two empty lists.)
        if (c.range.isEmpty())
            EXPECT_TRUE(data.selectedRange.isEmpty());
        else
            EXPECT_EQ(data.selectedRange, c.range);
        EXPECT_EQ(data.selectedPos, c.column);
        EXPECT_EQ(ruler->melokuViewPosition()->selectionPointShown, !c.range.isEmpty());
    }
    data.shiftPressed = false;
}

TEST_F(RulerScene, ShiftClickSelectsTheBoxesBetweenColumnAndClick) {
    addNote(0, 6);                               // ends at 36
    MelokuRectTracker* inside = addNote(8, 8);   // 49 .. 96
    MelokuRectTracker* across = addNote(15, 8);  // 91 .. 138
    data.selectedPos = 16;
    auto ruler = makeRuler();
    // Here shift comes as the modifier of the mouse event instead of through the shared flag. The
    // click at tick 6 makes a range from x 36 to 96, so the box ending at 36 stays out.
    click(ruler->viewport(), 40, Qt::ShiftModifier);
    EXPECT_EQ(data.selectedRange, (QList<qint64>{6, 16}));
    EXPECT_EQ(selected(), (QList<MelokuRectTracker*>{inside, across}));
}

// Shift has nothing to stretch from when no column is selected, so the click sets column 6 itself.
TEST_F(RulerScene, ShiftClickWithoutAColumnIsAPlainClick) {
    data.shiftPressed = true;
    auto ruler = makeRuler();
    click(ruler->viewport(), 40);
    data.shiftPressed = false;
    EXPECT_EQ(data.selectedPos, std::optional<qint64>(6));
    EXPECT_TRUE(data.selectedRange.isEmpty());
}

TEST_F(RulerScene, ADragPastTheLeftEdgeStartsAtTickZero) {
    auto ruler = makeRuler();
    QWidget* vp = ruler->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 20));
    // The position lies 300 px left of the ruler; the resulting tick is held at 0 instead of going
    // negative.
    QTest::mouseMove(vp, QPoint(-300, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(-300, 20));
    EXPECT_EQ(data.selectedRange, (QList<qint64>{0, 16}));
}

TEST_F(RulerScene, RightClickKeepsTheSelection) {
    data.selectedRange = {6, 16};
    auto ruler = makeRuler();
    QTest::mousePress(ruler->viewport(), Qt::RightButton, {}, QPoint(300, 20));
    QTest::mouseRelease(ruler->viewport(), Qt::RightButton, {}, QPoint(300, 20));
    EXPECT_EQ(data.selectedRange, (QList<qint64>{6, 16}));
    EXPECT_TRUE(ruler->melokuViewPosition()->selectionPointShown);
}

TEST_F(RulerScene, RightClickOpensTheEditMenuAndMovesAnOpenOne) {
    MelokuManualClock clock;
    // The links are shared by the whole program, so the menu builder is kept here and put back at
    // the end. The replacement refers to local counters and must not stay installed after the
    // test.
    auto saved = melokuSceneLinks().editRightMenu;
    int built = 0;
    int changed = 0;
    melokuSceneLinks().editRightMenu = [&](std::function<void()> onChanged, QWidget* parent) {
        ++built;
        onChanged();  // the menu's edits lay the page out through the ruler's callback
        return new QLabel(QStringLiteral("menu"), parent);
    };
    // The window is declared before the ruler, so the ruler is destroyed first and leaves its
    // parent. In the other order the window would delete its child and the unique_ptr would delete
    // it again.
    QWidget window;
    window.resize(3100, 300);
    auto ruler = std::make_unique<MelokuViewPositionWidget>(
        repo, viewModel, QSize(3072, kRulerHeight), [&] { ++changed; }, &window);
    window.show();
    QTest::mousePress(ruler->viewport(), Qt::RightButton, {}, QPoint(300, 20));
    ASSERT_TRUE(ruler->menuController->isOpen());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(changed, 1);
    const QPoint first = ruler->menuController->panel()->pos();

    QTest::mousePress(ruler->viewport(), Qt::RightButton, {}, QPoint(900, 20));
    EXPECT_FALSE(ruler->menuController->isOpen()) << "closed first";
    // The clock counts in microseconds, so two steps of 50'000 make up the 100 ms. Checking after
    // the first step shows that the menu doesn't come back early.
    clock.advance(50'000);
    EXPECT_FALSE(ruler->menuController->isOpen()) << "reopened only after 100 ms";
    clock.advance(50'000);
    ASSERT_TRUE(ruler->menuController->isOpen());
    // The panel moves by exactly the distance between the two clicks, 900 - 300.
    EXPECT_EQ(ruler->menuController->panel()->pos().x() - first.x(), 600);
    EXPECT_EQ(built, 1) << "one menu content per ruler";
    melokuSceneLinks().editRightMenu = saved;
}

TEST_F(RulerScene, ANewRulerShowsTheSelectionAgainAndRegistersItself) {
    data.selectedPos = 20;
    auto first = makeRuler();
    EXPECT_EQ(data.viewPosition.data(), first->melokuViewPosition());
    EXPECT_TRUE(first->melokuViewPosition()->selectionLineShown);

    data.selectedPos.reset();
    data.selectedRange = {4, 10};
    // The first ruler is dropped before the second is made, so that the cleared registration can
    // be seen in between.
    first.reset();
    EXPECT_TRUE(data.viewPosition.isNull()) << "a dropped ruler is no longer live";
    auto second = makeRuler();
    MelokuViewPosition* scene = second->melokuViewPosition();
    EXPECT_EQ(data.viewPosition.data(), scene);
    EXPECT_FALSE(scene->selectionLineShown);
    ASSERT_TRUE(scene->selectionPointShown);
    // The range {4, 10} starts at 4 × 6 = 24 and is 6 × 6 = 36 px wide.
    EXPECT_EQ(scene->selectionPoint->pos(), QPointF(24, 0));
    EXPECT_EQ(scene->selectionPoint->size(), QSizeF(36, kRulerHeight));
}

TEST_F(RulerScene, TheCanvasMarksItsColumnOnTheRulerThroughTheLink) {
    // This installs the ruler's side of the link, so it has to run before rulerSelectedLine is
    // called. The link is handed only the data and a column, not the ruler.
    registerMelokuViewPosition();
    data.selectedRange = {4, 10};
    auto ruler = makeRuler();
    ASSERT_TRUE(melokuSceneLinks().rulerSelectedLine);
    melokuSceneLinks().rulerSelectedLine(data, 12);
    EXPECT_TRUE(data.selectedRange.isEmpty());
    EXPECT_EQ(data.selectedPos, std::optional<qint64>(12));
    EXPECT_TRUE(ruler->melokuViewPosition()->selectionLineShown);
    melokuSceneLinks().rulerSelectedLine(data, std::nullopt);
    EXPECT_FALSE(ruler->melokuViewPosition()->selectionLineShown);
}

TEST_F(RulerScene, PlayLineIsOneBlueLineAtPriorityThree) {
    auto ruler = makeRuler();
    MelokuViewPosition* scene = ruler->melokuViewPosition();
    scene->playLine(std::nullopt);
    EXPECT_FALSE(scene->playingLineShown);
    // Two positions in a row must move the one line and not add a second; tick 20 puts it at x
    // 120.
    scene->playLine(10);
    scene->playLine(20);
    ASSERT_TRUE(scene->playingLineShown);
    EXPECT_EQ(scene->playingLine->pos(), QPointF(120, 0));
    EXPECT_EQ(scene->playingLine->size(), QSizeF(2, kRulerHeight));
    EXPECT_EQ(scene->playingLine->zValue(), 3);
    int lines = 0;
    // The scene also holds items of other types, hence the cast. Counting by fill colour would
    // reveal a line left behind at the earlier position.
    for (QGraphicsItem* item : scene->items())
        if (auto* r = dynamic_cast<MelokuRectComponent*>(item))
            lines += r->fill() == MelokuPlayLineScene::kPlayLineColor;
    EXPECT_EQ(lines, 1);
    scene->playLine(std::nullopt);
    EXPECT_FALSE(scene->playingLineShown);
}

TEST_F(RulerScene, RendersMarksInTheirColours) {
    data.beatList = {beat(0, 4, 4), beat(4, 3, 4)};
    data.tempoList = {tempo(0, 120),
                      std::make_shared<MelokuTempo>(MelokuTempo{.position = 128,
                                                                .kind = MelokuTempo::kindFolk,
                                                                .bpm = 90,
                                                                .bpm2 = 60,
                                                                .changePoint = 8,
                                                                .signature = {2, 4}})};
    data.selectedPos = 16;
    auto ruler = makeRuler(1200);
    QCoreApplication::processEvents();
    const QImage image = ruler->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    // Takes logical coordinates and scales them, because the grabbed image is in device pixels and
    // can be larger than the widget.
    auto pixel = [&](int x, int y) { return image.pixelColor(int(x * dpr), int(y * dpr)).rgba(); };
    EXPECT_EQ(pixel(96, 40), 0xFFF44336u) << "selected column";
    EXPECT_EQ(pixel(0, 40), 0xFF000000u) << "bar tick at tick 0";
    EXPECT_EQ(pixel(768, 40), 0xFF000000u) << "bar tick where 3/4 starts";
    EXPECT_EQ(pixel(250, 44), 0xFFFAFAFFu) << "background";
    // Some ink where the first signature's text stands.
    bool ink = false;
    // Only rows 0 to 11 are searched, since the tempo texts start at y 12 and would otherwise
    // count as ink. Fonts differ between machines, so any pixel that isn't background will do.
    for (int x = 0; x < 60 && !ink; ++x)
        for (int y = 0; y < 12 && !ink; ++y) ink = pixel(x, y) != 0xFFFAFAFFu;
    EXPECT_TRUE(ink);
}

// A frame draws only the marks that reach the exposed stretch, and what it
// draws there is what drawing the whole ruler draws there.
TEST_F(RulerScene, AFrameOfAStretchDrawsWhatTheWholeRulerDrawsThere) {
    data.beatList = {beat(0, 4, 4), beat(40, 3, 4)};
    data.tempoList = {tempo(0, 120),
                      std::make_shared<MelokuTempo>(MelokuTempo{.position = 2048,
                                                                .kind = MelokuTempo::kindFolk,
                                                                .bpm = 90,
                                                                .bpm2 = 60,
                                                                .changePoint = 8,
                                                                .signature = {2, 4}})};
    addNote(6400, 8);  // the sheet runs to the ruler's end
    const QSizeF size(40000, kRulerHeight);
    // The background item is painted directly, without widget or scene, so the test itself decides
    // which rectangle counts as exposed.
    MelokuViewPositionBackground ruler(repo, size);
    // Stretches that cut texts and bar numbers at their edges.
    for (const QRectF stretch :
         {QRectF(12000.5, 0, 1500, kRulerHeight), QRectF(7650, 0, 1000, kRulerHeight),
          QRectF(38400, 0, 1600, kRulerHeight)}) {
        // Every frame has the same size, offset and clip; only the exposed rectangle differs. The
        // clip cuts off what is drawn outside the stretch, so frames can be compared pixel by
        // pixel. The first stretch contains the folk tempo at 2048 × 6 = 12288, the second the
        // signature change at 1280 × 6 = 7680.
        const auto frame = [&](const QRectF& exposed) {
            QImage image(stretch.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(-stretch.topLeft());
            painter.setClipRect(stretch);
            QStyleOptionGraphicsItem option;
            option.exposedRect = exposed;
            ruler.paint(&painter, &option, nullptr);
            return image;
        };
        const QImage part = frame(stretch);
        EXPECT_EQ(part, frame(QRectF(QPointF(0, 0), size))) << stretch.left();
        // Exposing only a corner at the ruler's start must give a different image. Otherwise the
        // equality above could hold between two frames without any marks.
        EXPECT_NE(part, frame(QRectF(0, 0, 10, 1))) << "the stretch shows marks";
    }
}

}  // namespace
