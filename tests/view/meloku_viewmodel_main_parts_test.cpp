/*
 * Runs the commands that add, delete, convert and transpose parts, and checks the document, the
 * undo history and the notices they leave. A command blocks in its modal dialogs, so a
 * DialogScript is filled beforehand and answers them from a timer while the command is still
 * running; yes-or-no questions are answered by the recording notice service instead. Most tests
 * call the view model directly on a small document, a second fixture goes through the window's
 * drawer and buttons, and the last tests cover names in saved files and the tuning dialog. The
 * hooks that link commands and dialogs are global, so whoever sets them must clear them again.
 */
#include "view/main/meloku_viewmodel_main_parts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "core/convert_test_doc.h"
#include "core/meloku_text_limits.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/meloku_repository_test_util.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/common/meloku_view_icons.h"
#include "view/dialogs/meloku_view_dialog_channel.h"
#include "view/dialogs/meloku_view_dialog_tuning.h"
#include "view/main/meloku_view_drawer.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_view_title_bar.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"

namespace {

using convert_test::Doc;

// How long a condition may take on a busy machine before the test gives up.
constexpr int kWaitMs = 20000;

// Acts on the modal dialogs as they come up, one step per dialog, in order.
// A step waits for a dialog of its own type, so a script never acts on a
// dialog that has not been built yet.
class DialogScript : public QObject {
  public:
    DialogScript() {
        // A zero interval fires whenever the event loop is idle, and that includes the nested loop
        // a modal dialog runs. This is how the script gets its turn while the command under test
        // has not returned.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, this, &DialogScript::poll);
        timer_.start();
    }
    template <typename T>
    DialogScript& then(std::function<void(T&)> act) {
        // Hides the dialog type behind a plain QWidget, so steps for different dialogs share one
        // list. A false result means the dialog on top is of another type, and the step stays
        // queued for a later poll.
        steps_.append([act](QWidget* shown) {
            auto* dialog = qobject_cast<T*>(shown);
            if (!dialog) return false;
            act(*dialog);
            return true;
        });
        return *this;
    }
    bool finished() const { return steps_.isEmpty(); }

  private:
    void poll() {
        if (steps_.isEmpty()) return;
        QWidget* shown = QApplication::activeModalWidget();
        // The step leaves the queue only after it has acted, so an empty queue means that every
        // scripted dialog really came up.
        if (shown && steps_.first()(shown)) steps_.removeFirst();
    }
    QTimer timer_;
    QList<std::function<bool(QWidget*)>> steps_;
};

// Picks an entry as a user would. QComboBox does not emit activated when the index is set from
// code, so it is emitted here for handlers that listen to it.
void choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Without a name the dialog's own proposal stays in the field. The pointer is kept, not the
// string, so the string must live until the script has run.
std::function<void(ChannelAddDialog&)> addAs(int entry, const QString* name = nullptr) {
    return [entry, name](ChannelAddDialog& d) {
        choose(d.instList(), entry);
        if (name) d.nameField()->setText(*name);
        d.okButton()->click();
    };
}

std::function<void(DocChangeDialog&)> convertInto(int source, int target,
                                                  const QString& name = QString()) {
    // Everything is captured by value, so a temporary name is fine. Unlike addAs, this always
    // writes the name field: with the default argument it is left empty, and the command has to
    // find a name itself.
    return [=](DocChangeDialog& d) {
        choose(d.partList(), source);
        choose(d.targetList(), target);
        d.nameField()->setText(name);
        d.okButton()->click();
    };
}

// Both numbers are list entries, not amounts: entry 5 of the step list moves up by one, for
// example.
std::function<void(KeyChangeDialog&)> transposeBy(int part, int step) {
    return [=](KeyChangeDialog& d) {
        choose(d.partList(), part);
        choose(d.stepList(), step);
        d.okButton()->click();
    };
}

template <typename T>
std::function<void(T&)> cancel() {
    return [](T& d) { d.cancelButton()->click(); };
}

// Calls the commands on a view model without any window around it.
class PartCommandsTest : public ::testing::Test {
  protected:
    // The hook is global, and the tests put lambdas into it that refer to their own locals.
    // Clearing it on both sides keeps such a lambda from being called after its test has ended.
    void SetUp() override { conversionTuningDialog() = nullptr; }
    void TearDown() override { conversionTuningDialog() = nullptr; }

