#include "view_sheet_music/meloku_view_score_taishou.h"

#include <QPainterPath>
#include <algorithm>
#include <array>

#include "model/def_canvas.h"
#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/meloku_painter_row_marks.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

constexpr int kKind = 5;
constexpr qint64 kKeys = 34;  // keys 0..33, twelve to an octave
constexpr qreal kStripPx = Def::pxPerTick;
constexpr qreal kPagePx = 18;
constexpr int kRowHeight = 500;
constexpr qreal kLongestRow = 2304;  // 128 ticks
constexpr int kFirstRowTop = 140;
constexpr int kLowestRowBottom = 3993;
constexpr int kLyricBand = 110;  // lyric lines 1 and 2 below a row

// One octave of keys: the digit and whether it is raised.
struct Degree {
    const char* digit;
    bool sharp;
};
constexpr std::array<Degree, 12> kOctave{{{"1", false},
                                          {"1", true},
                                          {"2", false},
                                          {"2", true},
                                          {"3", false},
                                          {"4", false},
                                          {"4", true},
                                          {"5", false},
                                          {"5", true},
                                          {"6", false},
                                          {"6", true},
                                          {"7", false}}};

constexpr std::array<const char*, 8> kFingers{"○", "一", "二", "三", "四", "五", "六", "七"};

// Underline rows below the centre line, and how far each pushes the low octave dot down.
struct Underline {
    qint64 longestPiece;  // drawn when the piece's length is 1 .. this
    qreal y;
};
constexpr std::array<Underline, 3> kUnderlines{{{7, 24}, {3, 27}, {1, 30}}};
constexpr std::array<qreal, 4> kLowDotDrop{0, 2, 5, 8};

qint64 floorMod(qint64 a, qint64 m) {
    const qint64 r = a % m;
    return r < 0 ? r + m : r;
}

const bool registered = MelokuPainterScore::registerPainter(kKind, [](int ch, MelokuRepository* r) {
    return std::make_unique<MelokuPainterTaishou>(ch, r);
});

}  // namespace

MelokuPainterTaishou::MelokuPainterTaishou(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, kRowHeight, LineForm::Rows) {}

MelokuPainterTaishou::Glyph MelokuPainterTaishou::glyphOf(qint64 value) {
    if (value < 0) return {};
    const qint64 key = floorMod(value, kKeys);
    const Degree& d = kOctave[std::size_t(key % 12)];
    return {QString::fromLatin1(d.digit), d.sharp ? QStringLiteral("#") : QString(),
            key < 12 ? -1 : (key < 24 ? 0 : 1)};
}

QString MelokuPainterTaishou::fingerOf(qint64 fingering) {
    if (fingering <= 0) return {};
    return QString::fromUtf8(kFingers[std::size_t(floorMod(fingering, qint64(kFingers.size())))]);
}

MelokuPainterTaishou::LengthMarks MelokuPainterTaishou::lengthMarks(qint64 length, qint64 count) {
    LengthMarks m;
    const qint64 L = length;
    const qint64 n = count;
    m.placement = (L >= 16 && n == 1) ? 8 : L;
    if (n == 1) {
        if (L == 16)
            m.dashes = 1;
        else if (L >= 24 && L <= 31)
            m.dashes = 2;
        else if (L >= 32)
            m.dashes = (L - 32) / 8 + 3;
    }
    const qint64 d = n == 1 ? L : (n > 1 ? L / (n - 1) : 0);
    for (const Underline& u : kUnderlines)
        if (d >= 1 && d <= u.longestPiece) ++m.underlines;
    if (L == 3 || L == 6 || L == 7 || L == 12 || L == 14) m.dots = 1;
    if (L == 7 || L == 14) m.dots = 2;
    m.dotAfterDashes = L == 28;
    return m;
}

void MelokuPainterTaishou::text(kit::Canvas& canvas, const QString& s, qreal x, qreal top,
                                int fontSize) const {
    textDrawRow(s, canvas, QPointF(x, top - size.height() / 2.0), fontSize);
}

