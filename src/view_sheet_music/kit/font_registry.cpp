/*
 * Supplies the QFonts that painters ask for by logical name and tells which family really holds a
 * character. The asset files must be in Qt's font database before a family is looked up, so the
 * public calls that need them load them first. Fonts share one set of basic settings, and those
 * asked for by logical name are cached per thread.
 */
#include "view_sheet_music/kit/font_registry.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>

#include "kanzora_paths.h"

namespace kit {

namespace {

QFont plain(const QStringList& families, int pixelSize) {
    QFont f;
    f.setFamilies(families);
    // Qt refuses a pixel size of 0 or less, so such sizes become 1.
    f.setPixelSize(qMax(1, pixelSize));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

bool hasGlyph(const QString& family, QChar c) {
    QFont f = plain({family}, 40);
    const QRawFont raw = QRawFont::fromFont(f);
    if (!raw.isValid()) return false;
    // fromFont may hand back another family when the asked one is missing.
    if (raw.familyName().compare(family, Qt::CaseInsensitive) != 0) return false;
    return raw.supportsCharacter(c);
}

}  // namespace

void FontRegistry::ensureLoaded() {
    static bool done = false;
    if (done) return;
    // Set before loading, so a missing file is warned about once and not tried again.
    done = true;
    // Read once, before the loop: if it were read again after the regular Murecho was added, the
    // bold file would be skipped as already present.
    const QStringList have = QFontDatabase::families();
    const QDir dir((kanzoraAssetDir() + QStringLiteral("/fonts")));
    const struct {
        const char* family;
        const char* file;
    } assets[] = {{"Murecho", "Murecho-Regular.ttf"},
                  {"Murecho", "Murecho-Bold.ttf"},
                  {"Yuji Syuku", "YujiSyuku-Regular.ttf"}};
    for (const auto& a : assets) {
        // The application may have added them already (the shell does at start).
        if (have.contains(QString::fromLatin1(a.family))) continue;
        const QString path = dir.filePath(QString::fromLatin1(a.file));
        if (QFontDatabase::addApplicationFont(path) < 0)
            qWarning() << "font not available:" << path;
    }
}

QString FontRegistry::family(const QString& logical) {
    if (logical == yujiSyuku) return QStringLiteral("Yuji Syuku");
    return logical;
}

QFont FontRegistry::font(const QString& logical, int pixelSize) {
    return font(logical, pixelSize, 0);
}

QFont FontRegistry::font(const QString& logical, int pixelSize, qreal letterSpacing) {
    ensureLoaded();
    // A strip draws thousands of labels in a handful of styles: one QFont per
    // style, size and spacing, shared (fonts are not shared across threads).
    thread_local QHash<std::pair<QString, std::pair<int, qreal>>, QFont> fonts;
    const std::pair<QString, std::pair<int, qreal>> key(logical, {pixelSize, letterSpacing});
    const auto it = fonts.constFind(key);
    if (it != fonts.constEnd()) return it.value();
    QFont f = plain({family(logical), fallback}, pixelSize);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // Clearing cannot harm fonts already handed out, as callers hold their own QFont copies. The
    // cache never exceeds 513 entries.
    if (fonts.size() > 512) fonts.clear();
    fonts.insert(key, f);
    return f;
}

QFont FontRegistry::defaultFont(int pixelSize) {
    ensureLoaded();
    return plain({QFont().family(), fallback}, pixelSize);
}

QString FontRegistry::familyDrawing(const QString& logical, QChar c) {
    ensureLoaded();
    // The order matches the family list built in font(), so the answer names the family tried
    // first there. An empty result also covers families that are not installed.
    if (hasGlyph(family(logical), c)) return family(logical);
    if (hasGlyph(fallback, c)) return fallback;
    return QString();
}

}  // namespace kit
