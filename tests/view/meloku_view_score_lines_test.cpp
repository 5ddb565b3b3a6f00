// The notation strip after an edit records again only the lines the edit
// reached, and shows exactly what recording the whole part afresh shows.

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "kanzora_test_paths.h"
#include "model/def/def_instrument.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view/strip/meloku_view_strip.h"
#include "view/wind_painter_fixture.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

struct Case {
    const char* document;  // under tests/data/look
    int part;
    // Whether the painter's walk can start at a line (else every edit
    // records the whole part).
    bool byLine;
    // The painter keeps no state from note to note: a note added inside a
    // line records that line alone.
    bool stateless = false;
    // The lyrics after every other event, as a document read from a file
    // keeps them.
    bool lyricsLast = false;
};

std::string nameOf(const Case& c) {
    return std::string(c.document) + (c.lyricsLast ? "_lyrics_last" : "");
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << nameOf(c);
}

class StripLines : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        QFile file((kanzoraTestData() + QStringLiteral("/look/")) +
                   QString::fromLatin1(GetParam().document) + QStringLiteral(".mlk"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(repo.dataOpen(QString::fromUtf8(file.readAll())));
        MelokuData& d = repo.getData();
        d.imageNarimonoLarge = windtest::atlasImage("scoreNarimonoLarge.png");
        d.imageTaikoLarge = windtest::atlasImage("scoreTaikoLarge.png");
        // Four copies of the piece one after another, in order of position
        // and part (as the editing commands keep the list), so that the
        // strip has many lines.
        QList<MelokuScorePtr> events;
        qint64 span = 0;
        for (const MelokuScorePtr& e : d.scoreList) span = qMax(span, e->position + e->length);
        span = (span / 128 + 1) * 128;
        for (int copy = 0; copy < 4; ++copy) {
            for (const MelokuScorePtr& e : d.scoreList) {
                MelokuNewScorePtr c = e->clone();
                c->position += copy * span;
                events.append(c);
            }
        }
        const bool lyricsLast = GetParam().lyricsLast;
        std::stable_sort(events.begin(), events.end(), [&](const auto& a, const auto& b) {
            const auto key = [&](const MelokuScorePtr& e) {
                return std::tuple(lyricsLast && e->kind == MelokuScore::kindLyric, e->position,
                                  e->ch);
            };
            return key(a) < key(b);
        });
        writable(d.scoreList) = events;
        repo.touchAllScores();
        ASSERT_EQ(repo.scoresInOrder(), !lyricsLast);
        size = QSizeF(6.0 * qreal(4 * span + 512), 200);
        draw = std::make_unique<MelokuViewScoreDraw>(repo, GetParam().part, QPointF(), size);
        draw->rebuildPicture();
        ASSERT_TRUE(draw->picture.has_value());
        ASSERT_GE(lines().size(), 4) << "the piece must make several strip lines";
        shown_ = draw->picture->ops();
    }

    const QList<MelokuPainterBase::StripLine>& lines() const {
        return draw->stripPainter()->stripLines();
    }
    // The part's note events, in list order.
    QList<MelokuScorePtr> notes() const {
        QList<MelokuScorePtr> out;
        for (const MelokuScorePtr& e : repo.getData().scoreList)
            if (e->ch == GetParam().part && e->kind == MelokuScore::kindNote) out.append(e);
        return out;
    }
    // The first note of the part at or after a tick.
    MelokuScorePtr noteFrom(qint64 tick) const {
        for (const MelokuScorePtr& e : notes())
            if (e->position >= tick) return e;
        return nullptr;
    }
    // The whole part recorded afresh in one walk through the event list as
    // it stands, on white, as the strip shows it.
    QList<CanvasOp> wholeWalk() {
        const MelokuChData& part = *repo.getData().chList.at(GetParam().part);
        const auto factory = MelokuPainterScore::builtInPainters().at(
            int(Def::notationKind(part.inst, part.subInst)));
        const std::unique_ptr<MelokuPainterMusic> painter = factory(GetParam().part, &repo);
        dynamic_cast<MelokuPainterBase&>(*painter).walkByLine = false;
        const QSize box = size.toSize();
        painter->create(box, false, {GetParam().part}, GetParam().part);
        kit::Canvas canvas(box);
        canvas.fillReplace(Qt::white);
        painter->paint(canvas, box);
        return canvas.recording().ops();
    }
    // What tells one drawn operation from another, ordered, so that the ops
    // of two recordings can be counted against each other.
    using OpKey = std::tuple<int, qreal, qreal, qreal, qreal, QString, QRgb, bool, qreal, qreal,
                             qreal, qreal, qreal, qreal, qreal>;
    static OpKey keyOf(const CanvasOp& op) {
        const QRectF b = op.bounds;
        const QRectF at = op.deviceRect();
        return {int(op.kind),
                b.left(),
                b.top(),
                b.width(),
                b.height(),
                op.text,
                op.paint.color.rgba(),
                op.paint.fill,
                op.paint.strokeWidth,
                at.left(),
                at.top(),
                at.width(),
                at.height(),
                op.transform.dx(),
                op.transform.dy()};
    }
    // Every operation that one of the two recordings holds more often than
    // the other lies inside `area`: outside it the frame's pixels stay.
    static void expectChangesInside(const QList<CanvasOp>& was, const QList<CanvasOp>& now,
                                    const QRectF& area) {
        std::map<OpKey, std::pair<int, QRectF>> count;
        for (const CanvasOp& op : was) {
            auto& c = count[keyOf(op)];
            ++c.first;
            c.second = op.bounds;
        }
        for (const CanvasOp& op : now) {
            auto& c = count[keyOf(op)];
            --c.first;
            c.second = op.bounds;
        }
        for (const auto& [key, c] : count) {
            if (c.first == 0 || c.second.width() == 0 || c.second.height() == 0) continue;
            EXPECT_TRUE(area.contains(c.second.normalized()))
                << "a changed operation at (" << c.second.x() << ", " << c.second.y() << ") "
                << c.second.width() << " x " << c.second.height() << " lies outside the area "
                << "painted again (" << area.x() << ", " << area.y() << ") " << area.width()
                << " x " << area.height();
        }
    }
    // Brings the strip up to the document and compares it with the whole
    // part recorded afresh, operation by operation; a strip that recorded
    // only some lines paints again no more and no less than what changed.
    void expectSameAsWhole(const char* edit) {
        SCOPED_TRACE(edit);
        // What the strip showed before the edit: read when it was last
        // brought up to date, as the view only ever shows it (reading it
        // now would record its waiting lines from the edited list).
        const QList<CanvasOp> before = shown_;
        draw->rebuildPicture();
        const QList<CanvasOp> whole = wholeWalk();
        const QList<CanvasOp> shown = draw->picture->ops();
        if (const auto area = draw->lastAreaRepainted()) {
            expectChangesInside(before, shown, *area);
            EXPECT_LT(area->width(), size.width() / 2)
                << "an edit of a few lines paints much of the strip again";
        }
        ASSERT_EQ(shown.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i)
            ASSERT_TRUE(shown.at(i) == whole.at(i))
                << "operation " << i << " of " << whole.size() << ": "
                << shown.at(i).text.toStdString() << " / " << whole.at(i).text.toStdString();
        if (GetParam().byLine)
            EXPECT_TRUE(draw->lastLinesRecorded().has_value()) << "recorded whole";
        else
            EXPECT_FALSE(draw->lastLinesRecorded().has_value());
        shown_ = shown;
    }

    MelokuRepository repo;
    QList<CanvasOp> shown_;
    QSizeF size;
    std::unique_ptr<MelokuViewScoreDraw> draw;
};

