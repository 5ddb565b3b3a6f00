#pragma once
// The biwa part in tablature: four string lines, a position number or an
// open-string circle on the string played, a plectrum-direction mark beside
// it, press dots and technique marks. The strip draws at scale 1, the clean
// copy's rows at scale 3.

#include <QSize>
#include <optional>

#include "model/document/meloku_score.h"
#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/row_laid_out.h"

struct MelokuScore;
class MelokuData;

class MelokuPainterBiwa : public MelokuPainterBase, public MelokuRowLaidOutPages {
  public:
    static constexpr int rowHeight = 500;
    static constexpr int pageScale = 3;
    static constexpr int longestRowPx = 2304;  // 128 ticks
    static constexpr int layoutKind = 9;       // the composer's row layout
    // A slot: the row and its lyric band of three lines below it.
    static constexpr int slotHeight = 640;
    static constexpr int lyricTop = 505;
    static constexpr int lyricPitch = 40;
    static constexpr int lyricFont = 40;
    // The texts over a page's row (the tempo and tuning line, the repeat
    // counts and comments below it) stand this much lower than the strip's
    // three times: the lyric band of the slot above ends just over them, and
    // a label as near as the band's lines stand to one another reads as one
    // more lyric line.
    static constexpr int labelDrop = 10;
    // Kept free below the last slot of a page (and above the first on a
    // page, as the walker counts it): 2 x 150 + 3200 + 150 + 140 fit, a
    // sixth slot would reach the footer band.
    static constexpr int footerClearance = 150;
    static constexpr int firstPageOffset = 180;

    MelokuPainterBiwa(int channel, MelokuRepository* repository);

    // What carries over from note event to note event: what joined
    // techniques read of the part's previous note event (its tick, length and
    // first record), and the running step count of ユリ.
    struct Run {
        bool hasPrevious = false;
        qint64 previousPosition = 0;
        qint64 previousLength = 0;
        std::optional<MelokuBiwa> previousFirst;
        qint64 steps = 0;
        bool operator==(const Run&) const = default;
    };

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& row, const kit::TimeGrid& grid) override;
    void beginEvents() override;
    MelokuEventStatePtr eventState() const override { return fieldsState(std::tie(run_)); }
    void setEventState(const MelokuEventState& state) override { setFields(std::tie(run_), state); }
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    void drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                 qreal unit) override;
    void drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                    const kit::NotationStyle::Texts& texts) override;

    // A later tuning's name on the pages names its key too.
    std::optional<QString> tuningText(const MelokuTuning& tuning,
                                      const QString& name) const override;

  private:
    // A note's pieces at `anchor`; what joins a piece to the note before
    // starts no further left than `joinFrom`, and its marks over its length
    // run from there and end by `marksTo`.
    void drawPieces(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor, qreal joinFrom,
                    qreal marksTo);
    // The scale of the glyphs: 1 on the strip, pageScale on the pages.
    int scale() const;
    // The string lines' middle from an anchor of the walk.
    qreal middle(QPointF anchor) const;
    Run run_;
};
