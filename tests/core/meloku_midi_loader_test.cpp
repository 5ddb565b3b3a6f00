/*
 * Feeds small MIDI and MusicXML inputs, built in memory, through the loader and compares what
 * arrives in the document: rows offered, part name, positions, lengths and pitches. An import
 * takes two calls on one loader: a scan that reads the data and lists the rows with notes, then a
 * load that adds one row as a new last part through a chosen pitch window. Window n begins at key
 * 12 * n and holds 36 keys, and an expected value is the key's distance from that start. Eight
 * document units make a quarter, so at division 96 one unit is 12 file ticks.
 */
#include "core/meloku_midi_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "core/meloku_import_test_util.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"

using namespace importtest;

namespace {

// One imported note in document units; the defaulted comparison lets whole lists be checked with a
// single EXPECT_EQ.
struct Imported {
    qint64 position, length, value;
    bool operator==(const Imported&) const = default;
};

// The notes of part `part`, in document order.
QList<Imported> notesOf(MelokuRepository& repo, qint64 part) {
    QList<Imported> out;
    // Reads the first record of an event only, so a chord shows up as several entries with the
    // same position, one for each event.
    for (const auto& e : repo.getData().scoreList)
        if (e->ch == part && !e->seiyouList.isEmpty())
            out.append({e->position, e->length, e->seiyouList[0].value});
    return out;
}

// An import into a fresh document: `load` scans, then loads the first row.
// What the loader left out, and the new part's notes.
struct FreshImport {
    qint64 stacked = 0, outside = 0, beyondPart = 0;
    QList<Imported> notes;
};
using LoadWith = std::function<bool(MelokuMidiLoader&, bool scanOnly)>;
// EXPECT is used here because the ASSERT macros return without a value and cannot stand in a
// function that returns a result. The counters are copied out before the loader is destroyed, and
// the new part is looked up as the last in the list.
FreshImport importFresh(const LoadWith& load) {
    MelokuRepository fresh;
    MelokuMidiLoader l(fresh);
    FreshImport out;
    EXPECT_TRUE(load(l, true));
    EXPECT_TRUE(load(l, false));
    out.stacked = l.stackedBeyondLimit;
    out.outside = l.outsideWindow;
    out.beyondPart = l.beyondPartLimit;
    out.notes = notesOf(fresh, fresh.getData().chList.size() - 1);
    return out;
}

// The same notes as a MIDI file and as a MusicXML document, each loaded
// through window 4.
struct Format {
    const char* name;
    LoadWith load;
};
// Both lambdas capture by copy, so they own their input and can be called again after the
// arguments are gone. Each is called twice for an import, first with scanOnly true and then false,
// with row 0 both times.
std::array<Format, 2> bothFormats(const QByteArray& midi, const QString& xml) {
    return {Format{"MIDI",
                   [=](MelokuMidiLoader& l, bool scanOnly) {
                       l.midiData = midi;
                       return l.midiLoad(scanOnly, 0, 4);
                   }},
            Format{"MusicXML", [=](MelokuMidiLoader& l, bool scanOnly) {
                       return l.musicXMLLoad(scanOnly, xml, 0, 4);
                   }}};
}

// Gives each test an empty document and one loader bound to it. A scan leaves its findings in the
// loader, so a test can look at them or go on to load a row.
class MidiLoaderTest : public ::testing::Test {
  protected:
    MelokuData& data() { return repo.getData(); }
    bool scan(const QByteArray& file) {
        loader.midiData = file;
        return loader.midiLoad(true, 0, 0);
    }
    // Must stay declared before the loader, which is constructed from it: members are built in
    // order of declaration and destroyed in reverse.
    MelokuRepository repo;
    MelokuMidiLoader loader{repo};
};

// The duration goes to the nearest length in the series 1, 2, 3, 4, 6, 7, 8, 12, 14, 16, 24, 28,
// 32, and a tie goes to the shorter. At 12 ticks a unit, 120 ticks are 10 units, halfway between 8
// and 12, so 121 gives 12; 18 ticks are 1.5 units and give 1. A duration of 0 still gives 1, so no
// note ends up without length.
TEST(MidiLoaderLengths, FollowTheTableAtDivisions96And480) {
    const struct {
        qint64 duration, unit, length;
    } cases[] = {
        {18, 12, 1},   {19, 12, 2},   {31, 12, 3},   {43, 12, 4},   {61, 12, 6},
        {79, 12, 7},   {91, 12, 8},   {121, 12, 12}, {157, 12, 14}, {181, 12, 16},
        {241, 12, 24}, {313, 12, 28}, {361, 12, 32}, {96, 12, 8},   {144, 12, 12},
        {384, 12, 32}, {0, 12, 1},    {450, 60, 7},  {451, 60, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " at " << c.unit);
        EXPECT_EQ(MelokuMidiLoader::lengthOfDuration(c.duration, c.unit), c.length);
    }
}

// With eight units to a quarter, division 8 leaves exactly one tick for a unit and is the smallest
// that works; 7 would leave less than one.
TEST_F(MidiLoaderTest, ADivisionBelowEightIsUnreadable) {
    EXPECT_FALSE(scan(header(1, 1, 7) + track(note(0, 60, 8))));
    EXPECT_TRUE(scan(header(1, 1, 8) + track(note(0, 60, 8))));
}

TEST_F(MidiLoaderTest, FormatZeroListsTheChannelsThatPlayAndNamesThePartAfterOne) {
    // The second note's delta counts from the end of the first, so it starts at tick 96. The
    // program change is on a channel that plays no note, which therefore gets no row, and the
    // track name is not used for the channel rows.
    const QByteArray file = header(0, 1, 96) + track(note(0, 60, 96, 2) + note(0, 48, 96, 9) +
                                                     ev(0, {0xC4, 5}) + trackName("ignored"));
    ASSERT_TRUE(scan(file));
    EXPECT_EQ(loader.format, 0);
    // In format 0 the entries are the sixteen channels, whatever the number of track chunks.
    EXPECT_EQ(loader.trackCount, 16);
    EXPECT_EQ(loader.getMidiTrackList(),
              (QStringList{QStringLiteral("チャンネル3 （音域：C4 ～ C4）"),
                           QStringLiteral("チャンネル10 （音域：C3 ～ C3）")}));
    const qsizetype parts = data().chList.size();
    // Row 1 is the second line of the list, not channel 1, so it picks channel 10. Window 3 starts
    // at key 36, which turns key 48 into value 12, and tick 96 becomes position 8.
    ASSERT_TRUE(loader.midiLoad(false, 1, 3));
    ASSERT_EQ(data().chList.size(), parts + 1);
    EXPECT_EQ(data().chNameList.last(), QStringLiteral("チャンネル10"));
    EXPECT_EQ(data().chList.last()->inst, 13);
    EXPECT_EQ(data().chList.last()->sound, 1);
    EXPECT_EQ(notesOf(repo, parts), (QList<Imported>{{8, 8, 12}}));
}

TEST_F(MidiLoaderTest, FormatOneSkipsTheConductorAndNamesUnnamedTracksByNumber) {
    // Holds a tempo event and no notes, so it gets no row, yet it still counts in the numbering:
    // the unnamed track after it is number 2.
    const QByteArray conductor = track(ev(0, {0xFF, 0x51, 3, 7, 0xA1, 0x20}));
    const QByteArray unnamed = track(note(0, 48, 96) + note(0, 79, 96));
    // The control character and the line break each become a space. The trailing one is kept,
    // which is why the row shows two spaces before the bracket and the part name ends in one.
    const QByteArray named = track(trackName("Fl\x01ute\n") + note(0, 62, 96));
    ASSERT_TRUE(scan(header(1, 3, 96) + conductor + unnamed + named));
    EXPECT_EQ(loader.getMidiTrackList(),
              (QStringList{QStringLiteral("トラック2 （音域：C3 ～ G5）"),
                           QStringLiteral("Fl ute  （音域：D4 ～ D4）")}));
    ASSERT_TRUE(loader.midiLoad(false, 1, 5));
    EXPECT_EQ(data().chNameList.last(), QStringLiteral("Fl ute "));
    EXPECT_EQ(notesOf(repo, data().chList.size() - 1), (QList<Imported>{{0, 8, 2}}));
}

TEST_F(MidiLoaderTest, AHeaderLengthOtherThanSixIsNotFollowed) {
    // The first chunk is taken right after the six header bytes, where this
    // file still has four bytes of its longer header.
    const QByteArray file = header(1, 1, 96, 10) + QByteArray(4, '\0') + track(note(0, 60, 96));
    EXPECT_FALSE(scan(file));
}

TEST_F(MidiLoaderTest, TheFirstNoteOffClosesTheEarlierOfTwoOpenNotes) {
    // Times are deltas: the notes start at ticks 0 and 96, the note-off comes at 192, and the last
    // event, at 384, is a note-on with velocity 0, which counts as a note-off.
    const QByteArray events = ev(0, {0x90, 60, 100}) + ev(96, {0x90, 60, 100}) +
                              ev(96, {0x80, 60, 0}) + ev(192, {0x90, 60, 0});
    ASSERT_TRUE(scan(header(1, 1, 96) + track(events)));
    ASSERT_TRUE(loader.midiLoad(false, 0, 5));
    // The first closes after 192 file ticks (16), the second after 288 (24).
    EXPECT_EQ(notesOf(repo, data().chList.size() - 1), (QList<Imported>{{0, 16, 0}, {8, 24, 0}}));
}

TEST_F(MidiLoaderTest, AWindowTakesThirtySixKeysAndDropsTheRest) {
    // Running status carries the note-ons and offs after the first.
    const QByteArray events = ev(0, {0x90, 35, 90}) + ev(0, {36, 90}) + ev(0, {71, 90}) +
                              ev(0, {72, 90}) + ev(12, {35, 0}) + ev(0, {36, 0}) + ev(0, {71, 0}) +
                              ev(0, {72, 0});
    ASSERT_TRUE(scan(header(1, 1, 96) + track(events)));
    ASSERT_TRUE(loader.midiLoad(false, 0, 3));
    EXPECT_EQ(notesOf(repo, data().chList.size() - 1), (QList<Imported>{{0, 1, 0}, {0, 1, 35}}));
}

// The window that holds the most keys of the range wins, and among equals the one nearest to 4.
// For 55 to 100, window 4 holds 29 keys, window 5 holds 36 and window 6 holds 29, so 5 is chosen.
// Key 35 alone fits windows 0, 1 and 2, and 2 is nearest. Window 7 ends at 119, so 120 to 127
// falls back to 4.
TEST_F(MidiLoaderTest, PreselectsTheWindowThatKeepsThePitchOrMostOfTheRange) {
    const struct {
        int lowest, highest, window;
    } cases[] = {
        {48, 83, 4},                // C3 ～ B5: the Western staff's own keys
        {60, 72, 4},  {36, 60, 3},  // a cello part keeps its octave
        {55, 100, 5},               // a violin part up to E7: most of it lies in C4 ～ B6
        {0, 127, 4},                // every window keeps 36 keys: the nearest to 4
        {11, 20, 0},  {35, 35, 2}, {100, 110, 7}, {120, 127, 4},  // no window holds any
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << " to " << c.highest);
        // The empty first track makes the tested track entry 1, while it stays row 0, the index
        // that preselectedWindow takes.
        ASSERT_TRUE(scan(header(1, 2, 96) + track(QByteArray()) +
                         track(note(0, c.lowest, 8) + note(0, c.highest, 8))));
        EXPECT_EQ(loader.preselectedWindow(0), c.window);
    }
}

