#pragma once
// The fingering chart of the instrument panel: where the notes that are just
// being previewed are played, marked over the instrument's picture. Closed,
// half-open and shaded holes of the flutes, the plucked string and its stop
// or presses, the taishou-goto's key, the drum and the shou's pipes, plus the
// register (and for the shakuhachi the bend) named above the picture.
//
// It reads the document at every paint and keeps nothing between paints;
// the positions are the tables of meloku_fingering_layout.h, which the
// instrument pictures are drawn from too.

#include <QPointF>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include "view_sheet_music/kit/canvas.h"

class MelokuRepository;

class MelokuPainterFingering {
  public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 60;

    explicit MelokuPainterFingering(MelokuRepository& repository) : repository(repository) {}

    // Draws every marked note of the current part, in list order.
    void paint(kit::Canvas& canvas, QSize size) const;

    // A label: black, 15 px, the platform's default font, top-left at offset.
    static void textDraw(const QString& text, kit::Canvas& canvas, QPointF offset);

    MelokuRepository& repository;

  private:
    // One entry (value v, attribute a) of a part of this kind and style.
    static void drawEntry(kit::Canvas& canvas, qint64 kind, qint64 style, qint64 v, qint64 a);
};
