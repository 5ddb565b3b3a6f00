#pragma once
// Writing files so that a failure never damages what was there before: the
// bytes go to a temporary file beside the target, which replaces the target
// only when everything was written and reached the disk. Success is
// reported only after that replacement succeeded; a failure says why, in
// the system's words for the console and as one of the few reasons a user
// can act on.

#include <QByteArray>
#include <QString>
#include <functional>

namespace MelokuFileIo {

// Why a write failed, as far as the user can do something about it.
enum class Failure {
    none,
    diskFull,      // no space left (or the quota is used up)
    notPermitted,  // the folder or the file may not be written, or is read-only
    noFolder,      // the folder of the file does not exist
    other,         // anything else; the console line says what
};

struct WriteError {
    Failure failure = Failure::none;
    QString reason;  // the system's own words, for the console
};

// Writes `bytes` to `path`, replacing any earlier content. On false the
// previous file (if any) is unchanged and `error`, when given, says why.
bool writeBytes(const QString& path, const QByteArray& bytes, WriteError* error = nullptr);

// Writes `bytes` to a file nobody keeps (a sound handed to a player and
// removed once played): straight into `path`, without waiting for the disk,
// which for a click's preview would cost more than the rest of the click.
// On false nothing is left at `path`.
bool writeScratch(const QString& path, const QByteArray& bytes);

// Writes `text` as UTF-8 without a byte-order mark, the same way.
bool writeText(const QString& path, const QString& text, WriteError* error = nullptr);

// The failure of a system call with `errnoValue`, in the terms above.
Failure failureOfErrno(int errnoValue);

// The notice of a save that did not happen: "保存できませんでした" and, on a
// line of its own, the reason in Japanese where one is known.
QString failureNotice(Failure failure);
QString failureNotice(const QString& reason);
// Shows that notice (5 s).
void showFailureNotice(Failure failure);
void showFailureNotice(const QString& reason);

// What a file held when this program last read or wrote it, so that a
// later save can tell whether someone else wrote it in the meantime.
struct FileStamp {
    QString path;
    qint64 size = 0;
    QByteArray hash;  // of the bytes (BLAKE2b)
};
FileStamp stampOf(const QString& path, const QByteArray& bytes);
// True when the file at the stamp's path now holds other bytes than it did
// (or cannot be read to tell); false when it is as it was, or gone, so that
// writing there loses nothing. Only the content counts: a new time on the
// same bytes loses nothing, and the hash sees other bytes however close in
// time they were written.
bool changedSince(const FileStamp& stamp);

// For tests: while set, every write asks `fault` with the target path
// first; an answer other than 0 is the errno with which the write of the
// bytes then fails. Returns the fault it replaces.
using Fault = std::function<int(const QString& path)>;
Fault setFaultForTesting(Fault fault);

}  // namespace MelokuFileIo
