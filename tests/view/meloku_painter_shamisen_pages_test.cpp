// The shamisen painter's column pages (Katei and Kensei-Aoyanagi) through
// the kit's recording canvas, and composed through the score composer.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "model/def/def_labels.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "shamisen_fixture.h"
#include "tuplet_ink_test_util.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/meloku_painter_shamisen.h"

using kit::CanvasOp;
using namespace shamisen_test;

namespace {

const QSize kColumnSize(280, 4093);
constexpr int kKateiLayout = 3;
constexpr int kKenseiLayout = 2;

MelokuChData& part(Doc& doc, int i = 0) {
    return *doc.repo.getData().chList[i];
}

void addPart(Doc& doc, qint64 inst, qint64 style) {
    auto p = std::make_shared<MelokuChData>();
    p->inst = inst;
    p->style = style;
    doc.repo.getData().chList.append(p);
    doc.repo.getData().chNameList.append(QStringLiteral("パート") +
                                         QString::number(doc.repo.getData().chList.size()));
}

// The painter of part 0 (or `channel`) laid out on column pages.
std::unique_ptr<MelokuPainterShamisen> pagesOf(Doc& doc, QList<int> channels = {0},
                                               int channel = 0) {
    auto p = std::make_unique<MelokuPainterShamisen>(channel, &doc.repo);
    p->create(kColumnSize, true, channels, channel);
    return p;
}

// Tempo and time-signature texts off, so that only the notes write digits.
void notesOnly(Doc& doc) {
    doc.repo.getData().setting.printBeat = false;
    doc.repo.getData().setting.printTempo = false;
}

// A character written downwards stands a little right of the given left
// edge when it is narrow; the left edge it was given lies within that.
void expectVerticalLeft(const CanvasOp& op, qreal left) {
    EXPECT_GE(topLeft(op).x(), left - 1e-6) << op.text.toStdString();
    EXPECT_LT(topLeft(op).x(), left + op.font.pixelSize() / 2.0) << op.text.toStdString();
}

QList<CanvasOp> ovals(const kit::Recording& r, qreal width) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : ofKind(r, CanvasOp::Kind::Oval))
        if (qAbs(op.deviceRect().width() - width) < 1e-6) out.append(op);
    return out;
}

// Vertical lines of a given length range (underlines, bracket arms).
QList<QLineF> verticals(const kit::Recording& r, qreal minLength, qreal maxLength) {
    QList<QLineF> out;
    for (const CanvasOp& op : ofKind(r, CanvasOp::Kind::Line)) {
        const QLineF l = op.transform.map(op.line);
        if (l.dx() == 0 && l.length() >= minLength && l.length() <= maxLength) out.append(l);
    }
    return out;
}

// The ops of a page's tuplet pieces, one list a piece: each piece is set
// with its own scale and move down the column, its ops sharing them.
QList<QList<qsizetype>> piecesBySetting(const kit::Recording& r) {
    std::map<qint64, QList<qsizetype>> byMove;
    for (qsizetype i = 0; i < r.ops().size(); ++i) {
        const CanvasOp& op = r.ops().at(i);
        if (op.transform.m11() < 1 - 1e-9) byMove[qRound64(op.transform.dy() * 64)].append(i);
    }
    QList<QList<qsizetype>> pieces;
    for (const auto& [move, ops] : byMove) pieces.append(ops);
    return pieces;
}

QImage compose(Doc& doc, QList<int> channels, int layout, int page = 0) {
    MelokuPainterScore score(&doc.repo, channels, layout);
    score.init(kColumnSize, true, channels);
    kit::Canvas c(kit::PageSet::portrait);
    c.fillReplace(Qt::white);
    score.page = page;
    score.paint(c, kColumnSize);
    return c.recording().rasterize();
}

bool dark(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}

}  // namespace

// --- Katei pages ---

TEST(ShamisenKateiPages, ColumnsRightToLeftOverPages) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 40);
    const auto p = pagesOf(doc);
    EXPECT_EQ(p->getScoreHeightPaper(), 280);
    ASSERT_EQ(p->getLinePositions().size(), 10);
    EXPECT_EQ(p->getLinePositions().mid(0, 7), (QList<int>{1614, 1334, 1054, 774, 494, 214, 2454}));
    EXPECT_EQ(p->getLinePages().mid(5, 2), (QList<int>{0, 1}));
    for (qsizetype i = 0; i < p->getLineStartTicks().size(); ++i)
        EXPECT_EQ(p->getLineStartTicks().at(i), 128 * i);
    EXPECT_EQ(p->getPageCount(), 2);
    EXPECT_EQ(p->getPrintRows(), 10);
}

TEST(ShamisenKateiPages, LongBarTakesAColumnOfItsOwn) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}, {1, {5, 1}}, {2, {4, 4}}});
    fill(doc, 32 + 160 + 64);
    const auto p = pagesOf(doc);
    ASSERT_GE(p->getLineStartTicks().size(), 3);
    EXPECT_EQ(p->getLineStartTicks().mid(0, 3), (QList<qint64>{0, 32, 192}));
    // The long column is copied whole (4480 px) onto its page; the page cuts it.
    bool sawLong = false;
    for (const CanvasOp& op : p->getPages().picture(0).ops())
        if (op.kind == CanvasOp::Kind::Replace || !op.clipped)
            continue;
        else if (qAbs(op.clipRect.height() - (28 * 160 + 1)) < 1e-6)
            sawLong = true;
    EXPECT_TRUE(sawLong);
}

TEST(ShamisenKateiPages, TuningChangesAfterTheStartInTheirColumn) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 12);
    auto first = std::make_shared<MelokuTuning>();
    auto later = std::make_shared<MelokuTuning>();
    later->position = 200;
    later->tuning = 1;
    doc.repo.getData().tuningList = {first, later};
    const auto p = pagesOf(doc);
    QString laterName = Def::tuningNameShamisen(1, 0);
    laterName.remove(QLatin1Char('-'));
    // The name's characters, at its size: the whole name, in the column
    // from tick 128, inside the one beat's box that starts at its tick
    // (72 ticks down the column, every beat 8 ticks): no rule across the
    // column runs between its characters, and nothing is written at tick 0.
    QString written;
    QRectF ink;
    for (const CanvasOp& op : ofKind(p->getPages().picture(0), CanvasOp::Kind::Text)) {
        if (op.font.pixelSize() != 40) continue;
        written += op.text;
        ink = ink.united(op.deviceRect());
    }
    EXPECT_EQ(written.remove(QLatin1Char(' ')), QString(laterName).remove(QLatin1Char(' ')));
    EXPECT_GE(ink.left(), 1334);
    EXPECT_LE(ink.right(), 1334 + 280);
    EXPECT_GT(ink.top(), 72 * 28);
    EXPECT_LT(ink.bottom(), 80 * 28);
}

