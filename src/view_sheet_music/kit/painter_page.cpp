// The pages: `createPicture` cuts the part into printed lines and slots,
// then `pageEvents` walks the events once, drawing each note where its
// tick falls and setting texts (comments, lyrics, labels, later tunings and
// tempos) down beside their bar, moved the least that keeps them clear of
// every ink already on the page, inside their part's slot and the frame.
#include <QFontMetricsF>
#include <QPainterPath>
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
#include "view_sheet_music/kit/laid_out_pages.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/kit/row_fit.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"

using kit::paper::kColumnEndHairline;
using kit::paper::kPaperAroundSetText;
using kit::paper::pageLineCutter;
using kit::paper::rowTextWidth;

void MelokuPainterBase::createPicture(QSize size) {
    this->size = size;
    if (!repository || !style_) return;
    const MelokuData& data = repository->getData();
    const qint64 last = repository->getScoreLastPos();
    const qint64 end = Def::sheetMaxRow(last, true, data.beatList);
    const kit::LineGeometry g = lineGeometry();
    const kit::TimeGrid grid(data.beatList, end);

    // The whole part as one long line; every printed line is a slice of it.
    const qint64 length = std::max(last + 256, end + 1);
    const int along = int(qMin<qint64>(qint64(g.pxPerTick * qreal(length)), 1 << 30));
    kit::Canvas line(g.columns() ? QSize(g.extent, along) : QSize(along, g.extent));
    printedEnd_ = grid.end();
    drawLineFurniture(line, grid);
    QList<kit::PrintLine> lines = pageLineCutter(g, firstSystemDrop_).cut(grid.barList());
    if (style_->longFirstBarAlone)
        lines.removeIf([](const kit::PrintLine& l) { return l.ticks <= 0; });
    reserveSong(layOutLines(line.recording(), lines, g), g);
    furnitureEnds_.clear();
    for (int i = 0; i < pages.count(); ++i)
        furnitureEnds_.append(pages.canvas(i).recording().ops().size());
    pageBars_ = grid.barList();
    signSpans_.clear();
    pageEvents(data, grid);
    pageCount = pages.count();
}

// The page walk's state and its steps: the line geometry, which labels
// the part prints, the anchor of the tick last placed and what waits to be
// set down once the events are drawn.
struct MelokuPainterBase::PageWalk {
    PageWalk(MelokuPainterBase& painter, const MelokuData& data, const kit::TimeGrid& grid)
        : painter(painter),
          data(data),
          grid(grid),
          g(painter.lineGeometry()),
          unit(g.pxPerTick),
          columns(g.columns()),
          texts(painter.style_->page),
          end(grid.barList().isEmpty() ? 0 : grid.barList().constLast()),
          tempos(painter.isFirstPart() && painter.style_->tempos && data.setting.printTempo),
          firstTempo(painter.style_->firstTempo == kit::FirstChange::Labelled ? 0 : 1),
          signatures(painter.isFirstPart() && painter.style_->signatures && data.setting.printBeat),
          firstSignature(painter.style_->firstSignature == kit::FirstChange::Labelled ? 0 : 1),
          laidOut(dynamic_cast<MelokuLaidOutPages*>(&painter)) {
        if (!laidOut) return;
        QList<qreal> rooms;
        for (int line = 0; line < painter.lineStartTicks.size(); ++line)
            rooms.append(painter.columnRoom(line));
        laidOut->setColumnRooms(std::move(rooms));
        for (const MelokuScorePtr& e : data.scoreList)
            if (e && e->kind == MelokuScore::kindLyric) lyricTicks[e->ch].append(e->position);
        for (auto& [ch, ticks] : lyricTicks) {
            std::sort(ticks.begin(), ticks.end());
            allLyricTicks += ticks;
        }
        std::sort(allLyricTicks.begin(), allLyricTicks.end());
    }

