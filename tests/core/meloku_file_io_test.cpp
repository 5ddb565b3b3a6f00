// Writing files without ever damaging the previous one.

#include "core/meloku_file_io.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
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
