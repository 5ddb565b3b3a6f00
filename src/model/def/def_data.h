#pragma once

class MelokuData;

namespace Def {

// Empties the document part of `data` so that a new document can be filled
// into the same object: texts, parts and names, tuning changes (each one's
// customList first), time signatures, tempos, repeats and events (each one's
// note records first, so a note box that still shows it sees no notes; its
// lyric, comment and tie payloads stay), the selected boxes and the selected
// line; the current part becomes 0. Everything else keeps its value, the
// last-edited part, the edited flag, the history and the clipboard among
// them.
void melokuDataClear(MelokuData& data);

}  // namespace Def
