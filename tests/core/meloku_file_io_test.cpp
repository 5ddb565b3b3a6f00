// Writing files without ever damaging the previous one.

#include "core/meloku_file_io.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// "song.mlk" in `dir`, written with `bytes`.
QString songHolding(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("song.mlk"));
    EXPECT_TRUE(MelokuFileIo::writeBytes(path, bytes));
    return path;
}

}  // namespace

TEST(MelokuFileIo, WritesAndReplacesTheWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("song.mlk"));
    ASSERT_TRUE(MelokuFileIo::writeText(path, QString::fromUtf8("#meloku vantrel 3\nさくら")));
    // UTF-8 without a byte-order mark.
    EXPECT_EQ(readAll(path), QByteArray("#meloku vantrel 3\n\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89"));
    ASSERT_TRUE(MelokuFileIo::writeBytes(path, QByteArray("short")));
    EXPECT_EQ(readAll(path), QByteArray("short"));
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"song.mlk"}));
}

TEST(MelokuFileIo, AFailedWriteLeavesTheOldFileIntact) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name so long that no temporary file can be made beside it: the write
    // fails before the target is touched, whoever runs the test.
    const QString path = dir.filePath(QString(250, u'x') + QStringLiteral(".mlk"));
    ASSERT_TRUE(MelokuFileIo::writeBytes(path, QByteArray("old contents")));
    MelokuFileIo::WriteError error;
    EXPECT_FALSE(MelokuFileIo::writeBytes(path, QByteArray("new"), &error));
    EXPECT_FALSE(error.reason.isEmpty());
    EXPECT_NE(error.failure, MelokuFileIo::Failure::none);
    EXPECT_EQ(readAll(path), QByteArray("old contents"));
}

TEST(MelokuFileIo, UnwritableTargets) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the file should be, and a folder that does not exist.
    EXPECT_FALSE(MelokuFileIo::writeBytes(dir.path(), QByteArray("x")));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    EXPECT_FALSE(MelokuFileIo::writeText(dir.filePath(QStringLiteral("no/such/song.mlk")), "x"));
    // A file that stands where a folder of the path should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(MelokuFileIo::writeBytes(blocker, QByteArray("keep")));
    EXPECT_FALSE(MelokuFileIo::writeBytes(blocker + QStringLiteral("/song.mlk"), "x"));
    EXPECT_EQ(readAll(blocker), QByteArray("keep"));
}

