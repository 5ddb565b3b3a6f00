#pragma once
// Range-checked look-ups for painters. Documents are checked on reading, but
// a painter still meets an event whose record list is shorter than its
// count, or a value outside a glyph table: it then draws nothing for it.

#include <QList>
#include <QRectF>
#include <QtGlobal>
#include <memory>

#include "model/document/meloku_record_list.h"
#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/canvas.h"

namespace kit {

// The entry at i, or nullptr when i lies outside the list.
template <typename T>
const T* at(const QList<T>& list, qint64 i) {
    return (i >= 0 && i < list.size()) ? &list.at(i) : nullptr;
}
template <typename T>
const T* at(const MelokuRecordList<T>& list, qint64 i) {
    return (i >= 0 && i < list.size()) ? &list.at(i) : nullptr;
}

// The source rectangle of a cell, or an empty rectangle outside the sheet.
inline QRectF atlasCell(const atlas::Sheet& sheet, qint64 column, qint64 row) {
    if (column < 0 || row < 0 || column >= sheet.columns() || row >= sheet.rows()) return QRectF();
    return QRectF(column * sheet.cellWidth, row * sheet.cellHeight, sheet.cellWidth,
                  sheet.cellHeight);
}

// Draws a cell of an atlas image scaled into target, smoothly filtered.
// Nothing while the image is not loaded, or for a cell outside the sheet.
inline void drawAtlasCell(Canvas& canvas, const std::shared_ptr<const QImage>& image,
                          const atlas::Sheet& sheet, qint64 column, qint64 row,
                          const QRectF& target) {
    const QRectF source = atlasCell(sheet, column, row);
    if (source.isEmpty()) return;
    canvas.drawImageRect(image, source, target, true);
}

}  // namespace kit
