#pragma once
// The narimono painter: the drums and calls of the hayashi, four drum lines
// side by side, strokes drawn from the glyph atlas and joined by straight or
// wavy lines.

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/laid_out_pages.h"

struct MelokuNarimono;

class MelokuPainterNarimono : public MelokuPainterBase, public MelokuLaidOutPages {
  public:
    // A part prints in wide or narrow columns (its style) at 18 px a tick,
    // its three lyric lines from this far right of the column's middle drum
    // line, all inside the column and the last one ending 7 px before the
    // inner of its right double rules (240 px right of that line).
    static constexpr int wideColumn = 760;
    static constexpr int narrowColumn = 520;
    static constexpr qreal lyricLeft = 158;
    static constexpr qreal pagePxPerTick = 18;
    // The middle drum line of a column `extent` wide.
    static constexpr qreal drumMiddle(int extent) {
        return extent == narrowColumn ? narrowColumn / 2.0 : wideColumn / 2.0 + 120;
    }

    MelokuPainterNarimono(int channel, MelokuRepository* repository);

    // The call text of a call record (drum 5..8), empty for none.
    static QString callText(qint64 drum, qint64 value);
    // The colour of a drum's line (drums 1..4 and their calls 5..8).
    static QColor drumColor(qint64 drum);
    // The colour of a comment of a target line.
    static QColor commentColor(qint64 target);

    // Which earlier stroke a stroke record joins, and how.
    struct Join {
        enum class Shape { Straight, Arc, SCurve };
        int fromDrum = 0;
        qint64 fromTick = 0;
        Shape shape = Shape::Straight;
    };
    // Remembers the latest stroke of each drum while events are walked in order.
    class Joiner {
      public:
        // The join of a stroke record at tick (none for calls, no line, or no earlier stroke);
        // then the record becomes its drum's latest stroke.
        std::optional<Join> next(const MelokuNarimono& record, qint64 tick);
        bool operator==(const Joiner&) const = default;

      private:
        std::optional<qint64> latest_[5];
    };

  protected:
    void createPicture(QSize size) override;
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void beginEvents() override;
    // What the walk carries from one note event to the next.
    MelokuEventStatePtr eventState() const override { return fieldsState(std::tie(joiner_)); }
    void setEventState(const MelokuEventState& state) override {
        setFields(std::tie(joiner_), state);
    }
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    // The strip's comments (the pages' are placed by the layout step).
    void drawComment(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                     const kit::NotationStyle::Texts& texts) override;
    // The pages' lyrics and comments are placed among the strokes, calls,
    // joining lines, repeats' bars and rules.
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;
    void adjustCommentRequest(kit::layout::TextRequest& request, int line,
                              const MelokuComment& comment) const override;

  private:
    // A stroke record: its event and its index in the event's records.
    using StrokeKey = std::pair<const MelokuScore*, qint64>;
    // Where the part's strokes and calls stand on the pages, in px across
    // from a column's left edge and along from their tick's place.
    struct Glyph {
        qint64 tick = 0;
        qreal left = 0;
        qreal right = 0;
        qreal top = 0;
        qreal bottom = 0;
        StrokeKey call{nullptr, -1};  // a call's record
    };
    // The part's glyphs and the repeats' bars on the pages, in order of
    // their ticks.
    std::vector<Glyph> pageGlyphs() const;
    // The least move along its column (px, down positive) that keeps a text
    // written down the column at `tick` over [left, right] across and
    // [top, top + length] along clear of the glyphs of `glyphs_` that `keep`
    // answers true for, inside the column; 0 where no place is clear.
    // The text stands between the rules across the column, never across
    // one (with `betweenRules`); it moves no further than `reach`. Empty
    // where no place is clear.
    std::optional<qreal> clearAlong(qint64 tick, qreal left, qreal right, qreal top, qreal length,
                                    const std::function<bool(const Glyph&)>& keep,
                                    qreal reach = std::numeric_limits<qreal>::infinity(),
                                    bool betweenRules = true) const;
    // The pieces of the joining lines as drawn down the part's line
    // picture (a box each, in its coordinates): shapes the texts keep off.
    std::vector<QRectF> joinPieces_;
    // The repeats' bars of the line picture, as drawn.
    QList<QRectF> repeatBars_;
    // A call shares its player's drum line with the strokes: where one
    // falls at a stroke's tick it moves the least along the column that
    // clears the strokes, the repeats' bars, the rules across the column
    // and the calls set before it; where the column has no such place for
    // it at its size, it is set smaller, down to half its size.
    void placeCalls();
    static constexpr int kCallFont = 45;
    struct CallPlace {
        qreal drop = 0;
        int size = kCallFont;
    };
    std::map<StrokeKey, CallPlace> calls_;  // the calls moved or made smaller
    // How far along its column (px, down positive) a page's stroke at
    // `tick` stands from its place, its 90 px box centred on its tick's
    // line: clear of the repeats' bars about that line, each on the side of
    // it that the tick is on, paper kept (after a repeat's opening bar,
    // against it; before the bar below a repeat's end, against it), so that
    // it stays on its beat's line at its size; a stroke of a repeat's end
    // tick stands after that bar, against it, as the bar stands between its
    // line and it.
    qreal strokeDrop(qint64 tick) const;
    // The same, also ending with its column (a stroke on a column's last
    // ticks stands against its end); for the pages once their lines are laid out.
    qreal strokeShift(qint64 tick) const;
    std::vector<Glyph> glyphs_;  // gathered before the pages' walk
    // A page stroke as drawNote drew it: its box about its tick (`atTick`),
    // the box it was drawn into and the move its joining lines were drawn
    // for; its page and its glyph's ink there.
    struct DrawnStroke {
        StrokeKey key;
        QRectF atTick;
        QRectF drawn;
        QPointF joinedAt;
        int page = -1;
        QRectF ink;
    };
    std::vector<DrawnStroke> drawn_;
    // A call as drawNote wrote it: its page, tick and ink.
    struct DrawnCall {
        int page = -1;
        qint64 tick = 0;
        QRectF ink;
    };
    std::vector<DrawnCall> drawnCalls_;
    // How far each stroke's place on the pages stands from its tick's
    // place: the joining lines of the line picture run between the places.
    // Empty: the places the bars about it give them (strokeDrop).
    std::map<StrokeKey, QPointF> placed_;
    std::set<StrokeKey> joined_;  // the strokes joining lines end at
    // Where drawNote set each stroke down; nothing where each stroke that
    // a joining line ends at stands where that line was drawn for.
    std::map<StrokeKey, QPointF> movedOnThePages() const;
    // The part's notation option (narrow column, flute band).
    qint64 partStyle() const;
    Joiner joiner_;  // the strip's joins (the pages draw theirs with the line)
};
