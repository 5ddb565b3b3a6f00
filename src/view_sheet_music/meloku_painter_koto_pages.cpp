// The koto painter's clean-copy pages: the columns' furniture, the tuning
// labels; the notes are drawn by the one glyph program of the painter.

#include <QFont>
#include <algorithm>

#include "model/def/def_instrument.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/meloku_painter_koto.h"

namespace {

// Tuning labels: the name (or "調弦" and the strings' pitches) 40 px high
// between the notes' glyphs and the lyric band (from the column's middle),
// the pitches 40 px apart.
constexpr qreal kTuningAcross =
    MelokuPainterKoto::pageLabelAcross - MelokuPainterKoto::columnWidth / 2.0;
constexpr int kTuningFont = 40;
constexpr qreal kPitchesFrom = 100;
constexpr qreal kPitchStep = 40;
// A free tuning's label: this word, the strings' pitches below it.
const QString kFreeTuning = QStringLiteral("調弦");

// The lane a later label takes: right of the half-beat rules (their
// stroke's half included), inside the column's right rule.
constexpr qreal kLabelLaneFrom = columns::halfBeatReach + 1;
constexpr qreal kLabelLaneTo = MelokuPainterKoto::columnWidth - 1;
// Between the lines of a label wrapped down the lane, in its size.
constexpr qreal kWrappedLineStep = 1.15;
constexpr qreal kLinesAcrossStep = 1.1;
// A tuplet bracket's hook, as the notes' lines give it (its stroke's
// block): a few px thick, a little longer than the hook itself.
constexpr qreal kHookThickest = 6;
constexpr qreal kHookLongest = 24;

bool digitAt(const QString& text, qsizetype i) {
    return i >= 0 && i < text.size() && text.at(i).isDigit();
}

// `text` cut into `lines` lines of about one length, never between two
// figures of a number; a name's parenthesis (a tuning's key) whole on the
// last line: empty where it cannot be cut so.
QStringList wrappedLines(const QString& text, int lines) {
    if (lines <= 1) return {text};
    QStringList out;
    const qsizetype paren = text.indexOf(QStringLiteral("（"));
    if (paren > 0) {
        const QStringList name = wrappedLines(text.left(paren), lines - 1);
        return name.size() == lines - 1 ? name + QStringList{text.mid(paren)} : QStringList{};
    }
    qsizetype from = 0;
    for (int k = 1; k < lines; ++k) {
        qsizetype cut = (text.size() * k + lines - 1) / lines;
        while (cut > from && digitAt(text, cut - 1) && digitAt(text, cut)) --cut;
        if (cut <= from) return {};
        out.append(text.mid(from, cut - from));
        from = cut;
    }
    if (from >= text.size()) return {};
    out.append(text.mid(from));
    return out;
}

// A tuplet's bracket down the column: a line at most this thick and at
// least this long (a hold's line of a lyrics-pitch part reads alike).
constexpr qreal kSpineThickest = 6;
constexpr qreal kSpineShortest = 40;
// A tuplet's group reaches this far left of its bracket, and across the column.
constexpr qreal kGroupLeftOfSpine = 40;
}  // namespace

QString MelokuPainterKoto::pageTuningName(const MelokuTuning& tuning) const {
    const qint64 kind = inst();
    const bool koto = Def::isKind(kind, Def::InstKind::Koto);
    const bool seventeen = Def::isKind(kind, Def::InstKind::Koto17);
    if ((!koto && !seventeen) || Def::isFreeTuning(kind, tuning.tuning) ||
        !Def::isKnownTuning(kind, tuning.tuning))
        return {};
    const bool pitch = repository->getData().setting.printTuningPitch;
    return koto ? Def::tuningNameKoto(tuning.tuning, tuning.key, pitch)
                : Def::tuningNameKotoSeventeen(tuning.tuning, tuning.key, pitch);
}

