// The shamisen painter's pages: where the Katei run of pieces starts afresh
// (in the column layout the koto and shakuhachi share), and the line picture
// of the Kensei-Aoyanagi slots. The shared pipeline cuts the line picture
// into columns and walks the events.

#include <algorithm>
#include <limits>

#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/row_fit.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/meloku_painter_shamisen.h"

namespace {

const kit::Paint kStroke = kit::Paint::stroke(2.0);
const kit::Paint kFill = kit::Paint::filled();

constexpr qreal kStringGap = MelokuPainterShamisen::aoyanagiStringGap;

// A Katei tuning name's forms: paper from the column's sides and rules;
// between the lines of a wrapped name, in its size.
constexpr qreal kTuningPaper = 4;
constexpr qreal kWrappedDownStep = 1.15;
constexpr qreal kWrappedAcrossStep = 1.1;

}  // namespace

// ---------------------------------------------------------------------------
// Katei pages

QSet<const MelokuScore*> MelokuPainterShamisen::kateiRunStarts() const {
    // A repeated note or a slide always refers to a piece the reader sees
    // above it: every event of any part that opens a column or stands on a
    // bar line clears the run before the part's next note.
    QSet<const MelokuScore*> starts;
    if (!repository) return starts;
    int previousLine = -2;
    bool fresh = false;
    for (const auto& ptr : repository->getData().scoreList) {
        if (!ptr) continue;
        const MelokuLinePoint at = realPos(ptr->position);
        if (at.line < 0 || at.page >= pages.count()) continue;
        if (at.line != previousLine ||
            std::binary_search(bars_.begin(), bars_.end(), ptr->position))
            fresh = true;
        previousLine = at.line;
        if (ptr->kind != MelokuScore::kindNote || ptr->ch != channel) continue;
        if (fresh) starts.insert(ptr.get());
        fresh = false;
    }
    return starts;
}

qreal MelokuPainterShamisen::lyricShift(const MelokuScore& lyric, const kit::TextSpot& spot,
                                        int fontSize) const {
    if (printMode && notation_ == Bunka) return bunkaLyricShift(lyric, spot, fontSize);
    const MelokuKashi* text = kit::at(lyric.kashiList, 0);
    if (!printMode || notation_ != Katei || !text || !repository) return 0;
    const MelokuLinePoint p = realPos(lyric.position);
    if (p.line < 0 || p.page < 0 || p.page >= pages.count()) return 0;
    // The fingering mark right of a label reaches into the first lyric
    // line's lane: the lyric, drawn after its tick's notes, keeps clear of
    // what they inked there, inside its column and before the next lyric
    // of its line, which stands at its own place. It moves no further than
    // the rules across its column: a rule between its characters cuts it in
    // two, the half past the rule read as the next beat's.
    constexpr qreal kPaper = 4;
    const kit::LineGeometry g = lineGeometry();
    kit::Canvas aside(pages.picture(p.page).size());
    textAt(aside, text->text, QPointF(p.y, g.lineTop + g.pxPerTick * qreal(p.x)), spot, fontSize);
    return columns::lyricClearDown(*this, repository->getData(), lyric, aside.take(), printedEnd(),
                                   kPaper, false, -std::numeric_limits<qreal>::infinity(),
                                   columns::rulesAcross(*this, p.line, bars_, printedEnd()));
}

QString MelokuPainterShamisen::kateiTuningName(const kit::Recording& label) const {
    const QStringList texts = kit::writtenTexts(label);
    if (texts.size() != 1 || !repository) return {};
    QString written = texts.first();
    written.remove(QLatin1Char(' '));
    for (const auto& tuning : repository->getData().tuningList) {
        if (!tuning || tuning->ch != channel) continue;
        QString name = Def::tuningNameShamisen(tuning->tuning, tuning->key);
        name.remove(QLatin1Char('-'));
        if (QString(name).remove(QLatin1Char(' ')) == written) return name;
    }
    return {};
}

