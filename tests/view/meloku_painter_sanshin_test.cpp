// The sanshin painter: the strip's note rules and the landscape column pages.

#include "view_sheet_music/meloku_painter_sanshin.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>

#include "canvas_ops_test_util.h"
#include "model/def/def_labels.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "painter_layout_test_util.h"
#include "support/score_list_access.h"
#include "tuplet_ink_test_util.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

const auto textsOf = canvasops::texts;
using canvasops::rectsOf;

struct Doc {
    MelokuRepository repo;

    explicit Doc(QList<qint64> signature = {4, 4}, int parts = 1) {
        MelokuData& d = repo.getData();
        d.chList.clear();
        d.chNameList.clear();
        d.tuningList.clear();
        d.beatList.clear();
        d.tempoList.clear();
        writable(d.scoreList).clear();
        d.song.clear();
        for (int i = 0; i < parts; ++i) {
            d.chList.append(std::make_shared<MelokuChData>(MelokuChData{.inst = 6}));
            d.chNameList.append(QStringLiteral("三線"));
            d.tuningList.append(std::make_shared<MelokuTuning>(
                MelokuTuning{.ch = i, .position = 0, .tuning = 0, .key = 0, .customList = {}}));
        }
        d.beatList.append(
            std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = signature}));
    }
    MelokuData& data() { return repo.getData(); }

    MelokuScore& note(qint64 pos, qint64 len, QList<MelokuSanshin> recs, qint64 ch = 0) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = pos;
        e->length = len;
        e->count = recs.size();
        e->kind = MelokuScore::kindNote;
        e->sanshinList = recs;
        writable(data().scoreList).append(e);
        return *e;
    }
};

MelokuSanshin rec(qint64 value, qint64 stringNo = 1, qint64 alt = 0, qint64 technique = 0) {
    MelokuSanshin r;
    r.value = value;
    r.stringNo = stringNo;
    r.alt = alt;
    r.technique = technique;
    return r;
}

QList<CanvasOp> strip(Doc& doc, QSize size = QSize(3072, 200)) {
    MelokuPainterSanshin p(0, &doc.repo);
    kit::Canvas c;
    p.paint(c, size);
    return c.recording().ops();
}

// The top-left corner and pixel size of the only text op drawing `text`.
void expectText(const QList<CanvasOp>& ops, const QString& text, QPointF at, int px) {
    const QList<CanvasOp> found = textsOf(ops, text);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    EXPECT_NEAR(found[0].deviceRect().left(), at.x(), 0.01) << text.toStdString();
    EXPECT_NEAR(found[0].deviceRect().top(), at.y(), 0.01) << text.toStdString();
    EXPECT_EQ(found[0].font.pixelSize(), px) << text.toStdString();
}

}  // namespace

TEST(SanshinStrip, EmptyDocumentRulesGridAndTuning) {
    Doc doc;
    const QList<CanvasOp> ops = strip(doc);
    int rules = 0;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Line || op.paint.color != QColor(0xFF000000u)) continue;
        EXPECT_EQ(op.line.x1(), 0);
        EXPECT_EQ(op.line.x2(), 3072);
        ++rules;
    }
    EXPECT_EQ(rules, 3);
    // A box bar at every beat of the 512 ticks, none at the sheet end.
    const QList<QRectF> bars = rectsOf(ops, CanvasOp::Kind::Rect);
    EXPECT_EQ(bars.size(), 512 / 8);
    EXPECT_EQ(bars.first(), QRectF(QPointF(0, 80), QPointF(1.5, 122.5)));
    expectText(ops, QStringLiteral("本調子 一本（A-D-A）"), QPointF(0, 20), 15);
}

TEST(SanshinStrip, FullFormOnTheBeatReducedOffIt) {
    Doc doc;
    doc.note(16, 8, {rec(0)});     // 合 on string 1
    doc.note(20, 4, {rec(2, 2)});  // 上 on string 2
    const QList<CanvasOp> ops = strip(doc);
    expectText(ops, QStringLiteral("合"), QPointF(96 + 10, 80), 30);
    expectText(ops, QStringLiteral("上"), QPointF(120 + 14, 87), 21);
}

