/*
 * Pins down what a new document holds, what Def::melokuDataClear empties or leaves, and which ways
 * of replacing a document the compiler must refuse. The refusals are static_asserts, so a breach
 * stops the build before a test can run. The clearing tests share one fixture that fills the
 * document through SetUp and keeps its own shared pointers to the events and the tuning, so a test
 * can still look at those objects once the lists have let go of them. The last tests cover view
 * references that turn null with their object and the notifier's rule for when it signals.
 */
#include "model/document/meloku_data.h"

#include <gtest/gtest.h>

#include <QObject>
#include <type_traits>
#include <utility>

#include "model/def/def_data.h"
#include "support/score_list_access.h"

// The note boxes belong to the edit canvas; a bare QObject stands in for
// one here.
class MelokuRectTracker : public QObject {};

namespace {

// ---- Who may replace the document ----------------------------------------------------

// A document replaced past the repository would swap the event list with
// nothing recorded for the strip or the undo history, so such an assignment
// must not compile: not through document(), not through the base record,
// not by moving one whole object over (or out of, or swapping it with)
// another, and nobody but the repository and the clearing can make the pass
// that replaceDocument asks for. Each check is shown to see a replacement where
// one is possible (a plain record).
template <typename Data>
concept replacesTheDocument = requires(Data& data, Data& other) {
    // Both sides are lvalues, so this asks for the copy form. A requires-expression is only
    // checked for being well formed; nothing is assigned.
    data.document() = other.document();
};
template <typename Data, typename Document>
concept assignsThroughTheBase = requires(Data& data, Document&& other) {
    // The cast picks the assignment operator of the base, which a deleted or hidden operator in
    // the derived class would not block.
    static_cast<Document&>(data) = std::move(other);
};
template <typename Key>
concept makesAPass = requires {
    Key{};
};
// The open document moved over by another (`repository.getData() =
// std::move(fresh)`), or moved out of into a new object, which leaves it
// empty.
template <typename Data>
concept movesOver = requires(Data& data, Data& fresh) {
    // An rvalue also binds to a const reference, so this is false only when neither a move nor a
    // copy assignment can be used.
    data = std::move(fresh);
};
template <typename Data>
concept movesOut = requires(Data& data) {
    // Here too a copy constructor would satisfy the expression, so a false result rules out
    // copying as well as moving.
    Data(std::move(data));
};

// Has the implicit copy and move operations, and document() returns the record itself, so the
// concepts have something they must accept.
struct PlainRecord {
    QString title;
    PlainRecord& document() { return *this; }
};
// Derived without additions, so that the base cast in assignsThroughTheBase has a real base to
// reach.
struct PlainData : PlainRecord {};

// A concept whose expression is ill formed for some unrelated reason is false for every type, and
// the negated checks below would then pass without testing anything. These positive checks rule
// that out.
static_assert(replacesTheDocument<PlainRecord>);
static_assert(assignsThroughTheBase<PlainData, PlainRecord>);
static_assert(makesAPass<PlainRecord>);
static_assert(!replacesTheDocument<MelokuData>);
static_assert(!assignsThroughTheBase<MelokuData, MelokuDocument>);
// The check above offers an rvalue; this one offers a const lvalue, the plain copy of one base
// record over another.
static_assert(!std::is_assignable_v<MelokuDocument&, const MelokuDocument&>);
static_assert(!makesAPass<MelokuDocumentKey>);
static_assert(movesOver<PlainData>);
static_assert(movesOut<PlainData>);
static_assert(std::is_swappable_v<PlainData>);
static_assert(!movesOver<MelokuData>);
static_assert(!movesOut<MelokuData>);
// std::swap needs both move operations, so this follows from the two checks above until someone
// adds a swap overload for the type; then this line is what notices.
static_assert(!std::is_swappable_v<MelokuData>);

TEST(MelokuDataTest, NewDocumentIsEmptyWithInitialWorkingState) {
    const MelokuData d;
    EXPECT_TRUE(d.title.isEmpty());
    EXPECT_TRUE(d.author.isEmpty());
    EXPECT_TRUE(d.comment.isEmpty());
    EXPECT_TRUE(d.song.isEmpty());
    EXPECT_TRUE(d.chList.isEmpty());
    EXPECT_TRUE(d.chNameList.isEmpty());
    EXPECT_TRUE(d.tuningList.isEmpty());
    EXPECT_TRUE(d.beatList.isEmpty());
    EXPECT_TRUE(d.tempoList.isEmpty());
    EXPECT_TRUE(d.repeatList.isEmpty());
    EXPECT_TRUE(d.scoreList.isEmpty());
    EXPECT_FALSE(d.edited);
    EXPECT_TRUE(d.filePath.isEmpty());
    EXPECT_EQ(d.lastEditCh, 0);
    EXPECT_EQ(d.ch, 0);
    EXPECT_EQ(d.editViewWidth, 0.0);
    // Unlike the other plain numbers here, this one does not start at zero. The clearing fixture
    // sets it to 4, so a reset to 8 would show there.
    EXPECT_EQ(d.currentLength, 8);
    EXPECT_TRUE(d.scoreAddList.isEmpty());
    EXPECT_TRUE(d.scoreDeleteList.isEmpty());
    EXPECT_TRUE(d.trackerList.isEmpty());
    EXPECT_TRUE(d.selectedTrackerList.isEmpty());
    EXPECT_FALSE(d.selectedPos.has_value());
    EXPECT_FALSE(d.selectedRow.has_value());
    EXPECT_TRUE(d.selectedRange.isEmpty());
    EXPECT_FALSE(d.playing);
    // Compares with a default-built setting, so it cannot tell which values the defaults have; the
    // table in the next test fixes those one by one.
    EXPECT_EQ(d.setting, MelokuSetting{});
    EXPECT_EQ(d.copyChData, nullptr);
    EXPECT_TRUE(d.copyScoreList.isEmpty());
    EXPECT_TRUE(d.historyList.isEmpty());
    EXPECT_TRUE(d.fingeringNotifier.isNull());
    EXPECT_TRUE(d.scrollController.isNull());
    EXPECT_TRUE(d.viewEdit.isNull());
    EXPECT_TRUE(d.viewPosition.isNull());
    EXPECT_TRUE(d.viewScore.isNull());
    EXPECT_TRUE(d.viewAllGame.isNull());
    EXPECT_FALSE(d.shiftPressed);
    EXPECT_EQ(d.midiPlay, nullptr);
    EXPECT_TRUE(d.fingerNoteList.isEmpty());
    EXPECT_TRUE(d.version.isEmpty());
    EXPECT_FALSE(d.welcomeShown);
    // The loop goes over the addresses of the fields, so it reads the document's own image holders
    // and copies none of them.
    for (const MelokuImage* image :
         {&d.imageShamisenKateiSuriage, &d.imageShamisenKateiSurisage, &d.imageTaikoLarge,
          &d.imageNarimonoLarge, &d.imageBiwaLarge, &d.imageHichirikiLarge, &d.imageRyutekiLarge,
          &d.imageShouLarge}) {
        EXPECT_EQ(*image, nullptr);
    }
}

TEST(MelokuSettingTest, DefaultsAreTheDocumentedOnes) {
    // One row per switch. The member pointer lets a single loop read any of them, and the name is
    // there for the failure message, since a member pointer does not print as a field name.
    struct Case {
        const char* name;
        bool MelokuSetting::*field;
        bool expected;
    };
    const Case cases[] = {
        {"showWelcome", &MelokuSetting::showWelcome, true},
        {"printTitle", &MelokuSetting::printTitle, true},
        {"printAuthor", &MelokuSetting::printAuthor, true},
        {"printTuning", &MelokuSetting::printTuning, true},
        {"printTempo", &MelokuSetting::printTempo, true},
        {"printBeat", &MelokuSetting::printBeat, false},
        {"printRepeat", &MelokuSetting::printRepeat, false},
        {"printSong", &MelokuSetting::printSong, true},
        {"printShakuhachiRepeat", &MelokuSetting::printShakuhachiRepeat, true},
        {"printKotoRepeat", &MelokuSetting::printKotoRepeat, true},
        {"printShakuhachiFingering", &MelokuSetting::printShakuhachiFingering, false},
        {"printShinobueFingering", &MelokuSetting::printShinobueFingering, false},
        {"printShinobueKanji", &MelokuSetting::printShinobueKanji, false},
        {"outputMidiPitchBend", &MelokuSetting::outputMidiPitchBend, true},
        {"printShamisenSuri", &MelokuSetting::printShamisenSuri, false},
        {"printTuningPitch", &MelokuSetting::printTuningPitch, true},
        {"printAppName", &MelokuSetting::printAppName, true},
    };
    // Ties the table to the struct: with one-byte bools the 17 rows demand a size of 17. An 18th
    // switch makes the struct 18 bytes and stops the build until it has a row. This works as long
    // as the struct holds nothing but bools.
    static_assert(sizeof(MelokuSetting) == std::size(cases) * sizeof(bool));
    // Reads the settings out of a new document, so a constructor that altered them would be caught
    // too.
    const MelokuData d;
    for (const Case& c : cases) EXPECT_EQ(d.setting.*c.field, c.expected) << c.name;
}

// A document with something in every field that the clear must empty, and
// in every field that it must keep.
class MelokuDataClearTest : public ::testing::Test {
  protected:
    // Values that a clear must keep are chosen to differ from those of a new document, such as
    // currentLength 4 against 8 or printBeat true against false. Otherwise a field that was reset
    // would look like one that was kept.
    void SetUp() override {
        d.title = QStringLiteral("六段");
        d.author = QStringLiteral("八橋検校");
        d.comment = QStringLiteral("一行目\n二行目");
        d.song = QStringLiteral("歌");
        for (int i = 0; i < 3; ++i) {
            d.chList.append(std::make_shared<MelokuChData>(
                MelokuChData{.inst = 3, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}));
            d.chNameList.append(QStringLiteral("パート%1　箏").arg(i + 1));
        }
        // Held by the fixture as well as by tuningList, so it outlives the clearing of the list
        // and its twelve offsets can be looked at afterwards.
        freeTuning = std::make_shared<MelokuTuning>(
            MelokuTuning{.ch = 0,
                         .position = 0,
                         .tuning = 11,
                         .key = 3,
                         .customList = {2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28}});
        d.tuningList.append(freeTuning);
        d.beatList.append(std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}));
        d.tempoList.append(std::make_shared<MelokuTempo>(MelokuTempo{.position = 0,
                                                                     .kind = 0,
                                                                     .bpm = 120,
                                                                     .bpm2 = 120,
                                                                     .changePoint = 0,
                                                                     .signature = {4, 4}}));
        d.repeatList.append(std::make_shared<MelokuRepeat>(
            MelokuRepeat{.position = 32, .length = 64, .count = 2, .mark = 0}));

