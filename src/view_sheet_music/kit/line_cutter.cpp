#include "view_sheet_music/kit/line_cutter.h"

namespace kit {

QList<PrintLine> LineCutter::cut(const QList<qint64>& bars) const {
    QList<PrintLine> lines;
    qsizetype c = 0;
    for (qsizetype j = 0; j < bars.size(); ++j) {
        const bool last = j + 1 == bars.size();
        // Looking two bars ahead of the line start: every line after the
        // first holds at least one bar.
        const qreal longest = lines.isEmpty() ? firstLongestPx_ : longestPx_;
        if (last || pxPerTick_ * qreal(bars.at(j + 1) - bars.at(c)) > longest) {
            lines.append({bars.at(c), bars.at(j) - bars.at(c)});
            c = j;
        }
    }
    return lines;
}

}  // namespace kit
