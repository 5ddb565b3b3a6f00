// The koto painter's clean-copy pages: the columns' furniture, the tuning
// labels; the notes are drawn by the one glyph program of the painter.

#include <algorithm>

#include "model/def/def_instrument.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/kit/ink_lane.h"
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

}  // namespace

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
    const MelokuData& data = repository->getData();
    const qint64 kind = inst();
    const bool koto = Def::isKind(kind, Def::InstKind::Koto);
    const bool seventeen = Def::isKind(kind, Def::InstKind::Koto17);
    if (!koto && !seventeen) return;
    const bool pitch = data.setting.printTuningPitch;
    const bool free = Def::isFreeTuning(kind, tuning.tuning);
    QString name;
    if (!free) {
        if (!Def::isKnownTuning(kind, tuning.tuning)) return;
        name = koto ? Def::tuningNameKoto(tuning.tuning, tuning.key, pitch)
                    : Def::tuningNameKotoSeventeen(tuning.tuning, tuning.key, pitch);
        if (name.isEmpty()) return;
    }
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
        const QRectF ink = kit::drawnExtent(name0.recording());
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
