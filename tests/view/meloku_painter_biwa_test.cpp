// The biwa painter: glyphs on the strip and the row pages.

#include "view_sheet_music/meloku_painter_biwa.h"

#include <gtest/gtest.h>

#include <QImage>

#include "canvas_ops_test_util.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "painter_layout_test_util.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

using canvasops::ofKind;
// Gives the helper a second name, which a using-declaration cannot do. Deducing the type with auto
// works only while texts names a single function, so an overload added there would stop this line
// from compiling.
const auto textsOf = canvasops::texts;

// A score document small enough that each expected coordinate can be worked out by hand. The
// constructor empties the lists it relies on, then adds the parts, one 4/4 time signature at bar 0
// and a symbol atlas; note() and event() append scores afterwards. Painters are handed the address
// of repo, so a Doc is declared before the painters that use it.
struct Doc {
    MelokuRepository repo;

    explicit Doc(int parts = 1) {
        MelokuData& d = repo.getData();
        d.chList.clear();
        d.chNameList.clear();
        d.tuningList.clear();
        d.beatList.clear();
        d.tempoList.clear();
        writable(d.scoreList).clear();
        d.song.clear();
        for (int i = 0; i < parts; ++i) {
            d.chList.append(std::make_shared<MelokuChData>(MelokuChData{.inst = 9}));
            d.chNameList.append(QStringLiteral("琵琶"));
        }
        d.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}));
        // The atlas is three 60-px cells side by side. The strip tests tell the symbols apart by
        // the source x of a cell (0, 60 or 120), so the solid black fill is enough.
        auto atlas = std::make_shared<QImage>(180, 60, QImage::Format_ARGB32);
        atlas->fill(Qt::black);
        d.imageBiwaLarge = atlas;
    }
    MelokuData& data() { return repo.getData(); }

    // Appends a note whose count matches its records. The returned reference stays valid because
    // the list shares ownership of the entry, and a test can use it to make the fields disagree
    // afterwards.
    MelokuScore& note(qint64 pos, qint64 len, QList<MelokuBiwa> recs, qint64 ch = 0) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = ch;
        e->position = pos;
        e->length = len;
        e->count = recs.size();
        e->kind = MelokuScore::kindNote;
        e->biwaList = recs;
        writable(data().scoreList).append(e);
        return *e;
    }
    // Fills in both a lyric and a tie whatever the kind is, so one helper serves both kinds of
    // event. For lyrics the tests pass the lyric line, 0 to 2, as ch. The tie joins string 1 to
    // string 4.
    void event(qint64 kind, qint64 pos, qint64 len, qint64 ch, const QString& text = {}) {
        auto e = std::make_shared<MelokuScore>();
        e->kind = kind;
        e->ch = ch;
        e->position = pos;
        e->length = len;
        e->kashiList = {MelokuKashi{text}};
        e->tieList = {MelokuTie{1, 4, 0}};
        writable(data().scoreList).append(e);
    }
};

MelokuBiwa rec(qint64 value, qint64 stringNo = 1, qint64 technique = 0, qint64 press = 0) {
    MelokuBiwa r;
    r.value = value;
    r.stringNo = stringNo;
    r.technique = technique;
    r.press = press;
    return r;
}

// Paints part 0 onto a recording canvas and returns the drawing operations instead of pixels. The
// width sets the expected numbers: 3072 px hold 512 ticks, so a tick is 6 px and 8 ticks are 48
// px.
QList<CanvasOp> strip(Doc& doc) {
    MelokuPainterBiwa p(0, &doc.repo);
    kit::Canvas c;
    p.paint(c, QSize(3072, 200));
    return c.recording().ops();
}

}  // namespace

TEST(BiwaStrip, EmptyPartStringsAndBeats) {
    Doc doc;
    const QList<CanvasOp> ops = strip(doc);
    QList<qreal> strings;
    int grey = 0;
    for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Line)) {
        // Colour is what separates the two sorts of line: this light grey marks the vertical beat
        // lines, and any other line is taken to be a string. Changing the grid colour in the
        // painter would make the grid count as strings here.
        if (op.paint.color == QColor(0xFFF5F5F5u)) {
            EXPECT_EQ(int(op.line.x1()) % 48, 0);
            ++grey;
        } else {
            EXPECT_EQ(op.line.x2(), 3072);
            strings.append(op.line.y1());
        }
    }
    // The strings are recorded from the top down, 24 px apart. String 4 is at y 64 and string 1 at
    // y 136, which is the base of most heights expected in the tests below.
    EXPECT_EQ(strings, (QList<qreal>{64, 88, 112, 136}));
    // One grey line for every 8 ticks of the 512, plus the one that closes the right edge: 65.
    EXPECT_EQ(grey, 512 / 8 + 1);
}

