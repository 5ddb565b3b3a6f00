#include "view_sheet_music/kit/font_registry.h"

#include <QDir>
#include <QFontDatabase>
#include <QRawFont>

#include "kanzora_paths.h"

namespace kit {

namespace {

QFont plain(const QStringList& families, int pixelSize) {
    QFont f;
    f.setFamilies(families);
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
    done = true;
    const QStringList have = QFontDatabase::families();
    const QDir dir(QStringLiteral(KANZORA_ASSET_DIR "/fonts"));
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
    ensureLoaded();
    return plain({family(logical), fallback}, pixelSize);
}

QFont FontRegistry::defaultFont(int pixelSize) {
    ensureLoaded();
    return plain({QFont().family(), fallback}, pixelSize);
}

QString FontRegistry::familyDrawing(const QString& logical, QChar c) {
    ensureLoaded();
    if (hasGlyph(family(logical), c)) return family(logical);
    if (hasGlyph(fallback, c)) return fallback;
    return QString();
}

}  // namespace kit
