/*
 * Drives TuningDialog through its own widgets and checks what it shows and what reaches the
 * document. Insert and edit dialogs take their part and column from the repository and write there
 * on OK, while create dialogs get an instrument kind through setInfo() and hand the choice back
 * through getTuning(). A preset has a base pitch list; a free tuning has one box per string
 * instead. In that grid string 1 shows entry key + 12 and each further string adds its offset from
 * customList, so a koto of 13 strings has 12 offsets.
 */
#include "view/dialogs/meloku_view_dialog_tuning.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "model/def/def.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/waits.h"
#include "view/canvas/meloku_viewmodel_edit.h"

namespace {

constexpr qint64 kShamisenPart = 0;
constexpr qint64 kKotoPart = 3;
constexpr qint64 kKoto17Part = 4;
// Positions of the free tuning in the tuning list, the last entry for both instruments: 11 of 12
// for the koto and 1 of 2 for the other.
constexpr int kFreeKoto = 11;
constexpr int kFreeKoto17 = 1;

QStringList itemsOf(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The entry of each string in order, string 1 first; -1 stands for a box that shows nothing.
QList<int> shownEntries(const TuningDialog& d) {
    QList<int> out;
    for (const QComboBox* box : d.stringBoxes()) out << box->currentIndex();
    return out;
}

// `data` refers to the document inside `repo`, so a test can damage a stored tuning directly and
// then open a dialog on it.
class TuningDialogTest : public ::testing::Test {
  protected:
    // Returns a reference into the document, so writing to it changes the stored tuning. If the
    // part has none, the failure is recorded and the first tuning stands in, which requires a list
    // that is not empty.
    MelokuTuning& firstTuningOf(qint64 part) {
        for (const MelokuTuningPtr& t : data.tuningList)
            if (t->ch == part) return *t;
        ADD_FAILURE() << "no tuning of part " << part;
        return *data.tuningList.first();
    }
    // The dialog of `mode` for `part` with `column` marked, opened.
    std::unique_ptr<TuningDialog> open(DialogEditType mode, qint64 part, qint64 column) {
        // Part and column are set before the dialog is constructed, since it has only the
        // repository to learn them from.
        repo.changeCh(part);
        data.selectedPos = column;
        auto d = std::make_unique<TuningDialog>(mode, &repo);
        d->build();
        return d;
    }
    std::unique_ptr<TuningDialog> create(qint64 kind, qint64 subKind = 0) {
        auto d = std::make_unique<TuningDialog>(DialogEditType::create);
        // There is no repository in this mode, so the kind must be given before build() makes the
        // lists that depend on it.
        d->setInfo(kind, subKind);
        d->build();
        return d;
    }

    RecordingNoticeService notices;
    MelokuRepository repo;
    // Bound to `repo`, so it has to stay declared after it; the same holds for the view model
    // below.
    MelokuData& data = repo.getData();
    MelokuViewModelEdit vm{repo};
};

TEST_F(TuningDialogTest, PitchNamesRunFromA0ToGSharp4) {
    const QStringList names = TuningDialog::pitchNames();
    // Four octaves of twelve names. They start on A, but the number rises at C: entries 0 to 2 are
    // A 0, A# 0 and B 0, and entry 3 is C 1. Entry 17 is fourteen steps further, D 2.
    ASSERT_EQ(names.size(), 48);
    EXPECT_EQ(names.at(0), QStringLiteral("A 0"));
    EXPECT_EQ(names.at(2), QStringLiteral("B 0"));
    EXPECT_EQ(names.at(3), QStringLiteral("C 1"));
    EXPECT_EQ(names.at(17), QStringLiteral("D 2"));
    EXPECT_EQ(names.at(47), QStringLiteral("G# 4"));
}

TEST_F(TuningDialogTest, KotoInsertStartsOnHirajoshiAndAddsAtTheColumn) {
    auto d = open(DialogEditType::insert, kKotoPart, 96);
    EXPECT_EQ(d->tuningBox()->currentText(), QStringLiteral("平調子"));
    EXPECT_EQ(d->tuningBox()->count(), 12);
    EXPECT_EQ(d->tuningBox()->itemText(11), QStringLiteral("自由調絃"));
    ASSERT_TRUE(d->keyBox());
    EXPECT_EQ(d->keyBox()->currentIndex(), 5);
    EXPECT_EQ(d->keyBox()->currentText(), Def::standardScaleName(5, 3));
    EXPECT_TRUE(d->stringBoxes().isEmpty());
    const qsizetype before = data.tuningList.size();
    // Only the base pitch is changed, so the stored tuning must keep preset 0 and take 7 from the
    // list.
    d->keyBox()->setCurrentIndex(7);
    d->okButton()->click();
    ASSERT_EQ(data.tuningList.size(), before + 1);
    const MelokuTuning& added = *data.tuningList.last();
    EXPECT_EQ(added.ch, kKotoPart);
    EXPECT_EQ(added.position, 96);
    EXPECT_EQ(added.tuning, 0);
    EXPECT_EQ(added.key, 7);
    EXPECT_FALSE(vm.isInsertTuningAble()) << "one change per column";
}

// The change in force is the last one at or before the column. With one added at 64, columns 10
// and 63 still show the opening tuning (0, key 5), while 64 itself and 500 show the new one (2,
// key 7).
TEST_F(TuningDialogTest, EditShowsTheChangeInForceAtTheColumn) {
    repo.tuningAdd(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = kKotoPart, .position = 64, .tuning = 2, .key = 7, .customList = {}}));
    for (const auto& [column, tuning, key] : {std::tuple{10, 0, 5}, std::tuple{63, 0, 5},
                                              std::tuple{64, 2, 7}, std::tuple{500, 2, 7}}) {
        auto d = open(DialogEditType::edit, kKotoPart, column);
        EXPECT_EQ(d->tuningBox()->currentIndex(), tuning) << column;
        EXPECT_EQ(d->keyBox()->currentIndex(), key) << column;
    }
    // Edited in place: the change of the span, not a new one.
    auto d = open(DialogEditType::edit, kKotoPart, 100);
    d->tuningBox()->setCurrentIndex(4);
    const qsizetype before = data.tuningList.size();
    d->okButton()->click();
    EXPECT_EQ(data.tuningList.size(), before);
    // The added change is the last in the list and covers column 100, so it takes the new preset
    // and the part's first tuning keeps its own.
    EXPECT_EQ(data.tuningList.last()->tuning, 4);
    EXPECT_EQ(firstTuningOf(kKotoPart).tuning, 0);
}

