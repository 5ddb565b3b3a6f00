/*
 * Looks each picture up by name in a process-wide store, loads it from the store's folder on the
 * first request, and returns the kept result after that.
 */
#include "view/panels/meloku_asset_images.h"

#include <QDir>
#include <QHash>
#include <QtDebug>

#include "kanzora_paths.h"

namespace {

struct Store {
    QString folder = (kanzoraAssetDir() + QStringLiteral("/images"));
    QHash<QString, QImage> images;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

QImage melokuAssetImage(const QString& name) {
    Store& s = store();
    auto it = s.images.constFind(name);
    if (it != s.images.constEnd()) return *it;
    QImage image;
    const QString path = QDir(s.folder).filePath(name);
    if (!image.load(path)) qWarning() << "cannot load image" << path;
    // A failure is kept too, so a missing picture is reported once.
    s.images.insert(name, image);
    return image;
}

void setMelokuAssetImageFolder(const QString& folder) {
    Store& s = store();
    s.folder = folder.isEmpty() ? (kanzoraAssetDir() + QStringLiteral("/images")) : folder;
    // Entries are keyed by name alone, so pictures from the previous folder would otherwise still
    // be returned.
    s.images.clear();
}
