#include "model/repository/meloku_repository.h"

#include <QtDebug>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/def/def_scale.h"
#include "model/services/meloku_midi_play_interface.h"

namespace {

// The start-up document's parts: kind, style option, name, and the base pitch
// and tuning index of its tuning change at tick 0.
struct StartPart {
    Def::InstKind inst;
    qint64 style;
    const char16_t* name;
    qint64 tuning;
    qint64 key;
};

// The names carry one ideographic space (U+3000) between the number and the
// instrument.
constexpr StartPart startParts[] = {
    {Def::InstKind::Shamisen, 0, u"パート1　三味線", 0, 3},
    {Def::InstKind::Shakuhachi, 1, u"パート2　尺八", 7, 0},
    {Def::InstKind::Shinobue, 0, u"パート3　篠笛", 7, 0},
    {Def::InstKind::Koto, 0, u"パート4　箏", 0, 5},
    {Def::InstKind::Koto17, 0, u"パート5　十七絃箏", 0, 5},
    {Def::InstKind::Taishou, 0, u"パート6　大正琴", 0, 0},
    {Def::InstKind::Sanshin, 0, u"パート7　沖縄三線", 0, 3},
};

// Which record decides the order of two notes at the same place: the
// instrument traits name the attribute of the part's own record list; only
// the plucked and struck instruments whose notes stack at one tick have one.
struct TieBreak {
    Def::RecordList records = Def::RecordList::None;
    Def::TieBreak attribute = Def::TieBreak::None;
};

TieBreak tieBreakOf(const MelokuChData& part) {
    const Def::InstTraits& t = Def::notationTraits(part.inst, part.subInst);
    return {t.records, t.tieBreak};
}

// The key of the event's first record, or nothing when it has none.
std::optional<qint64> tieBreakKey(const MelokuScore& e, TieBreak t) {
    using Def::RecordList;
    switch (t.attribute) {
        case Def::TieBreak::StringNo:
            if (t.records == RecordList::Shamisen && !e.shamisenList.isEmpty())
                return e.shamisenList.first().stringNo;
            break;
        case Def::TieBreak::Hand:
            if (t.records == RecordList::Taiko && !e.taikoList.isEmpty())
                return e.taikoList.first().hand;
            break;
        case Def::TieBreak::Value:
            if (t.records == RecordList::Koto && !e.kotoList.isEmpty())
                return e.kotoList.first().value;
            if (t.records == RecordList::Narimono && !e.narimonoList.isEmpty())
                return e.narimonoList.first().value;
            if (t.records == RecordList::Seiyou && !e.seiyouList.isEmpty())
                return e.seiyouList.first().value;
            break;
        case Def::TieBreak::None:
            break;
    }
    return std::nullopt;
}

// One walk of the insertion rule, prepared once for the new event.
class Placement {
  public:
    Placement(const MelokuScorePtr& event, const QList<MelokuChDataPtr>& parts) : n(event.get()) {
        if (n->kind == 0 && n->ch >= 0 && n->ch < parts.size() && parts[n->ch]) {
            tieBreak = tieBreakOf(*parts[n->ch]);
            key = tieBreakKey(*n, tieBreak);
        }
    }

    enum class Step { next, insertBefore, stop };

    Step test(const MelokuScore* e) const {
        if (e == n) return Step::stop;
        if (!e) return Step::next;
        if (n->position != e->position) {
            return n->position < e->position ? Step::insertBefore : Step::next;
        }
        if (n->ch != e->ch) return n->ch < e->ch ? Step::insertBefore : Step::next;
        if (n->kind > 0 || e->kind > 0) return Step::insertBefore;
        if (!key) return Step::next;
        const std::optional<qint64> other = tieBreakKey(*e, tieBreak);
        return other && *key <= *other ? Step::insertBefore : Step::next;
    }

    // Where the event goes in [begin, end): an offset from begin, the length
    // to append, or -1 when the walk meets the event itself first.
    template <typename It>
    qsizetype place(It begin, It end) const {
        const qsizetype size = end - begin;
        qsizetype i = skipEarlier(begin, size);
        for (It it = begin + i; it != end; ++it, ++i) {
            switch (test(it->get())) {
                case Step::stop:
                    return -1;
                case Step::insertBefore:
                    return i;
                case Step::next:
                    break;
            }
        }
        return i;
    }

