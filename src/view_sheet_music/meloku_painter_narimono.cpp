#include "view_sheet_music/meloku_painter_narimono.h"

#include <QLineF>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/glyph_ink.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/notation_styles.h"

namespace {

constexpr qreal kStripPx = Def::pxPerTick;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kRed = 0xFFF44336u;
constexpr QRgb kGreen = 0xFF4CAF50u;

constexpr qint64 kFirstStroke = 1;
constexpr qint64 kLastStroke = 4;
constexpr qint64 kFirstCall = 5;
constexpr qint64 kLastCall = 8;

// Colour of each line: large drum, small drum, taiko right, taiko left.
constexpr std::array<QRgb, 4> kLineColor{kBlack, kRed, kGreen, kGreen};

// The calls of each player, by value - 1.
const std::array<QList<const char*>, 4> kCalls{{
    {"イヤ", "ヤア", "ハア", "ハ", "ハン", "ヤ", "ア", "ヤーア", "ヨーイ", "ハホンヤア", "ハヲ",
     "ヨイ"},
    {"ヤア", "ハア", "ヤ", "ハ", "ハン", "イヤ", "ハヲ", "ヨイ", "ヨーイ"},
    {"イヤ", "ヤア", "ヤ", "ハア", "ハ", "ヨイ", "ハヲ"},
    {"イヤ", "ヤア", "ヤ", "ハア", "ハ", "ヨイ", "ハヲ"},
}};

// Strip geometry, from the line of the taiko right hand (c).
constexpr qreal kRow = 27;            // one drum row
constexpr qreal kGlyph = 30;          // a stroke's box
constexpr qreal kStripShorten = 8.1;  // a join stops short of each stroke
constexpr qreal kArcDrop = 5.4;
constexpr qreal kArcBulge = 13.5;

bool isStroke(qint64 drum) {
    return drum >= kFirstStroke && drum <= kLastStroke;
}

// A stroke record whose glyph the atlas holds; any other stroke draws nothing
// and is never joined.
bool drawsStroke(const MelokuNarimono& rec) {
    return isStroke(rec.drum) &&
           !kit::atlasCell(kit::atlas::narimono, rec.value - 1, rec.drum - 1).isEmpty();
}

void drawStroke(kit::Canvas& canvas, const MelokuImage& atlas, const MelokuNarimono& rec,
                const QRectF& box) {
    kit::drawAtlasCell(canvas, atlas, kit::atlas::narimono, rec.value - 1, rec.drum - 1, box);
}

// Page geometry.
constexpr qreal kPagePx = MelokuPainterNarimono::pagePxPerTick;
constexpr qreal kLyricLeft = MelokuPainterNarimono::lyricLeft;
constexpr qreal kPageShorten = 36;
constexpr qint64 kNarrowStyle = 3;
constexpr qint64 kFluteBit = 4;

constexpr qreal drumMiddle(int extent) {
    return MelokuPainterNarimono::drumMiddle(extent);
}

// The joining line from anchor a to anchor b, each end shortened by `shorten`
// along the line. Nothing when the anchors coincide or lie so close that the
// shortened ends would cross.
std::optional<QPainterPath> joinPath(QPointF a, QPointF b, qreal shorten,
                                     MelokuPainterNarimono::Join::Shape shape, qreal arcDrop,
                                     qreal arcBulge, bool alongY) {
    const QPointF v = b - a;
    const qreal len = std::hypot(v.x(), v.y());
    if (!(len > 2 * shorten)) return std::nullopt;
    const QPointF u = v * (shorten / len);
    const QPointF p = a + u;
    const QPointF q = b - u;
    QPainterPath path;
    using Shape = MelokuPainterNarimono::Join::Shape;
    if (shape == Shape::Straight) {
        path.moveTo(p);
        path.lineTo(q);
    } else if (shape == Shape::Arc) {
        if (!alongY) {
            path.moveTo(p.x(), p.y() + arcDrop);
            path.cubicTo(p.x() + (q.x() - p.x()) / 4, p.y() + arcBulge,
                         p.x() + 3 * (q.x() - p.x()) / 4, q.y() + arcBulge, q.x(), q.y() + arcDrop);
        } else {
            path.moveTo(p.x() + arcDrop, p.y());
            path.cubicTo(p.x() + arcBulge, p.y() + (q.y() - p.y()) / 4, q.x() + arcBulge,
                         p.y() + 3 * (q.y() - p.y()) / 4, q.x() + arcDrop, q.y());
        }
    } else {
        path.moveTo(p);
        if (!alongY) {
            const qreal m = (p.x() + q.x()) / 2;
            path.cubicTo(m, p.y(), m, q.y(), q.x(), q.y());
        } else {
            const qreal m = (p.y() + q.y()) / 2;
            path.cubicTo(p.x(), m, q.x(), m, q.x(), q.y());
        }
    }
    return path;
}

// Half a page stroke's box (90 px, centred on its tick's line and its
// drum's lane), and the paper it keeps from a repeat's bar and the end of
// its column.
constexpr qreal kStrokeHalf = 45;
constexpr qreal kStrokePaper = 4;

// Paper kept between a joining line and a repeat's bar it is cut at, and
// the shortest piece of a cut line worth drawing.
constexpr qreal kJoinPaper = 6;
constexpr qreal kLeastJoinPiece = 6;

// Where segment a-b lies inside `r`: its stretch [t0, t1] of 0..1 along it.
std::optional<std::pair<qreal, qreal>> inside(QPointF a, QPointF b, const QRectF& r) {
    const QPointF d = b - a;
    qreal t0 = 0;
    qreal t1 = 1;
    const auto edge = [&](qreal p, qreal q) {
        if (p == 0) return q >= 0;
        const qreal t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = qMax(t0, t);
        } else {
            if (t < t0) return false;
            t1 = qMin(t1, t);
        }
        return true;
    };
    if (edge(-d.x(), a.x() - r.left()) && edge(d.x(), r.right() - a.x()) &&
        edge(-d.y(), a.y() - r.top()) && edge(d.y(), r.bottom() - a.y()) && t0 < t1)
        return std::pair{t0, t1};
    return std::nullopt;
}

