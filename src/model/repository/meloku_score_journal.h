#pragma once
// A short record of the events that changed, for views that redraw only
// what an edit reached. Each entry keeps its event alive, so a reader can
// still look at an event that was removed since. It lists the last few
// hundred entries; of those noted before them it keeps, per part, the
// stretch of ticks where they stood, so that a reader behind a large edit (a
// paste of hundreds of notes, its undo) still learns where the edit reached.
// A reader that fell further behind still, or one that asks after an
// operation that rewrote the whole list (opening, a whole undo, part
// removal), is told that anything may have changed.

#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "model/document/meloku_score.h"

class MelokuScoreJournal {
  public:
    // The first and last tick at which some event stood.
    struct TickSpan {
        qint64 first = 0;
        qint64 last = 0;
        bool operator==(const TickSpan&) const = default;
    };
    // Where events that the record no longer lists stood: the positions of
    // each part's events other than lyrics, and of the lyrics of every part
    // (a strip shows every part's lyrics).
    struct Unlisted {
        std::map<qint64, TickSpan> parts;
        std::optional<TickSpan> lyrics;
        bool empty() const { return parts.empty() && !lyrics; }
        void add(qint64 ch, bool lyric, qint64 position) {
            const auto widen = [position](TickSpan& s) {
                s.first = std::min(s.first, position);
                s.last = std::max(s.last, position);
            };
            if (lyric) {
                if (lyrics)
                    widen(*lyrics);
                else
                    lyrics = TickSpan{position, position};
                return;
            }
            const auto [at, fresh] = parts.try_emplace(ch, TickSpan{position, position});
            if (!fresh) widen(at->second);
        }
        void add(const Unlisted& other) {
            for (const auto& [ch, span] : other.parts) {
                add(ch, false, span.first);
                add(ch, false, span.last);
            }
            if (other.lyrics) {
                add(0, true, other.lyrics->first);
                add(0, true, other.lyrics->last);
            }
        }
        bool operator==(const Unlisted&) const = default;
    };

    // Notes an event added, removed or changed (before a change in place:
    // where it stands when noted is where a view last drew it).
    void note(const MelokuScorePtr& event) {
        if (!event) return;
        ++serial_;
        entries_.push_back(Entry{event, placeOf(*event)});
        if (entries_.size() > kMax) drop();
    }
    // Notes that any event may have changed.
    void noteAll() {
        ++serial_;
        entries_.clear();
        dropped_.clear();
        allAt_ = serial_;
    }
    // Where the record stands now: a reader keeps it and later asks for what
    // came after.
    quint64 serial() const { return serial_; }
    // The events noted after `since` (a serial read before), in order, into
    // out; false when the record cannot list them all (too many, everything
    // changed since, or the serial is not one it gave).
    bool since(quint64 since, std::vector<MelokuScorePtr>& out) const {
        out.clear();
        if (since > serial_ || since < allAt_) return false;
        if (serial_ - since > entries_.size()) return false;
        list(since, out);
        return true;
    }
    // As above, but past the events it still lists, where those noted
    // earlier since `since` stood into `unlisted` (before and after their
    // changes); false only when the record cannot tell (everything changed
    // since, the reader fell too far behind, or the serial is not one it
    // gave). An empty `unlisted` when they are all listed.
    bool since(quint64 since, std::vector<MelokuScorePtr>& out, Unlisted& unlisted) const {
        unlisted = {};
        if (this->since(since, out)) return true;
        if (since > serial_ || since < allAt_) return false;
        // Every entry dropped after `since` is among those kept.
        if (dropped_.empty() || since + 1 < droppedFrom_) return false;
        for (auto d = dropped_.begin() + std::ptrdiff_t(since + 1 - droppedFrom_);
             d != dropped_.end(); ++d) {
            unlisted.add(d->noted.ch, d->noted.lyric, d->noted.position);
            unlisted.add(d->dropped.ch, d->dropped.lyric, d->dropped.position);
        }
        out.clear();
        for (const Entry& e : entries_) out.push_back(e.event);
        return true;
    }

  private:
    static constexpr std::size_t kMax = 512;
    // Of so many entries dropped from the list, where their events stood is
    // kept: a reader further behind records everything.
    static constexpr std::size_t kDroppedMax = 32768;

    struct Place {
        qint64 ch = 0;
        qint64 position = 0;
        bool lyric = false;
    };
    struct Entry {
        MelokuScorePtr event;
        Place noted;  // where the event stood when it was noted
    };
    struct Dropped {
        Place noted;
        Place dropped;  // where it stood when it left the list
    };

    static Place placeOf(const MelokuScore& e) {
        return {e.ch, e.position, e.kind == MelokuScore::kindLyric};
    }

    void list(quint64 since, std::vector<MelokuScorePtr>& out) const {
        const quint64 count = serial_ - since;
        out.reserve(std::size_t(count));
        for (auto e = entries_.end() - std::ptrdiff_t(count); e != entries_.end(); ++e)
            out.push_back(e->event);
    }

    // The oldest entry leaves the list: where its event stood when noted and
    // where it stands now are kept (a later change in place notes it anew).
    void drop() {
        if (dropped_.empty()) droppedFrom_ = serial_ - entries_.size() + 1;
        dropped_.push_back(Dropped{entries_.front().noted, placeOf(*entries_.front().event)});
        entries_.pop_front();
        if (dropped_.size() > kDroppedMax) {
            dropped_.pop_front();
            ++droppedFrom_;
        }
    }

    // Every note and noteAll counts one; a reader that starts at 0 finds
    // everything changed.
    quint64 serial_ = 1;
    // The serial of the last noteAll: a reader from before it can be told
    // nothing.
    quint64 allAt_ = 1;
    // The latest entries, the last one noted at serial_ (none after noteAll).
    std::deque<Entry> entries_;
    // The places of the entries dropped since the last noteAll, oldest
    // first, the first one noted at droppedFrom_, the last one right before
    // entries_.front().
    std::deque<Dropped> dropped_;
    quint64 droppedFrom_ = 0;
};
