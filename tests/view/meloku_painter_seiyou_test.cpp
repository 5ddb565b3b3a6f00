// The Western staff strip: staves, bar lines, repeats and the symbols of notes and rests.

#include "view_sheet_music/meloku_painter_seiyou.h"

#include <gtest/gtest.h>

#include "kanzora_paths.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

constexpr int kWesternStaff = 13;
const QSize kStrip(3000, 200);  // m = 100

// A document cut down to one Western staff part in 4/4, so the symbols, dots and repeat signs a
// test counts come from the notes and repeats it adds itself.
struct Doc {
    MelokuRepository repo;

    explicit Doc(bool images = true) {
        MelokuData& d = repo.getData();
        d.chList.clear();
        d.chNameList.clear();
        writable(d.scoreList).clear();
        d.repeatList.clear();
        auto part = std::make_shared<MelokuChData>();
        part->inst = kWesternStaff;
        d.chList.append(part);
        d.chNameList.append(QStringLiteral("五線"));
        d.beatList.clear();
        auto beat = std::make_shared<MelokuBeat>();
        beat->signature = {4, 4};
        d.beatList.append(beat);
        // The note and rest symbols are cut from this image. Without it the painter still draws
        // the staves but leaves the symbols out, which the last test relies on.
        if (images)
            d.imageTaikoLarge = std::make_shared<const QImage>(
                (kanzoraAssetDir() + QStringLiteral("/images/")) + kit::atlas::taiko.file);
    }
    // Appends one event. Several values split its length as a tuplet instead of forming a chord:
    // length 8 is 48 px wide, so three values stand at x 0, 16 and 32. Nothing is sorted here, so
    // the tests add their notes in order of position.
    void note(qint64 pos, qint64 len, QList<qint64> values) {
        auto e = std::make_shared<MelokuScore>();
        e->position = pos;
        e->length = len;
        e->count = values.size();
        for (const qint64 v : values) e->seiyouList.append(MelokuSeiyou{v});
        writable(repo.getData().scoreList).append(e);
    }
};

struct Symbol {
    QRectF box;
    int index;  // 0 whole .. 5 thirty-second
    bool rest;
};

QList<Symbol> symbols(const kit::Recording& rec) {
    QList<Symbol> out;
    // The symbols sit in cells 40 px wide, so a source left of 80 gives index 2, a quarter; rests
    // are the row at y 120. Every image op is taken for a symbol, so any other image drawn on the
    // strip would upset the counts.
    for (const CanvasOp& op : rec.ops())
        if (op.kind == CanvasOp::Kind::Image)
            out.append({op.deviceRect(), int(op.source.left()) / 40, op.source.top() == 120});
    return out;
}

QList<CanvasOp> opsOf(const kit::Recording& rec, CanvasOp::Kind kind) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : rec.ops())
        if (op.kind == kind) out.append(op);
    return out;
}

// Builds the screen strip, not the print, and hands back its first picture. The reference leads
// into the painter's own pages: the painter must outlive it, and it must be read before the next
// create().
const kit::Recording& strip(MelokuPainterSeiyou& p) {
    p.create(kStrip, false, {0}, 0);
    return p.getPages().picture(0);
}

}  // namespace

TEST(MelokuPainterSeiyou, StaffStepsAndSymbols) {
    // Steps count natural notes, seven to an octave of twelve values. 34 is two octaves and ten
    // semitones: 14 + 5 = 19, with a sharp. Values outside 0 to 35 fall back to step 0 without a
    // sharp.
    struct StepCase {
        qint64 value, step;
        bool sharp;
    } steps[] = {{0, 0, false},   {1, 0, true},   {4, 2, false},  {11, 6, false},
                 {12, 7, false},  {13, 7, true},  {16, 9, false}, {34, 19, true},
                 {35, 20, false}, {36, 0, false}, {-2, 0, false}, {-13, 0, false}};
    for (const StepCase& c : steps) {
        const MelokuPainterSeiyou::Step s = MelokuPainterSeiyou::stepOf(c.value);
        EXPECT_EQ(s.step, c.step) << c.value;
        EXPECT_EQ(s.sharp, c.sharp) << c.value;
    }
    // Lengths count thirty-second notes, and one between two symbols takes the longest that fits:
    // 15 is still a quarter, 16 a half. Zero and negative lengths share index 0 with the whole
    // note.
    const std::pair<qint64, int> lengths[] = {{0, 0},  {-4, 0}, {1, 5}, {2, 4},  {3, 4},
                                              {4, 3},  {7, 3},  {8, 2}, {15, 2}, {16, 1},
                                              {31, 1}, {32, 0}, {64, 0}};
    for (const auto& [b, v] : lengths) EXPECT_EQ(MelokuPainterSeiyou::symbolOf(b), v) << b;
}