QList<kit::Recording> MelokuPainterShamisen::boxForms(const kit::Recording& label, int line) const {
    // Only the tuning names: the tempos and time signatures take their
    // smaller copies, the comments their own wrapped forms.
    if (!printMode || notation_ != Katei || !style_) return {};
    const QString name = kateiTuningName(label);
    const QRectF ink = kit::drawnExtent(label);
    if (name.isEmpty() || ink.isEmpty()) return {};
    const qreal left = linePositions.value(line);
    const QPointF origin(left + columns::lineWidth / 2.0, ink.top());
    QList<kit::Recording> forms;
    // Drawn by `draw`, then set with its ink's top where the name's was,
    // its middle in the middle of its lane [from, to]: none where the lane
    // is too narrow.
    const auto add = [&](qreal from, qreal to, const auto& draw) {
        kit::Canvas drawn(label.size());
        {
            const kit::WrittenText written(drawn);
            draw(drawn);
        }
        if (auto placed = kit::setInLane(drawn.take(), from, to, ink.top()))
            forms.append(std::move(*placed));
    };
    // Down the column, the lines read from the right as the columns are.
    const auto down = [&](qreal from, qreal to, int px, const QStringList& lines) {
        add(from, to, [&](kit::Canvas& c) {
            for (qsizetype k = 0; k < lines.size(); ++k)
                kit::textDrawVerticalPage(
                    lines.at(k), c, origin - QPointF(kWrappedDownStep * px * qreal(k), 0), px);
        });
    };
    // Across the column, one line below the other.
    const auto across = [&](qreal from, qreal to, int px, const QStringList& lines) {
        add(from, to, [&](kit::Canvas& c) {
            for (qsizetype k = 0; k < lines.size(); ++k)
                kit::textDrawPage(lines.at(k), c,
                                  origin + QPointF(0, kWrappedAcrossStep * px * qreal(k)), px, 0);
        });
    };
    // The lyrics' lane right of the half-beat rules; the notes' lane, whose
    // beats a note's glyph leaves free below it; and the column's whole
    // width, below a beat's half-beat rule and its lyrics where the beat's
    // second half holds no note.
    const qreal lyricFrom = left + columns::halfBeatReach + 1 + kTuningPaper;
    const qreal columnTo = left + columns::lineWidth - 1 - kTuningPaper;
    const qreal notesFrom = left + 1 + kTuningPaper;
    const qreal notesTo = left + columns::lyricAcross - kTuningPaper;
    const QList<QStringList> ways = shamisen::tuningNameLines(name);
    // At its own size first; at the other labels' least size (half theirs)
    // only where no box near its bar holds it at its own.
    for (const int px : {int(kateiTuningFont), (style_->page.labelFont + 1) / 2}) {
        for (const QStringList& lines : ways) down(lyricFrom, columnTo, px, lines);
        for (const QStringList& lines : ways) down(notesFrom, notesTo, px, lines);
        for (const QStringList& lines : ways) across(notesFrom, columnTo, px, lines);
    }
    return forms;
}

// ---------------------------------------------------------------------------
// Bunka pages

void MelokuPainterShamisen::findBunkaNoteLines() {
    bunkaNoteLines_.clear();
    if (!printMode || notation_ != Bunka || !repository) return;
    const kit::LineGeometry g = lineGeometry();
    for (const auto& e : repository->getData().scoreList) {
        if (!e || e->kind != MelokuScore::kindNote || e->ch != channel) continue;
        const MelokuLinePoint p = realPos(e->position);
        if (p.line < 0 || p.page < 0 || p.page >= pages.count()) continue;
        // The marks after the note (dashes, further circles) stand on the
        // tablature, never in the lyrics' band: left out here.
        kit::Canvas aside(pages.picture(p.page).size());
        drawBunkaNote(aside, *e, QPointF(g.lineTop + g.pxPerTick * qreal(p.x), p.y), false,
                      [](qreal, qreal, QPointF&) -> kit::Canvas* { return nullptr; });
        QList<QRectF>& lines = bunkaNoteLines_[p.page];
        for (const kit::CanvasOp& op : aside.recording().ops())
            if (op.kind == kit::CanvasOp::Kind::Line && op.paint.color != QColor(Qt::white))
                lines.append(op.bounds);
    }
}

