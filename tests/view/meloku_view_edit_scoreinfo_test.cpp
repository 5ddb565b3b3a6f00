/*
 * Exercises the side panel for the settings of one selected note box through its real widgets. A
 * test sets the kind of the current part, puts an event with its records into the document, opens
 * the panel on one piece of it, then clicks, types or pastes. It reads the event back and compares
 * the history snapshots and strip repaints with the counts taken when the panel was opened. The
 * part has to be set before the panel is built, because it helps decide which section appears.
 * Later tests cover events that have left the document, text clean-up, saving and drop-downs.
 */
#include "view/panels/meloku_view_edit_scoreinfo.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QWheelEvent>

#include "core/meloku_text_limits.h"
#include "support/score_list_access.h"
#include "support/waits.h"
#include "view/meloku_view_edit_scoreinfo_test_util.h"

namespace {

using scoreinfo_test::DropDown;
using scoreinfo_test::ScoreInfoTest;

// ---- frame and content ---------------------------------------------------------

TEST_F(ScoreInfoTest, NoBoxOrTwoBoxesGiveAnEmptyPanelOfZeroSize) {
    // With nothing selected build() still has to run through, and it must create no label at all,
    // not just shrink a filled panel to nothing.
    open(nullptr);
    EXPECT_TRUE(panel->isEmptyPanel());
    EXPECT_EQ(panel->size(), QSize(0, 0));
    EXPECT_EQ(panel->findChild<QLabel*>(), nullptr);

    usePart(3);
    MelokuNewScorePtr a = event(0);
    a->kotoList.append(kotoRecord(2));
    MelokuNewScorePtr b = event(0, 8);
    b->kotoList.append(kotoRecord(3));
    open(a);
    // The second box goes into `boxes`, from which the fixture deletes it, and into the selection,
    // which merely refers to it. open() cannot make this state, since it clears the selection
    // before it adds its one box.
    auto* second = new MelokuRectTracker(repository, viewModel, b);
    boxes.append(second);
    data().selectedTrackerList.append(second);
    // This panel was built for one box a moment ago, so the second build() must turn a filled
    // panel back into an empty one.
    panel->build();
    EXPECT_TRUE(panel->isEmptyPanel());
    EXPECT_EQ(panel->size(), QSize(0, 0));
}

TEST_F(ScoreInfoTest, OneBoxGivesTitleDividerAndCloseInAColumnOfTheWindowHeight) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(2));
    open(e);
    ASSERT_FALSE(panel->isEmptyPanel());
    // open() passes a window of 1400 by 900, so the height is 900 - 345 = 555. The width is 250
    // here and in the narrower window below.
    EXPECT_EQ(panel->size(), QSize(250, 900 - 345));
    auto* title = panel->findChild<QLabel*>(QStringLiteral("scoreInfoTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("音符の設定"));
    auto* close = panel->findChild<QPushButton*>(QStringLiteral("scoreInfoClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("閉じる"));

    // A window lower than the margin gives a panel of no height.
    MelokuViewEditScoreInfo low(repository, visible, QSize(800, 300));
    // 300 - 345 would be -45, so the height has to stop at 0 instead of becoming a negative size.
    low.build();
    EXPECT_EQ(low.size(), QSize(250, 0));
}

TEST_F(ScoreInfoTest, CloseLowersTheFlagAndKeepsTheSelection) {
    usePart(0);
    MelokuNewScorePtr e = event(0);
    e->shakuhachiList.append(MelokuShakuhachi{.value = 3});
    open(e);
    // Closing acts on the shared `visible` flag, and the test waits for it instead of reading it
    // right after the click. The box stays selected, so the panel can be shown again for the same
    // note.
    panel->findChild<QPushButton*>(QStringLiteral("scoreInfoClose"))->click();
    ASSERT_TRUE(waits::until([&] { return bool(!visible.value()); }));
    EXPECT_EQ(data().selectedTrackerList.size(), 1);
}

TEST_F(ScoreInfoTest, EventsWithoutASectionShowTitleAndCloseOnly) {
    struct Case {
        const char* what;
        qint64 inst;
        qint64 kind;
    };
    const Case cases[] = {
        {"breath mark", 0, MelokuScore::kindBreath},
        {"tie in a koto part", 3, MelokuScore::kindTie},
        {"taiko note", 7, MelokuScore::kindNote},
        {"shou note", 12, MelokuScore::kindNote},
        {"staff note", 13, MelokuScore::kindNote},
        {"note in a lyrics part", 14, MelokuScore::kindNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usePart(c.inst);
        MelokuNewScorePtr e = event(c.kind);
        // The event gets a tie, taiko, shou and seiyou record whatever its kind, so that a missing
        // section is due to the pairing of kind and part and not to an empty list.
        e->tieList.append(MelokuTie{.startString = 1, .endString = 1, .shape = 0});
        e->taikoList.append(MelokuTaiko{.hand = 1});
        e->shouList.append(MelokuShou{});
        e->seiyouList.append(MelokuSeiyou{});
        open(e);
        EXPECT_FALSE(panel->isEmptyPanel());
        // No section is not the same as an empty panel: the frame with its close button must still
        // be there, or the user could not dismiss it.
        EXPECT_EQ(content(), nullptr);
        EXPECT_NE(panel->findChild<QPushButton*>(QStringLiteral("scoreInfoClose")), nullptr);
    }
}

TEST_F(ScoreInfoTest, ContentByEventKindAndPanelKind) {
    using C = MelokuViewEditScoreInfo::Content;
    // The first argument is the event kind, the second the instrument. Kind 2 gives a comment in
    // part 3 but a lyric in part 14; kind 4 gives a tie for 2 and 9 and nothing for 6. With kind 0
    // the instrument decides, and an unknown one such as -1 gives none.
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(2, 3), C::comment);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(2, 14), C::lyric);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(5, 2), C::lyric);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(4, 2), C::tie);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(4, 9), C::tie);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(4, 6), C::none);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(3, 0), C::none);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(0, 11), C::wind);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(0, 4), C::koto);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(0, 5), C::taishou);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(0, 8), C::narimono);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(0, 6), C::sanshin);
    EXPECT_EQ(MelokuViewEditScoreInfo::contentFor(0, -1), C::none);
}

