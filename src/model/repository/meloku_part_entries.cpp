#include "model/repository/meloku_part_entries.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"

namespace {

// The entries last found, with what tells the list they were found for.
struct Found {
    const MelokuRepository* repository = nullptr;
    quint64 serial = 0;
    const void* storage = nullptr;
    qsizetype size = -1;
    // Held, so that no later event can be made where these stood and pass
    // for them: the same first and last event are the same objects.
    MelokuScorePtr first;
    MelokuScorePtr last;
    std::unordered_map<qint64, std::vector<qsizetype>> parts;
    std::vector<qsizetype> lyrics;
    std::unordered_map<qint64, std::shared_ptr<const std::vector<qsizetype>>> shown;
};

Found& found() {
    static Found kept;
    return kept;
}

bool foundFor(const Found& f, const MelokuRepository& repository,
              const QList<MelokuScorePtr>& list) {
    return f.repository == &repository && f.serial == repository.scoreJournal().serial() &&
           f.storage == list.constData() && f.size == list.size() &&
           (list.isEmpty() ||
            (f.first == list.constFirst() && f.last == list.constLast()));
}

}  // namespace

std::shared_ptr<const std::vector<qsizetype>> melokuPartEntries(const MelokuRepository& repository,
                                                                qint64 ch, bool find) {
    const QList<MelokuScorePtr>& list = repository.getData().scoreList;
    Found& f = found();
    if (!foundFor(f, repository, list)) {
        if (!find) return nullptr;
        f = Found{};
        for (qsizetype i = 0; i < list.size(); ++i) {
            const MelokuScore* e = list.at(i).get();
            if (!e) continue;
            if (e->kind == MelokuScore::kindLyric)
                f.lyrics.push_back(i);
            else
                f.parts[e->ch].push_back(i);
        }
        f.repository = &repository;
        f.serial = repository.scoreJournal().serial();
        f.storage = list.constData();
        f.size = list.size();
        f.first = list.isEmpty() ? nullptr : list.constFirst();
        f.last = list.isEmpty() ? nullptr : list.constLast();
    }
    std::shared_ptr<const std::vector<qsizetype>>& shown = f.shown[ch];
    if (!shown) {
        auto merged = std::make_shared<std::vector<qsizetype>>();
        const auto part = f.parts.find(ch);
        if (part == f.parts.end()) {
            *merged = f.lyrics;
        } else {
            merged->reserve(part->second.size() + f.lyrics.size());
            std::merge(part->second.cbegin(), part->second.cend(), f.lyrics.cbegin(),
                       f.lyrics.cend(), std::back_inserter(*merged));
        }
        shown = std::move(merged);
    }
#ifndef NDEBUG
    // A debug build (every test run) checks the kept entries against a walk
    // of the list as it is: a change of the list that the journal did not
    // note would leave them stale.
    std::vector<qsizetype> walked;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MelokuScore* e = list.at(i).get();
        if (e && (e->kind == MelokuScore::kindLyric || e->ch == ch)) walked.push_back(i);
    }
    if (walked != *shown)
        qFatal("a part's kept list entries differ from the list: an event changed without a "
               "note in the journal");
#endif
    return shown;
}
