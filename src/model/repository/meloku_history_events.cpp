// Frozen events: how a snapshot keeps an event, and how two snapshots, or a
// snapshot and the live list, are compared. See meloku_history_events.h.

#include "model/repository/meloku_history_events.h"

namespace meloku_history {

// The same object, or two nulls, passes at once without a look at the contents; one null against
// an event fails, so the fields below are read only when both exist.
bool sameFrozen(const MelokuFrozenScore* a, const MelokuFrozenScore* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // The test that `more` is set in both or in neither has to come before the two vectors are
    // dereferenced.
    return a->ch == b->ch && a->position == b->position && a->length == b->length &&
           a->count == b->count && a->kind == b->kind && a->mask == b->mask &&
           a->first == b->first && !a->more == !b->more && (!a->more || *a->more == *b->more);
}

// Only sizes are compared, chunk by chunk, not which events the pieces name. Without a snapshot,
// only an empty set of pieces lines up.
bool linedUp(const FromPieces& pieces, const MelokuHistoryEvents* events) {
    if (!events) return pieces.empty();
    if (pieces.size() != events->chunks.size()) return false;
    for (size_t c = 0; c < pieces.size(); ++c) {
        if (pieces[c].size() != events->chunks[c]->events.size()) return false;
    }
    return true;
}

// The event at index j of the pieces taken as one list; null past its end.
const MelokuScore* pieceAt(const FromPieces& pieces, qsizetype j) {
    // `j` must not be negative. It is made relative to each next piece: with pieces of 3 and 4
    // events, j = 5 becomes 2 and gives the third event of the second piece.
    for (const auto& piece : pieces) {
        if (j < qsizetype(piece.size())) return piece[size_t(j)];
        j -= qsizetype(piece.size());
    }
    return nullptr;
}

// The live events [at, at + count) as a piece.
std::vector<const MelokuScore*> pieceOf(const QList<MelokuScorePtr>& live, qsizetype at,
                                        qsizetype count) {
    // The piece holds plain pointers and keeps no event alive. The caller makes sure that at +
    // count stays within the list, as piecesOf does before each call.
    std::vector<const MelokuScore*> piece;
    piece.reserve(size_t(count));
    for (qsizetype i = at; i < at + count; ++i) piece.push_back(live[i].get());
    return piece;
}

// The pieces of chunks [first, end), the first of them starting at the
// list's event `at`; none when the list ends before them.
std::optional<FromPieces> piecesOf(const QList<MelokuScorePtr>& live,
                                   const std::vector<const Chunk*>& chunks, size_t first,
                                   size_t end, qsizetype at) {
    FromPieces pieces;
    pieces.reserve(end - first);
    for (size_t c = first; c < end; ++c) {
        const qsizetype size = qsizetype(chunks[c]->events.size());
        if (at + size > live.size()) return std::nullopt;
        pieces.push_back(pieceOf(live, at, size));
        at += size;
    }
    return pieces;
}

namespace {

// How many events from the front of both (or from the back, `fromBack`) are
// the same frozen objects, at most `most`.
qsizetype sharedRun(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b, qsizetype most,
                    bool fromBack) {
    // Both lambdas count from the chosen end, so one loop serves the front and the back.
    const auto chunkAt = [fromBack](const MelokuHistoryEvents& s, size_t i) -> const Chunk& {
        return *s.chunks[fromBack ? s.chunks.size() - 1 - i : i];
    };
    const auto eventAt = [fromBack](const Chunk& c, size_t k) -> const Frozen& {
        return c.events[fromBack ? c.events.size() - 1 - k : k];
    };
    qsizetype run = 0;
    size_t ca = 0, cb = 0, ka = 0, kb = 0;
    while (run < most && ca < a.chunks.size() && cb < b.chunks.size()) {
        const Chunk& x = chunkAt(a, ca);
        const Chunk& y = chunkAt(b, cb);
        // A shared chunk can be skipped whole only when both sides stand at its start.
        if (ka == 0 && kb == 0 && &x == &y) {
            run += qsizetype(x.events.size());
            ++ca;
            ++cb;
            continue;
        }
        // Only the side whose chunk is used up moves on, so different cuts still match: with 2 + 3
        // events against 5, the first side enters its second chunk while the other stays at its
        // third event.
        if (ka == x.events.size()) {
            ++ca;
            ka = 0;
            continue;
        }
        if (kb == y.events.size()) {
            ++cb;
            kb = 0;
            continue;
        }
        // This compares the pointers, so equal contents in two separate frozen objects end the
        // run.
        if (eventAt(x, ka) != eventAt(y, kb)) break;
        ++ka;
        ++kb;
        ++run;
    }
    // A chunk skipped whole may overshoot: with `most` 3 and a shared chunk of 5, the run is cut
    // back to 3.
    return std::min(run, most);
}

}  // namespace

DifferingStretch differingStretch(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b) {
    const qsizetype most = std::min(a.count, b.count);
    DifferingStretch out;
    out.lo = sharedRun(a, b, most, false);
    // The tail may only use what the front left, so the two never overlap. With 10 and 12 events
    // and lo = 4, the tail is at most 6; at 6, a's stretch [4, 4) is empty and b's is [4, 6).
    out.tail = sharedRun(a, b, most - out.lo, true);
    return out;
}

bool sameFrozenEvents(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b) {
    if (a.count != b.count) return false;
    // The counts are equal, so [lo, hi) covers the same indexes in both snapshots, and only that
    // stretch needs comparing by content.
    const DifferingStretch d = differingStretch(a, b);
    const qsizetype hi = a.count - d.tail;
    std::vector<const MelokuFrozenScore*> mine;
    mine.reserve(size_t(hi - d.lo));
    forEachFrozen(a, d.lo, hi, [&](const Frozen& f) { mine.push_back(f.get()); });
    size_t k = 0;
    bool same = true;
    forEachFrozen(b, d.lo, hi,
                  [&](const Frozen& f) { same = same && sameFrozen(mine[k++], f.get()); });
    return same;
}

bool endsHold(const MelokuHistoryEvents& events) {
    if (events.ends.size() != events.chunks.size()) return false;
    // Each end is the running sum of the sizes: chunks of 3 and 4 events need ends 3 and 7, and a
    // count of 7.
    qsizetype at = 0;
    for (size_t c = 0; c < events.chunks.size(); ++c) {
        at += qsizetype(events.chunks[c]->events.size());
        if (events.ends[c] != at) return false;
    }
    if (at != events.count || events.blocks.size() != events.blockEnds.size()) return false;
    // `c` runs on across the blocks, so each owner must be the very chunk that `chunks` lists at
    // that position.
    size_t c = 0;
    for (size_t b = 0; b < events.blocks.size(); ++b) {
        if (!events.blocks[b] || events.blocks[b]->empty()) return false;
        for (const MelokuHistoryEvents::ChunkPtr& owner : *events.blocks[b])
            if (c >= events.chunks.size() || owner.get() != events.chunks[c++]) return false;
        if (events.blockEnds[b] != c) return false;
    }
    // Chunks left over here would have no owner in any block.
    return c == events.chunks.size();
}

bool sameAsLive(const MelokuHistoryEvents& events, const QList<MelokuScorePtr>& live) {
    // The bookkeeping must hold as well as the contents, so equal events with wrong ends or owners
    // still give false.
    if (events.count != live.size() || !endsHold(events)) return false;
    qsizetype i = 0;
    for (const auto& chunk : events.chunks) {
        for (const Frozen& f : chunk->events) {
            if (i >= live.size() || !sameEvent(f.get(), live[i].get())) return false;
            ++i;
        }
    }
    return i == live.size();
}

QList<MelokuScorePtr> thawAll(const MelokuHistoryEvents& events) {
    QList<MelokuScorePtr> out;
    out.reserve(events.count);
    for (const auto& chunk : events.chunks) {
        // A null frozen event thaws to a null entry, which keeps the indexes in step with the
        // snapshot.
        for (const Frozen& f : chunk->events) out.append(thawScore(f.get()));
    }
    return out;
}

}  // namespace meloku_history
