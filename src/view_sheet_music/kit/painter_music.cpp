// The painter base: creating and painting a part, the print layout's
// geometry and lines (`layOutLines`), the texts every notation writes the
// same way, and the walk of one event (`walkEvent`) that both the strip
// (painter_strip.cpp) and the pages (painter_page.cpp) run. Clearance of
// what is set down on a page lives in painter_clearance.cpp.
#include "view_sheet_music/kit/painter_music.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_part_entries.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"

// Leaves style_ null and geometry_ empty, so lineGeometry() falls back on a default frame chosen
// by the line form, with the extent given here.
MelokuPainterBase::MelokuPainterBase(int channel, MelokuRepository* repository,
                                     int scoreHeightPaper, LineForm form)
    : repository(repository),
      channel(channel),
      scoreHeightPaper(scoreHeightPaper),
      lineForm(form) {}

void MelokuPainterBase::create(QSize size, bool printMode, const QList<int>& channels,
                               int channel) {
    // The parameters hide the fields of the same names, hence this-> up to the size.
    this->printMode = printMode;
    // paint and paintPicture pass the field itself as the argument, so this can be a
    // self-assignment; clearing the field beforehand would lose the parts.
    this->channels = channels;
    this->channel = channel;
    this->size = size;
    pageCount = 0;
    // The pages and the three line tables are emptied before the hook runs, because addPage and
    // addLine only append to them.
    pages.clear();
    lineStartTicks.clear();
    linePositions.clear();
    linePages.clear();
    if (printMode)
        createPicture(size);
    else
        createScore(size);
}

void MelokuPainterBase::paint(kit::Canvas& canvas, QSize size) {
    // On demand, create leaves the strip's page blank, and picture(0) would have nothing to show;
    // the flag is therefore off during create and put back afterwards.
    const bool onDemand = std::exchange(stripOnDemand_, false);
    create(size, false, channels, channel);
    stripOnDemand_ = onDemand;
    if (pages.isEmpty()) return;
    canvas.save();
    canvas.clipRect(QRectF(0, 0, size.width(), size.height()));
    canvas.drawRecording(pages.picture(0));
    canvas.restore();
}

void MelokuPainterBase::paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) {
    // Builds the pages on the first call; later calls copy from the same pages, whatever size they
    // pass.
    if (pages.isEmpty()) create(size, true, channels, channel);
    // The pages may hold the edit strip from an earlier create, which is no printed page; nothing
    // is copied then.
    if (!printMode) return;
    if (page < 0 || page >= pages.count()) return;
    const int w = lineWidth();
    const QSize pageSize = pages.picture(page).size();
    const int pw = pageSize.width();
    const int ph = pageSize.height();
    if (lineForm == LineForm::Columns)
        pages.copyTo(canvas, page, QRectF(src, 0, w, ph), QPointF(dst, composedTop));
    else
        pages.copyTo(canvas, page, QRectF(0, src, pw, w), QPointF(composedLeft, dst + composedTop));
}

MelokuLinePoint MelokuPainterBase::realPos(qint64 tick) const {
    MelokuLinePoint p;
    for (qsizetype i = 0; i < lineStartTicks.size(); ++i) {
        // Stopping here relies on the start ticks being in ascending order.
        if (lineStartTicks.at(i) > tick) break;
        p.x = tick - lineStartTicks.at(i);
        p.y = i < linePositions.size() ? linePositions.at(i) : 0;
        p.line = int(i);
        p.page = i < linePages.size() ? linePages.at(i) : 0;
    }
    return p;
}

// One index addresses the same line in all three lists, so they grow together. Lines must be added
// in tick order: realPos stops at the first later start, and lineEndTick takes the next start as a
// line's end.
void MelokuPainterBase::addLine(qint64 startTick, int position, int page) {
    lineStartTicks.append(startTick);
    linePositions.append(position);
    linePages.append(page);
}

kit::Canvas* MelokuPainterBase::pageCanvas(int page) {
    return page >= 0 && page < pages.count() ? &pages.canvas(page) : nullptr;
}

int MelokuPainterBase::ownSlot() const {
    // With channels 2, 5, 2 and channel 2 the slot is 2. A channel absent from a list that has
    // entries also gets slot 0.
    const qsizetype at = channels.lastIndexOf(channel);
    return at < 0 ? 0 : int(at);
}

