// The undo history of the repository: recording snapshots, the touches that
// tell the next snapshot what changed, and reading snapshots back. Undo
// itself is in meloku_repository_undo.cpp, the bookkeeping in
// meloku_history.h.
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

#include <QtDebug>
#include <unordered_set>

#include "model/repository/meloku_history_events.h"
#include "model/repository/meloku_history_fields.h"
#include "model/repository/meloku_repository.h"

using namespace meloku_history;

void MelokuRepository::recordBefore() {
    if (foldingEditScopes == 0) saveHistory();
}

void MelokuRepository::saveHistory() {
    MelokuData& d = *data;
    d.edited = true;
    history_.prune(d.historyList);
    const MelokuData* prev = d.historyList.isEmpty() ? nullptr : d.historyList.last().get();

    auto snap = std::make_shared<MelokuData>();
    freezeFields(d, prev, *snap);
    snap->ch = d.ch;
    // Only the commands, whose edit scopes are open now, promise to touch
    // what they change in place; a snapshot taken outside one compares every
    // event.
    const bool command = openEditScopes > 0 || recordingCommand;
    std::shared_ptr<const MelokuHistoryEvents> events =
        history_.record(d.scoreList, prev ? history_.eventsOf(prev) : nullptr, command);
#ifndef NDEBUG
    if (!MelokuHistory::sameAsLive(*events, d.scoreList, MelokuHistory::Check::whole)) {
        qFatal(
            "saveHistory: the snapshot differs from the document: a command changed an event "
            "in place without going through MelokuRepository::edit");
    }
#endif

    // The list's form, kept by this class's operations, is only known to
    // hold when every change in place was touched (a command's snapshot) and
    // no event registered for removal may have moved in place yet.
    std::optional<qsizetype> form;
    // "Neither form" may be said of a list that is of one: that is not kept.
    if (command && d.scoreDeleteList.isEmpty() && listOrderKept() && listOrder.tail >= 0)
        form = listOrder.tail;
    d.historyList.append(snap);
    history_.append({std::move(snap), std::move(events), form});
    if (d.historyList.size() > historyMax) {
        d.historyList.remove(0, d.historyList.size() - historyMax);
        history_.prune(d.historyList);
    }
    qInfo().noquote() << QStringLiteral("saveHistory %1").arg(d.historyList.size());
}

void MelokuRepository::clearHistory() {
    data->historyList.clear();
    history_.clear();
    touchAllScores();
}

// ---- Touching -----------------------------------------------------------------------

void MelokuRepository::touchScore(const MelokuScore* event) {
    forgetListOrder();
    journal.noteAll();
    forgetListSplices();
    // Where it stands is not looked up by plain pointer: the next snapshot
    // compares the whole list.
    history_.losePlaces();
    history_.noteTouched(event);
}

void MelokuRepository::touchScore(const MelokuScorePtr& event) {
    const quint64 noted = splices.noted;
    noteTouched(event);  // looked up while the list's order is still known
    // Not found where it stands, its change in place is not noted as a splice.
    if (splices.noted == noted) forgetListSplices();
    forgetListOrder();
}

void MelokuRepository::touchAllScores() {
    forgetListOrder();
    journal.noteAll();
    forgetListSplices();
    history_.compareAll();
}

void MelokuRepository::noteSplice(qsizetype from, qsizetype to, qsizetype count) {
    noteListSplice(from, to, count);
    history_.noteSplice(from, to, count);
}

// ---- Reading snapshots back -----------------------------------------------------

QList<std::shared_ptr<const MelokuScore>> MelokuRepository::historyScoreList(
    qsizetype index) const {
    QList<std::shared_ptr<const MelokuScore>> out;
    if (index < 0 || index >= data->historyList.size()) return out;
    const MelokuData* s = data->historyList[index].get();
    if (const MelokuHistoryEvents* frozen = history_.eventsOf(s)) {
        out = thawAll(*frozen);
    } else if (s) {
        for (const MelokuScorePtr& e : s->scoreList) out.append(e);
    }
    return out;
}

qsizetype MelokuRepository::historyEventCopies() const {
    std::unordered_set<const MelokuFrozenScore*> seen;
    for (const MelokuDataPtr& s : data->historyList) {
        if (const MelokuHistoryEvents* frozen = history_.eventsOf(s.get())) {
            for (const auto& chunk : frozen->chunks) {
                for (const Frozen& f : chunk->events) seen.insert(f.get());
            }
        }
    }
    return qsizetype(seen.size());
}

bool MelokuRepository::documentMatches(const MelokuData& snapshot) const {
    const MelokuHistoryEvents* events = history_.eventsOf(&snapshot);
    if (!events) return false;
    const MelokuData& d = *data;
    if (!sameFields(d, snapshot) || events->count != d.scoreList.size()) return false;
    // While the list is still the newest snapshot, the two snapshots are
    // compared, passing what they share.
    if (!d.historyList.isEmpty() && history_.liveIsTied(d.scoreList.size())) {
        if (const MelokuHistoryEvents* newest = history_.eventsOf(d.historyList.last().get());
            history_.tiedTo(newest))
            return sameFrozenEvents(*events, *newest);
    }
    return meloku_history::sameAsLive(*events, d.scoreList);
}