// Valid bytes are not enough to settle the encoding: several Latin names here also decode as
// Windows-31J, and the expected result is the Latin reading. The kana and kanji rows guard the
// other side, so a change to that choice has to keep both groups right.
TEST_F(MidiLoaderTest, TrackNamesAreUtf8ElseJapaneseWindows31jElseWindowsLatin) {
    // The limit of 256 counts UTF-16 units. In the last row each emoji takes two, so after the
    // leading letter 127 of them make 255 units; one more would reach 257, and the name stops
    // short rather than keep half a pair.
    const struct {
        QByteArray bytes;
        QString name;
    } cases[] = {
        {QStringLiteral("メロディ").toUtf8(), QStringLiteral("メロディ")},
        {QByteArray("\x83\x81\x83\x8D\x83\x66\x83\x42"), QStringLiteral("メロディ")},
        {QByteArray("\x87\x40\x81\x60"), QStringLiteral("①～")},  // NEC row and wave dash
        {QByteArray("Caf\xE9"), QStringLiteral("Café")},          // no Windows-31J either
        {QByteArray("A\x83"), QStringLiteral("Aƒ")},              // lead byte cut off: Windows-1252
        {QByteArray("Bl\xE4ser"), QStringLiteral("Bläser")},      // also Windows-31J "Bl舖er"
        {QByteArray("\xC4g\xE4is"), QStringLiteral("Ägäis")},     // also "ﾄg臺s"
        {QByteArray("Se\xF1or"), QStringLiteral("Señor")},        // also a private-use character
        {QByteArray("Cello \x96 solo"), QStringLiteral("Cello – solo")},
        {QByteArray("\x8E\x4F\x96\xA1\x90\xFC\x81\x40\x96\x7B\x8E\xE8"),
         QStringLiteral("三味線　本手")},
        {QByteArray("\xCB\xDF\xB1\xC9"), QStringLiteral("ﾋﾟｱﾉ")},  // half-width kana alone
        {QByteArray("Vn\x82\x50"), QStringLiteral("Vn１")},        // a word ending in kana
        {QByteArray("tab\tand\x7F"), QStringLiteral("tab and ")},
        // Cut to 256 characters, also when the cut falls inside a character.
        {QByteArray(10 << 20, 'x'), QString(256, QLatin1Char('x'))},
        {QStringLiteral("あ").toUtf8().repeated(400), QStringLiteral("あ").repeated(256)},
        {QByteArray("\x83\x81").repeated(600), QStringLiteral("メ").repeated(256)},
        {"a" + QStringLiteral("😀").toUtf8().repeated(300), "a" + QStringLiteral("😀").repeated(127)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(MelokuMidiLoader::decodeName(c.bytes), c.name);
    }
    // The same bytes now go through a whole import, so the decoded name has to reach both the row
    // text and the new part.
    ASSERT_TRUE(scan(header(1, 1, 96) +
                     track(trackName("\x83\x81\x83\x8D\x83\x66\x83\x42") + note(0, 60, 96))));
    EXPECT_EQ(loader.getMidiTrackList(),
              QStringList{QStringLiteral("メロディ （音域：C4 ～ C4）")});
    ASSERT_TRUE(loader.midiLoad(false, 0, 4));
    EXPECT_EQ(data().chNameList.last(), QStringLiteral("メロディ"));

    // A name of ten megabytes comes in as its first 256 characters.
    ASSERT_TRUE(
        scan(header(1, 1, 96) + track(trackName(QByteArray(10 << 20, 'n')) + note(0, 60, 96))));
    EXPECT_EQ(loader.trackName[0], QString(256, QLatin1Char('n')));
}

TEST_F(MidiLoaderTest, SmpteTimingIsRefused) {
    // Division E7 28: 25 frames a second, 40 ticks a frame.
    const QStringList before = repo.dataSave();
    EXPECT_FALSE(scan(header(1, 1, 0xE728) + track(note(0, 60, 96))));
    // After a refused scan there is no row to load, so the load fails too.
    EXPECT_FALSE(loader.midiLoad(false, 0, 4));
    EXPECT_EQ(repo.dataSave(), before);
}

TEST_F(MidiLoaderTest, TheRowCountsOnlyTracksWithNotes) {
    const QByteArray file = header(1, 5, 96) + track(note(0, 40, 8)) + track(QByteArray()) +
                            track(note(0, 50, 8)) + track(QByteArray()) + track(note(0, 70, 8));
    ASSERT_TRUE(scan(file));
    // Tracks 0, 2 and 4 have notes, so row 2 is entry 4. Row 3 does not exist and yields 0, which
    // is also a valid entry, so the result alone does not tell a caller that the row was out of
    // range.
    EXPECT_EQ(loader.entryOfRow(2), 4);
    EXPECT_EQ(loader.preselectedWindow(2), 4);
    EXPECT_EQ(loader.entryOfRow(3), 0);
    // Entry 4 is named as track 5. Key 70 lies 10 above the start of window 5, and its 8 ticks,
    // less than one unit, become length 1.
    ASSERT_TRUE(loader.midiLoad(false, 2, 5));
    EXPECT_EQ(data().chNameList.last(), QStringLiteral("トラック5"));
    EXPECT_EQ(notesOf(repo, data().chList.size() - 1), (QList<Imported>{{0, 1, 10}}));
}

TEST_F(MidiLoaderTest, OneUndoRemovesThePartWithItsNotes) {
    // Records the state before the import, which is what the undo has to return to.
    repo.saveHistory();
    const QStringList before = repo.dataSave();
    const qsizetype history = data().historyList.size();
    ASSERT_TRUE(scan(header(1, 1, 96) + track(note(0, 60, 96) + note(0, 64, 48))));
    ASSERT_TRUE(loader.midiLoad(false, 0, 5));
    // The part and both notes share one history step, and the scan adds none; with a step for each
    // note, a single undo would leave a partial import behind.
    EXPECT_EQ(data().historyList.size(), history + 1);
    EXPECT_EQ(notesOf(repo, data().chList.size() - 1).size(), 2);
    repo.undo();
    EXPECT_EQ(repo.dataSave(), before);
}

TEST_F(MidiLoaderTest, HostileFilesAreRefusedWithoutTouchingTheDocument) {
    const QByteArray good = header(1, 1, 96) + track(note(0, 60, 96) + note(0, 62, 96));
    // Each row breaks one rule. A variable-length number has at most four bytes, so 2^28 - 1 is
    // the largest it can hold: 2^28 is refused for its form, and 2^28 - 1 because the data ends
    // long before. The three largest deltas are each valid, but together they reach tick
    // 805306365.
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"chunk length past the end",
         header(1, 1, 96) + QByteArray("MTrk") + be(1000, 4) + note(0, 60, 8) + endOfTrack()},
        {"running status first", header(1, 1, 96) + track(ev(0, {60, 100}) + note(0, 60, 8))},
        {"five-byte delta", header(1, 1, 96) + track(QByteArray("\x81\x80\x80\x80\x00", 5) +
                                                     QByteArray("\x90\x3C\x40", 3))},
        {"deltas beyond the tick range",
         header(1, 1, 96) + track(ev(0x0FFFFFFF, {0xB0, 7, 100}) + ev(0x0FFFFFFF, {0xB0, 7, 1}) +
                                  note(0x0FFFFFFF, 60, 8))},
        {"meta length of 2^28",
         header(1, 1, 96) +
             track(note(0, 60, 8) + vlq(0) + QByteArray("\xFF\x01", 2) + vlq(1u << 28) + "abc")},
        {"meta length of 2^28 - 1",
         header(1, 1, 96) + track(note(0, 60, 8) + vlq(0) + QByteArray("\xFF\x01", 2) +
                                  vlq((1u << 28) - 1) + "abc")},
        {"system exclusive past the end",
         header(1, 1, 96) + track(note(0, 60, 8) + vlq(0) + QByteArray("\xF0", 1) + vlq(9999))},
        {"track name past the end",
         header(1, 1, 96) + track(note(0, 60, 8) + vlq(0) + QByteArray("\xFF\x03", 2) +
                                  vlq(1u << 20) + QByteArray(2000, 'n'))},
        {"no notes", header(1, 1, 96) + track(ev(0, {0xC0, 1}))},
        {"not a MIDI file", QByteArray("RIFF....WAVEfmt ")},
        {"format 2", header(2, 1, 96) + track(note(0, 60, 8))},
        {"no tracks", header(1, 0, 96)},
        {"second chunk not a track", header(1, 2, 96) + track(note(0, 60, 8)) + "XTrk\0\0\0\0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new loader for each file, so a result can't rest on what an earlier scan left behind.
        MelokuMidiLoader fresh(repo);
        fresh.midiData = c.file;
        EXPECT_FALSE(fresh.midiLoad(true, 0, 0));
    }
    // Cuts the good file at each length from empty to one byte short, so the end can fall inside
    // the header, a chunk length, a delta or an event.
    for (qsizetype n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        MelokuMidiLoader fresh(repo);
        fresh.midiData = good.first(n);
        EXPECT_FALSE(fresh.midiLoad(true, 0, 0));
    }
}

