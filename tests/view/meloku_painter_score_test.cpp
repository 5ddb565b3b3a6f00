// The composer, driven by fake painters that walk the shared slots like real ones.

#include "view_sheet_music/meloku_painter_score.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/slot_walker.h"
#include "view_sheet_music/kit/text.h"

using kit::CanvasOp;
using kit::SlotWalker;

namespace {

// Lays out `lines` lines in its own slots of the layout and fills each with a
// tinted block, so composed pages can be checked and looked at.
class FakePainter : public MelokuPainterBase {
  public:
    FakePainter(int channel, MelokuRepository* repo, int layout, int extent, int lines)
        : MelokuPainterBase(channel, repo, extent, LineForm::Rows), layout(layout), lines(lines) {
        kit::LineGeometry g = layout == 6   ? kit::frames::landscapeColumns
                              : layout == 3 ? kit::frames::titleColumns
                                            : kit::frames::rows;
        g.extent = extent;
        setLineGeometry(g);
    }
    int layout;
    int lines;
    bool neverPrinted = false;
    // The labels every column's head carries.
    QStringList heads;
    QStringList headLabels(int, int) const override { return heads; }

  protected:
    void createScore(QSize s) override {
        pages.addPage(s);
        pages.canvas(0).drawRect(0, 0, 60, 20, kit::Paint::filled());
    }
    void createPicture(QSize) override {
        if (neverPrinted) return;
        const bool landscape = lineGeometry().form == SlotWalker::Form::LandscapeColumns;
        const QSize pageSize = landscape ? kit::PageSet::landscape : kit::PageSet::portrait;
        SlotWalker w = lineGeometry().walker(partCount());
        songFirstLines.clear();
        newPage(pageSize);
        const QColor tint = QColor::fromHsv((channel * 50) % 360, 60, 235);
        for (int k = 0; k < lines; ++k) {
            const SlotWalker::Slot slot = w.nextOf(ownSlot());
            ensurePage(slot.page, pageSize);
            kit::Canvas& c = pages.canvas(slot.page);
            const int t = slot.position;
            if (lineForm == LineForm::Rows) {
                c.drawRect(20, t + 150, 2324, t + 350, kit::Paint::filled(tint));
                c.drawLine(20, t + 250, 2324, t + 250, kit::Paint::stroke(2));
            } else {
                // The first line is shorter where the first system stands lower.
                const int bottom = (landscape ? 2304 : 3584) - (k == 0 ? firstSystemDrop() : 0);
                c.drawRect(t + 20, 0, t + scoreHeightPaper - 20, bottom, kit::Paint::filled(tint));
                c.drawLine(t + scoreHeightPaper / 2, 0, t + scoreHeightPaper / 2, bottom,
                           kit::Paint::stroke(2));
            }
            const QPointF label =
                lineForm == LineForm::Rows ? QPointF(40, t + 160) : QPointF(t + 40, 40);
            kit::drawText(c, QString::number(k),
                          kit::FontRegistry::font(kit::FontRegistry::murecho, 60), label, 200);
            addLine(qint64(k) * 128, t, slot.page);
        }
        printRows = w.walked();
        const QString song = repository->getData().song;
        if (!song.isEmpty()) {
            const int count = int(song.split(QLatin1Char('\n')).size());
            placeSong(lineForm == LineForm::Rows ? kit::SongPaginator::rows(w, count)
                                                 : kit::SongPaginator::columns(w, count),
                      pageSize);
        }
        pageCount = pages.count();
    }
};

struct Fixture {
    MelokuRepository repo;
    int lines = 20;
    QStringList heads;

    Fixture() {
        // Only the parts a test adds.
        repo.getData().chList.clear();
        repo.getData().chNameList.clear();
        repo.getData().song.clear();
    }

    void addPart(qint64 inst, const QString& name, qint64 subInst = 0) {
        auto part = std::make_shared<MelokuChData>();
        part->inst = inst;
        part->subInst = subInst;
        repo.getData().chList.append(part);
        repo.getData().chNameList.append(name);
    }

