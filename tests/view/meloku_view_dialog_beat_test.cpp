/*
 * Exercises the dialogs that insert or edit time signatures and tempo changes, against a real
 * repository and without a modal loop. A typical test shapes the document, opens a dialog at a
 * column, works its controls and reads the lists after OK or Cancel. Columns and positions are
 * ticks, 32 to a whole note, so a bar has 32 * numerator / denominator of them. Signatures are
 * stored by bar index, counted from zero, and tempos by tick; an entry holds until the next one.
 */
#include "view/dialogs/meloku_view_dialog_beat.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/waits.h"
#include "view/dialogs/meloku_view_dialog_markers.h"

namespace {

MelokuBeatPtr beat(qint64 bar, qint64 num, qint64 den) {
    return std::make_shared<MelokuBeat>(MelokuBeat{.bar = bar, .signature = {num, den}});
}

class MarkerDialogTest : public ::testing::Test {
  protected:
    // The dialog gets no column as an argument: it takes it from the document's selectedPos, which
    // therefore has to be set before construction. build() makes the controls without running the
    // dialog, so the test can click them directly. The caller owns the result.
    template <typename D>
    std::unique_ptr<D> open(DialogEditType mode, qint64 column) {
        data.selectedPos = column;
        auto d = std::make_unique<D>(mode, repo);
        d->build();
        return d;
    }
    void setBeats(const QList<MelokuBeatPtr>& beats) { data.beatList = beats; }
    MelokuTempo& firstTempo() { return *data.tempoList.first(); }
    // Turns an existing change into a folk one in place and leaves its position alone. The change
    // point is a tick within the bar whose length the signature gives.
    void makeFolk(MelokuTempo& t, qint64 bpm, qint64 bpm2, qint64 point, QList<qint64> sig) {
        t.kind = MelokuTempo::kindFolk;
        t.bpm = bpm;
        t.bpm2 = bpm2;
        t.changePoint = point;
        t.signature = sig;
    }

