#pragma once
// The canvas every notation painter draws on.
//
// A Canvas records; it never paints straight into a device. Each operation
// is kept as a self-contained CanvasOp that carries its own geometry, paint,
// font, the full transform in force and the clip in device coordinates, so
//   - a test can inspect exactly what a painter drew and where,
//   - a recording replays with the same pixels on any device (unlike
//     QPicture, which rescales by the device's resolution),
//   - drawing one recording into another (a line picture copied into a
//     column) keeps only the operations that reach the clip, and a replay
//     with a cull rectangle skips what lies outside it.
//
// Angles are radians, clockwise on screen (y grows downwards), as the
// notation's geometry gives them; the canvas converts for Qt.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace kit {

// How a shape is drawn: stroked (flat caps, so a line ends exactly where the
// geometry says) or filled, in one colour, anti-aliased unless told not.
struct Paint {
    QColor color = QColor(0xFF000000u);
    bool fill = false;
    qreal strokeWidth = 1.0;
    bool antiAlias = true;

    static Paint stroke(qreal width = 1.0, QColor c = QColor(0xFF000000u)) {
        return Paint{c, false, width, true};
    }
    static Paint filled(QColor c = QColor(0xFF000000u)) { return Paint{c, true, 0.0, true}; }
    bool operator==(const Paint&) const = default;
};

// The default font of an op that draws no text, shared by every op (making
// a QFont asks the application for its font under a lock).
const QFont& sharedDefaultFont();

struct CanvasOp {
    enum class Kind {
        Line,     // line
        Rect,     // rect (left, top, right, bottom as given)
        Oval,     // rect: the oval's box
        Path,     // path (arcs are recorded as paths)
        Text,     // text, font, rect: top-left and laid-out size, maxWidth
        Image,    // image, source -> rect; nothing is recorded without an image
        Replace,  // the whole canvas filled with paint.color, replacing what lay under it
    };
    Kind kind = Kind::Line;
    QTransform transform;  // painter coordinates -> device
    bool clipped = false;
    QRectF clipRect;        // device coordinates, when the clip is a rectangle
    QPainterPath clipPath;  // device coordinates, when it is not (clipIsPath)
    bool clipIsPath = false;
    Paint paint;
    QLineF line;
    QRectF rect;
    QPainterPath path;
    QString text;
    QFont font = sharedDefaultFont();  // a copy of one shared font: no font is made per op
    qreal maxWidth = 0;
    QImage image;
    QRectF source;
    bool smooth = true;
    QRectF bounds;  // device bounds (clip applied); empty for Replace
    // The written text of a page this op belongs to (a lyric, comment,
    // name, label or title; a text set downwards is one op a character):
    // the ops of one text share a number above 0, unique on their canvas;
    // note glyphs, marks and furniture have 0. Lets a check of a page's
    // layout tell texts from glyphs without guessing from their characters.
    int textId = 0;

    bool operator==(const CanvasOp&) const = default;

    // The op's geometry mapped to device coordinates (for tests): the text or
    // image box, the rectangle, or the line's end points as a box.
    QRectF deviceRect() const {
        return transform.mapRect(kind == Kind::Line ? QRectF(line.p1(), line.p2()).normalized()
                                                    : rect);
    }
};

// A recorded drawing: a display list of CanvasOps and the size it was made for.
class Recording {
  public:
    Recording() = default;
    explicit Recording(QSize size) : size_(size) {}

    QSize size() const { return size_; }
    const QList<CanvasOp>& ops() const { return ops_; }
    bool isEmpty() const { return ops_.isEmpty(); }

    // Paints op i alone onto painter, as replay would paint it.
    void replayOne(QPainter& painter, qsizetype i) const;
    // Paints every op onto painter, under the painter's current transform and
    // clip. With a non-empty cull rectangle (device coordinates of the
    // recording) ops whose bounds miss it are skipped.
    void replay(QPainter& painter, const QRectF& cull = QRectF()) const;
    // A raster of the given size (the recording's own when empty), filled
    // with background first, then the ops replayed.
    QImage rasterize(QSize size = QSize(), QColor background = Qt::white) const;
    // The same into an image of any size made beforehand (kept from an
    // earlier page, so no raster is allocated per page).
    void rasterizeInto(QImage& image, QColor background = Qt::white) const;

  private:
    friend class Canvas;
    void replayFrom(QPainter& painter, const QRectF& cull, qsizetype first) const;
    void replayOp(QPainter& painter, const QTransform& base, const CanvasOp& op) const;
    // The ops whose bounds may meet cull along the indexed side, found through the
    // index, in recording order, into hits. With a limit, false (and no
    // hits) when the stretch's bins hold more entries than that.
    bool opsAcross(const QRectF& cull, std::vector<qsizetype>& hits, qsizetype limit = -1) const;
    void buildIndex() const;

    QSize size_;
    QList<CanvasOp> ops_;
    // A long strip is replayed a screen at a time, and a page lays out a
    // whole line a stretch at a time: ops are binned by the device x (or,
    // for a recording taller than wide, y) their bounds cover, so a replay
    // or a clipped copy visits only the bins of its rectangle instead of
    // every op. Built on the first such use after the ops changed.
    static constexpr qreal kBinWidth = 512;
    mutable std::vector<std::vector<qsizetype>> bins_;
    mutable qsizetype indexedOps_ = -1;
    mutable qreal binOrigin_ = 0;
    mutable bool binAlongY_ = false;
};

