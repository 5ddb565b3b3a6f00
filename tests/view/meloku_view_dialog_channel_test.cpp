/*
 * Checks the dialogs that add a part, convert or transpose one and edit its properties. The first
 * ones are built from plain values and leave their answer in public fields for the caller. The
 * properties dialog differs: it takes the repository, and its OK writes straight into the
 * document, with one undo snapshot if something changed. Lists hand out an index, which is not
 * everywhere the stored kind or the semitone count, so several tests go through that mapping. The
 * dialogs are not run modally; the tests work their controls and click OK or Cancel.
 */
#include "view/dialogs/meloku_view_dialog_channel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/meloku_text_limits.h"
#include "model/def/def_scale.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"

namespace {

// What the list does when the user picks entry `index`, also the entry
// already shown.
void choose(QComboBox* list, int index) {
    // setCurrentIndex signals nothing when the index stays the same, and Qt emits activated only
    // for a choice by the user, so it is emitted by hand here.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

QStringList entriesOf(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->itemText(i));
    return out;
}

// ---------------------------------------------------------------- add

TEST(ChannelAddDialog, OffersTheFourteenInstrumentsWithShakuhachiAndItsName) {
    ChannelAddDialog dialog(QString(), 0, nullptr);
    EXPECT_EQ(entriesOf(dialog.instList()),
              (QStringList{"尺八", "篠笛", "三味線", "箏", "十七絃箏", "大正琴", "沖縄三線",
                           "和太鼓", "鳴物", "琵琶", "篳篥", "龍笛", "笙", "西洋五線譜"}));
    EXPECT_EQ(dialog.instList()->currentText(), QStringLiteral("尺八"));
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("尺八譜"));
    EXPECT_EQ(ChannelAddDialog::defaultName(13), QStringLiteral("西洋五線譜譜"));
}

TEST(ChannelAddDialog, TheOfferedNameFollowsTheInstrumentUntilTheUserWritesOne) {
    ChannelAddDialog dialog(QString(), 0, nullptr);
    QLineEdit* field = dialog.nameField();
    // The steps share one dialog and depend on their order, since the default that may be replaced
    // is that of the entry chosen in the step before.
    const struct Step {
        const char* typed;  // typed over the field first, or null
        int entry;
        const char* expected;
    } steps[] = {
        {nullptr, 3, "箏譜"},     {nullptr, 11, "龍笛譜"},
        {nullptr, 11, "龍笛譜"},   // the same entry again keeps its own name
        {"私の笛", 1, "私の笛"},   // a name of the user's own stays
        {"私の笛", 1, "私の笛"},   // also when the same entry is chosen again
        {"", 13, "西洋五線譜譜"},  // an emptied field is filled again
        {"篠笛譜", 2, "篠笛譜"},   // only the default of the entry chosen before counts
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        if (s.typed) {
            field->clear();
            field->insert(QString::fromUtf8(s.typed));
        }
        // In the last step the field holds 篠笛譜, the default of entry 1, but entry 13 was chosen
        // before. Its default is 西洋五線譜譜, so the text counts as the user's own and stays.
        choose(dialog.instList(), s.entry);
        // inst follows the list at once, without waiting for OK.
        EXPECT_EQ(dialog.inst, s.entry);
        EXPECT_EQ(field->text(), QString::fromUtf8(s.expected));
    }
}

TEST(ChannelAddDialog, OkTakesTheFieldAsItIsAndCancelTakesNothing) {
    for (const char* text : {"", "尺八譜", "a,b"}) {
        ChannelAddDialog dialog(QString(), 0, nullptr);
        dialog.nameField()->setText(QString::fromUtf8(text));
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.name, QString::fromUtf8(text));
    }
    ChannelAddDialog dialog(QString(), 0, nullptr);
    dialog.nameField()->setText(QStringLiteral("x"));
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Typing alone does not write name, so after Cancel it is still empty.
    EXPECT_TRUE(dialog.name.isEmpty());
}

