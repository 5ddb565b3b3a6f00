// Every dialog of the editor under the keyboard, as a desktop user meets it:
// the first field has the focus when it opens, Enter presses the default
// ("OK", "はい", or "いいえ" where "はい" would throw away unsaved work) and
// Escape cancels. The keys go to the widget that has the focus, as typed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "core/meloku_import_test_util.h"
#include "core/meloku_midi_loader.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/waits.h"
#include "view/dialogs/common_dialog.h"
#include "view/dialogs/meloku_midi_load_dialogs.h"
#include "view/dialogs/meloku_view_dialog_beat.h"
#include "view/dialogs/meloku_view_dialog_channel.h"
#include "view/dialogs/meloku_view_dialog_tuning.h"
#include "view/modal_dialog_driver.h"

using namespace importtest;

namespace {

constexpr qint64 kKotoPart = 3;  // of the start-up document

// Where a typed key goes: the focus widget once it is inside the dialog.
QWidget* focusIn(QDialog* dialog) {
    // The check does not stop the function: if the focus never arrives, the failure is recorded
    // and the key is still typed, so the modal dialog can be closed.
    EXPECT_TRUE(waits::until([&] {
        QWidget* f = QApplication::focusWidget();
        return f && dialog->isAncestorOf(f);
    }));
    // Asked again after the wait, which may have run out. The dialog itself is the fallback, so
    // callers always have a widget to type into.
    QWidget* f = QApplication::focusWidget();
    return f && dialog->isAncestorOf(f) ? f : dialog;
}

// One row of the keyboard table. typeInto() calls `make` afresh for every key, so no dialog is
// shown twice, and calls `first` on the dialog that `make` of the same row returned. Escape needs
// no field here because it must reject in every row.
struct DialogCase {
    const char* name;
    // A new dialog over `window`, ready to be shown.
    std::function<QDialog*(QWidget* window)> make;
    // The widget that must have the focus when it opens.
    std::function<QWidget*(QDialog*)> first;
    // What Enter answers: accepted ("OK", "はい") or not ("いいえ").
    bool enterAccepts;
};

// All dialogs share one visible window as parent and one document. Each is owned by a unique_ptr
// or the stack of its test and so is gone before the window is.
class DialogKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(900, 700);
        window.show();
        // The part and the marked column are what an inserting dialog works on, so both are set
        // before one is constructed.
        repo.changeCh(kKotoPart);
        repo.getData().selectedPos = 64;
        // The two import dialogs are constructed from the loader, so a small song has to be loaded
        // before their rows can run.
        loader.midiData =
            header(1, 2, 96) + track(trackName("Koto") + note(0, 60, 96)) + track(note(0, 35, 96));
        // A fatal failure in SetUp() skips the test body, so no import dialog is opened on a
        // loader without a song.
        ASSERT_TRUE(loader.midiLoad(true, 0, 0));
    }

    // Opens the dialog of `c` modally, waits for its first field to have the
    // focus, types `key` there and gives the dialog's result.
    int typeInto(const DialogCase& c, Qt::Key key) {
        // The dialog has a Qt parent as well as this owner. Deleting it here takes it off the
        // parent's child list, so the window does not delete it a second time.
        std::unique_ptr<QDialog> dialog(c.make(&window));
        // Frames are built before `first` looks for their field. The cast gives null for a dialog
        // of another class, which is then used as constructed.
        if (auto* frame = qobject_cast<MelokuDialogFrame*>(dialog.get())) frame->build();
        QWidget* first = c.first(dialog.get());
        bool focused = false;
        // Set up before exec(), which does not return until the dialog closes. The callback runs
        // inside that call, so the locals it captures by reference are still alive.
        whenShown<QDialog>([&](QDialog* shown) {
            // Compares with the exact widget, which is stricter than focusIn(), where any widget
            // inside the dialog will do. The outcome is kept and reported after exec(), and the
            // key is typed either way.
            focused = waits::until([&] { return QApplication::focusWidget() == first; });
            QTest::keyClick(focusIn(shown), key);
            // A key that did nothing must not leave the test waiting.
            if (shown->isVisible()) shown->done(-1);
        });
        const int result = dialog->exec();
        EXPECT_TRUE(focused) << c.name << ": the first field has the focus";
        return result;
    }

    // Several factories capture `this`, so the list must not outlive the fixture.
    const QList<DialogCase> cases() {
        // Wraps a getter so that it returns a plain QWidget*, as `first` requires. The static_cast
        // in each getter is only valid for the class made in the same row, so change the two
        // together.
        const auto list = [](auto getter) {
            return [getter](QDialog* d) -> QWidget* { return getter(d); };
        };
        return {
            {"tuning",
             [this](QWidget* w) { return new TuningDialog(DialogEditType::insert, &repo, w); },
             list([](QDialog* d) { return static_cast<TuningDialog*>(d)->tuningBox(); }), true},
            {"time signature",
             [this](QWidget* w) { return new BeatDialog(DialogEditType::insert, repo, w); },
             list([](QDialog* d) { return static_cast<BeatDialog*>(d)->numeratorBox(); }), true},
            {"tempo",
             [this](QWidget* w) { return new TempoDialog(DialogEditType::insert, repo, w); },
             list([](QDialog* d) { return static_cast<TempoDialog*>(d)->kindBox(); }), true},
            {"part addition", [](QWidget* w) { return new ChannelAddDialog(QString(), 0, w); },
             list([](QDialog* d) { return static_cast<ChannelAddDialog*>(d)->instList(); }), true},
            {"lyrics-pitch part", [](QWidget* w) { return new ChannelAddOnteiDialog(0, 0, w); },
             list(
                 [](QDialog* d) { return static_cast<ChannelAddOnteiDialog*>(d)->notationList(); }),
             true},
            {"conversion",
             [this](QWidget* w) { return new DocChangeDialog(repo.getData().chNameList, w); },
             list([](QDialog* d) { return static_cast<DocChangeDialog*>(d)->partList(); }), true},
            {"transposition",
             [this](QWidget* w) { return new KeyChangeDialog(repo.getData().chNameList, w); },
             list([](QDialog* d) { return static_cast<KeyChangeDialog*>(d)->partList(); }), true},
            {"part properties", [this](QWidget* w) { return new ChannelInfoDialog(repo, w); },
             list([](QDialog* d) { return static_cast<ChannelInfoDialog*>(d)->nameField(); }),
             true},
            {"import track", [this](QWidget* w) { return new MidiLoadTrackDialog(loader, 0, w); },
             list([](QDialog* d) { return static_cast<MidiLoadTrackDialog*>(d)->list(); }), true},
            {"import range",
             [this](QWidget* w) { return new MidiLoadOctaveDialog(loader, 0, 0, w); },
             list([](QDialog* d) { return static_cast<MidiLoadOctaveDialog*>(d)->list(); }), true},
            {"question", [](QWidget* w) { return new YesNoDialog(QStringLiteral("？"), w); },
             list([](QDialog* d) { return static_cast<YesNoDialog*>(d)->yesButton(); }), true},
            {"question about unsaved work",
             [](QWidget* w) {
                 // Enter must land on "いいえ" here, so this is the one row whose last value is
                 // false: Return and Enter both give Rejected.
                 return new YesNoDialog(QStringLiteral("未保存のデータがあります。"), w,
                                        YesNoEnter::no);
             },
             list([](QDialog* d) { return static_cast<YesNoDialog*>(d)->noButton(); }), false},
        };
    }

    RecordingNoticeService notices;
    QWidget window;
    // Declared before the loader, which is initialised with it; members are constructed in the
    // order of declaration.
    MelokuRepository repo;
    MelokuMidiLoader loader{repo};
};

