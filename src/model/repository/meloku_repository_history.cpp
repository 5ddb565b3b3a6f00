// The undo history of the repository.
//
// A snapshot must behave like a deep copy of the document, yet a hundred of
// them of a large document must not cost a hundred copies. So the events of a
// snapshot are frozen copies (deep, never changed again) that the next
// snapshot takes over for every live event that still compares equal, and
// they are kept in chunks that the next snapshot also takes over when their
// run of frozen events is unchanged. Parts, names and markers are few; they
// are copied per record and likewise shared while equal.
//
// Frozen copies never share storage with the live document (their record
// lists are detached copies), so even a reference into a live record list
// that someone keeps across a snapshot cannot reach the history; and undo
// hands out new events with lists of their own, so later edits never reach a
// snapshot either.

#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <deque>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"

namespace {

// ---- Frozen events ----------------------------------------------------------------
//
// A frozen event keeps the five numbers of an event and deep copies of only
// the record lists that hold something (nearly always one), so it is a
// quarter of the size of an event. Comparing the live events with them is
// what a snapshot spends its time on, and that is bound by memory.

constexpr auto recordLists =
    std::make_tuple(&MelokuScore::shakuhachiList, &MelokuScore::shinobueList,
                    &MelokuScore::shamisenList, &MelokuScore::kotoList, &MelokuScore::taishouList,
                    &MelokuScore::sanshinList, &MelokuScore::taikoList, &MelokuScore::narimonoList,
                    &MelokuScore::biwaList, &MelokuScore::hichirikiList, &MelokuScore::ryutekiList,
                    &MelokuScore::shouList, &MelokuScore::seiyouList, &MelokuScore::kashiList,
                    &MelokuScore::commentList, &MelokuScore::tieList);
constexpr size_t listCount = std::tuple_size_v<decltype(recordLists)>;
using ListIndexes = std::make_index_sequence<listCount>;

// An event with a record list this table misses would lose it in undo.
static_assert(sizeof(MelokuScore) ==
                  5 * sizeof(qint64) + listCount * sizeof(MelokuRecordList<int>),
              "every record list of MelokuScore must be listed in recordLists");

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

}  // namespace

struct MelokuFrozenScore {
    qint64 ch = 0;
    qint64 position = 0;
    qint64 length = 0;
    qint64 count = 1;
    qint64 kind = 0;
    quint32 mask = 0;  // bit K: record list K holds something
    // The non-empty lists in list order: the first here, any others behind.
    RecordList first;
    std::vector<RecordList> more;

    const RecordList& slot(size_t i) const { return i == 0 ? first : more[i - 1]; }
};

struct MelokuHistoryEvents {
    using Frozen = std::shared_ptr<const MelokuFrozenScore>;
    struct Chunk {
        std::vector<Frozen> events;
    };
    std::vector<std::shared_ptr<const Chunk>> chunks;
    qsizetype count = 0;
};

namespace {

using Frozen = MelokuHistoryEvents::Frozen;
using Chunk = MelokuHistoryEvents::Chunk;

template <size_t... K>
Frozen freezeScore(const MelokuScore& e, std::index_sequence<K...>) {
    auto f = std::make_shared<MelokuFrozenScore>();
    f->ch = e.ch;
    f->position = e.position;
    f->length = e.length;
    f->count = e.count;
    f->kind = e.kind;
    size_t used = 0;
    const auto keep = [&]<size_t I>(std::integral_constant<size_t, I>) {
        const auto& list = e.*std::get<I>(recordLists);
        if (list.isEmpty()) return;
        f->mask |= quint32(1) << I;
        RecordList copy(std::in_place_index<I>, list);
        std::get<I>(copy).detach();  // shares no storage with the live event
        if (used++ == 0) {
            f->first = std::move(copy);
        } else {
            f->more.push_back(std::move(copy));
        }
    };
    (keep(std::integral_constant<size_t, K>{}), ...);
    return f;
}

Frozen freezeScore(const MelokuScore& e) {
    return freezeScore(e, ListIndexes{});
}

template <size_t... K>
MelokuScorePtr thawScore(const MelokuFrozenScore& f, std::index_sequence<K...>) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = f.ch;
    e->position = f.position;
    e->length = f.length;
    e->count = f.count;
    e->kind = f.kind;
    size_t used = 0;
    const auto give = [&]<size_t I>(std::integral_constant<size_t, I>) {
        if (!(f.mask & (quint32(1) << I))) return;
        auto& list = (*e).*std::get<I>(recordLists);
        list = std::get<I>(f.slot(used++));
        list.detach();  // the new event shares no storage with the history
    };
    (give(std::integral_constant<size_t, K>{}), ...);
    return e;
}

MelokuScorePtr thawScore(const MelokuFrozenScore* f) {
    return f ? thawScore(*f, ListIndexes{}) : nullptr;
}