TEST(ChannelAddDialog, LineBreaksAndControlCharactersInANameBecomeSpaces) {
    ChannelAddDialog dialog(QString(), 0, nullptr);
    QLineEdit* field = dialog.nameField();
    field->clear();
    QApplication::clipboard()->setText(QStringLiteral("x\ny"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("x y"));
    // Whatever reaches the field, "OK" hands on one line.
    field->setText(
        QStringLiteral("a\r\nb\tc\x01"
                       "d\u2028e"));
    // The pair \r\n gives one space, as do the tab, \x01 and U+2028 each. The literal is split
    // after \x01 because the d would otherwise be read as a further hex digit.
    dialog.okButton()->click();
    EXPECT_EQ(dialog.name, QStringLiteral("a b c d e"));
}

TEST(ChannelAddDialog, ANameIsAsLongAsADocumentFileGivesBack) {
    // What is typed saves and reopens whole: the field takes the longest
    // name a file gives back, and no more.
    const QString name(MelokuTextLimits::maxNameChars, QChar(u'笛'));
    // The second text is two characters too long and is cut to the limit, so both passes give the
    // same name.
    for (const QString& typed : QStringList{name, name + QStringLiteral("笛笛")}) {
        ChannelAddDialog dialog(QString(), 0, nullptr);
        dialog.nameField()->setText(typed);
        dialog.okButton()->click();
        EXPECT_EQ(dialog.name, name);
    }
}

TEST(ChannelAddOnteiDialog, OkWithoutAChoiceGivesKateiShamisenPlayedAsShakuhachi) {
    ChannelAddOnteiDialog dialog(0, 0, nullptr);
    EXPECT_EQ(entriesOf(dialog.notationList()),
              (QStringList{"三味線(家庭式譜)", "箏", "十七絃箏"}));
    EXPECT_EQ(entriesOf(dialog.playList()), (QStringList{"尺八", "篠笛", "三味線", "箏"}));
    dialog.okButton()->click();
    // Notation entries are offset by two from the stored kind: entry 0 gives 2 and entry 2 gives
    // 4. The play list has no offset; its entry 3 gives 3.
    EXPECT_EQ(dialog.subInst, 2);
    EXPECT_EQ(dialog.playInst, 0);

    ChannelAddOnteiDialog chosen(0, 0, nullptr);
    choose(chosen.notationList(), 2);
    choose(chosen.playList(), 3);
    chosen.okButton()->click();
    EXPECT_EQ(chosen.subInst, 4);
    EXPECT_EQ(chosen.playInst, 3);
}

// ---------------------------------------------------------------- convert

TEST(DocChangeDialog, TargetEntriesSkipTaikoAndNarimono) {
    const struct {
        int entry;
        qint64 kind;
    } cases[] = {{0, 0}, {6, 6}, {7, 9}, {8, 10}, {9, 11}, {10, 12}, {11, 13}};
    // Kinds 7 and 8 are left out of this list, so entries up to 6 equal their kind and later ones
    // lie two below it: entry 7 is kind 9, entry 11 is kind 13.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        DocChangeDialog dialog({QStringLiteral("a")}, nullptr);
        choose(dialog.targetList(), c.entry);
        dialog.okButton()->click();
        EXPECT_EQ(dialog.inst, c.kind);
    }
    DocChangeDialog dialog({QStringLiteral("a")}, nullptr);
    EXPECT_EQ(entriesOf(dialog.targetList()),
              (QStringList{"尺八", "篠笛", "三味線", "箏", "十七絃箏", "大正琴", "沖縄三線", "琵琶",
                           "篳篥", "龍笛", "笙", "西洋五線譜"}));
}

TEST(DocChangeDialog, OkUntouchedConvertsTheFirstPartIntoShakuhachiWithoutAName) {
    DocChangeDialog dialog({QStringLiteral("一"), QStringLiteral("二")}, nullptr);
    EXPECT_EQ(dialog.partList()->currentText(), QStringLiteral("一"));
    EXPECT_TRUE(dialog.nameField()->text().isEmpty());
    dialog.okButton()->click();
    EXPECT_EQ(dialog.ch, 0);
    EXPECT_EQ(dialog.inst, 0);
    EXPECT_TRUE(dialog.name.isEmpty());
}

