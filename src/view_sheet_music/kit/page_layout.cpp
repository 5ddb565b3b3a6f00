/*
 * Finds room on a page for texts among the shapes already declared there, then lists the
 * collisions a finished page still holds. A text is turned into forms (a size, a wrapping, a
 * direction), and the ink rectangles of a form are tested against a grid index of shapes. The
 * request's own candidate spots are tried first, then a slide along its lane to the nearest gap. A
 * text that finds a place joins the index as a shape itself, so the order of placing decides who
 * yields to whom. The measuring helpers work from glyph outlines, so boxes follow the printed ink
 * and not the font's line box.
 */
#include "view_sheet_music/kit/page_layout.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <optional>
#include <utility>

#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/graphemes.h"
#include "view_sheet_music/kit/text.h"

namespace kit::layout {

namespace {

// Whether two rectangles share some area (a hairline rule, of no width,
// meets what it runs through).
bool overlap(const QRectF& a, const QRectF& b) {
    // The comparisons are strict, so rectangles that only share an edge do not overlap.
    // QRectF::intersects would not do here: it reports false for a rectangle of zero width, and a
    // hairline rule would then block nothing.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

QRectF grown(const QRectF& r, qreal paper) {
    return r.adjusted(-paper, -paper, paper, paper);
}

// The sizes a text may take, its own first, then smaller down to its floor.
QList<int> sizesOf(const TextRequest& r) {
    // A floor of 0, or one not below the text's own size, leaves that size alone. With px 20 and
    // floor 12 the list is 20, 17, 15, 13, 12: the last factor gives 10 and is raised to the
    // floor.
    QList<int> sizes{r.px};
    if (r.floor <= 0 || r.floor >= r.px) return sizes;
    for (const qreal f : {0.85, 0.75, 0.65, 0.5}) {
        const int px = qMax(r.floor, int(std::lround(r.px * f)));
        if (!sizes.contains(px)) sizes.append(px);
    }
    // The factors stop at half size, so a floor below that needs its own entry: px 20 with floor 8
    // gives 20, 17, 15, 13, 10 and then 8.
    if (!sizes.contains(r.floor)) sizes.append(r.floor);
    return sizes;
}

// Offsets and ink rectangles are relative to a start at (0, 0), one of each per line, so one form
// can be tried at many places by translation without measuring its text again.
PageLayout::Form formOf(const TextRequest& r, int px, int lines, bool down) {
    PageLayout::Form f;
    f.px = px;
    f.down = down;
    f.lines = wrapInto(r.text, lines);
    const qreal step = lineStep(px);
    for (qsizetype k = 0; k < f.lines.size(); ++k) {
        // Vertical text runs its lines from right to left, so line k goes to the left; at 20 px
        // the second line stands at x -23. Horizontal lines go down by the same step.
        const QPointF offset = down ? QPointF(-step * qreal(k), 0) : QPointF(0, step * qreal(k));
        f.offsets.append(offset);
        f.rects.append(textInk(f.lines.at(k), px, down).translated(offset));
    }
    return f;
}

// A form's starts from candidate `c`: as given, or with its ink's middle
// across its line at each of the request's middles.
QList<QPointF> startsOf(const TextRequest& r, const PageLayout::Form& f, QPointF c) {
    // The middles replace one coordinate of the candidate: x for a column's request, y for a
    // row's. Ink spanning x 2 to 22 has its middle at 12, so a wanted middle of 100 gives a start
    // at x 88. The axis comes from the request, not the form, so a text written across a column is
    // centred on the column's x too.
    if (r.middles.isEmpty()) return {c};
    QRectF own;
    for (const QRectF& x : f.rects) own = own.isNull() ? x : own.united(x);
    QList<QPointF> out;
    for (const qreal m : r.middles)
        out.append(r.down ? QPointF(m - own.center().x(), c.y())
                          : QPointF(c.x(), m - own.center().y()));
    return out;
}

// Where a form of `r` may start: the request's own candidates for a form
// written its own way (down a column, along a row), the across ones for a
// column's text written across it.
const QList<QPointF>& candidatesOf(const TextRequest& r, const PageLayout::Form& f) {
    // Returns a reference into the request, which must outlive its use.
    return f.down == r.down ? r.candidates : r.acrossCandidates;
}

QList<QRectF> at(const QList<QRectF>& rects, QPointF p) {
    QList<QRectF> out;
    out.reserve(rects.size());
    for (const QRectF& r : rects) out.append(r.translated(p));
    return out;
}

// Whether `rects` lie inside `lane`, where there is one.
bool inside(const QRectF& lane, const QList<QRectF>& rects) {
    // Half a pixel of slack absorbs rounding at the lane's edges. An empty lane means no limit
    // here, whereas slide treats an empty lane as one it cannot use.
    const QRectF room = lane.adjusted(-0.5, -0.5, 0.5, 0.5);
    return lane.isEmpty() || std::all_of(rects.cbegin(), rects.cend(),
                                         [&](const QRectF& x) { return room.contains(x); });
}

}  // namespace

// Each glyph in the font that holds it. A font's own tight box of a glyph
// may be far looser than its outline (a full-width "＝" by half its height).
QPainterPath outlinePath(const QString& text, const QFont& font, qreal maxWidth) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the height is read and the next line created, since it
        // decides how much text this line takes up.
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    QPainterPath outline;
    // A text may mix fonts when the asked one lacks a character. The layout splits it into runs by
    // font, and glyph indexes mean something only in the raw font of their own run.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
            outline.addPath(raw.pathForGlyph(glyphs.at(i)).translated(at.at(i)));
    }
    return outline;
}

