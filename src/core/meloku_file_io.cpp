#include "core/meloku_file_io.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <utility>

#include "model/services/notice_service.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace MelokuFileIo {

namespace {

constexpr int kNoticeSeconds = 5;

Fault& installedFault() {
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

bool writeBytes(const QString& path, const QByteArray& bytes, WriteError* error) {
    QSaveFile file(path);
    auto failWith = [&](int err, const QString& qtReason) {
        const WriteError why{classify(err, file.error(), path), reasonOf(err, qtReason)};
        qWarning().noquote() << "file writer:" << path << why.reason;
        if (error) *error = why;
        file.cancelWriting();
        return false;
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
    // commit() renames the finished temporary file over the target; until
    // then the old file stays as it was.
    errno = 0;
    if (!file.commit()) {
        const int err = errno;
        const WriteError why{classify(err, file.error(), path), reasonOf(err, file.errorString())};
        qWarning().noquote() << "file writer:" << path << why.reason;
        if (error) *error = why;
        return false;
    }
    return true;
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
}  // namespace

FileStamp stampOf(const QString& path, const QByteArray& bytes) {
    return {path, bytes.size(), QCryptographicHash::hash(bytes, kStampHash)};
}

bool changedSince(const FileStamp& stamp) {
    const QFileInfo info(stamp.path);
    if (!info.exists()) return false;
    if (info.size() != stamp.size) return true;
    QFile file(stamp.path);
    if (!file.open(QIODevice::ReadOnly)) return true;
    QCryptographicHash hash(kStampHash);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return true;
    return hash.result() != stamp.hash;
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
        case Failure::other:
            break;
    }
    return failureNotice(QString());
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

Fault setFaultForTesting(Fault fault) {
    return std::exchange(installedFault(), std::move(fault));
}

}  // namespace MelokuFileIo
