// The taishou-goto painter's strip, checked through the recording canvas.

#include "view_sheet_music/meloku_painter_taishou.h"

#include <gtest/gtest.h>

#include "canvas_ops_test_util.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

using canvasops::ofKind;
using canvasops::texts;

// The lists a new document may bring are emptied, so the counts in these tests see only what a
// test adds. One 4/4 entry and one part of instrument 5 are put back.
struct Fixture {
    MelokuRepository repo;

    Fixture() {
        MelokuData& d = repo.getData();
        d.chList.clear();
        writable(d.scoreList).clear();
        d.tuningList.clear();
        d.repeatList.clear();
        d.beatList.clear();
        auto beat = std::make_shared<MelokuBeat>();
        beat->signature = {4, 4};
        d.beatList.append(beat);
        auto part = std::make_shared<MelokuChData>();
        part->inst = 5;
        d.chList.append(part);
    }

    // The score list holds shared pointers, so the returned reference stays valid while later
    // notes are appended. Tests use it to change a record or to make count disagree with the list.
    MelokuScore& note(qint64 pos, qint64 len, QList<qint64> values, qint64 ch = 0) {
        auto ev = std::make_shared<MelokuScore>();
        ev->ch = ch;
        ev->position = pos;
        ev->length = len;
        ev->count = values.size();
        for (qint64 v : values) ev->taishouList.append(MelokuTaishou{v, 0, 0});
        writable(repo.getData().scoreList).append(ev);
        return *ev;
    }

    // The strip of part 0 as recorded on a 200-px-high canvas.
    QList<CanvasOp> strip(int width = 1200) {
        // A fresh painter for each call, so the strip shows the notes as they stand now.
        MelokuPainterTaishou p(0, &repo);
        p.create(QSize(width, 200), false, {0}, 0);
        kit::Canvas c(QSize(width, 200));
        p.paint(c, QSize(width, 200));
        return c.recording().ops();
    }
};

// Lines that are not the grid (grid lines are vertical at whole ticks x 6).
QList<CanvasOp> horizontalLines(const QList<CanvasOp>& ops) {
    QList<CanvasOp> out;
    // Adding 1 to both sides keeps qFuzzyCompare usable near zero, where its relative tolerance
    // shrinks to nothing.
    for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Line))
        if (qFuzzyCompare(op.line.y1() + 1, op.line.y2() + 1)) out.append(op);
    return out;
}

QList<CanvasOp> ovals(const QList<CanvasOp>& ops) {
    return ofKind(ops, CanvasOp::Kind::Oval);
}

constexpr qreal kC = 100;  // centre line of a 200-px strip

}  // namespace

TEST(PainterTaishou, LengthMarksOfSingleNotes) {
    // Each note starts at tick 64, which is 64 * 6 = 384 px. Below 16 ticks the digit stands in
    // the middle of the note, 3 px per tick in; from 16 on it stays 24 px in and dashes fill the
    // rest. Length 14 gives 42 and two dots, length 40 gives 24 and 40 / 8 - 1 = 4 dashes.
    struct Case {
        qint64 length;
        qreal digitX;  // centre after the event start
        int dashes, dots, underlines;
        bool dotAfterDashes;
    } cases[] = {
        {16, 24, 1, 0, 0, false}, {32, 24, 3, 0, 0, false}, {40, 24, 4, 0, 0, false},
        {12, 36, 0, 1, 0, false}, {24, 24, 2, 0, 0, false}, {28, 24, 2, 0, 0, true},
        {14, 42, 0, 2, 0, false}, {4, 12, 0, 0, 1, false},  {2, 6, 0, 0, 2, false},
        {1, 3, 0, 0, 3, false},
    };
    for (const Case& k : cases) {
        Fixture f;
        f.note(64, k.length, {14});
        const auto ops = f.strip();
        const auto digit = texts(ops, "2");
        ASSERT_EQ(digit.size(), 1) << k.length;
        const qreal x = 384 + k.digitX;
        EXPECT_DOUBLE_EQ(digit[0].deviceRect().left(), x - 6.25) << k.length;
        EXPECT_DOUBLE_EQ(digit[0].deviceRect().top(), kC - 12.5) << k.length;
        const auto dashes = texts(ops, "―");
        ASSERT_EQ(dashes.size(), k.dashes) << k.length;
        for (int i = 0; i < k.dashes; ++i)
            EXPECT_DOUBLE_EQ(dashes[i].deviceRect().left(), x - 6.75 + 48 * (i + 1)) << k.length;
        const auto dots = ovals(ops);
        EXPECT_EQ(dots.size(), k.dots + (k.dotAfterDashes ? 1 : 0)) << k.length;
        if (k.dots > 0) EXPECT_DOUBLE_EQ(dots[0].rect.left(), x + 11.75);
        if (k.dotAfterDashes) EXPECT_DOUBLE_EQ(dots[0].rect.left(), x + 125.75);
        const auto under = horizontalLines(ops);
        ASSERT_EQ(under.size(), k.underlines) << k.length;
        // Underlines take 4 px a tick where the note has 6, which leaves a gap before the next
        // note's line.
        for (int u = 0; u < k.underlines; ++u)
            EXPECT_DOUBLE_EQ(under[u].line.length(), 4.0 * k.length) << k.length;
    }
}

