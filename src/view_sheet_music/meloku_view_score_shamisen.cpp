#include "view_sheet_music/meloku_view_score_shamisen.h"

#include <QHash>
#include <array>

#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

const QColor kBlack(0xFF000000u);
const QColor kBeat(0xFFF5F5F5u);
const QColor kBackStroke(0xFF4CAF50u);  // back-plectrum notes in Bunka notation

kit::Paint linePaint() {
    return kit::Paint::stroke(1, kBlack);
}
kit::Paint fillPaint() {
    return kit::Paint::filled(kBlack);
}

// Numbers of the stopping positions 0..24 in Bunka notation.
constexpr std::array<const char16_t*, 25> kBunkaNumbers = {
    u"0",  u"1",  u"2",  u"3",  u"#",  u"4",  u"5",  u"6",  u"7",  u"8",  u"9",  u"♭", u"10",
    u"11", u"12", u"13", u"1#", u"14", u"15", u"16", u"17", u"18", u"19", u"1♭", u"20"};

struct Mark {
    const char16_t* text;
    qreal dx;  // left edge from the note's x
    qreal dy;  // top from the note's number line N
};
// Technique marks 1..6 below the number; "コキ" is wider, "オシ" sits lower.
constexpr std::array<Mark, 6> kBunkaTechniques = {{{u"ハ", -7.5, 17.5},
                                                   {u"ウ", -7.5, 17.5},
                                                   {u"スリ", -7.5, 17.5},
                                                   {u"コキ", -12.5, 17.5},
                                                   {u"ス", -7.5, 17.5},
                                                   {u"オシ", -7.5, 19.5}}};
// Finger marks 1..5 above the number.
constexpr std::array<const char16_t*, 5> kFingers = {u"Ⅰ", u"Ⅱ", u"Ⅲ", u"Ⅳ", u"Ⅴ"};

template <typename T, std::size_t N>
const T* entry(const std::array<T, N>& table, qint64 i) {
    return i >= 0 && i < qint64(N) ? &table[std::size_t(i)] : nullptr;
}

QString str(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Repeat marks across a band of half-height `half` about the middle line m.
void drawRepeatMarks(kit::Canvas& c, const MelokuRepeat& r, qreal scale, qreal m, qreal half) {
    const qreal x0 = scale * r.position;
    const qreal x1 = scale * (r.position + r.length);
    c.drawLine(x0 + 6, m - half, x0 + 6, m + half, linePaint());
    c.drawRect(x0, m - half, x0 + 3, m + half, fillPaint());
    c.drawOval(x0 + 10, m - 5, x0 + 12, m - 3, fillPaint());
    c.drawOval(x0 + 10, m + 3, x0 + 12, m + 5, fillPaint());
    c.drawLine(x1 - 6, m - half, x1 - 6, m + half, linePaint());
    c.drawRect(x1 - 3, m - half, x1, m + half, fillPaint());
    c.drawOval(x1 - 10, m - 5, x1 - 8, m - 3, fillPaint());
    c.drawOval(x1 - 10, m + 3, x1 - 8, m + 5, fillPaint());
}

QString repeatText(const MelokuRepeat& r) {
    return QString::number(r.count) + QStringLiteral("回繰り返し");
}

bool ownEvent(const MelokuScore& e, int channel, qint64 kind) {
    return e.kind == kind && e.ch == channel;
}

}  // namespace

MelokuPainterShamisen::MelokuPainterShamisen(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, 500, LineForm::Rows) {}

MelokuPainterShamisen::Style MelokuPainterShamisen::style() const {
    if (!repository) return Bunka;
    const auto& parts = repository->getData().chList;
    const auto* part = kit::at(parts, channel);
    const qint64 s = part && *part ? (*part)->style : 0;
    return s == 0 ? Bunka : s == 1 ? Katei : KenseiAoyanagi;
}

void MelokuPainterShamisen::paintPicture(kit::Canvas& canvas, int page, QSize size, int src,
                                         int dst) {
    if (pages.isEmpty()) create(size, true, channels, channel);
    // Bunka prints rows, the other styles columns; the style may have changed since create.
    lineForm = style() == Bunka ? LineForm::Rows : LineForm::Columns;
    MelokuPainterBase::paintPicture(canvas, page, size, src, dst);
}

void MelokuPainterShamisen::createScore(QSize size) {
    switch (style()) {
        case Bunka:
            createBunka(size);
            break;
        case Katei:
            createKatei(size);
            break;
        default:
            createKenseiAoyanagi(size);
            break;
    }
}

