#pragma once
// MelokuViewModelEdit: everything of the edit canvas that does not draw.
// It turns a grid cell into a new event taken from the current part's input
// palette, builds the note boxes of events and finds each box's palette row,
// re-derives an event after its box moved, decides whether a box may move
// onto a row, keeps the selection of boxes and sounds a preview note.
//
// It owns nothing: events belong to the document, boxes to the canvas
// scene, the palette to the repository. It keeps no state of its own but
// indices to the canvas's boxes and the box plans of the last parts shown,
// and notifies no one: the canvas and its boxes call it and redraw
// themselves. One instance lives for the whole run (see provide()).

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/document/meloku_score.h"

class MelokuRectTracker;
struct MelokuBoxPlan;
class MelokuRepository;
class MelokuData;
struct MelokuScale;
class MyHomePage;

class MelokuViewModelEdit : public QObject {
    Q_OBJECT
  public:
    explicit MelokuViewModelEdit(MelokuRepository& repository, QObject* parent = nullptr);
    ~MelokuViewModelEdit() override;

    // The one instance of a main page, created over its repository the
    // first time it is asked for and kept as long as the page.
    static MelokuViewModelEdit& provide(MyHomePage& page);

    MelokuRepository& repository() const { return repository_; }

    // ---- note boxes ----------------------------------------------------

    // Empties the box and selection lists (what a canvas filled anew starts
    // from).
    void clearTrackers();
    // Empties the box and selection lists, then builds the boxes of every
    // lyric event and every event of the current part, in document order.
    // The caller adds every box of MelokuData::trackerList to its scene.
    void resetTrackers(MelokuViewModelEdit& boxViewModel);
    // Whether the canvas shows boxes of `event`: a lyric, or an event of the
    // current part.
    bool showsBoxesOf(const MelokuScore& event) const;
    // Builds the boxes of `event` (one per piece), finds their rows, appends
    // them to MelokuData::trackerList and returns them; the caller adds them
    // to its scene and owns them from then on.
    QList<MelokuRectTracker*> addTracker(MelokuViewModelEdit& boxViewModel,
                                         const MelokuScorePtr& event);
    // Takes every box of `event` out of the box list and returns them in the
    // order of a walk from its end; the caller removes them from its scene.
    // The boxes are found through the index of those addTracker built, so a
    // deletion does not walk the box list of a long piece.
    QList<MelokuRectTracker*> removeTracker(const MelokuScorePtr& event);
    // The same for every event of `events`: a few through the index, many
    // in one walk of the box list (taking each out of a long list on its
    // own would cost more).
    QList<MelokuRectTracker*> removeTrackers(const QList<MelokuScorePtr>& events);

    // ---- events ---------------------------------------------------------

    // Registers the events for removal and runs the batch, which records an
    // undo snapshot and then takes them out of the document.
    void deleteScores(const QList<MelokuScorePtr>& events);
    // A new event for column `tick` on palette `row` with `pieces` pieces,
    // added to the document; null for a row the palette does not have and
    // for a tuplet asked on a row that does not write notes.
    MelokuScorePtr scoreGenerate(qint64 tick, qint64 row, qint64 pieces);
    // Re-derives `event` from palette `row` for its piece `pieceIndex` after
    // its box moved, and puts it back into the document (exactly once); `place`
    // first sets what the box's new place and width give (its position and
    // length). Every change is made through the repository, while the event
    // is out of the list.
    void scoreReset(const MelokuScorePtr& event, qint64 row, qint64 pieceIndex,
                    const std::function<void(MelokuScore&)>& place = {});
    void setCurrentLength(qint64 ticks);

    // The palette row a note box of `event`'s piece `pieceIndex` stands on
    // (0 when no row matches).
    qint64 rowOf(const MelokuScore& event, qint64 pieceIndex) const;

    // ---- selection -------------------------------------------------------

    void addSelectedTracker(MelokuRectTracker* box);
    // Unselects every box, empties the selection list and forgets the
    // selected column; the selected row and time range stay.
    void clearSelectedTracker();
    void selectedLine(std::optional<qint64> tick, std::optional<qint64> row);
    bool isOneTrackerSelected() const;
    // May a box of `event` whose top edge is at `y` stand on the row there?
    bool isMoveTrackerAble(const MelokuScore& event, double y) const;

    // ---- preview and undo -------------------------------------------------

    // Sounds palette `row` of the current part; returns at once, the
    // preview reads the document on the next turn of the event loop.
    void beepSound(qint64 row);
    // Records an undo snapshot of the document as it is now.
    void saveHistory();

    // ==== Clipboard and right-click menu operations ==========================
    // Declared here, defined in meloku_viewmodel_edit_ops.cpp.

    // Tests of the right-click menu's entries; none changes anything.
    bool isCopyEnabled() const;
    bool isPasteEnabled() const;
    bool isEditTimeAble() const;
    bool isInsertTuningAble() const;
    bool isEditTuningAble() const;
    bool isDeleteTuningAble() const;
    bool isInsertBeatAble() const;
    bool isEditBeatAble() const;
    bool isDeleteBeatAble() const;
    bool isInsertTempoAble() const;
    bool isDeleteTempoAble() const;
    bool isAddRepeatAble() const;
    bool isDeleteRepeatAble() const;
    bool isAddTupletsAble() const;

    // Edits; each runs its test again first and does nothing when it fails.
    void onEditCopy(bool copy);  // copy, or cut when false
    void onEditPaste();
    void onEditDelete();
    void onEditTupletsAdd(qint64 pieces);  // 3, 5 or 6
    void onEditRepeatDelete();
    void onEditRepeatAdd(qint64 mark);  // 0 triangle, 1 circle
    void onEditTempoDelete();
    void onEditBeatDelete();
    void onEditTuningDelete();
    void onEditTimeAdd();
    void onEditTimeDelete();  // asks first

    // ==== end of clipboard and right-click menu operations ===================

    // Where the boxes of the last parts shown go (see MelokuBoxPlan): kept
    // here, where they outlive a canvas built anew.
    std::vector<std::shared_ptr<MelokuBoxPlan>> boxPlans;

  private:
    // The boxes addTracker built for each event, with the place in the box
    // list each was appended at: boxes only leave the list after it, so a
    // box stands there or before (an entry whose box was destroyed, or
    // taken out by a caller walking the list itself, is passed over).
    struct BoxAt {
        QPointer<MelokuRectTracker> box;
        qsizetype at = 0;
    };
    std::unordered_multimap<const MelokuScore*, BoxAt> boxesOf_;

    void beepNow(qint64 row);
    MelokuData& data() const;
    const MelokuScale& scale() const;

    MelokuRepository& repository_;
};
