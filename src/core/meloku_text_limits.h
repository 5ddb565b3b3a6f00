#pragma once
// How long a text from a file may be. A title or a lyric of megabytes is no
// score anyone wrote, and every label, strip and page that shows it would
// spend seconds shaping it; the readers and the imports cut such texts to
// these lengths, which no real document comes near.

#include <QString>
#include <QtGlobal>

namespace MelokuTextLimits {

// Names: the title, the author, part names and the names of imported tracks
// and parts.
inline constexpr qsizetype maxNameChars = 256;
// The text of one comment or lyric in the score, and a koto note's shoga.
inline constexpr qsizetype maxLineChars = 1024;
// The document's comment and song text, each with all its lines.
inline constexpr qsizetype maxLongTextChars = qsizetype(1) << 16;

// Cuts `text` to at most `limit` characters, never between the two halves
// of a surrogate pair. True when something was cut.
inline bool cut(QString& text, qsizetype limit) {
    if (text.size() <= limit) return false;
    text.truncate(limit > 0 && text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
    // Cutting keeps the memory of the whole text, megabytes the document
    // would hold for nothing while it is open.
    text.squeeze();
    return true;
}

}  // namespace MelokuTextLimits
