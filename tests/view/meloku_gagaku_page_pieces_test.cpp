// The notes of the court music's winds on a page: quick groups and notes
// shorter than a half beat keep their glyphs whole, upright and apart,
// inside their own time, read in order.
#include <gtest/gtest.h>

#include "view/tuplet_ink_test_util.h"
#include "view/wind_painter_fixture.h"
#include "view_sheet_music/meloku_painter_gagaku.h"
#include "view_sheet_music/meloku_painter_shou.h"

using kit::CanvasOp;
using windtest::Doc;

namespace {

constexpr qreal kUnit = 13;      // px a tick down a column
constexpr qreal kColumn = 1584;  // the first column's left edge on page 1

// A note as the cases write it: its tick, its length and its pieces' glyph
// numbers (a fingering or a pipe each).
struct Note {
    qint64 position;
    qint64 length;
    QList<qint64> values;
};

struct Case {
    const char* what;
    QList<Note> notes;
};

// Wide glyphs, and the ryuteki's 中 whose stem reaches its cell's foot.
const Case kCases[] = {
    {"a triplet on the beat", {{32, 8, {0, 2, 4}}}},
    {"a triplet off the beat", {{40, 8, {0, 2, 4}}}},
    {"a 5-tuplet on the beat", {{64, 8, {0, 1, 2, 4, 5}}}},
    {"a 5-tuplet off the beat", {{72, 8, {0, 1, 2, 4, 5}}}},
    {"half-beat notes after a beat's note",
     {{96, 8, {5}}, {104, 4, {0}}, {108, 4, {0}}, {112, 8, {0}}}},
    {"a triplet between notes of a beat", {{128, 8, {5}}, {136, 8, {0, 5, 0}}, {144, 8, {5}}}},
    {"half-beat notes at a column's foot", {{232, 8, {1}}, {240, 4, {2}}, {244, 4, {2}}}},
    {"a dotted quarter and an eighth off the beat", {{160, 12, {5}}, {172, 4, {0}}, {176, 8, {5}}}},
    // Notes of a quarter beat or less: their time cannot hold a glyph at
    // half size, so it runs on past their end and the next note's moves on.
    {"quarter-beat notes after a beat's note",
     {{192, 8, {5}}, {200, 2, {0}}, {202, 2, {2}}, {204, 4, {0}}, {208, 8, {5}}}},
    {"three-sixteenth and tick notes before a beat's note",
     {{96, 4, {1}}, {100, 3, {2}}, {103, 1, {0}}, {104, 8, {5}}}},
};

struct Instrument {
    const char* name;
    qint64 inst;
};
const Instrument kInstruments[] = {{"hichiriki", 10}, {"ryuteki", 11}, {"shou", 12}};

// A note's glyph on the page: its square and its ink.
struct Piece {
    QRectF square;
    tupletink::Ink ink;
};

// The first page of a part of `inst` holding `notes`: the glyphs of its
// notes (bar marks and rests left out), in the order they are drawn.
// The instrument's painter with its part's first page composed, one column wide.
std::unique_ptr<MelokuPainterBase> composedPage(const Instrument& instrument,
                                                MelokuRepository& repo) {
    std::unique_ptr<MelokuPainterBase> painter;
    if (instrument.inst == 10) painter = std::make_unique<MelokuPainterHichiriki>(0, &repo);
    if (instrument.inst == 11) painter = std::make_unique<MelokuPainterRyuteki>(0, &repo);
    if (instrument.inst == 12) painter = std::make_unique<MelokuPainterShou>(0, &repo);
    painter->create(QSize(650, 4093), true, {0}, 0);
    return painter;
}

QList<Piece> pagePieces(const Instrument& instrument, const QList<Note>& notes) {
    Doc d(instrument.inst);
    d.beats({{0, 4, 4}});
    d.data().imageHichirikiLarge = windtest::atlasImage(QStringLiteral("scoreHichirikiLarge.png"));
    d.data().imageRyutekiLarge = windtest::atlasImage(QStringLiteral("scoreRyutekiLarge.png"));
    d.data().imageShouLarge = windtest::atlasImage(QStringLiteral("scoreShouLarge.png"));
    for (const Note& n : notes) {
        MelokuScore& e = d.add(0, n.position, n.length, n.values.size());
        for (const qint64 v : n.values) {
            e.hichirikiList.append(MelokuHichiriki{1, v, 0, 0});
            e.ryutekiList.append(MelokuRyuteki{1, v, 0, 0});
            e.shouList.append(MelokuShou{1, v, 0});
        }
    }
    const std::unique_ptr<MelokuPainterBase> painter = composedPage(instrument, d.repo);
    const kit::Recording& page = painter->getPages().picture(0);
    QList<Piece> out;
    for (qsizetype i = 0; i < page.ops().size(); ++i) {
        const CanvasOp& op = page.ops().at(i);
        // Rows 0 to 3 hold the notes; row 4 the rest and the bar marks.
        if (op.kind == CanvasOp::Kind::Image && op.source.top() < 240)
            out.append({op.deviceRect(), tupletink::inkOf(page, i)});
    }
    return out;
}

}  // namespace

