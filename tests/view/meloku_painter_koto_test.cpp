// The koto painter's edit strip and the koto glyph rules it shares with the pages.

#include "view_sheet_music/meloku_painter_koto.h"

#include <gtest/gtest.h>

#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/doc_builders.h"
#include "support/score_list_access.h"
#include "tuplet_ink_test_util.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/koto_glyph_rules.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kStrip(3000, 200);

class KotoStrip : public ::testing::Test {
  protected:
    void SetUp() override {
        setPart(3);
        data().tuningList.clear();
        writable(data().scoreList).clear();
    }
    MelokuData& data() { return repo.getData(); }
    void setPart(qint64 inst, qint64 subInst = 0) {
        auto part = std::make_shared<MelokuChData>();
        part->inst = inst;
        part->subInst = subInst;
        data().chList = {part};
        data().chNameList = {QStringLiteral("箏")};
        auto beat = std::make_shared<MelokuBeat>();
        beat->bar = 0;
        beat->signature = {4, 4};
        data().beatList = {beat};
    }
    // A note event of this part; pieces given as (value, press, technique, sweep).
    MelokuNewScorePtr note(qint64 pos, qint64 len, QList<MelokuKoto> pieces, qint64 ch = 0) {
        MelokuNewScorePtr e = docbuild::kotoNote(ch, pos, len, std::move(pieces));
        writable(data().scoreList).append(e);
        return e;
    }
    static MelokuKoto piece(qint64 value, qint64 press = 0, qint64 technique = 0,
                            qint64 sweep = 0) {
        return docbuild::kotoPiece(value, press, technique, sweep);
    }
    const QList<CanvasOp>& draw(QSize size = kStrip) {
        painter = std::make_unique<MelokuPainterKoto>(0, &repo);
        canvas = kit::Canvas(size);
        painter->paint(canvas, size);
        return canvas.recording().ops();
    }
    QList<CanvasOp> texts(const QString& text = QString()) {
        QList<CanvasOp> out;
        for (const CanvasOp& op : canvas.recording().ops())
            if (op.kind == CanvasOp::Kind::Text && (text.isEmpty() || op.text == text))
                out.append(op);
        return out;
    }
    QList<CanvasOp> kind(CanvasOp::Kind k, qreal minX = -1e9, qreal maxX = 1e9) {
        QList<CanvasOp> out;
        for (const CanvasOp& op : canvas.recording().ops()) {
            if (op.kind != k) continue;
            const QRectF r = op.kind == CanvasOp::Kind::Path
                                 ? op.transform.mapRect(op.path.boundingRect())
                                 : op.deviceRect();
            if (r.left() >= minX && r.left() <= maxX) out.append(op);
        }
        return out;
    }
    // Ovals of the given width (15: marks; 7.5: the dots inside continuation circles).
    QList<qreal> ovalsOfWidth(qreal w) {
        QList<qreal> out;
        for (const CanvasOp& op : kind(CanvasOp::Kind::Oval))
            if (qAbs(op.rect.width() - w) < 0.01) out.append(op.rect.left());
        return out;
    }
    QList<qreal> triangles() {
        QList<qreal> out;
        for (const CanvasOp& op : kind(CanvasOp::Kind::Path))
            if (op.path.elementCount() == 4) out.append(op.path.boundingRect().left());
        return out;
    }

    MelokuRepository repo;
    std::unique_ptr<MelokuPainterKoto> painter;
    kit::Canvas canvas{kStrip};
};

TEST(KotoPainterRegistration, TakesTheKotoKinds) {
    EXPECT_TRUE(MelokuPainterScore::hasPainter(3));
    EXPECT_TRUE(MelokuPainterScore::hasPainter(4));
}

TEST_F(KotoStrip, TripletOfEighthSharesTheBeatAndCarriesItsBracket) {
    const qint64 p = 16;
    note(p, 8, {piece(5), piece(6), piece(7)});
    draw();
    const QStringList names = {"五", "六", "七"};
    for (int k = 0; k < 3; ++k) {
        const auto ops = texts(names[k]);
        ASSERT_EQ(ops.size(), 1) << k;
        EXPECT_NEAR(ops[0].deviceRect().left(), 6 * p + 16 * k + 2, 1e-6);
        EXPECT_DOUBLE_EQ(ops[0].transform.m11(), 0.5);  // 8 / 3 = 2 ticks: squeezed
    }
    // Bracket 6p + 8 .. 6p + 40 with its gap around 6p + 24, 24 px above the notes.
    QList<QLineF> bracket;
    for (const CanvasOp& op : kind(CanvasOp::Kind::Line))
        if (op.line.y1() <= 80 && op.line.y1() >= 76) bracket.append(op.line);
    ASSERT_EQ(bracket.size(), 4);
    EXPECT_EQ(bracket[0], QLineF(6 * p + 8, 80, 6 * p + 8, 76));
    EXPECT_EQ(bracket[1], QLineF(6 * p + 40, 80, 6 * p + 40, 76));
    EXPECT_EQ(bracket[2], QLineF(6 * p + 8, 76, 6 * p + 18, 76));
    EXPECT_EQ(bracket[3], QLineF(6 * p + 40, 76, 6 * p + 30, 76));
    const auto three = texts("3");
    ASSERT_EQ(three.size(), 1);
    EXPECT_EQ(three[0].deviceRect().topLeft(), QPointF(6 * p + 21, 68));
    EXPECT_TRUE(ovalsOfWidth(15).isEmpty());  // a tuplet has no continuation circles
}

