// The hichiriki and ryuteki strips: every glyph from its atlas cell at its place.

#include "view_sheet_music/meloku_painter_gagaku.h"

#include <gtest/gtest.h>

#include "kanzora_paths.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

// The inst values of the two winds: Doc writes them into its part, and painterFor() chooses the
// painter by them.
constexpr int kHichiriki = 10;
constexpr int kRyuteki = 11;
// Strip positions in these tests follow 6 px per tick, so a 4/4 bar of 32 ticks takes 192 px and
// the mark of the sixteenth bar, at 2912, still fits in the width.
const QSize kStrip(3000, 200);  // m = 100

// A document with one part of the given instrument, one 4/4 signature from bar 0 and no notes.
// Tests add notes and texts to it before they let a painter lay it out; the painter holds a plain
// pointer to repo, so the Doc must outlive it.
struct Doc {
    MelokuRepository repo;

    explicit Doc(qint64 inst, bool images = true) {
        MelokuData& d = repo.getData();
        // Whatever the repository starts with is removed first, so that the counts and positions
        // in the tests depend on nothing but what they add.
        d.chList.clear();
        d.chNameList.clear();
        writable(d.scoreList).clear();
        auto part = std::make_shared<MelokuChData>();
        part->inst = inst;
        d.chList.append(part);
        d.chNameList.append(QStringLiteral("篳篥"));
        setBeats({{0, 4, 4}});
        // Without images the two atlas pointers stay as the repository set them up, which is the
        // state the test without an atlas needs.
        if (images) {
            d.imageHichirikiLarge = load(kit::atlas::hichiriki.file);
            d.imageRyutekiLarge = load(kit::atlas::ryuteki.file);
        }
    }
    // If the file can't be read, QImage is a null image but the returned pointer is still set, so
    // a check of the pointer alone would not notice.
    static std::shared_ptr<const QImage> load(const QString& file) {
        return std::make_shared<const QImage>((kanzoraAssetDir() + QStringLiteral("/images/")) + file);
    }
    // Replaces the whole signature list. A triple is the first bar, counted from 0, then the two
    // numbers of the signature: {3, 3, 4} means 3/4 from the fourth bar on.
    void setBeats(std::initializer_list<std::array<qint64, 3>> beats) {
        repo.getData().beatList.clear();
        for (const auto& b : beats) {
            auto beat = std::make_shared<MelokuBeat>();
            beat->bar = b[0];
            beat->signature = {b[1], b[2]};
            repo.getData().beatList.append(beat);
        }
    }
    // Appends a note whose records are stored for both instruments, so one call serves either
    // painter. The returned reference stays valid while the list grows, because the list holds
    // shared pointers; a test uses it to alter count afterwards.
    MelokuScore& note(qint64 pos, qint64 len, QList<MelokuHichiriki> records) {
        auto e = std::make_shared<MelokuScore>();
        e->position = pos;
        e->length = len;
        // count sets into how many pieces the length is divided, apart from how many records
        // exist; the two agree here until a test changes one.
        e->count = records.size();
        e->hichirikiList = records;
        for (const MelokuHichiriki& r : records)
            e->ryutekiList.append(MelokuRyuteki{r.type, r.value, r.variant, r.technique});
        writable(repo.getData().scoreList).append(e);
        return *e;
    }
    void text(qint64 kind, qint64 ch, qint64 pos, const QString& t) {
        auto e = std::make_shared<MelokuScore>();
        e->kind = kind;
        e->ch = ch;
        e->position = pos;
        // Any kind other than kindLyric is stored as a comment, so callers should pass one of the
        // two text kinds.
        if (kind == MelokuScore::kindLyric)
            e->kashiList.append(MelokuKashi{t});
        else
            e->commentList.append(MelokuComment{0, t});
        writable(repo.getData().scoreList).append(e);
    }
};

// Any inst other than kRyuteki gets the hichiriki painter. Both are made for channel 0.
std::unique_ptr<MelokuPainterGagaku> painterFor(qint64 inst, MelokuRepository* repo) {
    if (inst == kRyuteki) return std::make_unique<MelokuPainterRyuteki>(0, repo);
    return std::make_unique<MelokuPainterHichiriki>(0, repo);
}

// A drawn glyph: its box and its atlas cell.
struct Glyph {
    QRectF box;
    int column;
    int row;
};