  private:
    // The walk is bound by memory: one event after the other, each somewhere
    // else. Every event that is another object at an earlier position is
    // passed over by the rule, so this first pass looks at nothing but that
    // and hands the walk the first event it cannot pass (the last few events
    // are left to the walk). Each step asks for the event a fixed distance
    // ahead, so that many reads are in flight at once; that is what the
    // walk's speed comes down to.
    template <typename It>
    qsizetype skipEarlier(It begin, qsizetype size) const {
        const qint64 pos = n->position;
        constexpr qsizetype group = 8;
        constexpr qsizetype ahead = 32;
        qsizetype i = 0;
        for (; i + group + ahead <= size; i += group) {
            for (qsizetype k = 0; k < group; ++k) {
                __builtin_prefetch(begin[i + ahead + k].get());
                const MelokuScore* e = begin[i + k].get();
                if (!e || e == n || e->position >= pos) return i + k;
            }
        }
        return i;
    }

    const MelokuScore* n;
    TieBreak tieBreak;
    std::optional<qint64> key;
};

struct EventKey {
    qint64 position;
    qint64 ch;
    auto operator<=>(const EventKey&) const = default;
};

EventKey keyOf(const MelokuScore& e) {
    return {e.position, e.ch};
}

using ListIt = QList<MelokuScorePtr>::const_iterator;

// The run of the events with `key` in the stretch [begin, end) of a list,
// ordered by key there.
std::pair<ListIt, ListIt> runOf(ListIt begin, ListIt end, const EventKey& key) {
    const auto lower = std::lower_bound(
        begin, end, key, [](const MelokuScorePtr& e, const EventKey& k) { return keyOf(*e) < k; });
    const auto upper = std::upper_bound(
        lower, end, key, [](const EventKey& k, const MelokuScorePtr& e) { return k < keyOf(*e); });
    return {lower, upper};
}

// Every event is present and the list never steps back in position or part
// (then each event's place lies inside the run of events with its own
// position and part): the list's size. Or it does so up to an index from
// which it holds lyrics alone that never step back either (a document read
// from a file keeps its lyrics behind every other event): that index.
// Otherwise -1.
qsizetype lyricsTailOf(const QList<MelokuScorePtr>& list) {
    qsizetype tail = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MelokuScore* e = list[i].get();
        if (!e) return -1;
        if (i > 0 && keyOf(*e) < keyOf(*list[i - 1])) {
            if (tail >= 0) return -1;
            tail = i;
        }
        if (tail >= 0 && e->kind != MelokuScore::kindLyric) return -1;
    }
    return tail < 0 ? list.size() : tail;
}

// The stretches [0, tail) and [tail, size) of a list of a kept form.
std::array<std::pair<qsizetype, qsizetype>, 2> stretchesOf(const QList<MelokuScorePtr>& list,
                                                           qsizetype tail) {
    return {{{0, tail}, {tail, list.size()}}};
}

// Where `event` stands in the run of its own position and part in a list of
// a kept form with lyrics tail `tail`: its index there (the first, should it
// stand there twice), or -1 when it does not stand there (changed in place
// since, or not in the list).
qsizetype indexInRun(const QList<MelokuScorePtr>& list, qsizetype tail, const MelokuScore& event) {
    for (const auto& [begin, end] : stretchesOf(list, tail)) {
        const auto [lower, upper] = runOf(list.cbegin() + begin, list.cbegin() + end, keyOf(event));
        for (auto it = lower; it != upper; ++it)
            if (it->get() == &event) return it - list.cbegin();
    }
    return -1;
}

}  // namespace

MelokuRepository::MelokuRepository(std::shared_ptr<MelokuData> d) : data(std::move(d)) {
    if (!data) data = std::make_shared<MelokuData>();
    _init();
}

MelokuRepository::~MelokuRepository() {
    // The engine refers back to this repository; it must not outlive it even
    // when someone else still holds the document.
    if (data) data->midiPlay.reset();
}

void MelokuRepository::_init() {
    MelokuData& d = *data;
    for (const StartPart& p : startParts) {
        d.chList.append(std::make_shared<MelokuChData>(MelokuChData{.inst = Def::kindNumber(p.inst),
                                                                    .subInst = 0,
                                                                    .playInst = 0,
                                                                    .style = p.style,
                                                                    .sound = 1}));
    }
    for (const StartPart& p : startParts) d.chNameList.append(QString::fromUtf16(p.name));
    qint64 ch = 0;
    for (const StartPart& p : startParts) {
        d.tuningList.append(std::make_shared<MelokuTuning>(MelokuTuning{
            .ch = ch++, .position = 0, .tuning = p.tuning, .key = p.key, .customList = {}}));
    }
    d.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}));
    d.tempoList.append(std::make_shared<MelokuTempo>(MelokuTempo{.position = 0,
                                                                 .kind = MelokuTempo::kindNormal,
                                                                 .bpm = 120,
                                                                 .bpm2 = 120,
                                                                 .changePoint = 0,
                                                                 .signature = {4, 4}}));
    createScaleData();
    saveHistory();
    d.edited = false;
    d.midiPlay = createMelokuMidiPlay(*this);
}