qreal MelokuPainterShamisen::bunkaLyricShift(const MelokuScore& lyric, const kit::TextSpot& spot,
                                             int fontSize) const {
    const MelokuKashi* text = kit::at(lyric.kashiList, 0);
    if (!text || !repository) return 0;
    const MelokuLinePoint p = realPos(lyric.position);
    const QList<qint64>& starts = getLineStartTicks();
    if (p.line < 0 || p.line >= starts.size() || p.page < 0 || p.page >= pages.count()) return 0;
    const kit::LineGeometry g = lineGeometry();
    const qint64 start = starts.at(p.line);
    const qint64 end = lineEndTick(p.line);
    // The lyric's ink where the walk would set it.
    kit::Canvas aside(pages.picture(p.page).size());
    textAt(aside, text->text, QPointF(g.lineTop + g.pxPerTick * qreal(p.x), p.y), spot, fontSize);
    const QRectF ink = kit::drawnInk(aside.take()).ink;
    if (ink.isEmpty()) return 0;
    // A low note's length underline hangs into the first lyric line's band:
    // the lyric keeps paper from the lines the notes draw there, ...
    constexpr qreal kPaper = 4;
    QList<QRectF> taken;
    for (const QRectF& line : bunkaNoteLines_.value(p.page))
        if (line.top() < ink.bottom() + kPaper && line.bottom() > ink.top() - kPaper)
            taken.append(line.adjusted(-kPaper, 0, kPaper, 0));
    // ... inside its row and before the next lyric of its line, which
    // stands at its own note.
    qreal to = g.lineTop + g.pxPerTick * qreal(end - start);
    for (const auto& e : repository->getData().scoreList)
        if (e && e->kind == MelokuScore::kindLyric && e->ch == lyric.ch &&
            e->position > lyric.position && e->position < end)
            to = qMin(to, g.lineTop + g.pxPerTick * qreal(e->position - start) - kPaper);
    return kit::leastClearShift(ink.left(), ink.right(), taken, g.lineTop, to).value_or(0);
}

// ---------------------------------------------------------------------------
// Kensei-Aoyanagi pages

void MelokuPainterShamisen::drawKenseiLine(kit::Canvas& line) const {
    // Bars, Aoyanagi's string lines and the repeat signs about the centre line.
    const MelokuData& data = repository->getData();
    const qreal px = lineGeometry().pxPerTick;
    const qreal X = size.width() / 2.0;
    line.fillReplace(Qt::white);
    for (const qint64 t : bars_) line.drawRect(X - 72, px * t, X + 72, px * t + 4.5, kFill);
    if (aoyanagi())
        for (const qreal x : {X - kStringGap, X, X + kStringGap})
            line.drawLine(x, 0, x, px * printedEnd(), kStroke);
    for (const auto& r : data.repeatList) {
        if (!r) continue;
        const qreal s = px * r->position;
        const qreal e = px * (r->position + r->length);
        line.drawLine(X - 72, s + 18, X + 72, s + 18, kStroke);
        line.drawRect(X - 72, s, X + 72, s + 9, kFill);
        line.drawOval(X - 15, s + 30, X - 9, s + 36, kFill);
        line.drawOval(X + 9, s + 30, X + 15, s + 36, kFill);
        line.drawLine(X - 72, e - 18, X + 72, e - 18, kStroke);
        line.drawRect(X - 72, e - 9, X + 72, e, kFill);
        line.drawOval(X - 15, e - 30, X - 9, e - 24, kFill);
        line.drawOval(X + 9, e - 30, X + 15, e - 24, kFill);
    }
}
