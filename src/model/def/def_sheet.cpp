#include "model/def/def_sheet.h"

#include <QStringList>
#include <algorithm>
#include <limits>

#include "model/def/def_instrument.h"
#include "model/def/def_wide.h"
#include "model/document/meloku_ch_data.h"

namespace Def {
namespace {

// Decimal integer with an optional sign; nothing for anything else (also an
// empty field and a number too large for 64 bits).
std::optional<qint64> toNumber(QStringView text) {
    // Qt's own conversion forgives surrounding blanks; a field of the
    // document format does not.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (i == text.size()) return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < u'0' || text[k] > u'9') return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

qint64 toIntOrZero(QStringView text) {
    return toNumber(text).value_or(0);
}

QStringList splitFields(const QString& line) {
    QString text = line;
    text.remove(u'\r');
    return text.split(u',', Qt::KeepEmptyParts);
}

// The bar length of a signature the editor can make (numerator 1 to 32,
// denominator 1 to 32 and a power of two), else 0: such a marker is skipped,
// just as the reader drops it, so a bar is never shorter than one tick and
// nothing divides by zero.
qint64 validBarTicks(const QList<qint64>& signature) {
    if (signature.size() < 2) return 0;
    const qint64 numerator = signature.at(0);
    const qint64 denominator = signature.at(1);
    if (numerator < 1 || numerator > 32) return 0;
    if (denominator < 1 || denominator > 32 || (denominator & (denominator - 1)) != 0) return 0;
    return 32 * numerator / denominator;
}

qint64 barTicks(const MelokuBeat& beat) {
    return validBarTicks(beat.signature);
}

qint64 clampBarTicks(__int128 bars, const QList<qint64>& signature) {
    const __int128 ticks = bars * validBarTicks(signature);
    return static_cast<qint64>(std::clamp<__int128>(ticks, -maxBarTicks, maxBarTicks));
}

// Non-negative remainder; m is positive.
__int128 floorMod(__int128 a, __int128 m) {
    const __int128 r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

qint64 sheetMaxRow(qint64 lastPos, bool printMode,
                   const QList<std::shared_ptr<MelokuBeat>>& beats) {
    // 128-bit arithmetic: positions and bars read from a file may be anything,
    // and the result saturates instead of overflowing.
    if (!printMode) return saturate(__int128(lastPos) - floorMod(lastPos, 256) + 512);

    QList<const MelokuBeat*> valid;
    for (const auto& beat : beats) {
        if (beat && barTicks(*beat) > 0) valid.append(beat.get());
    }
    if (valid.isEmpty()) return 0;

    // Find the section that holds the last position: its first tick is the sum
    // of the whole bars of the sections before it. A last position before the
    // first section (a negative one) is measured on the first section's grid.
    __int128 start = 0;
    __int128 holdingStart = 0;
    qint64 holdingBar = barTicks(*valid.first());
    for (qsizetype i = 0; i + 1 < valid.size(); ++i) {
        const MelokuBeat& beat = *valid.at(i);
        start += barsToTicks(beat.bar, valid.at(i + 1)->bar, beat.signature);
        if (start <= lastPos) {
            holdingStart = start;
            holdingBar = barTicks(*valid.at(i + 1));
        }
    }
    const __int128 d = floorMod(__int128(lastPos) - holdingStart, holdingBar);
    return saturate(__int128(lastPos) - d + holdingBar);
}

qint64 barsToTicks(qint64 bars, const QList<qint64>& signature) {
    return clampBarTicks(bars, signature);
}

qint64 barsToTicks(qint64 fromBar, qint64 toBar, const QList<qint64>& signature) {
    return clampBarTicks(__int128(toBar) - fromBar, signature);
}

int selectedInst(const MelokuChData& part) {
    switch (InstKind(part.inst)) {
        case InstKind::Shinobue:
        case InstKind::Taishou:
        case InstKind::Taiko:
            return 1;
        case InstKind::Shakuhachi:
        case InstKind::Koto:
        case InstKind::Koto17:
            return 3;
        case InstKind::Shamisen:
            if (part.style == 0) return 1;
            if (part.style == 1) return 3;
            return 2;
        default:
            // Every other kind is its own group (sanshin, narimono to lyrics
            // pitch, and kinds no document should hold, which then print
            // with nothing else).
            return static_cast<int>(std::clamp<qint64>(part.inst, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
    }
}

bool hasCleanCopy(const MelokuChData& part) {
    const qint64 kind = notationKind(part.inst, part.subInst);
    return kind >= 0 && kind != kindNumber(InstKind::Seiyou) && kind < kindNumber(InstKind::Lyrics);
}

QStringList splitStringToString(const QString& line) {
    return splitFields(line);
}

QList<qint64> splitStringToInt(const QString& line) {
    const QStringList fields = splitFields(line);
    QList<qint64> numbers;
    numbers.reserve(fields.size());
    for (const QString& field : fields) numbers.append(toIntOrZero(field));
    return numbers;
}

qint64 fieldToInt(QStringView field) {
    return toIntOrZero(field);
}

std::optional<qint64> fieldToNumber(QStringView field) {
    return toNumber(field);
}

QList<qint64> splitStringVersionToInt(const QString& version) {
    QString text = version;
    text.remove(u'\r');
    QList<qint64> numbers;
    text.replace(u'-', u'.');
    qsizetype index = 0;
    for (const QString& piece : text.split(u'.')) {
        if (piece.isEmpty()) break;
        if (index == 3) {
            if (piece == u"a" || piece == u"alpha") {
                numbers.append(1);
            } else if (piece == u"b" || piece == u"beta") {
                numbers.append(2);
            } else if (piece == u"r" || piece == u"release") {
                numbers.append(3);
            } else {
                numbers.append(toIntOrZero(piece));
            }
        } else {
            numbers.append(toIntOrZero(piece));
        }
        ++index;
    }
    return numbers;
}

namespace {
// A missing entry reads as 0, so a short list compares as if padded.
qint64 entry(std::span<const qint64> version, size_t i) {
    return i < version.size() ? version[i] : 0;
}

qint64 entry(const QList<qint64>& version, qsizetype i) {
    return i < version.size() ? version.at(i) : 0;
}

std::span<const qint64> spanOf(const QList<qint64>& list) {
    return {list.constData(), size_t(list.size())};
}
}  // namespace

bool versionRightIsOld(const QList<qint64>& left, const QList<qint64>& right) {
    return versionRightIsOldView(spanOf(left), spanOf(right));
}

bool versionRightIsOldView(std::span<const qint64> left, std::span<const qint64> right) {
    for (size_t i = 0; i < 5; ++i) {
        if (entry(right, i) < entry(left, i)) return true;
        if (entry(right, i) > entry(left, i)) return false;
    }
    return false;
}

bool versionRightIsNew(const QList<qint64>& left, const QList<qint64>& right) {
    for (qsizetype i = 0; i < 2; ++i) {
        if (entry(left, i) < entry(right, i)) return true;
        if (entry(left, i) > entry(right, i)) return false;
    }
    return entry(right, 2) >= entry(left, 2);
}

}  // namespace Def