void MelokuRepository::changeCh(qint64 index) {
    if (index < 0 || index >= data->chList.size()) {
        qInfo().noquote() << QStringLiteral("changeCh: no part %1").arg(index);
        return;
    }
    data->ch = index;
    data->lastEditCh = index;
    createScaleData();
}

void MelokuRepository::createScaleData() {
    const MelokuData& d = *data;
    const qint64 c = d.ch;
    if (c < 0 || c >= d.chList.size() || !d.chList[c]) {
        scaleData = MelokuScale{};
        return;
    }
    const MelokuTuningPtr first = Def::firstTuningOf(d.tuningList, c);
    const MelokuChData& part = *d.chList[c];
    scaleData =
        Def::createScaleData(part.inst, part.subInst, part.style, first ? first->tuning : 0);
}

void MelokuRepository::addScore(const MelokuScorePtr& event) {
    if (!event) return;
    const bool outHeld = takenOutHolds();
    // It may have changed while it was out of the list.
    notePlaced(event);
    QList<MelokuScorePtr>& list = data->scoreList.edit();
    const Placement placement(event, data->chList);
    const qsizetype size = list.size();
    const qsizetype tail = listTail();
    const EventKey key = keyOf(*event);
    // Where the walk of the rule puts the event in the stretch [begin, end),
    // ordered there, when it reaches it: every event in front of the run of
    // the event's own position and part is passed, the one behind it is not;
    // the event itself, if it is in the stretch, stands in that run. `end`
    // when the walk passes the whole stretch.
    const auto placeIn = [&](qsizetype begin, qsizetype end) -> qsizetype {
        if (begin == end || keyOf(*list[end - 1]) < key) return end;
        const auto [lower, upper] = runOf(list.cbegin() + begin, list.cbegin() + end, key);
        const qsizetype inRun = placement.place(lower, upper);
        return inRun < 0 ? -1 : (lower - list.cbegin()) + inRun;
    };
    qsizetype at = -1;
    if (tail < 0) {
        at = placement.place(list.cbegin(), list.cend());
    } else {
        at = placeIn(0, tail);
        if (at == tail) at = placeIn(tail, size);
    }
#ifndef NDEBUG
    if (tail >= 0 && at != placement.place(list.cbegin(), list.cend())) {
        qFatal(
            "addScore: an event of the list changed in place without going through "
            "MelokuRepository::edit");
    }
#endif
    if (at < 0) return;
    if (at == list.size()) {
        list.append(event);
    } else {
        list.insert(at, event);
    }
    noteSplice(at, at, 1);
    // The others taken out with it are still out (the notes of a selection
    // dragged together go back one by one).
    if (outHeld) {
        std::erase(takenOut.events, event.get());
        noteTakenOut(std::move(takenOut.events));
    }
    // Inside the run of its own position and part (or behind smaller keys)
    // the new event keeps a stretch ordered: an ordered list stays ordered,
    // and the lyrics tail stays one as long as only lyrics land in it.
    if (tail == size)
        keepListForm(size + 1);
    else if (tail >= 0 && (at < tail || (at == tail && event->kind != MelokuScore::kindLyric)))
        keepListForm(tail + 1);
    else if (tail >= 0 && event->kind == MelokuScore::kindLyric)
        keepListForm(tail);
    else
        keepListForm(-1);
}

bool MelokuRepository::listOrdered() const {
    const QList<MelokuScorePtr>& list = data->scoreList.edit();
    if (const MelokuListIdentity now = MelokuListIdentity::of(list); now != listOrder.identity) {
        listOrder.identity = now;
        listOrder.tail = lyricsTailOf(list);
        listOrder.ordered = listOrder.tail == list.size();
    }
    return listOrder.ordered;
}

qsizetype MelokuRepository::listTail() const {
    listOrdered();
    return listOrder.tail;
}

