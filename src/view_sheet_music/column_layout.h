#pragma once
// The column print layout that koto, shakuhachi and Katei-style shamisen
// parts share: time runs down columns 280 px wide at 28 px per tick, each
// column holding whole bars up to 128 ticks, placed right to left on
// portrait pages with the first page's right 840 px kept for the title
// block (the kit's title-column frame). Here: the columns' furniture and the
// routines that keep a mark or label inside the columns; their style rows
// are in the notations' table (../notation_styles.h).

#include <QList>
#include <QtGlobal>
#include <limits>
#include <optional>

#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/tuplet_fit.h"

struct MelokuData;

namespace columns {

inline constexpr int lineWidth = 280;
inline constexpr int tickHeight = 28;
// A comment or label looks for a free place this far either way of its
// tick, in these steps, before it slides further along its column.
inline constexpr qreal nearReach = 8 * tickHeight;
inline constexpr qreal nearStep = tickHeight / 2.0;
inline constexpr int columnTicks = 128;
inline constexpr int titleBlock = 840;
// The lyric band of a column: lines 0, 1 and 2 set downwards from 180 px
// into the column, clear of the notes' glyphs. The three lines share the
// column's last 100 px, so the font is small enough for the third to end
// inside the column (a 52-px font 48 px apart would run 48 px past it and
// be cut off when the column is copied onto the page).
inline constexpr qreal lyricAcross = 180;
inline constexpr qreal lyricPitch = 34;
inline constexpr int lyricFont = 30;

// Whether the line picture rules the beats and half beats inside the bars.
enum class BeatLines { Drawn, None };
// A half beat's rule runs from a column's left side this far across it.
inline constexpr qreal halfBeatReach = lineWidth / 2.0 + lineWidth / 12.0;

// The line picture's furniture, tick t at y = 28t: bar blocks, frame, beat
// and half-beat lines (unless left out), and the repeat signs of every
// repeat, at `tick` px a tick.
void drawLineFurniture(kit::Canvas& line, const MelokuData& data, const QList<qint64>& bars,
                       qint64 printedLength, BeatLines beats, qreal tick = tickHeight);
// The rules across printed column `line` of `painter` as drawLineFurniture
// draws them with its beat lines (bar blocks, beat and half-beat rules),
// each as the block its ink fills on the page.
QList<QRectF> rulesAcross(const MelokuPainterBase& painter, int line, const QList<qint64>& bars,
                          qint64 printedEnd, qreal tick = tickHeight);
// The beat-box grid of a strip (koto, Katei shamisen) around its middle
// line m, `half` above and below, up to the grid's end at pxPerTick: bar
// blocks, the frame, a line at every beat and a shorter one at every half.
// ticks: the marks at the ticks of the grid's window; spans: the frame.
void drawBeatBoxStrip(kit::Canvas& canvas, const kit::TimeGrid& grid, qreal pxPerTick, qreal m,
                      qreal half, bool ticks = true, bool spans = true);

// How far below its last character's ink the characters' boxes of `text`
// written down a column at `px` run on.
qreal boxesBelowInk(const QString& text, int px);
// `lane` cut to end where a text of `px` written down it stands whole, its
// characters' boxes too, in a column ending at `end` (an empty lane stays).
void endWhole(QRectF& lane, qreal end, const QString& text, int px);

// How far a painter's printed line `line` runs, in px from its top, the
// last one to the printed end.
qreal columnLength(const MelokuPainterBase& painter, int line, qint64 printedEnd,
                   qreal pxPerTick = tickHeight);

// Where a mark `dy` px below the (possibly fractional) tick lies, `dx` px
// right of the left edge of the column that holds the tick: what a column
// cannot hold continues at the top of the part's next column. Returns the
// page's canvas (nullptr when no column holds the tick) and the point.
kit::Canvas* spotOf(MelokuPainterBase& painter, qreal tick, qreal dx, qreal dy, QPointF& at,
                    qreal pxPerTick = tickHeight);

// A line `dx` right of the columns' left edges from `from` to `to` px along
// the part (tick t at pxPerTick x t), cut at the columns' ends.
void holdLine(MelokuPainterBase& painter, qreal dx, qreal from, qreal to, qint64 printedEnd,
              const kit::Paint& paint, qreal pxPerTick = tickHeight);

// Where a label `length` px long written down from `y` in the column that
// holds `tick` starts so that it stands whole in that column: moved up to
// end with the column (never above its top).
qreal labelTop(const MelokuPainterBase& painter, qint64 tick, qreal y, qreal length,
               qint64 printedEnd, qreal pxPerTick = tickHeight);

// The stretches (page px down the column) that the repeat signs across the
// column holding `tick` take: a tuplet's pieces stay out of them. Given
// `across` (page px across the column), only the signs that reach into that
// band: pieces may stand beside a sign, as a note at a column's top does.
QList<kit::TupletRoom> signStretches(MelokuPainterBase& painter, qint64 tick,
                                     std::optional<kit::TupletRoom> across = std::nullopt);

}  // namespace columns
