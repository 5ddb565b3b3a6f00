/*
 * Checks how the canvas edit view model turns palette rows into score events, events into boxes,
 * and rows into preview sounds. Each test gets a fresh repository with the view model on top;
 * making a part current decides which palette `scale()` shows, so rows are looked up only after
 * that step. Events then come from `scoreGenerate`, boxes from `addTracker` or `resetTrackers`,
 * and previews land in a recorder that stands in for the MIDI player. The tests and the view model
 * share the repository's data, and several tests set fields such as `currentLength` in it directly
 * before a call. A table of record cases drives one parameterized test over the notations, and the
 * other tests cover edge cases one by one.
 */
#include "view/canvas/meloku_viewmodel_edit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "view/canvas/meloku_rect_tracker.h"

namespace {

// Keeps every preview the view model asks for.
class BeepRecorder : public MelokuMidiPlayInterface {
  public:
    struct Beep {
        qint64 part, note, value, second, program;
        // Lets a test compare a whole beep in one check; every field takes part, so a wrong part
        // or program fails as surely as a wrong note.
        bool operator==(const Beep&) const = default;
    };
    // Reports the end at once, so code that waits for playback to finish is never left hanging in
    // a test.
    void midiPlay(std::function<void()> finished) override {
        if (finished) finished();
    }
    void midiBeepEdit(qint64 part, qint64 note, qint64 value, qint64 second,
                      qint64 program) override {
        beeps.append({part, note, value, second, program});
    }
    QList<Beep> beeps;
};

// A document whose current part is of the given kind.
class EditViewModelTest : public ::testing::Test {
  public:
    // The raw pointer is taken before the move, because the data takes over the recorder and the
    // fixture still has to read it. It stays usable only as long as `midiPlay` keeps the recorder.
    EditViewModelTest() {
        auto recorder = std::make_unique<BeepRecorder>();
        beeps = recorder.get();
        data().midiPlay = std::move(recorder);
    }
    // Runs before any member is destroyed, so the repository and its box list are still there to
    // walk. An entry whose box is already gone gives null, and deleting null does nothing.
    ~EditViewModelTest() override {
        // Boxes made without a scene are this test's to delete.
        for (const auto& box : data().trackerList) delete box.data();
    }

    MelokuData& data() { return repository.getData(); }
    // The palette is a set of parallel lists (value, kind, string and so on) that share the row as
    // index. It follows the current part, so a row number found for one part means nothing after a
    // change to another.
    const MelokuScale& scale() { return repository.getScaleData(); }

