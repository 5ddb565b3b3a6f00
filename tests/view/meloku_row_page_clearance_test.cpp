// Clean-copy pages of the row notations and the page-level items: a note
// held past a row's end continues on the part's next row or stops at the
// closing line, its dashes clear of every bar line and repeat sign; the rows
// of a system stand on one page; a long title keeps a readable size on every
// notation's first page and stays out of the footer band and off the music;
// narimono lyrics and the comments over a whole column keep clear of the
// strokes, calls and repeat bars, and of the rules down the column, and a
// call clear of the strokes of its drum line. Ink is measured op by op, each
// drawing call of a composed page rendered alone.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>

#include "kanzora_test_paths.h"
#include "model/def/def_instrument.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/meloku_painter_narimono.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

// One op's ink: the pixels it darkens by more than half when drawn alone on
// white, over its device bounds.
struct Ink {
    QRect area;
    QImage image;
    bool isInk(int x, int y) const {
        if (!area.contains(x, y)) return false;
        // Coloured marks (a back stroke's green, a call's red) count as ink too.
        return qGray(image.pixel(x - area.left(), y - area.top())) < 200;
    }
    // The ink's own bounding box (empty for none).
    QRect box() const {
        QRect out;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (isInk(x, y)) out |= QRect(x, y, 1, 1);
        return out;
    }
    bool meets(const Ink& other, int gap = 0) const {
        const QRect both = area.adjusted(-gap, -gap, gap, gap).intersected(other.area);
        for (int y = both.top(); y <= both.bottom(); ++y)
            for (int x = both.left(); x <= both.right(); ++x) {
                if (!other.isInk(x, y)) continue;
                for (int dy = -gap; dy <= gap; ++dy)
                    for (int dx = -gap; dx <= gap; ++dx)
                        if (isInk(x + dx, y + dy)) return true;
            }
        return false;
    }
};

// The ink of the chosen ops of a page, replayed together.
Ink inkOf(const kit::Recording& page, const QList<qsizetype>& ops) {
    Ink ink;
    QRectF bounds;
    for (const qsizetype i : ops) bounds |= page.ops().at(i).bounds;
    ink.area = bounds.toAlignedRect();
    if (ink.area.isEmpty()) return ink;
    ink.image = QImage(ink.area.size(), QImage::Format_Grayscale8);
    ink.image.fill(Qt::white);
    QPainter painter(&ink.image);
    painter.translate(-ink.area.topLeft());
    for (const qsizetype i : ops) page.replayOne(painter, i);
    return ink;
}

bool inks(const CanvasOp& op) {
    using K = CanvasOp::Kind;
    return op.kind != K::Replace && op.paint.color != QColor(Qt::white) && !op.bounds.isEmpty();
}

// A rule along a row (a string line, a staff's rule): far longer than high.
bool alongTheRow(const CanvasOp& op) {
    return op.bounds.width() > 4 * op.bounds.height();
}

const QString kDash = QStringLiteral("―");

// Expects no narimono call (a note's own text), or with `written` no written
// text (a lyric, a comment), on `pages` (every one, or those in `only`) to
// share ink with a stroke; answers how many were seen.
int expectTextsOffTheStrokes(const QList<kit::Recording>& pages, bool written,
                             const QString& only = {}) {
    int callsSeen = 0;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const kit::Recording& rec = pages.at(page);
        const QList<CanvasOp>& ops = rec.ops();
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const CanvasOp& op = ops.at(i);
            if ((op.textId != 0) != written || op.kind != CanvasOp::Kind::Text || !inks(op) ||
                op.text.trimmed().isEmpty() || (!only.isEmpty() && !only.contains(op.text)))
                continue;
            ++callsSeen;
            const Ink ink = inkOf(rec, {i});
            for (qsizetype j = 0; j < ops.size(); ++j) {
                const CanvasOp& stroke = ops.at(j);
                if (stroke.kind != CanvasOp::Kind::Image || !inks(stroke) ||
                    !stroke.bounds.intersects(op.bounds))
                    continue;
                EXPECT_FALSE(ink.meets(inkOf(rec, {j})))
                    << (written ? "the text's \"" : "the call's \"") << op.text.toStdString()
                    << "\" on page " << page + 1 << " at " << op.bounds.x() << "," << op.bounds.y()
                    << " overprints the stroke at " << stroke.bounds.x() << ","
                    << stroke.bounds.y();
            }
        }
    }
    return callsSeen;
}

int expectCallsOffTheStrokes(const QList<kit::Recording>& pages, const QString& only = {}) {
    return expectTextsOffTheStrokes(pages, false, only);
}

// Rows hold 128 ticks (four bars of 4/4); the piece runs ten bars.
constexpr qint64 kRowTicks = 128;
constexpr qint64 kEnd = 320;

class RowPages : public ::testing::Test {
  protected:
    // Opens a look document and keeps `parts` copies of its first part of
    // instrument kind `inst` (and style), with the document's own events
    // dropped. Empty when done, else what went wrong.
    QString open(const char* file, qint64 inst, qint64 style, int parts) {
        QFile f((kanzoraTestData() + QStringLiteral("/look/")) + QLatin1String(file) +
                QStringLiteral(".mlk"));
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("cannot open ") + f.fileName();
        if (!repository.dataOpen(decodeDocumentBytes(f.readAll())))
            return QStringLiteral("cannot read ") + f.fileName();
        MelokuData& d = repository.getData();
        if (!MyHomePage::loadScoreImages(d)) return QStringLiteral("no glyph atlases");
        qsizetype model = -1;
        for (qsizetype i = 0; i < d.chList.size() && model < 0; ++i)
            if (d.chList.at(i)->inst == inst && (style < 0 || d.chList.at(i)->style == style))
                model = i;
        if (model < 0) return QStringLiteral("no part of the notation");
        note_.reset();
        for (const MelokuScorePtr& e : d.scoreList)
            if (!note_ && e->ch == model && e->kind == MelokuScore::kindNote && e->count == 1)
                note_ = e->clone();
        if (!note_) return QStringLiteral("no note");
        const MelokuChData part = *d.chList.at(model);
        QList<MelokuTuningPtr> tunings;
        for (const MelokuTuningPtr& t : d.tuningList)
            if (t->ch == model && t->position == 0) tunings.append(t);
        d.chList.clear();
        d.chNameList.clear();
        d.tuningList.clear();
        for (int p = 0; p < parts; ++p) {
            d.chList.append(std::make_shared<MelokuChData>(part));
            d.chNameList.append(QStringLiteral("第%1部").arg(p + 1));
            for (const MelokuTuningPtr& t : tunings) {
                auto copy = std::make_shared<MelokuTuning>(*t);
                copy->ch = p;
                d.tuningList.append(copy);
            }
        }
        writable(d.scoreList).clear();
        d.repeatList.clear();
        repository.touchAllScores();
        return {};
    }

    // Reads look document `file` as it is into `look`.
    static bool readLook(const char* file, MelokuRepository& look) {
        QFile f((kanzoraTestData() + QStringLiteral("/look/")) + QLatin1String(file) +
                QStringLiteral(".mlk"));
        return f.open(QIODevice::ReadOnly) && look.dataOpen(decodeDocumentBytes(f.readAll()));
    }

    // A note of the model's at a tick, of a length, in a part.
    auto note(int part, qint64 at, qint64 length) const {
        auto e = note_->clone();
        e->ch = part;
        e->position = at;
        e->length = length;
        return e;
    }

    void setEvents(QList<MelokuScorePtr> list) {
        std::stable_sort(list.begin(), list.end(),
                         [](const MelokuScorePtr& a, const MelokuScorePtr& b) {
                             return a->position < b->position;
                         });
        writable(repository.getData().scoreList) = list;
        repository.touchAllScores();
    }

    void addRepeat(qint64 at, qint64 length) {
        auto r = std::make_shared<MelokuRepeat>();
        r->position = at;
        r->length = length;
        r->count = 2;
        repository.getData().repeatList.append(r);
    }

    // Repeats over every other pair of bars of a piece of kEnd ticks in
    // rows of kRowTicks: one opening each even row, one closing each odd
    // row at its end. The last ends a bar before the piece at the latest,
    // as a repeat's end counts among the piece's ticks and one at its end
    // would print a bar more.
    void addUntidyRepeats() {
        for (qint64 at = 0; at < kEnd; at += kRowTicks) {
            const qint64 start = at + 64 * ((at / kRowTicks) % 2);
            addRepeat(start, qMin<qint64>(64, kEnd - 32 - start));
        }
    }

    // The narimono look document's strokes twice over in `parts` parts,
    // lyrics of `syllables` on every beat, the comments `addComments` puts
    // in the list (given where the strokes end) and repeats over every other
    // pair of bars, composed; no page where the document cannot be opened.
    std::pair<std::unique_ptr<MelokuPainterScore>, QList<kit::Recording>> narimonoLookPages(
        const MelokuRepository& look, int parts, const QStringList& syllables,
        const std::function<void(QList<MelokuScorePtr>&, qint64)>& addComments);

