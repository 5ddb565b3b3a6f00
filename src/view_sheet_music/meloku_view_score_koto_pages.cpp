// The koto painter's clean-copy pages: the columns' furniture, the tuning
// labels and the part's notes drawn down the columns.

#include <QPainterPath>
#include <array>
#include <cmath>

#include "model/def_instrument.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/beat_box_marks.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/meloku_view_score_koto.h"

namespace {

constexpr qreal kTick = columns::tickHeight;
const kit::Paint kStroke = kit::Paint::stroke(2.0);

// Where the technique marks 1..6 lie on a page, from the glyph anchor (U, V).
struct MarkPlace {
    qreal dx;
    qreal dy;
    int size;
};
constexpr std::array<MarkPlace, 6> kPageMarks = {{
    {-40, 48, 72},
    {-40, 48, 72},
    {0, 40, 80},
    {0, 40, 80},
    {0, -40, 80},
    {0, -40, 80},
}};

// Tuning labels: the name (or "調弦" and the strings' pitches) 40 px high
// between the notes' glyphs and the lyric band (from the column's middle),
// the pitches 40 px apart.
constexpr qreal kTuningAcross =
    MelokuPainterKoto::pageLabelAcross - MelokuPainterKoto::columnWidth / 2.0;
constexpr int kTuningFont = 40;
constexpr qreal kPitchesFrom = 100;
constexpr qreal kPitchStep = 40;

// Past-the-column marks of a lyrics-pitch part: a hold line this far right of the base.
constexpr qreal kHoldRest = 118;
constexpr qreal kHoldNote = 210;
// A lyrics-pitch part's bracket lies this much further right.
constexpr qreal kLyricsPitchBracket = 70;
// Between the lyrics of a tick and the 唱歌 below them.
constexpr qreal kShogaGap = 10;

}  // namespace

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
                             ? qMax(kit::verticalTextLength(QStringLiteral("調弦"), kTuningFont),
                                    kPitchesFrom + kPitchStep * qreal(tuning.customList.size() + 1))
                             : kit::verticalTextLength(name, kTuningFont);
    const qreal y = columns::labelTop(*this, tuning.position, anchor.y(), length, printedEnd());
    const qreal x = anchor.x() + kTuningAcross + columnWidth / 2.0;
    const kit::WrittenText written(canvas);
    if (!free) {
        kit::textDrawVerticalPage(name, canvas, QPointF(x, y), kTuningFont);
        return;
    }
    kit::textDrawVerticalPage(QStringLiteral("調弦"), canvas, QPointF(x, y), kTuningFont);
    const qreal px = anchor.x() + kTuningAcross + 8;
    textDraw(Def::scaleName(tuning.key - 3), canvas, QPointF(px, y + kPitchesFrom), kTuningFont);
    for (qsizetype k = 0; k < tuning.customList.size(); ++k)
        textDraw(Def::scaleName(tuning.key + tuning.customList.at(k) - 3), canvas,
                 QPointF(px, y + kPitchesFrom + kPitchStep * qreal(k + 1)), kTuningFont);
}