TEST_F(TuningDialogTest, TheFirstFreeTuningShowsHirajoshiOnTheBasePitch) {
    auto d = open(DialogEditType::insert, kKotoPart, 96);
    d->tuningBox()->setCurrentIndex(kFreeKoto);
    ASSERT_EQ(d->stringBoxes().size(), 13);
    EXPECT_FALSE(d->keyBox());
    // Key 5 puts string 1 on entry 5 + 12 = 17, D 2. The first offset is -7, so string 2 shows 17
    // - 7 = 10, G 1.
    EXPECT_EQ(d->stringBoxes().at(0)->currentIndex(), 17);
    EXPECT_EQ(d->stringBoxes().at(0)->currentText(), QStringLiteral("D 2"));
    EXPECT_EQ(d->stringBoxes().at(1)->currentIndex(), 10);
    EXPECT_EQ(d->stringBoxes().at(1)->currentText(), QStringLiteral("G 1"));
    EXPECT_EQ(d->customList, (QList<qint64>{-7, -5, -4, 0, 1, 5, 7, 8, 12, 13, 17, 19}));
    EXPECT_EQ(d->stringBoxes().at(0)->width(), 100);
    QStringList texts;
    for (const QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("各絃の音程")));
    EXPECT_TRUE(texts.contains(QStringLiteral("斗")));
    EXPECT_TRUE(texts.contains(QStringLiteral("巾")));
}