TEST_F(MidiLoaderTest, NotesStackedBeyondTheLimitAtOnePositionAreLeftOutAndCounted) {
    // Twenty keys struck together at tick 0, then four at tick 8 and a chord
    // of exactly the limit at tick 16, each a quarter long. Both imports keep the first 16
    // of the file at a position and count the rest; other positions keep
    // all their notes.
    constexpr int kStacked = 20;
    const int limit = int(MelokuMidiLoader::maxNotesAtOnePosition);
    // Guards the test itself: if the limit grew to 20 or more, nothing would be left out at the
    // first position and the counts below would prove nothing.
    ASSERT_LT(limit, kStacked);
    QByteArray events;
    for (int k = 0; k < kStacked; ++k) events += ev(0, {0x90, 48 + k, 100});
    // The first note-off carries the 96 ticks and the others follow with delta 0, so the whole
    // chord ends together and the next one starts at that same tick.
    for (int k = 0; k < kStacked; ++k) events += ev(k == 0 ? 96 : 0, {0x80, 48 + k, 0});
    for (int k = 0; k < 4; ++k) events += ev(0, {0x90, 48 + k, 100});
    for (int k = 0; k < 4; ++k) events += ev(k == 0 ? 96 : 0, {0x80, 48 + k, 0});
    for (int k = 0; k < limit; ++k) events += ev(0, {0x90, 60 + k, 100});
    for (int k = 0; k < limit; ++k) events += ev(k == 0 ? 96 : 0, {0x80, 60 + k, 0});
    const QByteArray midi = header(1, 1, 96) + track(events);

    // The same notes as MusicXML.
    QString chords;
    // MusicXML writes a pitch as step, alteration and octave, so the two tables split a key within
    // its octave, with the black keys as sharps.
    const char* steps[] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    const int alters[] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    // Key 61 has remainder 1 and octave 61 / 12 - 1 = 4, which gives C with alteration 1 in octave
    // 4. Notes after the first are flagged as chord members, so they share its start instead of
    // following it.
    const auto chord = [&](int from, int count) {
        for (int k = 0; k < count; ++k) {
            const int key = from + k;
            chords += pitched(steps[key % 12], key / 12 - 1, 1, alters[key % 12], k > 0);
        }
    };
    chord(48, kStacked);
    chord(48, 4);
    chord(60, limit);
    const QString xml = musicXml({{QStringLiteral("P"), {chords}}}, 1);

    QList<Imported> expected;
    for (int k = 0; k < limit; ++k) expected.append({0, 8, k});
    for (int k = 0; k < 4; ++k) expected.append({8, 8, k});
    // The last chord starts at key 60, which is 12 above the start of window 4 at key 48.
    for (int k = 0; k < limit; ++k) expected.append({16, 8, 12 + k});

    for (const auto& c : bothFormats(midi, xml)) {
        SCOPED_TRACE(c.name);
        const FreshImport imported = importFresh(c.load);
        EXPECT_EQ(imported.stacked, kStacked - limit);
        // The highest key used is 75, below the window's last key 83, so nothing may be counted
        // here as out of range.
        EXPECT_EQ(imported.outside, 0);
        EXPECT_EQ(imported.notes, expected);
    }
}

