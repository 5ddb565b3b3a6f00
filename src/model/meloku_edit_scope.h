#pragma once
// How a command records its undo snapshots, in one place instead of a
// saveHistory() call each command has to remember.
//
// A command opens a scope over the repository before it changes anything and
// lets it close when it is done:
//   - Snapshots::after: the edits of the canvas, the edit commands, the
//     score-info panel and the song-information screen record the state after
//     their change;
//   - Snapshots::beforeAndAfter: the commands whose change the history must
//     be able to take back as one step although their own operations record
//     nothing before (transposition) record the state before and after;
//   - Snapshots::none: the part-properties dialog and the mute button record
//     none.
// A command that finds it cannot act calls cancel(): then no snapshot after
// is recorded (one before, already taken, stays).

#include "model/meloku_repository.h"

class MelokuEditScope {
  public:
    enum class Snapshots { after, beforeAndAfter, none };

    MelokuEditScope(MelokuRepository& repository, Snapshots snapshots)
        : repository_(repository), snapshots_(snapshots) {
        if (snapshots_ == Snapshots::beforeAndAfter) repository_.saveHistory();
    }
    ~MelokuEditScope() {
        if (snapshots_ != Snapshots::none && !cancelled_) repository_.saveHistory();
    }
    MelokuEditScope(const MelokuEditScope&) = delete;
    MelokuEditScope& operator=(const MelokuEditScope&) = delete;

    void cancel() { cancelled_ = true; }

  private:
    MelokuRepository& repository_;
    Snapshots snapshots_;
    bool cancelled_ = false;
};