std::optional<qsizetype> MelokuRepository::scoreLyricsTail() const {
    const qsizetype tail = listTail();
    return tail < 0 ? std::nullopt : std::optional<qsizetype>(tail);
}

bool MelokuRepository::holdsScore(const MelokuScore* event) const {
    if (!event) return false;
    const QList<MelokuScorePtr>& list = data->scoreList.edit();
    if (const qsizetype tail = listTail(); tail >= 0 && indexInRun(list, tail, *event) >= 0)
        return true;
    // Not where its position and part put it: changed in place since, or
    // gone; only the whole list can tell.
    return std::any_of(list.cbegin(), list.cend(),
                       [event](const MelokuScorePtr& e) { return e.get() == event; });
}

bool MelokuRepository::listOrderKept() const {
    const QList<MelokuScorePtr>& list = data->scoreList.edit();
    return !list.isEmpty() && listOrder.identity == MelokuListIdentity::of(list);
}

void MelokuRepository::noteTouched(const MelokuScorePtr& event) {
    journal.note(event);
    noteTouched(event.get());
    if (!event) return;
    // Found by pointer in the run of its position and part, it stands there
    // for sure; an event not found that way (not in the list, or moved in
    // place already) leaves the next snapshot to compare the whole list.
    const QList<MelokuScorePtr>& list = data->scoreList.edit();
    if (!listOrderKept() || listOrder.tail < 0) {
        history_.losePlaces();
        return;
    }
    if (const qsizetype i = indexInRun(list, listOrder.tail, *event); i >= 0)
        noteSplice(i, i + 1, 1);
    else
        history_.losePlaces();
}

void MelokuRepository::keepFormAcrossSplice(std::optional<qsizetype> tail, qsizetype from,
                                            qsizetype removed, qsizetype put) {
    const QList<MelokuScorePtr>& list = data->scoreList.edit();
    const qsizetype oldSize = list.size() - put + removed;
    // The form held before; the events around the stretch are those that
    // stood there, so the stretch and its two neighbours decide.
    if (!tail || *tail < 0 || *tail > oldSize) {
        forgetListOrder();
        return;
    }
    qsizetype begin = 0;  // the ordered stretch the spliced one lies in
    qsizetype end = 0;
    qsizetype newTail = *tail;
    bool lyricsOnly = false;
    if (from + removed <= *tail) {
        newTail = *tail + put - removed;
        end = newTail;
    } else if (from >= *tail) {
        begin = *tail;
        end = list.size();
        lyricsOnly = true;
    } else {
        forgetListOrder();  // across the start of the lyrics tail
        return;
    }
    const qsizetype first = std::max(begin, from - 1);
    const qsizetype last = std::min(end, from + put + 1);
    for (qsizetype i = first; i < last; ++i) {
        const MelokuScore* e = list[i].get();
        if (!e || (lyricsOnly && e->kind != MelokuScore::kindLyric) ||
            (i > first && keyOf(*e) < keyOf(*list[i - 1]))) {
            forgetListOrder();
            return;
        }
    }
    keepListForm(newTail);
}

void MelokuRepository::keepListOrder(bool ordered) {
    keepListForm(ordered ? data->scoreList.size() : -1);
}

void MelokuRepository::keepListForm(qsizetype tail) {
    const QList<MelokuScorePtr>& list = data->scoreList.edit();
    listOrder = {
        .identity = MelokuListIdentity::of(list), .ordered = tail == list.size(), .tail = tail};
}

void MelokuRepository::scoreAddRegister(const MelokuScorePtr& event) {
    notePlaced(event);
    data->scoreAddList.edit().append(event);
}

void MelokuRepository::scoreDeleteRegister(const MelokuScorePtr& event) {
    // A moved note is registered for removal and changed before the batch
    // records the state before it.
    noteTouched(event);
    if (!data->scoreDeleteList.contains(event)) data->scoreDeleteList.edit().append(event);
}

void MelokuRepository::scoreEditExecute(History history) {
    if (history == History::record) recordBefore();
    // Taken out first so that the registers are empty whatever happens.
    const QList<MelokuScorePtr> removals = std::exchange(data->scoreDeleteList.edit(), {});
    const QList<MelokuScorePtr> additions = std::exchange(data->scoreAddList.edit(), {});
    removeScoresBatch(removals);
    addScoresBatch(additions);
}

