// The koto painter's clean-copy pages: the line picture with its tuning
// labels, the columns, and the part's notes drawn down the columns.

#include <QPainterPath>
#include <array>

#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/beat_box_marks.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/meloku_painter_koto.h"

namespace {

constexpr qreal kTick = columns::tickHeight;
const kit::Paint kStroke = kit::Paint::stroke(2.0);
const kit::Paint kFill = kit::Paint::filled();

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

// Pitch names of a free tuning's strings.
constexpr std::array<const char*, 12> kPitchNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                     "F#", "G",  "G#", "A",  "A#", "B"};

// Past-the-column marks of a lyrics-pitch part: a hold line this far right of the base.
constexpr qreal kHoldRest = 118;
constexpr qreal kHoldNote = 210;
// A lyrics-pitch part's bracket lies this much further right.
constexpr qreal kLyricsPitchBracket = 70;

}  // namespace

void MelokuPainterKoto::createPicture(QSize size) {
    this->size = size;
    if (!repository) return;
    const MelokuData& data = repository->getData();
    strings_ = koto::PartStrings::ofKind(inst());
    const QList<qint64> bars =
        columns::layOutColumns(*this, data, columns::BeatLines::Drawn,
                               [this](kit::Canvas& line) { drawTuningLabels(line); });
    if (channels.isEmpty() || channels.first() == channel)
        columns::drawChangeLabels(*this, data, bars);
    drawPageEvents(bars);
    pageCount = pages.count();
}

void MelokuPainterKoto::paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) {
    MelokuPainterBase::paintPicture(canvas, page, size, src, dst);
    columns::copyLyricReach(*this, canvas, page, src, dst);
}

void MelokuPainterKoto::drawTuningLabels(kit::Canvas& line) const {
    const MelokuData& data = repository->getData();
    const qint64 kind = inst();
    const bool pitch = data.setting.printTuningPitch;
    for (const auto& tuning : data.tuningList) {
        if (!tuning || tuning->ch != channel || tuning->position == 0) continue;
        const qreal y = kTick * tuning->position;
        const bool free = (kind == 3 && tuning->tuning >= 11) || (kind == 4 && tuning->tuning >= 1);
        if (!free) {
            QString name;
            if (kind == 3 && tuning->tuning >= 0)
                name = Def::tuningNameKoto(tuning->tuning, tuning->key, pitch);
            else if (kind == 4 && tuning->tuning == 0)
                name = Def::tuningNameKotoSeventeen(tuning->tuning, tuning->key, pitch);
            textDrawVertical(name, line, QPointF(80, y), 40);
            continue;
        }
        textDrawVertical(QStringLiteral("調弦"), line, QPointF(80, y), 40);
        textDraw(Def::scaleName(tuning->key - 3), line, QPointF(88, y + 100), 40);
        for (qsizetype k = 0; k < tuning->customList.size(); ++k) {
            qint64 v = (tuning->key + tuning->customList.at(k) - 3) % 12;
            if (v < 0) v += 12;
            textDraw(QString::fromLatin1(kPitchNames[std::size_t(v)]), line,
                     QPointF(88, y + 140 + 40 * qreal(k)), 40);
        }
    }
}

