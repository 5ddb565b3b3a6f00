// The history's bookkeeping: its entries, the tie between the live list and
// the newest snapshot, and the checks of both. See meloku_history.h.

#include "model/repository/meloku_history.h"

#include <QSet>
#include <QtDebug>
#include <algorithm>

#include "model/repository/meloku_history_events.h"

using namespace meloku_history;

MelokuHistory::MelokuHistory() = default;
MelokuHistory::~MelokuHistory() = default;

// ---- Entries ----------------------------------------------------------------------

const MelokuHistory::Entry* MelokuHistory::entryOf(const MelokuData* snapshot) const {
    // The newest entries are asked for most.
    for (auto h = entries_.rbegin(); h != entries_.rend(); ++h) {
        if (h->snapshot.get() == snapshot) return &*h;
    }
    return nullptr;
}

const MelokuHistoryEvents* MelokuHistory::eventsOf(const MelokuData* snapshot) const {
    const Entry* h = entryOf(snapshot);
    return h ? h->events.get() : nullptr;
}

void MelokuHistory::prune(const QList<MelokuDataPtr>& held) {
    QSet<const MelokuData*> kept;
    for (const MelokuDataPtr& s : held) kept.insert(s.get());
    std::erase_if(entries_, [&](const Entry& h) { return !kept.contains(h.snapshot.get()); });
}

// ---- The tie ------------------------------------------------------------------------

void MelokuHistory::noteTouched(const MelokuScore* event) {
    if (!event || untied_) return;
    // Past a few hundred the comparison of the whole list is as cheap. Every
    // event touched here was noted in the journal by the caller, which
    // records where the edit reached: the views need not take it as a change
    // of everything.
    constexpr size_t touchedMax = 256;
    if (touched_.size() >= touchedMax) {
        compareAll();
        return;
    }
    touched_.push_back(event);
}