TEST(GagakuPagePieces, QuickNotesStandWholeApartInTheirOwnTimeInOrder) {
    for (const Instrument& instrument : kInstruments) {
        for (const Case& c : kCases) {
            const QString where = QStringLiteral("%1, %2").arg(instrument.name, c.what);
            const QList<Piece> pieces = pagePieces(instrument, c.notes);
            qsizetype total = 0;
            for (const Note& n : c.notes) total += n.values.size();
            ASSERT_EQ(pieces.size(), total) << where.toStdString();
            // No glyph prints over another, of its own note or the next.
            for (qsizetype i = 0; i < pieces.size(); ++i)
                for (qsizetype j = i + 1; j < pieces.size(); ++j)
                    EXPECT_FALSE(tupletink::within(pieces.at(i).ink, pieces.at(j).ink, 0))
                        << where.toStdString() << ": glyphs " << i << " and " << j;
            qsizetype k = 0;
            bool afterQuarterBeat = false;
            for (const Note& n : c.notes) {
                const bool fitted = n.values.size() > 1 || n.length < 8;
                const qreal from = kUnit * qreal(n.position);
                const qreal to = kUnit * qreal(n.position + n.length);
                for (qsizetype p = 0; p < n.values.size(); ++p, ++k) {
                    const Piece& piece = pieces.at(k);
                    const std::string at = where.toStdString() + ", note at " +
                                           std::to_string(n.position) + ", piece " +
                                           std::to_string(p);
                    // Upright and unsquashed, at half size or more, a lone
                    // quick note's glyph as much as a quick group's pieces.
                    EXPECT_DOUBLE_EQ(piece.square.width(), piece.square.height()) << at;
                    EXPECT_GE(piece.square.width(), 60 - 1e-9) << at;
                    // Inside the column's room for glyphs, clear of the
                    // first lyric line and of the bar marks.
                    const QRect ink = piece.ink.box();
                    ASSERT_FALSE(ink.isEmpty()) << at;
                    if (!fitted) continue;
                    EXPECT_GE(ink.top(), from) << at;
                    // (Shorter than a half beat's half, a note's time holds
                    // no glyph at half size, and the next note's time holds
                    // what runs on from it.)
                    if (n.length >= 4 && !afterQuarterBeat) EXPECT_LE(ink.bottom() + 1, to) << at;
                    EXPECT_GE(ink.left(), kColumn + 221) << at;
                    EXPECT_LE(ink.right() + 1, kColumn + 481) << at;
                    // Read in order: down a file, the files from the right.
                    if (p == 0) continue;
                    const QRectF& before = pieces.at(k - 1).square;
                    const qreal step = piece.square.center().x() - before.center().x();
                    EXPECT_TRUE(step < -1 || (qAbs(step) <= 1 && piece.square.top() > before.top()))
                        << at << ": after " << before.center().x() << "," << before.top() << ", at "
                        << piece.square.center().x() << "," << piece.square.top();
                }
                afterQuarterBeat = n.length < 4;
            }
        }
    }
}

