// The shakuhachi painter's clean-copy pages: columns shared with the koto
// layout, the notes written down the columns, and composing with a koto part.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "model/def/def_labels.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "shakuhachi_fixture.h"
#include "support/score_list_access.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/meloku_painter_koto.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/meloku_painter_shakuhachi.h"

using kit::CanvasOp;

namespace {

constexpr QSize kLine(280, 4093);
constexpr qreal kText = 140;  // a text's left edge lies this far right of its anchor on paper

using shakuhachi_test::near;
using shakuhachi_test::Rec;

class ShakuhachiPages : public ::testing::Test {
  protected:
    void SetUp() override { shakuhachi_test::resetDocument(d(), 1); }
    MelokuData& d() { return repo.getData(); }
    void addPart(qint64 inst, qint64 style, const QString& name) {
        auto part = std::make_shared<MelokuChData>();
        part->inst = inst;
        part->style = style;
        d().chList.append(part);
        d().chNameList.append(name);
    }
    void setSchool(qint64 school) { d().chList.first()->style = school; }
    MelokuScore& note(qint64 pos, qint64 len, const QList<Rec>& recs, qint64 ch = 0) {
        return shakuhachi_test::note(d(), pos, len, recs, ch);
    }
    MelokuScore& event(qint64 kind, qint64 pos, qint64 ch, qint64 len = 0) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = pos;
        e->length = len;
        e->kind = kind;
        writable(d().scoreList).append(e);
        return *e;
    }
    void lyric(qint64 pos, qint64 line, const QString& text) {
        event(MelokuScore::kindLyric, pos, line).kashiList.append({text});
    }
    void koto(qint64 pos, qint64 len, qint64 value, qint64 ch) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = pos;
        e->length = len;
        e->kind = MelokuScore::kindNote;
        MelokuKoto k;
        k.value = value;
        e->kotoList.append(k);
        writable(d().scoreList).append(e);
    }
    void sortEvents() {
        std::stable_sort(writable(d().scoreList).begin(), writable(d().scoreList).end(),
                         [](const auto& a, const auto& b) { return a->position < b->position; });
    }
    MelokuPainterShakuhachi& print(QList<int> channels = {0}, int channel = 0) {
        painter = std::make_unique<MelokuPainterShakuhachi>(channel, &repo);
        painter->create(kLine, true, channels, channel);
        return *painter;
    }
    QList<CanvasOp> ops(int page, CanvasOp::Kind kind) const {
        QList<CanvasOp> out;
        for (const CanvasOp& op : painter->getPages().picture(page).ops())
            if (op.kind == kind) out.append(op);
        return out;
    }
    QList<QRectF> texts(int page, const QString& text) const {
        QList<QRectF> out;
        for (const CanvasOp& op : ops(page, CanvasOp::Kind::Text))
            if (op.text == text) out.append(op.deviceRect());
        return out;
    }
    // A note's straight lines: drawn as lines, or as stroked paths of one
    // straight piece (a note's line is one of its strokes).
    QList<QLineF> straightLines(int page) const {
        QList<QLineF> out;
        for (const CanvasOp& op : ops(page, CanvasOp::Kind::Line))
            out.append(op.transform.map(op.line));
        for (const CanvasOp& op : ops(page, CanvasOp::Kind::Path)) {
            const QPainterPath path = op.transform.map(op.path);
            if (!op.paint.fill && path.elementCount() == 2 && path.elementAt(1).isLineTo())
                out.append(QLineF(path.elementAt(0), path.elementAt(1)));
        }
        return out;
    }
    int linesAt(int page, QLineF want) const {
        int n = 0;
        for (const QLineF& l : straightLines(page)) {
            if ((near(l.x1(), want.x1()) && near(l.y1(), want.y1()) && near(l.x2(), want.x2()) &&
                 near(l.y2(), want.y2())) ||
                (near(l.x1(), want.x2()) && near(l.y1(), want.y2()) && near(l.x2(), want.x1()) &&
                 near(l.y2(), want.y1())))
                ++n;
        }
        return n;
    }
    // Ovals of a width, by their boxes.
    QList<QRectF> ovals(int page, qreal width) const {
        QList<QRectF> out;
        for (const CanvasOp& op : ops(page, CanvasOp::Kind::Oval))
            if (near(op.deviceRect().width(), width)) out.append(op.deviceRect());
        return out;
    }
    // The straight pieces of the stroked paths of a page (a tuplet's bracket).
    QList<QLineF> bracketLines(int page) const {
        QList<QLineF> out;
        for (const CanvasOp& op : ops(page, CanvasOp::Kind::Path)) {
            if (op.paint.fill) continue;
            const QPainterPath path = op.transform.map(op.path);
            for (int i = 1; i < path.elementCount(); ++i)
                if (path.elementAt(i).isLineTo())
                    out.append(QLineF(path.elementAt(i - 1), path.elementAt(i)));
        }
        return out;
    }
    // Ops of a kind whose device box lies within the x range.
    int countIn(int page, CanvasOp::Kind kind, qreal x0, qreal x1) const {
        int n = 0;
        for (const CanvasOp& op : ops(page, kind)) {
            const QRectF r = op.deviceRect();
            if (r.left() >= x0 && r.right() <= x1) ++n;
        }
        return n;
    }

    // The ink of the text ops of page 0 that `pick` chooses, laid alone.
    template <typename Pick>
    QImage textInk(const Pick& pick) const {
        const kit::Recording& page = painter->getPages().picture(0);
        QImage ink(page.size(), QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        QPainter laid(&ink);
        for (qsizetype i = 0; i < page.ops().size(); ++i)
            if (page.ops().at(i).kind == CanvasOp::Kind::Text && pick(page.ops().at(i)))
                page.replayOne(laid, i);
        return ink;
    }

    MelokuRepository repo;
    std::unique_ptr<MelokuPainterShakuhachi> painter;
};