    // Every page of the first `parts` parts, with the score that laid them out.
    std::pair<std::unique_ptr<MelokuPainterScore>, QList<kit::Recording>> compose(int parts) {
        QList<int> chosen;
        for (int p = 0; p < parts; ++p) chosen.append(p);
        const int layout = Def::selectedInst(*repository.getData().chList.first());
        const MyHomePageViewModel::PageKind kind = model.pageKindOf(chosen, layout);
        auto score = std::make_unique<MelokuPainterScore>(&repository, chosen, layout);
        score->init(kind.line, true, chosen);
        QList<kit::Recording> pages;
        for (int page = 0; page < score->pageCount; ++page) {
            kit::Canvas canvas(kind.raster);
            model.drawPage(*score, chosen, layout, page, canvas);
            pages.append(canvas.take());
        }
        return {std::move(score), pages};
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    MyHomePageViewModel model{repository};
    MelokuScorePtr note_;
};

struct RowNotation {
    const char* name;
    const char* file;
    qint64 inst;
    qint64 style;
};

const RowNotation kRowNotations[] = {
    {"Shinobue", "shinobue", 1, -1},
    {"ShamisenBunka", "shamisen_bunka", 2, 0},
    {"Taishou", "taishou", 5, -1},
};

TEST_F(RowPages, AHeldNoteRunsOnInItsNextRowAndNeverPastTheClosingLine) {
    // Per part: a held note starting half a beat before a repeat's end, one
    // held over a row's end, and the last one held past the piece's end.
    struct Held {
        qint64 at, length;
    };
    const Held held[] = {{84, 24}, {120, 40}, {288, 48}};
    for (const RowNotation& n : kRowNotations) {
        for (int parts = 1; parts <= 3; ++parts) {
            SCOPED_TRACE(std::string(n.name) + ", " + std::to_string(parts) + " part(s)");
            const QString opened = open(n.file, n.inst, n.style, parts);
            ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
            QList<MelokuScorePtr> list;
            qsizetype expected = 0;
            for (int p = 0; p < parts; ++p) {
                qint64 t = 0;
                for (const Held& h : held) {
                    for (; t + 8 <= h.at; t += 8) list.append(note(p, t, 8));
                    if (t < h.at) list.append(note(p, t, h.at - t));
                    list.append(note(p, h.at, h.length));
                    // Each dash stands for a further beat of the note; those
                    // of beats the piece still holds are drawn.
                    const qint64 dashes = kit::cipherLengthMarks(h.length, 1).dashes;
                    for (qint64 m = 1; m <= dashes; ++m) expected += h.at + 8 * m + 4 < kEnd;
                    t = h.at + h.length;
                    if (t % 8 != 0 && t < kEnd) {
                        list.append(note(p, t, 8 - t % 8));
                        t += 8 - t % 8;
                    }
                }
            }
            setEvents(list);
            addRepeat(32, 64);
            addRepeat(160, 64);
            auto [score, pages] = compose(parts);
            ASSERT_GE(pages.size(), 1);
            // Each row's closing line on the composed page, by page.
            struct Row {
                QRectF band;  // the row's slot
                qreal end;    // its closing line
            };
            std::map<int, QList<Row>> rows;
            for (const auto& painter : score->painters) {
                const auto* base = dynamic_cast<const MelokuPainterBase*>(painter.get());
                ASSERT_NE(base, nullptr);
                const QList<qint64>& starts = base->getLineStartTicks();
                for (qsizetype k = 0; k < starts.size(); ++k) {
                    const qint64 end = k + 1 < starts.size() ? starts.at(k + 1) : kEnd;
                    const qreal top =
                        base->getLinePositions().at(k) + MelokuPainterBase::composedTop;
                    rows[base->getLinePages().at(k)].append(
                        {QRectF(0, top, 2894, base->getScoreHeightPaper()),
                         MelokuPainterBase::composedLeft +
                             base->lineGeometry().pxPerTick * qreal(end - starts.at(k))});
                }
            }
            qsizetype drawn = 0;
            for (qsizetype page = 0; page < pages.size(); ++page) {
                const kit::Recording& rec = pages.at(page);
                const QList<CanvasOp>& ops = rec.ops();
                for (qsizetype i = 0; i < ops.size(); ++i) {
                    const CanvasOp& op = ops.at(i);
                    if (op.kind != CanvasOp::Kind::Text || op.text != kDash || op.textId != 0)
                        continue;
                    ++drawn;
                    const Ink dash = inkOf(rec, {i});
                    const QRect box = dash.box();
                    ASSERT_FALSE(box.isEmpty())
                        << "a dash without ink at " << op.bounds.x() << "," << op.bounds.y() << " "
                        << op.bounds.width() << "x" << op.bounds.height() << " clipped "
                        << op.clipped << " font " << op.font.pixelSize();
                    // Inside its row, before the row's closing line.
                    const Row* row = nullptr;
                    for (const Row& r : rows[int(page)])
                        if (r.band.contains(box.center())) row = &r;
                    ASSERT_NE(row, nullptr) << "a dash at " << box.x() << "," << box.y()
                                            << " on page " << page + 1 << " stands in no row";
                    EXPECT_GE(box.left(), MelokuPainterBase::composedLeft);
                    EXPECT_LT(box.right(), row->end)
                        << "a dash crosses the closing line on page " << page + 1;
                    // Clear of every other ink but the rules along the row.
                    for (qsizetype j = 0; j < ops.size(); ++j) {
                        const CanvasOp& other = ops.at(j);
                        if (j == i || !inks(other) || alongTheRow(other) ||
                            !other.bounds.intersects(op.bounds.adjusted(-3, -3, 3, 3)))
                            continue;
                        EXPECT_FALSE(dash.meets(inkOf(rec, {j}), 2))
                            << "the dash at " << box.x() << "," << box.y() << " on page "
                            << page + 1 << " touches op " << j << " at " << other.bounds.x() << ","
                            << other.bounds.y();
                    }
                }
            }
            EXPECT_EQ(drawn, expected) << "every dash of a beat the piece holds is drawn once";
        }
    }
}

TEST_F(RowPages, TheRowsOfASystemStandOnOnePage) {
    for (const RowNotation& n : kRowNotations) {
        for (int parts = 2; parts <= 3; ++parts) {
            SCOPED_TRACE(std::string(n.name) + ", " + std::to_string(parts) + " parts");
            const QString opened = open(n.file, n.inst, n.style, parts);
            ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
            // Enough bars for rows on three pages; the last part may hold
            // nothing at the end (its row is still printed with the system).
            QList<MelokuScorePtr> list;
            for (int p = 0; p < parts; ++p)
                for (qint64 t = 0; t < 40 * 32 - (p == parts - 1 ? 64 : 0); t += 8)
                    list.append(note(p, t, 8));
            setEvents(list);
            auto [score, pages] = compose(parts);
            ASSERT_GE(pages.size(), 2);
            QList<QList<int>> pagesOfLines;
            for (const auto& painter : score->painters) {
                const auto* base = dynamic_cast<const MelokuPainterBase*>(painter.get());
                ASSERT_NE(base, nullptr);
                pagesOfLines.append(base->getLinePages());
            }
            for (qsizetype p = 1; p < pagesOfLines.size(); ++p)
                EXPECT_EQ(pagesOfLines.at(p), pagesOfLines.first())
                    << "part " << p + 1 << "'s rows stand on other pages than the first part's";
        }
    }
}

TEST_F(RowPages, TheBunkaLookDocumentKeepsItsLastSystemWhole) {
    QFile f((kanzoraTestData() + QStringLiteral("/look/shamisen_bunka.mlk")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(repository.dataOpen(decodeDocumentBytes(f.readAll())));
    ASSERT_TRUE(MyHomePage::loadScoreImages(repository.getData()));
    ASSERT_GE(repository.getData().chList.size(), 2);
    auto [score, pages] = compose(2);
    QList<int> last;
    for (const auto& painter : score->painters) {
        const auto* base = dynamic_cast<const MelokuPainterBase*>(painter.get());
        ASSERT_NE(base, nullptr);
        ASSERT_FALSE(base->getLinePages().isEmpty());
        last.append(base->getLinePages().last());
    }
    EXPECT_EQ(last.at(0), last.at(1)) << "the last system is split between pages";
}

// The pieces of a tuplet share one beat: each numeral stands apart from
// the next, never piled on it, and stays legible (at least half its size).
TEST_F(RowPages, TupletNumeralsStandApartAndLegible) {
    static const QRegularExpression numeral(QStringLiteral("^[0-9]+$"));
    for (const RowNotation& n : kRowNotations) {
        for (int parts = 1; parts <= 3; ++parts) {
            SCOPED_TRACE(std::string(n.name) + ", " + std::to_string(parts) + " part(s)");
            const QString opened = open(n.file, n.inst, n.style, parts);
            ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
            QList<MelokuScorePtr> list;
            for (int p = 0; p < parts; ++p) {
                for (qint64 t = 0; t < kEnd; t += 8) {
                    auto e = note_->clone();
                    e->ch = p;
                    e->position = t;
                    e->length = 8;
                    // Triplets and 5-tuplets of one beat, at a bar's start and inside it.
                    const qint64 beat = t / 8;
                    const qint64 count = beat % 5 == 1 ? 5 : beat % 5 == 3 ? 3 : 1;
                    const auto spread = [count](auto& pieces) {
                        if (pieces.size() != 1) return;
                        const auto piece = pieces.first();
                        while (pieces.size() < count) pieces.append(piece);
                    };
                    spread(e->shinobueList);
                    spread(e->shamisenList);
                    spread(e->taishouList);
                    // (A flute's "1" is narrow enough to slip between; its "3" is not.)
                    for (MelokuShinobue& piece : e->shinobueList) piece.value = 4;
                    e->count = count;
                    list.append(e);
                }
            }
            setEvents(list);
            auto [score, pages] = compose(parts);
            ASSERT_GE(pages.size(), 1);
            for (qsizetype page = 0; page < pages.size(); ++page) {
                const kit::Recording& rec = pages.at(page);
                const QList<CanvasOp>& ops = rec.ops();
                // The notes' numerals: those of at least half the largest
                // numerals' size (a tuplet's count is smaller).
                int size = 0;
                for (const CanvasOp& op : ops)
                    if (op.kind == CanvasOp::Kind::Text && numeral.match(op.text).hasMatch())
                        size = qMax(size, op.font.pixelSize());
                QList<qsizetype> numerals;
                qreal full = 0;
                for (qsizetype i = 0; i < ops.size(); ++i) {
                    const CanvasOp& op = ops.at(i);
                    if (op.kind == CanvasOp::Kind::Text && 2 * op.font.pixelSize() > size &&
                        numeral.match(op.text).hasMatch() && inks(op)) {
                        numerals.append(i);
                        full = qMax(full, op.deviceRect().height());
                    }
                }
                ASSERT_FALSE(numerals.isEmpty());
                for (qsizetype a = 0; a < numerals.size(); ++a) {
                    const CanvasOp& op = ops.at(numerals.at(a));
                    EXPECT_GE(op.deviceRect().height(), full / 2)
                        << "\"" << op.text.toStdString() << "\" at " << op.deviceRect().x() << ","
                        << op.deviceRect().y() << " on page " << page + 1 << " is set too small";
                    const Ink ink = inkOf(rec, {numerals.at(a)});
                    for (qsizetype b = a + 1; b < numerals.size(); ++b) {
                        const CanvasOp& other = ops.at(numerals.at(b));
                        if (!op.bounds.intersects(other.bounds.adjusted(-5, -5, 5, 5))) continue;
                        EXPECT_FALSE(ink.meets(inkOf(rec, {numerals.at(b)}), 4))
                            << "\"" << op.text.toStdString() << "\" at " << op.deviceRect().x()
                            << "," << op.deviceRect().y() << " and \"" << other.text.toStdString()
                            << "\" at " << other.deviceRect().x() << "," << other.deviceRect().y()
                            << " on page " << page + 1 << " stand less than 4 px apart";
                    }
                }
            }
        }
    }
}

// Every notation that prints, from the look document that holds it.
struct Notation {
    const char* name;
    const char* file;
    qint64 inst;
    qint64 style;
    int maxParts;  // parts printed together in its layout
};
// Its name in a test's name, never its bytes (pointers among them).
void PrintTo(const Notation& n, std::ostream* os) {
    *os << n.name;
}

const Notation kNotations[] = {
    {"Koto", "koto", 3, -1, 3},
    {"Koto17", "koto17", 4, -1, 3},
    {"ShakuhachiKinko", "shakuhachi_kinko", 0, 0, 3},
    {"Shinobue", "shinobue", 1, -1, 3},
    {"ShamisenBunka", "shamisen_bunka", 2, 0, 3},
    {"ShamisenKatei", "shamisen_katei", 2, 1, 3},
    {"ShamisenKensei", "shamisen_kensei", 2, 2, 1},
    {"Taishou", "taishou", 5, -1, 3},
    {"Sanshin", "sanshin", 6, -1, 1},
    {"Taiko", "taiko", 7, -1, 3},
    {"Narimono", "narimono", 8, -1, 1},
    {"Biwa", "biwa", 9, -1, 1},
    {"Hichiriki", "hichiriki", 10, -1, 1},
    {"Ryuteki", "ryuteki", 11, -1, 1},
    {"Shou", "shou", 12, -1, 1},
};

// The first part's notes of document `look` written `copies` times one
// after the other into each of `parts` parts; `end` gets where they end.
QList<MelokuScorePtr> lookNotesRepeated(const MelokuData& look, int copies, int parts,
                                        qint64& end) {
    qint64 lookEnd = 0;
    for (const MelokuScorePtr& e : look.scoreList)
        if (e->ch == 0 && e->kind == MelokuScore::kindNote)
            lookEnd = qMax(lookEnd, e->position + 8);
    end = copies * lookEnd;
    QList<MelokuScorePtr> list;
    for (int p = 0; p < parts; ++p)
        for (qint64 copy = 0; copy < copies; ++copy)
            for (const MelokuScorePtr& e : look.scoreList) {
                if (e->ch != 0 || e->kind != MelokuScore::kindNote) continue;
                auto c = e->clone();
                c->ch = p;
                c->position += copy * lookEnd;
                list.append(c);
            }
    return list;
}

// A lyric on every beat of each of the three lyric lines, up to `end`.
void appendLyricsOnEveryBeat(QList<MelokuScorePtr>& list, const QStringList& syllables,
                             qint64 end) {
    for (qint64 line = 0; line < 3; ++line)
        for (qint64 t = 0; t < end; t += 8) {
            auto e = std::make_shared<MelokuScore>();
            e->ch = line;
            e->position = t;
            e->kind = MelokuScore::kindLyric;
            e->kashiList = {MelokuKashi{syllables.at((t / 8 + line) % syllables.size())}};
            list.append(e);
        }
}

std::pair<std::unique_ptr<MelokuPainterScore>, QList<kit::Recording>> RowPages::narimonoLookPages(
    const MelokuRepository& look, int parts, const QStringList& syllables,
    const std::function<void(QList<MelokuScorePtr>&, qint64)>& addComments) {
    const QString opened = open("narimono", 8, -1, parts);
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
    qint64 end = 0;
    QList<MelokuScorePtr> list = lookNotesRepeated(look.getData(), 2, parts, end);
    EXPECT_GT(end, 0);
    if (!opened.isEmpty() || end <= 0) return {};
    appendLyricsOnEveryBeat(list, syllables, end);
    addComments(list, end);
    setEvents(list);
    for (qint64 t = 0; t < end; t += 128) addRepeat(t + 32, 64);
    return compose(parts);
}

class LongTitle : public RowPages, public ::testing::WithParamInterface<Notation> {};

TEST_P(LongTitle, KeepsTenPointsAndStaysOffTheMusicAndTheFooter) {
    const Notation& n = GetParam();
    QString title;
    while (title.size() < 200)
        title += QStringLiteral("春の海と六段の調べによる三味線と箏と尺八のための小品集第一番");
    title.truncate(200);
    for (int parts = 1; parts <= n.maxParts; ++parts) {
        SCOPED_TRACE(std::to_string(parts) + " part(s)");
        const QString opened = open(n.file, n.inst, n.style, parts);
        ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
        MelokuData& d = repository.getData();
        d.title = title;
        d.author = QStringLiteral("作曲 山田花子");
        d.setting.printTitle = true;
        d.setting.printAuthor = true;
        d.setting.printTuning = true;
        d.setting.printAppName = true;
        QList<MelokuScorePtr> list;
        for (int p = 0; p < parts; ++p)
            for (qint64 t = 0; t < 16 * 32; t += 8) list.append(note(p, t, 8));
        setEvents(list);
        auto [score, pages] = compose(parts);
        ASSERT_GE(pages.size(), 1);
        const kit::Recording& first = pages.first();
        const QList<CanvasOp>& ops = first.ops();
        // The title's texts: the written texts that are pieces of it, in order.
        std::map<int, QString> texts;
        for (const CanvasOp& op : ops)
            if (op.textId > 0 && op.kind == CanvasOp::Kind::Text) texts[op.textId] += op.text;
        QString joined;
        QList<int> ids;
        for (const auto& [id, text] : texts)
            if (text.size() >= 5 && title.contains(text) &&
                joined + text == title.left(joined.size() + text.size())) {
                joined += text;
                ids.append(id);
            }
        ASSERT_EQ(joined, title) << "the title is printed whole";
        QList<qsizetype> titleOps;
        for (qsizetype i = 0; i < ops.size(); ++i)
            if (ids.contains(ops.at(i).textId)) {
                titleOps.append(i);
                EXPECT_GE(ops.at(i).font.pixelSize(), kit::kTitleSmallest)
                    << "the title prints at " << ops.at(i).font.pixelSize() << " px";
            }
        const QSize raster = first.size();
        const Ink ink = inkOf(first, titleOps);
        const QRect box = ink.box();
        EXPECT_LT(box.bottom(), raster.height() - 150) << "the title runs into the footer band";
        EXPECT_GE(box.top(), 50);
        EXPECT_GE(box.left(), 0);
        EXPECT_LT(box.right(), raster.width());
        // Clear of everything else on the page.
        for (qsizetype j = 0; j < ops.size(); ++j) {
            const CanvasOp& other = ops.at(j);
            if (ids.contains(other.textId) || !inks(other) || !other.bounds.intersects(box))
                continue;
            EXPECT_FALSE(ink.meets(inkOf(first, {j}), 0))
                << "the title overprints op " << j << " (" << other.text.toStdString() << ") at "
                << other.bounds.x() << "," << other.bounds.y();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNotation, LongTitle, ::testing::ValuesIn(kNotations),
                         [](const ::testing::TestParamInfo<Notation>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RowPages, NarimonoLyricsAndTopCommentsKeepClearOfStrokesCallsRepeatsAndRules) {
    const QString opened = open("narimono", 8, -1, 1);
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    // The look document's strokes and calls, its comments over a whole
    // column among them; lyrics on every beat of the three lines; repeats
    // opening columns.
    MelokuRepository look;
    ASSERT_TRUE(readLook("narimono", look));
    qint64 end = 0;
    QList<MelokuScorePtr> list = lookNotesRepeated(look.getData(), 3, 1, end);
    ASSERT_GT(end, 0);
    const QStringList syllables = {QStringLiteral("はる"), QStringLiteral("の"),
                                   QStringLiteral("うみ"), QStringLiteral("やま")};
    appendLyricsOnEveryBeat(list, syllables, end);
    for (qint64 t = 0; t < end; t += 128) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = 0;
        e->position = t;
        e->kind = MelokuScore::kindComment;
        e->commentList = {MelokuComment{5, QStringLiteral("だんだんおそくもとのはやさで")}};
        list.append(e);
        addRepeat(t, 64);
    }
    setEvents(list);
    auto [score, pages] = compose(1);
    ASSERT_GE(pages.size(), 1);
    int lyricsSeen = 0;
    int commentsSeen = 0;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const kit::Recording& rec = pages.at(page);
        const QList<CanvasOp>& ops = rec.ops();
        std::map<int, QString> texts;
        for (const CanvasOp& op : ops)
            if (op.textId > 0 && op.kind == CanvasOp::Kind::Text) texts[op.textId] += op.text;
        for (const auto& [id, text] : texts) {
            const bool lyric = syllables.contains(text);
            const bool comment = text == QStringLiteral("だんだんおそくもとのはやさで");
            if (!lyric && !comment) continue;
            (lyric ? lyricsSeen : commentsSeen) += 1;
            QList<qsizetype> mine;
            for (qsizetype i = 0; i < ops.size(); ++i)
                if (ops.at(i).textId == id) mine.append(i);
            const Ink ink = inkOf(rec, mine);
            for (qsizetype j = 0; j < ops.size(); ++j) {
                const CanvasOp& other = ops.at(j);
                using K = CanvasOp::Kind;
                // Strokes (atlas images), calls (the notes' own texts) and
                // the repeat bars (filled blocks across the drum lines).
                const bool glyph =
                    other.textId == 0 &&
                    (other.kind == K::Image || other.kind == K::Text || other.kind == K::Rect);
                // And the rules down the column (its edges' double rules),
                // with paper between.
                const bool rule = other.kind == K::Line && other.bounds.height() >= 100 &&
                                  other.bounds.height() > 4 * other.bounds.width();
                const int gap = rule ? 3 : 0;
                if (!(glyph || rule) || !inks(other) ||
                    !other.bounds.intersects(ink.area.adjusted(-gap, 0, gap, 0)))
                    continue;
                EXPECT_FALSE(ink.meets(inkOf(rec, {j}), gap))
                    << "\"" << text.toStdString() << "\" on page " << page + 1 << " at "
                    << ink.box().x() << "," << ink.box().y() << " overprints op " << j
                    << " of kind " << int(other.kind) << " \"" << other.text.toStdString()
                    << "\" at " << other.bounds.x() << "," << other.bounds.y();
            }
        }
    }
    EXPECT_GT(lyricsSeen, 0);
    EXPECT_GT(commentsSeen, 0);
}

// A narimono player's calls are written in that player's drum line: a call
// at the tick of a stroke in the same line moves along the column, clear of
// the stroke's ink, where the column leaves it room.
TEST_F(RowPages, NarimonoCallsKeepClearOfTheStrokesOfTheirDrumLine) {
    struct Case {
        qint64 drum;  // the stroke's drum; its player's calls are drum + 4
        qint64 call;  // the call's value
        int parts;
    };
    const Case cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 1, 1}, {1, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "drum " << c.drum << ", call " << c.call << ", " << c.parts << " part(s)");
        const QString opened = open("narimono", 8, -1, c.parts);
        ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
        const QString call = MelokuPainterNarimono::callText(c.drum + 4, c.call);
        ASSERT_FALSE(call.isEmpty());
        // A stroke with a call on every other beat, repeats over every other
        // pair of bars so that strokes stand below their bars.
        QList<MelokuScorePtr> list;
        for (int p = 0; p < c.parts; ++p)
            for (qint64 t = 0; t < kEnd; t += 16) {
                auto e = note_->clone();
                e->ch = p;
                e->position = t;
                e->length = 16;
                e->count = 2;
                e->narimonoList = {MelokuNarimono{c.drum, 1, 0},
                                   MelokuNarimono{c.drum + 4, c.call, 0}};
                list.append(e);
            }
        for (qint64 t = 0; t < kEnd; t += 128) addRepeat(t + 32, 64);
        setEvents(list);
        auto [score, pages] = compose(c.parts);
        ASSERT_GE(pages.size(), 1);
        EXPECT_GT(expectCallsOffTheStrokes(pages, call), 0);
    }
}

// The look document's strokes and calls, with lyrics on every beat and
// repeats over every other pair of bars, in 1-3 parts: each call, lyric and
// comment stands between the rules across its column (a text never runs
// across a beat's rule: a comment with no room between them near its tick
// takes room further along its column) and calls and comments stand off
// every stroke and repeat bar; a call with no clear place in its column at
// its size is set smaller rather than overprinted.
TEST_F(RowPages, NarimonoCallsAndLyricsStandBetweenTheRulesAndOffTheStrokes) {
    MelokuRepository look;
    ASSERT_TRUE(readLook("narimono", look));
    const QStringList syllables = {QStringLiteral("はる"), QStringLiteral("の"),
                                   QStringLiteral("うみ"), QStringLiteral("やま")};
    const QStringList comments = {QStringLiteral("ゆっくり"), QStringLiteral("つよく")};
    for (int parts = 1; parts <= 3; ++parts) {
        SCOPED_TRACE(std::to_string(parts) + " part(s)");
        // A comment down each drum's lane in turn, every other bar; the
        // first part has a flute, and its comments take the flute's band in
        // turn too.
        auto [score, pages] =
            narimonoLookPages(look, parts, syllables, [&](QList<MelokuScorePtr>& list, qint64 end) {
                repository.getData().chList.first()->style |= 4;
                for (int p = 0; p < parts; ++p)
                    for (qint64 t = 4; t < end; t += 32) {
                        auto e = std::make_shared<MelokuScore>();
                        e->ch = p;
                        e->position = t;
                        e->kind = MelokuScore::kindComment;
                        const qint64 target = (t / 32) % (p == 0 ? 5 : 4);
                        e->commentList = {MelokuComment{target, comments.at((t / 32) % 2)}};
                        list.append(e);
                    }
            });
        ASSERT_GE(pages.size(), 1);
        int callsSeen = 0;
        int lyricsSeen = 0;
        int commentsSeen = 0;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            const kit::Recording& rec = pages.at(page);
            const QList<CanvasOp>& ops = rec.ops();
            // The texts: each call's characters (note texts) and each lyric.
            std::map<int, QString> lyrics;
            for (const CanvasOp& op : ops)
                if (op.textId > 0 && op.kind == CanvasOp::Kind::Text) lyrics[op.textId] += op.text;
            // (Whether a lyric keeps off the strokes is checked on its own
            // above: where its lane is full it may stand on a stroke.)
            struct Written {
                QString text;
                QList<qsizetype> ops;
                bool offStrokes;    // a call or a comment
                bool betweenRules;  // every one of them
            };
            QList<Written> texts;
            for (const auto& [id, text] : lyrics) {
                const bool comment = comments.contains(text);
                if (!syllables.contains(text) && !comment) continue;
                ++(comment ? commentsSeen : lyricsSeen);
                QList<qsizetype> mine;
                for (qsizetype i = 0; i < ops.size(); ++i)
                    if (ops.at(i).textId == id) mine.append(i);
                texts.append({text, mine, comment, true});
            }
            for (qsizetype i = 0; i < ops.size(); ++i) {
                const CanvasOp& op = ops.at(i);
                if (op.textId != 0 || op.kind != CanvasOp::Kind::Text || !inks(op) ||
                    op.text.trimmed().isEmpty())
                    continue;
                ++callsSeen;
                texts.append({op.text, {i}, true, true});
            }
            for (const auto& [text, mine, offStrokes, betweenRules] : texts) {
                const Ink ink = inkOf(rec, mine);
                for (qsizetype j = 0; j < ops.size(); ++j) {
                    const CanvasOp& other = ops.at(j);
                    using K = CanvasOp::Kind;
                    // Strokes, repeat bars and the rules across the column
                    // (a beat's whole rule, a bar's dashes).
                    const bool across = betweenRules && other.kind == K::Line && alongTheRow(other);
                    if (!((offStrokes && (other.kind == K::Image || other.kind == K::Rect)) ||
                          across) ||
                        !inks(other) || !other.bounds.intersects(ink.area))
                        continue;
                    EXPECT_FALSE(ink.meets(inkOf(rec, {j})))
                        << "\"" << text.toStdString() << "\" on page " << page + 1 << " at "
                        << ink.box().x() << "," << ink.box().y() << " overprints "
                        << (across ? "the rule" : "the stroke or bar") << " at " << other.bounds.x()
                        << "," << other.bounds.y();
                }
            }
        }
        EXPECT_GT(callsSeen, 0);
        EXPECT_GT(lyricsSeen, 0);
        EXPECT_GT(commentsSeen, 0);
    }
}

// Long comments down every drum's lane, among the look document's strokes
// and calls, lyrics on every beat and repeats over every other pair of bars,
// in 1-3 parts: a comment that no stretch near its tick holds in one file
// is wrapped into short files side by side, and never stands on a stroke,
// a repeat bar or a call.
TEST_F(RowPages, NarimonoLongCommentsWrapOffStrokesBarsAndCalls) {
    MelokuRepository look;
    ASSERT_TRUE(readLook("narimono", look));
    const QStringList syllables = {QStringLiteral("はる"), QStringLiteral("の"),
                                   QStringLiteral("うみ"), QStringLiteral("やま")};
    const QStringList comments = {QStringLiteral("だんだんおそくア"),
                                  QStringLiteral("もとのはやさでア"),
                                  QStringLiteral("だんだんはやく")};
    for (int parts = 1; parts <= 3; ++parts) {
        SCOPED_TRACE(std::to_string(parts) + " part(s)");
        // A long comment in each drum's lane in turn, on and off the beat.
        auto [score, pages] =
            narimonoLookPages(look, parts, syllables, [&](QList<MelokuScorePtr>& list, qint64 end) {
                int k = 0;
                for (int p = 0; p < parts; ++p)
                    for (qint64 t = 2 * p; t < end; t += 40, ++k) {
                        auto e = std::make_shared<MelokuScore>();
                        e->ch = p;
                        e->position = t;
                        e->kind = MelokuScore::kindComment;
                        e->commentList = {MelokuComment{k % 4, comments.at(k % comments.size())}};
                        list.append(e);
                    }
            });
        ASSERT_GE(pages.size(), 1);
        int commentsSeen = 0;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            const kit::Recording& rec = pages.at(page);
            const QList<CanvasOp>& ops = rec.ops();
            std::map<int, QString> texts;
            for (const CanvasOp& op : ops)
                if (op.textId > 0 && op.kind == CanvasOp::Kind::Text) texts[op.textId] += op.text;
            for (const auto& [id, text] : texts) {
                if (!comments.contains(text)) continue;
                ++commentsSeen;
                QList<qsizetype> mine;
                for (qsizetype i = 0; i < ops.size(); ++i)
                    if (ops.at(i).textId == id) mine.append(i);
                const Ink ink = inkOf(rec, mine);
                for (qsizetype j = 0; j < ops.size(); ++j) {
                    const CanvasOp& other = ops.at(j);
                    using K = CanvasOp::Kind;
                    const bool call = other.textId == 0 && other.kind == K::Text;
                    if (!(call || other.kind == K::Image || other.kind == K::Rect) ||
                        !inks(other) || !other.bounds.intersects(ink.area))
                        continue;
                    EXPECT_FALSE(ink.meets(inkOf(rec, {j})))
                        << "\"" << text.toStdString() << "\" on page " << page + 1 << " at "
                        << ink.box().x() << "," << ink.box().y() << " overprints "
                        << (call ? "the call" : "the stroke or bar") << " at " << other.bounds.x()
                        << "," << other.bounds.y() << " \"" << other.text.toStdString() << "\"";
                }
            }
        }
        EXPECT_GT(commentsSeen, 0);
    }
}

