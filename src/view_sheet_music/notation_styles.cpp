#include "view_sheet_music/notation_styles.h"

#include <array>

#include "model/def/def_canvas.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/meloku_painter_biwa.h"
#include "view_sheet_music/meloku_painter_koto.h"
#include "view_sheet_music/meloku_painter_narimono.h"
#include "view_sheet_music/meloku_painter_sanshin.h"
#include "view_sheet_music/meloku_painter_seiyou.h"
#include "view_sheet_music/meloku_painter_taiko.h"

namespace notations {

namespace {

using kit::FirstChange;
using kit::LyricPart;
using kit::TextSpot;
using Texts = kit::NotationStyle::Texts;
using BiwaP = MelokuPainterBiwa;
using KotoP = MelokuPainterKoto;
using NarimonoP = MelokuPainterNarimono;
using SanshinP = MelokuPainterSanshin;

// Text spots are {along, across}: along the time axis from the event's tick,
// across it from the line's reference (the strip's middle line, a row's top,
// a column's left edge; negative: above or left of it). `{}` is {0, 0}.
struct TextsRow {
    Notation notation;
    Texts texts;
};
struct LabelsRow {
    Notation notation;
    bool tuningOnStrip;
    bool tuningOnPages;
    bool signatures;
    bool tempos;
    FirstChange firstSignature;
    FirstChange firstTempo;
    LyricPart lyricPart;
    bool textsWholeInColumn;
};
struct LinesRow {
    Notation notation;
    bool ties;
    TextSpot stripTie;
    qreal stripTieBow;
    TextSpot pageTie;
    qreal pageTieBow;
    qreal pageStroke;
    bool rowFurniture;
    qreal centreLine;
    bool longFirstBarAlone;
};
struct GeometryRow {
    Notation notation;
    kit::LineGeometry geometry;
};

constexpr FirstChange Labelled = FirstChange::Labelled;
constexpr FirstChange Skipped = FirstChange::Skipped;
constexpr LyricPart First = LyricPart::First;
constexpr LyricPart Last = LyricPart::Last;

// A page frame with the notation's own px a tick, slot extent and longest
// line (and where its lines start along the time axis).
constexpr kit::LineGeometry framed(kit::LineGeometry frame, qreal pxPerTick, int extent,
                                   qreal longestLine, qreal lineTop = 0) {
    frame.pxPerTick = pxPerTick;
    frame.extent = extent;
    frame.longestLine = longestLine;
    frame.lineTop = lineTop;
    return frame;
}

// The biwa's rows: the strip three times as large. The slot holds the row
// and, below it, its three lyric lines. A page takes only slots whose lyric
// band ends above the footer band (part name and page number 150 px above the
// page's bottom), once the composer has moved the rows 150 px down. The first
// page's rows start below the author, who stands right of the middle under
// the title: a tuning name at the first row's end is on the row's top line.
// The rows of one system (parts composed together) stand on one page.
constexpr kit::LineGeometry biwaRows() {
    kit::LineGeometry g = framed(kit::frames::rows, Def::pxPerTick * BiwaP::pageScale,
                                 BiwaP::slotHeight, BiwaP::longestRowPx);
    g.marginY = BiwaP::footerClearance;
    g.firstOffset = BiwaP::firstPageOffset;
    g.wholeSystems = true;
    return g;
}

// The taiko's rows: the first page's rows start below the author, who
// stands right of the middle under the title, as the biwa's do: a tempo
// change written over the first row stays clear of the author's name.
constexpr kit::LineGeometry taikoRows() {
    kit::LineGeometry g = framed(kit::frames::rows, 18, MelokuPainterTaiko::paperExtent, 2304);
    g.firstOffset = BiwaP::firstPageOffset;
    return g;
}

// Sanshin pages: the note lane's middle line and, right of it, the lane of
// labels written downwards.
constexpr qreal kSanshinLabels = SanshinP::pageMiddle + 80;
// Kensei-Aoyanagi: Aoyanagi's outer string lines push every text beside the
// column this far further out than Kensei's.
constexpr qreal kAoyanagiOut = 60;
// Kensei and Aoyanagi lyric lines: their em (39 px) and a gutter apart, so
// that the verses read down their own lines, not across as one word.
constexpr qreal kKenseiLyricPitch = 46;

// The only rows computed from another value: narimono's lyric band stands
// right of the middle drum line of its column, which is wide or narrow.
constexpr qreal narimonoLyric(int extent) {
    return NarimonoP::drumMiddle(extent) + NarimonoP::lyricLeft;
}

// clang-format off

// The strip's texts, from its middle line. Lyric line k stands k x pitch
// further across; lyricFont 0 takes the comment font.
constexpr TextsRow kStrip[] = {
//                      lyric                          pitch comment    tuning     signature tempo font lyricFont labelFont
    {Taishou,          {{0, 30},                       15,   {0, -40},  {0, -80},  {},       {},   15,  0,        15}},
    {Shinobue,         {{0, 30},                       15,   {0, -40},  {0, -80},  {},       {},   15,  0,        15}},
    {Taiko,            {{0, 30},                       15,   {0, -40},  {0, -80},  {},       {},   15,  0,        15}},
    {Biwa,             {{0, 70},                       15,   {0, -90},  {0, -80},  {},       {},   15,  0,        15}},
    {ShamisenBunka,    {{0, 50},                       15,   {0, -60},  {0, -80},  {},       {},   15,  0,        15}},
    {Seiyou,           {{0, 60},                       15,   {0, -90},  {},        {},       {},   15,  0,        15}},
    {Koto,             {{0, 50},                       15,   {0, -40},  {0, -80},  {},       {},   15,  0,        15}},
    {Shakuhachi,       {{0, 30},                       15,   {0, -40},  {0, -80},  {},       {},   15,  0,        15}},
    {ShamisenKatei,    {{0, 50},                       15,   {0, -40},  {0, -80},  {},       {},   15,  0,        15}},
    {ShamisenKensei,   {{0, 50},                       15,   {0, -60},  {0, -80},  {},       {},   15,  0,        15}},
    {ShamisenAoyanagi, {{0, 50},                       15,   {0, -60},  {0, -80},  {},       {},   15,  0,        15}},
    {Sanshin,          {{0, 50},                       15,   {0, -60},  {0, -80},  {},       {},   15,  0,        15}},
    {Gagaku,           {{0, 70},                       15,   {0, -90},  {},        {},       {},   15,  0,        15}},
    // narimono: a lyric band at the strip's bottom
    {NarimonoWide,     {{0, Def::stripHeight / 2.0 - 32}, 15, {},       {},        {},       {},   15,  0,        15}},
    {NarimonoNarrow,   {{0, Def::stripHeight / 2.0 - 32}, 15, {},       {},        {},       {},   15,  0,        15}},
};

// The pages' texts: rows from the row's top (its centre line 300 px down),
// columns from the column's left edge.
constexpr TextsRow kPage[] = {
//                      lyric                          pitch              comment                    tuning                  signature               tempo                   font lyricFont          labelFont
    // the rows' lyric band: three lines below the notes, inside the row's 500 px
    {Taishou,          {kit::rowLyric,                 kit::rowLyricPitch, {0, 120},                 {0, 60},                {15, 18},               {0, -15},               45, kit::rowLyricFont,  45}},
    {Shinobue,         {kit::rowLyric,                 kit::rowLyricPitch, {0, 120},                 {0, 60},                {15, 18},               {0, -15},               45, kit::rowLyricFont,  45}},
    {Taiko,            {kit::rowLyric,                 kit::rowLyricPitch, {0, 120},                 {0, 60},                {15, 18},               {0, -15},               45, kit::rowLyricFont,  45}},
    // the lyric band below the 500-px row, inside the slot; the tuning name
    // on the tempo's line (after its labels), clear of the comments below
    // and of the tuplet numbers under them
    {Biwa,             {{0, BiwaP::lyricTop},          BiwaP::lyricPitch,  {0, 30 + BiwaP::labelDrop}, {0, -15 + BiwaP::labelDrop}, {15, 18},          {0, -15 + BiwaP::labelDrop}, 45, BiwaP::lyricFont, 45}},
    {ShamisenBunka,    {kit::rowLyric,                 kit::rowLyricPitch, {0, 120},                 {0, 60},                {15, 18},               {0, -15},               45, kit::rowLyricFont,  45}},
    {Seiyou,           {{},                            15,                 {},                       {},                     {},                     {},                     15, 0,                  15}},
    // columns: comments at the left edge, the lyric band inside the column,
    // labels 220 px in; koto's labels between the numerals and the lyric
    // band, so that neither overprints them
    {Koto,             {{0, columns::lyricAcross},     columns::lyricPitch, {0, 0},                  {0, KotoP::pageLabelAcross}, {0, KotoP::pageLabelAcross}, {0, KotoP::pageLabelAcross}, 52, columns::lyricFont, 60}},
    {Shakuhachi,       {{0, columns::lyricAcross},     columns::lyricPitch, {0, 0},                  {0, 220},               {0, 220},               {0, 220},               52, columns::lyricFont, 60}},
    {ShamisenKatei,    {{0, columns::lyricAcross},     columns::lyricPitch, {0, 0},                  {0, 220},               {0, 220},               {0, 220},               52, columns::lyricFont, 60}},
    // 500-px slots around a centre line 140 px in: lyrics right of the line,
    // comments at its left (Kensei) or in a column of their own right of the
    // lyric band (Aoyanagi); labels right of the lyric band, clear of the
    // marks beside the numerals, a time signature after the tempo of its tick
    {ShamisenKensei,   {{0, 260},                      kKenseiLyricPitch,  {0, 32},                  {0, 400},               {0, 450},               {0, 450},               39, 39,                 45}},
    {ShamisenAoyanagi, {{0, 260 + kAoyanagiOut},       kKenseiLyricPitch,  {0, 452},                 {0, 200 + kAoyanagiOut}, {0, 230 + kAoyanagiOut}, {0, 200 + kAoyanagiOut}, 39, 39,              45}},
    // three lyric lines right of the notes, the last one still inside the
    // column (142 + 2 x 42 + 40 = 266 of its 270 px); tuning changes in the
    // lane of the time signatures and tempos, written downwards like them,
    // so a long name prints whole
    {Sanshin,          {{0, SanshinP::pageMiddle + 52}, 42,               {0, SanshinP::pageMiddle - 45}, {0, kSanshinLabels}, {0, kSanshinLabels},   {0, kSanshinLabels},    52, 40,                 60}},
    // lyrics left of the glyphs, each further line its em and a gutter left,
    // so that each reads down as its own line; comments and labels right of
    // them
    {Gagaku,           {{0, 165},                      -64,                {0, 589},                 {},                     {0, 589},               {0, 589},               52, 40,                 60}},
    // lyrics right of the drums, in the first part's columns
    {NarimonoWide,     {{0, narimonoLyric(NarimonoP::wideColumn)},   25,   {},                       {},                     {},                     {},                     45, 25,                 15}},
    {NarimonoNarrow,   {{0, narimonoLyric(NarimonoP::narrowColumn)}, 25,   {},                       {},                     {},                     {},                     45, 25,                 15}},
};

// Which changes get a label, from which one on, which part of a system prints
// the lyrics, and whether texts stand whole in the column of their tick (one
// that would run past the column's end moves up to end with it).
constexpr LabelsRow kLabels[] = {
//                      tuning:strip pages   signatures tempos first signature first tempo lyric part whole in column
    {Taishou,           true,        true,   true,      true,  Labelled,       Labelled,   Last,      false},
    {Shinobue,          true,        true,   true,      true,  Labelled,       Labelled,   Last,      false},
    {Taiko,             true,        true,   true,      true,  Labelled,       Labelled,   Last,      false},
    {Biwa,              true,        true,   true,      true,  Labelled,       Labelled,   Last,      false},
    {ShamisenBunka,     true,        true,   true,      true,  Labelled,       Labelled,   Last,      false},
    {Seiyou,            false,       false,  true,      true,  Skipped,        Skipped,    First,     false},
    {Koto,              true,        true,   true,      true,  Skipped,        Skipped,    First,     true},
    {Shakuhachi,        true,        true,   true,      true,  Skipped,        Skipped,    First,     true},
    {ShamisenKatei,     true,        true,   true,      true,  Skipped,        Skipped,    First,     true},
    {ShamisenKensei,    true,        true,   true,      true,  Skipped,        Labelled,   First,     true},
    {ShamisenAoyanagi,  true,        true,   true,      true,  Skipped,        Labelled,   First,     true},
    {Sanshin,           true,        true,   true,      true,  Skipped,        Skipped,    First,     true},
    {Gagaku,            false,       false,  true,      true,  Skipped,        Skipped,    First,     false},
    {NarimonoWide,      false,       false,  false,     false, Skipped,        Skipped,    First,     false},
    {NarimonoNarrow,    false,       false,  false,     false, Skipped,        Skipped,    First,     false},
};

// Ties (the shared curve: its height across the line and its bow, negative
// away from the line's reference; a notation without ties here draws its own
// or none), the pages' stroke, the row furniture (bar lines across the centre
// line and repeat signs of a horizontally written line), and whether a first
// bar too long for a line prints in the first line rather than the next.
constexpr LinesRow kLines[] = {
//                      ties   strip tie  bow  page tie   bow  stroke row furniture centre line long first bar
    {Taishou,           true,  {0, -5},   -10, {0, 285},  -30, 2,     true,         300,        false},
    {Shinobue,          true,  {0, -5},   -10, {0, 285},  -30, 2,     true,         300,        false},
    // ties hang below the centre rule
    {Taiko,             true,  {0, 15},   10,  {0, 345},  30,  2,     true,         300,        false},
    // the biwa draws its own string lines, repeat signs and ties (between strings)
    {Biwa,              false, {0, -5},   -10, {0, 285},  -30, 2,     false,        300,        false},
    // Bunka: the tablature's lines and ties are its own
    {ShamisenBunka,     false, {0, -5},   -10, {0, 285},  -30, 2,     false,        300,        false},
    {Seiyou,            false, {},        0,   {},        0,   2,     false,        300,        false},
    // columns: ties right of the notes
    {Koto,              true,  {0, 5},    10,  {0, 200},  40,  2,     false,        300,        false},
    {Shakuhachi,        true,  {0, -20},  -10, {0, 200},  40,  2,     false,        300,        false},
    {ShamisenKatei,     true,  {0, -5},   -10, {0, 200},  40,  2,     false,        300,        false},
    // Kensei-Aoyanagi ties by strings (their own hook)
    {ShamisenKensei,    false, {0, -5},   -10, {},        0,   2,     false,        300,        false},
    {ShamisenAoyanagi,  false, {0, -5},   -10, {},        0,   2,     false,        300,        false},
    {Sanshin,           false, {},        0,   {},        0,   2,     false,        300,        false},
    {Gagaku,            false, {},        0,   {},        0,   2,     false,        300,        false},
    {NarimonoWide,      false, {},        0,   {},        0,   2,     false,        300,        true},
    {NarimonoNarrow,    false, {},        0,   {},        0,   2,     false,        300,        true},
};

// The printed lines: a page frame (kit::frames) with the notation's px a
// tick along the time axis, slot extent across it and longest line.
constexpr GeometryRow kGeometry[] = {
//                      frame                         px a tick                 extent                      longest line
    {Taishou,           framed(kit::frames::rows,             18,                       500,                        2304)},
    {Shinobue,          framed(kit::frames::rows,             18,                       500,                        2304)},
    {Taiko,             taikoRows()},
    {Biwa,              biwaRows()},
    {ShamisenBunka,     framed(kit::frames::rows,             18,                       500,                        2304)},
    {Seiyou,            framed(kit::frames::rows,             18,                       MelokuPainterSeiyou::lineHeight, 2304)},
    // koto, shakuhachi and Katei share the column layout
    {Koto,              framed(kit::frames::titleColumns,     columns::tickHeight,      columns::lineWidth,         columns::columnTicks * columns::tickHeight)},
    {Shakuhachi,        framed(kit::frames::titleColumns,     columns::tickHeight,      columns::lineWidth,         columns::columnTicks * columns::tickHeight)},
    {ShamisenKatei,     framed(kit::frames::titleColumns,     columns::tickHeight,      columns::lineWidth,         columns::columnTicks * columns::tickHeight)},
    // columns of up to 192 ticks in 500-px slots
    {ShamisenKensei,    framed(kit::frames::titleColumns,     18,                       500,                        18 * 192)},
    {ShamisenAoyanagi,  framed(kit::frames::titleColumns,     18,                       500,                        18 * 192)},
    {Sanshin,           framed(kit::frames::landscapeColumns, SanshinP::pagePxPerTick,  SanshinP::columnWidth,      SanshinP::longestColumnPx)},
    // columns 650 px wide at 13 px a tick, at most 256 ticks
    {Gagaku,            framed(kit::frames::windColumns,      13,                       650,                        3328)},
    // 128 ticks a column, the lines starting 800 px down
    {NarimonoWide,      framed(kit::frames::windColumns,      NarimonoP::pagePxPerTick, NarimonoP::wideColumn,      2304, 800)},
    {NarimonoNarrow,    framed(kit::frames::windColumns,      NarimonoP::pagePxPerTick, NarimonoP::narrowColumn,    2304, 800)},
};

// clang-format on

template <typename Row, size_t N>
constexpr bool inOrder(const Row (&rows)[N]) {
    if (N != Count) return false;
    for (size_t i = 0; i < N; ++i)
        if (rows[i].notation != Notation(i)) return false;
    return true;
}
static_assert(inOrder(kStrip) && inOrder(kPage) && inOrder(kLabels) && inOrder(kLines) &&
              inOrder(kGeometry));

constexpr kit::NotationStyle row(int i) {
    const LabelsRow& l = kLabels[i];
    const LinesRow& t = kLines[i];
    kit::NotationStyle s;
    s.strip = kStrip[i].texts;
    s.page = kPage[i].texts;
    s.tuningOnStrip = l.tuningOnStrip;
    s.tuningOnPages = l.tuningOnPages;
    s.signatures = l.signatures;
    s.tempos = l.tempos;
    s.firstSignature = l.firstSignature;
    s.firstTempo = l.firstTempo;
    s.lyricPart = l.lyricPart;
    s.textsWholeInColumn = l.textsWholeInColumn;
    s.ties = t.ties;
    s.stripTie = t.stripTie;
    s.stripTieBow = t.stripTieBow;
    s.pageTie = t.pageTie;
    s.pageTieBow = t.pageTieBow;
    s.pageStroke = t.pageStroke;
    s.rowFurniture = t.rowFurniture;
    s.centreLine = t.centreLine;
    s.longFirstBarAlone = t.longFirstBarAlone;
    s.geometry = kGeometry[i].geometry;
    return s;
}

constexpr std::array<kit::NotationStyle, Count> rows() {
    std::array<kit::NotationStyle, Count> all{};
    for (int i = 0; i < Count; ++i) all[size_t(i)] = row(i);
    return all;
}

constexpr std::array<kit::NotationStyle, Count> kRows = rows();

}  // namespace

const kit::NotationStyle& style(Notation notation) {
    return kRows[size_t(notation)];
}

}  // namespace notations
