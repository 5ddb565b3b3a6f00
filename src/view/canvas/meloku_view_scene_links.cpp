/*
 * Holds the one table of view callbacks, created on first use.
 */
#include "view/canvas/meloku_view_scene_links.h"

MelokuSceneLinks& melokuSceneLinks() {
    static MelokuSceneLinks links;
    return links;
}