std::optional<QString> MelokuPainterKoto::tuningText(const MelokuTuning& tuning,
                                                     const QString& name) const {
    Q_UNUSED(tuning);
    Q_UNUSED(name);
    // A tuning's name is drawn by the painter at its own size, whole in its
    // column, as a label set down among the ink.
    return std::nullopt;
}

void MelokuPainterKoto::declareShapes(kit::layout::PageLayout& layout, int page) const {
    using kit::layout::Kind;
    const kit::LineGeometry g = lineGeometry();
    const int part = channel;
    for (int line = 0; line < lineStartTicks.size(); ++line) {
        if (linePages.value(line, -1) != page) continue;
        const qreal left = linePositions.value(line);
        const qreal length = columns::columnLength(*this, line, printedEnd());
        // The bar blocks, the beat and half-beat rules, the column's sides.
        for (const QRectF& r : columns::rulesAcross(*this, line, bars_, printedEnd()))
            layout.add(r.height() > 4 ? Kind::BarLine : Kind::Rule, {-1, part}, r);
        for (const qreal side : {left, left + columnWidth})
            layout.add(Kind::Rule, {-1, part}, QRectF(side - 1, g.lineTop, 2, length));
        for (const QRectF& r : lineSigns_.value(line)) layout.add(Kind::RepeatSign, {-1, part}, r);
    }
    if (page < 0 || page >= pages.count()) return;
    // The notes as drawn: every op past the furniture.
    const QList<kit::CanvasOp>& ops = pages.picture(page).ops();
    quint32 labels = 0;
    for (const Kind k : {Kind::Tempo, Kind::Signature, Kind::Tuning}) labels |= 1u << quint32(k);
    for (qsizetype i = noteOpsFrom_.value(page, ops.size()); i < ops.size(); ++i) {
        std::optional<kit::layout::Shape> s =
            kit::layout::noteOpShape(ops.at(i), part, Kind::Bracket, Kind::Mark);
        if (!s) continue;
        const QRectF b = s->bounds();
        // A tuplet's group, across the column along its bracket: a label
        // beside its pieces or under its hook reads as one of the group's.
        if (s->kind == Kind::Bracket && b.width() <= kSpineThickest &&
            b.height() >= kSpineShortest) {
            kit::layout::Shape group;
            group.kind = Kind::Furniture;
            group.owner = s->owner;
            group.zone = true;
            group.keepsOff = labels;
            // Half a label's em beyond its ends, the paper a label keeps
            // from any shape included.
            const qreal beyond =
                qMax<qreal>(0, style_->page.labelFont / 2.0 - kit::paper::kPaperAroundSetText);
            group.rects = {QRectF(b.left() - kGroupLeftOfSpine, b.top() - beyond, columnWidth,
                                  b.height() + 2 * beyond)};
            layout.add(std::move(group));
        }
        layout.add(std::move(*s));
    }
}

