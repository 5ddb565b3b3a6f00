/*
 * Exercises the track and window dialogs of the MIDI import directly, on a loader already filled
 * with three small tracks. Two tests build a dialog without showing it, move its list and read the
 * choice back from the dialog's public field. The last runs the dialogs modally and closes them in
 * every way a user can, with the closing action queued before exec() blocks.
 */
#include "view/dialogs/meloku_midi_load_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "model/repository/meloku_repository.h"

using namespace importtest;

namespace {

class MidiLoadDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two tracks that read alike, then one an octave lower.
        loader.midiData = header(1, 3, 96) + track(trackName("Koto") + note(0, 60, 96)) +
                          track(trackName("Koto") + note(0, 60, 96)) + track(note(0, 35, 96));
        // A fatal failure here keeps the test body from running on a loader without tracks.
        ASSERT_TRUE(loader.midiLoad(true, 0, 0));
    }
    MelokuRepository repo;
    // Holds on to the repository it is built with, so it is declared after it.
    MelokuMidiLoader loader{repo};
};

// Acts on the dialog once it is on screen.
void whenShown(std::function<void(QDialog*)> act) {
    // The timer fires in the event loop that exec() starts, so this must be called before exec().
    // The action is copied because this function has returned by then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

TEST_F(MidiLoadDialogsTest, TheTrackDialogListsTheTracksAndStoresTheChosenRow) {
    MidiLoadTrackDialog dialog(loader, 0);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("MelokuDialogHeading"))->text(),
              QStringLiteral("読み込むパートを選択"));
    EXPECT_EQ(dialog.list()->width(), 400);
    EXPECT_FALSE(dialog.list()->isEditable());
    ASSERT_EQ(dialog.list()->count(), 3);
    // Equal texts make the row index the only thing that tells the two tracks apart.
    EXPECT_EQ(dialog.list()->itemText(0), dialog.list()->itemText(1));
    EXPECT_EQ(dialog.list()->currentIndex(), 0);
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("キャンセル"));
    // The second of two equal lines is the second track, not the first.
    dialog.list()->setCurrentIndex(1);
    EXPECT_EQ(dialog.track, 1);
    dialog.list()->setCurrentIndex(2);
    EXPECT_EQ(dialog.track, 2);
}

TEST_F(MidiLoadDialogsTest, TheRangeDialogPreselectsTheWindowThatKeepsThePitch) {
    // C4 fits the Western staff's own window C3 ～ B5; B1 lies below it and
    // the windows up to C1 ～ B3 hold it, of which that one is nearest.
    const struct { int track, window; } cases[] = {{0, 4}, {1, 4}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        MidiLoadOctaveDialog dialog(loader, c.track, 0);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("MelokuDialogHeading"))->text(),
                  QStringLiteral("読み込む音域を選択"));
        EXPECT_EQ(dialog.octave, c.window);
        EXPECT_EQ(dialog.list()->currentIndex(), c.window);
        EXPECT_EQ(dialog.list()->width(), 250);
        EXPECT_EQ(dialog.list()->count(), 8);
        EXPECT_EQ(dialog.list()->itemText(5), QStringLiteral("C4 ～ B6"));
        // Differs from every preselected window, so the list really changes and the dialog has to
        // store the new row.
        dialog.list()->setCurrentIndex(7);
        EXPECT_EQ(dialog.octave, 7);
    }
}

TEST_F(MidiLoadDialogsTest, OnlyOkAccepts) {
    const struct {
        const char* name;
        std::function<void(MelokuImportDialogFrame*)> act;
        bool accepted;
    } ways[] = {
        {"OK", [](MelokuImportDialogFrame* d) { d->okButton()->click(); }, true},
        {"キャンセル", [](MelokuImportDialogFrame* d) { d->cancelButton()->click(); }, false},
        {"Escape", [](MelokuImportDialogFrame* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"closed", [](MelokuImportDialogFrame* d) { d->close(); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        MidiLoadTrackDialog tracks(loader, 0);
        // The cast works for both dialogs because they share this frame, which owns the buttons.
        whenShown([&](QDialog* d) { way.act(qobject_cast<MelokuImportDialogFrame*>(d)); });
        EXPECT_EQ(tracks.exec() == QDialog::Accepted, way.accepted);
        // Created after the first dialog has closed, so the queued action finds this one as the
        // active modal window.
        MidiLoadOctaveDialog windows(loader, 0, 0);
        whenShown([&](QDialog* d) { way.act(qobject_cast<MelokuImportDialogFrame*>(d)); });
        EXPECT_EQ(windows.exec() == QDialog::Accepted, way.accepted);
    }
}

}  // namespace