void MelokuHistory::noteSplice(qsizetype from, qsizetype to, qsizetype count) {
    ListEdits& e = edits_;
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

void MelokuHistory::compareAll() {
    untied_ = true;
    touched_.clear();
    edits_ = {};
    tie_ = {};
}

void MelokuHistory::tied(const MelokuHistoryEvents* events, qsizetype count) {
    tie_.count = count;
    tie_.of = events;
    touched_.clear();
    edits_ = {.known = true};
    untied_ = false;
}

void MelokuHistory::tieTo(const MelokuHistoryEvents* events, const QList<MelokuScorePtr>& live) {
    tie_.pieces.clear();
    std::optional<FromPieces> pieces;
    if (events && events->count == live.size())
        pieces = piecesOf(live, events->chunks, 0, events->chunks.size(), 0);
    if (!pieces) {
        // Nothing to line the list up with: the next snapshot compares it all.
        compareAll();
        return;
    }
    tie_.pieces = std::move(*pieces);
    tied(events, live.size());
#ifndef NDEBUG
    assertTie(live);
#endif
}

bool MelokuHistory::retieAfterUndo(const MelokuHistoryEvents& restored,
                                   const QList<MelokuScorePtr>& live) {
    if (untied_ || !tie_.of) {
        compareAll();
        return false;
    }
    // The chunks both snapshots share at their front and back hold the
    // events that stayed where they were, so their pieces stay.
    const auto& now = tie_.of->chunks;
    const auto& then = restored.chunks;
    size_t front = 0;
    while (front < now.size() && front < then.size() && now[front] == then[front]) ++front;
    size_t back = 0;
    while (back < now.size() - front && back < then.size() - front &&
           now[now.size() - 1 - back] == then[then.size() - 1 - back])
        ++back;
    qsizetype at = 0;
    for (size_t c = 0; c < front; ++c) at += qsizetype(then[c]->events.size());
    std::optional<FromPieces> between = piecesOf(live, then, front, then.size() - back, at);
    if (!between || tie_.pieces.size() != now.size()) {
        // Not the restored snapshot's events after all: the next snapshot
        // compares the whole list.
        compareAll();
        return false;
    }
    tie_.pieces.erase(tie_.pieces.begin() + std::ptrdiff_t(front),
                      tie_.pieces.end() - std::ptrdiff_t(back));
    tie_.pieces.insert(tie_.pieces.begin() + std::ptrdiff_t(front),
                       std::make_move_iterator(between->begin()),
                       std::make_move_iterator(between->end()));
    tied(&restored, live.size());
#ifndef NDEBUG
    assertTie(live);
#endif
    return true;
}

bool MelokuHistory::liveIsTied(qsizetype liveSize) const {
    return !untied_ && touched_.empty() && edits_.known && !edits_.any && tie_.of &&
           tie_.count == liveSize;
}

// ---- Recording ------------------------------------------------------------------------

std::shared_ptr<const MelokuHistoryEvents> MelokuHistory::record(const QList<MelokuScorePtr>& live,
                                                                 const MelokuHistoryEvents* prev,
                                                                 bool trustTouches) {
    const bool trusted = trustTouches && tiedTo(prev);
    if (trusted && !tieHolds(live, Check::cheap)) {
        // The tie does not describe the list: nothing of it is trusted.
        ++counters_.fellBack;
        compareAll();
    } else if (trusted) {
        // Most commands change a few neighbouring events through the
        // repository's operations: then only that stretch is frozen again.
        std::shared_ptr<const MelokuHistoryEvents> events = freezeEdited(live, *prev);
        if (!events) {
            events = freezeEvents(live, prev, &tie_.pieces, touched_);
            tieTo(events.get(), live);
        }
        if (sameAsLive(*events, live, Check::cheap)) {
            ++counters_.trusted;
            return events;
        }
        // What was taken over unseen is not what the list holds: some change
        // went past the repository. This snapshot compares every event.
        qWarning(
            "saveHistory: an event changed without going through MelokuRepository::edit; "
            "the snapshot compares every event");
        ++counters_.fellBack;
        compareAll();
    }
    std::shared_ptr<const MelokuHistoryEvents> events = freezeEvents(live, prev, nullptr, {});
    tieTo(events.get(), live);
    return events;
}

// ---- Checks -------------------------------------------------------------------------

bool MelokuHistory::tieHolds(const QList<MelokuScorePtr>& live, Check check) const {
    if (untied_) return tie_.pieces.empty() && touched_.empty() && !edits_.known;
    const std::vector<Piece>& pieces = tie_.pieces;
    if (!tie_.of || pieces.size() != tie_.of->chunks.size() || tie_.count != tie_.of->count)
        return false;
    if (check == Check::whole && (!linedUp(pieces, tie_.of) || !endsHold(*tie_.of))) return false;
    if (!edits_.known) return true;
    if (live.size() != tie_.count + edits_.shift) return false;
    const qsizetype from = edits_.any ? edits_.from : live.size();
    const qsizetype oldTo = edits_.any ? edits_.to - edits_.shift : live.size();
    // Whether the tied event at index j stands where the edits put it in the
    // list (or inside the stretch they changed).
    const auto standsRight = [&](qsizetype j, const MelokuScore* e) {
        const qsizetype i = j < from ? j : j >= oldTo ? j + edits_.shift : -1;
        if (j >= from && j < oldTo) return true;
        return i >= 0 && i < live.size() && live[i].get() == e;
    };
    if (check == Check::whole) {
        qsizetype j = 0;
        for (const Piece& piece : pieces) {
            for (size_t k = 0; k < piece.size(); ++k)
                if (!standsRight(j + qsizetype(k), piece[k])) return false;
            j += qsizetype(piece.size());
        }
        return j == tie_.count;
    }
    // The cheap check compares every piece's size with where its chunk is
    // noted to end (two flat arrays), and reads the list at every piece's two
    // ends and at the two events right before and behind the edited stretch,
    // where a change that went past the repository most likely lies: a
    // change far from the edit must still be seen, so no piece is left
    // unread. Its no is sure; its yes says the edits account for the list as
    // far as it can tell without reading every event.
    const MelokuHistoryEvents& of = *tie_.of;
    if (of.ends.size() != pieces.size()) return false;
    qsizetype j = 0;
    for (size_t c = 0; c < pieces.size(); ++c) {
        j += qsizetype(pieces[c].size());
        if (of.ends[c] != j) return false;
    }
    if (j != tie_.count) return false;
    const auto pieceEndsRight = [&](size_t c) {
        const Piece& piece = pieces[c];
        const qsizetype at = of.startOf(c);
        const qsizetype size = qsizetype(piece.size());
        if (size == 0) return true;
        if (!standsRight(at, piece.front()) || !standsRight(at + size - 1, piece.back()))
            return false;
        // The events right before and behind the edited stretch.
        for (const qsizetype e : {from - 1, oldTo})
            if (edits_.any && e >= at && e < at + size && !standsRight(e, piece[size_t(e - at)]))
                return false;
        return true;
    };
    for (size_t c = 0; c < pieces.size(); ++c)
        if (!pieceEndsRight(c)) return false;
    return true;
}

bool MelokuHistory::sameAsLive(const MelokuHistoryEvents& events, const QList<MelokuScorePtr>& live,
                               Check check) {
    if (check == Check::whole) return meloku_history::sameAsLive(events, live);
    const size_t chunks = events.chunks.size();
    if (events.count != live.size() || events.ends.size() != chunks) return false;
    if (chunks == 0) return live.isEmpty();
    if (events.ends.back() != live.size()) return false;
    // The contents are compared at the list's ends and at the first event of
    // a few chunks spread over it, each sampled chunk's size against where
    // the chunks are noted to end: a bounded number of reads however long
    // the piece.
    constexpr size_t sampledChunks = 16;
    const size_t stride = std::max<size_t>(1, chunks / sampledChunks);
    for (size_t c = 0; c < chunks; c += stride) {
        const std::vector<Frozen>& chunk = events.chunks[c]->events;
        const qsizetype at = events.startOf(c);
        if (at + qsizetype(chunk.size()) != events.ends[c] || events.ends[c] > live.size())
            return false;
        if (!chunk.empty() && !sameEvent(chunk.front().get(), live[at].get())) return false;
    }
    const std::vector<Frozen>& last = events.chunks.back()->events;
    if (events.startOf(chunks - 1) + qsizetype(last.size()) != live.size()) return false;
    return last.empty() || sameEvent(last.back().get(), live.last().get());
}

#ifndef NDEBUG
void MelokuHistory::assertTie(const QList<MelokuScorePtr>& live) const {
    if (!tieHolds(live, Check::whole))
        qFatal("the history's note of the events it froze is not the list it froze them from");
}
#endif
