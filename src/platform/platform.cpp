/*
 * Holds the process-wide service registry and two helpers that work out a file dialog's start
 * folder and type filter from their arguments alone, apart from a look at the disk to see which
 * folders exist.
 */
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

// Gives up the registry's shares. Raw pointers obtained from the getters do not keep a service
// alive, so they must not be used after this unless someone else holds a share.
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
    // A document whose folder no longer exists falls through to the next candidate.
    if (!documentPath.isEmpty()) {
        const QString folder = QFileInfo(documentPath).absolutePath();
        if (existing(folder)) return folder;
    }
    if (existing(lastUsedFolder)) return lastUsedFolder;
    if (existing(documentsFolder)) return documentsFolder;
    return homeFolder;
}

QString fileDialogFilter(const QStringList& extensions) {
    if (extensions.isEmpty()) return {};
    static const struct {
        const char* extension;
        const char* description;
    } kinds[] = {
        {"mlk", "Kanzora 楽譜"}, {"mid", "MIDI ファイル"}, {"musicxml", "MusicXML"},
        {"mxl", "MusicXML"},     {"xml", "MusicXML"},      {"png", "PNG 画像"},
        {"pdf", "PDF"},
    };
    QStringList patterns;
    for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
    const QString joined = patterns.join(QLatin1Char(' '));
    // Case is ignored here, but the patterns keep the spelling given: {"MID"} becomes "MIDI ファイル
    // (*.MID)".
    for (const auto& kind : kinds) {
        if (extensions.first().compare(QLatin1String(kind.extension), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(kind.description) + QStringLiteral(" (") + joined +
                   QLatin1Char(')');
    }
    return joined;
}

}  // namespace platform
