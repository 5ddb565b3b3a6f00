#pragma once
// Def: the static tables and calculations shared by the whole program. The
// functions keep no state and live in one namespace spread over a few
// headers by topic; include this header to get all of them.

#include "model/def/def_canvas.h"
#include "model/def/def_data.h"
#include "model/def/def_instrument.h"
#include "model/def/def_labels.h"
#include "model/def/def_pitch.h"
#include "model/def/def_scale.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/def/def_wide.h"