    MelokuPainterBase& painter;
    const MelokuData& data;
    const kit::TimeGrid& grid;
    const kit::LineGeometry g;
    const qreal unit;
    const bool columns;
    const kit::NotationStyle::Texts& texts;
    const qint64 end;  // the last bar's start: changes from there on print no label
    const bool tempos;
    const qsizetype firstTempo;
    const bool signatures;
    const qsizetype firstSignature;
    // Where the painter lays its pages out (MelokuLaidOutPages), its texts
    // are asked for here and placed by the layout step once the notes are drawn.
    MelokuLaidOutPages* const laidOut;
    struct LaidText {
        int page = 0;
        int line = 0;
        kit::layout::TextRequest request;
    };
    QList<LaidText> laidTexts;
    // Each lyric line's ticks, in order, and those of every line.
    std::map<qint64, QList<qint64>> lyricTicks;
    QList<qint64> allLyricTicks;
    // The anchor `place` found last.
    QPointF at;
    // A notation that sets its tuning names itself (tuningText gives none:
    // the koto's, down a column) draws them aside first; they are set down
    // clear of the notes and texts once those are drawn.
    QList<PendingLabel> tuningLabels;

    // The page of a tick, its anchor in `at` and its line in the walk's
    // line span: nullptr when no line holds it.
    kit::Canvas* place(qint64 tick) {
        const MelokuLinePoint p = painter.realPos(tick);
        if (p.line < 0 || p.page < 0 || p.page >= painter.pages.count()) return nullptr;
        const qreal along = g.lineTop + unit * qreal(p.x);
        painter.walkLineStart_ = g.lineTop;
        painter.walkLineEnd_ = g.lineTop + painter.lineLength(p.line);
        at = columns ? QPointF(p.y, along) : QPointF(along, p.y);
        return &painter.pages.canvas(p.page);
    }
    // Asks the layout step for a text of `kind` at `spot` from its tick's
    // anchor, `px` its size: its lane the printed line, a lyric's only as
    // far as its line's next lyric.
    void request(kit::layout::Kind kind, qint64 tick, int part, const QString& text,
                 kit::TextSpot spot, int px, const MelokuComment* comment = nullptr) {
        if (text.isEmpty() || !place(tick)) return;
        const MelokuLinePoint p = painter.realPos(tick);
        LaidText t{p.page, p.line, {}};
        kit::layout::TextRequest* r = &t.request;
        r->kind = kind;
        r->owner = {tick, part};
        r->text = text;
        r->down = columns;
        r->px = px;
        r->floor = qMin(px, (texts.labelFont + 1) / 2);
        r->maxLines = kind == kit::layout::Kind::Comment ? 3 : 1;
        r->paper = kPaperAroundSetText;
        r->candidates = {columns ? at + QPointF(spot.across, spot.along)
                                 : at + QPointF(spot.along, spot.across)};
        qreal from = painter.walkLineStart_;
        qreal to = painter.walkLineEnd_;
        if (kind == kit::layout::Kind::Lyric) {
            from = columns ? at.y() : at.x();
            to = untilNext(p, tick, lyricTicks[part]);
        }
        r->lane = laneOf(p, from, to);
        // A lyric its own stretch holds nowhere takes the nearest free place
        // of its line rather than be left out.
        if (kind == kit::layout::Kind::Lyric)
            r->wider = laneOf(p, painter.walkLineStart_, painter.walkLineEnd_);
        laidOut->adjustTextRequest(*r, p.line);
        if (comment) laidOut->adjustCommentRequest(*r, p.line, *comment);
        laidTexts.append(std::move(t));
    }
    // Where the line of `p` ends for a text of `tick`: at the first of
    // `ticks` (in order) after it that stands on the same line, else at the
    // line's end.
    qreal untilNext(const MelokuLinePoint& p, qint64 tick, const QList<qint64>& ticks) const {
        qreal to = painter.walkLineEnd_;
        const auto next = std::upper_bound(ticks.cbegin(), ticks.cend(), tick);
        if (next != ticks.cend()) {
            const MelokuLinePoint there = painter.realPos(*next);
            if (there.line == p.line) to = qMin(to, g.lineTop + unit * qreal(there.x));
        }
        return to;
    }
    // The stretch [a, b) of the line of `p` along it, its whole width across.
    QRectF laneOf(const MelokuLinePoint& p, qreal a, qreal b) const {
        return columns ? QRectF(p.y, a, g.extent, b - a) : QRectF(a, p.y, b - a, g.extent);
    }
    // Asks the layout step for a note's own text from `point`, after the
    // lyrics: within its tick's stretch of the column, up to the next
    // lyric of any line, else anywhere in its column.
    void requestNoteText(qint64 tick, const QString& text, QPointF point, int px) {
        if (text.isEmpty() || !place(tick)) return;
        const MelokuLinePoint p = painter.realPos(tick);
        LaidText t{p.page, p.line, {}};
        kit::layout::TextRequest* r = &t.request;
        r->kind = kit::layout::Kind::NoteText;
        r->owner = {tick, painter.channel};
        r->text = text;
        r->down = columns;
        r->px = px;
        r->floor = (px + 1) / 2;
        r->paper = kPaperAroundSetText;
        r->candidates = {point};
        r->lane = laneOf(p, columns ? at.y() : at.x(), untilNext(p, tick, allLyricTicks));
        r->wider = laneOf(p, painter.walkLineStart_, painter.walkLineEnd_);
        laidOut->adjustTextRequest(*r, p.line);
        laidTexts.append(std::move(t));
    }
    static QString tempoText(const MelokuTempo& tempo) {
        return QStringLiteral("♩＝") + QString::number(tempo.bpm);
    }
    static QString signatureText(const kit::TimeSection& s) {
        return QString::number(s.numerator) + QStringLiteral("／") + QString::number(s.denominator);
    }
    // The tempo label written at a tick, if any. Along a row the tempos
    // of one tick share one label, one after the other, so that none
    // prints over another.
    QString tempoLabel(qint64 tick) const {
        if (!tempos) return {};
        QStringList labels;
        for (qsizetype i = firstTempo; i < data.tempoList.size(); ++i) {
            const auto& tempo = data.tempoList.at(i);
            if (tempo && tempo->position == tick && (tempo->position < end || tick == 0))
                labels.append(tempoText(*tempo));
            if (columns && !labels.isEmpty()) break;
        }
        return labels.join(QStringLiteral("　"));
    }
    // How far a label runs along the time axis.
    qreal lengthOf(const QString& text) const {
        return columns ? kit::verticalTextLength(text, texts.labelFont)
                       : rowTextWidth(text, texts.labelFont);
    }
    // Along a row the tempos of one tick stand one after the other, in
    // the list's order: where the one of entry `upTo` starts.
    qreal tempoAlong(qint64 tick, qsizetype upTo) const {
        qreal next = texts.tempo.along;
        for (qsizetype i = firstTempo; i < upTo && i < data.tempoList.size(); ++i) {
            const auto& tempo = data.tempoList.at(i);
            if (tempo && tempo->position == tick)
                next += lengthOf(tempoText(*tempo)) + texts.labelFont / 2.0;
        }
        return next;
    }
    // Along a row the labels of one tick share the tempo's line: the time
    // signature after the tempo, a tuning name written on that line after
    // both. Where a label starts that follows the tempo, else at `along`.
    // Down a column a time signature in the tempo's lane follows it the same way.
    qreal afterTempo(qint64 tick, qreal along) const {
        if (const QString tempo = tempoLabel(tick); !tempo.isEmpty())
            return columns ? texts.tempo.along + lengthOf(tempo) + texts.labelFont / 2.0
                           : tempoAlong(tick, data.tempoList.size());
        return along;
    }
    // And one that follows the tempo and the time signature.
    qreal afterSignature(qint64 tick, qreal along) const {
        qreal next = afterTempo(tick, along);
        if (!signatures) return next;
        const auto& sections = grid.sections();
        for (qsizetype i = firstSignature; i < sections.size(); ++i) {
            const kit::TimeSection& s = sections.at(i);
            if (s.start != tick || (s.start >= end && s.start > 0)) continue;
            next = afterTempo(tick, texts.signature.along) + lengthOf(signatureText(s)) +
                   texts.labelFont / 2.0;
        }
        return next;
    }
    // Draws a label at its tick with `draw(canvas)`, aside, into `into`.
    template <typename Draw>
    void label(QList<PendingLabel>& into, qint64 tick, const Draw& draw) {
        kit::Canvas* c = place(tick);
        if (!c) return;
        kit::Canvas aside(c->size());
        draw(aside);
        const MelokuLinePoint p = painter.realPos(tick);
        into.append({p.page, p.line, tick, aside.take()});
    }
    // The names of the part's tuning changes.
    void drawTuningLabels() {
        for (const auto& tuning : data.tuningList) {
            if (!tuning || tuning->ch != painter.channel) continue;
            kit::NotationStyle::Texts spots = texts;
            if (!columns && spots.tuning.across == texts.tempo.across)
                spots.tuning.along = afterSignature(tuning->position, texts.tuning.along);
            if (const std::optional<QString> text =
                    laidOut->tuningText(*tuning, painter.tuningName(tuning->tuning))) {
                request(kit::layout::Kind::Tuning, tuning->position, tuning->ch, *text,
                        spots.tuning, texts.labelFont);
                continue;
            }
            label(tuningLabels, tuning->position,
                  [&](kit::Canvas& c) { painter.drawTuning(c, *tuning, at, spots); });
        }
    }
    // The time signatures, after the tempo of their tick.
    void drawSignatureLabels() {
        const auto& sections = grid.sections();
        for (qsizetype i = firstSignature; i < sections.size(); ++i) {
            const kit::TimeSection& s = sections.at(i);
            if (s.start >= end && s.start > 0) continue;
            kit::TextSpot spot = texts.signature;
            if (!columns) {
                // Along a row the time signature shares the tempo's line,
                // after its label, clear of it and of the tuning name below.
                spot.across = texts.tempo.across;
                spot.along = afterTempo(s.start, spot.along);
            } else if (spot.across == texts.tempo.across) {
                spot.along = afterTempo(s.start, spot.along);
            }
            request(kit::layout::Kind::Signature, s.start, painter.channel, signatureText(s), spot,
                    texts.labelFont);
        }
    }
    // The tempos.
    void drawTempoLabels() {
        for (qsizetype i = firstTempo; i < data.tempoList.size(); ++i) {
            const auto& tempo = data.tempoList.at(i);
            if (!tempo || (tempo->position >= end && tempo->position > 0)) continue;
            kit::TextSpot spot = texts.tempo;
            if (!columns) spot.along = tempoAlong(tempo->position, i);
            request(kit::layout::Kind::Tempo, tempo->position, painter.channel, tempoText(*tempo),
                    spot, texts.labelFont);
        }
    }
    // Every event once, in the list's order, each on the page of its tick.
    void drawEvents() {
        const bool lyrics = painter.style_->lyricPart == kit::LyricPart::First
                                ? painter.isFirstPart()
                                : painter.isLastPart();
        painter.lastNoteTick_.reset();
        painter.beginEvents();
        const bool lyricsLast = columns && lyrics && painter.lyricsAfterNotes();
        const auto walkOne = [&](qsizetype i, const MelokuScore& event) {
            painter.walkIndex_ = i;
            if (kit::Canvas* c = place(event.position)) drawEvent(*c, event, lyrics);
        };
        QList<qsizetype> lyricsLeft;
        for (qsizetype i = 0; i < data.scoreList.size(); ++i) {
            const MelokuScore* event = data.scoreList.at(i).get();
            if (!event) continue;
            if (lyricsLast && event->kind == MelokuScore::kindLyric) {
                lyricsLeft.append(i);
                continue;
            }
            walkOne(i, *event);
        }
        for (const qsizetype i : lyricsLeft) walkOne(i, *data.scoreList.at(i));
        painter.walkIndex_ = -1;
        painter.walkLineEnd_ = -1;
    }
    // An event drawn at `at` on a blank canvas of a page's size.
    kit::Recording drawnAside(QSize size, const MelokuScore& event, bool lyrics) {
        kit::Canvas aside(size);
        painter.walkEvent(aside, event, at, unit, texts, lyrics);
        return aside.take();
    }
    // One event on its page `c`, at `at`.
    void drawEvent(kit::Canvas& c, const MelokuScore& event, bool lyrics) {
        const bool own = event.ch == painter.channel;
        if (event.kind == MelokuScore::kindComment) {
            if (const MelokuComment* comment = kit::at(event.commentList, 0); comment && own)
                request(kit::layout::Kind::Comment, event.position, int(event.ch), comment->text,
                        texts.comment, texts.font, comment);
            return;
        }
        if (event.kind == MelokuScore::kindLyric) {
            kit::TextSpot spot = texts.lyric;
            spot.across += texts.lyricPitch * qreal(event.ch);
            if (const MelokuKashi* lyric = kit::at(event.kashiList, 0); lyric && lyrics)
                request(kit::layout::Kind::Lyric, event.position, int(event.ch), lyric->text, spot,
                        texts.lyricFont > 0 ? texts.lyricFont : texts.font);
            return;
        }
        if (columns && event.kind == MelokuScore::kindNote && own &&
            laidOut->notesFittedToColumns()) {
            // A note's glyph group on a column's last ticks ends with the
            // column, above the frame, like the texts.
            painter.placeInLine(c, drawnAside(c.size(), event, lyrics), event.position,
                                event.position + event.length);
        } else {
            painter.walkEvent(c, event, at, unit, texts, lyrics);
        }
    }
    // Places the texts by the layout step among the shapes each page's
    // painter declares, and draws them; a comment or label no place holds
    // goes to its column's head.
    void layOutTexts() {
        const QList<LaidText>& texts = laidTexts;
        kit::PageSet& pages = painter.pages;
        QList<std::shared_ptr<kit::layout::PageLayout>> layouts;
        for (int page = 0; page < pages.count(); ++page) {
            auto layout = std::make_shared<kit::layout::PageLayout>();
            laidOut->declareShapes(*layout, page);
            layouts.append(std::move(layout));
        }
        QList<QList<qsizetype>> onPage(pages.count());
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (texts.at(i).page >= 0 && texts.at(i).page < pages.count())
                onPage[texts.at(i).page].append(i);
        for (int page = 0; page < pages.count(); ++page) {
            QList<kit::layout::TextRequest> requests;
            for (const qsizetype i : onPage.at(page)) requests.append(texts.at(i).request);
            const QList<kit::layout::Placement> placed = layouts.at(page)->place(requests);
            kit::Canvas& canvas = pages.canvas(page);
            for (qsizetype k = 0; k < placed.size(); ++k) {
                const kit::layout::Placement& p = placed.at(k);
                const kit::layout::TextRequest& r = requests.at(k);
                if (!p.placed) {
                    const LaidText& t = texts.at(onPage.at(page).at(k));
                    // (A text its notation does not write was left empty.)
                    if (r.kind != kit::layout::Kind::Lyric && !r.text.isEmpty())
                        painter.headLabels_.append(
                            {page, painter.linePositions.value(t.line), r.owner.tick, r.text});
                    continue;
                }
                const kit::WrittenText written(canvas);
                for (qsizetype l = 0; l < p.lines.size(); ++l) {
                    if (p.down)
                        kit::textDrawVerticalPage(p.lines.at(l), canvas, p.starts.at(l), p.px,
                                                  r.color);
                    else
                        kit::plainText(canvas, p.lines.at(l), p.starts.at(l).x(),
                                       p.starts.at(l).y(), p.px, r.color);
                }
            }
        }
        laidOut->setPageLayouts(std::move(layouts));
    }
};