QRectF outlineBounds(const QString& text, const QFont& font, qreal maxWidth) {
    return outlinePath(text, font, maxWidth).boundingRect();
}

namespace {

// Depth in px of one slice. Thinner slices follow an outline more closely but give more rectangles
// to test.
constexpr qreal kBand = 8;

// The bounds of `outline` in bands kBand deep, down it or along it.
QList<QRectF> bandsOf(const QPainterPath& outline, bool down) {
    // Cuts the outline into slices and keeps the tight box of what lies in each, so a slanted or
    // hollow shape does not claim its whole bounding box. An outline 20 px deep gives slices of 8,
    // 8 and 4. Slices without ink are dropped, which leaves real gaps open, and an empty outline
    // gives an empty list.
    const QRectF whole = outline.boundingRect();
    QList<QRectF> bands;
    const qreal from = down ? whole.top() : whole.left();
    const qreal to = down ? whole.bottom() : whole.right();
    for (qreal at = from; at < to; at += kBand) {
        const qreal deep = qMin(kBand, to - at);
        QPainterPath band;
        band.addRect(down ? QRectF(whole.left(), at, whole.width(), deep)
                          : QRectF(at, whole.top(), deep, whole.height()));
        const QRectF b = outline.intersected(band).boundingRect();
        if (!b.isEmpty()) bands.append(b);
    }
    return bands;
}

}  // namespace

QList<QRectF> outlineBands(const QString& text, const QFont& font, qreal maxWidth) {
    // Fonts and their metrics are per thread, so is the cache.
    thread_local QHash<QString, QList<QRectF>> cache;
    // The zero characters keep the fields apart: without them width 1 with text "23" and width 12
    // with text "3" would share a key.
    const QString key = font.key() + QChar(0) + QString::number(maxWidth) + QChar(0) + text;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return it.value();
    const QList<QRectF> bands = bandsOf(outlinePath(text, font, maxWidth), true);
    // The cache is emptied whole once it passes 20000 entries, which bounds its memory. Results
    // are handed out by value, so a list a caller holds survives the clearing.
    if (cache.size() > 20000) cache.clear();
    cache.insert(key, bands);
    return bands;
}