TEST(BiwaStrip, NotePlacesAndPressNumbers) {
    // The records split the note's width evenly: place i is at length * 6 / (count + 1) * (i + 1).
    // Three records over 24 ticks share 144 px and land on 36, 72 and 108, and 15 ticks with one
    // record give 90 / 2 = 45. A single record of 16 ticks is the exception: it stands at 24, like
    // one of 8 ticks, not at 48.
    struct Case {
        qint64 length;
        qint64 count;
        QList<qreal> xs;
    } cases[] = {{8, 1, {24}}, {16, 1, {24}}, {15, 1, {45}}, {24, 3, {36, 72, 108}}};
    for (const Case& k : cases) {
        Doc doc;
        QList<MelokuBiwa> recs;
        for (int i = 0; i < k.count; ++i) recs.append(rec(1));
        doc.note(0, k.length, recs);
        const QList<CanvasOp> numbers = textsOf(strip(doc), QStringLiteral("1"));
        ASSERT_EQ(numbers.size(), k.xs.size());
        for (int i = 0; i < k.xs.size(); ++i) {
            EXPECT_NEAR(numbers[i].deviceRect().left(), k.xs[i] - 3.75, 0.01);
            EXPECT_NEAR(numbers[i].deviceRect().top(), 136 - 27.5, 0.01);
        }
    }
    // Pressing changes the printed number and may add dots. Value 5 prints as 7 with one dot at
    // press 4, as 6 without dots at press 2 and as 9 without dots at press 7, while value 3 at
    // press 2 keeps its number and gets two dots.
    struct Press {
        qint64 value, press;
        QString number;
        int dots;
    } presses[] = {{5, 4, "7", 1}, {5, 2, "6", 0}, {3, 2, "3", 2}, {5, 7, "9", 0}};
    for (const Press& k : presses) {
        // A new document for each case, so that the numbers and dots counted belong to one note
        // only.
        Doc doc;
        doc.note(0, 8, {rec(k.value, 2, 0, k.press)});
        const QList<CanvasOp> ops = strip(doc);
        EXPECT_EQ(textsOf(ops, k.number).size(), 1) << k.value << "/" << k.press;
        EXPECT_EQ(ofKind(ops, CanvasOp::Kind::Oval).size(), k.dots) << k.value << "/" << k.press;
    }
}

TEST(BiwaStrip, RestStrokeSymbolsAndNothingForValueTen) {
    Doc doc;
    doc.note(8, 8, {rec(-1)});
    doc.note(16, 8, {rec(10)});
    doc.note(32, 8, {rec(11, 1)});
    doc.note(64, 8, {rec(12, 4)});
    const QList<CanvasOp> images = ofKind(strip(doc), CanvasOp::Kind::Image);
    // Four notes but three images: the record with value 10 adds none, so the indexes below skip
    // it.
    ASSERT_EQ(images.size(), 3);
    // The rest starts at tick 8, so its centre is 48 + 24 = 72 and the 30-px symbol spans 57 to
    // 87. It uses the third atlas cell, while values 11 and 12 use the first and second.
    EXPECT_EQ(images[0].rect, QRectF(QPointF(57, 35), QPointF(87, 65)));
    EXPECT_EQ(images[0].source, QRectF(120, 0, 60, 60));
    EXPECT_EQ(images[1].rect, QRectF(192 + 24, 131, 30, 30));
    EXPECT_EQ(images[1].source, QRectF(0, 0, 60, 60));
    EXPECT_EQ(images[2].rect, QRectF(384 + 24, 35, 30, 30));
    EXPECT_EQ(images[2].source, QRectF(60, 0, 60, 60));
    // Before the atlas is loaded nothing is drawn for them.
    doc.data().imageBiwaLarge.reset();
    EXPECT_TRUE(ofKind(strip(doc), CanvasOp::Kind::Image).isEmpty());
}

