#include <gtest/gtest.h>

#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"

using namespace importtest;

namespace {

struct Imported {
    qint64 position, length, value;
    bool operator==(const Imported&) const = default;
};

class MusicXmlLoaderTest : public ::testing::Test {
  protected:
    MelokuData& data() { return repo.getData(); }
    QList<Imported> lastPartNotes() {
        QList<Imported> out;
        for (const auto& e : data().scoreList)
            if (e->ch == data().chList.size() - 1 && !e->seiyouList.isEmpty())
                out.append({e->position, e->length, e->seiyouList[0].value});
        return out;
    }
    MelokuRepository repo;
    MelokuMidiLoader loader{repo};
};

TEST_F(MusicXmlLoaderTest, ReadsNotesRestsChordsAndAlterations) {
    // Divisions 2: a quarter (2) is 8 ticks.
    const QString xml = musicXml(
        {{QStringLiteral("Flute"),
          {pitched("C", 4, 2) + rest(2) + pitched("E", 4, 2, -1) + pitched("G", 4, 2, 0, true),
           pitched("B", 5, 4, 1) + pitched("A", 2, 4)}}});
    ASSERT_TRUE(loader.musicXMLLoad(true, xml, 0, 0));
    EXPECT_EQ(loader.getMidiTrackList(), QStringList{QStringLiteral("Flute （音域：A2 ～ C6）")});
    EXPECT_EQ(loader.preselectedWindow(0), 3);
    ASSERT_TRUE(loader.musicXMLLoad(false, xml, 0, 4));
    EXPECT_EQ(data().chNameList.last(), QStringLiteral("Flute"));
    // Window 4 runs from C3 (48) to B5 (83): B#5 (84) and A2 (45) fall out.
    EXPECT_EQ(lastPartNotes(), (QList<Imported>{{0, 8, 12}, {16, 8, 15}, {16, 8, 19}}));
}

TEST_F(MusicXmlLoaderTest, AChordNoteAfterARestStartsWithTheRest) {
    const QString xml = musicXml(
        {{QString(),
          {pitched("C", 4, 2) + rest(4) + pitched("D", 4, 2, 0, true) + pitched("E", 4, 2)}}});
    ASSERT_TRUE(loader.musicXMLLoad(true, xml, 0, 0));
    ASSERT_TRUE(loader.musicXMLLoad(false, xml, 0, 5));
    EXPECT_EQ(lastPartNotes(), (QList<Imported>{{0, 8, 0}, {8, 8, 2}, {24, 8, 4}}));
}

TEST_F(MusicXmlLoaderTest, PartsWithoutNamesAreNumberedAndOnlySixteenAreListed) {
    QList<QPair<QString, QStringList>> parts;
    for (int k = 0; k < 20; ++k) parts.append({QString(), {pitched("C", 4, 2)}});
    ASSERT_TRUE(loader.musicXMLLoad(true, musicXml(parts), 0, 0));
    const QStringList list = loader.getMidiTrackList();
    ASSERT_EQ(list.size(), 16);
    EXPECT_EQ(list[0], QStringLiteral("パート1 （音域：C4 ～ C4）"));
    EXPECT_EQ(list[15], QStringLiteral("パート16 （音域：C4 ～ C4）"));
}

TEST_F(MusicXmlLoaderTest, LineBreaksAndTabsInAPartNameBecomeSpaces) {
    const QString xml = musicXml({{QStringLiteral("Vi&#9;ol&#13;in\nI"), {pitched("C", 4, 2)}}});
    ASSERT_TRUE(loader.musicXMLLoad(true, xml, 0, 0));
    ASSERT_TRUE(loader.musicXMLLoad(false, xml, 0, 5));
    EXPECT_EQ(data().chNameList.last(), QStringLiteral("Vi ol in I"));
}

TEST_F(MusicXmlLoaderTest, ANoteShorterThanATickShowsOneTickAndTheTimeGoesOnByItsOwn) {
    // Divisions 64: a duration of 4 is half a tick (0), 16 is 2 ticks.
    const QString xml = musicXml(
        {{QString(), {pitched("C", 4, 4) + pitched("D", 4, 16) + pitched("E", 4, 16)}}}, 64);
    ASSERT_TRUE(loader.musicXMLLoad(true, xml, 0, 0));
    ASSERT_TRUE(loader.musicXMLLoad(false, xml, 0, 5));
    EXPECT_EQ(lastPartNotes(), (QList<Imported>{{0, 1, 0}, {0, 2, 2}, {2, 2, 4}}));
}

TEST_F(MusicXmlLoaderTest, TheStandardDocumentTypeIsAccepted) {
    const QString doctype = QStringLiteral(
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n");
    EXPECT_TRUE(
        loader.musicXMLLoad(true, musicXml({{QString(), {pitched("C", 4, 2)}}}, 2, doctype), 0, 0));
}

TEST_F(MusicXmlLoaderTest, HostileOrBrokenDocumentsAreRefusedAndChangeNothing) {
    const QString note = pitched("C", 4, 2);
    const QString bomb = QStringLiteral(
        "<!DOCTYPE score-partwise [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>\n");
    const QString external =
        QStringLiteral("<!DOCTYPE score-partwise [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n");
    const QString parameter =
        QStringLiteral("<!DOCTYPE score-partwise [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]>\n");
    const struct {
        const char* name;
        QString xml;
    } cases[] = {
        {"malformed", musicXml({{QString(), {note}}}).chopped(10)},
        {"entity bomb", musicXml({{QStringLiteral("&d;"), {note}}}, 2, bomb)},
        {"external entity", musicXml({{QStringLiteral("&x;"), {note}}}, 2, external)},
        {"parameter entity", musicXml({{QString(), {note}}}, 2, parameter)},
        {"undeclared entity", musicXml({{QStringLiteral("&nbsp;"), {note}}})},
        {"divisions 0", musicXml({{QString(), {note}}}, 0)},
        {"divisions negative", musicXml({{QString(), {note}}}, -4)},
        {"divisions not a number",
         musicXml({{QString(), {note}}})
             .replace(QStringLiteral(">2</divisions>"), QStringLiteral(">two</divisions>"))},
        {"negative duration", musicXml({{QString(), {pitched("C", 4, -2)}}})},
        {"duration not a number",
         musicXml({{QString(), {note}}})
             .replace(QStringLiteral("<duration>2"), QStringLiteral("<duration>x2"))},
        {"step H", musicXml({{QString(), {pitched("H", 4, 2)}}})},
        {"pitch missing",
         musicXml({{QString(), {QStringLiteral("<note><duration>2</duration></note>")}}})},
        {"octave missing",
         musicXml({{QString(),
                    {QStringLiteral("<note><pitch><step>C</step></pitch><duration>2</duration>"
                                    "</note>")}}})},
        {"huge octave", musicXml({{QString(), {pitched("C", 2000000000, 2)}}})},
        {"note beyond the tick range", musicXml({{QString(), {rest(300000) + note}}})},
        {"only rests", musicXml({{QString(), {rest(2) + rest(4)}}})},
        {"no parts", QStringLiteral("<score-partwise><part-list/></score-partwise>")},
        {"empty", QString()},
    };
    const QStringList before = repo.dataSave();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MelokuMidiLoader fresh(repo);
        EXPECT_FALSE(fresh.musicXMLLoad(true, c.xml, 0, 0));
        EXPECT_FALSE(fresh.musicXMLLoad(false, c.xml, 0, 0));
        EXPECT_EQ(repo.dataSave(), before);
    }
}

}  // namespace