// A joining line broken where it would cross a repeat's bar: its pieces
// outside every box of `bars`, each grown by the paper kept. The line as
// it is where it meets none.
QPainterPath brokenAtBars(const QPainterPath& path, const QList<QRectF>& bars) {
    QList<QRectF> keepOut;
    for (const QRectF& b : bars) {
        const QRectF grown = b.adjusted(-kJoinPaper, -kJoinPaper, kJoinPaper, kJoinPaper);
        if (path.controlPointRect().intersects(grown)) keepOut.append(grown);
    }
    if (keepOut.isEmpty()) return path;
    QList<QPolygonF> pieces;
    bool broken = false;
    bool open = false;  // the last piece runs on into the next segment
    for (const QPolygonF& line : path.toSubpathPolygons()) {
        open = false;
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            const QPointF a = line.at(i);
            const QPointF b = line.at(i + 1);
            std::vector<std::pair<qreal, qreal>> cut;
            for (const QRectF& r : keepOut)
                if (const auto in = inside(a, b, r)) cut.push_back(*in);
            std::sort(cut.begin(), cut.end());
            broken = broken || !cut.empty();
            // The stretches of the segment between the cuts.
            std::vector<std::pair<qreal, qreal>> kept;
            qreal from = 0;
            for (const auto& [t0, t1] : cut) {
                if (t0 > from) kept.push_back({from, t0});
                from = qMax(from, t1);
            }
            if (from < 1) kept.push_back({from, 1});
            for (const auto& [t0, t1] : kept) {
                if (!open || t0 > 0) pieces.append(QPolygonF{a + (b - a) * t0});
                pieces.last().append(a + (b - a) * t1);
                open = t1 >= 1;
            }
            if (kept.empty() || kept.back().second < 1) open = false;
        }
    }
    if (!broken) return path;
    QPainterPath out;
    for (const QPolygonF& piece : pieces) {
        qreal length = 0;
        for (qsizetype i = 0; i + 1 < piece.size(); ++i)
            length += QLineF(piece.at(i), piece.at(i + 1)).length();
        if (length >= kLeastJoinPiece) out.addPolygon(piece);
    }
    return out;
}

// The rules across a page column at `tick` (x from the column's left, its
// middle drum line at `v`): a whole rule across the drums half way through
// each bar of 16 ticks, a dash in each drum's lane at the bar's start; none
// between.
QList<std::pair<qreal, qreal>> rulePieces(qint64 tick, bool flute, qreal v) {
    QList<std::pair<qreal, qreal>> pieces;
    const qint64 inBar = ((tick % 16) + 16) % 16;
    if (inBar == 8)
        pieces.append({flute ? v - 480 : v - 240, v + 240});
    else if (inBar == 0)
        for (qreal r = flute ? -475 : -235; r < 195; r += 60) pieces.append({v + r, v + r + 45});
    return pieces;
}

// The sizes a text of `size` px tries where it has no room at its own:
// eighths smaller, down to half its size.
std::vector<int> textSizes(int size) {
    std::vector<int> sizes;
    for (int s = size; 2 * s > size; s -= qMax(1, size / 8)) sizes.push_back(s);
    sizes.push_back(size / 2);
    return sizes;
}

// A drum lane is 120 px across; a comment keeps 8 px of it free on either
// side, off the drum lines. The flute's band left of the drums is two lanes
// across.
constexpr qreal kLane = 120;
constexpr qreal kLanePaper = 8;
constexpr qint64 kFluteTarget = 4;
// Where a comment of the first drum line ends across, from the middle drum
// line: before the lyric lines, which share its lane right of the drums.
constexpr qreal kFirstCommentEnd = kLyricLeft - 7;
// The paper a lyric keeps: the lyric lines stand only their em apart.
constexpr qreal kLyricPaper = 2;

}  // namespace