TEST_F(KotoStrip, HalfNoteContinuationMarksFollowTheBeat) {
    struct Case {
        qint64 p;
        QList<qreal> circles, triangles;
    } cases[] = {{4, {29 + 24}, {29 + 72}}, {8, {53 + 48}, {}}};
    for (const Case& c : cases) {
        writable(data().scoreList).clear();
        note(c.p, 16, {piece(3)});
        draw();
        EXPECT_EQ(ovalsOfWidth(15), c.circles) << c.p;
        EXPECT_EQ(ovalsOfWidth(7.5).size(), c.circles.size()) << c.p;  // each circle dotted
        EXPECT_EQ(triangles(), c.triangles) << c.p;
    }
}

TEST(KotoGlyphRules, RestMarkSequences) {
    using S = koto::TimeMark::Shape;
    struct Mark {
        S shape;
        qint64 ticks;
    };
    struct Case {
        qint64 position, length;
        QList<Mark> marks;
    } cases[] = {
        {0, 8, {{S::Circle, 0}}},
        {4, 8, {{S::Triangle, 0}, {S::Triangle, 4}}},
        {0, 16, {{S::Circle, 0}, {S::Circle, 8}}},
        {4, 16, {{S::Triangle, 0}, {S::Circle, 4}, {S::Triangle, 12}}},
        {0, 24, {{S::Circle, 0}, {S::Circle, 8}, {S::Circle, 16}}},
        {0, 28, {{S::Circle, 0}, {S::Circle, 8}, {S::Circle, 16}, {S::Triangle, 24}}},
        {4, 28, {{S::Triangle, 0}, {S::Circle, 4}, {S::Circle, 12}, {S::Circle, 20}}},
        {4,
         32,
         {{S::Triangle, 0}, {S::Circle, 4}, {S::Circle, 12}, {S::Circle, 20}, {S::Triangle, 28}}},
        {0, 12, {{S::Circle, 0}, {S::Triangle, 8}}},
        {4, 12, {{S::Triangle, 0}, {S::Circle, 4}}},
        {0, 4, {{S::Triangle, 0}}},
    };
    for (const Case& c : cases) {
        const auto marks = koto::restMarks(koto::timingOf(c.position, c.length, 1));
        ASSERT_EQ(marks.size(), c.marks.size()) << c.position << " " << c.length;
        for (int i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].shape, c.marks[i].shape) << c.length << " mark " << i;
            EXPECT_EQ(marks[i].ticks, c.marks[i].ticks) << c.length << " mark " << i;
        }
    }
}

TEST_F(KotoStrip, RestMarksOnTheStrip) {
    note(4, 16, {piece(-1)});  // △ ○ △ at +0, +24, +72 from x_r = 27.75
    note(40, 4, {piece(-1)});  // 4 ticks: a full-width triangle (4 / 1 = 4)
    note(48, 2, {piece(-1)});  // 2 ticks: narrowed to half width
    draw();
    EXPECT_EQ(ovalsOfWidth(15), QList<qreal>{27.75 + 24});
    const auto tri = kind(CanvasOp::Kind::Path);
    ASSERT_EQ(tri.size(), 4);
    EXPECT_DOUBLE_EQ(tri[0].path.boundingRect().left(), 27.75);
    EXPECT_DOUBLE_EQ(tri[1].path.boundingRect().left(), 27.75 + 72);
    EXPECT_DOUBLE_EQ(tri[2].path.boundingRect().width(), 15);
    EXPECT_DOUBLE_EQ(tri[3].path.boundingRect().width(), 7.5);
    EXPECT_DOUBLE_EQ(tri[3].path.boundingRect().top(), 104);
}

TEST_F(KotoStrip, ChordsStackUpwardsAndTheNextTickStartsAgain) {
    note(8, 8, {piece(1)});
    note(8, 8, {piece(2)});
    note(8, 8, {piece(3)});
    note(16, 8, {piece(4)});
    draw();
    const QStringList names = {"一", "二", "三", "四"};
    const qreal tops[] = {95, 65, 35, 95};
    for (int i = 0; i < 4; ++i) {
        const auto ops = texts(names[i]);
        ASSERT_EQ(ops.size(), 1);
        EXPECT_DOUBLE_EQ(ops[0].deviceRect().top(), tops[i]) << i;
    }
}

TEST_F(KotoStrip, ScoopNeedsAnEarlierNoteAndAnUnbrokenRepeat) {
    // The first note event never scoops, not even within its own pieces.
    note(0, 24, {piece(5), piece(5, 0, 2), piece(6)});
    note(24, 8, {piece(6, 0, 2)});  // repeats the last piece: scoop
    note(32, 8, {piece(-1)});
    note(40, 8, {piece(6, 0, 2)});  // a rest in between: written by name
    draw();
    const auto scoops = texts("ス");
    ASSERT_EQ(scoops.size(), 1);
    EXPECT_DOUBLE_EQ(scoops[0].deviceRect().left(), 6 * 24 + 2);
    const auto marks = texts("ｽ");
    ASSERT_EQ(marks.size(), 3);  // the small mark goes with technique 2 every time
    EXPECT_DOUBLE_EQ(marks[1].deviceRect().left(), 6 * 24 + 14);
    EXPECT_EQ(texts("六").size(), 2);  // pieces of the first event and the note after the rest
}

