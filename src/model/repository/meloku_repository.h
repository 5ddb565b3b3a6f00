#pragma once
// MelokuRepository: the single holder of the open document.
//
// It builds the start-up document, keeps the input palette of the current
// part and offers every operation through which the rest of the program
// reads and changes the document: the ordered event list with its batch
// edit, parts and time markers, and the undo history. Opening a file, the
// new-document wizard and undo refill the one MelokuData it holds; it is never
// replaced.
//
// Identity: events, parts and markers are std::shared_ptr. A record handed
// in is stored as that very object (not copied), and every removal or
// look-up compares pointers, never values.
//
// No operation reports a failure and none tests the document's limits (at
// most 15 parts, at least one); callers test them first. Indexes are still
// checked, so a wrong one changes nothing instead of reading out of range.
//
// Undo snapshots
// --------------
// The structural operations (scoreEditExecute, channelAdd, channelDelete and
// the eight marker operations) record one snapshot of the state *before*
// they change anything, exactly one per call, also when they then change
// nothing (a batch edit told History::skip records none). addScore,
// scoreReplace, scoreShift, the registers, changeCh, createScaleData,
// getScoreLastPos, the fingering overlay, undo and clearHistory record none.
//
// Commands never call saveHistory() themselves: each opens a MelokuEditScope
// (model/repository/meloku_edit_scope.h), which records the state after the command
// when it closes and says whether the operations' own snapshots before stay
// or are folded into that one. Inside a folding scope the structural
// operations record nothing. The part-properties dialog records through a
// scope as well; the mute button records none.

// Snapshots share what did not change. Each snapshot is a MelokuData in
// MelokuData::historyList holding the texts, the current part, the parts,
// names and markers; its events are kept as immutable deep copies that are
// shared with earlier snapshots as long as they compare equal, in chunks, so
// a hundred snapshots of a large document cost little more than one copy of
// it. Read them with historyScoreList(). The snapshot's own scoreList stays
// empty. Observably the history behaves as if every snapshot were a deep
// copy: editing the document never changes a snapshot, and what undo puts
// back are new event, part and marker objects (what it need not put back,
// because it did not change, stays as it is; see undo).

#include <QList>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_history.h"
#include "model/repository/meloku_list_identity.h"
#include "model/repository/meloku_score_journal.h"

struct MelokuHistoryEvents;

class MelokuRepository {
  public:
    // The history never holds more snapshots than this.
    static constexpr qsizetype historyMax = 100;

    // Builds the start-up document into `data` (appending to whatever lists
    // it holds) and creates the playback engine last.
    explicit MelokuRepository(std::shared_ptr<MelokuData> data = std::make_shared<MelokuData>());
    ~MelokuRepository();
    MelokuRepository(const MelokuRepository&) = delete;
    MelokuRepository& operator=(const MelokuRepository&) = delete;

    MelokuData& getData() { return *data; }
    const MelokuData& getData() const { return *data; }
    std::shared_ptr<MelokuData> getDataPtr() const { return data; }
    // The palette of the part that was current at the last createScaleData.
    // It is replaced at every rebuild: fetch it each time, do not keep it.
    const MelokuScale& getScaleData() const { return scaleData; }

    // ---- Current part and palette ----------------------------------------

    // Makes part `index` current and the last edited one, and rebuilds the
    // palette. An index that names no part changes nothing.
    void changeCh(qint64 index);
    // Rebuilds the palette of the current part from the tuning index of its
    // first tuning change in list order (0 without one).
    void createScaleData();

    // ---- Events ------------------------------------------------------------

