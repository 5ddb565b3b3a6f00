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
#include "view_sheet_music/kit/laid_out_pages.h"

struct MelokuScore;

// The glyphs of shakuhachi notation, each drawn by one function for the
// strip and the pages, and where one drawing places them.
class ShakuhachiGlyphs;
struct ShakuhachiPlacement;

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

class MelokuPainterShakuhachi : public MelokuPainterBase, public MelokuLaidOutPages {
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
    // The pages' texts are placed among the notes as drawn, the bars'
    // blocks, the repeat signs and the rule closing a system of parts.
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    // A text stands whole in its column, off its sides; a later tuning's
    // name at its own size; a comment or label near its tick, down the
    // column or across it.
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;
    // A later tuning's name; the first one stands in the title block.
    std::optional<QString> tuningText(const MelokuTuning& tuning,
                                      const QString& name) const override;
    bool notesFittedToColumns() const override { return true; }

  private:
    // The rules' context for this part: bar starts, school, setting, and the
    // time axis of the strip or the pages (px per tick, a chord's shift).
    ShakuhachiRules::Context rulesContext(const QList<qint64>& barStarts, bool page) const;
    // Where the glyphs of an event drawn at `anchor` stand.
    ShakuhachiPlacement placement(kit::Canvas& canvas, const MelokuScore& event,
                                  QPointF anchor) const;

    // Whether this part's columns close a system of two or more parts: the
    // composer rules their left side thick.
    bool closesSystem() const;

    ShakuhachiRules::Context context_;
    ShakuhachiState state_;
    QList<qint64> bars_;
    // On each page, where the notes' drawing begins (past the furniture),
    // and each printed line's repeat signs across its column.
    QList<qsizetype> noteOpsFrom_;
    QList<QList<QRectF>> lineSigns_;
};
