#include "model/document/meloku_score.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/record_list_fields.h"
#include "support/score_list_access.h"

namespace {

// Sixteen lists, every one of them holding something, so that a copy that
// forgets a list shows.
MelokuScore fullEvent() {
    MelokuScore e;
    e.ch = 2;
    e.position = 96;
    e.length = 24;
    e.count = 3;
    e.kind = 0;
    e.shakuhachiList = {{5, 1, 12121}};
    e.shinobueList = {{7, 1, 1212121}};
    e.shamisenList = {{3, 2, 1, 2, 1, 1}};
    e.kotoList = {{1, 0, 0, 0, QStringLiteral("テ"), 0},
                  {5, 1, 2, 0, QStringLiteral("ン"), 1},
                  {9, 0, 0, 45, QStringLiteral("トン"), 2}};
    e.taishouList = {{10, 2, 1}};
    e.sanshinList = {{4, 1, 2, 3, 1, 1}};
    e.taikoList = {{1, 1}};
    e.narimonoList = {{2, 3, 4}};
    e.biwaList = {{2, 1, 4, 1, 5, 3}};
    e.hichirikiList = {{2, 50, 1, 1}};
    e.ryutekiList = {{1, 12, 1, 0}};
    e.shouList = {{2, 7, 0}};
    e.seiyouList = {{35}};
    e.kashiList = {{QStringLiteral("さくら")}};
    e.commentList = {{3, QStringLiteral("掛け声")}};
    e.tieList = {{1, 3, 1}};
    return e;
}

TEST(MelokuScoreTest, NewEventIsAPlainNoteWithNoRecords) {
    const MelokuScore e;
    EXPECT_EQ(e.ch, 0);
    EXPECT_EQ(e.position, 0);
    EXPECT_EQ(e.length, 0);
    EXPECT_EQ(e.count, 1);
    EXPECT_EQ(e.kind, MelokuScore::kindNote);

    const auto copy = e.clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), &e);
    EXPECT_EQ(*copy, e);
}

TEST(MelokuScoreTest, CloneCopiesEverySixteenListsAndTheHeader) {
    const MelokuScore source = fullEvent();
    const auto copy = source.clone();
    EXPECT_EQ(*copy, source);
    // Lists of instruments the part does not use are copied as well.
    EXPECT_EQ(copy->seiyouList.size(), 1);
    EXPECT_EQ(copy->tieList.size(), 1);
    EXPECT_EQ(copy->kotoList.size(), 3);
}

TEST(MelokuScoreTest, CloneSharesNoStorageWithItsSource) {
    const MelokuScore source = fullEvent();
    const auto copy = source.clone();
    EXPECT_NE(copy->kotoList.constData(), source.kotoList.constData());
    EXPECT_NE(copy->shakuhachiList.constData(), source.shakuhachiList.constData());
    EXPECT_NE(copy->kashiList.constData(), source.kashiList.constData());
    EXPECT_NE(copy->commentList.constData(), source.commentList.constData());
    EXPECT_NE(copy->tieList.constData(), source.tieList.constData());
}

TEST(MelokuScoreTest, EditingATupletPieceOfTheCopyLeavesTheSourceAlone) {
    auto source = std::make_shared<MelokuScore>(fullEvent());
    auto copy = source->clone();

    copy->kotoList[1].value = 13;
    copy->kotoList[1].shoga = QStringLiteral("シャン");
    copy->commentList[0].text = QStringLiteral("別");
    EXPECT_EQ(source->kotoList[1].value, 5);
    EXPECT_EQ(source->kotoList[1].shoga, QStringLiteral("ン"));
    EXPECT_EQ(source->commentList[0].text, QStringLiteral("掛け声"));
    // Piece order is kept.
    EXPECT_EQ(copy->kotoList[0].value, 1);
    EXPECT_EQ(copy->kotoList[2].value, 9);

    // And the other way round.
    source->kotoList[2].press = 3;
    source->tieList[0].shape = 0;
    EXPECT_EQ(copy->kotoList[2].press, 0);
    EXPECT_EQ(copy->tieList[0].shape, 1);
}