QList<Glyph> glyphs(const kit::Recording& rec) {
    // Atlas cells are 60 px square, so the cell follows from the source's corner: a source at
    // (1500, 60) is column 25 of row 1.
    QList<Glyph> out;
    for (const CanvasOp& op : rec.ops())
        if (op.kind == CanvasOp::Kind::Image)
            out.append({op.deviceRect(), int(op.source.left()) / 60, int(op.source.top()) / 60});
    return out;
}

// Keeps the drawing order. Rows 0 and 1 hold the kana on and off the grid, rows 2 and 3 the
// fingerings on and off it, and row 4 both rests (column 0) and bar marks (columns 1 and 2).
QList<Glyph> rowGlyphs(const kit::Recording& rec, QList<int> rows) {
    QList<Glyph> out;
    for (const Glyph& g : glyphs(rec))
        if (rows.contains(g.row)) out.append(g);
    return out;
}

// Lays out afresh at each call, so changes to the document since the last call are picked up. The
// result refers into the painter's pages: don't use it after the painter is gone or after another
// create().
const kit::Recording& strip(MelokuPainterGagaku& p) {
    p.create(kStrip, false, {0}, 0);
    return p.getPages().picture(0);
}

}  // namespace

TEST(MelokuPainterGagaku, RegisteredForBothWinds) {
    EXPECT_TRUE(MelokuPainterScore::hasPainter(kHichiriki));
    EXPECT_TRUE(MelokuPainterScore::hasPainter(kRyuteki));
}

TEST(MelokuPainterGagaku, EmptyPartShowsBeatLinesAndABarMarkPerBar) {
    for (const qint64 inst : {kHichiriki, kRyuteki}) {
        Doc d(inst);
        auto p = painterFor(inst, &d.repo);
        const kit::Recording& rec = strip(*p);
        // The empty sheet runs 512 ticks: 16 bars of 4/4, beats every 8 ticks.
        int beatLines = 0;
        // Beat lines are recognised by their colour; lines of another colour are passed over.
        for (const CanvasOp& op : rec.ops())
            if (op.kind == CanvasOp::Kind::Line && op.paint.color == QColor(0xFFF5F5F5u)) {
                EXPECT_EQ(op.line.p1().y(), 0);
                EXPECT_EQ(op.line.p2().y(), 200);
                ++beatLines;
            }
        // 512 / 8 gives 64 gaps, and the lines at both ends make 65.
        EXPECT_EQ(beatLines, 65);
        const QList<Glyph> marks = glyphs(rec);
        ASSERT_EQ(marks.size(), 16);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(marks[k].box, QRectF(6 * 32 * k + 32, 46, 30, 30)) << k;
            EXPECT_EQ(marks[k].row, 4);
            // The third bar of every four takes column 1: bars 2, 6, 10 and 14.
            EXPECT_EQ(marks[k].column, k % 4 == 2 ? 1 : 2) << k;
        }
    }
}

TEST(MelokuPainterGagaku, BarMarksOfThreeFourAndASectionChange) {
    Doc d(kHichiriki);
    d.setBeats({{0, 3, 4}});
    MelokuPainterHichiriki p(0, &d.repo);
    QList<Glyph> marks = glyphs(strip(p));
    ASSERT_GE(marks.size(), 7);
    // A 3/4 bar has 24 ticks, hence 144 px: the mark of bar 2 stands at 6 * 48 + 32 = 320.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(marks[k].box.left(), 6 * 24 * k + 32) << k;
        EXPECT_EQ(marks[k].column, (k == 2 || k == 6) ? 1 : 2) << k;  // B = 48, 144
    }
    // Three bars of 4/4, then 3/4: the count starts again at tick 96.
    d.setBeats({{0, 4, 4}, {3, 3, 4}});
    marks = glyphs(strip(p));
    ASSERT_GE(marks.size(), 6);
    // Three bars of 32 ticks reach 96, then the step is 24. Column 1 falls on tick 64 and on 144,
    // the third bar of each section; a count running on from the start would put the second one a
    // bar later.
    const int lefts[] = {0, 32, 64, 96, 120, 144};
    const int columns[] = {2, 2, 1, 2, 2, 1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(marks[k].box.left(), 6 * lefts[k] + 32) << k;
        EXPECT_EQ(marks[k].column, columns[k]) << k;
    }
}