TEST_F(ScoreInfoTest, ALyricInAShamisenPartShowsTheLyricFieldOnly) {
    usePart(2);
    MelokuNewScorePtr e = event(MelokuScore::kindLyric);
    e->kashiList.append(MelokuKashi{.text = QStringLiteral("はる")});
    // The shamisen record is there on purpose: the event kind must win over a record that would
    // fit the instrument of the part.
    e->shamisenList.append(MelokuShamisen{.value = 3});
    open(e);
    QLineEdit* f = field(QStringLiteral("songTextEditController"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(), QStringLiteral("はる"));
    EXPECT_EQ(group(QStringLiteral("fingering")), nullptr) << "no shamisen section";
    EXPECT_EQ(field(QStringLiteral("commentTextEditController")), nullptr);
}

TEST_F(ScoreInfoTest, ACommentInALyricsPartEditsItsLyricEntry) {
    usePart(14);
    // The event carries both texts, "c" as comment and "k" as lyric, so the test can tell which
    // entry the field reads and which one it writes.
    MelokuNewScorePtr e = comment(QStringLiteral("c"));
    e->kashiList.append(MelokuKashi{.text = QStringLiteral("k")});
    open(e);
    QLineEdit* f = field(QStringLiteral("songTextEditController"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(), QStringLiteral("k"));
    bool titled = false;
    for (auto* l : panel->findChildren<QLabel*>()) titled |= l->text() == QStringLiteral("歌詞");
    EXPECT_TRUE(titled);
    // Puts the cursor behind the last character without selecting, so that the typed x lands after
    // the k whatever the cursor position was after the build.
    f->end(false);
    QTest::keyClick(f, Qt::Key_X);
    EXPECT_EQ(e->kashiList.first().text, QStringLiteral("kx"));
    EXPECT_EQ(e->commentList.first().text, QStringLiteral("c"));
}

TEST_F(ScoreInfoTest, ALyricsPitchPartTakesItsNotationInstrument) {
    // The second number, the sub-instrument 3, is what makes this part show the koto section; with
    // it a koto record can be edited in a part whose own instrument is 15.
    usePart(15, 3);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(4));
    open(e);
    click(QStringLiteral("technique"), QStringLiteral("消爪"));
    EXPECT_EQ(e->kotoList.first().technique, 1);
}

TEST_F(ScoreInfoTest, RecordListsTooShortForThePieceShowNoSection) {
    struct Case {
        qint64 inst;
        qint64 kind;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{5, 0}, Case{6, 0},
                         Case{8, 0}, Case{9, 0}, Case{10, 0}, Case{11, 0}, Case{2, 4}, Case{9, 4},
                         Case{2, 2}, Case{14, 2}, Case{2, 5}}) {
        SCOPED_TRACE(testing::Message() << "inst " << c.inst << " kind " << c.kind);
        usePart(c.inst);
        // One record for piece 0 in every note list, no payload entry; the
        // box shows piece 1.
        MelokuNewScorePtr e = event(c.kind);
        e->shakuhachiList.append(MelokuShakuhachi{});
        e->shinobueList.append(MelokuShinobue{});
        e->shamisenList.append(MelokuShamisen{});
        e->kotoList.append(kotoRecord(1));
        e->taishouList.append(MelokuTaishou{});
        e->sanshinList.append(MelokuSanshin{});
        e->narimonoList.append(MelokuNarimono{});
        e->biwaList.append(MelokuBiwa{});
        e->hichirikiList.append(MelokuHichiriki{});
        e->ryutekiList.append(MelokuRyuteki{.type = 2, .value = 50});
        // Piece 1 needs a second record, but each note list holds one, so its index equals the
        // list size. The panel must compare the two before it reads; the tie, comment and lyric
        // lists are empty and need the same check.
        open(e, 1);
        EXPECT_FALSE(panel->isEmptyPanel());
        EXPECT_EQ(content(), nullptr);
    }
}