TEST(MelokuPainterSeiyou, NotesRestsSharpsAndDots) {
    struct Case {
        const char* what;
        qint64 len;
        QList<qint64> values;
        // Empty where only the kinds of symbol are checked. A note's box starts 5 px higher for
        // each step above 110: value 12 is step 7, so 110 - 35 = 75.
        QList<QRectF> boxes;
        QList<int> indices;
        int sharps;
        // Left edges of the dots. The first stands 17.75 px right of its symbol's box, the second
        // 8 px further. Length 28 is 16 + 8 + 4, a half with two dots, at 12 + 17.75 = 29.75 and
        // 37.75.
        QList<qreal> dotXs;
    } cases[] = {
        {"middle C", 8, {12}, {{12, 75, 20, 30}}, {2}, 0, {}},
        {"lowest C", 8, {0}, {{12, 110, 20, 30}}, {2}, 0, {}},
        {"highest B", 8, {35}, {{12, 10, 20, 30}}, {2}, 0, {}},
        {"quarter rest", 8, {-1}, {{12, 55, 20, 30}}, {2}, 0, {}},
        {"below a rest", 8, {-3}, {{12, 110, 20, 30}}, {2}, 0, {}},
        {"dotted quarter", 12, {12}, {{12, 75, 20, 30}}, {2}, 0, {29.75}},
        {"double-dotted eighth", 7, {12}, {{0, 75, 20, 30}}, {3}, 0, {17.75, 25.75}},
        {"dotted half", 24, {12}, {{12, 75, 20, 30}}, {1}, 0, {29.75}},
        {"double-dotted half", 28, {12}, {{12, 75, 20, 30}}, {1}, 0, {29.75, 37.75}},
        {"half", 16, {12}, {{12, 75, 20, 30}}, {1}, 0, {}},
        {"triplet",
         8,
         {12, 14, 16},
         {{0, 75, 20, 30}, {16, 70, 20, 30}, {32, 65, 20, 30}},
         {3, 3, 3},
         0,
         {}},
        {"quintuplet", 8, {12, 12, 12, 12, 12}, {}, {4, 4, 4, 4, 4}, 0, {}},
        {"sextuplet", 8, {12, 12, 12, 12, 12, 12}, {}, {5, 5, 5, 5, 5, 5}, 0, {}},
    };
    for (const Case& c : cases) {
        Doc d;
        d.note(0, c.len, c.values);
        MelokuPainterSeiyou p(0, &d.repo);
        const kit::Recording& rec = strip(p);
        const QList<Symbol> s = symbols(rec);
        ASSERT_EQ(s.size(), c.indices.size()) << c.what;
        for (qsizetype k = 0; k < s.size(); ++k) {
            EXPECT_EQ(s[k].index, c.indices[k]) << c.what << " " << k;
            // Only -1 is a rest. The case with -3 expects a note symbol in the box of the lowest
            // C.
            EXPECT_EQ(s[k].rest, c.values[k] == -1) << c.what;
            if (!c.boxes.isEmpty()) {
                EXPECT_EQ(s[k].box, c.boxes[k]) << c.what << " " << k;
            }
        }
        const QList<CanvasOp> dots = opsOf(rec, CanvasOp::Kind::Oval);
        ASSERT_EQ(dots.size(), c.dotXs.size()) << c.what;
        for (qsizetype k = 0; k < dots.size(); ++k) {
            EXPECT_DOUBLE_EQ(dots[k].rect.left(), c.dotXs[k]) << c.what;
            // The first symbol is enough to measure from, because the cases with dots hold a
            // single value.
            EXPECT_DOUBLE_EQ(dots[k].rect.top(), s[0].box.top() + 25) << c.what;
            EXPECT_EQ(dots[k].rect.size(), QSizeF(3, 3));
        }
    }
}

TEST(MelokuPainterSeiyou, SharpBesideTheSymbol) {
    Doc d;
    d.note(0, 8, {13});
    MelokuPainterSeiyou p(0, &d.repo);
    const QList<CanvasOp> texts = opsOf(strip(p), CanvasOp::Kind::Text);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, QStringLiteral("#"));
    // The sign starts 3.75 px left of the symbol's box and 12.5 px below its top.
    EXPECT_EQ(texts[0].deviceRect().topLeft(), QPointF(8.25, 100 - 12.5));
    // The same box as the middle C a semitone lower: the sharp leaves its symbol where it was.
    EXPECT_EQ(symbols(p.getPages().picture(0))[0].box, QRectF(12, 75, 20, 30));
}

TEST(MelokuPainterSeiyou, TupletBracketAndCount) {
    Doc d;
    d.note(0, 8, {12, 12, 12});
    MelokuPainterSeiyou p(0, &d.repo);
    const kit::Recording& rec = strip(p);
    // c = -25 for the middle C: y1 = 57, y2 = 53.
    const QLineF expected[] = {{8, 57, 8, 53}, {40, 57, 40, 53}, {8, 53, 18, 53}, {40, 53, 30, 53}};
    // The bracket runs between the middles of the first and last 16-px pieces, x 8 and 40, and
    // stays open from 18 to 30 for the count. Line equality includes direction, so the right arm
    // has to be drawn from 40 back to 30.
    int found = 0;
    for (const CanvasOp& op : opsOf(rec, CanvasOp::Kind::Line))
        for (const QLineF& l : expected) found += op.line == l;
    EXPECT_EQ(found, 4);
    const QList<CanvasOp> texts = opsOf(rec, CanvasOp::Kind::Text);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, QStringLiteral("3"));
    EXPECT_EQ(texts[0].deviceRect().topLeft(), QPointF(21, 100 - 25 - 34));
}

