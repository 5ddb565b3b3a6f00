// The shakuhachi notation strip of both schools, read back from the recording canvas.

#include "view_sheet_music/meloku_painter_shakuhachi.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/def/def_labels.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "shakuhachi_fixture.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

// Checks what the shakuhachi painter draws on its strip by painting small documents onto a
// recording canvas and looking up the recorded operations by text, shape and position. A test adds
// notes to a Fixture, calls strip() and passes the result to the filters below. Expected positions
// follow from 6 px a tick: a note of 8 ticks at tick 8 covers 48 to 96 and has its middle at 72.
// School 0 is Kinko and school 1 Tozan; where their signs differ, some tests paint the same notes
// for both. The fingering table is also checked directly, without painting.
constexpr qreal kM = 100;  // middle line of a 200 px strip

using shakuhachi_test::near;
using shakuhachi_test::Rec;

// Holds one document, set up for a school by the shared helper. Notes and settings must be in
// place before strip(), since the painting reads the repository as it stands then.
struct Fixture {
    MelokuRepository repo;

    explicit Fixture(qint64 school) { shakuhachi_test::resetDocument(repo.getData(), school); }

    // Returns the stored record by reference, so a test can still damage or change it before
    // painting.
    MelokuScore& note(qint64 pos, qint64 len, const QList<Rec>& recs, qint64 ch = 0) {
        return shakuhachi_test::note(repo.getData(), pos, len, recs, ch);
    }

    // Builds a new painter and canvas on each call, so a test may change a setting and call it
    // again without operations of the earlier painting mixed in.
    QList<CanvasOp> strip(QSize size = QSize(3000, 200)) {
        MelokuPainterShakuhachi p(0, &repo);
        kit::Canvas c(size);
        p.paint(c, size);
        last = c.recording();
        return c.recording().ops();
    }
    kit::Recording last;
};

// Text boxes of a text, in device coordinates.
QList<QRectF> textsOf(const QList<CanvasOp>& ops, const QString& text) {
    QList<QRectF> out;
    // The whole text of an operation has to match, so a character inside a longer text is not
    // found. Boxes keep the drawing order, which lets tests tell notes apart by index.
    for (const CanvasOp& op : ops)
        if (op.kind == CanvasOp::Kind::Text && op.text == text) out.append(op.deviceRect());
    return out;
}

// For texts that may occur more than once: one box at the place is enough, whatever its index.
bool anyLeftAt(const QList<QRectF>& boxes, qreal left) {
    for (const QRectF& r : boxes)
        if (near(r.left(), left)) return true;
    return false;
}

// Counts the lines joining two points, drawn in either direction. Tests expect exactly 1, so a
// line drawn twice fails as well as a missing one.
int linesBetween(const QList<CanvasOp>& ops, QPointF a, QPointF b) {
    int n = 0;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Line) continue;
        // The recorded line is in the coordinates in force when it was drawn; the transform brings
        // it to the canvas, where the expected points are given.
        const QLineF l = op.transform.map(op.line);
        if ((near(l.x1(), a.x()) && near(l.y1(), a.y()) && near(l.x2(), b.x()) &&
             near(l.y2(), b.y())) ||
            (near(l.x1(), b.x()) && near(l.y1(), b.y()) && near(l.x2(), a.x()) &&
             near(l.y2(), a.y())))
            ++n;
    }
    return n;
}

// Ovals whose box lies within the time range [x0, x1].
QList<CanvasOp> ovalsIn(const QList<CanvasOp>& ops, qreal x0, qreal x1) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Oval) continue;
        const QRectF r = op.deviceRect();
        // The whole box has to fit, which separates close neighbours: a circle 15 px wide around
        // 24 spans 16.5 to 31.5, so it is found in 16 to 32 but not in 19 to 29, where only the
        // narrower holes fit.
        if (r.left() >= x0 && r.right() <= x1) out.append(op);
    }
    return out;
}

QList<CanvasOp> linesIn(const QList<CanvasOp>& ops, qreal x0, qreal x1) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Line) continue;
        const QRectF r = op.deviceRect();
        if (r.width() == 0) continue;  // bar and beat lines
        // Lines reaching past either end of the range are left out, and so are those whose top is
        // at 70 or above on the strip.
        if (r.left() >= x0 && r.right() <= x1 && r.top() > kM - 30) out.append(op);
    }
    return out;
}