// ---- how an edit is applied ----------------------------------------------------

TEST_F(ScoreInfoTest, EachTypedCharacterRecordsOneSnapshotAndRepaintsTheStrip) {
    usePart(3);
    MelokuNewScorePtr e = comment(QString());
    open(e);
    EXPECT_EQ(newSnapshots(), 0) << "building records nothing";
    EXPECT_EQ(newRepaints(), 0);
    QTest::keyClicks(field(QStringLiteral("commentTextEditController")), QStringLiteral("abc"));
    EXPECT_EQ(e->commentList.first().text, QStringLiteral("abc"));
    ASSERT_EQ(newSnapshots(), 3);
    EXPECT_EQ(newRepaints(), 3);
    // Looks up the comment text in one stored snapshot. The history size at opening is also the
    // index of the first snapshot added afterwards, which is why `snapshotsAtOpen` finds the state
    // after the letter a, and the last index the state after abc.
    const auto textIn = [this](qsizetype snapshot) {
        for (const auto& s : repository.historyScoreList(snapshot))
            if (s->kind == MelokuScore::kindComment) return s->commentList.first().text;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(textIn(snapshotsAtOpen), QStringLiteral("a"));
    EXPECT_EQ(textIn(snapshots() - 1), QStringLiteral("abc"));
    EXPECT_TRUE(data().edited);

    QTest::keyClick(field(QStringLiteral("commentTextEditController")), Qt::Key_Backspace);
    EXPECT_EQ(e->commentList.first().text, QStringLiteral("ab"));
    EXPECT_EQ(newSnapshots(), 4) << "a deleted character is a change too";
}

TEST_F(ScoreInfoTest, TheRepeatSignRecordsOneSnapshotAndLeavesTheStrip) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(5));
    open(e);
    // The choice is stored as 2 and can be undone like any other edit, but it does not ask for a
    // repaint of the strip, unlike the typed comment above.
    click(QStringLiteral("repeatMark"), QStringLiteral("常に繰り返し記号を使用"));
    EXPECT_EQ(e->kotoList.first().repeatMark, 2);
    EXPECT_EQ(newSnapshots(), 1);
    EXPECT_EQ(newRepaints(), 0);
}

TEST_F(ScoreInfoTest, WithoutAStripTheEditIsStillRecorded) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(5));
    // Leaves the `stripIsLive` hook of the panel as it was built, so the edit takes the path on
    // which no strip can be drawn.
    open(e, 0, /*stripLive=*/false);
    click(QStringLiteral("technique"), QStringLiteral("消爪"));
    EXPECT_EQ(e->kotoList.first().technique, 1);
    EXPECT_EQ(newSnapshots(), 1);
    EXPECT_EQ(newRepaints(), 0) << "no strip registered: nothing to repaint";
}

TEST_F(ScoreInfoTest, ChoosingWhatIsStoredAlreadyRecordsNothing) {
    usePart(2);
    MelokuNewScorePtr e = event(0);
    e->shamisenList.append(MelokuShamisen{.value = 3, .fingering = 2});
    open(e);
    // Nor does it tell the views of a change (the strip would be left
    // behind the document, no repaint following).
    const quint64 serial = repository.scoreJournal().serial();
    click(QStringLiteral("fingering"), QStringLiteral("II"));
    EXPECT_EQ(newSnapshots(), 0);
    EXPECT_EQ(repository.scoreJournal().serial(), serial);
    EXPECT_EQ(newRepaints(), 0);
    click(QStringLiteral("fingering"), QStringLiteral("III"));
    EXPECT_EQ(e->shamisenList.first().fingering, 3);
    EXPECT_EQ(newSnapshots(), 1);
}

