// Undo: puts the snapshot before the newest back into the document.
//
// Contract: observably every undo restores the snapshot as if it were a deep
// copy. When the document is still the newest snapshot and the two differ in
// events and markers alone, only the events that differ are taken out and
// put back as new objects (views follow that as they follow an edit);
// otherwise, and whenever the cheap check afterwards cannot tell the
// document is the snapshot, the whole document is restored as new objects.

#include <QtDebug>
#include <unordered_map>

#include "model/repository/meloku_history_events.h"
#include "model/repository/meloku_history_fields.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"

using namespace meloku_history;

namespace {

// The restored snapshot's events [lo, hiRestored), in place of the list's
// [lo, hiLive). The stretch holds the events of every part between the first
// and the last change (a paste of one part's bars spans all the parts'
// events there). An event whose frozen copy the restored snapshot shares
// with the newest one is the same event: it stays the object it is, and only
// the others are taken out (into change.removed) and thawed (change.added),
// so views follow what changed.
QList<MelokuScorePtr> thawStretch(const MelokuHistoryEvents& newest,
                                  const MelokuHistoryEvents& restored,
                                  const QList<MelokuScorePtr>& list, qsizetype lo, qsizetype hiLive,
                                  qsizetype hiRestored, MelokuRepository::UndoChange& change) {
    std::unordered_multimap<const MelokuFrozenScore*, qsizetype> standing;
    standing.reserve(size_t(hiLive - lo));
    {
        qsizetype i = lo;
        forEachFrozen(newest, lo, hiLive, [&](const Frozen& f) { standing.emplace(f.get(), i++); });
    }
    std::vector<bool> stays(size_t(hiLive - lo), false);
    QList<MelokuScorePtr> stretchNow;
    stretchNow.reserve(hiRestored - lo);
    forEachFrozen(restored, lo, hiRestored, [&](const Frozen& f) {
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
    return stretchNow;
}

}  // namespace

void MelokuRepository::undo() {
    MelokuData& d = *data;
    lastUndo_ = {};
    if (d.historyList.size() <= 1) return;
    d.edited = true;
    // The dropped snapshot's events stay at hand until the restore is done.
    std::shared_ptr<const MelokuHistoryEvents> dropped;
    if (const MelokuHistory::Entry* h = history_.entryOf(d.historyList.last().get()))
        dropped = h->events;
    d.historyList.removeLast();
    history_.prune(d.historyList);
    const MelokuDataPtr s = d.historyList.last();
    if (s) {
        if (!(dropped && undoEvents(*s, *dropped) && undoneRight(*s))) restoreWhole(*s);
        // The list restored whole is the one the snapshot was taken from: its
        // form then is its form now.
        const MelokuHistory::Entry* h = history_.entryOf(s.get());
        if (lastUndo_.whole) {
            if (h && h->listForm)
                keepListForm(*h->listForm);
            else
                forgetListOrder();
        }
#ifndef NDEBUG
        checkRestored(*s);
#endif
        changeCh(d.ch);
    }
    qInfo().noquote() << QStringLiteral("undo %1").arg(d.historyList.size());
    CommonSnackBar::showSnackBar(QStringLiteral("直前の状態に戻しました"));
}

void MelokuRepository::restoreWhole(const MelokuData& s) {
    MelokuData& d = *data;
    lastUndo_ = {};
    restoreFields(d, s);
    d.ch = s.ch;
    const MelokuHistoryEvents* frozen = history_.eventsOf(&s);
    // The document's events go before the snapshot's are thawed: a long
    // piece would otherwise hold two copies of every event at once (those
    // the views still hold go with the views).
    d.scoreList.edit().clear();
    QList<MelokuScorePtr> events;
    if (frozen) {
        events = thawAll(*frozen);
    } else {
        // A snapshot put there by someone else keeps its events itself.
        events.reserve(s.scoreList.size());
        for (const MelokuScorePtr& e : s.scoreList) events.append(e ? e->clone() : nullptr);
    }
    d.scoreList.edit() = std::move(events);
    journal.noteAll();
    forgetListSplices();
    if (frozen) {
        history_.tieTo(frozen, d.scoreList);
    } else {
        touchAllScores();
    }
}

bool MelokuRepository::undoneRight(const MelokuData& s) {
    const MelokuHistoryEvents* frozen = history_.eventsOf(&s);
    if (!frozen || MelokuHistory::sameAsLive(*frozen, data->scoreList, MelokuHistory::Check::cheap))
        return true;
    // Some event had changed past the repository since the newest snapshot,
    // so the events the undo left standing are not the snapshot's.
    qWarning("undo: the document is not the snapshot it restored; it is restored whole");
    history_.countUndoFallBack();
    return false;
}

#ifndef NDEBUG
void MelokuRepository::checkRestored(const MelokuData& s) {
    if (listOrderKept() && listOrder.tail >= 0) {
        const qsizetype kept = listOrder.tail;
        forgetListOrder();
        if (listTail() != kept)
            qFatal("undo: the restored list is not in the form kept for it (%lld, now %lld)",
                   qlonglong(kept), qlonglong(listTail()));
    }
    const MelokuHistoryEvents* frozen = history_.eventsOf(&s);
    if (frozen && !MelokuHistory::sameAsLive(*frozen, data->scoreList, MelokuHistory::Check::whole))
        qFatal("undo: the restored events differ from the snapshot");
}
#endif

bool MelokuRepository::undoEvents(const MelokuData& target, const MelokuHistoryEvents& newest) {
    MelokuData& d = *data;
    const MelokuHistoryEvents* restored = history_.eventsOf(&target);
    if (!restored || !history_.tiedTo(&newest) || !history_.liveIsTied(d.scoreList.size()) ||
        newest.count != d.scoreList.size())
        return false;
    // A change of part, name or text, or of the current part, is restored
    // whole: views follow it by being built again. The markers are restored
    // with the events, for the views to follow in place as after their edit.
    if (d.ch != target.ch || !sameFields(d, target, false)) return false;
    const bool markers = !sameFields(d, target);
    if (markers) restoreFields(d, target, true);

    const DifferingStretch stretch = differingStretch(newest, *restored);
    const qsizetype lo = stretch.lo;
    const qsizetype hiLive = newest.count - stretch.tail;
    const qsizetype hiRestored = restored->count - stretch.tail;
    UndoChange change{.whole = false, .removed = {}, .added = {}, .markers = markers};
    const QList<MelokuScorePtr> stretchNow =
        thawStretch(newest, *restored, d.scoreList.edit(), lo, hiLive, hiRestored, change);
    spliceUndone(lo, hiLive, stretchNow, change, target);
    // The restored snapshot's frozen events now stand for the list; if they
    // cannot, the next snapshot compares the whole list.
    history_.retieAfterUndo(*restored, d.scoreList);
    lastUndo_ = std::move(change);
    return true;
}

void MelokuRepository::spliceUndone(qsizetype lo, qsizetype hiLive,
                                    const QList<MelokuScorePtr>& stretchNow,
                                    const UndoChange& change, const MelokuData& target) {
    QList<MelokuScorePtr>& list = data->scoreList.edit();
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
        if (const MelokuHistory::Entry* h = history_.entryOf(&target); h && h->listForm)
            keepListForm(*h->listForm);
    }
}
