#pragma once
// MelokuHistory: the undo history's own bookkeeping, held by MelokuRepository
// (which owns the snapshots themselves in MelokuData::historyList and decides
// when to record and what to restore).
//
// It keeps two things:
//  - Entries: the frozen events of every snapshot the repository recorded,
//    found by the snapshot's MelokuData, with the list's form then.
//  - The tie between the live event list and the newest snapshot's frozen
//    events: the live event each frozen one was taken from (in pieces lined
//    up with its chunks), the events touched since, and the stretch of the
//    list that the repository's operations changed since. With it the next
//    snapshot takes over what did not change without looking at it.
//
// Invariants of the tie (checkTie; the whole check runs in a debug build
// after every change of the tie, the cheap one in every build before a
// snapshot trusts it):
//  1. Untied: no pieces, nothing touched, the edited stretch not known.
//  2. Tied: `of` is the frozen events the pieces line up with, piece by
//     chunk, and `count` is the number of events in both.
//  3. Tied with the stretch known: the live list is the pieces' events with
//     [edits.from, edits.to) of the list in place of
//     [edits.from, edits.to - edits.shift) of the pieces; with no stretch
//     noted, it is the pieces' events exactly.
//  4. Every live event changed in place since the tie was made is among the
//     touched ones. Only a comparison of contents can check this one, and a
//     snapshot that trusted it is compared in samples (see record).
//
// Any change of the list or of events that the repository cannot describe
// so unties it (compareAll): the next snapshot compares every event.

#include <QList>
#include <memory>
#include <optional>
#include <vector>

#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"

struct MelokuHistoryEvents;

class MelokuHistory {
  public:
    struct Entry {
        std::shared_ptr<MelokuData> snapshot;
        std::shared_ptr<const MelokuHistoryEvents> events;
        // The list's form when it was recorded (see the repository's list
        // order), when it was kept then as one of the two forms.
        std::optional<qsizetype> listForm;
    };

    // Where the list has been changed since the tie was made, by the
    // repository's operations: every event before `from` is the pieces' at
    // the same index, every one from `to` on the pieces' `shift` places
    // earlier. `known` is false when some change was not noted so.
    struct ListEdits {
        bool known = false;
        bool any = false;
        qsizetype from = 0;
        qsizetype to = 0;
        qsizetype shift = 0;
    };

    // How the snapshots were made, for tests and benchmarks: `trusted`
    // counts those that took events over by the tie, `fellBack` those of them
    // whose cheap check could not tell they were right and that were made
    // again by comparing every event; `undoFellBack` counts the undos of
    // events alone that were done again by restoring the whole document.
    struct Counters {
        quint64 trusted = 0;
        quint64 fellBack = 0;
        quint64 undoFellBack = 0;
    };

    MelokuHistory();
    ~MelokuHistory();
    MelokuHistory(const MelokuHistory&) = delete;
    MelokuHistory& operator=(const MelokuHistory&) = delete;

    // ---- Entries -------------------------------------------------------------

    const Entry* entryOf(const MelokuData* snapshot) const;
    // The frozen events of `snapshot` if the repository recorded it.
    const MelokuHistoryEvents* eventsOf(const MelokuData* snapshot) const;
    void append(Entry entry) { entries_.push_back(std::move(entry)); }
    // Forgets the entries of snapshots no longer in `held`.
    void prune(const QList<MelokuDataPtr>& held);
    void clear() { entries_.clear(); }
    const std::vector<Entry>& entries() const { return entries_; }

    // ---- The tie -------------------------------------------------------------