// A positive stroke turns the path into the outline of its pen line; otherwise the path counts as
// a filled shape. Stroking comes before the mapping, so the pen's width is scaled by `toDevice`
// along with the path.
QList<QRectF> pathBands(const QPainterPath& path, qreal stroke, const QTransform& toDevice) {
    QPainterPath outline = path;
    if (stroke > 0) {
        QPainterPathStroker stroker;
        stroker.setWidth(stroke);
        outline = stroker.createStroke(path);
    }
    outline = toDevice.map(outline);
    const QRectF whole = outline.boundingRect();
    if (whole.isEmpty()) return {};
    // Slicing goes along the longer side. A curve 40 px wide and 6 high gives five slices along
    // it, where slicing down it would give one box over the whole curve.
    return bandsOf(outline, whole.height() >= whole.width());
}

// These kinds can be given the wider text paper in free and slide, and turn an overlap with a rule
// into a TextOnRule fault in check. A text kind left out here is treated as a plain shape in both.
bool isText(Kind kind) {
    switch (kind) {
        case Kind::Count:
        case Kind::Lyric:
        case Kind::Comment:
        case Kind::Tempo:
        case Kind::Signature:
        case Kind::Tuning:
        case Kind::NoteText:
            return true;
        default:
            return false;
    }
}

bool isRule(Kind kind) {
    return kind == Kind::Rule || kind == Kind::BarLine;
}

// The names are looked up by the enumerator's number, so they must stand in the order of Kind, and
// a kind added there needs its name at the same position here.
QString kindName(Kind kind) {
    static const char* const names[] = {"glyph",       "mark",        "bracket", "count",
                                        "lyric",       "comment",     "tempo",   "time signature",
                                        "tuning name", "repeat sign", "rule",    "bar line",
                                        "furniture",   "note text"};
    return QString::fromLatin1(names[int(kind)]);
}

// A shape without rectangles gives a null rectangle, which ShapeIndex::add takes as nothing to
// file. A hairline is not null, as one of its sides has length.
QRectF Shape::bounds() const {
    QRectF b;
    for (const QRectF& r : rects) b = b.isNull() ? r : b.united(r);
    return b;
}

// The paper is added to the asked rectangle alone, so it is the full gap wanted between the two: a
// gap of exactly `paper` passes, a smaller one counts as meeting.
bool Shape::meets(const QRectF& rect, qreal paper) const {
    const QRectF g = grown(rect, paper);
    return std::any_of(rects.cbegin(), rects.cend(),
                       [&](const QRectF& r) { return overlap(r, g); });
}

bool Shape::meets(const Shape& other, qreal paper) const {
    return std::any_of(other.rects.cbegin(), other.rects.cend(),
                       [&](const QRectF& r) { return meets(r, paper); });
}

// --- The index ---

int ShapeIndex::add(Shape shape) {
    // The id is the shape's position in `shapes_`, and `seen_` grows in step with it. The id is
    // filed in the grid cells its bounds cover. A shape with null bounds still takes an id but
    // goes in no cell, so near does not report it.
    const int id = int(shapes_.size());
    const QRectF b = shape.bounds();
    shapes_.push_back(std::move(shape));
    seen_.push_back(0);
    if (b.isNull()) return id;
    // Rounding down, not towards zero, keeps cells equal in size across the origin: with 10-px
    // cells x -3 belongs to cell -1, not to cell 0 with x 3.
    const qint64 x0 = qint64(std::floor(b.left() / cell_));
    const qint64 x1 = qint64(std::floor(b.right() / cell_));
    const qint64 y0 = qint64(std::floor(b.top() / cell_));
    const qint64 y1 = qint64(std::floor(b.bottom() / cell_));
    for (qint64 x = x0; x <= x1; ++x)
        for (qint64 y = y0; y <= y1; ++y) buckets_[keyOf(x, y)].push_back(id);
    return id;
}

