// Sanshin palette: the positions of the three strings in kunkunshi notation,
// many in two or three written variants (alternatives), merged across the
// strings from the highest pitch to the lowest, then the symbol rows. The
// alternative number is stored in the note and picks its written label, so
// the columns below must never be renumbered.

#include <array>
#include <cstddef>

#include "model/def/def_scale_frame.h"
#include "model/def/def_tuning.h"

namespace Def::scale {
namespace {

constexpr int kTopPosition = 24;

// 本調子, 二揚, 三下げ, 一二揚, 一揚.
constexpr int kTuningCount = 5;

// String names by string number 1 (lowest) to 3.
constexpr std::array<const char16_t*, 3> kStringNames = {u"男絃", u"中絃", u"女絃"};

using Alts = std::array<const char16_t*, 3>;

// One line per position, 24 at the top; per string the marks of alternatives
// 0, 1, 2 (nullptr: no such alternative; no alternative 0: no slot).
struct Line {
    Alts string3;
    Alts string2;
    Alts string1;
};
constexpr std::array<Line, kTopPosition + 1> kMarks = {{
    {{u"点イ工"}, {}, {}},
    {{u"点イ尺#", u"点イ尺"}, {}, {}},
    {{u"点イ尺", u"点イ尺♭"}, {}, {}},
    {{u"イ九"}, {}, {}},
    {{u"イ八#"}, {}, {}},
    {{u"イ八"}, {u"イ工"}, {u"イ上"}},
    {{u"イ七#", u"イ七"}, {u"イ尺#", u"イ尺"}, {u"イ四#", u"イ下老#", u"イ下老"}},
    {{u"イ七"}, {u"イ尺", u"イ中#"}, {u"イ四", u"イ下老", u"イ老"}},
    {{u"イ六"}, {u"イ中"}, {u"イ老", u"ロ六"}},
    {{u"イ五#"}, {u"イ上#", u"ロ八#"}, {u"イ乙#", u"ロ五#"}},
    {{u"イ五"}, {u"イ上", u"ロ八"}, {u"イ乙", u"ロ五"}},
    {{u"イ工#"}, {u"イ四#", u"ロ七#"}, {u"イ合#"}},
    {{u"イ工"}, {u"イ四", u"ロ七"}, {u"イ合"}},
    {{u"イ尺#", u"イ尺"}, {u"イ老", u"ロ六"}, {u"ロ尺#", u"ロ尺"}},
    {{u"イ尺", u"イ尺♭"}, {u"ロ五#"}, {u"ロ尺", u"ロ尺♭", u"ロ中#"}},
    {{u"九", u"下八"}, {u"ロ五"}, {u"ロ中"}},
    {{u"八#"}, {u"下尺#"}, {u"ロ上#"}},
    {{u"八"}, {u"下尺"}, {u"ロ上"}},
    {{u"七#", u"七"}, {u"尺#", u"尺"}, {u"下老#", u"下老"}},
    {{u"七"}, {u"尺", u"尺♭", u"中#"}, {u"下老", u"老"}},
    {{u"六"}, {u"中"}, {u"老"}},
    {{u"五#"}, {u"上#"}, {u"乙#"}},
    {{u"五"}, {u"上"}, {u"乙"}},
    {{u"工#"}, {u"四#"}, {u"合#"}},
    {{u"工"}, {u"四"}, {u"合"}},
}};

const Alts& marksOf(int stringNo, int value) {
    const Line& line = kMarks[static_cast<std::size_t>(kTopPosition - value)];
    return stringNo == 3 ? line.string3 : stringNo == 2 ? line.string2 : line.string1;
}

// The slots of one string from its highest position down.
struct StringSlots {
    int stringNo;
    int offset;
    QList<int> values;
};

StringSlots slotsOf(int stringNo, int offset) {
    StringSlots out{stringNo, offset, {}};
    for (int value = kTopPosition; value >= 0; --value) {
        if (marksOf(stringNo, value)[0]) out.values.append(value);
    }
    return out;
}

}  // namespace

// A tuning outside the table can only come from a damaged document; such a
// part is merged with the offsets of the first tuning. The style option plays
// no part.
void buildSanshin(MelokuScale& s, int tuning) {
    if (tuning < 0 || tuning >= kTuningCount) tuning = 0;
    const int offset2 = static_cast<int>(Def::tuningSanshin(tuning, 2));
    const int offset3 = static_cast<int>(Def::tuningSanshin(tuning, 3));

    // Highest string first, so that on equal pitch it wins.
    std::array<StringSlots, 3> strings = {slotsOf(3, offset3), slotsOf(2, offset2), slotsOf(1, 0)};
    std::array<qsizetype, 3> cursor = {0, 0, 0};
    bool havePitch = false;
    int lastPitch = 0;

    for (;;) {
        int best = -1;
        int bestPitch = 0;
        for (int i = 0; i < 3; ++i) {
            const StringSlots& str = strings[static_cast<std::size_t>(i)];
            const qsizetype c = cursor[static_cast<std::size_t>(i)];
            if (c >= str.values.size()) continue;
            const int pitch = str.values[c] + str.offset;
            if (best < 0 || pitch > bestPitch) {
                best = i;
                bestPitch = pitch;
            }
        }
        if (best < 0) break;

        const StringSlots& str = strings[static_cast<std::size_t>(best)];
        const int value = str.values[cursor[static_cast<std::size_t>(best)]++];
        const Alts& alts = marksOf(str.stringNo, value);
        const QString name =
            QString::fromUtf16(kStringNames[static_cast<std::size_t>(str.stringNo - 1)]);
        for (std::size_t alt = 0; alt < alts.size() && alts[alt]; ++alt) {
            Entry e{0, value, name + u' ' + QString::fromUtf16(alts[alt])};
            e.alt = static_cast<int>(alt);
            e.stringNo = str.stringNo;
            const bool newPitch = alt == 0 && (!havePitch || bestPitch != lastPitch);
            appendRow(s, newPitch ? kStyleSlotFirst : kStyleSlotMore, e, kAttrAlt | kAttrStringNo);
        }
        havePitch = true;
        lastPitch = bestPitch;
    }

    // No breath mark on the sanshin. The symbol rows carry alternative 0 and
    // string 1.
    for (Shared which : {Shared::Rest, Shared::Comment, Shared::Tie, Shared::Lyric1, Shared::Lyric2,
                         Shared::Lyric3}) {
        Entry e = sharedRow(which);
        e.stringNo = 1;
        appendRow(s, generalStyle(e, true), e, kAttrAlt | kAttrStringNo);
    }
}

}  // namespace Def::scale
