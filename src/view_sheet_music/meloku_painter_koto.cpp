#include "view_sheet_music/meloku_painter_koto.h"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <limits>

#include "model/def/def_canvas.h"
#include "model/def/def_instrument.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/notation_styles.h"

namespace {

const kit::NotationStyle& kStyle = notations::style(notations::Koto);

// The strip's frame reaches this far above and below its middle.
constexpr qreal kFrame = 36;
// Between the lyrics of a tick and the 唱歌 below them on a page.
constexpr qreal kShogaGap = 10;

// Where a technique mark 1..6 lies from its glyph's anchor, and where it
// goes instead when it would fall on the chord's note on that side.
struct MarkPlace {
    enum class Side { None, Earlier, Later };
    QPointF at;
    int size;
    Side toward;
    QPointF aside;
};

// A dot inside a hold mark: left-top offset and diameter.
struct Dot {
    qreal dx;
    qreal dy;
    qreal d;
};

}  // namespace

// One medium's geometry for the notes, a row each for the strip (time runs
// right at 6 px a tick, a chord stacks upwards) and the pages (time runs
// down a column at 28 px a tick, glyphs four times the strip's, a chord
// side by side). Offsets are in the medium's own x and y.
struct MelokuPainterKoto::NoteMode {
    bool page;            // the columns of a page: a mark continues into the next column, a
                          // column or bar starts a new run, repeated notes may print as marks
    qreal unit;           // px a tick
    qreal chordStep;      // a chord's next note stands this far from the one before
    qreal lyricsPitch;    // a lyrics-pitch part's notes, across
    QPointF name;         // a name's anchor from the piece's place
    QPointF pressedName;  // a pressed name's
    int nameSize;
    int pressedSize;
    qreal pressScale;
    std::array<MarkPlace, 6> marks;
    qreal sweepEnd;  // the sweep's last string, across from the first, 4 ticks before its end
    QPointF waveFrom;
    qreal swing;
    QPointF rest;  // a rest's marks, from the piece's place
    QPointF hold;  // a note's hold marks
    qreal box;     // a hold or rest mark's size
    Dot circleDot;
    Dot triangleDot;
    qreal holdFrom;  // a lyrics-pitch part's hold line, along from the piece
    qreal restLine;  // and across: after a rest
    qreal noteLine;  // after a note
    qreal shogaAcross;
    int shogaSize;
    qreal shogaGap;  // between one note's 唱歌 and the next's on that line
    qreal bracketAcross;
    qreal bracketReach;
    qreal bracketScale;
    qreal lyricsPitchBracket;  // a lyrics-pitch part's bracket, further across
    QPointF number;            // the tuplet's count, from the bracket's middle and the note
    int numberSize;
    qreal stroke;
};