TEST(BiwaStrip, JoinedYuriStepsDown) {
    Doc doc;
    // Three adjoining notes with the same technique on one string, each a value lower than the one
    // before, so the second and third are drawn as continuations of the first.
    doc.note(0, 8, {rec(3, 1, 8)});
    doc.note(8, 8, {rec(2, 1, 8)});
    doc.note(16, 8, {rec(1, 1, 8)});
    const QList<CanvasOp> ops = strip(doc);
    // One triangle (the first note) and two curves.
    EXPECT_EQ(ofKind(ops, CanvasOp::Kind::Path).size(), 3);
    const QList<CanvasOp> dots = ofKind(ops, CanvasOp::Kind::Oval);
    ASSERT_EQ(dots.size(), 2);
    // Each step down in value lowers the dot by 8 px from string 1: 136 + 8 for the second note
    // and 136 + 16 for the third. Horizontally the second dot is centred on its note, at 48 + 24 =
    // 72.
    EXPECT_NEAR(dots[0].rect.top(), 136 + 8, 0.01);
    EXPECT_NEAR(dots[0].rect.left(), 72 - 2.4, 0.01);
    EXPECT_NEAR(dots[1].rect.top(), 136 + 16, 0.01);
}

TEST(BiwaStrip, TieRepeatAndArcs) {
    Doc doc;
    doc.event(MelokuScore::kindTie, 0, 16, 0);
    doc.data().repeatList.append(std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = 0, .length = 64, .count = 2, .mark = 0}));
    const QList<CanvasOp> ops = strip(doc);
    const QList<CanvasOp> paths = ofKind(ops, CanvasOp::Kind::Path);
    ASSERT_EQ(paths.size(), 1);
    const QPainterPath& tie = paths[0].path;
    // A move and one cubic curve make four path elements: start, two control points and end. Over
    // 16 ticks the tie is 96 px wide; it runs from 14 px below string 1 to 14 px below string 4,
    // with control points at a quarter and three quarters of the width, each 10 px lower than the
    // nearer end.
    ASSERT_EQ(tie.elementCount(), 4);
    EXPECT_EQ(QPointF(tie.elementAt(0)), QPointF(0, 150));
    EXPECT_EQ(QPointF(tie.elementAt(1)), QPointF(24, 160));
    EXPECT_EQ(QPointF(tie.elementAt(2)), QPointF(72, 88));
    EXPECT_EQ(QPointF(tie.elementAt(3)), QPointF(96, 78));
    const QList<CanvasOp> count = textsOf(ops, QStringLiteral("2回繰り返し"));
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0].deviceRect().topLeft(), QPointF(0, 15));
    QList<QRectF> bars;
    for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Rect)) bars.append(op.rect);
    // The repeat covers 64 ticks, or 384 px. Both 3-px bars lie inside that span, at 0 to 3 and
    // 381 to 384, and reach from string 4 to string 1.
    EXPECT_TRUE(bars.contains(QRectF(QPointF(0, 64), QPointF(3, 136))));
    EXPECT_TRUE(bars.contains(QRectF(QPointF(381, 64), QPointF(384, 136))));

    // ハジキ: the first quarter arc runs clockwise on screen, from the right
    // of its centre down to below it.
    Doc arcs;
    arcs.note(0, 8, {rec(1, 1, 9)});
    QList<CanvasOp> arcOps;
    // Keeps only paths that contain a curve, which leaves out straight-edged shapes. The break
    // adds each path once, however many curves it has.
    for (const CanvasOp& op : ofKind(strip(arcs), CanvasOp::Kind::Path))
        for (int i = 0; i < op.path.elementCount(); ++i)
            if (op.path.elementAt(i).type == QPainterPath::CurveToElement) {
                arcOps.append(op);
                break;
            }
    ASSERT_GE(arcOps.size(), 1);
    const QPainterPath& a = arcOps[0].path;
    const QPointF start = a.pointAtPercent(0);
    const QPointF end = a.pointAtPercent(1);
    // The arc's centre is (33, 128) and its radius 6, so it starts at (39, 128) and ends at (33,
    // 134). Since y grows downwards, that is a clockwise quarter; a reversed sweep would end above
    // the centre.
    EXPECT_NEAR(start.x(), 24 + 9 + 6, 0.1);
    EXPECT_NEAR(start.y(), 136 - 8, 0.1);
    EXPECT_NEAR(end.x(), 24 + 9, 0.1);
    EXPECT_NEAR(end.y(), 136 - 8 + 6, 0.1);
}