int MelokuPainterBase::partCount() const {
    return qMax<int>(1, int(channels.size()));
}

int MelokuPainterBase::newPage(QSize pageSize) {
    // songFirstLines is indexed by page, so each page added must append one entry.
    songFirstLines.append(0);
    return pages.addPage(pageSize);
}

// Opens every page up to the index, not just that one: with one page present, index 2 adds two. A
// negative index adds none.
void MelokuPainterBase::ensurePage(int index, QSize pageSize) {
    while (pages.count() <= index) newPage(pageSize);
}

// Adds its pages directly instead of through newPage, which would append a 0 where the page's
// first song line belongs. A page that already holds music keeps its 0 even when the song starts
// on it.
void MelokuPainterBase::placeSong(const kit::SongLayout& layout, QSize pageSize) {
    songStartPage = layout.startPage;
    songStartOffset = layout.startOffset;
    for (const int first : layout.newPageFirstLines) {
        pages.addPage(pageSize);
        songFirstLines.append(first);
    }
}

// This and the next three routines pass on the size and mode of the last create through
// textFrame(), so they suit drawing done during or after a create.
void MelokuPainterBase::textDraw(const QString& text, kit::Canvas& canvas, QPointF offset,
                                 int fontSize) const {
    kit::textDrawColumn(textFrame(), text, canvas, offset, fontSize);
}

void MelokuPainterBase::textDrawVertical(const QString& text, kit::Canvas& canvas, QPointF offset,
                                         int fontSize) const {
    kit::textDrawVertical(textFrame(), text, canvas, offset, fontSize);
}

void MelokuPainterBase::textDrawCursive(const QString& text, kit::Canvas& canvas, QPointF offset,
                                        int fontSize, qreal squeeze) const {
    kit::textDrawCursive(textFrame(), text, canvas, offset, fontSize, squeeze);
}

void MelokuPainterBase::textDrawRow(const QString& text, kit::Canvas& canvas, QPointF offset,
                                    int fontSize) const {
    kit::textDrawRow(textFrame(), text, canvas, offset, fontSize);
}

// --- The shared pipeline ---

MelokuPainterBase::MelokuPainterBase(int channel, MelokuRepository* repository,
                                     const kit::NotationStyle& style)
    : MelokuPainterBase(channel, repository, style.geometry.extent,
                        style.geometry.columns() ? LineForm::Columns : LineForm::Rows) {
    // Only the address is kept, so the style row must outlive the painter; the geometry is copied.
    style_ = &style;
    geometry_ = style.geometry;
}

void MelokuPainterBase::setStyle(const kit::NotationStyle& style) {
    style_ = &style;
    setLineGeometry(style.geometry);
}

// The three fields change together because paintPicture chooses its copy direction from lineForm
// and, by default, its width from scoreHeightPaper; a new geometry_ alone would leave it copying
// by the old shape.
void MelokuPainterBase::setLineGeometry(const kit::LineGeometry& geometry) {
    geometry_ = geometry;
    scoreHeightPaper = geometry.extent;
    lineForm = geometry.columns() ? LineForm::Columns : LineForm::Rows;
}

kit::LineGeometry MelokuPainterBase::lineGeometry() const {
    kit::LineGeometry g = geometry_                       ? *geometry_
                          : lineForm == LineForm::Columns ? kit::frames::titleColumns
                                                          : kit::frames::rows;
    // A default frame brings its own extent, which gives way to the one the constructor received.
    if (!geometry_) g.extent = scoreHeightPaper;
    // Works on a copy, so repeated calls do not add the drop twice. With a drop of 40, firstOffset
    // and firstDrop each come out 40 larger; columns ignore it.
    if (!g.columns()) {
        g.firstOffset += firstPageDrop_;
        g.firstDrop += firstPageDrop_;
    }
    return g;
}

bool MelokuPainterBase::isFirstPart() const {
    return channels.isEmpty() || channels.constFirst() == channel;
}

bool MelokuPainterBase::isLastPart() const {
    return channels.isEmpty() || channels.constLast() == channel;
}

