// The shakuhachi painter's clean-copy pages: the line picture with its
// tuning labels, the columns shared with the koto layout, and the part's
// notes written down the columns by the same rules as the strip.

#include <QPainterPath>
#include <algorithm>

#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/column_layout.h"
#include "view_sheet_music/meloku_view_score_shakuhachi.h"

namespace {

constexpr qreal kTick = columns::tickHeight;
constexpr int kTuningFont = 40;
const kit::Paint kStroke = kit::Paint::stroke(2.0);
const kit::Paint kFill = kit::Paint::filled();
const kit::Paint kShade = kit::Paint::filled(QColor(0xFFF5F5F5u));

// The glyphs down a printed column. X is the column's left edge (moved
// left for a chord's later note), W a piece's place down the column; text
// positions are anchors of the text routines, which set a text 140 px right
// of its anchor on paper.
class PageGlyphs : public ShakuhachiGlyphs {
  public:
    explicit PageGlyphs(MelokuPainterShakuhachi& painter) : p_(painter) {}

    // The column that holds the next event: its canvas, left edge and first tick.
    void setColumn(kit::Canvas* canvas, qreal left, qint64 firstTick) {
        c_ = canvas;
        left_ = left;
        first_ = firstTick;
    }

    void shortRest(const ShakuhachiPiece& p) override {
        text(QStringLiteral("ゝ"), X(p) - 80, W(p) - 40, 80, 1);
    }
    void restCircle(const ShakuhachiPiece& p, int repeat) override {
        QPointF at;
        if (kit::Canvas* c = later(p, repeat, 65, at))
            c->drawOval(at.x(), at.y() - 35, at.x() + 70, at.y() + 35, kStroke);
    }
    void hole(const ShakuhachiPiece& p, int i, int digit) override {
        const qreal l = X(p) + 40 + 40 * i, r = l + 40;
        const qreal t = W(p) - 20, b = W(p) + 20;
        switch (digit) {
            case 1:
                c_->drawOval(l, t, r, b, kStroke);
                break;
            case 2:
                c_->drawOval(l, t, r, b, kFill);
                break;
            case 3:
                c_->drawOval(l, t, r, b, kStroke);
                c_->drawArc(l, t, r, b, 1.570795, 3.14159, true, kFill);
                break;
            case 4:
                c_->drawOval(l, t, r, b, kShade);
                break;
            default:
                break;
        }
    }
    void mainKana(const ShakuhachiPiece& p, const QString& kana, qreal q) override {
        text(kana, X(p) - 100 * q, W(p) - 100 * q * p.squeeze, int(120 * q), p.squeeze);
    }
    void secondKana(const ShakuhachiPiece& p, const QString& kana, qreal q, bool afterHa) override {
        text(kana, X(p) - 120, W(p) - (afterHa ? 80 : 20) * p.squeeze, int(60 * q), p.squeeze);
    }
    void commaMark(const ShakuhachiPiece& p) override {
        text(QStringLiteral("、"), X(p) - 72, W(p) - 192 * p.squeeze, 160, p.squeeze);
    }
    void markChar(const ShakuhachiPiece& p, const QString& ch, int i, bool afterU) override {
        const qreal d = afterU ? 8 : 0;
        text(ch, X(p) - 60 - d, W(p) - 24 * p.squeeze - d + 28 * i, 40, p.squeeze);
    }
    void registerMark(const ShakuhachiPiece& p, int reg, int school) override {
        const qreal x = X(p) - 20;
        const qreal g = p.squeeze;
        if (reg == 2) {
            text(QStringLiteral("大"), x, W(p) - 120 * g, 60, g);
            text(QStringLiteral("甲"), x, W(p) - 68 * g, 60, g);
        } else if (reg == 1) {
            text(QStringLiteral("甲"), x, W(p) - 100 * g, 60, g);
        } else {
            text(school == 0 ? QStringLiteral("呂") : QStringLiteral("乙"), x, W(p) - 100 * g, 60,
                 g);
        }
    }
    void lengthDot(const ShakuhachiPiece& p, int which) override {
        static constexpr qreal ends[3][2] = {{70, 90}, {106, 122}, {610, 622}};
        down(X(p) + 100, W(p) + ends[which][0], W(p) + ends[which][1]);
    }
    void dash(const ShakuhachiPiece& p, int i) override {
        QPointF at;
        if (kit::Canvas* c = later(p, i, 100, at))
            c->drawLine(at.x(), at.y() - 52, at.x(), at.y() + 72, kStroke);
    }
    void quarterLine(const ShakuhachiPiece& p) override { down(X(p) + 188, W(p) - 92, W(p) + 92); }
    void pairLine(const ShakuhachiPiece& p, int a) override {
        if (a == 1)
            down(X(p) + 188, W(p) - 40, W(p) + 48);
        else
            down(X(p) + 188, W(p) - 52, W(p) + 40);
    }
    void singleEighth(const ShakuhachiPiece& p) override {
        down(X(p) + 188, W(p) - 44, W(p) + 44);
        c_->drawLine(X(p) + 188, W(p) - 12, X(p) + 212, W(p) + 12, kStroke);
    }
    void shortLines(const ShakuhachiPiece& p, qint64 o) override {
        down(X(p) + 188, W(p) - 12.0 * o, W(p) + 12.0 * o);
        down(X(p) + 200, W(p) - 12.0 * o, W(p) + 12.0 * o);
        if (o == 1) down(X(p) + 212, W(p) - 12, W(p) + 12);
    }
    void kinkoLines(const ShakuhachiPiece& p, qint64 o) override {
        down(X(p) + 100, W(p) - 14.0 * o, W(p) + 14.0 * o);
        if (o <= 3) down(X(p) + 84, W(p) - 14.0 * o, W(p) + 14.0 * o);
        if (o == 1) down(X(p) + 108, W(p) - 14, W(p) + 14);
    }
    void beatCircle(const ShakuhachiPiece& p) override {
        c_->drawOval(X(p) + 148, W(p) - 96, X(p) + 180, W(p) - 64, kStroke);
    }
    void beatMark(const ShakuhachiPiece& p, int s) override {
        text(QStringLiteral("、"), X(p) - 140.0 * s - 4, W(p) - 20.0 * s - 100, 160, 1);
    }
    void longBeatMark(const ShakuhachiPiece& p, int l) override {
        text(QStringLiteral("、"), X(p) - 14.0 * l - 4, W(p) + 14.0 * l - 100, 160, 1);
    }
    void bracket(qint64 position, qint64 d, qint64 n, qreal chord) override {
        const qreal x = left_ + chord;
        const qint64 y0 = columns::tickHeight * (position - first_);
        const qreal ya = qreal(y0 + columns::tickHeight * d / (n + 1) - 16);
        const qreal yb = qreal(y0 + columns::tickHeight * n * d / (n + 1) + 16);
        const qreal mid = (ya + yb) / 2;
        c_->drawLine(x + 60, ya, x + 44, ya, kStroke);
        c_->drawLine(x + 60, yb, x + 44, yb, kStroke);
        down(x + 44, ya, mid - 24);
        down(x + 44, yb, mid + 24);
        p_.textDraw(QString::number(n), *c_, {x - 128, mid - 36}, 48);
    }