TEST(MelokuScoreTest, EqualityNoticesAChangeInAnyRecordField) {
    // Undo snapshots reuse an event only when it compares equal, so a change
    // anywhere, down to a text inside a record, must make it unequal.
    const MelokuScore base = fullEvent();
    const std::function<void(MelokuScore&)> changes[] = {
        [](MelokuScore& e) { e.ch = 3; },
        [](MelokuScore& e) { e.position += 1; },
        [](MelokuScore& e) { e.kind = MelokuScore::kindNoteAlt; },
        [](MelokuScore& e) { e.kotoList[2].shoga += QStringLiteral("ン"); },
        [](MelokuScore& e) { e.kotoList[0].repeatMark = 1; },
        [](MelokuScore& e) { e.biwaList[0].techniqueString = 0; },
        [](MelokuScore& e) { e.seiyouList[0].value = -1; },
        [](MelokuScore& e) { e.tieList[0].endString = 2; },
        [](MelokuScore& e) { e.commentList[0].target = 0; },
        [](MelokuScore& e) { e.kashiList[0].text.clear(); },
        [](MelokuScore& e) { e.shouList.append(MelokuShou{}); },
    };
    for (qsizetype i = 0; i < std::ssize(changes); ++i) {
        MelokuScore changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
    }
}

TEST(MelokuScoreTest, ClearNoteRecordsKeepsThePayloads) {
    MelokuScore e = fullEvent();
    e.clearNoteRecords();
    EXPECT_TRUE(e.shakuhachiList.isEmpty());
    EXPECT_TRUE(e.kotoList.isEmpty());
    EXPECT_TRUE(e.biwaList.isEmpty());
    EXPECT_TRUE(e.seiyouList.isEmpty());
    EXPECT_EQ(e.kashiList, fullEvent().kashiList);
    EXPECT_EQ(e.commentList, fullEvent().commentList);
    EXPECT_EQ(e.tieList, fullEvent().tieList);
    EXPECT_EQ(e.position, 96);
}

TEST(MelokuScoreTest, NewRecordsCarryTheirInitialValues) {
    // These values are what a note not made from a palette row holds, and
    // what documents rely on.
    EXPECT_EQ(MelokuBiwa{}.stringNo, 1);
    EXPECT_EQ(MelokuBiwa{}.techniqueString, 0);
    EXPECT_EQ(MelokuNarimono{}.drum, 1);
    EXPECT_EQ(MelokuNarimono{}.value, 1);
    EXPECT_EQ(MelokuNarimono{}.connectLine, 0);
    EXPECT_EQ(MelokuShamisen{}.stringNo, 1);
    EXPECT_EQ(MelokuSanshin{}.stringNo, 1);
    EXPECT_EQ(MelokuHichiriki{}.type, 1);
    EXPECT_EQ(MelokuRyuteki{}.type, 1);
    EXPECT_EQ(MelokuShou{}.type, 1);
    EXPECT_EQ(MelokuTie{}, (MelokuTie{0, 0, 0}));
    EXPECT_EQ(MelokuKoto{}, (MelokuKoto{0, 0, 0, 0, QString(), 0}));
    EXPECT_EQ(MelokuComment{}.target, 0);
    EXPECT_TRUE(MelokuKashi{}.text.isEmpty());
}

TEST(MelokuScoreTest, RecordCloneIsAnEqualIndependentValue) {
    MelokuKoto koto{3, 1, 2, 0, QStringLiteral("ツ"), 2};
    MelokuKoto copy = koto.clone();
    EXPECT_EQ(copy, koto);
    copy.shoga = QStringLiteral("テ");
    EXPECT_EQ(koto.shoga, QStringLiteral("ツ"));
}

// ---- Record lists set and emptied again ------------------------------------------
//
// A list that was written and emptied again must leave nothing behind that a
// copy, a comparison or a clone could tell from a list never written.

