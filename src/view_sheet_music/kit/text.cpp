#include "view_sheet_music/kit/text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <cmath>
#include <map>

#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/graphemes.h"

namespace kit {

namespace {

constexpr int kLayoutFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// A laid-out text is looked up by its font, text and width: a strip lays
// out the same few labels thousands of times (word wrap and shaping are the
// dear part of drawing it).
struct LayoutKey {
    QFont font;
    QString text;
    qreal maxWidth = 0;
    bool operator==(const LayoutKey& o) const {
        return maxWidth == o.maxWidth && text == o.text && font == o.font;
    }
};

size_t qHash(const LayoutKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.font, k.text, k.maxWidth);
}

// Bounded, so that a long session of ever new texts does not grow it forever.
constexpr qsizetype kLayoutCacheLimit = 20000;

TextMetrics layOut(const QString& text, const QFont& font, qreal maxWidth) {
    TextMetrics m;
    const QFontMetricsF fm(font);
    m.lineHeight = fm.height();
    if (text.isEmpty()) return m;
    const QRectF box =
        fm.boundingRect(QRectF(0, 0, qMax<qreal>(maxWidth, 0), 1e7), kLayoutFlags, text);
    m.width = box.width();
    m.height = box.height();
    return m;
}

}  // namespace

TextMetrics measureText(const QString& text, const QFont& font, qreal maxWidth) {
    // Fonts and their metrics are per thread (a clean copy may be drawn off
    // the interface thread), so is the cache.
    thread_local QHash<LayoutKey, TextMetrics> cache;
    LayoutKey key{font, text, maxWidth};
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return it.value();
    const TextMetrics m = layOut(text, font, maxWidth);
    if (cache.size() >= kLayoutCacheLimit) cache.clear();
    cache.insert(std::move(key), m);
    return m;
}

void drawText(Canvas& canvas, const QString& text, const QFont& font, QPointF topLeft,
              qreal maxWidth, QColor color) {
    if (text.isEmpty()) return;
    const TextMetrics m = measureText(text, font, maxWidth);
    canvas.drawTextBox(text, font, color, topLeft, maxWidth, QSizeF(m.width, m.height));
}

bool turnsInVerticalText(QChar c) {
    static const QString marks = QStringLiteral("、。ー（）()＝");
    return marks.contains(c);
}

void textDrawColumn(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                    int fontSize) {
    if (text.isEmpty()) return;
    canvas.save();
    const QPointF at = frame.printMode
                           ? QPointF(offset.x() + frame.size.width() / 2.0, offset.y())
                           : QPointF(offset.x(), offset.y() + frame.size.height() / 2.0);
    drawText(canvas, text, FontRegistry::font(FontRegistry::murecho, fontSize), at,
             textMaxWidth(text, fontSize));
    canvas.restore();
}

QStringList graphemesOf(const QString& text) {
    QStringList out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = graphemes.toNextBoundary();
        if (to <= from) to = text.size();
        out.append(text.mid(from, to - from));
        from = to;
    }
    return out;
}

namespace {

// Characters set downwards from (x0, y): the vertical routine of painters and pages.
void verticalFrom(const QString& text, Canvas& canvas, qreal x0, qreal y, int fontSize,
                  QColor color = QColor(0xFF000000u)) {
    if (text.isEmpty()) return;
    const QFont font = FontRegistry::font(FontRegistry::murecho, fontSize);
    for (const QString& one : graphemesOf(text)) {
        const QChar c = one.at(0);
        const qreal maxW = textMaxWidth(one, fontSize);
        const TextMetrics m = measureText(one, font, maxW);
        const qreal w = m.width;
        const qreal h = m.height;
        // Narrow characters (half-width digits and letters) are centred
        // roughly in the column rather than hugging its middle line.
        const qreal x = h > 1.5 * w ? x0 + (h - w) / 4 : x0;
        canvas.save();
        if (turnsInVerticalText(c)) {
            canvas.translate(x + w / 2, y + h / 2);
            canvas.rotate(kVerticalTurn);
            drawText(canvas, one, font, QPointF(-w / 2, -h / 2), maxW, color);
        } else {
            drawText(canvas, one, font, QPointF(x, y), maxW, color);
        }
        canvas.restore();
        y += 0.8 * h;
    }
}

}  // namespace

void textDrawVertical(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                      int fontSize, QColor color) {
    verticalFrom(text, canvas, offset.x() + frame.size.width() / 2.0, offset.y(), fontSize, color);
}

