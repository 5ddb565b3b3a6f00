#include "view_sheet_music/meloku_painter_gagaku.h"

#include <array>

#include "model/def_canvas.h"
#include "model/def_sheet.h"
#include "model/meloku_repository.h"
#include "model/meloku_score.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

constexpr int kHichirikiKind = 10;
constexpr int kRyutekiKind = 11;

// The kana of the palette's entries: value -> atlas column (the kana order
// "ア" "イ" "ウ" ... "ン"; 46 is the hold mark "引").
struct KanaCell {
    qint64 value;
    int column;
};
constexpr std::array<KanaCell, 16> kKanaCells{{{1, 0},
                                               {2, 1},
                                               {3, 15},
                                               {4, 16},
                                               {5, 18},
                                               {6, 19},
                                               {7, 21},
                                               {8, 25},
                                               {9, 29},
                                               {10, 38},
                                               {11, 39},
                                               {12, 40},
                                               {13, 41},
                                               {14, 42},
                                               {15, 44},
                                               {51, 46}}};
constexpr qint64 kOtherKana = 50;  // the variant names the kana
constexpr qint64 kKanaCount = 46;
constexpr qint64 kRestValue = -1;
constexpr qint64 kTataki = 1;
constexpr int kTatakiColumn = 9;
constexpr qint64 kFingeringCount = 9;  // fingering names per register

// Strip geometry: a glyph's square side, and each glyph's top from the strip's middle.
constexpr int kStripGlyph = 30;
struct StripTop {
    int rest = -18;
    int kanaOnGrid = -18;
    int kanaOffGrid = -27;
    int fingeringOnGrid = 36;
    int fingeringOffGrid = 27;
    int barMark = -54;
    int barMarkLeft = 32;
};
constexpr StripTop kStrip{};
constexpr int kLyricTop = 70;
constexpr int kLyricLine = 15;
constexpr int kCommentTop = -90;
constexpr int kStripFont = 15;

// Pages: columns of whole bars, 13 px a tick, at most 256 ticks long.
constexpr int kLayout = 10;  // the gagaku column layout
constexpr qreal kPageTick = 13;
constexpr qreal kLongestColumn = 3328;
constexpr int kPageGlyph = 120;
constexpr int kPageGlyphLift = 48;  // a glyph's top above its share of the time
// Left edges from a column's left edge.
struct PageLeft {
    int fingeringOnGrid = 221;
    int fingeringOffGrid = 247;
    int kanaOnGrid = 377;  // rests too
    int kanaOffGrid = 403;
    int barMark = 481;
    int sideText = 264;  // time signatures, tempos, comments (the vertical text adds 325)
};
constexpr PageLeft kPage{};
constexpr int kPageFont = 52;
constexpr int kMarkFont = 60;

}  // namespace

bool MelokuPainterGagaku::onGrid(qint64 position) {
    return position % 16 == 0;
}

std::optional<int> MelokuPainterGagaku::kanaColumn(qint64 value, qint64 variant) {
    if (value == kOtherKana) {
        if (variant < 0 || variant >= kKanaCount) return std::nullopt;
        return int(variant);
    }
    for (const KanaCell& k : kKanaCells)
        if (k.value == value) return k.column;
    return 0;  // a value the palette never gives reads as the first kana
}

std::optional<MelokuPainterGagaku::Cell> MelokuPainterGagaku::cellOf(const MelokuGagakuPiece& piece,
                                                                     bool grid) const {
    if (piece.value == kRestValue) return Cell{0, rowMarks};
    if (piece.type == 1) {
        const std::optional<int> column = fingeringColumn(piece);
        if (!column) return std::nullopt;
        return Cell{*column, grid ? rowFingeringOnGrid : rowFingeringOffGrid};
    }
    const std::optional<int> column = kanaColumn(piece.value, piece.variant);
    if (!column) return std::nullopt;
    return Cell{*column, grid ? rowKanaOnGrid : rowKanaOffGrid};
}

MelokuPainterGagaku::MelokuPainterGagaku(int channel, MelokuRepository* repository,
                                         const kit::atlas::Sheet& sheet,
                                         MelokuImage MelokuData::*image)
    : MelokuPainterBase(channel, repository, columnWidth, LineForm::Columns),
      sheet_(sheet),
      image_(image) {}

std::shared_ptr<const QImage> MelokuPainterGagaku::atlasImage() const {
    if (!repository) return nullptr;
    return repository->getData().*image_;
}

void MelokuPainterGagaku::drawCell(kit::Canvas& canvas, Cell cell, const QRectF& target) const {
    kit::drawAtlasCell(canvas, atlasImage(), sheet_, cell.column, cell.row, target);
}

