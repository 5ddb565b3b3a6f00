#pragma once
// What the edit canvas's sources share: the keys of its stretches and the
// length of its sheet.

#include <QtGlobal>

#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

namespace melokuviewedit_detail {

// floor(a / b) for b > 0, also for negative a.
inline qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

// The screen sheet of the document as it is now, in ticks.
inline qint64 sheetLengthOf(const MelokuRepository& repository) {
    return Def::sheetMaxRow(repository.getScoreLastPos(), false, repository.getData().beatList);
}

}  // namespace melokuviewedit_detail