TEST_F(KotoStrip, NagashiFromStringThirteen) {
    struct Case {
        qint64 inst;
        QString start;
    } cases[] = {{3, "カ"}, {4, "３"}};
    for (const Case& c : cases) {
        setPart(c.inst);
        writable(data().scoreList).clear();
        note(0, 16, {piece(13, 0, 0, 61)});  // 流爪 down to string 1
        note(16, 4, {piece(13, 0, 0, 61)});
        draw();
        const auto start = texts(c.start);
        ASSERT_EQ(start.size(), 2) << c.inst;
        EXPECT_TRUE(texts("巾").isEmpty());
        const auto end = texts("一");
        ASSERT_EQ(end.size(), 2);
        EXPECT_DOUBLE_EQ(end[0].deviceRect().left(), 2 + 96 - 24);
        EXPECT_DOUBLE_EQ(end[0].transform.m11(), 1);
        // Only the long sweep waves: m = 7 gives six swings of two segments each.
        QList<CanvasOp> waves;
        for (const CanvasOp& op : kind(CanvasOp::Kind::Path))
            if (op.path.elementCount() != 4) waves.append(op);
        ASSERT_EQ(waves.size(), 1) << c.inst;
        EXPECT_EQ(waves[0].path.boundingRect().left(), 24);
        EXPECT_NEAR(waves[0].path.boundingRect().width(), 6 * 12, 1e-6);
    }
}

TEST_F(KotoStrip, PressMarksAndTechniqueSymbols) {
    note(0, 8, {piece(7, 3)});
    note(8, 8, {piece(53)});
    note(16, 8, {piece(59)});  // beyond the symbols: nothing
    draw();
    const auto name = texts("七");
    ASSERT_EQ(name.size(), 1);
    EXPECT_EQ(name[0].deviceRect().topLeft(), QPointF(6, 97));
    EXPECT_EQ(name[0].font.pixelSize(), 18);
    const auto press = texts("ｵ");
    ASSERT_EQ(press.size(), 1);
    EXPECT_EQ(press[0].deviceRect().topLeft(), QPointF(0, 97));
    const auto accent = texts("´");
    ASSERT_EQ(accent.size(), 1);
    EXPECT_EQ(accent[0].deviceRect().topLeft(), QPointF(-2, 89));
    EXPECT_EQ(accent[0].font.pixelSize(), 30);
    EXPECT_EQ(texts("ﾊ").size(), 1);
    EXPECT_EQ(kind(CanvasOp::Kind::Text, 6 * 16, 6 * 24 - 1).size(), 0);
}

TEST_F(KotoStrip, LyricsPitchPartWritesHigherWithLines) {
    setPart(15, 3);
    auto tuning = std::make_shared<MelokuTuning>();
    data().tuningList = {tuning};
    note(0, 16, {piece(5)});
    note(16, 8, {piece(-1)});
    note(24, 15, {piece(1), piece(2), piece(3)});
    draw();
    for (const CanvasOp& op : texts()) EXPECT_FALSE(op.text.endsWith(QStringLiteral("）")));
    ASSERT_EQ(texts("五").size(), 1);
    EXPECT_DOUBLE_EQ(texts("五")[0].deviceRect().top(), 65);
    EXPECT_TRUE(ovalsOfWidth(7.5).isEmpty());  // no continuation marks
    QList<QLineF> holds;
    for (const CanvasOp& op : kind(CanvasOp::Kind::Line))
        if (op.line.dy() == 0 && op.line.y1() > 64 && op.line.y1() < 100) holds.append(op.line);
    // The note's hold after 16 ticks; a tuplet's pieces hold 15 / 2 = 7 ticks.
    ASSERT_GE(holds.size(), 4);
    EXPECT_EQ(holds[0], QLineF(24, 85, 95, 85));
    // The bracket lies 15 px nearer: y 100 - 30 - 20 + 15.
    bool bracketSeen = false;
    for (const CanvasOp& op : kind(CanvasOp::Kind::Line))
        if (op.line.dx() == 0 && op.line.y1() == 65 && op.line.y2() == 61) bracketSeen = true;
    EXPECT_TRUE(bracketSeen);
}

TEST_F(KotoStrip, TuningNamesOnlyForKotoParts) {
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->position = 64;
    data().tuningList = {tuning};
    draw();
    const auto named = kind(CanvasOp::Kind::Text);
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named[0].deviceRect().topLeft(), QPointF(384, 20));
    EXPECT_TRUE(named[0].text.endsWith(QStringLiteral("）")));
    setPart(15, 3);
    data().tuningList = {tuning};
    draw();
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(KotoStrip, NoTimeSignaturesLeavesTheRulesToTheSheetLength) {
    data().beatList.clear();
    draw();
    // An empty document is 512 ticks long on screen: the frame ends at 3072.
    QList<CanvasOp> frame, grey;
    for (const CanvasOp& op : kind(CanvasOp::Kind::Line)) {
        if (op.line.dy() == 0) frame.append(op);
        if (op.paint.color != QColor(Qt::black)) grey.append(op);
    }
    ASSERT_EQ(frame.size(), 2);
    EXPECT_EQ(frame[0].line.x2(), 3072);
    EXPECT_TRUE(grey.isEmpty());
    EXPECT_TRUE(kind(CanvasOp::Kind::Rect).isEmpty());
    // With a signature, the beat lines of the last section reach the sheet's end too.
    setPart(3);
    draw(QSize(3400, 200));
    qreal lastGrey = 0, lastRule = 0;
    for (const CanvasOp& op : kind(CanvasOp::Kind::Line)) {
        if (op.paint.color != QColor(Qt::black))
            lastGrey = qMax(lastGrey, op.line.x1());
        else if (op.line.dx() == 0)
            lastRule = qMax(lastRule, op.line.x1());
    }
    EXPECT_EQ(lastGrey, 3072);
    EXPECT_EQ(lastRule, 3072 - 24);
    EXPECT_EQ(kind(CanvasOp::Kind::Rect).size(), 16);  // bars of 32 ticks in 512
}