TEST(BiwaStrip, ShortRecordListAndOddValuesDrawNothing) {
    Doc doc;
    // The operations of the empty strip are the baseline, so the comparison below sees only what
    // the note adds.
    const qsizetype before = strip(doc).size();
    // Strings 0 and 5 lie outside 1 to 4, and technique 13 is past the highest one the tests draw,
    // 12. The count of 5 set next exceeds the three records, so the painter must stop at the end
    // of the list and not trust count.
    MelokuScore& e = doc.note(0, 8, {rec(1, 0), rec(1, 5), rec(3, 1, 13)});
    e.count = 5;
    EXPECT_EQ(strip(doc).size(), before);
}

TEST(BiwaPages, RowsOfWholeBars) {
    Doc doc;
    // Tick 288 falls in the third row, which covers 256 to 384, so the last note decides that
    // there are three rows of 128 ticks.
    doc.note(9 * 32, 8, {rec(1)});
    MelokuPainterBiwa p(0, &doc.repo);
    p.create(QSize(2894, 600), true, {0}, 0);
    EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0, 128, 256}));
    // A slot is the 500-px row and its lyric band: 640 px; the first page's
    // rows start 180 px down, below the author.
    EXPECT_EQ(p.getLinePositions(), (QList<int>{180, 820, 1460}));
    EXPECT_EQ(p.getPrintRows(), 3);
    EXPECT_EQ(p.getPageCount(), 1);

    Doc empty;
    MelokuPainterBiwa q(0, &empty.repo);
    q.create(QSize(2894, 600), true, {0}, 0);
    EXPECT_EQ(q.getPrintRows(), 1);
    bool found = false;
    // A document without notes still prints one row. Its slot is recognised by the clip, which
    // starts at the first page's 180 px and is a full 640-px slot high.
    for (const CanvasOp& op : q.getPages().picture(0).ops())
        if (op.clipped && op.clipRect == QRectF(0, 180, 577, 640)) found = true;
    EXPECT_TRUE(found);
}

// Five slots a page: a sixth slot's lyric band would reach the footer band
// (the part name 150 px above the page's bottom) once composed 150 px down.
TEST(BiwaPages, FiveSlotsAPageAndSlotsOfThreeParts) {
    Doc doc(3);
    // A note at the start of row 29, counted from 0, makes 30 rows, which fill six pages of five.
    // On a later page a sixth slot would end at 6 * 640 = 3840, or 3990 once composed, past the
    // limit of 4093 - 150 = 3943.
    doc.note(29 * 128, 8, {rec(1)});
    MelokuPainterBiwa p(0, &doc.repo);
    p.create(QSize(2894, 600), true, {0}, 0);
    QList<int> perPage(p.getPageCount(), 0);
    for (const int page : p.getLinePages()) ++perPage[page];
    EXPECT_EQ(perPage, (QList<int>{5, 5, 5, 5, 5, 5}));
    // Only the first page leaves room for the author, so the first slot of the second page starts
    // at 0 and not at 180.
    EXPECT_EQ(p.getLinePositions()[5], 0);

    Doc three(3);
    three.note(3 * 128, 8, {rec(1)}, 1);
    MelokuPainterBiwa second(1, &three.repo);
    second.create(QSize(2894, 600), true, {0, 1, 2}, 1);
    // Systems of three rows stay whole: one a page, the second part's row
    // always the second of its page.
    EXPECT_EQ(second.getLinePositions(), (QList<int>{820, 640, 640, 640}));
    EXPECT_EQ(second.getLinePages(), (QList<int>{0, 1, 2, 3}));
}

