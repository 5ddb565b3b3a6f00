#include "view_sheet_music/gagaku_page_pieces.h"

#include <algorithm>
#include <optional>

#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/text.h"

namespace gagaku {

namespace {

constexpr qreal kPaper = 4;      // between pieces down a file, and at the stretch's ends
constexpr qreal kFilePaper = 8;  // between files side by side
constexpr qreal kHalf = 0.5;
constexpr qsizetype kMostFiles = 3;
// Paper a label keeps above and below a bar mark's ink, with the paper it
// keeps from any ink: half a label's em between the two, so that a figure
// next to a mark reads apart from it.
constexpr qreal kMarkPaper = 24;

constexpr kit::LineAxes kDown{true};
constexpr kit::LineAxes kAcross{false};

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

void setPagePieces(kit::Canvas& canvas, const QList<PagePiece>& pieces, kit::TupletRoom stretch,
                   qreal columnLeft, const kit::Recording* page) {
    const kit::TupletRoom band{columnLeft + kFilesFrom, columnLeft + kFilesTo};
    // What the notes before reach into the first half of the stretch
    // shortens it: the pieces stand below their ink.
    if (page) {
        const qreal half = (stretch.from + stretch.to) / 2;
        if (const std::optional<qreal> end = kit::inkEndIn(
                *page,
                QRectF(band.from, stretch.from, band.to - band.from, half - stretch.from)
                    .toAlignedRect(),
                kDown))
            stretch.from = qMax(stretch.from, *end);
    }
    const qsizetype n = pieces.size();
    if (n == 0) return;
    const auto square = [](qreal left, qreal at) {
        return QRectF(left, at - kPageGlyphLift, kPageGlyph, kPageGlyph);
    };
    // Each piece's ink at full size where its share puts it: down the
    // column from its share, across from its square's left edge.
    QList<kit::TupletRoom> down, across;
    qreal widest = 0;
    kit::TupletRoom all{1, 0};
    for (const PagePiece& p : pieces) {
        kit::Canvas own(canvas.size());
        p.draw(own, square(p.left, p.at));
        const kit::Recording drawn = own.take();
        const kit::TupletRoom d = kit::inkAlong(drawn, kDown);
        const kit::TupletRoom a = kit::inkAlong(drawn, kAcross);
        down.append(inked(d) ? kit::TupletRoom{d.from - p.at, d.to - p.at} : d);
        across.append(a);
        if (!inked(a)) continue;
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
        for (const PagePiece& p : pieces) p.draw(canvas, square(p.left, p.at));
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
        qreal scale = 1;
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
    const qreal half = pitch * qreal(files.size() - 1) / 2 + scale * widest / 2;
    if (!one) {
        if (middle + half > band.to) middle = band.to - half;
        if (middle - half < band.from) middle = band.from + half;
    }
    const kit::TupletFit how{kDown, std::nullopt, kPaper, scale, nullptr, scale};
    for (qsizetype f = 0; f < files.size(); ++f) {
        const QList<qsizetype>& file = files.at(f);
        const qreal centre = middle + pitch * (qreal(files.size() - 1) / 2 - qreal(f));
        QList<kit::TupletPiece> set;
        for (qsizetype k = 0; k < file.size(); ++k) {
            const PagePiece& p = pieces.at(file.at(k));
            const kit::TupletRoom a = across.at(file.at(k));
            const qreal own = inked(a) ? (a.from + a.to) / 2 : p.left + kPageGlyph / 2;
            const qreal move = one ? 0 : centre - own;
            const qreal at = shareIn(file, k, one);
            kit::Canvas drawn(canvas.size());
            p.draw(drawn, square(p.left + move, at));
            set.append({drawn.take(), at, own + move});
        }
        kit::setTupletPieces(canvas, set, {stretch}, how);
    }
}

void setNotePieces(MelokuPainterBase& painter, kit::Canvas& canvas, const QList<PagePiece>& pieces,
                   const MelokuScore& event, QPointF anchor, qreal unit) {
    const kit::Canvas* page = painter.pageCanvas(painter.realPos(event.position).page);
    if (standsAtItsShare(event.count, event.length)) {
        // Where a quick note before runs on into its time, the glyph moves
        // down the least that keeps it clear: what reaches into the upper
        // half of its ink (a glyph below it is another note's concern).
        for (const PagePiece& p : pieces) {
            QRectF square(p.left, p.at - kPageGlyphLift, kPageGlyph, kPageGlyph);
            if (page) {
                kit::Canvas own(canvas.size());
                p.draw(own, square);
                const kit::Recording drawn = own.take();
                const kit::TupletRoom d = kit::inkAlong(drawn, kDown);
                const kit::TupletRoom a = kit::inkAlong(drawn, kAcross);
                if (inked(d) && inked(a)) {
                    const QRectF ink(a.from, d.from - kPaper, a.to - a.from,
                                     (d.to - d.from) / 2 + kPaper);
                    if (const std::optional<qreal> end =
                            kit::inkEndIn(page->recording(), ink.toAlignedRect(), kDown);
                        end && *end + kPaper > d.from)
                        square.translate(0, *end + kPaper - d.from);
                }
            }
            p.draw(canvas, square);
        }
        return;
    }
    setPagePieces(canvas, pieces, {anchor.y(), anchor.y() + unit * qreal(event.length)}, anchor.x(),
                  page ? &page->recording() : nullptr);
}

void drawBarMark(kit::Canvas& line, qint64 tick, const std::function<void(kit::Canvas&)>& draw,
                 QList<BarMarkInk>& marks) {
    kit::Canvas own(line.size());
    draw(own);
    const kit::Recording drawn = own.take();
    const QRectF ink = kit::drawnExtent(drawn);
    if (!ink.isEmpty()) marks.append({tick, ink});
    line.drawRecording(drawn);
}

QList<QRectF> barMarkRules(const QList<BarMarkInk>& marks, const MelokuPainterBase& painter,
                           int line, qint64 printedEnd) {
    QList<QRectF> rules;
    const QList<qint64>& starts = painter.getLineStartTicks();
    if (line < 0 || line >= starts.size()) return rules;
    const qint64 start = starts.at(line);
    const qint64 end = painter.lineEndTick(line, printedEnd);
    const kit::LineGeometry g = painter.lineGeometry();
    const qreal left = painter.getLinePositions().value(line);
    const qreal down = g.lineTop - g.pxPerTick * qreal(start);
    // The mark of the bar that starts the next column stays outside this one.
    for (const BarMarkInk& m : marks) {
        if (m.tick < start || m.tick >= end) continue;
        const qreal from = left + qMin(kFilesFrom, m.ink.left());
        rules.append(QRectF(from, down + m.ink.top() - kMarkPaper, left + g.extent - from,
                            m.ink.height() + 2 * kMarkPaper));
    }
    return rules;
}

QList<QRectF> barMarkTextRules(const QList<BarMarkInk>& marks, const MelokuPainterBase& painter,
                               int line, qint64 printedEnd) {
    QList<QRectF> rules = barMarkRules(marks, painter, line, printedEnd);
    const qreal left = painter.getLinePositions().value(line);
    for (QRectF& r : rules) r.setLeft(left);
    if (line < 0 || line >= painter.getLineStartTicks().size()) return rules;
    const kit::LineGeometry g = painter.lineGeometry();
    rules.append(QRectF(left, g.lineTop, kFilesTo,
                        columns::columnLength(painter, line, printedEnd, g.pxPerTick)));
    return rules;
}

int lyricSize(const MelokuScore& lyric, int fontSize, const QList<MelokuScorePtr>& events,
              const MelokuPainterBase& painter, qint64 printedEnd, int labelFont) {
    const MelokuKashi* text = kit::at(lyric.kashiList, 0);
    if (!text || text->text.isEmpty()) return fontSize;
    // Its line's next lyric, or its column's end, whichever comes first.
    const QList<qint64>& starts = painter.getLineStartTicks();
    const auto column = std::upper_bound(starts.cbegin(), starts.cend(), lyric.position);
    qint64 end = column != starts.cend() ? *column : printedEnd;
    for (const MelokuScorePtr& e : events)
        if (e && e->kind == MelokuScore::kindLyric && e->ch == lyric.ch &&
            e->position > lyric.position)
            end = qMin(end, e->position);
    const qreal room = painter.lineGeometry().pxPerTick * qreal(end - lyric.position);
    const int least = (labelFont + 1) / 2;
    for (int size = fontSize; size > least; --size)
        if (kit::verticalTextLength(text->text, size) <= room) return size;
    return qMin(fontSize, least);
}

}  // namespace gagaku