// Looks at the kind alone, so a result of 0 shows that nothing of that kind, whatever its text or
// colour, lies wholly in the range.
int count(const QList<CanvasOp>& ops, CanvasOp::Kind kind, qreal x0, qreal x1) {
    int n = 0;
    for (const CanvasOp& op : ops) {
        if (op.kind != kind) continue;
        const QRectF r = op.kind == CanvasOp::Kind::Path ? op.bounds : op.deviceRect();
        if (r.left() >= x0 && r.right() <= x1) ++n;
    }
    return n;
}

// A fingering chart row: hole states from the back hole down the front (C
// closed, O open, H half, S shaded), as a player reads a chart.
int chartCode(const char* holes) {
    // Each letter appends one decimal digit, so the first hole ends up leftmost: "CCCCH" grows 2,
    // 22, 222, 2222, 22223. A letter other than O, C or H counts as shaded.
    int code = 0;
    for (const char* h = holes; *h; ++h)
        code = code * 10 + (*h == 'O' ? 1 : *h == 'C' ? 2 : *h == 'H' ? 3 : 4);
    return code;
}

}  // namespace

TEST(MelokuPainterShakuhachi, RegisteredForShakuhachiParts) {
    // Run by itself, this test builds no painter, so the registration cannot depend on one having
    // been built.
    EXPECT_TRUE(MelokuPainterScore::hasPainter(0));
}

TEST(MelokuPainterShakuhachi, FingeringAgreesWithTheChart) {
    struct Case {
        qint64 value;
        int school;  // -1 both
        int alt;     // -1 every alternative
        const char* chart;
    } cases[] = {
        {0, -1, -1, "CCCCC"},  {1, -1, -1, "CCCCC"},  {2, -1, -1, "CCCCC"},  {3, -1, -1, "CCCCH"},
        {4, -1, -1, "CCCCH"},  {5, -1, -1, "CCCCO"},  {6, -1, -1, "CCCHO"},  {7, -1, -1, "CCCOO"},
        {8, 0, -1, "CCSCS"},   {8, 1, -1, "CCHOO"},   {9, -1, -1, "CCOOO"},  {10, -1, 0, "CHOCC"},
        {10, -1, 1, "CCOOO"},  {10, -1, 2, "CCCCC"},  {11, -1, -1, "CHOOO"}, {12, -1, -1, "COOCC"},
        {13, -1, 0, "HOOCC"},  {13, 0, 1, "HSCOC"},   {13, 1, 1, "HSCCO"},   {13, -1, 2, "CCCCC"},
        {14, -1, 0, "OOOCC"},  {14, -1, 1, "CCCCC"},  {14, -1, 2, "CCCCC"},  {15, -1, 0, "CCCCH"},
        {15, -1, 1, "OOCCC"},  {15, -1, 2, "CCCCC"},  {16, -1, -1, "CCCCH"}, {17, -1, -1, "CCCCO"},
        {18, -1, 0, "CCCHO"},  {18, -1, 1, "CCCOC"},  {18, -1, 2, "CCCCC"},  {19, -1, -1, "CCCOO"},
        {20, -1, 0, "CCHOO"},  {20, -1, 1, "CCOCO"},  {20, -1, 2, "CCCCC"},  {21, -1, -1, "CCOOO"},
        {22, -1, 0, "CHOCC"},  {22, -1, 1, "CCOCC"},  {22, -1, 2, "CCCCC"},  {23, -1, -1, "CHOCC"},
        {24, -1, -1, "COOCC"}, {25, -1, 0, "HOOCC"},  {25, -1, 1, "HSCCO"},  {25, -1, 2, "CCCCC"},
        {26, -1, 0, "OOOCC"},  {26, -1, 1, "HCCCC"},  {26, -1, 2, "HSCCC"},  {27, 1, -1, "OCCOC"},
        {27, 0, 0, "HCSCC"},   {27, 0, 1, "OOCOC"},   {27, 0, 2, "CCCCC"},   {28, -1, -1, "OCOOC"},
        {29, -1, -1, "OHOOC"}, {30, -1, -1, "CCCCO"}, {31, -1, -1, "CCCOO"},
    };
    // Each row is tried against both schools and three alternatives, and -1 lets it match all of
    // them. Together the rows cover the 32 values times 6 combinations, 192 checks, once each. A
    // combination without a row would be skipped silently, so a new value needs rows for all six.
    for (const Case& k : cases)
        for (int school = 0; school <= 1; ++school)
            for (int alt = 0; alt <= 2; ++alt) {
                if ((k.school >= 0 && k.school != school) || (k.alt >= 0 && k.alt != alt)) continue;
                // The call takes the alternative before the school, the reverse of the order in a
                // row. Both are ints, so swapping them would still compile.
                EXPECT_EQ(MelokuPainterShakuhachi::shakuhachiFingering(k.value, alt, school),
                          chartCode(k.chart))
                    << k.value << " alt " << alt << " school " << school;
            }
    // The values just outside 0 to 31, and one far outside, give the code with all holes closed,
    // the same as "CCCCC".
    for (const qint64 v : {-1, 32, 99})
        EXPECT_EQ(MelokuPainterShakuhachi::shakuhachiFingering(v, 0, 1), 22222) << v;
}