qreal verticalTextLength(const QString& text, int fontSize) {
    const QFont font = FontRegistry::font(FontRegistry::murecho, fontSize);
    qreal length = 0;
    qreal last = 0;
    for (const QString& one : graphemesOf(text)) {
        last = measureText(one, font, textMaxWidth(one, fontSize)).height;
        length += 0.8 * last;
    }
    return length + 0.2 * last;
}

namespace {

// The largest whole number from `lo` to `hi` whose fill is at most 1 (lo - 1
// where none is), the fill growing with the number about in proportion to
// it. The first try is `start`, each next one where the last one's fill puts
// the end, and after a few tries the middle of what is left, so that a fill
// far from proportional costs no more than halving would. What it gives
// fits and the next larger does not.
template <typename Fill>
qsizetype largestFitting(qsizetype lo, qsizetype hi, qsizetype start, const Fill& fillAt) {
    if (hi < lo) return lo - 1;
    qsizetype yes = lo - 1;
    qsizetype no = hi + 1;
    qsizetype at = qBound(lo, start, hi);
    for (int tries = 1;; ++tries) {
        const qreal fill = fillAt(at);
        if (fill <= 1)
            yes = at;
        else
            no = at;
        if (no - yes <= 1) return yes;
        const qreal guess = fill > 0 ? std::floor(qreal(at) / fill) : qreal(no - 1);
        at = tries < 4 ? qsizetype(qBound(qreal(yes + 1), guess, qreal(no - 1)))
                       : yes + (no - yes) / 2;
    }
}

}  // namespace

FittedTitle fitTitleWhere(const QString& text, int size, const TitleFill& fill) {
    const QStringList chars = graphemesOf(text);
    const qsizetype n = chars.size();
    if (n == 0 || size < 1) return {size, {text}};
    // One line, shrunk no further than half its size.
    const int half = qMax(1, size / 2);
    qreal wholeAtHalf = 1;
    const qsizetype one = largestFitting(half, size, size, [&](qsizetype s) {
        const qreal f = fill({text}, int(s));
        if (s == half) wholeAtHalf = f;
        return f;
    });
    if (one >= half) return {int(one), {text}};
    // More lines: at each size every line takes as much as fits after the
    // ones before it, as many lines as the room holds. The whole text's
    // fill at half the size tells about where a line ends: its length grows
    // with the size.
    const auto joined = [&](qsizetype from, qsizetype to) {
        return chars.mid(from, to - from).join(QString());
    };
    const auto wholeFill = [&](int s) { return qMax<qreal>(1e-6, wholeAtHalf * s / half); };
    struct Split {
        QStringList lines;
        qreal fill = 0;
    };
    std::map<int, Split> splits;
    const auto splitAt = [&](int s) -> const Split& {
        if (const auto it = splits.find(s); it != splits.end()) return it->second;
        Split split;
        qsizetype from = 0;
        qsizetype guess = qMax<qsizetype>(1, qsizetype(qreal(n) / wholeFill(s)));
        while (from < n) {
            const qsizetype taken = largestFitting(1, n - from, guess, [&](qsizetype k) {
                QStringList lines = split.lines;
                lines.append(joined(from, from + k));
                return fill(lines, s);
            });
            if (taken < 1) {
                // Where not one more character fits, it tells how much too large the lines are.
                QStringList lines = split.lines;
                lines.append(joined(from, from + 1));
                split.fill = qMax<qreal>(1 + 1e-6, fill(lines, s));
                return splits.emplace(s, split).first->second;
            }
            split.lines.append(joined(from, from + taken));
            from += taken;
            guess = taken;
        }
        split.fill = fill(split.lines, s);
        return splits.emplace(s, split).first->second;
    };
    // The largest size whose lines fit, down to the smallest a title keeps,
    // and below it only where even that does not fit.
    const int smallest = qMin(half, kTitleSmallest);
    const qsizetype wrapped =
        largestFitting(smallest, half, half, [&](qsizetype s) { return splitAt(int(s)).fill; });
    if (wrapped >= smallest) return {int(wrapped), splitAt(int(wrapped)).lines};
    const qsizetype small = largestFitting(1, smallest - 1, smallest - 1,
                                           [&](qsizetype s) { return splitAt(int(s)).fill; });
    if (small < 1 || splitAt(int(small)).lines.isEmpty()) return {1, {text}};
    return {int(small), splitAt(int(small)).lines};
}

FittedTitle fitTitle(const QString& text, int size, qreal room, qreal secondRoom) {
    return fitTitleWhere(text, size, [&](const QStringList& lines, int s) {
        const QFont font = FontRegistry::font(FontRegistry::murecho, s);
        qreal fill = 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            fill = qMax(fill, measureText(lines.at(i), font, textMaxWidth(lines.at(i), s)).width /
                                  qMax<qreal>(1e-6, i == 0 ? room : secondRoom));
        return fill;
    });
}