namespace {

using Side = MarkPlace::Side;
// clang-format off
const MelokuPainterKoto::NoteMode kStripMode{
    .page = false, .unit = Def::pxPerTick, .chordStep = 30, .lyricsPitch = -30,
    .name = {2, -5}, .pressedName = {6, -3}, .nameSize = 20, .pressedSize = 18, .pressScale = 1,
    .marks = {{{{12, -10}, 18, Side::Later, {20, 0}},
               {{12, -10}, 18, Side::Later, {20, 0}},
               {{0, 10}, 20, Side::Earlier, {20, 0}},
               {{0, 10}, 20, Side::Earlier, {20, 0}},
               {{0, -10}, 20, Side::Later, {20, 0}},
               {{0, -10}, 20, Side::Later, {20, 0}}}},
    .sweepEnd = -15, .waveFrom = {22, 15}, .swing = 6,
    .rest = {3.75, 4}, .hold = {5, 2.5}, .box = 15,
    .circleDot = {3.75, 3.75, 7.5}, .triangleDot = {30.0 / 7, 7.5, 6},
    .holdFrom = 24, .restLine = 19, .noteLine = 15,
    .shogaAcross = 40, .shogaSize = 13, .shogaGap = 4,
    .bracketAcross = -24, .bracketReach = 4, .bracketScale = 1, .lyricsPitchBracket = 15,
    .number = {-3, -32}, .numberSize = 12, .stroke = 1.0};
const MelokuPainterKoto::NoteMode kPageMode{
    .page = true, .unit = columns::tickHeight, .chordStep = MelokuPainterKoto::pageChordStep,
    .lyricsPitch = 0,
    .name = {-92, -8}, .pressedName = {-84, 8}, .nameSize = 80, .pressedSize = 72, .pressScale = 4,
    .marks = {{{{-40, 48}, 72, Side::Earlier, {80, 48}},
               {{-40, 48}, 72, Side::Earlier, {80, 48}},
               {{0, 40}, 80, Side::None, {}},
               {{0, 40}, 80, Side::None, {}},
               {{0, -40}, 80, Side::None, {}},
               {{0, -40}, 80, Side::None, {}}}},
    .sweepEnd = 70, .waveFrom = {183, 104}, .swing = 24,
    .rest = {48, 17.5}, .hold = {50, 20}, .box = 70,
    .circleDot = {17.5, 17.5, 35}, .triangleDot = {20, 35, 28},
    .holdFrom = 112, .restLine = 118, .noteLine = 210,
    .shogaAcross = 40, .shogaSize = 52, .shogaGap = 0,
    .bracketAcross = 32, .bracketReach = 16, .bracketScale = 4, .lyricsPitchBracket = 70,
    .number = {-36, -128}, .numberSize = 48, .stroke = 2.0};
// clang-format on

const kit::Paint kFill = kit::Paint::filled();

// On a page a tuplet's pieces stand one below the other down the column,
// between the beat and half-beat rules, which run through the glyphs' lane
// every 4 ticks: each rule block is this thick from its tick down, and the
// pieces keep this much paper from the rules and from each other.
constexpr qint64 kRuleTicks = 4;
constexpr qreal kRuleBlock = 6;
constexpr qreal kPiecePaper = 10;
// Paper a quick group folded into lanes keeps from the bracket's hooks and
// from the lyrics' band: the least that keeps them apart at half size.
constexpr qreal kLanePaper = 6;
// A tuplet's pieces are never set smaller than half their size: smaller, a
// numeral and its press mark no longer read.
constexpr qreal kLeastPieceScale = 0.5;
// Paper between a column's side rules and the texts set down it.
constexpr qreal kSidePaper = 6;

// A rest's or hold's triangle in a box `box` wide from `at`, apex up,
// narrowed along time by `narrow`.
QPainterPath triangle(QPointF at, qreal box, qreal narrow, bool down) {
    const qreal w = down ? box : box * narrow;
    const qreal h = down ? box * narrow : box;
    QPainterPath p;
    p.moveTo(at.x() + w / 2, at.y());
    p.lineTo(at.x(), at.y() + h);
    p.lineTo(at.x() + w, at.y() + h);
    p.closeSubpath();
    return p;
}

void dot(kit::Canvas& canvas, QPointF at, const Dot& d) {
    const qreal x = at.x() + d.dx;
    const qreal y = at.y() + d.dy;
    canvas.drawOval(x, y, x + d.d, y + d.d, kFill);
}

}  // namespace

MelokuPainterKoto::MelokuPainterKoto(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, kStyle) {
    // The columns are ruled at both sides: a comment, 唱歌 or label against
    // a rule reads as struck through.
    textPaperFromSides = kSidePaper;
}

qint64 MelokuPainterKoto::inst() const {
    const qint64 koto = Def::kindNumber(Def::InstKind::Koto);
    if (!repository) return koto;
    const auto& list = repository->getData().chList;
    const auto* part = kit::at(list, channel);
    return (part && *part) ? (*part)->inst : koto;
}

bool MelokuPainterKoto::lyricsPitch() const {
    return Def::isKind(inst(), Def::InstKind::LyricsPitch);
}

void MelokuPainterKoto::scoreDraw(const QString& text, kit::Canvas& canvas, qint64 press,
                                  qreal scale, int fontSize, qreal x, qreal y,
                                  qreal squeeze) const {
    textDrawCursive(text, canvas, QPointF(x, y), fontSize, squeeze);
    const QString mark = koto::pressGlyph(press);
    if (!mark.isEmpty())
        textDrawCursive(mark, canvas, QPointF(x - 6 * scale, y), qRound(18 * scale), squeeze);
    if (koto::pressAccent(press))
        textDrawCursive(QStringLiteral("´"), canvas, QPointF(x - 8 * scale, y - 8 * scale),
                        qRound(30 * scale), squeeze);
}

