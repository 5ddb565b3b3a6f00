// The notation strip of a long document records the lines on screen when
// the page is built, and the others as they come into view. A line recorded
// late starts from the walk state kept for it, so that whatever the user
// scrolls to and edits, the strip shows exactly what recording the whole part
// afresh shows.

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <vector>

#include "model/document/meloku_scale.h"
#include "model/repository/meloku_edit_scope.h"
#include "support/score_list_access.h"
#include "view/file_document_page.h"

namespace {

const QList<MelokuPainterBase::StripLine>& stripLines(FileDocumentPage& page) {
    return page.strip()->stripPainter()->stripLines();
}

// Two repeats, the second across the start of line `k` (with both marks).
void addRepeats(FileDocumentPage& page, qint64 crossing) {
    MelokuData& d = page.data();
    d.repeatList.append(std::make_shared<MelokuRepeat>(MelokuRepeat{32, 64, 2, 0}));
    d.repeatList.append(std::make_shared<MelokuRepeat>(MelokuRepeat{crossing - 16, 48, 3, 1}));
}

// The strip as frames show it, tile by tile over its whole width (the
// furniture's rules and the lines loaded as the tiles reach them), against
// the whole part recorded afresh: the same pixels, and read whole, the same
// operations.
void expectFramesShowTheWholeRecording(FileDocumentPage& page) {
    MelokuViewScoreDraw* strip = page.strip();
    ASSERT_TRUE(strip && strip->picture);
    MelokuViewScoreDraw fresh(page.repo(), strip->channel, QPointF(), strip->size());
    MelokuStripPicture expected = fresh._buildPicture(false);
    // The fresh recording read whole: its furniture in one drawing.
    const kit::Recording& flat = expected.flat();
    const auto frame = [&](const auto& replay, const QRectF& tile) {
        QImage image(tile.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-tile.topLeft());
        painter.setClipRect(tile);
        replay(painter, tile);
        return image;
    };
    const auto byLayers = [&](QPainter& p, const QRectF& tile) { strip->picture->replay(p, tile); };
    const auto whole = [&](QPainter& p, const QRectF& tile) { flat.replay(p, tile); };
    const QSizeF size = strip->size();
    constexpr qreal kTile = 3000;
    for (qreal left = 0; left < size.width(); left += kTile) {
        const QRectF tile(left, 0, qMin(kTile, size.width() - left), size.height());
        const QImage shown = frame(byLayers, tile), wanted = frame(whole, tile);
        // Where two marks cross, the one drawn later rounds the blend: the
        // order of the marks and the spans may move a pixel by a level.
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
                   std::abs(qBlue(a) - qBlue(b)) <= 2;
        };
        std::optional<QPoint> at;
        for (int y = 0; y < shown.height() && !at; ++y)
            for (int x = 0; x < shown.width() && !at; ++x)
                if (!near(shown.pixel(x, y), wanted.pixel(x, y))) at = QPoint(x, y);
        if (!at) continue;
        ADD_FAILURE() << "the frame differs first at x " << left + at->x() << ", y " << at->y()
                      << ": " << std::hex << shown.pixel(*at) << " for " << wanted.pixel(*at);
        break;
    }
    EXPECT_TRUE(strip->picture->ops() == expected.ops());
}

class StripOnDemand : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam()) +
                              QStringLiteral(".mlk")));
        // The piece eight times over, with a lyric at every bar, so that the
        // strip runs over many screens.
        page.lengthen(8);
        // Built anew as a part switch builds it, at the start of the piece.
        page.scrollTo(0);
        ASSERT_TRUE(page.rebuilt());
        ASSERT_GE(stripLines(page).size(), 8);
    }

    FileDocumentPage page;
};

