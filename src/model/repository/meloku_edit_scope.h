#pragma once
// How a command records its undo snapshots, in one place instead of a
// saveHistory() call each command has to remember.
//
// A command opens a scope over the repository before it changes anything and
// lets it close when it is done; the scope then records the state after the
// change, once:
//   - Snapshots::after: the edits of the canvas, the edit commands, the
//     score-info panel, the song-information screen, the marker dialogs and
//     the conversion of one part's notes into another (a batch edit).
//     The repository operations they call inside still record the state
//     before them (a batch edit, a marker added or deleted), so such an edit
//     leaves the state before and the state after, as the undo tables say.
//   - Snapshots::once: commands that add or remove whole parts or rewrite a
//     part (part addition and deletion, transposition, the imports).
//     Whatever the operations inside would record is folded into the one
//     snapshot after the command, so the state between two such commands is
//     recorded once and every undo takes back exactly one of them.
//   - Snapshots::single: a drag of note boxes on the canvas (a move, a
//     resize, a group moved together, a deletion by a quick second drag).
//     The snapshot its batch edit would record before is folded into the
//     one after, as with once, so one undo takes back the whole drag; the
//     drag changes events only through the repository, so nothing is
//     touched wholesale.
//   - Snapshots::restart: opening a document and the new-document wizard.
//     The history is emptied and then holds the new document alone, which
//     counts as unedited.
// Scopes nest: only the outermost one records.
//
// A command that finds it changed nothing (or cannot act after all) calls
// cancel(): then the scope records nothing (a snapshot an operation inside
// has recorded already stays).

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

class MelokuEditScope {
  public:
    enum class Snapshots { after, once, single, restart };

    MelokuEditScope(MelokuRepository& repository, Snapshots snapshots)
        : repository_(&repository), snapshots_(snapshots) {
        ++repository_->openEditScopes;
        if (folds()) {
            ++repository_->foldingEditScopes;
            // These commands rewrite parts of the document in place.
            if (snapshots_ != Snapshots::single) repository_->touchAllScores();
        }
    }
    ~MelokuEditScope() {
        if (!repository_) return;
        --repository_->openEditScopes;
        if (folds()) --repository_->foldingEditScopes;
        if (cancelled_ || repository_->openEditScopes > 0) return;
        if (snapshots_ == Snapshots::restart) {
            repository_->clearHistory();
            repository_->saveHistory();
            repository_->getData().edited = false;
        } else {
            repository_->saveCommandSnapshot();
        }
    }
    MelokuEditScope(const MelokuEditScope&) = delete;
    MelokuEditScope& operator=(const MelokuEditScope&) = delete;

    void cancel() { cancelled_ = true; }
    // The repository went away during the command (its page closed while a
    // dialog ran): the scope touches it no more.
    void abandon() { repository_ = nullptr; }

  private:
    bool folds() const { return snapshots_ != Snapshots::after; }

    MelokuRepository* repository_;
    Snapshots snapshots_;
    bool cancelled_ = false;
};
