#include "model/repository/meloku_part_entries.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_list_identity.h"
#include "model/repository/meloku_repository.h"

namespace {

// The entries last found, with what tells the list they were found for.
struct Found {
    const MelokuRepository* repository = nullptr;
    quint64 serial = 0;
    // The repository's splices the entries follow: its era, and how many of
    // the era's splices they have taken in.
    quint64 era = 0;
    quint64 noted = 0;
    MelokuListIdentity list;
    // The list's end events held, so that no later event can be made where
    // these stood and pass for them: the same first and last event are the
    // same objects.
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
           f.era == repository.listSplices().era && f.noted == repository.listSplices().noted &&
           f.list == MelokuListIdentity::of(list);
}

void stamp(Found& f, const MelokuRepository& repository, const QList<MelokuScorePtr>& list) {
    f.repository = &repository;
    f.serial = repository.scoreJournal().serial();
    f.era = repository.listSplices().era;
    f.noted = repository.listSplices().noted;
    f.list = MelokuListIdentity::of(list);
    f.first = list.isEmpty() ? nullptr : list.constFirst();
    f.last = list.isEmpty() ? nullptr : list.constLast();
}

// Each part's entries and the lyrics' among [begin, end) of the list,
// appended in order.
struct Sorted {
    std::unordered_map<qint64, std::vector<qsizetype>> parts;
    std::vector<qsizetype> lyrics;

    void add(const QList<MelokuScorePtr>& list, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const MelokuScore* e = list.at(i).get();
            if (!e) continue;
            if (e->kind == MelokuScore::kindLyric)
                lyrics.push_back(i);
            else
                parts[e->ch].push_back(i);
        }
    }
};

void walk(Found& f, const QList<MelokuScorePtr>& list) {
    Sorted all;
    all.add(list, 0, list.size());
    f.parts = std::move(all.parts);
    f.lyrics = std::move(all.lyrics);
    f.shown.clear();
}

// A stretch of the list as it is now, [begin, end): entries that stood
// `offset` places earlier when the entries were found, or, when `fresh`,
// entries put in since, which only the list can tell.
struct Stretch {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype offset = 0;
    bool fresh = false;
};

// The list as it was found, carried through the splices noted since: where
// each old entry went (or that it went), and which stretches are new. False
// when the splices do not fit a list of `size` entries.
bool carry(qsizetype size, const std::deque<MelokuRepository::ListSplice>& splices,
           std::size_t first, std::vector<Stretch>& out) {
    out.clear();
    if (size > 0) out.push_back(Stretch{0, size, 0, false});
    std::vector<Stretch> before;
    std::vector<Stretch> behind;
    for (std::size_t k = first; k < splices.size(); ++k) {
        const MelokuRepository::ListSplice s = splices[k];
        if (s.from < 0 || s.to < s.from || s.to > size || s.count < 0) return false;
        const qsizetype shift = s.count - (s.to - s.from);
        before.clear();
        behind.clear();
        for (const Stretch& r : out) {
            if (r.begin < s.from)
                before.push_back(Stretch{r.begin, std::min(r.end, s.from), r.offset, r.fresh});
            if (r.end > s.to)
                behind.push_back(Stretch{std::max(r.begin, s.to) + shift, r.end + shift,
                                         r.offset + shift, r.fresh});
        }
        out.swap(before);
        if (s.count > 0) out.push_back(Stretch{s.from, s.from + s.count, 0, true});
        out.insert(out.end(), behind.begin(), behind.end());
        size += shift;
    }
    return true;
}

// Moves the sorted old indices of `entries` to where `stretches` put them,
// dropping those replaced.
void follow(std::vector<qsizetype>& entries, const std::vector<Stretch>& stretches) {
    auto r = stretches.cbegin();
    std::size_t write = 0;
    for (const qsizetype old : entries) {
        while (r != stretches.cend() && (r->fresh || r->end - r->offset <= old)) ++r;
        if (r == stretches.cend()) break;
        if (old >= r->begin - r->offset) entries[write++] = old + r->offset;
    }
    entries.resize(write);
}

// Adds the sorted indices `added` to the sorted `entries`.
void mergeIn(std::vector<qsizetype>& entries, const std::vector<qsizetype>& added) {
    if (added.empty()) return;
    const auto middle = std::ptrdiff_t(entries.size());
    entries.insert(entries.end(), added.begin(), added.end());
    std::inplace_merge(entries.begin(), entries.begin() + middle, entries.end());
}

// Brings the entries found for an earlier state of the list up to the list
// as it is, through the splices the repository noted since, when it noted
// every change since and there are few enough of them; false otherwise,
// with the entries as they were.
bool followSplices(Found& f, const MelokuRepository& repository,
                   const QList<MelokuScorePtr>& list) {
    const MelokuRepository::ListSplices& splices = repository.listSplices();
    if (f.repository != &repository || f.list.size < 0 || f.era != splices.era ||
        f.noted > splices.noted || splices.noted - f.noted > splices.recent.size())
        return false;
    const std::size_t first = splices.recent.size() - std::size_t(splices.noted - f.noted);
    std::vector<Stretch> stretches;
    if (!carry(f.list.size, splices.recent, first, stretches)) return false;
    // The end of the last stretch is the size of the list the splices lead to.
    const qsizetype size = stretches.empty() ? 0 : stretches.back().end;
    qsizetype freshCount = 0;
    for (const Stretch& r : stretches) {
        if (r.fresh) freshCount += r.end - r.begin;
    }
    // Reading many new entries costs what the walk does.
    if (size != list.size() || freshCount > std::max<qsizetype>(256, list.size() / 16))
        return false;

    Sorted added;
    for (const Stretch& r : stretches) {
        if (r.fresh) added.add(list, r.begin, r.end);
    }
    for (auto& [ch, entries] : f.parts) follow(entries, stretches);
    follow(f.lyrics, stretches);
    for (const auto& [ch, entries] : added.parts) mergeIn(f.parts[ch], entries);
    mergeIn(f.lyrics, added.lyrics);
    // The lists handed out stay as they were for whoever holds them.
    f.shown.clear();
    return true;
}

}  // namespace

bool melokuPartEntriesFollow(const MelokuRepository& repository) {
    const QList<MelokuScorePtr>& list = repository.getData().scoreList;
    Found& f = found();
    if (foundFor(f, repository, list)) return true;
    if (!followSplices(f, repository, list)) return false;
    stamp(f, repository, list);
    return true;
}

std::shared_ptr<const std::vector<qsizetype>> melokuPartEntries(const MelokuRepository& repository,
                                                                qint64 ch, bool find) {
    const QList<MelokuScorePtr>& list = repository.getData().scoreList;
    Found& f = found();
    if (!foundFor(f, repository, list)) {
        if (!find) return nullptr;
        if (!melokuPartEntriesFollow(repository)) {
            walk(f, list);
            stamp(f, repository, list);
        }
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
    // note, or a splice the repository did not, would leave them stale.
    std::vector<qsizetype> walked;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MelokuScore* e = list.at(i).get();
        if (e && (e->kind == MelokuScore::kindLyric || e->ch == ch)) walked.push_back(i);
    }
    if (walked != *shown)
        qFatal(
            "a part's kept list entries differ from the list: an event changed without a "
            "note in the journal, or the list without a splice noted");
#endif
    return shown;
}
