#pragma once
// The frozen events of the undo history, for the history's own files.
//
// A snapshot's events are frozen copies: deep, never changed again, a quarter
// of the size of an event (the five numbers and only the record lists that
// hold something). A snapshot keeps them in chunks that the next snapshot
// takes over when their run is unchanged, so a hundred snapshots of a long
// piece cost little more than one copy of it.
//
// Contract: freezeScore makes a frozen copy that shares no storage with the
// live event (frozen copies of records the live events share may share
// their storage with one another: the history never writes them);
// thawScore makes a new event whose record lists share the history's
// storage only until they are first written, as copies do (a reference into
// a record is only ever taken by a write, which copies first), so an undo of
// a whole long piece adds no second copy of its records; sameEvent tells whether a live event holds
// what a frozen one holds. Chunks end where endsChunk says or at chunkMax events, so an unchanged
// run is cut the same way in every snapshot.

#include <QList>
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "model/document/meloku_score.h"

struct MelokuFrozenScore;

struct MelokuHistoryEvents {
    using Frozen = std::shared_ptr<const MelokuFrozenScore>;
    struct Chunk {
        std::vector<Frozen> events;
    };
    using ChunkPtr = std::shared_ptr<const Chunk>;
    // The chunks in order, read through plain pointers; `blocks` owns them.
    std::vector<const Chunk*> chunks;
    // Where each chunk ends in the list of all events (chunk c holds the
    // events [ends[c - 1], ends[c]), the first from 0): a snapshot finds the
    // chunk of an index, and the checks read a chunk's size, without a visit
    // to every chunk of a long piece (each one a miss of the cache).
    std::vector<qsizetype> ends;
    qsizetype count = 0;

    // The owners of the chunks, in blocks of at most blockMax chunks in
    // their order: block b owns chunks [blockEnds[b - 1], blockEnds[b]). A
    // snapshot after an edit shares every block the edit did not reach with
    // the snapshot before, so it counts a reference per block, not per chunk
    // (a long piece has hundreds of chunks, each count a miss of the cache).
    using Block = std::vector<ChunkPtr>;
    static constexpr size_t blockMax = 32;
    std::vector<std::shared_ptr<Block>> blocks;
    std::vector<size_t> blockEnds;

    qsizetype startOf(size_t c) const { return c == 0 ? 0 : ends[c - 1]; }
    // The chunk that holds event j (0 <= j < count).
    size_t chunkOf(qsizetype j) const {
        return size_t(std::upper_bound(ends.begin(), ends.end(), j) - ends.begin());
    }
    size_t blockOf(size_t c) const {
        return size_t(std::upper_bound(blockEnds.begin(), blockEnds.end(), c) - blockEnds.begin());
    }
    size_t blockStart(size_t b) const { return b == 0 ? 0 : blockEnds[b - 1]; }
    // The owner of chunk c.
    const ChunkPtr& owned(size_t c) const {
        const size_t b = blockOf(c);
        return (*blocks[b])[c - blockStart(b)];
    }
    // Appends a chunk behind the others, into a block of this snapshot's own.
    void append(ChunkPtr chunk) {
        ends.push_back((ends.empty() ? 0 : ends.back()) + qsizetype(chunk->events.size()));
        chunks.push_back(chunk.get());
        // A block shared with another snapshot is never written.
        if (blocks.empty() || blocks.back().use_count() > 1 || blocks.back()->size() >= blockMax) {
            blocks.push_back(std::make_shared<Block>());
            blocks.back()->reserve(blockMax);
            blockEnds.push_back(blockEnds.empty() ? 0 : blockEnds.back());
        }
        blocks.back()->push_back(std::move(chunk));
        ++blockEnds.back();
    }
    // Appends `region`, the chunks of the blocks an edit reached, in blocks of
    // their own: one while they fit twice blockMax, else cut evenly. A block
    // an edit keeps remaking so grows and splits in two, and never leaves a
    // sliver of a chunk or two to make anew beside it.
    void appendRegion(std::vector<ChunkPtr> region) {
        const size_t k = region.size();
        const size_t parts = k <= 2 * blockMax ? 1 : (k + blockMax - 1) / blockMax;
        for (size_t p = 0; p < parts; ++p) {
            auto block = std::make_shared<Block>(
                std::make_move_iterator(region.begin() + std::ptrdiff_t(k * p / parts)),
                std::make_move_iterator(region.begin() + std::ptrdiff_t(k * (p + 1) / parts)));
            if (block->empty()) continue;
            for (const ChunkPtr& chunk : *block) {
                ends.push_back((ends.empty() ? 0 : ends.back()) + qsizetype(chunk->events.size()));
                chunks.push_back(chunk.get());
            }
            blockEnds.push_back(chunks.size());
            blocks.push_back(std::move(block));
        }
    }
    // Appends the chunks of `from`'s blocks [b0, b1), sharing the blocks, the
    // events behind them moved by `shift` places.
    void appendBlocks(const MelokuHistoryEvents& from, size_t b0, size_t b1, qsizetype shift) {
        if (b0 >= b1) return;
        const size_t c0 = from.blockStart(b0);
        const size_t c1 = from.blockEnds[b1 - 1];
        const size_t base = chunks.size();
        chunks.insert(chunks.end(), from.chunks.begin() + std::ptrdiff_t(c0),
                      from.chunks.begin() + std::ptrdiff_t(c1));
        for (size_t c = c0; c < c1; ++c) ends.push_back(from.ends[c] + shift);
        for (size_t b = b0; b < b1; ++b) {
            blocks.push_back(from.blocks[b]);
            blockEnds.push_back(base + from.blockEnds[b] - c0);
        }
    }
};

