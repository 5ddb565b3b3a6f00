#pragma once
// A short record of the events that changed, for views that redraw only
// what an edit reached. Each entry keeps its event alive, so a reader can
// still look at an event that was removed since. It holds the last few
// hundred entries: a reader that fell further behind, or one that asks
// after an operation that rewrote the whole list (opening, undo, part
// removal), is told that everything changed.

#include <QtGlobal>
#include <deque>
#include <memory>
#include <vector>

#include "model/meloku_score.h"

class MelokuScoreJournal {
  public:
    // Notes an event added, removed or changed.
    void note(const MelokuScorePtr& event) {
        if (!event) return;
        ++serial_;
        entries_.push_back(event);
        if (entries_.size() > kMax) entries_.pop_front();
    }
    // Notes that any event may have changed.
    void noteAll() {
        ++serial_;
        entries_.clear();
    }
    // Where the record stands now: a reader keeps it and later asks for what
    // came after.
    quint64 serial() const { return serial_; }
    // The events noted after `since` (a serial read before), in order, into
    // out; false when the record cannot tell (everything changed since, or
    // the serial is not one it gave).
    bool since(quint64 since, std::vector<MelokuScorePtr>& out) const {
        out.clear();
        if (since > serial_) return false;
        const quint64 count = serial_ - since;
        if (count > entries_.size()) return false;
        const auto first = entries_.end() - std::ptrdiff_t(count);
        out.assign(first, entries_.end());
        return true;
    }

  private:
    static constexpr std::size_t kMax = 512;
    // Every note and noteAll counts one; a reader that starts at 0 finds
    // everything changed.
    quint64 serial_ = 1;
    // The latest entries, the last one noted at serial_ (none after noteAll).
    std::deque<MelokuScorePtr> entries_;
};
