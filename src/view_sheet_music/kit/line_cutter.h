#pragma once
// Cuts a bar list into printed lines of whole bars.
//
// A line grows bar by bar while the next bar still fits within the longest
// line (in px at the line's px per tick). When even the first bar is too
// long, the first line closes empty (0 ticks) and that bar fills the next
// line; a bar too long for any line gets a line of its own.

#include <QList>
#include <QtGlobal>

namespace kit {

struct PrintLine {
    qint64 start = 0;  // first tick
    qint64 ticks = 0;  // length in ticks (0: the empty first line)
    bool operator==(const PrintLine&) const = default;
};

class LineCutter {
  public:
    LineCutter(qreal pxPerTick, qreal longestPx)
        : pxPerTick_(pxPerTick), longestPx_(longestPx), firstLongestPx_(longestPx) {}
    LineCutter(qreal pxPerTick, qreal longestPx, qreal firstLongestPx)
        : pxPerTick_(pxPerTick), longestPx_(longestPx), firstLongestPx_(firstLongestPx) {}

    QList<PrintLine> cut(const QList<qint64>& barList) const;

  private:
    qreal pxPerTick_;
    qreal longestPx_;
    qreal firstLongestPx_;
};

}  // namespace kit
