/*
 * Runs the MIDI and MusicXML import and export commands end to end against a fake platform, with
 * real files in a temporary folder. A test writes its bytes to disk, hands the path to the fake
 * file picker and calls the command, while a scripted runner answers the track and window dialogs
 * in place of a user. The outcome is then read from three places: the repository's live data, the
 * recorded notices, and what the runner noted about the dialogs it met. Tests that compare the
 * history or undo call saveHistory() before the import, so that a baseline entry exists.
 */
#include "view/dialogs/meloku_interchange_commands.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/dialogs/meloku_midi_load_dialogs.h"
#include "view/main/meloku_viewmodel_main.h"

using namespace importtest;

namespace {

// The one text for every kind of unreadable file, whichever of the two formats was being opened.
const QString kCannotOpen = QStringLiteral("ファイルを開けませんでした");

// Imports append their part to the document, so the helpers and checks take the last part as the
// one just read. The recorded lists grow or linger across commands within a test, and a test that
// runs several commands clears what it checks.
class InterchangeCommandsTest : public ::testing::Test {
  protected:
    // A reference into the live document, so writing through it, as the save test does with the
    // title, changes what the next command sees.
    MelokuData& data() { return repository.getData(); }

    // WriteOnly truncates, so a name used again holds only the newest bytes. The file is closed
    // when the function returns, which puts the bytes on disk before a command opens the path. The
    // open is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Works the two import dialogs instead of a user: picks `row` and
    // `window` (-1 keeps what the dialog chose) and answers each with the
    // given result.
    MelokuInterchange::DialogRunner user(int row = -1, int window = -1, bool trackOk = true,
                                         bool windowOk = true) {
        // The arguments are copied because the returned runner is called after user() has ended;
        // only the fixture is reached through its pointer, to leave the records there.
        return [=, this](QDialog& dialog) {
            shown << dialog.objectName();
            if (auto* d = qobject_cast<MidiLoadTrackDialog*>(&dialog)) {
                // Taken from the loader behind the dialog, so the lines are known even when the
                // dialog is then cancelled.
                trackLines = d->loader.getMidiTrackList();
                if (row >= 0) d->list()->setCurrentIndex(row);
                return trackOk;
            }
            if (auto* d = qobject_cast<MidiLoadOctaveDialog*>(&dialog)) {
                // Read before a window is picked below, since picking one overwrites the dialog's
                // own choice.
                preselected = d->octave;
                if (window >= 0) d->list()->setCurrentIndex(window);
                return windowOk;
            }
            // A dialog of another kind counts as cancelled, and its name is still in `shown`.
            return false;
        };
    }

    void importMidi(const QByteArray& file, const MelokuInterchange::DialogRunner& run) {
        platform.files->nextOpen = writeFile(QStringLiteral("song.mid"), file);
        MelokuInterchange::midiOpen(model, nullptr, run);
    }
    void importMusicXml(const QString& name, const QByteArray& file,
                        const MelokuInterchange::DialogRunner& run) {
        platform.files->nextOpen = writeFile(name, file);
        MelokuInterchange::musicXmlOpen(model, nullptr, run);
    }

