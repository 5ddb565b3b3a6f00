// The shinobue painter through the recording canvas, with the notation's own numbers.

#include "view_sheet_music/meloku_painter_shinobue.h"

#include <gtest/gtest.h>

#include "view_sheet_music/meloku_painter_shou.h"
#include "view_sheet_music/meloku_painter_taiko.h"
#include "wind_painter_fixture.h"

using kit::CanvasOp;
using windtest::Doc;

namespace {

const QSize kStrip(3000, 200);  // centre line 100
const QSize kPaper(2894, 600);  // centre line 300 below a row's top

// Each value becomes one record, so the event's count and its list agree. Several values make a
// tuplet whose pieces share the same len ticks.
MelokuScore& note(Doc& d, qint64 pos, qint64 len, QList<qint64> values) {
    MelokuScore& e = d.add(0, pos, len, values.size());
    for (qint64 v : values) e.shinobueList.append(MelokuShinobue{v, 0, 0});
    return e;
}

kit::Recording strip(Doc& d) {
    MelokuPainterShinobue p(0, &d.repo);
    p.create(kStrip, false, {0}, 0);
    return p.getPages().picture(0);
}

// Both ends must lie at height y, which leaves out vertical grid lines and marks at other heights.
int linesAtY(const kit::Recording& r, qreal y) {
    int n = 0;
    for (const CanvasOp& op : windtest::ops(r, CanvasOp::Kind::Line))
        if (qFuzzyCompare(op.line.y1(), y) && qFuzzyCompare(op.line.y2(), y)) ++n;
    return n;
}

}  // namespace

TEST(MelokuPainterShinobue, DashesFollowTheLength) {
    // A single note shows len / 8 - 1 dashes: 24 gives 3 - 1 = 2, and 31 also gives 2 because the
    // division drops the rest. Between 16 and 24 that rule does not hold: 16 has one dash, 17 and
    // 23 have none. Three pieces in 16 ticks form a tuplet, which gets no dash.
    const struct {
        qint64 len;
        qint64 count;
        int dashes;
    } cases[] = {{16, 1, 1}, {17, 1, 0}, {23, 1, 0}, {24, 1, 2}, {31, 1, 2},
                 {32, 1, 3}, {40, 1, 4}, {8, 1, 0},  {16, 3, 0}};
    for (const auto& c : cases) {
        Doc d(1);
        MelokuScore& e = d.add(0, 0, c.len, c.count);
        for (qint64 k = 0; k < c.count; ++k) e.shinobueList.append(MelokuShinobue{12, 0, 0});
        EXPECT_EQ(windtest::texts(strip(d), QStringLiteral("―")).size(), c.dashes)
            << c.len << "/" << c.count;
    }
}

TEST(MelokuPainterShinobue, LengthDotsAndFarDot) {
    // A note at tick 0 with one piece sits at x = 6 * 8 * 1/2 = 24 (length >= 16) or 3 * len.
    const struct {
        qint64 len;
        QList<qreal> lefts;
    } cases[] = {{3, {9 + 11.75}},
                 {6, {18 + 11.75}},
                 {7, {21 + 11.75, 21 + 19.75}},
                 {12, {36 + 11.75}},
                 {14, {42 + 11.75, 42 + 19.75}},
                 {28, {24 + 125.75}},
                 {24, {}},
                 {8, {}}};
    for (const auto& c : cases) {
        Doc d(1);
        note(d, 0, c.len, {0});
        QList<qreal> lefts;
        for (const QRectF& r : windtest::dots(strip(d), 3)) {
            lefts.append(r.left());
            EXPECT_EQ(r.top(), 100);
        }
        EXPECT_EQ(lefts, c.lefts) << c.len;
    }
}

TEST(MelokuPainterShinobue, UnderlinesFollowThePieceValue) {
    // The piece value is len / (count - 1) in whole ticks and sets the number of underlines: 8 / 2
    // = 4 ticks takes one, 8 / 5 = 1 tick takes three, 3 px apart. Each piece has its own line,
    // hence 3 at one height and 6 at each of three.
    Doc triplet(1);
    note(triplet, 0, 8, {0, 2, 4});  // pieces of 4 ticks
    const kit::Recording t = strip(triplet);
    EXPECT_EQ(linesAtY(t, 124), 3);
    EXPECT_EQ(linesAtY(t, 127), 0);
    Doc sextuplet(1);
    note(sextuplet, 0, 8, {0, 2, 4, 5, 7, 12});  // pieces of 8 / 5 = 1 tick
    const kit::Recording s = strip(sextuplet);
    EXPECT_EQ(linesAtY(s, 124), 6);
    EXPECT_EQ(linesAtY(s, 127), 6);
    EXPECT_EQ(linesAtY(s, 130), 6);
    EXPECT_EQ(windtest::texts(s, QStringLiteral("6")).size(), 1);  // the tuplet number
}