// Visits once each shape filed in a cell that `area` touches. Sharing a cell does not mean
// overlapping, so the visitor must test the shape itself; returning false ends the walk. The
// visitor must not call near on the same index or add to it, since the stamp and the bucket being
// walked are shared state.
void ShapeIndex::near(const QRectF& area, const std::function<bool(int)>& visit) const {
    // A fresh stamp per call marks shapes as seen without clearing `seen_` each time. Zero is what
    // new shapes start with, so when the counter wraps the old marks are wiped and counting
    // resumes at 1.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    const qint64 x0 = qint64(std::floor(area.left() / cell_));
    const qint64 x1 = qint64(std::floor(area.right() / cell_));
    const qint64 y0 = qint64(std::floor(area.top() / cell_));
    const qint64 y1 = qint64(std::floor(area.bottom() / cell_));
    for (qint64 x = x0; x <= x1; ++x) {
        for (qint64 y = y0; y <= y1; ++y) {
            const auto it = buckets_.find(keyOf(x, y));
            if (it == buckets_.end()) continue;
            for (const int id : it->second) {
                if (seen_[size_t(id)] == stamp_) continue;
                seen_[size_t(id)] = stamp_;
                if (!visit(id)) return;
            }
        }
    }
}

bool ShapeIndex::free(const QList<QRectF>& rects, qreal paper, Kind kind, qreal textPaper,
                      quint32 textPaperKinds) const {
    // The search reaches as far as the wider of the two gaps, and each shape found is then held to
    // its own. With paper 2 and text paper 6, a lyric named in `textPaperKinds` must stand 6 px
    // off and a glyph 2.
    const qreal most = qMax(paper, textPaper);
    for (const QRectF& r : rects) {
        bool clear = true;
        near(grown(r, most), [&](int id) {
            const Shape& s = shapes_[size_t(id)];
            const bool far =
                isText(s.kind) && !s.zone && ((textPaperKinds >> quint32(s.kind)) & 1u);
            // A shape that does not keep off this kind is passed over. Returning `clear` stops the
            // walk at the first shape in the way.
            clear = !s.keepsOffKind(kind) || !s.meets(r, far ? most : paper);
            return clear;
        });
        if (!clear) return false;
    }
    return true;
}

// --- Text metrics ---

QRectF textInk(const QString& text, int px, bool down) {
    // Fonts and their metrics are per thread, so is the cache.
    thread_local QHash<QString, QRectF> cache[2];
    // The two directions have separate caches because the key holds just the size and the text.
    QHash<QString, QRectF>& own = cache[down ? 1 : 0];
    const QString key = QString::number(px) + QChar(0) + text;
    if (const auto it = own.constFind(key); it != own.constEnd()) return it.value();
    const QFont font = FontRegistry::font(FontRegistry::murecho, px);
    QRectF ink;
    const auto add = [&](const QRectF& r) {
        // A character without ink, such as a space, adds no box, though in vertical text it still
        // moves the next character down.
        if (r.isEmpty()) return;
        ink = ink.isNull() ? r : ink.united(r);
    };
    if (!down) {
        add(outlineBounds(text, font, textMaxWidth(text, px)));
    } else {
        // As the vertical routine steps each character down.
        qreal y = 0;
        for (const QString& one : graphemesOf(text)) {
            const TextMetrics m = measureText(one, font, textMaxWidth(one, px));
            const qreal w = m.width;
            const qreal h = m.height;
            // A character much taller than wide is shifted right by a quarter of the difference:
            // width 8 and height 24 give x 4.
            const qreal x = h > 1.5 * w ? (h - w) / 4 : 0;
            QRectF glyph = outlineBounds(one, font, textMaxWidth(one, px));
            if (turnsInVerticalText(one.at(0))) {
                // Turned a quarter about the character's box's centre.
                QTransform t;
                // QTransform applies the last call first: the character's box is centred on the
                // origin, turned, then carried to its place in the column. That already includes x
                // and y, so this branch needs no further translation.
                t.translate(x + w / 2, y + h / 2);
                t.rotateRadians(kVerticalTurn);
                t.translate(-w / 2, -h / 2);
                glyph = t.mapRect(glyph);
            } else {
                glyph.translate(x, y);
            }
            add(glyph);
            // Characters step by 0.8 of their height, so with height 20 they begin at 0, 16 and
            // 32. This must agree with the routine that draws them, or the ink reserved here would
            // not be the ink printed.
            y += 0.8 * h;
        }
    }
    if (own.size() > 20000) own.clear();
    own.insert(key, ink);
    return ink;
}

