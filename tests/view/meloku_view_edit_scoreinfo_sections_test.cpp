// The instrument sections of the score-info panel, used as a user would:
// a click on a tile or check box, a pick in a drop-down, then the record.

#include "view/panels/meloku_view_edit_scoreinfo_sections.h"

#include <gtest/gtest.h>

#include "view/meloku_view_edit_scoreinfo_test_util.h"

namespace {

using scoreinfo_test::ScoreInfoTest;

// ---- wind instruments ------------------------------------------------------------

TEST_F(ScoreInfoTest, ShakuhachiHoleRowsWriteTheCodeHoleByHole) {
    // The panel tests keep this order: choose the instrument, make an event, append a record to
    // that instrument's list, then open the event. The record has to be there before open, because
    // the sections take their first state from it.
    usePart(0);
    MelokuNewScorePtr e = event(0);
    e->shakuhachiList.append(MelokuShakuhachi{.value = 3});
    open(e);
    QCheckBox* box = check(QStringLiteral("fingering"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("運指を指定する"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(shown(combo(QStringLiteral("hole0"))));

    box->click();
    // Read afresh each time: a write may move the record.
    const auto code = [&e] { return e->shakuhachiList.first().customFingering; };
    // The code is a decimal number with one digit per hole, each digit being the index of the
    // hole's state plus one. All five holes at 開, index 0, give 11111.
    EXPECT_EQ(code(), 11111);
    EXPECT_TRUE(shown(combo(QStringLiteral("hole0"))));
    EXPECT_EQ(holeStates(), QStringList(5, QStringLiteral("開")));

    choose(QStringLiteral("hole0"), QStringLiteral("閉"));  // 五孔
    // Row hole0 is the leading digit, and 閉 has index 1, so that digit becomes 2.
    EXPECT_EQ(code(), 21111);
    choose(QStringLiteral("hole4"), QStringLiteral("かざす"));  // 一孔
    // Row hole4 is the last digit, and かざす has index 3, so that digit becomes 4 while the earlier
    // pick stays.
    EXPECT_EQ(code(), 21114);
    // One snapshot for the tick and one for each of the two picks.
    EXPECT_EQ(newSnapshots(), 3);

    box->click();
    // Zero means that no fingering is given, so clearing the box drops the whole code and not just
    // the display.
    EXPECT_EQ(code(), 0);
    EXPECT_FALSE(shown(combo(QStringLiteral("hole0"))));
    // Ticked again, the rows start over from all open, as the code does.
    box->click();
    EXPECT_EQ(code(), 11111);
    EXPECT_EQ(holeStates(), QStringList(5, QStringLiteral("開")));
    choose(QStringLiteral("hole2"), QStringLiteral("半"));
    // The middle digit becomes 3 for 半, and nothing of the earlier 21114 comes back.
    EXPECT_EQ(code(), 11311);
}

TEST_F(ScoreInfoTest, AStoredShakuhachiCodeOpensHoleByHole) {
    usePart(0);
    MelokuNewScorePtr e = event(0);
    e->shakuhachiList.append(MelokuShakuhachi{.value = 3, .customFingering = 12341});
    open(e);
    // The box has no stored flag of its own in the record given here: a code other than zero is
    // enough to tick it.
    EXPECT_TRUE(check(QStringLiteral("fingering"))->isChecked());
    EXPECT_EQ(holeStates(),
              (QStringList{QStringLiteral("開"), QStringLiteral("閉"), QStringLiteral("半"),
                           QStringLiteral("かざす"), QStringLiteral("開")}));
    const auto* holes = group(QStringLiteral("scoreInfoContent"));
    ASSERT_NE(holes, nullptr);
    QStringList names;
    for (auto* l : holes->findChildren<QLabel*>()) names << l->text();
    // The names run from 五孔 down to 一孔, so a row's index and its hole number go in opposite
    // directions. As every label in the content is collected, the list also shows that there are
    // no others.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("五孔"), QStringLiteral("四孔"), QStringLiteral("三孔"),
                           QStringLiteral("二孔"), QStringLiteral("一孔")}));
}

TEST_F(ScoreInfoTest, AHoleStateOutsideTheListShowsNothingUntilAnotherRowWrites) {
    usePart(0);
    MelokuNewScorePtr e = event(0);
    // Valid digits are 1 to 4 here, so the 5 and the 0 match no state and their rows stay blank.
    e->shakuhachiList.append(MelokuShakuhachi{.value = 3, .customFingering = 15201});
    open(e);
    EXPECT_EQ(holeStates(), (QStringList{QStringLiteral("開"), QString(), QStringLiteral("閉"),
                                         QString(), QStringLiteral("開")}));
    EXPECT_EQ(e->shakuhachiList.first().customFingering, 15201) << "kept while shown";
    choose(QStringLiteral("hole4"), QStringLiteral("閉"));
    // A pick rebuilds the code from all five rows, and a blank row is written as 1. The states 0,
    // none, 1, none, 1 therefore become 11212, and the stray 5 and 0 are lost.
    EXPECT_EQ(e->shakuhachiList.first().customFingering, 11212);
    EXPECT_EQ(holeStates(),
              (QStringList{QStringLiteral("開"), QStringLiteral("開"), QStringLiteral("閉"),
                           QStringLiteral("開"), QStringLiteral("閉")}));
}

TEST_F(ScoreInfoTest, HoleCodesDecodeAndEncode) {
    using ScoreInfoSections::decodeHoles;
    using ScoreInfoSections::encodeHoles;
    // The arguments are the code, the number of holes and the number of states; each digit less
    // one is the state's index.
    EXPECT_EQ(decodeHoles(12341, 5, 4), (QList<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(decodeHoles(3111111, 7, 3), (QList<int>{2, 0, 0, 0, 0, 0, 0}));
    // With three states the digit 4 is out of range and decodes to -1, though it is valid for the
    // four states of the first case.
    EXPECT_EQ(decodeHoles(1411111, 7, 3), (QList<int>{0, -1, 0, 0, 0, 0, 0}));
    // A code that is too short counts as having leading zeros, 00111, so its first two holes
    // decode to -1.
    EXPECT_EQ(decodeHoles(111, 5, 4), (QList<int>{-1, -1, 0, 0, 0}));
    EXPECT_EQ(encodeHoles({1, 0, 0, 0, 3}), 21114);
    // Encoding turns -1 into the digit 1, the same as 開, so decoding and encoding again does not
    // preserve an out-of-range digit.
    EXPECT_EQ(encodeHoles({-1, 2, 0, 0, 0, 0, 0}), 1311111);
}

TEST_F(ScoreInfoTest, ARestOfTheBambooFlutesHasNoSection) {
    // Both lists get a rest, value -1, so one event body serves either instrument.
    for (qint64 inst : {0, 1}) {
        usePart(inst);
        MelokuNewScorePtr e = event(0);
        e->shakuhachiList.append(MelokuShakuhachi{.value = -1});
        e->shinobueList.append(MelokuShinobue{.value = -1});
        open(e);
        EXPECT_EQ(content(), nullptr) << inst;
    }
}

TEST_F(ScoreInfoTest, ShinobueHoleOneHalfAndTheOrnamentMark) {
    usePart(1);
    MelokuNewScorePtr e = event(0);
    e->shinobueList.append(MelokuShinobue{.value = 10});
    open(e);
    check(QStringLiteral("fingering"))->click();
    EXPECT_EQ(holeStates().size(), 7);
    choose(QStringLiteral("hole0"), QStringLiteral("半"));  // 一孔
    // On this flute row hole0 is 一孔, the reverse of the shakuhachi order, but it is still the
    // leading digit. 半 has index 2 and so writes 3 at the front of seven digits.
    EXPECT_EQ(e->shinobueList.first().customFingering, 3111111);
    EXPECT_EQ(combo(QStringLiteral("hole0"))->count(), 3);

    QCheckBox* ornament = check(QStringLiteral("ornament"));
    EXPECT_EQ(ornament->text(), QStringLiteral("この音符を装飾音にする"));
    ornament->click();
    EXPECT_EQ(e->shinobueList.first().ornament, 1);
    // The ornament mark is a separate field, and setting it must leave the fingering code as it
    // was.
    EXPECT_EQ(e->shinobueList.first().customFingering, 3111111);
    ornament->click();
    EXPECT_EQ(e->shinobueList.first().ornament, 0);
    // The fingering tick, the hole pick and the two ornament clicks each count once.
    EXPECT_EQ(newSnapshots(), 4);
}

TEST_F(ScoreInfoTest, HichirikiTechniqueAndTheFreeKanaOfBothGagakuWinds) {
    usePart(10);
    MelokuNewScorePtr note = event(0);
    // The record's type decides the section: type 1 offers a technique, while type 2 offers the
    // kana list with value 50 and nothing with value 3.
    note->hichirikiList.append(MelokuHichiriki{.type = 1, .value = 51});
    open(note);
    EXPECT_EQ(selected(QStringLiteral("technique")), QStringLiteral("無し"));
    click(QStringLiteral("technique"), QStringLiteral("叩き"));
    EXPECT_EQ(note->hichirikiList.first().technique, 1);

    MelokuNewScorePtr kana = event(0, 8);
    kana->hichirikiList.append(MelokuHichiriki{.type = 2, .value = 50, .variant = 3});
    open(kana);
    EXPECT_EQ(combo(QStringLiteral("kana"))->currentText(), QStringLiteral("エ"));
    // The stored variant is the index in this list, counted from zero: エ is 3, and ン, the last of
    // 46 entries, is 45.
    EXPECT_EQ(combo(QStringLiteral("kana"))->count(), 46);
    choose(QStringLiteral("kana"), QStringLiteral("ン"));
    EXPECT_EQ(kana->hichirikiList.first().variant, 45);

    MelokuNewScorePtr named = event(0, 16);
    named->hichirikiList.append(MelokuHichiriki{.type = 2, .value = 3});
    open(named);
    EXPECT_EQ(content(), nullptr);

    usePart(11);
    MelokuNewScorePtr ryuteki = event(0, 24);
    // 99 lies past the end of the list, and the drop-down falls back to the first kana, unlike the
    // hole rows, which go blank.
    ryuteki->ryutekiList.append(MelokuRyuteki{.type = 2, .value = 50, .variant = 99});
    open(ryuteki);
    EXPECT_EQ(combo(QStringLiteral("kana"))->currentText(), QStringLiteral("ア"));
    choose(QStringLiteral("kana"), QStringLiteral("ワ"));
    EXPECT_EQ(ryuteki->ryutekiList.first().variant, 43);
    MelokuNewScorePtr ryutekiNote = event(0, 32);
    ryutekiNote->ryutekiList.append(MelokuRyuteki{.type = 1, .value = 3});
    open(ryutekiNote);
    // A type 1 note has no section here, although the same type on the hichiriki has one.
    EXPECT_EQ(content(), nullptr);
}

// ---- koto, taishou-goto, narimono -----------------------------------------------

TEST_F(ScoreInfoTest, KotoSweepWithItsLastStringSurvivesReselection) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(5, 1));
    open(e);
    EXPECT_FALSE(shown(combo(QStringLiteral("lastString"))));
    click(QStringLiteral("technique"), QStringLiteral("流爪"));
    EXPECT_EQ(e->kotoList.first().technique, 8);
    // Picking the sweep tile stores only technique 8 at first. The list shows 一, but no string has
    // been written yet, so sweep is still 0.
    EXPECT_EQ(e->kotoList.first().sweep, 0);
    ASSERT_TRUE(shown(combo(QStringLiteral("lastString"))));
    EXPECT_EQ(combo(QStringLiteral("lastString"))->currentText(), QStringLiteral("一"));
    bool texted = false;
    // The caption is found by its text and must also be visible, since a hidden label would match
    // as well.
    for (auto* l : panel->findChildren<QLabel*>())
        texted |= l->text() == QStringLiteral("流爪で弾く最後の絃") && shown(l);
    EXPECT_TRUE(texted);
    choose(QStringLiteral("lastString"), QStringLiteral("五"));
    EXPECT_EQ(e->kotoList.first().technique, 0);
    // Choosing the string moves the whole choice into sweep and resets technique to 0. The number
    // joins technique and string: 流爪 counts from 60, so the fifth string gives 65.
    EXPECT_EQ(e->kotoList.first().sweep, 65);
    // With technique back at 0, the selected tile can only come from the sweep number.
    EXPECT_EQ(selected(QStringLiteral("technique")), QStringLiteral("流爪"));

    open(e);
    EXPECT_EQ(selected(QStringLiteral("technique")), QStringLiteral("流爪"));
    EXPECT_EQ(combo(QStringLiteral("lastString"))->currentText(), QStringLiteral("五"));

    click(QStringLiteral("technique"), QStringLiteral("無し"));
    EXPECT_EQ(e->kotoList.first().technique, 0);
    // 無し has to clear sweep too, or the tile would read as 流爪 again on the next opening.
    EXPECT_EQ(e->kotoList.first().sweep, 0);
    EXPECT_FALSE(shown(combo(QStringLiteral("lastString"))));
}

TEST_F(ScoreInfoTest, SeventeenStringSweepsReachTheUpperStrings) {
    usePart(4);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(15));
    open(e);
    click(QStringLiteral("technique"), QStringLiteral("裏連"));
    EXPECT_EQ(combo(QStringLiteral("lastString"))->count(), 17);
    choose(QStringLiteral("lastString"), QStringLiteral("１"));
    // 裏連 counts from 40. The strings after 十 are named １ to ７ and are numbers 11 to 17, so １ gives
    // 51 and ７ gives 57.
    EXPECT_EQ(e->kotoList.first().sweep, 51);
    choose(QStringLiteral("lastString"), QStringLiteral("７"));
    EXPECT_EQ(e->kotoList.first().sweep, 57);
    click(QStringLiteral("technique"), QStringLiteral("引連"));
    choose(QStringLiteral("lastString"), QStringLiteral("十"));
    // 引連 counts from 80, and the tenth string gives 90.
    EXPECT_EQ(e->kotoList.first().sweep, 90);
}