TEST_F(KotoStrip, LyricsOfEveryPartAndOnlyThisPartsNotes) {
    auto lyric = std::make_shared<MelokuScore>();
    lyric->kind = MelokuScore::kindLyric;
    lyric->ch = 2;  // the third lyric line
    lyric->position = 8;
    lyric->kashiList = {MelokuKashi{QStringLiteral("はる")}};
    writable(data().scoreList).append(lyric);
    note(16, 8, {piece(4)}, 1);  // another part's note
    auto comment = std::make_shared<MelokuScore>();
    comment->kind = MelokuScore::kindComment;
    comment->position = 24;
    comment->commentList = {MelokuComment{0, QStringLiteral("ゆっくり")}};
    writable(data().scoreList).append(comment);
    draw();
    ASSERT_EQ(texts("はる").size(), 1);
    EXPECT_EQ(texts("はる")[0].deviceRect().topLeft(), QPointF(48, 180));
    EXPECT_TRUE(texts("四").isEmpty());
    ASSERT_EQ(texts("ゆっくり").size(), 1);
    EXPECT_EQ(texts("ゆっくり")[0].deviceRect().topLeft(), QPointF(144, 60));
}

TEST_F(KotoStrip, ShortRecordListsAndValuesOutsideTheTablesDrawNothing) {
    auto ev = note(0, 24, {piece(5)});
    ev->count = 3;                      // two records missing
    note(24, 8, {piece(14)});           // no string 14 on a 13-string koto
    note(32, 8, {piece(5, 0, 0, 99)});  // no such sweep
    note(40, 8, {piece(5, 9)});         // presses beyond three: the name alone
    draw();
    EXPECT_EQ(texts("五").size(), 2);
    EXPECT_EQ(texts().size(), 3);  // the two names and the tuplet number
}

TEST_F(KotoStrip, TieCurvesUnderTheNotes) {
    auto tie = std::make_shared<MelokuScore>();
    tie->kind = MelokuScore::kindTie;
    tie->position = 8;
    tie->length = 10;
    writable(data().scoreList).append(tie);
    draw();
    const auto paths = kind(CanvasOp::Kind::Path);
    ASSERT_EQ(paths.size(), 1);
    const QPainterPath& path = paths[0].path;
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(48, 105));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(48 + 15, 115));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(48 + 45, 115));
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(108, 105));
}

// ---- clean-copy pages ----------------------------------------------------------------------

class KotoPages : public KotoStrip {
  protected:
    void print(QList<int> channels = {0}, int channel = 0) {
        painter = std::make_unique<MelokuPainterKoto>(channel, &repo);
        painter->create(QSize(280, 4093), true, channels, channel);
    }
    void setSignature(qint64 num, qint64 den) { data().beatList.first()->signature = {num, den}; }
    QList<CanvasOp> pageTexts(int page, const QString& text) {
        QList<CanvasOp> out;
        for (const CanvasOp& op : painter->getPages().picture(page).ops())
            if (op.kind == CanvasOp::Kind::Text && op.text == text) out.append(op);
        return out;
    }
    QList<CanvasOp> pageOps(int page, CanvasOp::Kind k) {
        QList<CanvasOp> out;
        for (const CanvasOp& op : painter->getPages().picture(page).ops())
            if (op.kind == k) out.append(op);
        return out;
    }
};

TEST_F(KotoPages, ColumnsRunRightToLeftAndHoldWholeBars) {
    note(2500, 8, {piece(5)});
    print();
    const QList<int> first = {1614, 1334, 1054, 774, 494, 214};
    ASSERT_GE(painter->getLinePositions().size(), 15);
    EXPECT_EQ(painter->getLinePositions().mid(0, 6), first);
    EXPECT_EQ(painter->getLinePositions().mid(6, 9),
              (QList<int>{2454, 2174, 1894, 1614, 1334, 1054, 774, 494, 214}));
    EXPECT_EQ(painter->getLinePages().at(6), 1);
    EXPECT_EQ(painter->getLineStartTicks().at(1), 128);
    EXPECT_EQ(painter->getPageCount(), 3);  // 20 columns: 6 + 9 + 5

    struct Case {
        qint64 num, den;
        QList<qint64> starts;
    } cases[] = {{5, 4, {0, 120, 240}}, {3, 4, {0, 120, 240}}, {9, 2, {0, 0, 144}}};
    for (const Case& c : cases) {
        writable(data().scoreList).clear();
        note(300, 8, {piece(5)});
        setSignature(c.num, c.den);
        print();
        EXPECT_EQ(painter->getLineStartTicks().mid(0, 3), c.starts) << c.num << "/" << c.den;
    }
}

TEST_F(KotoPages, TheSecondPartTakesTheNextSlot) {
    note(100, 8, {piece(5)}, 1);
    data().chList.append(std::make_shared<MelokuChData>(*data().chList.first()));
    print({0, 1}, 1);
    ASSERT_FALSE(painter->getLinePositions().isEmpty());
    EXPECT_EQ(painter->getLinePositions().first(), 1334);
}

TEST_F(KotoPages, NoteGlyphsChordsAndShoga) {
    MelokuKoto withShoga = piece(5);
    withShoga.shoga = QStringLiteral("ツン");
    note(0, 8, {withShoga});
    note(0, 8, {piece(7)});
    print();
    // The chord stands where a single note would, its two numerals 86 px
    // apart around that place: their ink clear of each other.
    const auto five = pageTexts(0, "五");
    ASSERT_EQ(five.size(), 1);
    EXPECT_EQ(five[0].deviceRect().topLeft(), QPointF(1614 - 92 + 140 - 43, -8));
    EXPECT_EQ(five[0].font.pixelSize(), 80);
    const auto seven = pageTexts(0, "七");
    ASSERT_EQ(seven.size(), 1);
    EXPECT_EQ(seven[0].deviceRect().left(), 1614 - 92 + 140 + 43);  // the chord's second note
    const auto shoga = pageTexts(0, "ツ");
    ASSERT_EQ(shoga.size(), 1);
    EXPECT_EQ(shoga[0].deviceRect().left(), 1614 + 40 + 140);
}