void MelokuPainterBase::pageEvents(const MelokuData& data, const kit::TimeGrid& grid) {
    PageWalk walk(*this, data, grid);
    // Only a painter whose texts the layout step places prints its pages.
    if (!walk.laidOut) return;
    walk_ = &walk;
    headLabels_.clear();
    setLabels_.clear();
    if (style_->tuningOnPages) walk.drawTuningLabels();
    if (walk.signatures) walk.drawSignatureLabels();
    if (walk.tempos) walk.drawTempoLabels();
    walk.drawEvents();
    walk.layOutTexts();
    walk_ = nullptr;
    placeLabels(walk.tuningLabels);
}

namespace {

// A text drawn `s` times its size about its ink's own start (below).
kit::Recording smallerCopy(const kit::Recording& drawing, qreal s);

// The box of a drawing's ink inked whole: where it stands clear, nothing
// stands between the drawing's characters either.
kit::Recording wholeBlock(const kit::Recording& drawing) {
    kit::Canvas block(drawing.size());
    QPainterPath box;
    box.addRect(QRectF(kit::drawnInk(drawing).ink));
    block.drawPath(box, kit::Paint::filled());
    return block.take();
}

}  // namespace

QList<QRectF> MelokuPainterBase::notesLines(const kit::Recording& page, int pageIndex,
                                            const QRectF& area) const {
    QList<QRectF> lines;
    const QList<kit::CanvasOp>& ops = page.ops();
    for (qsizetype i = qMin(ops.size(), furnitureEnds_.value(pageIndex, qsizetype(0)));
         i < ops.size(); ++i) {
        const kit::CanvasOp& op = ops.at(i);
        if (op.kind == kit::CanvasOp::Kind::Line && op.paint.color != QColor(Qt::white) &&
            op.bounds.intersects(area))
            lines.append(op.bounds.adjusted(-1, -1, 1, 1));
    }
    return lines;
}

