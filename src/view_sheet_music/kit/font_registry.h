#pragma once
// The notation's logical fonts and the families that draw them.
//
// Painters name two fonts: "Murecho", the plain notation font, and
// "Yuji_Syuku", the brush font. Both are application assets installed into
// assets/fonts by the set-up script. Sizes are whole pixels and glyphs are
// not hinted, so a page lays out the same on every machine. A glyph the
// chosen font lacks (several instrument kanji, musical symbols) falls back
// to Noto Sans CJK JP rather than to whatever the system offers first.

#include <QChar>
#include <QFont>
#include <QString>

namespace kit {

class FontRegistry {
  public:
    static inline const QString murecho = QStringLiteral("Murecho");
    static inline const QString yujiSyuku = QStringLiteral("Yuji_Syuku");
    static inline const QString fallback = QStringLiteral("Noto Sans CJK JP");

    // Adds the asset fonts to the application's font database once. Every
    // font() call does this first, so painters need not.
    static void ensureLoaded();

    // The installed family of a logical font ("Yuji_Syuku" -> "Yuji Syuku");
    // an unknown name is returned as it is.
    static QString family(const QString& logical);

    // The logical font at a pixel size: its family first, the fallback
    // after it, no hinting, no letter spacing.
    static QFont font(const QString& logical, int pixelSize);
    // The same with a letter spacing (pixels) in place of none.
    static QFont font(const QString& logical, int pixelSize, qreal letterSpacing);
    // The platform's default font at a pixel size (part names on pages), with
    // the same fallback for Japanese.
    static QFont defaultFont(int pixelSize);

    // The family that actually draws c in font(logical, ...): the logical
    // font's family when it holds the glyph, else the fallback's when that
    // does, else an empty string.
    static QString familyDrawing(const QString& logical, QChar c);
};

}  // namespace kit