    MelokuPainterScore composer(const QList<int>& channels, int layout) {
        MelokuPainterScore score(&repo, channels, layout);
        const int n = lines;
        score.setChooser([n, heads = heads](int kind, int ch, MelokuRepository* r) {
            std::unique_ptr<FakePainter> p;
            switch (kind) {
                case 1:
                case 2:
                case 5:
                case 7:
                    p = std::make_unique<FakePainter>(ch, r, 1, 500, n);
                    break;
                case 6:
                    p = std::make_unique<FakePainter>(ch, r, 6, 270, n);
                    break;
                case 13:
                    p = std::make_unique<FakePainter>(ch, r, 1, 500, n);
                    p->neverPrinted = true;
                    break;
                default:
                    p = std::make_unique<FakePainter>(ch, r, 3, 280, n);
            }
            p->heads = heads;
            return std::unique_ptr<MelokuPainterMusic>(std::move(p));
        });
        return score;
    }
};

QSize printSize(int layout) {
    switch (layout) {
        case 3:
            return {280, 4093};
        case 6:
            return {180, 4093};
        default:
            return {2894, 600};
    }
}

kit::Canvas composePage(MelokuPainterScore& score, int page) {
    kit::Canvas c(score.layoutKind == 6 ? QSize(4093, 2804) : kit::PageSet::portrait);
    c.fillReplace(Qt::white);
    score.page = page;
    score.paint(c, printSize(score.layoutKind));
    return c;
}

QList<CanvasOp> opsOf(const kit::Canvas& c, CanvasOp::Kind kind) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : c.recording().ops())
        if (op.kind == kind) out.append(op);
    return out;
}

// What the composer itself drew: the copied lines carry the clip of their box.
QList<CanvasOp> furniture(const kit::Canvas& c, CanvasOp::Kind kind) {
    QList<CanvasOp> out;
    for (const CanvasOp& op : c.recording().ops())
        if (op.kind == kind && !op.clipped) out.append(op);
    return out;
}

QList<int> copiedAt(const kit::Canvas& c) {
    QList<int> xs;
    // Each copied line starts with the opaque white ground of its box.
    for (const CanvasOp& op : opsOf(c, CanvasOp::Kind::Rect))
        if (op.paint.fill && op.paint.color == QColor(Qt::white) && !op.paint.antiAlias)
            xs.append(int(op.rect.left() == 270 ? op.rect.top() - 150 : op.rect.left()));
    return xs;
}

bool hasRect(const kit::Canvas& c, QRectF r) {
    for (const CanvasOp& op : opsOf(c, CanvasOp::Kind::Rect))
        if (op.rect == r && op.paint.fill) return true;
    return false;
}

}  // namespace

TEST(MelokuPainterScore, OneKotoPartFillsSixThenNineColumns) {
    Fixture f;
    f.addPart(3, QStringLiteral("箏"));
    MelokuPainterScore score = f.composer({0}, 3);
    score.init(QSize(280, 4093), true, {0});
    EXPECT_EQ(score.pageCount, 3);  // 6 + 9 + 5 columns
    const kit::Canvas p0 = composePage(score, 0);
    const kit::Canvas p1 = composePage(score, 1);
    const kit::Canvas p2 = composePage(score, 2);
    EXPECT_EQ(copiedAt(p0), (QList<int>{1614, 1334, 1054, 774, 494, 214}));
    EXPECT_EQ(copiedAt(p1), (QList<int>{2454, 2174, 1894, 1614, 1334, 1054, 774, 494, 214}));
    EXPECT_EQ(copiedAt(p2).size(), 5);
    // Rules above and below each column, no bracket and no name for one part.
    for (const int t : copiedAt(p1)) {
        EXPECT_TRUE(hasRect(p1, QRectF(QPointF(t, 140), QPointF(t + 280, 142)))) << t;
        EXPECT_TRUE(hasRect(p1, QRectF(QPointF(t, 3744), QPointF(t + 280, 3746)))) << t;
    }
    EXPECT_TRUE(furniture(p0, CanvasOp::Kind::Line).isEmpty());
    EXPECT_TRUE(furniture(p0, CanvasOp::Kind::Text).isEmpty());
    // A full page is closed at its last column's left edge; the score's end
    // by a bar at its last column.
    EXPECT_TRUE(hasRect(p0, QRectF(QPointF(214, 150), QPointF(216, 3734))));
    EXPECT_TRUE(hasRect(p1, QRectF(QPointF(214, 150), QPointF(216, 3734))));
    EXPECT_TRUE(hasRect(p2, QRectF(QPointF(1334, 140), QPointF(1336, 3744))));
    EXPECT_FALSE(hasRect(p2, QRectF(QPointF(1334, 150), QPointF(1336, 3734))));
    // A page past the music gets nothing.
    EXPECT_EQ(composePage(score, 3).recording().ops().size(), 1);  // the white fill only
}

