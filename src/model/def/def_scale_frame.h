#pragma once
// The machinery the palette builders share: a row entry, slots of
// alternatives, the general display-style rule and the shared trailing rows.
// Each instrument's builder lives in its own source file.

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "model/document/meloku_scale.h"

namespace Def::scale {

// Marks an alternative a slot does not have: it yields no row.
constexpr int kNoEntry = -9999;

// Display styles of a row.
enum Style {
    kStyleSlotFirst = 0,
    kStyleSlotMore = 1,
    kStyleRest = 2,
    kStyleSymbol = 3,
    kStyleLyric = 4
};

// Which attribute lists an instrument fills.
enum Attr : unsigned {
    kAttrNone = 0,
    kAttrAlt = 1u << 0,
    kAttrStringNo = 1u << 1,
    kAttrPress = 1u << 2,
    kAttrRim = 1u << 3,
    kAttrDrum = 1u << 4,
    kAttrType = 1u << 5,
    kAttrVariant = 1u << 6,
};

struct Entry {
    int kind = 0;
    int value = kNoEntry;
    QString label;
    int alt = 0;
    int stringNo = 0;
    int press = 0;
    int rim = 0;
    int drum = 0;
    int type = 0;
    int variant = 0;
};

// One slot: its alternatives, top to bottom.
using Slot = QList<Entry>;

// Appends one row: style, kind, value, label and the attributes in `attrs`.
void appendRow(MelokuScale& scale, int style, const Entry& e, unsigned attrs);

// The general rule: lyric 4, rest 2, note 0 for the first row of its slot
// else 1, comment / breath mark / tie 3.
int generalStyle(const Entry& e, bool firstOfSlot);

// Appends every real alternative of every slot with the general rule.
void appendSlotsGeneral(MelokuScale& scale, const QList<Slot>& slotList, unsigned attrs);

// A display-style rule: the style of a row from its entry and whether it is
// the first row its slot produces.
using StyleRule = int (*)(const Entry& e, bool firstOfSlot);

// Appends every real alternative of every slot, styled by `rule` (for the
// palettes whose bands do not follow the general rule).
void appendSlots(MelokuScale& scale, const QList<Slot>& slotList, unsigned attrs, StyleRule rule);

// The rows most instruments end with (kind, value and label filled; the
// caller sets the attributes its instrument gives them).
enum class Shared { Rest, Comment, Breath, Tie, Lyric1, Lyric2, Lyric3 };
Entry sharedRow(Shared which);

// The given shared rows, one slot each, in the order given.
QList<Slot> sharedSlots(std::initializer_list<Shared> which);

// One single-row slot per pitch from `top` down to 0, labelled with the
// register word of the pitch's octave (`registers`, lowest octave first),
// one space and the degree name of the pitch within its octave (`degrees`,
// twelve names from the octave's first semitone).
QList<Slot> registerSlots(int top, const QStringList& registers, const QStringList& degrees);

// The twelve semitones of an octave as numbered degrees, "1" to "7" with the
// sharps between them.
const QStringList& numberedDegrees();

// A palette of three registers, "低音", "中音" and "高音", from `top` down
// (`degrees` as for registerSlots), then a rest, a comment and the three
// lyric lines, none of them with attributes.
void buildThreeRegisters(MelokuScale& s, int top, const QStringList& degrees);

// Instrument builders; each appends its rows (count is set by the caller).
void buildKoto(MelokuScale& s, bool seventeen);
void buildNarimono(MelokuScale& s);
void buildTaishou(MelokuScale& s);
void buildTaiko(MelokuScale& s);
void buildSeiyou(MelokuScale& s);
void buildShinobue(MelokuScale& s);
void buildBiwa(MelokuScale& s);
void buildShakuhachi(MelokuScale& s, int style);
void buildHichiriki(MelokuScale& s);
void buildRyuteki(MelokuScale& s);
void buildShou(MelokuScale& s);
void buildShamisen(MelokuScale& s, int style, int tuning);
void buildSanshin(MelokuScale& s, int tuning);
void buildLyricsPart(MelokuScale& s);

}  // namespace Def::scale