TEST(MelokuPainterShakuhachi, KinkoNamesAnAlternativeAsItsPlainForm) {
    Fixture f(0);
    f.note(0, 8, {{15, 1}});
    auto ops = f.strip();
    // Alternative 0 is looked up although the note carries alternative 1: the strip has to show
    // the plain name.
    const auto plain = Def::scaleNameShakuhachi(15, 0, 0);
    const qreal x = 24;
    ASSERT_EQ(textsOf(ops, plain.kana).size(), 1);
    EXPECT_TRUE(near(textsOf(ops, plain.kana)[0].left(), x - 15));
    ASSERT_EQ(textsOf(ops, QStringLiteral("甲")).size(), 1);  // register 1, not "呂"
    EXPECT_TRUE(near(textsOf(ops, QStringLiteral("甲"))[0].left(), x + 8));
    EXPECT_TRUE(textsOf(ops, QStringLiteral("呂")).isEmpty());

    // Its diagram still shows the alternative fingering: 11222.
    f.repo.getData().setting.printShakuhachiFingering = true;
    // Painted again because the setting changed after the first strip; the old operations still
    // show the name.
    ops = f.strip();
    const auto holes = ovalsIn(ops, x - 5, x + 5);
    ASSERT_EQ(holes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(near(holes[i].deviceRect().top(), kM - 25 + 10 * i)) << i;
        // The code 11222 has its two open holes first, drawn as outlines, and then three filled
        // ones, with tops from 75 to 115 in steps of 10.
        EXPECT_EQ(holes[i].paint.fill, i >= 2) << i;
    }
    EXPECT_TRUE(textsOf(ops, plain.kana).isEmpty());
}

TEST(MelokuPainterShakuhachi, TozanQuarterInTheSameRegister) {
    Fixture f(1);
    f.note(0, 8, {{9}});
    f.note(8, 8, {{9}});
    const auto ops = f.strip();
    const auto name = Def::scaleNameShakuhachi(9, 0, 1);
    // The second note starts at 48 px and its middle is 24 px further on, at 72.
    const qreal x = 6 * 8 + 24;
    const auto kana = textsOf(ops, name.kana);
    ASSERT_EQ(kana.size(), 2);
    EXPECT_TRUE(near(kana[1].left(), x - 15 * name.size));
    EXPECT_EQ(textsOf(ops, QStringLiteral("乙")).size(), 1);  // only the first note's
    // The underline runs from 49 to 95, one pixel short of the note's 48 px at each end.
    EXPECT_EQ(linesBetween(ops, {x - 23, kM + 12}, {x + 23, kM + 12}), 1);
}

TEST(MelokuPainterShakuhachi, LongNotes) {
    for (const int school : {1, 0}) {
        Fixture f(school);
        f.note(0, 16, {{9}});
        const auto ops = f.strip();
        const qreal x = 24;
        // School 1 lengthens the note with a dash around 72, the middle of its second beat; school
        // 0 writes beat marks instead. Each school is also checked for the absence of the other's
        // sign.
        EXPECT_EQ(linesBetween(ops, {x + 48 - 13, kM}, {x + 48 + 13, kM}), school == 1 ? 1 : 0);
        EXPECT_EQ(textsOf(ops, QStringLiteral("、")).size(), school == 1 ? 0 : 2);
    }
}

