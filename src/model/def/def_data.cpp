#include "model/def/def_data.h"

#include "model/document/meloku_data.h"

namespace Def {

void melokuDataClear(MelokuData& data) {
    // Emptied in place first: a tuning dialog that still holds the record
    // must not keep showing the old free tuning.
    for (const auto& tuning : data.tuningList) {
        if (tuning) tuning->customList.clear();
    }
    // A note box of the edit canvas may still hold an event until the canvas
    // is rebuilt; it then shows the event without notes rather than a note of
    // the old document. The events leave the document here, so no strip or
    // snapshot has to hear of the change; each was built writable, and
    // only its holders' view of it is read-only.
    for (const auto& event : data.scoreList) {
        if (event) const_cast<MelokuScore&>(*event).clearNoteRecords();
    }
    data.replaceDocument(MelokuDocument{}, MelokuDocumentKey{});
    data.ch = 0;
    data.selectedTrackerList.clear();
    data.selectedPos.reset();
}

}  // namespace Def