TEST_P(StripLines, EveryKindOfEditShowsWhatAWholeRecordingShows) {
    const int part = GetParam().part;
    const qint64 second = lines().at(1).start;
    const qint64 third = lines().at(2).start;

    // A note added in the middle of a line.
    MelokuNewScorePtr added = noteFrom(second)->clone();
    added->position = second + 2;
    repo.addScore(added);
    expectSameAsWhole("add");
    if (GetParam().byLine) {
        ASSERT_TRUE(draw->lastLinesRecorded());
        EXPECT_LT(*draw->lastLinesRecorded(), std::size_t(lines().size()))
            << "an added note must not record every line";
        if (GetParam().stateless) EXPECT_EQ(*draw->lastLinesRecorded(), 1u);
    }

    // A note deleted.
    const MelokuScorePtr doomed = noteFrom(third);
    repo.scoreDeleteRegister(doomed);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("delete");

    // A note moved into another line, the way a drag moves it.
    const MelokuScorePtr moved = noteFrom(second + 8);
    repo.scoreDeleteRegister(moved);
    repo.edit(moved, [&](MelokuScore& s) { s.position = third + 6; });
    repo.scoreAddRegister(moved);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("move");

    // A note changed in place (its length and first record's value).
    const MelokuScorePtr changed = noteFrom(third);
    repo.edit(changed, [](MelokuScore& s) {
        s.length = 4;
        if (!s.kotoList.isEmpty()) s.kotoList.first().value = 11;
        if (!s.shamisenList.isEmpty()) s.shamisenList.first().value = 3;
        if (!s.narimonoList.isEmpty()) s.narimonoList.first().drum = 2;
    });
    expectSameAsWhole("change in place");

    // A lyric, then its text changed.
    auto lyric = std::make_shared<MelokuScore>();
    lyric->kind = MelokuScore::kindLyric;
    lyric->ch = part;
    lyric->position = second + 16;
    lyric->kashiList.append(MelokuKashi{QStringLiteral("はるかぜ")});
    repo.addScore(lyric);
    expectSameAsWhole("lyric");
    repo.edit(lyric, [](MelokuScore& s) { s.kashiList.first().text = QStringLiteral("あきかぜ"); });
    expectSameAsWhole("lyric text");

    // A tie and a comment.
    auto tie = std::make_shared<MelokuScore>();
    tie->kind = MelokuScore::kindTie;
    tie->ch = part;
    tie->position = third + 8;
    tie->length = 16;
    repo.addScore(tie);
    expectSameAsWhole("tie");
    auto comment = std::make_shared<MelokuScore>();
    comment->kind = MelokuScore::kindComment;
    comment->ch = part;
    comment->position = second + 24;
    comment->commentList.append(MelokuComment{0, QStringLiteral("ゆっくり")});
    repo.addScore(comment);
    expectSameAsWhole("comment");

    // The walk reaches the third line in another state: a note just before
    // it decides how the line's first note is drawn (a koto scoop, a Katei
    // slide's direction, a narimono join, a joined biwa ユリ).
    const MelokuScorePtr head = noteFrom(third);
    repo.edit(head, [](MelokuScore& s) {
        if (!s.kotoList.isEmpty()) s.kotoList.first().technique = 2;
        if (!s.shamisenList.isEmpty()) s.shamisenList.first().technique = 3;
        if (!s.biwaList.isEmpty())
            s.biwaList.first() = MelokuBiwa{.value = 3, .press = 0, .stringNo = 2, .technique = 8};
    });
    expectSameAsWhole("the first note of a line");
    MelokuNewScorePtr before = head->clone();
    // In the second line, ending where the first note of the third begins.
    before->position = third - 1;
    before->length = head->position - before->position;
    repo.addScore(before);
    expectSameAsWhole("a note just before a line");
    repo.edit(before, [](MelokuScore& s) {
        if (!s.kotoList.isEmpty()) s.kotoList.first().value += 1;
        if (!s.shamisenList.isEmpty()) s.shamisenList.first().value += 5;
        if (!s.narimonoList.isEmpty()) s.narimonoList.first().drum = 1;
        if (!s.biwaList.isEmpty()) s.biwaList.first().value += 1;
    });
    expectSameAsWhole("the note just before a line changed");
}