QStringList wrapInto(const QString& text, int lines) {
    const QStringList chars = graphemesOf(text);
    const qsizetype n = chars.size();
    // Limiting the count to the number of characters keeps a line from coming out empty. An empty
    // text still gives one line, an empty string.
    lines = int(qMax<qsizetype>(1, qMin<qsizetype>(lines, n)));
    QStringList out;
    qsizetype from = 0;
    for (int k = 0; k < lines; ++k) {
        // Rounding the cut up puts the longer lines first: 7 characters in 3 lines are cut at 3, 5
        // and 7, giving lines of 3, 2 and 2. Counting graphemes keeps a combining mark with its
        // base.
        const qsizetype to = (n * (k + 1) + lines - 1) / lines;
        out.append(chars.mid(from, to - from).join(QString()));
        from = to;
    }
    return out;
}

qreal lineStep(int px) {
    return px * 1.15;
}

// --- Placing ---

int precedence(Kind kind) {
    // Lower numbers are placed first and so have the freest choice, while later texts must work
    // round them. Comments, at 4, yield to lyrics and to labels.
    switch (kind) {
        case Kind::Count:
        case Kind::Mark:
        case Kind::Bracket:
            return 0;
        case Kind::Lyric:
            return 1;
        case Kind::NoteText:
            return 2;
        case Kind::Tuning:
        case Kind::Tempo:
        case Kind::Signature:
            return 3;
        case Kind::Comment:
            return 4;
        default:
            return 5;
    }
}

int PageLayout::add(Kind kind, Owner owner, const QRectF& rect) {
    Shape s;
    s.kind = kind;
    s.owner = owner;
    s.rects = {rect};
    return add(std::move(s));
}

QList<Placement> PageLayout::place(const QList<TextRequest>& requests) {
    QList<qsizetype> order(requests.size());
    for (qsizetype i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps requests of equal rank in the caller's order, so the same input gives
    // the same page. Results go back under the request's own index, not in the order of placing.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return precedence(requests.at(a).kind) < precedence(requests.at(b).kind);
    });
    QList<Placement> out(requests.size());
    for (const qsizetype i : order) out[i] = placeOne(requests.at(i));
    return out;
}

// The full paper is tried through all the forms and slides before the smaller one, so a text
// shrinks or wraps before it gives up paper. A negative `leastPaper`, or one not below `paper`,
// turns the second try off. A failed try adds nothing to the index, so the second starts from the
// same page.
Placement PageLayout::placeOne(const TextRequest& r) {
    const Placement p = placeWith(r, r.paper);
    if (p.placed || r.leastPaper < 0 || r.leastPaper >= r.paper) return p;
    return placeWith(r, r.leastPaper);
}