// The document is not reset between rows, so whatever an accepted dialog writes is still there for
// the next one. Only the result codes are compared.
TEST_F(DialogKeysTest, EnterPressesTheDefaultAndEscapeCancels) {
    for (const DialogCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Qt has two codes: Key_Return for the main key and Key_Enter for the one on the keypad.
        // Both must press the default.
        EXPECT_EQ(typeInto(c, Qt::Key_Return),
                  c.enterAccepts ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(typeInto(c, Qt::Key_Enter),
                  c.enterAccepts ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(typeInto(c, Qt::Key_Escape), QDialog::Rejected);
    }
}

TEST_F(DialogKeysTest, EnterOnAFocusedCancelCancels) {
    // A user who moved to "キャンセル" is answered by it, not by the default.
    TuningDialog dialog(DialogEditType::insert, &repo, &window);
    const qsizetype tunings = repo.getData().tuningList.size();
    bool focused = false;
    whenShown<TuningDialog>([&](TuningDialog* d) {
        // Moves the focus the way the Tab key would, then waits for it to arrive before typing.
        d->cancelButton()->setFocus(Qt::TabFocusReason);
        focused = waits::until([&] { return QApplication::focusWidget() == d->cancelButton(); });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (d->isVisible()) d->done(-1);
    });
    // Cancelling has to give an optional that holds false; an empty optional would fail as well.
    EXPECT_EQ(dialog.run(), std::optional<bool>(false));
    EXPECT_TRUE(focused);
    EXPECT_EQ(repo.getData().tuningList.size(), tunings);
}

TEST_F(DialogKeysTest, EnterInTheMarkerDialogsWritesWhatOkWrites) {
    const qsizetype tunings = repo.getData().tuningList.size();
    const qsizetype tempos = repo.getData().tempoList.size();
    TuningDialog tuning(DialogEditType::insert, &repo, &window);
    whenShown<TuningDialog>([](TuningDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Return); });
    EXPECT_EQ(tuning.run(), std::optional<bool>(true));
    EXPECT_EQ(repo.getData().tuningList.size(), tunings + 1);
    // The tuning went in at column 64 from SetUp(); the tempo gets a column of its own. One dialog
    // is answered with Return and the other with the keypad's Enter.
    repo.getData().selectedPos = 96;
    TempoDialog tempo(DialogEditType::insert, repo, &window);
    whenShown<TempoDialog>([](TempoDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Enter); });
    EXPECT_EQ(tempo.run(), std::optional<bool>(true));
    EXPECT_EQ(repo.getData().tempoList.size(), tempos + 1);
}

TEST_F(DialogKeysTest, TheMarkerDialogsAreTitledByWhatTheyDo) {
    const struct {
        std::function<QDialog*()> make;
        const char* title;
    } dialogs[] = {
        {[&] { return new TuningDialog(DialogEditType::insert, &repo, &window); }, "調律挿入"},
        {[&] { return new TuningDialog(DialogEditType::edit, &repo, &window); }, "調律修正"},
        {[&] { return new TuningDialog(DialogEditType::create, nullptr, &window); }, "調律"},
        {[&] { return new BeatDialog(DialogEditType::insert, repo, &window); }, "拍子挿入"},
        {[&] { return new BeatDialog(DialogEditType::edit, repo, &window); }, "拍子修正"},
        {[&] { return new TempoDialog(DialogEditType::insert, repo, &window); }, "テンポ挿入"},
        {[&] { return new TempoDialog(DialogEditType::edit, repo, &window); }, "テンポ修正"},
    };
    for (const auto& d : dialogs) {
        // Neither built nor shown: the title has to be there once the constructor has run. The
        // create row passes no repository.
        std::unique_ptr<QDialog> dialog(d.make());
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(d.title));
    }
}

}  // namespace