RowTitleBlock rowTitleBlock(const QString& title, const QString& author, qreal rowsTop) {
    using B = RowTitleBlock;
    RowTitleBlock block;
    const auto fontOf = [](int size) { return FontRegistry::font(FontRegistry::murecho, size); };
    // The author's line: its middle right of the page's middle, by its length.
    block.author = QPointF(2644 - 50.0 * qreal(author.size()), B::authorTop);
    qreal authorLeft = B::pageWidth - B::margin;
    qreal authorBottom = B::authorTop;
    if (!author.isEmpty()) {
        const TextMetrics m =
            measureText(author, fontOf(B::authorSize), textMaxWidth(author, B::authorSize));
        authorLeft = block.author.x() - m.width / 2 - B::gap;
        authorBottom = B::authorTop + m.lineHeight;
        block.authorBox =
            QRectF(block.author.x() - m.width / 2, B::authorTop, m.width, m.lineHeight);
    }
    const qreal room = B::pageWidth - 2 * B::margin;
    const qreal beside = 2 * qMin(authorLeft - B::title.x(), B::title.x() - B::margin);
    const auto stepOf = [&](const QStringList& lines, int size) {
        return measureText(lines.value(0).left(1), fontOf(size), size).lineHeight;
    };
    block.fit = fitTitleWhere(title, B::titleSize, [&](const QStringList& lines, int size) {
        const qreal step = stepOf(lines, size);
        const QFont font = fontOf(size);
        qreal fill = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A line beside the author has the room left of it.
            const qreal top = B::title.y() + step * qreal(i);
            const bool besideAuthor = i > 0 && top < authorBottom && top + step > B::authorTop;
            const qreal width =
                measureText(lines.at(i), font, textMaxWidth(lines.at(i), size)).width;
            fill = qMax(fill, width / qMax<qreal>(1e-6, besideAuthor ? beside : room));
        }
        if (size > kTitleSmallest)
            fill = qMax(fill, (step * qreal(lines.size())) / (rowsTop - B::title.y()));
        return fill;
    });
    block.lineStep = stepOf(block.fit.lines, block.fit.size);
    block.bottom = B::title.y() + block.lineStep * qreal(block.fit.lines.size());
    // Lines that end above the first row leave it where it stands.
    if (block.bottom > rowsTop) block.drop = int(std::ceil(block.bottom + B::gap - rowsTop));
    return block;
}

void textDrawVerticalPage(const QString& text, Canvas& canvas, QPointF point, int fontSize,
                          QColor color) {
    verticalFrom(text, canvas, point.x(), point.y(), fontSize, color);
}

void textDrawPage(const QString& text, Canvas& canvas, QPointF point, int fontSize, int alignment) {
    if (text.isEmpty()) return;
    const QFont font = FontRegistry::font(FontRegistry::murecho, fontSize);
    const qreal maxWidth = textMaxWidth(text, fontSize);
    const TextMetrics m = measureText(text, font, maxWidth);
    canvas.save();
    drawText(canvas, text, font, QPointF(point.x() - alignment * m.width / 2, point.y()), maxWidth);
    canvas.restore();
}

void drawSqueezed(Canvas& canvas, const QString& text, const TextLetters& letters, QPointF topLeft,
                  qreal squeeze, bool down) {
    if (text.isEmpty() || squeeze == 0) return;
    canvas.save();
    QPointF at;
    if (down) {
        canvas.scale(1, squeeze);
        at = QPointF(topLeft.x(), topLeft.y() / squeeze);
    } else {
        canvas.scale(squeeze, 1);
        at = QPointF(topLeft.x() / squeeze, topLeft.y());
    }
    drawText(canvas, text, FontRegistry::font(letters.font, letters.size, letters.spacing), at,
             textMaxWidth(text, letters.size), letters.color);
    canvas.restore();
}

void textDrawCursive(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                     int fontSize, qreal squeeze) {
    const QPointF topLeft = frame.printMode
                                ? QPointF(offset.x() + frame.size.width() / 2.0, offset.y())
                                : QPointF(offset.x(), frame.size.height() / 2.0 + offset.y());
    drawSqueezed(canvas, text, {FontRegistry::yujiSyuku, fontSize}, topLeft, squeeze,
                 frame.printMode);
}

void textDrawRow(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                 int fontSize) {
    if (text.isEmpty()) return;
    canvas.save();
    const QPointF at(offset.x(), offset.y() + frame.size.height() / 2.0);
    drawText(canvas, text, FontRegistry::font(FontRegistry::murecho, fontSize), at,
             textMaxWidth(text, fontSize));
    canvas.restore();
}

}  // namespace kit