MelokuPainterNarimono::MelokuPainterNarimono(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::NarimonoWide)) {}

QString MelokuPainterNarimono::callText(qint64 drum, qint64 value) {
    if (drum < kFirstCall || drum > kLastCall) return {};
    const auto& list = kCalls[std::size_t(drum - kFirstCall)];
    const char* const* text = kit::at(list, value - 1);
    return text ? QString::fromUtf8(*text) : QString();
}

QColor MelokuPainterNarimono::drumColor(qint64 drum) {
    if (isStroke(drum)) return QColor(kLineColor[std::size_t(drum - kFirstStroke)]);
    if (drum >= kFirstCall && drum <= kLastCall)
        return QColor(kLineColor[std::size_t(drum - kFirstCall)]);
    return QColor(kBlack);
}

QColor MelokuPainterNarimono::commentColor(qint64 target) {
    if (target >= 0 && target < qint64(kLineColor.size()))
        return QColor(kLineColor[std::size_t(target)]);
    return QColor(kBlack);
}

std::optional<MelokuPainterNarimono::Join> MelokuPainterNarimono::Joiner::next(
    const MelokuNarimono& record, qint64 tick) {
    const qint64 d = record.drum;
    if (!isStroke(d)) return std::nullopt;
    std::optional<Join> join;
    if (record.connectLine == 1 || record.connectLine == 2) {
        const int first = d <= 2 ? 1 : 3;
        const auto& a = latest_[first];
        const auto& b = latest_[first + 1];
        int from = 0;
        if (a && (!b || *a >= *b))
            from = first;
        else if (b)
            from = first + 1;
        if (from != 0) {
            const Join::Shape wavy = from == d ? Join::Shape::Arc : Join::Shape::SCurve;
            join =
                Join{from, *latest_[from], record.connectLine == 1 ? Join::Shape::Straight : wavy};
        }
    } else if (record.connectLine == 3 || record.connectLine == 4) {
        if (latest_[d])
            join = Join{int(d), *latest_[d],
                        record.connectLine == 3 ? Join::Shape::Straight : Join::Shape::Arc};
    }
    latest_[d] = tick;
    return join;
}

qint64 MelokuPainterNarimono::partStyle() const {
    const MelokuData& data = repository->getData();
    const auto* p = kit::at(data.chList, channel);
    return p && *p ? (*p)->style : 0;
}

void MelokuPainterNarimono::createPicture(QSize sz) {
    // The part's option picks the narrow or the wide column.
    style_ = &notations::style(partStyle() == kNarrowStyle ? notations::NarimonoNarrow
                                                           : notations::NarimonoWide);
    setLineGeometry(style_->geometry);
    placed_.clear();
    joined_.clear();
    drawn_.clear();
    drawnCalls_.clear();
    MelokuPainterBase::createPicture(sz);
    if (!printMode) return;
    // A stroke on a column's last ticks stands up against the column's end,
    // which the line picture does not know of: its joining lines, drawn
    // with the line before the strokes, then lay the pages out again to run
    // to where it stands.
    std::map<StrokeKey, QPointF> moved = movedOnThePages();
    if (moved.empty()) return;
    placed_ = std::move(moved);
    drawn_.clear();
    drawnCalls_.clear();
    pageCount = 0;
    pages.clear();
    lineStartTicks.clear();
    linePositions.clear();
    linePages.clear();
    MelokuPainterBase::createPicture(sz);
}

std::map<MelokuPainterNarimono::StrokeKey, QPointF> MelokuPainterNarimono::movedOnThePages() const {
    std::map<StrokeKey, QPointF> moved;
    bool any = false;
    for (const DrawnStroke& s : drawn_) {
        const QPointF shift = s.drawn.center() - s.atTick.center();
        if (joined_.count(s.key) && shift != s.joinedAt) any = true;
        moved.insert({s.key, shift});
    }
    if (!any) moved.clear();
    return moved;
}