TEST(SanshinStrip, ChordGroupsStandSideBySideWithBars) {
    struct Case {
        int notes;
        QList<qreal> b;  // anchors, first note first
        qreal bar;
    } cases[] = {{2, {10, -8}, 23}, {3, {20, 2, -16}, 18}};
    const QString labels[] = {QStringLiteral("合"), QStringLiteral("乙"), QStringLiteral("老")};
    const qint64 values[] = {0, 2, 4};
    for (const Case& k : cases) {
        Doc doc;
        for (int i = 0; i < k.notes; ++i) doc.note(0, 8, {rec(values[i])});
        const QList<CanvasOp> ops = strip(doc);
        QList<QRectF> groupBars;
        for (const QRectF& r : rectsOf(ops, CanvasOp::Kind::Rect))
            if (r.top() == 85) groupBars.append(r);
        ASSERT_EQ(groupBars.size(), k.notes);
        for (int i = 0; i < k.notes; ++i) {
            expectText(ops, labels[i], QPointF(k.b[i] + 14, 87), 21);
            EXPECT_EQ(groupBars[i],
                      QRectF(QPointF(k.b[i] + 12, 85), QPointF(k.b[i] + 12 + k.bar, 87)));
        }
    }
    // A fourth note at the tick starts a group of its own: alone on the beat, full size.
    Doc doc;
    for (const qint64 v : {0, 2, 4}) doc.note(0, 8, {rec(v)});
    doc.note(0, 8, {rec(0, 2)});  // 四 on string 2
    const QList<CanvasOp> ops = strip(doc);
    expectText(ops, QStringLiteral("四"), QPointF(10, 80), 30);
}

// The pieces of a tuplet whose labels stand full size share the beat's
// box: scaled alike (never squashed), in order, each inside the box and
// clear of the others, of the box's rules and of the note before whose
// label reaches into the box; on the strip and on the pages.
QList<QList<qsizetype>> tupletLabels(const kit::Recording& rec, const QStringList& labels,
                                     const QRectF& area) {
    QList<QList<qsizetype>> out;
    for (const qsizetype i : tupletink::opsWhere(rec, [&](const CanvasOp& op) {
             return op.kind == CanvasOp::Kind::Text && labels.contains(op.text) &&
                    area.contains(op.bounds.center());
         }))
        out.append(QList<qsizetype>{i});
    return out;
}