// The look document as it is: its last column ends on a stroke with a call
// at its tick and no clear stretch between the rules after it; the call is
// set smaller where it finds room, off the strokes, rather than on one.
TEST_F(RowPages, NarimonoLookDocumentsCallsKeepOffTheStrokes) {
    const QString opened = open("narimono", 8, -1, 1);
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    MelokuRepository look;
    ASSERT_TRUE(readLook("narimono", look));
    QList<MelokuScorePtr> list;
    for (const MelokuScorePtr& e : look.getData().scoreList)
        if (e->ch == 0) list.append(e->clone());
    setEvents(list);
    auto [score, pages] = compose(1);
    ASSERT_GE(pages.size(), 1);
    EXPECT_GT(expectCallsOffTheStrokes(pages), 0);
}

TEST_F(RowPages, ATupletAtARepeatsBarStaysInItsOwnTicks) {
    // 5-tuplets opening repeats (one at a row's start) and closing them,
    // among single notes:
    // pushed clear of the repeat's sign, a tuplet's pieces close up within
    // its own ticks instead of running into the note after or before it.
    const RowNotation ciphers[] = {kRowNotations[0], kRowNotations[2]};
    for (const RowNotation& n : ciphers) {
        for (int parts = 1; parts <= 2; ++parts) {
            SCOPED_TRACE(std::string(n.name) + ", " + std::to_string(parts) + " part(s)");
            const QString opened = open(n.file, n.inst, n.style, parts);
            ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
            repository.getData().setting.printShinobueFingering = false;
            QList<MelokuScorePtr> list;
            for (int p = 0; p < parts; ++p)
                for (qint64 t = 0; t < kEnd;) {
                    // Eighths, whose digits stand close after their ticks.
                    auto e = note_->clone();
                    e->ch = p;
                    e->position = t;
                    e->length = 4;
                    if (t == 32 || t == 88 || t == 128 || t == 184) {
                        e->length = 8;
                        e->count = 5;
                        const auto five = [](auto& records) {
                            if (records.isEmpty()) return;
                            // An octave up: a dot over each digit.
                            auto first = records.first();
                            first.value = 24;
                            records.clear();
                            while (records.size() < 5) records.append(first);
                        };
                        five(e->taishouList);
                        five(e->shinobueList);
                    }
                    t += e->length;
                    list.append(e);
                }
            setEvents(list);
            addRepeat(32, 64);
            addRepeat(kRowTicks, 64);  // opening a row
            auto [score, pages] = compose(parts);
            ASSERT_GE(pages.size(), 1);
            static const QRegularExpression digit(QStringLiteral("^[0-9]$"));
            qsizetype digits = 0;
            for (qsizetype page = 0; page < pages.size(); ++page) {
                const kit::Recording& rec = pages.at(page);
                const QList<CanvasOp>& ops = rec.ops();
                QList<qsizetype> mine;
                for (qsizetype i = 0; i < ops.size(); ++i)
                    if (ops.at(i).kind == CanvasOp::Kind::Text && ops.at(i).textId == 0 &&
                        inks(ops.at(i)) && digit.match(ops.at(i).text).hasMatch())
                        mine.append(i);
                digits += mine.size();
                // Every two digits keep paper between them (a tuplet's
                // pieces stand 8 px apart).
                for (qsizetype a = 0; a < mine.size(); ++a)
                    for (qsizetype b = a + 1; b < mine.size(); ++b) {
                        const CanvasOp& one = ops.at(mine.at(a));
                        const CanvasOp& two = ops.at(mine.at(b));
                        if (!one.bounds.intersects(two.bounds.adjusted(-8, -8, 8, 8))) continue;
                        const Ink ink = inkOf(rec, {mine.at(a)});
                        EXPECT_FALSE(ink.meets(inkOf(rec, {mine.at(b)}), 5))
                            << "\"" << one.text.toStdString() << "\" at " << ink.box().x() << ","
                            << ink.box().y() << " on page " << page + 1 << " crowds \""
                            << two.text.toStdString() << "\" at " << two.bounds.x() << ","
                            << two.bounds.y();
                    }
            }
            EXPECT_GE(digits, parts * (kEnd / 4)) << "the notes print as digits";
        }
    }
}