TEST(MelokuPainterSeiyou, RepeatSignsOnBothStavesWithTheCount) {
    Doc d;
    auto r = std::make_shared<MelokuRepeat>();
    r->position = 32;
    r->length = 64;
    r->count = 2;
    d.repo.getData().repeatList.append(r);
    MelokuPainterSeiyou p(0, &d.repo);
    const kit::Recording& rec = strip(p);
    QList<QRectF> bars;
    for (const CanvasOp& op : opsOf(rec, CanvasOp::Kind::Rect))
        if (op.rect.height() == 40) bars.append(op.rect);
    // A tick is 6 px wide: the start is 32 x 6 = 192, and the end is 96 x 6 = 576 less the bar's
    // own 3 px. The list comparison also fixes the drawing order, lower staff first.
    const QList<QRectF> want = {QRectF(192, 110, 3, 40), QRectF(573, 110, 3, 40),
                                QRectF(192, 50, 3, 40), QRectF(573, 50, 3, 40)};
    EXPECT_EQ(bars, want);
    int dots = 0;
    for (const CanvasOp& op : opsOf(rec, CanvasOp::Kind::Rect))
        dots += op.rect.size() == QSizeF(2, 2);
    // Two dots for each of the two signs on both staves.
    EXPECT_EQ(dots, 8);
    const QList<CanvasOp> texts = opsOf(rec, CanvasOp::Kind::Text);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, QStringLiteral("2回繰り返し"));
    EXPECT_EQ(texts[0].deviceRect().topLeft(), QPointF(192, 20));
}

TEST(MelokuPainterSeiyou, StaffPixelsThroughTheComposer) {
    Doc d;
    d.note(0, 8, {12});
    d.note(8, 8, {13});
    d.note(16, 12, {4});
    d.note(28, 4, {-1});
    d.note(32, 8, {19, 21, 23});
    d.note(40, 8, {31});
    d.note(48, 32, {24});
    // Stops here if the composer has no painter for the part; it would draw nothing, and the pixel
    // checks below would fail without showing why.
    ASSERT_TRUE(MelokuPainterScore::hasPainter(kWesternStaff));
    MelokuPainterScore score(&d.repo, {0}, 0);
    kit::Canvas c(kStrip);
    // qGray ignores alpha, so a pixel left transparent black would read as ink.
    c.fillReplace(Qt::white);
    score.paint(c, kStrip);
    const QImage img = c.recording().rasterize();
    // A 1-px line on a whole y shares its ink between the rows above and below it.
    auto lineAt = [&](int x, int y) {
        // Two white rows add up to 510, and a black line shared between them takes away about 255,
        // so 400 separates line from paper.
        return qGray(img.pixel(x, y - 1)) + qGray(img.pixel(x, y)) < 2 * 200;
    };
    // The notes end at tick 80, x 480, and bar lines come every 192 px, at 1920 and 2112 here.
    // Column 2000 therefore shows the bare staves.
    for (const int y : {50, 60, 70, 80, 90, 110, 120, 130, 140, 150})
        EXPECT_TRUE(lineAt(2000, y)) << y;
    for (const int y : {45, 55, 65, 75, 85, 95, 100, 105, 115, 145, 155})
        EXPECT_GT(qGray(img.pixel(2000, y)), 200) << y;
    // The quarter of the middle C: ink inside its box where the staff leaves white.
    int inkInside = 0;
    // Rows where column 2000 is dark are skipped, so the staff lines crossing the box cannot pass
    // for the symbol.
    for (int y = 75; y < 105; ++y)
        for (int x = 12; x < 32; ++x)
            if (qGray(img.pixel(x, y)) < 128 && qGray(img.pixel(2000, y)) > 200) ++inkInside;
    EXPECT_GT(inkInside, 10);
}

TEST(MelokuPainterSeiyou, PrintBuildsNothingAndWithoutAtlasNoSymbols) {
    Doc d(false);
    d.note(0, 8, {12});
    MelokuPainterSeiyou p(0, &d.repo);
    EXPECT_TRUE(symbols(strip(p)).isEmpty());
    EXPECT_FALSE(opsOf(p.getPages().picture(0), CanvasOp::Kind::Line).isEmpty());
    // The painter already holds a strip, so this also shows that creating for print drops the
    // earlier pages.
    p.create(QSize(2894, 600), true, {0}, 0);
    EXPECT_TRUE(p.getPages().isEmpty());
    EXPECT_EQ(p.getPageCount(), 0);
    kit::Canvas c;
    // With no pages, asking for page 0 must leave the canvas untouched.
    p.paintPicture(c, 0, QSize(2894, 600), 0, 0);
    EXPECT_TRUE(c.recording().isEmpty());
}