TEST(SanshinStrip, TripletPiecesShareTheBeatsBoxWhole) {
    Doc doc;
    doc.note(0, 8, {rec(0), rec(2), rec(4)});
    MelokuPainterSanshin p(0, &doc.repo);
    kit::Canvas c;
    p.paint(c, QSize(3072, 200));
    const kit::Recording& r = c.recording();
    const QStringList labels = {QStringLiteral("合"), QStringLiteral("乙"), QStringLiteral("老")};
    const auto pieces = tupletLabels(r, labels, QRectF(0, 0, 48, 200));
    ASSERT_EQ(pieces.size(), 3);
    qreal before = -1;
    for (const auto& piece : pieces) {
        const CanvasOp& op = r.ops().at(piece.first());
        EXPECT_EQ(labels.at(&piece - &pieces.first()), op.text);  // in order
        EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22());
        const QRect ink = tupletink::inkOf(r, piece.first()).box();
        EXPECT_GT(ink.left(), 1.5);
        EXPECT_LT(ink.right(), 48);
        EXPECT_GT(ink.left(), before);
        EXPECT_GE(ink.height(), 9);  // a label's strokes still tell apart
        before = ink.right();
    }
    const QStringList faults = tupletink::clearanceFaults(r, pieces, 1, 1);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(SanshinPages, TripletPiecesStayInsideTheirBeatsBox) {
    Doc doc;
    doc.note(16, 4, {rec(4, 2)});
    doc.note(20, 4, {rec(7, 2, 0, 6)});  // a two-character label reaching into the next box
    doc.note(24, 8, {rec(0, 3), rec(5, 3), rec(9, 3)});
    doc.note(32, 8, {rec(0, 3)});
    MelokuPainterSanshin p(0, &doc.repo);
    p.create(QSize(180, 4093), true, {0}, 0);
    const kit::Recording& r = p.getPages().picture(0);
    QStringList labels;
    for (const qint64 v : {0, 5, 9}) labels.append(Def::scaleNameSanshin(v, 3, 0).label);
    const qreal box = 24 * 24;  // the beat's box runs from its rule down 8 ticks
    const auto pieces = tupletLabels(r, labels, QRectF(3123, box, 270, 8 * 24));
    ASSERT_EQ(pieces.size(), 3);
    for (const auto& piece : pieces) {
        const CanvasOp& op = r.ops().at(piece.first());
        EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22());
        const QRect ink = tupletink::inkOf(r, piece.first()).box();
        EXPECT_GT(ink.top(), box + 6);
        EXPECT_LT(ink.bottom(), box + 8 * 24);
        EXPECT_GE(ink.height(), 28);
    }
    const QStringList faults = tupletink::clearanceFaults(r, pieces, 6, 2);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(SanshinStrip, MarksRestsAndLabels) {
    Doc doc;
    doc.note(0, 32, {rec(0, 1, 0, 5)});  // "Ｖ" near the start of a long single note
    MelokuSanshin rest = rec(-1, 1, 0, 1);
    rest.fingering = 2;
    rest.stringShow = 1;
    doc.note(32, 8, {rest});
    doc.note(64, 8, {rec(24, 3, 0)});  // 工 ｲ with the dot
    doc.note(96, 8, {rec(5, 1, 0)});   // 下老
    const QList<CanvasOp> ops = strip(doc);
    expectText(ops, QStringLiteral("Ｖ"), QPointF(34, 107), 15);
    const QList<QRectF> ovals = rectsOf(ops, CanvasOp::Kind::Oval);
    EXPECT_TRUE(ovals.contains(QRectF(QPointF(192 + 15, 96), QPointF(192 + 33, 114))));
    expectText(ops, QStringLiteral("、"), QPointF(192 + 25.5, 45), 40);
    EXPECT_TRUE(textsOf(ops, QStringLiteral("２")).isEmpty());
    EXPECT_TRUE(textsOf(ops, QStringLiteral("Ⅰ")).isEmpty());
    expectText(ops, QStringLiteral("工"), QPointF(384 + 13, 85), 27);
    expectText(ops, QStringLiteral("ｲ"), QPointF(384 + 7, 85), 25);
    EXPECT_TRUE(ovals.contains(QRectF(QPointF(384 + 22, 90), QPointF(384 + 27, 95))));
    expectText(ops, QStringLiteral("下"), QPointF(576 + 15, 80), 20);
    expectText(ops, QStringLiteral("老"), QPointF(576 + 15, 95), 20);
}

TEST(SanshinStrip, RecordsOutsideTheTablesDrawNothing) {
    Doc doc;
    const qsizetype before = strip(doc).size();
    doc.note(0, 8, {rec(25), rec(-2), rec(3, 0), rec(3, 4), rec(3, 1, 3), rec(3, 1, -1)});
    MelokuScore& short_ = doc.note(8, 8, {rec(0)});
    short_.count = 3;  // fewer records than the count
    const QList<CanvasOp> ops = strip(doc);
    // Only the one real record of the short event draws (its label).
    EXPECT_EQ(ops.size(), before + 1);
}

TEST(SanshinPages, TwelveBarsMakeFourColumns) {
    Doc doc;
    doc.note(11 * 32, 8, {rec(0)});
    MelokuPainterSanshin p(0, &doc.repo);
    p.create(QSize(180, 4093), true, {0}, 0);
    EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0, 96, 192, 288}));
    EXPECT_EQ(p.getLinePositions(), (QList<int>{3123, 2853, 2583, 2313}));
    EXPECT_EQ(p.getPrintRows(), 4);
    EXPECT_EQ(p.getPageCount(), 1);
}