TEST(MelokuPainterScore, TwoColumnPartsComposeBracketedSystems) {
    Fixture f;
    f.addPart(3, QStringLiteral("箏"));
    f.addPart(0, QStringLiteral("尺八"));
    MelokuPainterScore score = f.composer({0, 1}, 3);
    score.init(QSize(280, 4093), true, {0, 1});
    const kit::Canvas p0 = composePage(score, 0);
    const kit::Canvas p1 = composePage(score, 1);
    EXPECT_EQ(copiedAt(p0).size(), 6);  // 3 systems
    EXPECT_EQ(copiedAt(p1).size(), 8);  // 4 systems; the ninth place stays empty
    // Each system: a bracket at y 110 with 30-px diagonals and a 10-px bar down its left column.
    const QList<CanvasOp> lines = furniture(p1, CanvasOp::Kind::Line);
    int at110 = 0;
    for (const CanvasOp& op : lines)
        if (op.line.y1() == 110 && op.line.y2() == 110) ++at110;
    EXPECT_EQ(at110, 8);
    EXPECT_TRUE(hasRect(p1, QRectF(QPointF(2174, 150), QPointF(2184, 3734))));
    bool diagonal = false;
    for (const CanvasOp& op : lines)
        if (op.line == QLineF(2454 + 280, 140, 2454 + 250, 110)) diagonal = true;
    EXPECT_TRUE(diagonal);
    // Names over the first system only, 40 px, centred over their columns.
    const QList<CanvasOp> names = furniture(p0, CanvasOp::Kind::Text);
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0].text, QStringLiteral("箏"));
    EXPECT_EQ(names[0].rect.topLeft(), QPointF(1614 + 140 - 20 + 10, 50));
    EXPECT_EQ(names[1].text, QStringLiteral("尺八"));
    EXPECT_EQ(names[1].font.pixelSize(), 40);
    EXPECT_TRUE(furniture(p1, CanvasOp::Kind::Text).isEmpty());
}