    // Appends a part of `inst` (and `sub` for a lyrics-pitch part) and makes
    // it current.
    qint64 usePart(qint64 inst, qint64 sub = 0) {
        // The sound flag is 1 because a muted part gives no preview, and `sub` fills both sub-kind
        // fields.
        auto part = std::make_shared<MelokuChData>(
            MelokuChData{.inst = inst, .subInst = sub, .playInst = sub, .style = 0, .sound = 1});
        // Taken before the add, so the size is the index the new part will get at the end of the
        // list. Parts the document already has keep their numbers.
        const qint64 index = data().chList.size();
        repository.channelAdd(index, part, QStringLiteral("test"));
        repository.changeCh(index);
        return index;
    }
    // The first palette row for which `test` holds, or -1.
    qint64 rowWhere(const std::function<bool(qint64)>& test) {
        for (qint64 r = 0; r < scale().count; ++r)
            if (test(r)) return r;
        // Callers check for -1 before using the row, since a later read with it would quietly give
        // 0.
        return -1;
    }
    // An index outside the list reads as 0 instead of failing, which looks the same as a stored 0.
    int valueOf(qint64 r) { return scale().valueList.value(r); }
    int kindOf(qint64 r) { return scale().kindList.value(r); }
    // Drives one preview through the event loop: old beeps are dropped, the call is made, nothing
    // may have sounded yet, and only `processEvents` lets the queued work run. The result is a
    // copy, so a later call does not change it.
    QList<BeepRecorder::Beep> beepRow(qint64 row) {
        beeps->beeps.clear();
        viewModel.beepSound(row);
        EXPECT_TRUE(beeps->beeps.isEmpty()) << "the preview waits for the next turn";
        QCoreApplication::processEvents();
        return beeps->beeps;
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    // Members are built in the order they stand here, and the view model takes the repository by
    // reference, so the repository has to come first.
    MelokuRepository repository;
    MelokuViewModelEdit viewModel{repository};
    BeepRecorder* beeps = nullptr;
};

// ---- new events ------------------------------------------------------------------

// The fields of the one record a palette row writes, as the record holds
// them and as the row says they must be.
struct RecordCase {
    const char* name;
    qint64 inst, sub;
    // Gives one inner list per record, so a comparison catches a missing or a surplus record as
    // well as a wrong field.
    std::function<QList<QList<qint64>>(const MelokuScore&)> records;
    // Reads the palette at run time instead of holding fixed numbers, so a changed palette needs
    // no change here. The fields must come in the same order as in `records`.
    std::function<QList<qint64>(const MelokuScale&, qint64 row)> expected;
};

// GoogleTest finds this overload by argument lookup and prints the name in its messages; otherwise
// it would dump the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

// Gives 0 where a palette leaves a column empty or short, which is the value the record is then
// expected to hold.
int at(const QList<int>& l, qint64 r) {
    return l.value(r);
}

// An entry holds the name, the instrument kind, the sub-kind, and the two readers to compare. The
// names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
const RecordCase kRecordCases[] = {
    {"Shakuhachi", 0, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.shakuhachiList) out.append({x.value, x.alt, x.customFingering});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         // The palette has no say in custom fingering, so a new note must start with 0 there.
         return QList<qint64>{at(s.valueList, r), at(s.altList, r), 0};
     }},
    {"Shinobue", 1, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.shinobueList) out.append({x.value, x.ornament, x.customFingering});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.valueList, r), 0, 0};
     }},
    {"Shamisen", 2, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.shamisenList)
             out.append({x.value, x.stringNo, x.technique, x.fingering, x.stringShow, x.plectrum});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         const qint64 v = at(s.valueList, r);
         // A negative value is a rest and goes on string 2 whatever the row's string column says.
         // A row with value -1 gives {-1, 2, 0, 0, 0, 0}, while a row with value 4 on string 3
         // gives {4, 3, 0, 0, 0, 0}.
         return QList<qint64>{v, v < 0 ? 2 : at(s.stringNoList, r), 0, 0, 0, 0};
     }},
    {"Koto", 3, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.kotoList)
             out.append({x.value, x.press, x.technique, x.sweep, x.shoga.size(), x.repeatMark});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.valueList, r), at(s.pressList, r), 0, 0, 0, 0};
     }},
    {"SeventeenStringKoto", 4, 0,
     [](const MelokuScore& e) {
         // Kind 4 has no list of its own: it writes to `kotoList` just as kind 3 does, which
         // `otherRecords` has to allow for.
         QList<QList<qint64>> out;
         for (const auto& x : e.kotoList) out.append({x.value, x.press, x.technique, x.sweep});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.valueList, r), at(s.pressList, r), 0, 0};
     }},
    {"Taishou", 5, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.taishouList) out.append({x.value, x.fingering, x.technique});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.valueList, r), 0, 0};
     }},
    {"Sanshin", 6, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.sanshinList)
             out.append({x.value, x.alt, x.stringNo, x.technique, x.fingering, x.stringShow});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         // Unlike the shamisen case there is no exception for negative values; the string comes
         // from the row for every note.
         return QList<qint64>{at(s.valueList, r), at(s.altList, r), at(s.stringNoList, r), 0, 0, 0};
     }},
    {"Taiko", 7, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.taikoList) out.append({x.hand, x.rim});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         // The row's value lands in `hand`, since this record is compared without a value field of
         // its own.
         return QList<qint64>{at(s.valueList, r), at(s.rimList, r)};
     }},
    {"Narimono", 8, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.narimonoList) out.append({x.drum, x.value, x.connectLine});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         // The drum and the value together identify the row, and the connecting line starts
         // switched on, hence the 1.
         return QList<qint64>{at(s.drumList, r), at(s.valueList, r), 1};
     }},
    {"Biwa", 9, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.biwaList)
             out.append(
                 {x.value, x.stringNo, x.press, x.fingering, x.technique, x.techniqueString});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         // The last field starts at 1, not 0, so a record left at plain zeros would fail here.
         return QList<qint64>{
             at(s.valueList, r), at(s.stringNoList, r), at(s.pressList, r), 0, 0, 1};
     }},
    {"Hichiriki", 10, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.hichirikiList)
             out.append({x.type, x.value, x.variant, x.technique});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         // Type, value and variant are separate columns, and all three must reach the record; only
         // the technique starts at 0.
         return QList<qint64>{at(s.typeList, r), at(s.valueList, r), at(s.variantList, r), 0};
     }},
    {"Ryuteki", 11, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.ryutekiList) out.append({x.type, x.value, x.variant, x.technique});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.typeList, r), at(s.valueList, r), at(s.variantList, r), 0};
     }},
    {"Shou", 12, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.shouList) out.append({x.type, x.value, x.option});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.typeList, r), at(s.valueList, r), 0};
     }},
    {"Seiyou", 13, 0,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.seiyouList) out.append(QList<qint64>{x.value});
         return out;
     },
     [](const MelokuScale& s, qint64 r) { return QList<qint64>{at(s.valueList, r)}; }},
    {"LyricsPitchShamisen", 15, 2,
     [](const MelokuScore& e) {
         // For kind 15 the sub-kind picks the notation, so sub-kind 2 fills the shamisen list.
         // Only value and string are compared, with the same string 2 rule for rests.
         QList<QList<qint64>> out;
         for (const auto& x : e.shamisenList) out.append({x.value, x.stringNo});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         const qint64 v = at(s.valueList, r);
         return QList<qint64>{v, v < 0 ? 2 : at(s.stringNoList, r)};
     }},
    {"LyricsPitchKoto", 15, 3,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         // Both koto sub-kinds, 3 and 4, end up in this list, as they do when they are kinds of
         // their own.
         for (const auto& x : e.kotoList) out.append({x.value, x.press});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.valueList, r), at(s.pressList, r)};
     }},
    {"LyricsPitchSeventeen", 15, 4,
     [](const MelokuScore& e) {
         QList<QList<qint64>> out;
         for (const auto& x : e.kotoList) out.append({x.value, x.press});
         return out;
     },
     [](const MelokuScale& s, qint64 r) {
         return QList<qint64>{at(s.valueList, r), at(s.pressList, r)};
     }},
};

