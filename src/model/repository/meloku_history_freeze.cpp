// Freezing the live events into a snapshot.
//
// Contract: whatever the matching below decides, a frozen event is only ever
// taken over from the previous snapshot when its live event is the same
// untouched object at the matching place or compares equal, so a poor match
// costs memory, never correctness. Two ways:
//  - freezeEvents walks the whole list against the previous snapshot;
//  - MelokuHistory::freezeEdited freezes again only the chunks of the
//    stretch the repository's operations changed, when the tie says where
//    it is.

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "model/repository/meloku_history.h"
#include "model/repository/meloku_history_events.h"

namespace meloku_history {

namespace {

// How far the matching of live events against the previous snapshot looks
// ahead after a mismatch, on either side.
constexpr qsizetype lookAhead = 8;
// How far ahead the walk asks for memory.
constexpr qsizetype prefetchAhead = 6;

// Asks for memory ahead of its comparison: the walk is bound by memory, not
// by the comparisons themselves.
template <typename T>
void prefetchObject(const T* p) {
    if (!p) return;
    const char* c = reinterpret_cast<const char*>(p);
    for (size_t off = 0; off < sizeof(T); off += 64) __builtin_prefetch(c + off);
}

// Whether `a` comes before `b` in the list's order of position and part.
bool orderedBefore(const MelokuFrozenScore& a, const MelokuScore& b) {
    return a.position < b.position || (a.position == b.position && a.ch < b.ch);
}
bool orderedAfter(const MelokuFrozenScore& a, const MelokuScore& b) {
    return a.position > b.position || (a.position == b.position && a.ch > b.ch);
}

// One walk of freezeEvents: the live list `i` against the previous
// snapshot's events `j`, the result built chunk by chunk.
class ListFreezer {
  public:
    ListFreezer(const QList<MelokuScorePtr>& live, const MelokuHistoryEvents* prev,
                const FromPieces* from, const std::vector<const MelokuScore*>& touched)
        : live_(live), prev_(prev), from_(from), touched_(touched), n_(live.size()) {
        if (prev_) {
            starts_.reserve(prev_->chunks.size());
            for (const auto& chunk : prev_->chunks) {
                starts_.push_back(m_);
                m_ += qsizetype(chunk->events.size());
            }
        }
        if (from_ && !linedUp(*from_, prev_)) from_ = nullptr;
        // Few events are touched between two snapshots; a sorted list answers
        // the question per event without hashing.
        std::sort(touched_.begin(), touched_.end());
        result_->count = n_;
    }

    std::shared_ptr<const MelokuHistoryEvents> run();

  private:
    // ---- The previous events by flat index: chunk starts, and cursors that
    // find the chunk of an index (the walk moves forward, look-aheads a
    // little further).
    size_t chunkOf(qsizetype j) const {
        return size_t(std::upper_bound(starts_.begin(), starts_.end(), j) - starts_.begin()) - 1;
    }
    const Frozen* frozenAt(qsizetype j, size_t& cursor) const {
        if (cursor >= starts_.size() || j < starts_[cursor] ||
            j >= starts_[cursor] + qsizetype(prev_->chunks[cursor]->events.size())) {
            cursor = chunkOf(j);
        }
        return &prev_->chunks[cursor]->events[size_t(j - starts_[cursor])];
    }
    const Frozen* before(qsizetype j) { return frozenAt(j, cursor_); }
    const MelokuScore* fromAt(qsizetype j) {
        frozenAt(j, fromCursor_);
        return (*from_)[fromCursor_][size_t(j - starts_[fromCursor_])];
    }
    bool untouched(const MelokuScore* e) const {
        return touched_.empty() || !std::binary_search(touched_.begin(), touched_.end(), e);
    }
    // Whether live event i may take over the previous event j.
    bool sameAt(qsizetype j, qsizetype i) {
        const MelokuScore* cur = live_[i].get();
        if (from_ && cur && fromAt(j) == cur && untouched(cur)) return true;
        return sameEvent(before(j)->get(), cur);
    }
    // Whether the live events from `i` on are chunk c's, untouched.
    bool sameObjects(size_t c, qsizetype i) const {
        const FromPiece& was = (*from_)[c];
        for (size_t k = 0; k < was.size(); ++k) {
            const MelokuScore* cur = live_[i + qsizetype(k)].get();
            if (!cur || was[k] != cur || !untouched(cur)) return false;
        }
        return true;
    }