// Edits at a line's edges: a note whose glyph depends on the note after it
// in the next line (a Tozan eighth joined with the next one of its length),
// and chords just before and on a line's first tick.
TEST_P(StripLines, EditsAtLineEdgesShowWhatAWholeRecordingShows) {
    const qint64 third = lines().at(2).start;
    const MelokuNewScorePtr model = noteFrom(lines().at(1).start)->clone();
    // One plainly named piece: no rest, no fingering diagram.
    model->count = 1;
    if (!model->shakuhachiList.isEmpty())
        model->shakuhachiList = {MelokuShakuhachi{.value = 9, .alt = 0}};
    if (!model->sanshinList.isEmpty()) model->sanshinList.resize(1);
    const auto noteAt = [&](qint64 position, qint64 length) {
        MelokuNewScorePtr n = model->clone();
        n->position = position;
        n->length = length;
        return n;
    };
    // Room around the line start: the part's events near it go.
    for (const MelokuScorePtr& e : repo.getData().scoreList)
        if (e->ch == GetParam().part && e->kind != MelokuScore::kindLyric &&
            e->position >= third - 16 && e->position < third + 16)
            repo.scoreDeleteRegister(e);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("room at the line start");

    // An eighth that runs over the line start, and one of its length that
    // follows it in the next line: the two are joined.
    const MelokuScorePtr over = noteAt(third - 2, 6);
    repo.addScore(noteAt(third - 6, 2));
    repo.addScore(over);
    expectSameAsWhole("a note running over the line start");
    const MelokuScorePtr follower = noteAt(third + 4, 6);
    repo.addScore(follower);
    expectSameAsWhole("the note after it, in the next line");
    repo.edit(follower, [](MelokuScore& s) { s.length = 5; });
    expectSameAsWhole("the next note's length changed");
    repo.edit(follower, [](MelokuScore& s) { s.length = 6; });
    expectSameAsWhole("the next note's length changed back");
    repo.scoreDeleteRegister(follower);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("the next note deleted");
    repo.addScore(follower);
    expectSameAsWhole("the next note put back");
    // Dragged away and back, the way a drag moves it.
    repo.scoreDeleteRegister(follower);
    repo.edit(follower, [&](MelokuScore& s) { s.position = third + 12; });
    repo.scoreAddRegister(follower);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("the next note dragged away");
    repo.scoreDeleteRegister(follower);
    repo.edit(follower, [&](MelokuScore& s) { s.position = third + 4; });
    repo.scoreAddRegister(follower);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("the next note dragged back");
    repo.edit(over, [](MelokuScore& s) { s.length = 4; });
    expectSameAsWhole("the note over the line start shortened");

    // A chord of three just before the line, and one on its first tick.
    std::vector<MelokuScorePtr> before, on;
    for (int i = 0; i < 3; ++i) {
        before.push_back(noteAt(third - 10, 2));
        on.push_back(noteAt(third, 4));
        repo.addScore(before.back());
        repo.addScore(on.back());
    }
    expectSameAsWhole("chords before and on the line start");
    repo.scoreDeleteRegister(before[1]);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("a note of the chord before the line deleted");
    repo.scoreDeleteRegister(on[0]);
    repo.scoreEditExecute(MelokuRepository::History::skip);
    expectSameAsWhole("a note of the chord on the line start deleted");
    repo.addScore(noteAt(third, 4));
    repo.addScore(noteAt(third - 10, 2));
    expectSameAsWhole("the chords filled again");
}