// Every record list of an event but the one of `inst`, by size.
qsizetype otherRecords(const MelokuScore& e, qint64 inst) {
    // The position in the array is the instrument kind, so the order must not change. `kotoList`
    // stands at 3 and at 4 because both kinds use it.
    const qsizetype sizes[] = {
        e.shakuhachiList.size(), e.shinobueList.size(),  e.shamisenList.size(),
        e.kotoList.size(),       e.kotoList.size(),      e.taishouList.size(),
        e.sanshinList.size(),    e.taikoList.size(),     e.narimonoList.size(),
        e.biwaList.size(),       e.hichirikiList.size(), e.ryutekiList.size(),
        e.shouList.size(),       e.seiyouList.size()};
    qsizetype n = 0;
    // For a koto event both koto slots are skipped. With inst 3 and one record, skipping slot 3
    // alone would still count 1 from slot 4 and report a stray record that is not there. Kinds
    // past 13 have no slot, so the caller passes the sub-kind instead.
    for (qint64 k = 0; k < 14; ++k)
        if (k != inst && !((inst == 3 || inst == 4) && (k == 3 || k == 4))) n += sizes[k];
    return n;
}

// The fixture already derives from `::testing::Test`, so the parameter comes in through
// `WithParamInterface`; `TestWithParam` would bring in a second `Test` base.
class EditViewModelRecordTest : public EditViewModelTest,
                                public ::testing::WithParamInterface<RecordCase> {};

// Walks every note row both ways: from row to record with `scoreGenerate`, and from record back to
// row with `rowOf`. The events pile up at the same position in one document, so each check looks
// at the returned event and not at the list as a whole.
TEST_P(EditViewModelRecordTest, EveryNoteRowWritesItsRecordAndFindsItsRowAgain) {
    const RecordCase& c = GetParam();
    const qint64 ch = usePart(c.inst, c.sub);
    // `otherRecords` counts by notation, and for kind 15 that is the sub-kind: case {15, 3} must
    // be checked as 3.
    const qint64 notation = c.inst == 15 ? c.sub : c.inst;
    // Stops on an empty palette, where the loop below would check nothing and still pass.
    ASSERT_GT(scale().count, 0);
    int noteRows = 0;
    for (qint64 r = 0; r < scale().count; ++r) {
        if (kindOf(r) != MelokuScore::kindNote) continue;
        ++noteRows;
        data().currentLength = 8;
        // Position 13 lies inside a step of length 8, so the event must start at the step's
        // beginning: 13 / 8 is 1, and 1 * 8 gives 8.
        const MelokuScorePtr e = viewModel.scoreGenerate(13, r, 1);
        ASSERT_TRUE(e) << "row " << r;
        EXPECT_EQ(e->ch, ch);
        EXPECT_EQ(e->position, 8);
        EXPECT_EQ(e->length, 8);
        EXPECT_EQ(e->count, 1);
        EXPECT_EQ(e->kind, MelokuScore::kindNote);
        EXPECT_EQ(c.records(*e), (QList<QList<qint64>>{c.expected(scale(), r)})) << "row " << r;
        EXPECT_EQ(otherRecords(*e, notation), 0) << "row " << r;
        EXPECT_TRUE(data().scoreList.contains(e));

        // The box goes back on the row, or on an earlier row that writes the
        // very same record.
        const qint64 found = viewModel.rowOf(*e, 0);
        // The search takes the first row that fits, so it may stop before `r` but never after it.
        EXPECT_LE(found, r);
        if (found != r) {
            data().currentLength = 8;
            const MelokuScorePtr twin = viewModel.scoreGenerate(13, found, 1);
            // Proves that an earlier hit is harmless: both rows write equal records, so nothing is
            // lost by standing on the first.
            EXPECT_EQ(c.records(*twin), c.records(*e)) << "rows " << found << " and " << r;
        }
    }
    // Guards against a palette made of symbol rows only, where each round would be skipped.
    EXPECT_GT(noteRows, 0);
}

// The lambda puts the case name in place of a running number, so a failure reads as `.../Koto` and
// can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(EveryKind, EditViewModelRecordTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditViewModelTest, PartsWithoutNoteRecordsPlaceNoNotes) {
    // A lyrics-pitch part whose sub-kind has no notation has no palette: a
    // click there makes nothing that the next save would have to drop.
    for (const qint64 sub : {0, 5}) {
        usePart(15, sub);
        EXPECT_EQ(scale().count, 0) << "sub-kind " << sub;
        // Row 0 is already past the end of an empty palette, so the answer is a null event.
        EXPECT_FALSE(viewModel.scoreGenerate(0, 0, 1)) << "sub-kind " << sub;
    }
    // The contrast to the parts above: kind 14 also places no notes, but its palette is not empty
    // and row 0 makes a comment.
    usePart(14);
    const MelokuScorePtr comment = viewModel.scoreGenerate(0, 0, 1);
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->kind, MelokuScore::kindComment);
}