void MelokuRepository::removeScoresBatch(const QList<MelokuScorePtr>& removals) {
    if (removals.isEmpty()) return;
    if (removeFewInOrder(removals)) return;
    // Each registration removes the last occurrence of its event that is
    // still in the list, so one walk from the end with a count per event
    // does what a walk per registration would do.
    std::unordered_map<const MelokuScore*, qsizetype> pending;
    pending.reserve(size_t(removals.size()));
    for (const MelokuScorePtr& e : removals) ++pending[e.get()];

    QList<MelokuScorePtr>& list = data->scoreList.edit();
    std::vector<bool> drop(size_t(list.size()), false);
    qsizetype dropped = 0;
    for (qsizetype i = list.size() - 1; i >= 0 && dropped < removals.size(); --i) {
        auto it = pending.find(list[i].get());
        if (it != pending.end() && it->second > 0) {
            --it->second;
            drop[size_t(i)] = true;
            ++dropped;
            noteSplice(i, i + 1, 0);  // from the end: the indexes before stay
        }
    }
    if (dropped == 0) return;
    const qsizetype tail = listTail();
    qsizetype keptTail = tail;
    QList<MelokuScorePtr> kept;
    kept.reserve(list.size() - dropped);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!drop[size_t(i)])
            kept.append(std::move(list[i]));
        else if (i < tail)
            --keptTail;
    }
    const bool ordered = tail == list.size();
    list = std::move(kept);
    // A removal keeps the order, and the lyrics tail where it was.
    keepListForm(ordered ? list.size() : keptTail);
}