    // Pitches of the last part, in score order. Each is counted in semitones from the lowest key
    // of the chosen window: C4 is key 60, so in the window starting at C3, key 48, it reads 60 -
    // 48 = 12. Entries without a staff note are skipped.
    QList<qint64> lastPartValues() {
        QList<qint64> out;
        for (const auto& e : data().scoreList)
            if (e->ch == data().chList.size() - 1 && !e->seiyouList.isEmpty())
                out << e->seiyouList[0].value;
        return out;
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    // Built on the repository, so it has to be declared after it.
    MyHomePageViewModel model{repository};
    QTemporaryDir dir;
    QStringList shown;
    QStringList trackLines;
    // Stays -1 until the window dialog has been met.
    int preselected = -1;
};

// Format 1, two tracks, 96 ticks to the quarter. The first track is named and holds D4 alone; the
// second has no name and holds C4 and G4, so the tests can tell the tracks apart by name, range
// and note count.
QByteArray smallMidi() {
    return header(1, 2, 96) + track(trackName("Shaku") + note(0, 62, 96)) +
           track(note(0, 60, 96) + note(0, 67, 48));
}

TEST_F(InterchangeCommandsTest, AMidiTrackBecomesTheNewCurrentPart) {
    repository.saveHistory();
    const qsizetype parts = data().chList.size();
    const qsizetype history = data().historyList.size();
    QSignalSpy changed(&model, &MyHomePageViewModel::changed);
    // Row 1 is the second track; the window is left to the dialog.
    importMidi(smallMidi(), user(1));
    EXPECT_EQ(platform.files->lastExtensions, QStringList{QStringLiteral("mid")});
    EXPECT_EQ(shown, (QStringList{"MidiLoadTrackDialog", "MidiLoadOctaveDialog"}));
    // A line shows the track's name and its lowest and highest key. The track without a name is
    // numbered by its place, counting from one.
    EXPECT_EQ(trackLines, (QStringList{QStringLiteral("Shaku （音域：D4 ～ D4）"),
                                       QStringLiteral("トラック2 （音域：C4 ～ G4）")}));
    // C4 to G4 fits the Western staff's own window, C3 ～ B5.
    EXPECT_EQ(preselected, 4);
    ASSERT_EQ(data().chList.size(), parts + 1);
    EXPECT_EQ(data().chNameList.last(), QStringLiteral("トラック2"));
    // The old part count is also the index of the appended part, which has become the current one.
    EXPECT_EQ(data().ch, parts);
    // Keys 60 and 67 less the window's lowest key 48.
    EXPECT_EQ(lastPartValues(), (QList<qint64>{12, 19}));
    EXPECT_EQ(data().historyList.size(), history + 1);
    EXPECT_TRUE(notices.notices.isEmpty());
    // wait() counts only signals that arrive while it runs, so the change must be announced from
    // the event loop after the command has returned.
    EXPECT_TRUE(changed.wait(1000));
}

TEST_F(InterchangeCommandsTest, NotesOutsideTheWindowAreSaidAfterTheImport) {
    // One note per octave from C1 to C7 in one track; the preselected
    // window C3 ～ B5 keeps three of the seven.
    const QByteArray file =
        header(1, 1, 96) +
        track(note(0, 24, 96) + note(0, 36, 96) + note(0, 48, 96) + note(0, 60, 96) +
              note(0, 72, 96) + note(0, 84, 96) + note(0, 96, 96));
    importMidi(file, user());
    EXPECT_EQ(preselected, 4);
    // Keys 48, 60 and 72 lie in the window and give 0, 12 and 24. Keys 24, 36, 84 and 96 fall
    // outside, which makes the four of the notice.
    EXPECT_EQ(lastPartValues(), (QList<qint64>{0, 12, 24}));
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices[0].text, QStringLiteral("音域外の 4 音は読み込みませんでした"));
    EXPECT_EQ(notices.notices[0].seconds, 5);
}

TEST_F(InterchangeCommandsTest, NotesStackedBeyondTheLimitAreSaidWithThoseOutsideTheWindow) {
    // Thirty keys of the window struck at once and one key far below it.
    QByteArray events = ev(0, {0x90, 12, 100});
    for (int k = 0; k < 30; ++k) events += ev(0, {0x90, 48 + k, 100});
    // Only this first release carries the 96 ticks; the others follow at delta 0, so all the notes
    // end together after one quarter.
    events += ev(96, {0x80, 12, 0});
    for (int k = 0; k < 30; ++k) events += ev(0, {0x80, 48 + k, 0});
    // Window 4 spans C3 to B5, keys 48 to 83. The chord's keys 48 to 77 all fit, so only key 12 is
    // out of range, and of the 30 left 16 stay and 14 are dropped.
    importMidi(header(1, 1, 96) + track(events), user(0, 4));
    EXPECT_EQ(lastPartValues().size(), MelokuMidiLoader::maxNotesAtOnePosition);
    ASSERT_EQ(notices.notices.size(), 1);
    // Both losses share one notice, a line for each.
    EXPECT_EQ(notices.notices[0].text,
              QStringLiteral("音域外の 1 音は読み込みませんでした\n"
                             "同じ位置に 16 音を超えて重なる 14 音は読み込みませんでした"));
}

TEST_F(InterchangeCommandsTest, NotesBeyondThePartLimitAreSaid) {
    // Chords of 16 on consecutive quarters, five notes more than a part
    // keeps: the earliest stay, the last five are said.
    const qsizetype per = MelokuMidiLoader::maxNotesAtOnePosition;
    // 65536 + 5 = 65541 notes make 4096 full chords of 16 and a last chord of 5. No chord exceeds
    // the limit for one position, so the part limit alone drops notes.
    const qsizetype total = MelokuMidiLoader::maxPartNotes + 5;
    QByteArray events;
    for (qsizetype done = 0; done < total; done += per) {
        const qsizetype n = std::min(per, total - done);
        for (qsizetype k = 0; k < n; ++k) events += ev(0, {0x90, int(48 + k), 100});
        // The chord's first release moves time on by a quarter and the rest add nothing, so the
        // next chord starts exactly where this one ends.
        for (qsizetype k = 0; k < n; ++k) events += ev(k == 0 ? 96 : 0, {0x80, int(48 + k), 0});
    }
    importMidi(header(1, 1, 96) + track(events), user(0, 4));
    EXPECT_EQ(lastPartValues().size(), MelokuMidiLoader::maxPartNotes);
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(
        notices.notices[0].text,
        QStringLiteral(
            "1 パートに読み込めるのは 65536 音までのため、後ろの 5 音は読み込みませんでした"));
}

TEST_F(InterchangeCommandsTest, OneUndoTakesTheImportAway) {
    repository.saveHistory();
    const QStringList before = repository.dataSave();
    importMidi(smallMidi(), user());
    // Without this check an import that did nothing would let the comparison after the undo hold
    // by itself.
    ASSERT_NE(repository.dataSave(), before);
    repository.undo();
    EXPECT_EQ(repository.dataSave(), before);
}

TEST_F(InterchangeCommandsTest, CancellingEitherDialogChangesNothing) {
    repository.saveHistory();
    const QStringList before = repository.dataSave();
    const qsizetype history = data().historyList.size();
    // The first runner refuses the track dialog; the second accepts the track and refuses the
    // window.
    for (const auto& run : {user(-1, -1, false, true), user(-1, -1, true, false)}) {
        importMidi(smallMidi(), run);
        importMusicXml(QStringLiteral("a.musicxml"),
                       musicXml({{QString(), {pitched("C", 4, 2)}}}).toUtf8(), run);
    }
    EXPECT_EQ(repository.dataSave(), before);
    // An extra history entry would cost the user an undo step that changes nothing.
    EXPECT_EQ(data().historyList.size(), history);
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST_F(InterchangeCommandsTest, AFullDocumentRefusesBeforeAnyDialog) {
    // Tops up whatever parts the new document starts with to 15, the count at which both commands
    // refuse.
    while (data().chList.size() < 15)
        repository.channelAdd(data().chList.size(),
                              std::make_shared<MelokuChData>(MelokuChData{
                                  .inst = 13, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}),
                              QStringLiteral("x"));
    for (const auto& command : {MelokuInterchange::midiOpen, MelokuInterchange::musicXmlOpen}) {
        notices.notices.clear();
        // Emptied so that the check below can tell whether the file picker was asked: the picker
        // records the extensions it is given.
        platform.files->lastExtensions.clear();
        command(model, nullptr, user());
        ASSERT_EQ(notices.notices.size(), 1);
        EXPECT_EQ(notices.notices[0].text,
                  QStringLiteral("パート数が最大のため、これ以上読み込めません"));
        EXPECT_EQ(notices.notices[0].seconds, 5);
        EXPECT_TRUE(platform.files->lastExtensions.isEmpty());
    }
}

TEST_F(InterchangeCommandsTest, MusicXmlPlainAndCompressedInAnyCaseImport) {
    const QByteArray xml =
        musicXml({{QStringLiteral("Koto"), {pitched("C", 4, 2) + pitched("D", 4, 2)}},
                  {QStringLiteral("Fue"), {pitched("E", 5, 4)}}})
            .toUtf8();
    // The container names score.xml as the score; other.xml is there to show that the reader
    // follows that name and does not trip over further entries.
    const QByteArray zip = zipOf({{"META-INF/container.xml", containerNaming("score.xml")},
                                  {"score.xml", xml},
                                  {"other.xml", "<not-a-score/>"}});
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"a.musicxml", xml}, {"b.xml", xml}, {"score.mxl", zip}, {"SCORE.MXL", zip}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Counted anew each round, because every file adds its part to the same document.
        const qsizetype parts = data().chList.size();
        importMusicXml(QString::fromLatin1(f.name), f.bytes, user(1, 5));
        EXPECT_EQ(platform.files->lastExtensions,
                  (QStringList{QStringLiteral("musicxml"), QStringLiteral("mxl"),
                               QStringLiteral("xml")}));
        ASSERT_EQ(data().chList.size(), parts + 1);
        EXPECT_EQ(data().chNameList.last(), QStringLiteral("Fue"));
        // E5 is key 76 and window 5 starts at C4, key 60, so the value is 76 - 60 = 16.
        EXPECT_EQ(lastPartValues(), QList<qint64>{16});
        EXPECT_TRUE(notices.notices.isEmpty());
    }
}

