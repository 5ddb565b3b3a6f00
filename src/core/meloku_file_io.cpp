#include "core/meloku_file_io.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <utility>

#include "model/services/notice_service.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace MelokuFileIo {

namespace {

constexpr int kNoticeSeconds = 5;

Fault& installedFault() {
    static Fault fault;
    return fault;
}

Fault& installedReadFault() {
    static Fault fault;
    return fault;
}

bool mayWrite(const QString& path) {
#ifdef Q_OS_UNIX
    // access() also answers no for a read-only file system, even to root.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

// The failure behind a failed call: the errno it left first, then what Qt
// made of it, then a look at the folder (a failed open can leave errno
// unset, and a temporary file's name tried in vain can overwrite it).
Failure classify(int err, QFileDevice::FileError qtError, const QString& path) {
    Failure failure = failureOfErrno(err);
    if (failure != Failure::other) return failure;
    // Qt reports a full disk as a resource error.
    if (qtError == QFileDevice::ResourceError) return Failure::diskFull;
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists()) return Failure::noFolder;
    if (folder.isDir() && !mayWrite(folder.absoluteFilePath())) return Failure::notPermitted;
    if (target.exists() && !target.isDir() && !mayWrite(target.absoluteFilePath()))
        return Failure::notPermitted;
    return Failure::other;
}

QString reasonOf(int err, const QString& qtReason) {
    // A short write sets no error of Qt's, which then says "Unknown error";
    // the errno of the write names the real cause.
    if (err != 0 && (qtReason.isEmpty() || qtReason == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(err));
    return qtReason.isEmpty() ? QStringLiteral("unknown reason") : qtReason;
}

}  // namespace

Failure failureOfErrno(int errnoValue) {
    switch (errnoValue) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return Failure::diskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return Failure::notPermitted;
        case ENOENT:
        case ENOTDIR:
            return Failure::noFolder;
        default:
            return Failure::other;
    }
}

namespace {

// Puts a finished temporary file in the target's place; false, with `why`
// filled, when that failed (the old file then stays).
bool commitFile(QSaveFile& file, const QString& path, WriteError& why) {
    errno = 0;
    if (file.commit()) return true;
    const int err = errno;
    why = {classify(err, file.error(), path), reasonOf(err, file.errorString())};
    return false;
}

// The part every write shares: the bytes go to a temporary file beside
// `path` and reach the disk; `replace` then puts that file in the target's
// place (or refuses to, with the reason in its argument). The temporary
// file is gone afterwards either way.
bool writeWith(const QString& path, const QByteArray& bytes, WriteError* error,
               const std::function<bool(QSaveFile&, WriteError&)>& replace) {
    QSaveFile file(path);
    const auto fail = [&](const WriteError& why) {
        qWarning().noquote() << "file writer:" << path << why.reason;
        if (error) *error = why;
        file.cancelWriting();
        return false;
    };
    auto failWith = [&](int err, const QString& qtReason) {
        return fail({classify(err, file.error(), path), reasonOf(err, qtReason)});
    };
    errno = 0;
    // Unbuffered, so that every write reaches the file at once and reports
    // its own failure: a buffered write that fails only while the file is
    // committed (a full disk) is not seen by QSaveFile, which would then put
    // an empty file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int err = errno;
        return failWith(err, file.errorString());
    }
    if (const Fault& fault = installedFault()) {
        if (const int err = fault(path)) return failWith(err, QString());
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int err = errno;
        return failWith(err, file.errorString());
    }
#ifdef Q_OS_UNIX
    // The bytes must be on the disk before they replace the old file: some
    // file systems report a lack of space only here. (QSaveFile syncs too,
    // but ignores the answer.)
    if (::fsync(file.handle()) != 0) {
        const int err = errno;
        if (err != EINVAL && err != EROFS) return failWith(err, QString());
    }
#endif
    // Until the replacement the old file stays as it was.
    WriteError why;
    if (!replace(file, why)) return fail(why);
    return true;
}

}  // namespace

bool writeBytes(const QString& path, const QByteArray& bytes, WriteError* error) {
    return writeWith(path, bytes, error,
                     [&](QSaveFile& file, WriteError& why) { return commitFile(file, path, why); });
}

bool writeScratch(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError) return true;
    }
    qWarning().noquote() << "file writer:" << path << file.errorString();
    file.close();
    QFile::remove(path);
    return false;
}

bool writeText(const QString& path, const QString& text, WriteError* error) {
    return writeBytes(path, text.toUtf8(), error);
}