void MelokuPainterKoto::drawPageEvents(const QList<qint64>& bars) {
    const MelokuData& data = repository->getData();
    const bool firstPart = channels.isEmpty() || channels.first() == channel;
    const bool repeatMarks = data.setting.printKotoRepeat;
    run_.restart();
    int previousLine = -2;
    bool havePrevious = false;
    qint64 previousPosition = 0;
    qreal previousShift = 0;
    for (const auto& ptr : data.scoreList) {
        if (!ptr) continue;
        const MelokuScore& ev = *ptr;
        const MelokuLinePoint at = realPos(ev.position);
        if (at.line < 0 || at.page >= pages.count()) continue;
        // A new column starts a new run of notes.
        if (at.line != previousLine) run_.restart();
        previousLine = at.line;
        kit::Canvas& canvas = pages.canvas(at.page);
        const qreal xc = at.y;
        const qreal ye = kTick * at.x;
        switch (ev.kind) {
            case MelokuScore::kindLyric:
                if (firstPart && ev.ch >= 0 && ev.ch <= 2 && !ev.kashiList.isEmpty())
                    textDrawVertical(ev.kashiList.first().text, canvas,
                                     QPointF(xc + 40 + 48 * ev.ch, ye), 52);
                break;
            case MelokuScore::kindComment:
                if (ev.ch == channel && !ev.commentList.isEmpty())
                    textDrawVertical(ev.commentList.first().text, canvas, QPointF(xc - 140, ye),
                                     52);
                break;
            case MelokuScore::kindTie:
                if (ev.ch == channel) {
                    const qint64 h = columns::tickHeight * ev.length;
                    QPainterPath tie(QPointF(xc + 200, ye));
                    tie.cubicTo(xc + 240, ye + h / 4, xc + 240, ye + (3 * h) / 4, xc + 200, ye + h);
                    canvas.drawPath(tie, kStroke);
                }
                break;
            case MelokuScore::kindNote:
                if (ev.ch == channel) {
                    const qreal shift =
                        (havePrevious && previousPosition == ev.position) ? previousShift + 70 : 0;
                    const qint64 mark = ev.kotoList.isEmpty() ? 0 : ev.kotoList.first().repeatMark;
                    if ((mark == 0 && bars.contains(ev.position)) || mark == 1) run_.restart();
                    drawPageNote(ev, xc + shift, at.page, xc, ye, repeatMarks);
                    havePrevious = true;
                    previousPosition = ev.position;
                    previousShift = shift;
                }
                break;
            default:
                break;
        }
    }
}

void MelokuPainterKoto::drawPageMark(kit::Canvas& canvas, bool circle, qreal x, qreal y,
                                     qreal height) const {
    beatbox::drawPageHoldMark(canvas, !circle, x, y, height);
}

void MelokuPainterKoto::drawPageNote(const MelokuScore& ev, qreal b, int page, qreal xc, qreal ye,
                                     bool repeatMarks) {
    if (ev.count < 1) return;
    kit::Canvas& canvas = pages.canvas(page);
    const koto::Timing t = koto::timingOf(ev.position, ev.length, ev.count);
    const qreal f = t.squeeze;
    const bool lyricsPart = lyricsPitch();
    for (qint64 k = 0; k < t.count; ++k) {
        const MelokuKoto* piece = kit::at(ev.kotoList, k);
        if (!piece) continue;
        const qreal ym = ye + kTick * qreal(k) * qreal(t.length) / qreal(t.count);
        if (piece->value == -1) {
            const qreal x0 = b + 48;
            const qreal y0 = ym + 17.5;
            for (const koto::TimeMark& mark : koto::restMarks(t)) {
                if (!mark.first && lyricsPart) continue;
                const qreal y = y0 + kTick * mark.ticks;
                const qreal h = (mark.first && t.length < 8) ? 70 * f : 70;
                if (mark.shape == koto::TimeMark::Shape::Circle) {
                    canvas.drawOval(x0, y, x0 + 70, y + 70, kStroke);
                } else {
                    QPainterPath tri;
                    tri.moveTo(x0 + 35, y);
                    tri.lineTo(x0, y + h);
                    tri.lineTo(x0 + 70, y + h);
                    tri.closeSubpath();
                    canvas.drawPath(tri, kStroke);
                }
            }
            if (lyricsPart && t.sustain > 4)
                canvas.drawLine(b + kHoldRest, ym + 112, b + kHoldRest, ym + kTick * t.sustain - 1,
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
                    const MarkPlace& place = kPageMarks[std::size_t(piece->technique - 1)];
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
                canvas.drawLine(b + kHoldNote, ym + 112, b + kHoldNote, ym + kTick * t.sustain - 1,
                                kStroke);
            } else if (drawn && !lyricsPart) {
                const qreal dm = ym - ye;
                for (const koto::TimeMark& mark : koto::continuationMarks(t)) {
                    const bool circle = mark.shape == koto::TimeMark::Shape::Circle;
                    if (mark.beatFollows) {
                        // Placed by the tick it falls on: it may lie in the next column or page.
                        const columns::Place at = columns::placeOf(*this, ev.position + mark.ticks);
                        if (!at.found || at.page >= pages.count()) continue;
                        drawPageMark(pages.canvas(at.page), circle, at.x + 50, at.y + dm + 20,
                                     70 * f);
                    } else {
                        drawPageMark(canvas, circle, b + 50, ym + 20 + kTick * mark.ticks, 70 * f);
                    }
                }
            }
        }
        textDrawVertical(piece->shoga, canvas, QPointF(xc + 40, ye), 52);
        run_.took(*piece);
    }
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