constexpr qreal X0 = 1614;  // the first column's left edge, one part

TEST_F(ShakuhachiPages, ColumnsRunRightToLeftOverThePages) {
    note(2500, 8, {{9}});
    print();
    ASSERT_GE(painter->getLinePositions().size(), 15);
    EXPECT_EQ(painter->getLinePositions().mid(0, 6), (QList<int>{1614, 1334, 1054, 774, 494, 214}));
    EXPECT_EQ(painter->getLinePositions().mid(6, 9),
              (QList<int>{2454, 2174, 1894, 1614, 1334, 1054, 774, 494, 214}));
    EXPECT_EQ(painter->getLinePages().mid(5, 2), (QList<int>{0, 1}));
    EXPECT_EQ(painter->getLineStartTicks().mid(0, 3), (QList<qint64>{0, 128, 256}));
    EXPECT_EQ(painter->getPageCount(), 3);
    EXPECT_EQ(painter->getScoreHeightPaper(), 280);
    // Bars only: no beat lines inside a column.
    EXPECT_EQ(countIn(0, CanvasOp::Kind::Line, X0 + 1, X0 + 279), 0);
}

TEST_F(ShakuhachiPages, AFirstBarLongerThanAColumnLeavesTheFirstColumnEmpty) {
    d().beatList.first()->signature = {9, 2};
    note(0, 8, {{9}});
    note(300, 8, {{9}});
    print();
    EXPECT_EQ(painter->getLineStartTicks().mid(0, 3), (QList<qint64>{0, 0, 144}));
    // The note at tick 0 is written in the second column, which holds the bar.
    const auto kana = texts(0, Def::scaleNameShakuhachi(9, 0, 1).kana);
    ASSERT_FALSE(kana.isEmpty());
    EXPECT_TRUE(near(kana.first().left(), 1334 - 100 + kText));
}

TEST_F(ShakuhachiPages, TuningAndTimeSignatureOnThePageOfTheirColumn) {
    d().setting.printBeat = true;
    for (const qint64 at : {0, 1000}) {
        auto t = std::make_shared<MelokuTuning>();
        t->position = at;
        t->tuning = 7;
        d().tuningList.append(t);
    }
    auto three = std::make_shared<MelokuBeat>();
    three->bar = 30;  // tick 960: the second page's first column starts at 768
    three->signature = {3, 4};
    d().beatList.append(three);
    note(1400, 8, {{9}});
    print();
    const QString name = Def::tuningNameShakuhachi(7);
    ASSERT_EQ(name, QStringLiteral("一尺八寸（D）"));
    // Written downwards one character at a time: on the second page, in the
    // column holding tick 1000 (ticks 896 to 1008, x 2174), none for tick 0.
    // Eight ticks before the column's end it cannot start at its tick: it
    // moves up to end with the column, whole.
    int page = -1;
    for (int p = 0; p < painter->getPages().count(); ++p)
        if (!texts(p, name.left(1)).isEmpty()) page = p;
    ASSERT_EQ(page, 1);
    const auto first = texts(1, name.left(1));
    ASSERT_EQ(first.size(), 1);
    EXPECT_GE(first[0].left(), 2174 + 80 + kText);
    EXPECT_LT(first[0].top(), 28 * (1000 - 896));
    const auto last = texts(1, name.right(1));
    ASSERT_EQ(last.size(), 1);
    EXPECT_LE(last[0].bottom(), 28 * (1008 - 896) + 0.5);
    EXPECT_GT(last[0].bottom(), 28 * (1008 - 896) - 40);
    for (int p = 2; p < painter->getPages().count(); ++p)
        EXPECT_TRUE(texts(p, name.right(1)).isEmpty());
    // The time signature beside tick 960 on the second page, not the first.
    EXPECT_TRUE(texts(0, QStringLiteral("3")).isEmpty());
    const auto label = texts(1, QStringLiteral("3"));
    ASSERT_EQ(label.size(), 1);
    EXPECT_TRUE(near(label[0].top(), 28 * (960 - 896)));
}