// The drawing facade. Painters use nothing else to draw.
class Canvas {
  public:
    explicit Canvas(QSize size = QSize());

    QSize size() const { return rec_.size(); }

    // State.
    void save();
    void restore();  // an unmatched restore does nothing
    void translate(qreal dx, qreal dy);
    void scale(qreal sx, qreal sy);
    void rotate(qreal radians);  // clockwise on screen
    void clipRect(const QRectF& r);
    void clipRectLTRB(qreal l, qreal t, qreal r, qreal b) {
        clipRect(QRectF(QPointF(l, t), QPointF(r, b)));
    }
    QTransform transform() const { return state_.transform; }
    bool hasClip() const { return state_.clipped; }
    // The clip in device coordinates (its bounding box when not a rectangle).
    QRectF clipBounds() const;
    int saveDepth() const { return int(stack_.size()); }

    // Shapes. Rectangles and ovals are given as left, top, right, bottom.
    void drawLine(QPointF a, QPointF b, const Paint& paint);
    void drawLine(qreal x1, qreal y1, qreal x2, qreal y2, const Paint& paint) {
        drawLine(QPointF(x1, y1), QPointF(x2, y2), paint);
    }
    void drawRect(qreal l, qreal t, qreal r, qreal b, const Paint& paint);
    void drawOval(qreal l, qreal t, qreal r, qreal b, const Paint& paint);
    // An arc of the oval in (l, t, r, b) from startAngle through sweepAngle,
    // radians clockwise from the positive x axis; with useCenter the arc is
    // closed through the centre (a pie).
    void drawArc(qreal l, qreal t, qreal r, qreal b, qreal startAngle, qreal sweepAngle,
                 bool useCenter, const Paint& paint);
    // Paths fill by the non-zero winding rule.
    void drawPath(const QPainterPath& path, const Paint& paint);
    // Fills the whole canvas with colour, replacing what lies under it.
    void fillReplace(QColor color);

    // A source rectangle of an image drawn into a destination rectangle,
    // smoothly filtered when scaled. No image (null or empty): nothing.
    void drawImageRect(const QImage* image, const QRectF& source, const QRectF& target,
                       bool smooth = true);
    void drawImageRect(const std::shared_ptr<const QImage>& image, const QRectF& source,
                       const QRectF& target, bool smooth = true) {
        drawImageRect(image.get(), source, target, smooth);
    }
    void drawImageRect(const QImage& image, const QRectF& source, const QRectF& target,
                       bool smooth = true) {
        drawImageRect(&image, source, target, smooth);
    }

    // A laid-out text: top-left at pos, wrapping at maxWidth. Use the text
    // routines (text.h) rather than this.
    void drawTextBox(const QString& text, const QFont& font, QColor color, QPointF pos,
                     qreal maxWidth, QSizeF laidOut);

    // Another recording drawn at the current transform and clip; its ops
    // that fall outside the clip are left out.
    void drawRecording(const Recording& other);

    // The ops drawn from beginText() to endText() (or to the restore of a
    // state saved before beginText) form one written text of the page.
    // beginText answers the text open before it, for endText to go back to.
    int beginText();
    void endText(int previous = 0) { state_.textId = previous; }

    // Discarding: the canvas keeps no ops, only their ink span below (a walk
    // that wants a drawing's extent and the painter's state after it, not
    // the drawing).
    void setDiscarding(bool discarding) { discarding_ = discarding; }
    // The device x that the ops drawn so far reach, counting only ops with
    // width and height (the ones a cull rectangle can meet); left > right
    // when there are none.
    std::pair<qreal, qreal> inkSpan() const { return ink_; }

    // Room for this many ops ahead: a drawing recorded again (a strip line
    // after an edit) holds about as many as before, and growing the list
    // op by op moves it, large ops and all, several times over.
    void reserve(qsizetype ops) { rec_.ops_.reserve(ops); }

    // The recording so far (the canvas stays usable).
    const Recording& recording() const { return rec_; }
    // Hands the recording over and leaves the canvas empty.
    Recording take();

  private:
    struct State {
        QTransform transform;
        bool clipped = false;
        QRectF clipRect;
        QPainterPath clipPath;
        bool clipIsPath = false;
        int textId = 0;
    };
    void push(CanvasOp op, const QRectF& localBounds);
    // Adds an op placed in device space (or, discarding, only its ink).
    void keep(CanvasOp&& op);
    void stamp(CanvasOp& op) const;

    Recording rec_;
    State state_;
    QList<State> stack_;
    int textCount_ = 0;  // written texts numbered on this canvas so far
    bool discarding_ = false;
    std::pair<qreal, qreal> ink_{1, 0};
};

}  // namespace kit

// Every member is relocatable (Qt's implicitly shared classes and plain
// values): a growing display list moves its ops as bytes.
Q_DECLARE_TYPEINFO(kit::CanvasOp, Q_RELOCATABLE_TYPE);
