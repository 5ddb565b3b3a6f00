#pragma once
// The shamisen painter: one part in the notation style chosen for it
// (0 Bunka, 1 Katei, anything else Kensei-Aoyanagi). The style is read from
// the part at every create, and the strip creates at every paint, so
// switching a part's style redraws it at once.

#include <QColor>
#include <QHash>
#include <QSet>

#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/laid_out_pages.h"
#include "view_sheet_music/shamisen_glyph_rules.h"

struct MelokuData;
struct MelokuScore;

class MelokuPainterShamisen : public MelokuPainterBase, public MelokuLaidOutPages {
  public:
    enum Style { Bunka = 0, Katei = 1, KenseiAoyanagi = 2 };

    // Kensei-Aoyanagi pages: a chord's later notes step this far right;
    // Aoyanagi's string lines stand this far apart, string 1 on the left.
    static constexpr qreal kenseiChordStep = 63;
    static constexpr qreal aoyanagiStringGap = 72;
    // A Katei tuning change down its column.
    static constexpr int kateiTuningFont = 40;

    MelokuPainterShamisen(int channel, MelokuRepository* repository);

    // Takes the part's notation: its style row, line geometry and line form
    // hold until the next create.
    void create(QSize size, bool printMode, const QList<int>& channels, int channel) override;

    // The notation style of the part as the painter draws it.
    Style style() const;

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void beginEvents() override;
    void beginLineEvents(qsizetype first, qsizetype end) override;
    // What the walk carries from one note event to the next.
    MelokuEventStatePtr eventState() const override {
        return fieldsState(std::tie(kateiState_, havePrevious_, previousPosition_, previousLevel_));
    }
    void setEventState(const MelokuEventState& state) override {
        setFields(std::tie(kateiState_, havePrevious_, previousPosition_, previousLevel_), state);
    }
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    void drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                 qreal unit) override;
    void drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                    const kit::NotationStyle::Texts& texts) override;
    // The pages' texts are placed by the layout step among what the notes
    // and the lines' furniture drew, each drawing call a shape of its own
    // geometry.
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    // Down a column a text stands whole inside its column, near its tick;
    // a label half its em from every other text.
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;
    // A later tuning's name, as the notation writes it; the columns' title
    // block names the tuning at the start.
    std::optional<QString> tuningText(const MelokuTuning& tuning,
                                      const QString& name) const override;
    // A note's glyph group keeps below a repeat sign opening its bar and
    // ends with its column.
    bool notesFittedToColumns() const override { return true; }

  private:
    // The part's style number as stored: 2 Kensei, 3 Aoyanagi (2 when the
    // part is missing).
    qint64 rawStyle() const;
    bool aoyanagi() const { return styleNumber_ == 3; }
    bool lyricsPitch() const;
    // Whether the pages' columns of this part close a system of several
    // parts at its left, with a thick line the composed page draws.
    bool closesSystem() const { return notation_ != Bunka && partCount() >= 2 && isLastPart(); }
    // The line picture of the pages, one per notation.
    void drawBunkaLine(kit::Canvas& line) const;
    void drawKenseiLine(kit::Canvas& line) const;

    // One Bunka note or rest event at its anchor, on the strip or a page.
    // The marks after a note (further dashes, a rest's further circles, the
    // dot after them) go where `after` sets them.
    void drawBunkaNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor, bool bracket,
                       const kit::AfterMarkPlace& after = {}) const;
    // What the Katei style carries from one note event to the next.
    struct KateiState {
        bool hasEvent = false;  // the part had a note event before
        qint64 eventPosition = 0;
        qreal stack = 0;         // lift of stacked events at one tick
        shamisen::KateiRun run;  // the piece drawn last
        bool operator==(const KateiState&) const = default;
    };
    // One Katei note event at its anchor, on the strip or a page.
    void drawKateiNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor, bool lyricsPitch,
                       KateiState& state);
    // The Katei pages start the run of pieces afresh at the first event of
    // every column and at every event on a bar line: the notes after which
    // that happened.
    QSet<const MelokuScore*> kateiRunStarts() const;
    // One Kensei-Aoyanagi note or rest event at its anchor, on the strip or
    // a page; stack moves Kensei chord notes across.
    void drawKenseiNote(kit::Canvas& c, const MelokuScore& e, QPointF anchor, qreal stack,
                        bool aoyanagi, bool kensei);

    // The notation taken at the last create, and the part's style number then.
    Style notation_ = Bunka;
    qint64 styleNumber_ = 0;
    QList<qint64> bars_;  // the bar list of the last pages built
    // The walk's state: the Katei run, chord stacking, Bunka brackets.
    KateiState kateiState_;
    QSet<const MelokuScore*> kateiRunStarts_;
    bool havePrevious_ = false;
    qint64 previousPosition_ = 0;
    qreal previousLevel_ = 0;
    QHash<qint64, qint64> highestTupletString_;
};
