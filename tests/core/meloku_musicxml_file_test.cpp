#include "core/meloku_musicxml_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "kanzora_test_paths.h"
#include "model/repository/meloku_repository.h"

using namespace importtest;

namespace {

const QByteArray kScore = "<score-partwise/>";

std::optional<QByteArray> scoreOf(const QByteArray& archive, qint64 cap = 1 << 20) {
    QString error;
    auto bytes = MelokuMusicXmlFile::scoreOfArchive(archive, cap, &error);
    if (!bytes) qInfo() << "refused:" << error;
    return bytes;
}

// Sets the "encrypted" flag of every entry, in its local header and in the
// central directory, as an encrypting program would.
QByteArray markedEncrypted(QByteArray zip) {
    for (qsizetype at = 0; (at = zip.indexOf("PK\x03\x04", at)) >= 0; at += 4)
        zip[at + 6] = char(zip[at + 6] | 1);
    for (qsizetype at = 0; (at = zip.indexOf("PK\x01\x02", at)) >= 0; at += 4)
        zip[at + 8] = char(zip[at + 8] | 1);
    return zip;
}

// Writes `size` into the uncompressed-size fields of every entry, so the
// archive states far less than it unpacks to.
QByteArray understated(QByteArray zip, quint32 size) {
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    for (qsizetype at = 0; (at = zip.indexOf("PK\x03\x04", at)) >= 0; at += 4) put(at + 22);
    for (qsizetype at = 0; (at = zip.indexOf("PK\x01\x02", at)) >= 0; at += 4) put(at + 24);
    return zip;
}

TEST(MusicXmlArchive, FollowsTheRootFileTheContainerNames) {
    const QByteArray zip = zipOf({{"META-INF/container.xml", containerNaming("music/score.xml")},
                                  {"music/score.xml", kScore},
                                  {"music/credits.xml", "<credits/>"}});
    EXPECT_EQ(scoreOf(zip), kScore);
}

TEST(MusicXmlArchive, WithoutARootFileTakesTheLastEntryThatIsNoFolderNorTheContainer) {
    EXPECT_EQ(scoreOf(zipOf({{"a.xml", "<a/>"}, {"b.xml", kScore}, {"c/", ""}})), kScore);
    EXPECT_EQ(scoreOf(zipOf({{"b.xml", kScore},
                             {"META-INF/container.xml", "<container><rootfiles/></container>"}})),
              kScore);
}

TEST(MusicXmlArchive, RefusesWhatIsNoScoreOrIsHostile) {
    QByteArray zeros(3 << 20, '\0');
    const struct {
        const char* name;
        QByteArray zip;
    } cases[] = {
        {"container only", zipOf({{"META-INF/container.xml", containerNaming("score.xml")}})},
        {"root file missing",
         zipOf({{"META-INF/container.xml", containerNaming("other.xml")}, {"score.xml", kScore}})},
        {"container with entities",
         zipOf({{"META-INF/container.xml",
                 "<!DOCTYPE c [<!ENTITY a \"b\">]><container>&a;</container>"},
                {"score.xml", kScore}})},
        {"climbing entry name", zipOf({{"../score.xml", kScore}})},
        {"nested climbing entry name", zipOf({{"music/../../score.xml", kScore}})},
        {"absolute entry name", zipOf({{"/tmp/score.xml", kScore}})},
        {"encrypted entry", markedEncrypted(zipOf({{"score.xml", kScore}}))},
        {"beyond the cap", zipOf({{"score.xml", zeros}})},
        {"beyond the cap, stated small", understated(zipOf({{"score.xml", zeros}}), 100)},
        {"not an archive", QByteArray("<score-partwise/>")},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(scoreOf(c.zip).has_value());
    }
}

// Elements nested `depth` deep around one score element.
QByteArray nestedXml(int depth) {
    return QByteArray("<a>").repeated(depth - 1) + kScore + QByteArray("</a>").repeated(depth - 1);
}

TEST(MusicXmlArchive, RefusesScoresAndContainersNestedDeeperThan256Elements) {
    EXPECT_TRUE(scoreOf(zipOf({{"score.xml", nestedXml(256)}})).has_value());
    EXPECT_FALSE(scoreOf(zipOf({{"score.xml", nestedXml(257)}})).has_value());
    const QByteArray container = containerNaming("score.xml");
    const QByteArray deepContainer =
        "<?xml version=\"1.0\"?>" + QByteArray("<c>").repeated(300) + container.mid(21);
    EXPECT_TRUE(
        scoreOf(zipOf({{"META-INF/container.xml", container}, {"score.xml", kScore}})).has_value());
    EXPECT_FALSE(scoreOf(zipOf({{"META-INF/container.xml", deepContainer}, {"score.xml", kScore}}))
                     .has_value());
}

TEST(MusicXmlArchive, ADeeplyNestedArchiveIsRefusedBeforeItIsUnpacked) {
    // About 60 MB of nesting packs into a few tens of kilobytes; the refusal
    // comes within the first block unpacked.
    const QByteArray deep = QByteArray("<a>").repeated(20 << 20);
    const QByteArray zip = zipOf({{"score.xml", deep}});
    EXPECT_LT(zip.size(), 256 << 10);
    QString error;
    EXPECT_FALSE(MelokuMusicXmlFile::scoreOfArchive(zip, MelokuMidiLoader::maxFileBytes, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nested"))) << error.toStdString();
}

TEST(MusicXmlFile, TheArchiveSuffixIsReadInAnyCase) {
    const struct {
        const char* path;
        bool archive;
    } cases[] = {{"score.mxl", true},       {"SCORE.MXL", true},  {"a.b/Score.Mxl", true},
                 {"score.musicxml", false}, {"score.xml", false}, {"mxl", false},
                 {"score.mxl.xml", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MelokuMusicXmlFile::isArchivePath(QString::fromLatin1(c.path)), c.archive);
    }
}

TEST(MusicXmlFile, ReadsPlainAndCompressedFilesAndRefusesBrokenText) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray zip = zipOf({{"score.xml", kScore}});
    EXPECT_EQ(MelokuMusicXmlFile::readScore(write("a.mxl", zip)), kScore);
    EXPECT_EQ(MelokuMusicXmlFile::readScore(write("B.MXL", zip)), kScore);
    EXPECT_EQ(MelokuMusicXmlFile::readScore(write("c.musicxml", "\xEF\xBB\xBF" + kScore)),
              "\xEF\xBB\xBF" + kScore);
    EXPECT_FALSE(MelokuMusicXmlFile::readScore(write("d.xml", "<a>\xFF</a>")).has_value());
    EXPECT_FALSE(MelokuMusicXmlFile::readScore(write("e.mxl", kScore)).has_value());
    EXPECT_FALSE(MelokuMusicXmlFile::readScore(dir.filePath("missing.xml")).has_value());
    // A plain file's nesting is the import's to refuse, in its one reading.
    const auto deep = MelokuMusicXmlFile::readScore(write("g.musicxml", nestedXml(257)));
    ASSERT_TRUE(deep.has_value());
    MelokuRepository repository;
    MelokuMidiLoader loader(repository);
    EXPECT_FALSE(loader.musicXMLLoad(true, *deep, 0, 0));
    EXPECT_TRUE(MelokuMusicXmlFile::readScore(write("f.musicxml", nestedXml(256))).has_value());
}

TEST(MusicXmlFile, BombsOfOneEndlessTextAreRefusedEarly) {
    // A score element followed by 16 MB of spaces, packed into 16 KB: once
    // with the entry stating 1,000 bytes, once with its true size. The lie
    // is refused at the first block, the endless text once it passes the
    // longest token a score may hold; neither is unpacked whole.
    for (const char* name : {"bomb_lying.mxl", "bomb_honest.mxl"}) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(MelokuMusicXmlFile::readScore(
                         (kanzoraTestData() + QStringLiteral("/import/")) + name, &error)
                         .has_value());
        EXPECT_TRUE(error.contains(QStringLiteral("size it states")) ||
                    error.contains(QStringLiteral("longer than")))
            << error.toStdString();
    }
    // The same text in a plain file stops the import's one reading.
    const QByteArray endless = "<score-partwise>" + QByteArray(16 << 20, ' ');
    MelokuRepository repository;
    MelokuMidiLoader loader(repository);
    EXPECT_FALSE(loader.musicXMLLoad(true, endless, 0, 0));
    // A text just inside the limit is read.
    const QByteArray longText = "<score-partwise><part-list><score-part><part-name>" +
                                QByteArray((4 << 20) - 100, 'n') +
                                "</part-name></score-part></part-list><part><measure>"
                                "<attributes><divisions>1</divisions></attributes><note><pitch>"
                                "<step>C</step><octave>4</octave></pitch><duration>1</duration>"
                                "</note></measure></part></score-partwise>";
    ASSERT_TRUE(loader.musicXMLLoad(true, longText, 0, 0));
    EXPECT_EQ(loader.trackName[0], QString(256, QLatin1Char('n')));
}

TEST(MusicXmlFile, AFileBeyondTheCapIsNotRead) {
    QTemporaryDir dir;
    QFile f(dir.filePath("big.mid"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'x'));
    f.close();
    EXPECT_FALSE(MelokuMusicXmlFile::readFileBytes(f.fileName(), 1999).has_value());
    EXPECT_EQ(MelokuMusicXmlFile::readFileBytes(f.fileName(), 2000)->size(), 2000);
}

// The bytes come back exactly, whatever the size: empty, within one read
// block, on and past its edge, and many blocks.
TEST(MusicXmlFile, AFileIsReadByteForByteUpToTheCap) {
    QTemporaryDir dir;
    for (const qsizetype size : {0, 1, 65535, 65536, 65537, 300001}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) bytes[i] = char(i * 7 % 251);
        QFile f(dir.filePath(QStringLiteral("f%1.mid").arg(size)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), size);
        f.close();
        const auto read = MelokuMusicXmlFile::readFileBytes(f.fileName(), size);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, bytes);
        if (size > 0) EXPECT_FALSE(MelokuMusicXmlFile::readFileBytes(f.fileName(), size - 1));
    }
}

}  // namespace