TEST_F(ShakuhachiPages, NoteGlyphsDownTheColumn) {
    note(0, 8, {{9}});
    note(8, 8, {{9}});
    print();
    const auto name = Def::scaleNameShakuhachi(9, 0, 1);
    const auto kana = texts(0, name.kana);
    ASSERT_EQ(kana.size(), 2);
    const qreal w = 28 * 4;  // the middle of a quarter
    EXPECT_TRUE(near(kana[0].left(), X0 - 100 + kText));
    EXPECT_TRUE(near(kana[0].top(), w - 100));
    EXPECT_EQ(texts(0, QStringLiteral("乙")).size(), 1);  // only the first of the register
    EXPECT_EQ(linesAt(0, {X0 + 188, w - 92, X0 + 188, w + 92}), 1);
    EXPECT_EQ(linesAt(0, {X0 + 188, w + 224 - 92, X0 + 188, w + 224 + 92}), 1);
    for (const CanvasOp& op : ops(0, CanvasOp::Kind::Line)) EXPECT_EQ(op.paint.strokeWidth, 2);
}

TEST_F(ShakuhachiPages, RestsChordsAndDiagrams) {
    note(0, 24, {{-1}});
    note(32, 8, {{9}});
    note(32, 8, {{12}});
    print();
    // A long Tozan rest: three 70 px circles 224 px apart, the first on its first 8 ticks.
    auto circles = ovals(0, 70);
    ASSERT_EQ(circles.size(), 3);
    // (The first one is drawn with the rest's glyph group, the others at their own ticks.)
    std::sort(circles.begin(), circles.end(),
              [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(circles[i].center().x(), X0 + 100)) << i;
        EXPECT_TRUE(near(circles[i].center().y(), 112 + 224 * i)) << i;
    }
    // The second note at a tick is written 70 px further left, its marks with it.
    const auto second = texts(0, Def::scaleNameShakuhachi(12, 0, 1).kana);
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(near(second[0].left(), X0 - 70 - 100 + kText));
    const qreal w = 28 * 36;
    EXPECT_EQ(linesAt(0, {X0 - 70 + 188, w - 92, X0 - 70 + 188, w + 92}), 1);

    d().setting.printShakuhachiFingering = true;
    print();
    const auto holes = ovals(0, 40);
    ASSERT_EQ(holes.size(), 10);  // two diagrams, every hole drawn (22111, 21122)
    EXPECT_TRUE(near(holes[0].left(), X0 + 40));
    EXPECT_TRUE(near(holes[4].left(), X0 + 200));
    EXPECT_TRUE(near(holes[5].left(), X0 - 70 + 40));
    EXPECT_TRUE(texts(0, Def::scaleNameShakuhachi(9, 0, 1).kana).isEmpty());
    EXPECT_EQ(ovals(0, 70).size(), 3);  // the rest stays
}