TEST_F(EditViewModelTest, EventsWithNothingToShowGetNoBoxes) {
    usePart(3);
    // Built by hand and never added to the document, since `scoreGenerate` would not make such an
    // event. The part number matches the current part, so a wrong part cannot be the reason for
    // the missing boxes.
    auto unknown = std::make_shared<MelokuScore>();
    unknown->ch = data().ch;
    unknown->length = 8;
    unknown->kind = 7;  // a kind this program does not know
    EXPECT_TRUE(viewModel.addTracker(viewModel, unknown).isEmpty());

    // A koto note whose count claims more pieces than it has records.
    auto koto = std::make_shared<MelokuScore>();
    koto->ch = data().ch;
    koto->length = 8;
    koto->count = 3;
    koto->kind = MelokuScore::kindNote;
    koto->kotoList.append(MelokuKoto{.value = 2});
    // The records limit the boxes, not the count: three pieces claimed and one record held gives
    // one box.
    EXPECT_EQ(viewModel.addTracker(viewModel, koto).size(), 1);

    // A note of a notation without records, with a count from a file.
    usePart(15, 9);
    auto bare = std::make_shared<MelokuScore>();
    bare->ch = data().ch;
    bare->length = 8;
    // The cast comes before the shift because shifting a plain int by 40 is undefined. The result
    // is 1,099,511,627,776, so a loop that trusted the count would not end in any useful time.
    bare->count = qint64(1) << 40;
    bare->kind = MelokuScore::kindNote;
    EXPECT_TRUE(viewModel.addTracker(viewModel, bare).isEmpty());
}

TEST_F(EditViewModelTest, SymbolRowsMakeTheirOwnEvents) {
    usePart(0);  // the shakuhachi palette has every kind of symbol row
    const qint64 comment = rowWhere([&](qint64 r) { return kindOf(r) == 2; });
    const qint64 breath = rowWhere([&](qint64 r) { return kindOf(r) == 3; });
    const qint64 tie = rowWhere([&](qint64 r) { return kindOf(r) == 4; });
    // Lyric rows count their lines from 0, so value 2 is the third line.
    const qint64 lyric3 = rowWhere([&](qint64 r) { return kindOf(r) == 5 && valueOf(r) == 2; });
    ASSERT_GE(comment, 0);
    ASSERT_GE(breath, 0);
    ASSERT_GE(tie, 0);
    ASSERT_GE(lyric3, 0);

    const auto c = viewModel.scoreGenerate(13, comment, 1);
    EXPECT_EQ(c->length, 0);
    ASSERT_EQ(c->commentList.size(), 1);
    // The value of a comment row is stored as the comment's target. The outer parentheses keep the
    // commas inside the braces from being read as further macro arguments.
    EXPECT_EQ(c->commentList.first(), (MelokuComment{.target = valueOf(comment), .text = {}}));
    EXPECT_EQ(viewModel.rowOf(*c, 0), comment);

    const auto b = viewModel.scoreGenerate(13, breath, 1);
    EXPECT_EQ(b->kind, 3);
    EXPECT_EQ(b->length, 0);
    EXPECT_EQ(viewModel.rowOf(*b, 0), breath);

    const auto t = viewModel.scoreGenerate(13, tie, 1);
    // The test never sets `currentLength`, so this 8 is the length a fresh document starts with.
    // Comment and breath marks above have length 0 regardless of it.
    EXPECT_EQ(t->length, 8);
    EXPECT_EQ(t->tieList, (QList<MelokuTie>{{.startString = 1, .endString = 1, .shape = 0}}));
    EXPECT_EQ(viewModel.rowOf(*t, 0), tie);

    const auto l = viewModel.scoreGenerate(13, lyric3, 1);
    EXPECT_EQ(l->length, 8);
    EXPECT_EQ(l->ch, 2) << "a lyric event holds its line, not the part";
    EXPECT_EQ(l->kashiList.size(), 1);
    EXPECT_EQ(viewModel.rowOf(*l, 0), lyric3);
}

// Shows which number rules what: the start snaps to the chosen length, not to the length the
// tuplet ends up with. For {12, 3, 16, 12} the event is 16 long, yet 13 snaps down by 12 to 12;
// snapping by 16 would give 0. With {32, 5, 16, 0}, 13 / 32 is 0, so the start is 0.
TEST_F(EditViewModelTest, TupletLengthsAndStarts) {
    usePart(0);
    const qint64 noteRow = 0;
    struct Case {
        qint64 current, pieces, length, start;
    } cases[] = {
        {6, 3, 4, 12},  {8, 3, 8, 8}, {12, 3, 16, 12}, {8, 5, 8, 8},
        {32, 5, 16, 0}, {8, 6, 8, 8}, {32, 6, 16, 0},  {6, 1, 6, 12},
    };
    for (const Case& c : cases) {
        data().currentLength = c.current;
        const auto e = viewModel.scoreGenerate(13, noteRow, c.pieces);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->length, c.length) << c.current << "/" << c.pieces;
        EXPECT_EQ(e->position, c.start) << c.current << "/" << c.pieces;
        EXPECT_EQ(e->count, c.pieces);
        // Each piece has its own record from the start, all from the same row; later edits can
        // then move pieces one at a time.
        EXPECT_EQ(e->shakuhachiList.size(), c.pieces);
    }
    data().currentLength = 8;
    for (qint64 r = 0; r < scale().count; ++r) {
        if (kindOf(r) == 0) continue;
        // Only note rows can be split into pieces, so a symbol row with three pieces gives null.
        EXPECT_FALSE(viewModel.scoreGenerate(0, r, 3)) << "row " << r;
    }
    // A row just past either end must be refused without leaving a half-made event behind, so the
    // list size is compared too.
    const qsizetype before = data().scoreList.size();
    EXPECT_FALSE(viewModel.scoreGenerate(0, scale().count, 1));
    EXPECT_FALSE(viewModel.scoreGenerate(0, -1, 1));
    EXPECT_EQ(data().scoreList.size(), before);
}

