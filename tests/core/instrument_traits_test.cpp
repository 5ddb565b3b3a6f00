// Every place that decides by a part's kind must agree on the notation the
// part is written in: palette, pitch, file fields, note preview and the
// conversion. A lyrics-pitch part whose sub-kind has no notation holds no
// notes anywhere, so nothing can be placed that the file cannot keep.

#include <gtest/gtest.h>

#include "core/meloku_doc_change.h"
#include "core/meloku_doc_records.h"
#include "core/meloku_note_search.h"
#include "meloku_doc_test_util.h"
#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/def/def_scale.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

using namespace doctest;

namespace {

constexpr qint64 kLyricsPitch = 15;
constexpr qint64 kSeiyou = 13;

// One note whose every record list holds one record, so that whichever list
// a part reads, it finds a note there.
MelokuScorePtr noteInEveryList(qint64 ch, qint64 position) {
    auto e = std::make_shared<MelokuScore>();
    e->ch = ch;
    e->position = position;
    e->length = 8;
    e->count = 1;
    e->kind = MelokuScore::kindNote;
    e->shakuhachiList.append(MelokuShakuhachi{.value = 5});
    e->shinobueList.append(MelokuShinobue{.value = 5});
    e->shamisenList.append(MelokuShamisen{.value = 5, .stringNo = 2});
    e->kotoList.append(MelokuKoto{.value = 5});
    e->taishouList.append(MelokuTaishou{.value = 5});
    e->sanshinList.append(MelokuSanshin{.value = 5, .stringNo = 2});
    e->taikoList.append(MelokuTaiko{.hand = 1});
    e->narimonoList.append(MelokuNarimono{.drum = 1, .value = 1});
    e->biwaList.append(MelokuBiwa{.value = 1, .stringNo = 1});
    e->hichirikiList.append(MelokuHichiriki{.type = 1, .value = 3});
    e->ryutekiList.append(MelokuRyuteki{.type = 1, .value = 3});
    e->shouList.append(MelokuShou{.type = 1, .value = 5});
    e->seiyouList.append(MelokuSeiyou{.value = 20});
    return e;
}

struct Combo {
    qint64 inst;
    qint64 sub;
};

// Every kind with sub-kind 0, and the lyrics-pitch kind with every sub-kind
// and a few that name no kind.
QList<Combo> allCombos() {
    QList<Combo> out;
    for (qint64 inst = 0; inst < 16; ++inst) out.append({inst, 0});
    for (qint64 sub = -1; sub <= 16; ++sub) {
        if (sub != 0) out.append({kLyricsPitch, sub});
    }
    return out;
}

// The notes a conversion of part 0 into a new Western staff part writes.
QList<QList<qint64>> convertedPitches(const Combo& c) {
    MelokuRepository repo;
    clearDocument(repo);
    MelokuData& d = repo.getData();
    d.chList = {part(c.inst, c.sub), part(kSeiyou)};
    d.chNameList = {QStringLiteral("a"), QStringLiteral("b")};
    d.tuningList = {MelokuRepository::defaultTuning(*d.chList[0], 0),
                    MelokuRepository::defaultTuning(*d.chList[1], 1)};
    writable(d.scoreList) = {noteInEveryList(0, 0)};
    MelokuDocChange(repo).melokuChange(0, 1);
    QList<QList<qint64>> out;
    for (const MelokuScorePtr& e : d.scoreList) {
        if (e->ch != 1) continue;
        QList<qint64> values;
        for (const MelokuSeiyou& r : e->seiyouList) values.append(r.value);
        out.append(values);
    }
    return out;
}

}  // namespace

TEST(InstrumentTraits, EveryUserAgreesOnTheNotationKind) {
    for (const Combo& c : allCombos()) {
        SCOPED_TRACE(testing::Message() << "kind " << c.inst << " sub-kind " << c.sub);
        const qint64 kind = Def::notationKind(c.inst, c.sub);
        const bool writes = c.inst != kLyricsPitch || (c.sub >= 2 && c.sub <= 4);
        EXPECT_EQ(kind, writes ? (c.inst == kLyricsPitch ? c.sub : c.inst) : -1);
        const Def::InstTraits& traits = Def::notationTraits(c.inst, c.sub);
        const bool holdsNotes = traits.records != Def::RecordList::None;

        // Palette: the notation kind's own, or nothing.
        const MelokuScale palette = Def::createScaleData(c.inst, c.sub, 0, 0);
        if (kind >= 0) {
            EXPECT_EQ(palette, Def::createScaleData(kind, 0, 0, 0));
        } else {
            EXPECT_EQ(palette, MelokuScale{});
        }
        bool paletteWritesNotes = false;
        for (int k : palette.kindList) {
            if (k == MelokuScore::kindNote || k == MelokuScore::kindNoteAlt)
                paletteWritesNotes = true;
        }
        EXPECT_EQ(paletteWritesNotes, holdsNotes);

        // File: the record list and its fields.
        const MelokuChData p{.inst = c.inst, .subInst = c.sub, .playInst = 0, .style = 0};
        EXPECT_EQ(MelokuDocRecords::kindOf(p), traits.records);
        EXPECT_EQ(MelokuDocRecords::fieldCount(MelokuDocRecords::kindOf(p)), traits.fieldCount);
        EXPECT_EQ(traits.fieldCount > 0, holdsNotes);

        // Pitch: the attributes are read from the same list.
        const MelokuScorePtr note = noteInEveryList(0, 0);
        EXPECT_EQ(Def::noteArgsOf(*note, 0, c.inst, c.sub).has_value(), holdsNotes);
        if (kind >= 0) {
            EXPECT_EQ(Def::noteArgsOf(*note, 0, c.inst, c.sub), Def::noteArgsOf(*note, 0, kind, 0));
        }

        // Preview: nothing sounds without notes.
        EXPECT_EQ(traits.preview == Def::PreviewAttr::Silent, !holdsNotes);
    }
}