void MelokuPainterGagaku::createScore(QSize size) {
    this->size = size;
    pages.addPage(size);
    if (!repository) return;
    kit::Canvas& canvas = pages.canvas(0);
    const MelokuData& data = repository->getData();
    const qint64 end = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
    const qreal h = size.height();
    const qreal m = size.height() / 2;
    const qreal px = Def::pxPerTick;

    const kit::TimeGrid grid(data.beatList, end);
    kit::drawBeatLines(canvas, grid, px, h);
    for (const kit::TimeSection& s : grid.sections()) {
        if (s.barTicks <= 0) continue;
        qint64 k = 0;
        for (qint64 b = s.start; b < s.end && b < end; b += s.barTicks, ++k) {
            const qreal x = px * b + kStrip.barMarkLeft;
            const qreal y = m + kStrip.barMark;
            drawCell(canvas, Cell{barMarkColumn(k), rowMarks},
                     QRectF(x, y, kStripGlyph, kStripGlyph));
        }
    }

    for (const MelokuScorePtr& event : data.scoreList) {
        if (!event) continue;
        if (event->kind == MelokuScore::kindLyric) {
            if (const MelokuKashi* lyric = kit::at(event->kashiList, 0))
                textDraw(lyric->text, canvas,
                         QPointF(px * event->position, kLyricTop + kLyricLine * event->ch),
                         kStripFont);
            continue;
        }
        if (event->ch != channel) continue;
        if (event->kind == MelokuScore::kindComment) {
            if (const MelokuComment* comment = kit::at(event->commentList, 0))
                textDraw(comment->text, canvas, QPointF(px * event->position, kCommentTop),
                         kStripFont);
            continue;
        }
        if (event->kind != MelokuScore::kindNote) continue;
        const qint64 n = event->count;
        if (n <= 0) continue;
        const qreal span = (n == 1 && event->length > 15) ? 16 : event->length;
        const bool grid16 = onGrid(event->position);
        for (qint64 k = 0; k < n; ++k) {
            const std::optional<MelokuGagakuPiece> piece = pieceOf(*event, k);
            if (!piece) break;
            const std::optional<Cell> cell = cellOf(*piece, grid16);
            if (!cell) continue;
            int top = 0;
            if (piece->value == kRestValue)
                top = kStrip.rest;
            else if (piece->type == 1)
                top = grid16 ? kStrip.fingeringOnGrid : kStrip.fingeringOffGrid;
            else
                top = grid16 ? kStrip.kanaOnGrid : kStrip.kanaOffGrid;
            const qreal x = px * event->position + px * span * qreal(k + 1) / qreal(n + 1) - 14;
            drawCell(canvas, *cell, QRectF(x, m + top, kStripGlyph, kStripGlyph));
        }
    }
}

qreal MelokuPainterGagaku::pieceLeft(const MelokuGagakuPiece& piece, bool grid) {
    if (piece.value == kRestValue) return kPage.kanaOnGrid;
    if (piece.type == 1) return grid ? kPage.fingeringOnGrid : kPage.fingeringOffGrid;
    return grid ? kPage.kanaOnGrid : kPage.kanaOffGrid;
}