TEST(MelokuPainterShinobue, SecondNoteAtTheSameTickIsRaised) {
    Doc d(1);
    note(d, 0, 8, {0});
    note(d, 0, 8, {2});
    const auto glyphTop = [](const kit::Recording& r, const QString& g) {
        // value(0) yields a default op when the glyph is missing, so a failed lookup reads as top
        // 0 instead of stopping the test.
        return windtest::texts(r, g).value(0).rect.top();
    };
    const kit::Recording s = strip(d);
    EXPECT_EQ(glyphTop(s, "1") - glyphTop(s, "2"), 15);
    MelokuPainterShinobue p(0, &d.repo);
    p.create(kPaper, true, {0}, 0);
    const kit::Recording page = p.getPages().picture(0);
    // Paper is drawn at three times the strip's scale, so the raise of 15 px becomes 45.
    EXPECT_EQ(glyphTop(page, "1") - glyphTop(page, "2"), 45);
    EXPECT_EQ(glyphTop(page, "1"), 140 + 300 - 37.5);
}

TEST(MelokuPainterShinobue, RegisterDotsAndKanji) {
    // Without kanji the dots count the octaves: 35 is 2 * 12 + 11, a 7 with two dots. With kanji
    // the lowest octave has its own numerals and no dot, so the count starts one octave later: 12
    // has none and 24 has one. Step 8 is a raised fifth degree and takes 五.
    const struct {
        qint64 value;
        bool kanji;
        QString glyph;
        int dots;
    } cases[] = {{0, true, "一", 0},  {12, true, "1", 0},  {24, true, "1", 1},  {0, false, "1", 0},
                 {12, false, "1", 1}, {24, false, "1", 2}, {35, false, "7", 2}, {8, true, "五", 0}};
    for (const auto& c : cases) {
        Doc d(1);
        d.data().setting.printShinobueKanji = c.kanji;
        note(d, 0, 8, {c.value});
        const kit::Recording s = strip(d);
        EXPECT_EQ(windtest::texts(s, c.glyph).size(), 1) << c.value << c.kanji;
        EXPECT_EQ(windtest::dots(s, 5).size(), c.dots) << c.value << c.kanji;
    }
}

TEST(MelokuPainterShinobue, DefaultFingerings) {
    // One code per semitone, hole 1 in the leading digit: 1 is open, 2 closed, 3 half closed. The
    // octave makes no difference, so step + 24 gives the same code, and a negative step wraps
    // upward, -1 landing on entry 11.
    const int codes[12] = {2222221, 2222231, 2222211, 2222311, 2222111, 2221111,
                           2231112, 2211112, 2311112, 2111112, 3111112, 1111112};
    for (int step = 0; step < 12; ++step) {
        EXPECT_EQ(MelokuPainterShinobue::shinobueFingering(step), codes[step]);
        EXPECT_EQ(MelokuPainterShinobue::shinobueFingering(step + 24), codes[step]);
    }
    EXPECT_EQ(MelokuPainterShinobue::shinobueFingering(-1), codes[11]);
}

TEST(MelokuPainterShinobue, CustomFingeringWithoutLengthMarks) {
    Doc d(1);
    MelokuScore& e = d.add(0, 0, 16, 1);
    // The third field holds a custom fingering, which replaces the digit. Length 16 would
    // otherwise bring one dash, so its absence shows that the length marks go too.
    e.shinobueList.append(MelokuShinobue{0, 0, 1212123});
    const kit::Recording s = strip(d);
    EXPECT_TRUE(windtest::texts(s, "―").isEmpty());
    EXPECT_TRUE(windtest::texts(s, "1").isEmpty());
    int open = 0, closed = 0;
    for (const CanvasOp& op : windtest::ops(s, CanvasOp::Kind::Oval))
        if (op.rect.width() == 10) ++(op.paint.fill ? closed : open);
    EXPECT_EQ(open, 4);  // holes 1, 3, 5 and the outline of the half-closed 7
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(windtest::ops(s, CanvasOp::Kind::Path).size(), 1);  // the half fill
}