// String 1 carries the base pitch, so moving it changes the key. The other strings must keep
// sounding the same, which means that every offset shifts the opposite way.
TEST_F(TuningDialogTest, MovingStringOneKeepsTheOtherStringsAndMovesTheBasePitch) {
    auto d = open(DialogEditType::insert, kKotoPart, 96);
    d->tuningBox()->setCurrentIndex(kFreeKoto);
    const QList<int> before = shownEntries(*d);
    // From 17 to 18 the key goes from 5 to 6. String 2 stays on entry 10, so its offset becomes 10
    // - 18 = -8.
    d->stringBoxes().at(0)->setCurrentIndex(18);
    EXPECT_EQ(d->key, 6);
    QList<int> expected = before;
    expected[0] = 18;
    EXPECT_EQ(shownEntries(*d), expected);
    EXPECT_EQ(d->customList.at(0), -8);

    d->stringBoxes().at(0)->setCurrentIndex(0);  // A 0
    // Entry 0 gives 0 - 12 = -12. A free tuning may hold a key below 0, and OK stores it
    // unchanged.
    EXPECT_EQ(d->key, -12);
    expected[0] = 0;
    EXPECT_EQ(shownEntries(*d), expected);

    d->stringBoxes().at(1)->setCurrentIndex(20);
    // String 1 is on entry 0 now, so the offset of string 2 equals its entry.
    EXPECT_EQ(d->customList.at(0), 20);
    d->okButton()->click();
    const MelokuTuning& added = *data.tuningList.last();
    EXPECT_EQ(added.tuning, kFreeKoto);
    EXPECT_EQ(added.key, -12);
    EXPECT_EQ(added.customList.at(0), 20);
    EXPECT_EQ(added.customList.size(), 12);
}

TEST_F(TuningDialogTest, CancelAfterGridChangesLeavesTheDocumentAlone) {
    firstTuningOf(kKotoPart).tuning = kFreeKoto;
    firstTuningOf(kKotoPart).customList = {-7, -5, -4, 0, 1, 5, 7, 8, 12, 13, 17, 19};
    // A copy, not a reference: otherwise the final check would compare the stored tuning with
    // itself.
    const MelokuTuning before = firstTuningOf(kKotoPart);
    auto d = open(DialogEditType::edit, kKotoPart, 10);
    ASSERT_EQ(d->stringBoxes().size(), 13);
    d->stringBoxes().at(0)->setCurrentIndex(20);
    d->stringBoxes().at(5)->setCurrentIndex(30);
    d->cancelButton()->click();
    EXPECT_EQ(firstTuningOf(kKotoPart), before);
}

TEST_F(TuningDialogTest, TaikoOffersThreeDrumsAndNoBasePitch) {
    auto d = create(7);
    EXPECT_EQ(itemsOf(d->tuningBox()),
              (QStringList{QStringLiteral("大太鼓"), QStringLiteral("中太鼓"),
                           QStringLiteral("小太鼓")}));
    EXPECT_EQ(d->tuningBox()->currentIndex(), 1);
    EXPECT_FALSE(d->keyBox());
    EXPECT_TRUE(d->stringBoxes().isEmpty());
}

TEST_F(TuningDialogTest, CreateModeStartsOnEachInstrumentsDefault) {
    // Each row holds the kind, the number of tunings, the name selected at the start and the
    // starting key.
    const QList<std::tuple<qint64, qint64, QString, qint64>> cases = {
        {0, 20, QStringLiteral("一尺八寸（D）"), 0},
        {1, 13, QStringLiteral("八本調子(C)"), 0},
        {2, 5, QStringLiteral("本調子"), 3},
        {3, 12, QStringLiteral("平調子"), 5},
        {4, 2, QStringLiteral("ダイアトニック調絃"), 5},
        {5, 4, QStringLiteral("ソプラノ音階"), 0},
        {6, 5, QStringLiteral("本調子"), 3},
        {9, 3, QStringLiteral("本調子"), 2},
    };
    for (const auto& [kind, count, shown, key] : cases) {
        auto d = create(kind);
        EXPECT_EQ(d->count, count) << kind;
        EXPECT_EQ(d->tuningBox()->count(), count) << kind;
        EXPECT_EQ(d->tuningBox()->currentText(), shown) << kind;
        EXPECT_EQ(d->key, key) << kind;
        // Kinds 0, 1 and 5 have no base pitch list, and their key stays 0.
        const bool hasKeyList = kind == 2 || kind == 3 || kind == 4 || kind == 6 || kind == 9;
        EXPECT_EQ(d->keyBox() != nullptr, hasKeyList) << kind;
        if (d->keyBox()) {
            EXPECT_EQ(d->keyBox()->currentIndex(), key) << kind;
        }
    }
    auto biwa = create(9);
    EXPECT_EQ(biwa->keyBox()->count(), 8);
    // A lyrics-pitch part chooses the tuning of the instrument it is written for.
    auto lyricsPitch = create(15, 3);
    EXPECT_EQ(lyricsPitch->inst, 3);
    EXPECT_EQ(lyricsPitch->tuningBox()->currentText(), QStringLiteral("平調子"));
    // Kinds without tunings keep the fields as they are.
    TuningDialog staff(DialogEditType::create);
    // Only the fields are read here, so the dialog is never built.
    staff.setInfo(13, 0);
    EXPECT_EQ(staff.count, 0);
    EXPECT_EQ(staff.tuning, 0);
    EXPECT_EQ(staff.key, 0);
}