TEST_F(ScoreInfoTest, AThirteenStringPartShowsNoStringForAnUpperSweepAndKeepsIt) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    // A sweep of 55 is 裏連 ending on string 15, which a part of thirteen strings does not have. The
    // technique is still recognised, but the string list stays blank.
    e->kotoList.append(kotoRecord(5, 0, 55));
    open(e);
    EXPECT_EQ(selected(QStringLiteral("technique")), QStringLiteral("裏連"));
    ASSERT_TRUE(shown(combo(QStringLiteral("lastString"))));
    EXPECT_EQ(combo(QStringLiteral("lastString"))->currentText(), QString());
    click(QStringLiteral("repeatMark"), QStringLiteral("繰り返し記号を使用しない"));
    // Writing another field must not replace the string that could not be shown.
    EXPECT_EQ(e->kotoList.first().sweep, 55);
    choose(QStringLiteral("lastString"), QStringLiteral("巾"));
    // 巾 is the thirteenth string, 40 + 13.
    EXPECT_EQ(e->kotoList.first().sweep, 53);
}

TEST_F(ScoreInfoTest, KotoRestHasNoSectionAndTheSungSyllablesAreStored) {
    usePart(3);
    MelokuNewScorePtr rest = event(0);
    rest->kotoList.append(kotoRecord(-1));
    open(rest);
    EXPECT_EQ(content(), nullptr);

    MelokuNewScorePtr e = event(0, 8);
    e->kotoList.append(kotoRecord(52, 0, 0, QStringLiteral("ツン")));
    open(e);
    QLineEdit* f = field(QStringLiteral("kotoTextEditController"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(), QStringLiteral("ツン"));
    // Moving to the end without selecting makes the typed letter follow the stored text instead of
    // replacing it.
    f->end(false);
    QTest::keyClick(f, Qt::Key_A);
    EXPECT_EQ(e->kotoList.first().shoga, QStringLiteral("ツンa"));
    // One keystroke asks for exactly one repaint.
    EXPECT_EQ(newRepaints(), 1);
}

TEST_F(ScoreInfoTest, TaishouFingerMarkAndTechnique) {
    usePart(5);
    MelokuNewScorePtr e = event(0);
    e->taishouList.append(MelokuTaishou{.value = 4, .fingering = 2});
    open(e);
    EXPECT_EQ(selected(QStringLiteral("fingering")), QStringLiteral("二"));
    click(QStringLiteral("fingering"), QStringLiteral("五"));
    click(QStringLiteral("technique"), QStringLiteral("返し弾き"));
    // Both fields are checked after the two clicks, so a write to one that reset the other would
    // show.
    EXPECT_EQ(e->taishouList.first().fingering, 5);
    EXPECT_EQ(e->taishouList.first().technique, 2);

    MelokuNewScorePtr rest = event(0, 8);
    rest->taishouList.append(MelokuTaishou{.value = -1});
    open(rest);
    EXPECT_EQ(content(), nullptr);
}

TEST_F(ScoreInfoTest, NarimonoLineLabelsFollowTheDrumLine) {
    // The tile texts depend on the record's drum: the second and third name the pair of drums it
    // belongs to, the last two a single drum, such as 小鼓 for drum 2 and 太鼓左 for drum 4.
    struct Case {
        qint64 drum;
        QStringList labels;
    };
    const Case cases[] = {
        {0,
         {QStringLiteral("線を引かない"), QStringLiteral("直前の大鼓／小鼓に直線を引く"),
          QStringLiteral("直前の大鼓／小鼓に波線を引く"), QStringLiteral("直前のに直線を引く"),
          QStringLiteral("直前のに波線を引く")}},
        {2,
         {QStringLiteral("線を引かない"), QStringLiteral("直前の大鼓／小鼓に直線を引く"),
          QStringLiteral("直前の大鼓／小鼓に波線を引く"), QStringLiteral("直前の小鼓に直線を引く"),
          QStringLiteral("直前の小鼓に波線を引く")}},
        {4,
         {QStringLiteral("線を引かない"), QStringLiteral("直前の太鼓右／太鼓左に直線を引く"),
          QStringLiteral("直前の太鼓右／太鼓左に波線を引く"),
          QStringLiteral("直前の太鼓左に直線を引く"), QStringLiteral("直前の太鼓左に波線を引く")}},
    };
    usePart(8, 0, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drum);
        MelokuNewScorePtr e = event(0);
        e->narimonoList.append(MelokuNarimono{.drum = c.drum, .value = 1, .connectLine = 1});
        open(e);
        EXPECT_EQ(labels(QStringLiteral("connectLine")), c.labels);
        // The stored connectLine is the tile's index: 1 selects the second tile, and a click on
        // the last one stores 4.
        EXPECT_EQ(selected(QStringLiteral("connectLine")), c.labels.at(1));
        click(QStringLiteral("connectLine"), c.labels.at(4));
        EXPECT_EQ(e->narimonoList.first().connectLine, 4);
    }
    MelokuNewScorePtr call = event(0);
    // Drum 5 has no line to connect, so the event gets no section at all.
    call->narimonoList.append(MelokuNarimono{.drum = 5, .value = 1});
    open(call);
    EXPECT_EQ(content(), nullptr);
}