        // Two instrument lists are filled on one event, so the test can tell that the clear
        // empties both and not just the first.
        note = std::make_shared<MelokuScore>();
        note->length = 8;
        note->kotoList = {MelokuKoto{.value = 5, .shoga = QStringLiteral("テン")}};
        note->shamisenList = {MelokuShamisen{}};
        // The lyric, the comment and the tie each carry a payload in a list of their own; these
        // are the lists the clear must leave alone.
        lyric = std::make_shared<MelokuScore>();
        lyric->kind = MelokuScore::kindLyric;
        lyric->ch = 2;
        lyric->kashiList = {MelokuKashi{QStringLiteral("はる")}};
        comment = std::make_shared<MelokuScore>();
        comment->kind = MelokuScore::kindComment;
        comment->commentList = {MelokuComment{0, QStringLiteral("序")}};
        tie = std::make_shared<MelokuScore>();
        tie->kind = MelokuScore::kindTie;
        tie->tieList = {MelokuTie{1, 1, 0}};
        // The list shares these objects with the fixture members rather than holding clones. That
        // is what lets a test see a change made to the events themselves and not just to the list.
        writable(d.scoreList) = {note, lyric, comment, tie};

        d.edited = true;
        d.filePath = QStringLiteral("/tmp/六段.mlk");
        d.lastEditCh = 2;
        d.ch = 2;
        d.editViewWidth = 1234.5;
        d.currentLength = 4;
        // Registered for addition but absent from scoreList, so it shows where the clear stops.
        // The note registered for deletion below is in both lists.
        pending = std::make_shared<MelokuScore>();
        pending->kotoList = {MelokuKoto{}};
        writable(d.scoreAddList) = {pending};
        writable(d.scoreDeleteList) = {note};
        d.trackerList = {&box1, &box2};
        // box2 is in both tracker lists, one of which the clear empties while the other keeps its
        // entries.
        d.selectedTrackerList = {&box2};
        d.selectedPos = 64;
        d.selectedRow = 5;
        d.selectedRange = {32, 96};
        d.playing = true;
        d.setting.printBeat = true;
        d.setting.showWelcome = false;
        // The clipboard holds clones. Were it to share the note itself, emptying that note in the
        // clear would empty the clipboard with it.
        d.copyChData = d.chList[0]->clone();
        clipboardEvent = note->clone();
        d.copyScoreList = {clipboardEvent};
        d.historyList = {std::make_shared<MelokuData>()};
        d.shiftPressed = true;
        d.midiPlay = std::make_unique<MelokuMidiPlaySilent>();
        d.fingerNoteList = {NoteSet{5, 1, 0}};
        d.version = QStringLiteral("3.0.0-release.1");
        d.welcomeShown = true;
        d.fingeringNotifier = &notifier;
    }

    MelokuData d;
    std::shared_ptr<MelokuTuning> freeTuning;
    std::shared_ptr<MelokuScore> note, lyric, comment, tie, pending, clipboardEvent;
    // Members are destroyed in reverse order, so the boxes and the notifier go before the
    // document. Its references to them turn null instead of dangling, and it does not own them.
    MelokuRectTracker box1, box2;
    MelokuBoolNotifier notifier;
};