// getTuning() fills in a tuning owned by the caller and leaves alone what the kind does not have:
// a shamisen preset keeps the string list, a flute keeps the key as well, and the free koto tuning
// brings its 12 offsets along.
TEST_F(TuningDialogTest, GetTuningCopiesOnlyWhatTheKindHas) {
    MelokuTuning target{.ch = 2, .position = 0, .tuning = 0, .key = 0, .customList = {1, 2}};
    auto shamisen = create(2);
    shamisen->tuningBox()->setCurrentIndex(2);
    shamisen->keyBox()->setCurrentIndex(6);
    shamisen->okButton()->click();
    shamisen->getTuning(target);
    EXPECT_EQ(target.tuning, 2);
    EXPECT_EQ(target.key, 6);
    EXPECT_EQ(target.customList, (QList<qint64>{1, 2})) << "the string list stays";

    MelokuTuning flute{.key = 4, .customList = {}};
    auto shinobue = create(1);
    // Called without pressing OK, so it hands over the current choice of the dialog, here the
    // default entry 7.
    shinobue->getTuning(flute);
    EXPECT_EQ(flute.tuning, 7);
    EXPECT_EQ(flute.key, 4) << "no base pitch to copy";

    MelokuTuning koto;
    auto kotoFree = create(3);
    kotoFree->tuningBox()->setCurrentIndex(kFreeKoto);
    kotoFree->getTuning(koto);
    EXPECT_EQ(koto.customList.size(), 12);
    EXPECT_EQ(koto.key, 5);
}

// ---------------------------------------------------------------- damaged and edge values

TEST_F(TuningDialogTest, StringsPastTheLastNameShowNothingAndKeepTheirOffsets) {
    // The last name is entry 47. Key 8 puts string 1 on 20, so only string 17 falls outside (20 +
    // 28 = 48). Key 11 starts at 23 and loses strings 16 and 17 (49 and 51), while string 15 just
    // fits at 47.
    for (qint64 key : {8, 11}) {
        MelokuTuning& t = firstTuningOf(kKoto17Part);
        t.tuning = kFreeKoto17;
        t.key = key;
        t.customList = {2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28};
        const MelokuTuning before = t;
        auto d = open(DialogEditType::edit, kKoto17Part, 0);
        ASSERT_EQ(d->stringBoxes().size(), 17);
        for (int s = 1; s <= 17; ++s) {
            const qint64 entry = key + 12 + (s == 1 ? 0 : before.customList.at(s - 2));
            EXPECT_EQ(d->stringBoxes().at(s - 1)->currentIndex(), entry < 48 ? entry : -1)
                << "key " << key << " string " << s;
        }
        // Accepting without a change must store the same offsets, also for the boxes that show -1.
        d->okButton()->click();
        EXPECT_EQ(firstTuningOf(kKoto17Part), before) << key;
    }
}

TEST_F(TuningDialogTest, APresetStoresTheBasePitchItsListShows) {
    // String 1 moved the base pitch; back on a preset, the list's entry counts.
    auto d = open(DialogEditType::insert, kKotoPart, 96);
    d->tuningBox()->setCurrentIndex(kFreeKoto);
    d->stringBoxes().at(0)->setCurrentIndex(40);
    // 40 - 12 = 28, which the preset's list has no entry for. Back on a preset the list stands at
    // 5 again, where the insert began, not at 28 reduced by octaves (4).
    EXPECT_EQ(d->key, 28);
    d->tuningBox()->setCurrentIndex(2);
    ASSERT_TRUE(d->keyBox());
    EXPECT_EQ(d->keyBox()->currentIndex(), 5);
    d->okButton()->click();
    EXPECT_EQ(data.tuningList.last()->key, 5);

    // Opened on a free tuning whose base pitch lies outside 0 to 11.
    for (const auto& [opening, shown] : {std::pair{-3, 9}, std::pair{26, 2}, std::pair{-12, 0}}) {
        MelokuTuning& t = firstTuningOf(kKotoPart);
        t.tuning = kFreeKoto;
        t.key = opening;
        t.customList = {};
        auto e = open(DialogEditType::edit, kKotoPart, 0);
        e->tuningBox()->setCurrentIndex(0);
        ASSERT_TRUE(e->keyBox());
        EXPECT_EQ(e->keyBox()->currentIndex(), shown) << opening;
        e->okButton()->click();
        // `t` still refers to the stored tuning because an edit changes it in place.
        EXPECT_EQ(t.key, shown) << opening;
    }
}