Placement PageLayout::placeWith(const TextRequest& request, qreal paper) {
    TextRequest r = request;
    r.paper = paper;
    Placement p;
    if (r.text.isEmpty() || r.px <= 0 || r.candidates.isEmpty()) return p;
    // Its forms in order: its own size, smaller ones, then wrapped at each;
    // or size by size, wrapped (and across) before the next smaller size.
    QList<Form> forms;
    const QList<int> sizes = sizesOf(r);
    const qsizetype characters = graphemesOf(r.text).size();
    const bool across = r.down && r.acrossLines > 0 && !r.acrossCandidates.isEmpty();
    // With sizes 20 and 17 and two lines allowed, this branch tries 20, 17, 20 in two lines, 17 in
    // two lines; the other tries 20, 20 in two lines, 17, 17 in two lines. Wrappings into more
    // lines than there are characters are skipped, as wrapInto would only repeat a shorter one.
    if (!across && !r.wrapFirst) {
        for (const int px : sizes) forms.append(formOf(r, px, 1, r.down));
        for (int lines = 2; lines <= r.maxLines; ++lines)
            for (const int px : sizes)
                if (characters >= lines) forms.append(formOf(r, px, lines, r.down));
    } else {
        for (const int px : sizes) {
            for (int lines = 1; lines <= r.maxLines; ++lines)
                if (lines == 1 || characters >= lines) forms.append(formOf(r, px, lines, r.down));
            for (int lines = 1; across && lines <= r.acrossLines; ++lines)
                if (lines == 1 || characters >= lines) forms.append(formOf(r, px, lines, false));
        }
    }
    // Settles the text: fills in the placement and files its ink in the index, where it now stands
    // in the way of texts placed later.
    const auto take = [&](const Form& f, QPointF start) {
        p.placed = true;
        p.down = f.down;
        p.px = f.px;
        p.lines = f.lines;
        Shape s;
        s.kind = r.kind;
        s.owner = r.owner;
        s.size = f.px;
        // A request without a floor takes its own size as the floor, which is what check compares
        // the set size with.
        s.floor = r.floor > 0 ? r.floor : r.px;
        s.text = r.text;
        for (qsizetype k = 0; k < f.lines.size(); ++k) p.starts.append(start + f.offsets.at(k));
        s.rects = at(f.rects, start);
        p.bounds = s.bounds();
        index_.add(std::move(s));
        return p;
    };
    // Forms come before spots: a larger form at the last candidate wins over a smaller one at the
    // first.
    for (const Form& f : forms) {
        for (const QPointF& c : candidatesOf(r, f)) {
            for (const QPointF& start : startsOf(r, f, c)) {
                const QList<QRectF> rects = at(f.rects, start);
                if (inside(r.lane, rects) &&
                    index_.free(rects, r.paper, r.kind, r.textPaper, r.textPaperKinds))
                    return take(f, start);
            }
        }
    }
    // Sliding starts once no form fits at a given spot. The request's own lane is searched with
    // all the forms before the wider one is looked at.
    for (const QRectF& lane : {r.lane, r.wider}) {
        if (const std::optional<std::pair<qsizetype, QPointF>> found = slide(r, forms, lane))
            return take(forms.at(found->first), found->second);
    }
    return p;
}