    // Inserts `event` at its place: ordered by position, then by part (a
    // lyric event by its lyric line); at equal position and part, an event
    // that is not a plain note, or a note in front of any such event, goes
    // in front; two notes of a shamisen, koto, taiko, narimono or staff part
    // by their first record's string, value or hand, the new one in front of
    // the first with an equal or greater key; other notes go after the notes
    // there. The walk stops without change when it meets `event` itself
    // before its place.
    void addScore(const MelokuScorePtr& event);
    // Inserts `events` in their order, each by the rule of addScore, in one
    // pass over the list (a paste, an import) where its order allows.
    void addScores(const QList<MelokuScorePtr>& events);
    // Registers `event` for addition by the next scoreEditExecute (no check
    // for repeats) and notes it in the record of changes.
    void scoreAddRegister(const MelokuScorePtr& event);
    // Registers `event` for removal, unless that very object already is.
    void scoreDeleteRegister(const MelokuScorePtr& event);
    // Whether a batch edit records its snapshot of the state before it.
    enum class History { record, skip };
    // Records a snapshot (unless told to skip it, for a command that has
    // recorded its own state before already), removes every registered event
    // (its last occurrence in the list), then adds the registered additions
    // in registration order by the rule of addScore, and empties both
    // registers.
    void scoreEditExecute(History history = History::record);
    // Puts `event` back at its place after its position, part or records
    // changed on the canvas: every occurrence is taken out and the event is
    // inserted once by the rule of addScore.
    void scoreReplace(const MelokuScorePtr& event);
    // Takes every occurrence of `event` out of the list, changes it by
    // change(*event) while it is out (its position, length, part, kind or
    // records), and puts it back once by the rule of addScore, noted and
    // touched: the way to change an event that moves. The event is held by
    // a pointer of its own, so that an entry of the list itself may be passed.
    template <typename Change>
    void scoreReplace(MelokuScorePtr event, Change&& change) {
        if (!event) return;
        takeOutForReplace(event);
        std::forward<Change>(change)(writable(event));
        addScore(event);
    }
    // Moves every event at tick `from` or later by `shift` ticks (time
    // insertion, and the close of a deleted gap). The list keeps its order,
    // so a shift back must not pass an event before `from`: a deletion of
    // time removes the events of the gap first.
    void scoreShift(qint64 from, qint64 shift);
    // The last used position: the largest event position, or the end of the
    // last repeat when that lies further; 0 for an empty document.
    qint64 getScoreLastPos() const;

    // ---- Fingering overlay (driven by the note preview) -------------------

    // Marks a note on the fingering chart and toggles the notifier.
    void drawFingerNote(qint64 value, qint64 attr);
    // Removes the first mark of `value`, if any, and toggles the notifier.
    void deleteFingering(qint64 value);

    // ---- Parts -------------------------------------------------------------

    // Inserts `part` and `name` at `index` (0 .. number of parts; clamped),
    // renumbers the later parts' events and tuning changes, gives the part a
    // tuning change at tick 0 with its instrument's default tuning, and
    // rebuilds the palette of the (unchanged) current part index.
    void channelAdd(qint64 index, MelokuChDataPtr part, const QString& name);
    // Deletes part `index` with its events (not the lyric events) and tuning
    // changes, renumbers the later ones, keeps the current index (one less
    // when it would lie past the last part) and rebuilds the palette. The
    // last remaining part is never deleted, nor an index that names no part.
    void channelDelete(qint64 index);
    // The tuning change a new part of this kind gets at tick 0.
    static MelokuTuningPtr defaultTuning(const MelokuChData& part, qint64 index);

    // ---- Time markers --------------------------------------------------------
    // An insertion goes after every marker whose key (tuning and tempo: the
    // position; time signature: the bar; repeat: the position) is equal or
    // less. A deletion removes that very object; an object not in the list
    // changes nothing (the snapshot is still recorded).

    void tuningAdd(MelokuTuningPtr tuning);
    void beatAdd(MelokuBeatPtr beat);
    void tempoAdd(MelokuTempoPtr tempo);
    void repeatAdd(MelokuRepeatPtr repeat);
    void tuningDelete(const MelokuTuningPtr& tuning);
    void beatDelete(const MelokuBeatPtr& beat);
    void tempoDelete(const MelokuTempoPtr& tempo);
    void repeatDelete(const MelokuRepeatPtr& repeat);

    // ---- Undo history --------------------------------------------------------

