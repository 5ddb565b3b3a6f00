// The fingering chart: each instrument's marks land on the places of its
// tables, in the right colour and shape, and entries outside what an
// instrument draws leave the chart alone. The chart is rendered into a
// transparent 220 x 60 image and sampled at the marks' centres.

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <memory>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/doc_builders.h"
#include "view/panels/meloku_fingering_chart.h"

namespace {

// The samples are compared exactly, alpha included, so they have to lie well inside a mark or well
// clear of it; a pixel on a blended edge would match none of these values.
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kOrange = 0xFFFF9800;
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kClear = 0x00000000;

// Holds the document of one chart and no drawing. canvas() paints it anew at each call, and
// image(), texts() and ovals() go through canvas(), so a test may change repo between two calls
// and see the new state in the second.
struct Chart {
    MelokuRepository repo;

    // kind and style go to the builder of the part. ch then points at part 0, and the entries
    // replace whatever list the data held.
    Chart(qint64 kind, qint64 style, const QList<NoteSet>& entries) {
        MelokuData& d = repo.getData();
        docbuild::onePart(d, kind, style);
        d.ch = 0;
        d.fingerNoteList = entries;
    }
    kit::Canvas canvas() {
        // The canvas and the size given to paint() agree, so the expected coordinates in the tests
        // can be read as pixels of the image.
        kit::Canvas c(QSize(220, 60));
        MelokuPainterFingering(repo).paint(c, QSize(220, 60));
        return c;
    }
    // The background must be transparent: inkOnlyIn() takes any alpha above 0 as ink, and kClear
    // matches a pixel on which nothing was painted.
    QImage image() { return canvas().recording().rasterize(QSize(220, 60), Qt::transparent); }
    QStringList texts() {
        QStringList out;
        // The canvas gets a name because a temporary in the loop's header would, before C++23, be
        // destroyed before the first pass, along with the recording it holds.
        const kit::Canvas c = canvas();
        for (const kit::CanvasOp& op : c.recording().ops())
            if (op.kind == kit::CanvasOp::Kind::Text) out << op.text;
        return out;
    }
    // The boxes of the dots drawn, in drawing order.
    QList<QRectF> ovals() {
        QList<QRectF> out;
        const kit::Canvas c = canvas();
        for (const kit::CanvasOp& op : c.recording().ops())
            if (op.kind == kit::CanvasOp::Kind::Oval) out << op.deviceRect();
        return out;
    }
};

// int() drops the fraction, so a point picks the pixel that contains it: 82.5 reads column 82,
// whose centre is at 82.5. The point must lie inside the image, as QImage::pixel() gives no usable
// value outside it.
QRgb at(const QImage& image, qreal x, qreal y) {
    return image.pixel(int(x), int(y));
}

// Every pixel with ink lies inside `box`.
bool inkOnlyIn(const QImage& image, const QRect& box) {
    // An image without any ink passes too, so a caller has to sample the expected mark as well.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0 && !box.contains(x, y)) return false;
    return true;
}

struct Sample {
    qreal x;
    qreal y;
    QRgb colour;
};

struct Case {
    const char* name;
    qint64 kind;
    qint64 style;
    // The first two numbers of an entry change their meaning with kind: position and string for
    // the shamisen ({3, 1, 0} is position 3 on string 1), string and presses for the koto ({4, 3,
    // 0} is string 4 with three presses), value and alternative for the shakuhachi.
    QList<NoteSet> entries;
    // Samples check the points they name and nothing between them, so a mark that must be missing
    // or half filled needs a kClear point of its own.
    QList<Sample> samples;
    // The whole list in drawing order; an empty one demands that no label is drawn.
    QStringList texts;
};

// One row per table row the chart reads, sampled at mark centres (a square
// from (x, y) of size d has its centre at (x + d/2, y + d/2)).
const QList<Case>& cases() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. Half holes are sampled on both sides of their centre, as at 126 and 129 around 127.5.
    // The koto point at x 59.5 tells the dot sizes apart: a dot of 5 spans 60 to 65 and misses it,
    // one of 9 spans 58 to 67 and covers it.
    static const QList<Case> list = {
        {"shakuhachi 5: only the lowest front hole open",
         0,
         0,
         {{5, 0, 0}},
         {{82.5, 35.5, kRed},
          {105.5, 30.5, kRed},
          {127.5, 30.5, kRed},
          {149.5, 30.5, kRed},
          {170.5, 30.5, kClear}},
         {"呂音"}},
        {"shakuhachi 8, school 0: shaded holes",
         0,
         0,
         {{8, 0, 0}},
         {{82.5, 35.5, kRed},
          {105.5, 30.5, kRed},
          {127.5, 30.5, kOrange},
          {149.5, 30.5, kRed},
          {170.5, 30.5, kOrange}},
         {"呂音", "メリ"}},
        {"shakuhachi 8, school 1: a half hole, the two lowest open",
         0,
         1,
         {{8, 0, 0}},
         {{126, 30.5, kRed}, {129, 30.5, kClear}, {149.5, 30.5, kClear}, {170.5, 30.5, kClear}},
         {"呂音", "メリ"}},
        {"shakuhachi 29: the top register and kari",
         0,
         0,
         {{29, 0, 0}},
         {{82.5, 35.5, kClear}, {104, 30.5, kRed}, {107, 30.5, kClear}, {170.5, 30.5, kRed}},
         {"大甲音", "カリ"}},
        {"shakuhachi 40: beyond the table every hole closed",
         0,
         0,
         {{40, 0, 0}},
         {{82.5, 35.5, kRed}, {127.5, 30.5, kRed}, {170.5, 30.5, kRed}},
         {"大甲音"}},
        {"shinobue 18: step 6 of the second octave",
         1,
         0,
         {{18, 0, 0}},
         {{102.5, 30.5, kRed},
          {116.5, 30.5, kRed},
          {129, 30.5, kRed},
          {132, 30.5, kClear},
          {143.5, 30.5, kClear},
          {157.5, 30.5, kClear},
          {170.5, 30.5, kClear},
          {182.5, 30.5, kRed}},
         {"甲音"}},
        {"shinobue 40: no register label above the third octave",
         1,
         0,
         {{40, 0, 0}},
         {{102.5, 30.5, kRed}, {155 + 2.5, 30.5, kClear}},
         {}},
        {"shamisen string 1, position 3: blue",
         2,
         0,
         {{3, 1, 0}},
         {{183, 32, kBlue}, {47.5, 32.5, kBlue}},
         {}},
        {"sanshin string 3, position 1: red",
         6,
         0,
         {{1, 3, 0}},
         {{183, 26, kRed}, {37.5, 26.5, kRed}},
         {}},
        {"koto string 4, one press",
         3,
         0,
         {{4, 1, 0}},
         {{192.5, 22.5, kRed}, {62.5, 22.5, kRed}, {59.5, 22.5, kClear}},
         {}},
        {"koto string 4, three presses: a dot of 9",
         3,
         0,
         {{4, 3, 0}},
         {{192.5, 22.5, kRed}, {62.5, 22.5, kRed}, {59.5, 22.5, kRed}},
         {}},
        {"17-string koto string 17, two presses",
         4,
         0,
         {{17, 2, 0}},
         {{192.5, 46.5, kRed}, {32.5, 46.5, kRed}},
         {}},
        {"taishou 9: lower row", 5, 0, {{9, 0, 0}}, {{193, 25, kGreen}, {58.5, 30.5, kRed}}, {}},
        {"taishou 32: upper row", 5, 0, {{32, 0, 0}}, {{193, 25, kGreen}, {167.5, 25.5, kRed}}, {}},
        {"taishou 5: no key of its own, marked at the origin",
         5,
         0,
         {{5, 0, 0}},
         {{193, 25, kGreen}, {48.5, 25.5, kRed}},
         {}},
        {"taiko: right hand on the rim, left on the head",
         7,
         0,
         {{1, 1, 0}, {0, 0, 0}},
         {{132.5, 8.5, kRed}, {97.5, 22.5, kRed}, {92.5, 8.5, kClear}, {123.5, 22.5, kClear}},
         {}},
        {"narimono lines 1 to 4",
         8,
         0,
         {{0, 1, 0}, {3, 2, 0}, {5, 3, 0}, {7, 4, 0}},
         {{102.5, 47.5, kRed}, {55.5, 47.5, kRed}, {172.5, 22.5, kRed}, {147.5, 22.5, kRed}},
         {}},
        {"biwa string 1 on fret 2", 9, 0, {{2, 1, 0}}, {{153, 37, kRed}, {48.5, 37.5, kRed}}, {}},
        {"biwa string 4 open: the triangle only",
         9,
         0,
         {{0, 4, 0}},
         {{153, 22, kRed}, {36.5, 22.5, kClear}},
         {}},
        {"hichiriki 4: holes 5, 8 and 9 open",
         10,
         0,
         {{4, 1, 0}},
         {{78, 30, kRed},
          {90, 40, kRed},
          {123, 30, kRed},
          {138, 30, kClear},
          {148, 40, kRed},
          {172, 30, kClear},
          {185, 30, kClear}},
         {}},
        {"hichiriki 0: all holes closed",
         10,
         0,
         {{0, 1, 0}},
         {{78, 30, kRed}, {138, 30, kRed}, {185, 30, kRed}},
         {}},
        {"ryuteki 16: step 7, first hole half open",
         11,
         0,
         {{16, 1, 0}},
         {{124, 30, kRed},
          {128, 30, kClear},
          {138, 30, kRed},
          {149, 30, kClear},
          {184, 30, kClear},
          {195, 30, kRed}},
         {}},
        {"shou single 0: pipe 1",
         12,
         0,
         {{0, 1, 0}},
         {{196.5, 15.5, kRed}, {199.5, 22.5, kClear}},
         {}},
        {"shou chord 7: pipes 4, 5, 6, 9 and 15",
         12,
         0,
         {{7, 2, 0}},
         {{171.5, 5.5, kRed},
          {163.5, 9.5, kRed},
          {158.5, 14.5, kRed},
          {153.5, 37.5, kRed},
          {193.5, 46.5, kRed},
          {198.5, 38.5, kClear}},
         {}},
    };
    return list;
}