void MelokuPainterNarimono::drawStripFurniture(kit::Canvas& grid, const kit::TimeGrid& time,
                                               FurnitureParts parts) {
    MelokuPainterBase::drawStripFurniture(grid, time, parts);
    const qint64 sheet = time.alongEnd();
    const qreal c = size.height() / 2.0 - kRow;
    const qreal start = kStripPx * qreal(time.alongStart());
    const qreal end = kStripPx * qreal(sheet);
    const kit::Paint black = kit::Paint::stroke(1);
    if (parts.spans)
        for (qreal y : {c - 59, c - 54, c + 108, c + 113})
            grid.drawLine(0, y, kStripPx * qreal(time.end()), y, black);
    if (parts.ticks) {
        for (qint64 t = time.firstStep(8, 16); t < sheet; t += 16)
            grid.drawLine(kStripPx * t, c - 54, kStripPx * t, c + 108, black);
        // Dashes every 6 px from the strip's start, those starting in the window.
        const qint64 firstDash = qint64(std::ceil(start / 6));
        for (qreal y : {c, c + 54})
            for (qint64 n = firstDash; qreal(6 * n) < end; ++n)
                grid.drawLine(qreal(6 * n), y, qreal(6 * n) + 3, y, black);
        for (qint64 t = time.firstStep(0, 16); t < sheet; t += 16)
            for (qreal y = c - 49; y < c + 93; y += 20)
                grid.drawLine(kStripPx * t, y, kStripPx * t, y + 15, black);
    }
    if (!parts.spans) return;
    for (const auto& repeat : repository->getData().repeatList) {
        if (!repeat) continue;
        const qreal x0 = kStripPx * repeat->position;
        const qreal x1 = kStripPx * (repeat->position + repeat->length);
        grid.drawRect(x0 - 6, c - 54, x0 - 3, c + 108, kit::Paint::filled());
        grid.drawRect(x1 + 3, c - 54, x1 + 6, c + 108, kit::Paint::filled());
        kit::plainText(grid, kit::repeatCountText(repeat->count), x0, 0, 12);
    }
}

void MelokuPainterNarimono::drawLineFurniture(kit::Canvas& col, const kit::TimeGrid& time) {
    const MelokuData& data = repository->getData();
    // The flute band is printed when the part's flute option bit is set.
    const bool flute = (partStyle() & kFluteBit) != 0;
    const qreal v = drumMiddle(lineGeometry().extent);
    const qreal a = flute ? v - 480 : v - 240;
    joinPieces_.clear();
    const qreal px = kPagePx;
    const qint64 sheet = time.end();
    const qreal end = px * qreal(sheet);
    const kit::Paint black = kit::Paint::stroke(2);

    for (qreal x : {a, a - 20, v + 240, v + 260}) col.drawLine(x, 0, x, end, black);
    for (qint64 t = 8; t <= sheet; t += 16)
        for (const auto& [from, to] : rulePieces(t, flute, v))
            col.drawLine(from, px * t, to, px * t, black);
    QList<qreal> dashed{v};
    if (flute) dashed.append(v - 240);
    for (qreal x : dashed)
        for (qreal y = 0; y < end; y += 18) col.drawLine(x, y, x, y + 9, black);
    for (qint64 t = 0; t <= sheet; t += 16)
        for (const auto& [from, to] : rulePieces(t, flute, v))
            col.drawLine(from, px * t, to, px * t, black);
    QList<QRectF>& bars = repeatBars_;
    bars.clear();
    for (const auto& repeat : data.repeatList) {
        if (!repeat) continue;
        const qreal y0 = px * repeat->position;
        const qreal y1 = px * (repeat->position + repeat->length);
        const qreal left = flute ? v - 432 : v - 216;
        for (const QRectF& bar : {QRectF(QPointF(left, y0 - 18), QPointF(v + 216, y0 - 9)),
                                  QRectF(QPointF(left, y1 + 9), QPointF(v + 216, y1 + 18))}) {
            col.drawRect(bar.left(), bar.top(), bar.right(), bar.bottom(), kit::Paint::filled());
            bars.append(bar);
        }
    }
    // The joining lines belong to the whole part: one may run from one
    // printed line into the next. Each runs between its strokes' places,
    // wherever they were set down, and is broken at a repeat's bar between
    // them: a player reads it on across the bar, as the bar stays whole.
    Joiner joiner;
    std::array<QPointF, 5> latestShift{};
    std::array<StrokeKey, 5> latestKey{};
    const auto columnX = [&](qint64 drum) { return qreal(2 - drum) * 120 + v; };
    for (const auto& ev : data.scoreList) {
        if (!ev || ev->ch != channel || ev->kind != MelokuScore::kindNote) continue;
        for (qint64 k = 0; k < ev->count; ++k) {
            const MelokuNarimono* rec = kit::at(ev->narimonoList, k);
            if (!rec) break;
            if (!drawsStroke(*rec)) continue;
            const StrokeKey key{ev.get(), k};
            const auto placed = placed_.find(key);
            const QPointF shift =
                placed != placed_.end() ? placed->second : QPointF(0, strokeDrop(ev->position));
            const auto join = joiner.next(*rec, ev->position);
            const QPointF fromShift = join ? latestShift[std::size_t(join->fromDrum)] : QPointF();
            const StrokeKey fromKey = join ? latestKey[std::size_t(join->fromDrum)] : StrokeKey();
            latestShift[std::size_t(rec->drum)] = shift;
            latestKey[std::size_t(rec->drum)] = key;
            if (!join) continue;
            joined_.insert(fromKey);
            joined_.insert(key);
            const QPointF from =
                QPointF(columnX(join->fromDrum) + 60, px * qreal(join->fromTick) + 3) + fromShift;
            const QPointF to =
                QPointF(columnX(rec->drum) + 75, px * qreal(ev->position) + 3) + shift;
            const auto path = joinPath(from, to, kPageShorten, join->shape, 24, 60, true);
            if (!path) continue;
            const QPainterPath drawn = brokenAtBars(*path, bars);
            col.drawPath(drawn, kit::Paint::stroke(2, drumColor(rec->drum)));
            for (const QPolygonF& piece : drawn.toSubpathPolygons())
                for (qsizetype i = 0; i + 1 < piece.size(); ++i)
                    joinPieces_.push_back(QRectF(piece.at(i), piece.at(i + 1)).normalized());
        }
    }
}

