#pragma once
// The shakuhachi painter: Kinko (school 0) and Tozan (school 1) notation.
//
// The notation rules (which glyphs a note, rest or tuplet gets, and the
// states that run through a part: register memory, the Tozan eighth pairs,
// the Kinko beat marks) are written once in ShakuhachiRules. They draw
// through ShakuhachiGlyphs, each glyph one function, placed on the strip or
// a printed column by a row of one glyph table.

#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "view_sheet_music/kit/kit.h"

struct MelokuScore;

// Where one piece of a note event lies, in the coordinates of a placement.
struct ShakuhachiPiece {
    qreal at = 0;       // the piece along the time axis from tick 0
    qreal chord = 0;    // the shift of a note stacked on another at its tick
    qreal squeeze = 1;  // 1, or 0.5 for short pieces
};

// Where one drawing's glyphs stand. The strip runs time along x from tick 0
// and the cross axis down from its middle line; a page column runs time down
// from the column's first tick and the cross axis right from its left edge.
struct ShakuhachiPlacement {
    bool page = false;  // the page's row of the glyph table, time down the column
    kit::Canvas* canvas = nullptr;
    qreal cross = 0;       // the strip's middle line, or the column's left edge
    qint64 firstTick = 0;  // a page column's first tick
};

struct ShakuhachiGlyphRow;

// The glyphs of shakuhachi notation, each drawn by one function for the strip
// and the pages: the rules decide what is drawn, the placement and its row of
// the glyph table where and how large.
class ShakuhachiGlyphs {
  public:
    ShakuhachiGlyphs(MelokuPainterBase& painter, const ShakuhachiPlacement& placement);

    void shortRest(const ShakuhachiPiece& p);
    // The rest's circle (repeat 0) and its repetitions for every further 8 ticks.
    void restCircle(const ShakuhachiPiece& p, int repeat);
    // Hole `hole` (0 the back hole) of a fingering diagram with its digit 1..4.
    void hole(const ShakuhachiPiece& p, int hole, int digit);
    void mainKana(const ShakuhachiPiece& p, const QString& kana, qreal q);
    void secondKana(const ShakuhachiPiece& p, const QString& kana, qreal q, bool afterHa);
    void commaMark(const ShakuhachiPiece& p);
    void markChar(const ShakuhachiPiece& p, const QString& c, int i, bool afterU);
    void registerMark(const ShakuhachiPiece& p, int reg, int school);
    // 0 the first dot, 1 the second, 2 the dot of a dotted half.
    void lengthDot(const ShakuhachiPiece& p, int which);
    void dash(const ShakuhachiPiece& p, int i);
    // Tozan rhythm lines.
    void quarterLine(const ShakuhachiPiece& p);
    void pairLine(const ShakuhachiPiece& p, int a);  // 1 opens, 2 closes
    void singleEighth(const ShakuhachiPiece& p);
    void shortLines(const ShakuhachiPiece& p, qint64 o);
    // Kinko rhythm lines and beat marks.
    void kinkoLines(const ShakuhachiPiece& p, qint64 o);
    void beatCircle(const ShakuhachiPiece& p);
    void beatMark(const ShakuhachiPiece& p, int side);
    void longBeatMark(const ShakuhachiPiece& p, int l);
    // The bracket over a tuplet of n pieces over display length d.
    void bracket(qint64 position, qint64 d, qint64 n, qreal chord);
    // The breath mark of an event at `time`.
    void breath(qreal time);

  private:
    // A place on the time axis and across it, on the canvas that holds it.
    struct Spot {
        kit::Canvas* canvas;
        qreal time;
        qreal cross;
    };
    QPointF point(qreal time, qreal cross) const;
    qreal time(const ShakuhachiPiece& p) const;
    qreal lineCross(const ShakuhachiPiece& p) const;
    qreal textCross(const ShakuhachiPiece& p) const;
    Spot later(const ShakuhachiPiece& p, int eighths, qreal across) const;
    qreal tupletTime(qint64 position, qint64 num, qint64 den) const;
    void line(kit::Canvas& c, qreal t1, qreal c1, qreal t2, qreal c2) const;
    void timeLine(qreal from, qreal to, qreal cross) const;
    void oval(kit::Canvas& c, qreal t1, qreal t2, qreal c1, qreal c2, const kit::Paint& paint,
              bool half = false) const;
    void text(const QString& t, qreal time, qreal cross, int size, qreal squeeze) const;

    MelokuPainterBase& painter_;
    ShakuhachiPlacement at_;
    const ShakuhachiGlyphRow& row_;
};

// The states of one drawing of a part; they run through the whole part.
struct ShakuhachiState {
    std::optional<int> lastRegister;  // of the last named note
    bool pairOpen = false;            // a Tozan eighth opened a pair
    qint64 lastMarkedTick = 0;        // Kinko beat marks
    int side = 0;
    qint64 lastNotePosition = -1;  // the previous note event of the part
    bool hadNote = false;
    bool operator==(const ShakuhachiState&) const = default;
};

// The notation rules shared by every geometry.
class ShakuhachiRules {
  public:
    struct Context {
        const QList<MelokuScorePtr>* events = nullptr;
        QList<qint64> barStarts;  // sorted: the bar test of the eighth pairs
        qint64 part = 0;
        qint64 school = 1;
        bool fingeringOn = false;
        // The time axis: a tick's place and a chord's shift in the geometry.
        qreal unit = 6;  // px per tick
        qreal chordShift = -15;
        // Told each tick whose events the rules read ahead of the event
        // drawn (when set).
        std::function<void(qint64)> readAhead;
    };

    static bool isNote(const MelokuScore& e);
    // Draws the note event at index i of the event list.
    static void drawNote(const Context& c, qsizetype i, ShakuhachiState& s, ShakuhachiGlyphs& g);
    // The register of a note (after the school's alternative rule).
    static int registerOf(qint64 value, qint64 alt);
    // The alternative a note is named and registered with.
    static qint64 namedAlternative(qint64 value, qint64 alt, qint64 school);

  private:
    static int pairing(const Context& c, qsizetype i, ShakuhachiState& s);
};

class MelokuPainterShakuhachi : public MelokuPainterBase {
  public:
    MelokuPainterShakuhachi(int channel, MelokuRepository* repository);

    // The five-digit fingering code of a note (hole 5 first, hole 1 last;
    // 1 open, 2 closed, 3 half, 4 shaded); 22222 for anything outside the table.
    static int shakuhachiFingering(qint64 value, qint64 alt, qint64 school);

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void beginEvents() override;
    // A line's walk starts from the state the walk had there; the rules
    // context (bars, school, setting) is the whole recording's.
    void beginLineEvents(qsizetype first, qsizetype end) override;
    MelokuEventStatePtr eventState() const override { return fieldsState(std::tie(state_)); }
    void setEventState(const MelokuEventState& state) override {
        setFields(std::tie(state_), state);
    }
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    void drawMark(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    void drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                    const kit::NotationStyle::Texts& texts) override;

  private:
    // The rules' context for this part: bar starts, school, setting, and the
    // time axis of the strip or the pages (px per tick, a chord's shift).
    ShakuhachiRules::Context rulesContext(const QList<qint64>& barStarts, bool page) const;
    // Where the glyphs of an event drawn at `anchor` stand.
    ShakuhachiPlacement placement(kit::Canvas& canvas, const MelokuScore& event,
                                  QPointF anchor) const;

    ShakuhachiRules::Context context_;
    ShakuhachiState state_;
    QList<qint64> bars_;
};
