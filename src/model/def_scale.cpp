#include "model/def_scale.h"

#include <limits>

#include "model/def_scale_frame.h"

namespace Def {
namespace {

// The builders index their tables with ints. A document value beyond that
// range lies outside every table, so it becomes -1, which each builder treats
// like any other value outside its tables, instead of wrapping round onto a
// real style or tuning.
int tableIndex(qint64 value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(value);
}

}  // namespace

MelokuScale createScaleData(qint64 inst, qint64 subInst, qint64 styleOption, qint64 tuningIndex) {
    using namespace Def::scale;
    MelokuScale s;
    // A lyrics-pitch part is written in the notation of its sub-kind.
    const qint64 kind = inst == 15 ? subInst : inst;
    const int style = tableIndex(styleOption);
    const int tuning = tableIndex(tuningIndex);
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