TEST_F(EditViewModelTest, RowMatchingEdgeCases) {
    usePart(2);
    // A shamisen rest is found by its value, whatever its string says.
    auto rest = std::make_shared<MelokuScore>();
    rest->ch = data().ch;
    // String 3 is set on purpose; the lookup must ignore it because the value is negative.
    rest->shamisenList.append({.value = -1, .stringNo = 3});
    const qint64 restRow = rowWhere([&](qint64 r) { return kindOf(r) == 0 && valueOf(r) == -1; });
    EXPECT_EQ(viewModel.rowOf(*rest, 0), restRow);
    // A record that no row writes stands on row 0.
    auto odd = std::make_shared<MelokuScore>();
    odd->shamisenList.append({.value = 99, .stringNo = 1});
    EXPECT_EQ(viewModel.rowOf(*odd, 0), 0);
    // A missing record (a piece past the list) too.
    EXPECT_EQ(viewModel.rowOf(*rest, 4), 0);

    usePart(10);
    const qint64 kana = rowWhere([&](qint64 r) { return valueOf(r) == 50; });
    ASSERT_GE(kana, 0);
    auto other = std::make_shared<MelokuScore>();
    // For this row type and value are enough: the odd variant 1234 must not keep the record from
    // its row.
    other->hichirikiList.append(
        {.type = scale().typeList.value(kana), .value = 50, .variant = 1234, .technique = 0});
    EXPECT_EQ(viewModel.rowOf(*other, 0), kana);
}

// Uses parts 0 and 1 that a new document already has, in place of `usePart`. One event goes to the
// other part to show that it gets no box.
TEST_F(EditViewModelTest, BoxesForTheCurrentPartAndEveryLyric) {
    const qint64 shamisen = 0;
    repository.changeCh(shamisen);
    const qint64 lyric1 = rowWhere([&](qint64 r) { return kindOf(r) == 5 && valueOf(r) == 0; });
    const auto own = viewModel.scoreGenerate(0, 1, 1);
    // Fixes the tuplet's length at 8, so it fills 8 to 16 and the lyric that follows starts right
    // behind it.
    data().currentLength = 8;
    const auto tuplet = viewModel.scoreGenerate(8, 1, 3);
    // Two rows below the first lyric row, which counts on the lyric rows standing next to each
    // other.
    const auto lyric = viewModel.scoreGenerate(16, lyric1 + 2, 1);
    repository.changeCh(1);
    const auto foreign = viewModel.scoreGenerate(0, 0, 1);
    // The part must be current again before the reset, as the boxes are chosen by it.
    repository.changeCh(shamisen);

    viewModel.resetTrackers(viewModel);
    QList<const MelokuScore*> shown;
    for (const auto& b : data().trackerList) shown.append(b->score.get());
    // One entry per box in document order: the tuplet has three pieces and so appears three times,
    // giving five in all.
    EXPECT_EQ(shown, (QList<const MelokuScore*>{own.get(), tuplet.get(), tuplet.get(), tuplet.get(),
                                                lyric.get()}));
    EXPECT_FALSE(shown.contains(foreign.get()));
    const auto pieces = viewModel.removeTracker(tuplet);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces.first()->pieceIndex, 2) << "removed from the end of the list";
    EXPECT_EQ(pieces.first()->siblings.size(), 3);
    // Removed boxes are handed over to the caller. They are no longer in the list that the
    // fixture's destructor walks, so they have to be deleted here.
    for (auto* b : pieces) delete b;
    // Five boxes less the three pieces leaves the plain note and the lyric.
    EXPECT_EQ(data().trackerList.size(), 2);
}

// A deletion finds an event's boxes without walking the box list: after
// boxes before them left the list (one by one, many at once, or by another
// hand), after a tuplet, and for an event whose boxes were already taken,
// it takes exactly that event's boxes and leaves the rest in their order.
TEST_F(EditViewModelTest, RemovingBoxesTakesExactlyTheEventsBoxesWhateverLeftBefore) {
    usePart(0);
    QList<MelokuScorePtr> events;
    for (qint64 i = 0; i < 40; ++i) {
        data().currentLength = 8;
        // Events 3, 13, 23 and 33 become tuplets of three pieces, so 40 events make 36 + 4 * 3 =
        // 48 boxes, and an event's index soon differs from that of its box.
        events.append(viewModel.scoreGenerate(i * 8, 1, i % 10 == 3 ? 3 : 1));
    }
    viewModel.resetTrackers(viewModel);
    QList<const MelokuScore*> expected;  // an entry per box, in list order
    for (const MelokuScorePtr& e : events)
        for (qint64 k = 0; k < (e->count > 1 ? 3 : 1); ++k) expected.append(e.get());
    const auto shown = [&] {
        QList<const MelokuScore*> out;
        // A box deleted elsewhere would show up as null here, and the comparison with `expected`
        // would fail instead of crashing.
        for (const auto& b : data().trackerList) out.append(b ? b->score.get() : nullptr);
        return out;
    };
    ASSERT_EQ(shown(), expected);
    // Removes events from the view model and from the `expected` mirror in step, then compares the
    // two. The number of boxes is counted before the mirror is cut; an event taken earlier has no
    // entries left and counts 0.
    const auto take = [&](const QList<MelokuScorePtr>& gone) {
        const QList<MelokuRectTracker*> boxes = viewModel.removeTrackers(gone);
        qsizetype boxesOfGone = 0;
        for (const MelokuScorePtr& e : gone) boxesOfGone += expected.count(e.get());
        EXPECT_EQ(boxes.size(), boxesOfGone);
        for (MelokuRectTracker* b : boxes) {
            // The box is read before it is deleted; after the next line its `score` is gone.
            EXPECT_TRUE(gone.contains(b->score));
            delete b;
        }
        for (const MelokuScorePtr& e : gone) expected.removeAll(e.get());
        EXPECT_EQ(shown(), expected);
    };
    take({events.at(30)});                       // one near the end
    take({events.at(2), events.at(13)});         // a tuplet after one before it
    // Events 15 to 34, of which 30 has already left: 19 events with tuplets 23 and 33 among them,
    // so 23 boxes go and 20 stay.
    take(events.mid(15, 20));                    // many at once
    // The box of event 36 was built at index 44 and by now stands at 16, so a remembered index is
    // far off. Event 0 in the same call sits at the very front.
    take({events.at(36), events.at(0)});         // one far behind its place
    // Neither event has boxes any more, so the result must be empty and no neighbour may be taken
    // in their place.
    take({events.at(13), events.at(20)});        // taken already
    // Takes the box of event 1 straight out of the list. The view model is not told, so whatever
    // it knows about places is now one too high.
    delete data().trackerList.takeAt(0).data();  // another hand
    expected.removeFirst();
    take({events.at(37), events.at(3)});
    // Thirteen boxes are left, one each for events 4 to 12, 14, 35, 38 and 39.
    EXPECT_EQ(shown(), expected);
}