TEST_F(MelokuDataClearTest, EmptiesTheDocumentPart) {
    Def::melokuDataClear(d);
    EXPECT_TRUE(d.title.isEmpty());
    EXPECT_TRUE(d.author.isEmpty());
    EXPECT_TRUE(d.comment.isEmpty());
    EXPECT_TRUE(d.song.isEmpty());
    // Was 2 and goes back to 0, while lastEditCh, also set to 2, stays as it is.
    EXPECT_EQ(d.ch, 0);
    EXPECT_TRUE(d.chList.isEmpty());
    EXPECT_TRUE(d.chNameList.isEmpty());
    EXPECT_TRUE(d.tuningList.isEmpty());
    EXPECT_TRUE(d.beatList.isEmpty());
    EXPECT_TRUE(d.tempoList.isEmpty());
    EXPECT_TRUE(d.repeatList.isEmpty());
    EXPECT_TRUE(d.scoreList.isEmpty());
    // Only part of the selection goes: selectedTrackerList and selectedPos are emptied here, but
    // trackerList, selectedRow and selectedRange stand. A caller who wants those reset has to do
    // it apart from the clear.
    EXPECT_TRUE(d.selectedTrackerList.isEmpty());
    EXPECT_FALSE(d.selectedPos.has_value());
}