TEST_F(MidiLoaderTest, APartKeepsItsEarliestNotesUpToTheLimitAndCountsTheRest) {
    // Chords of 16 on consecutive quarters, from C3 up, three notes more
    // than a part keeps. Both imports keep the earliest maxPartNotes and
    // count the rest.
    const qsizetype per = MelokuMidiLoader::maxNotesAtOnePosition;
    const qsizetype limit = MelokuMidiLoader::maxPartNotes;
    // Steps through the notes one chord at a time; the last chord takes what remains, here the
    // three notes beyond the limit.
    const auto midiOf = [&](qsizetype total) -> QByteArray {
        QByteArray events;
        for (qsizetype done = 0; done < total; done += per) {
            const qsizetype n = std::min(per, total - done);
            for (qsizetype k = 0; k < n; ++k) events += ev(0, {0x90, int(48 + k), 100});
            for (qsizetype k = 0; k < n; ++k) events += ev(k == 0 ? 96 : 0, {0x80, int(48 + k), 0});
        }
        return header(1, 1, 96) + track(events);
    };
    // Builds the same chords from the same total, so one set of expectations serves both formats.
    const auto xmlOf = [&](qsizetype total) -> QString {
        const char* steps[] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
        const int alters[] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
        QString chords;
        for (qsizetype done = 0; done < total; done += per)
            for (qsizetype k = 0; k < std::min(per, total - done); ++k) {
                const int key = int(48 + k);
                chords += pitched(steps[key % 12], key / 12 - 1, 1, alters[key % 12], k > 0);
            }
        return musicXml({{QStringLiteral("P"), {chords}}}, 1);
    };
    const qsizetype total = limit + 3;
    const QByteArray midi = midiOf(total);
    const QString xml = xmlOf(total);
    for (const auto& c : bothFormats(midi, xml)) {
        SCOPED_TRACE(c.name);
        const FreshImport imported = importFresh(c.load);
        EXPECT_EQ(imported.beyondPart, total - limit);
        // No chord has more than the permitted number of notes, so the surplus must be counted
        // against the part and not the position.
        EXPECT_EQ(imported.stacked, 0);
        // Must stop the test on a mismatch, because last() may not be called on an empty list.
        ASSERT_EQ(imported.notes.size(), limit);
        // The last note kept is the last of the chord before the cut.
        EXPECT_EQ(imported.notes.last(), (Imported{(limit / per - 1) * 8, 8, per - 1}));
    }
}