TEST(ShamisenKateiPages, HoldMarksRestsAndLabels) {
    // A whole note on the beat in the first column (left edge 1614).
    struct Case {
        qint64 pos, len;
        QList<qreal> circles;  // tick offsets of full-beat marks
        QList<qreal> halves;   // of half-beat marks
    } cases[] = {
        {0, 32, {8, 16, 24}, {}}, {4, 32, {4, 12, 20}, {28}}, {0, 12, {}, {8}},
        {4, 12, {4}, {}},         {0, 28, {8, 16}, {24}},
    };
    for (const Case& k : cases) {
        Doc doc(1);
        setBeats(doc, {{0, {4, 4}}});
        doc.note(k.pos, k.len, {rec(5, 2)});
        const auto p = pagesOf(doc);
        const kit::Recording& r = p->getPages().picture(0);
        const qreal e = 1614;
        const qreal y = 28.0 * k.pos;
        QList<qreal> circles;
        for (const CanvasOp& op : ovals(r, 70)) circles << (op.deviceRect().top() - y - 20) / 28;
        EXPECT_EQ(circles, k.circles) << k.pos << " " << k.len;
        for (const CanvasOp& op : ovals(r, 70)) EXPECT_NEAR(op.deviceRect().left(), e + 50, 1e-6);
        QList<qreal> halves;
        for (const CanvasOp& op : ofKind(r, CanvasOp::Kind::Path)) {
            const QRectF b = op.transform.map(op.path).boundingRect();
            if (qAbs(b.width() - 70) < 1e-6) halves << (b.top() - y - 20) / 28;
        }
        EXPECT_EQ(halves, k.halves) << k.pos << " " << k.len;
        const auto label = texts(r, Def::scaleNameShamisenKatei(5, 2));
        ASSERT_EQ(label.size(), 1);
        EXPECT_NEAR(topLeft(label[0]).x(), e + 48, 1e-6);
        EXPECT_NEAR(topLeft(label[0]).y(), y - 8, 1e-6);
        EXPECT_EQ(label[0].font.pixelSize(), 80);
    }
    // Rests: a circle on the beat, a triangle off it, a short one half as tall.
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    doc.note(0, 8, {rec(-1, 2)});
    doc.note(12, 4, {rec(-1, 2)});
    doc.note(16, 2, {rec(-1, 2)});
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    const auto circles = ovals(r, 70);
    ASSERT_EQ(circles.size(), 1);
    EXPECT_EQ(circles[0].deviceRect(), QRectF(1614 + 48, 17.5, 70, 70));
    QList<QRectF> triangles;
    for (const CanvasOp& op : ofKind(r, CanvasOp::Kind::Path))
        triangles << op.transform.map(op.path).boundingRect();
    ASSERT_EQ(triangles.size(), 2);
    EXPECT_EQ(triangles[0], QRectF(1614 + 48, 28 * 12 + 17.5, 70, 70));
    EXPECT_EQ(triangles[1], QRectF(1614 + 48, 28 * 16 + 17.5, 70, 35));
}

TEST(ShamisenKateiPages, SharpsDotsStackingAndTriplet) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    doc.note(0, 8, {rec(16, 3)});
    doc.note(0, 8, {rec(24, 3)});
    doc.note(32, 8, {rec(1, 2), rec(2, 2), rec(3, 2)});
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    // The second note at a tick stands 74 px right of the first.
    const auto four = texts(r, Def::scaleNameShamisenKatei(16, 3));
    const auto zero = texts(r, Def::scaleNameShamisenKatei(24, 3));
    ASSERT_EQ(four.size(), 1);
    ASSERT_EQ(zero.size(), 1);
    EXPECT_NEAR(topLeft(four[0]).x(), 1614 + 48, 1e-6);
    EXPECT_NEAR(topLeft(zero[0]).x(), 1614 + 74 + 48, 1e-6);
    const auto sharps = texts(r, QStringLiteral("#"));
    ASSERT_EQ(sharps.size(), 1);
    EXPECT_NEAR(topLeft(sharps[0]).x(), 1614 + 48 - 20, 1e-6);
    EXPECT_NEAR(topLeft(sharps[0]).y(), -8 - 20, 1e-6);
    QList<qreal> dots;
    for (const CanvasOp& op : ovals(r, 16)) dots << op.deviceRect().left();
    std::sort(dots.begin(), dots.end());
    const qreal I = 1614 + 140;
    EXPECT_EQ(dots, (QList<qreal>{I - 20, I + 74 - 20, I + 74}));
    // A triplet of eighths: its pieces set whole (scaled alike, in order down
    // the beat), the bracket to the left with its count by its middle: the
    // half-beat rule crosses there, and the count stands off it, within the
    // bracket's gap (24 px) of the middle.
    const auto first = texts(r, Def::scaleNameShamisenKatei(1, 2));
    ASSERT_EQ(first.size(), 1);
    EXPECT_LT(first[0].transform.m22(), 1);
    EXPECT_DOUBLE_EQ(first[0].transform.m11(), first[0].transform.m22());
    const auto third = texts(r, Def::scaleNameShamisenKatei(3, 2));
    ASSERT_EQ(third.size(), 1);
    EXPECT_GT(topLeft(third[0]).y(), topLeft(first[0]).y());
    const auto number = texts(r, QStringLiteral("3"));
    ASSERT_EQ(number.size(), 1);
    EXPECT_NEAR(topLeft(number[0]).x(), 1614 + 12, 1e-6);
    const QList<QLineF> arms = verticals(r, 8, 28 * 8);
    ASSERT_FALSE(arms.isEmpty());
    qreal top = arms.first().y1();
    qreal bottom = top;
    for (const QLineF& l : arms) {
        top = qMin(top, qMin(l.y1(), l.y2()));
        bottom = qMax(bottom, qMax(l.y1(), l.y2()));
    }
    EXPECT_NEAR(topLeft(number[0]).y(), (top + bottom) / 2 - 36, 24);
    EXPECT_NE(topLeft(number[0]).y(), (top + bottom) / 2 - 36);
}

TEST(ShamisenKateiPages, RepeatedNoteStartsAfreshAtBarLinesAndColumns) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    doc.note(0, 8, {rec(5, 2)});
    doc.note(8, 8, {rec(5, 2, 1)});  // repeated: the mark alone
    doc.note(24, 8, {rec(5, 2)});
    doc.note(32, 8, {rec(5, 2, 1)});  // starts a bar: label and small mark
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    const auto label = texts(r, Def::scaleNameShamisenKatei(5, 2));
    ASSERT_EQ(label.size(), 3);
    const auto marks = texts(r, QStringLiteral("∧"));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].font.pixelSize(), 80);
    EXPECT_NEAR(topLeft(marks[0]).x(), 1614 + 48, 1e-6);
    EXPECT_EQ(marks[1].font.pixelSize(), 60);
    EXPECT_NEAR(topLeft(marks[1]).x(), 1614 - 12, 1e-6);
    EXPECT_NEAR(topLeft(marks[1]).y(), 28 * 32 + 20, 1e-6);
}

