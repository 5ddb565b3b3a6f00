#pragma once
// What tells one state of the event list from another without reading it:
// its storage, its size and its first and last events. Whatever is kept
// about the list (its order, the events last taken out of it, each part's
// entries) holds one, and holds only while the list still shows the same.

#include <QList>
#include <QtGlobal>

#include "model/document/meloku_score.h"

struct MelokuListIdentity {
    const void* storage = nullptr;
    qsizetype size = -1;
    const MelokuScore* first = nullptr;
    const MelokuScore* last = nullptr;

    // Reads the list as it is: no writable access, which could detach a
    // list that is shared.
    static MelokuListIdentity of(const QList<MelokuScorePtr>& list) {
        return {.storage = list.constData(),
                .size = list.size(),
                .first = list.isEmpty() ? nullptr : list.constFirst().get(),
                .last = list.isEmpty() ? nullptr : list.constLast().get()};
    }

    bool operator==(const MelokuListIdentity&) const = default;
};
