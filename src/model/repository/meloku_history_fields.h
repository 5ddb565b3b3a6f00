#pragma once
// The fields of a snapshot other than its events (texts, parts, names,
// markers), for the history's own files.
//
// Contract: a snapshot's records are deep copies that share no list storage
// with the document, taken over from the previous snapshot while they
// compare equal; what undo restores are new deep copies again.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <tuple>
#include <type_traits>

#include "model/document/meloku_data.h"
#include "model/document/meloku_score_list.h"

namespace meloku_history {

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
inline bool sameFields(const MelokuData& d, const MelokuData& snapshot, bool markers = true) {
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

// A snapshot of the document's fields but the events (its list stays empty):
// texts shared, lists the snapshot's own, records taken over from `prev`
// while equal. The current part is the caller's to copy.
inline void freezeFields(const MelokuData& d, const MelokuData* prev, MelokuData& snap) {
    forEachDocumentField([&](auto field) {
        using T = std::remove_cvref_t<decltype(d.*field)>;
        if constexpr (std::is_same_v<T, MelokuScoreList>) {
            // The events are frozen apart.
        } else if constexpr (std::is_same_v<T, QString>) {
            snap.*field = d.*field;
        } else if constexpr (std::is_same_v<T, QStringList>) {
            // Texts are shared, but the list is the snapshot's own: a
            // reference into the document's list taken before now must write
            // only there.
            snap.*field = d.*field;
            (snap.*field).detach();
        } else {
            snap.*field = freezeRecords(d.*field, prev ? &(prev->*field) : nullptr);
        }
    });
}

// Restores the snapshot's fields but the events into the document as new
// records; with `markersOnly`, the marker lists alone.
inline void restoreFields(MelokuData& d, const MelokuData& s, bool markersOnly = false) {
    forEachDocumentField([&](auto field) {
        using T = std::remove_cvref_t<decltype(d.*field)>;
        if (markersOnly && !isMarkerField(field)) return;
        if constexpr (std::is_same_v<T, MelokuScoreList>) {
            // The events are thawed apart.
        } else if constexpr (std::is_same_v<T, QString>) {
            d.*field = s.*field;
        } else if constexpr (std::is_same_v<T, QStringList>) {
            d.*field = s.*field;
            (d.*field).detach();
        } else {
            d.*field = restoreRecords(s.*field);
        }
    });
}

}  // namespace meloku_history