    MelokuData& data() { return doc.data(); }
    qsizetype parts() { return data().chList.size(); }
    qint64 kindOf(qint64 part) { return data().chList.at(part)->inst; }
    QStringList noticeTexts() {
        QStringList out;
        for (const auto& n : notices.notices) {
            // Checked here so that each test which reads the texts also covers the time they are
            // shown.
            EXPECT_EQ(n.seconds, 5) << n.text.toStdString();
            out.append(n.text);
        }
        return out;
    }
    // Parts of these kinds named "part 0", "part 1", ..., part 0 current,
    // one snapshot, nothing unsaved.
    void layOut(std::initializer_list<qint64> kinds) {
        // Tests that add notes afterwards call settle() again, so that the notes belong to the
        // starting snapshot and an undo does not take them away. History counts below therefore
        // start from 1.
        for (qint64 k : kinds) doc.addPart(k);
        doc.repo.changeCh(0);
        doc.settle();
    }
    MelokuTuningPtr firstTuningOf(qint64 part) {
        // The first match in list order counts. The list may hold null entries, and a part without
        // a tuning gives null.
        for (const MelokuTuningPtr& t : data().tuningList)
            if (t && t->ch == part) return t;
        return nullptr;
    }
    // Runs `command` while `script` answers its dialogs; every step must run.
    void run(DialogScript& script, const std::function<void()>& command) {
        // Returns once the dialogs are closed. A step left over after that means an expected
        // dialog never opened.
        command();
        EXPECT_TRUE(script.finished());
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    // Declared before the model, which is built on its repository.
    Doc doc;
    MyHomePageViewModel model{doc.repo};
    // The widget handed to the commands as their place in the window. It has no parent, so it is
    // its own window().
    QWidget context;
};

// ---------------------------------------------------------------- add

TEST_F(PartCommandsTest, AddBuildsThePartOfTheChosenInstrumentAfterTheCurrentOne) {
    // The entry is also the instrument number of the new part, but the style is not to be derived
    // from it: entry 0 starts with style 1, entry 8 with style 7, entry 3 with style 0.
    const struct {
        int entry;
        qint64 style;
        const char* name;
    } cases[] = {{0, 1, "尺八譜"}, {8, 7, "鳴物譜"}, {13, 0, "西洋五線譜譜"}, {3, 0, "箏譜"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Doc fresh;
        MyHomePageViewModel freshModel(fresh.repo);
        // Two parts with the first one current: a part put after the current one lands at index 1,
        // one appended at the end would land at 2.
        fresh.addPart(13);
        fresh.addPart(13);
        fresh.repo.changeCh(0);
        fresh.settle();
        DialogScript script;
        script.then<ChannelAddDialog>(addAs(c.entry));
        QSignalSpy changed(&freshModel, &MyHomePageViewModel::changed);
        run(script, [&] { freshModel.onEditChAdd(&context); });
        MelokuData& d = fresh.data();
        ASSERT_EQ(d.chList.size(), 3);
        EXPECT_EQ(*d.chList[1],
                  (MelokuChData{
                      .inst = c.entry, .subInst = 0, .playInst = 0, .style = c.style, .sound = 1}));
        EXPECT_EQ(d.chNameList[1], QString::fromUtf8(c.name));
        EXPECT_EQ(d.ch, 1);
        // The signal may arrive after the command has returned, so it is waited for. The spy is
        // created before the command so that an early one is counted too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, kWaitMs));
    }
}

TEST_F(PartCommandsTest, AddWorksUpToFifteenPartsAndThenGivesTheLimitNotice) {
    // Fourteen parts, so that exactly one more fits below the limit of 15.
    layOut({13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13});
    DialogScript script;
    script.then<ChannelAddDialog>(addAs(3));
    run(script, [&] { model.onEditChAdd(&context); });
    EXPECT_EQ(parts(), 15);
    EXPECT_TRUE(notices.notices.isEmpty());

    const qsizetype history = data().historyList.size();
    // The script is used up by now, so a dialog opened here would stay unanswered and the call
    // would not return.
    model.onEditChAdd(&context);  // no dialog may open
    EXPECT_EQ(parts(), 15);
    EXPECT_EQ(noticeTexts(), QStringList{"パート数が最大のため、これ以上追加できません"})
        << "an add reads nothing in";
    EXPECT_EQ(data().historyList.size(), history);
}

TEST_F(PartCommandsTest, CancelledOrClosedAddChangesNothing) {
    layOut({13, 13});
    // The three ways out: the cancel button, closing the window and the Escape key. Each must
    // leave the document without a new snapshot and not marked as edited.
    const std::function<void(ChannelAddDialog&)> ways[] = {
        cancel<ChannelAddDialog>(),
        [](ChannelAddDialog& d) { d.close(); },
        [](ChannelAddDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    for (const auto& way : ways) {
        DialogScript script;
        script.then<ChannelAddDialog>(way);
        run(script, [&] { model.onEditChAdd(&context); });
        EXPECT_EQ(parts(), 2);
        EXPECT_EQ(data().historyList.size(), 1);
        EXPECT_FALSE(data().edited);
    }
}

TEST_F(PartCommandsTest, OneUndoRemovesAnAddedPart) {
    layOut({13, 13});
    // The note sits in part 1, right where the new part goes in. Adding after part 0 must move it
    // to part 2, and the undo must bring it back to part 1.
    doc.addNote(1, 0, 1, [](MelokuScore& e) { e.seiyouList = {{4}}; });
    doc.settle();
    const QString name = QStringLiteral("尺八譜");  // repeats no rule: taken as it is
    DialogScript script;
    script.then<ChannelAddDialog>(addAs(0, &name));
    run(script, [&] { model.onEditChAdd(&context); });
    ASSERT_EQ(parts(), 3);
    EXPECT_EQ(doc.eventsOf(2).size(), 1) << "the later part's notes moved along";
    EXPECT_TRUE(data().edited);
    doc.repo.undo();
    EXPECT_EQ(parts(), 2);
    EXPECT_EQ(data().chNameList, (QStringList{"part 0", "part 1"}));
    EXPECT_EQ(doc.eventsOf(1).size(), 1);
    EXPECT_EQ(data().ch, 0);
}

// ---------------------------------------------------------------- delete

TEST_F(PartCommandsTest, DeleteAsksByNameAndOnlyYesDeletes) {
    layOut({0, 13});
    data().chNameList[0] = QStringLiteral("尺八譜");
    // The service answers no, but still records the question.
    notices.answer = false;
    model.onEditChDelete();
    EXPECT_EQ(notices.questions, QStringList{"表示中のパート「尺八譜」を削除しますか？"});
    EXPECT_EQ(parts(), 2);
    EXPECT_EQ(data().historyList.size(), 1);

    notices.answer = true;
    QSignalSpy changed(&model, &MyHomePageViewModel::changed);
    model.onEditChDelete();
    EXPECT_EQ(parts(), 1);
    EXPECT_EQ(kindOf(0), 13);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, kWaitMs));

    // One part is left. The command must refuse before it asks, so no question may be recorded,
    // and the notice is the first one of the whole test.
    notices.questions.clear();
    model.onEditChDelete();
    EXPECT_EQ(parts(), 1);
    EXPECT_TRUE(notices.questions.isEmpty());
    EXPECT_EQ(noticeTexts(), QStringList{"パート数が1個しか無いため、削除できません"});
}

TEST_F(PartCommandsTest, DeletingTheLastPartSelectsTheOneBeforeAndOneUndoRestoresIt) {
    layOut({13, 13, 13});
    doc.addNote(2, 0, 1, [](MelokuScore& e) { e.seiyouList = {{4}}; });
    doc.addNote(2, 8, 1, [](MelokuScore& e) { e.seiyouList = {{6}}; });
    // Made current before settle(), so the snapshot that undo returns to has part 2 selected.
    // Deleting index 2 of three leaves 0 and 1, and the selection falls back to 1.
    doc.repo.changeCh(2);
    doc.settle();
    notices.answer = true;
    model.onEditChDelete();
    EXPECT_EQ(parts(), 2);
    EXPECT_EQ(data().ch, 1);
    EXPECT_TRUE(doc.eventsOf(2).isEmpty());
    doc.repo.undo();
    EXPECT_EQ(parts(), 3);
    EXPECT_EQ(data().ch, 2);
    EXPECT_EQ(doc.eventsOf(2).size(), 2);
}

// ---------------------------------------------------------------- convert

TEST_F(PartCommandsTest, ConvertOkUntouchedMakesTheFirstPartAShakuhachiPartAtTheEnd) {
    layOut({13, 13});
    doc.addNote(0, 0, 1, [](MelokuScore& e) { e.seiyouList = {{7}}; });
    doc.settle();
    QList<qint64> asked;
    // Stands in for the tuning dialog. It receives the parent window, the instrument of the new
    // part and the tuning to fill in, and true lets the conversion go on.
    conversionTuningDialog() = [&](QWidget* parent, qint64 inst, MelokuTuning& t) {
        EXPECT_EQ(parent, context.window());
        asked.append(inst);
        t.tuning = 7;
        return true;
    };
    DialogScript script;
    // Touching nothing tests the dialog's defaults, which are the first part as source and entry 0
    // as target.
    script.then<DocChangeDialog>([](DocChangeDialog& d) { d.okButton()->click(); });
    run(script, [&] { model.onEditDocChange(&context); });
    ASSERT_EQ(parts(), 3);
    EXPECT_EQ(asked, QList<qint64>{0});
    EXPECT_EQ(*data().chList[2],
              (MelokuChData{.inst = 0, .subInst = 0, .playInst = 0, .style = 1, .sound = 1}));
    EXPECT_EQ(data().chNameList[2], QStringLiteral("尺八譜")) << "named as a new part is";
    EXPECT_EQ(data().ch, 2);
    EXPECT_EQ(doc.eventsOf(2).size(), 1);
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST_F(PartCommandsTest, ConvertTargetsGiveTheirKindsAndGagakuAndStaffAskForNoTuning) {
    // The target list is not numbered like the instruments: entry 6 is kind 6, but entry 7 is kind
    // 9 and entry 11 is kind 13. In the cases here, kinds 10 to 13 skip the tuning question.
    const struct {
        int target;
        qint64 kind;
        bool asks;
    } cases[] = {{6, 6, true},   {7, 9, true},    {8, 10, false},
                 {9, 11, false}, {10, 12, false}, {11, 13, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Doc fresh;
        MyHomePageViewModel freshModel(fresh.repo);
        fresh.addPart(13);
        fresh.settle();
        bool asked = false;
        // Set anew in each round, because it refers to that round's variables. The values 2 and 1
        // differ from the untouched 0, so the checks below show whether the answer reached the
        // document.
        conversionTuningDialog() = [&](QWidget*, qint64 inst, MelokuTuning& t) {
            EXPECT_EQ(inst, c.kind);
            asked = true;
            t.tuning = 2;
            t.key = 1;
            return true;
        };
        DialogScript script;
        script.then<DocChangeDialog>(convertInto(0, c.target, QStringLiteral("新")));
        run(script, [&] { freshModel.onEditDocChange(&context); });
        ASSERT_EQ(fresh.data().chList.size(), 2);
        EXPECT_EQ(fresh.data().chList[1]->inst, c.kind);
        EXPECT_EQ(fresh.data().chNameList[1], QStringLiteral("新"));
        EXPECT_EQ(asked, c.asks);
        // The conversion adds its part at the end, here at index 1 after the single source, and
        // gives it a tuning at position 0 even when none was asked for.
        const MelokuTuningPtr first = Def::firstTuningOf(fresh.data().tuningList, 1);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->position, 0);
        EXPECT_EQ(first->tuning, c.asks ? 2 : 0);
        EXPECT_EQ(first->key, c.asks ? 1 : 0);
    }
}

TEST_F(PartCommandsTest, ConvertWithoutATuningDialogKeepsTheInstrumentsDefaultTuning) {
    // SetUp leaves the hook empty, and an empty hook must not stop the conversion.
    layOut({13});
    DialogScript script;
    script.then<DocChangeDialog>(convertInto(0, 2));
    run(script, [&] { model.onEditDocChange(&context); });
    ASSERT_EQ(parts(), 2);
    const MelokuTuningPtr first = firstTuningOf(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, *MelokuRepository::defaultTuning(*data().chList[1], 1));
}

TEST_F(PartCommandsTest, CancelledConversionOrTuningAddsNoPartAndNoSnapshot) {
    layOut({13});
    // False is a cancelled tuning. The first block confirms the conversion and is stopped by this
    // answer, the second cancels the conversion dialog itself, and neither may leave a trace.
    conversionTuningDialog() = [](QWidget*, qint64, MelokuTuning&) { return false; };
    {
        DialogScript script;
        script.then<DocChangeDialog>(convertInto(0, 3));
        run(script, [&] { model.onEditDocChange(&context); });
    }
    {
        DialogScript script;
        script.then<DocChangeDialog>(cancel<DocChangeDialog>());
        run(script, [&] { model.onEditDocChange(&context); });
    }
    EXPECT_EQ(parts(), 1);
    EXPECT_EQ(data().historyList.size(), 1);
    EXPECT_FALSE(data().edited);
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST_F(PartCommandsTest, ConvertRefusesNarimonoAndLyricsSourcesAndAFullDocument) {
    // The sources tried are parts 0 and 1, of kinds 8 and 14. They can be chosen in the dialog, so
    // the refusal comes after OK.
    layOut({8, 14, 13});
    for (int source : {0, 1}) {
        DialogScript script;
        script.then<DocChangeDialog>(convertInto(source, 11));
        run(script, [&] { model.onEditDocChange(&context); });
    }
    EXPECT_EQ(noticeTexts(),
              (QStringList{"選択したパートは変換できません", "選択したパートは変換できません"}));
    EXPECT_EQ(parts(), 3);
    EXPECT_EQ(data().historyList.size(), 1);

    notices.notices.clear();
    // 3 + 12 = 15 parts, the limit. The parts go straight into the document, and the command then
    // has to refuse before opening its dialog.
    for (int i = 0; i < 12; ++i) doc.addPart(13);
    model.onEditDocChange(&context);  // no dialog may open
    EXPECT_EQ(noticeTexts(), QStringList{"パート数が最大のため、これ以上読み込めません"});
    EXPECT_EQ(parts(), 15);
}

TEST_F(PartCommandsTest, UnwritableNotesGiveTheNoticeAndThePartStaysWithTheRest) {
    layOut({13});
    doc.addNote(0, 0, 1, [](MelokuScore& e) { e.seiyouList = {{7}}; });
    // Too high for the target part to write. The conversion goes ahead without it: of two notes
    // one arrives, and the new part is kept and made current.
    doc.addNote(0, 8, 1, [](MelokuScore& e) { e.seiyouList = {{33}}; });
    doc.settle();
    DialogScript script;
    script.then<DocChangeDialog>(convertInto(0, 0));
    run(script, [&] { model.onEditDocChange(&context); });
    EXPECT_EQ(
        noticeTexts(),
        QStringList{"変換先のパートで表記できない音符がありました。音符の音程を確認してください"});
    ASSERT_EQ(parts(), 2);
    EXPECT_EQ(doc.eventsOf(1).size(), 1);
    EXPECT_EQ(data().ch, 1);
}

TEST_F(PartCommandsTest, OneUndoRemovesTheConvertedPartWithItsNotes) {
    layOut({13, 3});
    doc.addNote(0, 0, 1, [](MelokuScore& e) { e.seiyouList = {{7}}; });
    doc.addNote(0, 8, 1, [](MelokuScore& e) { e.seiyouList = {{9}}; });
    doc.settle();
    // Taken before the command, to show that undo leaves the notes of the other parts exactly as
    // they were.
    const auto before = convert_test::snapshotEvents(data());
    conversionTuningDialog() = [](QWidget*, qint64, MelokuTuning& t) {
        t.tuning = 9;
        return true;
    };
    DialogScript script;
    script.then<DocChangeDialog>(convertInto(0, 0));
    run(script, [&] { model.onEditDocChange(&context); });
    ASSERT_EQ(parts(), 3);
    EXPECT_EQ(doc.eventsOf(2).size(), 2);
    EXPECT_EQ(data().historyList.size(), 2) << "the state after, nothing in between";
    doc.repo.undo();
    EXPECT_EQ(parts(), 2);
    EXPECT_EQ(convert_test::snapshotEvents(data()), before);
    // The tuning was added along with the part, so the same undo must remove it. One left behind
    // would point at a part that no longer exists.
    EXPECT_FALSE(firstTuningOf(2));
    EXPECT_EQ(data().ch, 0);
}

// ---------------------------------------------------------------- transpose

TEST_F(PartCommandsTest, TransposeMovesByTheNumberTheStepShows) {
    // The note starts at 10. Entry 0 gives 5 and entry 4 gives 9, five and one down; entry 5 gives
    // 11 and entry 9 gives 15, one and five up. The list has no entry for zero, so the amount
    // jumps from -1 to +1 between entries 4 and 5.
    const struct {
        int step;
        qint64 value;
    } cases[] = {{0, 5}, {4, 9}, {5, 11}, {9, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Doc fresh;
        MyHomePageViewModel freshModel(fresh.repo);
        fresh.addPart(13);
        fresh.addNote(0, 0, 1, [](MelokuScore& e) { e.seiyouList = {{10}}; });
        fresh.settle();
        DialogScript script;
        script.then<KeyChangeDialog>(transposeBy(0, c.step));
        run(script, [&] { freshModel.onEditKeyChange(&context); });
        EXPECT_EQ(fresh.eventsOf(0).at(0)->seiyouList, (QList<MelokuSeiyou>{{c.value}}));
        // The note is changed in its own part, so undo must restore the old value and not just
        // drop a new part.
        fresh.repo.undo();
        EXPECT_EQ(fresh.eventsOf(0).at(0)->seiyouList, (QList<MelokuSeiyou>{{10}}));
    }
}

TEST_F(PartCommandsTest, TransposeRefusesTaikoNarimonoAndLyricsPartsWithoutAnyChange) {
    // The test's part numbers 0 to 3 stand for these kinds. All of them can be chosen in the
    // dialog and are refused after OK.
    layOut({7, 8, 14, 15});
    for (int part = 0; part < 4; ++part) {
        SCOPED_TRACE(part);
        notices.notices.clear();
        DialogScript script;
        script.then<KeyChangeDialog>(transposeBy(part, 9));
        run(script, [&] { model.onEditKeyChange(&context); });
        EXPECT_EQ(noticeTexts(), QStringList{"選択したパートは移調できません"});
        EXPECT_EQ(data().historyList.size(), 1);
        EXPECT_FALSE(data().edited);
    }
}

TEST_F(PartCommandsTest, TransposeThatWouldLoseANoteChangesNothingAndSaysSo) {
    layOut({13});
    // 34 + 2 = 36 cannot be written. A conversion leaves such a note out and carries on, but a
    // transposition is given up as a whole, so the note keeps its value and no snapshot is added.
    doc.addNote(0, 0, 1, [](MelokuScore& e) { e.seiyouList = {{34}}; });
    doc.settle();
    DialogScript script;
    script.then<KeyChangeDialog>(transposeBy(0, 6));  // two up: past the top
    run(script, [&] { model.onEditKeyChange(&context); });
    EXPECT_EQ(noticeTexts(),
              QStringList{"移調した場合に表記できなくなる音符があるため処理を中止しまし"
                          "た。音符の音程を確認してください"});
    EXPECT_EQ(doc.eventsOf(0).at(0)->seiyouList, (QList<MelokuSeiyou>{{34}}));
    EXPECT_EQ(data().historyList.size(), 1);
}

TEST_F(PartCommandsTest, TransposeWorksWithFifteenPartsAndKeepsTheCurrentPart) {
    // A full document. Transposing adds no part, so the limit that stops adding and converting
    // must not apply here.
    layOut({13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13});
    doc.addNote(14, 0, 1, [](MelokuScore& e) { e.seiyouList = {{10}}; });
    // The transposed part is not the current one, which shows that the command works on the
    // dialog's choice and leaves the selection alone.
    doc.repo.changeCh(3);
    doc.settle();
    DialogScript script;
    script.then<KeyChangeDialog>(transposeBy(14, 5));
    run(script, [&] { model.onEditKeyChange(&context); });
    EXPECT_EQ(doc.eventsOf(14).at(0)->seiyouList, (QList<MelokuSeiyou>{{11}}));
    EXPECT_EQ(data().ch, 3);
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST_F(PartCommandsTest, OfTwoPartsOfOneNameTheChosenOneIsConvertedAndTransposed) {
    layOut({13, 13});
    // With equal names only the position in the list tells the parts apart. A lookup by name could
    // find part 0, whose 10 would then change or be the note converted.
    data().chNameList = QStringList{QStringLiteral("箏譜"), QStringLiteral("箏譜")};
    doc.addNote(0, 0, 1, [](MelokuScore& e) { e.seiyouList = {{10}}; });
    doc.addNote(1, 0, 1, [](MelokuScore& e) { e.seiyouList = {{20}}; });
    doc.settle();
    {
        DialogScript script;
        script.then<KeyChangeDialog>(transposeBy(1, 5));
        run(script, [&] { model.onEditKeyChange(&context); });
    }
    EXPECT_EQ(doc.eventsOf(0).at(0)->seiyouList, (QList<MelokuSeiyou>{{10}}));
    EXPECT_EQ(doc.eventsOf(1).at(0)->seiyouList, (QList<MelokuSeiyou>{{21}}));
    {
        DialogScript script;
        // Entry 11 gives the same kind as the source, so the note arrives with its value of 21
        // unchanged. A 10 here would mean that the other part was converted.
        script.then<DocChangeDialog>(convertInto(1, 11));
        run(script, [&] { model.onEditDocChange(&context); });
    }
    ASSERT_EQ(parts(), 3);
    EXPECT_EQ(doc.eventsOf(2).at(0)->seiyouList, (QList<MelokuSeiyou>{{21}}));
}

// ---------------------------------------------------------------- in a row

// Every part command records the state after it once, so after several of
// them each undo takes back exactly one and none shows the same document
// again.
TEST_F(PartCommandsTest, AfterPartCommandsInARowEachUndoTakesOneBack) {
    layOut({13, 13, 13});
    doc.addNote(0, 0, 1, [](MelokuScore& e) { e.seiyouList = {{10}}; });
    doc.settle();
    notices.answer = true;
    // Holds the start and then the state after each command, so states[k - 1] is what undoing
    // command k must show.
    std::vector<repo_test::DocState> states{repo_test::stateOf(data())};
    const auto command = [&](DialogScript& script, const std::function<void()>& run) {
        run();
        EXPECT_TRUE(script.finished());
        states.push_back(repo_test::stateOf(data()));
    };
    {
        DialogScript script;
        script.then<ChannelAddDialog>(addAs(3));
        command(script, [&] { model.onEditChAdd(&context); });
    }
    {
        DialogScript script;
        script.then<DocChangeDialog>(convertInto(0, 0));
        command(script, [&] { model.onEditDocChange(&context); });
    }
    {
        DialogScript script;
        script.then<KeyChangeDialog>(transposeBy(0, 5));
        command(script, [&] { model.onEditKeyChange(&context); });
    }
    {
        // Deleting asks through the notice service, which answers yes, so this script has no step
        // and counts as finished from the start.
        DialogScript script;
        doc.repo.changeCh(2);
        command(script, [&] { model.onEditChDelete(); });
    }
    ASSERT_EQ(parts(), 4);
    // The starting snapshot and one for each of the four commands. Choosing part 2 before the
    // deletion adds none. The parts add up to 3 + 1 + 1 - 1 = 4.
    EXPECT_EQ(data().historyList.size(), 5);
    // Runs from 4 down to 1. The index is unsigned, so the loop stops before k - 1 could wrap
    // around.
    for (size_t k = states.size() - 1; k > 0; --k) {
        SCOPED_TRACE(k);
        // Two equal neighbours would let an undo that does nothing pass the next check.
        ASSERT_NE(states[k - 1], states[k]);
        doc.repo.undo();
        EXPECT_EQ(repo_test::stateOf(data()), states[k - 1]);
    }
    EXPECT_EQ(data().historyList.size(), 1);
}

// ---------------------------------------------------------------- in the window

class PartCommandsInTheWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mainPageHooks() = {};
        // Hooks and preference are in place before the page is built, so it finds them from its
        // construction on.
        registerMelokuPartCommands();
        platform.prefs->values[QStringLiteral("showWelcome")] = false;
        page = std::make_unique<MyHomePage>();
        page->resize(1400, 900);
        page->show();
        // The page is built from the event loop after show(). A test that starts earlier could use
        // widgets that are not there yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->buildCount() > 0; }, kWaitMs));
        // After the page, which installs the window's own notices.
        notices = std::make_unique<RecordingNoticeService>();
    }
    void TearDown() override {
        // Taken down in reverse order of creation. The page goes while the fake platform still
        // exists and before its hooks are cleared.
        notices.reset();
        page.reset();
        mainPageHooks() = {};
    }
    MelokuData& data() { return page->repository().getData(); }
    bool muteButtonShows(MelokuIcon icon) {
        // QIcon has no comparison of its own, so both icons are drawn at one size and their pixels
        // compared. The colour must be the one the button uses, or no icon would match.
        const QSize size(30, 30);
        return page->muteButton()->icon().pixmap(size).toImage() ==
               melokuIcon(icon, QColor(0x00, 0x3D, 0x73)).pixmap(size).toImage();
    }

    fake::Platform platform;
    std::unique_ptr<MyHomePage> page;
    std::unique_ptr<RecordingNoticeService> notices;
};

TEST_F(PartCommandsInTheWindowTest, AnAddedPartAfterAMutedOneSoundsAndTheButtonFollowsIt) {
    // Mutes the part after which the new one is inserted, so that a muted state carried over to
    // the new part would show at index 3.
    page->repository().changeCh(2);
    page->muteButton()->click();
    ASSERT_TRUE(muteButtonShows(MelokuIcon::volumeOff));
    // Read before the command, so that the wait below ends with a rebuild the command caused and
    // not with an earlier one.
    const int builds = page->buildCount();
    DialogScript script;
    script.then<ChannelAddDialog>(addAs(3));
    page->runDrawerAction(DrawerEntry::partAdd);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(data().ch, 3);
    EXPECT_EQ(data().chList[3]->sound, 1);
    EXPECT_EQ(data().chList[2]->sound, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->buildCount() > builds; }, kWaitMs));
    EXPECT_TRUE(muteButtonShows(MelokuIcon::volumeUp));
}

TEST_F(PartCommandsInTheWindowTest, ARenameIsAnEditThatClosingAsksAbout) {
    // Cleared first, so that the question on closing can only come from the rename.
    data().edited = false;
    const qsizetype history = data().historyList.size();
    DialogScript script;
    script.then<ChannelInfoDialog>([](ChannelInfoDialog& d) {
        d.nameField()->setText(QStringLiteral("新しい名前"));
        d.okButton()->click();
    });
    page->partSettingButton()->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(data().chNameList[data().ch], QStringLiteral("新しい名前"));
    EXPECT_EQ(data().historyList.size(), history + 1);
    platform.window->requestClose();
    EXPECT_EQ(notices->questions.size(), 1);
}

TEST_F(PartCommandsInTheWindowTest, AConversionLeftUnnamedIsNamedAsANewPartOfItsInstrument) {
    // Target entries: 龍笛 asks for no tuning; a name of spaces is as blank.
    const struct {
        int target;
        // The blank name of the second case is an ideographic space followed by a plain one, and
        // both have to count as blank.
        const char* typed;
        const char* named;
    } cases[] = {{9, "", "龍笛譜"}, {5, "　 ", "大正琴譜"}, {3, "", "箏譜"}, {9, "龍笛2", "龍笛2"}};
    // Accepts the tuning as it is for the targets that ask for one.
    conversionTuningDialog() = [](QWidget*, qint64, MelokuTuning&) { return true; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        DialogScript script;
        script.then<DocChangeDialog>(convertInto(0, c.target, QString::fromUtf8(c.typed)));
        page->runDrawerAction(DrawerEntry::docChange);
        EXPECT_TRUE(script.finished());
        // The converted part goes to the end and becomes current, so the deletion below removes it
        // again. That leaves `last` parts, and each round starts with the same number.
        const int last = int(data().chList.size()) - 1;
        const QString name = QString::fromUtf8(c.named);
        EXPECT_EQ(data().chNameList.value(last), name);
        // The part box shows it, and deleting it asks about it by that name.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page->titleBar()->partList()->currentText() == name; }, kWaitMs));
        EXPECT_EQ(page->titleBar()->partList()->itemText(last), name);
        notices->answer = true;
        page->runDrawerAction(DrawerEntry::partDelete);
        // Fatal, because last() must not be called on an empty list.
        ASSERT_FALSE(notices->questions.isEmpty());
        EXPECT_EQ(notices->questions.last(),
                  QStringLiteral("表示中のパート「") + name + QStringLiteral("」を削除しますか？"));
        EXPECT_EQ(data().chList.size(), last);
    }
}

TEST_F(PartCommandsInTheWindowTest, ChoosingTozanRebuildsThePaletteInThatSchool) {
    page->repository().changeCh(1);  // the start-up shakuhachi part
    data().chList[1]->style = 0;
    // The style was written straight into the data. Choosing the part again brings the scale data
    // in line with it before its labels are read for comparison.
    page->repository().changeCh(1);
    const QStringList kinko = page->repository().getScaleData().labelList;
    DialogScript script;
    script.then<ChannelInfoDialog>([](ChannelInfoDialog& d) {
        choose(d.styleList(), 1);
        d.okButton()->click();
    });
    page->partSettingButton()->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(data().chList[1]->style, 1);
    // The labels are only required to differ from those of style 0, so this does not depend on
    // what either set contains.
    EXPECT_NE(page->repository().getScaleData().labelList, kinko);
}

// ---------------------------------------------------------------- names in files

TEST(PartNamesInFiles, ACommaAndAVeryLongNameComeBackFromTheFile) {
    // The longest name a document file gives back, and one the field cuts
    // to it as it is typed.
    const QString longName(MelokuTextLimits::maxNameChars, QChar(u'箏'));
    const struct {
        QString typed;
        // A plain comma comes back as the full-width one. A name two characters over the limit
        // comes back cut to it, and one of exactly the limit comes back whole.
        QString reopened;
    } cases[] = {
        {QStringLiteral("a,b"), QStringLiteral("a，b")},
        {longName, longName},
        {longName + QStringLiteral("箏箏"), longName},
    };
    for (const auto& c : cases) {
        MelokuRepository repository;
        {
            // The dialog is never shown: clicking OK on it is enough to store the name in the
            // repository's current part.
            ChannelInfoDialog dialog(repository, nullptr);
            dialog.nameField()->setText(c.typed);
            dialog.okButton()->click();
        }
        MelokuRepository reopened;
        // The round trip stays in memory. The saved lines are joined into one text, which a second
        // repository then reads as a document.
        ASSERT_TRUE(reopened.dataOpen(repository.dataSave().join(QLatin1Char('\n'))));
        EXPECT_EQ(reopened.getData().chNameList.at(repository.getData().ch), c.reopened);
    }
}

}  // namespace

namespace {

// A conversion asks for the new part's first tuning in the tuning dialog's
// create mode: "OK" hands back the choice, "キャンセル" stops the conversion.
TEST(ConversionTuning, TheRegisteredDialogIsTheTuningDialogInCreateMode) {
    fake::Platform platform;
    registerMelokuPartCommands();
    // Keeps a copy, so the global hooks can be cleared at once and stay cleared even if an
    // assertion below ends the test.
    const ConversionTuningDialog ask = conversionTuningDialog();
    mainPageHooks() = {};
    conversionTuningDialog() = nullptr;
    ASSERT_TRUE(ask);
    for (const bool ok : {true, false}) {
        bool seen = false;
        // Queued before ask() blocks, so it runs inside the dialog's own event loop. It may refer
        // to `seen` and `ok` because ask() returns only after the dialog has been closed.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor(
                [] { return qobject_cast<TuningDialog*>(QApplication::activeModalWidget()); },
                30000));
            auto* dialog = qobject_cast<TuningDialog*>(QApplication::activeModalWidget());
            seen = dialog->editType == DialogEditType::create && dialog->inst == 3;
            (ok ? dialog->okButton() : dialog->cancelButton())->click();
        });
        // -5 serves as a mark: a value of 0 or more afterwards can only have been written by the
        // dialog.
        MelokuTuning tuning{.ch = 0, .position = 0, .tuning = -5, .key = -5, .customList = {}};
        EXPECT_EQ(ask(nullptr, 3, tuning), ok);
        EXPECT_TRUE(seen);
        if (ok) EXPECT_GE(tuning.tuning, 0) << "the dialog's choice is handed back";
    }
}

}  // namespace