TEST(MelokuPainterFingering, MarksSitWhereTheTablesSay) {
    for (const Case& c : cases()) {
        // One EXPECT line serves the whole table, so the trace is what names the failing row.
        SCOPED_TRACE(c.name);
        Chart chart(c.kind, c.style, c.entries);
        const QImage image = chart.image();
        for (const Sample& s : c.samples)
            EXPECT_EQ(at(image, s.x, s.y), s.colour) << "at " << s.x << ", " << s.y;
        EXPECT_EQ(chart.texts(), c.texts);
    }
}

TEST(MelokuPainterFingering, LabelsSitAtTheirCorners) {
    Chart chart(0, 0, {{0, 0, 0}});
    QList<QPointF> corners;
    const kit::Canvas c = chart.canvas();
    for (const kit::CanvasOp& op : c.recording().ops())
        if (op.kind == kit::CanvasOp::Kind::Text) {
            corners << op.deviceRect().topLeft();
            EXPECT_EQ(op.font.pixelSize(), 15);
            EXPECT_EQ(op.paint.color, QColor(Qt::black));
        }
    // Comparing whole lists also fixes the number of labels and their order: a third label or a
    // swapped pair fails.
    EXPECT_EQ(corners, (QList<QPointF>{{10, 5}, {50, 5}}));
}