TEST(PartListsOfTheDialogs, TwoPartsOfOneNameAreTwoChoices) {
    const QStringList names{QStringLiteral("尺八譜"), QStringLiteral("箏譜"),
                            QStringLiteral("箏譜")};
    DocChangeDialog convert(names, nullptr);
    // Entries 1 and 2 have the same text. A lookup by text would find 1, so the 2 shows that ch
    // comes from the position in the list.
    choose(convert.partList(), 2);
    convert.okButton()->click();
    EXPECT_EQ(convert.ch, 2);
    KeyChangeDialog transpose(names, nullptr);
    choose(transpose.partList(), 2);
    transpose.okButton()->click();
    EXPECT_EQ(transpose.ch, 2);
}

// ---------------------------------------------------------------- transpose

TEST(KeyChangeDialog, TenStepsWithoutZeroStartingOnOneUp) {
    KeyChangeDialog dialog({QStringLiteral("a")}, nullptr);
    EXPECT_EQ(entriesOf(dialog.stepList()),
              (QStringList{"-5", "-4", "-3", "-2", "-1", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(dialog.stepList()->currentText(), QStringLiteral("1"));
    dialog.okButton()->click();
    EXPECT_EQ(dialog.ch, 0);
    // step is the position in the list, not the semitones: position 5 is "1", because no 0 follows
    // the -1 at position 4. semitonesOf translates it, 0 to -5 and 9 to 5.
    EXPECT_EQ(dialog.step, 5);
    for (qint64 step = 0; step < 10; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(KeyChangeDialog::semitonesOf(step),
                  KeyChangeDialog::stepEntries().at(step).toLongLong());
    }
}

// ---------------------------------------------------------------- properties

class ChannelInfoDialogTest : public ::testing::Test {
  protected:
    // Makes part 0 of the start-up document a part of this kind and style,
    // current, with one snapshot and no unsaved change.
    void useFirstPart(qint64 inst, qint64 style, qint64 subInst = 0) {
        MelokuChData& part = *data().chList[0];
        part.inst = inst;
        part.style = style;
        part.subInst = subInst;
        data().chNameList[0] = QStringLiteral("元の名前");
        repository.changeCh(0);
        // The snapshot is taken after the part is set up, so it holds the state that an undo
        // returns to, and edited is cleared last so that the setup does not count as a change.
        repository.clearHistory();
        repository.saveHistory();
        data().edited = false;
    }
    MelokuData& data() { return repository.getData(); }
    qint64 style() { return data().chList[0]->style; }

    RecordingNoticeService notices;
    MelokuRepository repository;
};

TEST_F(ChannelInfoDialogTest, NarimonoBoxChangesBitTwoAndKeepsTheOthers) {
    // The box stands for the bit of value 4; the lower two bits pass through. 7 opens ticked and a
    // click leaves 3, while 3 opens unticked and a click gives 7. Without a click OK keeps the
    // style.
    const struct {
        qint64 before;
        bool ticked;
        bool click;
        qint64 after;
    } cases[] = {
        {7, true, true, 3},  {3, false, true, 7},  {4, true, false, 4},
        {0, false, true, 4}, {1, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        useFirstPart(8, c.before);
        ChannelInfoDialog dialog(repository, nullptr);
        ASSERT_NE(dialog.fluteBox(), nullptr);
        EXPECT_EQ(dialog.styleList(), nullptr);
        EXPECT_EQ(dialog.fluteBox()->isChecked(), c.ticked);
        if (c.click) dialog.fluteBox()->click();
        dialog.okButton()->click();
        EXPECT_EQ(style(), c.after);
    }
}

TEST_F(ChannelInfoDialogTest, SchoolAndNotationListsStoreTheChosenIndex) {
    useFirstPart(0, 0);
    {
        ChannelInfoDialog dialog(repository, nullptr);
        ASSERT_NE(dialog.styleList(), nullptr);
        EXPECT_EQ(entriesOf(dialog.styleList()), (QStringList{"琴古流", "都山流"}));
        EXPECT_EQ(dialog.styleList()->currentText(), QStringLiteral("琴古流"));
        choose(dialog.styleList(), 1);
        dialog.okButton()->click();
    }
    EXPECT_EQ(style(), 1);
    repository.changeCh(0);
    EXPECT_EQ(repository.getScaleData().labelList, Def::createScaleData(0, 0, 1, 7).labelList);

    useFirstPart(2, 1);
    ChannelInfoDialog dialog(repository, nullptr);
    ASSERT_NE(dialog.styleList(), nullptr);
    EXPECT_EQ(entriesOf(dialog.styleList()),
              (QStringList{"文化譜", "家庭式譜", "研精会譜", "青柳譜"}));
    EXPECT_EQ(dialog.styleList()->currentText(), QStringLiteral("家庭式譜"));
    choose(dialog.styleList(), 3);
    dialog.okButton()->click();
    EXPECT_EQ(style(), 3);
}

TEST_F(ChannelInfoDialogTest, ALyricsPitchPartShowsTheRowsOfItsNotation) {
    // For kind 15 the rows depend on subInst: 2 gives the style list of kind 2, and 3 gives
    // neither list nor box, as for kind 3. A row that is not there shows as a null pointer.
    useFirstPart(15, 1, 2);
    ChannelInfoDialog shamisen(repository, nullptr);
    ASSERT_NE(shamisen.styleList(), nullptr);
    EXPECT_EQ(shamisen.styleList()->currentText(), QStringLiteral("家庭式譜"));
    useFirstPart(15, 0, 3);
    ChannelInfoDialog koto(repository, nullptr);
    EXPECT_EQ(koto.styleList(), nullptr);
    EXPECT_EQ(koto.fluteBox(), nullptr);
}

TEST_F(ChannelInfoDialogTest, AStyleOutsideItsListShowsNoEntryAndIsKept) {
    // The list has entries 0 to 3, so 9 cannot be shown. Index -1 means no choice: OK must neither
    // write it back as the style nor record a snapshot.
    useFirstPart(2, 9);
    {
        ChannelInfoDialog dialog(repository, nullptr);
        EXPECT_EQ(dialog.styleList()->currentIndex(), -1);
        dialog.okButton()->click();
    }
    EXPECT_EQ(style(), 9);
    EXPECT_EQ(data().historyList.size(), 1);
    ChannelInfoDialog dialog(repository, nullptr);
    choose(dialog.styleList(), 0);
    dialog.okButton()->click();
    EXPECT_EQ(style(), 0);
}

TEST_F(ChannelInfoDialogTest, AKotoPartHasTheNameRowOnlyAndOkWritesTheName) {
    useFirstPart(3, 0);
    ChannelInfoDialog dialog(repository, nullptr);
    EXPECT_EQ(dialog.styleList(), nullptr);
    EXPECT_EQ(dialog.fluteBox(), nullptr);
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("元の名前"));
    // An empty name is stored as it is, with no fallback to the old one.
    dialog.nameField()->setText(QString());
    dialog.okButton()->click();
    EXPECT_EQ(data().chNameList[0], QString());
    EXPECT_EQ(style(), 0);
}

TEST_F(ChannelInfoDialogTest, OkAfterAChangeRecordsOneSnapshotThatOneUndoTakesBack) {
    useFirstPart(0, 1);
    {
        // Three passes start from one snapshot: OK without a change and Cancel after one leave the
        // history at 1 entry, OK after a change makes it 2, and a single undo brings the old name
        // back.
        ChannelInfoDialog dialog(repository, nullptr);
        dialog.okButton()->click();
    }
    EXPECT_EQ(data().historyList.size(), 1) << "nothing changed, nothing recorded";
    EXPECT_FALSE(data().edited);
    {
        ChannelInfoDialog dialog(repository, nullptr);
        dialog.nameField()->setText(QStringLiteral("新しい名前"));
        dialog.cancelButton()->click();
    }
    EXPECT_EQ(data().chNameList[0], QStringLiteral("元の名前"));
    EXPECT_EQ(data().historyList.size(), 1);
    {
        ChannelInfoDialog dialog(repository, nullptr);
        dialog.nameField()->setText(QStringLiteral("新しい名前"));
        dialog.okButton()->click();
    }
    EXPECT_EQ(data().chNameList[0], QStringLiteral("新しい名前"));
    EXPECT_EQ(data().historyList.size(), 2);
    EXPECT_TRUE(data().edited);
    repository.undo();
    EXPECT_EQ(data().chNameList[0], QStringLiteral("元の名前"));
}

}  // namespace