TEST(ShamisenKateiPages, SlideWithoutItsImageAndEmptyEventsDrawNothing) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    doc.repo.getData().imageShamisenKateiSuriage.reset();
    doc.repo.getData().imageShamisenKateiSurisage.reset();
    doc.note(0, 8, {rec(5, 2, 3)});
    MelokuScore& empty = doc.note(8, 8, {});
    empty.count = 0;
    MelokuScore& shortList = doc.note(16, 8, {rec(7, 2)});
    shortList.count = 3;  // claims more records than it holds
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    EXPECT_TRUE(ofKind(r, CanvasOp::Kind::Image).isEmpty());
    EXPECT_TRUE(texts(r, Def::scaleNameShamisenKatei(5, 2)).isEmpty());
    EXPECT_EQ(texts(r, Def::scaleNameShamisenKatei(7, 2)).size(), 1);
    // With the image there, the first slide takes the slide-down glyph.
    auto down = std::make_shared<QImage>(10, 10, QImage::Format_ARGB32);
    down->fill(Qt::black);
    doc.repo.getData().imageShamisenKateiSurisage = down;
    const auto q = pagesOf(doc);
    const auto images = ofKind(q->getPages().picture(0), CanvasOp::Kind::Image);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].deviceRect(), QRectF(1614 + 36, 12, 84, 84));
}

TEST(ShamisenKateiPages, LyricsPitchNotesStayInTheirColumn) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    part(doc).inst = 15;
    part(doc).subInst = 2;
    fill(doc, 32 * 4);
    doc.note(32 * 4, 16, {rec(5, 2)});
    const auto p = pagesOf(doc);
    ASSERT_GE(p->getLinePositions().size(), 2);
    const auto label = texts(p->getPages().picture(0), Def::scaleNameShamisenKatei(5, 2));
    ASSERT_EQ(label.size(), 1);
    EXPECT_NEAR(topLeft(label[0]).x(), 1334 + 48, 1e-6);
    // No hold marks; a hold line instead.
    EXPECT_TRUE(ovals(p->getPages().picture(0), 70).isEmpty());
    const auto lines = verticals(p->getPages().picture(0), 300, 400);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_NEAR(lines[0].x1(), 1334 + 210, 1e-6);
}

TEST(ShamisenKateiPages, TextsOfTheFirstPartAndTies) {
    Doc doc(1);
    addPart(doc, 2, 1);
    setBeats(doc, {{0, {4, 4}}, {8, {3, 4}}});
    doc.repo.getData().setting.printBeat = true;
    doc.repo.getData().setting.printTempo = true;
    fill(doc, 32 * 12);
    MelokuScore& lyric = doc.event(MelokuScore::kindLyric, 32, 8, 1);
    lyric.kashiList = {MelokuKashi{QStringLiteral("歌")}};
    MelokuScore& comment = doc.event(MelokuScore::kindComment, 40, 8);
    comment.commentList = {MelokuComment{0, QStringLiteral("静")}};
    MelokuScore& tie = doc.event(MelokuScore::kindTie, 48, 16);
    tie.tieList = {MelokuTie{}};
    const auto a = pagesOf(doc, {0, 1}, 0);
    const auto b = pagesOf(doc, {0, 1}, 1);
    const auto lyricA = texts(a->getPages().picture(0), QStringLiteral("歌"));
    ASSERT_EQ(lyricA.size(), 1);
    expectVerticalLeft(lyricA[0], 1614 + 180 + 34);  // the second line of the band
    EXPECT_NEAR(topLeft(lyricA[0]).y(), 28 * 32, 1e-6);
    EXPECT_TRUE(texts(b->getPages().picture(0), QStringLiteral("歌")).isEmpty());
    const auto com = texts(a->getPages().picture(0), QStringLiteral("静"));
    ASSERT_EQ(com.size(), 1);
    expectVerticalLeft(com[0], 1614);
    // The 3/4 from bar 8 (tick 256) opens part 0's third column (slot 4 at 494).
    const auto three = texts(a->getPages().picture(0), QStringLiteral("3"));
    ASSERT_FALSE(three.isEmpty());
    expectVerticalLeft(three[0], 494 + 220);
    EXPECT_NEAR(topLeft(three[0]).y(), 0, 1e-6);
    EXPECT_TRUE(texts(b->getPages().picture(0), QStringLiteral("3")).isEmpty());
    bool tieSeen = false;
    for (const CanvasOp& op : ofKind(a->getPages().picture(0), CanvasOp::Kind::Path)) {
        const QRectF box = op.transform.map(op.path).boundingRect();
        if (qAbs(box.left() - (1614 + 200)) < 1e-6 && qAbs(box.height() - 28 * 16) < 1e-6)
            tieSeen = true;
    }
    EXPECT_TRUE(tieSeen);
}

TEST(ShamisenKateiPages, TwoPartsTakeEverySecondSlotAndKeepSystemsTogether) {
    Doc doc(1);
    addPart(doc, 2, 1);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 40);
    const auto a = pagesOf(doc, {0, 1}, 0);
    const auto b = pagesOf(doc, {0, 1}, 1);
    ASSERT_EQ(a->getLinePositions().size(), 10);
    ASSERT_EQ(b->getLinePositions().size(), 10);
    EXPECT_EQ(a->getLinePositions().mid(0, 3), (QList<int>{1614, 1054, 494}));
    EXPECT_EQ(b->getLinePositions().mid(0, 3), (QList<int>{1334, 774, 214}));
    // A later page has room for nine columns, but a system of two never splits: eight.
    EXPECT_EQ(a->getLinePages(), (QList<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(b->getLinePages(), a->getLinePages());
    for (qsizetype i = 0; i < 10; ++i)
        EXPECT_EQ(b->getLinePositions().at(i), a->getLinePositions().at(i) - 280) << i;
    EXPECT_EQ(a->getLinePositions().at(7), 2454);
    EXPECT_EQ(b->getPrintRows(), 20);
}

TEST(ShamisenKateiPages, ComposedBarBands) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 40);
    const QImage page = compose(doc, {0}, kKateiLayout);
    for (const int y : {150, 1046, 1942, 2838}) {
        for (const int x : {1620, 1760, 1888}) {
            EXPECT_TRUE(dark(page, x, y + 1)) << x << " " << y;
            EXPECT_TRUE(dark(page, x, y + 4)) << x << " " << y;
            EXPECT_FALSE(dark(page, x, y + 12)) << x << " " << y;
        }
    }
}

TEST(ShamisenKateiPages, SongReservation) {
    Doc doc(1);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 8);  // two columns
    doc.repo.getData().setting.printSong = true;
    doc.repo.getData().song = QStringLiteral("一\n二\n三");
    const auto p = pagesOf(doc);
    EXPECT_EQ(p->getSongStartPage(), 0);
    EXPECT_EQ(p->getSongStartOffset(), 280 * 3 + 840 + 210);
    doc.repo.getData().setting.printSong = false;
    MelokuPainterShamisen q(0, &doc.repo);
    q.create(kColumnSize, true, {0}, 0);
    EXPECT_EQ(q.getSongStartOffset(), 0);
    EXPECT_EQ(q.getPageCount(), 1);
}

// --- Kensei-Aoyanagi pages ---

TEST(ShamisenKenseiPages, ColumnsOfWholeBarsInFiveHundredPixelSlots) {
    struct Case {
        qint64 num;
        qint64 columnTicks;
    } cases[] = {{4, 192}, {3, 192}, {2, 192}};
    for (const Case& k : cases) {
        Doc doc(2);
        setBeats(doc, {{0, {k.num, 4}}});
        fill(doc, 8 * k.num * 40);
        const auto p = pagesOf(doc);
        EXPECT_EQ(p->getScoreHeightPaper(), 500);
        ASSERT_GE(p->getLineStartTicks().size(), 2);
        EXPECT_EQ(p->getLineStartTicks().at(1), k.columnTicks) << k.num;
    }
    Doc doc(3);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 192 * 8);
    const auto p = pagesOf(doc);
    EXPECT_EQ(p->getLinePositions(), (QList<int>{1394, 894, 394, 2234, 1734, 1234, 734, 234}));
    EXPECT_EQ(p->getPageCount(), 2);
}