TEST(MelokuPainterFingering, ShakuhachiRegisterFollowsValueAndAlternative) {
    struct Row {
        qint64 v;
        qint64 a;
        const char* reg;
    };
    QList<Row> rows;
    for (qint64 v = 0; v <= 15; ++v) rows << Row{v, 0, v == 15 ? "甲音" : "呂音"};
    for (qint64 v = 16; v <= 28; ++v) rows << Row{v, 0, "甲音"};
    for (qint64 v : {29, 30, 31, 32, 50}) rows << Row{v, 0, "大甲音"};
    // Around the first change of register the alternative counts too: 13 with 2 and 14 with 1 rise
    // to 甲音, 15 with 1 falls to 呂音, while 13 with 3 and 14 with 2 stay in 呂音. Neither number
    // decides alone.
    rows << Row{13, 2, "甲音"} << Row{14, 1, "甲音"} << Row{13, 3, "呂音"} << Row{14, 2, "呂音"}
         << Row{15, 1, "呂音"};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "value " << r.v << " alternative " << r.a);
        Chart chart(0, 0, {{r.v, r.a, 0}});
        const QStringList texts = chart.texts();
        // first() must not be called on an empty list, so this check ends the test before it gets
        // there.
        ASSERT_FALSE(texts.isEmpty());
        // Just the first label is compared, because a second one such as メリ or カリ may follow it.
        EXPECT_EQ(texts.first(), QString::fromUtf8(r.reg));
    }
}