TEST_F(ShakuhachiPages, TripletPairsAndKinkoMarks) {
    note(0, 8, {{9}, {10}, {11}});
    print();
    // Pieces at a quarter of the event each; joined lines; the bracket's count.
    for (int k = 0; k < 3; ++k) {
        const qreal w = 28.0 * (k + 1) * 8 / 4;
        EXPECT_EQ(linesAt(0, {X0 + 188, w - 40, X0 + 188, w + 48}), 1) << k;
    }
    // The bracket spans the pieces as they were set in the note's stretch,
    // its count at its middle. The pieces' modifiers (メ, 中) reach out to
    // where the bracket would stand: it stands further out, before them,
    // its hooks as long as ever.
    const auto count = texts(0, QStringLiteral("3"));
    ASSERT_EQ(count.size(), 1);
    QList<QLineF> hooks;
    for (const QLineF& l : bracketLines(0))
        if (near(l.y1(), l.y2()) && near(l.x2() - l.x1(), 16) && l.x1() <= X0 + 44 && l.x1() >= X0)
            hooks.append(l);
    ASSERT_EQ(hooks.size(), 2);
    std::sort(hooks.begin(), hooks.end(),
              [](const QLineF& a, const QLineF& b) { return a.y1() < b.y1(); });
    EXPECT_GE(hooks[0].y1(), 0);
    EXPECT_LE(hooks[1].y1(), 28 * 8);
    EXPECT_TRUE(near(hooks[0].x1(), hooks[1].x1()));
    const qreal bar = hooks[0].x1();
    EXPECT_LT(bar, X0 + 44);
    // Nothing but the bracket inks within 4 px of its bar between its hooks.
    const kit::Recording& page = painter->getPages().picture(0);
    const int from = int(hooks[0].y1()) + 3, to = int(hooks[1].y1()) - 3;
    EXPECT_FALSE(kit::inkBottomIn(page, QRect(int(bar) - 4, from, 3, to - from)).has_value());
    EXPECT_FALSE(kit::inkBottomIn(page, QRect(int(bar) + 2, from, 3, to - from)).has_value());
    // The count stands inside the column, beside the bracket's middle.
    EXPECT_GE(count[0].left(), X0);
    EXPECT_LT(count[0].top(), (hooks[0].y1() + hooks[1].y1()) / 2);
    EXPECT_GT(count[0].bottom(), (hooks[0].y1() + hooks[1].y1()) / 2);

    setSchool(0);
    print();
    const auto marks = texts(0, QStringLiteral("、"));
    ASSERT_EQ(marks.size(), 1);  // only the third piece's
    // The pieces are set anew within the note: the mark hangs where a
    // single note's would, inside the beat (the third piece's place would
    // send it past the beat's end, onto the next bar or a repeat's sign),
    // moved only as far as the pieces set off their rhythm line need,
    // inside the note and the column.
    const QImage ink = textInk([](const CanvasOp& op) { return op.text == QStringLiteral("、"); });
    QRect box;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (qAlpha(ink.pixel(x, y)) >= 128) box |= QRect(x, y, 1, 1);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.bottom(), 28 * 8);
    EXPECT_GE(box.left(), X0);
    EXPECT_LE(box.right(), X0 + 280);
}

TEST_F(ShakuhachiPages, ADiagramTupletsBracketStandsBesideItsHoles) {
    for (const qint64 pieces : {2, 3, 5}) {
        SCOPED_TRACE(pieces);
        shakuhachi_test::resetDocument(d(), 1);
        d().setting.printShakuhachiFingering = true;
        note(0, 8, QList<Rec>(pieces, Rec{9}));
        print();
        const QList<QRectF> holes = ovals(0, 40);
        ASSERT_EQ(holes.size(), 5 * pieces);
        const QList<QLineF> bracket = bracketLines(0);
        ASSERT_EQ(bracket.size(), 4);  // its bar in two halves and its two hooks
        QRectF ink;
        for (const QRectF& h : holes) ink |= h;
        for (const QLineF& l : bracket) {
            // A line 2 px wide: its box grown by half its width.
            const QRectF line = QRectF(l.p1(), l.p2()).normalized().adjusted(-1, -1, 1, 1);
            for (const QRectF& h : holes) EXPECT_FALSE(line.intersects(h)) << l.p1().y();
            // The hooks reach past the first and last diagrams.
            if (near(l.y1(), l.y2()))
                EXPECT_TRUE(l.y1() < ink.top() || l.y1() > ink.bottom()) << l.y1();
        }
    }
}

TEST_F(ShakuhachiPages, EventsOtherThanNotes) {
    event(MelokuScore::kindBreath, 8, 0);
    event(MelokuScore::kindTie, 16, 0, 8);
    event(MelokuScore::kindComment, 24, 0).commentList.append({0, QStringLiteral("静")});
    lyric(32, 1, QStringLiteral("は"));
    note(40, 8, {{9}});
    print();
    EXPECT_EQ(linesAt(0, {X0 + 20, 224, X0 + 60, 224}), 1);
    QList<CanvasOp> paths;  // the tie's bow, besides the straight strokes
    for (const CanvasOp& op : ops(0, CanvasOp::Kind::Path))
        if (op.path.elementCount() > 2) paths.append(op);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0].path.elementAt(0), QPointF(X0 + 200, 448));
    const auto comment = texts(0, QStringLiteral("静"));
    ASSERT_EQ(comment.size(), 1);
    EXPECT_GE(comment[0].left(), X0);
    const auto lyricBox = texts(0, QStringLiteral("は"));
    ASSERT_EQ(lyricBox.size(), 1);
    EXPECT_EQ(lyricBox[0].left(), X0 + 180 + 34);  // the second line of the band
}