TEST_P(StripLines, ATuningChangeRecordsTheWholePartAgain) {
    MelokuData& d = repo.getData();
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->ch = GetParam().part;
    tuning->position = lines().at(2).start;
    tuning->tuning = 2;
    repo.tuningAdd(tuning);
    draw->rebuildPicture();
    EXPECT_FALSE(draw->lastLinesRecorded().has_value());
    EXPECT_TRUE(wholeWalk() == draw->picture->ops());
    EXPECT_TRUE(d.tuningList.contains(tuning));
}

// An undo that only puts events back is followed line by line, as an edit;
// one that puts back more (a tuning change here) records the whole part.
TEST_P(StripLines, UndoOfEventsRecordsTheLinesItReaches) {
    repo.saveHistory();
    MelokuNewScorePtr added = noteFrom(lines().at(1).start)->clone();
    added->position += 2;
    repo.addScore(added);
    repo.saveHistory();
    draw->rebuildPicture();
    repo.undo();
    ASSERT_FALSE(repo.lastUndo().whole);
    draw->rebuildPicture();
    EXPECT_TRUE(draw->lastLinesRecorded().has_value());
    EXPECT_TRUE(wholeWalk() == draw->picture->ops());
}

TEST_P(StripLines, UndoOfATuningChangeRecordsTheWholePartAgain) {
    repo.saveHistory();
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->ch = GetParam().part;
    tuning->position = lines().at(2).start;
    tuning->tuning = 2;
    repo.tuningAdd(tuning);
    repo.saveHistory();
    draw->rebuildPicture();
    repo.undo();
    ASSERT_TRUE(repo.lastUndo().whole);
    draw->rebuildPicture();
    EXPECT_FALSE(draw->lastLinesRecorded().has_value());
    EXPECT_TRUE(wholeWalk() == draw->picture->ops());
}

