#include "model/def/def_scale_frame.h"

namespace Def::scale {

// The keys from the lowest up: three registers, the top one ending on its "6".
void buildTaishou(MelokuScale& s) {
    buildThreeRegisters(s, 33, numberedDegrees());
}

}  // namespace Def::scale
