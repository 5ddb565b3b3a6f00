/*
 * Table-driven checks of the Def helpers that size a sheet, pick a layout group, split file lines,
 * and read and compare versions. The beat helper and PrintCase feed sheetMaxRow, whose result is
 * an exclusive end: the first tick after the part of the sheet that holds the last position. The
 * version tests follow a version from text to number list to comparison. Rows are checked with
 * EXPECT, so one failing row does not hide the others.
 */
#include "model/def/def_sheet.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// The signature is numerator, then denominator. Nothing is checked here, so the range tests can
// build short, empty or zero ones.
MelokuBeatPtr beat(qint64 bar, QList<qint64> signature) {
    return std::make_shared<MelokuBeat>(MelokuBeat{.bar = bar, .signature = std::move(signature)});
}

// ---- Sheet length -------------------------------------------------------------

TEST(DefSheet, ScreenLength) {
    const QList<MelokuBeatPtr> fourFour = {beat(0, {4, 4})};
    // The screen ends one 256-tick block after the block holding the position: 1000 lies in block
    // 3, so (3 + 2) * 256 = 1280. The division must round down: -1 lies in block -1 and gives 256,
    // while plain C++ division would give block 0 and 512.
    const struct {
        qint64 lastPos;
        qint64 want;
    } cases[] = {{0, 512}, {255, 512}, {256, 768}, {1000, 1280}, {5000, 5376}, {-1, 256}};
    for (const auto& c : cases) {
        EXPECT_EQ(Def::sheetMaxRow(c.lastPos, false, fourFour), c.want) << c.lastPos;
        // The screen length does not depend on the time signatures.
        EXPECT_EQ(Def::sheetMaxRow(c.lastPos, false, {}), c.want) << c.lastPos;
    }
}

struct PrintCase {
    const char* what;
    QList<MelokuBeatPtr> beats;
    qint64 lastPos;
    qint64 want;
};

