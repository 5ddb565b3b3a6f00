#pragma once
// What the main-page benchmarks share: the page with every view the program
// registers at start-up.

#include "view/meloku_midi_play.h"
#include "view/meloku_view_edit.h"
#include "view/meloku_view_main_hooks.h"
#include "view/meloku_view_position.h"
#include "view/meloku_viewmodel_edit_ops.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"
#include "view/panels/meloku_view_inst_widget.h"
#include "view/panels/meloku_view_scale.h"
#include "view/score/meloku_view_all.h"
#include "view/score/meloku_view_score.h"

namespace benchdocs {

// Registers the views of the main page as the program does when it starts.
inline void registerMainPage() {
    mainPageHooks() = {};
    registerMelokuViewEdit();
    registerMelokuViewPosition();
    registerMelokuViewScore();
    registerMelokuViewAll();
    registerMelokuViewScale();
    registerMelokuViewInstWidget();
    registerMelokuEditShortcuts();
    registerMelokuViewEditScoreInfo();
    registerMelokuMidiPlay();
}

}  // namespace benchdocs