// A 唱歌 shares the lyric band: at a tick with lyrics it starts below the
// longest of them, elsewhere at the note's own place.
TEST_F(KotoPages, ShogaBelowTheLyricsOfItsTick) {
    const QStringList words = {QStringLiteral("は"), QStringLiteral("みやこ")};
    for (int line = 0; line < 2; ++line) {
        auto lyric = std::make_shared<MelokuScore>();
        lyric->kind = MelokuScore::kindLyric;
        lyric->ch = 2 * line;
        lyric->position = 0;
        lyric->kashiList = {MelokuKashi{words.at(line)}};
        writable(data().scoreList).append(lyric);
    }
    MelokuKoto first = piece(5);
    first.shoga = QStringLiteral("ツン");
    MelokuKoto second = piece(6);
    second.shoga = QStringLiteral("テン");
    note(0, 8, {first});
    note(16, 8, {second});
    print();
    qreal lyricBottom = 0;
    for (const CanvasOp& op : painter->getPages().picture(0).ops())
        if (op.kind == CanvasOp::Kind::Text && QStringLiteral("はみやこ").contains(op.text))
            lyricBottom = qMax(lyricBottom, op.deviceRect().bottom());
    ASSERT_GT(lyricBottom, 3 * 30);  // the three characters of the longer lyric
    const auto tsu = pageTexts(0, "ツ");
    ASSERT_EQ(tsu.size(), 1);
    EXPECT_GT(tsu[0].deviceRect().top(), lyricBottom);
    EXPECT_LT(tsu[0].deviceRect().top(), lyricBottom + 40);
    const auto te = pageTexts(0, "テ");
    ASSERT_EQ(te.size(), 1);
    EXPECT_EQ(te[0].deviceRect().left(), 1614 + 40 + 140);
    EXPECT_EQ(te[0].deviceRect().top(), 28 * 16);  // the place a 唱歌 without lyrics has
}

TEST_F(KotoPages, RepetitionMarkFollowsTheRun) {
    struct Case {
        bool setting;
        qint64 secondPress, repeatMark, secondAt;
        int repeats;
    } cases[] = {
        {true, 0, 0, 8, 1},    // same string, same press: "ゝ"
        {false, 0, 0, 8, 0},   // the setting off: the name twice
        {true, 1, 0, 8, 0},    // another press: the name
        {true, 0, 0, 32, 0},   // the first note of a bar restarts the run
        {true, 0, 2, 32, 1},   // unless the note carries on across the bar line
        {true, 0, 1, 8, 0},    // or never repeats
        {true, 0, 2, 128, 0},  // a new column always names its first note
    };
    for (const Case& c : cases) {
        writable(data().scoreList).clear();
        data().setting.printKotoRepeat = c.setting;
        note(c.secondAt - 8, 8, {piece(5)});
        MelokuKoto second = piece(5, c.secondPress);
        second.repeatMark = c.repeatMark;
        note(c.secondAt, 8, {second});
        note(300, 8, {piece(1)});
        print();
        int repeats = 0;
        for (int pg = 0; pg < painter->getPages().count(); ++pg)
            repeats += pageTexts(pg, "ゝ").size();
        EXPECT_EQ(repeats, c.repeats)
            << c.setting << " " << c.secondPress << " " << c.repeatMark << " " << c.secondAt;
    }
}

// A string the part does not have draws nothing on the pages either: no
// repetition or scoop mark stands for it.
TEST_F(KotoPages, AStringThePartLacksDrawsNoMark) {
    data().setting.printKotoRepeat = true;
    note(0, 8, {piece(14)});
    note(8, 8, {piece(14)});         // would repeat the note before
    note(16, 8, {piece(14, 0, 2)});  // would scoop from it
    note(24, 8, {piece(5)});
    print();
    EXPECT_TRUE(pageTexts(0, koto::repeatGlyph()).isEmpty());
    EXPECT_TRUE(pageTexts(0, koto::scoopGlyph()).isEmpty());
    EXPECT_EQ(pageTexts(0, "五").size(), 1);
}

TEST_F(KotoPages, TripletAndMarksInTheNextColumn) {
    note(16, 8, {piece(3), piece(4), piece(5)});
    note(124, 8, {piece(6)});  // off the beat at a column's end
    note(300, 8, {piece(1)});
    print();
    // The triplet's pieces stand in order down its beat, the count beside
    // the middle of its bracket.
    const auto three = pageTexts(0, "三");
    const auto four = pageTexts(0, "四");
    const auto five = pageTexts(0, "五");
    ASSERT_EQ(three.size(), 1);
    ASSERT_EQ(four.size(), 1);
    ASSERT_EQ(five.size(), 1);
    const kit::Recording& page = painter->getPages().picture(0);
    const auto inkOf = [&](const QString& text) {
        const QList<qsizetype> at = tupletink::opsWhere(page, [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Text && op.text == text;
        });
        return at.size() == 1 ? tupletink::inkOf(page, at.first()).box() : QRect();
    };
    const QRect threeInk = inkOf("三");
    const QRect fourInk = inkOf("四");
    const QRect fiveInk = inkOf("五");
    EXPECT_LT(threeInk.bottom(), fourInk.top());
    EXPECT_LT(fourInk.bottom(), fiveInk.top());
    EXPECT_GE(threeInk.top(), 28 * 16);
    EXPECT_LE(fiveInk.bottom(), 28 * 24);
    const auto count = pageTexts(0, "3");
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0].deviceRect().left(), 1614 - 128 + 140);
    EXPECT_GT(count[0].deviceRect().top(), threeInk.top() - 36);
    EXPECT_LT(count[0].deviceRect().top(), fiveInk.bottom() - 36);
    // The quarter note's triangle lies 4 ticks later: the top of the next column.
    bool found = false;
    for (const CanvasOp& op : pageOps(0, CanvasOp::Kind::Path)) {
        const QRectF r = op.path.boundingRect();
        if (op.path.elementCount() == 4 && r.left() == 1334 + 50 && r.top() == 20) found = true;
    }
    EXPECT_TRUE(found);
}

