#pragma once
// Texts cut into the characters a reader sees.

#include <QString>
#include <QStringList>

namespace kit {

// The characters of a text as the vertical routine sets them: one grapheme
// each, so that a surrogate pair (𠮷, emoji) or a base with its marks stays
// one glyph.
QStringList graphemesOf(const QString& text);

}  // namespace kit
