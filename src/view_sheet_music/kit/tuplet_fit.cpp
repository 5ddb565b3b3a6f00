#include "view_sheet_music/kit/tuplet_fit.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/ink_lane.h"

namespace kit {

namespace {

// Beyond this many pieces the pieces stay in their own rooms (3^n ways).
constexpr qsizetype kMostPiecesTried = 8;

// The box of a drawing's ink, its lines and blocks included; null when it lays none.
QRectF inkBox(const Recording& drawing) {
    QRectF box;
    const QRect ink = drawnInk(drawing).ink;
    if (!ink.isEmpty()) box = QRectF(ink);
    // Lines and blocks (a piece's underlines, its marks drawn as strokes)
    // count with their bounds.
    for (const CanvasOp& op : drawing.ops()) {
        if (op.paint.color == QColor(Qt::white)) continue;
        if (op.kind == CanvasOp::Kind::Line || op.kind == CanvasOp::Kind::Rect)
            box = box.isNull() ? op.bounds : box.united(op.bounds);
    }
    return box;
}

TupletRoom along(const QRectF& box, LineAxes axes) {
    if (box.isNull()) return {1, 0};
    return axes.vertical ? TupletRoom{box.top(), box.bottom()}
                         : TupletRoom{box.left(), box.right()};
}

// Whether the pieces set at `places` each stand inside a room, clear of one
// another.
bool setApart(const QList<TupletRoom>& inks, const QList<qreal>& ticks,
              const QList<TupletPlace>& places, const QList<TupletRoom>& rooms, qreal paper = 0) {
    QList<TupletRoom> set;
    for (qsizetype i = 0; i < qMin(inks.size(), places.size()); ++i) {
        const TupletRoom& ink = inks.at(i);
        if (ink.from > ink.to) continue;
        const qreal from =
            ticks.at(i) + places.at(i).scale * (ink.from - ticks.at(i)) + places.at(i).shift;
        set.append({from, from + places.at(i).scale * (ink.to - ink.from)});
    }
    constexpr qreal kSlack = 0.01;
    for (qsizetype i = 0; i < set.size(); ++i) {
        const TupletRoom& s = set.at(i);
        if (i > 0 && s.from < set.at(i - 1).to + paper - kSlack) return false;
        if (std::none_of(rooms.cbegin(), rooms.cend(), [&](const TupletRoom& r) {
                return s.from >= r.from - kSlack && s.to <= r.to + kSlack;
            }))
            return false;
    }
    return true;
}

// A quick group folds into at most this many lanes: more would reach far
// past the band a single piece takes across the line.
constexpr qsizetype kMostLanes = 3;
// Pieces too wide for two lanes at the least scale are never folded smaller
// than this.
constexpr qreal kLeastFoldedScale = 0.3;

// Pieces that the note's whole stretch `rooms` cannot hold apart at the
// least scale fold into lanes side by side across, read as a column of text
// is: down the first lane (the right one down a column, the top one along a
// row), then down the next, each lane from the stretch's start. The lanes
// keep within `how.lanes` (else the pieces' own band `all`), the last at its
// far edge (left down a column, the foot along a row), where a bracket
// stands beside the pieces. One scale for every piece, the largest the
// lanes and the band allow; the fewest lanes that hold the pieces apart at
// the least scale or larger. Where no fold does, two lanes at the scale the
// band allows: smaller than the least, yet apart and upright, rather than
// printed on one another or past the band. Leaves `places` as they are when
// even that fails.
void foldIntoLanes(const QList<TupletRoom>& inks, const QList<qreal>& ticks,
                   const QList<TupletRoom>& rooms, const TupletFit& how, const QRectF& all,
                   QList<TupletPlace>& places, QList<qreal>& aside, qsizetype fewest = 2) {
    const qsizetype n = qMin(inks.size(), ticks.size());
    const bool down = how.axes.vertical;
    const qreal band = down ? all.width() : all.height();
    if (band <= 0) return;
    // The pieces scale about this line across.
    const qreal pivot = how.pivotAcross.value_or(down ? all.center().x() : all.center().y());
    const TupletRoom within = how.lanes.value_or(down ? TupletRoom{all.left(), all.right()}
                                                      : TupletRoom{all.top(), all.bottom()});
    const qreal apart = how.lanePaper.value_or(how.gap);
    const auto fold = [&](qsizetype lanes, qreal floor) {
        const qsizetype per = (n + lanes - 1) / lanes;
        // A lane's pieces, each moved to the tick of the first lane's piece
        // beside it.
        const auto laneOf = [&](qsizetype lane, QList<TupletRoom>& laneInks,
                                QList<qreal>& laneTicks) {
            for (qsizetype i = lane * per; i < qMin(n, (lane + 1) * per); ++i) {
                const qreal d = ticks.at(i - lane * per) - ticks.at(i);
                laneInks.append({inks.at(i).from + d, inks.at(i).to + d});
                laneTicks.append(ticks.at(i - lane * per));
            }
        };
        TupletFit alike = how;
        alike.least = floor;
        alike.most = qMin(
            how.most, (within.to - within.from - qreal(lanes - 1) * apart) / (qreal(lanes) * band));
        // About a line: `farLanes` on its far side (left down a column, below
        // along a row), the rest on its near side, each side in its share.
        const qsizetype farLanes = lanes / 2;
        if (how.laneLine) {
            const qreal line = *how.laneLine;
            const qreal farRoom = (down ? line - within.from : within.to - line) - apart / 2;
            const qreal nearRoom = (down ? within.to - line : line - within.from) - apart / 2;
            const auto side = [&](qreal room, qsizetype count) {
                return (room - qreal(count - 1) * apart) / (qreal(count) * band);
            };
            alike.most =
                qMin(alike.most, qMin(side(farRoom, farLanes), side(nearRoom, lanes - farLanes)));
        }
        for (qsizetype lane = 0; lane < lanes; ++lane) {
            QList<TupletRoom> laneInks;
            QList<qreal> laneTicks;
            laneOf(lane, laneInks, laneTicks);
            const QList<TupletPlace> p = fitTupletPieces(laneInks, laneTicks, rooms, alike);
            if (!p.isEmpty()) alike.most = qMin(alike.most, p.first().scale);
        }
        if (alike.most < floor) return false;
        alike.least = alike.most;
        const qreal step = alike.most * band + apart;
        // The far edge of the farthest lane.
        const qreal start = !how.laneLine ? (down ? within.from : within.to)
                            : down        ? *how.laneLine + apart / 2 - qreal(farLanes) * step
                                          : *how.laneLine - apart / 2 + qreal(farLanes) * step;
        // Where the last lane's far edge stands once scaled, unmoved.
        const qreal farInk = pivot + alike.most * ((down ? all.left() : all.bottom()) - pivot);
        QList<TupletPlace> folded(places.size());
        QList<qreal> across(aside.size(), 0);
        for (qsizetype lane = 0; lane < lanes; ++lane) {
            QList<TupletRoom> laneInks;
            QList<qreal> laneTicks;
            laneOf(lane, laneInks, laneTicks);
            const QList<TupletPlace> p = fitTupletPieces(laneInks, laneTicks, rooms, alike);
            if (!setApart(laneInks, laneTicks, p, rooms, how.gap)) return false;
            const qreal edge = down ? start + qreal(lanes - 1 - lane) * step
                                    : start - qreal(lanes - 1 - lane) * step;
            for (qsizetype k = 0; k < p.size(); ++k) {
                const qsizetype i = lane * per + k;
                folded[i] = {p.at(k).scale, p.at(k).shift + laneTicks.at(k) - ticks.at(i)};
                across[i] = edge - farInk;
            }
        }
        places = folded;
        aside = across;
        return true;
    };
    for (qsizetype lanes = fewest; lanes <= qMin(n, kMostLanes); ++lanes)
        if (fold(lanes, how.least)) return;
    if (n >= 2) fold(2, kLeastFoldedScale);
}

// The rooms, the first one shortened by what the notes before reach into
// its first half across the pieces' band `all`.
QList<TupletRoom> afterNotesBefore(const QList<TupletRoom>& rooms, const TupletFit& how,
                                   const QRectF& all) {
    QList<TupletRoom> free = rooms;
    if (how.page && !free.isEmpty() && !all.isNull()) {
        const qreal from = free.first().from;
        const qreal to = (from + free.first().to) / 2;
        const QRectF lane = how.axes.vertical ? QRectF(all.left(), from, all.width(), to - from)
                                              : QRectF(from, all.top(), to - from, all.height());
        if (to > from) {
            if (const std::optional<qreal> end =
                    layout::shapeEndIn(*how.page, lane, how.axes.vertical))
                free.first().from = qMax(from, *end);
        }
    }
    return free;
}

}  // namespace

TupletRoom inkAlong(const Recording& drawing, LineAxes axes) {
    return along(inkBox(drawing), axes);
}

QList<TupletRoom> tupletRooms(qint64 from, qint64 to, const QList<qint64>& rules, qreal along0,
                              qreal pxPerTick, qreal block) {
    const auto along = [&](qint64 tick) { return along0 + pxPerTick * qreal(tick - from); };
    QList<qint64> ends;
    for (const qint64 rule : rules)
        if (rule > from && rule < to) ends.append(rule);
    ends.append(to);
    QList<TupletRoom> rooms;
    qint64 start = from;
    for (const qint64 end : ends) {
        const bool ruled = std::binary_search(rules.begin(), rules.end(), start);
        rooms.append({along(start) + (ruled ? block : 0), along(end)});
        start = end;
    }
    return rooms;
}

QList<TupletRoom> roomsClearOf(const QList<TupletRoom>& rooms, const QList<TupletRoom>& taken) {
    QList<TupletRoom> out = rooms;
    for (const TupletRoom& cut : taken) {
        QList<TupletRoom> left;
        for (const TupletRoom& room : out) {
            if (cut.to <= room.from || cut.from >= room.to) {
                left.append(room);
                continue;
            }
            if (cut.from > room.from) left.append({room.from, cut.from});
            if (cut.to < room.to) left.append({cut.to, room.to});
        }
        out = left;
    }
    return out;
}

QList<TupletPlace> fitTupletPieces(const QList<TupletRoom>& inks, const QList<qreal>& ticks,
                                   const QList<TupletRoom>& rooms, const TupletFit& how) {
    const qsizetype n = qMin(inks.size(), ticks.size());
    QList<TupletPlace> places(n);
    if (n == 0 || rooms.isEmpty()) return places;
    const auto inked = [&](qsizetype i) { return inks.at(i).from <= inks.at(i).to; };
    // The room that holds each piece's tick, else the nearest.
    QList<qsizetype> roomOf(n, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const qreal t = ticks.at(i);
        qreal nearest = std::numeric_limits<qreal>::max();
        for (qsizetype r = 0; r < rooms.size(); ++r) {
            const TupletRoom& room = rooms.at(r);
            const qreal away = t < room.from ? room.from - t : (t >= room.to ? t - room.to : 0);
            if (away < nearest) {
                nearest = away;
                roomOf[i] = r;
            }
        }
    }
    // One scale for every piece: the largest at which each room holds its
    // pieces' ink with paper before, between and after them.
    const auto scaleFor = [&](const QList<qsizetype>& in) {
        qreal scale = how.most;
        for (qsizetype r = 0; r < rooms.size(); ++r) {
            qreal ink = 0;
            int count = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (in.at(i) != r || !inked(i)) continue;
                ink += inks.at(i).to - inks.at(i).from;
                ++count;
            }
            if (count == 0 || ink <= 0) continue;
            const qreal free = rooms.at(r).to - rooms.at(r).from - how.gap * qreal(count + 1);
            scale = qMin(scale, free / ink);
        }
        return scale;
    };
    // A piece may stand in the room before or after its own where that lets
    // all stand larger (a rule or a sign leaves its own room short); the
    // pieces keep their order. Of the ways that give the largest scale, the
    // one that moves the fewest pieces out of their own rooms.
    QList<qsizetype> best = roomOf;
    qreal bestScale = scaleFor(roomOf);
    int bestMoved = 0;
    QList<qsizetype> trial(n, 0);
    const std::function<void(qsizetype, int)> tryFrom = [&](qsizetype i, int moved) {
        if (i == n) {
            const qreal scale = scaleFor(trial);
            if (scale > bestScale + 1e-9 ||
                (qAbs(scale - bestScale) <= 1e-9 && moved < bestMoved)) {
                best = trial;
                bestScale = scale;
                bestMoved = moved;
            }
            return;
        }
        for (qsizetype r = roomOf.at(i) - 1; r <= roomOf.at(i) + 1; ++r) {
            if (r < 0 || r >= rooms.size() || (i > 0 && r < trial.at(i - 1))) continue;
            if (r != roomOf.at(i) && !inked(i)) continue;
            trial[i] = r;
            tryFrom(i + 1, moved + (r != roomOf.at(i) ? 1 : 0));
        }
    };
    if (n <= kMostPiecesTried) tryFrom(0, 0);
    roomOf = best;
    const qreal scale = qMax(bestScale, how.least);
    // Where even the least scale leaves too little room, the paper between
    // the pieces narrows before they overprint (never below a pixel).
    qreal gap = how.gap;
    for (qsizetype r = 0; r < rooms.size(); ++r) {
        qreal ink = 0;
        int count = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (roomOf.at(i) != r || !inked(i)) continue;
            ink += scale * (inks.at(i).to - inks.at(i).from);
            ++count;
        }
        if (count == 0) continue;
        const qreal room = rooms.at(r).to - rooms.at(r).from;
        gap = qMin(gap, qMax<qreal>(1, (room - ink) / qreal(count + 1)));
    }
    // In each room, its pieces in order: pushed down clear of the room's
    // start and of the piece before, then up clear of its end and of the
    // piece after; a piece that stands clear stays where its tick puts it.
    QList<qreal> top(n), length(n);
    for (qsizetype i = 0; i < n; ++i) {
        places[i].scale = scale;
        if (!inked(i)) continue;
        const TupletRoom& ink = inks.at(i);
        top[i] = ticks.at(i) + scale * (ink.from - ticks.at(i));
        length[i] = scale * (ink.to - ink.from);
    }
    for (qsizetype r = 0; r < rooms.size(); ++r) {
        QList<qsizetype> own;
        for (qsizetype i = 0; i < n; ++i)
            if (roomOf.at(i) == r && inked(i)) own.append(i);
        if (own.isEmpty()) continue;
        QList<qreal> set(own.size());
        qreal from = rooms.at(r).from + gap;
        for (qsizetype k = 0; k < own.size(); ++k) {
            set[k] = qMax(top.at(own.at(k)), from);
            from = set[k] + length.at(own.at(k)) + gap;
        }
        qreal to = rooms.at(r).to - gap;
        for (qsizetype k = own.size() - 1; k >= 0; --k) {
            set[k] = qMin(set[k], to - length.at(own.at(k)));
            to = set[k] - gap;
        }
        for (qsizetype k = 0; k < own.size(); ++k)
            places[own.at(k)].shift = set[k] - top.at(own.at(k));
    }
    return places;
}

