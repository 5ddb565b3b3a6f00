// Placeholder builders; replaced by the instruments' own files.
#include "model/def_scale_frame.h"
namespace Def::scale {
void buildKoto(MelokuScale&, bool) {}
void buildNarimono(MelokuScale&) {}
void buildTaishou(MelokuScale&) {}
void buildTaiko(MelokuScale&) {}
void buildSeiyou(MelokuScale&) {}
void buildShinobue(MelokuScale&) {}
void buildBiwa(MelokuScale&) {}
}  // namespace Def::scale