// A taiko tuplet of one beat: its pieces stand apart and at half their
// size or more, and its bracket reaches over every piece.
// A taiko tuplet on a repeat's first beat, where the drum's name changes:
// its bracket, lifted over the repeat's count, keeps half a label's size
// beside every text of the row (the drum's name over the count) and paper
// above and below it, or stands over it, in 1-3 parts.
TEST_F(RowPages, TaikoBracketOverARepeatsCountKeepsClearOfTheLabels) {
    for (int parts = 1; parts <= 3; ++parts) {
        SCOPED_TRACE(std::to_string(parts) + " part(s)");
        const QString opened = open("taiko", 7, -1, parts);
        ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
        MelokuData& d = repository.getData();
        ASSERT_FALSE(d.tuningList.isEmpty());
        QList<MelokuScorePtr> list;
        for (int p = 0; p < parts; ++p)
            for (qint64 t = 0; t < kEnd; t += 8) {
                auto e = note(p, t, 8);
                const bool tuplet = t % 64 == 0;
                e->count = tuplet ? 3 : 1;
                e->taikoList.clear();
                for (qint64 k = 0; k < e->count; ++k) e->taikoList.append(MelokuTaiko{1, 0});
                list.append(e);
            }
        setEvents(list);
        // Repeats over every other pair of bars, the drum changing at each start.
        const QList<MelokuTuningPtr> first = d.tuningList;
        for (qint64 t = 0; t < kEnd; t += 64) {
            addRepeat(t, 32);
            for (const MelokuTuningPtr& base : first) {
                if (t == 0) continue;
                auto change = std::make_shared<MelokuTuning>(*base);
                change->position = t;
                change->tuning = (t / 64) % 3;
                d.tuningList.append(change);
            }
        }
        repository.touchAllScores();
        auto [score, pages] = compose(parts);
        ASSERT_GE(pages.size(), 1);
        const qreal beside = 45 / 2.0;  // half a label's size
        int brackets = 0;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            const QList<CanvasOp>& ops = pages.at(page).ops();
            // The written texts' ink, character by character.
            QList<std::pair<QRect, QString>> texts;
            for (qsizetype i = 0; i < ops.size(); ++i) {
                const CanvasOp& text = ops.at(i);
                if (text.kind == CanvasOp::Kind::Text && text.textId > 0 && inks(text) &&
                    !text.text.trimmed().isEmpty())
                    texts.append({inkOf(pages.at(page), {i}).box(), text.text});
            }
            for (qsizetype n = 0; n < ops.size(); ++n) {
                const CanvasOp& number = ops.at(n);
                if (number.kind != CanvasOp::Kind::Text || number.textId != 0 ||
                    number.text != QStringLiteral("3") || !inks(number))
                    continue;
                ++brackets;
                // The bracket: the count's ink and the short lines level with it.
                const QRect count = inkOf(pages.at(page), {n}).box();
                QRectF bracket = count;
                for (qsizetype i = 0; i < ops.size(); ++i) {
                    const CanvasOp& op = ops.at(i);
                    if (op.kind == CanvasOp::Kind::Line && op.textId == 0 && inks(op) &&
                        op.bounds.width() < 300 && op.bounds.height() < 20 &&
                        op.bounds.intersects(QRectF(count).adjusted(-150, -5, 150, 20)))
                        bracket |= QRectF(inkOf(pages.at(page), {i}).box());
                }
                for (const auto& [ink, text] : texts) {
                    if (ink.isEmpty()) continue;
                    const QRectF room = QRectF(ink).adjusted(-beside, -6, beside, 6);
                    EXPECT_FALSE(room.intersects(bracket))
                        << "the bracket at " << bracket.x() << "-" << bracket.right() << ","
                        << bracket.y() << "-" << bracket.bottom() << " on page " << page + 1
                        << " stands "
                        << qMax(ink.left() - bracket.right(), bracket.left() - ink.right())
                        << " px beside \"" << text.toStdString() << "\" at " << ink.x() << ","
                        << ink.y();
                }
            }
        }
        EXPECT_GT(brackets, 0);
    }
}