bool MelokuRepository::removeFewInOrder(const QList<MelokuScorePtr>& removals) {
    // A note or two deleted from a long piece must not walk the whole list:
    // in an ordered list each event stands in the run of its position and
    // part. An event not found there (changed in place since it was
    // registered, or not in the list) leaves the removal to the walk.
    constexpr qsizetype kFew = 8;
    if (removals.size() > kFew) return false;
    const qsizetype tail = listTail();
    if (tail < 0) return false;
    QList<MelokuScorePtr>& list = data->scoreList.edit();
    std::vector<qsizetype> found;
    for (const MelokuScorePtr& e : removals) {
        if (!e) return false;
        // The last occurrence not yet taken, as the walk from the end takes:
        // the lyrics tail (when there is one) comes last.
        qsizetype hit = -1;
        const auto stretches = stretchesOf(list, tail);
        for (auto s = stretches.rbegin(); s != stretches.rend() && hit < 0; ++s) {
            const auto [lower, upper] =
                runOf(list.cbegin() + s->first, list.cbegin() + s->second, keyOf(*e));
            for (auto it = upper; it != lower && hit < 0;) {
                --it;
                const qsizetype i = it - list.cbegin();
                if (it->get() == e.get() && std::find(found.begin(), found.end(), i) == found.end())
                    hit = i;
            }
        }
        if (hit < 0) return false;
        found.push_back(hit);
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    const bool ordered = tail == list.size();
    qsizetype keptTail = tail;
    std::vector<const MelokuScore*> out;
    for (const qsizetype i : found) {
        out.push_back(list[i].get());
        list.removeAt(i);
        noteSplice(i, i + 1, 0);  // from the end: the indexes before stay
        if (i < tail) --keptTail;
    }
    // A removal keeps the order, and the lyrics tail where it was.
    keepListForm(ordered ? list.size() : keptTail);
    // An event with another occurrence left is not out. Each was found in
    // the run of its own position and part, so in a list of this form every
    // other occurrence of it stands in that run too.
    std::erase_if(out,
                  [&](const MelokuScore* e) { return indexInRun(list, listOrder.tail, *e) >= 0; });
    noteTakenOut(std::move(out));
    return true;
}

void MelokuRepository::noteTakenOut(std::vector<const MelokuScore*> events) {
    takenOut = {.events = std::move(events),
                .list = MelokuListIdentity::of(data->scoreList),
                .serial = journal.serial()};
}

bool MelokuRepository::takenOutHolds() const {
    return !takenOut.events.empty() && takenOut.serial == journal.serial() &&
           takenOut.list == MelokuListIdentity::of(data->scoreList);
}

bool MelokuRepository::knownTakenOut(const MelokuScore* event) const {
    return event && takenOutHolds() &&
           std::find(takenOut.events.begin(), takenOut.events.end(), event) !=
               takenOut.events.end();
}

void MelokuRepository::addScores(const QList<MelokuScorePtr>& events) {
    for (const MelokuScorePtr& e : events) notePlaced(e);
    addScoresBatch(events);
}

void MelokuRepository::addScoresBatch(const QList<MelokuScorePtr>& additions) {
    const auto oneByOne = [&] {
        for (const MelokuScorePtr& e : additions) addScore(e);
    };
    // A few additions take the plain walk per event.
    if (additions.size() < 8) return oneByOne();
    const qsizetype tail = listTail();
    QList<MelokuScorePtr>& list = data->scoreList.edit();
    bool ordered = tail == list.size();
    // The list in stretches, each in order of position and part and ending
    // where the next one steps back: known without a walk in the two forms
    // kept (ordered, or a lyrics tail behind the rest), walked otherwise (an
    // import into a document whose lyrics tail took notes). A missing event
    // leaves the additions to the walk per event.
    std::vector<qsizetype> ends;
    if (tail >= 0) {
        if (!ordered) ends.push_back(tail);
    } else {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i]) return oneByOne();
            if (i > 0 && keyOf(*list[i]) < keyOf(*list[i - 1])) ends.push_back(i);
        }
        ordered = ends.empty();
    }
    ends.push_back(list.size());
    // The walk of the rule passes every stretch whose keys all lie below the
    // event's and stops in the first one that holds a greater key, inside the
    // run of the event's own key there (or behind the last stretch). Each
    // addition lands inside the run of its own key in its stretch, so nothing
    // of the batch changes which stretch that is, nor any other run than its
    // own: each run is rebuilt on its own, additions in registration order,
    // and the list is put together in one pass. Only where a stretch that is
    // not the last ends with a run of the event's key may the walk pass that
    // run into the next stretch, as the batch's additions to the run decide:
    // those events take the plain walk afterwards, landing in runs that no
    // other addition reaches.
    std::vector<EventKey> reach;  // the greatest key up to each stretch's end
    for (size_t s = 0; s + 1 < ends.size(); ++s) {
        const EventKey last = keyOf(*list[ends[s] - 1]);
        reach.push_back(reach.empty() ? last : std::max(reach.back(), last));
    }
    struct Addition {
        qsizetype index;
        qsizetype stretch;
    };
    std::vector<Addition> order;
    QList<MelokuScorePtr> later;
    order.reserve(size_t(additions.size()));
    for (qsizetype i = 0; i < additions.size(); ++i) {
        const MelokuScorePtr& e = additions[i];
        if (!e) continue;
        const EventKey k = keyOf(*e);
        const auto stop = std::lower_bound(reach.cbegin(), reach.cend(), k);
        if (stop != reach.cend() && *stop == k)
            later.append(e);
        else
            order.push_back({i, stop - reach.cbegin()});
    }
    // The events spliced in below are not noted again: one of them may be an
    // event noted as taken out.
    takenOut = {};
    std::stable_sort(order.begin(), order.end(), [&](const Addition& a, const Addition& b) {
        return std::pair(a.stretch, keyOf(*additions[a.index])) <
               std::pair(b.stretch, keyOf(*additions[b.index]));
    });
    const auto byKeyLess = [](const MelokuScorePtr& e, const EventKey& k) { return keyOf(*e) < k; };
    const auto keyLessBy = [](const EventKey& k, const MelokuScorePtr& e) { return k < keyOf(*e); };

    struct RunEdit {
        qsizetype lower;
        qsizetype upper;
        std::vector<MelokuScorePtr> events;
    };
    std::vector<RunEdit> runs;
    std::vector<MelokuScorePtr> batch;
    qsizetype added = 0;
    qsizetype addedInFront = 0;  // to the stretch in front of a lyrics tail
    bool tailTakesOthers = false;
    auto cursor = list.cbegin();
    for (size_t r = 0; r < order.size();) {
        const qsizetype s = order[r].stretch;
        const auto begin = list.cbegin() + (s == 0 ? 0 : ends[size_t(s) - 1]);
        const auto end = list.cbegin() + ends[size_t(s)];
        cursor = std::max(cursor, begin);
        const EventKey k = keyOf(*additions[order[r].index]);
        const auto lower = std::lower_bound(cursor, end, k, byKeyLess);
        const auto upper = std::upper_bound(lower, end, k, keyLessBy);
        batch.clear();
        for (; r < order.size() && order[r].stretch == s && keyOf(*additions[order[r].index]) == k;
             ++r) {
            batch.push_back(additions[order[r].index]);
            if (s > 0 && batch.back()->kind != MelokuScore::kindLyric) tailTakesOthers = true;
        }
        RunEdit run{lower - list.cbegin(), upper - list.cbegin(),
                    placeInRun(std::vector<MelokuScorePtr>(lower, upper), batch)};
        const qsizetype grown = qsizetype(run.events.size()) - (run.upper - run.lower);
        added += grown;
        if (s == 0) addedInFront += grown;
        runs.push_back(std::move(run));
        cursor = upper;
    }
    if (!runs.empty()) {
        const qsizetype spanFrom = runs.front().lower;
        const qsizetype spanTo = runs.back().upper;
        // The events behind the last run move up in one go (a paste of a few
        // bars lands far from the end of a long list); those between the
        // runs are then opened up from the end, each moved once.
        list.insert(spanTo, added, MelokuScorePtr());
        MelokuScorePtr* const at = list.data();
        qsizetype write = spanTo + added;
        qsizetype read = spanTo;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            while (read > run->upper) at[--write] = std::move(at[--read]);
            for (auto e = run->events.rbegin(); e != run->events.rend(); ++e)
                at[--write] = std::move(*e);
            read = run->lower;
        }
        noteSplice(spanFrom, spanTo, spanTo - spanFrom + added);
        // Inside the runs of their own keys the additions keep each stretch
        // ordered: an ordered list stays so, and a lyrics tail stays one
        // while it takes lyrics alone (anything else lands behind its first
        // lyric, which lies below the key in front of it). Stretches that
        // step back stay where they were.
        if (ordered)
            keepListForm(list.size());
        else if (tail >= 0 && !tailTakesOthers)
            keepListForm(tail + addedInFront);
        else
            keepListForm(-1);
    }
    for (const MelokuScorePtr& e : later) addScore(e);
}

