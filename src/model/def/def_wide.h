#pragma once
// Positions, lengths and pitches come from documents and imports and may be
// anything; the formulas that combine them are worked out in 128 bits and the
// result saturates to the 64 bits the program keeps.

#include <QtGlobal>
#include <limits>

namespace Def {

using Wide = __int128;

constexpr qint64 saturate(Wide value) {
    constexpr qint64 lo = std::numeric_limits<qint64>::min();
    constexpr qint64 hi = std::numeric_limits<qint64>::max();
    return value < lo ? lo : value > hi ? hi : static_cast<qint64>(value);
}

}  // namespace Def