TEST(MelokuPainterShinobue, HalfClosedHoleHasItsLeftHalfFilled) {
    Doc d(1);
    MelokuScore& e = d.add(0, 0, 16, 1);
    e.shinobueList.append(MelokuShinobue{0, 0, 3111111});
    MelokuPainterShinobue p(0, &d.repo);
    p.create(kPaper, true, {0}, 0);
    // Only pixels can tell which half is filled, so the page is read as an image. The first two
    // samples lie at the height of the hole's centre, 7 px left and 8 px right of x 72.
    const QImage* page = p.getPages().image(0);
    ASSERT_TRUE(page);
    // Hole 1 of a note at x 72 (18 * 8 / 2) on the row at 140: box 57..87 x 335..365.
    const auto dark = [&](int x, int y) { return qGray(page->pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(65, 350));
    EXPECT_FALSE(dark(80, 350));
    EXPECT_TRUE(dark(72, 335));  // the outline at the top
}

TEST(MelokuPainterShinobue, ThreePartsTakeSlotsInTurn) {
    Doc d(1, 3);
    // Notes go to part 0 only, yet part 1 gets rows as well: they follow the sheet, not the part's
    // own notes. Its slots are 1 + 3 * system, 500 px each from 140, so slot 4 is at 140 + 2000 =
    // 2140.
    for (int bar = 0; bar < 40; ++bar) note(d, bar * 32, 8, {0});
    MelokuPainterShinobue p(1, &d.repo);
    p.create(kPaper, true, {0, 1, 2}, 1);
    ASSERT_GE(p.getLinePositions().size(), 4);
    // Slots 1, 4: rows at 640 and 2140 on page 0; the third system, which
    // would not fit whole below them, opens page 1, this part in its second row.
    EXPECT_EQ(p.getLinePositions().mid(0, 3), (QList<int>{640, 2140, 500}));
    EXPECT_EQ(p.getLinePages().mid(0, 3), (QList<int>{0, 0, 1}));
}

TEST(MelokuPainterShinobue, SevenRowsAPage) {
    Doc d(1);
    // Four 32-tick bars fill a 128-tick row, so 60 bars make 15 rows, set 7 + 7 + 1 over three
    // pages. Page 0 starts its rows at 140, page 1 at 0.
    for (int bar = 0; bar < 60; ++bar) note(d, bar * 32, 8, {0});
    MelokuPainterShinobue p(0, &d.repo);
    p.create(kPaper, true, {0}, 0);
    EXPECT_EQ(p.getLinePositions().mid(0, 9),
              (QList<int>{140, 640, 1140, 1640, 2140, 2640, 3140, 0, 500}));
    EXPECT_EQ(p.getLineStartTicks().mid(0, 2), (QList<qint64>{0, 128}));
    EXPECT_EQ(p.getPrintRows(), 15);
    EXPECT_EQ(p.getPageCount(), 3);
    EXPECT_EQ(p.getSongFirstLines(), (QList<int>{0, 0, 0}));
}

TEST(MelokuPainterShinobue, LongFirstBarLeavesAnEmptyRow) {
    Doc d(1);
    // A row takes at most 128 ticks, so this bar opens a new row even though the current one is
    // still empty. Rows 0 and 1 then share start tick 0, and start ticks are not unique.
    d.beats({{0, 9, 2}});  // 144 ticks
    note(d, 0, 8, {0});
    MelokuPainterShinobue p(0, &d.repo);
    p.create(kPaper, true, {0}, 0);
    EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0, 0}));
    EXPECT_EQ(p.getLinePositions(), (QList<int>{140, 640}));
}

TEST(MelokuPainterShinobue, RowCopyAndLyricBandOnAPagesLastRow) {
    Doc d(1);
    for (int bar = 0; bar < 28; ++bar) note(d, bar * 32, 8, {0});
    // A three-line lyric on the seventh row (ticks 768..895), the page's last.
    for (int line = 0; line < 3; ++line) d.lyric(line, 800, QStringLiteral("さくら"));
    MelokuPainterShinobue p(0, &d.repo);
    p.create(kPaper, true, {0}, 0);
    ASSERT_EQ(p.getLinePositions().value(6), 3140);

    // A copied row starts with the opaque white ground of the box it covers.
    const auto grounds = [](const kit::Canvas& c) {
        QList<CanvasOp> out;
        for (const CanvasOp& op : windtest::ops(c.recording(), CanvasOp::Kind::Rect))
            if (op.paint.fill && op.paint.color == QColor(Qt::white) && !op.paint.antiAlias)
                out.append(op);
        return out;
    };
    kit::Canvas mid(kit::PageSet::portrait);
    p.paintPicture(mid, 0, kPaper, 640, 640);
    const auto copy = grounds(mid);
    ASSERT_EQ(copy.size(), 1);
    // The copy lies 270 px right of and 150 px below the row's place on its own page, hence 640 +
    // 150 = 790.
    EXPECT_EQ(copy[0].rect, QRectF(270, 790, 2894, 500));

    kit::Canvas lastRow(kit::PageSet::portrait);
    p.paintPicture(lastRow, 0, kPaper, 3140, 3140);
    const auto band = grounds(lastRow);
    ASSERT_EQ(band.size(), 1);
    const auto lyrics = windtest::texts(p.getPages().picture(0), QStringLiteral("さくら"));
    ASSERT_EQ(lyrics.size(), 3);
    // The row's box on its own page lies 150 px above the copy.
    for (const CanvasOp& l : lyrics) {
        EXPECT_GE(l.rect.top(), band[0].rect.top() - 150);
        EXPECT_LE(l.rect.bottom(), band[0].rect.bottom() - 150);
    }
    EXPECT_LE(band[0].rect.bottom(), 4093);
}