INSTANTIATE_TEST_SUITE_P(Painters, StripLines,
                         ::testing::Values(Case{"koto", 0, true}, Case{"shamisen_katei", 0, true},
                                           Case{"shamisen_bunka", 0, true},
                                           Case{"narimono", 0, true}, Case{"taiko", 0, true, true},
                                           Case{"koto", 0, true, false, true},
                                           Case{"biwa", 0, true}, Case{"sanshin", 0, true},
                                           Case{"shakuhachi_tozan", 0, true},
                                           Case{"shakuhachi_tozan", 0, true, false, true},
                                           Case{"shakuhachi_kinko", 0, true}),
                         [](const auto& info) { return nameOf(info.param); });

// A frame replays only the layers that reach the exposed area, and what
// it paints is what replaying the whole recording paints.
TEST(StripPicture, ACulledReplayPaintsWhatTheWholeRecordingPaints) {
    MelokuStripPicture picture(QSize(2000, 100));
    kit::Canvas ground(QSize(2000, 100));
    ground.fillReplace(Qt::white);
    picture.addLayer(ground.take());
    for (int k = 0; k < 4; ++k) {
        kit::Canvas line(QSize(2000, 100));
        line.drawRect(500 * k + 10, 20, 500 * k + 300, 80, kit::Paint::filled(Qt::black));
        picture.addLayer(line.take());
    }
    const QRectF exposed(600, 0, 600, 100);
    QImage layered(2000, 100, QImage::Format_ARGB32_Premultiplied);
    layered.fill(Qt::white);
    QImage flat = layered;
    {
        QPainter p(&layered);
        picture.replay(p, exposed);
    }
    {
        QPainter p(&flat);
        picture.flat().replay(p, exposed);
    }
    EXPECT_EQ(layered, flat);
    // Inside the second and third rectangles: black; the first and last lie outside.
    EXPECT_EQ(layered.pixel(700, 50), qRgb(0, 0, 0));
    EXPECT_EQ(layered.pixel(1100, 50), qRgb(0, 0, 0));
    EXPECT_EQ(layered.pixel(100, 50), qRgb(255, 255, 255));
    EXPECT_EQ(layered.pixel(1600, 50), qRgb(255, 255, 255));
    // A changed layer shows at once.
    kit::Canvas moved(QSize(2000, 100));
    moved.drawRect(1300, 20, 1500, 80, kit::Paint::filled(Qt::black));
    picture.setLayer(2, moved.take());
    QImage after(2000, 100, QImage::Format_ARGB32_Premultiplied);
    after.fill(Qt::white);
    {
        QPainter p(&after);
        picture.replay(p);
    }
    EXPECT_EQ(after.pixel(700, 50), qRgb(255, 255, 255));
    EXPECT_EQ(after.pixel(1400, 50), qRgb(0, 0, 0));
}