TEST_F(MelokuDataClearTest, KeepsTheWorkingState) {
    Def::melokuDataClear(d);
    EXPECT_EQ(d.lastEditCh, 2);
    // The clear leaves the flag as it finds it, so emptying a document does not by itself mark it
    // as unedited.
    EXPECT_TRUE(d.edited);
    EXPECT_EQ(d.filePath, QStringLiteral("/tmp/六段.mlk"));
    EXPECT_EQ(d.editViewWidth, 1234.5);
    EXPECT_EQ(d.currentLength, 4);
    // The lists hold pointers, so equality means the very same events are still registered, not
    // equal copies.
    EXPECT_EQ(d.scoreAddList, (QList<MelokuScorePtr>{pending}));
    EXPECT_EQ(d.scoreDeleteList, (QList<MelokuScorePtr>{note}));
    EXPECT_EQ(d.trackerList.size(), 2);
    EXPECT_EQ(d.trackerList[0].data(), &box1);
    EXPECT_EQ(d.selectedRow, 5);
    EXPECT_EQ(d.selectedRange, (QList<qint64>{32, 96}));
    EXPECT_TRUE(d.playing);
    EXPECT_TRUE(d.setting.printBeat);
    EXPECT_FALSE(d.setting.showWelcome);
    EXPECT_EQ(d.historyList.size(), 1);
    EXPECT_TRUE(d.shiftPressed);
    EXPECT_NE(d.midiPlay, nullptr);
    EXPECT_EQ(d.fingerNoteList, (QList<NoteSet>{{5, 1, 0}}));
    EXPECT_EQ(d.version, QStringLiteral("3.0.0-release.1"));
    EXPECT_TRUE(d.welcomeShown);
    EXPECT_EQ(d.fingeringNotifier.data(), &notifier);
}