    // Marks the document edited and appends a snapshot of it; the oldest is
    // dropped beyond historyMax.
    void saveHistory();
    // With two snapshots or more: drops the newest, restores the one before
    // it into the document, selects its current part and shows the undo
    // notice. Otherwise nothing happens. When the document is still the
    // dropped snapshot and the two differ in events and markers alone, only
    // the events that differ are taken out and put back (as new objects),
    // and changed markers restored as new records; the other events (those
    // among the changed ones included, whatever their part), and the parts
    // and names, stay the objects they are. Otherwise the whole document is
    // restored as new objects.
    void undo();
    // What the last undo did to the document, for views that follow it as
    // they follow an edit. `whole`: it rewrote the document, or nothing
    // happened (views are built again); otherwise it changed only the events
    // of the list, taking out `removed` and putting in `added`, and with
    // `markers` the time signatures, tempos or repeats (restored as new
    // records).
    struct UndoChange {
        bool whole = true;
        QList<MelokuScorePtr> removed;
        QList<MelokuScorePtr> added;
        bool markers = false;
    };
    const UndoChange& lastUndo() const { return lastUndo_; }
    // Forgets every snapshot; the document and the edited flag stay.
    void clearHistory();
    // The events of snapshot `index` of MelokuData::historyList (oldest
    // first), as new objects on every call; empty for an index out of range.
    QList<std::shared_ptr<const MelokuScore>> historyScoreList(qsizetype index) const;
    // How many event copies the whole history keeps, each shared copy counted
    // once: what the history costs, in events.
    qsizetype historyEventCopies() const;
    // Whether the document as it is now holds what `snapshot`, a snapshot of
    // this history, holds: the same texts, parts, markers and events (the
    // current part aside, which no edit changes). False when the snapshot
    // has left the history, whose events are then no longer kept.
    bool documentMatches(const MelokuData& snapshot) const;
    // The history's bookkeeping, for tests and benchmarks that look at how
    // the snapshots were made (MelokuHistory::counters).
    const MelokuHistory& history() const { return history_; }

    // Changes `event` of the list in place (its position, length, part, kind
    // or records) by calling change(*event), touching it first while it still
    // stands where the list's order puts it. A change of position or part
    // leaves the event out of order until scoreReplace puts it back.
    // A change that leaves the event's position, part and kind as they were
    // keeps the list's order known.
    template <typename Change>
    void edit(const MelokuScorePtr& event, Change&& change) {
        if (!event) return;
        const KeptOrder kept = orderAround(*event);
        touchScore(event);
        std::forward<Change>(change)(writable(event));
        keepOrderAround(kept, *event);
    }

    // Touching. The event lists are written through this class alone
    // (MelokuScoreList), so every addition, removal and reordering is noted;
    // events are handed out read-only (MelokuScorePtr), so a change in place
    // goes through edit() or scoreReplace(), which touch it. The edit scopes
    // of commands that rewrite parts of the document touch everything.
    //  - A snapshot recorded while an edit scope is open (every command's)
    //    takes over the frozen copy of each event that is the same object at
    //    the same place as in the newest snapshot without looking at its
    //    contents, unless it was touched since; the rest is compared. A
    //    snapshot recorded outside a scope compares every event.
    //  - Such a snapshot also takes the events in front of and behind the
    //    stretch of the list that this class's operations changed over
    //    without looking at them (nothing else adds, removes or reorders).
    //  - Touching also forgets whether the list is in order (see
    //    listOrdered), which addScore and getScoreLastPos rely on.
    // Every build checks a snapshot made so cheaply against the document and
    // makes it again by comparing every event when that check cannot tell it
    // is right; a debug build checks both against the whole document.
    void touchScore(const MelokuScore* event);
    void touchScore(const MelokuScorePtr& event);
    void touchAllScores();
    // The events touched, added or removed, as a view reads them to redraw
    // only what an edit reached (a touch by plain pointer counts as
    // everything: the record must keep the event).
    const MelokuScoreJournal& scoreJournal() const { return journal; }
    // The last splices of the event list this class noted, for a reader
    // that keeps something per list entry and would rather follow the list
    // than walk it again: in each, the entries [from, to) of the list as it
    // was then gave way to `count` others (an event changed in place where
    // it stands counts as given way to itself, so a reader looks at the
    // events of [from, from + count) in the list as it is). `era` changes
    // whenever the list changes in a way not noted so (a touch by plain
    // pointer or of everything, a whole undo, another document, an event
    // changed in place that was not found where it stands); `noted` counts
    // the splices of the era, the last of them at the back of `recent`.
    struct ListSplice {
        qsizetype from = 0;
        qsizetype to = 0;
        qsizetype count = 0;
    };
    struct ListSplices {
        quint64 era = 0;
        quint64 noted = 0;
        std::deque<ListSplice> recent;
    };
    const ListSplices& listSplices() const { return splices; }
    // Whether the event list is in order of position and part.
    bool scoresInOrder() const { return listOrdered(); }
    // Where the list's lyrics start when it is in order of position and part
    // but for a tail of lyrics alone, in that order themselves, behind every
    // other event (a document read from a file); the list's size when it is
    // wholly in order; nothing otherwise. Kept like scoresInOrder: no walk
    // after the operations of this class.
    std::optional<qsizetype> scoreLyricsTail() const;
    // Whether the document's list holds this very event (by identity, not
    // an equal one): looked up in the run of its position and part where
    // the list's order is known, and where it is not found there (or the
    // order is not known) by a walk of the whole list.
    bool holdsScore(const MelokuScore* event) const;