TEST_F(ScoreInfoTest, ANarimonoEventOfSeveralRecordsUsesTheSelectedPiece) {
    usePart(8, 0, 7);
    MelokuNewScorePtr e = event(0);
    e->count = 3;
    e->narimonoList = {MelokuNarimono{.drum = 1, .value = 1}, MelokuNarimono{.drum = 3, .value = 1},
                       MelokuNarimono{.drum = 6, .value = 1}};
    // The second argument picks the record, here index 1 with drum 3, and the labels and writes
    // must both follow it.
    open(e, 1);
    EXPECT_EQ(labels(QStringLiteral("connectLine")).at(3),
              QStringLiteral("直前の太鼓右に直線を引く"));
    click(QStringLiteral("connectLine"), QStringLiteral("直前の太鼓右に直線を引く"));
    // The first record keeps its 0, which shows that the click went to the selected piece only.
    EXPECT_EQ(e->narimonoList.at(0).connectLine, 0);
    EXPECT_EQ(e->narimonoList.at(1).connectLine, 3);
    // The same event can have a section for one piece and none for another.
    open(e, 2);
    EXPECT_EQ(content(), nullptr) << "a call row has no line";
}

// ---- shamisen, sanshin, biwa --------------------------------------------------------

TEST_F(ScoreInfoTest, ShamisenStringNumbersAreOfferedOnlyInKenseiNotation) {
    for (qint64 style : {0, 1, 2, 3}) {
        SCOPED_TRACE(style);
        usePart(2, 0, style);
        MelokuNewScorePtr e = event(0);
        e->shamisenList.append(MelokuShamisen{.value = 5});
        open(e);
        // The group must be present for style 2 and absent for the other three, so both directions
        // are checked in one line.
        EXPECT_EQ(group(QStringLiteral("stringShow")) != nullptr, style == 2);
        if (style != 2) continue;
        click(QStringLiteral("stringShow"), QStringLiteral("糸番号を表記する"));
        EXPECT_EQ(e->shamisenList.first().stringShow, 1);
    }
}