namespace {

// The stamp only tells whether the file changed, so a quick hash serves: a
// largest document hashes in a third of the time SHA-256 takes.
constexpr auto kStampHash = QCryptographicHash::Blake2b_256;

// How long a save waits for another save of the same file to finish its
// comparison and replacement, which take a fraction of a second.
constexpr int kLockWaitMs = 10000;

// Beside the file itself, so that saves reaching it through different
// links agree on one lock.
QString lockPathOf(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return (canonical.isEmpty() ? path : canonical) + QStringLiteral(".lock");
}

#ifdef Q_OS_UNIX
FileStamp::Identity identityOfStat(const struct stat& st) {
    constexpr qint64 kNsPerSecond = 1000000000;
    return {quint64(st.st_dev), quint64(st.st_ino),
            qint64(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * kNsPerSecond + st.st_ctim.tv_nsec};
}
#endif

// A file that could not be read to compare it: what the system said, in its
// own words, which also go into the notice.
WriteError unreadable(int err, const QString& qtReason) {
    return {Failure::unreadable,
            err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : reasonOf(0, qtReason)};
}

// The file at `expected.path` against the version `expected` describes:
// no failure when it is that version or gone; otherwise `found` describes
// what is there. The file is read back only when its size or identity
// moved (a file touched without a change reads back as the same bytes).
WriteError compareWith(const FileStamp& expected, FileStamp& found) {
    found = {expected.path, 0, {}, std::nullopt};
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(expected.path).constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return {};  // gone: writing there loses nothing
        return unreadable(err, QString());
    }
    if (expected.identity && qint64(st.st_size) == expected.size &&
        identityOfStat(st) == *expected.identity)
        return {};
#else
    if (!QFileInfo::exists(expected.path)) return {};
#endif
    if (const Fault& fault = installedReadFault()) {
        if (const int err = fault(expected.path)) return unreadable(err, QString());
    }
    QFile file(expected.path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int err = errno;
        return unreadable(err, file.errorString());
    }
    found.identity = identityOf(file);
    QCryptographicHash hash(kStampHash);
    errno = 0;
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        const int err = errno;
        return unreadable(err, file.errorString());
    }
    found.size = file.size();
    found.hash = hash.result();
    if (found.size == expected.size && found.hash == expected.hash) return {};
    return {Failure::changedElsewhere,
            QStringLiteral("written elsewhere since this program read or wrote it")};
}

}  // namespace

std::optional<FileStamp::Identity> identityOf(const QFileDevice& file) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (file.handle() >= 0 && ::fstat(file.handle(), &st) == 0) return identityOfStat(st);
#else
    Q_UNUSED(file);
#endif
    return std::nullopt;
}

FileStamp stampOf(const QString& path, const QByteArray& bytes,
                  std::optional<FileStamp::Identity> identity) {
    return {path, bytes.size(), QCryptographicHash::hash(bytes, kStampHash), identity};
}

SaveResult saveOver(const QString& path, const QByteArray& bytes, const FileStamp* expected) {
    SaveResult result;
    writeWith(path, bytes, &result.error, [&](QSaveFile& file, WriteError& why) {
        // Another save of this file (another window, another instance of the
        // program) waits here until this one has compared and replaced, so
        // that the two cannot both find the old version and write over it.
        const QString lockPath = lockPathOf(path);
        QLockFile lock(lockPath);
        if (!lock.tryLock(kLockWaitMs)) {
            why = {Failure::other, QStringLiteral("the save lock %1 is not free (error %2)")
                                       .arg(lockPath)
                                       .arg(int(lock.error()))};
            return false;
        }
        if (expected) {
            why = compareWith(*expected, result.stamp);
            if (why.failure != Failure::none) return false;
        }
        const std::optional<FileStamp::Identity> ours = identityOf(file);
        if (!commitFile(file, path, why)) return false;
        // The new file's times as it stands in the target's place (a rename
        // moves its change time); while it is still our own file, which the
        // lock keeps from other saves of this program.
        std::optional<FileStamp::Identity> placed = ours;
#ifdef Q_OS_UNIX
        struct stat st {};
        if (ours && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
            quint64(st.st_ino) == ours->inode && quint64(st.st_dev) == ours->device)
            placed = identityOfStat(st);
#endif
        result.stamp = stampOf(path, bytes, placed);
        return true;
    });
    return result;
}

QString failureNotice(Failure failure) {
    switch (failure) {
        case Failure::diskFull:
            return failureNotice(QStringLiteral("ディスクの空き容量が足りません"));
        case Failure::notPermitted:
            return failureNotice(QStringLiteral("書き込みが許可されていません"));
        case Failure::noFolder:
            return failureNotice(QStringLiteral("保存先のフォルダーがありません"));
        case Failure::none:
        case Failure::changedElsewhere:
        case Failure::unreadable:
        case Failure::other:
            break;
    }
    return failureNotice(QString());
}

QString failureNotice(const WriteError& error) {
    if (error.failure == Failure::unreadable) {
        const QString what = QStringLiteral("ファイルを読み取れません");
        return failureNotice(error.reason.isEmpty() ? what
                                                    : what + QStringLiteral("（") + error.reason +
                                                          QStringLiteral("）"));
    }
    return failureNotice(error.failure);
}

QString failureNotice(const QString& reason) {
    const QString notice = QStringLiteral("保存できませんでした");
    return reason.isEmpty() ? notice : notice + QLatin1Char('\n') + reason;
}

void showFailureNotice(Failure failure) {
    CommonSnackBar::showSnackBar(failureNotice(failure), kNoticeSeconds);
}

void showFailureNotice(const QString& reason) {
    CommonSnackBar::showSnackBar(failureNotice(reason), kNoticeSeconds);
}

void showFailureNotice(const WriteError& error) {
    CommonSnackBar::showSnackBar(failureNotice(error), kNoticeSeconds);
}

Fault setFaultForTesting(Fault fault) {
    return std::exchange(installedFault(), std::move(fault));
}

Fault setReadFaultForTesting(Fault fault) {
    return std::exchange(installedReadFault(), std::move(fault));
}

}  // namespace MelokuFileIo