// The nearest free place along `lane` from the request's first place, in
// the first of `forms` that has one, at the first of its middles that has one.
std::optional<std::pair<qsizetype, QPointF>> PageLayout::slide(const TextRequest& r,
                                                               const QList<Form>& forms,
                                                               const QRectF& lane) const {
    if (lane.isEmpty()) return std::nullopt;
    for (qsizetype fi = 0; fi < forms.size(); ++fi) {
        const Form& f = forms.at(fi);
        const QList<QPointF>& from = candidatesOf(r, f);
        if (from.isEmpty()) continue;
        // Along each of its middles in turn.
        for (QPointF origin : startsOf(r, f, from.first())) {
            QRectF own;
            for (const QRectF& x : f.rects) own = own.isNull() ? x : own.united(x);
            // A form whose lines leave the lane across from the first place (a
            // wrapped text's further lines) moves across the least that keeps
            // it inside, where the lane is wide enough.
            const qreal across = r.down ? origin.x() : origin.y();
            // The range of starts that keeps the ink inside the lane across it. For a lane from x
            // 100 to 160 and ink from -23 to 20, starts run from 123 to 140, and a first place at
            // 110 moves to 123.
            const qreal acrossFrom = r.down ? lane.left() - own.left() : lane.top() - own.top();
            const qreal acrossTo =
                r.down ? lane.right() - own.right() : lane.bottom() - own.bottom();
            if (acrossTo < acrossFrom) continue;
            (r.down ? origin.rx() : origin.ry()) = qBound(acrossFrom, across, acrossTo);
            // Positions p of the start along the axis, the ink inside the lane.
            const qreal lo = r.down ? own.top() : own.left();
            const qreal hi = r.down ? own.bottom() : own.right();
            // The same range along the lane: from 50 to 400 with ink from 3 to 63, starts run from
            // 47 to 337. A form longer than the lane leaves no range and is skipped.
            const qreal first = (r.down ? lane.top() : lane.left()) - lo;
            const qreal last = (r.down ? lane.bottom() : lane.right()) - hi;
            if (last < first) continue;
            const qreal p0 = qBound(first, r.down ? origin.y() : origin.x(), last);
            // Every shape across the form's band blocks a stretch of positions.
            std::vector<std::pair<qreal, qreal>> blocked;
            // The band is widened by the larger paper so that no shape that could matter is
            // missed; the paper that applies is chosen per shape below.
            const qreal reach = qMax(r.paper, r.textPaper);
            const QRectF band = r.down ? QRectF(origin.x() + own.left() - reach, lane.top(),
                                                own.width() + 2 * reach, lane.height())
                                       : QRectF(lane.left(), origin.y() + own.top() - reach,
                                                lane.width(), own.height() + 2 * reach);
            index_.near(band, [&](int id) {
                const Shape& s = index_.at(id);
                if (!s.keepsOffKind(r.kind)) return true;
                const bool far =
                    isText(s.kind) && !s.zone && ((r.textPaperKinds >> quint32(s.kind)) & 1u);
                const qreal paper = far ? qMax(r.paper, r.textPaper) : r.paper;
                for (const QRectF& o : s.rects) {
                    // Lines are tested one by one, so a shape beside a short line does not block
                    // the form as a whole. An obstacle from 100 to 140 with its paper, against ink
                    // from 0 to 20, blocks starts between 80 and 140; at 80 the ink just touches
                    // it.
                    for (const QRectF& x : f.rects) {
                        const QRectF g = grown(o, paper);
                        if (r.down) {
                            const qreal left = origin.x() + x.left();
                            if (!(left < g.right() && g.left() < left + x.width())) continue;
                            blocked.emplace_back(g.top() - x.bottom(), g.bottom() - x.top());
                        } else {
                            const qreal top = origin.y() + x.top();
                            if (!(top < g.bottom() && g.top() < top + x.height())) continue;
                            blocked.emplace_back(g.left() - x.right(), g.right() - x.left());
                        }
                    }
                }
                return true;
            });
            // The sweep below needs the stretches in order of their beginning, as it remembers
            // just the furthest end reached so far.
            std::sort(blocked.begin(), blocked.end());
            // The free stretches between the merged blocked ones; the nearest
            // point of any to p0.
            std::optional<qreal> best;
            const auto offer = [&](qreal from, qreal to) {
                from = qMax(from, first);
                to = qMin(to, last);
                if (to < from) return;
                const qreal q = qBound(from, p0, to);
                // The strict comparison lets the earlier stretch, higher up or further left, win
                // when two are equally near.
                if (!best || qAbs(q - p0) < qAbs(*best - p0)) best = q;
            };
            // `free` is where the blocked stretches so far end. With starts from 0 to 300, blocked
            // 80 to 140 and 120 to 200, and p0 at 100, the gaps offer 80 and 200, and 80 wins as
            // the nearer.
            qreal free = first;
            for (const auto& [a, b] : blocked) {
                if (a > free) offer(free, a);
                free = qMax(free, b);
            }
            offer(free, last);
            if (!best) continue;
            const QPointF start = r.down ? QPointF(origin.x(), *best) : QPointF(*best, origin.y());
            // The edges themselves count as touching, not meeting; a step of
            // rounding past them is checked once more.
            const QList<QRectF> rects = at(f.rects, start);
            // The 0.01 taken off the papers lets a start lying exactly on a blocked edge pass
            // despite rounding. If the test still fails, the next middle or form is tried.
            if (inside(lane, rects) &&
                index_.free(rects, r.paper - 0.01, r.kind, r.textPaper - 0.01, r.textPaperKinds))
                return std::pair(fi, start);
        }
    }
    return std::nullopt;
}