TEST_F(ScoreInfoTest, ShamisenNoteMarksAndTheRestString) {
    usePart(2);
    MelokuNewScorePtr e = event(0);
    e->shamisenList.append(MelokuShamisen{.value = 5});
    open(e);
    click(QStringLiteral("fingering"), QStringLiteral("IV"));
    click(QStringLiteral("technique"), QStringLiteral("スリ"));
    click(QStringLiteral("plectrum"), QStringLiteral("後撥"));
    // The reference is taken after the last click, because a write may move the record and leave
    // an older reference dangling.
    const MelokuShamisen& s = e->shamisenList.first();
    EXPECT_EQ(s.fingering, 4);
    EXPECT_EQ(s.technique, 3);
    EXPECT_EQ(s.plectrum, 1);

    MelokuNewScorePtr rest = event(0, 8);
    // A rest loses the fingering and technique rows and offers a string choice instead, whose
    // stored number matches the label: 2 is 2の糸.
    rest->shamisenList.append(MelokuShamisen{.value = -1, .stringNo = 2});
    open(rest);
    EXPECT_EQ(group(QStringLiteral("fingering")), nullptr);
    EXPECT_EQ(group(QStringLiteral("technique")), nullptr);
    EXPECT_EQ(selected(QStringLiteral("stringNo")), QStringLiteral("2の糸"));
    click(QStringLiteral("stringNo"), QStringLiteral("3の糸"));
    EXPECT_EQ(rest->shamisenList.first().stringNo, 3);
}