TEST(MelokuPainterShakuhachi, Rests) {
    {
        Fixture f(1);
        // Half a beat of rest gets a sign of its own and no circle.
        f.note(0, 4, {{-1}});
        const auto ops = f.strip();
        EXPECT_EQ(textsOf(ops, QStringLiteral("ゝ")).size(), 1);
        EXPECT_TRUE(ovalsIn(ops, 0, 200).isEmpty());
    }
    for (const int school : {1, 0}) {
        Fixture f(school);
        f.note(0, 24, {{-1}});
        const auto ops = f.strip();
        const auto circles = ovalsIn(ops, 0, 400);
        // For 24 ticks, school 1 repeats the circle on each beat, at 24, 72 and 120. School 0
        // draws one circle and marks the remaining two beats.
        ASSERT_EQ(circles.size(), school == 1 ? 3 : 1);
        for (int i = 0; i < circles.size(); ++i) {
            EXPECT_TRUE(near(circles[i].deviceRect().center().x(), 24 + 48 * i)) << i;
            EXPECT_TRUE(near(circles[i].deviceRect().width(), 15));
        }
        // Binding for school 1 only; the line of a school 0 rest is checked in the fingering
        // setting test below.
        EXPECT_TRUE(linesIn(ops, 1, 400).isEmpty() || school == 0);
        EXPECT_EQ(textsOf(ops, QStringLiteral("、")).size(), school == 1 ? 0 : 2);
    }
}

TEST(MelokuPainterShakuhachi, ChordStacksHigher) {
    Fixture f(1);
    f.note(0, 8, {{9}});
    // Same tick as the note before, so the two form a chord: the second stands 15 px higher, and
    // its underline moves up with it from 112 to 97.
    f.note(0, 8, {{9}});
    const auto ops = f.strip();
    const auto a = textsOf(ops, Def::scaleNameShakuhachi(9, 0, 1).kana);
    ASSERT_EQ(a.size(), 2);
    EXPECT_TRUE(near(a[1].top(), a[0].top() - 15));
    EXPECT_EQ(linesBetween(ops, {1, kM - 15 + 12}, {47, kM - 15 + 12}), 1);
}

TEST(MelokuPainterShakuhachi, EighthPairs) {
    {  // The second eighth starts a bar: two single eighths.
        Fixture f(1);
        f.note(28, 4, {{9}});
        f.note(32, 4, {{9}});
        const auto ops = f.strip();
        // The middles are 180 and 204. Each eighth has its own 22 px underline and a slanted tail,
        // the form of an eighth without a partner.
        for (const qreal x : {6.0 * 28 + 12, 6.0 * 32 + 12}) {
            EXPECT_EQ(linesBetween(ops, {x - 11, kM + 12}, {x + 11, kM + 12}), 1) << x;
            EXPECT_EQ(linesBetween(ops, {x - 3, kM + 12}, {x + 3, kM + 18}), 1) << x;
        }
    }
    {  // An eighth rest between: the rest keeps its mark and the third closes the pair.
        Fixture f(1);
        f.note(0, 4, {{9}});
        f.note(4, 4, {{-1}});
        f.note(8, 4, {{9}});
        const auto ops = f.strip();
        EXPECT_EQ(linesBetween(ops, {2, kM + 12}, {24, kM + 12}), 1);
        EXPECT_EQ(textsOf(ops, QStringLiteral("ゝ")).size(), 1);
        // The range 30 to 54 surrounds the rest's middle at 36: the underline must break there
        // instead of running through from the first note to the third.
        EXPECT_TRUE(linesIn(ops, 24 + 6, 48 + 6).isEmpty());
        EXPECT_EQ(linesBetween(ops, {60 - 13, kM + 12}, {60 + 10, kM + 12}), 1);
    }
    {  // A lyric at the eighth's end is no partner, even when it lies on line 0.
        Fixture f(1);
        f.note(0, 4, {{9}});
        auto lyric = std::make_shared<MelokuScore>();
        lyric->ch = 0;
        lyric->position = 4;
        lyric->length = 4;
        lyric->kind = MelokuScore::kindLyric;
        lyric->kashiList.append({QStringLiteral("は")});
        // Put into the list directly, since the fixture's helper writes notes only. It shares tick
        // 4 with the note added next.
        writable(f.repo.getData().scoreList).append(lyric);
        // Eight ticks long, so this note is no eighth and cannot be the partner either. The first
        // eighth must therefore keep its single form with the tail.
        f.note(4, 8, {{9}});
        const auto ops = f.strip();
        EXPECT_EQ(linesBetween(ops, {1, kM + 12}, {23, kM + 12}), 1);
        EXPECT_EQ(linesBetween(ops, {9, kM + 12}, {15, kM + 18}), 1);
        EXPECT_EQ(textsOf(ops, QStringLiteral("は")).size(), 1);
    }
}

