#pragma once
// The layout step of a printed page, run before anything is drawn.
//
// Everything a page will hold is first a shape: a note's glyph pieces, its
// marks, brackets and counts, the lyrics, comments, tempos and tuning names,
// the repeat signs, and the rules and bar lines. A shape has a kind, an
// owner (the tick and part it belongs to) and one or a few rectangles, taken
// from font and glyph metrics, never from pixels drawn. The music is
// declared where the notation's rules put it; the texts are then placed
// among the shapes in one order and one way (place), and the painter draws
// what was placed. The same shapes feed the checker the page tests call.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kit::layout {

enum class Kind : quint8 {
    Glyph,    // a note's glyph piece
    Mark,     // a mark a note carries (a dot, a technique)
    Bracket,  // a tuplet's bracket
    Count,    // a tuplet's count
    Lyric,
    Comment,
    Tempo,
    Signature,  // a time signature
    Tuning,     // a tuning name
    RepeatSign,
    Rule,  // cell, beat, box and half-beat rules, a notation's lanes
    BarLine,
    Furniture,  // bar marks and the like: music furniture a text keeps off
    NoteText,   // a note's own text (a koto note's 唱歌), placed after the lyrics
};

// Texts: what the layout places (the music is declared where it stands).
bool isText(Kind kind);
// Rules and bar lines: obstacles every text and count keeps off.
bool isRule(Kind kind);
QString kindName(Kind kind);

// The tick and part a shape belongs to; -1 for none.
struct Owner {
    qint64 tick = -1;
    int part = -1;
    bool operator==(const Owner&) const = default;
};

struct Shape {
    Kind kind = Kind::Glyph;
    Owner owner;
    // One or a few rectangles of page px; their union is the shape.
    QList<QRectF> rects;
    // A glyph's or text's size as set, and the least its notation allows
    // (0: no floor).
    qreal size = 0;
    qreal floor = 0;
    // A note's glyph: where it stands along its line and where its tick's
    // place puts it (NaN: not checked).
    qreal along = std::numeric_limits<qreal>::quiet_NaN();
    qreal tickAlong = std::numeric_limits<qreal>::quiet_NaN();
    // The text written, for a fault's message.
    QString text;
    // A zone draws nothing: it keeps off the texts of the kinds in
    // `keepsOff` only (a bit per Kind), and the checker passes it by.
    bool zone = false;
    quint32 keepsOff = ~0u;
    bool keepsOffKind(Kind kind) const { return (keepsOff >> quint32(kind)) & 1u; }

    QRectF bounds() const;
    // Whether any of its rectangles meets one of `other`'s, grown by `paper`.
    bool meets(const Shape& other, qreal paper = 0) const;
    bool meets(const QRectF& rect, qreal paper = 0) const;
};

// The shapes of a page, in buckets of a square grid: finding what meets a
// rectangle costs in proportion to the shapes near it, not to the page.
class ShapeIndex {
  public:
    explicit ShapeIndex(qreal cell = 128) : cell_(cell) {}
    int add(Shape shape);
    const Shape& at(int id) const { return shapes_.at(size_t(id)); }
    int size() const { return int(shapes_.size()); }
    const std::vector<Shape>& shapes() const { return shapes_; }
    // Calls `visit` once for each shape a bucket of `area` holds (which may
    // not meet the area itself); stops when it answers false.
    void near(const QRectF& area, const std::function<bool(int)>& visit) const;
    // Whether `rects`, grown by `paper`, meet no shape that keeps a text of
    // `kind` off, and by `textPaper` no text (where more than `paper`).
    // `textPaperKinds` (a bit per Kind) names the texts `textPaper` keeps from.
    bool free(const QList<QRectF>& rects, qreal paper, Kind kind = Kind::Comment,
              qreal textPaper = 0, quint32 textPaperKinds = ~0u) const;

  private:
    qint64 keyOf(qint64 x, qint64 y) const { return (x << 32) ^ (y & 0xffffffff); }
    qreal cell_;
    std::vector<Shape> shapes_;
    std::unordered_map<qint64, std::vector<int>> buckets_;
    mutable std::vector<quint32> seen_;
    mutable quint32 stamp_ = 0;
};

// --- Text metrics ---

// The ink boxes of `text` at `px`, from the font's tight glyph bounds:
// written down a column by the vertical routine from (0, 0) (each
// character's top-left as that routine steps it), or along a row with its
// top-left at (0, 0). Cached per string and size.
QRectF textInk(const QString& text, int px, bool down);
// The outlines' bounds of `text` in `font`, laid out from its top-left as
// the text primitive lays it out (its lines `maxWidth` wide).
QRectF outlineBounds(const QString& text, const QFont& font, qreal maxWidth);
// Those outlines themselves.
QPainterPath outlinePath(const QString& text, const QFont& font, qreal maxWidth);
// Those outlines' bounds in bands 8 px high down the text, laid out so (a
// brush stroke's thin end leaves room beside it that its bounds do not);
// cached per font, text and width.
QList<QRectF> outlineBands(const QString& text, const QFont& font, qreal maxWidth);
// The ink of a drawn path (an arc, a curve) in device px: its outline, or
// with `stroke` above 0 the band that wide along it, mapped by `toDevice`,
// in bands 8 px deep along its longer side, so that a curve's hollow (a
// tie's inside, a slur's ends) stays free for what may stand in it.
QList<QRectF> pathBands(const QPainterPath& path, qreal stroke, const QTransform& toDevice);
// `text` cut into `lines` lines of about equal length, in order (fewer
// where it has fewer characters).
QStringList wrapInto(const QString& text, int lines);
// The step from one line of a wrapped text to the next, across its lines.
qreal lineStep(int px);