TEST_F(RowPages, TaikoTupletPiecesStandApartUnderOneBracket) {
    struct Case {
        qint64 count;
        qint64 rim;  // the pieces' stroke: a rim's "x" heads or the head's
        int parts;
    };
    const Case cases[] = {{5, 1, 3}, {5, 0, 1}, {3, 1, 2}, {3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.count << " pieces, rim " << c.rim << ", " << c.parts << " part(s)");
        const QString opened = open("taiko", 7, -1, c.parts);
        ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
        // A tuplet on every other beat, a single right-hand head stroke
        // between; repeats over every other pair of bars.
        QList<MelokuScorePtr> list;
        for (int p = 0; p < c.parts; ++p)
            for (qint64 t = 0; t < kEnd; t += 8) {
                auto e = note(p, t, 8);
                const bool tuplet = (t / 8) % 2 == 0;
                e->count = tuplet ? c.count : 1;
                e->taikoList.clear();
                for (qint64 k = 0; k < e->count; ++k)
                    e->taikoList.append(MelokuTaiko{1, tuplet ? c.rim : 0});
                list.append(e);
            }
        setEvents(list);
        for (qint64 t = 0; t < kEnd; t += 128) addRepeat(t + 32, 64);
        auto [score, pages] = compose(c.parts);
        ASSERT_GE(pages.size(), 1);
        int tuplets = 0;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            const kit::Recording& rec = pages.at(page);
            const QList<CanvasOp>& ops = rec.ops();
            QList<qsizetype> images;
            qreal full = 0;
            for (qsizetype i = 0; i < ops.size(); ++i)
                if (ops.at(i).kind == CanvasOp::Kind::Image && inks(ops.at(i))) {
                    images.append(i);
                    full = qMax(full, ops.at(i).bounds.height());
                }
            // Rows: the images whose boxes share a band down the page, in
            // order along it; a tuplet is a run of one glyph between the
            // single strokes, which use another.
            std::sort(images.begin(), images.end(), [&](qsizetype a, qsizetype b) {
                const QRectF& x = ops.at(a).bounds;
                const QRectF& y = ops.at(b).bounds;
                const bool sameRow = x.top() < y.bottom() && y.top() < x.bottom();
                return sameRow ? x.left() < y.left() : x.top() < y.top();
            });
            QList<QList<qsizetype>> groups;
            for (const qsizetype i : images) {
                const CanvasOp& op = ops.at(i);
                if (!groups.isEmpty()) {
                    const CanvasOp& last = ops.at(groups.last().last());
                    if (last.source == op.source && last.bounds.top() < op.bounds.bottom() &&
                        op.bounds.top() < last.bounds.bottom()) {
                        groups.last().append(i);
                        continue;
                    }
                }
                groups.append(QList<qsizetype>{i});
            }
            for (const QList<qsizetype>& group : groups) {
                if (group.size() != c.count) continue;
                ++tuplets;
                QRectF pieces;
                for (const qsizetype i : group) pieces |= ops.at(i).bounds;
                // Its count: the numeral nearest above the pieces.
                const CanvasOp* number = nullptr;
                for (const CanvasOp& op : ops)
                    if (op.kind == CanvasOp::Kind::Text && op.textId == 0 &&
                        op.text == QString::number(c.count) &&
                        op.bounds.bottom() <= pieces.top() + pieces.height() / 2 &&
                        op.bounds.center().x() > pieces.left() &&
                        op.bounds.center().x() < pieces.right() &&
                        (!number || op.bounds.bottom() > number->bounds.bottom()))
                        number = &op;
                ASSERT_NE(number, nullptr) << "no count over the pieces at " << pieces.x() << ","
                                           << pieces.y() << " on page " << page + 1;
                // Its bracket: the short lines about the count's foot.
                QRectF bracket;
                for (const CanvasOp& op : ops)
                    if (op.kind == CanvasOp::Kind::Line && op.textId == 0 && inks(op) &&
                        op.bounds.width() < pieces.width() + 100 &&
                        op.bounds.top() > number->bounds.top() &&
                        op.bounds.bottom() < pieces.top() &&
                        op.bounds.right() > number->bounds.left() - pieces.width() &&
                        op.bounds.left() < number->bounds.right() + pieces.width())
                        bracket |= op.bounds;
                ASSERT_FALSE(bracket.isEmpty());
                for (qsizetype a = 0; a < group.size(); ++a) {
                    const CanvasOp& op = ops.at(group.at(a));
                    const Ink ink = inkOf(rec, {group.at(a)});
                    const QRect box = ink.box();
                    EXPECT_GE(op.bounds.height(), full / 2 - 0.5)
                        << "the piece at " << box.x() << "," << box.y() << " on page " << page + 1
                        << " is set under half size";
                    EXPECT_TRUE(box.left() >= bracket.left() && box.right() <= bracket.right())
                        << "the piece at " << box.x() << "-" << box.right() << " on page "
                        << page + 1 << " is not under its bracket " << bracket.left() << "-"
                        << bracket.right();
                    if (a + 1 < group.size()) {
                        EXPECT_FALSE(ink.meets(inkOf(rec, {group.at(a + 1)}), 3))
                            << "the pieces at " << box.x() << "," << box.y() << " and "
                            << ops.at(group.at(a + 1)).bounds.x() << " on page " << page + 1
                            << " touch";
                    }
                }
            }
        }
        EXPECT_GE(tuplets, c.parts * int(kEnd / 16) - 2) << "the tuplets were found";
    }
}