void MelokuPainterTaishou::drawEvent(kit::Canvas& canvas, const MelokuScore& event, qreal x0,
                                     qreal y0, qreal s, qreal strokeWidth) const {
    const qint64 n = event.count;
    if (n < 1) return;
    const LengthMarks m = lengthMarks(event.length, n);
    const qreal pxPerTick = kStripPx * s;
    const kit::Paint line = kit::Paint::stroke(strokeWidth);
    const kit::Paint fill = kit::Paint::filled();
    const auto oval = [&](qreal l, qreal t, qreal d) { canvas.drawOval(l, t, l + d, t + d, fill); };
    const auto label = [&](const QString& t, qreal x, qreal top, int fontSize) {
        text(canvas, t, x, top, int(fontSize * s));
    };
    for (qint64 k = 0; k < n; ++k) {
        const MelokuTaishou* rec = kit::at(event.taishouList, k);
        if (!rec || rec->value < -1) continue;
        const qreal x = x0 + pxPerTick * qreal(k + 1) * qreal(m.placement) / qreal(n + 1);
        const bool rest = rec->value == -1;
        const Glyph g = glyphOf(rec->value);
        label(rest ? QStringLiteral("0") : g.digit, x - 6.25 * s, y0 - 12.5 * s, 25);
        if (!rest) label(g.sharp, x - 11.75 * s, y0 - 22.5 * s, 15);
        for (qint64 i = 1; i <= m.dashes; ++i)
            label(QStringLiteral("―"), x + (-6.75 + 48 * qreal(i)) * s, y0 - 2.5 * s, 15);
        if (m.dots >= 1) oval(x + 11.75 * s, y0 + 5 * s, 3 * s);
        if (m.dots >= 2) oval(x + 19.75 * s, y0 + 5 * s, 3 * s);
        if (m.dotAfterDashes) oval(x + 125.75 * s, y0 + 5 * s, 3 * s);
        const qint64 d = n == 1 ? event.length : event.length / (n - 1);
        for (qint64 u = 0; u < m.underlines; ++u) {
            const qreal half = 2.0 * qreal(d) * s;
            const qreal y = y0 + kUnderlines[std::size_t(u)].y * s;
            canvas.drawLine(x - half, y, x + half, y, line);
        }
        if (rest) continue;
        if (g.octave < 0)
            oval(x - 2.5 * s, y0 + (23.5 + kLowDotDrop[std::size_t(m.underlines)]) * s, 5 * s);
        else if (g.octave > 0)
            oval(x - 2.5 * s, y0 - 8.5 * s, 5 * s);
        label(fingerOf(rec->fingering), x - 4.5 * s, y0 - 25 * s, 10);
        if (rec->technique == 1) {
            canvas.drawLine(x - 5 * s, y0 - 26 * s, x - 5 * s, y0 - 35 * s, line);
            canvas.drawLine(x + 5 * s, y0 - 26 * s, x + 5 * s, y0 - 35 * s, line);
            canvas.drawRect(x - 5 * s, y0 - 35 * s, x + 6 * s, y0 - 31 * s, fill);
        } else if (rec->technique == 2) {
            label(QStringLiteral("Ｖ"), x - 2.5 * s, y0 - 34 * s, 10);
        }
    }
    if (n > 1) {
        // The bracket's ends stand 4 px beyond the outer pieces at every scale.
        const QPointF count = rowmarks::tupletBracket(canvas, x0, qint64(pxPerTick) * event.length,
                                                      n, y0 - 24 * s, s, line);
        label(QString::number(n), count.x(), count.y(), 12);
    }
}