TEST(MelokuPainterFingering, ShamisenOpenStringIsATriangleOnly) {
    Chart chart(2, 0, {{0, 2, 0}});
    const QImage image = chart.image();
    EXPECT_EQ(at(image, 183, 29), kGreen);
    // A QRect made from two points includes both, so the box is 7 x 7 pixels. A position dot
    // elsewhere on the chart would fall outside it.
    EXPECT_TRUE(inkOnlyIn(image, QRect(QPoint(180, 27), QPoint(186, 33))));
}

TEST(MelokuPainterFingering, KotoPressDotsGrowAroundOneCentre) {
    struct Row {
        qint64 kind;
        qint64 presses;
        QRectF press;
    };
    // The centre stays at (62.5, 22.5) for the koto and (32.5, 22.5) for the 17-string: one more
    // press moves the corner by 1 and adds 2 to the size, as in 60 + 5/2 = 59 + 7/2 = 58 + 9/2.
    const QList<Row> rows = {
        {3, 1, QRectF(60, 20, 5, 5)}, {3, 2, QRectF(59, 19, 7, 7)}, {3, 3, QRectF(58, 18, 9, 9)},
        {4, 1, QRectF(30, 20, 5, 5)}, {4, 2, QRectF(29, 19, 7, 7)}, {4, 3, QRectF(28, 18, 9, 9)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " presses " << r.presses);
        // String 4 of the koto and string 5 of the 17-string lie on line 20.
        Chart chart(r.kind, 0, {{r.kind == 3 ? 4 : 5, r.presses, 0}});
        // The first oval marks the string and keeps its size whatever the presses; the comparison
        // leaves no room for a third oval.
        EXPECT_EQ(chart.ovals(), (QList<QRectF>{QRectF(190, 20, 5, 5), r.press}));
    }
}

TEST(MelokuPainterFingering, EveryEntryIsDrawnAndRepeatsLookTheSame) {
    // Koto strings lie 3 px apart: string 4 is centred at 22.5, so string 2 is at 16.5 and string
    // 9 at 37.5, far enough apart for their dots not to touch.
    Chart two(3, 0, {{2, 0, 0}, {9, 0, 0}});
    const QImage both = two.image();
    EXPECT_EQ(at(both, 192.5, 16.5), kRed);
    EXPECT_EQ(at(both, 192.5, 37.5), kRed);

    // A shou chord adds one entry per sounding note: the same entry three
    // times covers the same pixels with the same colours as once.
    const QImage once = Chart(12, 0, {{7, 2, 0}}).image();
    const QImage thrice = Chart(12, 0, {{7, 2, 0}, {7, 2, 0}, {7, 2, 0}}).image();
    // The comparison asks whether a pixel has ink, not how much: a partly covered edge pixel gains
    // alpha with each repeat, so exact colours could differ there.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 220; ++x)
            ASSERT_EQ(qAlpha(once.pixel(x, y)) == 0, qAlpha(thrice.pixel(x, y)) == 0)
                << x << ", " << y;
    // Mark centres are fully covered, so here the colours must agree too. The third point lies
    // outside the chord's marks and is clear in both images.
    for (const QPointF& p : {QPointF(171.5, 5.5), QPointF(153.5, 37.5), QPointF(198.5, 38.5)})
        EXPECT_EQ(at(thrice, p.x(), p.y()), at(once, p.x(), p.y())) << p.x() << ", " << p.y();

    // The later flute entry's labels lie over the earlier one's.
    EXPECT_EQ(Chart(0, 0, {{5, 0, 0}, {20, 0, 0}}).texts(), (QStringList{"呂音", "甲音", "メリ"}));
}