void MelokuPainterKoto::beginEvents() {
    beginWalk(0, repository ? repository->getData().scoreList.size() : 0);
    noteOpsFrom_.clear();
    lineSigns_.clear();
    if (!printMode) return;
    // The furniture is down: what is drawn from here on is the notes'.
    for (int page = 0; page < pages.count(); ++page)
        noteOpsFrom_.append(pages.picture(page).ops().size());
    for (int line = 0; line < lineStartTicks.size(); ++line) {
        const int page = linePages.value(line, -1);
        lineSigns_.append(page >= 0 && page < pages.count()
                              ? repeatSignSpans(pages.canvas(page), page, line)
                              : QList<QRectF>{});
    }
}

void MelokuPainterKoto::beginLineEvents(qsizetype first, qsizetype end) {
    // A chord's notes share a tick, so a line's own notes tell its chords.
    beginWalk(first, end);
}

void MelokuPainterKoto::beginWalk(qsizetype first, qsizetype end) {
    strings_ = koto::PartStrings::ofKind(inst());
    run_.restart();
    havePrevious_ = false;
    previousPosition_ = 0;
    previousStack_ = 0;
    previousLine_ = -2;
    chordIndex_ = 0;
    shogaAdvance_ = 0;
    chordSizes_.clear();
    lyricLengths_.clear();
    if (!repository) return;
    const QList<MelokuScorePtr>& list = repository->getData().scoreList;
    const bool lyrics =
        printMode && (style_->lyricPart == kit::LyricPart::First ? isFirstPart() : isLastPart());
    for (qsizetype i = qMax<qsizetype>(0, first); i < qMin(end, list.size()); ++i) {
        const MelokuScore* e = list.at(i).get();
        if (!e) continue;
        if (e->kind == MelokuScore::kindNote && e->ch == channel) ++chordSizes_[e->position];
        if (lyrics && e->kind == MelokuScore::kindLyric) {
            if (const MelokuKashi* lyric = kit::at(e->kashiList, 0)) {
                qreal& longest = lyricLengths_[e->position];
                longest = qMax(longest, kit::verticalTextLength(lyric->text, columns::lyricFont));
            }
        }
    }
}

void MelokuPainterKoto::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                 qreal unit) {
    Q_UNUSED(unit);
    const NoteMode& mode = printMode ? kPageMode : kStripMode;
    // Notes at one tick form a chord: the strip stacks them upwards, the
    // pages set them side by side.
    const bool chord = havePrevious_ && previousPosition_ == event.position;
    const qreal stack = chord ? previousStack_ + mode.chordStep : 0;
    chordIndex_ = chord ? chordIndex_ + 1 : 0;
    if (!chord) shogaAdvance_ = 0;
    havePrevious_ = true;
    previousPosition_ = event.position;
    previousStack_ = stack;
    if (mode.page) {
        // On a page the chord stands where a single note would, its notes
        // side by side around that place: its last numeral then stays clear
        // of the lyric band at the column's right.
        const int notes = chordSizes_.value(event.position, 1);
        drawEvent(canvas, event, mode, anchor, stack - mode.chordStep * qreal(notes - 1) / 2);
        return;
    }
    const qreal lift = lyricsPitch() ? mode.lyricsPitch : 0;
    drawEvent(canvas, event, mode, QPointF(anchor.x(), lift), -stack);
}

void MelokuPainterKoto::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                                   const kit::NotationStyle::Texts& texts) {
    const qint64 kind = inst();
    const bool koto = Def::isKind(kind, Def::InstKind::Koto);
    const bool seventeen = Def::isKind(kind, Def::InstKind::Koto17);
    if (!printMode) {
        if (!koto && !seventeen) return;
        const QString name = seventeen
                                 ? Def::tuningNameKotoSeventeen(tuning.tuning, tuning.key, true)
                                 : Def::tuningNameKoto(tuning.tuning, tuning.key, true);
        textAt(canvas, name, anchor, texts.tuning, texts.labelFont);
        return;
    }
    drawPageTuning(canvas, tuning, anchor, texts);
}

// ---- the edit strip's furniture ----------------------------------------------------------------

void MelokuPainterKoto::drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                                           FurnitureParts parts) {
    if (parts.whole()) canvas.fillReplace(Qt::white);
    MelokuPainterBase::drawStripFurniture(canvas, grid, parts);
    const qreal kPx = Def::pxPerTick;
    const qreal yc = size.height() / 2.0;
    columns::drawBeatBoxStrip(canvas, grid, kPx, yc, kFrame, parts.ticks, parts.spans);
    if (!repository || !parts.spans) return;
    for (const auto& repeat : repository->getData().repeatList) {
        if (!repeat) continue;
        kit::repeatSign(canvas, kit::LineAxes{false}, kPx * repeat->position,
                        kPx * (repeat->position + repeat->length), yc, kFrame, 1, 1);
        textDraw(kit::repeatCountText(repeat->count), canvas, QPointF(kPx * repeat->position, -60),
                 12);
    }
}