    // ---- The chunks of the result. An event goes into the pending chunk,
    // which ends after an event that ends chunks or at the longest length; a
    // pending chunk equal to a previous one is that one.
    void emitChunk();
    // `f`, taken over from `prev`'s index `at`, or frozen afresh (-1).
    void put(const Frozen* f, qsizetype at) {
        if (pending_.empty()) pendingFrom_ = at;
        pending_.push_back(f);
        if (endsChunk(f->get()) || pending_.size() >= chunkMax) emitChunk();
    }
    // Whether a previous chunk ended by the rule of `put` (not only because
    // the list ended there), so that taking it over whole cuts the result
    // where event by event would.
    static bool endsByRule(const Chunk& c) {
        return !c.events.empty() &&
               (endsChunk(c.events.back().get()) || c.events.size() >= chunkMax);
    }
    void freezeLive(qsizetype i) {
        const MelokuScorePtr& e = live_[i];
        fresh_.push_back(e ? freezeScore(*e, &sharedRecords_) : Frozen());
        put(&fresh_.back(), -1);
    }
    void takeOver() {
        put(before(j_), j_);
        ++i_;
        ++j_;
    }

    // ---- The steps of the walk; each returns whether it moved on.
    bool takeWholeChunk();
    bool takeStayedEvent();
    bool resync();
    void stepByOrder();

    const QList<MelokuScorePtr>& live_;
    const MelokuHistoryEvents* prev_;
    const FromPieces* from_;
    std::vector<const MelokuScore*> touched_;
    const qsizetype n_;
    qsizetype m_ = 0;
    std::vector<qsizetype> starts_;
    size_t cursor_ = 0;
    size_t aheadCursor_ = 0;
    size_t fromCursor_ = 0;
    qsizetype i_ = 0;
    qsizetype j_ = 0;
    std::shared_ptr<MelokuHistoryEvents> result_ = std::make_shared<MelokuHistoryEvents>();
    std::vector<const Frozen*> pending_;
    // Where in `prev` the pending chunk's first event was taken from; -1 when
    // it was frozen afresh. Only a previous chunk starting there can be equal.
    qsizetype pendingFrom_ = -1;
    std::deque<Frozen> fresh_;
    FrozenRecordsBySource sharedRecords_;
};

void ListFreezer::emitChunk() {
    if (pending_.empty()) return;
    if (pendingFrom_ >= 0) {
        const size_t c = chunkOf(pendingFrom_);
        const std::vector<Frozen>& old = prev_->chunks[c]->events;
        if (starts_[c] == pendingFrom_ && old.size() == pending_.size() &&
            std::equal(old.begin(), old.end(), pending_.begin(),
                       [](const Frozen& a, const Frozen* b) { return a.get() == b->get(); })) {
            result_->append(prev_->owned(c));
            pending_.clear();
            return;
        }
    }
    auto chunk = std::make_shared<Chunk>();
    chunk->events.reserve(pending_.size());
    for (const Frozen* f : pending_) chunk->events.push_back(*f);
    result_->append(std::move(chunk));
    pending_.clear();
}

// A whole chunk of events that stayed where they were.
bool ListFreezer::takeWholeChunk() {
    if (!pending_.empty()) return false;
    const size_t c = chunkOf(j_);
    const Chunk& chunk = *prev_->chunks[c];
    const qsizetype len = qsizetype(chunk.events.size());
    if (starts_[c] != j_ || i_ + len > n_ || !endsByRule(chunk) || !sameObjects(c, i_))
        return false;
    result_->append(prev_->owned(c));
    i_ += len;
    j_ += len;
    return true;
}

// A single event that stayed where it was: pointers only.
bool ListFreezer::takeStayedEvent() {
    const MelokuScorePtr& cur = live_[i_];
    if (fromAt(j_) != cur.get() || !cur || !untouched(cur.get())) return false;
    takeOver();
    return true;
}

// After a mismatch, a short look-ahead on either side finds removed or
// inserted events.
bool ListFreezer::resync() {
    for (qsizetype k = 1; k <= lookAhead && j_ + k < m_; ++k) {
        if (sameAt(j_ + k, i_)) {
            j_ += k;  // the events in between were removed
            return true;
        }
    }
    for (qsizetype k = 1; k <= lookAhead && i_ + k < n_; ++k) {
        if (sameAt(j_, i_ + k)) {
            while (k-- > 0) freezeLive(i_++);  // inserted events
            return true;
        }
    }
    return false;
}

// Otherwise the order by position and part says which side moves on.
void ListFreezer::stepByOrder() {
    const MelokuFrozenScore* old = before(j_)->get();
    const MelokuScore* cur = live_[i_].get();
    if (old && cur && orderedBefore(*old, *cur)) {
        ++j_;  // the old event is gone
    } else if (old && cur && orderedAfter(*old, *cur)) {
        freezeLive(i_++);  // a new event
    } else {
        freezeLive(i_++);  // changed in place
        ++j_;
    }
}

// Most snapshots follow a small edit, so the two lists run in step.
std::shared_ptr<const MelokuHistoryEvents> ListFreezer::run() {
    while (i_ < n_) {
        if (from_ && j_ < m_ && (takeWholeChunk() || takeStayedEvent())) continue;
        if (!from_) {
            if (i_ + prefetchAhead < n_) prefetchObject(live_[i_ + prefetchAhead].get());
            if (j_ + prefetchAhead < m_)
                prefetchObject(frozenAt(j_ + prefetchAhead, aheadCursor_)->get());
        }
        if (j_ >= m_) {
            freezeLive(i_++);
            continue;
        }
        if (sameAt(j_, i_)) {
            takeOver();
            continue;
        }
        if (!resync()) stepByOrder();
    }
    emitChunk();
    return result_;
}

}  // namespace

std::shared_ptr<const MelokuHistoryEvents> freezeEvents(
    const QList<MelokuScorePtr>& live, const MelokuHistoryEvents* prev, const FromPieces* from,
    const std::vector<const MelokuScore*>& touched) {
    return ListFreezer(live, prev, from, touched).run();
}

}  // namespace meloku_history

