// The page layout step: text metrics from the font, the shape index, the
// placement of texts among shapes and the checker over them.

#include <gtest/gtest.h>

#include <QImage>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/text.h"

using namespace kit::layout;

namespace {

// The box of the non-white pixels of a recording drawn on white.
QRect inkOf(const kit::Recording& r, QSize size) {
    const QImage image = r.rasterize(size).convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
    return box;
}

TextRequest downText(const QString& text, QPointF at, int px = 40) {
    TextRequest r;
    r.kind = Kind::Comment;
    r.text = text;
    r.px = px;
    r.candidates = {at};
    return r;
}

}  // namespace

// The metrics the layout reads are where the text routines put the ink:
// within a couple of px of it on every side, down a column and along a row,
// a turned mark among the characters.
TEST(KitPageLayout, TextInkIsWhereTheRoutinesDraw) {
    const QSize size(600, 900);
    for (const QString& text : {QStringLiteral("一越"), QStringLiteral("ヒャ（ラ）ー"),
                                QStringLiteral("♩＝116"), QStringLiteral("Ab3")}) {
        for (const bool down : {true, false}) {
            kit::Canvas c(size);
            if (down)
                kit::textDrawVerticalPage(text, c, QPointF(100, 50), 52);
            else
                kit::plainText(c, text, 100, 50, 52);
            const QRect drawn = inkOf(c.take(), size);
            const QRectF ink = textInk(text, 52, down).translated(100, 50);
            ASSERT_FALSE(drawn.isEmpty());
            const QRectF grown = ink.adjusted(-2, -2, 2, 2);
            EXPECT_TRUE(grown.contains(QRectF(drawn)))
                << text.toStdString() << (down ? " down" : " along") << ": ink " << drawn.x() << ","
                << drawn.y() << " " << drawn.width() << "x" << drawn.height() << ", metrics "
                << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
            // And not much larger: a loose box would leave no room on a crowded line.
            EXPECT_LT(ink.width(), drawn.width() + 6) << text.toStdString();
            EXPECT_LT(ink.height(), drawn.height() + 6) << text.toStdString();
        }
    }
}

TEST(KitPageLayout, IndexFindsWhatMeetsAnAreaOnce) {
    ShapeIndex index(100);
    index.add({Kind::Glyph, {}, {QRectF(0, 0, 350, 20)}});  // over four buckets
    index.add({Kind::Rule, {}, {QRectF(500, 0, 0, 800)}});  // a hairline
    index.add({Kind::Lyric, {}, {QRectF(40, 300, 30, 30), QRectF(40, 600, 30, 30)}});
    QList<int> seen;
    index.near(QRectF(0, 0, 400, 30), [&](int id) {
        seen.append(id);
        return true;
    });
    EXPECT_EQ(seen, QList<int>{0});
    EXPECT_FALSE(index.free({QRectF(495, 100, 10, 10)}, 0));  // on the hairline
    EXPECT_TRUE(index.free({QRectF(502, 100, 10, 10)}, 1));
    EXPECT_FALSE(index.free({QRectF(502, 100, 10, 10)}, 3));  // short of its paper
    // Between the two rectangles of one shape is free.
    EXPECT_TRUE(index.free({QRectF(40, 400, 30, 100)}, 4));
    EXPECT_FALSE(index.free({QRectF(40, 400, 30, 300)}, 4));
}

// In one way: its place where free; else smaller, down to its floor; else
// wrapped; else the nearest free place along its lane; never over a shape.
TEST(KitPageLayout, ATextTakesTheFirstFreeFormAndPlace) {
    const QString text = QStringLiteral("ここで息継ぎ");
    const QRectF full = textInk(text, 40, true);
    struct Case {
        const char* name;
        qreal room;  // free length down from the text's place
        int floor;   // 0: its own size only
        int maxLines;
        bool placed;
        bool moved;  // along its lane
        int lines;
        bool smaller;
    } cases[] = {
        {"room for it", full.bottom() + 10, 0, 1, true, false, 1, false},
        {"smaller", full.bottom() * 0.8, 20, 1, true, false, 1, true},
        {"wrapped at its size", full.bottom() * 0.55 + 8, 36, 3, true, false, 2, false},
        {"moved down its lane", 20, 0, 1, true, true, 1, false},
    };
    for (const Case& k : cases) {
        PageLayout layout;
        // Its own place ends at a glyph across its lane, a bar line in its
        // lane further down leaves the room below.
        layout.add(Kind::Glyph, {}, QRectF(0, 100 + k.room + 4, 200, 40));
        layout.add(Kind::BarLine, {}, QRectF(0, 100 + k.room + 400, 200, 2));
        TextRequest r = downText(text, QPointF(100, 100));
        r.floor = k.floor;
        r.maxLines = k.maxLines;
        r.lane = QRectF(0, 0, 200, 3000);
        const Placement p = layout.place({r}).first();
        EXPECT_EQ(p.placed, k.placed) << k.name;
        EXPECT_EQ(p.lines.size(), k.lines) << k.name;
        EXPECT_EQ(p.lines.join(QString()), text) << k.name;
        EXPECT_EQ(p.px < 40, k.smaller) << k.name;
        EXPECT_GE(p.px, k.floor) << k.name;
        EXPECT_EQ(p.starts.first().y() != 100, k.moved) << k.name;
        EXPECT_EQ(p.starts.first().x(), 100) << k.name;  // it keeps its lane
        EXPECT_TRUE(check(layout.shapes(), designedPairs()).isEmpty()) << k.name;
    }
}

