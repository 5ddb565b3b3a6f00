#include "model/def_scale.h"

#include <limits>

#include "model/def_instrument.h"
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
    // A lyrics-pitch part is written in the notation of its sub-kind; one
    // whose sub-kind has no notation gets an empty palette, so nothing can be
    // placed that the document file could not hold.
    const InstKind kind{notationKind(inst, subInst)};
    const int style = tableIndex(styleOption);
    const int tuning = tableIndex(tuningIndex);
    switch (kind) {
        case InstKind::Shakuhachi:
            buildShakuhachi(s, style);
            break;
        case InstKind::Shinobue:
            buildShinobue(s);
            break;
        case InstKind::Shamisen:
            buildShamisen(s, style, tuning);
            break;
        case InstKind::Koto:
            buildKoto(s, false);
            break;
        case InstKind::Koto17:
            buildKoto(s, true);
            break;
        case InstKind::Taishou:
            buildTaishou(s);
            break;
        case InstKind::Sanshin:
            buildSanshin(s, tuning);
            break;
        case InstKind::Taiko:
            buildTaiko(s);
            break;
        case InstKind::Narimono:
            buildNarimono(s);
            break;
        case InstKind::Biwa:
            buildBiwa(s);
            break;
        case InstKind::Hichiriki:
            buildHichiriki(s);
            break;
        case InstKind::Ryuteki:
            buildRyuteki(s);
            break;
        case InstKind::Shou:
            buildShou(s);
            break;
        case InstKind::Seiyou:
            buildSeiyou(s);
            break;
        case InstKind::Lyrics:
            buildLyricsPart(s);
            break;
        default:
            break;
    }
    s.count = static_cast<int>(s.labelList.size());
    return s;
}

}  // namespace Def