// A tuplet's pieces on a page stand whole, scaled alike and never squashed
// along the column, each clear of the others and of every rule, sign and
// mark: the beat and half-beat rules cross their lane every 4 ticks, so the
// pieces share the stretches between them.
TEST_F(KotoPages, ATupletsPiecesStandWholeAndClearOfTheRules) {
    struct Case {
        const char* name;
        qint64 inst;
        qint64 position;
        qint64 length;
        QList<qint64> strings;
        bool repeat;  // a repeat opens at the tuplet's tick
        qreal least;  // the pieces stand at least this large
    } cases[] = {
        {"a beat's triplet", 3, 40, 8, {3, 4, 5}, false, 0.7},
        {"a triplet opening a repeat", 3, 32, 8, {3, 4, 5}, true, 0.6},
        {"on 17 strings", 4, 40, 8, {7, 8, 4}, false, 0.7},
        {"a half note's triplet", 3, 40, 16, {5, 7, 8}, false, 0.9},
        {"a short triplet off the beat", 3, 44, 4, {3, 4, 5}, false, 0.35},
        {"a sextuplet", 4, 40, 16, {1, 2, 3, 4, 5, 6}, false, 0.5},
    };
    for (const Case& c : cases) {
        setPart(c.inst);
        writable(data().scoreList).clear();
        data().repeatList.clear();
        if (c.repeat)
            data().repeatList.append(std::make_shared<MelokuRepeat>(
                MelokuRepeat{.position = c.position, .length = 32, .count = 2, .mark = 0}));
        QList<MelokuKoto> pieces;
        QStringList names;
        const koto::PartStrings strings = koto::PartStrings::ofKind(c.inst);
        for (const qint64 v : c.strings) {
            pieces.append(piece(v));
            names.append(koto::stringName(v, strings));
        }
        note(c.position, c.length, pieces);
        print();
        const kit::Recording& page = painter->getPages().picture(0);
        QList<QList<qsizetype>> set;
        for (const qsizetype i : tupletink::opsWhere(page, [&](const CanvasOp& op) {
                 return op.kind == CanvasOp::Kind::Text && op.textId == 0 &&
                        names.contains(op.text);
             }))
            set.append(QList<qsizetype>{i});
        ASSERT_EQ(set.size(), c.strings.size()) << c.name;
        for (const QList<qsizetype>& p : set) {
            const QTransform& t = page.ops().at(p.first()).transform;
            EXPECT_DOUBLE_EQ(t.m11(), t.m22()) << c.name << ": squashed along the column";
            EXPECT_GE(t.m22(), c.least) << c.name;
        }
        const QStringList faults = tupletink::clearanceFaults(page, set, 6, 2);
        EXPECT_TRUE(faults.isEmpty()) << c.name << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(KotoPages, TheThirdLyricLineStandsWholeInItsOwnColumn) {
    // The page's rightmost column, a middle column and a second part's
    // column: the third lyric line lies inside the column that holds it, so
    // copying the column alone carries it whole.
    struct Case {
        QList<int> channels;
        int channel;
        qint64 position;
    } cases[] = {{{0}, 0, 0}, {{0}, 0, 130}, {{0, 1}, 0, 0}, {{0, 1, 2}, 0, 130}};
    data().chList.append(std::make_shared<MelokuChData>(*data().chList.first()));
    data().chList.append(std::make_shared<MelokuChData>(*data().chList.first()));
    for (const Case& c : cases) {
        writable(data().scoreList).clear();
        auto lyric = std::make_shared<MelokuScore>();
        lyric->kind = MelokuScore::kindLyric;
        lyric->ch = 2;
        lyric->position = c.position;
        lyric->kashiList = {MelokuKashi{QStringLiteral("ら")}};
        writable(data().scoreList).append(lyric);
        note(0, 8, {piece(5)});
        note(200, 8, {piece(5)});
        print(c.channels, c.channel);
        const MelokuLinePoint at = painter->realPos(c.position);
        const auto ra = pageTexts(at.page, "ら");
        ASSERT_EQ(ra.size(), 1) << c.position;
        EXPECT_GE(ra[0].deviceRect().left(), at.y) << c.position;
        EXPECT_LE(ra[0].deviceRect().right(), at.y + 280) << c.position;
    }
}

// A comment and the lyric lines on a column's last tick stand whole in the
// column: moved up to end with it, not run below it into the footer.
TEST_F(KotoPages, TextsOnAColumnsLastTickStandWholeInIt) {
    const QStringList written = {QStringLiteral("あいうえお"), QStringLiteral("かきくけこ"),
                                 QStringLiteral("さしすせそ"), QStringLiteral("ゆっくりと")};
    for (int line = 0; line < 3; ++line) {
        auto lyric = std::make_shared<MelokuScore>();
        lyric->kind = MelokuScore::kindLyric;
        lyric->ch = line;
        lyric->position = 127;
        lyric->kashiList = {MelokuKashi{written.at(line)}};
        writable(data().scoreList).append(lyric);
    }
    auto comment = std::make_shared<MelokuScore>();
    comment->kind = MelokuScore::kindComment;
    comment->position = 127;
    comment->commentList = {MelokuComment{0, written.at(3)}};
    writable(data().scoreList).append(comment);
    note(0, 8, {piece(5)});
    note(300, 8, {piece(5)});
    print();
    const MelokuLinePoint at = painter->realPos(127);
    ASSERT_EQ(at.line, 0);
    for (const QString& text : written) {
        for (const QChar ch : {text.front(), text.back()}) {
            const auto glyphs = pageTexts(at.page, QString(ch));
            ASSERT_EQ(glyphs.size(), 1) << text.toStdString();
            const QRectF r = glyphs[0].deviceRect();
            EXPECT_GE(r.left(), at.y) << text.toStdString();
            EXPECT_LE(r.right(), at.y + 280) << text.toStdString();
            EXPECT_LE(r.bottom(), 28 * 128) << text.toStdString();
        }
    }
}

// In a two-note chord the later note's technique mark and 唱歌 stand clear
// of the other note's numeral, on the strip and on the page.
TEST_F(KotoPages, AChordsMarksAndShogaStandClearOfItsOtherNumeral) {
    MelokuKoto lower = piece(5, 0, 5);  // a mark above: where the upper note stands
    lower.shoga = QStringLiteral("ツ");
    MelokuKoto upper = piece(7, 0, 3);  // a mark below: where the lower note stands
    upper.shoga = QStringLiteral("テン");
    note(0, 8, {lower});
    note(0, 8, {upper});
    note(8, 8, {piece(9)});
    MelokuKoto pageUpper = piece(7, 0, 1);  // a mark left of the glyph on the page
    pageUpper.shoga = QStringLiteral("テン");
    // The upper note's own texts: its mark and its 唱歌.
    const auto clear = [&](const QList<CanvasOp>& ops, const QString& numeral,
                           const QStringList& own) {
        QRectF glyph;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == numeral) glyph = op.deviceRect();
        ASSERT_FALSE(glyph.isEmpty()) << numeral.toStdString();
        int others = 0;
        for (const CanvasOp& op : ops) {
            if (op.kind != CanvasOp::Kind::Text || !own.contains(op.text)) continue;
            ++others;
            // The glyph boxes carry the font's line spacing: compare the
            // marks' and texts' squares of their size.
            const QRectF r = op.deviceRect();
            const qreal px = op.font.pixelSize() * qAbs(op.transform.m22());
            const QRectF ink(r.left(), r.top(), r.width(), qMin(r.height(), px));
            EXPECT_FALSE(ink.intersects(glyph.adjusted(2, 2, -2, -2)))
                << op.text.toStdString() << " over " << numeral.toStdString();
        }
        EXPECT_GT(others, 0);
    };
    draw();
    clear(canvas.recording().ops(), QStringLiteral("五"),
          {koto::techniqueGlyph(3), QStringLiteral("テン")});
    writable(data().scoreList[1]).kotoList = {pageUpper};
    print();
    clear(painter->getPages().picture(0).ops(), QStringLiteral("五"),
          {koto::techniqueGlyph(1), QStringLiteral("テ"), QStringLiteral("ン")});
}

TEST_F(KotoPages, ALongRestContinuesInTheNextColumnNotBelowTheFrame) {
    note(96, 64, {piece(-1)});  // a rest from tick 96 to 160; the column ends at 128
    note(300, 8, {piece(1)});
    print();
    QList<QRectF> first, second;
    for (const CanvasOp& op : pageOps(0, CanvasOp::Kind::Oval)) {
        const QRectF r = op.deviceRect();
        if (r.width() != 70) continue;
        if (r.left() >= 1614 && r.left() < 1614 + 280) first.append(r);
        if (r.left() >= 1334 && r.left() < 1334 + 280) second.append(r);
    }
    EXPECT_EQ(first.size() + second.size(), 8);  // the rest's own mark and seven circles
    for (const QRectF& r : first) EXPECT_LE(r.bottom(), 28 * 128) << r.top();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.first().top(), 17.5);  // the circle at tick 128
}