void MelokuPainterNarimono::beginEvents() {
    joiner_ = Joiner();
    glyphs_.clear();
    drawnCalls_.clear();
    calls_.clear();
    if (printMode) {
        glyphs_ = pageGlyphs();
        placeCalls();
    }
}

std::vector<MelokuPainterNarimono::Glyph> MelokuPainterNarimono::pageGlyphs() const {
    std::vector<Glyph> out;
    if (!repository) return out;
    const qreal v = drumMiddle(lineGeometry().extent);
    for (const auto& ev : repository->getData().scoreList) {
        if (!ev || ev->ch != channel || ev->kind != MelokuScore::kindNote) continue;
        for (qint64 k = 0; k < ev->count; ++k) {
            const MelokuNarimono* rec = kit::at(ev->narimonoList, k);
            if (!rec) break;
            const qint64 g = rec->drum;
            // As drawNote and the walk set them down: a stroke's box about
            // its tick, a call written down from it.
            if (drawsStroke(*rec)) {
                const qreal left = v + 120 * qreal(2 - g) + 15;
                const auto placed = placed_.find({ev.get(), k});
                const qreal drop =
                    placed != placed_.end() ? placed->second.y() : strokeShift(ev->position);
                out.push_back({ev->position, left, left + 90, drop - 45, drop + 45});
            } else if (g >= kFirstCall && g <= kLastCall) {
                const QString call = callText(g, rec->value);
                if (call.isEmpty()) continue;
                const qreal left = v + 120 * qreal(6 - g) + 36;
                out.push_back({ev->position,
                               left,
                               left + kCallFont,
                               0,
                               kit::verticalTextLength(call, kCallFont),
                               {ev.get(), k}});
            }
        }
    }
    // The repeats' bars across the drum lines, above a repeat's first tick
    // and below its last.
    const qreal left = (partStyle() & kFluteBit) != 0 ? v - 432 : v - 216;
    for (const auto& repeat : repository->getData().repeatList) {
        if (!repeat) continue;
        out.push_back({repeat->position, left, v + 216, -18, -9});
        out.push_back({repeat->position + repeat->length, left, v + 216, 9, 18});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Glyph& a, const Glyph& b) { return a.tick < b.tick; });
    return out;
}

qreal MelokuPainterNarimono::strokeDrop(qint64 tick) const {
    if (!repository) return 0;
    // The bars about the tick's line, from that line: a repeat's opening
    // bar above its first tick's line, the bar of its end below its end's;
    // and whether the stroke's tick comes after the bar's.
    struct Bar {
        qreal top, bottom;
        bool after;
    };
    QList<Bar> bars;
    for (const auto& repeat : repository->getData().repeatList) {
        if (!repeat) continue;
        const qint64 end = repeat->position + repeat->length;
        const qreal opens = kPagePx * qreal(repeat->position - tick);
        const qreal ends = kPagePx * qreal(end - tick);
        bars.append({opens - 18, opens - 9, tick >= repeat->position});
        bars.append({ends + 9, ends + 18, tick >= end});
    }
    // A stroke stands on its own side of each bar: below it where its tick
    // comes at or after the bar's, else above it; a move clear of one may
    // bring it to another. It never leaves its line (at most half its box)
    // but for the bar of a repeat ending at its own tick, which stands
    // between its line and it: it stands against that bar.
    qreal drop = 0;
    for (qsizetype pass = 0; pass <= bars.size(); ++pass) {
        bool clear = true;
        for (const Bar& bar : bars) {
            if (drop + kStrokeHalf <= bar.top - kStrokePaper ||
                drop - kStrokeHalf >= bar.bottom + kStrokePaper)
                continue;
            const qreal to = bar.after ? bar.bottom + kStrokePaper + kStrokeHalf
                                       : bar.top - kStrokePaper - kStrokeHalf;
            const bool between = bar.after ? bar.top > 0 : bar.bottom < 0;
            const qreal held = between ? to : qBound(-kStrokeHalf, to, kStrokeHalf);
            if (held == drop) continue;
            drop = held;
            clear = false;
            break;
        }
        if (clear) break;
    }
    return drop;
}

qreal MelokuPainterNarimono::strokeShift(qint64 tick) const {
    const qreal drop = strokeDrop(tick);
    const MelokuLinePoint p = realPos(tick);
    if (p.line < 0 || p.line >= getLineStartTicks().size()) return drop;
    const qreal end = kPagePx * qreal(lineEndTick(p.line) - tick);
    return qMax(-kStrokeHalf, qMin(drop, end - kStrokePaper - kStrokeHalf));
}