TEST_F(EditViewModelTest, PlacesBoxesFromTheirEvent) {
    usePart(0);
    const auto quarter = viewModel.scoreGenerate(16, 3, 1);
    const auto boxes = viewModel.addTracker(viewModel, quarter);
    ASSERT_EQ(boxes.size(), 1);
    // A unit of time is 6 wide and a row 14 high, with 1 left free at the edges: x = 16 * 6 + 1 =
    // 97, y = 3 * 14 + 1 = 43, width = 8 * 6 - 1 = 47, height = 14 - 1 = 13.
    EXPECT_EQ(boxes.first()->globalRect(), QRectF(97, 43, 47, 13));
    // A fifth of the full width of 48.
    EXPECT_DOUBLE_EQ(boxes.first()->grabWidth, 9.6);

    const qint64 commentRow = rowWhere([&](qint64 r) { return kindOf(r) == 2; });
    const auto comment = viewModel.scoreGenerate(0, commentRow, 1);
    // A comment has length 0, so its box cannot take its width from that; it is drawn as wide as a
    // note of length 8 and, as the next check shows, offers no resize zone.
    EXPECT_EQ(viewModel.addTracker(viewModel, comment).first()->size().width(), 47);
    EXPECT_EQ(viewModel.addTracker(viewModel, comment).first()->inResizeZone({1, 1}), false);

    const auto triplet = viewModel.scoreGenerate(0, 2, 3);
    // Puts the three pieces on rows 2, 5 and 4, so that each box must take its height from its own
    // record and not from the first one.
    repository.edit(triplet, [&](MelokuScore& s) {
        for (auto& [piece, row] : {std::pair{1, 5}, std::pair{2, 4}})
            s.shakuhachiList[piece] =
                MelokuShakuhachi{.value = valueOf(row), .alt = scale().altList.value(row)};
    });
    const auto pieces = viewModel.addTracker(viewModel, triplet);
    ASSERT_EQ(pieces.size(), 3);
    QList<QRectF> rects;
    for (auto* b : pieces) rects.append(b->globalRect());
    // The width of 48 splits into 16 per piece, so x runs 1, 17, 33 with width 15. The tops follow
    // the rows: 2 * 14 + 1 = 29, 5 * 14 + 1 = 71, 4 * 14 + 1 = 57.
    EXPECT_EQ(rects, (QList<QRectF>{{1, 29, 15, 13}, {17, 71, 15, 13}, {33, 57, 15, 13}}));
    // Only the outer edges of a tuplet can be grabbed: the first piece has the start, the last
    // piece the end, and the middle one neither.
    EXPECT_TRUE(pieces[0]->inStartZone(0));
    EXPECT_FALSE(pieces[1]->inStartZone(0));
    EXPECT_FALSE(pieces[1]->inEndZone(14));
    EXPECT_TRUE(pieces[2]->inEndZone(14));
}