TEST(ShamisenKenseiPages, DigitDashesDotsAndUnderlinesDownTheColumn) {
    Doc doc(2);
    notesOnly(doc);
    setBeats(doc, {{0, {4, 4}}});
    doc.note(0, 16, {rec(1, 1)});   // half: one dash
    doc.note(16, 12, {rec(1, 1)});  // dotted quarter: one dot
    doc.note(28, 1, {rec(1, 1)});   // 1 tick: half height, three marks
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    const qreal X = 1394 + 140;
    const auto ones = texts(r, QStringLiteral("1"));
    ASSERT_EQ(ones.size(), 3);
    const qreal y0 = 18.0 * 8 / 2;  // a half stands 4 ticks in
    EXPECT_NEAR(topLeft(ones[0]).x(), X - 18.75, 1e-6);
    EXPECT_NEAR(topLeft(ones[0]).y(), y0 - 12 - 37.5, 1e-6);
    EXPECT_EQ(ones[0].font.pixelSize(), 75);
    const auto dashes = ovals(r, 4.5);
    ASSERT_EQ(dashes.size(), 1);
    EXPECT_EQ(dashes[0].deviceRect(), QRectF(X, y0 - 45 + 144, 4.5, 75));
    const qreal y1 = 18 * 16 + 18.0 * 12 / 2;
    const auto dots = ovals(r, 9);
    ASSERT_EQ(dots.size(), 1);
    EXPECT_EQ(dots[0].deviceRect(), QRectF(X, y1 + 35.25, 9, 9));
    const qreal y2 = 18 * 28 + 18.0 / 2;
    EXPECT_NEAR(ones[2].transform.m22(), 0.5, 1e-9);
    EXPECT_NEAR(topLeft(ones[2]).y(), y2 - 12 - 37.5 * 0.5, 1e-6);
    QList<qreal> marks;
    for (const QLineF& l : verticals(r, 1, 20)) marks << l.x1();
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (QList<qreal>{X - 54, X - 45, X - 36}));
}

TEST(ShamisenKenseiPages, ChordsStepRightAndTripletBracket) {
    Doc doc(2);
    notesOnly(doc);
    setBeats(doc, {{0, {4, 4}}});
    doc.note(0, 8, {rec(1, 1)});
    doc.note(0, 8, {rec(3, 1)});
    doc.note(32, 8, {rec(1, 1), rec(1, 1), rec(1, 1)});
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    const qreal X = 1394 + 140;
    const auto one = texts(r, QStringLiteral("1"));
    const auto two = texts(r, QStringLiteral("2"));
    ASSERT_EQ(one.size(), 4);
    ASSERT_EQ(two.size(), 1);
    EXPECT_NEAR(topLeft(two[0]).x() - topLeft(one[0]).x(), 63, 1e-6);
    // Triplet pieces 36 px apart are set whole, scaled alike, in order down
    // the note's stretch of the column.
    for (int i = 1; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(one[i].transform.m11(), one[i].transform.m22());
        EXPECT_LT(one[i].transform.m22(), 1);
        if (i > 1) EXPECT_GT(topLeft(one[i]).y(), topLeft(one[i - 1]).y());
    }
    const auto count = texts(r, QStringLiteral("3"));
    ASSERT_EQ(count.size(), 1);
    EXPECT_NEAR(topLeft(count[0]).x(), X - 96, 1e-6);
    QList<QLineF> arms;
    for (const QLineF& l : verticals(r, 20, 60))
        if (l.x1() < X - 60) arms << l;  // the underlines stand right of the bracket
    ASSERT_EQ(arms.size(), 2);
    EXPECT_NEAR(arms[0].x1(), X - 72, 1e-6);
    // The arms leave 36 px round the bracket's middle, where the count stands.
    EXPECT_NEAR(arms[0].length(), arms[1].length(), 1e-6);
    const qreal gapTop = qMax(arms[0].y1(), arms[0].y2());
    const qreal gapBottom = qMin(arms[1].y1(), arms[1].y2());
    EXPECT_NEAR(gapBottom - gapTop, 36, 1e-6);
    EXPECT_NEAR(topLeft(count[0]).y(), (gapTop + gapBottom) / 2 - 27, 1e-6);
}

TEST(ShamisenKenseiPages, DigitTableAndStringOffsets) {
    for (const KenseiDigitCase& k : kenseiDigitCases()) {
        Doc doc(2);
        notesOnly(doc);
        setBeats(doc, {{0, {4, 4}}});
        auto t = std::make_shared<MelokuTuning>();
        t->tuning = k.tuning;
        doc.repo.getData().tuningList = {t};
        doc.note(0, 8, {rec(k.value, k.stringNo)});
        const auto p = pagesOf(doc);
        const kit::Recording& r = p->getPages().picture(0);
        const auto digit = texts(r, k.digit);
        ASSERT_EQ(digit.size(), 1) << k.value;
        const qreal x = topLeft(digit[0]).x();
        int before = 0, after = 0;
        for (const CanvasOp& op : texts(r, QStringLiteral("・")))
            (topLeft(op).x() < x ? before : after)++;
        EXPECT_EQ(before, k.dotsBefore) << k.value;
        EXPECT_EQ(after, k.dotsAfter) << k.value;
        if (!k.sign.isEmpty()) {
            const auto sign = texts(r, k.sign);
            ASSERT_EQ(sign.size(), 1) << k.value;
            EXPECT_NEAR(topLeft(sign[0]).x(), x - 38.25 + 18.75, 1e-6);
        }
    }
}

TEST(ShamisenKenseiPages, AoyanagiStringsTiesAndBrackets) {
    Doc doc(3);
    notesOnly(doc);
    setBeats(doc, {{0, {4, 4}}});
    doc.note(0, 8, {rec(1, 1)});
    doc.note(8, 8, {rec(1, 3)});
    doc.note(32, 8, {rec(1, 2), rec(1, 1), rec(1, 3)});
    MelokuScore& tie = doc.event(MelokuScore::kindTie, 0, 8);
    MelokuTie t;
    t.startString = 1;
    t.endString = 3;
    tie.tieList = {t};
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    const qreal X = 1394 + 140;
    const auto strings = verticals(r, 1000, 1e9);
    QList<qreal> xs;
    for (const QLineF& l : strings) xs << l.x1();
    EXPECT_EQ(xs, (QList<qreal>{X - 72, X, X + 72}));
    const auto ones = texts(r, QStringLiteral("1"));
    ASSERT_GE(ones.size(), 1);
    EXPECT_NEAR(topLeft(ones[0]).x(), X - 72 - 18.75, 1e-6);
    // The tie runs from string 1's side to string 3's, bowing 30 px right.
    bool tieSeen = false;
    for (const CanvasOp& op : ofKind(r, CanvasOp::Kind::Path)) {
        const QPainterPath path = op.transform.map(op.path);
        if (path.elementCount() != 4) continue;
        EXPECT_NEAR(path.elementAt(0).x, X - 72 + 36, 1e-6);
        EXPECT_NEAR(path.elementAt(1).x, X - 72 + 66, 1e-6);
        EXPECT_NEAR(path.elementAt(2).x, X + 72 + 66, 1e-6);
        EXPECT_NEAR(path.elementAt(3).x, X + 72 + 36, 1e-6);
        EXPECT_NEAR(path.elementAt(3).y, 18 * 8, 1e-6);
        tieSeen = true;
    }
    EXPECT_TRUE(tieSeen);
    // The bracket stands left of the lowest string used (string 1).
    const auto count = texts(r, QStringLiteral("3"));
    ASSERT_EQ(count.size(), 1);
    EXPECT_NEAR(topLeft(count[0]).x(), X - 72 - 96, 1e-6);
}