TEST(MelokuPainterGagaku, PiecesStandAtTheirPlaceFromTheirCell) {
    // Value -1 is a rest and is drawn; other negative values such as -5 draw nothing, as a later
    // test checks.
    const MelokuHichiriki rest{1, -1, 0, 0};
    // The last four lists run in parallel, one entry per glyph from left to right. The column is
    // not just the value: for the hichiriki a technique turns 6 into column 9, and for the ryuteki
    // 13 and 4 share column 4.
    struct Case {
        const char* what;
        qint64 inst, pos, len;
        QList<MelokuHichiriki> records;
        // Piece k of n is centred at pos + len * (k + 1) / (n + 1) ticks, with a length of 32
        // counted as 16, and its left edge is 6 times that less 14. The triplet over 16 ticks has
        // centres 4, 8 and 12, so 10, 34 and 58; the long note has centre 8, so 34.
        QList<qreal> xs;
        // Off the grid a fingering or kana stands 9 px higher, 127 for 136 and 73 for 82, and
        // comes from the next atlas row. Position 0 is on the grid, 4 and 8 are off it.
        QList<qreal> tops;  // from the strip's top
        QList<int> columns;
        QList<int> rows;
    } cases[] = {
        {"quarter off the grid", kHichiriki, 8, 8, {{1, 3, 0, 0}}, {58}, {127}, {3}, {3}},
        {"long note on the grid", kHichiriki, 0, 32, {{1, 5, 0, 0}}, {34}, {136}, {5}, {2}},
        {"triplet",
         kHichiriki,
         0,
         16,
         {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}},
         {10, 34, 58},
         {136, 136, 136},
         {0, 1, 2},
         {2, 2, 2}},
        {"rest inside a tuplet",
         kHichiriki,
         0,
         16,
         {{1, 0, 0, 0}, rest, {1, 2, 0, 0}},
         {10, 34, 58},
         {136, 82, 136},
         {0, 0, 2},
         {2, 4, 2}},
        {"tataki", kHichiriki, 0, 8, {{1, 6, 0, 1}}, {10}, {136}, {9}, {2}},
        {"kana on the grid", kHichiriki, 0, 8, {{2, 8, 0, 0}}, {10}, {82}, {25}, {0}},
        {"kana off the grid", kHichiriki, 4, 8, {{2, 8, 0, 0}}, {34}, {73}, {25}, {1}},
        {"other kana", kHichiriki, 0, 8, {{2, 50, 45, 0}}, {10}, {82}, {45}, {0}},
        {"hold mark", kHichiriki, 0, 8, {{2, 51, 0, 0}}, {10}, {82}, {46}, {0}},
        {"unknown kana value", kHichiriki, 0, 8, {{2, 30, 0, 0}}, {10}, {82}, {0}, {0}},
        {"upper register", kRyuteki, 0, 8, {{1, 13, 0, 0}}, {10}, {136}, {4}, {2}},
        {"lower register", kRyuteki, 8, 8, {{1, 4, 0, 0}}, {58}, {127}, {4}, {3}},
        {"technique not written", kRyuteki, 0, 8, {{1, 2, 0, 1}}, {10}, {136}, {2}, {2}},
        {"ryuteki kana", kRyuteki, 0, 8, {{2, 8, 0, 0}}, {10}, {82}, {25}, {0}},
        {"ryuteki rest", kRyuteki, 0, 8, {rest}, {10}, {82}, {0}, {4}},
    };
    for (const Case& c : cases) {
        Doc d(c.inst);
        d.note(c.pos, c.len, c.records);
        auto p = painterFor(c.inst, &d.repo);
        // strip() does the layout here; the lambda below reads the same picture without creating
        // it again, so this line must come first.
        const QList<Glyph> g = rowGlyphs(strip(*p), {0, 1, 2, 3});
        // Rests share row 4 with the bar marks, so column 0 has to pick them out.
        const QList<Glyph> rests = [&] {
            QList<Glyph> out;
            for (const Glyph& x : rowGlyphs(p->getPages().picture(0), {4}))
                if (x.column == 0) out.append(x);
            return out;
        }();
        QList<Glyph> all = g + rests;
        // The rests were appended behind the other glyphs, so sorting by left edge restores the
        // order in which the expected lists are written.
        std::sort(all.begin(), all.end(),
                  [](const Glyph& a, const Glyph& b) { return a.box.left() < b.box.left(); });
        // The lists are indexed by k below, so a wrong number of glyphs has to end the test here.
        ASSERT_EQ(all.size(), c.xs.size()) << c.what;
        for (qsizetype k = 0; k < all.size(); ++k) {
            EXPECT_DOUBLE_EQ(all[k].box.left(), c.xs[k]) << c.what << " " << k;
            EXPECT_DOUBLE_EQ(all[k].box.top(), c.tops[k]) << c.what << " " << k;
            EXPECT_EQ(all[k].box.size(), QSizeF(30, 30)) << c.what;
            EXPECT_EQ(all[k].column, c.columns[k]) << c.what << " " << k;
            EXPECT_EQ(all[k].row, c.rows[k]) << c.what << " " << k;
        }
    }
}