TEST(KitPageLayout, NoFreePlaceLeavesTheTextUnplaced) {
    PageLayout layout;
    layout.add(Kind::Glyph, {}, QRectF(0, 0, 400, 1000));
    TextRequest r = downText(QStringLiteral("注意"), QPointF(100, 100));
    r.lane = QRectF(0, 0, 400, 1000);
    r.floor = 20;
    r.maxLines = 2;
    EXPECT_FALSE(layout.place({r}).first().placed);
    EXPECT_EQ(layout.shapes().size(), 1u);
}

// Precedence: the lyric, placed first, keeps its place; the comment asked
// for there first moves.
TEST(KitPageLayout, LyricsArePlacedBeforeComments) {
    PageLayout layout;
    TextRequest comment = downText(QStringLiteral("ゆっくり"), QPointF(100, 100));
    comment.lane = QRectF(0, 0, 400, 2000);
    TextRequest lyric = downText(QStringLiteral("はる"), QPointF(100, 100));
    lyric.kind = Kind::Lyric;
    const QList<Placement> placed = layout.place({comment, lyric});
    ASSERT_TRUE(placed[0].placed && placed[1].placed);
    EXPECT_EQ(placed[1].starts.first(), QPointF(100, 100));
    // The comment's ink moved down past the lyric's, by its paper at the
    // least (its start, the top of its first character's box, stands above
    // its ink and may be level with the lyric's last character).
    EXPECT_GT(placed[0].starts.first().y(), 100);
    EXPECT_GE(placed[0].bounds.top(), placed[1].bounds.bottom() + comment.paper - 0.01);
    EXPECT_TRUE(check(layout.shapes(), designedPairs()).isEmpty());
}

// A comment on every bar of a long line: each placed, none over another,
// and the work grows with the texts, not with their square (a thousand on
// one line take no more index visits per text than ten).
TEST(KitPageLayout, ManyTextsOnOneLineStayApart) {
    PageLayout layout;
    QList<TextRequest> requests;
    for (int k = 0; k < 1000; ++k) {
        layout.add(Kind::BarLine, {k * 32, 0}, QRectF(0, 400 * k, 300, 2));
        TextRequest r = downText(QStringLiteral("ここから少し速く"), QPointF(100, 400 * k + 20));
        r.owner = {k * 32, 0};
        r.lane = QRectF(0, 0, 300, 400000);
        r.floor = 20;
        r.maxLines = 3;
        requests.append(r);
    }
    const QList<Placement> placed = layout.place(requests);
    for (const Placement& p : placed) EXPECT_TRUE(p.placed);
    int visits = 0;
    layout.index().near(QRectF(0, 200000, 300, 400), [&](int) {
        ++visits;
        return true;
    });
    EXPECT_LT(visits, 12);
    const QList<Fault> faults = check(layout.shapes(), designedPairs());
    EXPECT_TRUE(faults.isEmpty()) << faults.value(0).message.toStdString();
}

// The checker tells each fault by its kind, and lets the designed pairs be.
TEST(KitPageLayout, CheckerTellsEachFault) {
    std::vector<Shape> shapes;
    const auto add = [&](Kind kind, QRectF r, Owner owner = {}) {
        Shape s;
        s.kind = kind;
        s.rects = {r};
        s.owner = owner;
        shapes.push_back(s);
        return &shapes.back();
    };
    add(Kind::BarLine, QRectF(0, 100, 300, 2));
    add(Kind::Rule, QRectF(150, 0, 0, 300));  // rules cross by design
    add(Kind::Bracket, QRectF(10, 10, 50, 10), {8, 0});
    add(Kind::Count, QRectF(30, 12, 10, 10), {8, 0});  // in its own bracket
    add(Kind::Lyric, QRectF(100, 90, 30, 30));         // on the bar line
    add(Kind::Comment, QRectF(200, 200, 30, 30));
    add(Kind::Tempo, QRectF(220, 220, 30, 30));  // on the comment
    Shape* small = add(Kind::Glyph, QRectF(250, 400, 20, 20));
    small->size = 20;
    small->floor = 30;
    Shape* off = add(Kind::Glyph, QRectF(10, 400, 20, 20));
    off->along = 400;
    off->tickAlong = 416;
    const QList<Fault> faults = check(shapes, designedPairs());
    QList<Fault::What> what;
    for (const Fault& f : faults) what.append(f.what);
    std::sort(what.begin(), what.end());
    EXPECT_EQ(what, (QList<Fault::What>{Fault::What::Overlap, Fault::What::TextOnRule,
                                        Fault::What::BelowFloor, Fault::What::OffTick}))
        << faults.size();
}

TEST(KitPageLayout, WrapKeepsEveryCharacterInOrder) {
    EXPECT_EQ(wrapInto(QStringLiteral("あいうえお"), 2),
              (QStringList{QStringLiteral("あいう"), QStringLiteral("えお")}));
    EXPECT_EQ(wrapInto(QStringLiteral("あ"), 3), QStringList{QStringLiteral("あ")});
    EXPECT_EQ(wrapInto(QStringLiteral("𠮷野家"), 3).size(), 3);
}