TEST(PainterTaishou, TripletSpreadsPiecesUnderABracket) {
    Fixture f;
    f.note(0, 8, {12, 14, 16});
    const auto ops = f.strip();
    const char* digits[] = {"1", "2", "3"};
    // Three pieces cut the event's 48 px into four equal steps of 12, so no digit sits on its
    // edge.
    const qreal xs[] = {12, 24, 36};
    for (int i = 0; i < 3; ++i) {
        const auto d = texts(ops, digits[i]);
        ASSERT_EQ(d.size(), i == 2 ? 2 : 1);  // "3" is also the bracket's number
        EXPECT_DOUBLE_EQ(d[0].deviceRect().left(), xs[i] - 6.25);
    }
    const auto lines = horizontalLines(ops);
    // One underline per piece (4 ticks each: 16 px), then the bracket's two halves.
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(lines[i].line.length(), 16);
    // The two halves start at their outer ends, 4 px beyond the first and last digit centres: 12 -
    // 4 = 8 and 36 + 4 = 40. The number stands between them at 24.
    EXPECT_DOUBLE_EQ(lines[3].line.x1(), 8);
    EXPECT_DOUBLE_EQ(lines[4].line.x1(), 40);
    EXPECT_DOUBLE_EQ(lines[3].line.y1(), kC - 24);
    const auto three = texts(ops, "3");
    EXPECT_DOUBLE_EQ(three[1].deviceRect().left(), 24 - 3);
    EXPECT_DOUBLE_EQ(three[1].deviceRect().top(), kC - 36);
}

TEST(PainterTaishou, RestIsZeroWithItsDashAndNoMarks) {
    Fixture f;
    // On a sounding note, fingering 3 and technique 1 would add a finger numeral and a bar. The
    // rest value -1 suppresses both, while the length still counts and 16 ticks bring one dash.
    f.note(0, 16, {-1}).taishouList[0] = MelokuTaishou{-1, 3, 1};
    const auto ops = f.strip();
    EXPECT_EQ(texts(ops, "0").size(), 1);
    EXPECT_EQ(texts(ops, "―").size(), 1);
    EXPECT_TRUE(texts(ops, "三").isEmpty());
    EXPECT_TRUE(ovals(ops).isEmpty());
    EXPECT_TRUE(ofKind(ops, CanvasOp::Kind::Rect).isEmpty());
}

TEST(PainterTaishou, ChordNotesStandHigher) {
    Fixture f;
    // The second and third notes at this tick are both raised by the same 15 px, not stacked on
    // each other. The note at tick 8 goes back to the centre line.
    f.note(0, 8, {12});
    f.note(0, 8, {16});
    f.note(0, 8, {19});
    f.note(8, 8, {21});
    const auto ops = f.strip();
    EXPECT_DOUBLE_EQ(texts(ops, "1")[0].deviceRect().top(), kC - 12.5);
    EXPECT_DOUBLE_EQ(texts(ops, "3")[0].deviceRect().top(), kC - 15 - 12.5);
    EXPECT_DOUBLE_EQ(texts(ops, "5")[0].deviceRect().top(), kC - 15 - 12.5);
    EXPECT_DOUBLE_EQ(texts(ops, "6")[0].deviceRect().top(), kC - 12.5);
}