    RecordingNoticeService notices;
    MelokuRepository repo;
    // Refers into repo, so it has to be declared after it: members are initialised in declaration
    // order.
    MelokuData& data = repo.getData();
};

// ---------------------------------------------------------------- time signature

TEST_F(MarkerDialogTest, InsertingInTheThirdBarAddsAtBarTwoFromFourFour) {
    // A 4/4 bar has 32 ticks, so these columns are the first, a middle and the last tick of bar 2,
    // [64,96).
    for (qint64 column : {64, 80, 95}) {
        setBeats({beat(0, 4, 4)});
        auto d = open<BeatDialog>(DialogEditType::insert, column);
        EXPECT_EQ(d->numeratorBox()->currentText(), QStringLiteral("4"));
        EXPECT_EQ(d->denominatorBox()->currentText(), QStringLiteral("4"));
        // Numerators start at 1, so index 2 is 3; the denominators double from 1, so index 3 is 8.
        d->numeratorBox()->setCurrentIndex(2);
        d->denominatorBox()->setCurrentIndex(3);
        d->okButton()->click();
        ASSERT_EQ(data.beatList.size(), 2) << column;
        EXPECT_EQ(data.beatList.at(1)->bar, 2) << column;
        EXPECT_EQ(data.beatList.at(1)->signature, (QList<qint64>{3, 8}));
    }
    // The dialog opens on 4/4 whatever signature is in force.
    setBeats({beat(0, 3, 4)});
    auto d = open<BeatDialog>(DialogEditType::insert, 50);
    EXPECT_EQ(d->numerator, 4);
    EXPECT_EQ(d->denominatorBox()->currentText(), QStringLiteral("4"));
    d->okButton()->click();
    EXPECT_EQ(data.beatList.at(1)->bar, 2) << "bars of 24 ticks: tick 50 is in the third";
}

TEST_F(MarkerDialogTest, TheBarOfAColumnCountsEverySpan) {
    setBeats({beat(0, 4, 4), beat(2, 3, 4), beat(4, 2, 4)});
    // Bars: 0 [0,32) 1 [32,64) 2 [64,88) 3 [88,112) 4 [112,128) ...
    const QList<std::pair<qint64, qint64>> cases = {{0, 0},   {33, 1},  {64, 2},
                                                    {100, 3}, {112, 4}, {130, 5}};
    // Spans are added up from the start: two bars of 32 end at 64, two of 24 at 112, then bars of
    // 16 follow, so 130 lies in [128,144), bar 5.
    for (const auto& [column, bar] : cases) EXPECT_EQ(melokuBarAt(repo, column), bar) << column;
    // Past the sheet: the last bar counted (sheet 512 ticks: 4 + 25 bars).
    EXPECT_EQ(melokuBarAt(repo, 5000), 28);
    // A signature without bar length has no bars, and the walk ends.
    setBeats(
        {beat(0, 4, 4), std::make_shared<MelokuBeat>(MelokuBeat{.bar = 2, .signature = {0, 4}})});
    // 0/4 gives bars of 0 ticks, and stepping bar by bar would never get past 64. The answer stays
    // at bar 1, the last one with a length.
    EXPECT_EQ(melokuBarAt(repo, 500), 1);
}

TEST_F(MarkerDialogTest, EditingChangesTheSpanInForceAndEventsKeepTheirTicks) {
    setBeats({beat(0, 4, 4), beat(2, 3, 4)});
    auto event = std::make_shared<MelokuScore>();
    event->position = 100;
    repo.addScore(event);
    // Bar 2 starts at tick 64, so column 80 falls under the 3/4 entry, and that one is edited, not
    // the 4/4.
    auto d = open<BeatDialog>(DialogEditType::edit, 80);
    EXPECT_EQ(d->numeratorBox()->currentText(), QStringLiteral("3"));
    d->numeratorBox()->setCurrentIndex(1);
    d->okButton()->click();
    ASSERT_EQ(data.beatList.size(), 2);
    EXPECT_EQ(data.beatList.at(0)->signature, (QList<qint64>{4, 4}));
    EXPECT_EQ(data.beatList.at(1)->signature, (QList<qint64>{2, 4}));
    EXPECT_EQ(data.beatList.at(1)->bar, 2);
    // Bars of 16 now follow tick 64, so the event goes from bar 3, [88,112), to bar 4, [96,112),
    // while its tick stays.
    EXPECT_EQ(event->position, 100);
}

TEST_F(MarkerDialogTest, BeatListsOfferEveryNumeratorAndTheSixDenominators) {
    auto d = open<BeatDialog>(DialogEditType::edit, 0);
    ASSERT_EQ(d->numeratorBox()->count(), 32);
    EXPECT_EQ(d->numeratorBox()->itemText(31), QStringLiteral("32"));
    QStringList dens;
    for (int i = 0; i < d->denominatorBox()->count(); ++i) dens << d->denominatorBox()->itemText(i);
    EXPECT_EQ(dens, (QStringList{"1", "2", "4", "8", "16", "32"}));
    EXPECT_EQ(d->numeratorBox()->width(), 100);
    EXPECT_EQ(d->body()->width(), 600);
    d->show();
    d->layout()->activate();
    EXPECT_LT(d->body()->height(), 150) << "one row of fraction, no empty band under it";
}

// ---------------------------------------------------------------- tempo

TEST_F(MarkerDialogTest, TheTempoDialogGrowsWithTheFolkSectionAndShrinksBack) {
    auto d = open<TempoDialog>(DialogEditType::insert, 96);
    d->show();
    d->layout()->activate();
    const int normal = d->height();
    EXPECT_EQ(d->body()->width(), 600);
    d->kindBox()->setCurrentIndex(1);
    ASSERT_TRUE(d->tempo2Slider());
    // The second tempo's slider and the change point's row are added.
    EXPECT_TRUE(waits::until([&] { return d->height() > normal + 50; }));
    EXPECT_TRUE(d->body()->rect().contains(
        d->tempo2Slider()->mapTo(d->body(), d->tempo2Slider()->rect().bottomRight())));
    d->kindBox()->setCurrentIndex(0);
    EXPECT_TRUE(waits::until([&] { return d->height() == normal; }));
}

TEST_F(MarkerDialogTest, TempoInsertStartsNormalAt120AndAddsAtTheColumn) {
    auto d = open<TempoDialog>(DialogEditType::insert, 96);
    EXPECT_EQ(d->kindBox()->currentText(), QStringLiteral("通常"));
    EXPECT_EQ(d->tempoText()->text(), QStringLiteral("120拍／分"));
    EXPECT_FALSE(d->tempo2Slider());
    EXPECT_EQ(d->tempoSlider()->realMinimum(), 30);
    EXPECT_EQ(d->tempoSlider()->realMaximum(), 240);
    EXPECT_EQ(d->tempoSlider()->width(), 170);
    // The fraction is cut off, not rounded: 119.6 becomes 119 in the text and in the stored tempo.
    d->tempoSlider()->setRealValue(119.6);
    EXPECT_EQ(d->tempoText()->text(), QStringLiteral("119拍／分"));
    d->okButton()->click();
    ASSERT_EQ(data.tempoList.size(), 2);
    const MelokuTempo& t = *data.tempoList.at(1);
    EXPECT_EQ(t.position, 96);
    EXPECT_EQ(t.kind, MelokuTempo::kindNormal);
    EXPECT_EQ(t.bpm, 119);
    EXPECT_EQ(t.bpm2, 120);
    EXPECT_EQ(t.changePoint, 0);
    EXPECT_TRUE(t.signature.isEmpty());
}

TEST_F(MarkerDialogTest, StepButtonsStopAtTheEndsOfTheirSliders) {
    auto d = open<TempoDialog>(DialogEditType::insert, 96);
    // The second tempo and change point sliders exist only for the folk kind, so this comes before
    // their pointers are collected.
    d->kindBox()->setCurrentIndex(1);
    struct Case {
        MelokuRealSlider* slider;
        double low, high;
    };
    const double lastPoint = 31;
    for (const Case& c : {Case{d->tempoSlider(), 30, 240}, Case{d->tempo2Slider(), 30, 240},
                          Case{d->changePointSlider(), 0, lastPoint}}) {
        ASSERT_TRUE(c.slider);
        // Half a step from the end, a full step would overshoot: from 239.5 plus gives 240 and not
        // 240.5, and from 30.5 minus gives 30. A further click at the end changes nothing.
        c.slider->setRealValue(c.high - 0.5);
        d->plusOf(c.slider)->click();
        EXPECT_EQ(c.slider->realValue(), c.high);
        d->plusOf(c.slider)->click();
        EXPECT_EQ(c.slider->realValue(), c.high);
        d->minusOf(c.slider)->click();
        EXPECT_EQ(c.slider->realValue(), c.high - 1);
        c.slider->setRealValue(c.low + 0.5);
        d->minusOf(c.slider)->click();
        EXPECT_EQ(c.slider->realValue(), c.low);
        d->minusOf(c.slider)->click();
        EXPECT_EQ(c.slider->realValue(), c.low);
    }
    EXPECT_EQ(d->tempoText()->text(), QStringLiteral("前半 30拍／分"));
    EXPECT_EQ(d->tempo2Text()->text(), QStringLiteral("後半 30拍／分"));
    EXPECT_EQ(d->changePointText()->text(), QStringLiteral("0 / 32"));
}

TEST_F(MarkerDialogTest, TheChangePointRunsOverTheBarOfTheSignature) {
    const QList<std::tuple<qint64, qint64, double, QString>> cases = {
        {3, 8, 11, QStringLiteral("8 / 12")},
        {3, 4, 23, QStringLiteral("8 / 24")},
        {1, 4, 7, QStringLiteral("7 / 8")},
        {1, 32, 0, QStringLiteral("0 / 1")},
    };
    // The last point is one less than the bar's ticks: 3/8 has 32 * 3 / 8 = 12, so 11. The offered
    // point is 8 or, in a shorter bar, its last tick: 7 in 1/4, 0 in 1/32.
    for (const auto& [num, den, last, text] : cases) {
        setBeats({beat(0, num, den)});
        // Drops the change that the pass before added at 96, so that last() below is the new one.
        data.tempoList = {data.tempoList.first()};
        auto d = open<TempoDialog>(DialogEditType::insert, 96);
        d->kindBox()->setCurrentIndex(1);
        ASSERT_TRUE(d->changePointSlider());
        EXPECT_EQ(d->changePointSlider()->realMinimum(), 0) << num << "/" << den;
        EXPECT_EQ(d->changePointSlider()->realMaximum(), last) << num << "/" << den;
        EXPECT_EQ(d->changePointText()->text(), text);
        d->okButton()->click();
        const MelokuTempo& t = *data.tempoList.last();
        EXPECT_EQ(t.changePoint, qint64(std::min(8.0, last))) << num << "/" << den;
        EXPECT_EQ(t.signature, (QList<qint64>{num, den})) << "the signature in force";
        EXPECT_EQ(t.kind, MelokuTempo::kindFolk);
    }
}

TEST_F(MarkerDialogTest, AFolkChangeSwitchedToNormalDropsItsSecondHalf) {
    makeFolk(firstTempo(), 100, 80, 12, {3, 4});
    auto d = open<TempoDialog>(DialogEditType::edit, 10);
    EXPECT_EQ(d->kindBox()->currentText(), QStringLiteral("民謡"));
    EXPECT_EQ(d->tempoText()->text(), QStringLiteral("前半 100拍／分"));
    EXPECT_EQ(d->tempo2Text()->text(), QStringLiteral("後半 80拍／分"));
    // The 24 comes from the change's own 3/4; the start-up document's 4/4 would give 32.
    EXPECT_EQ(d->changePointText()->text(), QStringLiteral("12 / 24"));
    d->kindBox()->setCurrentIndex(0);
    EXPECT_FALSE(d->tempo2Slider());
    d->okButton()->click();
    const MelokuTempo& t = firstTempo();
    EXPECT_EQ(t.kind, MelokuTempo::kindNormal);
    EXPECT_EQ(t.bpm, 100);
    EXPECT_EQ(t.bpm2, 120);
    EXPECT_EQ(t.changePoint, 0);
    EXPECT_TRUE(t.signature.isEmpty());
    EXPECT_EQ(t.position, 0);
}

TEST_F(MarkerDialogTest, CancelLeavesTheTempoAndOutOfRangeValuesAreStoredOnlyOnOk) {
    makeFolk(firstTempo(), 300, 10, 40, {4, 4});
    // A copy, since firstTempo() returns a reference to the object the dialog edits.
    const MelokuTempo before = firstTempo();
    auto d = open<TempoDialog>(DialogEditType::edit, 10);
    // Stored values outside the sliders are shown at the nearest end: 300 as 240, 10 as 30, 40 as
    // 31. Opening and cancelling keeps them; OK writes the limited ones.
    EXPECT_EQ(d->tempoText()->text(), QStringLiteral("前半 240拍／分"));
    EXPECT_EQ(d->tempo2Text()->text(), QStringLiteral("後半 30拍／分"));
    EXPECT_EQ(d->changePointText()->text(), QStringLiteral("31 / 32"));
    d->tempoSlider()->setRealValue(150);
    d->cancelButton()->click();
    EXPECT_EQ(firstTempo(), before);

    auto e = open<TempoDialog>(DialogEditType::edit, 10);
    e->okButton()->click();
    EXPECT_EQ(firstTempo().bpm, 240);
    EXPECT_EQ(firstTempo().bpm2, 30);
    EXPECT_EQ(firstTempo().changePoint, 31);
}

TEST_F(MarkerDialogTest, AFolkBarWithoutLengthTakesTheSignatureInForce) {
    setBeats({beat(0, 3, 4)});
    // Without a signature of its own the change has no bar length, so the dialog takes 3/4 from
    // the beat list, 24 ticks, and OK stores it in the change.
    makeFolk(firstTempo(), 100, 80, 5, {});
    auto d = open<TempoDialog>(DialogEditType::edit, 10);
    EXPECT_EQ(d->changePointText()->text(), QStringLiteral("5 / 24"));
    d->okButton()->click();
    EXPECT_EQ(firstTempo().signature, (QList<qint64>{3, 4}));
}

TEST_F(MarkerDialogTest, EditingANormalTempoOffersTheSignatureInForceForTheFolkBar) {
    // 3/8 starts at bar 2, tick 64, as does the second tempo, so column 70 falls under both. The
    // offered point 8 fits its bar of 12 ticks.
    setBeats({beat(0, 4, 4), beat(2, 3, 8)});
    data.tempoList.append(
        std::make_shared<MelokuTempo>(MelokuTempo{.position = 64, .bpm = 90, .signature = {}}));
    auto d = open<TempoDialog>(DialogEditType::edit, 70);
    EXPECT_EQ(d->tempoText()->text(), QStringLiteral("90拍／分"));
    d->kindBox()->setCurrentIndex(1);
    EXPECT_EQ(d->tempo2Text()->text(), QStringLiteral("後半 120拍／分"));
    EXPECT_EQ(d->changePointText()->text(), QStringLiteral("8 / 12"));
    d->okButton()->click();
    EXPECT_EQ(data.tempoList.at(1)->signature, (QList<qint64>{3, 8}));
    EXPECT_EQ(data.tempoList.at(1)->kind, MelokuTempo::kindFolk);
    EXPECT_EQ(data.tempoList.at(0)->kind, MelokuTempo::kindNormal);
}

}  // namespace