TEST_P(StripOnDemand, LinesRecordedAsTheyComeIntoViewShowWhatAWholeRecordingShows) {
    EXPECT_GT(page.stripLinesWaiting(), 0) << "the lines off screen are not recorded yet";
    EXPECT_TRUE(page.stripIsFresh());

    // A jump to the middle and one to the last line that a note can go
    // into without making the sheet longer (which lays the page out again),
    // a note tapped into each: the line in view is recorded before it is
    // painted, and the edit brings the strip to what a whole recording shows.
    const qsizetype count = stripLines(page).size();
    const qint64 lastPos = page.repo().getScoreLastPos();
    qsizetype late = count - 1;
    while (late > 0 && stripLines(page).at(late).start + 8 >= lastPos - lastPos % 256) --late;
    ASSERT_GE(late, count / 2);
    for (const qsizetype k : {count / 2, late}) {
        SCOPED_TRACE(k);
        const qint64 tick = stripLines(page).at(k).start + 8;
        page.scrollTo(tick);
        ASSERT_TRUE(waits::until([&] { return stripLines(page).at(k).recorded; }))
            << "the line that came into view was painted unrecorded";
        const std::optional<QPoint> at = page.emptyCellAt(tick);
        ASSERT_TRUE(at);
        const qsizetype before = page.data().scoreList.size();
        const int builds = page.page->buildCount();
        page.tap(*at);
        ASSERT_EQ(page.data().scoreList.size(), before + 1);
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_EQ(page.page->buildCount(), builds) << "the tap laid the page out again";
        ASSERT_TRUE(page.strip());
        EXPECT_TRUE(page.strip()->lastLinesRecorded().has_value())
            << "a tap records the lines it reached, not the whole part";
        ASSERT_TRUE(page.stripIsFresh());
    }
    EXPECT_GT(page.stripLinesWaiting(), 0) << "an edit leaves the lines it did not reach waiting";

    // An undo of the last tap, then one of the tap before it, far off screen.
    page.repo().saveHistory();
    for (int i = 0; i < 2; ++i) {
        page.page->undo();
        ASSERT_TRUE(waits::nextTurn());
        ASSERT_TRUE(waits::until([&] { return page.loaded(); }));
        ASSERT_TRUE(page.stripIsFresh()) << "after undo " << i;
    }
}

// Whatever reads the picture (a copy, the whole drawing, a frame of any
// stretch) gets every line, recorded on the way: none shows empty.
TEST_P(StripOnDemand, EveryWayOfReadingThePictureRecordsWhatItReads) {
    ASSERT_GT(page.stripLinesWaiting(), 0);
    MelokuViewScoreDraw* strip = page.strip();
    MelokuViewScoreDraw whole(page.repo(), strip->channel, QPointF(), strip->size());
    MelokuStripPicture expected = whole._buildPicture(false);

    // A frame of a stretch far off screen paints what the whole recording
    // paints there.
    const qsizetype k = stripLines(page).size() * 3 / 4;
    const qreal left = stripLines(page).at(k).start * Def::pxPerTick;
    const QRectF stretch(left - 100, 0, 1200, strip->size().height());
    const auto frame = [&](MelokuStripPicture& picture) {
        QImage image(stretch.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-stretch.topLeft());
        picture.replay(painter, stretch);
        return image;
    };
    EXPECT_EQ(frame(*strip->picture), frame(expected));
    EXPECT_TRUE(stripLines(page).at(k).recorded);
    EXPECT_GT(page.stripLinesWaiting(), 0);
    // The whole drawing: every line.
    EXPECT_TRUE(strip->picture->ops() == expected.ops());
    EXPECT_EQ(page.stripLinesWaiting(), 0);
}

// The furniture's rules are recorded line by line as frames reach them;
// with the repeat signs apart they paint what the whole furniture paints,
// and whatever reads the picture whole gets the furniture whole.
TEST_P(StripOnDemand, FurnitureRecordedByLineShowsTheWholeFurniture) {
    addRepeats(page, stripLines(page).at(stripLines(page).size() / 2).start);
    page.scrollTo(0);
    ASSERT_TRUE(page.rebuilt());
    MelokuViewScoreDraw* strip = page.strip();
    const std::size_t count = std::size_t(stripLines(page).size());
    std::size_t waiting = 0;
    for (std::size_t i = 1; i <= count; ++i) waiting += strip->picture->isPending(i) ? 1 : 0;
    EXPECT_GT(waiting, count / 2) << "the rules of the lines off screen are recorded already";
    expectFramesShowTheWholeRecording(page);
}