void MelokuPainterShamisen::createPicture(QSize size) {
    switch (style()) {
        case Bunka:
            scoreHeightPaper = 500;
            lineForm = LineForm::Rows;
            createPictureBunka(size);
            break;
        case Katei:
            scoreHeightPaper = 280;
            lineForm = LineForm::Columns;
            createPictureKatei(size);
            break;
        default:
            scoreHeightPaper = 500;
            lineForm = LineForm::Columns;
            createPictureKenseiAoyanagi(size);
            break;
    }
}

void MelokuPainterShamisen::textDraw(const QString& text, kit::Canvas& canvas, QPointF offset,
                                     int fontSize, QColor color, qreal letterSpacing,
                                     qreal scale) const {
    if (text.isEmpty() || scale <= 0) return;
    canvas.save();
    const bool vertical = printMode && style() != Bunka;
    QPointF at;
    if (vertical) {
        canvas.scale(1, scale);
        at = QPointF(offset.x() + size.width() / 2.0, offset.y() / scale);
    } else {
        canvas.scale(scale, 1);
        at = QPointF(offset.x() / scale, offset.y() + size.height() / 2.0);
    }
    QFont font = kit::FontRegistry::font(kit::FontRegistry::murecho, fontSize);
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    kit::drawText(canvas, text, font, at, kit::textMaxWidth(text, fontSize), color);
    canvas.restore();
}

void MelokuPainterShamisen::textDrawCursive(const QString& text, kit::Canvas& canvas,
                                            QPointF offset, int fontSize, qreal letterSpacing,
                                            qreal scale) const {
    if (text.isEmpty() || scale <= 0) return;
    canvas.save();
    QPointF at;
    if (printMode) {
        canvas.scale(1, scale);
        at = QPointF(offset.x() + size.width() / 2.0, offset.y() / scale);
    } else {
        canvas.scale(scale, 1);
        at = QPointF(offset.x() / scale, offset.y() + size.height() / 2.0);
    }
    QFont font = kit::FontRegistry::font(kit::FontRegistry::yujiSyuku, fontSize);
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    kit::drawText(canvas, text, font, at, kit::textMaxWidth(text, fontSize), kBlack);
    canvas.restore();
}

// ---------------------------------------------------------------------------
// Bunka strip: a three-line tablature, string 3 on top.

void MelokuPainterShamisen::createBunka(QSize size) {
    this->size = size;
    const MelokuData& data = repository->getData();
    const qreal W = size.width();
    const qreal H = size.height();
    const qreal m = H / 2;
    const qint64 end = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
    pages.addPage(size);
    kit::Canvas& c = pages.canvas(0);
    Q_UNUSED(W);

    // Grid: beat lines, bar lines, the three strings.
    const kit::TimeGrid grid(data.beatList, end);
    for (const qint64 t : grid.beatTicks())
        c.drawLine(6.0 * t, 0, 6.0 * t, H, kit::Paint::stroke(1, kBeat));
    for (const qint64 t : grid.barStarts())
        c.drawLine(6.0 * t, m + 24, 6.0 * t, m - 24, linePaint());
    for (const qreal y : {m - 24, m, m + 24}) c.drawLine(0, y, 6.0 * end, y, linePaint());

    // Tuning names (the one at tick 0 too).
    for (const auto& t : data.tuningList) {
        if (!t || t->ch != channel) continue;
        textDraw(Def::tuningNameShamisen(t->tuning, t->key), c, QPointF(6.0 * t->position, -80),
                 15);
    }
    for (const auto& r : data.repeatList) {
        if (!r) continue;
        drawRepeatMarks(c, *r, 6, m, 24);
        textDraw(repeatText(*r), c, QPointF(6.0 * r->position, -60), 12);
    }

    // Among simultaneous tuplets only those starting on the highest string
    // carry the bracket: the highest first string per tick.
    QHash<qint64, qint64> highestTupletString;
    for (const auto& e : data.scoreList) {
        if (!e || !ownEvent(*e, channel, MelokuScore::kindNote) || e->count < 2) continue;
        if (e->shamisenList.isEmpty()) continue;
        const qint64 s = e->shamisenList.first().stringNo;
        auto it = highestTupletString.find(e->position);
        if (it == highestTupletString.end())
            highestTupletString.insert(e->position, s);
        else if (s > *it)
            *it = s;
    }

    for (const auto& ep : data.scoreList) {
        if (!ep) continue;
        const MelokuScore& e = *ep;
        if (e.kind == MelokuScore::kindLyric) {
            if (!e.kashiList.isEmpty())
                textDraw(e.kashiList.first().text, c, QPointF(6.0 * e.position, 50 + 15 * e.ch),
                         15);
            continue;
        }
        if (e.ch != channel) continue;
        if (e.kind == MelokuScore::kindComment) {
            if (!e.commentList.isEmpty())
                textDraw(e.commentList.first().text, c, QPointF(6.0 * e.position, -60), 15);
        } else if (e.kind == MelokuScore::kindTie) {
            if (e.tieList.isEmpty()) continue;
            const MelokuTie& tie = e.tieList.first();
            const qreal x0 = 6.0 * e.position;
            const qreal x1 = x0 + 6.0 * e.length;
            auto level = [m](qint64 s) { return m + 24.0 * (3 - s) - 15; };
            QPainterPath path;
            if (tie.shape != 0) {
                path.moveTo(x0, level(tie.startString) + 6);
                path.lineTo(x1, level(tie.startString) + 6);
                path.lineTo(x1, level(tie.endString) + 6);
            } else {
                const qint64 span = qint64(x1 - x0);
                path.moveTo(x0, level(tie.startString) + 5);
                path.cubicTo(x0 + span / 4, level(tie.startString) + 15, x0 + 3 * span / 4,
                             level(tie.endString) + 15, x1, level(tie.endString) + 5);
            }
            c.drawPath(path, linePaint());
        } else if (e.kind == MelokuScore::kindNote) {
            bool bracket = false;
            if (e.count >= 2 && !e.shamisenList.isEmpty())
                bracket = highestTupletString.value(e.position) <= e.shamisenList.first().stringNo;
            drawBunkaNote(c, e, 6.0 * e.position, m, 1, bracket);
        }
    }
}