// --- Placing the texts ---

// Precedence: the lower places first (counts and marks, then lyrics, then
// the notes' own texts, then tuning names and tempos, then comments).
int precedence(Kind kind);

struct TextRequest {
    Kind kind = Kind::Comment;
    Owner owner;
    QString text;
    bool down = true;  // written down a column, else along a row
    int px = 0;        // its own size
    int floor = 0;     // the least size it may take (0: its own only)
    int maxLines = 1;  // wrapped into at most that many lines
    // Wrapped at its own size before it is set smaller: in a narrow column
    // a text reads better whole-sized on two lines than shrunk on one.
    bool wrapFirst = false;
    // Where its first line starts (the vertical routine's point, a row
    // text's top-left), best first.
    QList<QPointF> candidates;
    // The lane it may move along as a last resort: it slides along the
    // line's axis (down a column, along a row) inside it.
    QRectF lane;
    // Where it may slide when its lane holds it nowhere (empty: nowhere).
    QRectF wider;
    // Paper kept from every placed shape; where no form and place has that
    // much, the same search again with `leastPaper` (when less).
    qreal paper = 4;
    qreal leastPaper = -1;
    // A text written down a column may be written across it too, in up to
    // `acrossLines` lines one below the other, its top-left at one of
    // `acrossCandidates` (best first; it slides down the column from the
    // first). Its forms then go size by size: down in one line and wrapped,
    // then across, before the next smaller size.
    int acrossLines = 0;
    QList<QPointF> acrossCandidates;
    // Where given, each form stands with its ink's middle across its line
    // at each of these in turn (a lane's middle), its candidates giving
    // only where it starts along the line.
    QList<qreal> middles;
    // Paper kept from the texts placed before it, where more than `paper`:
    // set close beside another text, two read as one.
    qreal textPaper = 0;
    // The kinds of text (a bit per Kind) `textPaper` is kept from; from the
    // others only `paper` (labels in one line keep apart, yet stand as
    // near the lyric band above as the notation sets them).
    quint32 textPaperKinds = ~0u;
    // The ink it is written in.
    QColor color = QColor(0xFF000000u);
};

struct Placement {
    bool placed = false;
    bool down = true;  // written down its column, else across
    int px = 0;
    // Each line's text and start point (the vertical routine's point or a
    // row text's top-left); a wrapped text of a column reads its lines from
    // the right.
    QStringList lines;
    QList<QPointF> starts;
    QRectF bounds;
};

// The layout of one page: its shapes and the texts placed among them.
class PageLayout {
  public:
    explicit PageLayout(qreal cell = 128) : index_(cell) {}
    // Declares what stands where the notation puts it (the music, the
    // rules and furniture).
    int add(Shape shape) { return index_.add(std::move(shape)); }
    int add(Kind kind, Owner owner, const QRectF& rect);
    // Places `requests` in precedence order (stable), each in the first of:
    // a candidate free of every shape by its paper at its size; a smaller
    // size, down to its floor; wrapped into more lines; the nearest free
    // place along its lane at any of those forms. Never over a shape. Each
    // text placed becomes a shape. The answers are in the requests' order.
    QList<Placement> place(const QList<TextRequest>& requests);
    const ShapeIndex& index() const { return index_; }
    const std::vector<Shape>& shapes() const { return index_.shapes(); }

    // A form of a text: its size and lines, each line's ink from the form's start.
    struct Form {
        int px = 0;
        bool down = true;
        QStringList lines;
        QList<QPointF> offsets;  // each line's start from the first's
        QList<QRectF> rects;     // each line's ink from the first line's start
    };

  private:
    Placement placeOne(const TextRequest& request);
    Placement placeWith(const TextRequest& request, qreal paper);
    std::optional<std::pair<qsizetype, QPointF>> slide(const TextRequest& request,
                                                       const QList<Form>& forms,
                                                       const QRectF& lane) const;
    ShapeIndex index_;
};

// --- The checker ---

// A pair of kinds a notation draws together by design: they may meet
// (only between shapes of one owner where `sameOwner`).
struct DesignedPair {
    Kind a;
    Kind b;
    bool sameOwner = false;
};
// The pairs every notation draws together: the rules cross one another and
// the glyphs between them, a bracket holds its own count.
QList<DesignedPair> designedPairs();

struct Fault {
    enum class What { Overlap, TextOnRule, BelowFloor, OffTick };
    What what = What::Overlap;
    int a = -1;
    int b = -1;
    QString message;
};

// Checks placed shapes: no two meet but the designed pairs, no text crosses
// a rule or bar line, no shape below its floor, every note's glyph at its
// tick's place (within `slack` px). Its cost grows with the shapes and
// their neighbours, not with their square.
QList<Fault> check(const std::vector<Shape>& shapes, const QList<DesignedPair>& designed,
                   qreal slack = 0.5);

}  // namespace kit::layout