// --- The checker ---

QList<DesignedPair> designedPairs() {
    // Pairs that may meet by design, so that check stays silent on them. The last entry holds just
    // where bracket and count have the same owner.
    return {
        {Kind::Rule, Kind::Rule},           {Kind::Rule, Kind::BarLine},
        {Kind::BarLine, Kind::BarLine},     {Kind::Glyph, Kind::Rule},
        {Kind::Furniture, Kind::Rule},      {Kind::Furniture, Kind::BarLine},
        {Kind::RepeatSign, Kind::BarLine},  {Kind::RepeatSign, Kind::Rule},
        {Kind::Bracket, Kind::Count, true},
    };
}

QList<Fault> check(const std::vector<Shape>& shapes, const QList<DesignedPair>& designed,
                   qreal slack) {
    QList<Fault> faults;
    // The index is filled one for one from `shapes`, with an empty shape in place of a zone, so
    // the ids near reports are also positions in `shapes`.
    ShapeIndex index;
    // A zone draws nothing: it stands in no fault.
    for (const Shape& s : shapes) index.add(s.zone ? Shape{} : s);
    const auto allowed = [&](const Shape& a, const Shape& b) {
        return std::any_of(designed.cbegin(), designed.cend(), [&](const DesignedPair& d) {
            // A pair is named once in the list but holds in either order.
            const bool kinds = (d.a == a.kind && d.b == b.kind) || (d.a == b.kind && d.b == a.kind);
            return kinds && (!d.sameOwner || a.owner == b.owner);
        });
    };
    const auto describe = [](const Shape& s) {
        const QRectF b = s.bounds();
        return QStringLiteral("%1%2 of tick %3 part %4 at (%5, %6, %7 x %8)")
            .arg(kindName(s.kind),
                 s.text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(s.text))
            .arg(s.owner.tick)
            .arg(s.owner.part)
            .arg(b.x(), 0, 'f', 0)
            .arg(b.y(), 0, 'f', 0)
            .arg(b.width(), 0, 'f', 0)
            .arg(b.height(), 0, 'f', 0);
    };
    for (int i = 0; i < int(shapes.size()); ++i) {
        const Shape& s = shapes[size_t(i)];
        if (s.zone) continue;
        // A floor of 0 switches this test off, and the small tolerance keeps rounding from raising
        // a fault.
        if (s.floor > 0 && s.size + 1e-6 < s.floor)
            faults.append({Fault::What::BelowFloor, i, -1,
                           describe(s) + QStringLiteral(" is set at %1 px, under its floor %2")
                                             .arg(s.size)
                                             .arg(s.floor)});
        // The test needs both positions; a non-finite one means there is nothing to compare. With
        // slack 2, a shape at 103 for a tick at 100 is a fault and one at 102 is not.
        if (std::isfinite(s.along) && std::isfinite(s.tickAlong) &&
            qAbs(s.along - s.tickAlong) > slack)
            faults.append({Fault::What::OffTick, i, -1,
                           describe(s) + QStringLiteral(" stands at %1, its tick at %2")
                                             .arg(s.along)
                                             .arg(s.tickAlong)});
        index.near(s.bounds(), [&](int j) {
            // The walk finds the shape itself and comes upon each pair from both sides; going on
            // only for later shapes reports a pair once.
            if (j <= i) return true;
            const Shape& o = shapes[size_t(j)];
            if (!s.meets(o) || allowed(s, o)) return true;
            const bool onRule =
                (isText(s.kind) && isRule(o.kind)) || (isText(o.kind) && isRule(s.kind));
            faults.append({onRule ? Fault::What::TextOnRule : Fault::What::Overlap, i, j,
                           describe(s) + QStringLiteral(" meets ") + describe(o)});
            return true;
        });
    }
    return faults;
}

}  // namespace kit::layout