TEST_F(ScoreInfoTest, ATupletPieceEditsItsOwnRecordOnly) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    // One event with three records stands for a tuplet, and the piece index of the box picks the
    // record. Opening piece 1 must lead the edit to index 1 and leave 0 and 2 at technique 0, with
    // the event's count and position untouched.
    e->count = 3;
    for (qint64 v : {2, 3, 4}) e->kotoList.append(kotoRecord(v));
    open(e, 1);
    click(QStringLiteral("technique"), QStringLiteral("スクイ爪"));
    EXPECT_EQ(e->kotoList.at(0).technique, 0);
    EXPECT_EQ(e->kotoList.at(1).technique, 2);
    EXPECT_EQ(e->kotoList.at(2).technique, 0);
    EXPECT_EQ(e->count, 3);
    EXPECT_EQ(e->position, 0);
}

TEST_F(ScoreInfoTest, AStaleEventIsNeverWrittenAndThePanelHides) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(5));
    // Stores the state that still holds the event, so that the undo further down has something to
    // return to.
    repository.saveHistory();

    // Deleted (as a cut or a deletion does) while the panel shows it.
    open(e);
    // The test's own pointer keeps the event alive after the deletion, as the box does for the
    // panel. The panel therefore cannot notice the loss by a missing object; it has to look the
    // event up in the document before it writes.
    viewModel.deleteScores({e});
    ASSERT_FALSE(data().scoreList.contains(e));
    const qsizetype before = snapshots();
    click(QStringLiteral("technique"), QStringLiteral("消爪"));
    EXPECT_EQ(e->kotoList.first().technique, 0);
    EXPECT_EQ(snapshots(), before);
    ASSERT_TRUE(waits::until([&] { return bool(!visible.value()); }));

    // Undone: the document holds equal events, but new ones.
    visible.setValue(true);
    // Undo puts a new object with equal contents into the document. The panel still refers to the
    // old one, so membership must be judged by identity: a comparison by value would take the old
    // event for a live one and record an edit that changes nothing in the document.
    repository.undo();
    ASSERT_EQ(data().scoreList.size(), 1);
    MelokuScorePtr restored = data().scoreList.first();
    ASSERT_EQ(*restored, *e);
    const qsizetype afterUndo = snapshots();
    click(QStringLiteral("technique"), QStringLiteral("スクイ爪"));
    EXPECT_EQ(restored->kotoList.first().technique, 0);
    EXPECT_EQ(e->kotoList.first().technique, 0);
    EXPECT_EQ(snapshots(), afterUndo);
    ASSERT_TRUE(waits::until([&] { return bool(!visible.value()); }));
}

TEST_F(ScoreInfoTest, AStaleSelectionBuildsAnEmptyPanel) {
    usePart(3);
    MelokuNewScorePtr e = event(0);
    e->kotoList.append(kotoRecord(5));
    // Empties the document but leaves `e` alive, so open() selects a box whose event is no longer
    // part of it; build() must then behave as if nothing were selected.
    writable(data().scoreList).clear();
    open(e);
    EXPECT_TRUE(panel->isEmptyPanel());
}

// ---- text fields ----------------------------------------------------------------

