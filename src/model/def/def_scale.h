#pragma once
#include <QtGlobal>

#include "model/document/meloku_scale.h"

namespace Def {

// The palette of a part, from a part's instrument kind, sub-kind (used when
// the kind is 15, lyrics pitch), style option and the tuning index of its
// first tuning change. An unknown kind gives an empty palette; a style or
// tuning outside its palette's tables gets that palette's fallback. The
// palettes asked for last are kept and handed out again as copies.
MelokuScale createScaleData(qint64 inst, qint64 subInst, qint64 style, qint64 tuning);

}  // namespace Def
