#pragma once
// Tests and benchmarks build their documents event by event, and some put a
// list into a shape no command makes (a stray second entry, lyrics last) to
// see what the program does with it. They reach the event lists here; the
// program itself writes them through MelokuRepository alone. Whoever writes
// a live document's list this way touches everything afterwards
// (MelokuRepository::touchAllScores), as the program's own writes are noted.

#include <QList>

#include "model/document/meloku_score_list.h"

struct MelokuScoreListTestAccess {
    static QList<MelokuScorePtr>& of(MelokuScoreList& list) { return list.list_; }
};

// The list behind `list`, for writing.
inline QList<MelokuScorePtr>& writable(MelokuScoreList& list) {
    return MelokuScoreListTestAccess::of(list);
}

// An event of a document, for writing past the repository: the shape a
// change that forgot the journal or the touch would leave, or a record held
// on to by reference. The program can no longer write so; tests use it to see
// that the snapshots and the list operations still hold up against it.
inline MelokuScore& writable(const MelokuScorePtr& event) {
    return const_cast<MelokuScore&>(*event);
}