// The first system of bracketed columns carries the parts' names at the top
// margin; it stands lower than the others, so that its heads get the room
// every other head gets and print at the same size, between the names and
// the bracket, its columns still ending above the frame.
TEST(MelokuPainterScore, TheFirstSystemsHeadsPrintAsLargeAsTheOthers) {
    for (const int parts : {1, 2, 3}) {
        SCOPED_TRACE(parts);
        Fixture f;
        f.heads = {QStringLiteral("平調子（壱越Ｄ）")};
        QList<int> channels;
        QStringList names;
        for (int p = 0; p < parts; ++p) {
            names.append(QStringLiteral("箏%1").arg(p + 1));
            f.addPart(3, names.last());
            channels.append(p);
        }
        MelokuPainterScore score = f.composer(channels, 3);
        score.init(QSize(280, 4093), true, channels);
        const int down = parts >= 2 ? MelokuPainterScore::namesRoom : 0;
        const kit::Canvas p0 = composePage(score, 0);
        const QList<int> columns = copiedAt(p0);
        ASSERT_GT(columns.size(), parts);
        // Heads, names and brackets of each column, first system and later ones.
        QList<int> firstSizes;
        QList<int> laterSizes;
        qreal namesBottom = 0;
        qreal firstHeadTop = 1e9;
        qreal firstHeadBottom = 0;
        for (const CanvasOp& op : furniture(p0, CanvasOp::Kind::Text)) {
            const QRectF r = op.deviceRect();
            if (names.contains(op.text)) {
                namesBottom = qMax(namesBottom, r.top() + QFontMetricsF(op.font).height());
                continue;
            }
            const qsizetype column = columns.indexOf(int(r.left()) - 6);
            ASSERT_GE(column, 0) << op.text.toStdString() << " at " << r.left();
            EXPECT_GE(r.top(), 50);
            if (column < parts) {
                firstSizes.append(op.font.pixelSize());
                firstHeadTop = qMin(firstHeadTop, r.top());
                firstHeadBottom = qMax(firstHeadBottom, r.bottom());
            } else {
                laterSizes.append(op.font.pixelSize());
                EXPECT_LE(r.bottom(), (parts >= 2 ? 110 : 140) - 4) << op.text.toStdString();
            }
        }
        ASSERT_EQ(firstSizes.size(), parts);
        ASSERT_FALSE(laterSizes.isEmpty());
        for (const int size : firstSizes + laterSizes) EXPECT_EQ(size, laterSizes.first());
        if (parts >= 2) {
            EXPECT_LE(namesBottom, firstHeadTop);
            EXPECT_LE(firstHeadBottom, 110 + down - 4);
        }
        // The first system's furniture and lines stand lower by the names' room.
        for (qsizetype k = 0; k < columns.size(); ++k) {
            const int t = columns.at(k);
            const int top = 140 + (k < parts ? down : 0);
            EXPECT_TRUE(hasRect(p0, QRectF(QPointF(t, top), QPointF(t + 280, top + 2)))) << t;
            bool bracket = false;
            for (const CanvasOp& op : furniture(p0, CanvasOp::Kind::Line))
                if (op.line.y1() == top - 30 && op.line.y2() == top - 30 && op.line.x1() >= t &&
                    op.line.x2() <= t + 280)
                    bracket = true;
            EXPECT_EQ(bracket, parts >= 2) << t;
        }
        // Every line's music stands inside the frame: below its rule, ending above 3734.
        for (const CanvasOp& op : opsOf(p0, CanvasOp::Kind::Rect)) {
            if (!op.clipped || op.paint.color == QColor(Qt::white)) continue;
            const QRectF r = op.deviceRect();
            const qsizetype column = columns.indexOf(int(r.left()) - 20);
            if (column < 0) continue;
            EXPECT_GE(r.top(), 150 + (column < parts ? down : 0)) << r.left();
            EXPECT_LE(r.bottom(), 3734) << r.left();
        }
    }
}

TEST(MelokuPainterScore, SevenPartsStartOnTheSecondPage) {
    Fixture f;
    f.lines = 3;
    QList<int> channels;
    for (int p = 0; p < 7; ++p) {
        f.addPart(3, QStringLiteral("箏%1").arg(p));
        channels.append(p);
    }
    MelokuPainterScore score = f.composer(channels, 3);
    score.init(QSize(280, 4093), true, channels);
    EXPECT_EQ(composePage(score, 0).recording().ops().size(), 1);
    EXPECT_EQ(copiedAt(composePage(score, 1)),
              (QList<int>{2454, 2174, 1894, 1614, 1334, 1054, 774}));
}

// Two parts: three whole systems of two rows a page (a seventh row would
// split the fourth system across the page break).
TEST(MelokuPainterScore, RowsSixAPageWithSystemLines) {
    struct Case {
        qint64 firstInst;
        int reach;  // how far the system line reaches above the first part's middle
    } cases[] = {{2, 72}, {1, 60}};
    for (const Case& k : cases) {
        Fixture f;
        f.addPart(k.firstInst, QStringLiteral("上"));
        f.addPart(7, QStringLiteral("太鼓"));
        MelokuPainterScore score = f.composer({0, 1}, 1);
        score.init(QSize(2894, 600), true, {0, 1});
        const kit::Canvas p0 = composePage(score, 0);
        const kit::Canvas p1 = composePage(score, 1);
        EXPECT_EQ(copiedAt(p0), (QList<int>{140, 640, 1140, 1640, 2140, 2640}));
        EXPECT_EQ(copiedAt(p1).size(), 6);
        const QList<CanvasOp> lines = furniture(p0, CanvasOp::Kind::Line);
        ASSERT_GE(lines.size(), 2);
        // Slot 0: middle line at 0.5 x 500 + 140 + 150 + 50.
        EXPECT_EQ(lines[0].line, QLineF(270, 590 - k.reach, 270, 840));
        // Slot 1, the last part: down to 60 px below its middle line.
        EXPECT_EQ(lines[1].line, QLineF(270, 840, 270, 1090 + 60));
        const QList<CanvasOp> names = furniture(p0, CanvasOp::Kind::Text);
        ASSERT_EQ(names.size(), 2);
        EXPECT_EQ(names[0].rect.topLeft(), QPointF(5, 590 - 25));
        EXPECT_EQ(names[0].font.pixelSize(), 50);
        // The line stays whole where the two rows of a system meet: the
        // second row's white ground is copied before it is drawn.
        const QImage img = p0.recording().rasterize();
        for (int y = 590 - k.reach + 2; y < 1090 + 60 - 2; ++y)
            ASSERT_LT(qGray(img.pixel(270, y)), 128) << "gap at y " << y;
    }
}