    // ---- Document file (defined with the document reader and writer) ------

    // The entries of the document file for the open document; the caller
    // joins them with one line feed and writes them as UTF-8. Empty, with a
    // notice shown, for a document of more parts than the reader accepts.
    QStringList dataSave();
    // Reads the decoded text of a document file into the document. False,
    // with its notice shown and nothing changed, when the text is not a
    // document, is newer than this program or is malformed.
    bool dataOpen(const QString& text);

  private:
    friend class MelokuEditScope;

    // The one place where an event of the document is written. Everyone
    // holds events read-only (MelokuScorePtr) so that a change cannot pass
    // the notes taken by edit and scoreReplace; every event was built as a
    // writable object (make_shared, clone, the reader), so writing it here,
    // where the change is noted, is sound.
    static MelokuScore& writable(const MelokuScorePtr& event) {
        return const_cast<MelokuScore&>(*event);
    }

    void _init();
    // The snapshot an edit scope records when its command is done.
    void saveCommandSnapshot() {
        recordingCommand = true;
        saveHistory();
        recordingCommand = false;
    }
    // The snapshot a structural operation records before its change, unless
    // an edit scope folds it into its own.
    void recordBefore();
    void addScoresBatch(const QList<MelokuScorePtr>& additions);
    // The run of one position and part of an ordered list with `batch` (of
    // that position and part) added in turn by the rule of addScore.
    std::vector<MelokuScorePtr> placeInRun(std::vector<MelokuScorePtr> run,
                                           const std::vector<MelokuScorePtr>& batch);
    // Notes an event that an operation of this class changes or puts back.
    void noteTouched(const MelokuScore* event) { history_.noteTouched(event); }
    // Also notes where in the list the event stands (found by its position
    // and part), as a stretch changed in place.
    void noteTouched(const MelokuScorePtr& event);
    // Notes an event this class is about to put into the list itself.
    void notePlaced(const MelokuScorePtr& event) {
        journal.note(event);
        noteTouched(event.get());
    }
    // Whether the event list is ordered by position and part (every event
    // present). Then an insertion looks only at the run of its own position
    // and part, and the largest position is the last event's. The answer is
    // kept for the list it was found for (its storage, size and end events)
    // until someone touches an event; the operations of this class keep it.
    // So is the list's other ordered form, a tail of lyrics behind the rest
    // (ListOrder::tail), in which an insertion looks at the run of its
    // position and part in each of the two stretches.
    // Removes a few events from an ordered list without walking it; false,
    // with nothing removed, when that cannot be done.
    bool removeFewInOrder(const QList<MelokuScorePtr>& removals);
    bool listOrdered() const;
    // Whether listOrdered's answer for the list as it is now is still kept.
    bool listOrderKept() const;
    void keepListOrder(bool ordered);
    // Keeps the form with the lyrics tail from `tail` (the size: in order;
    // -1: neither form).
    void keepListForm(qsizetype tail);
    // Keeps the list's form after `removed` events at `from` were replaced
    // by `put` others, when the list had the form `tail` before and the new
    // events fit it where they stand; forgets it otherwise.
    void keepFormAcrossSplice(std::optional<qsizetype> tail, qsizetype from, qsizetype removed,
                              qsizetype put);
    // The kept form's tail (see ListOrder), found again when not kept.
    qsizetype listTail() const;
    void forgetListOrder() { listOrder = {}; }
    void removeScoresBatch(const QList<MelokuScorePtr>& removals);
    // Undo of a step that changed events alone: puts back only the stretch
    // of `target` that differs from `newest` (which the live list still is).
    // False, with nothing changed, when that cannot be told.
    bool undoEvents(const MelokuData& target, const MelokuHistoryEvents& newest);
    // Puts the restored stretch in place of the list's [lo, hiLive), noted
    // and with the list's form kept.
    void spliceUndone(qsizetype lo, qsizetype hiLive, const QList<MelokuScorePtr>& stretchNow,
                      const UndoChange& change, const MelokuData& target);
    // Restores the whole snapshot `s` into the document as new objects.
    void restoreWhole(const MelokuData& s);
    // Whether the cheap check finds the document to be `s` after an undo of
    // events alone; counted as a fallback when it cannot tell.
    bool undoneRight(const MelokuData& s);
#ifndef NDEBUG
    // Stops the program when the restored list is not `s`'s or not in the
    // form kept for it.
    void checkRestored(const MelokuData& s);
#endif
    // Notes that the events [from, to) of the list were replaced by `count`
    // others (an insertion is to == from, a removal count 0).
    void noteSplice(qsizetype from, qsizetype to, qsizetype count);
    // Keeps a splice in `splices`, or starts a new era there.
    void noteListSplice(qsizetype from, qsizetype to, qsizetype count);
    void forgetListSplices();

