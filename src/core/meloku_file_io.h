#pragma once
// Writing files so that a failure never damages what was there before: the
// bytes go to a temporary file beside the target, which replaces the target
// only when everything was written and reached the disk. Success is
// reported only after that replacement succeeded; a failure says why, in
// the system's words for the console and as one of the few reasons a user
// can act on.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>
#include <optional>

namespace MelokuFileIo {

// Why a write failed, as far as the user can do something about it.
enum class Failure {
    none,
    diskFull,      // no space left (or the quota is used up)
    notPermitted,  // the folder or the file may not be written, or is read-only
    noFolder,      // the folder of the file does not exist
    // Only for a save over a file this program read or wrote:
    changedElsewhere,  // the file holds a version written by someone else
    unreadable,        // the file cannot be read to tell (the reason says why)
    other,             // anything else; the console line says what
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
// The same for `error`: a file that cannot be read gives its reason in the
// system's words (which follow the user's language).
QString failureNotice(const WriteError& error);
// Shows that notice (5 s).
void showFailureNotice(Failure failure);
void showFailureNotice(const QString& reason);
void showFailureNotice(const WriteError& error);

// What a file held when this program last read or wrote it, so that a
// later save can tell whether someone else wrote it in the meantime.
struct FileStamp {
    QString path;
    qint64 size = 0;
    QByteArray hash;  // of the bytes (BLAKE2b)
    // What the file system said of the file as it held those bytes: while
    // all of it stays as it was, so do the bytes, and a save need not read
    // the file back to know. A write in place moves the change time, a file
    // put in its place has another identity. (Only a write of the same size
    // in place within the same tick of the file system's clock, a few
    // milliseconds, would pass unseen; saves of this program cannot do that,
    // they replace the file under the save lock.)
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    std::optional<Identity> identity;
};
// The identity of the file `file` has open, taken before its bytes are read
// so that a write during the read shows; nothing where the system does not
// tell.
std::optional<FileStamp::Identity> identityOf(const QFileDevice& file);
// `identity` as given, and the hash of `bytes`.
FileStamp stampOf(const QString& path, const QByteArray& bytes,
                  std::optional<FileStamp::Identity> identity = std::nullopt);

// What a document save ends with.
struct SaveResult {
    WriteError error;  // failure none: written
    // Written: the stamp of the new file. Changed elsewhere: the stamp of
    // the version found, which a save meant to replace exactly that
    // version expects.
    FileStamp stamp;
};
// Writes `bytes` to `path` as writeBytes does, but replaces the file there
// only while it is still the version `expected` describes (or no file is
// there at all), so that a version written by someone else since is never
// lost without a question. The comparison is made as late as it can be:
// once the new bytes are on the disk, just before they take the old file's
// place, under a lock beside the file that every save of this program
// takes for the comparison and the replacement. Without `expected` the
// file is replaced whatever it holds, under the same lock.
//
// Fails with `changedElsewhere` when the file holds another version (the
// file is left whole), and with `unreadable` when it cannot be read to
// tell (nothing is written then either). The comparison reads the file
// back only when its size, times or identity moved.
SaveResult saveOver(const QString& path, const QByteArray& bytes, const FileStamp* expected);

// For tests: while set, every write asks `fault` with the target path
// first; an answer other than 0 is the errno with which the write of the
// bytes then fails. Returns the fault it replaces.
using Fault = std::function<int(const QString& path)>;
Fault setFaultForTesting(Fault fault);
// For tests: while set, every reading back of a file to compare it with its
// stamp asks `fault` with the path first; an answer other than 0 is the
// errno with which that read then fails. Returns the fault it replaces.
Fault setReadFaultForTesting(Fault fault);

}  // namespace MelokuFileIo