TEST_F(RowPages, BiwaFretNumbersStandClearOfTheShigeteZigzag) {
    // Shigete notes of every short length one after the other on the top
    // string, so that the number falls on a peak of the zigzag, between two,
    // and on a zigzag squeezed into a row's end.
    struct Case {
        qint64 length;
        qint64 value;
        qint64 press;
    };
    const Case cases[] = {{4, 3, 0}, {2, 3, 0}, {6, 1, 0},  {8, 3, 0},  {12, 4, 1}, {16, 3, 0},
                          {4, 2, 0}, {3, 5, 7}, {5, 3, 0},  {10, 5, 2}, {4, 3, 0},  {14, 1, 0},
                          {6, 3, 0}, {4, 5, 3}, {12, 3, 0}, {8, 2, 0},  {16, 3, 0}, {4, 3, 0}};
    const QString opened = open("biwa", 9, -1, 1);
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    QList<MelokuScorePtr> list;
    qint64 at = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            auto e = note(0, at, c.length);
            e->count = 1;
            e->biwaList = {
                MelokuBiwa{.value = c.value, .press = c.press, .stringNo = 4, .technique = 7}};
            list.append(e);
            at += c.length;
        }
        at += 2;  // the second round falls on other ticks of the rows
    }
    setEvents(list);
    auto [score, pages] = compose(1);
    ASSERT_GE(pages.size(), 1);
    static const QRegularExpression digit(QStringLiteral("^[1-9]$"));
    int numbers = 0;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const kit::Recording& rec = pages.at(page);
        const QList<CanvasOp>& ops = rec.ops();
        QList<qsizetype> zigzag;
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const CanvasOp& op = ops.at(i);
            if (op.kind == CanvasOp::Kind::Line && inks(op) && op.bounds.width() > 4 &&
                op.bounds.height() > 4)
                zigzag.append(i);
        }
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const CanvasOp& op = ops.at(i);
            if (op.kind != CanvasOp::Kind::Text || !inks(op) || !digit.match(op.text).hasMatch())
                continue;
            ++numbers;
            const Ink ink = inkOf(rec, {i});
            for (const qsizetype z : zigzag) {
                if (!op.bounds.intersects(ops.at(z).bounds.adjusted(-6, -6, 6, 6))) continue;
                EXPECT_FALSE(ink.meets(inkOf(rec, {z}), 3))
                    << "the number \"" << op.text.toStdString() << "\" at " << op.deviceRect().x()
                    << "," << op.deviceRect().y() << " on page " << page + 1
                    << " stands on the zigzag from " << ops.at(z).bounds.x() << ","
                    << ops.at(z).bounds.y();
            }
        }
    }
    EXPECT_EQ(numbers, 2 * int(std::size(cases))) << "every note's number was found";
}