TEST(PainterTaishou, KeysGiveDigitSharpAndOctaveDot) {
    // Keys 12 to 23 have no dot, lower ones a dot below, higher ones a dot above: 30 is 24 + 6, a
    // sharpened 4 with a dot above. Key 35 is an exception: by that rule it would be a 7 with a
    // dot above, but it reads as a sharpened 1 with a dot below.
    struct Case {
        qint64 value;
        const char* digit;
        bool sharp;
        int dot;  // -1 below, 0 none, 1 above
    } cases[] = {{11, "7", false, -1}, {12, "1", false, 0}, {30, "4", true, 1},
                 {33, "6", false, 1},  {0, "1", false, -1}, {35, "1", true, -1}};
    for (const Case& k : cases) {
        Fixture f;
        f.note(0, 8, {k.value});
        const auto ops = f.strip();
        ASSERT_EQ(texts(ops, k.digit).size(), 1) << k.value;
        EXPECT_EQ(texts(ops, "#").size(), k.sharp ? 1 : 0) << k.value;
        const auto dots = ovals(ops);
        ASSERT_EQ(dots.size(), k.dot == 0 ? 0 : 1) << k.value;
        if (k.dot < 0) EXPECT_DOUBLE_EQ(dots[0].rect.top(), kC + 23.5) << k.value;
        if (k.dot > 0) EXPECT_DOUBLE_EQ(dots[0].rect.top(), kC - 8.5) << k.value;
    }
}

TEST(PainterTaishou, ValuesBelowRestAndOddFingersDrawNothing) {
    Fixture f;
    // Only -1 is a rest; lower values draw nothing. A negative fingering loses its mark but keeps
    // the digit, and 9 wraps to 9 - 8 = 1, so 一. The event with one record for three pieces draws
    // that digit and its tuplet number.
    f.note(0, 8, {-2});
    f.note(8, 8, {-35});
    MelokuScore& odd = f.note(16, 8, {12});
    odd.taishouList[0].fingering = -3;
    MelokuScore& nine = f.note(24, 8, {12});
    nine.taishouList[0].fingering = 9;  // read round the table of eight
    MelokuScore& shortList = f.note(32, 8, {12});
    shortList.count = 3;  // fewer records than pieces
    const auto ops = f.strip();
    EXPECT_EQ(ofKind(ops, CanvasOp::Kind::Text).size(), 3 + 1 + 1);  // three "1", "一", "3"
    EXPECT_EQ(texts(ops, "一").size(), 1);
}

TEST(PainterTaishou, FingerAndTechniqueMarks) {
    Fixture f;
    // The second field is the finger, the third the technique: 1 draws a short bar, 2 a Ｖ. Marks
    // are placed from the notes' middles, x 24 and 48 + 24 = 72.
    f.note(0, 8, {12}).taishouList[0] = MelokuTaishou{12, 2, 1};
    f.note(8, 8, {12}).taishouList[0] = MelokuTaishou{12, 0, 2};
    const auto ops = f.strip();
    const auto finger = texts(ops, "二");
    ASSERT_EQ(finger.size(), 1);
    EXPECT_DOUBLE_EQ(finger[0].deviceRect().left(), 24 - 4.5);
    EXPECT_DOUBLE_EQ(finger[0].deviceRect().top(), kC - 25);
    const auto bars = ofKind(ops, CanvasOp::Kind::Rect);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0].rect, QRectF(QPointF(19, kC - 35), QPointF(30, kC - 31)));
    const auto v = texts(ops, "Ｖ");
    ASSERT_EQ(v.size(), 1);
    EXPECT_DOUBLE_EQ(v[0].deviceRect().left(), 72 - 2.5);
}