namespace {

// The lyrics of a first part's page: each written text's ink box, its
// size and its text, in the order drawn.
struct Lyric {
    QString text;
    QRect ink;
    int size = 0;
};

QList<Lyric> pageLyrics(const Instrument& instrument, const QList<QList<QString>>& lines) {
    Doc d(instrument.inst);
    d.beats({{0, 4, 4}});
    MelokuScore& note = d.add(0, 0, 8);
    note.hichirikiList.append(MelokuHichiriki{1, 1, 0, 0});
    note.ryutekiList.append(MelokuRyuteki{1, 1, 0, 0});
    note.shouList.append(MelokuShou{1, 1, 0});
    for (qsizetype line = 0; line < lines.size(); ++line)
        for (qsizetype beat = 0; beat < lines.at(line).size(); ++beat)
            d.lyric(line, 8 * beat, lines.at(line).at(beat));
    const std::unique_ptr<MelokuPainterBase> painter = composedPage(instrument, d.repo);
    const kit::Recording& page = painter->getPages().picture(0);
    QList<Lyric> out;
    int id = 0;
    for (qsizetype i = 0; i < page.ops().size(); ++i) {
        const CanvasOp& op = page.ops().at(i);
        if (op.kind != CanvasOp::Kind::Text || op.textId == 0) continue;
        if (op.textId != id) out.append({QString(), QRect(), op.font.pixelSize()});
        id = op.textId;
        out.last().text += op.text;
        out.last().ink |= tupletink::inkOf(page, i).box();
    }
    return out;
}

}  // namespace

// Three lyric lines beside the glyphs, a lyric on every beat: each line
// reads down as its own, a gutter apart from the next, and a lyric longer
// than its beat is set smaller, no smaller than half the labels' size,
// so that it ends before its line's next lyric; a short one keeps its line's
// size.
TEST(GagakuPageLyrics, EachLineReadsDownApartAndEachLyricEndsBeforeItsNext) {
    constexpr int kGutter = 12;     // paper between two lines' inks across
    constexpr int kLyricPaper = 8;  // between two lyrics of a line
    constexpr int kLineSize = 40;   // a lyric line's own size
    constexpr int kLeast = 30;      // half the labels' size
    const QList<QList<QString>> lines = {{QStringLiteral("はる"), QStringLiteral("の"),
                                          QStringLiteral("みやま"), QStringLiteral("う")},
                                         {QStringLiteral("の"), QStringLiteral("はる"),
                                          QStringLiteral("う"), QStringLiteral("みやま")},
                                         {QStringLiteral("みやま"), QStringLiteral("う"),
                                          QStringLiteral("はる"), QStringLiteral("の")}};
    for (const Instrument& instrument : kInstruments) {
        const QList<Lyric> lyrics = pageLyrics(instrument, lines);
        ASSERT_EQ(lyrics.size(), 12) << instrument.name;
        QList<QRect> across(lines.size());
        for (qsizetype line = 0; line < lines.size(); ++line) {
            for (qsizetype beat = 0; beat < lines.at(line).size(); ++beat) {
                const Lyric& l = lyrics.at(line * 4 + beat);
                const std::string at = std::string(instrument.name) + ", line " +
                                       std::to_string(line) + ", beat " + std::to_string(beat);
                ASSERT_EQ(l.text, lines.at(line).at(beat)) << at;
                EXPECT_GE(l.size, kLeast) << at;
                if (l.text.size() == 1) EXPECT_EQ(l.size, kLineSize) << at;
                EXPECT_GE(l.ink.top(), kUnit * 8 * beat) << at;
                if (beat + 1 < lines.at(line).size())
                    EXPECT_LE(l.ink.bottom() + kLyricPaper,
                              lyrics.at(line * 4 + beat + 1).ink.top())
                        << at;
                across[line] |= l.ink;
            }
        }
        // The lines stand right to left from the glyphs, a gutter apart,
        // the first clear of the glyphs' room.
        EXPECT_LE(across.at(0).right() + kGutter, kColumn + 221) << instrument.name;
        for (qsizetype line = 1; line < lines.size(); ++line)
            EXPECT_LE(across.at(line).right() + kGutter, across.at(line - 1).left())
                << instrument.name << ", line " << line;
        EXPECT_GE(across.last().left(), kColumn) << instrument.name;
    }
}