TEST_F(InterchangeCommandsTest, HostileFilesGiveTheNoticeAndChangeNothing) {
    repository.saveHistory();
    const QStringList before = repository.dataSave();
    const qsizetype history = data().historyList.size();
    const QString oneNote = pitched("C", 4, 2);
    const QByteArray xml = musicXml({{QString(), {oneNote}}}).toUtf8();
    // Each entity repeats the one before it ten times, so the part name would grow from 8
    // characters to 8 × 10 × 10 × 10 × 10 = 80,000.
    QByteArray bomb = musicXml({{QStringLiteral("&e;"), {oneNote}}}, 2,
                               QStringLiteral("<!DOCTYPE score-partwise [<!ENTITY a \"aaaaaaaa\">"
                                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                                              "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"))
                          .toUtf8();
    // The part name refers to an entity whose text would have to be fetched from another file.
    const QByteArray external =
        musicXml({{QStringLiteral("&x;"), {oneNote}}}, 2,
                 QStringLiteral("<!DOCTYPE score-partwise [<!ENTITY x SYSTEM \"/etc/passwd\">]>"))
            .toUtf8();
    // One byte more than the loader's file limit, for an entry that is too large once unpacked.
    const QByteArray zeros((MelokuMidiLoader::maxFileBytes) + 1, '\0');
    QByteArray encrypted = zipOf({{"score.xml", xml}});
    // Bit 0 of an entry's flags marks it as encrypted. The flags sit 6 bytes into the local header
    // and 8 bytes into the central directory record, and both copies are set so that they agree.
    // The content itself stays as it was.
    for (qsizetype at = 0; (at = encrypted.indexOf("PK\x03\x04", at)) >= 0; at += 4)
        encrypted[at + 6] = char(encrypted[at + 6] | 1);
    for (qsizetype at = 0; (at = encrypted.indexOf("PK\x01\x02", at)) >= 0; at += 4)
        encrypted[at + 8] = char(encrypted[at + 8] | 1);

    // The file name matters as much as the bytes: its ending selects the command below and, for
    // MusicXML, how the content is read.
    struct Case {
        QString name;
        QString file;
        QByteArray bytes;
    };
    // Some cases are wrong in a single number. The first chunk claims 4096 bytes but holds one
    // short note. Three deltas of 0x0FFFFFFF add up to 805,306,365 ticks, over eight million
    // quarters at 96 ticks each. Others are well formed but have no notes. The last holds plain
    // XML under an archive's name, so the ending and not the content decides the reader.
    QList<Case> cases = {
        {"chunk length past the end", "a.mid",
         header(1, 1, 96) + QByteArray("MTrk") + be(4096, 4) + note(0, 60, 8)},
        {"running status first", "a.mid", header(1, 1, 96) + track(ev(0, {60, 100}))},
        {"repeated longest deltas", "a.mid",
         header(1, 1, 96) + track(ev(0x0FFFFFFF, {0xB0, 1, 1}) + ev(0x0FFFFFFF, {0xB0, 1, 1}) +
                                  note(0x0FFFFFFF, 60, 8))},
        {"meta length of 2^28 - 1", "a.mid",
         header(1, 1, 96) +
             track(note(0, 60, 8) + vlq(0) + QByteArray("\xFF\x7F", 2) + vlq((1u << 28) - 1))},
        {"header length 10", "a.mid",
         header(1, 1, 96, 10) + QByteArray(4, '\0') + track(note(0, 60, 8))},
        {"MIDI without notes", "a.mid", header(1, 1, 96) + track(ev(0, {0xC0, 3}))},
        {"malformed XML", "a.musicxml", xml.chopped(12)},
        {"entity bomb", "a.musicxml", bomb},
        {"external entity", "a.xml", external},
        {"MusicXML without notes", "a.musicxml", musicXml({{QString(), {rest(2)}}}).toUtf8()},
        {"not UTF-8", "a.musicxml", xml + "\xFF"},
        {"zip bomb", "a.mxl", zipOf({{"score.xml", zeros}})},
        {"climbing entry name", "a.mxl", zipOf({{"../score.xml", xml}})},
        {"encrypted entry", "a.mxl", encrypted},
        {"container only", "a.mxl",
         zipOf({{"META-INF/container.xml", containerNaming("score.xml")}})},
        {"archive with an upper-case name that is no archive", "A.MXL", xml},
    };
    const QByteArray midi = smallMidi();
    // Every cut of a good file, from the empty one to the one lacking its last byte. The whole
    // file is left out because it would import.
    for (qsizetype n = 0; n < midi.size(); ++n)
        cases.append({QStringLiteral("MIDI prefix %1").arg(n), "p.mid", midi.first(n)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        notices.notices.clear();
        shown.clear();
        platform.files->nextOpen = writeFile(c.file, c.bytes);
        if (c.file.endsWith(QLatin1String(".mid")))
            MelokuInterchange::midiOpen(model, nullptr, user());
        else
            MelokuInterchange::musicXmlOpen(model, nullptr, user());
        // ASSERT ends the test here if no notice came, before the list is indexed.
        ASSERT_EQ(notices.notices.size(), 1);
        EXPECT_EQ(notices.notices[0].text, kCannotOpen);
        EXPECT_EQ(notices.notices[0].seconds, 5);
        // The file must be refused while it is read, before the user is asked to choose a track.
        EXPECT_TRUE(shown.isEmpty());
        // One snapshot serves all cases, since none of them may change the document.
        EXPECT_EQ(repository.dataSave(), before);
        EXPECT_EQ(data().historyList.size(), history);
    }
}

TEST_F(InterchangeCommandsTest, AMissingOrCancelledFileEndsSilently) {
    // No path stands for a file picker closed without a choice.
    platform.files->nextOpen = std::nullopt;
    MelokuInterchange::midiOpen(model, nullptr, user());
    MelokuInterchange::musicXmlOpen(model, nullptr, user());
    // Never written to the folder. The MIDI command says nothing about a missing file, unlike the
    // MusicXML command below.
    platform.files->nextOpen = dir.filePath(QStringLiteral("gone.mid"));
    MelokuInterchange::midiOpen(model, nullptr, user());
    EXPECT_TRUE(notices.notices.isEmpty());
    // A MusicXML path that names no file is a failed read.
    platform.files->nextOpen = dir.filePath(QStringLiteral("gone.musicxml"));
    MelokuInterchange::musicXmlOpen(model, nullptr, user());
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices[0].text, kCannotOpen);
}

}  // namespace