TEST(PainterTaishou, GridTuningsRepeatsLyricsAndComments) {
    Fixture f;
    // Each text starts at its tick's x, 6 px a tick, and each kind has its own height: tunings 80,
    // repeats 60 and comments 40 px above the centre line, lyrics from 30 px below it, 15 px a
    // line.
    MelokuData& d = f.repo.getData();
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->tuning = 1;
    tuning->position = 32;
    d.tuningList.append(tuning);
    auto repeat = std::make_shared<MelokuRepeat>();
    repeat->position = 64;
    repeat->length = 128;
    repeat->count = 3;
    d.repeatList.append(repeat);
    for (int line = 0; line < 3; ++line) {
        auto lyric = std::make_shared<MelokuScore>();
        lyric->kind = MelokuScore::kindLyric;
        // For a lyric event ch holds the line number, not a part.
        lyric->ch = line;
        lyric->position = 8;
        lyric->kashiList.append(MelokuKashi{QStringLiteral("さくら%1").arg(line)});
        writable(d.scoreList).append(lyric);
    }
    auto comment = std::make_shared<MelokuScore>();
    comment->kind = MelokuScore::kindComment;
    comment->position = 16;
    comment->commentList.append(MelokuComment{0, QStringLiteral("ゆっくり")});
    writable(d.scoreList).append(comment);
    const auto ops = f.strip(3200);

    const auto name = texts(ops, "アルト音階");
    ASSERT_EQ(name.size(), 1);
    EXPECT_EQ(name[0].deviceRect().topLeft(), QPointF(192, kC - 80));
    const auto count = texts(ops, "3回繰り返し");
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0].deviceRect().topLeft(), QPointF(384, kC - 60));
    for (int line = 0; line < 3; ++line) {
        const auto l = texts(ops, QStringLiteral("さくら%1").arg(line));
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(l[0].deviceRect().topLeft(), QPointF(48, kC + 30 + 15 * line));
    }
    EXPECT_EQ(texts(ops, "ゆっくり")[0].deviceRect().topLeft(), QPointF(96, kC - 40));

    // Bar lines every 32 ticks up to the empty sheet's 512-tick end.
    int bars = 0, beats = 0;
    // The light grey lines mark every 8 ticks including both ends, hence the + 1. Bar lines are
    // known by their x, a multiple of 32 * 6 = 192, and by starting 20 px above the centre. There
    // are 16, one less than the multiples from 0 to 3072, so one end has none.
    for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Line)) {
        if (op.paint.color == QColor(0xFFF5F5F5u))
            ++beats;
        else if (op.line.x1() == op.line.x2() && op.line.y1() == kC - 20 &&
                 int(op.line.x1()) % 192 == 0)
            ++bars;
    }
    EXPECT_EQ(beats, 512 / 8 + 1);
    EXPECT_EQ(bars, 512 / 32);
}

TEST(PainterTaishou, ComposerDrawsTheStripOfKindFive) {
    Fixture f;
    f.note(0, 8, {12});
    EXPECT_TRUE(MelokuPainterScore::hasPainter(5));
    // The composer is set up by init() with the strip's size before paint() is called with the
    // same size. The digit shows that it passed the work on to the taishou painter.
    MelokuPainterScore score(&f.repo, {0}, 1);
    score.init(QSize(800, 200), false, {0});
    kit::Canvas c(QSize(800, 200));
    score.paint(c, QSize(800, 200));
    EXPECT_EQ(texts(c.recording().ops(), "1").size(), 1);
}

namespace {

// A part of `bars` 4/4 bars: one note at the start of each bar.
void fillBars(Fixture& f, int bars, qint64 ch = 0) {
    // Four bars fill a row of 128 ticks, so the sheet gets bars / 4 rows.
    for (int b = 0; b < bars; ++b) f.note(32 * b, 8, {12}, ch);
}

const QSize kPrint(2894, 600);

}  // namespace

TEST(PainterTaishouPages, RowsFillPagesSevenAtATime) {
    Fixture f;
    // A song would take space below the last row and could add pages, which would upset the page
    // count.
    f.repo.getData().song.clear();
    fillBars(f, 4 * 10);  // ten rows of four bars
    MelokuPainterTaishou p(0, &f.repo);
    p.create(kPrint, true, {0}, 0);
    ASSERT_EQ(p.getLinePositions().size(), 10);
    // Page 0 leaves 140 px above its first row and takes seven rows of 500; the eighth opens page
    // 1 at 0.
    const int tops[] = {140, 640, 1140, 1640, 2140, 2640, 3140, 0, 500, 1000};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(p.getLinePositions()[i], tops[i]) << i;
        EXPECT_EQ(p.getLineStartTicks()[i], 128 * i) << i;
        EXPECT_EQ(p.getLinePages()[i], i < 7 ? 0 : 1) << i;
    }
    EXPECT_EQ(p.getPrintRows(), 10);
    EXPECT_EQ(p.getPageCount(), 2);
}