// After a line is recorded again, painting only the area the change
// reaches over the frame before it gives the frame a whole paint gives.
TEST(StripPicture, PaintingTheChangedAreaGivesTheWholeNewFrame) {
    const QSize box(2000, 100);
    const auto line = [&](const std::function<void(kit::Canvas&)>& draw) {
        kit::Canvas c(box);
        draw(c);
        return c.take();
    };
    // A line of a few shapes, then the same line with one shape moved, one
    // stroked shape added and a text changed; and a line with nothing changed.
    const auto shapes = [](kit::Canvas& c, qreal movedX, bool extra, const QString& text) {
        c.drawRect(510, 20, 560, 60, kit::Paint::filled(Qt::black));
        c.drawOval(movedX, 30, movedX + 40, 70, kit::Paint::stroke(2.5));
        if (extra) c.drawLine(QPointF(700, 10), QPointF(760, 90), kit::Paint::stroke(3));
        c.drawTextBox(text, QFont(), Qt::black, QPointF(820, 25), 80, QSizeF(80, 40));
        c.drawRect(960, 20, 990, 60, kit::Paint::filled(Qt::black));
    };
    const auto paintAll = [&](MelokuStripPicture& picture) {
        QImage image(box, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        picture.replay(p, QRectF(QPointF(0, 0), QSizeF(box)));
        return image;
    };
    struct Step {
        const char* what;
        qreal movedX;
        bool extra;
        const char* text;
    };
    for (const Step& step : {Step{"moved", 600.5, false, "ab"}, Step{"added", 580, true, "ab"},
                             Step{"text", 580, false, "ac"}, Step{"unchanged", 580, false, "ab"}}) {
        SCOPED_TRACE(step.what);
        MelokuStripPicture picture(box);
        kit::Canvas ground(box);
        ground.fillReplace(Qt::white);
        picture.addLayer(ground.take());
        picture.addLayer(line([](kit::Canvas& c) {
            c.drawLine(QPointF(0, 5), QPointF(2000, 5), kit::Paint::stroke());
        }));
        picture.addLayer(line([&](kit::Canvas& c) { shapes(c, 580, false, "ab"); }));
        QImage frame = paintAll(picture);
        const QRectF area =
            picture.setLayer(2, line([&](kit::Canvas& c) {
                                 shapes(c, step.movedX, step.extra, QString::fromLatin1(step.text));
                             }));
        if (QString::fromLatin1(step.what) == QLatin1String("unchanged")) {
            EXPECT_TRUE(area.isEmpty());
        } else {
            EXPECT_FALSE(area.isEmpty());
            EXPECT_LT(area.width(), 400) << "the unchanged shapes are not painted again";
        }
        if (!area.isEmpty()) {
            // As a frame paints an exposed area: clipped to its whole pixels.
            QPainter p(&frame);
            p.setClipRect(area.toAlignedRect());
            p.fillRect(area.toAlignedRect(), Qt::white);
            picture.replay(p, area);
        }
        EXPECT_EQ(frame, paintAll(picture));
    }
}

// The strip read whole records every line waiting, but not the pieces of its
// cut furniture (a long narimono strip's furniture is most of its
// operations): those wait for a frame that reaches them, and a frame of the
// whole strip still draws them, as the furniture read whole does.
TEST(StripPicture, ReadWholeLeavesTheFurniturePiecesToTheFramesThatShowThem) {
    const QSize box(2000, 100);
    const auto rect = [&](qreal left, qreal right, qreal top) {
        kit::Canvas c(box);
        c.drawRect(left, top, right, top + 20, kit::Paint::filled(Qt::black));
        return c.take();
    };
    // Layers: 0 the ground; 1, 2 the furniture cut in two pieces; 3 its
    // spans (none); 4, 5 the lines. Every piece and line waits.
    const std::map<std::size_t, kit::Recording> drawn = {{1, rect(100, 900, 10)},
                                                         {2, rect(1100, 1900, 10)},
                                                         {4, rect(200, 800, 60)},
                                                         {5, rect(1200, 1800, 60)}};
    MelokuStripPicture picture(box);
    kit::Canvas ground(box);
    ground.fillReplace(Qt::white);
    picture.addLayer(ground.take());
    for (std::size_t i = 1; i <= 5; ++i) picture.addLayer(kit::Recording(box));
    for (const auto& [i, layer] : drawn) {
        const QRectF b = layer.ops().front().bounds;
        picture.setPending(i, {b.left(), b.right()});
    }
    picture.setCut(1, 3, [&] {
        kit::Canvas whole(box);
        whole.drawRecording(drawn.at(1));
        whole.drawRecording(drawn.at(2));
        return whole.take();
    });
    std::vector<std::size_t> asked;
    picture.setLoader([&](std::size_t i) -> std::optional<kit::Recording> {
        asked.push_back(i);
        return drawn.at(i);
    });

    picture.load();
    EXPECT_EQ(asked, (std::vector<std::size_t>{4, 5})) << "the lines alone are recorded";
    EXPECT_TRUE(picture.isPending(1));
    EXPECT_TRUE(picture.isPending(2));
    EXPECT_FALSE(picture.isPending(4));
    EXPECT_FALSE(picture.isPending(5));

    const auto paint = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(box, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        draw(p);
        return image;
    };
    const QImage whole = paint([&](QPainter& p) { picture.flat().replay(p); });
    EXPECT_EQ(asked.size(), 2u) << "reading the furniture whole records no piece";
    for (const QRectF& cull : {QRectF(), QRectF(QPointF(0, 0), QSizeF(box))}) {
        SCOPED_TRACE(cull.isEmpty() ? "everything" : "the whole strip exposed");
        const QImage frame = paint([&](QPainter& p) { picture.replay(p, cull); });
        EXPECT_EQ(frame, whole);
        // Both pieces and both lines are drawn.
        for (const QPoint at :
             {QPoint(500, 20), QPoint(1500, 20), QPoint(500, 70), QPoint(1500, 70)})
            EXPECT_EQ(frame.pixel(at), qRgb(0, 0, 0)) << at.x() << "," << at.y();
    }
}

}  // namespace