TEST(MelokuPainterShinobue, SongSpaceBelowTheLastRow) {
    Doc d(1);
    note(d, 0, 8, {0});
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("line");
    d.data().song = lines.join('\n');
    MelokuPainterShinobue p(0, &d.repo);
    p.create(kPaper, true, {0}, 0);
    EXPECT_EQ(p.getSongStartPage(), 0);
    EXPECT_EQ(p.getSongStartOffset(), 500 + 140 + 210);
    // Line 44 would end below 3893: (3 + 44) x 70 + 640 = 3930.
    EXPECT_EQ(p.getSongFirstLines(), (QList<int>{0, 44}));
    EXPECT_EQ(p.getPageCount(), 2);
    d.data().setting.printSong = false;
    // The same painter is laid out again and has to follow the changed setting: without the song
    // the second page goes away.
    p.create(kPaper, true, {0}, 0);
    EXPECT_EQ(p.getSongFirstLines(), (QList<int>{0}));
}

TEST(MelokuPainterShinobue, EmptyChannelsSignatureAfterTheEndAndPagesPastTheEnd) {
    Doc d(1);
    d.beats({{0, 4, 4}, {10, 3, 4}});  // a change long after the last note
    d.data().setting.printBeat = true;
    note(d, 0, 8, {0});
    MelokuPainterShinobue p(0, &d.repo);
    // An empty channel list still lays out the painter's own part. Painting page 5, which does not
    // exist, must leave the canvas untouched.
    p.create(kPaper, true, {}, 0);
    EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0}));
    EXPECT_EQ(p.getPageCount(), 1);
    EXPECT_TRUE(windtest::texts(p.getPages().picture(0), QStringLiteral("3／4")).isEmpty());
    kit::Canvas c(kit::PageSet::portrait);
    p.paintPicture(c, 5, kPaper, 140, 140);
    EXPECT_TRUE(c.recording().isEmpty());
}

TEST(MelokuPainterFamily, FreshPainterAndStripPaint) {
    Doc d(1);
    note(d, 0, 8, {0});
    MelokuPainterShinobue s(0, &d.repo);
    MelokuPainterTaiko t(0, &d.repo);
    MelokuPainterShou h(0, &d.repo);
    const struct {
        MelokuPainterBase* p;
        int extent;
    } cases[] = {{&s, 500}, {&t, 500}, {&h, 650}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.p->getPageCount(), 0);
        EXPECT_EQ(c.p->getPrintRows(), 0);
        EXPECT_EQ(c.p->getScoreHeightPaper(), c.extent);
        // The shou sets columns 650 px wide where the other two set rows, so it needs a page size
        // of its own.
        c.p->create(c.extent == 650 ? QSize(650, 4093) : kPaper, true, {0}, 0);
        EXPECT_EQ(c.p->getPageCount(), 1);
        kit::Canvas canvas(kStrip);
        // paint() takes the painter from print to strip mode and drops the printed pages, so the
        // page count returns to 0 although the canvas has been drawn on.
        c.p->paint(canvas, kStrip);
        EXPECT_FALSE(c.p->isPrintMode());
        EXPECT_EQ(c.p->getPageCount(), 0);
        EXPECT_FALSE(canvas.recording().isEmpty());
    }
}

TEST(MelokuPainterShinobue, AnEditShowsAtTheNextPaint) {
    Doc d(1);
    note(d, 0, 8, {0});
    MelokuPainterShinobue p(0, &d.repo);
    kit::Canvas first(kStrip);
    p.paint(first, kStrip);
    // No create() follows this edit, so paint() itself has to pick it up. The first canvas keeps
    // its own recording, where the 2 must still be missing.
    note(d, 32, 8, {2});
    kit::Canvas second(kStrip);
    p.paint(second, kStrip);
    EXPECT_TRUE(windtest::texts(first.recording(), "2").isEmpty());
    EXPECT_EQ(windtest::texts(second.recording(), "2").size(), 1);
}