TEST(MelokuScoreTest, AListSetAndEmptiedAgainIsAsIfNeverWritten) {
    // A shakuhachi note with one record; every list is tried on it, its own
    // included (there the emptied list is set again as it was).
    MelokuScore base;
    base.ch = 1;
    base.position = 48;
    base.length = 12;
    const recordlistfields::ListField own = recordlistfields::everyListField().front();
    own.set(base);
    const char* ways[] = {"clear", "removeLast", "resize(0)", "removeAt(0)"};
    for (const recordlistfields::ListField& f : recordlistfields::everyListField()) {
        for (int way = 0; way < 4; ++way) {
            SCOPED_TRACE(std::string(f.name) + " emptied by " + ways[way]);
            MelokuScore e = base;
            f.set(e);
            f.set(e);  // two records, so that each way empties more than one
            EXPECT_NE(e, base);
            const MelokuScore shared = e;  // the records now shared with a copy
            f.empty(e, way);
            if (f.name == std::string_view(own.name)) own.set(e);
            EXPECT_EQ(e, base);
            EXPECT_EQ(base, e);
            EXPECT_NE(shared, base) << "emptying one copy emptied the other";
            if (f.name != std::string_view(own.name)) EXPECT_FALSE(f.holdsStorage(e));
            const MelokuScore copy = e;
            EXPECT_EQ(copy, base);
            const auto clone = e.clone();
            EXPECT_EQ(*clone, base);
            if (f.name != std::string_view(own.name)) EXPECT_FALSE(f.holdsStorage(*clone));
        }
    }
}

TEST(MelokuScoreTest, UndoHandsBackEmptiedListsEqualAndEmpty) {
    // Events whose lists were set and emptied again go through the history
    // whole: every event removed behind the repository and brought back by
    // undo, which builds each one anew from its snapshot.
    MelokuRepository repo;
    MelokuData& d = repo.getData();
    const std::vector<recordlistfields::ListField> fields = recordlistfields::everyListField();
    std::vector<MelokuScore> expected;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto e = std::make_shared<MelokuScore>();
        e->position = qint64(i) * 8;
        e->length = 8;
        const MelokuScore plain = *e;
        fields[i].set(*e);
        fields[(i + 1) % fields.size()].set(*e);
        fields[i].empty(*e, int(i % 4));
        fields[(i + 1) % fields.size()].empty(*e, int((i + 1) % 4));
        ASSERT_EQ(*e, plain);
        expected.push_back(*e);
        writable(d.scoreList).append(e);
    }
    repo.touchAllScores();
    repo.clearHistory();
    repo.saveHistory();
    writable(d.scoreList).clear();
    repo.touchAllScores();
    repo.saveHistory();
    repo.undo();
    ASSERT_EQ(d.scoreList.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(*d.scoreList.at(qsizetype(i)), expected[i]);
        for (const recordlistfields::ListField& f : fields)
            EXPECT_FALSE(f.holdsStorage(*d.scoreList.at(qsizetype(i))));
    }
}

TEST(MelokuScoreTest, AListOfManyRecordsGrowsAndShrinksInOrder) {
    // Tuplets fill a list record by record; growing moves the records into
    // larger storage and must keep each one whole, texts included.
    MelokuScore e;
    for (qint64 i = 0; i < 9; ++i)
        e.kotoList.append(MelokuKoto{i, 0, 0, 0, QString::number(i).repeated(20), 0});
    const MelokuScore nine = e;
    e.kotoList.append(e.kotoList.at(3));  // a record of the list itself
    e.kotoList.removeAt(0);
    ASSERT_EQ(e.kotoList.size(), 9);
    for (qint64 i = 0; i < 8; ++i) EXPECT_EQ(e.kotoList.at(i).value, i + 1);
    EXPECT_EQ(e.kotoList.at(8).shoga, QString::number(3).repeated(20));
    e.kotoList.resize(11);
    EXPECT_EQ(e.kotoList.at(10), MelokuKoto{});
    EXPECT_EQ(nine.kotoList.size(), 9);  // the copy taken before kept its nine
    EXPECT_EQ(nine.kotoList.at(0).value, 0);
    EXPECT_EQ(nine.kotoList.toList().size(), 9);
    EXPECT_EQ(MelokuRecordList<MelokuKoto>(nine.kotoList.toList()), nine.kotoList);
}

TEST(MelokuChDataTest, CloneIsEqualAndIndependent) {
    const auto part = std::make_shared<MelokuChData>(
        MelokuChData{.inst = 15, .subInst = 3, .playInst = 1, .style = 0, .sound = 1});
    const auto copy = part->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), part.get());
    EXPECT_EQ(*copy, *part);
    copy->style = 2;
    EXPECT_EQ(part->style, 0);
}

}  // namespace
