#pragma once
// The shakuhachi painter: Kinko (school 0) and Tozan (school 1) notation.
//
// The notation rules (which glyphs a note, rest or tuplet gets, and the
// states that run through a part: register memory, the Tozan eighth pairs,
// the Kinko beat marks) are written once in ShakuhachiRules. They draw
// through a ShakuhachiGlyphs geometry, so the strip and the printed columns
// place the same decisions each in their own coordinates.

#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "view_sheet_music/kit/kit.h"

struct MelokuScore;

// Where one piece of a note event lies, in the coordinates of a geometry.
struct ShakuhachiPiece {
    qreal at = 0;       // the piece along the time axis (strip x)
    qreal chord = 0;    // the shift of a note stacked on another at its tick
    qreal squeeze = 1;  // 1, or 0.5 for short pieces
};

// The glyphs of shakuhachi notation in one geometry. The rules decide what is
// drawn; a geometry only knows where and how large.
class ShakuhachiGlyphs {
  public:
    virtual ~ShakuhachiGlyphs() = default;
    virtual void shortRest(const ShakuhachiPiece& p) = 0;
    // The rest's circle (repeat 0) and its repetitions for every further 8 ticks.
    virtual void restCircle(const ShakuhachiPiece& p, int repeat) = 0;
    // Hole `hole` (0 the back hole) of a fingering diagram with its digit 1..4.
    virtual void hole(const ShakuhachiPiece& p, int hole, int digit) = 0;
    virtual void mainKana(const ShakuhachiPiece& p, const QString& kana, qreal q) = 0;
    virtual void secondKana(const ShakuhachiPiece& p, const QString& kana, qreal q,
                            bool afterHa) = 0;
    virtual void commaMark(const ShakuhachiPiece& p) = 0;
    virtual void markChar(const ShakuhachiPiece& p, const QString& c, int i, bool afterU) = 0;
    virtual void registerMark(const ShakuhachiPiece& p, int reg, int school) = 0;
    // 0 the first dot, 1 the second, 2 the dot of a dotted half.
    virtual void lengthDot(const ShakuhachiPiece& p, int which) = 0;
    virtual void dash(const ShakuhachiPiece& p, int i) = 0;
    // Tozan rhythm lines.
    virtual void quarterLine(const ShakuhachiPiece& p) = 0;
    virtual void pairLine(const ShakuhachiPiece& p, int a) = 0;  // 1 opens, 2 closes
    virtual void singleEighth(const ShakuhachiPiece& p) = 0;
    virtual void shortLines(const ShakuhachiPiece& p, qint64 o) = 0;
    // Kinko rhythm lines and beat marks.
    virtual void kinkoLines(const ShakuhachiPiece& p, qint64 o) = 0;
    virtual void beatCircle(const ShakuhachiPiece& p) = 0;
    virtual void beatMark(const ShakuhachiPiece& p, int side) = 0;
    virtual void longBeatMark(const ShakuhachiPiece& p, int l) = 0;
    // The bracket over a tuplet of n pieces over display length d.
    virtual void bracket(qint64 position, qint64 d, qint64 n, qreal chord) = 0;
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
    // time axis of a geometry (px per tick, a chord's shift).
    ShakuhachiRules::Context rulesContext(const QList<qint64>& barStarts, qreal unit,
                                          qreal chordShift) const;
    void drawPageNote(kit::Canvas& canvas, qsizetype index, const MelokuScore& event,
                      QPointF anchor);

    ShakuhachiRules::Context context_;
    ShakuhachiState state_;
    QList<qint64> bars_;
};