TEST_F(KotoPages, ATuningNameNearAColumnsEndStandsWholeInThatColumn) {
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->position = 124;
    tuning->tuning = 3;
    tuning->key = 5;
    data().tuningList = {tuning};
    data().setting.printTuningPitch = true;
    note(0, 8, {piece(5)});
    note(200, 8, {piece(5)});
    print();
    QString label;
    qreal bottom = 0;
    for (const CanvasOp& op : pageOps(0, CanvasOp::Kind::Text)) {
        const QRectF r = op.deviceRect();
        if (op.font.pixelSize() != 40) continue;
        if (r.left() >= 1614 && r.left() < 1614 + 280) {
            label += op.text;
            bottom = qMax(bottom, r.bottom());
        } else {
            ADD_FAILURE() << "label text outside its column at x " << r.left();
        }
    }
    EXPECT_EQ(label, Def::tuningNameKoto(3, 5, true));
    EXPECT_LE(bottom, 28 * 128 + 1);
}

TEST_F(KotoPages, LyricsPitchNotesStayInTheirColumn) {
    setPart(15, 3);
    note(0, 16, {piece(5)});
    print();
    const auto five = pageTexts(0, "五");
    ASSERT_EQ(five.size(), 1);
    EXPECT_EQ(five[0].deviceRect().left(), 1614 - 92 + 140);
    // A hold line instead of continuation marks, inside the column.
    bool hold = false;
    for (const CanvasOp& op : pageOps(0, CanvasOp::Kind::Line))
        if (op.line == QLineF(1614 + 210, 112, 1614 + 210, 28 * 16 - 1)) hold = true;
    EXPECT_TRUE(hold);
}