TEST(ShamisenKenseiPages, TextsBesideTheColumns) {
    Doc doc(2);
    setBeats(doc, {{0, {4, 4}}, {6, {3, 4}}});
    doc.repo.getData().setting.printBeat = true;
    doc.repo.getData().setting.printTempo = true;
    auto tempo = std::make_shared<MelokuTempo>();
    tempo->bpm = 90;
    doc.repo.getData().tempoList = {tempo};
    auto t0 = std::make_shared<MelokuTuning>();
    auto t1 = std::make_shared<MelokuTuning>();
    t1->position = 200;
    t1->tuning = 2;
    doc.repo.getData().tuningList = {t0, t1};
    fill(doc, 192 + 24 * 8);
    MelokuScore& lyric = doc.event(MelokuScore::kindLyric, 8, 8, 2);
    lyric.kashiList = {MelokuKashi{QStringLiteral("歌")}};
    MelokuScore& comment = doc.event(MelokuScore::kindComment, 16, 8);
    comment.commentList = {MelokuComment{0, QStringLiteral("静")}};
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    const qreal X0 = 1394 + 140;
    const qreal X1 = 894 + 140;
    // Tuning names, tempos and time signatures stand right of the lyric
    // band, 400 and 450 px into the slot, clear of the marks beside the numerals.
    const auto bpm = texts(r, QStringLiteral("♩"));
    ASSERT_EQ(bpm.size(), 1);  // the tempo at tick 0 is written too
    expectVerticalLeft(bpm[0], X0 - 140 + 450);
    const auto three = texts(r, QStringLiteral("3"));
    ASSERT_EQ(three.size(), 1);  // 3/4 from tick 192: the second column's top
    expectVerticalLeft(three[0], X1 - 140 + 450);
    EXPECT_NEAR(topLeft(three[0]).y(), 0, 1e-6);
    EXPECT_EQ(texts(r, QStringLiteral("／")).size(), 1);  // not the first time signature
    const QString name = Def::tuningNameShamisen(2, 0);
    const auto tuning = texts(r, name.left(1));
    ASSERT_EQ(tuning.size(), 1);  // only the change after the start
    expectVerticalLeft(tuning[0], X1 - 140 + 400);
    EXPECT_NEAR(topLeft(tuning[0]).y(), 18 * 8, 1e-6);
    const auto sung = texts(r, QStringLiteral("歌"));
    ASSERT_EQ(sung.size(), 1);
    expectVerticalLeft(sung[0], X0 + 120 + 2 * 46);  // the third lyric line
    const auto com = texts(r, QStringLiteral("静"));
    ASSERT_EQ(com.size(), 1);
    expectVerticalLeft(com[0], X0 - 108);
}

TEST(ShamisenKenseiPages, AoyanagiChangesStandClearOfTheOuterString) {
    Doc doc(3);
    setBeats(doc, {{0, {4, 4}}, {6, {3, 4}}});
    doc.repo.getData().setting.printBeat = true;
    doc.repo.getData().setting.printTempo = true;
    fill(doc, 192 + 24 * 8);
    const auto p = pagesOf(doc);
    const kit::Recording& r = p->getPages().picture(0);
    const auto bpm = texts(r, QStringLiteral("♩"));
    ASSERT_EQ(bpm.size(), 1);
    expectVerticalLeft(bpm[0], 1394 + 140 + 120);
    const auto three = texts(r, QStringLiteral("3"));
    ASSERT_EQ(three.size(), 1);
    expectVerticalLeft(three[0], 894 + 140 + 150);
    // A half-note triplet has room for whole digits.
    Doc wide(2);
    notesOnly(wide);
    setBeats(wide, {{0, {4, 4}}});
    wide.note(0, 16, {rec(1, 1), rec(1, 1), rec(1, 1)});
    const auto q = pagesOf(wide);
    const auto ones = texts(q->getPages().picture(0), QStringLiteral("1"));
    ASSERT_EQ(ones.size(), 3);
    EXPECT_NEAR(ones[0].transform.m22(), 1, 1e-9);
}

// A tuplet's pieces on a Kensei page stand whole (digits, signs, octave
// dots and underlines scaled alike, not squashed) inside the note's stretch
// of the column, each clear of the others, of the bar line and of the
// bracket; the bracket spans them.
TEST(ShamisenKenseiPages, ATripletsPiecesStandWholeAndApart) {
    struct Case {
        const char* name;
        qint64 position;
        qint64 length;
        qreal least;
        int paper;  // between the pieces' ink
    } cases[] = {{"a triplet opening a bar", 32, 8, 0.5, 6}, {"a short triplet", 44, 4, 0.25, 2}};
    for (const Case& c : cases) {
        Doc doc(2);
        notesOnly(doc);
        setBeats(doc, {{0, {4, 4}}});
        doc.note(c.position, c.length, {rec(12, 2), rec(13, 3), rec(14, 2)});  // #4 1 #5
        const auto p = pagesOf(doc);
        const kit::Recording& r = p->getPages().picture(0);
        const QList<QList<qsizetype>> pieces = piecesBySetting(r);
        ASSERT_EQ(pieces.size(), 3) << c.name;
        const qreal top = 18 * qreal(c.position);
        const qreal bottom = 18 * qreal(c.position + c.length);
        QRectF all;
        for (const auto& piece : pieces) {
            for (const qsizetype i : piece) {
                const CanvasOp& op = r.ops().at(i);
                EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22()) << c.name;
                EXPECT_GE(op.transform.m22(), c.least) << c.name;
                const QRect ink = tupletink::inkOf(r, i).box();
                if (ink.isNull()) continue;
                all |= QRectF(ink);
                EXPECT_GE(ink.top(), top) << c.name;
                EXPECT_LE(ink.bottom(), bottom) << c.name;
            }
        }
        const QStringList faults = tupletink::clearanceFaults(r, pieces, c.paper, 1);
        EXPECT_TRUE(faults.isEmpty()) << c.name << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
        // The bracket's ends stand level with the first piece's top and the
        // last one's foot.
        QList<CanvasOp> number = texts(r, QStringLiteral("3"));
        number.removeIf([](const CanvasOp& op) { return op.bounds.left() > 1394 + 140 - 60; });
        ASSERT_EQ(number.size(), 1) << c.name;
        EXPECT_NEAR(topLeft(number[0]).y(), all.center().y() - 27, 4) << c.name;
    }
}