void MelokuPainterKoto::adjustTextRequest(kit::layout::TextRequest& request, int line) const {
    using kit::layout::Kind;
    if (request.candidates.isEmpty()) return;
    const kit::LineGeometry g = lineGeometry();
    const qreal top = g.lineTop;
    const qreal end = top + columns::columnLength(*this, line, printedEnd());
    // A text stands whole in its column, its characters' boxes too.
    const auto endWhole = [&](QRectF& lane) {
        columns::endWhole(lane, end, request.text, request.px);
    };
    if (request.kind == Kind::Lyric || request.kind == Kind::NoteText) {
        // A lyric stands at its place unless a shape is on it: the third
        // line ends a few px inside the column's right rule, the first
        // lyric of a column just below the bar's block. So does a 唱歌
        // below the lyrics of its tick.
        request.paper = 1;
        endWhole(request.lane);
        endWhole(request.wider);
        if (request.kind == Kind::NoteText) {
            // Where its beat holds it nowhere below the lyrics, it stands
            // beside them, across the column, the nearest place first:
            // further down it would read as the next beat's.
            const qreal own = request.candidates.first().x() +
                              kit::layout::textInk(request.text, request.px, true).center().x();
            const qreal step = request.px / 2.0;
            request.middles = {own};
            for (qreal d = step; d < columnWidth; d += step)
                for (const qreal m : {own - d, own + d})
                    if (request.lane.left() < m && m < request.lane.right())
                        request.middles.append(m);
        }
        return;
    }
    const qreal left = linePositions.value(line);
    const bool label = request.kind != Kind::Comment;

    // Whole inside its column, off its side rules.
    request.lane =
        QRectF(left + textPaperFromSides, top, columnWidth - 2 * textPaperFromSides, end - top);
    endWhole(request.lane);
    request.wider = {};
    request.maxLines = 3;
    request.paper = kit::paper::kPaperAroundSetText;
    // A label half its em from every text: close beside a lyric, another
    // label or a tuplet's count it reads on into it ("♩＝96まはの").
    if (label) request.textPaper = style_->page.labelFont / 2.0;
    // The lane right of the half-beat rules first (beside the lyrics only
    // at a size that does not read as theirs), then the notes' lane, whose
    // cells a numeral leaves free below it; near its tick first.
    const int besideLyrics = style_->page.lyricFont * 3 / 2;
    QList<qreal> lanes;
    if (request.px >= besideLyrics) lanes.append(left + (kLabelLaneFrom + kLabelLaneTo) / 2);
    lanes.append(left + (1 + columns::lyricAcross) / 2);
    // Where no cell holds it down the column, it is written across it.
    // Near its tick, moved up to end with its column where it would run past it.
    const qreal along = qMax(top, qMin(request.candidates.first().y(),
                                       end - columns::boxesBelowInk(request.text, request.px) -
                                           kit::verticalTextLength(request.text, request.px)));
    QList<QPointF> candidates;
    QList<QPointF> across;
    for (qreal d = 0; d <= columns::nearReach; d += columns::nearStep)
        for (const qreal sign : {1.0, -1.0}) {
            if (d == 0 && sign < 0) continue;
            candidates.append(QPointF(left, along + sign * d));
            across.append(QPointF(left, along + sign * d));
        }
    // Across the column, in the middle of the notes' lane, or of the
    // column's width where a cell's second half holds no note.
    lanes.append(left + (textPaperFromSides + columnWidth - textPaperFromSides) / 2);
    request.middles = lanes;
    request.candidates = candidates;
    request.acrossCandidates = across;
    request.acrossLines = 3;
}

QList<QRectF> MelokuPainterKoto::textRules(int line) const {
    if (!printMode) return {};
    return columns::rulesAcross(*this, line, bars_, printedEnd());
}

QList<QRectF> MelokuPainterKoto::labelRules(int line) const {
    if (!printMode || !style_) return {};
    const int page = linePages.value(line, -1);
    if (page < 0 || page >= pages.count()) return {};
    const qreal left = linePositions.value(line);
    const QList<QRectF> lines =
        notesLines(pages.picture(page), page, QRectF(left, 0, columnWidth, size.height()));
    // A bracket is a line down the column with a short hook across at each
    // end; a hold's line has none.
    const auto hookAt = [&](qreal x, qreal y) {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QRectF& h) {
            return h.height() <= kHookThickest && h.width() > kHookThickest &&
                   h.width() <= kHookLongest && qAbs(h.left() - x) <= kHookThickest &&
                   qAbs(h.center().y() - y) <= kHookThickest;
        });
    };
    const qreal halfEm = style_->page.labelFont / 2.0;
    QList<QRectF> groups;
    for (const QRectF& r : lines) {
        if (r.width() > kHookThickest || r.height() <= r.width()) continue;
        if (!hookAt(r.left(), r.top() + 1) && !hookAt(r.left(), r.bottom() - 1)) continue;
        groups.append(QRectF(left, r.top() - halfEm, columnWidth, r.height() + 2 * halfEm));
    }
    // A lyric: a label set close beside it, or on down its lane, reads as
    // one text with it ("♩＝96まはの"). The label keeps half its em from it,
    // the paper it keeps from any ink (as much as from the sides) included.
    const qreal lyricApart = qMax<qreal>(0, halfEm - textPaperFromSides);
    for (const kit::CanvasOp& op : pages.picture(page).ops()) {
        if (op.kind != kit::CanvasOp::Kind::Text || op.textId <= 0 ||
            op.paint.color == QColor(Qt::white) || op.font.pixelSize() > columns::lyricFont)
            continue;
        const QRectF r = op.deviceRect();
        if (r.left() < left + columns::lyricAcross - 1 || r.left() >= left + columnWidth) continue;
        groups.append(r.adjusted(-lyricApart, -lyricApart, lyricApart, lyricApart));
    }
    return groups;
}