TEST_F(ShakuhachiPages, ANoteAtTheColumnEndIsWrittenWholeInItsColumn) {
    note(120, 24, {{9}});
    note(300, 8, {{9}});
    print();
    // Its two dashes (ticks 132 and 140) continue at the top of the next
    // column, not below the first column's end.
    EXPECT_EQ(linesAt(0, {1334 + 100, 28 * 4 - 52, 1334 + 100, 28 * 4 + 72}), 1);
    EXPECT_EQ(linesAt(0, {1334 + 100, 28 * 12 - 52, 1334 + 100, 28 * 12 + 72}), 1);
    for (const CanvasOp& op : ops(0, CanvasOp::Kind::Line)) {
        if (op.deviceRect().left() == X0 + 100) {
            EXPECT_LE(op.deviceRect().bottom(), 28 * 128);
        }
    }
    EXPECT_EQ(countIn(0, CanvasOp::Kind::Text, 1334 - 300, 1334 + 279), 1);  // the later note only
}

TEST_F(ShakuhachiPages, ADottedHalfsDotStandsInTheColumnThatHoldsItsTick) {
    // The texts of the first column, top to bottom, for a note at its last
    // beat a dotted half long, or a beat long.
    const auto firstColumn = [&](qint64 length) {
        writable(d().scoreList).clear();
        note(120, length, {{9}});
        note(300, 8, {{9}});
        print();
        QList<QRectF> out;
        for (const CanvasOp& op : ops(0, CanvasOp::Kind::Text))
            if (op.deviceRect().left() >= X0 - 150 && op.deviceRect().right() <= X0 + 280)
                out.append(op.deviceRect());
        return out;
    };
    const QList<QRectF> beat = firstColumn(8);
    const QList<QRectF> dotted = firstColumn(28);
    // Its dot, 610 px after the note's name (set 4 ticks into its beat),
    // falls in the next column; drawn with the note it ran below the first
    // column's end, and the note was moved up to end with the column.
    EXPECT_EQ(linesAt(0, {1334 + 100, 610 - 28 * 4, 1334 + 100, 622 - 28 * 4}), 1);
    for (const CanvasOp& op : ops(0, CanvasOp::Kind::Line)) {
        if (op.deviceRect().left() == X0 + 100) EXPECT_LE(op.deviceRect().bottom(), 28 * 128);
    }
    ASSERT_FALSE(beat.isEmpty());
    EXPECT_EQ(dotted, beat);
}

// A lyric beside a tuplet of fingering diagrams stands off every hole the
// diagrams draw, the pale shaded ones as much as the open and closed ones:
// a hole drawn near white is still a mark a player reads.
TEST_F(ShakuhachiPages, ALyricBesideADiagramTupletStandsOffEveryHole) {
    // The holes under the lyric's first place (the fourth and fifth): shaded,
    // open, closed.
    for (const qint64 code : {22244, 22211, 22222}) {
        SCOPED_TRACE(code);
        shakuhachi_test::resetDocument(d(), 1);
        note(0, 8, QList<Rec>(3, Rec{9, 0, code}));
        lyric(0, 0, QStringLiteral("はる"));
        sortEvents();
        print();
        const QList<QRectF> holes = ovals(0, 40);
        ASSERT_EQ(holes.size(), 15);
        // The lyric's own ink (written a character at a time down the
        // column), laid alone.
        int written = 0;
        const QImage ink = textInk([&](const CanvasOp& op) {
            const bool lyric = QStringLiteral("はる").contains(op.text) &&
                               op.deviceRect().left() >= X0 && op.deviceRect().right() <= X0 + 280;
            written += lyric ? 1 : 0;
            return lyric;
        });
        ASSERT_GT(written, 0);
        int inside = 0;
        for (const QRectF& h : holes) {
            const QPointF c = h.center();
            for (int y = int(h.top()); y <= int(h.bottom()); ++y)
                for (int x = int(h.left()); x <= int(h.right()); ++x)
                    if (std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y()) <= h.width() / 2 &&
                        qAlpha(ink.pixel(x, y)) >= 128)
                        ++inside;
        }
        EXPECT_EQ(inside, 0);
    }
}