// An Aoyanagi group over several strings: each piece on its own string's
// line, all at one scale of half size or more, every piece's ink clear of
// every other piece's and inside the note's stretch of the column.
TEST(ShamisenKenseiPages, AnAoyanagiGroupOverSeveralStringsStandsAtHalfSizeAndApart) {
    struct Case {
        const char* name;
        qint64 position;
        qint64 length;
        QList<MelokuShamisen> pieces;
    } cases[] = {
        {"five over the three strings in a beat",
         40,
         8,
         {rec(12, 1, 1), rec(13, 2), rec(14, 3, 5), rec(13, 2), rec(12, 1, 1)}},
        {"five opening a bar", 32, 8, {rec(1, 1), rec(3, 3), rec(1, 1), rec(3, 3), rec(1, 1)}},
        {"three in a half beat", 44, 4, {rec(12, 1), rec(14, 3), rec(13, 2)}},
    };
    for (const Case& c : cases) {
        Doc doc(3);
        notesOnly(doc);
        setBeats(doc, {{0, {4, 4}}});
        doc.note(c.position, c.length, c.pieces);
        const auto p = pagesOf(doc);
        const kit::Recording& r = p->getPages().picture(0);
        const QList<QList<qsizetype>> pieces = piecesBySetting(r);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        const qreal top = 18 * qreal(c.position);
        const qreal bottom = 18 * qreal(c.position + c.length);
        QList<QList<tupletink::Ink>> inks;
        for (const auto& piece : pieces) {
            QList<tupletink::Ink> own;
            for (const qsizetype i : piece) {
                const CanvasOp& op = r.ops().at(i);
                EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22()) << c.name;
                EXPECT_GE(op.transform.m22(), 0.5 - 1e-9) << c.name << " " << op.text.toStdString();
                own.append(tupletink::inkOf(r, i));
                const QRect ink = own.last().box();
                if (ink.isNull()) continue;
                EXPECT_GE(ink.top(), top) << c.name;
                EXPECT_LE(ink.bottom(), bottom) << c.name;
            }
            inks.append(own);
        }
        for (qsizetype a = 0; a < inks.size(); ++a)
            for (qsizetype b = a + 1; b < inks.size(); ++b)
                for (const tupletink::Ink& x : inks.at(a))
                    for (const tupletink::Ink& y : inks.at(b))
                        EXPECT_FALSE(tupletink::within(x, y, 2))
                            << c.name << ": pieces " << a << " and " << b << " meet";
    }
}

// A Katei page's tuplet stands whole and apart in its beat: each piece
// scaled alike (never squashed along the column), none touching another,
// a beat or half-beat rule, a bar block or the bracket, inside the note's
// stretch of the column.
TEST(ShamisenKateiPages, ATupletsPiecesStandWholeAndApartInTheirBeat) {
    struct Case {
        const char* name;
        qint64 position;
        QList<MelokuShamisen> pieces;
    } cases[] = {
        {"a triplet", 40, {rec(1, 2), rec(2, 2), rec(3, 2)}},
        {"a 5-tuplet after a bar", 32, {rec(12, 3), rec(1, 2), rec(2, 2), rec(3, 2), rec(12, 3)}}};
    for (const Case& c : cases) {
        Doc doc(1);
        notesOnly(doc);
        setBeats(doc, {{0, {4, 4}}});
        doc.note(c.position, 8, c.pieces);
        const auto p = pagesOf(doc);
        const kit::Recording& r = p->getPages().picture(0);
        const QList<QList<qsizetype>> pieces = piecesBySetting(r);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        for (const auto& piece : pieces)
            for (const qsizetype i : piece) {
                const CanvasOp& op = r.ops().at(i);
                EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22()) << c.name;
                const QRect ink = tupletink::inkOf(r, i).box();
                if (ink.isNull()) continue;
                EXPECT_GE(ink.top(), 28 * c.position) << c.name;
                EXPECT_LE(ink.bottom(), 28 * (c.position + 8)) << c.name;
            }
        const QStringList faults = tupletink::clearanceFaults(r, pieces, 2, 1);
        EXPECT_TRUE(faults.isEmpty()) << c.name << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// A Katei page tuplet's count stands clear of the beat and half-beat rules
// its bracket runs across: a triplet over a whole beat has its middle on
// the half-beat rule, and its count moves off it, the bracket's gap with it.
TEST(ShamisenKateiPages, ATupletsCountStandsClearOfTheRules) {
    struct Case {
        const char* name;
        qint64 position;
        qint64 length;
        QList<MelokuShamisen> pieces;
    } cases[] = {{"a triplet over a beat", 40, 8, {rec(1, 2), rec(2, 2), rec(3, 2)}},
                 {"a triplet over two beats", 32, 16, {rec(1, 2), rec(2, 2), rec(3, 2)}},
                 {"a 5-tuplet over a beat",
                  32,
                  8,
                  {rec(12, 3), rec(1, 2), rec(2, 2), rec(3, 2), rec(12, 3)}}};
    for (const Case& c : cases) {
        Doc doc(1);
        notesOnly(doc);
        setBeats(doc, {{0, {4, 4}}});
        doc.note(c.position, c.length, c.pieces);
        const auto p = pagesOf(doc);
        const kit::Recording& r = p->getPages().picture(0);
        const QString count = QString::number(c.pieces.size());
        QRect ink;
        for (qsizetype i = 0; i < r.ops().size(); ++i) {
            const CanvasOp& op = r.ops().at(i);
            if (op.kind == CanvasOp::Kind::Text && op.text == count && op.font.pixelSize() == 48)
                ink = tupletink::inkOf(r, i).box();
        }
        ASSERT_FALSE(ink.isNull()) << c.name;
        // The rules stand every 4 ticks, 28 px a tick, 2 px thick.
        for (qint64 t = c.position; t <= c.position + c.length; t += 4) {
            const int rule = int(28 * t);
            EXPECT_TRUE(ink.bottom() < rule - 2 || ink.top() > rule + 2)
                << c.name << ": the count from " << ink.top() << " to " << ink.bottom()
                << " on the rule at " << rule;
        }
        // It stays by its bracket, inside the note's stretch.
        EXPECT_GE(ink.top(), 28 * c.position) << c.name;
        EXPECT_LE(ink.bottom(), 28 * (c.position + c.length)) << c.name;
    }
}

// A later tempo stands whole inside one beat's box: a beat rule running
// between its characters cuts it in two. Where no box near its bar holds
// it at its size, it is set smaller, never under half.
TEST(ShamisenKateiPages, ALaterTempoStandsInsideOneBeatsBox) {
    struct Case {
        const char* name;
        qint64 position;
        qint64 bpm;
        QList<qint64> lyricLines;  // the lyric lines written on every beat
    } cases[] = {{"a two-digit tempo on a beat", 40, 96, {}},
                 {"a two-digit tempo between beats among lyrics", 52, 96, {0, 1}},
                 {"a two-digit tempo on a bar line among lyrics", 64, 84, {0, 1}},
                 {"a three-digit tempo on a beat", 40, 108, {}},
                 // Lyrics on every beat of the tempo's own lane: a box beside it.
                 {"a three-digit tempo on a beat, its lane full of lyrics", 40, 108, {1, 2}},
                 {"a three-digit tempo between beats, its lane full of lyrics", 52, 116, {1, 2}}};
    for (const Case& c : cases) {
        Doc doc(1);
        setBeats(doc, {{0, {4, 4}}});
        doc.repo.getData().setting.printTempo = true;
        fill(doc, 128);
        doc.repo.getData().tempoList = {
            std::make_shared<MelokuTempo>(MelokuTempo{.position = 0, .bpm = 80}),
            std::make_shared<MelokuTempo>(MelokuTempo{.position = c.position, .bpm = c.bpm})};
        for (qint64 t = 0; t < 128; t += 8)
            for (const qint64 line : c.lyricLines)
                doc.event(MelokuScore::kindLyric, t, 8, line).kashiList = {
                    MelokuKashi{QStringLiteral("はる")}};
        const auto p = pagesOf(doc);
        const kit::Recording& r = p->getPages().picture(0);
        // The tempo's characters are the page's only texts of theirs below
        // the first tempo, on one line or wrapped.
        const QString tempo = QStringLiteral("♩＝") + QString::number(c.bpm);
        QRect ink;
        QString found;
        int smallest = 60;
        for (qsizetype i = 0; i < r.ops().size(); ++i) {
            const CanvasOp& op = r.ops().at(i);
            if (op.kind != CanvasOp::Kind::Text || op.text.isEmpty() ||
                op.transform.map(op.rect).boundingRect().top() <= 28 * 4 ||
                !std::ranges::all_of(op.text, [&](QChar ch) { return tempo.contains(ch); }))
                continue;
            ink |= tupletink::inkOf(r, i).box();
            found += op.text;
            smallest = qMin(smallest, op.font.pixelSize());
        }
        ASSERT_FALSE(ink.isNull()) << c.name;
        // Whole: every character of it written once.
        EXPECT_EQ(found.size(), tempo.size()) << c.name << " " << found.toStdString();
        for (const QChar ch : tempo) EXPECT_TRUE(found.contains(ch)) << c.name;
        // The beat rules stand every 8 ticks, 28 px a tick.
        for (qint64 t = 0; t <= 128; t += 8) {
            const int rule = int(28 * t);
            EXPECT_TRUE(ink.bottom() < rule - 2 || ink.top() > rule + 2)
                << c.name << ": the tempo from " << ink.top() << " to " << ink.bottom()
                << " across the rule at " << rule;
        }
        // Legible: at least half its size (60 px), on one line or wrapped.
        EXPECT_GE(smallest, 60 / 2) << c.name;
        // Beside its bar, in its column.
        EXPECT_LE(qAbs(ink.top() - 28 * c.position), 28 * 16) << c.name;
    }
}

TEST(ShamisenKenseiPages, SongTextPagesAndLongBars) {
    Doc doc(2);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 192 * 2);  // two columns: the second slot of page 1
    doc.repo.getData().setting.printSong = true;
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QString::number(i);
    doc.repo.getData().song = lines.join(QLatin1Char('\n'));
    const auto p = pagesOf(doc);
    EXPECT_EQ(p->getSongStartPage(), 0);
    EXPECT_EQ(p->getSongStartOffset(), 2550);
    EXPECT_EQ(2734 - p->getSongStartOffset(), 184);
    EXPECT_EQ(p->getSongFirstLines(), (QList<int>{0, 1, 31}));
    EXPECT_EQ(p->getPageCount(), 3);

    // A bar longer than a column stands alone; its column runs off the page foot.
    Doc wide(2);
    setBeats(wide, {{0, {4, 4}}, {1, {40, 4}}, {2, {4, 4}}});
    fill(wide, 32 + 320 + 32);
    const auto q = pagesOf(wide);
    EXPECT_EQ(q->getLineStartTicks(), (QList<qint64>{0, 32, 352}));
    EXPECT_EQ(q->getPages().image(0)->size(), kit::PageSet::portrait);
}