TEST_F(TuningDialogTest, AFreeListOfTheWrongLengthIsCompletedOrCut) {
    const QList<qint64> defaults = {-7, -5, -4, 0, 1, 5, 7, 8, 12, 13, 17, 19};
    // Stored list first, expected list second. Missing offsets are taken from the defaults at the
    // same positions, so {-6, -4} continues with the third default, -4; anything after the twelfth
    // is dropped.
    const QList<std::pair<QList<qint64>, QList<qint64>>> cases = {
        {{}, defaults},
        {{-6, -4}, {-6, -4, -4, 0, 1, 5, 7, 8, 12, 13, 17, 19}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& [stored, shown] : cases) {
        MelokuTuning& t = firstTuningOf(kKotoPart);
        t.tuning = kFreeKoto;
        t.key = 5;
        t.customList = stored;
        auto d = open(DialogEditType::edit, kKotoPart, 0);
        EXPECT_EQ(d->customList, shown);
        EXPECT_EQ(d->stringBoxes().size(), 13);
        d->okButton()->click();
        // OK writes the repaired list back, so the document then holds exactly 12 offsets.
        EXPECT_EQ(t.customList, shown);
    }
}

TEST_F(TuningDialogTest, RowsHaveTheCommonWidthsAndLists) {
    auto d = open(DialogEditType::edit, kShamisenPart, 0);
    EXPECT_EQ(d->tuningBox()->width(), 250);
    EXPECT_FALSE(d->tuningBox()->isEditable());
    EXPECT_EQ(
        itemsOf(d->tuningBox()),
        (QStringList{QStringLiteral("本調子"), QStringLiteral("二上り"), QStringLiteral("三下り"),
                     QStringLiteral("一下り（三上り）"), QStringLiteral("六下り")}));
    ASSERT_TRUE(d->keyBox());
    EXPECT_EQ(d->keyBox()->count(), 12);
    EXPECT_EQ(d->keyBox()->currentIndex(), 3);
    EXPECT_EQ(d->body()->width(), 600);
    EXPECT_EQ(d->okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(d->cancelButton()->text(), QStringLiteral("キャンセル"));
}

TEST_F(TuningDialogTest, TheDialogFitsItsRowsAndFollowsTheStringGrid) {
    // Two rows of a preset make a short dialog; the free tuning's grid of
    // thirteen strings makes it taller, and going back shrinks it again.
    auto d = open(DialogEditType::insert, kKotoPart, 96);
    d->show();
    // Applies the layout at once, so that the height read next is the settled one and can serve as
    // the baseline.
    d->layout()->activate();
    const int preset = d->height();
    EXPECT_EQ(d->body()->width(), 600);
    EXPECT_LT(d->body()->height(), 200) << "no empty band under two rows";
    d->tuningBox()->setCurrentIndex(kFreeKoto);
    ASSERT_EQ(d->stringBoxes().size(), 13);
    // The dialog is resized through the event loop, hence the wait. Thirteen strings have to add
    // more than 75 pixels to the preset's height.
    EXPECT_TRUE(waits::until([&] { return d->height() > preset + 3 * 25; }))
        << "four rows of strings";
    // The lower right corner of each box, in the body's coordinates, must lie inside the body, so
    // that no string is cut off.
    for (QComboBox* box : d->stringBoxes())
        EXPECT_TRUE(d->body()->rect().contains(box->mapTo(d->body(), box->rect().bottomRight())));
    d->tuningBox()->setCurrentIndex(0);
    EXPECT_TRUE(waits::until([&] { return d->height() == preset; }));
}

}  // namespace
