#include "model/def/def_scale_frame.h"

namespace Def::scale {

// The lyrics part has a single row that writes a comment with target 0.
void buildLyricsPart(MelokuScale& s) {
    appendRow(s, kStyleSymbol, {2, 0, QStringLiteral("歌詞")}, kAttrNone);
}

}  // namespace Def::scale