// Whether the live event equals the frozen one; the records are compared
// with their own operator==.
template <size_t... K>
bool sameScore(const MelokuFrozenScore& f, const MelokuScore& e, std::index_sequence<K...>) {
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

bool sameEvent(const MelokuFrozenScore* f, const MelokuScore* e) {
    if (!f || !e) return !f && !e;
    return sameScore(*f, *e, ListIndexes{});
}

// How far the matching of live events against the previous snapshot looks
// ahead after a mismatch, on either side.
constexpr qsizetype lookAhead = 8;
// Longest chunk; the chunks end on average every 512 events (below). Each
// snapshot holds one pointer per chunk, and an edit freezes again the chunk it
// falls in: about 500 events keeps both small at a few hundred thousand.
constexpr size_t chunkMax = 1024;

// Whether a chunk ends after this frozen event. Deciding it by the frozen
// object itself (about one in 512) cuts an unchanged run of events the same
// way in every snapshot, so after an edit the chunks behind it line up with
// the previous snapshot's again and are shared.
bool endsChunk(const MelokuFrozenScore* e) {
    const quint64 x = quint64(quintptr(e)) >> 4;
    return ((x * 0x9E3779B97F4A7C15ull) >> 55) == 0;
}

// Asks for memory ahead of its comparison: the walk is bound by memory, not
// by the comparisons themselves.
template <typename T>
void prefetchObject(const T* p) {
    if (!p) return;
    const char* c = reinterpret_cast<const char*>(p);
    for (size_t off = 0; off < sizeof(T); off += 64) __builtin_prefetch(c + off);
}

// ---- Parts, names and markers ----------------------------------------------

// A copy that shares no list storage with its source.
template <typename T>
std::shared_ptr<T> deepCopy(const T& r) {
    auto c = std::make_shared<T>(r);
    if constexpr (std::is_same_v<T, MelokuTuning>) c->customList.detach();
    if constexpr (std::is_same_v<T, MelokuBeat> || std::is_same_v<T, MelokuTempo>) {
        c->signature.detach();
    }
    return c;
}

// The snapshot's copy of one record list: the previous snapshot's record
// where it is equal at the same place, else a new deep copy; the previous
// list itself when nothing changed.
template <typename T>
QList<std::shared_ptr<T>> freezeRecords(const QList<std::shared_ptr<T>>& live,
                                        const QList<std::shared_ptr<T>>* prev) {
    QList<std::shared_ptr<T>> out;
    out.reserve(live.size());
    bool allShared = prev && prev->size() == live.size();
    for (qsizetype i = 0; i < live.size(); ++i) {
        const std::shared_ptr<T>& r = live[i];
        if (prev && i < prev->size() && (*prev)[i] && r && *(*prev)[i] == *r) {
            out.append((*prev)[i]);
            continue;
        }
        out.append(r ? deepCopy(*r) : nullptr);
        allShared = false;
    }
    return allShared ? *prev : out;
}

template <typename T>
QList<std::shared_ptr<T>> restoreRecords(const QList<std::shared_ptr<T>>& frozen) {
    QList<std::shared_ptr<T>> out;
    out.reserve(frozen.size());
    for (const std::shared_ptr<T>& r : frozen) out.append(r ? deepCopy(*r) : nullptr);
    return out;
}

// Calls f with the member pointer of every document field.
template <typename F>
void forEachDocumentField(F&& f) {
    std::apply([&](auto... field) { (f(field), ...); }, melokuDocumentFields);
}

// ---- Events -------------------------------------------------------------------

using FromPieces = std::vector<std::vector<const MelokuScore*>>;

// Whether the pieces line up with the chunks of `events`, piece by piece.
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
    for (const auto& piece : pieces) {
        if (j < qsizetype(piece.size())) return piece[size_t(j)];
        j -= qsizetype(piece.size());
    }
    return nullptr;
}

// The live events [at, at + count) as a piece.
std::vector<const MelokuScore*> pieceOf(const QList<MelokuScorePtr>& live, qsizetype at,
                                        qsizetype count) {
    std::vector<const MelokuScore*> piece;
    piece.reserve(size_t(count));
    for (qsizetype i = at; i < at + count; ++i) piece.push_back(live[i].get());
    return piece;
}