TEST(PainterTaishouPages, TwoPartsTakeAlternateSlots) {
    Fixture f;
    f.repo.getData().song.clear();
    auto second = std::make_shared<MelokuChData>();
    second->inst = 5;
    f.repo.getData().chList.append(second);
    fillBars(f, 4 * 4);
    MelokuPainterTaishou a(0, &f.repo);
    a.create(kPrint, true, {0, 1}, 0);
    MelokuPainterTaishou b(1, &f.repo);
    b.create(kPrint, true, {0, 1}, 1);
    // Three whole systems on page 0; the fourth would be split, so it opens page 1.
    EXPECT_EQ(a.getLinePositions(), (QList<int>{140, 1140, 2140, 0}));
    // Part 1 has slots 1, 3, 5 and 7, and gets them although the notes are all in part 0. Slot 6
    // alone would still fit page 0 at 3140, but slots 6 and 7 move on together.
    EXPECT_EQ(b.getLinePositions(), (QList<int>{640, 1640, 2640, 500}));
    EXPECT_EQ(a.getLinePages().last(), 1);
    EXPECT_EQ(b.getLinePages().last(), 1);
    // The count runs up to the part's own last slot: 6 + 1 = 7 here, 7 + 1 = 8 for the other part.
    EXPECT_EQ(a.getPrintRows(), 7);
    EXPECT_EQ(b.getPrintRows(), 8);
}

TEST(PainterTaishouPages, SongAfterTheSeventhRow) {
    Fixture f;
    f.repo.getData().setting.printSong = true;
    f.repo.getData().song = QStringLiteral("一\n二\n三");
    fillBars(f, 4 * 7);
    MelokuPainterTaishou p(0, &f.repo);
    p.create(kPrint, true, {0}, 0);
    EXPECT_EQ(p.getSongStartPage(), 0);
    EXPECT_EQ(p.getSongStartOffset(), 3850);
    EXPECT_EQ(p.getSongFirstLines(), (QList<int>{0, 1}));
    EXPECT_EQ(p.getPageCount(), 2);
}

TEST(PainterTaishouPages, NotationAtThreeTimesTheStripAndTexts) {
    Fixture f;
    MelokuData& d = f.repo.getData();
    d.song.clear();
    d.setting.printTempo = true;
    d.setting.printBeat = true;
    auto tempo = std::make_shared<MelokuTempo>();
    tempo->bpm = 90;
    d.tempoList = {tempo};
    f.note(0, 16, {12});
    f.note(0, 8, {16});    // a chord note
    f.note(130, 8, {30});  // in the second row, 2 ticks in
    MelokuPainterTaishou p(0, &f.repo);
    p.create(kPrint, true, {0}, 0);
    const auto ops = p.getPages().picture(0).ops();
    const auto one = texts(ops, "1");
    ASSERT_EQ(one.size(), 1);
    // Strip measures times three: the digit's middle at 24 becomes 72, its offsets 6.25 and 12.5
    // become 18.75 and 37.5, and the chord's raise of 15 becomes 45. At 18 px a tick, the note 2
    // ticks into its row gains 36 px.
    EXPECT_EQ(one[0].deviceRect().topLeft(), QPointF(72 - 18.75, 140 + 300 - 37.5));
    EXPECT_EQ(one[0].font.pixelSize(), 75);
    EXPECT_EQ(texts(ops, "―").size(), 1);
    EXPECT_DOUBLE_EQ(texts(ops, "3")[0].deviceRect().top(), 140 + 300 - 45 - 37.5);
    const auto four = texts(ops, "4");
    ASSERT_EQ(four.size(), 1);
    EXPECT_EQ(four[0].deviceRect().topLeft(), QPointF(36 + 72 - 18.75, 640 + 300 - 37.5));
    const auto tempoText = texts(ops, "♩＝90");
    ASSERT_EQ(tempoText.size(), 1);
    EXPECT_DOUBLE_EQ(tempoText[0].deviceRect().top(), 140 - 15);
    EXPECT_EQ(texts(ops, "4／4").size(), 1);
}