TEST_F(RowPages, KenseiAndAoyanagiUnderlinesKeepClearOfTheSharpsAndFlats) {
    // Eighths, sixteenths, triplets and 5-tuplets over every degree: a short
    // piece's underlines and its sharp or flat both stand beside its digit.
    const RowNotation cipher[] = {{"ShamisenKensei", "shamisen_kensei", 2, 2},
                                  {"ShamisenAoyanagi", "shamisen_aoyanagi", 2, 3}};
    struct Beat {
        qint64 notes;  // notes in the beat
        qint64 count;  // pieces a note
    };
    const Beat beats[] = {{2, 1}, {4, 1}, {1, 3}, {1, 5}};
    for (const RowNotation& n : cipher) {
        SCOPED_TRACE(n.name);
        const QString opened = open(n.file, n.inst, n.style, 1);
        ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
        QList<MelokuScorePtr> list;
        qint64 value = 0;
        for (qint64 t = 0; t < kEnd; t += 8) {
            const Beat& b = beats[(t / 8) % std::size(beats)];
            for (qint64 i = 0; i < b.notes; ++i) {
                auto e = note(0, t + i * 8 / b.notes, 8 / b.notes);
                ASSERT_FALSE(e->shamisenList.isEmpty());
                const MelokuShamisen piece = e->shamisenList.first();
                e->shamisenList.clear();
                for (qint64 k = 0; k < b.count; ++k) {
                    e->shamisenList.append(piece);
                    e->shamisenList.last().value = value++ % 15;
                }
                e->count = b.count;
                list.append(e);
            }
        }
        setEvents(list);
        auto [score, pages] = compose(1);
        ASSERT_GE(pages.size(), 1);
        int signs = 0;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            const kit::Recording& rec = pages.at(page);
            const QList<CanvasOp>& ops = rec.ops();
            // Short lines down the column: the underlines (and brackets' spines).
            QList<qsizetype> lines;
            for (qsizetype i = 0; i < ops.size(); ++i) {
                const CanvasOp& op = ops.at(i);
                if (op.kind == CanvasOp::Kind::Line && inks(op) && op.bounds.width() <= 4 &&
                    op.bounds.height() > 4 && op.bounds.height() < 300)
                    lines.append(i);
            }
            for (qsizetype i = 0; i < ops.size(); ++i) {
                const CanvasOp& op = ops.at(i);
                if (op.kind != CanvasOp::Kind::Text || !inks(op) ||
                    (op.text != QStringLiteral("#") && op.text != QStringLiteral("♭")))
                    continue;
                ++signs;
                const Ink ink = inkOf(rec, {i});
                for (const qsizetype l : lines) {
                    if (!op.bounds.intersects(ops.at(l).bounds.adjusted(-4, -4, 4, 4))) continue;
                    EXPECT_FALSE(ink.meets(inkOf(rec, {l})))
                        << "the \"" << op.text.toStdString() << "\" at " << op.deviceRect().x()
                        << "," << op.deviceRect().y() << " on page " << page + 1
                        << " meets the line at " << ops.at(l).bounds.x() << ","
                        << ops.at(l).bounds.y();
                }
            }
        }
        EXPECT_GT(signs, 0) << "sharps or flats were printed";
    }
}

// The row notations whose notes are checked where they stand, and how a
// note's own glyph is told among a page's ops: a numeral of the notes' size
// (not a tuplet's count or a finger's numeral), or a glyph of the atlas.
struct RowMusic {
    const char* name;
    const char* file;
    qint64 inst;
    int numeralPx;  // 0: the notes are atlas glyphs
    bool tuplets;
    // The least share of its size a note one tick long keeps, where the
    // notation writes such a note narrower (a Bunka number).
    qreal shortLeast = 1;
};

const RowMusic kRowMusic[] = {
    {"Biwa", "biwa", 9, 45, true},         {"Taishou", "taishou", 5, 75, true},
    {"Shinobue", "shinobue", 1, 75, true}, {"Taiko", "taiko", 7, 0, true},
    {"Narimono", "narimono", 8, 0, false}, {"ShamisenBunka", "shamisen_bunka", 2, 69, true, 0.5},
};

// One glyph a note's tick puts on a line: the tick, where the note's
// stretch ends (within a beat) and whether a tuplet shares it.
struct NotePiece {
    qint64 tick;
    qint64 end;
    bool tuplet;
};

// Gives `e` `count` pieces of one plain glyph of its notation.
void setPieces(MelokuScore& e, qint64 inst, qint64 count) {
    e.count = count;
    switch (inst) {
        case 9:
            e.biwaList = QList<MelokuBiwa>(count, MelokuBiwa{.value = 3, .stringNo = 4});
            break;
        case 5:
            e.taishouList = QList<MelokuTaishou>(count, MelokuTaishou{.value = 14});
            break;
        case 1:
            e.shinobueList = QList<MelokuShinobue>(count, MelokuShinobue{.value = 4});
            break;
        case 7:
            e.taikoList = QList<MelokuTaiko>(count, MelokuTaiko{.hand = 1});
            break;
        case 8:
            e.narimonoList = {MelokuNarimono{.drum = 1, .value = 1, .connectLine = 3}};
            e.count = 1;
            break;
        case 2:
            e.shamisenList =
                QList<MelokuShamisen>(count, MelokuShamisen{.value = 3, .stringNo = 2});
            break;
        default:
            break;
    }
}

