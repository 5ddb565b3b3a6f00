#include "view_sheet_music/kit/notation_style.h"

#include "view_sheet_music/kit/page_set.h"

namespace kit {

QSize LineGeometry::pageSize() const {
    return form == SlotWalker::Form::LandscapeColumns ? PageSet::landscape : PageSet::portrait;
}

bool LineGeometry::titleBeside(int parts) const {
    // Only the wind columns' pages write their title across the top instead.
    if (form != frames::windColumns.form || firstOffset != frames::windColumns.firstOffset ||
        !wholeSystems)
        return true;
    return qint64(pageSize().width()) - 2 * marginX - firstOffset >=
           qint64(extent) * qint64(qMax(1, parts));
}

}  // namespace kit