// Read between an edit and the strip's update, the picture reads the
// document as it is now: a line waiting far off screen is not recorded from
// the state the walk kept before the edit.
TEST_P(StripOnDemand, ReadBeforeItsUpdateThePictureReadsTheDocumentAsItIsNow) {
    MelokuViewScoreDraw* strip = page.strip();
    const int part = strip->channel;
    const qsizetype k = stripLines(page).size() * 3 / 4;
    ASSERT_FALSE(stripLines(page).at(k).recorded);
    const qint64 from = stripLines(page).at(k - 1).start;
    MelokuScorePtr note;
    for (const MelokuScorePtr& e : page.data().scoreList)
        if (e->ch == part && e->kind == MelokuScore::kindNote && e->position >= from) {
            note = e;
            break;
        }
    ASSERT_TRUE(note);
    const auto freshOps = [&] {
        MelokuViewScoreDraw fresh(page.repo(), part, QPointF(), strip->size());
        return fresh._buildPicture(false).ops();
    };
    // A note added in the line before the waiting one (the walk state at
    // the waiting line's start may change), then a tuning change (every
    // line changes).
    MelokuNewScorePtr added = note->clone();
    added->position += 1;
    page.repo().addScore(added);
    EXPECT_TRUE(strip->stale());
    EXPECT_TRUE(strip->picture->ops() == freshOps());
    EXPECT_FALSE(strip->stale());
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->ch = part;
    tuning->position = stripLines(page).at(1).start;
    tuning->tuning = 2;
    page.repo().tuningAdd(tuning);
    EXPECT_TRUE(strip->stale());
    EXPECT_TRUE(strip->picture->ops() == freshOps());
}