void MelokuPainterTaishou::createScore(QSize sz) {
    size = sz;
    const MelokuData& data = repository->getData();
    const qreal W = sz.width();
    const qreal H = sz.height();
    const qreal c = H / 2;
    const qint64 sheet = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);

    kit::Canvas grid(sz);
    grid.fillReplace(Qt::white);
    const kit::TimeGrid time(data.beatList, sheet);
    kit::drawBeatLines(grid, time, kStripPx, H);
    for (qint64 t : time.barStarts())
        grid.drawLine(kStripPx * t, c - 20, kStripPx * t, c + 20, kit::Paint::stroke(1));

    pages.addPage(sz);
    kit::Canvas& canvas = pages.canvas(0);
    canvas.fillReplace(Qt::white);
    canvas.drawRecording(grid.recording());
    Q_UNUSED(W);

    for (const auto& tuning : data.tuningList) {
        if (!tuning || tuning->ch != channel) continue;
        if (tuning->tuning < 0 || tuning->tuning > 3) continue;
        text(canvas, Def::tuningNameTaishou(tuning->tuning), kStripPx * tuning->position, c - 80,
             15);
    }
    const kit::Paint line = kit::Paint::stroke(1);
    const kit::Paint fill = kit::Paint::filled();
    for (const auto& repeat : data.repeatList) {
        if (!repeat) continue;
        const qreal x0 = kStripPx * repeat->position;
        const qreal x1 = kStripPx * (repeat->position + repeat->length);
        canvas.drawLine(x0 + 6, c - 20, x0 + 6, c + 20, line);
        canvas.drawRect(x0, c - 20, x0 + 3, c + 20, fill);
        canvas.drawRect(x0 + 10, c - 5, x0 + 12, c - 3, fill);
        canvas.drawRect(x0 + 10, c + 3, x0 + 12, c + 5, fill);
        canvas.drawLine(x1 - 6, c - 20, x1 - 6, c + 20, line);
        canvas.drawRect(x1 - 3, c - 20, x1, c + 20, fill);
        canvas.drawRect(x1 - 10, c - 5, x1 - 8, c - 3, fill);
        canvas.drawRect(x1 - 10, c + 3, x1 - 8, c + 5, fill);
        text(canvas, QString::number(repeat->count) + QStringLiteral("回繰り返し"), x0, c - 60, 12);
    }

    qint64 lastNotePos = -1;
    bool hadNote = false;
    for (const auto& ev : data.scoreList) {
        if (!ev) continue;
        const qreal x0 = kStripPx * ev->position;
        if (ev->kind == MelokuScore::kindLyric) {
            if (const MelokuKashi* k = kit::at(ev->kashiList, 0))
                text(canvas, k->text, x0, c + 30 + 15 * qreal(ev->ch), 15);
            continue;
        }
        if (ev->ch != channel) continue;
        if (ev->kind == MelokuScore::kindComment) {
            if (const MelokuComment* cm = kit::at(ev->commentList, 0))
                text(canvas, cm->text, x0, c - 40, 15);
        } else if (ev->kind == MelokuScore::kindTie) {
            const qreal x1 = x0 + kStripPx * ev->length;
            const qreal q = qint64((x1 - x0) / 4);
            const qreal r = qint64(3 * (x1 - x0) / 4);
            QPainterPath path(QPointF(x0, c - 5));
            path.cubicTo(x0 + q, c - 15, x0 + r, c - 15, x1, c - 5);
            canvas.drawPath(path, line);
        } else if (ev->kind == MelokuScore::kindNote) {
            const bool chord = hadNote && lastNotePos == ev->position;
            drawEvent(canvas, *ev, x0, chord ? c - 15 : c, 1, 1);
            hadNote = true;
            lastNotePos = ev->position;
        }
    }
}

