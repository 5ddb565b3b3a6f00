#pragma once
// Labels of the column pages (tuning names, tempos, time signatures) that
// keep clear of what the column already holds: a label slides along its
// lane, down or up the column, to the nearest stretch where its ink meets
// no text's and no note glyph's ink.

#include <QList>
#include <QString>
#include <optional>

#include "view_sheet_music/kit/canvas.h"

namespace kit {

// Whether an op of a page is written text or a note's glyph or mark, the
// things a label must not print over (not the lines and blocks of the
// furniture, not white ground).
bool inksOver(const CanvasOp& op);

// The least move down the column (negative: up) that sets `label`, as drawn
// on `page`, clear of the ink of every text and glyph of `page` in the
// label's lane (the page x its ink spans), with `gap` px of paper between
// them, and keeps its ink between `top` and `bottom`. Where the label
// stands clear already it stays (0), however close. Empty when no stretch
// of the lane between top and bottom is free.
std::optional<qreal> clearMoveDown(const Recording& page, const Recording& label, qreal top,
                                   qreal bottom, qreal gap);

// The written texts of a drawing, in drawing order: the characters of each
// text (CanvasOp::textId) joined.
QStringList writtenTexts(const Recording& drawing);

}  // namespace kit