// The pieces of chunks [first, end), the first of them starting at the
// list's event `at`; none when the list ends before them.
std::optional<FromPieces> piecesOf(const QList<MelokuScorePtr>& live,
                                   const std::vector<std::shared_ptr<const Chunk>>& chunks,
                                   size_t first, size_t end, qsizetype at) {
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
    const QList<MelokuScorePtr>& live, const MelokuHistoryEvents* prev,
    const FromPieces* from, const std::vector<const MelokuScore*>& touched) {
    // The previous events by flat index: chunk starts, and a cursor that
    // finds the chunk of an index (the walk moves forward, look-aheads a
    // little further).
    std::vector<qsizetype> starts;
    qsizetype m = 0;
    if (prev) {
        starts.reserve(prev->chunks.size());
        for (const auto& chunk : prev->chunks) {
            starts.push_back(m);
            m += qsizetype(chunk->events.size());
        }
    }
    if (from && !linedUp(*from, prev)) from = nullptr;
    const auto chunkOf = [&](qsizetype j) {
        return size_t(std::upper_bound(starts.begin(), starts.end(), j) - starts.begin()) - 1;
    };
    const auto frozenAt = [&](qsizetype j, size_t& cursor) -> const Frozen* {
        if (cursor >= starts.size() || j < starts[cursor] ||
            j >= starts[cursor] + qsizetype(prev->chunks[cursor]->events.size())) {
            cursor = chunkOf(j);
        }
        return &prev->chunks[cursor]->events[size_t(j - starts[cursor])];
    };
    size_t cursor = 0;
    size_t aheadCursor = 0;
    size_t fromCursor = 0;
    const auto before = [&](qsizetype j) { return frozenAt(j, cursor); };
    const auto fromAt = [&](qsizetype j) {
        frozenAt(j, fromCursor);
        return (*from)[fromCursor][size_t(j - starts[fromCursor])];
    };
    const qsizetype n = live.size();

    // Few events are touched between two snapshots; a sorted list answers
    // the question per event without hashing.
    std::vector<const MelokuScore*> touchedSorted(touched);
    std::sort(touchedSorted.begin(), touchedSorted.end());
    const auto untouched = [&](const MelokuScore* e) {
        return touchedSorted.empty() ||
               !std::binary_search(touchedSorted.begin(), touchedSorted.end(), e);
    };
    const auto sameAt = [&](qsizetype j, qsizetype i) {
        const MelokuScore* cur = live[i].get();
        if (from && cur && fromAt(j) == cur && untouched(cur)) return true;
        return sameEvent(before(j)->get(), cur);
    };
    // Whether the live events from `i` on are chunk c's, untouched.
    const auto sameObjects = [&](size_t c, qsizetype i) {
        const std::vector<const MelokuScore*>& was = (*from)[c];
        for (size_t k = 0; k < was.size(); ++k) {
            const MelokuScore* cur = live[i + qsizetype(k)].get();
            if (!cur || was[k] != cur || !untouched(cur)) return false;
        }
        return true;
    };

    // The chunks of the result. An event goes into the pending chunk, which
    // ends after an event that ends chunks or at the longest length; a
    // pending chunk equal to a previous one is that one.
    auto result = std::make_shared<MelokuHistoryEvents>();
    result->count = n;
    std::vector<const Frozen*> pending;
    // Where in `prev` the pending chunk's first event was taken from; -1 when
    // it was frozen afresh. Only a previous chunk starting there can be equal.
    qsizetype pendingFrom = -1;
    const auto emitChunk = [&] {
        if (pending.empty()) return;
        if (pendingFrom >= 0) {
            const size_t c = chunkOf(pendingFrom);
            const std::vector<Frozen>& old = prev->chunks[c]->events;
            if (starts[c] == pendingFrom && old.size() == pending.size() &&
                std::equal(old.begin(), old.end(), pending.begin(),
                           [](const Frozen& a, const Frozen* b) { return a.get() == b->get(); })) {
                result->chunks.push_back(prev->chunks[c]);
                pending.clear();
                return;
            }
        }
        auto chunk = std::make_shared<Chunk>();
        chunk->events.reserve(pending.size());
        for (const Frozen* f : pending) chunk->events.push_back(*f);
        result->chunks.push_back(std::move(chunk));
        pending.clear();
    };
    // `f`, taken over from `prev`'s index `at`, or frozen afresh (-1).
    const auto put = [&](const Frozen* f, qsizetype at) {
        if (pending.empty()) pendingFrom = at;
        pending.push_back(f);
        if (endsChunk(f->get()) || pending.size() >= chunkMax) emitChunk();
    };
    // Whether a previous chunk ended by the rule of `put` (not only because
    // the list ended there), so that taking it over whole cuts the result
    // where event by event would.
    const auto endsByRule = [](const Chunk& c) {
        return !c.events.empty() &&
               (endsChunk(c.events.back().get()) || c.events.size() >= chunkMax);
    };

    // Match the live list against the previous one. Most snapshots follow a
    // small edit, so the two lists run in step; after a mismatch a short
    // look-ahead on either side finds inserted or removed events, and
    // otherwise the order by position and part says which side moves on.
    // Whatever the matching decides, an event is only ever taken over when it
    // is the same untouched object or compares equal, so a poor match costs
    // memory, never correctness.
    std::deque<Frozen> fresh;
    const auto freezeLive = [&](qsizetype i) {
        const MelokuScorePtr& e = live[i];
        fresh.push_back(e ? freezeScore(*e) : Frozen());
        put(&fresh.back(), -1);
    };
    qsizetype i = 0;
    qsizetype j = 0;
    constexpr qsizetype ahead = 6;
    while (i < n) {
        if (from && j < m) {
            // Whole chunks of events that stayed where they were.
            if (pending.empty()) {
                const size_t c = chunkOf(j);
                const Chunk& chunk = *prev->chunks[c];
                const qsizetype len = qsizetype(chunk.events.size());
                if (starts[c] == j && i + len <= n && endsByRule(chunk) && sameObjects(c, i)) {
                    result->chunks.push_back(prev->chunks[c]);
                    i += len;
                    j += len;
                    continue;
                }
            }
            // Single events that stayed where they were: pointers only.
            if (fromAt(j) == live[i].get() && live[i] && untouched(live[i].get())) {
                put(before(j), j);
                ++i;
                ++j;
                continue;
            }
        }
        if (!from) {
            if (i + ahead < n) prefetchObject(live[i + ahead].get());
            if (j + ahead < m) prefetchObject(frozenAt(j + ahead, aheadCursor)->get());
        }
        const MelokuScore* cur = live[i].get();
        if (j >= m) {
            freezeLive(i++);
            continue;
        }
        if (sameAt(j, i)) {
            put(before(j), j);
            ++i;
            ++j;
            continue;
        }
        bool resynced = false;
        for (qsizetype k = 1; k <= lookAhead && j + k < m; ++k) {
            if (sameAt(j + k, i)) {
                j += k;  // the events in between were removed
                resynced = true;
                break;
            }
        }
        if (resynced) continue;
        const MelokuFrozenScore* old = before(j)->get();
        for (qsizetype k = 1; k <= lookAhead && i + k < n; ++k) {
            if (sameAt(j, i + k)) {
                while (k-- > 0) freezeLive(i++);  // inserted events
                resynced = true;
                break;
            }
        }
        if (resynced) continue;
        if (old && cur &&
            (old->position < cur->position ||
             (old->position == cur->position && old->ch < cur->ch))) {
            ++j;  // the old event is gone
        } else if (old && cur &&
                   (old->position > cur->position ||
                    (old->position == cur->position && old->ch > cur->ch))) {
            freezeLive(i++);  // a new event
        } else {
            freezeLive(i++);  // changed in place
            ++j;
        }
    }
    emitChunk();
    return result;
}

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