TEST(ShamisenKenseiPages, SeveralPartsFollowTheComposersSlots) {
    Doc doc(2);
    addPart(doc, 2, 2);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 192 * 2);
    const auto a = pagesOf(doc, {0, 1}, 0);
    const auto b = pagesOf(doc, {0, 1}, 1);
    // Slots 0 and 1 on the first page; the second system opens page 2.
    EXPECT_EQ(a->getLinePositions(), (QList<int>{1394, 2234}));
    EXPECT_EQ(b->getLinePositions(), (QList<int>{894, 1734}));
    EXPECT_EQ(a->getLinePages(), (QList<int>{0, 1}));
    EXPECT_EQ(b->getPrintRows(), 4);
    // The composer copies the first part's column into the slot the painter used.
    const QImage page = compose(doc, {0, 1}, kKenseiLayout, 1);
    EXPECT_TRUE(dark(page, 2234 + 140, 150 + 1));  // the first bar of the second column
}

TEST(ShamisenKenseiPages, ComposedBarLines) {
    Doc doc(2);
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 12);
    const QImage page = compose(doc, {0}, kKenseiLayout);
    const int X = 1394 + 140;
    for (const int bar : {1, 2, 3, 4, 5}) {
        const int y = 150 + 18 * 32 * bar;
        EXPECT_TRUE(dark(page, X - 60, y + 2)) << bar;
        EXPECT_TRUE(dark(page, X + 60, y + 2)) << bar;
        EXPECT_FALSE(dark(page, X + 90, y + 2)) << bar;
    }
}

// Marks after a long note near a column's end continue at the top of the
// part's next column, never below the frame: Katei hold marks (and rest
// circles), Kensei-Aoyanagi length dots and dashes.
TEST(ShamisenColumnPages, LongNotesNearAColumnsEndContinueInTheNextColumn) {
    struct Case {
        qint64 style;
        qint64 columnTicks;
        qreal tick;  // px a tick
    } cases[] = {{1, 128, 28}, {2, 192, 18}, {3, 192, 18}};
    for (const Case& c : cases) {
        Doc doc(c.style);
        setBeats(doc, {{0, {4, 4}}});
        notesOnly(doc);
        doc.note(c.columnTicks - 8, 32, {rec(1, 2)});  // half a bar in the next column
        doc.note(c.columnTicks - 40, 32, {rec(-1, 2)});
        doc.note(3 * c.columnTicks, 8, {rec(1, 2)});
        auto p = pagesOf(doc);
        const qreal bottom = c.tick * qreal(c.columnTicks);
        const qreal first = p->getLinePositions().at(0);
        int later = 0;
        for (const CanvasOp& op : p->getPages().picture(0).ops()) {
            if (op.kind != CanvasOp::Kind::Oval && op.kind != CanvasOp::Kind::Path) continue;
            const QRectF r = op.kind == CanvasOp::Kind::Path
                                 ? op.transform.mapRect(op.path.boundingRect())
                                 : op.deviceRect();
            if (r.left() >= first && r.right() <= first + 500) {
                EXPECT_LE(r.bottom(), bottom + 1) << c.style;
            }
            if (r.right() <= first && r.top() < 200) ++later;
        }
        EXPECT_GT(later, 0) << c.style;
    }
}