TEST(PainterTaishouPages, EveryLyricLineInsideItsOwnRow) {
    // Three lyric lines on the last row of the piece (mid-page) and on the
    // last row of page 0: with one part and with two, every line prints in
    // the band below the notes inside the part's own 500-px row, so the
    // composer's row copy keeps it.
    for (const QList<int> parts : {QList<int>{0}, QList<int>{1, 0}}) {
        Fixture f;
        MelokuData& d = f.repo.getData();
        d.song.clear();
        // The last part listed prints the lyrics, so the order 1, 0 keeps them with part 0, the
        // one painted here.
        auto second = std::make_shared<MelokuChData>();
        second->inst = 5;
        d.chList.append(second);
        fillBars(f, 4 * 9);
        const int rows[] = {3, 8};  // the fourth row, and the piece's last row
        for (const int row : rows)
            for (int line = 0; line < 3; ++line) {
                auto lyric = std::make_shared<MelokuScore>();
                lyric->kind = MelokuScore::kindLyric;
                lyric->ch = line;
                // 8 ticks into the row are 8 * 18 = 144 px on paper, where the pixel search below
                // begins.
                lyric->position = row * 128 + 8;
                lyric->kashiList.append(MelokuKashi{QStringLiteral("歌%1").arg(line)});
                writable(d.scoreList).append(lyric);
            }
        MelokuPainterTaishou p(0, &f.repo);
        p.create(kPrint, true, parts, 0);
        for (const int row : rows) {
            const int top = p.getLinePositions()[row];
            const int page = p.getLinePages()[row];
            kit::Canvas composed(kit::PageSet::portrait);
            // Without a white ground, transparent pixels would read as grey 0 and pass for ink.
            composed.fillReplace(Qt::white);
            p.paintPicture(composed, page, kPrint, top, top);
            const QImage img = composed.recording().rasterize();
            for (int line = 0; line < 3; ++line) {
                // The copy lies 150 px below the row's place on its page, and lyric lines follow
                // every 30 px from 395 below the row's top. The search stays within one line's 30
                // px, so a neighbour's ink does not count.
                const int band = top + 150 + 395 + 30 * line;
                bool ink = false;
                for (int y = band + 4; y < band + 28 && !ink; ++y)
                    for (int x = 270 + 144; x < 270 + 144 + 120 && !ink; ++x)
                        ink = qGray(img.pixel(x, y)) < 128;
                EXPECT_TRUE(ink) << "parts " << parts.size() << " row " << row << " line " << line;
            }
            // Each line once, in this row's band.
            int inBand = 0;
            // 395 and 455 are the tops of the first and third lines. Exactly three texts between
            // them rules out a missing line as well as one drawn twice.
            for (const CanvasOp& op : p.getPages().picture(page).ops())
                if (op.kind == CanvasOp::Kind::Text && op.text.startsWith(QStringLiteral("歌")) &&
                    op.deviceRect().top() >= top + 395 && op.deviceRect().top() <= top + 455)
                    ++inBand;
            EXPECT_EQ(inBand, 3) << "row " << row;
        }
    }
}

TEST(PainterTaishouPages, DrawnAloneKeepsTimeSignaturesAndTempos) {
    Fixture f;
    MelokuData& d = f.repo.getData();
    d.song.clear();
    d.setting.printTempo = true;
    d.setting.printBeat = true;
    auto tempo = std::make_shared<MelokuTempo>();
    tempo->bpm = 90;
    d.tempoList = {tempo};
    f.note(0, 8, {12});
    MelokuPainterTaishou p(0, &f.repo);
    // With an empty parts list there is no first part to compare with, so the painter must take
    // itself as the one that prints tempo and signature.
    p.create(kPrint, true, {}, 0);
    const auto ops = p.getPages().picture(0).ops();
    EXPECT_EQ(texts(ops, "♩＝90").size(), 1);
    EXPECT_EQ(texts(ops, "4／4").size(), 1);
}

TEST(PainterTaishouPages, SignatureAfterTheSheetEndAddsNoBar) {
    Fixture f;
    f.repo.getData().song.clear();
    auto late = std::make_shared<MelokuBeat>();
    // Bar 20 would begin at tick 640, far beyond the single row the note at 40 needs. If it
    // counted towards the layout, more row starts than the one at 0 would appear.
    late->bar = 20;
    late->signature = {3, 4};
    f.repo.getData().beatList.append(late);
    f.note(40, 8, {12});
    MelokuPainterTaishou p(0, &f.repo);
    p.create(kPrint, true, {0}, 0);
    EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0}));
}
