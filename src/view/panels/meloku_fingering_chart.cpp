/*
 * Paints the marks that show how the notes in the repository's fingerNoteList are played on the
 * open part's instrument. paint picks the current part and hands each note to drawEntry, which
 * drops negative values and chooses the drawing routine by the part's inst. Those routines turn
 * value and attribute into table lookups and draw dots, half dots, triangles or labels at fixed
 * canvas coordinates. Because negative values stop in drawEntry, the routines can index tables and
 * take remainders without checking for them. Several notes are drawn onto the same chart, so a
 * later mark covers an earlier one at the same spot.
 */
#include "view/panels/meloku_fingering_chart.h"

#include <QColor>
#include <QPainterPath>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view/panels/meloku_fingering_layout.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/text.h"

namespace {

using namespace fingering;

// The sector that makes a half dot: from straight down, half a turn
// clockwise, which covers the left half of the disc.
constexpr qreal kHalfStart = 1.570795;
constexpr qreal kHalfSweep = 3.14159;

kit::Paint fill(std::uint32_t argb) {
    // fromRgba keeps the alpha in the top byte, which QColor's plain QRgb constructor would drop.
    return kit::Paint::filled(QColor::fromRgba(argb));
}

// x and y are the top left corner of the dot's box, not its centre: at 20, 30 with d = 10 it spans
// 20 to 30 across and 30 to 40 down.
void dot(kit::Canvas& c, qreal x, qreal y, int d, std::uint32_t argb) {
    c.drawOval(x, y, x + d, y + d, fill(argb));
}

void halfDot(kit::Canvas& c, qreal x, qreal y, int d, std::uint32_t argb) {
    c.drawArc(x, y, x + d, y + d, kHalfStart, kHalfSweep, true, fill(argb));
}

void triangle(kit::Canvas& c, qreal x, qreal y, std::uint32_t argb) {
    QPainterPath p(QPointF(x, y));
    p.lineTo(x + kTriangle, y);
    p.lineTo(x + kTriangle / 2.0, y + kTriangle);
    p.closeSubpath();
    c.drawPath(p, fill(argb));
}

// One hole in the state its letter names.
void hole(kit::Canvas& c, char state, qreal x, qreal y, int d) {
    switch (state) {
        case 'C':
            dot(c, x, y, d, kRed);
            break;
        case 'H':
            halfDot(c, x, y, d, kRed);
            break;
        case 'S':
            dot(c, x, y, d, kOrange);
            break;
        default:  // open: no mark
            break;
    }
}

QString registerText(Register r) {
    switch (r) {
        case Register::Ro:
            return QStringLiteral("呂音");
        case Register::Kan:
            return QStringLiteral("甲音");
        case Register::Daikan:
            return QStringLiteral("大甲音");
        case Register::None:
            break;
    }
    return {};
}

QString bendText(Bend b) {
    switch (b) {
        case Bend::Meri:
            return QStringLiteral("メリ");
        case Bend::DaiMeri:
            return QStringLiteral("大メリ");
        case Bend::Kari:
            return QStringLiteral("カリ");
        case Bend::None:
            break;
    }
    return {};
}

void labels(kit::Canvas& c, Register reg, Bend bend) {
    const QString r = registerText(reg);
    if (!r.isEmpty())
        MelokuPainterFingering::textDraw(r, c, QPointF(kRegisterLabel.x, kRegisterLabel.y));
    const QString b = bendText(bend);
    if (!b.isEmpty()) MelokuPainterFingering::textDraw(b, c, QPointF(kBendLabel.x, kBendLabel.y));
}

// Returns the first table row matching the value, style and attribute, so a narrower row must
// stand before a wider one that also matches. Values from kShakuhachiTop up share one row whatever
// the style or attribute, and nullptr means nothing is drawn.
const ShakuhachiRow* shakuhachiRow(qint64 v, qint64 style, qint64 a) {
    if (v >= kShakuhachiTop) return &kShakuhachiAbove;
    for (const ShakuhachiRow& row : kShakuhachiRows) {
        if (row.value != v) continue;
        if (row.style != kAny && row.style != style) continue;
        if (a < row.altMin || a > row.altMax) continue;
        return &row;
    }
    return nullptr;
}

void shakuhachi(kit::Canvas& c, qint64 v, qint64 a, qint64 style) {
    const ShakuhachiRow* row = shakuhachiRow(v, style, a);
    if (!row) return;
    // Each row's pattern needs a letter for every hole position, as i indexes both.
    for (std::size_t i = 0; i < kShakuhachiHoles.size(); ++i)
        hole(c, row->holes[i], kShakuhachiHoles[i].x, kShakuhachiHoles[i].y, kShakuhachiDot);
    labels(c, row->reg, row->bend);
}

void shinobue(kit::Canvas& c, qint64 v) {
    // The value splits into a step and an octave: 14 gives step 2 and octave 1. The holes repeat
    // every 12 values while the register label changes, and past the listed registers only the
    // label is left out.
    const char* holes = kShinobueSteps[std::size_t(v % 12)];
    for (std::size_t i = 0; i < kShinobueX.size(); ++i)
        hole(c, holes[i], kShinobueX[i], kShinobueY, kShinobueDot);
    const qint64 octave = v / 12;
    if (octave < qint64(kShinobueRegisters.size()))
        labels(c, kShinobueRegisters[std::size_t(octave)], Bend::None);
}

// One colour per string, indexed by a - 1, so kShamisenStrings must not exceed 3.
constexpr std::array<std::uint32_t, 3> kStringColours = {kBlue, kGreen, kRed};

void shamisen(kit::Canvas& c, qint64 v, qint64 a) {
    if (a < 1 || a > kShamisenStrings) return;
    // String 2 lies on the base line, string 1 at base + step and string 3 at base - step.
    const qreal y = kShamisenLineBase - (a - 2) * kShamisenLineStep;
    const std::uint32_t colour = kStringColours[std::size_t(a - 1)];
    triangle(c, kShamisenPluckX, y, colour);
    if (v >= 1) dot(c, kShamisenStopX + kShamisenStopStep * v, y, kStringDot, colour);
}

void koto(kit::Canvas& c, const KotoLayout& k, qint64 v, qint64 a) {
    if (v < 1 || v > k.strings || a < 0 || a > qint64(kPressDots.size())) return;
    const qreal y = k.lineBase + k.lineStep * v;
    dot(c, k.pluckX, y, kStringDot, kRed);
    if (a == 0) return;
    // a = 0 has drawn the pluck dot alone; 1 and up choose the press dot at a - 1, whose shift is
    // taken off both x and y to place a dot of its own size.
    const PressDot& p = kPressDots[std::size_t(a - 1)];
    dot(c, k.pressX - p.shift, y - p.shift, p.size, kRed);
}

void taishou(kit::Canvas& c, qint64 v) {
    triangle(c, kTaishouPluck.x, kTaishouPluck.y, kGreen);
    if (v < 1) return;
    KeyOffset key{0, 0};  // a value without a key of its own marks the origin
    // Values below kTaishouFirstKey give a negative index, hence the signed type and the check at
    // both ends before the table is read.
    const qint64 i = v - kTaishouFirstKey;
    if (i >= 0 && i < qint64(kTaishouKeys.size())) key = kTaishouKeys[std::size_t(i)];
    dot(c, kTaishouKeyOrigin.x + key.kx, kTaishouKeyOrigin.y + key.ky, kStringDot, kRed);
}

void taiko(kit::Canvas& c, qint64 v, qint64 a) {
    if (v != 0 && v != 1) return;  // the hand: left or right
    const TaikoStroke& s = a == 1 ? kTaikoRim : kTaikoHead;
    // v is 0 or 1 here, so it picks x0 or x0 + dx.
    dot(c, s.x0 + s.dx * v, s.y, kTaikoDot, kRed);
}

void narimono(kit::Canvas& c, qint64 a) {
    if (a < 1 || a > qint64(kNarimonoLines.size())) return;
    const Point& p = kNarimonoLines[std::size_t(a - 1)];
    dot(c, p.x, p.y, kStringDot, kRed);
}

void biwa(kit::Canvas& c, qint64 v, qint64 a) {
    if (a < 1 || a > kBiwaStrings) return;
    const qreal y = kBiwaLineBase - (a - 2) * kBiwaLineStep;
    triangle(c, kBiwaPluckX, y, kRed);
    if (v >= 1) dot(c, kBiwaFretX + kBiwaFretStep * v, y, kStringDot, kRed);
}

void hichiriki(kit::Canvas& c, qint64 v) {
    // Values count from 1, so v = 1 reads entry 0; 0 and values past the table fall back to the
    // closed pattern.
    const char* holes = v >= 1 && v <= qint64(kHichirikiValues.size())
                            ? kHichirikiValues[std::size_t(v - 1)]
                            : kHichirikiClosed;
    for (std::size_t i = 0; i < kHichirikiHoles.size(); ++i)
        hole(c, holes[i], kHichirikiHoles[i].x, kHichirikiHoles[i].y, kGagakuDot);
}

void ryuteki(kit::Canvas& c, qint64 v) {
    // The pattern repeats after the table's last step, so higher values need no entries of their
    // own.
    const char* holes = kRyutekiSteps[std::size_t(v % qint64(kRyutekiSteps.size()))];
    for (std::size_t i = 0; i < kRyutekiX.size(); ++i)
        hole(c, holes[i], kRyutekiX[i], kRyutekiY, kGagakuDot);
}

void pipe(kit::Canvas& c, int index) {
    // An index outside the table, such as -1, marks no pipe, and the rest of a chord is still
    // drawn.
    if (index < 0 || index >= int(kShouPipes.size())) return;
    const Point& p = kShouPipes[std::size_t(index)];
    dot(c, p.x, p.y, kShouDot, kRed);
}

void shou(kit::Canvas& c, qint64 v, qint64 a) {
    if (a == 1 && v < qint64(kShouSingle.size())) {
        pipe(c, kShouSingle[std::size_t(v)]);
    } else if (a == 2 && v < qint64(kShouChords.size())) {
        for (int index : kShouChords[std::size_t(v)]) pipe(c, index);
    }
}

// Gagaku winds mark single notes (type 1) only; the shou also its chords.
constexpr qint64 kGagakuSingle = 1;

}  // namespace

