// Written labels of shakuhachi, sanshin and Katei shamisen notes: the cells
// the painters rely on, the half-width and look-alike characters, the empty
// answers outside the tables, and agreement with the palettes that create the
// notes.

#include "model/def/def_labels.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <array>

#include "model/def/def_scale.h"

namespace {

using Def::SanshinLabel;
using Def::ShakuhachiLabel;

// ---------------------------------------------------------------------------
// Shakuhachi

TEST(ScaleNameShakuhachi, CellsThePainterDraws) {
    struct Case {
        int value, alt, school;
        const char* kana;
        const char* modifier;
        const char* annotation;
        double size;
    };
    const Case cases[] = {
        {0, 0, 0, "ロ", "大", "メ", 1.0},     // dai-meri: modifier and annotation
        {1, 0, 1, "ロ", "", "", 0.5},         // 都山流 writes a lowered note half-size
        {27, 1, 0, "ハ", "", "二四五", 1.0},  // three hole numerals
        {26, 1, 1, "ヒ", "", "、", 1.0},      // the mark drawn apart
        {31, 0, 0, "レ", "", "", 1.0},       {10, 1, 0, "チ", "カ", "", 1.0},
        {10, 1, 1, "チ", "カ", "", 1.0},     {23, 0, 0, "ヒ", "中", "", 1.0},
        {25, 0, 0, "ヒ", "メ", "五", 1.0},   {13, 2, 0, "ロ", "メ", "", 1.0},
        {13, 2, 1, "ロ", "", "", 0.5},       {28, 0, 1, "四", "", "", 1.0},
        {27, 0, 1, "タ", "", "", 1.0},       {22, 1, 1, "ヰ", "", "", 1.0},
        {0, 0, 1, "ロ", "メ", "", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "/" << c.alt << "/" << c.school);
        const ShakuhachiLabel l = Def::scaleNameShakuhachi(c.value, c.alt, c.school);
        EXPECT_EQ(l.kana, QString::fromUtf8(c.kana));
        EXPECT_EQ(l.modifier, QString::fromUtf8(c.modifier));
        EXPECT_EQ(l.annotation, QString::fromUtf8(c.annotation));
        EXPECT_EQ(l.size, c.size);
    }
    // The comma mark is the ideographic comma U+3001; 四 of 都山流 is the kanji.
    EXPECT_EQ(Def::scaleNameShakuhachi(26, 1, 1).annotation, QString(QChar(0x3001)));
    EXPECT_EQ(Def::scaleNameShakuhachi(28, 0, 1).kana, QString(QChar(0x56DB)));
}

TEST(ScaleNameShakuhachi, EmptyCellsAndArgumentsOutsideTheTable) {
    const ShakuhachiLabel empty;
    EXPECT_EQ(Def::scaleNameShakuhachi(31, 1, 0), empty);
    EXPECT_EQ(Def::scaleNameShakuhachi(31, 1, 0).size, 1.0);
    // Pairs the painter maps to alternative 0 have no cell of their own.
    EXPECT_EQ(Def::scaleNameShakuhachi(15, 1, 0), empty);
    EXPECT_EQ(Def::scaleNameShakuhachi(25, 1, 0), empty);
    EXPECT_EQ(Def::scaleNameShakuhachi(18, 1, 1), empty);
    EXPECT_EQ(Def::scaleNameShakuhachi(26, 2, 1), empty);
    const int bad[][3] = {{-1, 0, 0}, {32, 0, 0}, {5, -1, 0}, {5, 3, 0}, {5, 0, -1}, {5, 0, 2}};
    for (const auto& b : bad) EXPECT_EQ(Def::scaleNameShakuhachi(b[0], b[1], b[2]), empty);
}

// Every fingering the palette offers has a written label, and every label has
// a fingering in the palette: the two tables describe the same pairs.
TEST(ScaleNameShakuhachi, CoversExactlyThePaletteFingerings) {
    for (int school = 0; school < 2; ++school) {
        SCOPED_TRACE(school);
        const MelokuScale s = Def::createScaleData(0, 0, school, 0);
        std::array<std::array<bool, 3>, 32> inPalette{};
        for (int r = 0; r < s.count; ++r) {
            if (s.kindList[r] == 0 && s.valueList[r] >= 0) {
                inPalette[s.valueList[r]][s.altList[r]] = true;
            }
        }
        for (int value = 0; value < 32; ++value) {
            for (int alt = 0; alt < 3; ++alt) {
                EXPECT_EQ(!Def::scaleNameShakuhachi(value, alt, school).kana.isEmpty(),
                          inPalette[value][alt])
                    << value << "/" << alt;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sanshin

TEST(ScaleNameSanshin, CellsAndCodePoints) {
    EXPECT_EQ(Def::scaleNameSanshin(5, 2, 0), (SanshinLabel{"尺", "", ""}));
    EXPECT_EQ(Def::scaleNameSanshin(5, 2, 1), (SanshinLabel{"尺", "♭", ""}));
    EXPECT_EQ(Def::scaleNameSanshin(5, 2, 2), (SanshinLabel{"中", "#", ""}));
    EXPECT_EQ(Def::scaleNameSanshin(6, 1, 0), (SanshinLabel{"下老", "#", ""}));
    EXPECT_EQ(Def::scaleNameSanshin(20, 1, 0), SanshinLabel{});
    EXPECT_EQ(Def::scaleNameSanshin(24, 3, 0), (SanshinLabel{"工", "", "ｲ"}));
    EXPECT_EQ(Def::scaleNameSanshin(16, 1, 1), (SanshinLabel{"六", "", "ﾛ"}));

    // Half-width katakana marks, the kanji 工 (not katakana エ), the music flat.
    EXPECT_EQ(Def::scaleNameSanshin(24, 3, 0).mark, QString(QChar(0xFF72)));
    EXPECT_EQ(Def::scaleNameSanshin(16, 1, 1).mark, QString(QChar(0xFF9B)));
    EXPECT_EQ(Def::scaleNameSanshin(24, 3, 0).label, QString(QChar(0x5DE5)));
    EXPECT_EQ(Def::scaleNameSanshin(5, 2, 1).accidental, QString(QChar(0x266D)));
    EXPECT_EQ(Def::scaleNameSanshin(5, 2, 2).accidental, QString(QChar(0x0023)));
}

TEST(ScaleNameSanshin, ArgumentsOutsideTheTableAreEmpty) {
    const int bad[][3] = {{-1, 1, 0}, {25, 3, 0}, {5, 0, 0}, {5, 4, 0}, {5, 2, -1}, {5, 2, 3}};
    for (const auto& b : bad) EXPECT_EQ(Def::scaleNameSanshin(b[0], b[1], b[2]), SanshinLabel{});
}

// The painters' own listing of the sanshin table, per string and alternative:
// value, label with its accidental, and the small mark where there is one.
// Every cell not listed is empty.
struct Listing {
    int stringNo;
    int alt;
    const char* cells;
};
const Listing kListing[] = {
    {1, 0,
     "19 上 ｲ; 18 四# ｲ; 17 四 ｲ; 16 老 ｲ; 15 乙# ｲ; 14 乙 ｲ; 13 合# ｲ; 12 合 ｲ; 11 尺# ﾛ; "
     "10 尺 ﾛ; 9 中 ﾛ; 8 上# ﾛ; 7 上 ﾛ; 6 下老#; 5 下老; 4 老; 3 乙#; 2 乙; 1 合#; 0 合"},
    {1, 1, "18 下老# ｲ; 17 下老 ｲ; 16 六 ﾛ; 15 五# ﾛ; 14 五 ﾛ; 11 尺 ﾛ; 10 尺♭ ﾛ; 6 下老; 5 老"},
    {1, 2, "18 下老 ｲ; 17 老 ｲ; 10 中# ﾛ"},
    {2, 0,
     "19 工 ｲ; 18 尺# ｲ; 17 尺 ｲ; 16 中 ｲ; 15 上# ｲ; 14 上 ｲ; 13 四# ｲ; 12 四 ｲ; 11 老 ｲ; "
     "10 五# ﾛ; 9 五 ﾛ; 8 下尺#; 7 下尺; 6 尺#; 5 尺; 4 中; 3 上#; 2 上; 1 四#; 0 四"},
    {2, 1, "18 尺 ｲ; 17 中# ｲ; 15 八# ﾛ; 14 八 ﾛ; 13 七# ﾛ; 12 七 ﾛ; 11 六 ﾛ; 6 尺; 5 尺♭"},
    {2, 2, "5 中#"},
    {3, 0,
     "24 工 ｲ; 23 尺# ｲ; 22 尺 ｲ; 21 九 ｲ; 20 八# ｲ; 19 八 ｲ; 18 七# ｲ; 17 七 ｲ; 16 六 ｲ; "
     "15 五# ｲ; 14 五 ｲ; 13 工# ｲ; 12 工 ｲ; 11 尺# ｲ; 10 尺 ｲ; 9 九; 8 八#; 7 八; 6 七#; "
     "5 七; 4 六; 3 五#; 2 五; 1 工#; 0 工"},
    {3, 1, "23 尺 ｲ; 22 尺♭ ｲ; 18 七 ｲ; 11 尺 ｲ; 10 尺♭ ｲ; 9 下八; 6 七"},
    {3, 2, ""},
};

TEST(ScaleNameSanshin, AgreesWithTheListingOfEveryCell) {
    std::array<std::array<std::array<SanshinLabel, 25>, 3>, 3> expected{};
    for (const Listing& l : kListing) {
        const QString text = QString::fromUtf8(l.cells);
        for (const QString& cell : text.split("; ", Qt::SkipEmptyParts)) {
            const QStringList parts = cell.split(u' ');
            ASSERT_TRUE(parts.size() == 2 || parts.size() == 3) << cell.toStdString();
            bool ok = false;
            const int value = parts[0].toInt(&ok);
            ASSERT_TRUE(ok && value >= 0 && value <= 24) << cell.toStdString();
            SanshinLabel& e = expected[l.stringNo - 1][l.alt][value];
            e.label = parts[1];
            if (e.label.endsWith(u'#') || e.label.endsWith(u'♭')) {
                e.accidental = e.label.right(1);
                e.label.chop(1);
            }
            if (parts.size() == 3) e.mark = parts[2];
        }
    }
    for (int str = 1; str <= 3; ++str) {
        for (int alt = 0; alt < 3; ++alt) {
            for (int value = 0; value <= 24; ++value) {
                EXPECT_EQ(Def::scaleNameSanshin(value, str, alt), expected[str - 1][alt][value])
                    << "string " << str << " alt " << alt << " value " << value;
            }
        }
    }
}

// Each palette row writes its cell's label, its accidental and the
// full-width form of its mark ("点" adds the circle of the highest positions),
// and no cell exists that the palette cannot create.
TEST(ScaleNameSanshin, AgreesWithThePalette) {
    const MelokuScale s = Def::createScaleData(6, 0, 0, 0);
    const std::array<QString, 3> names = {"男絃 ", "中絃 ", "女絃 "};
    std::array<std::array<std::array<bool, 25>, 3>, 3> inPalette{};
    for (int r = 0; r < s.count; ++r) {
        if (s.kindList[r] != 0 || s.valueList[r] < 0) continue;
        const int str = s.stringNoList[r];
        const int alt = s.altList[r];
        const int value = s.valueList[r];
        inPalette[str - 1][alt][value] = true;
        const SanshinLabel l = Def::scaleNameSanshin(value, str, alt);
        QString prefix;
        if (l.mark == "ｲ") prefix = value > 21 ? "点イ" : "イ";
        if (l.mark == "ﾛ") prefix = "ロ";
        EXPECT_EQ(s.labelList[r], names[str - 1] + prefix + l.label + l.accidental) << r;
    }
    for (int str = 1; str <= 3; ++str) {
        for (int alt = 0; alt < 3; ++alt) {
            for (int value = 0; value <= 24; ++value) {
                EXPECT_EQ(!Def::scaleNameSanshin(value, str, alt).label.isEmpty(),
                          inPalette[str - 1][alt][value])
                    << str << "/" << alt << "/" << value;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Katei shamisen

TEST(ScaleNameShamisenKatei, EveryPositionOfEveryString) {
    const std::array<QStringList, 3> octave = {
        QStringList{"ｲ一", "ｲ二", "ｲ三", "ｲ四", "ｲ四", "ｲ五", "ｲ六", "ｲ七", "ｲ八", "ｲ八", "ｲ九",
                    "ｲ十"},
        QStringList{"一", "二", "三", "四", "四", "五", "六", "七", "八", "八", "九", "十"},
        QStringList{"１", "２", "３", "４", "４", "５", "６", "７", "８", "８", "９", "×"}};
    for (int str = 1; str <= 3; ++str) {
        for (int p = 0; p <= 24; ++p) {
            EXPECT_EQ(Def::scaleNameShamisenKatei(p, str), octave[str - 1][p % 12])
                << "string " << str << " position " << p;
        }
    }
    EXPECT_EQ(Def::scaleNameShamisenKatei(9, 1), "ｲ八");
    EXPECT_EQ(Def::scaleNameShamisenKatei(10, 2), "九");
    EXPECT_EQ(Def::scaleNameShamisenKatei(23, 3), "×");
    EXPECT_EQ(Def::scaleNameShamisenKatei(24, 3), "１");
    // ｲ U+FF72, full-width １ U+FF11, × U+00D7.
    EXPECT_EQ(Def::scaleNameShamisenKatei(0, 1).at(0), QChar(0xFF72));
    EXPECT_EQ(Def::scaleNameShamisenKatei(0, 3), QString(QChar(0xFF11)));
    EXPECT_EQ(Def::scaleNameShamisenKatei(11, 3), QString(QChar(0x00D7)));
}

TEST(ScaleNameShamisenKatei, PositionIsTakenModuloTwentyFive) {
    for (int str = 1; str <= 3; ++str) {
        EXPECT_EQ(Def::scaleNameShamisenKatei(25, str), Def::scaleNameShamisenKatei(0, str));
        EXPECT_EQ(Def::scaleNameShamisenKatei(37, str), Def::scaleNameShamisenKatei(12, str));
        EXPECT_EQ(Def::scaleNameShamisenKatei(-1, str), Def::scaleNameShamisenKatei(24, str));
        EXPECT_EQ(Def::scaleNameShamisenKatei(-14, str), Def::scaleNameShamisenKatei(11, str));
    }
    EXPECT_TRUE(Def::scaleNameShamisenKatei(0, 0).isEmpty());
    EXPECT_TRUE(Def::scaleNameShamisenKatei(0, 4).isEmpty());
    EXPECT_TRUE(Def::scaleNameShamisenKatei(0, -1).isEmpty());
}

// Record fields are 64-bit: a value from a document beyond the 32-bit range is
// outside every table and must not wrap round onto a cell.
TEST(NotationLabels, SixtyFourBitArgumentsAreCheckedBeforeTheLookUp) {
    constexpr qint64 wrap = qint64(1) << 32;
    EXPECT_EQ(Def::scaleNameShakuhachi(wrap + 5, 0, 0), ShakuhachiLabel{});
    EXPECT_EQ(Def::scaleNameShakuhachi(5, wrap, 0), ShakuhachiLabel{});
    EXPECT_EQ(Def::scaleNameShakuhachi(5, 0, wrap + 1), ShakuhachiLabel{});
    EXPECT_EQ(Def::scaleNameSanshin(wrap + 5, 2, 0), SanshinLabel{});
    EXPECT_EQ(Def::scaleNameSanshin(5, wrap + 2, 0), SanshinLabel{});
    EXPECT_EQ(Def::scaleNameSanshin(5, 2, wrap), SanshinLabel{});
    EXPECT_TRUE(Def::scaleNameShamisenKatei(0, wrap + 1).isEmpty());
    // 2^32 is 21 modulo 25.
    EXPECT_EQ(Def::scaleNameShamisenKatei(wrap, 2), Def::scaleNameShamisenKatei(21, 2));
}

}  // namespace