TEST(MelokuPainterGagaku, ValuesOutsideTheAtlasDrawNothing) {
    const QList<MelokuHichiriki> bad[] = {
        {{1, 9, 0, 0}},    // a hichiriki fingering beyond its names
        {{1, 47, 0, 0}},   // would read a column past the atlas
        {{1, -5, 0, 0}},   // negative
        {{2, 50, 46, 0}},  // a kana variant beyond the kana
        {{2, 50, -1, 0}},
    };
    for (const auto& records : bad) {
        Doc d(kHichiriki);
        d.note(0, 8, records);
        MelokuPainterHichiriki p(0, &d.repo);
        // Row 4 is left out because the bar marks are still drawn; the recording itself is not
        // empty.
        EXPECT_TRUE(rowGlyphs(strip(p), {0, 1, 2, 3}).isEmpty()) << records[0].value;
    }
    Doc d(kRyuteki);
    d.note(0, 8, {{1, -5, 0, 0}});
    MelokuPainterRyuteki r(0, &d.repo);
    EXPECT_TRUE(rowGlyphs(strip(r), {0, 1, 2, 3}).isEmpty());
    // A record list shorter than the count: the missing pieces are left out.
    Doc s(kHichiriki);
    // The count is raised after the note is stored, leaving two pieces without a record.
    s.note(0, 16, {{1, 1, 0, 0}}).count = 3;
    MelokuPainterHichiriki q(0, &s.repo);
    const QList<Glyph> g = rowGlyphs(strip(q), {2});
    ASSERT_EQ(g.size(), 1);
    // Left edge 10 is the first of three places, tick 16 / 4 = 4. Spacing by the single record
    // would give tick 8 and left edge 34.
    EXPECT_EQ(g[0].box.left(), 10);
}

TEST(MelokuPainterGagaku, WithoutTheAtlasNoGlyphButTheTexts) {
    Doc d(kHichiriki, false);
    d.note(0, 8, {{1, 1, 0, 0}});
    d.text(MelokuScore::kindLyric, 0, 8, QStringLiteral("歌"));
    MelokuPainterHichiriki p(0, &d.repo);
    const kit::Recording& rec = strip(p);
    // This covers the bar marks too, since they come from the same atlas.
    EXPECT_TRUE(glyphs(rec).isEmpty());
    int texts = 0;
    for (const CanvasOp& op : rec.ops()) texts += op.kind == CanvasOp::Kind::Text;
    EXPECT_EQ(texts, 1);
}

TEST(MelokuPainterGagaku, LyricsOfEveryLineAndOnlyOwnComments) {
    Doc d(kHichiriki);
    d.text(MelokuScore::kindLyric, 2, 16, QStringLiteral("はる"));
    d.text(MelokuScore::kindComment, 0, 32, QStringLiteral("序"));
    d.text(MelokuScore::kindComment, 1, 48, QStringLiteral("他"));
    MelokuPainterHichiriki p(0, &d.repo);
    QList<CanvasOp> texts;
    // The loop may run over the result directly: the recording belongs to p, which outlives the
    // loop.
    for (const CanvasOp& op : strip(p).ops())
        if (op.kind == CanvasOp::Kind::Text) texts.append(op);
    // The painter belongs to channel 0. The lyric of channel 2 appears all the same, while the
    // comment of channel 1 is left out.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].text, QStringLiteral("はる"));
    // Texts start right at their tick: 6 * 16 = 96 here and 6 * 32 = 192 for the comment, without
    // the offset of the glyphs.
    EXPECT_EQ(texts[0].deviceRect().topLeft(), QPointF(96, 100 + 70 + 30));
    EXPECT_EQ(texts[1].text, QStringLiteral("序"));
    EXPECT_EQ(texts[1].deviceRect().topLeft(), QPointF(192, 10));
}