void MelokuPainterGagaku::createPicture(QSize size) {
    this->size = size;
    if (!repository) return;
    const MelokuData& data = repository->getData();
    const qint64 last = repository->getScoreLastPos();
    const qint64 end = Def::sheetMaxRow(last, true, data.beatList);
    const qreal w = columnWidth;

    // The bar marks of the whole part as one long column; each printed
    // column shows its own stretch of it.
    kit::Canvas column(QSize(columnWidth, int(qMin<qint64>(kPageTick * (last + 256), 1 << 30))));
    const kit::TimeGrid grid(data.beatList, end);
    for (const kit::TimeSection& s : grid.sections()) {
        if (s.barTicks <= 0) continue;
        qint64 k = 0;
        for (qint64 b = s.start; b < s.end && b < end; b += s.barTicks, ++k)
            drawCell(column, Cell{barMarkColumn(k), rowMarks},
                     QRectF(kPage.barMark, kPageTick * b + 60, kPageGlyph, kPageGlyph));
    }

    kit::SlotWalker walker = kit::SlotWalker::forLayout(kLayout, columnWidth, partCount());
    songFirstLines.clear();
    newPage();
    for (const kit::PrintLine& line :
         kit::LineCutter(kPageTick, kLongestColumn).cut(grid.barList())) {
        const kit::SlotWalker::Slot slot = walker.nextOf(ownSlot());
        ensurePage(slot.page);
        kit::Canvas& page = pages.canvas(slot.page);
        const qreal x = slot.position;
        page.save();
        page.clipRect(QRectF(x, 0, w, kPageTick * line.ticks + 1));
        page.translate(x, -kPageTick * line.start);
        page.drawRecording(column.recording());
        page.restore();
        addLine(line.start, slot.position, slot.page);
    }
    printRows = walker.walked();
    if (data.setting.printSong && !data.song.isEmpty())
        placeSong(
            kit::SongPaginator::columns(walker, int(data.song.split(QLatin1Char('\n')).size())));

    const bool first = channels.isEmpty() || channels.constFirst() == channel;
    auto canvasAt = [&](qint64 tick, MelokuLinePoint& at) -> kit::Canvas* {
        at = realPos(tick);
        if (at.line < 0 || at.page < 0 || at.page >= pages.count()) return nullptr;
        return &pages.canvas(at.page);
    };
    MelokuLinePoint at;
    if (first && data.setting.printBeat) {
        for (qsizetype i = 1; i < grid.sections().size(); ++i) {
            const kit::TimeSection& s = grid.sections().at(i);
            if (kit::Canvas* c = canvasAt(s.start, at))
                textDrawVertical(QString::number(s.numerator) + QStringLiteral("／") +
                                     QString::number(s.denominator),
                                 *c, QPointF(at.y + kPage.sideText, kPageTick * at.x), kMarkFont);
        }
    }
    if (first && data.setting.printTempo) {
        for (qsizetype i = 1; i < data.tempoList.size(); ++i) {
            const auto& tempo = data.tempoList.at(i);
            if (!tempo) continue;
            if (kit::Canvas* c = canvasAt(tempo->position, at))
                textDrawVertical(QStringLiteral("♩＝") + QString::number(tempo->bpm), *c,
                                 QPointF(at.y + kPage.sideText, kPageTick * at.x), kMarkFont);
        }
    }
    for (const MelokuScorePtr& event : data.scoreList) {
        if (!event) continue;
        kit::Canvas* c = nullptr;
        if (event->kind == MelokuScore::kindLyric) {
            if (!first) continue;
            const MelokuKashi* lyric = kit::at(event->kashiList, 0);
            if (lyric && (c = canvasAt(event->position, at)))
                textDrawVertical(lyric->text, *c,
                                 QPointF(at.y - 160 - 48 * event->ch, kPageTick * at.x), kPageFont);
            continue;
        }
        if (event->ch != channel) continue;
        if (event->kind == MelokuScore::kindComment) {
            const MelokuComment* comment = kit::at(event->commentList, 0);
            if (comment && (c = canvasAt(event->position, at)))
                textDrawVertical(comment->text, *c,
                                 QPointF(at.y + kPage.sideText, kPageTick * at.x), kPageFont);
            continue;
        }
        if (event->kind != MelokuScore::kindNote || event->count <= 0) continue;
        if (!(c = canvasAt(event->position, at))) continue;
        const qint64 n = event->count;
        const qreal span = (n == 1 && event->length > 15) ? 16 : event->length;
        const bool grid16 = onGrid(event->position);
        for (qint64 k = 0; k < n; ++k) {
            const std::optional<MelokuGagakuPiece> piece = pieceOf(*event, k);
            if (!piece) break;
            const std::optional<Cell> cell = cellOf(*piece, grid16);
            if (!cell) continue;
            const qreal top =
                kPageTick * span * qreal(k + 1) / qreal(n + 1) + kPageTick * at.x - kPageGlyphLift;
            drawCell(*c, *cell,
                     QRectF(at.y + pieceLeft(*piece, grid16), top, kPageGlyph, kPageGlyph));
        }
    }
    pageCount = pages.count();
}

// --- Hichiriki ---

MelokuPainterHichiriki::MelokuPainterHichiriki(int channel, MelokuRepository* repository)
    : MelokuPainterGagaku(channel, repository, kit::atlas::hichiriki,
                          &MelokuData::imageHichirikiLarge) {}

std::optional<MelokuGagakuPiece> MelokuPainterHichiriki::pieceOf(const MelokuScore& event,
                                                                 qint64 k) const {
    const MelokuHichiriki* r = kit::at(event.hichirikiList, k);
    if (!r) return std::nullopt;
    return MelokuGagakuPiece{r->type, r->value, r->variant, r->technique};
}

std::optional<int> MelokuPainterHichiriki::fingeringColumn(const MelokuGagakuPiece& piece) const {
    if (piece.technique == kTataki) return kTatakiColumn;
    if (piece.value < 0 || piece.value >= kFingeringCount) return std::nullopt;
    return int(piece.value);
}

// --- Ryuteki ---

MelokuPainterRyuteki::MelokuPainterRyuteki(int channel, MelokuRepository* repository)
    : MelokuPainterGagaku(channel, repository, kit::atlas::ryuteki,
                          &MelokuData::imageRyutekiLarge) {}

std::optional<MelokuGagakuPiece> MelokuPainterRyuteki::pieceOf(const MelokuScore& event,
                                                               qint64 k) const {
    const MelokuRyuteki* r = kit::at(event.ryutekiList, k);
    if (!r) return std::nullopt;
    return MelokuGagakuPiece{r->type, r->value, r->variant, r->technique};
}

// Both registers share the fingering's cell; the technique is not written.
std::optional<int> MelokuPainterRyuteki::fingeringColumn(const MelokuGagakuPiece& piece) const {
    if (piece.value < 0) return std::nullopt;
    return int(piece.value % kFingeringCount);
}

namespace {

const bool registeredHichiriki = MelokuPainterScore::registerPainter(
    kHichirikiKind, [](int ch, MelokuRepository* r) -> std::unique_ptr<MelokuPainterMusic> {
        return std::make_unique<MelokuPainterHichiriki>(ch, r);
    });
const bool registeredRyuteki = MelokuPainterScore::registerPainter(
    kRyutekiKind, [](int ch, MelokuRepository* r) -> std::unique_ptr<MelokuPainterMusic> {
        return std::make_unique<MelokuPainterRyuteki>(ch, r);
    });

}  // namespace