void MelokuPainterShamisen::drawBunkaNote(kit::Canvas& c, const MelokuScore& e, qreal x0, qreal M,
                                          int k, bool bracket) const {
    const bool page = k != 1;
    const qreal m = size.height() / 2.0;  // textDraw measures across the line from here
    const kit::Paint line = kit::Paint::stroke(page ? 2 : 1, kBlack);
    const qint64 len = e.length;
    const qint64 n = e.count;
    if (n < 1) return;
    const qint64 F = (len >= 16 && n == 1) ? 8 : len;
    const qint64 c2 = n < 2 ? len : len / (n - 1);  // underline length
    const qint64 d = (len <= 4 && n >= 2) ? 6 * k : 0;
    qint64 dashes = 0;
    if (n < 2) {
        if (len == 16)
            dashes = 1;
        else if (len >= 24 && len <= 31)
            dashes = 2;
        else if (len >= 32)
            dashes = (len - 32) / 8 + 3;
    }
    const qint64 circles = len < 16 ? 1 : len < 24 ? 2 : len < 32 ? 3 : (len - 32) / 8 + 4;
    const qint64 unit = 6 * k;  // px per tick
    const bool suriBrackets = repository->getData().setting.printShamisenSuri;

    qint64 highestOffset = 0;
    bool any = false;
    const qint64 pieces = qMin<qint64>(n, e.shamisenList.size());
    for (qint64 i = 0; i < pieces; ++i) {
        const MelokuShamisen& r = e.shamisenList.at(i);
        const qreal x = x0 + qreal((i + 1) * unit * F / (n + 1) + d / 2);
        const qreal N = M + 24.0 * k * (2 - r.stringNo) - 5.0 * k;
        const qreal T = N - 12.5 * k;
        const qint64 off = 24 * k * (2 - r.stringNo);
        highestOffset = any ? qMin(highestOffset, off) : off;
        any = true;
        const QColor colour = r.plectrum == 1 ? kBackStroke : kBlack;
        auto text = [&](const QString& s, qreal left, qreal top, int font, qreal spacing = 0,
                        qreal scale = 1) {
            textDraw(s, c, QPointF(left, top - m), font, colour, spacing, scale);
        };
        if (r.value == -1) {
            for (qint64 j = 0; j < circles; ++j) {
                const qreal l = x - 6 + 48.0 * k * j;
                c.drawOval(l, N, l + 10.0 * k, N + 10.0 * k, fillPaint());
            }
        } else if (r.value >= 0) {
            const qint64 v = r.value;
            qreal shift = 5;
            qreal scale = 1.0;
            if (len < 4 && v > 11) shift = 0, scale = 0.5;
            if (len < 2) shift = 0, scale = 0.5;
            if (len < 16 && v > 11 && n > 1) shift = 3, scale = 0.5;
            if (len < 8 && n > 1) shift = 3, scale = 0.5;
            if (len < 16 && n > 3) shift = 3, scale = 0.5;
            if (len < 8 && v > 11 && n > 1) shift = 2, scale = 0.5;
            if (v <= 11)
                text(str(kBunkaNumbers[std::size_t(v)]), x - 6.25 * k, T, 23 * k, 0, scale);
            else if (v == 23)
                text(str(kBunkaNumbers[23]), x - 6.25 * k, T, 23 * k, -5.0 * k, scale);
            else if (const auto* s = entry(kBunkaNumbers, v))
                text(str(*s), x - shift * k - 6.25 * k, T, 23 * k, -4.0 * k, scale);
            if (r.technique == 3 && suriBrackets) {
                if (scale == 0.5)
                    text(QStringLiteral("(   )"), page ? x - 18 - 18.75 : x - 3 - 6.25, T, 25 * k,
                         0, scale);
                else
                    text(QStringLiteral("(  )"), x - 8.0 * k - 6.25 * k, T, 25 * k, 0, scale);
            }
            for (qint64 j = 1; j <= dashes; ++j)
                text(QStringLiteral("―"), x - 5.0 * k + 48.0 * k * j - 6.25 * k, T, 25 * k);
            auto dot = [&](qreal left) {
                c.drawOval(left, N, left + 3.0 * k, N + 3.0 * k, fillPaint());
            };
            if (len == 3 || len == 6 || len == 7 || len == 12 || len == 14)
                dot(x + 18.0 * k - 6.25 * k);
            if (len == 7 || len == 14) dot(x + 26.0 * k - 6.25 * k);
            if (len == 28) {
                if (page) {
                    textDraw(QStringLiteral("・"), c, QPointF(x + 360 - 18.75, T - m), 10, colour);
                    dot(x + 396 - 18.75);
                } else {
                    dot(x + 132 - 6.25);
                }
            }
            if (r.fingering >= 1 && r.fingering <= 5)
                text(str(kFingers[std::size_t(r.fingering - 1)]), x - 7.5 * k, N - 22.5 * k,
                     15 * k);
            if (const auto* mark = entry(kBunkaTechniques, r.technique - 1)) {
                const bool suri = r.technique == 3;
                if (!(suri && suriBrackets)) {
                    const qreal dx = (r.technique == 4 && page) ? -27.5 : mark->dx * k;
                    text(str(mark->text), x + dx, N + mark->dy * k, 15 * k);
                }
            }
        }
        // Underlines, centred on the piece's slot.
        const qreal cx = x - d / 2.0;
        if (c2 > 0 && c2 <= 7) {
            const qreal half = 2.0 * c2 * k;
            c.drawLine(cx - half, N + 17.0 * k, cx + half, N + 17.0 * k, line);
            if (c2 <= 3) c.drawLine(cx - half, N + 20.0 * k, cx + half, N + 20.0 * k, line);
            if (c2 == 1) c.drawLine(cx - 2.0 * k, N + 23.0 * k, cx + 2.0 * k, N + 23.0 * k, line);
        }
    }

    if (n >= 2 && bracket && any) {
        const qreal left = x0 + qreal(unit * F / (n + 1)) - 4;
        const qreal right = x0 + qreal(unit * F * n / (n + 1)) + 4;
        const qreal mid = (left + right) / 2;
        const qreal e0 = M + highestOffset;
        c.drawLine(left, e0 - 22.0 * k, left, e0 - 26.0 * k, line);
        c.drawLine(right, e0 - 22.0 * k, right, e0 - 26.0 * k, line);
        c.drawLine(left, e0 - 26.0 * k, mid - 6.0 * k, e0 - 26.0 * k, line);
        c.drawLine(right, e0 - 26.0 * k, mid + 6.0 * k, e0 - 26.0 * k, line);
        if (page)
            textDraw(QString::number(n), c, QPointF(mid - 12, e0 - 114 - m), 48);
        else
            textDraw(QString::number(n), c, QPointF(mid - 3, e0 - 36 - m), 12);
    }
}

void MelokuPainterShamisen::createKatei(QSize size) {
    this->size = size;
    pages.addPage(size);
}

void MelokuPainterShamisen::createKenseiAoyanagi(QSize size) {
    this->size = size;
    pages.addPage(size);
}

void MelokuPainterShamisen::createPictureBunka(QSize) {}
void MelokuPainterShamisen::createPictureKatei(QSize) {}
void MelokuPainterShamisen::createPictureKenseiAoyanagi(QSize) {}

namespace {
const bool registered = MelokuPainterScore::registerPainter(
    2, [](int ch, MelokuRepository* r) { return std::make_unique<MelokuPainterShamisen>(ch, r); });
}  // namespace