// How many events from the front of both (or from the back, `fromBack`) are
// the same frozen objects, at most `most`.
qsizetype sharedRun(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b, qsizetype most,
                    bool fromBack) {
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
        if (ka == 0 && kb == 0 && &x == &y) {
            run += qsizetype(x.events.size());
            ++ca;
            ++cb;
            continue;
        }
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
        if (eventAt(x, ka) != eventAt(y, kb)) break;
        ++ka;
        ++kb;
        ++run;
    }
    return std::min(run, most);
}

DifferingStretch differingStretch(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b) {
    const qsizetype most = std::min(a.count, b.count);
    DifferingStretch out;
    out.lo = sharedRun(a, b, most, false);
    out.tail = sharedRun(a, b, most - out.lo, true);
    return out;
}

bool sameFrozen(const MelokuFrozenScore* a, const MelokuFrozenScore* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->ch == b->ch && a->position == b->position && a->length == b->length &&
           a->count == b->count && a->kind == b->kind && a->mask == b->mask &&
           a->first == b->first && a->more == b->more;
}

// Whether two snapshots hold equal events.
bool sameFrozenEvents(const MelokuHistoryEvents& a, const MelokuHistoryEvents& b) {
    if (a.count != b.count) return false;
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

// Record lists compare by their records' values; a record shared with the
// snapshot is equal without a look.
template <typename T>
bool sameRecords(const QList<std::shared_ptr<T>>& a, const QList<std::shared_ptr<T>>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (!a[i] || !b[i] || !(*a[i] == *b[i])) return false;
    }
    return true;
}

// Whether the document's fields other than its events hold what the
// snapshot's hold.
// The marker lists: time signatures, tempos and repeats (each list of its
// own type).
template <typename Field>
constexpr bool isMarkerField(Field) {
    return std::is_same_v<Field, decltype(&MelokuDocument::beatList)> ||
           std::is_same_v<Field, decltype(&MelokuDocument::tempoList)> ||
           std::is_same_v<Field, decltype(&MelokuDocument::repeatList)>;
}

// Whether the document's fields but the events equal the snapshot's, the
// marker lists left out or not.
bool sameFields(const MelokuData& d, const MelokuData& snapshot, bool markers = true) {
    bool same = true;
    forEachDocumentField([&](auto field) {
        using T = std::remove_cvref_t<decltype(d.*field)>;
        if (!same) return;
        if (!markers && isMarkerField(field)) return;
        if constexpr (std::is_same_v<T, MelokuScoreList>) {
            // The events are frozen apart.
        } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QStringList>) {
            same = d.*field == snapshot.*field;
        } else {
            same = sameRecords(d.*field, snapshot.*field);
        }
    });
    return same;
}

}  // namespace

const MelokuRepository::HistoryEntry* MelokuRepository::entryOf(const MelokuData* snapshot) const {
    // The newest entries are asked for most.
    for (auto h = historyEvents.rbegin(); h != historyEvents.rend(); ++h) {
        if (h->snapshot.get() == snapshot) return &*h;
    }
    return nullptr;
}

const MelokuHistoryEvents* MelokuRepository::eventsOf(const MelokuData* snapshot) const {
    const HistoryEntry* h = entryOf(snapshot);
    return h ? h->events.get() : nullptr;
}

bool MelokuRepository::liveIsNewest() const {
    return !allScoresTouched && touchedScores.empty() && listEdits.known && !listEdits.any &&
           frozenFromOf && frozenFromCount == data->scoreList.size();
}

void MelokuRepository::pruneHistoryEvents() {
    QSet<const MelokuData*> held;
    for (const MelokuDataPtr& s : data->historyList) held.insert(s.get());
    std::erase_if(historyEvents,
                  [&](const HistoryEntry& h) { return !held.contains(h.snapshot.get()); });
}

void MelokuRepository::recordBefore() {
    if (foldingEditScopes == 0) saveHistory();
}