TEST(BiwaPages, LastSlotsLyricsEndAboveTheFooterBand) {
    Doc doc;
    doc.note(12 * 128, 8, {rec(1)});
    for (qint64 row = 0; row < 13; ++row)
        for (qint64 line = 0; line < 3; ++line)
            doc.event(MelokuScore::kindLyric, 128 * row, 8, line, QStringLiteral("はなのいろ"));
    MelokuPainterBiwa p(0, &doc.repo);
    p.create(QSize(2894, 600), true, {0}, 0);
    int lyrics = 0;
    for (int page = 0; page < p.getPageCount(); ++page) {
        for (const CanvasOp& op : p.getPages().picture(page).ops()) {
            if (op.kind != CanvasOp::Kind::Text || op.text != QStringLiteral("はなのいろ"))
                continue;
            ++lyrics;
            EXPECT_LE(op.deviceRect().bottom() + MelokuPainterBase::composedTop, 4093 - 150)
                << "page " << page;
        }
    }
    // Without this count the test would also pass if lyrics were dropped, because the loop checks
    // only the texts it finds.
    EXPECT_EQ(lyrics, 13 * 3);
}

TEST(BiwaPages, SongAfterFiveSlotsOfALaterPage) {
    Doc doc;
    // Ten rows fill two pages exactly, so the song has to start below the fifth slot of page 1, at
    // 5 * 640 + 210 = 3410.
    doc.note(9 * 128, 8, {rec(1)});
    QStringList song;
    for (int i = 0; i < 40; ++i) song.append(QStringLiteral("歌 %1").arg(i));
    doc.data().song = song.join(QLatin1Char('\n'));
    doc.data().setting.printSong = true;
    MelokuPainterBiwa p(0, &doc.repo);
    p.create(QSize(2894, 600), true, {0}, 0);
    EXPECT_EQ(p.getSongStartPage(), 1);
    EXPECT_EQ(p.getSongStartOffset(), 5 * 640 + 210);
    EXPECT_EQ(p.getSongFirstLines(), (QList<int>{0, 0, 2}));
    EXPECT_EQ(p.getPageCount(), 3);
}

TEST(BiwaPages, EveryRowKeepsItsThreeLyricLines) {
    // The last row of a page and a row followed by another part's row, with
    // one part and with two: each lyric line prints whole in its own slot.
    for (const QList<int> parts : {QList<int>{0}, QList<int>{0, 1}}) {
        Doc doc(2);
        doc.note(5 * 128, 8, {rec(1)});
        doc.note(5 * 128, 8, {rec(1)}, 1);
        for (const qint64 at : {qint64(0), qint64(5 * 128)})
            for (int line = 0; line < 3; ++line)
                doc.event(MelokuScore::kindLyric, at, 8, line, QStringLiteral("はなのいろ"));
        MelokuPainterScore score(&doc.repo, parts, MelokuPainterBiwa::layoutKind);
        score.init(QSize(2894, 600), true, parts);
        const auto* last = score.painters.back().get();
        // The cast holds because the score was built with the biwa's layoutKind. The last painter
        // is used because its row is the lowest of the system.
        const auto* biwa = static_cast<const MelokuPainterBiwa*>(last);
        for (const int row : {0, 5}) {
            score.page = biwa->getLinePages()[row];
            kit::Canvas page(QSize(2894, 4093));
            page.fillReplace(Qt::white);
            score.paint(page, QSize(2894, 600));
            const QImage img = page.take().rasterize(QSize(2894, 4093));
            const int top = biwa->getLinePositions()[row] + 150;
            for (int line = 0; line < 3; ++line) {
                // Lyric lines are 40 px apart. The search leaves out 5 px at the top and bottom of
                // each, so ink from a neighbouring line is less likely to count.
                const int y0 = top + MelokuPainterBiwa::lyricTop + 40 * line;
                bool ink = false;
                for (int y = y0 + 5; y < y0 + 35 && !ink; ++y)
                    for (int x = 280; x < 520 && !ink; ++x) ink = qGray(img.pixel(x, y)) < 128;
                EXPECT_TRUE(ink) << parts.size() << " parts, row " << row << " line " << line;
            }
            // Nothing of the slot below the page's usable height.
            EXPECT_LE(top - 150 + MelokuPainterBiwa::slotHeight, 3993);
        }
    }
}

