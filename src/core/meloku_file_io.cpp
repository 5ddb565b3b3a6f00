#include "core/meloku_file_io.h"

#include <QDebug>
#include <QSaveFile>

namespace MelokuFileIo {

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    auto failWith = [&](const QString& why) {
        qWarning().noquote() << "file writer:" << path << why;
        if (error) *error = why;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return failWith(file.errorString());
    if (file.write(bytes) != bytes.size()) return failWith(file.errorString());
    // commit() renames the finished temporary file over the target; until
    // then the old file stays as it was.
    if (!file.commit()) {
        const QString why = file.errorString();
        qWarning().noquote() << "file writer:" << path << why;
        if (error) *error = why;
        return false;
    }
    return true;
}

bool writeText(const QString& path, const QString& text, QString* error) {
    return writeBytes(path, text.toUtf8(), error);
}

}  // namespace MelokuFileIo