// A quick group's pieces are set small along the note; the rhythm lines
// the rules draw beside each piece stand where they are, and the pieces
// stand off them: no line runs through a piece's name or marks.
TEST_F(ShakuhachiPages, AQuickGroupsPiecesStandOffTheirRhythmLines) {
    struct Case {
        qint64 school;
        qint64 pieces;
    };
    for (const Case k : {Case{0, 3}, Case{0, 5}, Case{1, 3}, Case{1, 5}}) {
        SCOPED_TRACE(testing::Message() << "school " << k.school << ", " << k.pieces);
        shakuhachi_test::resetDocument(d(), k.school);
        const QList<Rec> all{{9}, {10}, {11}, {12}, {13}};
        note(0, 8, all.mid(0, k.pieces));
        print();
        QList<QLineF> rhythm;
        for (const QLineF& l : straightLines(0))
            if (near(l.x1(), l.x2()) && l.x1() > X0 && l.x1() < X0 + 280) rhythm.append(l);
        ASSERT_FALSE(rhythm.isEmpty());
        // The pieces' names and marks: every text of the note but its count.
        const QImage ink =
            textInk([&](const CanvasOp& op) { return op.text != QString::number(k.pieces); });
        int crossed = 0;
        for (const QLineF& l : rhythm)
            for (int y = int(qMin(l.y1(), l.y2())); y <= int(qMax(l.y1(), l.y2())); ++y)
                for (int x = int(l.x1()) - 1; x <= int(l.x1()) + 1; ++x)
                    if (qAlpha(ink.pixel(x, y)) >= 128) ++crossed;
        EXPECT_EQ(crossed, 0);
    }
}

// A tempo set down a column crowded with notes and lyrics keeps its paper
// around the whole of it: no lyric or glyph stands between its characters,
// where "♩＝" and "116" would be read with it as one text.
TEST_F(ShakuhachiPages, ATempoInACrowdedColumnStandsWholeWithItsPaper) {
    d().setting.printTempo = true;
    for (const auto& [at, bpm] : {std::pair{qint64(0), qint64(80)}, {qint64(40), qint64(116)}}) {
        auto t = std::make_shared<MelokuTempo>();
        t->position = at;
        t->bpm = bpm;
        d().tempoList.append(t);
    }
    for (qint64 t = 0; t < 128; t += 8) note(t, 8, {{9}});
    for (qint64 t = 0; t < 128; t += 4)
        for (qint64 line = 0; line < 3; ++line) lyric(t, line, QStringLiteral("あ"));
    sortEvents();
    print();
    const kit::Recording& page = painter->getPages().picture(0);
    int tempo = 0;
    for (const CanvasOp& op : page.ops())
        if (op.kind == CanvasOp::Kind::Text && op.text.contains(QStringLiteral("6")))
            tempo = op.textId;
    ASSERT_NE(tempo, 0);
    const QImage own = textInk([&](const CanvasOp& op) { return op.textId == tempo; });
    QRect box;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (qAlpha(own.pixel(x, y)) >= 128) box |= QRect(x, y, 1, 1);
    ASSERT_FALSE(box.isEmpty());
    // Every other ink of the page, texts and glyphs alike, laid alone.
    QImage others(page.size(), QImage::Format_ARGB32_Premultiplied);
    others.fill(Qt::transparent);
    {
        QPainter laid(&others);
        for (qsizetype i = 0; i < page.ops().size(); ++i)
            if (kit::inksOver(page.ops().at(i)) && page.ops().at(i).textId != tempo)
                page.replayOne(laid, i);
    }
    const QRect around = box.adjusted(-6, -6, 6, 6) & others.rect();
    int inside = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (qAlpha(others.pixel(x, y)) >= 128) ++inside;
    EXPECT_EQ(inside, 0) << "tempo ink " << box.x() << "," << box.y() << " " << box.width() << "x"
                         << box.height();
}

TEST_F(ShakuhachiPages, LyricsOnlyOnTheFirstPart) {
    addPart(0, 0, QStringLiteral("尺八二"));
    lyric(0, 0, QStringLiteral("あ"));
    note(0, 8, {{9}}, 1);
    print({0, 1}, 1);
    EXPECT_TRUE(texts(0, QStringLiteral("あ")).isEmpty());
    print({0, 1}, 0);
    EXPECT_EQ(texts(0, QStringLiteral("あ")).size(), 1);
}