// A strip and a row with the notation's usual marks, rasterised: the strip
// keeps its strings and the page is built.
TEST(BiwaStrip, UsualMarksKeepTheStringsAndBuildAPage) {
    Doc doc;
    doc.data().tuningList.append(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 0, .position = 0, .tuning = 0, .key = 0, .customList = {}}));
    qint64 t = 0;
    // Runs through techniques 0 to 12 while value, string, press and fingering cycle at different
    // rates, to mix the marks. The notes end at tick 280, or 1680 px, so all of them fit on the
    // 2000-px strip.
    for (qint64 tech = 0; tech <= 12; ++tech) {
        MelokuBiwa r = rec(tech % 2 == 0 ? 0 : 3, 1 + tech % 4, tech, tech % 3);
        r.techniqueString = 1;
        r.fingering = tech % 2;
        doc.note(t, 8, {r});
        t += 16;
    }
    doc.note(t, 8, {rec(5, 2, 8, 4)});
    doc.note(t + 8, 8, {rec(5, 2, 8, 2)});
    doc.note(t + 16, 8, {rec(4, 2, 8, 0)});
    doc.note(t + 24, 8, {rec(-1)});
    doc.note(t + 32, 8, {rec(11, 1)});
    doc.note(t + 40, 8, {rec(12, 4)});
    doc.event(MelokuScore::kindTie, t + 48, 16, 0);
    doc.note(t + 48, 24, {rec(1, 1), rec(2, 2), rec(3, 3)});
    doc.event(MelokuScore::kindLyric, 0, 8, 0, QStringLiteral("ぎおんしょうじゃ"));
    MelokuPainterBiwa p(0, &doc.repo);
    kit::Canvas c(QSize(2000, 200));
    c.fillReplace(Qt::white);
    p.paint(c, QSize(2000, 200));
    const QImage img = c.take().rasterize(QSize(2000, 200));
    // String 4, a 1-px line on a whole y: its ink is shared by the rows above
    // and below, so it is summed over a few rows.
    int ink = 0;
    for (int y = 61; y <= 67; ++y) ink += 255 - qGray(img.pixel(1000, y));
    // A black line split evenly over two pixel rows gives each about half of 255, so one row alone
    // could miss this limit while the sum is near 255.
    EXPECT_GT(ink, 128);
    p.create(QSize(2894, 600), true, {0}, 0);
    const QImage* page = p.getPages().image(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size(), QSize(2894, 4093));
}

TEST(BiwaPages, GuardsOfTheKit) {
    // No parts listed, a page that does not exist, a time signature of no length.
    Doc doc;
    // A bar of zero ticks cannot move a loop that steps by bar length, so both the page layout and
    // the strip must cope with it.
    doc.data().beatList.first()->signature = {0, 4};
    doc.note(40, 8, {rec(1)});
    MelokuPainterBiwa p(0, &doc.repo);
    p.create(QSize(2894, 600), true, {}, 0);
    EXPECT_EQ(p.getPrintRows(), p.getLineStartTicks().size());
    kit::Canvas c;
    // Pages count from 0, so the page count itself is the first index without a page; painting it
    // must record nothing.
    p.paintPicture(c, p.getPageCount(), QSize(2894, 600), 140, 140);
    EXPECT_TRUE(c.recording().isEmpty());
    kit::Canvas s;
    p.paint(s, QSize(3072, 200));
    EXPECT_FALSE(s.recording().isEmpty());
}

// Three parts composed together: the rows of one stretch of bars (a system)
// stand on one page for every part.
TEST(BiwaPages, ASystemOfThreePartsStaysOnOnePage) {
    Doc doc(3);
    for (qint64 ch = 0; ch < 3; ++ch) doc.note(20 * 128, 8, {rec(1)}, ch);
    const QList<int> parts{0, 1, 2};
    MelokuPainterScore score(&doc.repo, parts, MelokuPainterBiwa::layoutKind);
    score.init(QSize(2894, 600), true, parts);
    const MelokuPainterBase* first =
        painterlayout::expectWholeSystems(score, MelokuPainterBiwa::slotHeight);
    ASSERT_NE(first, nullptr);
    // Makes sure the rows really run over several pages; on a single page the check for whole
    // systems would prove nothing.
    EXPECT_GT(first->getLinePages().last(), 1);
    // Every slot ends above the footer band once composed 150 px down.
    const auto* last = static_cast<const MelokuPainterBiwa*>(score.painters[2].get());
    for (const int top : last->getLinePositions())
        EXPECT_LE(top + MelokuPainterBiwa::slotHeight, 4093 - 2 * 150);
}
