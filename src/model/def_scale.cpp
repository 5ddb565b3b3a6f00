#include "model/def_scale.h"

#include "model/def_scale_frame.h"

namespace Def {

MelokuScale createScaleData(int inst, int subInst, int style, int tuning) {
    using namespace Def::scale;
    MelokuScale s;
    // A lyrics-pitch part is written in the notation of its sub-kind.
    const int kind = inst == 15 ? subInst : inst;
    switch (kind) {
        case 0:
            buildShakuhachi(s, style);
            break;
        case 1:
            buildShinobue(s);
            break;
        case 2:
            buildShamisen(s, style, tuning);
            break;
        case 3:
            buildKoto(s, false);
            break;
        case 4:
            buildKoto(s, true);
            break;
        case 5:
            buildTaishou(s);
            break;
        case 6:
            buildSanshin(s, tuning);
            break;
        case 7:
            buildTaiko(s);
            break;
        case 8:
            buildNarimono(s);
            break;
        case 9:
            buildBiwa(s);
            break;
        case 10:
            buildHichiriki(s);
            break;
        case 11:
            buildRyuteki(s);
            break;
        case 12:
            buildShou(s);
            break;
        case 13:
            buildSeiyou(s);
            break;
        case 14:
            buildLyricsPart(s);
            break;
        default:
            break;
    }
    s.count = static_cast<int>(s.labelList.size());
    return s;
}

}  // namespace Def