// A part switch walks the strip only as far as the screen. An edit past the
// walk records nothing (those lines are walked later, from the document as
// it then stands), one before it records the lines it reached; an undo past
// a part added builds the strip the same way again. After every step the
// strip is what a whole recording shows, and reading the picture whole walks
// it to the end.
TEST_P(StripOnDemand, AnEditPastTheWalkWaitsForItAndOneBeforeItRecordsByLine) {
    // Long enough that the screen in the middle is far from both ends.
    page.lengthen(4);
    page.scrollTo(0);
    ASSERT_TRUE(page.rebuilt());
    const auto walked = [&] { return page.strip()->stripPainter()->stripWalked(); };
    ASSERT_TRUE(waits::until([&] { return walked() > 0; })) << "the first frame walked no line";
    const qsizetype count = stripLines(page).size();
    const qsizetype screen = walked();
    ASSERT_LT(screen + 1, count * 3 / 4) << "the switch walked past the screen";
    EXPECT_TRUE(page.stripIsFresh());
    EXPECT_EQ(walked(), screen) << "a check of the strip walked it on";

    const int part = page.strip()->channel;
    // The middle one of the part's notes in line k (an added note then
    // stays clear of the line's ends and of the list's end).
    const auto noteIn = [&](qsizetype k) -> MelokuScorePtr {
        const qint64 from = stripLines(page).at(k).start;
        const qint64 to = k + 1 < count ? stripLines(page).at(k + 1).start : from + 1'000'000;
        std::vector<MelokuScorePtr> found;
        for (const MelokuScorePtr& e : page.data().scoreList)
            if (e->ch == part && e->kind == MelokuScore::kindNote && e->position >= from &&
                e->position < to)
                found.push_back(e);
        return found.empty() ? nullptr : found[found.size() / 2];
    };
    // Line k, or the nearest one holding notes going by `step`.
    const auto withNotes = [&](qsizetype k, qsizetype step) {
        while (k > 0 && k + 1 < count && !noteIn(k)) k += step;
        return k;
    };
    const auto lineStart = [&](qsizetype k) { return stripLines(page).at(k).start; };
    enum Op { add, remove, moveInto, moveOut };
    struct Step {
        const char* what;
        qsizetype line;
        Op op;
        bool records;  // whether lines are recorded again (else none)
    };
    const qsizetype far = withNotes(count * 3 / 4, -1);
    ASSERT_GT(far, screen + 1);
    const Step steps[] = {
        {"a note added far past the walk", far, add, false},
        {"a note deleted far past the walk", far, remove, false},
        {"a note added in the first line not walked", withNotes(screen, 1), add, false},
        {"a note added in the last line walked", withNotes(screen - 1, -1), add, true},
        {"a note deleted in the first line", 0, remove, true},
        {"a note of line 0 moved past the walk", far, moveInto, true},
        {"a note from past the walk moved into line 0", far, moveOut, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const MelokuScorePtr note = noteIn(step.line);
        ASSERT_TRUE(note);
        switch (step.op) {
            case add: {
                MelokuNewScorePtr added = note->clone();
                added->position += 1;
                page.repo().addScore(added);
                break;
            }
            case remove:
                page.repo().scoreDeleteRegister(note);
                page.repo().scoreEditExecute(MelokuRepository::History::skip);
                break;
            case moveInto: {
                const MelokuScorePtr first = noteIn(0);
                ASSERT_TRUE(first);
                const qint64 to = lineStart(step.line) + 1;
                page.repo().scoreReplace(first, [&](MelokuScore& e) { e.position = to; });
                break;
            }
            case moveOut:
                page.repo().scoreReplace(note, [&](MelokuScore& e) { e.position = 3; });
                break;
        }
        page.strip()->rebuildPicture();
        const auto& lines = page.strip()->lastLinesRecordedAt();
        ASSERT_TRUE(lines) << "the edit recorded the strip whole";
        EXPECT_EQ(lines->empty(), !step.records);
        for (const qsizetype k : *lines) EXPECT_LT(k, screen) << "a line past the walk recorded";
        EXPECT_EQ(walked(), screen) << "the edit walked the strip on";
        ASSERT_TRUE(page.stripIsFresh());
    }

    // Scrolled to the middle: the walk goes on to the screen, from the state
    // the edits left at its end.
    const qsizetype middle = count / 2;
    page.scrollTo(lineStart(middle) + 8);
    ASSERT_TRUE(waits::until([&] { return stripLines(page).at(middle).recorded; }));
    EXPECT_GT(walked(), middle);
    const qsizetype late = withNotes(count * 7 / 8, -1);
    EXPECT_LT(walked(), late) << "the frame walked on to the end";
    ASSERT_TRUE(page.stripIsFresh());

    // Read whole, the picture walks and records every line.
    {
        MelokuViewScoreDraw fresh(page.repo(), part, QPointF(), page.strip()->size());
        EXPECT_TRUE(page.strip()->picture->ops() == fresh._buildPicture(false).ops());
    }
    EXPECT_EQ(walked(), count);
    EXPECT_EQ(page.stripLinesWaiting(), 0);

    // A part added, then undone: the page is built again with the strip
    // walked to the screen, and an edit past the walk still records nothing.
    page.repo().saveHistory();
    {
        const MelokuEditScope scope(page.repo(), MelokuEditScope::Snapshots::once);
        page.repo().channelAdd(page.data().chList.size(),
                               std::make_shared<MelokuChData>(*page.data().chList.at(part)),
                               QStringLiteral("added"));
    }
    ASSERT_TRUE(page.rebuilt());
    const int builds = page.page->buildCount();
    page.page->undo();
    ASSERT_TRUE(waits::until([&] { return page.page->buildCount() > builds && page.loaded(); }));
    ASSERT_TRUE(waits::until([&] { return walked() > 0; }));
    ASSERT_LT(walked(), late);
    ASSERT_TRUE(page.stripIsFresh());
    MelokuNewScorePtr added = noteIn(late)->clone();
    added->position += 1;
    page.repo().addScore(added);
    page.strip()->rebuildPicture();
    ASSERT_TRUE(page.strip()->lastLinesRecordedAt());
    EXPECT_TRUE(page.strip()->lastLinesRecordedAt()->empty());
    EXPECT_TRUE(page.stripIsFresh());
}

// Going back to a part whose strip the page showed before takes its walk
// and recorded lines up again, brought up to what changed while the part was
// away (another part's note, a lyric every strip shows, a repeat); a change
// every line reads (the bars' lengths) has the strip built afresh. Either way
// it shows what a whole recording shows, and an edit after it records by line.
TEST_P(StripOnDemand, BackToAPartTheKeptStripFollowsWhatChangedWhileItWasAway) {
    const qint64 part = page.data().ch;
    ASSERT_GE(page.data().chList.size(), 1);
    // A second part to switch to, added like the part commands add one.
    {
        const MelokuEditScope scope(page.repo(), MelokuEditScope::Snapshots::once);
        page.repo().channelAdd(page.data().chList.size(),
                               std::make_shared<MelokuChData>(*page.data().chList.at(part)),
                               QStringLiteral("other"));
    }
    page.repo().changeCh(part);
    ASSERT_TRUE(page.rebuilt());
    ASSERT_TRUE(waits::until([&] { return page.strip()->stripPainter()->stripWalked() > 0; }));
    const qint64 other = page.data().chList.size() - 1;
    const auto switchTo = [&](qint64 ch) {
        page.repo().changeCh(ch);
        return page.rebuilt();
    };
    enum class Away { nothing, otherNote, lyric, repeat, beats };
    struct Step {
        const char* what;
        Away away;  // what changed while the part was away
        bool reused;
    };
    const Step steps[] = {{"back without an edit", Away::nothing, true},
                          {"back after a note of the other part", Away::otherNote, true},
                          {"back after a lyric on the part's first line", Away::lyric, true},
                          {"back after a repeat was added", Away::repeat, true},
                          {"back after the bars' lengths changed", Away::beats, false}};
    // The layers of the strip shown that are recorded (none waits).
    const auto recordedLayers = [&] {
        const std::optional<MelokuStripPicture>& shown = page.strip()->picture;
        std::size_t n = 0;
        for (std::size_t i = 0; shown && i < shown->layerCount(); ++i) n += !shown->isPending(i);
        return n;
    };
    qint64 tap = 8;  // each step taps a cell of its own
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        tap += 8;
        // What the strip holds now: the lines and marks about the screen (a
        // strip lets go of those far from it as it paints, as after a scroll
        // through the piece).
        ASSERT_TRUE(page.strip()->picture);
        const std::size_t recordedBefore = recordedLayers();
        ASSERT_TRUE(switchTo(other));
        const qint64 start = stripLines(page).at(0).start;
        switch (step.away) {
            case Away::nothing:
                break;
            case Away::otherNote: {
                auto note = std::make_shared<MelokuScore>(*page.data().scoreList.first());
                note->ch = other;
                note->kind = MelokuScore::kindNote;
                page.repo().addScore(note);
                break;
            }
            case Away::lyric: {
                auto lyric = std::make_shared<MelokuScore>();
                lyric->ch = 0;
                lyric->position = start + 4;
                lyric->length = 4;
                lyric->kind = MelokuScore::kindLyric;
                lyric->kashiList = {MelokuKashi{QStringLiteral("はな")}};
                page.repo().addScore(lyric);
                break;
            }
            case Away::repeat:
                addRepeats(page, start + 32);
                break;
            case Away::beats:
                page.repo().beatAdd(
                    std::make_shared<MelokuBeat>(MelokuBeat{.bar = 1, .signature = {3, 4}}));
                break;
        }
        ASSERT_TRUE(switchTo(part));
        EXPECT_EQ(page.strip()->reusedLast(), step.reused);
        // What the strip had recorded (its lines and the marks of its
        // furniture) comes back with it, not recorded again.
        if (step.reused) EXPECT_GE(recordedLayers(), recordedBefore);
        ASSERT_TRUE(page.stripIsFresh());
        const std::optional<QPoint> at = page.emptyCellAt(stripLines(page).at(0).start + tap);
        ASSERT_TRUE(at);
        page.tap(*at);
        ASSERT_TRUE(waits::nextTurn());
        EXPECT_TRUE(page.strip()->lastLinesRecorded().has_value());
        ASSERT_TRUE(page.stripIsFresh());
        page.scrollTo(0);
    }
}