// ---- the notes, on the strip and the pages ---------------------------------------------------

// Where a mark `offset` from the piece's place, `ticks` after it, lies: the
// strip holds it; on a page a column that cannot hold it passes it to the
// part's next column.
kit::Canvas* MelokuPainterKoto::spot(kit::Canvas& canvas, const NoteMode& mode, const Piece& piece,
                                     qreal ticks, QPointF offset, QPointF& at) {
    if (mode.page) {
        kit::Canvas* page =
            columns::spotOf(*this, piece.tick + ticks, piece.across + offset.x(), offset.y(), at);
        // A tuplet piece drawn on its own keeps the marks at its own tick.
        return page && pieceAlone_ && ticks == 0 ? pieceAlone_ : page;
    }
    at = QPointF((piece.at.x() + offset.x()) + mode.unit * ticks, piece.across + offset.y());
    return &canvas;
}

// A lyrics-pitch part holds a piece with a line `across` from its place.
void MelokuPainterKoto::holdLine(kit::Canvas& canvas, const NoteMode& mode, const Piece& piece,
                                 qreal across, qint64 ticks) {
    const kit::Paint stroke = kit::Paint::stroke(mode.stroke);
    const qreal from = piece.along + mode.holdFrom;
    const qreal to = piece.along + mode.unit * qreal(ticks) - 1;
    if (mode.page) {
        columns::holdLine(*this, piece.across + across, from, to, printedEnd(), stroke);
        return;
    }
    const qreal y = piece.across + across;
    canvas.drawLine(from, y, to, y, stroke);
}