namespace kit::paper {

// With a longest line of 2000 and a drop of 120, the first system has room for 1880 and the others
// for 2000.
qreal lineRoom(const LineGeometry& g, int firstSystemDrop, bool firstSystem) {
    return g.longestLine - (firstSystem ? firstSystemDrop : 0);
}

LineCutter pageLineCutter(const LineGeometry& g, int firstSystemDrop) {
    return LineCutter(g.pxPerTick, lineRoom(g, firstSystemDrop, false),
                      lineRoom(g, firstSystemDrop, true));
}

qreal rowTextWidth(const QString& text, int fontSize) {
    return measureText(text, FontRegistry::font(FontRegistry::murecho, fontSize),
                       textMaxWidth(text, fontSize))
        .width;
}

}  // namespace kit::paper

using kit::paper::pageLineCutter;
using kit::paper::rowTextWidth;

kit::SlotWalker MelokuPainterBase::layOutLines(const kit::Recording& line,
                                               const QList<qint64>& bars,
                                               const kit::LineGeometry& g) {
    return layOutLines(line, pageLineCutter(g, firstSystemDrop_).cut(bars), g);
}

// Expects the pages and line tables as create empties them. Each line draws the recording of the
// whole part again, shifted so that its own stretch falls into the slot and clipped to that
// stretch.
kit::SlotWalker MelokuPainterBase::layOutLines(const kit::Recording& line,
                                               const QList<kit::PrintLine>& lines,
                                               const kit::LineGeometry& g) {
    kit::SlotWalker walker = g.walker(partCount());
    const QSize pageSize = g.pageSize();
    const qreal px = g.pxPerTick;
    songFirstLines.clear();
    // Opened before the loop, so that even a part without lines has one page.
    newPage(pageSize);
    const qreal top = g.lineTop;
    for (const kit::PrintLine& l : lines) {
        // The slot may lie on a page not opened yet, or several pages on, so ensurePage must come
        // before the canvas is taken.
        const kit::SlotWalker::Slot slot = walker.nextOf(ownSlot());
        ensurePage(slot.page, pageSize);
        kit::Canvas& page = pages.canvas(slot.page);
        const qreal at = slot.position;
        page.save();
        if (g.columns()) {
            // The clip is in page coordinates and so must come before the translate. The extra
            // pixel admits a rule standing exactly on the line's last tick.
            page.clipRectLTRB(at, top, at + g.extent, top + px * l.ticks + 1);
            // With px 0.5, top 100 and a start at tick 1920, the shift is 100 - 960 = -860, which
            // brings that tick's 960 in the recording to 100 on the page.
            page.translate(at, top - px * l.start);
        } else {
            page.clipRectLTRB(top, at, top + px * l.ticks + 1, at + g.extent);
            page.translate(top - px * l.start, at);
        }
        page.drawRecording(line);
        page.restore();
        addLine(l.start, slot.position, slot.page);
    }
    printRows = walker.walked();
    return walker;
}

// Runs after layOutLines, whose walker tells where the music stopped.
void MelokuPainterBase::reserveSong(const kit::SlotWalker& walker, const kit::LineGeometry& g) {
    if (!repository) return;
    const MelokuData& data = repository->getData();
    if (!data.setting.printSong || data.song.isEmpty()) return;
    // Empty lines count too: "a", a blank line and "b" make 3, and a closing line break adds one
    // more.
    const int lines = int(data.song.split(QLatin1Char('\n')).size());
    placeSong(g.columns() ? kit::SongPaginator::columns(walker, lines)
                          : kit::SongPaginator::rows(walker, lines),
              g.pageSize());
}