// Scrolled through, the strip lets go the recordings of the lines and the
// marks far from the screen; a line let go that an edit reaches, or that
// comes back into view, is recorded again with the operations it had, and
// the strip shows what a whole recording shows all along.
TEST_P(StripOnDemand, LinesLetGoFarFromTheScreenAreRecordedAgainAsTheyWere) {
    page.lengthen(2);
    page.scrollTo(0);
    ASSERT_TRUE(page.rebuilt());
    MelokuViewScoreDraw* strip = page.strip();
    const int screen = page.page->editCanvasScrollView()->viewport()->width();
    ASSERT_GT(strip->size().width(), (2 * MelokuViewScoreDraw::kKeptScreens + 3) * screen)
        << "the piece is too short to scroll line 0 out of the margin kept";
    ASSERT_TRUE(waits::until([&] { return stripLines(page).at(0).recorded; }));
    const QList<kit::CanvasOp> first = stripLines(page).at(0).recording.ops();
    ASSERT_FALSE(first.isEmpty());

    // Line by line to the end, each painted as it comes into view (a line
    // that draws nothing is walked, never recorded).
    const qsizetype count = stripLines(page).size();
    for (qsizetype k = 1; k < count; ++k) {
        page.scrollTo(stripLines(page).at(k).start + 8);
        ASSERT_TRUE(waits::until([&] {
            const MelokuPainterBase::StripLine& line = stripLines(page).at(k);
            return line.recorded ||
                   (strip->stripPainter()->stripWalked() > k && line.ink.first > line.ink.second);
        })) << k;
        // The moment after the frame at which the strip lets go.
        page.clock.advance(MelokuViewScoreDraw::kKeepAfterMs * 1000);
    }
    EXPECT_FALSE(stripLines(page).at(0).recorded) << "line 0, far behind, is still held";
    EXPECT_TRUE(strip->picture->isPending(1)) << "the marks of line 0 are still held";
    EXPECT_TRUE(page.stripIsFresh());

    // A note added to line 1, let go, past what line 0 reads ahead: the
    // update records line 1 again, by line.
    const int part = strip->channel;
    const qint64 readAhead = stripLines(page).at(0).reach;
    const qint64 from = stripLines(page).at(1).start;
    const qint64 to = count > 2 ? stripLines(page).at(2).start : from + 32;
    MelokuScorePtr note;
    for (const MelokuScorePtr& e : page.data().scoreList)
        if (e->ch == part && e->kind == MelokuScore::kindNote && e->position >= from &&
            e->position > readAhead && e->position + 1 < to) {
            note = e;
            break;
        }
    ASSERT_TRUE(note);
    ASSERT_FALSE(stripLines(page).at(1).recorded);
    MelokuNewScorePtr added = note->clone();
    added->position += 1;
    page.repo().addScore(added);
    strip->rebuildPicture();
    EXPECT_TRUE(strip->lastLinesRecorded().has_value());
    EXPECT_TRUE(page.stripIsFresh());

    // Back at the start, line 0 is recorded as it was first.
    page.scrollTo(0);
    ASSERT_TRUE(waits::until([&] { return stripLines(page).at(0).recorded; }));
    EXPECT_TRUE(stripLines(page).at(0).recording.ops() == first);
    expectFramesShowTheWholeRecording(page);
}