TEST_F(ScoreInfoTest, PastedLineBreaksAndControlCharactersBecomeSpaces) {
    usePart(3);
    MelokuNewScorePtr e = comment(QString());
    open(e);
    QLineEdit* f = field(QStringLiteral("commentTextEditController"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\u0001z\r\nw"));
    f->paste();
    // Seven characters remain: the line feed, the control character and the pair of carriage
    // return and line feed each become one space. The cursor has to end at 7, after the pasted
    // text, and the whole paste counts as one snapshot, not one per character.
    EXPECT_EQ(e->commentList.first().text, QStringLiteral("x y z w"));
    EXPECT_EQ(f->text(), QStringLiteral("x y z w"));
    EXPECT_EQ(f->cursorPosition(), 7);
    EXPECT_EQ(newSnapshots(), 1);
}

TEST_F(ScoreInfoTest, SingleLineTurnsEveryControlCharacterIntoOneSpace) {
    using ScoreInfoControls::singleLine;
    EXPECT_EQ(singleLine(QStringLiteral("a\tb\rc\nd\r\ne")), QStringLiteral("a b c d e"));
    EXPECT_EQ(singleLine(QStringLiteral("a\u2028b\u2029c\u007Fd\u0085e")),
              QStringLiteral("a b c d e"));
    // Ordinary commas, full-width commas and the ideographic space are text and not control
    // characters, so they must pass unchanged.
    EXPECT_EQ(singleLine(QStringLiteral("a,b，c　d")), QStringLiteral("a,b，c　d"));
}

TEST_F(ScoreInfoTest, ACommaIsTypedAsIsAndReopensAsAFullWidthComma) {
    usePart(3);
    MelokuNewScorePtr e = comment(QString());
    // Placed at tick 8, after the comment at 0, so that the comment comes first when the reopened
    // document is read in order.
    MelokuNewScorePtr k = event(0, 8);
    k->kotoList.append(kotoRecord(5));
    open(e);
    QTest::keyClicks(field(QStringLiteral("commentTextEditController")), QStringLiteral("a,b"));
    // Up to here the document keeps the plain comma; the full-width one appears after the round
    // trip through dataSave() and dataOpen(), not while typing.
    EXPECT_EQ(e->commentList.first().text, QStringLiteral("a,b"));
    open(k);
    QTest::keyClicks(field(QStringLiteral("kotoTextEditController")), QStringLiteral("c,d"));
    EXPECT_EQ(k->kotoList.first().shoga, QStringLiteral("c,d"));

    const QString saved = repository.dataSave().join(u'\n');
    MelokuRepository reopened;
    ASSERT_TRUE(reopened.dataOpen(saved));
    QStringList texts;
    for (const auto& s : reopened.getData().scoreList) {
        if (!s->commentList.isEmpty()) texts << s->commentList.first().text;
        if (!s->kotoList.isEmpty()) texts << s->kotoList.first().shoga;
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a，b"), QStringLiteral("c，d")}));
}

TEST_F(ScoreInfoTest, ALongCommentIsShownWholeAndSavesAndReopensIntact) {
    usePart(3);
    // One short of the longest text a document file gives back: the field
    // shows it whole, takes one more key and then no more, so that what is
    // typed reopens whole.
    QString longText;
    // Makes maxLineChars - 1 characters, running through 40 different letters so that a lost or
    // shifted stretch would show. The z then fills the last place and the y finds none, which is
    // why only the z is expected.
    for (qsizetype i = 0; i + 1 < MelokuTextLimits::maxLineChars; ++i)
        longText.append(QChar(char16_t(u'あ' + i % 40)));
    MelokuNewScorePtr e = comment(longText);
    open(e);
    QLineEdit* f = field(QStringLiteral("commentTextEditController"));
    EXPECT_EQ(f->text(), longText);
    f->end(false);
    QTest::keyClick(f, Qt::Key_Z);
    QTest::keyClick(f, Qt::Key_Y);
    longText.append(u'z');
    EXPECT_EQ(e->commentList.first().text, longText);

    const QString saved = repository.dataSave().join(u'\n');
    MelokuRepository reopened;
    ASSERT_TRUE(reopened.dataOpen(saved));
    ASSERT_EQ(reopened.getData().scoreList.size(), 1);
    EXPECT_EQ(reopened.getData().scoreList.first()->commentList.first().text, longText);
}

// ---- drop-downs ------------------------------------------------------------------

TEST_F(ScoreInfoTest, DropDownsAreChosenFromOnlyAndTakeNoFocus) {
    usePart(0);
    MelokuNewScorePtr e = event(0);
    e->shakuhachiList.append(MelokuShakuhachi{.value = 3, .customFingering = 11111});
    open(e);
    DropDown* c = combo(QStringLiteral("hole0"));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isEditable());
    EXPECT_EQ(c->focusPolicy(), Qt::NoFocus);

    // A turn of the wheel over it changes nothing.
    QWheelEvent wheel(QPointF(5, 5), c->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the drop-down, as happens when the pointer rests on it while the user
    // scrolls. A delta of -120 is one notch down and would normally step to the next entry and so
    // alter the note unnoticed.
    QCoreApplication::sendEvent(c, &wheel);
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_EQ(e->shakuhachiList.first().customFingering, 11111);
    EXPECT_EQ(newSnapshots(), 0);
}

}  // namespace