// What breaks the rules of EveryNoteStandsOnItsBeatInsideItsLineAtItsSize on
// the composed `pages`, one line a fault; `pieces` are each part's notes'
// glyphs in the order of their ticks.
QStringList rowMusicFaults(const RowMusic& n, const MelokuPainterScore& score,
                           const QList<kit::Recording>& pages, const QList<NotePiece>& pieces) {
    QStringList faults;
    // Along the time axis and across it, whichever way a line runs.
    struct Axes {
        bool columns;
        std::pair<qreal, qreal> along(const QRectF& r) const {
            return columns ? std::pair{r.top(), r.bottom()} : std::pair{r.left(), r.right()};
        }
        std::pair<qreal, qreal> across(const QRectF& r) const {
            return columns ? std::pair{r.left(), r.right()} : std::pair{r.top(), r.bottom()};
        }
    };
    // A printed line of a part: its page, its band across, its ticks and
    // where they stand along it on the composed page.
    struct Line {
        int part;
        int page;
        qreal from, to;  // across
        qint64 start, end;
        qreal origin, px;
        qreal at(qint64 t) const { return origin + px * qreal(t - start); }
    };
    QList<Line> lines;
    std::optional<Axes> axes;
    for (std::size_t part = 0; part < score.painters.size(); ++part) {
        const auto* base = dynamic_cast<const MelokuPainterBase*>(score.painters.at(part).get());
        if (!base) return {QStringLiteral("part %1 has no painter").arg(part + 1)};
        const kit::LineGeometry g = base->lineGeometry();
        axes = Axes{g.columns()};
        const QList<qint64>& starts = base->getLineStartTicks();
        for (qsizetype k = 0; k < starts.size(); ++k) {
            const qint64 end = base->lineEndTick(int(k));
            const qreal across =
                base->getLinePositions().at(k) + (g.columns() ? 0 : MelokuPainterBase::composedTop);
            const qreal origin = g.lineTop + (g.columns() ? MelokuPainterBase::composedTop
                                                          : MelokuPainterBase::composedLeft);
            lines.append({int(part), base->getLinePages().at(k), across,
                          across + base->getScoreHeightPaper(), starts.at(k), end, origin,
                          g.pxPerTick});
        }
    }
    if (!axes) return {QStringLiteral("no part was composed")};
    const auto isGlyph = [&](const CanvasOp& op) {
        if (op.textId != 0 || !inks(op)) return false;
        if (n.numeralPx == 0) return op.kind == CanvasOp::Kind::Image;
        return op.kind == CanvasOp::Kind::Text && op.font.pixelSize() == n.numeralPx &&
               op.text.size() == 1 && op.text.at(0).isDigit();
    };
    // (A notation draws every atlas glyph into one box.)
    const auto keyOf = [](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Text ? op.text : QString();
    };
    // A glyph's full size: the largest it is drawn anywhere.
    std::map<QString, QSizeF> full;
    for (const kit::Recording& page : pages)
        for (const CanvasOp& op : page.ops())
            if (isGlyph(op)) {
                QSizeF& f = full[keyOf(op)];
                f = f.expandedTo(op.deviceRect().size());
            }
    const auto where = [&](const Line& l, const QRectF& r) {
        return QStringLiteral("part %1, page %2, line of ticks %3-%4: the glyph at %5,%6 %7x%8")
            .arg(l.part + 1)
            .arg(l.page + 1)
            .arg(l.start)
            .arg(l.end)
            .arg(r.x(), 0, 'f', 1)
            .arg(r.y(), 0, 'f', 1)
            .arg(r.width(), 0, 'f', 1)
            .arg(r.height(), 0, 'f', 1);
    };
    for (const Line& l : lines) {
        if (l.page < 0 || l.page >= pages.size()) {
            faults.append(QStringLiteral("a line of part %1 is on no page").arg(l.part + 1));
            continue;
        }
        const QList<CanvasOp>& ops = pages.at(l.page).ops();
        const auto inBand = [&](const QRectF& r) {
            const auto [a, b] = axes->across(r);
            const qreal middle = (a + b) / 2;
            return middle >= l.from && middle < l.to;
        };
        // The bar lines and repeat signs: furniture reaching across the
        // line (a bar line or a sign's line or block; a narimono repeat's
        // bar, where the rules across are the beats' own), with the dots
        // close beside them.
        QList<std::pair<qreal, qreal>> bars;
        QList<std::pair<qreal, qreal>> dots;
        for (const CanvasOp& op : ops) {
            if (op.textId != 0 || !inks(op) || !inBand(op.bounds)) continue;
            const auto [a, b] = axes->along(op.bounds);
            const auto [c, d] = axes->across(op.bounds);
            if (a < l.at(l.start) - 2 || b > l.at(l.end) + 2) continue;
            const bool filled =
                (op.kind == CanvasOp::Kind::Rect || op.kind == CanvasOp::Kind::Oval) &&
                op.paint.fill;
            if (d - c >= 100 && b - a <= 12 &&
                (filled || (op.kind == CanvasOp::Kind::Line && !axes->columns)))
                bars.append({a, b});
            else if (filled && d - c <= 8 && b - a <= 8)
                dots.append({a, b});
        }
        std::sort(bars.begin(), bars.end());
        QList<std::pair<qreal, qreal>> signs;
        for (const auto& [a, b] : bars) {
            if (!signs.isEmpty() && a <= signs.last().second + 16)
                signs.last().second = qMax(signs.last().second, b);
            else
                signs.append({a, b});
        }
        for (auto& [a, b] : signs)
            for (const auto& [c, d] : dots)
                if (c <= b + 16 && d >= a - 16) {
                    a = qMin(a, c);
                    b = qMax(b, d);
                }
        // The glyphs of the line, in order along it.
        QList<QRectF> glyphs;
        QList<QString> keys;
        QList<qsizetype> drawnBy;  // each glyph's op
        for (qsizetype k = 0; k < ops.size(); ++k)
            if (isGlyph(ops.at(k)) && inBand(ops.at(k).deviceRect())) {
                glyphs.append(ops.at(k).deviceRect());
                keys.append(keyOf(ops.at(k)));
                drawnBy.append(k);
            }
        QList<qsizetype> order(glyphs.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
            const auto [a, b] = axes->along(glyphs.at(x));
            const auto [c, d] = axes->along(glyphs.at(y));
            return a + b < c + d;
        });
        QList<NotePiece> mine;
        for (const NotePiece& p : pieces)
            if (p.tick >= l.start && p.tick < l.end) mine.append(p);
        if (mine.size() != glyphs.size()) {
            faults.append(QStringLiteral("part %1, page %2, line of ticks %3-%4: %5 glyphs for %6 "
                                         "notes' pieces")
                              .arg(l.part + 1)
                              .arg(l.page + 1)
                              .arg(l.start)
                              .arg(l.end)
                              .arg(glyphs.size())
                              .arg(mine.size()));
            continue;
        }
        for (qsizetype i = 0; i < order.size(); ++i) {
            const QRectF& r = glyphs.at(order.at(i));
            const NotePiece& p = mine.at(i);
            const auto [from, to] = axes->along(r);
            const QSizeF size = full[keys.at(order.at(i))];
            const qreal least = p.tuplet ? 0.5 : p.end - p.tick < 2 ? n.shortLeast : 1;
            if (r.width() < least * size.width() - 0.5 || r.height() < least * size.height() - 0.5)
                faults.append(where(l, r) + QStringLiteral(" of tick %1 is set smaller than %2 of "
                                                           "its %3x%4")
                                                .arg(p.tick)
                                                .arg(least)
                                                .arg(size.width())
                                                .arg(size.height()));
            // Inside its line (a narimono stroke on a column's first tick
            // stands above its top, as its tick is the column's first).
            if ((!axes->columns && from < l.at(l.start) - 0.5) || to > l.at(l.end) + 0.5)
                faults.append(where(l, r) +
                              QStringLiteral(" of tick %1 stands out of its line (%2-%3)")
                                  .arg(p.tick)
                                  .arg(l.at(l.start))
                                  .arg(l.at(l.end)));
            for (const auto& [a, b] : signs) {
                const qreal middle = (a + b) / 2;
                const qreal tickOf = qreal(l.start) + (middle - l.origin) / l.px;
                const qint64 bar = qRound64(tickOf / 32) * 32;
                const bool before = p.tick < bar;
                // (A sign's bounds hold a pixel of smoothing about it.)
                if (before ? to > a + 1.5 : from < b - 1.5)
                    faults.append(where(l, r) + QStringLiteral(" of tick %1 crosses the bar line "
                                                               "or sign at %2-%3")
                                                    .arg(p.tick)
                                                    .arg(a)
                                                    .arg(b));
            }
            // On its beat: a narimono stroke on its tick's line, any other
            // glyph no further from its tick's stretch than its own length
            // or half a beat, where it stands against a bar line.
            // (A narimono repeat's closing bar stands just after its end
            // tick's line: a stroke of that tick stands against it, below.)
            const qreal reach = qMax(to - from, 4 * l.px);
            const qreal line = l.at(p.tick);
            const bool againstItsBar = std::any_of(signs.cbegin(), signs.cend(), [&](auto s) {
                return s.first >= line && from >= s.second && from <= s.second + 6;
            });
            if (axes->columns
                    ? ((from > line && !againstItsBar) || to < line)
                    : ((from + to) / 2 < line - reach || (from + to) / 2 > l.at(p.end) + reach))
                faults.append(where(l, r) +
                              QStringLiteral(" stands off the beat of its tick %1 (at %2)")
                                  .arg(p.tick)
                                  .arg(l.at(p.tick)));
            // (An atlas glyph's box holds paper about its ink: where the
            // boxes of two ticks meet, their ink must not.)
            const kit::Recording& page = pages.at(l.page);
            if (i > 0 && mine.at(i - 1).tick != p.tick &&
                glyphs.at(order.at(i - 1)).intersects(r.adjusted(0.5, 0.5, -0.5, -0.5)) &&
                inkOf(page, {drawnBy.at(order.at(i - 1))})
                    .meets(inkOf(page, {drawnBy.at(order.at(i))})))
                faults.append(where(l, r) +
                              QStringLiteral(" of tick %1 stands on the glyph of tick %2")
                                  .arg(p.tick)
                                  .arg(mine.at(i - 1).tick));
        }
    }
    return faults;
}

// The music of the row notations stands where the notation's rules put it
// on an untidy page: a note on each line's last tick, repeats over every
// other pair of bars (opening lines, closing one at a line's end), triplets
// and a last note held past the last line, in 1 to 3 parts. Each note's
// glyph stands inside its line, on its own side of every bar line and
// repeat sign (found on the page by their shape: furniture reaching across
// the line), at its full size (a tuplet's pieces at half of it at least), on
// its beat, in the order of its tick and apart from the glyphs of the other
// ticks; a narimono stroke stays on its beat's line.
TEST_F(RowPages, EveryNoteStandsOnItsBeatInsideItsLineAtItsSize) {
    for (const RowMusic& n : kRowMusic) {
        for (int parts = 1; parts <= 3; ++parts) {
            SCOPED_TRACE(std::string(n.name) + ", " + std::to_string(parts) + " part(s)");
            const QString opened = open(n.file, n.inst, -1, parts);
            ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
            QList<MelokuScorePtr> list;
            QList<NotePiece> pieces;  // every part's, in the order of their ticks
            for (qint64 t = 0; t < kEnd; t += 8) {
                const qint64 lineEnd = qMin(kEnd, (t / kRowTicks + 1) * kRowTicks);
                qint64 at = t;
                qint64 length = 8;
                qint64 count = n.tuplets && (t / 8) % 5 == 1 ? 3 : 1;
                if (t + 8 == lineEnd) {
                    // The line's last beat: one note, on its last tick; the
                    // last one held on past the last line.
                    at = lineEnd - 1;
                    length = lineEnd == kEnd ? kEnd + 48 - at : 1;
                    count = 1;
                }
                for (int p = 0; p < parts; ++p) {
                    auto e = note(p, at, length);
                    setPieces(*e, n.inst, count);
                    list.append(e);
                }
                for (qint64 k = 0; k < count; ++k)
                    pieces.append({at, at + qMin<qint64>(length, 8), count > 1});
            }
            setEvents(list);
            addUntidyRepeats();
            auto [score, pages] = compose(parts);
            ASSERT_GE(pages.size(), 1);
            // The pages end where the last line's last note is.
            for (const auto& painter : score->painters) {
                const auto* base = dynamic_cast<const MelokuPainterBase*>(painter.get());
                ASSERT_TRUE(base && !base->getLineStartTicks().isEmpty());
                ASSERT_EQ(base->lineEndTick(int(base->getLineStartTicks().size() - 1)), kEnd);
            }
            const QStringList faults = rowMusicFaults(n, *score, pages, pieces);
            EXPECT_TRUE(faults.isEmpty()) << faults.size() << " fault(s):\n"
                                          << faults.mid(0, 25).join('\n').toStdString();
        }
    }
}

// Narimono lyrics beside the large drum's strokes, with repeats over every
// other pair of bars: every lyric keeps off the strokes where they stand,
// beside a repeat's opening bar too, where a stroke stands below the bar.
TEST_F(RowPages, NarimonoLyricsKeepOffTheStrokesBesideTheRepeatsBars) {
    const QStringList syllables = {QStringLiteral("はる"), QStringLiteral("の"),
                                   QStringLiteral("うみ")};
    for (int parts = 1; parts <= 3; ++parts) {
        SCOPED_TRACE(std::to_string(parts) + " part(s)");
        const QString opened = open("narimono", 8, -1, parts);
        ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
        QList<MelokuScorePtr> list;
        for (int p = 0; p < parts; ++p)
            for (qint64 t = 0; t < kEnd; t += 16) {
                auto e = note(p, t, 16);
                e->count = 1;
                e->narimonoList = {MelokuNarimono{.drum = 1, .value = 1}};
                list.append(e);
            }
        appendLyricsOnEveryBeat(list, syllables, kEnd);
        setEvents(list);
        addUntidyRepeats();
        auto [score, pages] = compose(parts);
        ASSERT_GE(pages.size(), 1);
        EXPECT_GT(expectTextsOffTheStrokes(pages, true), 0);
    }
}

}  // namespace
