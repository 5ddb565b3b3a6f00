#pragma once
// How the edit canvas reaches the views that are built elsewhere: the
// ruler's column mark, the notation strip's repaint and the content of the
// right-click menu. Each view registers its entry when the application
// starts; an entry that is not set does nothing (the canvas then simply has
// no ruler to mark, no strip to repaint, an empty menu).

#include <QtGlobal>
#include <functional>
#include <optional>

#include "model/document/meloku_score.h"

class MelokuData;
class QWidget;

struct MelokuSceneLinks {
    // Marks `tick` (or nothing) on the live ruler, which also drops its
    // selected time range. Called only while MelokuData::viewPosition is set.
    std::function<void(MelokuData& data, std::optional<qint64> tick)> rulerSelectedLine;
    // Records the notation strip of the current part again. Called only
    // while MelokuData::viewScore is set.
    std::function<void(MelokuData& data)> stripRebuildPicture;
    // Follows a change of events alone (an undo) on the live canvas as an
    // edit would: the boxes of `removed` go, those of `added` come, and the
    // strip is drawn again where they stand. False when no loaded canvas
    // can follow it; the page is then built again.
    std::function<bool(MelokuData& data, const QList<MelokuScorePtr>& removed,
                       const QList<MelokuScorePtr>& added)>
        canvasReplaceEvents;
    // Follows a change of the time signatures, tempos or repeats on the live
    // canvas (its grid), ruler and strip in place. False when no loaded
    // canvas can follow it, or the sheet changed its length: the page is
    // then built again.
    std::function<bool(MelokuData& data)> canvasFollowMarkers;
    // Builds the content of the canvas's right-click menu; `onChanged` is
    // what its commands call when the page must be laid out again.
    std::function<QWidget*(std::function<void()> onChanged, QWidget* parent)> editRightMenu;
};

MelokuSceneLinks& melokuSceneLinks();