TEST_F(MelokuDataClearTest, ClipboardSurvivesForAPasteIntoTheNewDocument) {
    Def::melokuDataClear(d);
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(d.copyChData, nullptr);
    EXPECT_EQ(d.copyChData->inst, 3);
    ASSERT_EQ(d.copyScoreList.size(), 1);
    EXPECT_EQ(d.copyScoreList[0], clipboardEvent);
    ASSERT_EQ(clipboardEvent->kotoList.size(), 1);
    EXPECT_EQ(clipboardEvent->kotoList[0].shoga, QStringLiteral("テン"));
}

// The clear does more than drop its references: it empties kotoList and shamisenList inside each
// event of the list. Whoever still holds such an event sees it without notes from then on, though
// length, ch and the other payload lists are unchanged.
TEST_F(MelokuDataClearTest, AnEventStillShownLosesItsNotesButKeepsItsPayload) {
    Def::melokuDataClear(d);
    // The test fixture still holds the events, as a note box would.
    EXPECT_TRUE(note->kotoList.isEmpty());
    EXPECT_TRUE(note->shamisenList.isEmpty());
    EXPECT_EQ(note->length, 8);
    EXPECT_EQ(lyric->kashiList, (QList<MelokuKashi>{{QStringLiteral("はる")}}));
    EXPECT_EQ(lyric->ch, 2);
    EXPECT_EQ(comment->commentList, (QList<MelokuComment>{{0, QStringLiteral("序")}}));
    EXPECT_EQ(tie->tieList, (QList<MelokuTie>{{1, 1, 0}}));
    // An event that was only registered for addition is not part of the
    // document and keeps its notes.
    EXPECT_EQ(pending->kotoList.size(), 1);
}

// As with the events, the object itself is altered: customList is emptied in place while tuning
// stays 11. Code that keeps a tuning across a clear must not count on finding its offsets.
TEST_F(MelokuDataClearTest, AFreeTuningStillHeldElsewhereLosesItsOffsets) {
    Def::melokuDataClear(d);
    EXPECT_TRUE(freeTuning->customList.isEmpty());
    EXPECT_EQ(freeTuning->tuning, 11);
}

TEST(MelokuDataViewsTest, AReferenceTurnsNullWhenItsObjectGoes) {
    MelokuData d;
    // Made with new so that they can be destroyed while the document is still alive.
    auto* box = new MelokuRectTracker;
    auto* notifier = new MelokuBoolNotifier;
    d.selectedTrackerList = {box};
    d.fingeringNotifier = notifier;
    delete box;
    delete notifier;
    // The entry stays in the list as a null reference; the list does not shrink. Code that walks
    // selectedTrackerList has to test an entry before using it.
    ASSERT_EQ(d.selectedTrackerList.size(), 1);
    EXPECT_TRUE(d.selectedTrackerList[0].isNull());
    EXPECT_TRUE(d.fingeringNotifier.isNull());
}

TEST(MelokuBoolNotifierTest, ToggleAlwaysNotifiesSetValueOnlyOnChange) {
    MelokuBoolNotifier n;
    QList<bool> seen;
    // Connected without a receiver object, so the lambda runs inside the emitting call and seen is
    // up to date as soon as that call returns.
    QObject::connect(&n, &MelokuBoolNotifier::valueChanged, [&](bool v) { seen.append(v); });
    // The two toggles signal true and then false. Setting false again changes nothing and stays
    // silent, and setting true signals once more, which gives three entries for four calls.
    n.toggle();
    n.toggle();
    n.setValue(false);
    n.setValue(true);
    EXPECT_EQ(seen, (QList<bool>{true, false, true}));
}

}  // namespace