TEST(ShamisenKenseiPages, AoyanagiCommentsStandInTheirOwnColumn) {
    Doc doc(3);
    setBeats(doc, {{0, {4, 4}}});
    doc.note(0, 8, {rec(1, 2)});
    doc.note(400, 8, {rec(1, 2)});
    doc.event(MelokuScore::kindComment, 8, 0).commentList = {
        MelokuComment{0, QStringLiteral("静")}};
    auto p = pagesOf(doc);
    const qreal left = p->getLinePositions().at(0);
    const auto comment = texts(p->getPages().picture(0), QStringLiteral("静"));
    ASSERT_EQ(comment.size(), 1);
    EXPECT_GE(topLeft(comment[0]).x(), left);
    EXPECT_LE(topLeft(comment[0]).x() + 39, left + 500);
}

// Lyric lines 0, 1 and 2, a comment and a tuning change on a column's last
// tick stand whole, once, in the part's own column slot: moved up to end
// with the column rather than running below it into the footer.
TEST(ShamisenColumnPages, TextsOnAColumnsLastTickStandWholeInIt) {
    struct Case {
        qint64 style;
        qint64 columnTicks;
        qreal tick;  // px a tick
        int extent;  // the slot across the column
    } cases[] = {{1, 128, 28, 280}, {2, 192, 18, 500}, {3, 192, 18, 500}};
    const QStringList lyrics = {QStringLiteral("あいうえお"), QStringLiteral("かきくけこ"),
                                QStringLiteral("さしすせそ")};
    const QString comment = QStringLiteral("ゆっくりと");
    for (const Case& c : cases) {
        for (const QList<int>& channels : {QList<int>{0}, QList<int>{0, 1, 2}}) {
            Doc doc(c.style);
            while (doc.repo.getData().chList.size() < channels.size()) addPart(doc, 2, c.style);
            setBeats(doc, {{0, {4, 4}}});
            notesOnly(doc);
            const qint64 last = c.columnTicks - 1;
            doc.note(0, 8, {rec(1, 2)});
            doc.note(3 * c.columnTicks, 8, {rec(1, 2)});
            for (qsizetype line = 0; line < lyrics.size(); ++line)
                doc.event(MelokuScore::kindLyric, last, 0, int(line)).kashiList = {
                    MelokuKashi{lyrics.at(line)}};
            doc.event(MelokuScore::kindComment, last, 0).commentList = {MelokuComment{0, comment}};
            auto tuning = std::make_shared<MelokuTuning>();
            tuning->position = last;
            tuning->tuning = 1;
            doc.repo.getData().tuningList.append(tuning);
            const auto p = pagesOf(doc, channels, 0);
            const MelokuLinePoint at = p->realPos(last);
            ASSERT_EQ(at.line, 0);
            const qreal left = at.y;
            const qreal bottom = c.tick * qreal(c.columnTicks);
            QStringList written = lyrics;
            written << comment;
            const QString name = Def::tuningNameShamisen(1, 0).remove(QLatin1Char('-'));
            written << name;
            for (const QString& text : written) {
                for (const QChar ch : {text.front(), text.back()}) {
                    // The texts' fonts are smaller than the notes' labels ("二").
                    QList<CanvasOp> glyphs = texts(p->getPages().picture(at.page), QString(ch));
                    glyphs.removeIf([](const CanvasOp& op) { return op.font.pixelSize() >= 60; });
                    // Written across the column, a tuning name or a comment
                    // stands a line at a time.
                    if ((text == name || text == comment) && glyphs.isEmpty())
                        for (const CanvasOp& op : p->getPages().picture(at.page).ops())
                            if (op.kind == CanvasOp::Kind::Text && op.text.size() > 1 &&
                                text.contains(op.text) && op.text.contains(ch))
                                glyphs.append(op);
                    ASSERT_EQ(glyphs.size(), 1) << c.style << " " << text.toStdString();
                    const QRectF r = glyphs[0].deviceRect();
                    EXPECT_GE(r.left(), left) << c.style << " " << text.toStdString();
                    EXPECT_LE(r.right(), left + c.extent) << c.style << " " << text.toStdString();
                    EXPECT_GE(r.top(), 0) << c.style << " " << text.toStdString();
                    EXPECT_LE(r.bottom(), bottom + 1e-6) << c.style << " " << text.toStdString();
                }
            }
        }
    }
}

// --- strip and pages alike ---

namespace {

// The texts a painter writes, in order, on its strip or on all its pages.
QStringList writtenTexts(const kit::Recording& r) {
    QStringList out;
    for (const CanvasOp& op : ofKind(r, CanvasOp::Kind::Text)) out << op.text;
    return out;
}

QStringList stripTexts(Doc& doc) {
    MelokuPainterShamisen p(0, &doc.repo);
    kit::Canvas c(QSize(3000, 200));
    p.paint(c, QSize(3000, 200));
    return writtenTexts(c.recording());
}

QStringList pageTexts(Doc& doc, QSize size) {
    MelokuPainterShamisen p(0, &doc.repo);
    p.create(size, true, {0}, 0);
    QStringList out;
    for (int i = 0; i < p.getPages().count(); ++i) out << writtenTexts(p.getPages().picture(i));
    return out;
}

}  // namespace

// Every notation decides a note event's glyphs and marks once for the strip
// and the pages: the texts of a bar of varied notes (techniques, fingers,
// sharps, octave dots, rests, a triplet) come in the same order on both.
TEST(ShamisenNotations, StripAndPagesWriteTheSameMarksInTheSameOrder) {
    struct Case {
        qint64 style;
        QSize pageSize;
    };
    const QList<Case> cases = {
        {0, QSize(2894, 600)}, {1, kColumnSize}, {2, kColumnSize}, {3, kColumnSize}};
    for (const Case& k : cases) {
        Doc doc(k.style);
        notesOnly(doc);
        setBeats(doc, {{0, {4, 4}}});
        doc.note(0, 8, {rec(16, 3, 1, 0, 2)});
        doc.note(8, 8, {rec(12, 2, 2, 0, 1)});
        doc.note(16, 4, {rec(-1, 2)});
        doc.note(20, 4, {rec(24, 1, 3, 0, 3)});
        doc.note(24, 8, {rec(1, 2, 0, 0, 4), rec(2, 2), rec(9, 3, 1)});
        doc.note(32, 8, {rec(4, 1, 4)});
        // Empty, the part writes only what stands beside its notes.
        Doc empty(k.style);
        notesOnly(empty);
        setBeats(empty, {{0, {4, 4}}});
        const auto noteTexts = [](QStringList all, const QStringList& beside) {
            for (const QString& t : beside) all.removeOne(t);
            all.removeAll(QString());
            return all;
        };
        const QStringList onStrip = noteTexts(stripTexts(doc), stripTexts(empty));
        const QStringList onPages =
            noteTexts(pageTexts(doc, k.pageSize), pageTexts(empty, k.pageSize));
        EXPECT_GE(onStrip.size(), 8) << k.style;
        EXPECT_EQ(onStrip, onPages) << k.style << " strip: " << onStrip.join(' ').toStdString()
                                    << " pages: " << onPages.join(' ').toStdString();
    }
}
