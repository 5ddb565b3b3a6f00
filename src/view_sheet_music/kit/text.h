#pragma once
// Text on the canvas: one primitive and the routines built on it.
//
// The primitive lays a text out as one paragraph, left to right, letter
// spacing 0, minimum width 0 and the given maximum width (longer lines wrap
// at the usual break points, "\n" starts a new line), and draws it with its
// top-left corner at a point. A character is one UTF-16 code unit, so the
// routines' maximum width (characters x font size) counts code units.
//
// Two families of routines place text relative to a painter's frame (the
// size given to its last create, and whether it drew pages):
//   column family (vertically written notations):
//     textDraw          plain text; the across-the-line coordinate counts
//                       from the frame's middle (strip: y + h/2; pages: x + w/2)
//     textDrawVertical  set downwards one character (grapheme) at a time (pages)
//     textDrawCursive   the brush font, squeezed along the time axis
//                       (drawSqueezed: any font, squeezed, placed as given)
//   row family (horizontally written notations):
//     textDrawRow       plain text at (x, y + h/2) on strip and pages alike
// Every routine saves and restores the canvas: transform and clip are the
// same afterwards, and an empty text draws nothing.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

#include "view_sheet_music/kit/canvas.h"

namespace kit {

// What a text measures when laid out.
struct TextMetrics {
    qreal width = 0;       // the widest line's width (content width)
    qreal height = 0;      // the paragraph's height
    qreal lineHeight = 0;  // one line's height
};

TextMetrics measureText(const QString& text, const QFont& font, qreal maxWidth);

// The one primitive under every text routine.
void drawText(Canvas& canvas, const QString& text, const QFont& font, QPointF topLeft,
              qreal maxWidth, QColor color = QColor(0xFF000000u));

// The routines' maximum width: characters (UTF-16 code units) x font size.
inline qreal textMaxWidth(const QString& text, qreal fontSize) {
    return qreal(text.size()) * fontSize;
}

// A text's letters for drawSqueezed: a logical font (FontRegistry), its
// pixel size, letter spacing and colour.
struct TextLetters {
    QString font;
    int size = 0;
    qreal spacing = 0;
    QColor color = QColor(0xFF000000u);
};

// A text through the primitive (its maximum width the routines') with its
// top-left corner at `topLeft`, narrowed along its line by `squeeze` (1: as
// laid out; 0 draws nothing): along x, or along y where the line runs
// `down` the page. Placed as given, without a painter's frame.
void drawSqueezed(Canvas& canvas, const QString& text, const TextLetters& letters, QPointF topLeft,
                  qreal squeeze = 1, bool down = false);

// The frame the routines read from their painter.
struct TextFrame {
    QSize size;
    bool printMode = false;
};

// Marks that the vertical routine turns a quarter turn about their centre.
bool turnsInVerticalText(QChar c);
// The quarter turn of the vertical routine, in radians as the notation gives it.
inline constexpr qreal kVerticalTurn = 1.57079632675;

void textDrawColumn(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                    int fontSize);
// Black unless a colour is given (the narimono lines write in their own colours).
void textDrawVertical(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                      int fontSize, QColor color = QColor(0xFF000000u));
void textDrawCursive(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                     int fontSize, qreal squeeze);
void textDrawRow(const TextFrame& frame, const QString& text, Canvas& canvas, QPointF offset,
                 int fontSize);

// How far the vertical routine runs down the line for a text: the last
// character's full height after the steps of the others.
qreal verticalTextLength(const QString& text, int fontSize);

// A title fitted into the room of its block by `fill`, which tells how full
// its lines, drawn at a size, make that room: at most 1 where they fit, and
// about in proportion to the size and to a line's length. It takes the
// largest size, at most `size`, whose lines fit: one line down to half of
// `size`; below that as many lines as the room holds, each as long as fits
// after the ones before it, shrinking below kTitleSmallest only when those
// do not fit even there. Never cut: where nothing fits, it is one line at
// size 1.
inline constexpr int kTitleSmallest = 40;  // px, about 10 pt on the page
struct FittedTitle {
    int size = 0;
    QStringList lines;
};
using TitleFill = std::function<qreal(const QStringList& lines, int size)>;
FittedTitle fitTitleWhere(const QString& text, int size, const TitleFill& fill);
// Fitted by the lines' laid-out widths: `room` px for the first line,
// `secondRoom` for a second.
FittedTitle fitTitle(const QString& text, int size, qreal room, qreal secondRoom);

// The title block of a page of rows: the title centred across the page's
// top, its lines one below the other from `title`, the author right of the
// middle on its own line below the first (empty author: none). The title
// takes the page's width between the margins, a line beside the author
// only the room left of it, mirrored about the middle. Above the smallest
// size a title keeps its lines end above the first row (`rowsTop`); at that
// size they run on as far as they need, and the rows of the first page
// stand lower by `drop`.
struct RowTitleBlock {
    static constexpr QPointF title{1447, 100};
    static constexpr int titleSize = 130;
    static constexpr int authorTop = 200;
    static constexpr int authorSize = 100;
    static constexpr int margin = 250;
    static constexpr int pageWidth = 2894;
    static constexpr qreal gap = 40;
    FittedTitle fit;
    qreal lineStep = 0;  // from one line's top to the next
    qreal bottom = 0;    // below the last line
    int drop = 0;        // how much lower the first page's rows stand
    QPointF author;      // the middle of the author's top
    QRectF authorBox;    // the author's line on the page (empty without one)
};
// `rowsTop`: where the first page's first row begins on the page.
RowTitleBlock rowTitleBlock(const QString& title, const QString& author, qreal rowsTop);

// Marks what is drawn on a canvas while it lives as one written text of a
// page (CanvasOp::textId): lyrics, comments, names, labels and titles, as
// against note glyphs and furniture. Off (mark false) it marks nothing.
class WrittenText {
  public:
    explicit WrittenText(Canvas& canvas, bool mark = true) : canvas_(mark ? &canvas : nullptr) {
        if (canvas_) previous_ = canvas_->beginText();
    }
    ~WrittenText() {
        if (canvas_) canvas_->endText(previous_);
    }
    WrittenText(const WrittenText&) = delete;
    WrittenText& operator=(const WrittenText&) = delete;

  private:
    Canvas* canvas_;
    int previous_ = 0;
};

// The page output's two routines, placed at absolute page points.
// Horizontal: top at point.y, left edge at point.x - alignment x width / 2
// (alignment 0: left edge at the point, 1: centred on it).
// The count a repeat sign carries above it, as every notation writes it.
inline QString repeatCountText(int count) {
    return QString::number(count) + QStringLiteral("回繰り返し");
}

void textDrawPage(const QString& text, Canvas& canvas, QPointF point, int fontSize, int alignment);
// Vertical, as the painters' vertical routine but starting at point.x itself.
void textDrawVerticalPage(const QString& text, Canvas& canvas, QPointF point, int fontSize,
                          QColor color = QColor(0xFF000000u));

}  // namespace kit