std::vector<MelokuScorePtr> MelokuRepository::placeInRun(std::vector<MelokuScorePtr> run,
                                                         const std::vector<MelokuScorePtr>& batch) {
    // The rule inside one run: an event that is not a plain note goes in
    // front of the run; a note goes in front of the first event that is not
    // a plain note, and, with a key, in front of the first note with an
    // equal or greater key. While the keys of the notes in front of the
    // run's first other event rise, that first note of a key is found in a
    // map; each addition then costs a look-up instead of a walk of the run.
    // An event that is in the run already, or comes twice, could stop the
    // walk before its place: then (and for a few additions) each walks.
    const auto walkEach = [&] {
        for (const MelokuScorePtr& e : batch) {
            const qsizetype at = Placement(e, data->chList).place(run.cbegin(), run.cend());
            if (at >= 0) run.insert(run.begin() + at, e);
        }
        return std::move(run);
    };
    if (batch.size() < 16) return walkEach();
    std::unordered_set<const MelokuScore*> seen;
    seen.reserve(run.size() + batch.size());
    for (const MelokuScorePtr& e : run) seen.insert(e.get());
    for (const MelokuScorePtr& e : batch)
        if (e->kind < 0 || !seen.insert(e.get()).second) return walkEach();
    // A note's key as the walk reads it, in front of a new note or as one.
    const QList<MelokuChDataPtr>& parts = data->chList;
    const qint64 ch = batch.front()->ch;
    const TieBreak tieBreak =
        ch >= 0 && ch < parts.size() && parts[ch] ? tieBreakOf(*parts[ch]) : TieBreak{};
    // The notes in front of the run's first other event, linked both ways.
    struct Node {
        MelokuScorePtr event;
        qsizetype prev = -1;
        qsizetype next = -1;
    };
    std::vector<Node> nodes;
    nodes.reserve(run.size() + batch.size());
    qsizetype headNode = -1;
    qsizetype tailNode = -1;
    std::map<qint64, qsizetype> firstOfKey;
    const auto link = [&](MelokuScorePtr e, qsizetype before) {
        const qsizetype n = qsizetype(nodes.size());
        nodes.push_back(Node{std::move(e), -1, before});
        const qsizetype prev = before < 0 ? tailNode : nodes[size_t(before)].prev;
        nodes[size_t(n)].prev = prev;
        if (prev < 0)
            headNode = n;
        else
            nodes[size_t(prev)].next = n;
        if (before < 0)
            tailNode = n;
        else
            nodes[size_t(before)].prev = n;
        return n;
    };
    // The pieces behind the linked notes, front to back once reversed.
    std::vector<std::vector<MelokuScorePtr>> behind;
    const auto takeLinked = [&] {
        std::vector<MelokuScorePtr> out;
        for (qsizetype n = headNode; n >= 0; n = nodes[size_t(n)].next)
            out.push_back(std::move(nodes[size_t(n)].event));
        nodes.clear();
        headNode = tailNode = -1;
        firstOfKey.clear();
        return out;
    };
    size_t front = 0;
    std::optional<qint64> lastKey;
    for (; front < run.size() && run[front]->kind <= 0; ++front) {
        const std::optional<qint64> key = tieBreakKey(*run[front], tieBreak);
        if (key) {
            if (lastKey && *key < *lastKey) return walkEach();
            lastKey = key;
        }
        const qsizetype n = link(run[front], -1);
        if (key) firstOfKey.emplace(*key, n);
    }
    behind.emplace_back(run.begin() + qsizetype(front), run.end());
    for (const MelokuScorePtr& e : batch) {
        if (e->kind > 0) {
            behind.push_back(takeLinked());
            behind.push_back({e});
            continue;
        }
        const std::optional<qint64> key = tieBreakKey(*e, tieBreak);
        if (!key) {
            link(e, -1);
            continue;
        }
        const auto at = firstOfKey.lower_bound(*key);
        const qsizetype n = link(e, at == firstOfKey.end() ? -1 : at->second);
        firstOfKey[*key] = n;
    }
    std::vector<MelokuScorePtr> out = takeLinked();
    for (auto piece = behind.rbegin(); piece != behind.rend(); ++piece)
        for (MelokuScorePtr& e : *piece) out.push_back(std::move(e));
    return out;
}