namespace meloku_history::records {

// ---- Frozen events ----------------------------------------------------------------
//
// A frozen event keeps the five numbers of an event and deep copies of only
// the record lists that hold something (nearly always one), so it is a
// quarter of the size of an event. Comparing the live events with them is
// what a snapshot spends its time on, and that is bound by memory.

inline constexpr auto recordLists = melokuRecordLists;
inline constexpr size_t listCount = std::tuple_size_v<decltype(recordLists)>;
using ListIndexes = std::make_index_sequence<listCount>;

template <size_t K>
using ListType =
    std::remove_cvref_t<decltype(std::declval<MelokuScore&>().*std::get<K>(recordLists))>;

template <typename Seq>
struct VariantOf;
template <size_t... K>
struct VariantOf<std::index_sequence<K...>> {
    using type = std::variant<ListType<K>...>;
};
using RecordList = VariantOf<ListIndexes>::type;

}  // namespace meloku_history::records

struct MelokuFrozenScore {
    qint64 ch = 0;
    qint64 position = 0;
    qint64 length = 0;
    qint64 count = 1;
    qint64 kind = 0;
    quint32 mask = 0;  // bit K: record list K holds something
    // The non-empty lists in list order: the first here, any others behind
    // (rare: a long piece holds one frozen event per event, and an empty
    // vector in each cost more than the pointer).
    meloku_history::records::RecordList first;
    std::unique_ptr<std::vector<meloku_history::records::RecordList>> more;

    const meloku_history::records::RecordList& slot(size_t i) const {
        return i == 0 ? first : (*more)[i - 1];
    }
};