const QList<QRectF>& MelokuPainterBase::signSpansOf(int page, int line) {
    auto it = signSpans_.find({page, line});
    if (it == signSpans_.end()) {
        QList<QRectF> spans;
        if (page >= 0 && page < pages.count())
            spans = repeatSignSpans(pages.canvas(page), page, line) + textRules(line);
        it = signSpans_.emplace(std::pair(page, line), std::move(spans)).first;
    }
    return it->second;
}

void MelokuPainterBase::placeLabels(QList<PendingLabel>& labels) {
    const kit::LineGeometry g = lineGeometry();
    for (PendingLabel& l : labels) {
        if (l.drawing.isEmpty() || l.page < 0 || l.page >= pages.count()) continue;
        kit::Canvas& page = pages.canvas(l.page);
        // At its size beside its tick, clear of the repeat signs as of the
        // ink: moved the least along its own lane, else along a lane beside
        // it in its column, so that it stays with the bar it names.
        const qreal top = g.lineTop;
        const qreal bottom = g.lineTop + lineLength(l.line);
        // Where it can, within a beat of its place, it crosses no rule or
        // block across the column either: a tempo's figure struck by a
        // beat's rule reads as another. A long name that no beat holds
        // crosses the rules.
        const qreal left = linePositions.value(l.line);
        const QRectF column = QRectF(left, top, g.extent, bottom - top)
                                  .adjusted(textPaperFromSides, 0, -textPaperFromSides, 0);
        // Along its own lane only where that lane keeps off the column's sides.
        const QRectF own = kit::drawnExtent(l.drawing);
        const bool laneInside = own.left() >= column.left() && own.right() <= column.right();
        // A comment in the label's lane stands a character's room apart from
        // it: closer, the two read down the lane as one text.
        QList<QRectF> signs = signSpansOf(l.page, l.line) + labelRules(l.line);
        const qreal apart = qMax<qreal>(0, style_->page.labelFont - kPaperAroundSetText);
        const qreal halfEm = style_->page.labelFont / 2.0;
        // Where the notation gives a label forms to fit its boxes, two labels
        // stand that far apart too, and half an em across: set closer, a
        // second tempo of one tick reads on from the first.
        QList<kit::Recording> forms = boxForms(l.drawing, l.line);
        if (!forms.isEmpty())
            for (const auto& [page, extent] : setLabels_)
                if (page == l.page) signs.append(extent.adjusted(-halfEm, -apart, halfEm, apart));
        // So does a figure the notes write that the label would read on into.
        const QList<kit::CanvasOp>& ops = page.recording().ops();
        for (qsizetype i = furnitureEnds_.value(l.page, 0); i < ops.size(); ++i) {
            const QRectF r = ops.at(i).deviceRect();
            if (r.right() > left && r.left() < left + g.extent && labelsStandApartFrom(ops.at(i)))
                signs.append(r.adjusted(0, -halfEm, 0, halfEm));
        }
        // The rules and blocks across the column, read once: the search
        // among them and the check of where the label came to stand share them.
        const QList<QRectF> across = furnitureBlocks(page, l.page, top - kColumnEndHairline, bottom,
                                                     left, left + g.extent, true);
        const QList<QRectF> ruled = signs + across;
        const QRectF whole(left, top, g.extent, bottom - top);
        // The forms a notation gives keep clear of the lines its notes draw
        // (a tuplet's bracket) too.
        const QList<QRectF> boxRules =
            forms.isEmpty() ? ruled : ruled + notesLines(page.recording(), l.page, whole);
        const bool formed = !forms.isEmpty();
        if (formed) {
            if (const std::optional<QRectF> at =
                    placeInBox(page, forms, whole, boxRules, g.pxPerTick * 8)) {
                setLabels_.append({l.page, *at});
                continue;
            }
        }
        std::optional<QPointF> move;
        const std::optional<qreal> between =
            laneInside ? kit::clearMoveDown(page.recording(), l.drawing, top, bottom,
                                            kPaperAroundSetText, ruled)
                       : std::nullopt;
        const auto down = [&]() {
            return laneInside ? kit::clearMoveDown(page.recording(), l.drawing, top, bottom,
                                                   kPaperAroundSetText, signs)
                              : std::nullopt;
        };
        const qreal reach = g.pxPerTick * 8;
        kit::Recording drawing = l.drawing;
        if (between && qAbs(*between) <= reach) {
            move = QPointF(0, *between);
        } else if (const std::optional<qreal> d = down()) {
            move = QPointF(0, *d);
        }
        // Beside its lane a label keeps its paper around the whole of it, as
        // down its lane: fitted among the ink, a lyric could stand between
        // its characters ("♩＝" over a lyric over "116"), the two read as
        // one text. A column crowded to the last place at the label's size:
        // a smaller copy, still readable, keeps it beside its bar, as a
        // comment's does; only where no whole place is free is it fitted
        // among the ink.
        for (const bool whole : {true, false}) {
            for (const qreal s : {1.0, 0.75, 0.5}) {
                if (move) break;
                drawing = s == 1.0 ? l.drawing : smallerCopy(l.drawing, s);
                move = kit::clearMove(page.recording(), whole ? wholeBlock(drawing) : drawing,
                                      column, kPaperAroundSetText, true, signs);
            }
        }
        // Where the notation says so, a label set across a rule of its
        // column (a bar line, a repeat's bar) stands instead between the
        // rules beside its bar, smaller where it must, where any place near
        // it is free.
        if (move && labelsStayBetweenRules()) {
            const QRectF set = kit::drawnExtent(drawing).translated(*move);
            if (std::any_of(across.cbegin(), across.cend(),
                            [&](const QRectF& r) { return r.intersects(set); })) {
                for (const qreal s : {1.0, 0.75, 0.5}) {
                    const kit::Recording form = s == 1.0 ? l.drawing : smallerCopy(l.drawing, s);
                    const std::optional<QPointF> clear =
                        kit::clearMove(page.recording(), wholeBlock(form), column,
                                       kPaperAroundSetText, true, ruled);
                    if (clear && std::hypot(clear->x(), clear->y()) <= 2 * reach) {
                        move = clear;
                        drawing = form;
                        break;
                    }
                }
            }
        }
        // Where the notation's rules leave no box for it, it stands across
        // them beside its bar rather than leave it for the column's head.
        if (!move && !forms.isEmpty()) {
            const QList<QRectF> repeats = repeatSignSpans(page, l.page, l.line);
            for (const qreal s : {1.0, 0.75, 0.5}) {
                if (move) break;
                drawing = s == 1.0 ? l.drawing : smallerCopy(l.drawing, s);
                move = kit::clearMove(page.recording(), drawing, column, kPaperAroundSetText, true,
                                      repeats);
            }
        }
        if (move) {
            page.save();
            page.translate(move->x(), move->y());
            page.drawRecording(drawing);
            page.restore();
            if (formed) setLabels_.append({l.page, kit::drawnExtent(drawing).translated(*move)});
            continue;
        }
        // No place of its column is free: the label goes to the column's head.
        for (const QString& text : kit::writtenTexts(l.drawing))
            headLabels_.append({l.page, linePositions.value(l.line), l.tick, text});
    }
}

