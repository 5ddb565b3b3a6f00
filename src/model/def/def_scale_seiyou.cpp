#include "model/def/def_scale_frame.h"
#include "model/def/def_tuning.h"

namespace Def::scale {

// Three octaves from the low C to the high B, by the twelve plain pitch names.
void buildSeiyou(MelokuScale& s) {
    static const QStringList pitchNames = [] {
        QStringList names;
        for (int i = 0; i < 12; ++i) names.append(Def::scaleName(i));
        return names;
    }();
    buildThreeRegisters(s, 35, pitchNames);
}

}  // namespace Def::scale
