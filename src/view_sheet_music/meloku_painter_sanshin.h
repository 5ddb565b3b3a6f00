#pragma once
// The sanshin part in kunkunshi: every note is the position label of the
// string and stop that play it, in the brush font, inside a row of boxes one
// beat long (the strip) or a column of them (the clean copy, landscape pages
// read right to left).

#include <QHash>
#include <QPointF>
#include <QSize>

#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/laid_out_pages.h"

struct MelokuScore;
struct MelokuSanshin;

class MelokuPainterSanshin : public MelokuPainterBase, public MelokuLaidOutPages {
  public:
    static constexpr int columnWidth = 270;       // one printed column on paper
    static constexpr int pagePxPerTick = 24;      // clean copy
    static constexpr int longestColumnPx = 2304;  // 96 ticks
    static constexpr int layoutKind = 6;          // the composer's landscape column layout
    static constexpr qreal pageMiddle = 90;       // the note lane's middle line, into a column

    MelokuPainterSanshin(int channel, MelokuRepository* repository);

    // Where a chord group stands while the score list is walked: k further
    // notes share the group's tick, this note is the C-th of it.
    struct Group {
        int k = 0;
        int c = 0;
        bool operator==(const Group&) const = default;
    };

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void beginEvents() override;
    // The strip carries the chord group from note to note (a group's notes
    // share a tick, so they share a line).
    void beginLineEvents(qsizetype first, qsizetype end) override;
    MelokuEventStatePtr eventState() const override { return fieldsState(std::tie(group_)); }
    void setEventState(const MelokuEventState& state) override {
        setFields(std::tie(group_), state);
    }
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    void drawTie(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                 qreal unit) override;
    void drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                    const kit::NotationStyle::Texts& texts) override;
    // The pages' texts are placed by the layout step among the notes as
    // drawn, the box and lane rules, the bar rules and the repeat signs.
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;
    // A later tuning's name, with its key; the first stands in the title
    // block.
    std::optional<QString> tuningText(const MelokuTuning& tuning,
                                      const QString& name) const override;

  private:
    // The rules of printed column `line` on its page, as drawLineFurniture
    // draws them: the lane lines down it, a box's rule across it at every
    // beat, a longer one at every bar of twelfths and at the end.
    QList<QRectF> columnRules(int line) const;
    // Draws one note event (all its pieces) with the strip's or the page's
    // geometry. `along` is the event's position on the time axis in px, `mid`
    // the across-the-line reference (the strip's middle line, or the note
    // lane's middle on a page).
    // `only` >= 0 draws that piece alone.
    void drawPieces(kit::Canvas& canvas, const MelokuScore& event, Group group, qreal along,
                    qreal mid, bool page, qint64 only = -1) const;
    // A tuplet's pieces `pieces`, each drawn on its own, then set alike
    // inside the event's beat boxes (see drawPieces for the rest).
    // `before` holds the notes drawn before it, that the pieces keep clear of.
    void drawTuplet(kit::Canvas& canvas, const MelokuScore& event, Group group, qreal along,
                    qreal mid, bool page, const QList<qint64>& pieces,
                    const kit::Recording& before) const;
    // How far up its column a note's piece drawn as `piece` at `tick` (in
    // printed column `line`, the note lane's middle at `middle` across the
    // page) moves to keep its glyphs inside the box of its beat: none where
    // they stand inside it, never above the box's top rule.
    qreal liftIntoBox(const kit::Recording& piece, qint64 tick, int line, qreal middle) const;
    // How far piece `piece` of a note event stands from the note's tick.
    static qreal pieceStep(const MelokuScore& event, qint64 piece, qreal pxPerTick);
    // The pages: each note event's chord group, found before the walk.
    QHash<const MelokuScore*, Group> groups_;
    Group group_;  // the strip: the group of the last note walked
};