void MelokuRepository::scoreReplace(const MelokuScorePtr& event) {
    scoreReplace(event, [](MelokuScore&) {});
}

void MelokuRepository::takeOutForReplace(const MelokuScorePtr& event) {
    // Where it stood and where it lands are noted as the list changes below
    // (a dragged note is out of the list already).
    const bool out = knownTakenOut(event.get());
    journal.note(event);
    noteTouched(event.get());
    // Its position or part may have changed in place, but once it is out,
    // the rest of the list is in the order it was in before.
    QList<MelokuScorePtr>& list = data->scoreList.edit();
    if (out) {
#ifndef NDEBUG
        if (list.contains(event))
            qFatal("takeOutForReplace: an event noted as taken out is in the list");
#endif
        // Still out after the note above: addScore puts it back.
        noteTakenOut(std::move(takenOut.events));
        return;
    }
    const bool known = listOrderKept();
    const bool ordered = listOrder.ordered;
    qsizetype tail = listOrder.tail;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i] != event) continue;
        list.removeAt(i);
        noteSplice(i, i + 1, 0);
        if (i < tail) --tail;
    }
    if (known) keepListForm(ordered ? list.size() : tail);
}

void MelokuRepository::scoreShift(qint64 from, qint64 shift) {
    forgetListOrder();
    for (const MelokuScorePtr& e : data->scoreList)
        if (e && e->position >= from) {
            noteTouched(e);
            writable(e).position += shift;
        }
}

qint64 MelokuRepository::getScoreLastPos() const {
    const MelokuData& d = *data;
    qint64 last = 0;
    if (const qsizetype tail = listTail(); tail >= 0) {
        // In order by position, the last event of each stretch has the
        // largest one of its stretch.
        if (!d.scoreList.isEmpty()) last = d.scoreList.last()->position;
        if (tail > 0 && tail < d.scoreList.size())
            last = std::max(last, d.scoreList.at(tail - 1)->position);
    } else {
        bool any = false;
        for (const MelokuScorePtr& e : d.scoreList) {
            if (!e) continue;
            last = any ? std::max(last, e->position) : e->position;
            any = true;
        }
    }
    if (!d.repeatList.isEmpty() && d.repeatList.last()) {
        const MelokuRepeat& r = *d.repeatList.last();
        last = std::max(last, r.position + r.length);
    }
    return last;
}

void MelokuRepository::drawFingerNote(qint64 value, qint64 attr) {
    data->fingerNoteList.append(NoteSet{.value = value, .attr = attr, .extra = 0});
    if (!data->fingeringNotifier.isNull()) data->fingeringNotifier->toggle();
}

void MelokuRepository::deleteFingering(qint64 value) {
    QList<NoteSet>& marks = data->fingerNoteList;
    const auto it = std::find_if(marks.begin(), marks.end(),
                                 [&](const NoteSet& m) { return m.value == value; });
    if (it != marks.end()) marks.erase(it);
    if (!data->fingeringNotifier.isNull()) data->fingeringNotifier->toggle();
}
