#include "view_sheet_music/kit/notation_style.h"

#include "view_sheet_music/kit/page_set.h"

namespace kit {

QSize LineGeometry::pageSize() const {
    return form == SlotWalker::Form::LandscapeColumns ? PageSet::landscape : PageSet::portrait;
}

}  // namespace kit