std::optional<qreal> MelokuPainterNarimono::clearAlong(
    qint64 tick, qreal left, qreal right, qreal top, qreal length,
    const std::function<bool(const Glyph&)>& keep, qreal reach, bool betweenRules) const {
    constexpr qreal kGap = 6;
    constexpr qreal kRulePaper = 3;  // a rule's half thickness and the paper beside it
    const MelokuLinePoint p = realPos(tick);
    const QList<qint64>& starts = getLineStartTicks();
    if (p.line < 0 || p.line >= starts.size()) return 0;
    const qint64 start = starts.at(p.line);
    const qint64 end = lineEndTick(p.line);
    // The glyphs of the column in the text's lane, along from its tick.
    QList<std::pair<qreal, qreal>> taken;
    const auto from = std::lower_bound(glyphs_.cbegin(), glyphs_.cend(), start,
                                       [](const Glyph& g, qint64 t) { return g.tick < t; });
    // (The bar of a repeat opening the next column stands at this one's end.)
    for (auto it = from; it != glyphs_.cend() && it->tick <= end; ++it) {
        if (it->right <= left - kGap || it->left >= right + kGap || !keep(*it)) continue;
        const qreal at = kPagePx * qreal(it->tick - tick);
        taken.append({at + it->top - kGap, at + it->bottom + kGap});
    }
    // The rules across the column that the text's lane meets: a text
    // stands between two of them, never across one.
    const bool flute = (partStyle() & kFluteBit) != 0;
    const qreal v = drumMiddle(lineGeometry().extent);
    for (qint64 t = start + (8 - start % 8) % 8; betweenRules && t <= end; t += 8)
        for (const auto& [from, to] : rulePieces(t, flute, v))
            if (from < right && to > left) {
                const qreal at = kPagePx * qreal(t - tick);
                taken.append({at - 1 - kRulePaper, at + 1 + kRulePaper});
                break;
            }
    const auto clear = [&](qreal d) {
        if (std::abs(d) > reach) return false;
        const qreal from = top + d;
        // Inside the column, off the rules that close it at either end.
        const qreal ends = betweenRules ? 1 + kRulePaper : 0;
        if (from < ends - kPagePx * qreal(tick - start) ||
            from + length > kPagePx * qreal(end - tick) - ends)
            return false;
        for (const auto& [a, b] : taken)
            if (from < b && from + length > a) return false;
        return true;
    };
    if (clear(0)) return 0;
    std::optional<qreal> best;
    for (const auto& [a, b] : taken)
        for (const qreal d : {b - top, a - length - top})
            if (clear(d) && (!best || std::abs(d) < std::abs(*best))) best = d;
    return best;
}

void MelokuPainterNarimono::placeCalls() {
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        Glyph& call = glyphs_[i];
        if (!call.call.first) continue;
        // The strokes and bars wherever they stand, the calls set before it.
        const Glyph* const set = glyphs_.data() + i;  // the calls before it are set
        const auto keep = [&](const Glyph& g) { return !g.call.first || &g < set; };
        const MelokuNarimono* rec = kit::at(call.call.first->narimonoList, call.call.second);
        const QString text = rec ? callText(rec->drum, rec->value) : QString();
        // At its size in its own stretch between the rules or the next
        // one, moved the least; else smaller there, down to half its size;
        // else the same anywhere in its column; else across a rule rather
        // than on a stroke, nearest first; else where it was.
        const std::vector<int> sizes = textSizes(kCallFont);
        struct Try {
            int size;
            qreal reach;
            bool betweenRules;
        };
        std::vector<Try> tries;
        const qreal anywhere = std::numeric_limits<qreal>::infinity();
        for (const qreal reach : {kPagePx * 8, anywhere})
            for (const int size : sizes) tries.push_back({size, reach, true});
        for (const int size : sizes) tries.push_back({size, anywhere, false});
        for (const auto& [size, beyond, betweenRules] : tries) {
            const qreal length = kit::verticalTextLength(text, size);
            const std::optional<qreal> d =
                clearAlong(call.tick, call.left, call.left + size, call.top, length, keep,
                           beyond + length, betweenRules);
            if (!d) continue;
            call.top += *d;
            call.bottom = call.top + length;
            call.right = call.left + size;
            if (*d != 0 || size != kCallFont) calls_[call.call] = {*d, size};
            break;
        }
    }
}

void MelokuPainterNarimono::drawComment(kit::Canvas& canvas, const MelokuScore& event,
                                        QPointF anchor, const kit::NotationStyle::Texts& texts) {
    const MelokuComment* cm = kit::at(event.commentList, 0);
    if (!cm || printMode) return;
    const QColor color = commentColor(cm->target);
    const qreal H = size.height();
    qreal top = -3;
    if (cm->target != 5)
        top = H / 2 - 25 + kRow * qreal(cm->target - 2) + (cm->target == 4 ? 13.5 : 0);
    kit::plainText(canvas, cm->text, anchor.x(), top, texts.font, color);
}