// Each piece's ink box, and in `all` the box of them all.
static QList<QRectF> inkBoxes(const QList<TupletPiece>& pieces, QRectF& all) {
    QList<QRectF> boxes;
    for (const TupletPiece& piece : pieces) {
        const QRectF box = inkBox(piece.drawing);
        boxes.append(box);
        if (!box.isNull()) all = all.isNull() ? box : all.united(box);
    }
    return boxes;
}

TupletSet setTupletPieces(Canvas& canvas, const QList<TupletPiece>& pieces,
                          const QList<TupletRoom>& rooms, const TupletFit& how,
                          const QList<TupletRoom>* acrossRules) {
    QRectF all;
    const QList<QRectF> boxes = inkBoxes(pieces, all);
    QList<TupletRoom> inks;
    QList<qreal> ticks;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        inks.append(along(boxes.at(i), how.axes));
        ticks.append(pieces.at(i).at);
    }
    const qreal across =
        how.pivotAcross.value_or(how.axes.vertical ? all.center().x() : all.center().y());
    const QList<TupletRoom> free = afterNotesBefore(rooms, how, all);
    QList<TupletPlace> places = fitTupletPieces(inks, ticks, free, how);
    // How far across each piece moves from its own lane.
    QList<qreal> aside(pieces.size(), 0);
    if (how.laneLine && how.offLine) {
        // Never on the line: one lane beside it where that holds them,
        // else lanes on both its sides.
        const QList<TupletRoom> within = acrossRules ? *acrossRules : free;
        QList<TupletRoom> whole = within;
        if (!whole.isEmpty() && !free.isEmpty())
            whole.first().from = qMax(whole.first().from, free.first().from);
        foldIntoLanes(inks, ticks, whole, how, all, places, aside, 1);
    } else if (acrossRules && !setApart(inks, ticks, places, free, how.gap)) {
        // (What the notes before reach into the first room shortens it too.)
        QList<TupletRoom> whole = *acrossRules;
        if (!whole.isEmpty() && !free.isEmpty())
            whole.first().from = qMax(whole.first().from, free.first().from);
        places = fitTupletPieces(inks, ticks, whole, how);
        if (!setApart(inks, ticks, places, whole, how.gap))
            foldIntoLanes(inks, ticks, whole, how, all, places, aside);
    }
    TupletSet set;
    if (!places.isEmpty()) set.scale = places.first().scale;
    std::optional<qreal> lastEnd;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const TupletPlace& place = places.at(i);
        const TupletRoom& ink = inks.at(i);
        if (ink.from <= ink.to) {
            const qreal from = ticks.at(i) + place.scale * (ink.from - ticks.at(i)) + place.shift;
            const qreal to = from + place.scale * (ink.to - ink.from);
            if (lastEnd && from < *lastEnd + how.gap - 0.5) set.apart = false;
            lastEnd = to;
            set.ink = set.ink.from > set.ink.to
                          ? TupletRoom{from, to}
                          : TupletRoom{qMin(set.ink.from, from), qMax(set.ink.to, to)};
        }
        const QPointF pivot = how.axes.at(pieces.at(i).at, pieces.at(i).across.value_or(across));
        const QPointF moved = pivot + how.axes.at(place.shift, aside.at(i));
        if (const QRectF& box = boxes.at(i); !box.isNull()) {
            // Its ink across once set, for what is drawn beside the pieces.
            const TupletRoom own = how.axes.vertical ? TupletRoom{box.left(), box.right()}
                                                     : TupletRoom{box.top(), box.bottom()};
            const qreal pivotAcross = pieces.at(i).across.value_or(across);
            const qreal a = pivotAcross + place.scale * (own.from - pivotAcross) + aside.at(i);
            const qreal b = pivotAcross + place.scale * (own.to - pivotAcross) + aside.at(i);
            set.across = set.across.from > set.across.to
                             ? TupletRoom{a, b}
                             : TupletRoom{qMin(set.across.from, a), qMax(set.across.to, b)};
        }
        canvas.save();
        canvas.translate(moved.x(), moved.y());
        canvas.scale(place.scale, place.scale);
        canvas.translate(-pivot.x(), -pivot.y());
        canvas.drawRecording(pieces.at(i).drawing);
        canvas.restore();
    }
    return set;
}