TEST(MelokuPainterFingering, EntriesOutsideWhatAnInstrumentDrawsDrawNothing) {
    struct Row {
        const char* name;
        qint64 kind;
        qint64 style;
        NoteSet entry;
    };
    // Where an instrument has a range, rows take the values next to its ends, such as biwa strings
    // 0 and 5 around the drawn 1 to 4. A large shakuhachi value is no such row, since cases()
    // expects 40 to be drawn with closed holes.
    const QList<Row> rows = {
        {"a rest", 0, 0, {-1, 0, 0}},
        {"a negative value", 1, 0, {-7, 0, 0}},
        {"shakuhachi 10 with a negative alternative", 0, 0, {10, -1, 0}},
        {"shakuhachi 8 of an unknown school", 0, 2, {8, 0, 0}},
        {"shamisen string 0", 2, 0, {3, 0, 0}},
        {"sanshin string 4", 6, 0, {3, 4, 0}},
        {"koto string 0", 3, 0, {0, 0, 0}},
        {"koto string 14", 3, 0, {14, 0, 0}},
        {"koto technique code", 3, 0, {52, 0, 0}},
        {"koto four presses", 3, 0, {5, 4, 0}},
        {"17-string string 18", 4, 0, {18, 1, 0}},
        {"taiko hand 2", 7, 0, {2, 0, 0}},
        {"narimono line 0", 8, 0, {1, 0, 0}},
        {"narimono line 5", 8, 0, {1, 5, 0}},
        {"biwa string 0", 9, 0, {2, 0, 0}},
        {"biwa string 5", 9, 0, {2, 5, 0}},
        {"hichiriki kana", 10, 0, {3, 2, 0}},
        {"ryuteki kana", 11, 0, {3, 2, 0}},
        {"shou single 17", 12, 0, {17, 1, 0}},
        {"shou chord 11", 12, 0, {11, 2, 0}},
        {"shou hold", 12, 0, {3, 3, 0}},
        {"Western staff", 13, 0, {5, 0, 0}},
        {"lyrics", 14, 0, {5, 0, 0}},
        {"lyrics pitch", 15, 0, {5, 0, 0}},
        {"unknown kind", 16, 0, {5, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Chart chart(r.kind, r.style, {r.entry});
        // An empty recording asks for more than a clear image: an operation that leaves no visible
        // ink would fail as well.
        EXPECT_TRUE(chart.canvas().recording().isEmpty());
    }
}

TEST(MelokuPainterFingering, NoPartOrAnEmptyListDrawsNothing) {
    Chart empty(0, 0, {});
    EXPECT_TRUE(empty.canvas().recording().isEmpty());
    Chart lost(0, 0, {{5, 0, 0}});
    // The entry stays in the list, so the missing part alone has to stop the drawing.
    lost.repo.getData().ch = 3;
    EXPECT_TRUE(lost.canvas().recording().isEmpty());
    lost.repo.getData().ch = 0;
    // ch goes back to 0 first so that this case reaches the slot itself. reset() keeps the slot in
    // chList but leaves its pointer null, so a valid index is not enough for the painter to go on.
    lost.repo.getData().chList[0].reset();
    EXPECT_TRUE(lost.canvas().recording().isEmpty());
}

}  // namespace
