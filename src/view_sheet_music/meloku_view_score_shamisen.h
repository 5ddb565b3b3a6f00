#pragma once
// The shamisen painter: one part in the notation style chosen for it
// (0 Bunka, 1 Katei, anything else Kensei-Aoyanagi). The style is read from
// the part at every use, so switching a part's style redraws it at once.

#include <QColor>

#include "view_sheet_music/kit/kit.h"

struct MelokuData;
struct MelokuScore;

class MelokuPainterShamisen : public MelokuPainterBase {
  public:
    enum Style { Bunka = 0, Katei = 1, KenseiAoyanagi = 2 };

    MelokuPainterShamisen(int channel, MelokuRepository* repository);

    void paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) override;

    // The notation style of the part as the painter draws it.
    Style style() const;

    // The painter's plain text: the along-the-line coordinate absolute, the
    // across-the-line one from the middle of size. A scale below 1 narrows
    // the text along the line (along the column on Katei and Kensei pages).
    void textDraw(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize,
                  QColor color = QColor(0xFF000000u), qreal letterSpacing = 0,
                  qreal scale = 1) const;
    // The brush-font text of the Katei style, squeezed by printMode alone.
    void textDrawCursive(const QString& text, kit::Canvas& canvas, QPointF offset, int fontSize,
                         qreal letterSpacing = 0, qreal scale = 1) const;

  protected:
    void createScore(QSize size) override;
    void createPicture(QSize size) override;

  private:
    void createBunka(QSize size);
    void createKatei(QSize size);
    void createKenseiAoyanagi(QSize size);
    void createPictureBunka(QSize size);
    void createPictureKatei(QSize size);
    void createPictureKenseiAoyanagi(QSize size);

    // One Bunka note or rest event with origin x0 (its tick) and middle line
    // M; k is 1 on the strip and 3 on pages.
    void drawBunkaNote(kit::Canvas& c, const MelokuScore& e, qreal x0, qreal M, int k,
                       bool bracket) const;
    // What the Katei style carries from one note event to the next.
    struct KateiState {
        bool hasEvent = false;  // the part had a note event before
        qint64 eventPosition = 0;
        qreal stack = 0;  // lift of stacked events at one tick
        bool hasPiece = false;
        qint64 pieceValue = 0;  // the piece drawn last (a rest is -1)
        qint64 pieceString = 0;
    };
    void drawKateiNote(kit::Canvas& c, const MelokuScore& e, qreal mid, bool lyricsPitch,
                       KateiState& state) const;
    // One Kensei-Aoyanagi note or rest event; stack lifts Kensei chord notes.
    void drawKenseiNote(kit::Canvas& c, const MelokuScore& e, qreal x0, qreal mid, qreal stack,
                        bool aoyanagi, bool kensei, qint64 tuning) const;
};
