#pragma once
// Writing files so that a failure never damages what was there before: the
// bytes go to a temporary file beside the target, which replaces the target
// only when everything was written. Success is reported only after that
// replacement succeeded.

#include <QByteArray>
#include <QString>

namespace MelokuFileIo {

// Writes `bytes` to `path`, replacing any earlier content. On false the
// previous file (if any) is unchanged and `error`, when given, says why.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Writes `text` as UTF-8 without a byte-order mark, the same way.
bool writeText(const QString& path, const QString& text, QString* error = nullptr);

}  // namespace MelokuFileIo