std::optional<QRectF> MelokuPainterBase::placeInBox(kit::Canvas& page,
                                                    const QList<kit::Recording>& forms,
                                                    const QRectF& column,
                                                    const QList<QRectF>& ruled, qreal near) {
    // The label is placed as one filled block over its ink: no rule, and no
    // other ink, may run between its characters.
    // At its best form near its bar first, then a lesser one there (smaller,
    // still readable), then the nearest box of its lane that holds one.
    for (const qreal reach : {near, column.height()}) {
        for (const kit::Recording& drawing : forms) {
            const std::optional<qreal> down =
                kit::clearMoveDown(page.recording(), wholeBlock(drawing), column.top(),
                                   column.bottom(), kPaperAroundSetText, ruled);
            if (!down || qAbs(*down) > reach) continue;
            page.save();
            page.translate(0, *down);
            page.drawRecording(drawing);
            page.restore();
            return kit::drawnExtent(drawing).translated(0, *down);
        }
    }
    // Where the notes' texts fill every box of its lane (a lyric on every
    // beat), the nearest box of another lane of its column that holds one,
    // still clear of the rules.
    const QRectF inside = column.adjusted(textPaperFromSides, 0, -textPaperFromSides, 0);
    for (const kit::Recording& drawing : forms) {
        const std::optional<QPointF> move = kit::clearMove(
            page.recording(), wholeBlock(drawing), inside, kPaperAroundSetText, true, ruled);
        if (!move) continue;
        page.save();
        page.translate(move->x(), move->y());
        page.drawRecording(drawing);
        page.restore();
        return kit::drawnExtent(drawing).translated(*move);
    }
    return std::nullopt;
}