void MelokuRepository::saveHistory() {
    MelokuData& d = *data;
    d.edited = true;
    pruneHistoryEvents();
    const MelokuData* prev = d.historyList.isEmpty() ? nullptr : d.historyList.last().get();

    auto snap = std::make_shared<MelokuData>();
    forEachDocumentField([&](auto field) {
        using T = std::remove_cvref_t<decltype(d.*field)>;
        if constexpr (std::is_same_v<T, MelokuScoreList>) {
            // The events are frozen apart (below); the snapshot's list stays empty.
        } else if constexpr (std::is_same_v<T, QString>) {
            (*snap).*field = d.*field;
        } else if constexpr (std::is_same_v<T, QStringList>) {
            // Texts are shared, but the list is the snapshot's own: a
            // reference into the document's list taken before now must write
            // only there.
            (*snap).*field = d.*field;
            ((*snap).*field).detach();
        } else {
            (*snap).*field = freezeRecords(d.*field, prev ? &(prev->*field) : nullptr);
        }
    });
    snap->ch = d.ch;
    const MelokuHistoryEvents* prevEvents = prev ? eventsOf(prev) : nullptr;
    // Only the commands, whose edit scopes are open now, promise to touch
    // what they change in place; a snapshot taken outside one compares every
    // event.
    const bool fromKnown = prevEvents && (openEditScopes > 0 || recordingCommand) &&
                           !allScoresTouched && frozenFromOf == prevEvents;
    // Most commands change a few neighbouring events through this class's
    // operations: then only that stretch is frozen again.
    std::shared_ptr<const MelokuHistoryEvents> events;
    if (fromKnown) events = freezeEdited(*prevEvents);
    const bool edited = events != nullptr;
    if (!edited) {
        events =
            freezeEvents(d.scoreList, prevEvents, fromKnown ? &frozenFrom : nullptr, touchedScores);
    }
#ifndef NDEBUG
    checkFrozenEvents(*events, d.scoreList);
#endif
    if (!edited) rememberFrozenFrom(events.get(), d.scoreList);

    // The list's form, kept by this class's operations, is only known to
    // hold when every change in place was touched (a command's snapshot) and
    // no event registered for removal may have moved in place yet.
    std::optional<qsizetype> form;
    // "Neither form" may be said of a list that is of one: that is not kept.
    if ((openEditScopes > 0 || recordingCommand) && d.scoreDeleteList.isEmpty() &&
        listOrderKept() && listOrder.tail >= 0)
        form = listOrder.tail;
    d.historyList.append(snap);
    historyEvents.push_back({std::move(snap), std::move(events), form});
    if (d.historyList.size() > historyMax) {
        d.historyList.remove(0, d.historyList.size() - historyMax);
        pruneHistoryEvents();
    }
    qInfo().noquote() << QStringLiteral("saveHistory %1").arg(d.historyList.size());
}

void MelokuRepository::undo() {
    MelokuData& d = *data;
    lastUndo_ = {};
    if (d.historyList.size() <= 1) return;
    d.edited = true;
    // The dropped snapshot's events stay at hand until the restore is done.
    std::shared_ptr<const MelokuHistoryEvents> dropped;
    if (const HistoryEntry* h = entryOf(d.historyList.last().get())) dropped = h->events;
    d.historyList.removeLast();
    pruneHistoryEvents();
    const MelokuDataPtr s = d.historyList.last();
    if (s && !(dropped && undoEvents(*s, *dropped))) {
        forEachDocumentField([&](auto field) {
            using T = std::remove_cvref_t<decltype(d.*field)>;
            if constexpr (std::is_same_v<T, MelokuScoreList>) {
                // The events are thawed apart (below).
            } else if constexpr (std::is_same_v<T, QString>) {
                d.*field = (*s).*field;
            } else if constexpr (std::is_same_v<T, QStringList>) {
                d.*field = (*s).*field;
                (d.*field).detach();
            } else {
                d.*field = restoreRecords((*s).*field);
            }
        });
        d.ch = s->ch;
        QList<MelokuScorePtr> events;
        if (const MelokuHistoryEvents* frozen = eventsOf(s.get())) {
            events.reserve(frozen->count);
            for (const auto& chunk : frozen->chunks) {
                for (const Frozen& f : chunk->events) events.append(thawScore(f.get()));
            }
        } else {
            // A snapshot put there by someone else keeps its events itself.
            events.reserve(s->scoreList.size());
            for (const MelokuScorePtr& e : s->scoreList) events.append(e ? e->clone() : nullptr);
        }
        d.scoreList.edit() = std::move(events);
        journal.noteAll();
        forgetListSplices();
        if (const MelokuHistoryEvents* frozen = eventsOf(s.get())) {
            rememberFrozenFrom(frozen, d.scoreList);
        } else {
            touchAllScores();
        }
    }
    if (s) {
        // The list restored whole is the one the snapshot was taken from: its
        // form then is its form now.
        const HistoryEntry* h = entryOf(s.get());
        if (lastUndo_.whole) {
            if (h && h->listForm)
                keepListForm(*h->listForm);
            else
                forgetListOrder();
        }
#ifndef NDEBUG
        if (listOrderKept() && listOrder.tail >= 0) {
            const qsizetype kept = listOrder.tail;
            forgetListOrder();
            if (listTail() != kept)
                qFatal("undo: the restored list is not in the form kept for it (%lld, now %lld)",
                       qlonglong(kept), qlonglong(listTail()));
        }
        if (const MelokuHistoryEvents* frozen = eventsOf(s.get()))
            checkFrozenEvents(*frozen, d.scoreList);
#endif
        changeCh(d.ch);
    }
    qInfo().noquote() << QStringLiteral("undo %1").arg(d.historyList.size());
    CommonSnackBar::showSnackBar(QStringLiteral("直前の状態に戻しました"));
}

