#pragma once
// Sheet length, print layout groups, and the splitting of document lines and
// version texts.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "model/document/meloku_ch_data.h"

namespace Def {

// How many ticks the sheet runs to for the document's last used position.
// On screen: the last position cut down to a multiple of 256, plus 512.
// On paper: the end of the bar that holds the last position, the bars taken
// from the time signatures (0 without any); a position before a later time
// signature ends the bar of the section it lies in. A time signature the editor could
// not have made (numerator outside 1..32, denominator not 1, 2, 4, 8, 16 or 32)
// is skipped, and results beyond the 64-bit range saturate.
qint64 sheetMaxRow(qint64 lastPos, bool printMode, const QList<MelokuBeatPtr>& beats);

// Ticks of `bars` bars of a time signature [numerator, denominator], the
// one rule every view and the sheet length use. A signature the editor could
// not have made (as above) has bars of 0 ticks, so a loop that steps through
// its bars draws none. The result is clamped to +-maxBarTicks, so that a few
// of them still add up without overflow.
inline constexpr qint64 maxBarTicks = std::numeric_limits<qint64>::max() / 4;
qint64 barsToTicks(qint64 bars, const QList<qint64>& signature);
// The same for the bars from fromBar up to toBar (negative when toBar lies
// before fromBar); the difference of two bar numbers may exceed 64 bits.
qint64 barsToTicks(qint64 fromBar, qint64 toBar, const QList<qint64>& signature);

// The print layout group of a part: parts of one group share a page layout.
int selectedInst(const MelokuChData& part);
// Whether a part has clean-copy pages: it is written in a notation that
// prints (a Western staff does not; a lyrics part, and a lyrics-pitch part
// whose sub-kind names no notation, have none at all).
bool hasCleanCopy(const MelokuChData& part);

// The comma-separated fields of one document line, carriage returns removed.
// Empty fields count; the empty line is one empty field.
QStringList splitStringToString(const QString& line);
// The same fields read as decimal integers; a field that is not one gives 0.
QList<qint64> splitStringToInt(const QString& line);
// One field as a number: a decimal whole number with an optional sign and
// nothing else around it (" 8" and "8 " are not numbers); anything else,
// and a number beyond 64 bits, is 0.
qint64 fieldToInt(QStringView field);
// The same, but nothing for a field that is no such number.
std::optional<qint64> fieldToNumber(QStringView field);

// The version of this program: shown in the main window and compared with
// the version a document was written by.
inline constexpr QStringView versionText = u"3.0.0-release.1";

// "3.0.0-release.1" -> 3, 0, 0, 3, 1. Pieces split at "." and "-", read up to
// the first empty piece; the fourth piece may be a/alpha, b/beta, r/release.
QList<qint64> splitStringVersionToInt(const QString& version);
// Both comparisons read a missing entry of a short list as 0.
// True when right is strictly older than left over all five numbers.
bool versionRightIsOld(const QList<qint64>& left, const QList<qint64>& right);
// The same on plain arrays, for the readers that compare a line's file
// version at every step and must not build a list each time.
bool versionRightIsOldView(std::span<const qint64> left, std::span<const qint64> right);
// True when right is the same as or newer than left in major, minor and patch.
bool versionRightIsNew(const QList<qint64>& left, const QList<qint64>& right);

}  // namespace Def