void MelokuPainterNarimono::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                     qreal unit) {
    Q_UNUSED(unit);
    const MelokuImage& atlas = repository->getData().imageNarimonoLarge;
    if (!printMode) {
        const qreal x = anchor.x();
        const qreal c = anchor.y() - kRow;
        for (qint64 k = 0; k < event.count; ++k) {
            const MelokuNarimono* rec = kit::at(event.narimonoList, k);
            if (!rec) break;
            const qint64 d = rec->drum;
            if (isStroke(d)) {
                if (!drawsStroke(*rec)) continue;  // a stroke outside the table
                const qreal top = c + kRow * qreal(d - 3);
                // A stroke at tick 0 stands whole at the strip's left edge.
                drawStroke(canvas, atlas, *rec, QRectF(qMax(0.0, x - 15), top, kGlyph, kGlyph));
                const auto join = joiner_.next(*rec, event.position);
                if (!join) continue;
                const auto at = [&](int drum, qint64 tick) {
                    return QPointF(kStripPx * qreal(tick) - 1.5, c + kRow * qreal(drum - 3) + 13.5);
                };
                const auto path =
                    joinPath(at(join->fromDrum, join->fromTick), at(int(d), event.position),
                             kStripShorten, join->shape, kArcDrop, kArcBulge, false);
                if (path) canvas.drawPath(*path, kit::Paint::stroke(1, drumColor(d)));
            } else if (d >= kFirstCall && d <= kLastCall) {
                const qreal top = c + kRow * qreal(d - 7) + 5;
                kit::plainText(canvas, callText(d, rec->value), x, top, 15, drumColor(d));
            }
        }
        return;
    }
    const qreal X = anchor.x();
    const qreal y = anchor.y();
    const qreal v = drumMiddle(lineGeometry().extent);
    // The strokes and calls stand where their ticks and the bars about them
    // put them, the calls set clear of the strokes (pageGlyphs); the lyrics
    // and comments are placed among them afterwards. They are drawn
    // straight onto their page, which the page's setting down of a column's
    // glyph groups would move off their beat's line.
    const MelokuLinePoint at = realPos(event.position);
    kit::Canvas& page = at.page >= 0 && at.page < pages.count() ? pages.canvas(at.page) : canvas;
    const qreal drop = strokeShift(event.position);
    for (qint64 k = 0; k < event.count; ++k) {
        const MelokuNarimono* rec = kit::at(event.narimonoList, k);
        if (!rec) break;
        const qint64 g = rec->drum;
        if (drawsStroke(*rec)) {
            const qreal left = X + v + 120 * qreal(2 - g) + 15;
            const QRectF box(left, y - kStrokeHalf, 2 * kStrokeHalf, 2 * kStrokeHalf);
            const QRectF drawn = box.translated(0, drop);
            drawStroke(page, atlas, *rec, drawn);
            const StrokeKey key{&event, k};
            const auto placed = placed_.find(key);
            drawn_.push_back(
                {key, box, drawn,
                 placed != placed_.end() ? placed->second : QPointF(0, strokeDrop(event.position)),
                 at.page,
                 kit::inkIn(kit::atlasCellInk(atlas, kit::atlas::narimono, int(rec->value - 1),
                                              int(g - 1)),
                            drawn)});
        } else if (g >= kFirstCall && g <= kLastCall) {
            const auto moved = calls_.find({&event, k});
            const CallPlace place = moved != calls_.end() ? moved->second : CallPlace{};
            const QString call = callText(g, rec->value);
            const QPointF start(X + v + 120 * qreal(6 - g) + 36, y + place.drop);
            kit::textDrawVerticalPage(call, page, start, place.size, drumColor(g));
            if (!call.isEmpty())
                drawnCalls_.push_back(
                    {at.page, event.position,
                     kit::layout::textInk(call, place.size, true).translated(start)});
        }
    }
}