QStringList MelokuPainterBase::headLabels(int page, int position) const {
    QList<const HeadLabel*> found;
    for (const HeadLabel& h : headLabels_)
        if (h.page == page && h.position == position) found.append(&h);
    std::stable_sort(found.begin(), found.end(),
                     [](const HeadLabel* a, const HeadLabel* b) { return a->tick < b->tick; });
    QStringList texts;
    for (const HeadLabel* h : found) texts.append(h->text);
    return texts;
}

void MelokuPainterBase::noteText(kit::Canvas& canvas, qint64 tick, const QString& text,
                                 QPointF point, int px) {
    if (walk_ && walk_->laidOut && walkLineEnd_ >= walkLineStart_) {
        walk_->requestNoteText(tick, text, point, px);
        return;
    }
    const kit::WrittenText written(canvas);
    kit::textDrawVerticalPage(text, canvas, point, px);
}

namespace {

// A text drawn `s` times its size about its ink's own start, where it was drawn.
kit::Recording smallerCopy(const kit::Recording& drawing, qreal s) {
    const QPointF origin = kit::drawnInk(drawing).ink.topLeft();
    kit::Canvas smaller(drawing.size());
    smaller.translate(origin.x(), origin.y());
    smaller.scale(s, s);
    smaller.translate(-origin.x(), -origin.y());
    smaller.drawRecording(drawing);
    return smaller.take();
}

}  // namespace