bool MelokuPainterKoto::labelsStandApartFrom(const kit::CanvasOp& op) const {
    // The notes write no figure but a tuplet's count (the strings' names
    // are not figures); the texts set beside them are not the notes'.
    if (op.kind != kit::CanvasOp::Kind::Text || op.textId != 0 || op.text.isEmpty()) return false;
    return std::all_of(op.text.cbegin(), op.text.cend(), [](QChar c) { return c.isDigit(); });
}

QList<kit::Recording> MelokuPainterKoto::boxForms(const kit::Recording& label, int line) const {
    if (!printMode || !style_) return {};
    const QStringList texts = kit::writtenTexts(label);
    if (texts.size() != 1 || texts.first().isEmpty()) return {};
    // A free tuning's "調弦" and its pitches keep their own layout.
    if (texts.first().startsWith(kFreeTuning)) return {label};
    const QString text = texts.first();
    int size = 0;
    for (const kit::CanvasOp& op : label.ops())
        if (op.textId > 0 && op.kind == kit::CanvasOp::Kind::Text) {
            size = op.font.pixelSize();
            break;
        }
    const QRectF ink = kit::drawnExtent(label);
    if (size <= 0 || ink.isEmpty()) return {};
    const qreal left = linePositions.value(line);
    const qreal paper = textPaperFromSides;
    // Drawn by `draw` from `origin`, then set with its ink's top where the
    // text's was, its middle in the middle of its lane [from, to]: none
    // where the lane is too narrow.
    const QPointF origin(left + columnWidth / 2.0, ink.top());
    QList<kit::Recording> forms;
    const auto add = [&](qreal from, qreal to, const auto& draw) {
        kit::Canvas drawn(label.size());
        {
            const kit::WrittenText written(drawn);
            draw(drawn);
        }
        if (auto placed = kit::setInLane(drawn.take(), from, to, ink.top()))
            forms.append(std::move(*placed));
    };
    // Down the column in `lines` lines, read from the right as the columns are.
    const auto down = [&](qreal from, qreal to, int px, int lines) {
        const QStringList parts = wrappedLines(text, lines);
        if (parts.size() != lines) return;
        add(from, to, [&](kit::Canvas& c) {
            for (qsizetype k = 0; k < parts.size(); ++k)
                kit::textDrawVerticalPage(
                    parts.at(k), c, origin - QPointF(kWrappedLineStep * px * qreal(k), 0), px);
        });
    };
    // Across the lane, in `lines` lines one below the other.
    const auto across = [&](qreal from, qreal to, int px, int lines) {
        const QStringList parts = wrappedLines(text, lines);
        if (parts.size() != lines) return;
        add(from, to, [&](kit::Canvas& c) {
            for (qsizetype k = 0; k < parts.size(); ++k)
                kit::textDrawPage(parts.at(k), c,
                                  origin + QPointF(0, kLinesAcrossStep * px * qreal(k)), px, 0);
        });
    };
    // The lyrics' lane right of the half-beat rules, where the labels are
    // written; and the notes' lane, whose cells a note's numeral leaves free
    // below it.
    const qreal lyricFrom = left + kLabelLaneFrom + paper;
    const qreal lyricTo = left + kLabelLaneTo - paper;
    const qreal notesFrom = left + 1 + paper;
    const qreal notesTo = left + columns::lyricAcross - paper;
    // Beside the lyrics a text stands larger than they do: as small, it
    // reads as one of them.
    const int besideLyrics = style_->page.lyricFont * 3 / 2;
    // Never under half the labels' size: smaller, it no longer reads.
    const int least = (style_->page.labelFont + 1) / 2;
    QList<int> sizes;
    for (const qreal s : {1.0, 0.75, 0.6, 0.5}) {
        const int px = qMax(least, qRound(size * s));
        if (!sizes.contains(px) && px <= size) sizes.append(px);
    }
    for (const int px : sizes) {
        if (px >= besideLyrics)
            for (int lines = 1; lines <= 3; ++lines) down(lyricFrom, lyricTo, px, lines);
        for (int lines = 1; lines <= 4; ++lines) down(notesFrom, notesTo, px, lines);
        for (int lines = 1; lines <= 2; ++lines) across(notesFrom, notesTo, px, lines);
        // Below a beat's half-beat rule and its lyrics, where its second
        // half holds no note: the column's whole width.
        for (int lines = 1; lines <= 3; ++lines) across(notesFrom, lyricTo, px, lines);
    }
    return forms;
}

