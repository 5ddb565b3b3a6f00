// The shamisen painter through the kit's recording canvas.

#include <gtest/gtest.h>

#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/meloku_view_score_shamisen.h"

using kit::CanvasOp;

namespace {

struct Doc {
    MelokuRepository repo;

    explicit Doc(qint64 style = 0) {
        MelokuData& d = repo.getData();
        d.chList.clear();
        d.chNameList.clear();
        d.scoreList.clear();
        d.tuningList.clear();
        d.repeatList.clear();
        d.song.clear();
        auto part = std::make_shared<MelokuChData>();
        part->inst = 2;
        part->style = style;
        d.chList.append(part);
        d.chNameList.append(QStringLiteral("三味線"));
    }

    MelokuScore& note(qint64 pos, qint64 len, QList<MelokuShamisen> records) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = 0;
        e->position = pos;
        e->length = len;
        e->count = records.size();
        e->kind = MelokuScore::kindNote;
        e->shamisenList = records;
        repo.getData().scoreList.append(e);
        return *e;
    }
    MelokuScore& event(qint64 kind, qint64 pos, qint64 len, qint64 ch = 0) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = pos;
        e->length = len;
        e->kind = kind;
        repo.getData().scoreList.append(e);
        return *e;
    }
};

MelokuShamisen rec(qint64 value, qint64 stringNo, qint64 technique = 0, qint64 plectrum = 0,
                   qint64 fingering = 0) {
    MelokuShamisen r;
    r.value = value;
    r.stringNo = stringNo;
    r.technique = technique;
    r.plectrum = plectrum;
    r.fingering = fingering;
    return r;
}

// The strip of a part, 3000 x 200 unless told.
kit::Recording strip(Doc& doc, QSize size = QSize(3000, 200)) {
    MelokuPainterShamisen p(0, &doc.repo);
    kit::Canvas c(size);
    p.paint(c, size);
    return c.take();
}

QList<CanvasOp> texts(const kit::Recording& r, const QString& text) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : r.ops())
        if (op.kind == CanvasOp::Kind::Text && op.text == text) out.append(op);
    return out;
}

QList<CanvasOp> ofKind(const kit::Recording& r, CanvasOp::Kind kind) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : r.ops())
        if (op.kind == kind) out.append(op);
    return out;
}

// Black lines that are neither string, bar nor beat lines: short horizontals
// (underlines and tuplet brackets) below y0 ... above y1.
QList<QLineF> horizontals(const kit::Recording& r, qreal maxLength) {
    QList<QLineF> out;
    for (const CanvasOp& op : r.ops()) {
        if (op.kind != CanvasOp::Kind::Line || op.paint.color != QColor(0xFF000000u)) continue;
        const QLineF l = op.transform.map(op.line);
        if (l.dy() == 0 && l.length() <= maxLength) out.append(l);
    }
    return out;
}

QPointF topLeft(const CanvasOp& op) {
    return op.transform.map(op.rect.topLeft());
}

}  // namespace

TEST(ShamisenBunkaStrip, QuarterNoteNumberAtItsPlace) {
    Doc doc;
    doc.note(0, 8, {rec(5, 2)});
    const kit::Recording r = strip(doc);
    const auto four = texts(r, QStringLiteral("4"));
    ASSERT_EQ(four.size(), 1);
    EXPECT_NEAR(topLeft(four[0]).x(), 17.75, 1e-6);
    EXPECT_NEAR(topLeft(four[0]).y(), 82.5, 1e-6);
    EXPECT_TRUE(horizontals(r, 40).isEmpty());
    EXPECT_TRUE(texts(r, QStringLiteral("―")).isEmpty());
}

TEST(ShamisenBunkaStrip, EighthHasOneUnderline) {
    Doc doc;
    doc.note(0, 4, {rec(3, 1)});
    const auto lines = horizontals(strip(doc), 40);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines[0].length(), 16);
    EXPECT_DOUBLE_EQ(lines[0].y1(), 136);
}