TEST(MelokuPainterShakuhachi, Triplet) {
    for (const int school : {1, 0}) {
        Fixture f(school);
        f.note(0, 8, {{9}, {10}, {11}});
        const auto ops = f.strip();
        // The pieces stand at a quarter, a half and three quarters of the note's 48 px, not in the
        // middles of its thirds.
        const qreal xs[] = {12, 24, 36};
        for (int k = 0; k < 3; ++k) {
            const auto name = Def::scaleNameShakuhachi(9 + k, 0, school);
            const auto t = textsOf(ops, name.kana);
            EXPECT_TRUE(anyLeftAt(t, xs[k] - 15 * name.size * 0.5)) << k;
            if (school == 1) {
                // The pieces' underlines overlap, 2 to 24, 14 to 36 and 26 to 48, and so read as
                // one unbroken line under the triplet.
                EXPECT_EQ(linesBetween(ops, {xs[k] - 10, kM + 12}, {xs[k] + 12, kM + 12}), 1) << k;
            }
        }
        const auto three = textsOf(ops, QStringLiteral("3"));
        ASSERT_EQ(three.size(), 1);
        // The bracket's arms stand at 8 and 40; the count starts 3 px left of their middle, at 21.
        EXPECT_TRUE(near(three[0].left(), (8 + 40) / 2.0 - 3));
        EXPECT_EQ(linesBetween(ops, {8, kM - 20}, {8, kM - 24}), 1);
        EXPECT_EQ(linesBetween(ops, {40, kM - 20}, {40, kM - 24}), 1);
        const auto beats = textsOf(ops, QStringLiteral("、"));
        if (school == 0) {
            ASSERT_EQ(beats.size(), 1);
            EXPECT_TRUE(near(beats[0].left(), 36 + 5));
        }
    }
}

TEST(MelokuPainterShakuhachi, CustomFingering) {
    Fixture f(1);
    // The third number of the record is a fingering written out digit by digit. It replaces the
    // name by a diagram even though the fingering setting is not switched on here.
    f.note(0, 8, {{9, 0, 12345}});
    const auto ops = f.strip();
    const auto holes = ovalsIn(ops, 19, 29);
    // Open, closed, half (an outline and its half), shaded; the fifth digit draws nothing.
    ASSERT_EQ(holes.size(), 4);
    EXPECT_FALSE(holes[0].paint.fill);
    EXPECT_TRUE(holes[1].paint.fill);
    EXPECT_EQ(holes[1].paint.color, QColor(Qt::black));
    EXPECT_FALSE(holes[2].paint.fill);
    EXPECT_TRUE(holes[3].paint.fill);
    EXPECT_EQ(holes[3].paint.color, QColor(0xFFF5F5F5u));
    EXPECT_TRUE(near(holes[3].deviceRect().top(), kM - 25 + 30));
    // The range is 2 px wider on each side than the one for the holes.
    EXPECT_EQ(count(ops, CanvasOp::Kind::Path, 17, 31), 1);  // the half hole's black half
    EXPECT_TRUE(textsOf(ops, Def::scaleNameShakuhachi(9, 0, 1).kana).isEmpty());
    // A note drawn as a diagram has no underline, unlike the named quarter note of the same
    // school.
    EXPECT_TRUE(linesIn(ops, 0, 48).isEmpty());
}

