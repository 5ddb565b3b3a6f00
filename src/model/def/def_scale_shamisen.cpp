// Shamisen palette: positions 0 to 24 of the three strings, merged by pitch
// from the highest to the lowest so that the rows of one pitch on different
// strings stand together (the higher string first), then the symbol rows.
// The notation style only chooses the labels; the tuning chooses the merge.

#include <array>
#include <cstddef>

#include "model/def/def_scale_frame.h"
#include "model/def/def_tuning.h"

namespace Def::scale {
namespace {

constexpr int kTopPosition = 24;
constexpr int kStyleCount = 4;

// 本調子, 二上り, 三下り, 一下り（三上り）, 六下り.
constexpr int kTuningCount = 5;

// Halfwidth middle dot: one per octave above the first in the Katei, Kensei
// and Aoyanagi marks.
constexpr char16_t kDot = u'\uFF65';

constexpr std::array<const char16_t*, 3> kStringNames = {u"一の糸", u"二の糸", u"三の糸"};

// Bunka: the same marks on every string, by position.
constexpr std::array<const char16_t*, 25> kBunka = {
    u"0",  u"1",  u"2",  u"3",  u"#",  u"4",  u"5",  u"6",  u"7",  u"8",  u"9",  u"♭", u"10",
    u"11", u"12", u"13", u"1#", u"14", u"15", u"16", u"17", u"18", u"19", u"1♭", u"20"};

// Katei: one octave of marks per string; the octaves above add dots.
constexpr std::array<const char16_t*, 12> kKateiHigh = {u"1", u"2", u"3", u"4",  u"4#", u"5",
                                                        u"6", u"7", u"8", u"8#", u"9",  u"×"};
constexpr std::array<const char16_t*, 12> kKateiKanji = {
    u"一", u"二", u"三", u"四", u"四#", u"五", u"六", u"七", u"八", u"八#", u"九", u"十"};

// Kensei and Aoyanagi: numerals of the pitch above the open first string.
constexpr std::array<const char16_t*, 12> kNumerals = {u"1",  u"1#", u"2",  u"2#", u"3",  u"4",
                                                       u"4#", u"5",  u"5#", u"6",  u"7♭", u"7"};

QString dots(int count) {
    return QString(count, QChar(kDot));
}

QString mark(int style, int stringNo, int position, int pitch) {
    switch (style) {
        case 1: {
            const std::size_t i = static_cast<std::size_t>(position % 12);
            const QString octave = dots(position / 12);
            if (stringNo == 3) return QString::fromUtf16(kKateiHigh[i]) + octave;
            // The lowest string is told apart from the middle one by a small ｲ.
            const QString prefix = stringNo == 1 ? QStringLiteral("\uFF72") : QString();
            return prefix + QString::fromUtf16(kKateiKanji[i]) + octave;
        }
        case 2:
        case 3:
            if (pitch == 0) return dots(1) + QStringLiteral("7");
            // The numerals are written for pitches up to 36; the two highest
            // positions of string 3 in a tuning whose third string lies 14
            // semitones up go on with the same pattern, a third dot.
            return QString::fromUtf16(kNumerals[static_cast<std::size_t>((pitch - 1) % 12)]) +
                   dots((pitch - 1) / 12);
        default:
            return QString::fromUtf16(kBunka[static_cast<std::size_t>(position)]);
    }
}

}  // namespace

// A style or tuning outside the tables can only come from a damaged document;
// such a part is built in the Bunka style and in the first tuning.
void buildShamisen(MelokuScale& s, int style, int tuning) {
    if (style < 0 || style >= kStyleCount) style = 0;
    if (tuning < 0 || tuning >= kTuningCount) tuning = 0;
    const std::array<int, 4> offset = {0, 0, static_cast<int>(Def::tuningShamisen(tuning, 2)),
                                       static_cast<int>(Def::tuningShamisen(tuning, 3))};

    for (int pitch = offset[3] + kTopPosition; pitch >= 0; --pitch) {
        bool first = true;
        for (int stringNo = 3; stringNo >= 1; --stringNo) {
            const int position = pitch - offset[static_cast<std::size_t>(stringNo)];
            if (position < 0 || position > kTopPosition) continue;
            Entry e{0, position,
                    QString::fromUtf16(kStringNames[static_cast<std::size_t>(stringNo - 1)]) +
                        u' ' + mark(style, stringNo, position, pitch)};
            e.stringNo = stringNo;
            appendRow(s, first ? kStyleSlotFirst : kStyleSlotMore, e, kAttrStringNo);
            first = false;
        }
    }

    // No breath mark on the shamisen. The symbol rows carry string 1.
    for (Shared which : {Shared::Rest, Shared::Comment, Shared::Tie, Shared::Lyric1, Shared::Lyric2,
                         Shared::Lyric3}) {
        Entry e = sharedRow(which);
        e.stringNo = 1;
        appendRow(s, generalStyle(e, true), e, kAttrStringNo);
    }
}

}  // namespace Def::scale
