#pragma once
// Where the fingering chart puts its marks, as data. The chart is a 220 x 60
// area laid over the instrument picture with the same top-left corner, so the
// picture generator (tools/atlas_generator) draws each picture's holes,
// strings, keys, drums and pipes from these same tables: a mark's square
// starts at the point given here and its centre is half the mark's size
// further right and down.
//
// Hole strings list one letter per hole in table order:
//   C closed (red dot), O open (no mark), H half open (red left half dot),
//   S shaded (orange dot).

#include <array>
#include <cstdint>

namespace fingering {

inline constexpr int kWidth = 220;
inline constexpr int kHeight = 60;

struct Point {
    int x;
    int y;
};

// ---- shakuhachi: the back hole, then the four front holes from the top down.
inline constexpr int kShakuhachiDot = 5;
inline constexpr std::array<Point, 5> kShakuhachiHoles = {
    {{80, 33}, {103, 28}, {125, 28}, {147, 28}, {168, 28}}};

enum class Register : std::uint8_t { None, Ro, Kan, Daikan };
enum class Bend : std::uint8_t { None, Meri, DaiMeri, Kari };

inline constexpr int kAny = -1;
inline constexpr int kAltMax = 1 << 30;

// One fingering of the shakuhachi. A row applies to value `value` when the
// part's school equals `style` (or style is kAny) and the alternative lies
// in altMin..altMax; the first row that applies is drawn.
struct ShakuhachiRow {
    int value;
    int style;
    int altMin;
    int altMax;
    const char* holes;  // back hole first
    Register reg;
    Bend bend;
};

namespace detail {
using R = Register;
using B = Bend;
inline constexpr int M = kAltMax;
}  // namespace detail

inline constexpr ShakuhachiRow kShakuhachiRows[] = {
    {0, kAny, -detail::M, detail::M, "CCCCC", detail::R::Ro, detail::B::DaiMeri},
    {1, kAny, -detail::M, detail::M, "CCCCC", detail::R::Ro, detail::B::Meri},
    {2, kAny, -detail::M, detail::M, "CCCCC", detail::R::Ro, detail::B::None},
    {3, kAny, -detail::M, detail::M, "CCCCH", detail::R::Ro, detail::B::DaiMeri},
    {4, kAny, -detail::M, detail::M, "CCCCH", detail::R::Ro, detail::B::Meri},
    {5, kAny, -detail::M, detail::M, "CCCCO", detail::R::Ro, detail::B::None},
    {6, kAny, -detail::M, detail::M, "CCCHO", detail::R::Ro, detail::B::Meri},
    {7, kAny, -detail::M, detail::M, "CCCOO", detail::R::Ro, detail::B::None},
    {8, 0, -detail::M, detail::M, "CCSCS", detail::R::Ro, detail::B::Meri},
    {8, 1, -detail::M, detail::M, "CCHOO", detail::R::Ro, detail::B::Meri},
    {9, kAny, -detail::M, detail::M, "CCOOO", detail::R::Ro, detail::B::None},
    {10, kAny, 0, 0, "CHOCC", detail::R::Ro, detail::B::DaiMeri},
    {10, kAny, 1, 1, "CCOOO", detail::R::Ro, detail::B::Kari},
    {10, kAny, 2, detail::M, "CCCCC", detail::R::Ro, detail::B::None},
    {11, kAny, -detail::M, detail::M, "CHOOO", detail::R::Ro, detail::B::Meri},
    {12, kAny, -detail::M, detail::M, "COOCC", detail::R::Ro, detail::B::None},
    {13, kAny, 0, 0, "HOOCC", detail::R::Ro, detail::B::Meri},
    {13, 0, 1, 1, "HSCOC", detail::R::Ro, detail::B::None},
    {13, 1, 1, 1, "HSCCO", detail::R::Ro, detail::B::None},
    {13, kAny, 2, 2, "CCCCC", detail::R::Kan, detail::B::Meri},
    {13, kAny, 3, detail::M, "CCCCC", detail::R::Ro, detail::B::None},
    {14, kAny, 0, 0, "OOOCC", detail::R::Ro, detail::B::None},
    {14, kAny, 1, 1, "CCCCC", detail::R::Kan, detail::B::None},
    {14, kAny, 2, detail::M, "CCCCC", detail::R::Ro, detail::B::None},
    {15, kAny, 0, 0, "CCCCH", detail::R::Kan, detail::B::DaiMeri},
    {15, kAny, 1, 1, "OOCCC", detail::R::Ro, detail::B::Kari},
    {15, kAny, 2, detail::M, "CCCCC", detail::R::Ro, detail::B::None},
    {16, kAny, -detail::M, detail::M, "CCCCH", detail::R::Kan, detail::B::Meri},
    {17, kAny, -detail::M, detail::M, "CCCCO", detail::R::Kan, detail::B::None},
    {18, kAny, 0, 0, "CCCHO", detail::R::Kan, detail::B::Meri},
    {18, kAny, 1, 1, "CCCOC", detail::R::Kan, detail::B::None},
    {18, kAny, 2, detail::M, "CCCCC", detail::R::Kan, detail::B::None},
    {19, kAny, -detail::M, detail::M, "CCCOO", detail::R::Kan, detail::B::None},
    {20, kAny, 0, 0, "CCHOO", detail::R::Kan, detail::B::Meri},
    {20, kAny, 1, 1, "CCOCO", detail::R::Kan, detail::B::None},
    {20, kAny, 2, detail::M, "CCCCC", detail::R::Kan, detail::B::None},
    {21, kAny, -detail::M, detail::M, "CCOOO", detail::R::Kan, detail::B::None},
    {22, kAny, 0, 0, "CHOCC", detail::R::Kan, detail::B::DaiMeri},
    {22, kAny, 1, 1, "CCOCC", detail::R::Kan, detail::B::Kari},
    {22, kAny, 2, detail::M, "CCCCC", detail::R::Kan, detail::B::None},
    {23, kAny, -detail::M, detail::M, "CHOCC", detail::R::Kan, detail::B::Meri},
    {24, kAny, -detail::M, detail::M, "COOCC", detail::R::Kan, detail::B::None},
    {25, kAny, 0, 0, "HOOCC", detail::R::Kan, detail::B::Meri},
    {25, kAny, 1, 1, "HSCCO", detail::R::Kan, detail::B::None},
    {25, kAny, 2, detail::M, "CCCCC", detail::R::Kan, detail::B::None},
    {26, kAny, 0, 0, "OOOCC", detail::R::Kan, detail::B::None},
    {26, kAny, 1, 1, "HCCCC", detail::R::Kan, detail::B::Meri},
    {26, kAny, 2, 2, "HSCCC", detail::R::Kan, detail::B::None},
    {26, kAny, 3, detail::M, "CCCCC", detail::R::Kan, detail::B::None},
    {27, 1, -detail::M, detail::M, "OCCOC", detail::R::Kan, detail::B::None},
    {27, 0, 0, 0, "HCSCC", detail::R::Kan, detail::B::Meri},
    {27, 0, 1, 1, "OOCOC", detail::R::Kan, detail::B::None},
    {27, 0, 2, detail::M, "CCCCC", detail::R::Kan, detail::B::None},
    {28, kAny, -detail::M, detail::M, "OCOOC", detail::R::Kan, detail::B::None},
    {29, kAny, -detail::M, detail::M, "OHOOC", detail::R::Daikan, detail::B::Kari},
    {30, kAny, -detail::M, detail::M, "CCCCO", detail::R::Daikan, detail::B::None},
    {31, kAny, -detail::M, detail::M, "CCCOO", detail::R::Daikan, detail::B::None},
};
// Above the table every hole is closed in the highest register.
inline constexpr int kShakuhachiTop = 32;
inline constexpr ShakuhachiRow kShakuhachiAbove = {
    kShakuhachiTop, kAny, -detail::M, detail::M, "CCCCC", detail::R::Daikan, detail::B::None};

inline constexpr Point kRegisterLabel = {10, 5};
inline constexpr Point kBendLabel = {50, 5};
inline constexpr int kLabelSize = 15;

// ---- shinobue: seven holes from the mouth hole's side, by step of the octave.
inline constexpr int kShinobueDot = 5;
inline constexpr int kShinobueY = 28;
inline constexpr std::array<int, 7> kShinobueX = {100, 114, 128, 141, 155, 168, 180};
inline constexpr std::array<const char*, 12> kShinobueSteps = {
    "CCCCCCO", "CCCCCHO", "CCCCCOO", "CCCCHOO", "CCCCOOO", "CCCOOOO",
    "CCHOOOC", "CCOOOOC", "CHOOOOC", "COOOOOC", "HOOOOOC", "OOOOOOC",
};
// Register by octave; above the last there is no label.
inline constexpr std::array<Register, 3> kShinobueRegisters = {Register::Ro, Register::Kan,
                                                               Register::Daikan};

// ---- shamisen and sanshin: strings 1..3, the plucking triangle and the stop.
inline constexpr int kStringDot = 5;
inline constexpr int kShamisenStrings = 3;
// The string's line: y = base - (string - 2) x step.
inline constexpr int kShamisenLineBase = 27;
inline constexpr int kShamisenLineStep = 3;
inline constexpr int kShamisenStopX = 30;  // + 5 x position
inline constexpr int kShamisenStopStep = 5;
inline constexpr int kShamisenPluckX = 180;  // triangle (x, y) (x + 6, y) (x + 3, y + 6)
inline constexpr int kTriangle = 6;

// ---- koto (13 strings) and 17-string koto.
struct KotoLayout {
    int strings;
    int lineBase;  // string v's line: lineBase + lineStep x v
    int lineStep;
    int pluckX;  // the string dot, size 5
    int pressX;  // the one-press dot, size 5; two and three presses grow around it
};
inline constexpr KotoLayout kKoto = {13, 8, 3, 190, 60};
inline constexpr KotoLayout kKoto17 = {17, 10, 2, 190, 30};
// Press dots by number of presses 1..3: size, and how far up and left of the
// one-press square they start.
struct PressDot {
    int size;
    int shift;
};
inline constexpr std::array<PressDot, 3> kPressDots = {{{5, 0}, {7, 1}, {9, 2}}};

// ---- taishou-goto: the plucking triangle and the key of a value.
inline constexpr Point kTaishouPluck = {190, 23};
inline constexpr Point kTaishouKeyOrigin = {46, 23};
inline constexpr int kTaishouFirstKey = 9;
struct KeyOffset {
    int kx;
    int ky;
};
// Values 9..33: natural steps on the lower row (ky 5), sharpened ones above.
inline constexpr std::array<KeyOffset, 25> kTaishouKeys = {{
    {10, 5},  {18, 0},  {26, 5},  {33, 5},  {39, 0},  {46, 5},  {53, 0},  {59, 5}, {65, 5},
    {69, 0},  {74, 5},  {79, 0},  {83, 5},  {86, 0},  {90, 5},  {95, 5},  {98, 0}, {100, 5},
    {104, 0}, {107, 5}, {112, 5}, {114, 0}, {117, 5}, {119, 0}, {123, 5},
}};

// ---- taiko: by hand (0 left, 1 right), on the head or on the rim.
inline constexpr int kTaikoDot = 5;
struct TaikoStroke {
    int x0;
    int dx;  // per hand
    int y;
};
inline constexpr TaikoStroke kTaikoRim = {90, 40, 6};
inline constexpr TaikoStroke kTaikoHead = {95, 26, 20};

// ---- narimono: drum lines 1..4.
inline constexpr std::array<Point, 4> kNarimonoLines = {
    {{100, 45}, {53, 45}, {170, 20}, {145, 20}}};

// ---- biwa: strings 1..4, the plectrum triangle and the frets.
inline constexpr int kBiwaStrings = 4;
inline constexpr int kBiwaLineBase = 30;  // y = base - (string - 2) x step
inline constexpr int kBiwaLineStep = 5;
inline constexpr int kBiwaPluckX = 150;
inline constexpr int kBiwaFretX = 22;  // + 12 x fret
inline constexpr int kBiwaFretStep = 12;
inline constexpr int kBiwaFrets = 5;  // frets the picture shows

// ---- hichiriki: nine holes, the second and sixth on the back.
inline constexpr int kGagakuDot = 10;
inline constexpr std::array<Point, 9> kHichirikiHoles = {{{73, 25},
                                                          {85, 35},
                                                          {98, 25},
                                                          {118, 25},
                                                          {133, 25},
                                                          {143, 35},
                                                          {153, 25},
                                                          {167, 25},
                                                          {180, 25}}};
// Holes by value 1..8; any other value closes them all.
inline constexpr std::array<const char*, 8> kHichirikiValues = {
    "CCCCCCCCO", "CCCCCCCOO", "CCCCCCOOO", "CCCCOCCOO",
    "CCCOOCCOO", "CCOOOCCOO", "COOOOCCOO", "OOCOOCCOO",
};
inline constexpr const char* kHichirikiClosed = "CCCCCCCCC";

// ---- ryuteki: seven holes, by step of nine.
inline constexpr int kRyutekiY = 25;
inline constexpr std::array<int, 7> kRyutekiX = {121, 133, 144, 156, 167, 179, 190};
inline constexpr std::array<const char*, 9> kRyutekiSteps = {
    "CCCCCCC", "CCCCCCO", "CCCCCOO", "CCCCOOO", "CCCOOOC",
    "CCOOOOC", "COOOOOC", "HCOOOOC", "OCCCCCC",
};

// ---- shou: seventeen pipes around the wind chest.
inline constexpr int kShouDot = 7;
inline constexpr std::array<Point, 17> kShouPipes = {{
    {196, 19},
    {193, 12},
    {187, 6},
    {179, 3},
    {168, 2},
    {160, 6},
    {155, 11},
    {150, 19},
    {149, 26},
    {150, 34},
    {155, 41},
    {160, 46},
    {167, 49},
    {177, 49},
    {184, 47},
    {190, 43},
    {195, 35},
}};
// The pipe of a single note, by value 0..16.
inline constexpr std::array<int, 17> kShouSingle = {1,  8, 2, 10, 12, 3, 13, 14, 15,
                                                    11, 5, 6, 0,  7,  4, 9,  16};
// The pipes of a chord, by value 0..10; -1 ends a shorter chord.
inline constexpr std::array<std::array<int, 6>, 11> kShouChords = {{
    {2, 5, 6, 9, 13, 16},
    {3, 5, 6, 10, 13, 16},
    {3, 5, 6, 11, 12, 13},
    {3, 5, 6, 9, 13, 16},
    {4, 5, 6, 9, 13, 16},
    {4, 5, 6, 11, 14, 16},
    {4, 5, 6, 9, 14, 15},
    {4, 5, 6, 9, 15, -1},
    {0, 4, 5, 6, 11, 16},
    {4, 5, 6, 9, 16, -1},
    {0, 4, 5, 6, 9, 16},
}};

// ---- colours of the marks.
inline constexpr std::uint32_t kRed = 0xFFF44336u;
inline constexpr std::uint32_t kOrange = 0xFFFF9800u;
inline constexpr std::uint32_t kGreen = 0xFF4CAF50u;
inline constexpr std::uint32_t kBlue = 0xFF2196F3u;

}  // namespace fingering