// ---- Freezing the edited stretch alone ------------------------------------------

using namespace meloku_history;

namespace {

// The stretch of the list the edits name: [lo, hi) of the list took the
// place of [lo, hiOld) of the tied events.
struct EditedStretch {
    qsizetype lo = 0;
    qsizetype hi = 0;
    qsizetype hiOld = 0;
};

// The previous chunks [c0, c1] that hold the old stretch, made again; the
// old events [start0, end1) they hold.
struct ChunkSpan {
    size_t c0 = 0;
    size_t c1 = 0;
    qsizetype start0 = 0;
    qsizetype end1 = 0;
};

ChunkSpan chunkSpanOf(const MelokuHistoryEvents& prev, qsizetype lo, qsizetype hiOld, qsizetype m) {
    // The chunk of the stretch's first event and that of its last (an empty
    // stretch: of the event behind it); past the end, the last chunk.
    const size_t last = prev.chunks.size() - 1;
    ChunkSpan s;
    s.c0 = std::min(prev.chunkOf(lo), last);
    s.c1 = std::max(s.c0, std::min(prev.chunkOf(std::max(hiOld, lo + 1) - 1), last));
    s.start0 = prev.startOf(s.c0);
    s.end1 = s.c1 == last ? m : prev.ends[s.c1];
    return s;
}

// Cuts `stretch` into chunks of at most chunkMax, appending them to
// `region` and their live events (from the list's `start` on) to `made`.
void cutIntoChunks(const std::vector<Frozen>& stretch, const QList<MelokuScorePtr>& live,
                   qsizetype start, std::vector<MelokuHistoryEvents::ChunkPtr>& region,
                   FromPieces& made) {
    const size_t pieces = (stretch.size() + chunkMax - 1) / chunkMax;
    made.reserve(pieces);
    for (size_t p = 0; p < pieces; ++p) {
        const size_t b = stretch.size() * p / pieces;
        const size_t f = stretch.size() * (p + 1) / pieces;
        auto chunk = std::make_shared<Chunk>();
        chunk->events.assign(stretch.begin() + std::ptrdiff_t(b),
                             stretch.begin() + std::ptrdiff_t(f));
        region.push_back(std::move(chunk));
        made.push_back(pieceOf(live, start + qsizetype(b), qsizetype(f - b)));
    }
}

// The frozen events of the chunks made again: the old events before the
// stretch, the list's stretch (an untouched event that was there before
// keeps its frozen copy, the rest frozen afresh), the old events behind it.
// False when the pieces do not line up with the chunks.
bool freezeStretch(const QList<MelokuScorePtr>& live, const MelokuHistoryEvents& prev,
                   const FromPieces& from, const std::vector<const MelokuScore*>& touchedNow,
                   const EditedStretch& st, const ChunkSpan& span, std::vector<Frozen>& stretch) {
    const auto [lo, hi, hiOld] = st;
    const qsizetype start0 = span.start0;
    std::vector<const Frozen*> old;
    std::vector<const MelokuScore*> oldFrom;
    old.reserve(size_t(span.end1 - start0));
    oldFrom.reserve(size_t(span.end1 - start0));
    for (size_t c = span.c0; c <= span.c1; ++c) {
        if (from[c].size() != prev.chunks[c]->events.size()) return false;
        for (const Frozen& f : prev.chunks[c]->events) old.push_back(&f);
        oldFrom.insert(oldFrom.end(), from[c].begin(), from[c].end());
    }
    const qsizetype end1 = span.end1;
    stretch.reserve(size_t((lo - start0) + (hi - lo) + (end1 - hiOld)));
    for (qsizetype k = 0; k < lo - start0; ++k) stretch.push_back(*old[size_t(k)]);
    // Inside the stretch an untouched event that was there before keeps its
    // frozen copy (a batch may span much of the list).
    std::unordered_map<const MelokuScore*, const Frozen*> kept;
    if (hi > lo && hiOld > lo) {
        std::vector<const MelokuScore*> touched(touchedNow);
        std::sort(touched.begin(), touched.end());
        kept.reserve(size_t(hiOld - lo));
        for (qsizetype j = lo; j < hiOld; ++j) {
            const MelokuScore* was = oldFrom[size_t(j - start0)];
            if (was && !std::binary_search(touched.begin(), touched.end(), was))
                kept.emplace(was, old[size_t(j - start0)]);
        }
    }
    for (qsizetype i = lo; i < hi; ++i) {
        const auto found = kept.find(live[i].get());
        if (found != kept.end()) {
            stretch.push_back(*found->second);
        } else {
            stretch.push_back(live[i] ? freezeScore(*live[i]) : Frozen());
        }
    }
    for (size_t k = size_t(hiOld - start0); k < old.size(); ++k) stretch.push_back(*old[k]);
    return true;
}

}  // namespace

