#include "view_sheet_music/gagaku_page_pieces.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "view_sheet_music/kit/glyph_ink.h"
#include "view_sheet_music/kit/page_layout.h"

namespace gagaku {

namespace {

constexpr qreal kPaper = 4;      // between pieces down a file, and at the stretch's ends
constexpr qreal kFilePaper = 8;  // between files side by side
constexpr qreal kHalf = 0.5;
constexpr qsizetype kMostFiles = 3;

constexpr kit::LineAxes kDown{true};

bool inked(kit::TupletRoom r) {
    return r.from <= r.to;
}

// The pieces dealt to files, the first (right-hand) files taking one more
// where they do not share out evenly.
QList<QList<qsizetype>> filesOf(qsizetype n, qsizetype files) {
    QList<QList<qsizetype>> out;
    qsizetype next = 0;
    for (qsizetype f = 0; f < files; ++f) {
        const qsizetype take = (n - next + (files - f) - 1) / (files - f);
        QList<qsizetype> file;
        for (qsizetype k = 0; k < take; ++k) file.append(next++);
        out.append(file);
    }
    return out;
}

}  // namespace

std::optional<qreal> PageGlyphs::endIn(int page, const QRectF& area) const {
    // The notes before stand just above: a few glyphs back reach every one
    // that can run on into this note's time.
    constexpr qsizetype kBack = 24;
    std::optional<qreal> end;
    for (qsizetype i = glyphs_.size() - 1; i >= 0 && i >= glyphs_.size() - kBack; --i) {
        const Glyph& g = glyphs_.at(i);
        if (g.page == page && g.ink.intersects(area))
            end = qMax(end.value_or(g.ink.bottom()), g.ink.bottom());
    }
    return end;
}

namespace {

QRectF squareAt(qreal left, qreal at) {
    return QRectF(left, at - kPageGlyphLift, kPageGlyph, kPageGlyph);
}

}  // namespace

void setPagePieces(kit::Canvas& canvas, const QList<PagePiece>& pieces, kit::TupletRoom stretch,
                   qreal columnLeft, PageGlyphs& glyphs, int page, qint64 tick) {
    const kit::TupletRoom band{columnLeft + kFilesFrom, columnLeft + kFilesTo};
    // What the notes before reach into the first half of the stretch
    // shortens it: the pieces stand below their glyphs.
    const qreal half = (stretch.from + stretch.to) / 2;
    if (const std::optional<qreal> end = glyphs.endIn(
            page, QRectF(band.from, stretch.from, band.to - band.from, half - stretch.from)))
        stretch.from = qMax(stretch.from, *end);
    const qsizetype n = pieces.size();
    if (n == 0) return;
    // Each piece's ink at full size where its share puts it, from its
    // glyph's metrics: down the column from its share, across from its
    // square's left edge.
    QList<kit::TupletRoom> down, across;
    qreal widest = 0;
    kit::TupletRoom all{1, 0};
    for (const PagePiece& p : pieces) {
        const QRectF ink = kit::inkIn(p.ink, squareAt(p.left, p.at));
        if (ink.isEmpty()) {
            down.append({1, 0});
            across.append({1, 0});
            continue;
        }
        down.append({ink.top() - p.at, ink.bottom() - p.at});
        const kit::TupletRoom a{ink.left(), ink.right()};
        across.append(a);
        widest = qMax(widest, a.to - a.from);
        all = inked(all) ? kit::TupletRoom{qMin(all.from, a.from), qMax(all.to, a.to)} : a;
    }
    // Where the pieces' ink already stands inside the stretch and apart
    // (pieces side by side in their own lanes, a fingering and a kana),
    // every piece stays at its share.
    const auto box = [&](qsizetype i) {
        const kit::TupletRoom d = down.at(i);
        const kit::TupletRoom a = across.at(i);
        return QRectF(a.from, pieces.at(i).at + d.from, a.to - a.from, d.to - d.from);
    };
    bool standing = true;
    for (qsizetype i = 0; i < n && standing; ++i) {
        if (!inked(down.at(i)) || !inked(across.at(i))) continue;
        const QRectF b = box(i);
        standing = b.top() >= stretch.from && b.bottom() <= stretch.to;
        for (qsizetype j = i + 1; j < n && standing; ++j)
            standing = !inked(down.at(j)) || !inked(across.at(j)) ||
                       !b.adjusted(-kPaper, -kPaper, kPaper, kPaper).intersects(box(j));
    }
    if (standing) {
        for (qsizetype i = 0; i < n; ++i) {
            const PagePiece& p = pieces.at(i);
            p.draw(canvas, squareAt(p.left, p.at));
            if (inked(down.at(i)) && inked(across.at(i)))
                glyphs.add({page, box(i), tick, 1, p.at, p.at});
        }
        return;
    }
    // A file's pieces: one file keeps the pieces' own shares, more files
    // spread each file's pieces evenly down the stretch.
    const auto shareIn = [&](const QList<qsizetype>& file, qsizetype k, bool one) {
        if (one) return pieces.at(file.at(k)).at;
        return stretch.from + (stretch.to - stretch.from) * qreal(k + 1) / qreal(file.size() + 1);
    };
    // The scale all pieces can share in `files` files.
    const auto scaleIn = [&](const QList<QList<qsizetype>>& files) {
        // Files side by side stay inside the band: their widest pieces and
        // the paper between them take no more than its width.
        const qreal count = qreal(files.size());
        qreal scale = 1;
        if (files.size() > 1 && widest > 0)
            scale =
                qMin(scale, (band.to - band.from - (count - 1) * kFilePaper) / (count * widest));
        for (const QList<qsizetype>& file : files) {
            QList<kit::TupletRoom> inks;
            QList<qreal> ticks;
            for (qsizetype k = 0; k < file.size(); ++k) {
                const kit::TupletRoom d = down.at(file.at(k));
                const qreal at = shareIn(file, k, files.size() == 1);
                inks.append(inked(d) ? kit::TupletRoom{at + d.from, at + d.to} : d);
                ticks.append(at);
            }
            const QList<kit::TupletPlace> places = kit::fitTupletPieces(
                inks, ticks, {stretch}, {kDown, std::nullopt, kPaper, 0, nullptr, 1});
            if (!places.isEmpty()) scale = qMin(scale, places.first().scale);
        }
        return scale;
    };
    QList<QList<qsizetype>> files = filesOf(n, 1);
    qreal scale = scaleIn(files);
    for (qsizetype count = 2; count <= qMin(n, kMostFiles) && scale < kHalf; ++count) {
        const QList<QList<qsizetype>> more = filesOf(n, count);
        const qreal s = scaleIn(more);
        if (s > scale) {
            files = more;
            scale = s;
        }
    }
    // Where even three files would set them under half size (a lone note of
    // a quarter beat or less, or below a glyph that reaches far into its
    // time), the pieces stay at half size, smaller they no longer read, and
    // their stretch runs on past the note's end the least that holds them.
    if (scale < kHalf) {
        scale = kHalf;
        qreal need = 0;
        for (const QList<qsizetype>& file : files) {
            qreal length = kPaper;
            for (const qsizetype i : file)
                if (inked(down.at(i))) length += kHalf * (down.at(i).to - down.at(i).from) + kPaper;
            need = qMax(need, length);
        }
        stretch.to = qMax(stretch.to, stretch.from + need);
    }
    // Files side by side about the middle of the pieces' ink, kept inside
    // the band; one file stays where the pieces stand.
    const bool one = files.size() == 1;
    const qreal pitch = scale * widest + kFilePaper;
    qreal middle = inked(all) ? (all.from + all.to) / 2 : 0;
    const qreal halfWidth = pitch * qreal(files.size() - 1) / 2 + scale * widest / 2;
    if (!one) {
        if (middle + halfWidth > band.to) middle = band.to - halfWidth;
        if (middle - halfWidth < band.from) middle = band.from + halfWidth;
    }
    const kit::TupletFit how{kDown, std::nullopt, kPaper, scale, nullptr, scale};
    for (qsizetype f = 0; f < files.size(); ++f) {
        const QList<qsizetype>& file = files.at(f);
        const qreal centre = middle + pitch * (qreal(files.size() - 1) / 2 - qreal(f));
        // Each piece scaled about its share and its ink's middle across,
        // then moved down the least that keeps the file apart and inside.
        QList<kit::TupletRoom> inks;
        QList<qreal> ticks;
        QList<QRectF> squares, boxes;
        QList<qreal> pivots;
        for (qsizetype k = 0; k < file.size(); ++k) {
            const PagePiece& p = pieces.at(file.at(k));
            const kit::TupletRoom a = across.at(file.at(k));
            const qreal own = inked(a) ? (a.from + a.to) / 2 : p.left + kPageGlyph / 2;
            const qreal move = one ? 0 : centre - own;
            const qreal at = shareIn(file, k, one);
            const QRectF square = squareAt(p.left + move, at);
            const QRectF ink = kit::inkIn(p.ink, square);
            squares.append(square);
            boxes.append(ink);
            inks.append(ink.isEmpty() ? kit::TupletRoom{1, 0}
                                      : kit::TupletRoom{ink.top(), ink.bottom()});
            ticks.append(at);
            pivots.append(own + move);
        }
        const QList<kit::TupletPlace> places = kit::fitTupletPieces(inks, ticks, {stretch}, how);
        for (qsizetype k = 0; k < file.size() && k < places.size(); ++k) {
            const kit::TupletPlace& place = places.at(k);
            const QPointF pivot(pivots.at(k), ticks.at(k));
            const auto set = [&](const QPointF& q) {
                return QPointF(pivot.x() + place.scale * (q.x() - pivot.x()),
                               pivot.y() + place.shift + place.scale * (q.y() - pivot.y()));
            };
            canvas.save();
            canvas.translate(pivot.x(), pivot.y() + place.shift);
            canvas.scale(place.scale, place.scale);
            canvas.translate(-pivot.x(), -pivot.y());
            pieces.at(file.at(k)).draw(canvas, squares.at(k));
            canvas.restore();
            if (!boxes.at(k).isEmpty())
                glyphs.add({page,
                            QRectF(set(boxes.at(k).topLeft()), set(boxes.at(k).bottomRight())),
                            tick, place.scale, set(squares.at(k).topLeft()).y(),
                            std::numeric_limits<qreal>::quiet_NaN()});
        }
    }
}

void setNotePieces(const MelokuPainterBase& painter, const MelokuLaidOutPages& laidOut,
                   kit::Canvas& canvas, const QList<PagePiece>& pieces, const MelokuScore& event,
                   QPointF anchor, qreal unit, PageGlyphs& glyphs) {
    const MelokuLinePoint here = painter.realPos(event.position);
    const int page = here.page;
    if (standsAtItsShare(event.count, event.length)) {
        // Where a quick note before runs on into its time, the glyph moves
        // down the least that keeps it clear: what reaches into the upper
        // half of its ink (a glyph below it is another note's concern).
        // Where it would run past its column's room it moves up to end there.
        const kit::LineGeometry g = painter.lineGeometry();
        const qreal room = g.lineTop + laidOut.columnRoomOf(here.line);
        for (const PagePiece& p : pieces) {
            QRectF square = squareAt(p.left, p.at);
            QRectF ink = kit::inkIn(p.ink, square);
            if (!ink.isEmpty()) {
                const QRectF above(ink.left(), ink.top() - kPaper, ink.width(),
                                   ink.height() / 2 + kPaper);
                if (const std::optional<qreal> end = glyphs.endIn(page, above);
                    end && *end + kPaper > ink.top())
                    square.translate(0, *end + kPaper - ink.top());
                ink = kit::inkIn(p.ink, square);
                if (here.line >= 0 && ink.bottom() > room) square.translate(0, room - ink.bottom());
                ink = kit::inkIn(p.ink, square);
                glyphs.add({page, ink, event.position, 1, square.top(), p.at - kPageGlyphLift});
            }
            p.draw(canvas, square);
        }
        return;
    }
    setPagePieces(canvas, pieces, {anchor.y(), anchor.y() + unit * qreal(event.length)}, anchor.x(),
                  glyphs, page, event.position);
}

void declareShapes(kit::layout::PageLayout& layout, int page, const PageGlyphs& glyphs,
                   const QList<BarMarkInk>& marks, const MelokuPainterBase& painter,
                   qint64 printedEnd) {
    using kit::layout::Kind;
    for (const PageGlyphs::Glyph& g : glyphs.glyphs()) {
        if (g.page != page) continue;
        kit::layout::Shape s;
        s.kind = Kind::Glyph;
        s.owner = {g.tick, painter.getChannel()};
        s.rects = {g.ink};
        s.size = kPageGlyph * g.scale;
        s.floor = kPageGlyph * kHalf;
        s.along = g.along;
        s.tickAlong = g.tickAlong;
        layout.add(std::move(s));
    }
    const QList<qint64>& starts = painter.getLineStartTicks();
    const kit::LineGeometry geometry = painter.lineGeometry();
    for (int line = 0; line < starts.size(); ++line) {
        if (painter.getLinePages().value(line) != page) continue;
        const qint64 start = starts.at(line);
        const qint64 end = painter.lineEndTick(line, printedEnd);
        const qreal left = painter.getLinePositions().value(line);
        const qreal down = geometry.lineTop - geometry.pxPerTick * qreal(start);
        // The mark of the bar that starts the next column stays outside this one.
        for (const BarMarkInk& m : marks) {
            if (m.tick < start || m.tick >= end) continue;
            const QRectF ink = m.ink.translated(left, down);
            layout.add(Kind::Furniture, {m.tick, painter.getChannel()}, ink);
            const qreal from = left + qMin(kFilesFrom, m.ink.left());
            // Level with it across the column is a rule to the texts, which
            // keep their paper from it.
            layout.add(Kind::Rule, {m.tick, painter.getChannel()},
                       QRectF(from, ink.top(), left + geometry.extent - from, ink.height()));
        }
    }
}

void adjustTextRequest(kit::layout::TextRequest& request, const MelokuPainterBase& painter,
                       int line, int labelFont) {
    using kit::layout::Kind;
    if (request.kind == Kind::Lyric) return;
    const qreal left = painter.getLinePositions().value(line);
    request.lane.setLeft(left + kFilesTo);
    // Where a crowded column has no such place, the paper any text keeps.
    request.leastPaper = request.paper;
    request.paper = labelFont / 2.0;
}

}  // namespace gagaku