void MelokuPainterNarimono::declareShapes(kit::layout::PageLayout& layout, int page) const {
    using kit::layout::Kind;
    const int part = getChannel();
    for (const DrawnStroke& s : drawn_)
        if (s.page == page && !s.ink.isEmpty())
            layout.add(Kind::Glyph, {s.key.first->position, part}, s.ink);
    for (const DrawnCall& c : drawnCalls_)
        if (c.page == page && !c.ink.isEmpty()) layout.add(Kind::Mark, {c.tick, part}, c.ink);
    // The line picture's furniture in each column of the page: the rules
    // down the column and across it, the repeats' bars and the joining lines.
    const bool flute = (partStyle() & kFluteBit) != 0;
    const qreal v = drumMiddle(lineGeometry().extent);
    const qreal a = flute ? v - 480 : v - 240;
    const kit::LineGeometry g = lineGeometry();
    constexpr qreal kHalfRule = 1;  // the rules are 2 px wide
    for (int line = 0; line < lineStartTicks.size(); ++line) {
        if (linePages.value(line) != page) continue;
        const qint64 start = lineStartTicks.at(line);
        const qint64 end = lineEndTick(line);
        const qreal left = linePositions.value(line);
        const qreal from = kPagePx * qreal(start);
        const qreal to = kPagePx * qreal(end);
        // From the line picture to the page.
        const auto onPage = [&](const QRectF& r) { return r.translated(left, g.lineTop - from); };
        const auto rule = [&](Kind kind, const QRectF& r) {
            layout.add(kind, {-1, part}, onPage(r));
        };
        QList<qreal> downs{a, a - 20, v + 240, v + 260, v};
        if (flute) downs.append(v - 240);
        for (const qreal x : downs)
            rule(Kind::Rule, QRectF(x - kHalfRule, from, 2 * kHalfRule, to - from));
        for (qint64 t = start + (8 - start % 8) % 8; t <= end; t += 8)
            for (const auto& [x0, x1] : rulePieces(t, flute, v))
                rule(Kind::Rule,
                     QRectF(x0, kPagePx * qreal(t) - kHalfRule, x1 - x0, 2 * kHalfRule));
        // A repeat's bars reach a little past the ticks they stand at.
        const qreal reach = kStrokeHalf;
        for (const QRectF& bar : repeatBars_)
            if (bar.bottom() >= from - reach && bar.top() <= to + reach) rule(Kind::BarLine, bar);
        for (const QRectF& piece : joinPieces_) {
            const QRectF inColumn = piece & QRectF(piece.left(), from, piece.width(), to - from);
            if (piece.bottom() > from && piece.top() < to)
                rule(Kind::Furniture, inColumn.isValid() ? inColumn : piece);
        }
    }
}

void MelokuPainterNarimono::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    Q_UNUSED(line);
    // Smaller than half its size a text no longer reads beside the strokes.
    request.floor = (request.px + 1) / 2;
    // The three lyric lines stand side by side, their em apart: a lyric
    // keeps the paper they leave between them.
    if (request.kind == kit::layout::Kind::Lyric) request.paper = kLyricPaper;
}

void MelokuPainterNarimono::adjustCommentRequest(kit::layout::TextRequest& request, int line,
                                                 const MelokuComment& comment) const {
    request.color = commentColor(comment.target);
    const kit::LineGeometry g = lineGeometry();
    const qreal left = linePositions.value(line);
    const qreal v = left + drumMiddle(g.extent);
    const qreal tickAt = request.candidates.isEmpty() ? g.lineTop : request.candidates.first().y();
    const qint64 target = comment.target;
    const bool flute = (partStyle() & kFluteBit) != 0;
    if (target >= 5) {
        // Over the whole line: side by side at the page's top, from the
        // right, ending above the line's first strokes and the bar of a
        // repeat opening it, which reach 45 px above its first tick.
        const qreal room = g.lineTop - kStrokeHalf - 12;
        int px = 2 * request.px;
        while (px > 1 && kit::verticalTextLength(request.text, px) > room) --px;
        request.px = px;
        request.floor = (px + 1) / 2;
        request.maxLines = 1;
        request.candidates.clear();
        for (qreal x = v + kLane; x >= left; x -= kLane) request.candidates.append({x, 0});
        request.lane = QRectF(left, 0, g.extent, room);
        request.wider = {};
        return;
    }
    // The flute's line is written only where the part has a flute; a line
    // the part does not have is not written.
    if (target < 0 || (target == kFluteTarget && !flute) || target > kFluteTarget) {
        request.text.clear();
        return;
    }
    // Down its drum's lane (the flute's band), off the strokes, calls,
    // joining lines, repeats' bars and rules, within the lane.
    qreal laneFrom = 0;
    qreal laneTo = 0;
    if (target == kFluteTarget) {
        laneFrom = v - 4 * kLane;
        laneTo = v - 2 * kLane;
    } else if (target == 0) {
        laneFrom = v;
        laneTo = v + kFirstCommentEnd + kLanePaper;
    } else {
        laneFrom = v + kLane * qreal(1 - target);
        laneTo = laneFrom + kLane;
    }
    laneFrom += kLanePaper;
    laneTo -= kLanePaper;
    // Its first file stands where it reads best; where it is wrapped into
    // files side by side (read from the right), they start at the lane's
    // right.
    const qreal own = target == kFluteTarget ? v - 384
                      : target == 0          ? v + kFirstCommentEnd - request.px
                                             : v + kLane * qreal(1 - target) + 36;
    request.candidates = {QPointF(own, tickAt), QPointF(laneTo - request.px, tickAt)};
    const QRectF column = request.lane;
    request.lane = QRectF(laneFrom, column.top(), laneTo - laneFrom, column.height());
    request.wider = {};
}