TEST_F(ShakuhachiPages, ComposedWithAKotoPartColumnsStandSideBySide) {
    addPart(3, 0, QStringLiteral("箏"));
    for (qint64 t = 0; t < 2000; t += 8) {
        note(t, 8, {{9}});
        koto(t, 8, 5, 1);
    }
    sortEvents();
    MelokuPainterScore composer(&repo, {0, 1}, 3);
    composer.init(kLine, true, {0, 1});
    ASSERT_EQ(composer.painters.size(), 2u);
    const auto* shaku = dynamic_cast<MelokuPainterBase*>(composer.painters[0].get());
    const auto* koto = dynamic_cast<MelokuPainterBase*>(composer.painters[1].get());
    ASSERT_TRUE(shaku && koto);
    ASSERT_EQ(shaku->getLinePositions().size(), koto->getLinePositions().size());
    EXPECT_EQ(shaku->getLinePositions().mid(0, 7),
              (QList<int>{1614, 1054, 494, 2454, 1894, 1334, 774}));
    for (qsizetype i = 0; i < shaku->getLinePositions().size(); ++i) {
        EXPECT_EQ(shaku->getLinePositions()[i] - koto->getLinePositions()[i], 280) << i;
        EXPECT_EQ(shaku->getLinePages()[i], koto->getLinePages()[i]) << i;
        EXPECT_EQ(shaku->getLineStartTicks()[i], koto->getLineStartTicks()[i]) << i;
    }
    EXPECT_EQ(shaku->getPrintRows() + 1, koto->getPrintRows());

    // The second page: four systems, each a shakuhachi column right of a koto column.
    kit::Canvas page(kit::PageSet::portrait);
    composer.page = 1;
    composer.paint(page, kLine);
    QList<qreal> copied;
    // Each copied column starts with its opaque white ground.
    for (const CanvasOp& op : page.recording().ops())
        if (op.kind == CanvasOp::Kind::Rect && op.paint.fill &&
            op.paint.color == QColor(Qt::white) && !op.paint.antiAlias &&
            op.deviceRect().width() == 280)
            copied.append(op.deviceRect().left());
    EXPECT_EQ(copied, (QList<qreal>{2454, 2174, 1894, 1614, 1334, 1054, 774, 494}));
}

TEST_F(ShakuhachiPages, FaultsDrawNothingOrKeepTheLayout) {
    note(0, 8, {{9}});
    // No chosen parts, or a list without this part: the part counts alone in the first slot.
    for (const QList<int>& channels : {QList<int>{}, QList<int>{3, 4}}) {
        print(channels, 0);
        ASSERT_FALSE(painter->getLinePositions().isEmpty());
        EXPECT_EQ(painter->getLinePositions().first(), channels.isEmpty() ? 1614 : 1614);
        EXPECT_EQ(texts(0, Def::scaleNameShakuhachi(9, 0, 1).kana).size(), 1);
    }
    // A page past the last one copies nothing.
    print();
    kit::Canvas page(kit::PageSet::portrait);
    painter->paintPicture(page, painter->getPageCount() + 2, kLine, 1614, 1614);
    painter->paintPicture(page, -1, kLine, 1614, 1614);
    EXPECT_TRUE(page.recording().isEmpty());

    // A time signature after the last note: the bars still rise and the note is written.
    auto late = std::make_shared<MelokuBeat>();
    late->bar = 100;
    late->signature = {3, 4};
    d().beatList.append(late);
    print();
    EXPECT_EQ(painter->getLineStartTicks(), (QList<qint64>{0}));
    EXPECT_EQ(texts(0, Def::scaleNameShakuhachi(9, 0, 1).kana).size(), 1);

    // A time signature of no length steps no bars: the printed length is 0,
    // which leaves one empty column and the layout ends.
    d().beatList.removeLast();
    d().beatList.first()->signature = {1, 64};
    print();
    EXPECT_EQ(painter->getLineStartTicks(), (QList<qint64>{0}));
    EXPECT_EQ(painter->getPrintRows(), 1);
    EXPECT_EQ(painter->getPageCount(), 1);
}

TEST_F(ShakuhachiPages, TheThirdLyricLineStandsWholeInItsOwnColumn) {
    lyric(0, 2, QStringLiteral("ら"));
    lyric(1500, 2, QStringLiteral("り"));
    note(0, 8, {{9}});
    note(2000, 8, {{9}});
    for (const QList<int>& parts : {QList<int>{0}, QList<int>{0, 1}}) {
        if (parts.size() == 2) addPart(0, 1, QStringLiteral("尺八二"));
        print(parts, 0);
        for (const auto& [tick, text] : {std::pair{qint64(0), QStringLiteral("ら")},
                                         std::pair{qint64(1500), QStringLiteral("り")}}) {
            const MelokuLinePoint at = painter->realPos(tick);
            const auto box = texts(at.page, text);
            ASSERT_EQ(box.size(), 1) << tick;
            EXPECT_GE(box[0].left(), at.y) << tick;
            EXPECT_LE(box[0].right(), at.y + 280) << tick;
        }
    }
}

}  // namespace