TEST(SanshinPages, TwelfthColumnOpensPageTwo) {
    Doc doc;
    doc.note(35 * 32, 8, {rec(0)});
    MelokuPainterSanshin p(0, &doc.repo);
    p.create(QSize(180, 4093), true, {0}, 0);
    ASSERT_EQ(p.getLinePositions().size(), 12);
    EXPECT_EQ(p.getLinePositions()[10], 423);
    EXPECT_EQ(p.getLinePositions()[11], 3663);
    EXPECT_EQ(p.getLinePages()[11], 1);
    EXPECT_EQ(p.getSongFirstLines(), (QList<int>{0, 0}));
    EXPECT_EQ(p.getPageCount(), 2);
}

TEST(SanshinPages, BarsPerColumnFollowTheTimeSignature) {
    struct Case {
        QList<qint64> sig;
        qint64 lastNote;
        QList<qint64> starts;
    } cases[] = {
        {{13, 4}, 0, {0, 0}},       // a bar longer than a column: empty first column
        {{5, 4}, 3 * 40, {0, 80}},  // two bars of 5/4 a column
        {{3, 4}, 7 * 24, {0, 96}},  // four of 3/4
    };
    for (const Case& k : cases) {
        Doc doc(k.sig);
        doc.note(k.lastNote, 8, {rec(0)});
        MelokuPainterSanshin p(0, &doc.repo);
        p.create(QSize(180, 4093), true, {0}, 0);
        EXPECT_EQ(p.getLineStartTicks(), k.starts) << k.sig[0];
    }
    // The 13/4 bar fills the second column: 104 ticks, 2497 px with the closing line.
    Doc doc({13, 4});
    MelokuPainterSanshin p(0, &doc.repo);
    p.create(QSize(180, 4093), true, {0}, 0);
    bool found = false;
    for (const CanvasOp& op : p.getPages().picture(0).ops())
        if (op.clipped && op.clipRect == QRectF(2853, 0, 270, 2497)) found = true;
    EXPECT_TRUE(found);
}

TEST(SanshinPages, TimeSignatureAfterTheLastNoteEndsTheSheetCleanly) {
    Doc doc;
    doc.data().beatList.append(
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 20, .signature = {3, 4}}));
    doc.note(40, 8, {rec(0)});
    MelokuPainterSanshin p(0, &doc.repo);
    p.create(QSize(180, 4093), true, {0}, 0);
    // No bar start at or past the sheet end: one column of the two bars.
    EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0}));
    EXPECT_EQ(p.getPrintRows(), 1);
}

TEST(SanshinPages, TuningCommaAndTwoParts) {
    Doc doc({4, 4}, 2);
    doc.data().tuningList.append(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 0, .position = 128, .tuning = 1, .key = 0, .customList = {}}));
    doc.note(8, 8, {rec(0, 1, 0, 1)});
    doc.note(11 * 32, 8, {rec(0)});
    MelokuPainterSanshin first(0, &doc.repo);
    first.create(QSize(180, 4093), true, {0, 1}, 0);
    MelokuPainterSanshin second(1, &doc.repo);
    second.create(QSize(180, 4093), true, {0, 1}, 1);
    EXPECT_EQ(first.getLinePositions(), (QList<int>{3123, 2583, 2043, 1503}));
    EXPECT_EQ(second.getLinePositions(), (QList<int>{2853, 2313, 1773, 1233}));
    EXPECT_EQ(first.getPrintRows(), 7);
    EXPECT_EQ(second.getPrintRows(), 8);
    const QList<CanvasOp> ops = first.getPages().picture(0).ops();
    // Tuning change at tick 128: in the second column of part 0, 768 px
    // down, written downwards beside its bar at the other labels' size
    // (60 px) where its column leaves room (here no lyrics): in the lane of
    // the first two lyric lines, between the lane lines 144 and 225 px into
    // the column, every character in order down the lane.
    const QString name = QStringLiteral("二揚 一本（A-E-A）");
    int chars = 0;
    qreal lastTop = 0;
    QRectF ink;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Text || op.font.pixelSize() != 60 || !name.contains(op.text))
            continue;
        ++chars;
        const QRectF r = op.deviceRect();
        EXPECT_GE(r.top(), lastTop - 1) << op.text.toStdString();
        lastTop = r.top();
        if (!op.text.trimmed().isEmpty()) ink = ink.united(r);
    }
    EXPECT_EQ(chars, name.size());
    // (the characters' boxes are wider than their ink: their middle keeps
    // half a character from either lane line)
    EXPECT_GE(ink.center().x(), 2583 + 144 + 30);
    EXPECT_LE(ink.center().x(), 2583 + 225 - 30);
    EXPECT_NEAR(ink.top(), 768, 24);
    // "、" 117 px above the note's top edge, size 160.
    expectText(ops, QStringLiteral("、"), QPointF(3123 + 90, 8 * 24 - 117), 160);
}