void MelokuPainterKoto::drawEvent(kit::Canvas& canvas, const MelokuScore& ev, const NoteMode& mode,
                                  QPointF anchor, qreal across) {
    if (mode.page) {
        // A new column starts a new run of notes, and so does a bar's first
        // note unless it carries the run on.
        const MelokuLinePoint here = realPos(ev.position);
        if (here.line != previousLine_) run_.restart();
        previousLine_ = here.line;
        const qint64 repeatMark = ev.kotoList.isEmpty() ? 0 : ev.kotoList.first().repeatMark;
        if ((repeatMark == 0 && bars_.contains(ev.position)) || repeatMark == 1) run_.restart();
    }
    if (ev.count < 1) return;
    const kit::LineAxes axes{mode.page};
    koto::Timing t = koto::timingOf(ev.position, ev.length, ev.count);
    // A page draws a tuplet's pieces whole, one by one, and then sets them
    // alike in the rooms the rules leave: smaller, never squashed.
    const bool alone = mode.page && t.count >= 2;
    if (alone) t.squeeze = 1;
    QList<kit::TupletPiece> pieces;
    // The event's start along and the note's place across it; the strip
    // writes its texts from its middle line, its shapes from its top.
    const qreal start = mode.page ? anchor.y() : anchor.x();
    const qreal noteAcross = (mode.page ? anchor.x() : anchor.y()) + across;
    const qreal shapeAcross = mode.page ? noteAcross : size.height() / 2.0 + noteAcross;
    // How far the 唱歌 of this event's earlier pieces run: a tuplet's pieces
    // write theirs one after the other, each legible, never on one another.
    qreal ownShoga = 0;
    for (qint64 k = 0; k < t.count; ++k) {
        const MelokuKoto* piece = kit::at(ev.kotoList, k);
        if (!piece) continue;  // a record list shorter than its count
        Piece place;
        place.tick = qreal(ev.position) + qreal(k) * qreal(t.length) / qreal(t.count);
        // A page finds the marks by tick in whichever column holds them,
        // the strip counts from the event's start.
        const qreal along =
            start + (mode.page ? mode.unit * (place.tick - qreal(ev.position))
                               : mode.unit * qreal(k) * qreal(t.length) / qreal(t.count));
        place.at = axes.at(along, noteAcross);
        place.across = mode.page ? across : shapeAcross;
        place.along = mode.page ? mode.unit * qreal(ev.position) - start + along : along;
        if (alone) {
            kit::Canvas own(canvas.size());
            pieceAlone_ = &own;
            drawPiece(own, mode, *piece, t, place);
            pieceAlone_ = nullptr;
            pieces.append({own.take(), along, std::nullopt});
        } else {
            drawPiece(canvas, mode, *piece, t, place);
        }
        // 唱歌 stands by the chord's first note, a chord's later notes'
        // after the earlier ones on that line, on a page below the lyrics
        // of their tick: clear of every numeral. On a page that is its
        // place, where the layout step places it once the lyrics are placed,
        // clear of them and of every note.
        const qreal lyric = lyricLengths_.value(ev.position, 0);
        const qreal below = lyric > 0 ? lyric + kShogaGap : 0;
        const QPointF at = axes.at((start + below) + shogaAdvance_ + ownShoga,
                                   (mode.page ? anchor.x() : anchor.y()) + mode.shogaAcross);
        if (mode.page) {
            noteText(canvas, ev.position, piece->shoga, at + QPointF(size.width() / 2.0, 0),
                     mode.shogaSize);
        } else {
            textDraw(piece->shoga, canvas, at, mode.shogaSize);
        }
        const qreal length = mode.page ? kit::verticalTextLength(piece->shoga, mode.shogaSize)
                                       : qreal(mode.shogaSize * piece->shoga.size());
        if (length > 0) ownShoga += length + mode.shogaGap;
        run_.took(*piece);
    }
    shogaAdvance_ += ownShoga;
    run_.hasPrevious = true;
    kit::TupletSet set;
    qreal spill = 0;  // how far across the set pieces reach past their lane
    if (alone) {
        // The rooms: the event's stretch of the column cut at every rule.
        QList<qint64> rules;
        for (qint64 tick = ev.position / kRuleTicks * kRuleTicks; tick <= ev.position + t.length;
             tick += kRuleTicks)
            rules.append(tick);
        // Less the repeat signs across the column and what of the event
        // runs past the column's end: the pieces stand whole in the column
        // that holds the note, smaller where its end leaves them less room,
        // never squeezed to it afterwards.
        // Only the signs in the pieces' own lane (their bracket's included)
        // take room: a sign beside them, such as a repeat's dots at the
        // column's top, leaves them their stretch, as it does a single note.
        QRectF lane;
        for (const kit::TupletPiece& p : pieces)
            lane = lane.united(kit::layout::shapeExtent(p.drawing));
        const qreal bracketAt =
            shapeAcross + mode.bracketAcross + (lyricsPitch() ? mode.lyricsPitchBracket : 0);
        QList<kit::TupletRoom> taken = columns::signStretches(
            *this, ev.position,
            lane.isEmpty() ? std::nullopt
                           : std::optional<kit::TupletRoom>(
                                 {qMin(lane.left(), bracketAt), qMax(lane.right(), bracketAt)}));
        const int line = realPos(ev.position).line;
        const kit::Canvas* page = pageCanvas(realPos(ev.position).page);
        // Folded into lanes, the pieces keep clear of the bracket's hooks
        // and of the lyrics' band.
        const qreal ownLanesFrom = bracketAt + 4 * mode.bracketScale + kLanePaper;
        kit::TupletRoom lanes{ownLanesFrom,
                              linePositions.value(line) + columns::lyricAcross - kLanePaper};
        const qreal stretchEnd = start + mode.unit * qreal(t.length);
        // A chord of quick groups: a group never interleaves with another.
        // The first note's group folds into the chord's whole band, in its
        // share of the stretch; a later note's group starts below what the
        // earlier ones set across its own lane, and there takes the chord's
        // band too. Beside the earlier groups, it keeps to its own band.
        const int chordNotes = chordSizes_.value(ev.position, 1);
        const qreal chordLanesFrom = ownLanesFrom - mode.chordStep * qreal(chordIndex_);
        if (chordNotes > 1 && chordIndex_ == 0) lanes.from = chordLanesFrom;
        if (chordNotes > 1 && chordIndex_ > 0 && page && !lane.isEmpty()) {
            const QRectF own(lane.left(), start, lane.width(), stretchEnd - start);
            if (const std::optional<qreal> bottom =
                    kit::layout::shapeBottomIn(page->recording(), own)) {
                // (Their brackets' ends kept apart too.)
                taken.append({start - 1, *bottom + 2 * kit::kBracketBeyondInk});
                lanes.from = chordLanesFrom;
            }
        }
        if (line >= 0 && line < lineStartTicks.size()) {
            const qint64 lineEnd =
                line + 1 < lineStartTicks.size() ? lineStartTicks.at(line + 1) : printedEnd();
            if (lineEnd < ev.position + t.length)
                taken.append({start + mode.unit * qreal(lineEnd - ev.position),
                              std::numeric_limits<qreal>::max()});
        }
        const QList<kit::TupletRoom> rooms =
            kit::roomsClearOf(kit::tupletRooms(ev.position, ev.position + t.length, rules, start,
                                               mode.unit, kRuleBlock),
                              taken);
        // Too many pieces for the rooms at half their size stand across the
        // rules in the note's whole stretch, legible and apart; a chord's
        // earlier group there in its share only, leaving the later ones the
        // rest of the stretch below it.
        QList<kit::TupletRoom> acrossTaken = taken;
        if (chordNotes > 1 && chordIndex_ + 1 < chordNotes)
            acrossTaken.append(
                {start + (stretchEnd - start) * qreal(chordIndex_ + 1) / qreal(chordNotes),
                 std::numeric_limits<qreal>::max()});
        const QList<kit::TupletRoom> whole =
            kit::roomsClearOf(kit::tupletRooms(ev.position, ev.position + t.length, rules.mid(0, 1),
                                               start, mode.unit, kRuleBlock),
                              acrossTaken);
        kit::TupletFit fit{
            axes, std::nullopt, kPiecePaper, kLeastPieceScale, page ? &page->recording() : nullptr,
            1,    lanes};
        set = kit::setTupletPieces(canvas, pieces, rooms, fit, &whole);
        // Folded into lanes the pieces may reach past the bracket's hooks:
        // it stands that much further out.
        if (set.across.from <= set.across.to)
            spill = qMin<qreal>(0, set.across.from - ownLanesFrom);
    }
    if (t.count < 2) return;
    const qint64 n = t.count;
    const qreal z = lyricsPitch() ? mode.lyricsPitchBracket : 0;
    const qreal bracket = shapeAcross + mode.bracketAcross + z + spill;
    const kit::Paint line = kit::Paint::stroke(mode.stroke);
    // On a page the bracket spans the pieces as they were set.
    const qreal mid =
        set.ink.from <= set.ink.to
            ? kit::tupletBracketBetween(canvas, axes, set.ink.from - kit::kBracketBeyondInk,
                                        set.ink.to + kit::kBracketBeyondInk, bracket,
                                        mode.bracketScale, line)
            : kit::tupletBracketAlong(canvas, axes, start, qint64(mode.unit) * ev.length, n,
                                      bracket, mode.bracketScale, mode.bracketReach, line);
    QPointF countAt = axes.at(mid + mode.number.x(), noteAcross + mode.number.y() + spill);
    if (mode.page) {
        // A chord's groups stand left of where a single note's would: the
        // count keeps inside the column, off its left rule and the lyrics of
        // the column before.
        kit::Canvas probe(canvas.size());
        textDraw(QString::number(n), probe, countAt, mode.numberSize);
        const QRectF ink = kit::layout::shapeExtent(probe.recording());
        const qreal inside = linePositions.value(realPos(ev.position).line) + kSidePaper;
        if (!ink.isEmpty() && ink.left() < inside) countAt.rx() += inside - ink.left();
    }
    textDraw(QString::number(n), canvas, countAt, mode.numberSize);
}