TEST_F(ScoreInfoTest, ShamisenTieRows) {
    usePart(2);
    MelokuNewScorePtr e = event(MelokuScore::kindTie);
    e->tieList.append(MelokuTie{.startString = 0, .endString = 2, .shape = 0});
    open(e);
    // String 0 means not set, and on the shamisen no tile is selected for it.
    EXPECT_EQ(selected(QStringLiteral("startString")), QString());
    EXPECT_EQ(selected(QStringLiteral("endString")), QStringLiteral("2の糸"));
    click(QStringLiteral("startString"), QStringLiteral("1の糸"));
    click(QStringLiteral("shape"), QStringLiteral("カギ線（文化譜のみ）"));
    // The whole record is compared, so the end string, which was not clicked, must still be 2.
    EXPECT_EQ(e->tieList.first(), (MelokuTie{.startString = 1, .endString = 2, .shape = 1}));
}

TEST_F(ScoreInfoTest, SanshinShowsItsSectionForNotesAndRests) {
    usePart(6);
    // Unlike the shamisen and koto, the sanshin gives a rest the same rows as a note, so the same
    // clicks must store the same numbers for both.
    for (qint64 value : {4, -1}) {
        SCOPED_TRACE(value);
        MelokuNewScorePtr e = event(0);
        e->sanshinList.append(MelokuSanshin{.value = value});
        open(e);
        click(QStringLiteral("technique"), QStringLiteral("小弾"));
        click(QStringLiteral("fingering"), QStringLiteral("３"));
        click(QStringLiteral("stringShow"), QStringLiteral("有り"));
        const MelokuSanshin& s = e->sanshinList.first();
        EXPECT_EQ(s.technique, 7);
        EXPECT_EQ(s.fingering, 3);
        EXPECT_EQ(s.stringShow, 1);
    }
}