TupletSet setStaggeredTuplet(Canvas& canvas, const QList<TupletPiece>& pieces,
                             const QList<TupletRoom>& rooms, const TupletFit& how,
                             const QList<TupletRoom>* acrossRules) {
    const qsizetype n = pieces.size();
    QRectF all;
    const QList<QRectF> boxes = inkBoxes(pieces, all);
    const bool down = how.axes.vertical;
    const qreal middle = how.pivotAcross.value_or(down ? all.center().x() : all.center().y());
    const auto pivotOf = [&](qsizetype i) { return pieces.at(i).across.value_or(middle); };
    // Each piece's ink along and across once scaled by s about its tick and line.
    const auto scaled = [&](qsizetype i, qreal s, bool alongTime) {
        const QRectF& box = boxes.at(i);
        const qreal pivot = alongTime ? pieces.at(i).at : pivotOf(i);
        const TupletRoom own = alongTime == down ? TupletRoom{box.top(), box.bottom()}
                                                 : TupletRoom{box.left(), box.right()};
        return TupletRoom{pivot + s * (own.from - pivot), pivot + s * (own.to - pivot)};
    };
    // The tops along time at scale s: each piece at its own spot where it
    // stands clear there (packed: as soon as it may), else after what it
    // must follow; false where the rooms cannot hold them so.
    const auto placeAt = [&](qreal s, const QList<TupletRoom>& in, bool packed,
                             QList<qreal>& tops) {
        tops = QList<qreal>(n, 0);
        if (in.isEmpty()) return false;
        bool fits = true;
        qsizetype room = 0;
        std::optional<qsizetype> previous;
        for (qsizetype i = 0; i < n; ++i) {
            if (boxes.at(i).isNull()) continue;
            const TupletRoom ink = scaled(i, s, true);
            const TupletRoom side = scaled(i, s, false);
            const qreal length = ink.to - ink.from;
            qreal top = packed ? -std::numeric_limits<qreal>::max() : ink.from;
            if (previous) {
                const TupletRoom before = scaled(*previous, s, true);
                top = qMax(top, tops.at(*previous) + (before.to - before.from) / 2);
            }
            for (qsizetype j = 0; j < i; ++j) {
                if (boxes.at(j).isNull()) continue;
                const TupletRoom other = scaled(j, s, false);
                if (other.from < side.to + how.gap && other.to > side.from - how.gap) {
                    const TupletRoom o = scaled(j, s, true);
                    top = qMax(top, tops.at(j) + (o.to - o.from) + how.gap);
                }
            }
            while (room < in.size() &&
                   qMax(top, in.at(room).from + how.gap) + length > in.at(room).to - how.gap + 1e-9)
                ++room;
            if (room >= in.size()) {
                fits = false;
                room = in.size() - 1;
            }
            tops[i] = qMax(top, in.at(room).from + how.gap);
            previous = i;
        }
        return fits;
    };
    const QList<TupletRoom> free = afterNotesBefore(rooms, how, all);
    QList<TupletRoom> whole;
    if (acrossRules) {
        whole = *acrossRules;
        if (!whole.isEmpty() && !free.isEmpty())
            whole.first().from = qMax(whole.first().from, free.first().from);
    }
    QList<qreal> tops;
    qreal scale = how.least;
    bool found = false;
    // From the largest scale down, in steps of a hundredth: the rooms
    // between the rules, then the note's whole stretch; each with the
    // pieces at their own spots, then packed from the start.
    constexpr qreal kStep = 0.01;
    for (qreal s = how.most; s >= how.least - 1e-9 && !found; s -= kStep) {
        for (const QList<TupletRoom>* in : {&free, static_cast<const QList<TupletRoom>*>(&whole)}) {
            if (in == &whole && !acrossRules) continue;
            if (placeAt(s, *in, false, tops) || placeAt(s, *in, true, tops)) {
                scale = s;
                found = true;
                break;
            }
        }
    }
    if (!found) placeAt(scale, acrossRules && !whole.isEmpty() ? whole : free, true, tops);
    TupletSet set;
    set.scale = scale;
    set.apart = found;
    for (qsizetype i = 0; i < n; ++i) {
        const TupletPiece& piece = pieces.at(i);
        qreal shift = 0;
        if (!boxes.at(i).isNull()) {
            const TupletRoom ink = scaled(i, scale, true);
            shift = tops.at(i) - ink.from;
            const TupletRoom at{ink.from + shift, ink.to + shift};
            set.ink = set.ink.from > set.ink.to
                          ? at
                          : TupletRoom{qMin(set.ink.from, at.from), qMax(set.ink.to, at.to)};
            const TupletRoom side = scaled(i, scale, false);
            set.across =
                set.across.from > set.across.to
                    ? side
                    : TupletRoom{qMin(set.across.from, side.from), qMax(set.across.to, side.to)};
        }
        const QPointF pivot = how.axes.at(piece.at, pivotOf(i));
        const QPointF moved = pivot + how.axes.at(shift, 0);
        canvas.save();
        canvas.translate(moved.x(), moved.y());
        canvas.scale(scale, scale);
        canvas.translate(-pivot.x(), -pivot.y());
        canvas.drawRecording(piece.drawing);
        canvas.restore();
    }
    return set;
}

TupletSet setRowTuplet(Canvas& canvas, qint64 n,
                       const std::function<void(Canvas&, qint64, qreal)>& draw,
                       const std::function<qreal(qint64)>& at, TupletRoom room, qreal across,
                       TupletFit how) {
    QList<TupletPiece> pieces;
    for (qint64 k = 0; k < n; ++k) {
        Canvas own(canvas.size());
        draw(own, k, at(k));
        pieces.append({own.take(), at(k), std::nullopt});
    }
    how.axes = LineAxes{false};
    how.pivotAcross = across;
    return setTupletPieces(canvas, pieces, {room}, how);
}

}  // namespace kit