void MelokuPainterKoto::drawPiece(kit::Canvas& canvas, const NoteMode& mode,
                                  const MelokuKoto& piece, const koto::Timing& t,
                                  const Piece& place) {
    const kit::Paint stroke = kit::Paint::stroke(mode.stroke);
    const bool lyricsPart = lyricsPitch();
    const qreal q = t.squeeze;
    QPointF at;
    if (piece.value == -1) {
        for (const koto::TimeMark& mark : koto::restMarks(t)) {
            // A lyrics-pitch part holds a rest with a line instead of marks.
            if (!mark.first && lyricsPart) continue;
            kit::Canvas* c = spot(canvas, mode, place, qreal(mark.ticks), mode.rest, at);
            if (!c) continue;
            if (mark.shape == koto::TimeMark::Shape::Circle)
                c->drawOval(at.x(), at.y(), at.x() + mode.box, at.y() + mode.box, stroke);
            else
                c->drawPath(triangle(at, mode.box, (mark.first && t.length < 8) ? q : 1, mode.page),
                            stroke);
        }
        if (lyricsPart && t.sustain > 4) holdLine(canvas, mode, place, mode.restLine, t.sustain);
        return;
    }
    if (piece.value < 1) return;  // neither a string, a symbol nor a rest
    const bool pressed = piece.press >= 1;
    const QPointF glyph = place.at + (pressed ? mode.pressedName : mode.name);
    const int s = pressed ? mode.pressedSize : mode.nameSize;
    const bool repeatMarks = mode.page && repository->getData().setting.printKotoRepeat;
    if (piece.value <= 50 && piece.sweep <= 40) {
        const QString name = koto::stringName(piece.value, strings_);
        if (name.isEmpty()) return;
        switch (koto::mainGlyph(run_, piece, repeatMarks)) {
            case koto::MainGlyph::Scoop:
                textDrawCursive(koto::scoopGlyph(), canvas, glyph, mode.nameSize, q);
                break;
            case koto::MainGlyph::Repeat:
                textDrawCursive(koto::repeatGlyph(), canvas, glyph, mode.nameSize, q);
                break;
            case koto::MainGlyph::Name:
                scoreDraw(name, canvas, piece.press, mode.pressScale, s, glyph.x(), glyph.y(), q);
                break;
        }
        if (piece.technique >= 1 && piece.technique <= qint64(mode.marks.size())) {
            const MarkPlace& mark = mode.marks[std::size_t(piece.technique - 1)];
            // A mark that would fall on the chord's note on its side stands
            // aside instead.
            const bool onNote = (mark.toward == Side::Later && noteAbove()) ||
                                (mark.toward == Side::Earlier && noteBelow());
            textDrawCursive(koto::techniqueGlyph(piece.technique), canvas,
                            glyph + (onNote ? mark.aside : mark.at), mark.size, q);
        }
    } else if (piece.value <= 50) {
        const koto::Sweep sweep = koto::sweepOf(piece.sweep);
        if (!sweep.valid()) return;
        const koto::SweepStart first = koto::sweepStart(sweep, piece.value, strings_);
        if (first.withPress)
            scoreDraw(first.text, canvas, piece.press, mode.pressScale, s, glyph.x(), glyph.y(), q);
        else
            textDrawCursive(first.text, canvas, glyph, s, q);
        const kit::LineAxes axes{mode.page};
        textDrawCursive(koto::sweepEndName(sweep, strings_), canvas,
                        glyph + axes.at(mode.unit * qreal(t.length - 4), mode.sweepEnd), s, 1);
        const qint64 waves = koto::waveCount(t.length);
        if (waves > 1) {
            const QPointF from =
                mode.page ? glyph : QPointF(glyph.x(), size.height() / 2.0 + glyph.y());
            QPainterPath wave(from + mode.waveFrom);
            for (qint64 l = 1; l < waves; ++l) {
                const qreal swing = mode.swing * qreal(waves - l) / qreal(waves);
                QPointF p = wave.currentPosition();
                wave.quadTo(p + axes.at(mode.unit / 2, swing), p + axes.at(mode.unit, 0));
                p = wave.currentPosition();
                wave.quadTo(p + axes.at(mode.unit / 2, -swing), p + axes.at(mode.unit, 0));
            }
            canvas.drawPath(wave, stroke);
        }
    } else {
        const QString symbol = koto::symbolGlyph(piece.value);
        if (symbol.isEmpty()) return;
        textDrawCursive(symbol, canvas, glyph, s, q);
    }
    if (lyricsPart) {
        if (t.sustain > 4) holdLine(canvas, mode, place, mode.noteLine, t.sustain);
        return;
    }
    // Every mark stands by the tick it falls on: what a page's column cannot
    // hold continues in the part's next column.
    for (const koto::TimeMark& mark : koto::continuationMarks(t)) {
        kit::Canvas* c = spot(canvas, mode, place, qreal(mark.ticks), mode.hold, at);
        if (!c) continue;
        if (mark.shape == koto::TimeMark::Shape::Circle) {
            c->drawOval(at.x(), at.y(), at.x() + mode.box, at.y() + mode.box, stroke);
            dot(*c, at, mode.circleDot);
        } else {
            c->drawPath(triangle(at, mode.box, q, mode.page), stroke);
            dot(*c, at, mode.triangleDot);
        }
    }
}