// The texts a recording writes for notes (the names, their marks, the rests'
// kana, the Kinko beat marks, the tuplet counts), in the order written: their
// text, font size and squeeze along the time axis.
struct Written {
    QString text;
    int size;
    qreal squeeze;
};
QList<Written> writtenGlyphs(const QList<CanvasOp>& ops, bool page, int sizeDivisor) {
    QList<Written> out;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Text) continue;
        // Along time against across it: a page may set a tuplet's pieces
        // smaller, alike both ways.
        const QTransform& t = op.transform;
        out.append({op.text, op.font.pixelSize() / sizeDivisor,
                    page ? t.m22() / t.m11() : t.m11() / t.m22()});
    }
    return out;
}

// The strip and a page write the same glyphs of a note in the same order,
// four times as large on paper (to a pixel) and squeezed alike: a glyph rule
// changed for one of them only shows here.
TEST_F(ShakuhachiPages, ThePageWritesTheGlyphsTheStripWrites) {
    struct Case {
        const char* what;
        qint64 school;
        bool fingering;
        QList<std::pair<qint64, QList<Rec>>> notes;  // length and records, one after another
    };
    QList<std::pair<qint64, QList<Rec>>> everyName;
    for (qint64 v = 0; v <= 31; ++v) {
        for (qint64 alt = 0; alt <= 2; ++alt) {
            // A column's last beat holds a rest: a name there whose marks
            // run past the column's end is fitted to it, which is where it
            // stands, not the glyph rule compared here.
            qint64 slot = 0;  // half beats
            for (const auto& [length, recs] : everyName) slot += length / 4;
            if (slot % 32 == 30) everyName.append({8, {{-1}}});
            everyName.append({4, {{v, alt}}});
        }
    }
    const QList<std::pair<qint64, QList<Rec>>> rhythms = {{8, {{9}}},
                                                          {4, {{5}}},
                                                          {4, {{5}}},
                                                          {2, {{12}}},
                                                          {2, {{29}}},
                                                          {4, {{-1}}},
                                                          {24, {{-1}}},
                                                          {8, {{9}, {10}, {11}}},
                                                          {6, {{20}}},
                                                          {7, {{21}}},
                                                          {3, {{22}}},
                                                          {14, {{15}}},
                                                          {28, {{17}}},
                                                          {32, {{19}}},
                                                          {12, {{-1}, {9}, {27, 1}}},
                                                          {1, {{13, 1}}},
                                                          {16, {{9}, {10}, {11}, {12}, {13}}}};
    const QList<Case> cases = {
        {"Tozan names", 1, false, everyName},
        {"Kinko names", 0, false, everyName},
        {"Tozan rhythms", 1, false, rhythms},
        {"Kinko rhythms", 0, false, rhythms},
        {"diagrams keep rests and counts", 1, true, rhythms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shakuhachi_test::resetDocument(d(), c.school);
        d().setting.printShakuhachiFingering = c.fingering;
        qint64 at = 0;
        for (const auto& [length, recs] : c.notes) {
            note(at, length, recs);
            at += length;
        }
        // A chord: a second note at the last note's tick.
        note(at - c.notes.last().first, c.notes.last().first, {{12}});
        sortEvents();

        MelokuPainterShakuhachi stripPainter(0, &repo);
        const QSize stripSize(int(6 * at + 200), 200);
        kit::Canvas strip(stripSize);
        stripPainter.paint(strip, stripSize);
        const QList<Written> onStrip = writtenGlyphs(strip.recording().ops(), false, 1);
        ASSERT_FALSE(onStrip.isEmpty());

        print();
        QList<CanvasOp> pageOps;
        for (int p = 0; p < painter->getPages().count(); ++p)
            pageOps += painter->getPages().picture(p).ops();
        QList<Written> onPage = writtenGlyphs(pageOps, true, 4);
        // The page's own texts (title block, part name, tempo) are not the notes'.
        onPage.removeIf([&](const Written& w) {
            return std::none_of(onStrip.begin(), onStrip.end(),
                                [&](const Written& s) { return s.text == w.text; });
        });
        EXPECT_EQ(onPage.size(), onStrip.size());
        for (qsizetype i = 0; i < std::min(onPage.size(), onStrip.size()); ++i) {
            EXPECT_EQ(onPage[i].text, onStrip[i].text) << i;
            EXPECT_EQ(onPage[i].size, onStrip[i].size) << i << " " << onStrip[i].text.toStdString();
            EXPECT_DOUBLE_EQ(onPage[i].squeeze, onStrip[i].squeeze)
                << i << " " << onStrip[i].text.toStdString();
        }
    }
}
