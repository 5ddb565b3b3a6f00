// Placeholder builders; replaced by the instruments' own files.
#include "model/def_scale_frame.h"
namespace Def::scale {
void buildShakuhachi(MelokuScale&, int) {}
void buildHichiriki(MelokuScale&) {}
void buildRyuteki(MelokuScale&) {}
void buildShou(MelokuScale&) {}
void buildShamisen(MelokuScale&, int, int) {}
void buildSanshin(MelokuScale&, int) {}
}  // namespace Def::scale