void MelokuPainterTaishou::createPicture(QSize sz) {
    size = sz;
    const MelokuData& data = repository->getData();
    const qint64 last = repository->getScoreLastPos();
    const qint64 sheet = Def::sheetMaxRow(last, true, data.beatList);
    const qreal px = kPagePx;
    const kit::Paint line = kit::Paint::stroke(2);
    const kit::Paint fill = kit::Paint::filled();

    // The whole part once, as one long row; every printed row is a slice of it.
    const qint64 lineTicks = std::max(last + 256, sheet + 1);
    kit::Canvas row(QSize(int(lineTicks * px), kRowHeight));
    row.fillReplace(Qt::white);
    const QList<qint64> bars = kit::TimeGrid(data.beatList, sheet).barList();
    for (qint64 t : bars) row.drawLine(px * t, 240, px * t, 360, line);
    for (const auto& repeat : data.repeatList) {
        if (!repeat) continue;
        const qreal x0 = px * repeat->position;
        const qreal x1 = px * (repeat->position + repeat->length);
        row.drawLine(x0 + 18, 240, x0 + 18, 360, line);
        row.drawRect(x0, 240, x0 + 9, 360, fill);
        row.drawRect(x0 + 30, 285, x0 + 36, 291, fill);
        row.drawRect(x0 + 30, 309, x0 + 36, 315, fill);
        row.drawLine(x1 - 18, 240, x1 - 18, 360, line);
        row.drawRect(x1 - 9, 240, x1, 360, fill);
        row.drawRect(x1 - 36, 285, x1 - 30, 291, fill);
        row.drawRect(x1 - 36, 309, x1 - 30, 315, fill);
        text(row, QString::number(repeat->count) + QStringLiteral("回繰り返し"), x0, 120, 36);
    }

    songFirstLines.clear();
    newPage();
    kit::SlotWalker walker(kit::SlotWalker::Form::Rows, kRowHeight, partCount(), kFirstRowTop, 90,
                           50);
    for (const kit::PrintLine& l : kit::LineCutter(px, kLongestRow).cut(bars)) {
        const kit::SlotWalker::Slot slot = walker.nextOf(ownSlot());
        ensurePage(slot.page);
        kit::Canvas& page = pages.canvas(slot.page);
        const int top = slot.position;
        page.save();
        page.clipRectLTRB(0, top, px * l.ticks + 1, top + kRowHeight);
        page.translate(-px * l.start, top);
        page.drawRecording(row.recording());
        page.restore();
        addLine(l.start, top, slot.page);
    }
    printRows = walker.walked();
    if (data.setting.printSong && !data.song.isEmpty())
        placeSong(kit::SongPaginator::rows(walker, int(data.song.split(QLatin1Char('\n')).size())));
    pageCount = pages.count();

    const bool firstPart = !channels.isEmpty() && channels.first() == channel;
    const bool lastPart = channels.isEmpty() || channels.last() == channel;
    // A text at a tick, on the page and in the row that hold it.
    const auto at = [&](qint64 tick) { return realPos(tick); };
    for (const auto& tuning : data.tuningList) {
        if (!tuning || tuning->ch != channel || tuning->tuning < 0 || tuning->tuning > 3) continue;
        const MelokuLinePoint p = at(tuning->position);
        text(pages.canvas(p.page), Def::tuningNameTaishou(tuning->tuning), px * qreal(p.x),
             qreal(p.y) + 60, 45);
    }
    if (firstPart && data.setting.printBeat) {
        const kit::TimeGrid grid(data.beatList, sheet);
        for (const kit::TimeSection& sec : grid.sections()) {
            if (sec.start >= sheet && sec.start > 0) continue;
            const MelokuLinePoint p = at(sec.start);
            text(pages.canvas(p.page),
                 QString::number(sec.numerator) + QStringLiteral("／") +
                     QString::number(sec.denominator),
                 px * qreal(p.x) + 15, qreal(p.y) + 18, 45);
        }
    }
    if (firstPart && data.setting.printTempo) {
        for (const auto& tempo : data.tempoList) {
            if (!tempo) continue;
            const MelokuLinePoint p = at(tempo->position);
            text(pages.canvas(p.page), QStringLiteral("♩＝") + QString::number(tempo->bpm),
                 px * qreal(p.x), qreal(p.y) - 15, 45);
        }
    }

    qint64 lastNotePos = -1;
    bool hadNote = false;
    for (const auto& ev : data.scoreList) {
        if (!ev) continue;
        const MelokuLinePoint p = at(ev->position);
        kit::Canvas& page = pages.canvas(p.page);
        const qreal X = px * qreal(p.x);
        const qreal R = qreal(p.y);
        const qreal C = R + sz.height() / 2.0;  // the row's centre line
        if (ev->kind == MelokuScore::kindLyric) {
            if (!lastPart) continue;
            if (const MelokuKashi* k = kit::at(ev->kashiList, 0))
                text(page, k->text, X, R + 450 + 45 * qreal(ev->ch), 45);
            continue;
        }
        if (ev->ch != channel) continue;
        if (ev->kind == MelokuScore::kindComment) {
            if (const MelokuComment* cm = kit::at(ev->commentList, 0))
                text(page, cm->text, X, R + 120, 45);
        } else if (ev->kind == MelokuScore::kindTie) {
            const qreal len = px * qreal(ev->length);
            const qreal q = qint64(len / 4);
            const qreal r = qint64(3 * len / 4);
            QPainterPath path(QPointF(X, C - 15));
            path.cubicTo(X + q, C - 45, X + r, C - 45, X + len, C - 15);
            page.drawPath(path, line);
        } else if (ev->kind == MelokuScore::kindNote) {
            const bool chord = hadNote && lastNotePos == ev->position;
            drawEvent(page, *ev, X, chord ? C - 45 : C, 3, 2);
            hadNote = true;
            lastNotePos = ev->position;
        }
    }
    pageCount = pages.count();
}

void MelokuPainterTaishou::paintPicture(kit::Canvas& canvas, int page, QSize sz, int src, int dst) {
    if (pages.isEmpty()) create(sz, true, channels, channel);
    if (!printMode) return;
    if (page < 0 || page >= pages.count()) return;
    const int width = pages.picture(page).size().width();
    // The last row of a page takes its lyric band along: below it lies only
    // the empty margin, and nothing else would carry lyric lines 1 and 2.
    const bool lastOnPage = src + 2 * kRowHeight > kLowestRowBottom;
    const int h = lastOnPage ? kRowHeight + kLyricBand : kRowHeight;
    pages.copyTo(canvas, page, QRectF(0, src, width, h), QPointF(composedLeft, dst + composedTop));
}