TEST_F(ScoreInfoTest, BiwaStringTechniquesCarryTheirString) {
    usePart(9);
    MelokuNewScorePtr e = event(0);
    e->biwaList.append(MelokuBiwa{.value = 2});
    open(e);
    // Returns a copy read anew at each call, so no reference has to survive a write.
    const auto b = [&e] { return e->biwaList.first(); };
    EXPECT_FALSE(shown(combo(QStringLiteral("techniqueString"))));
    click(QStringLiteral("technique"), QStringLiteral("スクイ"));
    EXPECT_EQ(b().technique, 2);
    // スクイ needs no string, so its string stays 0 and the list stays hidden.
    EXPECT_EQ(b().techniqueString, 0);
    EXPECT_FALSE(shown(combo(QStringLiteral("techniqueString"))));
    click(QStringLiteral("technique"), QStringLiteral("シャン"));
    EXPECT_EQ(b().technique, 12);
    // シャン does need one, so picking it writes the first string at once, and the shown 一弦 is
    // already stored. The koto sweep differs: its string is written only when chosen.
    EXPECT_EQ(b().techniqueString, 1);
    ASSERT_TRUE(shown(combo(QStringLiteral("techniqueString"))));
    EXPECT_EQ(combo(QStringLiteral("techniqueString"))->currentText(), QStringLiteral("一弦"));
    choose(QStringLiteral("techniqueString"), QStringLiteral("三弦"));
    EXPECT_EQ(b().techniqueString, 3);

    open(e);
    EXPECT_EQ(selected(QStringLiteral("technique")), QStringLiteral("シャン"));
    EXPECT_EQ(combo(QStringLiteral("techniqueString"))->currentText(), QStringLiteral("三弦"));
    // Another string technique starts on the first string again.
    click(QStringLiteral("technique"), QStringLiteral("ハタキ撥"));
    EXPECT_EQ(b().techniqueString, 1);
    EXPECT_EQ(combo(QStringLiteral("techniqueString"))->currentText(), QStringLiteral("一弦"));
    choose(QStringLiteral("techniqueString"), QStringLiteral("二弦"));
    click(QStringLiteral("technique"), QStringLiteral("ユリ"));
    EXPECT_EQ(b().technique, 8);
    // Leaving the string techniques resets the string to 0, so the 二弦 chosen just before does not
    // linger in the record.
    EXPECT_EQ(b().techniqueString, 0);
    EXPECT_FALSE(shown(combo(QStringLiteral("techniqueString"))));

    click(QStringLiteral("fingering"), QStringLiteral("二本指"));
    EXPECT_EQ(b().fingering, 1);
}