TEST(SanshinPages, GuardsOfTheKit) {
    // No parts listed, a page that does not exist, a time signature of no length.
    Doc doc({0, 4});
    doc.note(40, 8, {rec(0)});
    MelokuPainterSanshin p(0, &doc.repo);
    p.create(QSize(180, 4093), true, {}, 0);
    EXPECT_EQ(p.getPrintRows(), p.getLineStartTicks().size());
    kit::Canvas c;
    p.paintPicture(c, p.getPageCount(), QSize(180, 4093), 3123, 3123);
    EXPECT_TRUE(c.recording().isEmpty());
    kit::Canvas s;
    p.paint(s, QSize(3072, 200));
    EXPECT_FALSE(s.recording().isEmpty());
}

TEST(SanshinPages, ComposedPageShowsTheColumnRules) {
    Doc doc;
    doc.note(11 * 32, 8, {rec(0)});
    MelokuPainterScore score(&doc.repo, {0}, MelokuPainterSanshin::layoutKind);
    score.init(QSize(180, 4093), true, {0});
    kit::Canvas page(QSize(4093, 2804));
    page.fillReplace(Qt::white);
    score.paint(page, QSize(180, 4093));
    const QImage img = page.take().rasterize(QSize(4093, 2804));
    const int x = 3123;
    for (const int dx : {36, 144, 225}) {
        EXPECT_LT(qGray(img.pixel(x + dx, 1200)), 128) << dx;
        EXPECT_LT(qGray(img.pixel(x + dx, 2440)), 128) << dx;
        EXPECT_GT(qGray(img.pixel(x + dx, 2470)), 128) << dx;
    }
}

// A strip and a page with the notation's usual marks, rasterised: the strip
// keeps its top rule, the page is the landscape raster.
TEST(SanshinStrip, UsualMarksKeepTheTopRuleAndPrintOnALandscapePage) {
    Doc doc;
    doc.note(0, 8, {rec(0)});
    doc.note(8, 8, {rec(10, 1, 0, 1)});
    doc.note(16, 4, {rec(4, 2)});
    doc.note(20, 4, {rec(7, 2, 0, 6)});
    doc.note(24, 8, {rec(0, 3), rec(5, 3), rec(9, 3)});
    doc.note(32, 8, {rec(24, 3, 0, 2)});
    doc.note(40, 8, {rec(-1)});
    doc.note(48, 8, {rec(5, 1)});
    doc.note(48, 8, {rec(0, 2)});
    doc.note(56, 16, {rec(2, 2, 0, 5)});
    MelokuSanshin f = rec(3, 1, 0, 3);
    f.fingering = 2;
    f.stringShow = 1;
    doc.note(72, 8, {f});
    doc.note(80, 8, {rec(4, 1, 0, 4)});
    doc.note(88, 8, {rec(6, 2, 1, 7)});
    auto tie = std::make_shared<MelokuScore>();
    tie->position = 96;
    tie->length = 16;
    tie->kind = MelokuScore::kindTie;
    writable(doc.data().scoreList).append(tie);
    doc.note(96, 16, {rec(12, 2)});
    doc.data().repeatList.append(std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = 0, .length = 64, .count = 2, .mark = 1}));
    MelokuPainterSanshin p(0, &doc.repo);
    kit::Canvas c(QSize(1200, 200));
    c.fillReplace(Qt::white);
    p.paint(c, QSize(1200, 200));
    const QImage img = c.take().rasterize(QSize(1200, 200));
    // The top rule, a 1-px line on a whole y: its ink is shared by the rows
    // above and below, so it is summed over a few rows.
    int ink = 0;
    for (int y = 52; y <= 58; ++y) ink += 255 - qGray(img.pixel(0, y));
    EXPECT_GT(ink, 128);
    p.create(QSize(180, 4093), true, {0}, 0);
    const QImage* page = p.getPages().image(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size(), QSize(4093, 2894));
}