TEST(InstrumentTraits, LyricsPitchConvertsAsItsNotation) {
    for (const Combo& c : allCombos()) {
        if (c.inst != kLyricsPitch) continue;
        SCOPED_TRACE(testing::Message() << "sub-kind " << c.sub);
        const qint64 kind = Def::notationKind(c.inst, c.sub);
        if (kind >= 0) {
            const QList<QList<qint64>> mine = convertedPitches(c);
            EXPECT_EQ(mine, convertedPitches({kind, 0}));
            EXPECT_EQ(mine.size(), 1);
        } else {
            EXPECT_TRUE(convertedPitches(c).isEmpty());
        }
    }
}

TEST(InstrumentTraits, TableRowsMatchTheirKinds) {
    for (qint64 i = 0; i < 16; ++i) {
        EXPECT_EQ(Def::kindNumber(Def::instTraits(i).kind), i);
    }
    EXPECT_EQ(&Def::instTraits(-1), &Def::noInstTraits);
    EXPECT_EQ(&Def::instTraits(16), &Def::noInstTraits);
    EXPECT_EQ(Def::notationKind(16, 3), -1);
    EXPECT_EQ(Def::notationKind(-1, 3), -1);
}

// A lyrics-pitch part of sub-kind 0 (as an old or hand-made file may hold):
// its palette is empty, so no note can be placed; what it holds (a comment)
// and the other parts' notes survive a save and a reopen.
TEST(InstrumentTraits, LyricsPitchWithoutNotationLosesNothingOnSave) {
    FileBuilder f;
    f.parts = {u8("0,15,0,0,0,1"), u8("1,3,0,0,0,1")};
    f.names = {u8("0,歌"), u8("1,箏")};
    f.tunings = {u8("0,0,0,0"), u8("1,0,0,5")};
    f.score = {u8("0,0,0,0,2,0,こめんと"), u8("1,8,8,1,5,0,0,0,,0")};
    MelokuRepository repo;
    ASSERT_TRUE(repo.dataOpen(f.text()));
    repo.changeCh(0);
    EXPECT_EQ(repo.getScaleData().count, 0);
    EXPECT_EQ(repo.getScaleData(), MelokuScale{});

    const QStringList saved = repo.dataSave();
    MelokuRepository reopened;
    ASSERT_TRUE(reopened.dataOpen(saved.join(u'\n')));
    expectSameDocument(repo.getData(), reopened.getData());
    EXPECT_EQ(reopened.getData().scoreList.size(), 2);
    EXPECT_EQ(reopened.dataSave(), saved);
}

// Which koto tuning is free is answered in one place: the file's offsets,
// the pitches, the string search of conversion and transposition and the
// reader all agree, for every index a file may hold.
TEST(InstrumentTraits, EveryUserAgreesWhichKotoTuningIsFree) {
    const struct {
        qint64 inst, sub, free;
    } kotos[] = {{3, 0, 11}, {4, 0, 1}, {kLyricsPitch, 3, 11}, {kLyricsPitch, 4, 1}};
    for (const auto& k : kotos) {
        const qint64 kind = Def::notationKind(k.inst, k.sub);
        for (qint64 t = -1; t <= 13; ++t) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << k.inst << "/" << k.sub << " tuning " << t);
            const bool free = Def::isFreeTuning(kind, t);
            EXPECT_EQ(free, t == k.free);
            EXPECT_EQ(Def::isKnownTuning(kind, t), t >= 0 && t <= k.free);
            const MelokuChData part{.inst = k.inst, .subInst = k.sub};
            EXPECT_EQ(MelokuDocRecords::freeTuningOffsets(part, t) > 0, free);
            const NoteSearch::PartPitch pitch{.inst = k.inst, .subInst = k.sub, .tuning = t};
            // String 2 of a free tuning without offsets has no pitch.
            EXPECT_EQ(pitch.kotoStringTuned(2), !free);
            EXPECT_EQ(pitch.pitchOf(2, 0, 0) == 0, free);
        }
    }
    for (qint64 inst = 0; inst < 16; ++inst) {
        if (inst == 3 || inst == 4) continue;
        for (const qint64 t : {-1, 0, 1, 11, 12, 99}) {
            EXPECT_FALSE(Def::isFreeTuning(inst, t)) << inst << " " << t;
            EXPECT_TRUE(Def::isKnownTuning(inst, t)) << inst << " " << t;
        }
    }
}
