#pragma once
#include "model/meloku_scale.h"

namespace Def {

// Builds a fresh palette from a part's instrument kind, sub-kind (used when
// the kind is 15, lyrics pitch), style option and the tuning index of its
// first tuning change. An unknown kind gives an empty palette.
MelokuScale createScaleData(int inst, int subInst, int style, int tuning);

}  // namespace Def