// A chord of three pieces on the first column's last beat, and a note on
// the next column's first tick: the chord's pieces that would reach below
// the column's end (and so below the frame, into the footer band at a
// page's bottom) move up to end with the column. Nothing of the first column
// draws below its end, all three pieces stay in it, and the next column's
// top holds its own first note alone.
TEST(SanshinPages, PiecesOfAColumnsLastBeatStayWholeInTheirColumn) {
    const auto pageOps = [](bool chord) {
        Doc doc;
        if (chord) doc.note(88, 8, {rec(0), rec(5), rec(9)});
        doc.note(96, 8, {rec(24)});
        doc.note(11 * 32, 8, {rec(0)});
        MelokuPainterSanshin p(0, &doc.repo);
        p.create(QSize(180, 4093), true, {0}, 0);
        EXPECT_EQ(p.getLinePositions().mid(0, 2), (QList<int>{3123, 2853}));
        return p.getPages().picture(0).ops();
    };
    const qreal columnEnd = 96 * 24;
    const QString last = Def::scaleNameSanshin(9, 1, 0).label.left(1);
    // The texts at the top of the second column.
    const auto nextTop = [](const QList<CanvasOp>& ops) {
        QList<QPair<QString, QRectF>> out;
        for (const CanvasOp& op : ops) {
            const QRectF r = op.deviceRect();
            if (op.kind == CanvasOp::Kind::Text && r.left() >= 2853 && r.left() < 3123 &&
                r.top() < 300)
                out.append({op.text, r});
        }
        return out;
    };
    const QList<CanvasOp> ops = pageOps(true);
    bool lastInFirst = false;
    for (const CanvasOp& op : ops) {
        if (op.kind != CanvasOp::Kind::Text) continue;
        const QRectF r = op.deviceRect();
        if (r.left() < 3123 || r.left() >= 3123 + 270) continue;
        // (A tuplet's pieces may be set smaller: their baseline with them.)
        EXPECT_LE(r.top() + QFontMetricsF(op.font).ascent() * op.transform.m22(), columnEnd + 0.01)
            << op.text.toStdString();
        if (op.text == last && r.top() > columnEnd - 300) lastInFirst = true;
    }
    EXPECT_TRUE(lastInFirst);
    EXPECT_EQ(nextTop(ops), nextTop(pageOps(false)));
}