bool MelokuRepository::undoEvents(const MelokuData& target, const MelokuHistoryEvents& newest) {
    MelokuData& d = *data;
    const MelokuHistoryEvents* restored = eventsOf(&target);
    if (!restored || frozenFromOf != &newest || !liveIsNewest() ||
        newest.count != d.scoreList.size())
        return false;
    // A change of part, name or text, or of the current part, is restored
    // whole: views follow it by being built again. The markers are restored
    // with the events, for the views to follow in place as after their edit.
    if (d.ch != target.ch || !sameFields(d, target, false)) return false;
    const bool markers = !sameFields(d, target);

    const DifferingStretch stretch = differingStretch(newest, *restored);
    const qsizetype lo = stretch.lo;
    const qsizetype hiLive = newest.count - stretch.tail;
    const qsizetype hiRestored = restored->count - stretch.tail;
    QList<MelokuScorePtr>& list = d.scoreList.edit();
    UndoChange change{.whole = false, .markers = markers};
    if (markers) {
        forEachDocumentField([&](auto field) {
            if (!isMarkerField(field)) return;
            using T = std::remove_cvref_t<decltype(d.*field)>;
            if constexpr (!std::is_same_v<T, MelokuScoreList> && !std::is_same_v<T, QString> &&
                          !std::is_same_v<T, QStringList>)
                d.*field = restoreRecords(target.*field);
        });
    }
    // The stretch holds the events of every part between the first and the
    // last change (a paste of one part's bars spans all the parts' events
    // there). An event whose frozen copy the restored snapshot shares with
    // the newest one is the same event: it stays the object it is, and only
    // the others are taken out and thawed, so views follow what changed.
    std::unordered_multimap<const MelokuFrozenScore*, qsizetype> standing;
    standing.reserve(size_t(hiLive - lo));
    {
        qsizetype i = lo;
        forEachFrozen(newest, lo, hiLive, [&](const Frozen& f) { standing.emplace(f.get(), i++); });
    }
    std::vector<bool> stays(size_t(hiLive - lo), false);
    QList<MelokuScorePtr> stretchNow;
    stretchNow.reserve(hiRestored - lo);
    forEachFrozen(*restored, lo, hiRestored, [&](const Frozen& f) {
        if (const auto at = standing.find(f.get()); at != standing.end()) {
            stays[size_t(at->second - lo)] = true;
            stretchNow.append(list[at->second]);
            standing.erase(at);
            return;
        }
        MelokuScorePtr thawed = thawScore(f.get());
        change.added.append(thawed);
        stretchNow.append(std::move(thawed));
    });
    for (qsizetype i = lo; i < hiLive; ++i)
        if (!stays[size_t(i - lo)]) change.removed.append(list[i]);

    const qsizetype put = stretchNow.size();
    const qsizetype taken = hiLive - lo;
    std::optional<qsizetype> form;
    if (listOrderKept() && listOrder.tail >= 0) form = listOrder.tail;
    if (put < taken)
        list.remove(lo + put, taken - put);
    else if (put > taken)
        list.insert(lo + taken, put - taken, MelokuScorePtr());
    for (qsizetype k = 0; k < put; ++k) list[lo + k] = stretchNow[k];
    noteListSplice(lo, hiLive, put);
    for (const MelokuScorePtr& e : change.removed) journal.note(e);
    for (const MelokuScorePtr& e : change.added) journal.note(e);
    // The list's form follows from the form before and the stretch, or else
    // from the one the restored snapshot was recorded in.
    keepFormAcrossSplice(form, lo, taken, put);
    if (!listOrderKept()) {
        if (const HistoryEntry* h = entryOf(&target); h && h->listForm) keepListForm(*h->listForm);
    }

    // The restored snapshot's frozen events now stand for the list. The
    // chunks both snapshots share at their front and back hold the events
    // that stayed where they were, so their pieces stay; those between are
    // taken from the list.
    {
        const auto& now = newest.chunks;
        const auto& then = restored->chunks;
        size_t front = 0;
        while (front < now.size() && front < then.size() && now[front] == then[front]) ++front;
        size_t back = 0;
        while (back < now.size() - front && back < then.size() - front &&
               now[now.size() - 1 - back] == then[then.size() - 1 - back])
            ++back;
        qsizetype at = 0;
        for (size_t c = 0; c < front; ++c) at += qsizetype(then[c]->events.size());
        std::optional<FromPieces> between = piecesOf(list, then, front, then.size() - back, at);
        if (!between) {
            // Not the restored snapshot's events after all: the next
            // snapshot compares the whole list.
            compareAllScores();
            lastUndo_ = std::move(change);
            return true;
        }
        frozenFrom.erase(frozenFrom.begin() + std::ptrdiff_t(front),
                         frozenFrom.end() - std::ptrdiff_t(back));
        frozenFrom.insert(frozenFrom.begin() + std::ptrdiff_t(front),
                          std::make_move_iterator(between->begin()),
                          std::make_move_iterator(between->end()));
    }
    frozenFromCount = list.size();
    frozenFromOf = restored;
    touchedScores.clear();
    listEdits = {.known = true};
    lastUndo_ = std::move(change);
#ifndef NDEBUG
    checkFrozenFrom();
#endif
    return true;
}

void MelokuRepository::clearHistory() {
    data->historyList.clear();
    historyEvents.clear();
    touchAllScores();
}

void MelokuRepository::touchScore(const MelokuScore* event) {
    forgetListOrder();
    journal.noteAll();
    forgetListSplices();
    // Where it stands is not looked up by plain pointer: the next snapshot
    // compares the whole list.
    listEdits.known = false;
    noteTouched(event);
}

void MelokuRepository::noteSplice(qsizetype from, qsizetype to, qsizetype count) {
    noteListSplice(from, to, count);
    ListEdits& e = listEdits;
    if (!e.known) return;
    const qsizetype shift = count - (to - from);
    if (!e.any) {
        e = {.known = true, .any = true, .from = from, .to = from + count, .shift = shift};
        return;
    }
    // The events behind the replaced stretch move by `shift`; those between
    // the noted stretch and this one would no longer line up, so the noted
    // stretch grows over them.
    e.to = e.to >= to ? e.to + shift : from + count;
    e.from = std::min(e.from, from);
    e.shift += shift;
}

