/*
 * Exports a document as a MIDI file, first through the view model and then through the drawer of a
 * real page, and checks the file and the messages that result. A test puts the path the save
 * dialog is to return in platform.files->nextSave, runs the command, then reads the file back and
 * looks at the recorded notices. The expected bytes come from MelokuMidiCreator on the same
 * repository, so what is tested is the way to the file, not the music in it.
 */
#include "view/main/meloku_viewmodel_main_midi.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "core/meloku_file_io.h"
#include "core/meloku_midi_creator.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/main/meloku_view_drawer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"

namespace {

class MidiExportTest : public ::testing::Test {
  protected:
    QByteArray readAll(const QString& path) {
        QFile file(path);
        // EXPECT and not ASSERT, since a fatal assertion needs a void function. A file that does
        // not open reads as empty, and the test goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    MyHomePageViewModel model{repository};
    QTemporaryDir dir;
};

TEST_F(MidiExportTest, WritesTheWholeSongWhereTheDialogSaysAndThenTellsSo) {
    // Set by hand, so that an export which cleared the flag would be noticed below.
    repository.getData().edited = true;
    const QString chosen = dir.filePath(QStringLiteral("曲"));  // taken as given
    platform.files->nextSave = chosen;
    model.midiSave();
    EXPECT_EQ(platform.files->lastTitle, QStringLiteral("Midiを保存"));
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("無題.mid"));
    EXPECT_EQ(platform.files->lastExtensions, QStringList{QStringLiteral("mid")});
    EXPECT_EQ(readAll(chosen), MelokuMidiCreator(repository).midiSave(0));
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices[0],
              (RecordingNoticeService::Notice{QStringLiteral("保存しました"), 5}));
    // An export is no save of the document.
    EXPECT_TRUE(repository.getData().edited);
    EXPECT_TRUE(repository.getData().filePath.isEmpty());

    repository.getData().title = QStringLiteral("春の海");
    // No path stands for a cancelled dialog. It is still asked, so its default name follows the
    // new title, while the notice count stays at the 1 of the first export.
    platform.files->nextSave.reset();
    model.midiSave();
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("春の海.mid"));
    EXPECT_EQ(notices.notices.size(), 1) << "a cancelled dialog does nothing";
}

TEST_F(MidiExportTest, AFailedWriteSaysSoAndKeepsTheOldFile) {
    // So long a name that no temporary file fits beside it, whoever runs it:
    // a failure the user can do nothing particular about.
    const QString path = dir.filePath(QString(250, u'x') + QStringLiteral(".mid"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old file");
    }
    platform.files->nextSave = path;
    model.midiSave();
    EXPECT_EQ(notices.notices,
              (QList<RecordingNoticeService::Notice>{{QStringLiteral("保存できませんでした"), 5}}));
    EXPECT_EQ(readAll(path), QByteArray("old file"));

    // A full disk while the bytes are written.
    const QString other = dir.filePath(QStringLiteral("song.mid"));
    {
        QFile old(other);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old file");
    }
    notices.notices.clear();
    const MelokuFileIo::Fault previous =
        MelokuFileIo::setFaultForTesting([](const QString&) { return ENOSPC; });
    platform.files->nextSave = other;
    model.midiSave();
    // The fault is shared by the whole process, so the previous one goes back before anything is
    // checked.
    MelokuFileIo::setFaultForTesting(previous);
    EXPECT_EQ(notices.notices,
              (QList<RecordingNoticeService::Notice>{
                  {QStringLiteral("保存できませんでした\nディスクの空き容量が足りません"), 5}}));
    EXPECT_EQ(readAll(other), QByteArray("old file"));
}

TEST_F(MidiExportTest, TheDrawerEntryExportsThePagesDocument) {
    mainPageHooks() = {};
    registerMelokuMidiExport();
    MyHomePage page;
    // The page has its own repository. The fixture's one plays no part here.
    page.repository().getData().title = QStringLiteral("曲");
    const QString chosen = dir.filePath(QStringLiteral("曲.mid"));
    platform.files->nextSave = chosen;
    page.runDrawerAction(DrawerEntry::midiSave);
    EXPECT_EQ(readAll(chosen), MelokuMidiCreator(page.repository()).midiSave(0));
    mainPageHooks() = {};
}

}  // namespace