TEST(MelokuFileIo, AMissingFolderIsNamedAsSuch) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder that was there when the file was chosen and is gone now.
    const QString folder = dir.filePath(QStringLiteral("removed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    MelokuFileIo::WriteError error;
    EXPECT_FALSE(MelokuFileIo::writeBytes(folder + QStringLiteral("/song.mlk"), "x", &error));
    EXPECT_EQ(error.failure, MelokuFileIo::Failure::noFolder);
    EXPECT_EQ(error.reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The system's failures while the bytes are written, and what the user and
// the console are told: the old file stays whole, nothing is left beside it.
TEST(MelokuFileIo, AFailingWriteSaysWhyAndKeepsTheOldFile) {
    const struct {
        int err;
        MelokuFileIo::Failure failure;
        const char* notice;
    } cases[] = {
        {ENOSPC, MelokuFileIo::Failure::diskFull,
         "保存できませんでした\nディスクの空き容量が足りません"},
        {EDQUOT, MelokuFileIo::Failure::diskFull,
         "保存できませんでした\nディスクの空き容量が足りません"},
        {EACCES, MelokuFileIo::Failure::notPermitted,
         "保存できませんでした\n書き込みが許可されていません"},
        {EROFS, MelokuFileIo::Failure::notPermitted,
         "保存できませんでした\n書き込みが許可されていません"},
        {ENOENT, MelokuFileIo::Failure::noFolder,
         "保存できませんでした\n保存先のフォルダーがありません"},
        {EIO, MelokuFileIo::Failure::other, "保存できませんでした"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("song.mlk"));
    ASSERT_TRUE(MelokuFileIo::writeBytes(path, QByteArray("old contents")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        QStringList asked;
        const MelokuFileIo::Fault previous =
            MelokuFileIo::setFaultForTesting([&](const QString& target) {
                asked << target;
                return c.err;
            });
        MelokuFileIo::WriteError error;
        const bool written = MelokuFileIo::writeBytes(path, QByteArray("new contents"), &error);
        MelokuFileIo::setFaultForTesting(previous);
        EXPECT_FALSE(written);
        EXPECT_EQ(asked, QStringList{path});
        EXPECT_EQ(error.failure, c.failure);
        // The console names the real cause, not Qt's "Unknown error".
        EXPECT_EQ(error.reason, QString::fromLocal8Bit(std::strerror(c.err)));
        EXPECT_EQ(MelokuFileIo::failureNotice(error.failure), QString::fromUtf8(c.notice));
        EXPECT_EQ(readAll(path), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"song.mlk"}));
    }
    // With the fault gone the same write goes through.
    EXPECT_TRUE(MelokuFileIo::writeBytes(path, QByteArray("new contents")));
    EXPECT_EQ(readAll(path), QByteArray("new contents"));
}

TEST(MelokuFileIo, FailuresOfTheSystemCalls) {
    using F = MelokuFileIo::Failure;
    EXPECT_EQ(MelokuFileIo::failureOfErrno(ENOSPC), F::diskFull);
    EXPECT_EQ(MelokuFileIo::failureOfErrno(EPERM), F::notPermitted);
    EXPECT_EQ(MelokuFileIo::failureOfErrno(ENOTDIR), F::noFolder);
    EXPECT_EQ(MelokuFileIo::failureOfErrno(EISDIR), F::other);
    EXPECT_EQ(MelokuFileIo::failureOfErrno(0), F::other);
}

TEST(MelokuFileIo, AScratchFileIsWrittenWholeOrNotAtAll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sound_1.wav"));
    ASSERT_TRUE(MelokuFileIo::writeScratch(path, QByteArray("RIFF and more")));
    ASSERT_TRUE(MelokuFileIo::writeScratch(path, QByteArray("RIFF")));
    EXPECT_EQ(readAll(path), QByteArray("RIFF"));

    const QString nowhere = dir.filePath(QStringLiteral("gone/sound_2.wav"));
    EXPECT_FALSE(MelokuFileIo::writeScratch(nowhere, QByteArray("RIFF")));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// ---- Saving over a file this program read or wrote ----------------------------------

TEST(MelokuFileIo, ASaveReplacesOnlyTheVersionItExpects) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("song.mlk"));
    using MelokuFileIo::Failure;
    const MelokuFileIo::SaveResult first = MelokuFileIo::saveOver(path, "one", nullptr);
    ASSERT_EQ(first.error.failure, Failure::none);
    EXPECT_TRUE(first.stamp.identity.has_value());
    const MelokuFileIo::SaveResult second = MelokuFileIo::saveOver(path, "two", &first.stamp);
    ASSERT_EQ(second.error.failure, Failure::none);
    EXPECT_EQ(readAll(path), QByteArray("two"));

    // A save that still expects the first version finds the second, leaves
    // it whole and describes it, so that a save meant to replace exactly it
    // can go through.
    const MelokuFileIo::SaveResult stale = MelokuFileIo::saveOver(path, "three", &first.stamp);
    EXPECT_EQ(stale.error.failure, Failure::changedElsewhere);
    EXPECT_EQ(readAll(path), QByteArray("two"));
    EXPECT_EQ(stale.stamp.size, second.stamp.size);
    EXPECT_EQ(stale.stamp.hash, second.stamp.hash);
    const MelokuFileIo::SaveResult agreed = MelokuFileIo::saveOver(path, "three", &stale.stamp);
    EXPECT_EQ(agreed.error.failure, Failure::none);
    EXPECT_EQ(readAll(path), QByteArray("three"));

    // A file that is gone loses nothing.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(MelokuFileIo::saveOver(path, "four", &agreed.stamp).error.failure, Failure::none);
    EXPECT_EQ(readAll(path), QByteArray("four"));
    // Neither temporary files nor the lock are left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"song.mlk"}));
}

TEST(MelokuFileIo, TheComparisonIsMadeUnderTheSaveLock) {
    // Another save of the same file, from another window or another instance
    // of the program, cannot take the lock while this one compares.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = songHolding(dir, "one");
    const MelokuFileIo::FileStamp unidentified = MelokuFileIo::stampOf(path, "one");
    int compared = 0;
    const MelokuFileIo::Fault previous = MelokuFileIo::setReadFaultForTesting([&](const QString&) {
        ++compared;
        QLockFile other(path + QStringLiteral(".lock"));
        EXPECT_FALSE(other.tryLock(0));
        return 0;
    });
    const MelokuFileIo::SaveResult saved = MelokuFileIo::saveOver(path, "two", &unidentified);
    MelokuFileIo::setReadFaultForTesting(previous);
    EXPECT_EQ(compared, 1);
    EXPECT_EQ(saved.error.failure, MelokuFileIo::Failure::none);
    EXPECT_EQ(readAll(path), QByteArray("two"));
    QLockFile after(path + QStringLiteral(".lock"));
    EXPECT_TRUE(after.tryLock(0));
}

TEST(MelokuFileIo, AFileThatCannotBeReadIsNeitherComparedNorReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = songHolding(dir, "theirs");
    const MelokuFileIo::FileStamp ours = MelokuFileIo::stampOf(path, "ours");
    for (const int err : {EACCES, EIO}) {
        SCOPED_TRACE(err);
        const MelokuFileIo::Fault previous =
            MelokuFileIo::setReadFaultForTesting([&](const QString&) { return err; });
        const MelokuFileIo::SaveResult saved = MelokuFileIo::saveOver(path, "new", &ours);
        MelokuFileIo::setReadFaultForTesting(previous);
        const QString reason = QString::fromLocal8Bit(std::strerror(err));
        EXPECT_EQ(saved.error.failure, MelokuFileIo::Failure::unreadable);
        EXPECT_EQ(saved.error.reason, reason);
        EXPECT_EQ(
            MelokuFileIo::failureNotice(saved.error),
            QStringLiteral("保存できませんでした\nファイルを読み取れません（%1）").arg(reason));
        EXPECT_EQ(readAll(path), QByteArray("theirs"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"song.mlk"}));
    }
}
