#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

void Registry::clear() {
    windowManager_.reset();
    fileDialogs_.reset();
    preferences_.reset();
    directories_.reset();
    audioPlayers_.reset();
    printService_.reset();
    links_.reset();
}

QString fileDialogStartFolder(const QString& documentPath, const QString& lastUsedFolder,
                              const QString& documentsFolder, const QString& homeFolder) {
    const auto existing = [](const QString& folder) {
        return !folder.isEmpty() && QFileInfo(folder).isDir();
    };
    if (!documentPath.isEmpty()) {
        const QString folder = QFileInfo(documentPath).absolutePath();
        if (existing(folder)) return folder;
    }
    if (existing(lastUsedFolder)) return lastUsedFolder;
    if (existing(documentsFolder)) return documentsFolder;
    return homeFolder;
}

}  // namespace platform