TEST(ShamisenBunkaStrip, DashesAndRestCircles) {
    struct Case {
        qint64 len;
        int dashes;
        int circles;
    } cases[] = {{8, 0, 1}, {16, 1, 2}, {20, 0, 2}, {24, 2, 3}, {32, 3, 4}, {40, 4, 5}};
    for (const Case& k : cases) {
        Doc doc;
        doc.note(0, k.len, {rec(2, 2)});
        const auto dashes = texts(strip(doc), QStringLiteral("―"));
        ASSERT_EQ(dashes.size(), k.dashes) << k.len;
        for (int j = 1; j < dashes.size(); ++j)
            EXPECT_DOUBLE_EQ(topLeft(dashes[j]).x() - topLeft(dashes[j - 1]).x(), 48) << k.len;

        Doc rest;
        rest.note(0, k.len, {rec(-1, 2)});
        const auto ovals = ofKind(strip(rest), CanvasOp::Kind::Oval);
        ASSERT_EQ(ovals.size(), k.circles) << k.len;
        for (int j = 1; j < ovals.size(); ++j)
            EXPECT_DOUBLE_EQ(ovals[j].rect.left() - ovals[j - 1].rect.left(), 48) << k.len;
        EXPECT_DOUBLE_EQ(ovals[0].rect.width(), 10);
    }
}

TEST(ShamisenBunkaStrip, SharpAndFlatNumbersShift) {
    Doc doc;
    doc.note(0, 8, {rec(23, 2)});
    doc.note(8, 8, {rec(16, 2)});
    const kit::Recording r = strip(doc);
    const auto flat = texts(r, QStringLiteral("1♭"));
    const auto sharp = texts(r, QStringLiteral("1#"));
    ASSERT_EQ(flat.size(), 1);
    ASSERT_EQ(sharp.size(), 1);
    EXPECT_NEAR(topLeft(flat[0]).x(), 24 - 6.25, 1e-6);
    EXPECT_NEAR(topLeft(sharp[0]).x(), 48 + 24 - 5 - 6.25, 1e-6);
    EXPECT_DOUBLE_EQ(flat[0].font.letterSpacing(), -5);
    EXPECT_DOUBLE_EQ(sharp[0].font.letterSpacing(), -4);
}

