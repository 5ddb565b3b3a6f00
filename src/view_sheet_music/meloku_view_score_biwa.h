#pragma once
// The biwa part in tablature: four string lines, a position number or an
// open-string circle on the string played, a plectrum-direction mark beside
// it, press dots and technique marks. The strip draws at scale 1, the clean
// copy's rows at scale 3.

#include <QSize>

#include "view_sheet_music/kit/kit.h"

struct MelokuScore;
class MelokuData;

class MelokuPainterBiwa : public MelokuPainterBase {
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

    MelokuPainterBiwa(int channel, MelokuRepository* repository);

    // What carries over from note event to note event: the part's previous
    // note event (for joined techniques) and the running step count of ユリ.
    struct Run {
        const MelokuScore* previous = nullptr;
        qint64 steps = 0;
    };

  protected:
    void createScore(QSize size) override;
    void createPicture(QSize size) override;

  private:
    // One note event at tick x X0 with middle line c, at scale s.
    void drawNote(kit::Canvas& canvas, const MelokuData& d, const MelokuScore& event, qreal x0,
                  qreal c, int s, Run& run) const;
    void drawTie(kit::Canvas& canvas, const MelokuScore& event, qreal x0, qreal c, int s) const;
    // Text with its top-left corner at an absolute point.
    void putText(kit::Canvas& canvas, const QString& text, QPointF at, int fontSize) const;
};