TEST(DefSheet, PrintLengthEndsTheBarHoldingTheLastPosition) {
    const QList<MelokuBeatPtr> fourFour = {beat(0, {4, 4})};
    const QList<MelokuBeatPtr> thenThreeFour = {beat(0, {4, 4}), beat(2, {3, 4})};
    // A bar lasts 32 * numerator / denominator ticks: 32 for 4/4, 24 for 3/4 and 6/8, 16 for 2/4.
    // In the three-section row, 4/4 fills 0 to 31, two 6/8 bars fill 32 to 79, and position 80
    // opens a 2/4 bar ending at 96.
    const std::vector<PrintCase> cases = {
        {"4/4, first tick", fourFour, 0, 32},
        {"4/4, last tick of bar 0", fourFour, 31, 32},
        {"4/4, first tick of bar 1", fourFour, 32, 64},
        {"4/4 then 3/4, start of the 3/4 section", thenThreeFour, 64, 88},
        {"4/4 then 3/4, inside the first 3/4 bar", thenThreeFour, 70, 88},
        {"4/4 then 3/4, next 3/4 bar", thenThreeFour, 88, 112},
        // A time signature set ahead of the notes does not cut the last bar.
        {"4/4 then 3/4, a position in the 4/4 section", thenThreeFour, 10, 32},
        {"4/4 then 3/4 at bar 10, position in bar 1", {beat(0, {4, 4}), beat(10, {3, 4})}, 40, 64},
        {"6/8", {beat(0, {6, 8})}, 30, 48},
        {"1/32: one tick a bar", {beat(0, {1, 32})}, 7, 8},
        {"32/1", {beat(0, {32, 1})}, 1023, 1024},
        {"first signature counts from tick 0 whatever its bar", {beat(3, {4, 4})}, 0, 32},
        {"three sections", {beat(0, {4, 4}), beat(1, {6, 8}), beat(3, {2, 4})}, 80, 96},
        {"no time signature", {}, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Def::sheetMaxRow(c.lastPos, true, c.beats), c.want) << c.what;
}

// The skipped signatures have no bar of a positive whole number of ticks: 1/64 would be half a
// tick. If none is usable, the print length is 0. A skipped marker leaves the earlier one in
// force, so position 40 still lies in 4/4 bar 1 and ends at 64.
TEST(DefSheet, OutOfRangeSheetArgumentsStaySafe) {
    // Signatures the editor cannot make are skipped (no division by zero, no
    // zero-length bars); sums that leave the 64-bit range saturate.
    const std::vector<PrintCase> cases = {
        {"denominator 0 only", {beat(0, {4, 0})}, 10, 0},
        {"numerator 0 only", {beat(0, {0, 4})}, 10, 0},
        {"denominator 64 (bar under one tick)", {beat(0, {1, 64})}, 10, 0},
        {"denominator 3", {beat(0, {4, 3})}, 10, 0},
        {"negative numerator", {beat(0, {-4, 4})}, 10, 0},
        {"signature list too short", {beat(0, {4})}, 10, 0},
        {"signature list empty", {beat(0, {})}, 10, 0},
        {"null marker", {nullptr}, 10, 0},
        {"bad last signature falls back to the one before",
         {beat(0, {4, 4}), beat(2, {4, 0})},
         40,
         64},
        {"bad middle signature is skipped",
         {beat(0, {4, 4}), beat(1, {0, 0}), beat(2, {3, 4})},
         64,
         88},
        {"huge bar numbers", {beat(kMin, {32, 1}), beat(kMax, {4, 4})}, 0, 1024},
        {"huge bar numbers, huge position", {beat(0, {4, 4}), beat(kMax, {3, 4})}, kMax, kMax},
        {"huge last position saturates", {beat(0, {4, 4})}, kMax, kMax},
        {"lowest last position", {beat(0, {4, 4})}, kMin, kMin + 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Def::sheetMaxRow(c.lastPos, true, c.beats), c.want) << c.what;

    // kMin is a multiple of 32 and of 256, so it starts both a 4/4 bar and a screen block. That is
    // why the lowest ends are exactly kMin + 32 and kMin + 512.
    EXPECT_EQ(Def::sheetMaxRow(kMax, false, {}), kMax);
    EXPECT_EQ(Def::sheetMaxRow(kMin, false, {}), kMin + 512);
}

// ---- Layout groups ------------------------------------------------------------

TEST(DefSheet, SelectedInst) {
    // For inst 2 the style decides the group. Unknown numbers such as 99 and -1 pass through, and
    // a value too large for int is clamped; cutting kMax to its low 32 bits would give -1.
    const struct {
        qint64 inst;
        qint64 style;
        int want;
    } cases[] = {
        {0, 1, 3},
        {1, 0, 1},
        {2, 0, 1},
        {2, 1, 3},
        {2, 2, 2},
        {2, 3, 2},
        {3, 0, 3},
        {4, 0, 3},
        {5, 0, 1},
        {6, 0, 6},
        {7, 0, 1},
        {8, 7, 8},
        {9, 0, 9},
        {10, 0, 10},
        {11, 0, 11},
        {12, 0, 12},
        {13, 0, 13},
        {14, 0, 14},
        {15, 0, 15},
        {2, -1, 2},
        {99, 0, 99},
        {-1, 0, -1},
        {kMax, 0, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        const MelokuChData part{
            .inst = c.inst, .subInst = 0, .playInst = 0, .style = c.style, .sound = 1};
        EXPECT_EQ(Def::selectedInst(part), c.want) << c.inst << "/" << c.style;
    }
}

// ---- Splitting ----------------------------------------------------------------

TEST(DefSheet, SplitStringToString) {
    // Empty pieces are kept so later columns hold their place: n commas give n + 1 pieces, and an
    // empty line gives one. Carriage returns ending any piece are dropped, not just those ending
    // the line.
    const struct {
        QString line;
        QStringList want;
    } cases[] = {
        {u"a,b,"_qs, {u"a"_qs, u"b"_qs, QString()}},
        {QString(), {QString()}},
        {u"one"_qs, {u"one"_qs}},
        {u",,"_qs, {QString(), QString(), QString()}},
        {u"#title,曲名\r"_qs, {u"#title"_qs, u"曲名"_qs}},
        {u"a\r,b\r\r"_qs, {u"a"_qs, u"b"_qs}},
        // A full-width comma is text, not a separator.
        {u"x，y,z"_qs, {u"x，y"_qs, u"z"_qs}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Def::splitStringToString(c.line), c.want) << c.line.toStdString();
}

TEST(DefSheet, SplitStringToInt) {
    // Text that is not a plain decimal becomes 0 in its own place, so later columns do not shift.
    // Numbers beyond 64 bits also become 0; they do not saturate as sheetMaxRow does.
    const struct {
        QString line;
        QList<qint64> want;
    } cases[] = {
        {u"1,,x,-4\r"_qs, {1, 0, 0, -4}},
        {QString(), {0}},
        {u"+7,007,-0"_qs, {7, 7, 0}},
        {u"1.5,0x10,1e3"_qs, {0, 0, 0}},
        {u"9223372036854775807,-9223372036854775808"_qs, {kMax, kMin}},
        {u"9223372036854775808,99999999999999999999"_qs, {0, 0}},
        {u"１２"_qs, {0}},  // full-width digits are not a decimal integer of the file
    };
    for (const auto& c : cases)
        EXPECT_EQ(Def::splitStringToInt(c.line), c.want) << c.line.toStdString();
}

// ---- Versions -----------------------------------------------------------------

TEST(DefSheet, SplitStringVersionToInt) {
    // Dots and hyphens both separate. In fourth place alpha, beta and release, or their first
    // letters, give 1, 2 and 3, and other text such as rc gives 0. An empty piece ends the list,
    // so 3..1 gives {3}.
    const struct {
        QString text;
        QList<qint64> want;
    } cases[] = {
        {u"3.0.0-release.1"_qs, {3, 0, 0, 3, 1}},
        {u"3.0.0.r.1"_qs, {3, 0, 0, 3, 1}},
        {u"2.0.0.a.7"_qs, {2, 0, 0, 1, 7}},
        {u"2.1.0-alpha.2"_qs, {2, 1, 0, 1, 2}},
        {u"2.1.0-b.3"_qs, {2, 1, 0, 2, 3}},
        {u"2.1.0-beta.3\r"_qs, {2, 1, 0, 2, 3}},
        {u"1.80"_qs, {1, 80}},
        {u"3.0.0.rc.1"_qs, {3, 0, 0, 0, 1}},
        {u"3.0.0.2.1"_qs, {3, 0, 0, 2, 1}},
        {u"3..1"_qs, {3}},
        {u"3.0-"_qs, {3, 0}},
        {QString(), {}},
        {u"a"_qs, {0}},
        {u"release.1"_qs, {0, 1}},  // a stage name is only a stage in the fourth place
        {u"1.2.3.4.5.6"_qs, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Def::splitStringVersionToInt(c.text), c.want) << c.text.toStdString();
}

TEST(DefSheet, VersionComparison) {
    // versionRightIsOld is true if right is lower at the first difference. versionRightIsNew
    // compares three numbers and also accepts equality, so the two are not opposites and both can
    // be true.
    const struct {
        QList<qint64> left;
        QList<qint64> right;
        bool old;
        bool isNew;
    } cases[] = {
        {{2, 0, 0, 0, 0}, {1, 90, 0, 0, 0}, true, false},
        {{3, 0, 0, 3, 1}, {3, 0, 0, 3, 1}, false, true},
        {{3, 0, 0, 3, 1}, {3, 0, 0, 1, 0}, true, true},  // stage and build only matter to "old"
        {{3, 0, 1, 0, 0}, {3, 0, 0, 3, 1}, true, false},
        {{2, 9, 9, 0, 0}, {3, 0, 0, 0, 0}, false, true},
        {{3, 0, 0, 3, 1}, {3, 0, 0, 3, 2}, false, true},
        {{3, 0, 0, 3, 1}, {3, 1, 0, 0, 0}, false, true},
        {{3, 1, 0, 0, 0}, {3, 0, 9, 9, 9}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Def::versionRightIsOld(c.left, c.right), c.old);
        EXPECT_EQ(Def::versionRightIsNew(c.left, c.right), c.isNew);
    }
}

TEST(DefSheet, ShortVersionListsReadMissingNumbersAsZero) {
    // A version text of fewer than five pieces (an old or damaged file) must
    // not read past its list.
    const QList<qint64> current = {3, 0, 0, 3, 1};
    EXPECT_TRUE(Def::versionRightIsOld(current, {}));
    EXPECT_FALSE(Def::versionRightIsNew(current, {}));
    // {3} reads as {3, 0, 0, 0, 0}: stage 0 is below 3, so it is old, yet its first three numbers
    // match, so it is also new.
    EXPECT_TRUE(Def::versionRightIsOld(current, {3}));
    EXPECT_TRUE(Def::versionRightIsNew(current, {3}));
    EXPECT_FALSE(Def::versionRightIsOld({}, {}));
    EXPECT_TRUE(Def::versionRightIsNew({}, {}));
    EXPECT_FALSE(Def::versionRightIsOld({1, 80}, {1, 80, 0, 0, 0}));
}

}  // namespace
