#pragma once
// The koto painter: koto and 17-string koto parts, and lyrics-pitch parts
// written in koto notation. The edit strip runs left to right at 6 px per
// tick, the pages down columns; the shared pipeline walks the events and
// this painter draws the notes, with one program for both given the
// medium's row of geometry. The glyph decisions themselves are in
// koto_glyph_rules.h.

#include <QHash>
#include <QPointF>
#include <QString>

#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/kit/laid_out_pages.h"
#include "view_sheet_music/koto_glyph_rules.h"

struct MelokuScore;

class MelokuPainterKoto : public MelokuPainterBase, public MelokuLaidOutPages {
  public:
    // A printed column's width on paper.
    static constexpr int columnWidth = 280;
    // On the pages a chord's later notes stand this far right of the earlier ones:
    // the widest numerals' ink a few pixels apart.
    static constexpr qreal pageChordStep = 86;
    // On the pages the labels of changes stand this far into the column.
    static constexpr qreal pageLabelAcross = 122;

    MelokuPainterKoto(int channel, MelokuRepository* repository);

    // The notes' geometry on the strip or on a page: one row each.
    struct NoteMode;

    // A name with its press marks at (x, y) in the given size and squeeze; the
    // marks scale with `scale` (1 on the strip).
    void scoreDraw(const QString& text, kit::Canvas& canvas, qint64 press, qreal scale,
                   int fontSize, qreal x, qreal y, qreal squeeze) const;

  protected:
    void drawStripFurniture(kit::Canvas& canvas, const kit::TimeGrid& grid,
                            FurnitureParts parts) override;
    void drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) override;
    void beginEvents() override;
    void beginLineEvents(qsizetype first, qsizetype end) override;
    // What the walk carries from one note event to the next.
    MelokuEventStatePtr eventState() const override {
        return fieldsState(std::tie(run_, havePrevious_, previousPosition_, previousStack_,
                                    previousLine_, chordIndex_, shogaAdvance_));
    }
    void setEventState(const MelokuEventState& state) override {
        setFields(std::tie(run_, havePrevious_, previousPosition_, previousStack_, previousLine_,
                           chordIndex_, shogaAdvance_),
                  state);
    }
    void drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                  qreal unit) override;
    void drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                    const kit::NotationStyle::Texts& texts) override;
    // A later tempo, time signature or tuning name stands in the lane right
    // of the half-beat rules, below a beat's lyrics, whole inside its beat:
    // down one line, or wrapped into two or three, at its size or smaller
    // down to half the labels' size, or across the lane. A comment that no
    // cell holds in one line takes one of these forms where one holds it.
    QList<kit::Recording> boxForms(const kit::Recording& text, int line) const override;
    // The column's rules: a text set down it never runs across one.
    QList<QRectF> textRules(int line) const override;
    // A tuplet's group, across the column and half a label's em beyond its
    // bracket's ends: a label set beside its pieces or under the bracket's
    // hook reads as one of the group's. A lyric, and half a label's em
    // around it: a label close beside it reads on into it.
    QList<QRectF> labelRules(int line) const override;
    // A tuplet's count: a label's figures would read on into it.
    bool labelsStandApartFrom(const kit::CanvasOp& op) const override;
    // The pages' texts are placed among the notes as drawn, the columns'
    // rules and bar blocks and the repeat signs.
    void declareShapes(kit::layout::PageLayout& layout, int page) const override;
    // A comment or a later label stands in the lane right of the half-beat
    // rules or in the notes' lane, near its tick, whole between the rules;
    // a label half its em from the texts and from a tuplet's group.
    void adjustTextRequest(kit::layout::TextRequest& request, int line) const override;
    // A later tuning's name (or a free tuning's "調弦" and its pitches) is
    // drawn at its own size and set down among the ink as before.
    std::optional<QString> tuningText(const MelokuTuning& tuning,
                                      const QString& name) const override;
    bool notesFittedToColumns() const override { return true; }

  private:
    // One piece of a note event: its tick, the place its glyph offsets
    // count from, how far along it starts (the strip's x, a page's part
    // length) and its marks' place across (the strip's y, a page's offset
    // from the column).
    struct Piece {
        qreal tick = 0;
        QPointF at;
        qreal along = 0;
        qreal across = 0;
    };
    // A note event's glyphs, on the strip or a page: `across` is the note's
    // place in its chord.
    void drawEvent(kit::Canvas& canvas, const MelokuScore& ev, const NoteMode& mode, QPointF anchor,
                   qreal across);
    void drawPiece(kit::Canvas& canvas, const NoteMode& mode, const MelokuKoto& piece,
                   const koto::Timing& t, const Piece& place);
    kit::Canvas* spot(kit::Canvas& canvas, const NoteMode& mode, const Piece& piece, qreal ticks,
                      QPointF offset, QPointF& at);
    void holdLine(kit::Canvas& canvas, const NoteMode& mode, const Piece& piece, qreal across,
                  qint64 ticks);

    // Clean-copy pages.
    void drawPageTuning(kit::Canvas& canvas, const MelokuTuning& tuning, QPointF anchor,
                        const kit::NotationStyle::Texts& texts);
    qint64 inst() const;
    bool lyricsPitch() const;
    // Starts a walk over list entries [first, end).
    void beginWalk(qsizetype first, qsizetype end);

    koto::PartStrings strings_;
    koto::Run run_;
    // The notes already drawn at the current tick (a chord stacks them).
    bool havePrevious_ = false;
    qint64 previousPosition_ = 0;
    qreal previousStack_ = 0;
    // The part's notes per tick (more than one: a chord), this note's place
    // in its chord, and how far the chord's 唱歌 texts have run so far.
    QHash<qint64, int> chordSizes_;
    int chordIndex_ = 0;
    qreal shogaAdvance_ = 0;
    // On the pages of the part that prints the lyrics: how far down the
    // column the longest lyric at each tick runs. A 唱歌 beside the note
    // starts below it, for both stand in the lyric band.
    QHash<qint64, qreal> lyricLengths_;
    // Whether a technique mark on this side of the glyph would fall on
    // another note of the chord (the one stacked above or set beside it).
    bool noteAbove() const { return chordIndex_ + 1 < chordSizes_.value(previousPosition_, 1); }
    bool noteBelow() const { return chordIndex_ > 0; }
    int previousLine_ = -2;
    QList<qint64> bars_;
    // On each page, where the notes' drawing begins (past the furniture),
    // and each printed line's repeat signs across its column.
    QList<qsizetype> noteOpsFrom_;
    QList<QList<QRectF>> lineSigns_;
    // The name of a known tuning with its key, empty for a free one.
    QString pageTuningName(const MelokuTuning& tuning) const;
    // While a page's tuplet piece is drawn on its own (to be set in its
    // room afterwards): the canvas that takes the marks at its own tick.
    kit::Canvas* pieceAlone_ = nullptr;
};