TEST_F(ScoreInfoTest, ABiwaStringOutsideTheListShowsNothingAndIsKept) {
    usePart(9);
    MelokuNewScorePtr e = event(0);
    // Technique 4 takes a string, so the list is shown, but 7 matches none of its entries and the
    // text is empty.
    e->biwaList.append(MelokuBiwa{.value = 2, .technique = 4, .techniqueString = 7});
    open(e);
    ASSERT_TRUE(shown(combo(QStringLiteral("techniqueString"))));
    EXPECT_EQ(combo(QStringLiteral("techniqueString"))->currentText(), QString());
    click(QStringLiteral("fingering"), QStringLiteral("二本指"));
    // A write to the fingering keeps the 7; only a pick in the string list itself replaces it.
    EXPECT_EQ(e->biwaList.first().techniqueString, 7);
    choose(QStringLiteral("techniqueString"), QStringLiteral("四五弦"));
    // 四五弦 is stored as the single number 4.
    EXPECT_EQ(e->biwaList.first().techniqueString, 4);
}

TEST_F(ScoreInfoTest, ABiwaTieNeverSetShowsTheFirstStringWithoutWritingIt) {
    usePart(9);
    MelokuNewScorePtr e = event(MelokuScore::kindTie);
    e->tieList.append(MelokuTie{});
    open(e);
    // On the biwa an unset string, 0, is displayed as 一弦, where the shamisen tie shows no
    // selection.
    EXPECT_EQ(selected(QStringLiteral("startString")), QStringLiteral("一弦"));
    EXPECT_EQ(selected(QStringLiteral("endString")), QStringLiteral("一弦"));
    EXPECT_EQ(group(QStringLiteral("shape")), nullptr);
    // Opening must not turn that displayed default into an edit.
    EXPECT_EQ(newSnapshots(), 0);
    click(QStringLiteral("endString"), QStringLiteral("三弦"));
    EXPECT_EQ(e->tieList.first().endString, 3);
    // Setting the end string writes that field alone. The start still holds 0 although its tile
    // reads 一弦, so the display cannot be taken for the stored value.
    EXPECT_EQ(e->tieList.first().startString, 0);

    MelokuNewScorePtr set = event(MelokuScore::kindTie, 8);
    // Strings that are set use their own numbers, 2 for 二弦 and 4 for 四弦, so only 0 falls back to
    // the first tile.
    set->tieList.append(MelokuTie{.startString = 2, .endString = 4});
    open(set);
    EXPECT_EQ(selected(QStringLiteral("startString")), QStringLiteral("二弦"));
    EXPECT_EQ(selected(QStringLiteral("endString")), QStringLiteral("四弦"));
}

}  // namespace