namespace {

TEST_F(InterchangeCommandsTest, TheScoreIsSavedAsMusicXmlAndSaidSoOnlyWhenWritten) {
    // With no title the suggested file name falls back to 無題.
    data().title.clear();
    const QString path = dir.filePath(QStringLiteral("out.musicxml"));
    platform.files->nextSave = path;
    MelokuInterchange::musicXmlSave(model);
    EXPECT_EQ(platform.files->lastTitle, QStringLiteral("MusicXMLを保存"));
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("無題.musicxml"));
    EXPECT_EQ(platform.files->lastExtensions, QStringList{QStringLiteral("musicxml")});
    EXPECT_EQ(platform.files->lastDefaultSuffix, QStringLiteral("musicxml"));
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices[0].text, QStringLiteral("保存しました"));
    EXPECT_EQ(notices.notices[0].seconds, 5);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    data().title = QStringLiteral("春の海");
    notices.notices.clear();
    // The folder does not exist, so the write fails. The picker has been given its suggested name
    // by then, which is why the title can still be checked.
    platform.files->nextSave = dir.filePath(QStringLiteral("missing/folder/out.musicxml"));
    MelokuInterchange::musicXmlSave(model);
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("春の海.musicxml"));
    // A failed write says so, with the reason the user can act on.
    EXPECT_EQ(notices.notices,
              (QList<RecordingNoticeService::Notice>{
                  {QStringLiteral("保存できませんでした\n保存先のフォルダーがありません"), 5}}));
    notices.notices.clear();

    // A cancelled save is neither a success nor a failure and gives no notice.
    platform.files->nextSave = std::nullopt;
    MelokuInterchange::musicXmlSave(model);
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST_F(InterchangeCommandsTest, AnExportedStaffPartImportsBackWithTheSameNotes) {
    const QByteArray xml =
        musicXml({{QStringLiteral("Fue"),
                   {pitched("C", 4, 2) + rest(2) + pitched("E", 4, 4), pitched("G", 5, 8)}}})
            .toUtf8();
    importMusicXml(QStringLiteral("a.musicxml"), xml, user(0, 4));
    const qsizetype part = data().chList.size() - 1;
    const QList<qint64> values = lastPartValues();
    // Keys 60, 64 and 79 less 48. The first import has to be right, or the comparison at the end
    // would mean little.
    ASSERT_EQ(values, (QList<qint64>{12, 16, 31}));
    const QString path = dir.filePath(QStringLiteral("again.musicxml"));
    platform.files->nextSave = path;
    MelokuInterchange::musicXmlSave(model);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exported file holds every part; the imported one is the only one
    // with notes, so the track list shows it alone.
    shown.clear();
    platform.files->nextOpen = path;
    MelokuInterchange::musicXmlOpen(model, nullptr, user(0, 4));
    EXPECT_EQ(trackLines.size(), 1);
    // `part` is the index of the first import, so two parts past it means a second one was added.
    // If none were, lastPartValues() would still read the first import and the next check would
    // hold anyway.
    EXPECT_EQ(data().chList.size(), part + 2);
    EXPECT_EQ(lastPartValues(), values);
}

}  // namespace