TEST_F(MidiLoaderTest, NoteOffsWithoutANoteAndUnclosedNotesAddNothing) {
    // The note-off for key 61 has no open note, and key 62 is never closed. Key 60 sounds from
    // tick 0 to 16, about 1.3 units, which becomes length 1.
    const QByteArray events = ev(0, {0x80, 61, 0}) + ev(0, {0x90, 60, 100}) +
                              ev(8, {0x90, 62, 100}) + ev(8, {0x80, 60, 0});
    ASSERT_TRUE(scan(header(1, 1, 96) + track(events)));
    ASSERT_TRUE(loader.midiLoad(false, 0, 5));
    EXPECT_EQ(notesOf(repo, data().chList.size() - 1), (QList<Imported>{{0, 1, 0}}));
}

TEST(MidiLoaderLists, WindowsAndKeyNames) {
    // The list index is the window number: neighbours are one octave apart and each spans three,
    // so they overlap by two octaves.
    EXPECT_EQ(MelokuMidiLoader::getMidiOctaveList(),
              (QStringList{"C-1 ～ B1", "C0 ～ B2", "C1 ～ B3", "C2 ～ B4", "C3 ～ B5", "C4 ～ B6",
                           "C5 ～ B7", "C6 ～ B8"}));
    EXPECT_EQ(MelokuMidiLoader::keyName(60), QStringLiteral("C4"));
    EXPECT_EQ(MelokuMidiLoader::keyName(0), QStringLiteral("C-1"));
    EXPECT_EQ(MelokuMidiLoader::keyName(61), QStringLiteral("C#4"));
    // A negative key needs division that rounds down: -1 is the last key of the octave below key
    // 0. Division that cuts toward zero would give octave -1 and a negative position within it.
    EXPECT_EQ(MelokuMidiLoader::keyName(-1), QStringLiteral("B-2"));
}

}  // namespace
