// Writing files without ever damaging the previous one.

#include "core/meloku_file_io.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    QString error;
    EXPECT_FALSE(MelokuFileIo::writeBytes(path, QByteArray("new"), &error));
    EXPECT_FALSE(error.isEmpty());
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
