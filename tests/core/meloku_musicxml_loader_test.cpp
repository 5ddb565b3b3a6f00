#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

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
    // The same by position, then from the longest, then from the lowest.
    QList<Imported> lastPartNotesSorted() {
        QList<Imported> out = lastPartNotes();
        std::sort(out.begin(), out.end(), [](const Imported& a, const Imported& b) {
            return std::tuple(a.position, -a.length, a.value) <
                   std::tuple(b.position, -b.length, b.value);
        });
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
    EXPECT_EQ(loader.preselectedWindow(0), 4);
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

QString move(const char* element, int duration) {
    return QStringLiteral("<%1><duration>%2</duration></%1>")
        .arg(QLatin1String(element))
        .arg(duration);
}

// A note with a voice, a staff and ties, as notation programs write them.
QString voiced(const char* step, int octave, int duration, int voice, int staff = 1,
               const char* ties = "") {
    QString s = QStringLiteral(
                    "<note><pitch><step>%1</step><octave>%2</octave></pitch>"
                    "<duration>%3</duration>")
                    .arg(QLatin1String(step))
                    .arg(octave)
                    .arg(duration);
    for (const QString& t : QString::fromLatin1(ties).split(' ', Qt::SkipEmptyParts))
        s += QStringLiteral("<tie type=\"%1\"/>").arg(t);
    return s + QStringLiteral("<voice>%1</voice><type>quarter</type><staff>%2</staff></note>")
                   .arg(voice)
                   .arg(staff);
}

TEST_F(MusicXmlLoaderTest, BackupAndForwardMoveThePositionSoEveryVoiceKeepsItsTimes) {
    // Divisions 2 (a quarter is 8 ticks), 4/4 bars of 8 divisions. Bar 1:
    // voice 1 plays four quarters, voice 2 a half after a forward of a
    // quarter. Bar 2: one hidden voice-2 note after a backup of the whole
    // bar; the next bar still starts at its own time.
    const QString xml = musicXml(
        {{QStringLiteral("Piano"),
          {voiced("C", 4, 2, 1) + voiced("D", 4, 2, 1) + voiced("E", 4, 2, 1) +
               voiced("F", 4, 2, 1) + move("backup", 8) + move("forward", 2) + voiced("G", 3, 4, 2),
           voiced("A", 4, 8, 1) + move("backup", 8) + voiced("B", 3, 2, 2),
           voiced("C", 5, 8, 1)}}});
    ASSERT_TRUE(loader.musicXMLLoad(true, xml, 0, 0));
    ASSERT_TRUE(loader.musicXMLLoad(false, xml, 0, 4));
    EXPECT_EQ(lastPartNotesSorted(), (QList<Imported>{{0, 8, 12},
                                                      {8, 16, 7},
                                                      {8, 8, 14},
                                                      {16, 8, 16},
                                                      {24, 8, 17},
                                                      {32, 32, 21},
                                                      {32, 8, 11},
                                                      {64, 32, 24}}));
}

TEST_F(MusicXmlLoaderTest, TwoStavesOfOnePartComeInAtTheirOwnTimesAndTiesJoin) {
    // Staff 1 holds a whole note tied into the next bar; staff 2 a chord and
    // a rest. A backup beyond the bar's start stops at it.
    const QString xml = musicXml(
        {{QStringLiteral("Piano"),
          {voiced("E", 4, 8, 1, 1, "start") + move("backup", 12) + voiced("C", 3, 4, 5, 2) +
               QStringLiteral("<note><chord/><pitch><step>G</step><octave>3</octave></pitch>"
                              "<duration>4</duration><voice>5</voice><staff>2</staff></note>") +
               QStringLiteral("<note><rest/><duration>4</duration><voice>5</voice></note>"),
           voiced("E", 4, 4, 1, 1, "stop") + voiced("E", 4, 4, 1) + move("backup", 8) +
               voiced("C", 3, 8, 5, 2)}}});
    ASSERT_TRUE(loader.musicXMLLoad(true, xml, 0, 0));
    ASSERT_TRUE(loader.musicXMLLoad(false, xml, 0, 3));
    // Window 3 starts at C2 (36).
    EXPECT_EQ(lastPartNotesSorted(),
              (QList<Imported>{{0, 48, 28}, {0, 16, 12}, {0, 16, 19}, {32, 32, 12}, {48, 16, 28}}));
}

TEST_F(MusicXmlLoaderTest, ALoadAfterAScanOfTheSameDocumentReadsWhatAFreshReadingWould) {
    // The load takes the scan's notes instead of parsing the document again:
    // in each window, the part, its name, its notes and the notes left out
    // must be those of a load that reads the document afresh. A load of
    // other bytes than the scan read reads those.
    const QString tied = musicXml(
        {{QStringLiteral("Piano"),
          {voiced("E", 4, 8, 1, 1, "start") + move("backup", 12) + voiced("C", 3, 4, 5, 2) +
               pitched("G", 3, 4, 0, true) + rest(4),
           voiced("E", 4, 4, 1, 1, "stop") + voiced("E", 4, 4, 1) + move("backup", 8) +
               voiced("C", 1, 8, 5, 2)}},
         {QStringLiteral("Flute"), {pitched("C", 6, 2) + pitched("D", 2, 2) + pitched("B", 7, 4)}}},
        2);
    const QString other = musicXml({{QStringLiteral("Other"), {pitched("F", 4, 2)}}});
    const auto loadOf = [](const QString& scanned, const QString& loaded, int row, int window) {
        MelokuRepository repository;
        MelokuMidiLoader l(repository);
        EXPECT_TRUE(l.musicXMLLoad(true, scanned, 0, 0));
        l.getMidiTrackList();
        EXPECT_TRUE(l.musicXMLLoad(false, loaded, row, window));
        const MelokuData& d = repository.getData();
        QList<Imported> notes;
        for (const auto& e : d.scoreList)
            if (e->ch == d.chList.size() - 1)
                notes.append({e->position, e->length, e->seiyouList.value(0).value});
        return std::tuple(d.chNameList.last(), notes, l.outsideWindow, l.trackCount);
    };
    // A line feed after the root makes other bytes of the same score, which
    // the load reads afresh.
    const QString tiedAgain = tied + u'\n';
    for (int row = 0; row < 2; ++row)
        for (int window = 0; window < 8; ++window) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", window " << window);
            EXPECT_EQ(loadOf(tied, tied, row, window), loadOf(tiedAgain, tied, row, window));
            EXPECT_EQ(loadOf(tied, other, 0, window), loadOf(other + u'\n', other, 0, window));
        }
    // The bytes given alone, as the import gives them.
    const QByteArray bytes = tied.toUtf8();
    ASSERT_TRUE(loader.musicXMLLoad(true, bytes, 0, 0));
    ASSERT_TRUE(loader.musicXMLLoad(false, bytes, 0, 3));
    EXPECT_EQ(lastPartNotesSorted(),
              (QList<Imported>{{0, 48, 28}, {0, 16, 12}, {0, 16, 19}, {48, 16, 28}}));
    EXPECT_EQ(loader.outsideWindow, 1);
}

TEST_F(MusicXmlLoaderTest, NestingDeeperThan256ElementsIsRefused) {
    const auto nested = [](int depth) {
        // The score, its part and measure, a note, then nesting inside it.
        QString inner;
        for (int k = 0; k < depth - 4; ++k) inner += QStringLiteral("<x>");
        for (int k = 0; k < depth - 4; ++k) inner += QStringLiteral("</x>");
        return musicXml({{QString(),
                          {pitched("C", 4, 2) + QStringLiteral("<note>") + inner +
                           QStringLiteral("<rest/><duration>2</duration></note>")}}});
    };
    EXPECT_TRUE(loader.musicXMLLoad(true, nested(256), 0, 0));
    const QStringList before = repo.dataSave();
    MelokuMidiLoader fresh(repo);
    EXPECT_FALSE(fresh.musicXMLLoad(true, nested(257), 0, 0));
    EXPECT_FALSE(fresh.musicXMLLoad(false, nested(257), 0, 0));
    EXPECT_EQ(repo.dataSave(), before);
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
        {"backup without a duration",
         musicXml({{QString(), {note + QStringLiteral("<backup/>") + note}}})},
        {"negative forward", musicXml({{QString(), {note + move("forward", -2) + note}}})},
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