TEST(MelokuPainterGagaku, StripThroughTheComposer) {
    for (const qint64 inst : {kHichiriki, kRyuteki}) {
        Doc d(inst);
        d.note(0, 8, {{1, 1, 0, 0}});
        d.note(8, 8, {{1, 2, 0, 0}});
        d.note(16, 16, {{1, 3, 0, 0}, {1, -1, 0, 0}, {2, 8, 0, 0}});
        d.note(32, 8, {{2, 51, 0, 0}});
        // 13 is a ryuteki value of the upper register; the hichiriki has no such fingering and
        // gets 7, so both instruments draw something here.
        d.note(40, 8, {{1, inst == kRyuteki ? 13 : 7, 0, 1}});
        d.note(64, 32, {{2, 50, 20, 0}});
        d.text(MelokuScore::kindLyric, 0, 0, QStringLiteral("いろは"));
        MelokuPainterScore score(&d.repo, {0}, 0);
        kit::Canvas c(kStrip);
        // The white ground is needed for the ink test below: qGray() ignores alpha, so an
        // unpainted transparent pixel would read as 0 and count as ink.
        c.fillReplace(Qt::white);
        score.paint(c, kStrip);
        const QImage img = c.recording().rasterize();
        // The first fingering glyph is inked inside its box, nothing above it.
        auto inked = [&](QRect r) {
            // QRect::bottom() and right() are the last row and column inside the box, hence the
            // comparisons with <=.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qGray(img.pixel(x, y)) < 128) return true;
            return false;
        };
        EXPECT_TRUE(inked(QRect(10, 136, 30, 30))) << inst;
        EXPECT_TRUE(inked(QRect(32, 46, 30, 30))) << inst;  // the first bar mark
        // Beat lines cross these rows, but their grey of 245 is above the limit of 128 and doesn't
        // count as ink.
        EXPECT_FALSE(inked(QRect(0, 0, 3000, 10))) << inst;
    }
}

namespace {

// Lays a part out for print as the page output does.
void print(MelokuPainterGagaku& p, QList<int> channels, int channel) {
    // true selects pages instead of the strip. 650 is the width of one column, the step between
    // neighbouring line positions below, and 4093 the height of the page.
    p.create(QSize(650, 4093), true, channels, channel);
}

QList<Glyph> pageGlyphs(MelokuPainterGagaku& p, int page, QList<int> rows) {
    return rowGlyphs(p.getPages().picture(page), rows);
}

}  // namespace

TEST(MelokuPainterGagakuPages, FourBarsOneColumn) {
    for (const qint64 inst : {kHichiriki, kRyuteki}) {
        Doc d(inst);
        // With no title the song takes no place, so the first column stands at its plain position.
        d.repo.getData().song.clear();
        d.note(96, 8, {{1, 1, 0, 0}});  // the last position lies in bar 3
        auto p = painterFor(inst, &d.repo);
        print(*p, {0}, 0);
        EXPECT_EQ(p->getLineStartTicks(), QList<qint64>({0}));
        EXPECT_EQ(p->getLinePositions(), QList<int>({1584}));
        EXPECT_EQ(p->getPrintRows(), 1);
        EXPECT_EQ(p->getPageCount(), 1);
        EXPECT_EQ(p->getSongFirstLines(), QList<int>({0}));
        const QList<Glyph> marks = pageGlyphs(*p, 0, {4});
        ASSERT_EQ(marks.size(), 4);
        for (int k = 0; k < 4; ++k) {
            // In print, time runs down at 13 px per tick and the strip's height becomes the width,
            // so marks high in the strip stand far right in the column. A 4/4 bar takes 416 px,
            // giving tops at 60, 476, 892 and 1308; glyphs are four times their strip size.
            EXPECT_EQ(marks[k].box, QRectF(1584 + 481, 13 * 32 * k + 60, 120, 120)) << k;
            EXPECT_EQ(marks[k].column, k == 2 ? 1 : 2);
        }
    }
}