  private:
    // A mark every further 8 ticks of a long note or rest: in the column
    // that holds its tick, so that it continues at the top of the part's
    // next column rather than below the frame.
    kit::Canvas* later(const ShakuhachiPiece& p, int eighths, qreal dx, QPointF& at) {
        if (eighths == 0) {
            at = QPointF(X(p) + dx, W(p));
            return c_;
        }
        return columns::spotOf(p_, p.at / kTick + 8.0 * eighths, p.chord + dx, 0, at);
    }
    qreal X(const ShakuhachiPiece& p) const { return left_ + p.chord; }
    // The rules place a piece from tick 0; the column starts at its first tick.
    qreal W(const ShakuhachiPiece& p) const { return p.at - kTick * qreal(first_); }
    void down(qreal x, qreal y1, qreal y2) { c_->drawLine(x, y1, x, y2, kStroke); }
    void text(const QString& t, qreal x, qreal y, int size, qreal squeeze) {
        p_.textDrawCursive(t, *c_, {x, y}, size, squeeze);
    }

    MelokuPainterShakuhachi& p_;
    kit::Canvas* c_ = nullptr;
    qreal left_ = 0;
    qint64 first_ = 0;
};

}  // namespace

void MelokuPainterShakuhachi::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    if (!repository) return;
    bars_ = grid.barList();
    // A shakuhachi column rules its bars only: the beats are read from the
    // rhythm marks beside the notes.
    columns::drawLineFurniture(line, repository->getData(), bars_, printedEnd(),
                               columns::BeatLines::None);
}

void MelokuPainterShakuhachi::drawTuning(kit::Canvas& canvas, const MelokuTuning& tuning,
                                         QPointF anchor, const kit::NotationStyle::Texts& texts) {
    const QString name = Def::tuningNameShakuhachi(tuning.tuning);
    if (!printMode) {
        textAt(canvas, name, anchor, texts.tuning, texts.labelFont);
        return;
    }
    // The tuning at the start is written in the title block, not beside the
    // column; a later one stands whole in the column that holds its tick.
    if (tuning.position == 0) return;
    const qreal y = columns::labelTop(*this, tuning.position, anchor.y(),
                                      kit::verticalTextLength(name, kTuningFont), printedEnd());
    textAt(canvas, name, QPointF(anchor.x(), y), texts.tuning, kTuningFont);
}

void MelokuPainterShakuhachi::drawPageNote(kit::Canvas& canvas, qsizetype index,
                                           const MelokuScore& event, QPointF anchor) {
    const MelokuLinePoint at = realPos(event.position);
    // A note is written whole in the column of its start; its later length
    // marks follow the ticks they fall on.
    PageGlyphs glyphs(*this);
    glyphs.setColumn(&canvas, anchor.x(), event.position - at.x);
    ShakuhachiRules::drawNote(context_, index, state_, glyphs);
}