void MelokuPainterKoto::drawPageNote(kit::Canvas& canvas, const MelokuScore& ev, qreal xc, qreal ye,
                                     qreal shift) {
    const MelokuLinePoint here = realPos(ev.position);
    // A new column starts a new run of notes, and so does a bar's first note
    // unless it carries the run on.
    if (here.line != previousLine_) run_.restart();
    previousLine_ = here.line;
    const qint64 repeatMark = ev.kotoList.isEmpty() ? 0 : ev.kotoList.first().repeatMark;
    if ((repeatMark == 0 && bars_.contains(ev.position)) || repeatMark == 1) run_.restart();
    if (ev.count < 1) return;
    const bool repeatMarks = repository->getData().setting.printKotoRepeat;
    const qreal b = xc + shift;
    const koto::Timing t = koto::timingOf(ev.position, ev.length, ev.count);
    const qreal f = t.squeeze;
    const bool lyricsPart = lyricsPitch();
    const qreal lineTop = kTick * qreal(ev.position) - ye;  // the column's top along the part
    qreal longest = 0;
    for (qint64 k = 0; k < t.count; ++k) {
        const MelokuKoto* piece = kit::at(ev.kotoList, k);
        if (!piece) continue;
        const qreal pieceTick = qreal(ev.position) + qreal(k) * qreal(t.length) / qreal(t.count);
        const qreal ym = ye + kTick * (pieceTick - qreal(ev.position));
        QPointF at;
        if (piece->value == -1) {
            for (const koto::TimeMark& mark : koto::restMarks(t)) {
                if (!mark.first && lyricsPart) continue;
                kit::Canvas* c =
                    columns::spotOf(*this, pieceTick + qreal(mark.ticks), shift + 48, 17.5, at);
                if (!c) continue;
                const qreal h = (mark.first && t.length < 8) ? 70 * f : 70;
                if (mark.shape == koto::TimeMark::Shape::Circle) {
                    c->drawOval(at.x(), at.y(), at.x() + 70, at.y() + 70, kStroke);
                } else {
                    QPainterPath tri;
                    tri.moveTo(at.x() + 35, at.y());
                    tri.lineTo(at.x(), at.y() + h);
                    tri.lineTo(at.x() + 70, at.y() + h);
                    tri.closeSubpath();
                    c->drawPath(tri, kStroke);
                }
            }
            if (lyricsPart && t.sustain > 4)
                columns::holdLine(*this, shift + kHoldRest, lineTop + ym + 112,
                                  lineTop + ym + kTick * qreal(t.sustain) - 1, printedEnd(),
                                  kStroke);
        } else if (piece->value >= 1) {
            const bool pressed = piece->press >= 1;
            const qreal u = pressed ? b - 84 : b - 92;
            const qreal v = pressed ? ym + 8 : ym - 8;
            const int s = pressed ? 72 : 80;
            bool drawn = true;
            if (piece->value <= 50 && piece->sweep < 41) {
                const QString name = koto::stringName(piece->value, strings_);
                switch (koto::mainGlyph(run_, *piece, repeatMarks)) {
                    case koto::MainGlyph::Scoop:
                        textDrawCursive(koto::scoopGlyph(), canvas, QPointF(u, v), 80, f);
                        break;
                    case koto::MainGlyph::Repeat:
                        textDrawCursive(koto::repeatGlyph(), canvas, QPointF(u, v), 80, f);
                        break;
                    case koto::MainGlyph::Name:
                        drawn = !name.isEmpty();
                        if (drawn) scoreDraw(name, canvas, piece->press, 4, s, u, v, f);
                        break;
                }
                if (drawn && piece->technique >= 1 &&
                    piece->technique <= qint64(kPageMarks.size())) {
                    MarkPlace place = kPageMarks[std::size_t(piece->technique - 1)];
                    // A chord's later note stands right of the earlier one: a
                    // mark left of it would fall on that numeral.
                    if (place.dx < 0 && noteBelow()) place.dx = 80;
                    textDrawCursive(koto::techniqueGlyph(piece->technique), canvas,
                                    QPointF(u + place.dx, v + place.dy), place.size, f);
                }
            } else if (piece->value <= 50) {
                const koto::Sweep sweep = koto::sweepOf(piece->sweep);
                drawn = sweep.valid();
                if (drawn) {
                    const koto::SweepStart start = koto::sweepStart(sweep, piece->value, strings_);
                    if (start.withPress)
                        scoreDraw(start.text, canvas, piece->press, 4, s, u, v, f);
                    else
                        textDrawCursive(start.text, canvas, QPointF(u, v), s, f);
                    textDrawCursive(koto::sweepEndName(sweep, strings_), canvas,
                                    QPointF(u + 70, v + kTick * (t.length - 4)), s, 1);
                    const qint64 c = koto::waveCount(t.length);
                    if (c > 1) {
                        QPainterPath wave(QPointF(u + 183, v + 104));
                        for (qint64 l = 1; l < c; ++l) {
                            const qreal swing = 24.0 * qreal(c - l) / qreal(c);
                            QPointF p = wave.currentPosition();
                            wave.quadTo(p + QPointF(swing, 14), p + QPointF(0, 28));
                            p = wave.currentPosition();
                            wave.quadTo(p + QPointF(-swing, 14), p + QPointF(0, 28));
                        }
                        canvas.drawPath(wave, kStroke);
                    }
                }
            } else {
                const QString symbol = koto::symbolGlyph(piece->value);
                drawn = !symbol.isEmpty();
                if (drawn) textDrawCursive(symbol, canvas, QPointF(u, v), s, f);
            }
            if (drawn && lyricsPart && t.sustain > 4) {
                columns::holdLine(*this, shift + kHoldNote, lineTop + ym + 112,
                                  lineTop + ym + kTick * qreal(t.sustain) - 1, printedEnd(),
                                  kStroke);
            } else if (drawn && !lyricsPart) {
                // Every mark stands by the tick it falls on: what the column
                // cannot hold continues in the part's next column.
                for (const koto::TimeMark& mark : koto::continuationMarks(t)) {
                    kit::Canvas* c =
                        columns::spotOf(*this, pieceTick + qreal(mark.ticks), shift + 50, 20, at);
                    if (!c) continue;
                    beatbox::drawPageHoldMark(*c, mark.shape != koto::TimeMark::Shape::Circle,
                                              at.x(), at.y(), 70 * f);
                }
            }
        }
        // A chord's 唱歌 texts follow one another down the column, below
        // the lyrics of their tick.
        const kit::WrittenText shoga(canvas);
        const qreal lyric = lyricLengths_.value(ev.position, 0);
        const qreal below = lyric > 0 ? lyric + kShogaGap : 0;
        textDrawVertical(piece->shoga, canvas, QPointF(xc + 40, ye + below + shogaAdvance_), 52);
        longest = qMax(longest, kit::verticalTextLength(piece->shoga, 52));
        run_.took(*piece);
    }
    if (longest > 0) shogaAdvance_ += longest;
    run_.hasPrevious = true;
    if (t.count < 2) return;
    const qint64 n = t.count;
    const qreal yTop = ye + (columns::tickHeight * t.length) / (n + 1) - 16;
    const qreal yBottom = ye + (columns::tickHeight * t.length * n) / (n + 1) + 16;
    const qreal mid = (yTop + yBottom) / 2;
    const qreal z = lyricsPart ? kLyricsPitchBracket : 0;
    canvas.drawLine(b + 48 + z, yTop, b + 32 + z, yTop, kStroke);
    canvas.drawLine(b + 48 + z, yBottom, b + 32 + z, yBottom, kStroke);
    canvas.drawLine(b + 32 + z, yTop, b + 32 + z, mid - 24, kStroke);
    canvas.drawLine(b + 32 + z, yBottom, b + 32 + z, mid + 24, kStroke);
    textDraw(QString::number(n), canvas, QPointF(b - 128, mid - 36), 48);
}