TEST(MelokuPainterGagakuPages, ColumnsOfEightBarsAndPages) {
    Doc d(kHichiriki);
    d.repo.getData().song.clear();
    d.note(32 * 31, 8, {{1, 1, 0, 0}});  // 32 bars: four columns
    MelokuPainterHichiriki p(0, &d.repo);
    print(p, {0}, 0);
    EXPECT_EQ(p.getLineStartTicks(), QList<qint64>({0, 256, 512, 768}));
    // Columns run from right to left in steps of 650, three to a page. The second page starts 500
    // px further right than the first, at 2084.
    EXPECT_EQ(p.getLinePositions(), QList<int>({1584, 934, 284, 2084}));
    EXPECT_EQ(p.getLinePages(), QList<int>({0, 0, 0, 1}));
    EXPECT_EQ(p.getPageCount(), 2);
    EXPECT_EQ(p.getSongFirstLines(), QList<int>({0, 0}));
    // The bar that starts the next column is not marked in this one.
    int inFirst = 0;
    for (const Glyph& g : pageGlyphs(p, 0, {4})) inFirst += g.box.left() == 1584 + 481;
    EXPECT_EQ(inFirst, 8);
}

TEST(MelokuPainterGagakuPages, ComposedPartsShareTheSlots) {
    struct Case {
        QList<int> channels;
        int channel;
        QList<int> positions;  // of its first two columns
        int rows;              // slots walked up to its last column
    } cases[] = {
        {{0, 1, 2}, 0, {1584, 2084}, 4}, {{0, 1, 2}, 1, {934, 1434}, 5},
        {{0, 1, 2}, 2, {284, 784}, 6},   {{0, 1}, 0, {1584, 2084}, 3},
        {{0, 1}, 1, {934, 1434}, 4},
    };
    // Slots are counted over all composed parts: with n parts, the second column of part c is slot
    // n + c + 1. Part 2 of three gives 6, part 0 of two gives 3. A page has three slots, so with
    // two parts the second pair doesn't fit and moves to page 1 as well.
    for (const Case& c : cases) {
        Doc d(kHichiriki);
        d.repo.getData().song.clear();
        // The added parts have no notes; they are there so that channels 1 and 2 exist.
        for (int i = 1; i < 3; ++i)
            d.repo.getData().chList.append(std::make_shared<MelokuChData>());
        d.note(32 * 15, 8, {{1, 1, 0, 0}});  // 16 bars: two columns
        MelokuPainterHichiriki p(c.channel, &d.repo);
        print(p, c.channels, c.channel);
        EXPECT_EQ(p.getLinePositions(), c.positions) << c.channel << " of " << c.channels.size();
        EXPECT_EQ(p.getLinePages(), QList<int>({0, 1}));
        EXPECT_EQ(p.getPrintRows(), c.rows) << c.channel << " of " << c.channels.size();
    }
}

TEST(MelokuPainterGagakuPages, PiecesAndSong) {
    Doc d(kHichiriki);
    d.repo.getData().song = QStringLiteral("一行");
    d.repo.getData().setting.printSong = true;
    // The notes are stored out of time order on purpose of the checks below: glyphs come in list
    // order, so g[0] belongs to the note at 8 and g[1] to the one at 0.
    d.note(8, 8, {{1, 3, 0, 0}});
    d.note(0, 32, {{1, 5, 0, 0}});
    d.note(40, 16, {{1, 1, 0, 0}, {1, -1, 0, 0}, {2, 8, 0, 0}});
    MelokuPainterHichiriki p(0, &d.repo);
    print(p, {0}, 0);
    const qreal X = 1584;
    const QList<Glyph> g = pageGlyphs(p, 0, {0, 1, 2, 3});
    // Four glyphs, not five: the rest lies in row 4 and is checked on its own further down.
    ASSERT_EQ(g.size(), 4);
    // The centre is tick 8 + 4 = 12 and the top 13 * 12 - 48 = 108. Being off the grid moves a
    // fingering 26 px to the right, from 221 to 247, as it moves it up in the strip.
    EXPECT_EQ(g[0].box, QRectF(X + 247, 108, 120, 120));  // off the grid
    EXPECT_EQ(g[0].row, 3);
    EXPECT_EQ(g[1].box, QRectF(X + 221, 56, 120, 120));  // long note: its first 16 ticks
    EXPECT_EQ(g[1].row, 2);
    // The three pieces of the note at 40 stand at full size in their own
    // places across, in order down the note's 16 ticks; at their even
    // shares the rest's ink and the kana's would meet, so they stand apart
    // a few px further from their shares.
    const qreal start = 13 * 40;
    EXPECT_EQ(g[2].box.left(), X + 247);
    EXPECT_EQ(g[3].box.left(), X + 403);  // kana off the grid
    EXPECT_EQ(g[2].box.size(), QSizeF(120, 120));
    EXPECT_EQ(g[3].box.size(), QSizeF(120, 120));
    // The pieces are centred 4, 8 and 12 ticks into the note; the tolerance of 13 px is one tick.
    EXPECT_NEAR(g[2].box.top(), start + 13 * 4 - 48, 13);
    EXPECT_NEAR(g[3].box.top(), start + 13 * 12 - 48, 13);
    int rests = 0;
    for (const Glyph& r : pageGlyphs(p, 0, {4}))
        if (r.column == 0) {
            // The rest stays at 377 although its note is off the grid; the kana beside it is 26 px
            // further right, at 403.
            EXPECT_EQ(r.box.left(), X + 377);
            EXPECT_EQ(r.box.size(), QSizeF(120, 120));
            EXPECT_NEAR(r.box.top(), start + 13 * 8 - 48, 13);
            EXPECT_GT(r.box.top(), g[2].box.top());
            EXPECT_LT(r.box.top(), g[3].box.top());
            ++rests;
        }
    EXPECT_EQ(rests, 1);
    EXPECT_EQ(p.getSongStartPage(), 0);
    EXPECT_EQ(p.getSongStartOffset(), 2010);
}