// spot.along follows the time axis and spot.across crosses it, so in a printed column they add to
// y and x, elsewhere to x and y.
void MelokuPainterBase::textAt(kit::Canvas& canvas, const QString& text, QPointF anchor,
                               kit::TextSpot spot, int fontSize) const {
    const kit::WrittenText written(canvas, printMode);
    if (printMode && lineForm == LineForm::Columns) {
        qreal y = anchor.y() + spot.along;
        // Outside the page walk the line's end lies before its start, which turns the clamp off.
        // Within 100 to 500, a text 80 long at y 460 moves up to 420; one 450 long would go to 50
        // and is held at 100, since the line's start wins.
        if (style_ && style_->textsWholeInColumn && walkLineEnd_ > walkLineStart_)
            y = qMax(walkLineStart_,
                     qMin(y, walkLineEnd_ - kit::verticalTextLength(text, fontSize)));
        kit::textDrawVerticalPage(text, canvas, QPointF(anchor.x() + spot.across, y), fontSize);
        return;
    }
    qreal x = anchor.x() + spot.along;
    // Along a row of a page a text near the row's end ends with the row,
    // short of the page's edge.
    if (printMode && walkLineEnd_ > walkLineStart_)
        x = qMax(walkLineStart_, qMin(x, walkLineEnd_ - rowTextWidth(text, fontSize)));
    kit::plainText(canvas, text, x, anchor.y() + spot.across, fontSize);
}

// The name comes from the tuningName hook, which is empty by default.
void MelokuPainterBase::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                                   const kit::NotationStyle::Texts& texts) {
    textAt(canvas, tuningName(tuning.tuning), anchor, texts.tuning, texts.labelFont);
}

void MelokuPainterBase::walkEvent(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                  qreal unit, const kit::NotationStyle::Texts& texts, bool lyrics) {
    // Lyrics are handled before the channel test below because their ch picks a lane, not a part:
    // with a lyricPitch of 20, ch 2 moves the text 40 across. The lyrics flag lets the caller
    // decide whether this walk writes them.
    if (event.kind == MelokuScore::kindLyric) {
        if (!lyrics) return;
        if (const MelokuKashi* lyric = kit::at(event.kashiList, 0)) {
            kit::TextSpot spot = texts.lyric;
            spot.across += texts.lyricPitch * qreal(event.ch);
            int font = texts.lyricFont > 0 ? texts.lyricFont : texts.font;
            if (printMode) {
                // The size is settled first, since lyricMove works out the shift for the text at
                // that size. The strip skips both.
                font = lyricSize(event, font);
                const kit::TextSpot move = lyricMove(event, spot, font);
                spot.along += move.along;
                spot.across += move.across;
            }
            textAt(canvas, lyric->text, anchor, spot, font);
        }
        return;
    }
    if (event.ch != channel) return;
    if (event.kind == MelokuScore::kindComment) {
        drawComment(canvas, event, anchor, texts);
    } else if (event.kind == MelokuScore::kindTie) {
        drawTie(canvas, event, anchor, unit);
    } else if (event.kind == MelokuScore::kindNote) {
        // The comparison must precede the update below, or every note would count as a chord note.
        // Notes at ticks 0, 480, 480 give false, false, true; before the first note lastNoteTick_
        // is empty and equals no tick. Ties, comments and marks leave it alone.
        chordNote_ = lastNoteTick_ == event.position;
        drawNote(canvas, event, anchor, unit);
        lastNoteTick_ = event.position;
    } else {
        drawMark(canvas, event, anchor, unit);
    }
}

// Needs a style row. The curve spans the event's length: at 0.5 px a tick, 480 ticks make 240 px,
// downwards in a printed column and to the right elsewhere.
void MelokuPainterBase::drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                qreal unit) {
    if (!style_->ties) return;
    const bool page = printMode;
    if (page && lineForm == LineForm::Columns) {
        kit::columnTie(canvas, anchor.x() + style_->pageTie.across, anchor.y(),
                       anchor.y() + unit * qreal(event.length), style_->pageTieBow,
                       style_->pageStroke);
        return;
    }
    // The same pageTie.across that moves a column's tie sideways moves a row's tie vertically.
    const qreal y = anchor.y() + (page ? style_->pageTie.across : style_->stripTie.across);
    kit::tie(canvas, anchor.x(), anchor.x() + unit * qreal(event.length), y,
             page ? style_->pageTieBow : style_->stripTieBow, page ? style_->pageStroke : 1);
}

void MelokuPainterBase::drawComment(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                    const kit::NotationStyle::Texts& texts) {
    // Only the first entry is written; an event with an empty list draws nothing.
    if (const MelokuComment* comment = kit::at(event.commentList, 0))
        textAt(canvas, comment->text, anchor, texts.comment, texts.font);
}