TEST(ShamisenBunkaStrip, TripletPiecesScaleAndBracket) {
    Doc doc;
    doc.note(0, 8, {rec(12, 2), rec(13, 3), rec(14, 2)});
    const kit::Recording r = strip(doc);
    const QString names[] = {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")};
    for (int i = 0; i < 3; ++i) {
        const auto t = texts(r, names[i]);
        ASSERT_EQ(t.size(), 1);
        EXPECT_NEAR(topLeft(t[0]).x(), 12.0 * (i + 1) - 3 - 6.25, 1e-6);
        EXPECT_DOUBLE_EQ(t[0].transform.m11(), 0.5);
    }
    const auto under = horizontals(r, 16.5);
    // One underline of 16 px per piece; the bracket's two arms are shorter.
    int underlines = 0;
    for (const QLineF& l : under)
        if (l.length() == 16) ++underlines;
    EXPECT_EQ(underlines, 3);
    const auto three = texts(r, QStringLiteral("3"));
    ASSERT_EQ(three.size(), 1);
    // Above the highest string used (string 3): m - 24 - 36.
    EXPECT_NEAR(topLeft(three[0]).y(), 100 - 24 - 36, 1e-6);
}

TEST(ShamisenBunkaStrip, OnlyTheHighestSimultaneousTupletHasABracket) {
    Doc doc;
    doc.note(0, 8, {rec(0, 1), rec(1, 1), rec(2, 1)});
    doc.note(0, 8, {rec(0, 3), rec(1, 3), rec(2, 3)});
    const auto three = texts(strip(doc), QStringLiteral("3"));
    ASSERT_EQ(three.size(), 1);
    EXPECT_NEAR(topLeft(three[0]).y(), 100 - 24 - 36, 1e-6);
}

TEST(ShamisenBunkaStrip, SuriWithoutBracketsAndGreenBackStroke) {
    Doc doc;
    doc.repo.getData().setting.printShamisenSuri = false;
    doc.note(0, 8, {rec(2, 2, 3)});
    doc.note(8, 4, {rec(5, 2, 1, 1, 2)});
    const kit::Recording r = strip(doc);
    EXPECT_EQ(texts(r, QStringLiteral("スリ")).size(), 1);
    EXPECT_TRUE(texts(r, QStringLiteral("(  )")).isEmpty());
    const QColor green(0xFF4CAF50u);
    for (const QString& s : {QStringLiteral("4"), QStringLiteral("ハ"), QStringLiteral("Ⅱ")}) {
        const auto t = texts(r, s);
        ASSERT_EQ(t.size(), 1) << s.toStdString();
        EXPECT_EQ(t[0].paint.color, green) << s.toStdString();
    }
    for (const QLineF& l : horizontals(r, 40)) Q_UNUSED(l);  // underlines stay black (filtered)
    EXPECT_EQ(horizontals(r, 40).size(), 1);

    doc.repo.getData().setting.printShamisenSuri = true;
    const kit::Recording withBrackets = strip(doc);
    EXPECT_EQ(texts(withBrackets, QStringLiteral("(  )")).size(), 1);
    EXPECT_TRUE(texts(withBrackets, QStringLiteral("スリ")).isEmpty());
}

TEST(ShamisenBunkaStrip, HookedTieRunsAlongThenDown) {
    Doc doc;
    MelokuScore& tie = doc.event(MelokuScore::kindTie, 8, 16);
    MelokuTie t;
    t.startString = 3;
    t.endString = 1;
    t.shape = 1;
    tie.tieList = {t};
    const auto paths = ofKind(strip(doc), CanvasOp::Kind::Path);
    ASSERT_EQ(paths.size(), 1);
    const QPainterPath& p = paths[0].path;
    ASSERT_EQ(p.elementCount(), 3);
    EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(48, 91));
    EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(144, 91));
    EXPECT_EQ(QPointF(p.elementAt(2)), QPointF(144, 139));
}

TEST(ShamisenBunkaStrip, EmptyPartShowsGridTuningsRepeatsAndLyrics) {
    Doc doc;
    auto tuning = std::make_shared<MelokuTuning>();
    doc.repo.getData().tuningList = {tuning};
    auto repeat = std::make_shared<MelokuRepeat>();
    repeat->position = 32;
    repeat->length = 64;
    repeat->count = 2;
    doc.repo.getData().repeatList = {repeat};
    MelokuScore& lyric = doc.event(MelokuScore::kindLyric, 16, 8, 2);  // line 2, any part
    lyric.kashiList = {MelokuKashi{QStringLiteral("さくら")}};
    doc.event(MelokuScore::kindBreath, 0, 8);
    const kit::Recording r = strip(doc);
    EXPECT_EQ(texts(r, QStringLiteral("2回繰り返し")).size(), 1);
    const auto words = texts(r, QStringLiteral("さくら"));
    ASSERT_EQ(words.size(), 1);
    EXPECT_NEAR(topLeft(words[0]).y(), 100 + 50 + 30, 1e-6);
    int strings = 0;
    for (const CanvasOp& op : r.ops())
        if (op.kind == CanvasOp::Kind::Line && op.line.dy() == 0 && op.line.x1() == 0 &&
            op.line.length() > 1000)
            ++strings;
    EXPECT_EQ(strings, 3);
    EXPECT_FALSE(texts(r, Def::tuningNameShamisen(0, 0)).isEmpty());
}