void MelokuPainterFingering::textDraw(const QString& text, kit::Canvas& canvas, QPointF offset) {
    kit::drawText(canvas, text, kit::FontRegistry::defaultFont(kLabelSize), offset,
                  kit::textMaxWidth(text, kLabelSize));
}

void MelokuPainterFingering::drawEntry(kit::Canvas& c, qint64 kind, qint64 style, qint64 v,
                                       qint64 a) {
    // -1 is a rest; no other negative value names a fingering either.
    if (v < 0) return;
    switch (kind) {
        case 0:
            return shakuhachi(c, v, a, style);
        case 1:
            return shinobue(c, v);
        case 2:
        case 6:
            return shamisen(c, v, a);
        case 3:
            return koto(c, kKoto, v, a);
        case 4:
            return koto(c, kKoto17, v, a);
        case 5:
            return taishou(c, v);
        case 7:
            return taiko(c, v, a);
        case 8:
            return narimono(c, a);
        case 9:
            return biwa(c, v, a);
        case 10:
            if (a == kGagakuSingle) hichiriki(c, v);
            return;
        case 11:
            if (a == kGagakuSingle) ryuteki(c, v);
            return;
        case 12:
            return shou(c, v, a);
        default:  // Western staff and lyrics have nothing to finger
            return;
    }
}

void MelokuPainterFingering::paint(kit::Canvas& canvas, QSize) const {
    const MelokuData& data = repository.getData();
    // An open part index out of range, or an empty slot in the list, leaves the canvas untouched.
    if (data.ch < 0 || data.ch >= data.chList.size()) return;
    const auto& part = data.chList[data.ch];
    if (!part) return;
    for (const NoteSet& n : data.fingerNoteList)
        drawEntry(canvas, part->inst, part->style, n.value, n.attr);
}