std::shared_ptr<const MelokuHistoryEvents> MelokuRepository::freezeEdited(
    const MelokuHistoryEvents& prev) {
    const QList<MelokuScorePtr>& live = data->scoreList;
    const qsizetype n = live.size();
    const qsizetype m = frozenFromCount;
    const ListEdits e = listEdits;
    if (!e.known || m == 0 || prev.count != m || prev.chunks.empty() || n != m + e.shift ||
        frozenFrom.size() != prev.chunks.size()) {
        return nullptr;
    }
    const qsizetype lo = e.any ? e.from : n;
    const qsizetype hi = e.any ? e.to : n;
    if (lo > hi) return nullptr;
    // [lo, hi) of the list took the place of [lo, hiOld) of frozenFrom.
    const qsizetype hiOld = hi - e.shift;
    if (lo < 0 || hi > n || hiOld < lo || hiOld > m) return nullptr;
    // The stretch's neighbours must be where the notes say.
    if (lo > 0 && live[lo - 1].get() != pieceAt(frozenFrom, lo - 1)) return nullptr;
    if (hi < n && live[hi].get() != pieceAt(frozenFrom, hiOld)) return nullptr;
    // And so must the list's ends: a list changed behind this class's back
    // is mostly caught here (a debug build compares the whole of it).
    if (lo > 0 && (frozenFrom.front().empty() || live.first().get() != frozenFrom.front().front()))
        return nullptr;
    if (hi < n && (frozenFrom.back().empty() || live.last().get() != frozenFrom.back().back()))
        return nullptr;

    // The previous chunks from the one holding old index lo to the one
    // holding hiOld - 1 are made again; the others are taken over.
    size_t c0 = prev.chunks.size() - 1;
    size_t c1 = c0;
    qsizetype start0 = m - qsizetype(prev.chunks.back()->events.size());
    qsizetype end1 = m;
    {
        qsizetype at = 0;
        bool found0 = false;
        for (size_t c = 0; c < prev.chunks.size(); ++c) {
            const qsizetype size = qsizetype(prev.chunks[c]->events.size());
            if (!found0 && lo < at + size) {
                c0 = c;
                start0 = at;
                found0 = true;
            }
            if (found0 && std::max(hiOld, lo + 1) <= at + size) {
                c1 = c;
                end1 = at + size;
                break;
            }
            at += size;
        }
    }
    // Old events [start0, lo), the list's [lo, hi) frozen afresh, old events
    // [hiOld, end1).
    std::vector<const Frozen*> old;
    std::vector<const MelokuScore*> oldFrom;
    old.reserve(size_t(end1 - start0));
    oldFrom.reserve(size_t(end1 - start0));
    for (size_t c = c0; c <= c1; ++c) {
        if (frozenFrom[c].size() != prev.chunks[c]->events.size()) return nullptr;
        for (const Frozen& f : prev.chunks[c]->events) old.push_back(&f);
        oldFrom.insert(oldFrom.end(), frozenFrom[c].begin(), frozenFrom[c].end());
    }
    std::vector<Frozen> stretch;
    stretch.reserve(size_t((lo - start0) + (hi - lo) + (end1 - hiOld)));
    for (qsizetype k = 0; k < lo - start0; ++k) stretch.push_back(*old[size_t(k)]);
    // Inside the stretch an untouched event that was there before keeps its
    // frozen copy (a batch may span much of the list).
    std::unordered_map<const MelokuScore*, const Frozen*> kept;
    if (hi > lo && hiOld > lo) {
        std::vector<const MelokuScore*> touched(touchedScores);
        std::sort(touched.begin(), touched.end());
        kept.reserve(size_t(hiOld - lo));
        for (qsizetype j = lo; j < hiOld; ++j) {
            const MelokuScore* was = oldFrom[size_t(j - start0)];
            if (was && !std::binary_search(touched.begin(), touched.end(), was)) {
                kept.emplace(was, old[size_t(j - start0)]);
            }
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

    auto result = std::make_shared<MelokuHistoryEvents>();
    result->count = n;
    result->chunks.reserve(prev.chunks.size() + 2);
    for (size_t c = 0; c < c0; ++c) result->chunks.push_back(prev.chunks[c]);
    // frozenFrom follows the list the same way: the pieces of the chunks made
    // again are the list's events in the stretch (which starts at start0 in
    // both), the others stay.
    const size_t pieces = (stretch.size() + chunkMax - 1) / chunkMax;
    FromPieces made;
    made.reserve(pieces);
    for (size_t p = 0; p < pieces; ++p) {
        const size_t b = stretch.size() * p / pieces;
        const size_t f = stretch.size() * (p + 1) / pieces;
        auto chunk = std::make_shared<Chunk>();
        chunk->events.assign(stretch.begin() + std::ptrdiff_t(b),
                             stretch.begin() + std::ptrdiff_t(f));
        result->chunks.push_back(std::move(chunk));
        made.push_back(pieceOf(live, start0 + qsizetype(b), qsizetype(f - b)));
    }
    for (size_t c = c1 + 1; c < prev.chunks.size(); ++c) result->chunks.push_back(prev.chunks[c]);

    frozenFrom.erase(frozenFrom.begin() + std::ptrdiff_t(c0),
                     frozenFrom.begin() + std::ptrdiff_t(c1 + 1));
    frozenFrom.insert(frozenFrom.begin() + std::ptrdiff_t(c0), std::make_move_iterator(made.begin()),
                      std::make_move_iterator(made.end()));
    frozenFromCount = n;
    frozenFromOf = result.get();
    touchedScores.clear();
    listEdits = {.known = true};
#ifndef NDEBUG
    checkFrozenFrom();
#endif
    return result;
}

void MelokuRepository::touchScore(const MelokuScorePtr& event) {
    const quint64 noted = splices.noted;
    noteTouched(event);  // looked up while the list's order is still known
    // Not found where it stands, its change in place is not noted as a splice.
    if (splices.noted == noted) forgetListSplices();
    forgetListOrder();
}

void MelokuRepository::noteTouched(const MelokuScore* event) {
    if (!event || allScoresTouched) return;
    // Past a few hundred the comparison of the whole list is as cheap. Every
    // event touched here was noted in the journal by the caller, which
    // records where the edit reached: the views need not take it as a change
    // of everything.
    constexpr size_t touchedMax = 256;
    if (touchedScores.size() >= touchedMax) {
        compareAllScores();
        return;
    }
    touchedScores.push_back(event);
}

void MelokuRepository::touchAllScores() {
    forgetListOrder();
    journal.noteAll();
    forgetListSplices();
    compareAllScores();
}

void MelokuRepository::compareAllScores() {
    allScoresTouched = true;
    touchedScores.clear();
    listEdits = {};
    frozenFrom.clear();
    frozenFromCount = 0;
    frozenFromOf = nullptr;
}

void MelokuRepository::rememberFrozenFrom(const MelokuHistoryEvents* events,
                                          const QList<MelokuScorePtr>& live) {
    frozenFrom.clear();
    if (!events || events->count != live.size()) {
        // Nothing to line the list up with: the next snapshot compares it all.
        compareAllScores();
        return;
    }
    std::optional<FromPieces> pieces = piecesOf(live, events->chunks, 0, events->chunks.size(), 0);
    if (!pieces) {
        compareAllScores();
        return;
    }
    frozenFrom = std::move(*pieces);
    frozenFromCount = live.size();
    frozenFromOf = events;
    touchedScores.clear();
    listEdits = {.known = true};
    allScoresTouched = false;
#ifndef NDEBUG
    checkFrozenFrom();
#endif
}

#ifndef NDEBUG
void MelokuRepository::checkFrozenFrom() const {
    const QList<MelokuScorePtr>& live = data->scoreList;
    bool same = frozenFromOf && linedUp(frozenFrom, frozenFromOf) &&
                frozenFromCount == live.size() && frozenFromOf->count == live.size();
    qsizetype i = 0;
    for (const auto& piece : frozenFrom) {
        for (const MelokuScore* e : piece) {
            if (!same) break;
            same = i < live.size() && live[i++].get() == e;
        }
    }
    if (!same || i != live.size())
        qFatal("the history's note of the events it froze is not the list it froze them from");
}

void MelokuRepository::checkFrozenEvents(const MelokuHistoryEvents& events,
                                         const QList<MelokuScorePtr>& live) const {
    qsizetype i = 0;
    bool same = events.count == live.size();
    for (const auto& chunk : events.chunks) {
        for (const Frozen& f : chunk->events) {
            if (!same || i >= live.size() || !sameEvent(f.get(), live[i].get())) same = false;
            ++i;
        }
    }
    if (!same || i != live.size()) {
        qFatal(
            "saveHistory: the snapshot differs from the document: a command changed an event "
            "in place without going through MelokuRepository::edit");
    }
}
#endif

QList<std::shared_ptr<const MelokuScore>> MelokuRepository::historyScoreList(
    qsizetype index) const {
    QList<std::shared_ptr<const MelokuScore>> out;
    if (index < 0 || index >= data->historyList.size()) return out;
    const MelokuData* s = data->historyList[index].get();
    if (const MelokuHistoryEvents* frozen = eventsOf(s)) {
        out.reserve(frozen->count);
        for (const auto& chunk : frozen->chunks) {
            for (const Frozen& f : chunk->events) out.append(thawScore(f.get()));
        }
    } else if (s) {
        for (const MelokuScorePtr& e : s->scoreList) out.append(e);
    }
    return out;
}

qsizetype MelokuRepository::historyEventCopies() const {
    std::unordered_set<const MelokuFrozenScore*> seen;
    for (const MelokuDataPtr& s : data->historyList) {
        if (const MelokuHistoryEvents* frozen = eventsOf(s.get())) {
            for (const auto& chunk : frozen->chunks) {
                for (const Frozen& f : chunk->events) seen.insert(f.get());
            }
        }
    }
    return qsizetype(seen.size());
}

bool MelokuRepository::documentMatches(const MelokuData& snapshot) const {
    const MelokuHistoryEvents* events = eventsOf(&snapshot);
    if (!events) return false;
    const MelokuData& d = *data;
    if (!sameFields(d, snapshot) || events->count != d.scoreList.size()) return false;
    // While the list is still the newest snapshot, the two snapshots are
    // compared, passing what they share.
    if (!d.historyList.isEmpty() && liveIsNewest()) {
        if (const MelokuHistoryEvents* newest = eventsOf(d.historyList.last().get());
            newest && newest == frozenFromOf)
            return sameFrozenEvents(*events, *newest);
    }
    qsizetype i = 0;
    for (const auto& chunk : events->chunks) {
        for (const Frozen& f : chunk->events) {
            if (i >= d.scoreList.size() || !sameEvent(f.get(), d.scoreList[i++].get()))
                return false;
        }
    }
    return i == d.scoreList.size();
}