TEST(ShamisenPainter, StripAfterPaintCopiesNothingAndRegistered) {
    Doc doc;
    doc.note(0, 8, {rec(5, 2)});
    MelokuPainterShamisen p(0, &doc.repo);
    EXPECT_EQ(p.getScoreHeightPaper(), 500);
    kit::Canvas c(QSize(3000, 200));
    p.paint(c, QSize(3000, 200));
    EXPECT_EQ(p.getScoreHeightPaper(), 500);
    kit::Canvas page(kit::PageSet::portrait);
    p.paintPicture(page, 0, QSize(2894, 600), 0, 0);
    EXPECT_TRUE(page.recording().isEmpty());
    EXPECT_TRUE(MelokuPainterScore::hasPainter(2));
}

TEST(ShamisenPainter, TextDrawScaleNarrowsAlongTheStrip) {
    Doc doc;
    MelokuPainterShamisen p(0, &doc.repo);
    kit::Canvas c(QSize(3000, 200));
    p.paint(c, QSize(3000, 200));
    kit::Canvas t(QSize(3000, 200));
    p.textDraw(QStringLiteral("12"), t, QPointF(40, 10), 23, QColor(0xFF000000u), 0, 0.5);
    const auto ops = t.recording().ops();
    ASSERT_EQ(ops.size(), 1);
    const QRectF box = ops[0].deviceRect();
    EXPECT_NEAR(box.left(), 40, 1e-6);
    EXPECT_NEAR(box.top(), 110, 1e-6);
    EXPECT_NEAR(box.width(), ops[0].rect.width() / 2, 1e-6);
}

// Not a check: writes strips of every style for a look (run with
// --gtest_also_run_disabled_tests).
TEST(ShamisenLook, DISABLED_RenderStrips) {
    for (qint64 style : {0, 1, 2, 3}) {
        Doc doc(style);
        auto tuning = std::make_shared<MelokuTuning>();
        doc.repo.getData().tuningList = {tuning};
        auto repeat = std::make_shared<MelokuRepeat>();
        repeat->position = 64;
        repeat->length = 64;
        repeat->count = 2;
        doc.repo.getData().repeatList = {repeat};
        doc.note(0, 8, {rec(0, 3)});
        doc.note(8, 8, {rec(5, 2, 0, 0, 1)});
        doc.note(16, 4, {rec(9, 1)});
        doc.note(20, 4, {rec(4, 3, 1)});
        doc.note(24, 8, {rec(-1, 2)});
        doc.note(32, 16, {rec(16, 3, 3)});
        doc.note(48, 8, {rec(12, 2), rec(13, 3), rec(14, 2)});
        doc.note(56, 8, {rec(23, 2, 0, 1)});
        doc.note(64, 28, {rec(7, 2, 4)});
        doc.note(92, 4, {rec(24, 3)});
        doc.note(96, 12, {rec(2, 1, 6)});
        doc.note(108, 2, {rec(3, 1)});
        doc.note(110, 2, {rec(5, 1)});
        doc.note(112, 16, {rec(-1, 2)});
        doc.note(128, 32, {rec(10, 3, 5)});
        MelokuScore& tie = doc.event(MelokuScore::kindTie, 8, 8);
        MelokuTie t;
        t.startString = 2;
        t.endString = 1;
        tie.tieList = {t};
        MelokuScore& lyric = doc.event(MelokuScore::kindLyric, 0, 8, 0);
        lyric.kashiList = {MelokuKashi{QStringLiteral("さくら")}};
        MelokuScore& com = doc.event(MelokuScore::kindComment, 32, 8);
        com.commentList = {MelokuComment{0, QStringLiteral("ゆっくり")}};
        const QSize size(1100, 200);
        MelokuPainterShamisen p(0, &doc.repo);
        kit::Canvas c(size);
        c.fillReplace(Qt::white);
        p.paint(c, size);
        c.recording().rasterize(size).save(QStringLiteral("/tmp/shamisen_strip_%1.png").arg(style));
    }
}