// Checks which rows an event may be dropped on. Rows are 14 high, so `14.0 * row` is the top of a
// row.
TEST_F(EditViewModelTest, MoveTestPerEventKind) {
    usePart(2);
    auto rowOfKind = [&](int kind) {
        return rowWhere([&](qint64 r) { return kindOf(r) == kind; });
    };
    const qint64 note = 3, comment = rowOfKind(2), tie = rowOfKind(4), lyric = rowOfKind(5);
    auto event = [](qint64 kind) {
        MelokuScore e;
        e.kind = kind;
        return e;
    };
    const double y = 14 * note + 1;
    // Kinds 0 and 1 may go to note rows and kind 5 to lyric rows; kinds 2, 3 and 4 are refused, a
    // tie even on the tie row. The edges matter too: 13.9 below a row's top still belongs to that
    // row, while -0.5 must not be cut to 0 and taken for row 0. At 14 * count the palette has
    // ended.
    struct Case {
        qint64 kind;
        double y;
        bool able;
    } cases[] = {
        {0, y, true},
        {1, y, true},
        {0, 14.0 * comment, false},
        {0, 14.0 * tie, false},
        {0, 14.0 * lyric, false},
        {5, 14.0 * lyric + 13.9, true},
        {5, y, false},
        {2, y, false},
        {3, y, false},
        {4, 14.0 * tie, false},
        {0, -0.5, false},
        {0, 14.0 * scale().count, false},
        {0, 14.0 * scale().count - 0.5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewModel.isMoveTrackerAble(event(c.kind), c.y), c.able)
            << "kind " << c.kind << " at " << c.y;
}

TEST_F(EditViewModelTest, ScoreResetTakesTheRowAndPutsTheEventBackOnce) {
    usePart(2);
    // The event is made and then taken out again, as `scoreReset` has to work on an event the
    // document does not hold at that moment.
    const auto e = viewModel.scoreGenerate(0, 3, 1);
    viewModel.deleteScores({e});
    ASSERT_FALSE(data().scoreList.contains(e));

    writable(e).position = 40;  // out of the list: no door notes it
    viewModel.scoreReset(e, 5, 0);
    EXPECT_EQ(e->shamisenList.first().value, valueOf(5));
    // Counted, not just looked up, because adding the event twice would go unnoticed by
    // `contains`.
    EXPECT_EQ(data().scoreList.list().count(e), 1);

    // Onto the rest row: a rest is written on the middle string.
    const qint64 restRow = rowWhere([&](qint64 r) { return kindOf(r) == 0 && valueOf(r) == -1; });
    // Makes sure the check means something: the row names another string, so a 2 in the record can
    // only come from the rule for rests.
    ASSERT_NE(scale().stringNoList.value(restRow), 2);
    viewModel.scoreReset(e, restRow, 0);
    EXPECT_EQ(e->shamisenList.first().value, -1);
    EXPECT_EQ(e->shamisenList.first().stringNo, 2);
    // Brings the event back to an ordinary note before its state is copied for the comparisons
    // below.
    viewModel.scoreReset(e, 5, 0);

    // A row outside the palette changes nothing but still puts it back.
    viewModel.deleteScores({e});
    const MelokuScore before = *e;
    // Three past the end of the palette. The contents must stay as they are, yet the event still
    // returns to the list.
    viewModel.scoreReset(e, scale().count + 3, 0);
    EXPECT_EQ(*e, before);
    EXPECT_EQ(data().scoreList.list().count(e), 1);

    // A piece past the first on a row that writes no notes changes nothing.
    const qint64 lyricRow = rowWhere([&](qint64 r) { return kindOf(r) == 5; });
    viewModel.scoreReset(e, lyricRow, 1);
    EXPECT_EQ(*e, before);

    // Re-deriving piece after piece of a tuplet whose start moved keeps it
    // in the document once, in order.
    const auto other = viewModel.scoreGenerate(16, 3, 1);
    const auto triplet = viewModel.scoreGenerate(24, 3, 3);
    viewModel.deleteScores({triplet});
    // Moves the start from 24 to 8, so the event belongs before `other` at 16 and its old place
    // would be wrong.
    writable(triplet).position = 8;
    // The first round puts the tuplet back, and the next two find it already there and must not
    // add it again.
    for (qint64 piece = 0; piece < 3; ++piece) viewModel.scoreReset(triplet, 6, piece);
    EXPECT_EQ(data().scoreList.list().count(triplet), 1);
    EXPECT_LT(data().scoreList.indexOf(triplet), data().scoreList.indexOf(other));
}

// Clearing drops the selected boxes, their `selected` flags and the selected position, but leaves
// the row and the range alone.
TEST_F(EditViewModelTest, SelectionOperations) {
    usePart(0);
    const auto a = viewModel.addTracker(viewModel, viewModel.scoreGenerate(0, 1, 1)).first();
    const auto b = viewModel.addTracker(viewModel, viewModel.scoreGenerate(8, 1, 1)).first();
    data().selectedRange = {0, 32};
    viewModel.selectedLine(12, 3);
    viewModel.addSelectedTracker(a);
    EXPECT_TRUE(viewModel.isOneTrackerSelected());
    viewModel.addSelectedTracker(b);
    EXPECT_FALSE(viewModel.isOneTrackerSelected());
    viewModel.clearSelectedTracker();
    EXPECT_FALSE(a->selected);
    EXPECT_FALSE(b->selected);
    EXPECT_TRUE(data().selectedTrackerList.isEmpty());
    EXPECT_FALSE(data().selectedPos);
    EXPECT_EQ(data().selectedRow, 3) << "the row and the range stay";
    EXPECT_EQ(data().selectedRange, (QList<qint64>{0, 32}));
}

// ---- preview ----------------------------------------------------------------------

TEST_F(EditViewModelTest, SilentRows) {
    struct Case {
        const char* name;
        qint64 inst;
        // The fixture is passed in as an argument, and the lambdas can use its helpers only
        // because it keeps them public.
        std::function<bool(EditViewModelTest&, qint64)> row;
    } cases[] = {
        {"koto technique", 3, [](auto& t, qint64 r) { return t.valueOf(r) >= 51; }},
        {"biwa stroke symbol", 9, [](auto& t, qint64 r) { return t.valueOf(r) >= 11; }},
        {"narimono call", 8, [](auto& t, qint64 r) { return t.scale().drumList.value(r) >= 5; }},
        {"hichiriki kana", 10,
         [](auto& t, qint64 r) { return t.kindOf(r) == 0 && t.scale().typeList.value(r) == 2; }},
        {"shou hold", 12, [](auto& t, qint64 r) { return t.scale().typeList.value(r) == 3; }},
        {"shou single 1", 12,
         [](auto& t, qint64 r) { return t.scale().typeList.value(r) == 1 && t.valueOf(r) <= 1; }},
        {"rest", 1, [](auto& t, qint64 r) { return t.valueOf(r) == -1; }},
        {"comment", 1, [](auto& t, qint64 r) { return t.kindOf(r) == 2; }},
        {"lyric", 13, [](auto& t, qint64 r) { return t.kindOf(r) == 5; }},
    };
    for (const Case& c : cases) {
        usePart(c.inst);
        const qint64 r = rowWhere([&](qint64 row) { return c.row(*this, row); });
        // Without this a row that is not found would be -1, which could stay silent for the wrong
        // reason.
        ASSERT_GE(r, 0) << c.name;
        EXPECT_TRUE(beepRow(r).isEmpty()) << c.name;
    }
    // Uses the palette of the last case, as no other part was made current since.
    EXPECT_TRUE(beepRow(scale().count).isEmpty()) << "past the palette";
}

TEST_F(EditViewModelTest, PreviewSoundsTheRowWithThePartsProgram) {
    const qint64 ch = usePart(13);
    const qint64 r = 5;
    const auto tuning = Def::lastTuningOf(data().tuningList, ch);
    // `usePart` sets no tuning itself, so the one found here must have come with adding the part.
    ASSERT_TRUE(tuning);
    // This local list hides the fixture's `beeps` pointer for the rest of the test; `beepRow`
    // still uses the pointer.
    const auto beeps = beepRow(r);
    ASSERT_EQ(beeps.size(), 1);
    EXPECT_EQ(beeps.first(),
              (BeepRecorder::Beep{ch,
                                  Def::noteCalcMidi(valueOf(r), 0, 0, 13, 0, 0, tuning->tuning,
                                                    tuning->key, tuning->customList),
                                  valueOf(r), 0, Def::midiToneNum(13, 0)}));

    data().chList[ch]->sound = 0;
    EXPECT_TRUE(beepRow(r).isEmpty()) << "a muted part";
    // Sound is switched on again so that the silence below can only be due to the missing tuning.
    data().chList[ch]->sound = 1;
    data().tuningList.clear();
    EXPECT_TRUE(beepRow(r).isEmpty()) << "a part without tuning";
    // Lets go of the recorder, so the fixture's pointer must not be used any more. That is why the
    // row is sounded directly and not through `beepRow`, which reads from it.
    data().midiPlay.reset();
    viewModel.beepSound(r);
    QCoreApplication::processEvents();  // no engine: nothing happens
}

TEST_F(EditViewModelTest, TaikoRimSoundsOneProgramBelow) {
    usePart(7);
    const qint64 rim = rowWhere([&](qint64 r) { return scale().rimList.value(r) == 1; });
    // Rests also have rim 0 but make no sound, so negative values are left out.
    const qint64 plain = rowWhere([&](qint64 r) {
        return kindOf(r) == 0 && valueOf(r) >= 0 && scale().rimList.value(r) == 0;
    });
    // `value(0)` gives an all-zero beep if nothing sounded, so the check fails cleanly instead of
    // reading past the list.
    EXPECT_EQ(beepRow(rim).value(0).program, Def::midiToneNum(7, 0) - 1);
    EXPECT_EQ(beepRow(plain).value(0).program, Def::midiToneNum(7, 0));
}

TEST_F(EditViewModelTest, ShouChordsSoundFiveOrSixTones) {
    const qint64 ch = usePart(12);
    const auto tuning = Def::lastTuningOf(data().tuningList, ch);
    for (int value : {7, 9, 10, 3}) {
        const qint64 r = rowWhere(
            [&](qint64 row) { return scale().typeList.value(row) == 2 && valueOf(row) == value; });
        ASSERT_GE(r, 0) << value;
        const auto beeps = beepRow(r);
        // The chords for 7 and 9 have five tones, those for 10 and 3 six; both sizes are tried
        // twice.
        ASSERT_EQ(beeps.size(), value == 7 || value == 9 ? 5 : 6) << value;
        for (int j = 0; j < beeps.size(); ++j) {
            // Tone `j` of the beeps must be tone `j` of the chord, so the order counts as well as
            // the notes.
            EXPECT_EQ(beeps[j].note, Def::noteCalcEdit(value, 2, j, 12, 0, tuning->tuning,
                                                       tuning->key, tuning->customList) +
                                         60);
            // Chords are asked for with 2 here, where the single note in the test above has 0.
            EXPECT_EQ(beeps[j].second, 2);
        }
    }
}

TEST_F(EditViewModelTest, PreviewUsesThePartsLastTuningChange) {
    const qint64 ch = usePart(3);
    // Placed at 512, after the tuning the part already had, with values of its own so the two can
    // be told apart.
    auto later = std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = ch, .position = 512, .tuning = 2, .key = 3});
    repository.tuningAdd(later);
    const qint64 r = rowWhere([&](qint64 row) { return valueOf(row) == 5 && kindOf(row) == 0; });
    const auto beeps = beepRow(r);
    ASSERT_EQ(beeps.size(), 1);
    // The expected note is worked out from the literal tuning 2 and key 3 of the later entry, so a
    // preview still using the earlier tuning would give another note.
    EXPECT_EQ(beeps.first().note,
              Def::noteCalcMidi(5, scale().pressList.value(r), 0, 3, 0, 0, 2, 3, {}));
}

}  // namespace