namespace meloku_history {

// The frozen copies of record lists by the live storage they were copied
// from, for one walk over the list: live events that share their records (a
// piece read from its file shares equal ones) share the frozen copy as well.
using FrozenRecordsBySource = std::unordered_map<const void*, records::RecordList>;

using Frozen = MelokuHistoryEvents::Frozen;
using Chunk = MelokuHistoryEvents::Chunk;

namespace records {

// A copy of the list that shares no storage with any live list: the one made
// earlier in the walk from the same storage, or a new one.
template <size_t I>
RecordList frozenList(const ListType<I>& list, FrozenRecordsBySource* shared) {
    const bool sharedStorage = shared && list.isShared();
    if (sharedStorage) {
        const auto found = shared->find(list.constData());
        if (found != shared->end()) return found->second;
    }
    RecordList copy(std::in_place_index<I>, list);
    std::get<I>(copy).detach();
    if (sharedStorage) {
        // Bounded: a walk over a piece of ever new records keeps no table.
        if (shared->size() >= 4096) shared->clear();
        shared->emplace(list.constData(), copy);
    }
    return copy;
}

// The fields of an event besides its records, which a live and a frozen
// event hold alike.
template <typename From, typename To>
void copyHead(const From& from, To& to) {
    to.ch = from.ch;
    to.position = from.position;
    to.length = from.length;
    to.count = from.count;
    to.kind = from.kind;
}

template <size_t... K>
MelokuHistoryEvents::Frozen freezeWith(const MelokuScore& e, std::index_sequence<K...>,
                                       FrozenRecordsBySource* shared) {
    auto f = std::make_shared<MelokuFrozenScore>();
    copyHead(e, *f);
    size_t used = 0;
    const auto keep = [&]<size_t I>(std::integral_constant<size_t, I>) {
        const auto& list = e.*std::get<I>(recordLists);
        if (list.isEmpty()) return;
        f->mask |= quint32(1) << I;
        RecordList copy = frozenList<I>(list, shared);
        if (used++ == 0) {
            f->first = std::move(copy);
        } else {
            if (!f->more) f->more = std::make_unique<std::vector<RecordList>>();
            f->more->push_back(std::move(copy));
        }
    };
    (keep(std::integral_constant<size_t, K>{}), ...);
    return f;
}

template <size_t... K>
MelokuScorePtr thawWith(const MelokuFrozenScore& f, std::index_sequence<K...>) {
    auto e = std::make_shared<MelokuScore>();
    copyHead(f, *e);
    size_t used = 0;
    const auto give = [&]<size_t I>(std::integral_constant<size_t, I>) {
        if (!(f.mask & (quint32(1) << I))) return;
        auto& list = (*e).*std::get<I>(recordLists);
        // Shared until first written: the history's copy is never written.
        list = std::get<I>(f.slot(used++));
    };
    (give(std::integral_constant<size_t, K>{}), ...);
    return e;
}

// Whether the live event equals the frozen one; the records are compared
// with their own operator==.
template <size_t... K>
bool sameWith(const MelokuFrozenScore& f, const MelokuScore& e, std::index_sequence<K...>) {
    if (f.ch != e.ch || f.position != e.position || f.length != e.length || f.count != e.count ||
        f.kind != e.kind) {
        return false;
    }
    size_t used = 0;
    const auto same = [&]<size_t I>(std::integral_constant<size_t, I>) {
        const auto& list = e.*std::get<I>(recordLists);
        const bool held = f.mask & (quint32(1) << I);
        if (list.isEmpty()) return !held;
        return held && std::get<I>(f.slot(used++)) == list;
    };
    return (same(std::integral_constant<size_t, K>{}) && ...);
}

}  // namespace records

// `shared` (when given) lets events of one walk that share their records
// share the frozen copies too.
inline Frozen freezeScore(const MelokuScore& e, FrozenRecordsBySource* shared = nullptr) {
    return records::freezeWith(e, records::ListIndexes{}, shared);
}

inline MelokuScorePtr thawScore(const MelokuFrozenScore* f) {
    return f ? records::thawWith(*f, records::ListIndexes{}) : nullptr;
}

inline bool sameEvent(const MelokuFrozenScore* f, const MelokuScore* e) {
    if (!f || !e) return !f && !e;
    return records::sameWith(*f, *e, records::ListIndexes{});
}

// Whether `ends` holds where every chunk of `events` ends, `count` is their
// sum, and the blocks own exactly the chunks in their order (the whole check
// of a snapshot's own bookkeeping).
bool endsHold(const MelokuHistoryEvents& events);

// Whether two frozen events hold the same.
bool sameFrozen(const MelokuFrozenScore* a, const MelokuFrozenScore* b);

// Longest chunk; the chunks end on average every 512 events (endsChunk).
// Each snapshot holds one plain pointer and one end per chunk (and shares
// their owners by blocks), and an edit freezes again the chunk it falls in:
// about 500 events keeps both small at a few hundred thousand.
constexpr size_t chunkMax = 1024;
// Whether a chunk ends after this frozen event. Deciding it by the frozen
// object itself (about one in 512) cuts an unchanged run of events the same
// way in every snapshot, so after an edit the chunks behind it line up with
// the previous snapshot's again and are shared.
inline bool endsChunk(const MelokuFrozenScore* e) {
    const quint64 x = quint64(quintptr(e)) >> 4;
    return ((x * 0x9E3779B97F4A7C15ull) >> 55) == 0;
}

// ---- Pieces: the live events a snapshot's chunks were frozen from ----------

using FromPiece = std::vector<const MelokuScore*>;
using FromPieces = std::vector<FromPiece>;

// Whether the pieces line up with the chunks of `events`, piece by piece.
bool linedUp(const FromPieces& pieces, const MelokuHistoryEvents* events);
// The event at index j of the pieces taken as one list; null past its end.
const MelokuScore* pieceAt(const FromPieces& pieces, qsizetype j);
// The live events [at, at + count) as a piece.
FromPiece pieceOf(const QList<MelokuScorePtr>& live, qsizetype at, qsizetype count);
// The pieces of chunks [first, end), the first of them starting at the
// list's event `at`; none when the list ends before them.
std::optional<FromPieces> piecesOf(const QList<MelokuScorePtr>& live,
                                   const std::vector<const Chunk*>& chunks, size_t first,
                                   size_t end, qsizetype at);

// ---- Whole snapshots ----------------------------------------------------------

// Calls f with each frozen event [from, to) of `events`, passing whole
// chunks before `from` by their sizes.
template <typename F>
void forEachFrozen(const MelokuHistoryEvents& events, qsizetype from, qsizetype to, F&& f) {
    qsizetype at = 0;
    for (const auto& chunk : events.chunks) {
        if (at >= to) break;
        const qsizetype size = qsizetype(chunk->events.size());
        for (qsizetype k = std::max<qsizetype>(0, from - at); k < size && at + k < to; ++k)
            f(chunk->events[size_t(k)]);
        at += size;
    }
}

// Where two snapshots' events differ: the first `lo` and the last `tail`
// events of both are the same frozen objects; in between, a's
// [lo, a.count - tail) stands where b's [lo, b.count - tail) stands. Chunks
// and frozen events shared by both are passed without a look inside, so two
// snapshots a small step apart are told apart in a walk over their chunks.
// The two may cut the same run of events into chunks differently (one frozen
// by comparing the whole list, the other by remaking the chunks of an
// edit's stretch): the walk goes on across chunk ends until the events
// differ, else the stretch would take in unchanged events up to a chunk's
// end.
struct DifferingStretch {
    qsizetype lo = 0;
    qsizetype tail = 0;
};
DifferingStretch differingStretch(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b);
// Whether two snapshots hold equal events.
bool sameFrozenEvents(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b);
// Whether the snapshot holds what the live list holds, event by event.
bool sameAsLive(const MelokuHistoryEvents& events, const QList<MelokuScorePtr>& live);
// The snapshot's events as new objects.
QList<MelokuScorePtr> thawAll(const MelokuHistoryEvents& events);

// ---- Freezing -----------------------------------------------------------------

// Freezes the live events, taking over from `prev` (the newest snapshot's
// events, if any) every frozen event equal to its live counterpart and every
// chunk whose run is unchanged.
//
// `from` (when known) names the live event each of `prev`'s frozen events was
// taken from, in pieces lined up with its chunks; such an event, found again
// at the matching place and not among the touched ones, is taken over by
// identity alone, and a whole chunk of them at once. Everything else is
// compared by content.
std::shared_ptr<const MelokuHistoryEvents> freezeEvents(
    const QList<MelokuScorePtr>& live, const MelokuHistoryEvents* prev, const FromPieces* from,
    const std::vector<const MelokuScore*>& touched);

}  // namespace meloku_history