    std::shared_ptr<MelokuData> data;
    MelokuScale scaleData;
    // The frozen events of the snapshots and the tie of the live list to the
    // newest one.
    MelokuHistory history_;
    MelokuScoreJournal journal;
    ListSplices splices{.era = newListEra(), .noted = 0, .recent = {}};
    static quint64 newListEra();
    struct ListOrder {
        MelokuListIdentity identity;
        bool ordered = false;
        // The list is ordered up to `tail`, and from there on holds lyrics
        // alone, ordered themselves: the size when the list is ordered, -1
        // when it is of neither form.
        qsizetype tail = -1;
    };
    mutable ListOrder listOrder;
    // The order kept before an event changes in place, with what places it.
    struct KeptOrder {
        std::optional<ListOrder> order;
        qint64 position = 0;
        qint64 ch = 0;
        qint64 kind = 0;
    };
    // The first half of scoreReplace: every occurrence of `event` taken out,
    // noted and touched, the list's order kept.
    void takeOutForReplace(const MelokuScorePtr& event);
    // The events this class's last removal took out, with the list (its
    // storage, size and end events) it left behind and the journal's serial
    // then: while both still hold, none of them is back, and a scoreReplace
    // of one of them (a dragged note, taken out by the batch before it) need
    // not walk the list for it. Any other change of the list, or any event
    // noted since (every operation that puts one in notes it), makes the
    // note stale.
    struct TakenOut {
        std::vector<const MelokuScore*> events;
        MelokuListIdentity list;
        quint64 serial = 0;
    };
    TakenOut takenOut;
    void noteTakenOut(std::vector<const MelokuScore*> events);
    // Whether the note still describes the list, and `event` is out by it.
    bool takenOutHolds() const;
    bool knownTakenOut(const MelokuScore* event) const;
    KeptOrder orderAround(const MelokuScore& event) const {
        return {listOrderKept() ? std::optional<ListOrder>(listOrder) : std::nullopt,
                event.position, event.ch, event.kind};
    }
    void keepOrderAround(const KeptOrder& kept, const MelokuScore& event) {
        if (kept.order && event.position == kept.position && event.ch == kept.ch &&
            event.kind == kept.kind)
            listOrder = *kept.order;
    }
    // Edit scopes open over this repository, and how many of them fold the
    // operations' own snapshots (kept by MelokuEditScope).
    int openEditScopes = 0;
    int foldingEditScopes = 0;
    bool recordingCommand = false;
    UndoChange lastUndo_;
};