TEST(MelokuPainterGagakuPages, LongBarStandsAloneCutAtThePageFoot) {
    Doc d(kHichiriki);
    d.repo.getData().song.clear();
    d.setBeats({{0, 4, 4}, {2, 16, 1}});  // two bars of 4/4, then bars of 512 ticks
    d.note(100, 8, {{1, 1, 0, 0}});
    MelokuPainterHichiriki p(0, &d.repo);
    print(p, {0}, 0);
    // The bar starting at tick 64 needs 512 * 13 = 6656 px, more than a page is high, so it gets a
    // column to itself instead of following the two short bars.
    EXPECT_EQ(p.getLineStartTicks(), QList<qint64>({0, 64}));
    for (const CanvasOp& op : p.getPages().picture(0).ops())
        if (op.kind == CanvasOp::Kind::Image) {
            EXPECT_LE(op.bounds.bottom(), 4093);
        }
}

TEST(MelokuPainterGagakuPages, ComposedPageThroughTheComposer) {
    for (const qint64 inst : {kHichiriki, kRyuteki}) {
        Doc d(inst);
        d.repo.getData().song.clear();
        d.note(0, 8, {{1, 1, 0, 0}});
        d.note(8, 8, {{1, 2, 0, 0}});
        d.note(16, 16, {{1, 3, 0, 0}, {1, -1, 0, 0}, {2, 8, 0, 0}});
        d.note(32, 8, {{2, 51, 0, 0}});
        d.note(48, 8, {{1, 4, 0, 0}});
        d.note(64, 16, {{2, 50, 20, 0}});
        // This note lies in bar 3 and so makes the part four bars long, one for each mark looked
        // for below.
        d.note(96, 8, {{1, 6, 0, 0}});
        d.text(MelokuScore::kindLyric, 0, 0, QStringLiteral("いろは"));
        MelokuPainterScore score(&d.repo, {0}, 10);
        score.init(QSize(650, 4093), true, {0});
        EXPECT_EQ(score.pageCount, 1);
        kit::Canvas c(kit::PageSet::portrait);
        c.fillReplace(Qt::white);
        // init() has laid out the pages; page picks the one that the next paint() draws.
        score.page = 0;
        score.paint(c, QSize(650, 4093));
        const QImage img = c.recording().rasterize();
        // The bar marks at x 2065-2185, 150 px lower on the composed page.
        for (const int y : {210, 626, 1042, 1458}) {
            // Counts dark pixels in the 120 x 120 box of one mark. The boxes start at 60 + 150 =
            // 210 and follow at 416 px, the height of a 4/4 bar.
            int ink = 0;
            for (int yy = y; yy < y + 120; ++yy)
                for (int x = 2065; x < 2185; ++x) ink += qGray(img.pixel(x, yy)) < 128;
            // A low limit out of 14400 pixels: the check is that a mark is there, not which one it
            // is.
            EXPECT_GT(ink, 20) << y;
        }
    }
}