    // Notes an event changed in place or put back by the repository.
    void noteTouched(const MelokuScore* event);
    // Notes that the events [from, to) of the list were replaced by `count`
    // others (an insertion is to == from, a removal count 0).
    void noteSplice(qsizetype from, qsizetype to, qsizetype count);
    // Some change of the list was not noted as a splice: the next snapshot
    // looks for the changes itself.
    void losePlaces() { edits_.known = false; }
    // Unties: the next snapshot compares every event with the one before.
    void compareAll();
    // Ties the list, as it is now, to `events` frozen from it (or thawed into
    // it) in order; unties when the two do not line up.
    void tieTo(const MelokuHistoryEvents* events, const QList<MelokuScorePtr>& live);
    // After an undo of events alone that left the list `live` as `restored`
    // holds it: the pieces of the chunks that `restored` shares at the front
    // and back with the events the tie was to stay, those between are taken
    // from the list. False, untied, when the list does not fit them.
    bool retieAfterUndo(const MelokuHistoryEvents& restored, const QList<MelokuScorePtr>& live);
    // Whether the list is tied to `events`, with the places of its changes
    // known (a snapshot may then take events over by identity).
    bool tiedTo(const MelokuHistoryEvents* events) const {
        return events && !untied_ && tie_.of == events;
    }
    // Whether the live list is exactly the tied events, nothing touched or
    // moved since.
    bool liveIsTied(qsizetype liveSize) const;

    // ---- Recording -------------------------------------------------------------

    // The frozen events of `live` for a new snapshot after `prev` (the newest
    // one's). With `trustTouches` (a command's snapshot, whose changes in
    // place were all touched) and the list tied to `prev`, only what changed
    // is frozen again and the rest taken over unseen; such a result is
    // checked cheaply and made again by comparing every event when the check
    // cannot tell it is right. The tie then holds for the result.
    std::shared_ptr<const MelokuHistoryEvents> record(const QList<MelokuScorePtr>& live,
                                                      const MelokuHistoryEvents* prev,
                                                      bool trustTouches);

    // ---- Checks ------------------------------------------------------------------

    enum class Check { cheap, whole };
    // Whether the tie's invariants 1 to 3 hold for `live`. The whole check
    // reads every event. The cheap one compares the pieces' sizes with the
    // chunks' ends and reads the list at every piece's two ends and at the
    // edited stretch's two neighbours: its no is sure, its yes only says it
    // cannot tell otherwise, and for a list changed through the repository
    // alone it says what the whole one says.
    bool tieHolds(const QList<MelokuScorePtr>& live, Check check) const;
    // Whether `events` hold what `live` holds. The cheap check compares the
    // counts and, by content, the list's first and last events and the first
    // event of a few chunks spread over the list (at most about 16): its no
    // is sure, its yes only says it cannot tell otherwise.
    static bool sameAsLive(const MelokuHistoryEvents& events, const QList<MelokuScorePtr>& live,
                           Check check);
    void countUndoFallBack() { ++counters_.undoFellBack; }
    const Counters& counters() const { return counters_; }

  private:
    using Piece = std::vector<const MelokuScore*>;

    // The newest snapshot's events with only the stretch the edits name
    // frozen again; null when the stretch cannot be told without a walk.
    std::shared_ptr<const MelokuHistoryEvents> freezeEdited(const QList<MelokuScorePtr>& live,
                                                            const MelokuHistoryEvents& prev);
    // Marks the tie as made for `events`, nothing touched or moved since.
    void tied(const MelokuHistoryEvents* events, qsizetype count);
#ifndef NDEBUG
    // Stops the program when the tie's invariants do not hold for `live`.
    void assertTie(const QList<MelokuScorePtr>& live) const;
#endif

    std::vector<Entry> entries_;
    // The live events the tied snapshot's frozen events were taken from, in
    // its order. They are kept in pieces that line up with its chunks, so an
    // edit remakes the pieces of the chunks it remakes and moves none of the
    // rest (one flat array of a long piece's events moved its whole tail on
    // every edit).
    struct Tie {
        std::vector<Piece> pieces;
        qsizetype count = 0;
        const MelokuHistoryEvents* of = nullptr;
    };
    Tie tie_;
    std::vector<const MelokuScore*> touched_;
    bool untied_ = true;
    ListEdits edits_;
    Counters counters_;
};