std::shared_ptr<const MelokuHistoryEvents> MelokuHistory::freezeEdited(
    const QList<MelokuScorePtr>& live, const MelokuHistoryEvents& prev) {
    const qsizetype n = live.size();
    const qsizetype m = tie_.count;
    const ListEdits e = edits_;
    const std::vector<Piece>& from = tie_.pieces;
    if (!e.known || m == 0 || prev.count != m || prev.chunks.empty() || n != m + e.shift ||
        from.size() != prev.chunks.size()) {
        return nullptr;
    }
    const EditedStretch st{
        .lo = e.any ? e.from : n, .hi = e.any ? e.to : n, .hiOld = (e.any ? e.to : n) - e.shift};
    if (st.lo > st.hi || st.lo < 0 || st.hi > n || st.hiOld < st.lo || st.hiOld > m) return nullptr;
    // The stretch's neighbours must be where the notes say, and so must the
    // list's ends: a list changed behind the repository's back is mostly
    // caught here (the cheap check of the result catches more).
    if (st.lo > 0 && live[st.lo - 1].get() != pieceAt(from, st.lo - 1)) return nullptr;
    if (st.hi < n && live[st.hi].get() != pieceAt(from, st.hiOld)) return nullptr;
    if (st.lo > 0 && (from.front().empty() || live.first().get() != from.front().front()))
        return nullptr;
    if (st.hi < n && (from.back().empty() || live.last().get() != from.back().back()))
        return nullptr;

    const ChunkSpan span = chunkSpanOf(prev, st.lo, st.hiOld, m);
    std::vector<Frozen> stretch;
    if (!freezeStretch(live, prev, from, touched_, st, span, stretch)) return nullptr;

    auto result = std::make_shared<MelokuHistoryEvents>();
    result->count = n;
    result->chunks.reserve(prev.chunks.size() + 2);
    result->ends.reserve(prev.chunks.size() + 2);
    // The blocks the remade chunks stand in are made anew, with the chunks
    // they hold besides those; the other blocks are shared.
    const size_t b0 = prev.blockOf(span.c0);
    const size_t b1 = prev.blockOf(span.c1);
    result->appendBlocks(prev, 0, b0, 0);
    std::vector<MelokuHistoryEvents::ChunkPtr> region;
    for (size_t c = prev.blockStart(b0); c < span.c0; ++c) region.push_back(prev.owned(c));
    // The pieces follow the list the same way: those of the chunks made
    // again are the list's events in the stretch (which starts at start0 in
    // both), the others stay.
    FromPieces made;
    cutIntoChunks(stretch, live, span.start0, region, made);
    for (size_t c = span.c1 + 1; c < prev.blockEnds[b1]; ++c) region.push_back(prev.owned(c));
    result->appendRegion(std::move(region));
    // The chunks behind stand where they stood, moved by the events the
    // stretch gained or lost.
    result->appendBlocks(prev, b1 + 1, prev.blocks.size(), n - m);

    tie_.pieces.erase(tie_.pieces.begin() + std::ptrdiff_t(span.c0),
                      tie_.pieces.begin() + std::ptrdiff_t(span.c1 + 1));
    tie_.pieces.insert(tie_.pieces.begin() + std::ptrdiff_t(span.c0),
                       std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    tied(result.get(), n);
#ifndef NDEBUG
    assertTie(live);
#endif
    return result;
}