TEST(MelokuPainterShakuhachi, FingeringSettingKeepsRestsAndBrackets) {
    Fixture f(0);
    f.repo.getData().setting.printShakuhachiFingering = true;
    f.note(0, 8, {{9}, {-1}, {11}});
    f.note(8, 24, {{-1}});
    const auto ops = f.strip();
    // Diagrams replace the first and third pieces, around 12 and 36, while the rest around 24
    // keeps its circle. The ranges overlap slightly, but no box fits into two of them.
    EXPECT_EQ(ovalsIn(ops, 7, 17).size(), 5);
    EXPECT_EQ(ovalsIn(ops, 31, 41).size(), 5);
    EXPECT_EQ(ovalsIn(ops, 16, 32).size(), 1);  // the rest
    EXPECT_EQ(textsOf(ops, QStringLiteral("3")).size(), 1);
    EXPECT_EQ(linesBetween(ops, {24 - 12, kM - 1}, {24 + 12, kM - 1}), 1);  // the rest's line
    // The long rest's two beat marks; the triplet marks only its third piece, a diagram.
    EXPECT_EQ(textsOf(ops, QStringLiteral("、")).size(), 2);
    for (const qint64 v : {9, 11})
        EXPECT_TRUE(textsOf(ops, Def::scaleNameShakuhachi(v, 0, 0).kana).isEmpty());
}

TEST(MelokuPainterShakuhachi, OutOfRangeRecordsDrawNothing) {
    Fixture f(1);
    auto& short_ = f.note(0, 8, {{9}, {9}, {29}});
    short_.shakuhachiList.removeLast();  // three pieces, two records
    // Three notes, each wrong in one way: a value above 31, an alternative above 2, and a negative
    // value other than the -1 of a rest.
    f.note(16, 8, {{40}});
    f.note(32, 8, {{9, 5}});
    f.note(48, 8, {{-2}});
    auto ops = f.strip();
    EXPECT_EQ(textsOf(ops, Def::scaleNameShakuhachi(9, 0, 1).kana).size(), 2);
    EXPECT_TRUE(textsOf(ops, QStringLiteral("大")).isEmpty());  // the missing third piece
    // From 66 to 384 px: behind the first note, which ends at 48, and over all three of the bad
    // ones, the last of which ends at 336.
    EXPECT_EQ(count(ops, CanvasOp::Kind::Text, 16 * 6 - 30, 64 * 6), 0);
    EXPECT_EQ(count(ops, CanvasOp::Kind::Oval, 16 * 6 - 30, 64 * 6), 0);

    // With a school other than 0 and 1, even a valid note gets no text.
    Fixture g(2);
    g.note(0, 8, {{9}});
    ops = g.strip();
    EXPECT_EQ(count(ops, CanvasOp::Kind::Text, 0, 60), 0);
}

TEST(MelokuPainterShakuhachi, FrameTuningsRepeatsAndEmptyPart) {
    Fixture f(1);
    MelokuData& d = f.repo.getData();
    for (const qint64 at : {0, 512}) {
        auto t = std::make_shared<MelokuTuning>();
        t->position = at;
        t->tuning = 7;
        d.tuningList.append(t);
    }
    auto rp = std::make_shared<MelokuRepeat>();
    rp->position = 32;
    rp->length = 64;
    rp->count = 2;
    d.repeatList.append(rp);
    // Wider than the default strip, because the second tuning at tick 512 stands at 3072 px,
    // beyond 3000.
    const auto ops = f.strip(QSize(6000, 200));
    const auto names = textsOf(ops, Def::tuningNameShakuhachi(7));
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(near(names[1].left(), 6 * 512));
    EXPECT_TRUE(near(names[1].top(), kM - 80));
    EXPECT_EQ(textsOf(ops, QStringLiteral("2回繰り返し")).size(), 1);
    EXPECT_EQ(linesBetween(ops, {6 * 32, kM - 20}, {6 * 32, kM + 20}), 1);
    // The repeat opens with a double line, 6 px apart and 40 px tall, unlike the beat line below,
    // which crosses the full height.
    EXPECT_EQ(linesBetween(ops, {6 * 32 + 6, kM - 20}, {6 * 32 + 6, kM + 20}), 1);
    EXPECT_EQ(linesBetween(ops, {6 * 8, 0}, {6 * 8, 200}), 1);  // a grey beat line
}

TEST(MelokuPainterShakuhachi, TheComposerDrawsAShakuhachiStrip) {
    Fixture f(1);
    f.note(0, 8, {{9}});
    MelokuPainterScore composer(&f.repo, {0}, 0);
    kit::Canvas c(QSize(600, 200));
    composer.paint(c, QSize(600, 200));
    // Exactly one name: the composer has to hand the part to this painter, and only once.
    EXPECT_EQ(textsOf(c.recording().ops(), Def::scaleNameShakuhachi(9, 0, 1).kana).size(), 1);
}
