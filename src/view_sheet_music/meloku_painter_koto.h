#pragma once
// The koto painter: koto and 17-string koto parts, and lyrics-pitch parts
// written in koto notation. The edit strip runs left to right at 6 px per
// tick; the glyph decisions themselves are in koto_glyph_rules.h.

#include <QPointF>
#include <QString>

#include "view_sheet_music/kit/kit.h"
#include "view_sheet_music/koto_glyph_rules.h"

struct MelokuScore;

class MelokuPainterKoto : public MelokuPainterBase {
  public:
    // A printed column's width on paper.
    static constexpr int columnWidth = 280;

    MelokuPainterKoto(int channel, MelokuRepository* repository);

    // A name with its press marks at (x, y) in the given size and squeeze; the
    // marks scale with `scale` (1 on the strip).
    void scoreDraw(const QString& text, kit::Canvas& canvas, qint64 press, qreal scale,
                   int fontSize, qreal x, qreal y, qreal squeeze) const;

    // Copies a column as every column painter does, with the lyric band of a
    // page's rightmost column.
    void paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) override;

  protected:
    void createScore(QSize size) override;
    void createPicture(QSize size) override;

  private:
    void drawGrid(kit::Canvas& canvas, qint64 sheetTicks) const;
    void drawTuningNames(kit::Canvas& canvas) const;
    void drawRepeats(kit::Canvas& canvas) const;
    void drawEvents(kit::Canvas& canvas);
    void drawNote(kit::Canvas& canvas, const MelokuScore& ev, qreal baseline);
    void drawRest(kit::Canvas& canvas, const koto::Timing& t, qreal pieceX, qreal baseline) const;
    void drawSounding(kit::Canvas& canvas, const MelokuKoto& piece, const koto::Timing& t,
                      qreal pieceX, qreal baseline) const;
    void drawBracket(kit::Canvas& canvas, const MelokuScore& ev, qreal baseline) const;

    // Clean-copy pages.
    void drawTuningLabels(kit::Canvas& line) const;
    void drawPageEvents(const QList<qint64>& bars);
    void drawPageNote(const MelokuScore& ev, qreal base, int page, qreal xc, qreal ye,
                      bool repeatMarks);
    void drawPageMark(kit::Canvas& canvas, bool circle, qreal x, qreal y, qreal height) const;

    qint64 inst() const;
    bool lyricsPitch() const { return inst() == 15; }

    koto::PartStrings strings_;
    koto::Run run_;
    qreal yc_ = 100;
};