// A note on a beat's last ticks stands in the box of its beat at its size:
// its glyphs end above the rule closing the box (a bar's or a beat's), not
// under it ("合" with the rule through its middle, "下尺" cut in two), and
// begin below the box's own top rule.
TEST(SanshinPages, ANoteOnABeatsLastTicksStandsInsideItsBoxAtItsSize) {
    // The position with the two-character label "下尺".
    MelokuSanshin composite = rec(0);
    for (qint64 v = 0; v <= 24; ++v)
        for (qint64 string = 1; string <= 3; ++string)
            if (Def::scaleNameSanshin(v, string, 0).label == QStringLiteral("下尺"))
                composite = rec(v, string);
    ASSERT_EQ(Def::scaleNameSanshin(composite.value, composite.stringNo, 0).label,
              QStringLiteral("下尺"));
    struct Case {
        const char* what;
        qint64 tick;
        qint64 length;
        MelokuSanshin note;
        int size;  // its label's size where it stands alone off the beat
    };
    const Case cases[] = {
        {"合 a tick before the bar", 31, 1, rec(0), 64},
        {"下尺 a tick before the bar", 31, 1, composite, 44},
        {"合 on the bar's last half beat", 28, 4, rec(0), 64},
        {"合 a tick before a beat inside the bar", 7, 1, rec(0), 64},
        {"下尺 a tick before a beat inside the bar", 15, 1, composite, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        doc.note(c.tick, c.length, {c.note});
        doc.note(11 * 32, 8, {rec(0)});
        MelokuPainterSanshin p(0, &doc.repo);
        p.create(QSize(180, 4093), true, {0}, 0);
        ASSERT_EQ(p.getLinePositions().value(0), 3123);
        const QString label = Def::scaleNameSanshin(c.note.value, c.note.stringNo, 0).label;
        const qint64 boxStart = c.tick / 8 * 8;
        const qreal boxTop = boxStart * 24 + 6;  // below the box's own rule
        const qreal boxEnd = (boxStart + 8) * 24;
        int glyphs = 0;
        for (const CanvasOp& op : p.getPages().picture(0).ops()) {
            if (op.kind != CanvasOp::Kind::Text || !label.contains(op.text) ||
                op.deviceRect().left() < 3123 || op.deviceRect().top() > 1000)
                continue;
            ++glyphs;
            // The glyph's ink by its outlines, where the op sets it.
            QPainterPath path;
            path.addText(op.rect.left(), op.rect.top() + QFontMetricsF(op.font).ascent(), op.font,
                         op.text);
            const QRectF ink = op.transform.mapRect(path.boundingRect());
            EXPECT_GE(ink.top(), boxTop) << op.text.toStdString();
            EXPECT_LE(ink.bottom(), boxEnd) << op.text.toStdString();
            // At its size, never squeezed.
            EXPECT_EQ(op.font.pixelSize(), c.size);
            EXPECT_DOUBLE_EQ(op.transform.m22(), 1.0);
        }
        EXPECT_EQ(glyphs, label.size());
    }
}

// Lyric lines 0 to 2 of the first part stand whole inside its 270-px
// column, also when other parts' columns follow beside it.
TEST(SanshinPages, LyricLinesStandInsideThePartsColumn) {
    Doc doc({4, 4}, 2);
    for (qint64 line = 0; line < 3; ++line) {
        auto e = std::make_shared<MelokuScore>();
        e->kind = MelokuScore::kindLyric;
        e->ch = line;
        e->position = 8;
        e->length = 8;
        e->kashiList.append(MelokuKashi{.text = QStringLiteral("はな")});
        writable(doc.data().scoreList).append(e);
    }
    MelokuPainterSanshin p(0, &doc.repo);
    p.create(QSize(180, 4093), true, {0, 1}, 0);
    int chars = 0;
    for (const CanvasOp& op : p.getPages().picture(0).ops()) {
        if (op.kind != CanvasOp::Kind::Text || (op.text != "は" && op.text != "な")) continue;
        ++chars;
        EXPECT_GE(op.deviceRect().left(), 3123);
        EXPECT_LE(op.deviceRect().right(), 3123 + 270);
    }
    EXPECT_EQ(chars, 6);
}

// Three parts composed together: the columns of one stretch of bars (a
// system) stand on one page for every part, and the composer copies each
// of them where its painter placed it.
TEST(SanshinPages, ASystemOfThreePartsStaysOnOnePage) {
    Doc doc({4, 4}, 3);
    for (qint64 ch = 0; ch < 3; ++ch) doc.note(40 * 32, 8, {rec(0)}, ch);
    const QList<int> parts{0, 1, 2};
    MelokuPainterScore score(&doc.repo, parts, MelokuPainterSanshin::layoutKind);
    score.init(QSize(180, 4093), true, parts);
    const MelokuPainterBase* first = painterlayout::expectWholeSystems(score, -270);
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->getLinePages().size(), 4);
    // The first page holds three whole systems.
    EXPECT_EQ(first->getLinePages().mid(0, 4), (QList<int>{0, 0, 0, 1}));
}