TEST(MelokuPainterScore, SanshinElevenThenThirteenColumns) {
    Fixture f;
    f.lines = 30;
    f.addPart(6, QStringLiteral("三線"));
    MelokuPainterScore score = f.composer({0}, 6);
    score.init(QSize(180, 4093), true, {0});
    const kit::Canvas p0 = composePage(score, 0);
    EXPECT_EQ(copiedAt(p0).size(), 11);
    EXPECT_EQ(copiedAt(composePage(score, 1)).size(), 13);
    const int last = copiedAt(p0).last();
    EXPECT_TRUE(hasRect(p0, QRectF(QPointF(last, 150), QPointF(last + 2, 2454))));
    EXPECT_TRUE(hasRect(p0, QRectF(QPointF(last, 2464), QPointF(last + 270, 2466))));
}

TEST(MelokuPainterScore, PartWithoutPainterDrawsNothing) {
    Fixture f;
    f.addPart(14, QStringLiteral("歌詞"));
    f.addPart(15, QStringLiteral("歌"), 9);
    for (const int ch : {0, 1}) {
        MelokuPainterScore strip(&f.repo, {ch}, 14);
        kit::Canvas c;
        strip.paint(c, QSize(600, 200));
        EXPECT_TRUE(strip.initialized);
        EXPECT_TRUE(c.recording().isEmpty());
        MelokuPainterScore print(&f.repo, {ch}, 14);
        print.init(QSize(2894, 600), true, {ch});
        kit::Canvas page;
        print.paint(page, QSize(2894, 600));
        EXPECT_TRUE(page.recording().isEmpty());
        EXPECT_EQ(print.pageCount, 0);
    }
}

TEST(MelokuPainterScore, StripDrawsTheFirstPainterOnly) {
    Fixture f;
    f.addPart(3, QStringLiteral("箏"));
    f.addPart(0, QStringLiteral("尺八"));
    MelokuPainterScore score = f.composer({1, 0}, 0);
    kit::Canvas c;
    score.paint(c, QSize(600, 200));
    ASSERT_EQ(score.painters.size(), 2u);
    // The first painter's strip: its white fill and its one rectangle, clipped to the strip.
    const QList<CanvasOp> rects = opsOf(c, CanvasOp::Kind::Rect);
    ASSERT_EQ(rects.size(), 1);
    EXPECT_EQ(rects[0].clipRect, QRectF(0, 0, 600, 200));
}

TEST(MelokuPainterScore, LastPainterGivesPagesAndSong) {
    Fixture f;
    f.repo.getData().song = QStringLiteral("一\n二\n三");
    f.addPart(1, QStringLiteral("篠笛"));
    f.addPart(13, QStringLiteral("五線"));
    MelokuPainterScore score = f.composer({0}, 1);
    score.init(QSize(2894, 600), true, {0});
    EXPECT_EQ(score.pageCount, 3);  // 7 + 7 + 6 rows
    EXPECT_EQ(score.songStartPage, 2);
    EXPECT_EQ(score.songStartOffset, 500 * 6 + 210);
    EXPECT_EQ(score.songFirstLines, (QList<int>{0, 0, 0}));
    // A Western staff created last brings no pages.
    MelokuPainterScore mixed = f.composer({0, 1}, 1);
    mixed.init(QSize(2894, 600), true, {0, 1});
    EXPECT_EQ(mixed.pageCount, 0);
    EXPECT_EQ(mixed.songStartPage, 0);
    EXPECT_EQ(mixed.songStartOffset, 0);
}