TEST_F(KotoPages, SignatureTempoAndTuningLabels) {
    // One time signature and one tempo: nothing to label.
    auto tempo = std::make_shared<MelokuTempo>();
    tempo->bpm = 60;
    data().tempoList = {tempo};
    note(2500, 8, {piece(5)});
    print();
    for (int pg = 0; pg < painter->getPages().count(); ++pg) {
        EXPECT_TRUE(pageTexts(pg, "♩").isEmpty()) << pg;
        EXPECT_TRUE(pageTexts(pg, "／").isEmpty()) << pg;
    }

    // A tempo change in the sixteenth column (tick 1984) is written on the
    // third page beside its tick; a tuning change at tick 1000 beside its own.
    auto later = std::make_shared<MelokuTempo>();
    later->position = 1984;
    later->bpm = 90;
    data().tempoList.append(later);
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->position = 1000;
    tuning->tuning = 3;
    tuning->key = 5;
    data().tuningList = {tuning};
    data().setting.printTuningPitch = false;
    print();
    ASSERT_GE(painter->getPages().count(), 3);
    EXPECT_TRUE(pageTexts(0, "♩").isEmpty());
    EXPECT_TRUE(pageTexts(1, "♩").isEmpty());
    const auto note = pageTexts(2, "♩");
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(note[0].deviceRect().top(), 28 * (1984 - 15 * 128));
    // Labels stand in the lyrics' lane, right of the half-beat rules and
    // inside the column, whole inside the beat of their tick where it holds them.
    EXPECT_GT(note[0].deviceRect().left(), 2454 + columns::halfBeatReach);
    EXPECT_LT(note[0].deviceRect().right(), 2454 + 280);

    const MelokuLinePoint at = painter->realPos(1000);
    ASSERT_EQ(at.page, 1);
    QString label;
    QRectF ink;
    for (const CanvasOp& op : pageOps(1, CanvasOp::Kind::Text)) {
        const QRectF r = op.deviceRect();
        if (op.textId > 0 && r.left() >= at.y && r.right() <= at.y + 280) {
            label += op.text;
            ink |= r;
        }
    }
    EXPECT_EQ(label, u"本雲井調子"_qs);
    EXPECT_GE(ink.top(), 28 * at.x);
    EXPECT_LE(ink.bottom(), 28 * (at.x + 8));
}

TEST_F(KotoPages, ALongLastBarIsFramedDownToThePageFoot) {
    // One bar of 32 whole notes (1024 ticks) holding a single early note: the
    // printed length runs far past the last note + 256 ticks.
    setSignature(32, 1);
    note(0, 8, {piece(5)});
    print();
    ASSERT_EQ(painter->getLineStartTicks(),
              (QList<qint64>{0, 0}));  // too long: an empty column first
    const qreal x = painter->getLinePositions().at(1);
    qreal lowest = 0;
    for (const CanvasOp& op : pageOps(0, CanvasOp::Kind::Line))
        if (op.deviceRect().left() == x && op.deviceRect().width() == 0)
            lowest = qMax(lowest, op.bounds.bottom());
    EXPECT_GE(lowest, 4093);
}

TEST_F(KotoPages, FreeTuningLabelNamesEveryString) {
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->position = 64;
    tuning->tuning = 11;
    tuning->key = 0;
    tuning->customList = {2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21};
    data().tuningList = {tuning};
    note(0, 8, {piece(5)});
    note(100, 8, {piece(5)});
    print();
    const auto cho = pageTexts(0, "調");
    const auto gen = pageTexts(0, "弦");
    ASSERT_EQ(cho.size(), 1);
    ASSERT_EQ(gen.size(), 1);
    EXPECT_EQ(cho[0].deviceRect().top(), 28 * 64);
    EXPECT_GT(gen[0].deviceRect().top(), cho[0].deviceRect().top());
}

TEST_F(KotoPages, TieAndLyricLines) {
    note(0, 8, {piece(5)});
    note(8, 8, {piece(5)});
    auto tie = std::make_shared<MelokuScore>();
    tie->kind = MelokuScore::kindTie;
    tie->position = 40;
    tie->length = 8;
    writable(data().scoreList).append(tie);
    for (qint64 line = 0; line < 3; ++line) {
        auto lyric = std::make_shared<MelokuScore>();
        lyric->kind = MelokuScore::kindLyric;
        lyric->ch = line;
        lyric->position = 0;
        lyric->kashiList = {MelokuKashi{QStringLiteral("歌").repeated(int(line) + 1)}};
        writable(data().scoreList).append(lyric);
    }
    print();
    bool tieFound = false;
    for (const CanvasOp& op : pageOps(0, CanvasOp::Kind::Path)) {
        const QPainterPath& path = op.path;
        if (path.elementCount() != 4) continue;
        const QPointF end = op.transform.map(QPointF(path.elementAt(3)));
        const QPointF start = op.transform.map(QPointF(path.elementAt(0)));
        if (start == QPointF(1614 + 200, 28 * 40)) {
            tieFound = true;
            EXPECT_EQ(end, QPointF(1614 + 200, 28 * 40 + 224));
        }
    }
    EXPECT_TRUE(tieFound);
    // Lyric lines 0, 1 and 2 from 180 px into the column, 34 px apart; the
    // third ends inside the column's right edge.
    QList<qreal> xs;
    for (const CanvasOp& op : pageTexts(0, "歌"))
        if (op.deviceRect().top() == 0) xs.append(op.deviceRect().left());
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (QList<qreal>{1614 + 180, 1614 + 214, 1614 + 248}));
    for (const CanvasOp& op : pageTexts(0, "歌")) EXPECT_LE(op.deviceRect().right(), 1614 + 280);
}

}  // namespace