INSTANTIATE_TEST_SUITE_P(Notations, StripOnDemand,
                         ::testing::Values("koto", "shamisen_bunka", "shamisen_katei", "narimono",
                                           "shakuhachi_tozan", "sanshin", "biwa", "taiko"));

// A long part whose strip was read whole (as a play or a print reads it)
// lets go of the lines far from the screen a moment after its next frame,
// not before, and in slices, each within the bound that keeps it inside a
// frame, until only the lines about the screen are held.
TEST(StripLetGo, ALongStripReadWholeLetsGoInSlicesAfterItsNextFrame) {
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/narimono.mlk")));
    page.lengthenToBars(5000);
    page.scrollTo(0);
    ASSERT_TRUE(page.rebuilt());
    MelokuViewScoreDraw* strip = page.strip();
    ASSERT_TRUE(strip && strip->picture && strip->stripPainter());
    // Whatever the frames so far let go is gone.
    page.clock.advance(MelokuViewScoreDraw::kKeepAfterMs * 1000);
    ASSERT_FALSE(strip->lettingGo());

    strip->picture->load();
    const auto recorded = [&] {
        qsizetype n = 0;
        for (std::size_t i = 0; i < strip->picture->layerCount(); ++i)
            n += !strip->picture->isPending(i);
        return n;
    };
    const qsizetype whole = recorded();
    const qsizetype lines = stripLines(page).size();
    ASSERT_TRUE(stripLines(page).last().recorded);
    std::vector<qsizetype> slices;
    QObject::connect(strip, &MelokuViewScoreDraw::recordingsLetGo,
                     [&](qsizetype count) { slices.push_back(count); });

    qobject_cast<QGraphicsView*>(page.page->scoreStripView())->viewport()->repaint();
    page.clock.advance(MelokuViewScoreDraw::kKeepAfterMs * 1000 - 1);
    EXPECT_TRUE(slices.empty()) << "let go inside the frame";
    page.clock.advance(1);
    EXPECT_FALSE(strip->lettingGo());
    ASSERT_GT(slices.size(), 1u) << lines << " lines";
    qsizetype letGo = 0;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        EXPECT_LE(slices[i], MelokuViewScoreDraw::kLetGoPerSlice) << "slice " << i;
        letGo += slices[i];
    }
    EXPECT_EQ(recorded(), whole - letGo);
    EXPECT_TRUE(stripLines(page).first().recorded) << "the line on screen stays";
    EXPECT_FALSE(stripLines(page).at(lines / 2).recorded) << "a line far off went";
}

// Every notation's strip, with the repeats its look document has.
class StripFurnitureByLine : public ::testing::TestWithParam<const char*> {};

TEST_P(StripFurnitureByLine, FramesShowTheWholeRecording) {
    FileDocumentPage page;
    ASSERT_TRUE(page.open(QStringLiteral("look/") + QString::fromLatin1(GetParam()) +
                          QStringLiteral(".mlk")));
    const qsizetype lines = page.strip()->stripPainter() ? stripLines(page).size() : 0;
    addRepeats(page, lines > 1 ? stripLines(page).at(1).start : 128);
    ASSERT_TRUE(page.rebuilt());
    expectFramesShowTheWholeRecording(page);
}

INSTANTIATE_TEST_SUITE_P(Notations, StripFurnitureByLine,
                         ::testing::Values("biwa", "hichiriki", "koto", "koto17", "koto_marks",
                                           "narimono", "ryuteki", "sanshin", "shakuhachi_kinko",
                                           "shakuhachi_tozan", "shamisen_aoyanagi",
                                           "shamisen_bunka", "shamisen_katei",
                                           "shamisen_katei_koto", "shamisen_kensei", "shinobue",
                                           "shou", "taiko", "taishou", "western_staff"));

}  // namespace