void MelokuPainterKoto::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    if (!repository) return;
    bars_ = grid.barList();
    columns::drawLineFurniture(line, repository->getData(), bars_, printedEnd(),
                               columns::BeatLines::Drawn);
}

void MelokuPainterKoto::drawPageTuning(kit::Canvas& canvas, const MelokuTuning& tuning,
                                       QPointF anchor, const kit::NotationStyle::Texts& texts) {
    Q_UNUSED(texts);
    // The tuning at the start stands in the title block.
    if (tuning.position == 0) return;
    const qint64 kind = inst();
    const bool koto = Def::isKind(kind, Def::InstKind::Koto);
    const bool seventeen = Def::isKind(kind, Def::InstKind::Koto17);
    if (!koto && !seventeen) return;
    const bool free = Def::isFreeTuning(kind, tuning.tuning);
    const QString name = free ? QString() : pageTuningName(tuning);
    if (!free && name.isEmpty()) return;
    // The label stands whole in the column that holds its tick: one that
    // would run past the column's end moves up to end with it.
    const qreal length = free
                             ? qMax(kit::verticalTextLength(kFreeTuning, kTuningFont),
                                    kPitchesFrom + kPitchStep * qreal(tuning.customList.size() + 1))
                             : kit::verticalTextLength(name, kTuningFont);
    const qreal y = columns::labelTop(*this, tuning.position, anchor.y(), length, printedEnd());
    const qreal x = anchor.x() + kTuningAcross + columnWidth / 2.0;
    const kit::WrittenText written(canvas);
    if (!free) {
        // A long name (its parentheses, its pitch) would reach the column's
        // right rule: it stands that much further in, paper kept.
        kit::Canvas name0(canvas.size());
        {
            const kit::WrittenText own(name0);
            kit::textDrawVerticalPage(name, name0, QPointF(x, y), kTuningFont);
        }
        const QRectF ink = kit::layout::shapeExtent(name0.recording());
        const qreal right = anchor.x() + columnWidth / 2.0 - textPaperFromSides;
        const qreal in = ink.isEmpty() ? 0 : qMax<qreal>(0, ink.right() - right);
        kit::textDrawVerticalPage(name, canvas, QPointF(x - in, y), kTuningFont);
        return;
    }
    kit::textDrawVerticalPage(kFreeTuning, canvas, QPointF(x, y), kTuningFont);
    const qreal px = anchor.x() + kTuningAcross + 8;
    textDraw(Def::scaleName(tuning.key - 3), canvas, QPointF(px, y + kPitchesFrom), kTuningFont);
    for (qsizetype k = 0; k < tuning.customList.size(); ++k)
        textDraw(Def::scaleName(tuning.key + tuning.customList.at(k) - 3), canvas,
                 QPointF(px, y + kPitchesFrom + kPitchStep * qreal(k + 1)), kTuningFont);
}
