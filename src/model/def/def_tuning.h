#pragma once
// Tuning tables and pitch names. Every table is read through a function that
// checks its indexes: an index outside a table answers 0 (numbers) or the
// empty text (names), so a damaged document can never read past a table.

#include <QString>

namespace Def {

// ---- Numeric tables -------------------------------------------------------
// Strings count from 1, chord tones from 0. The string tables give the offset
// in semitones of each string from string 1 (whose pitch is the base pitch).

// Koto (13 strings), tuning 0..11 (11 is the free tuning), string 1..13.
qint64 tuningKoto(qint64 tuning, qint64 string);
// 17-string koto, tuning 0..1 (1 is the free tuning), string 1..17.
qint64 tuningKotoSeventeen(qint64 tuning, qint64 string);
// Shamisen and sanshin, tuning 0..4, string 1..3.
qint64 tuningShamisen(qint64 tuning, qint64 string);
qint64 tuningSanshin(qint64 tuning, qint64 string);
// Biwa, tuning 0..2, string 1..4: the pitch of the string above C for base
// pitch index 0.
qint64 tuningBiwa(qint64 tuning, qint64 string);
// Shakuhachi length 0..19: 9 - index.
qint64 tuningShakuhachi(qint64 length);
// Shinobue key 0..12: index - 7.
qint64 tuningShinobue(qint64 key);
// Taishou-goto range 0..3: 0, -12, -24, -36.
qint64 tuningTaishou(qint64 range);
// Taiko drum 0..2: 0, 12, 24.
qint64 tuningTaiko(qint64 drum);
// Shou chord 0..10, tone 0..5: the tone in semitones above the shou's
// reference.
qint64 scaleShou(qint64 chord, qint64 tone);

// ---- Names ------------------------------------------------------------------

// Plain pitch name counted from C ("C", "C#", ... "B") of any integer.
QString scaleName(qint64 n);

// The name of base pitch index i (0..11, counted from A; for the biwa from G)
// in the form of instrument kind k: shamisen and sanshin "六本(一尺八寸、Ｄ)",
// biwa "一本(双調、Ｇ)", a negative kind the honsu name alone, any other kind
// "壱越Ｄ".
QString standardScaleName(qint64 i, qint64 kind);

// Tuning names. A negative base pitch index gives the bare tuning name (so
// does the koto's flag set to false). An unknown tuning index gives the empty
// text; a base pitch index above the table gives the bare tuning name.
QString tuningNameKoto(qint64 tuning, qint64 key, bool withPitch);
QString tuningNameKotoSeventeen(qint64 tuning, qint64 key, bool withPitch);
QString tuningNameShamisen(qint64 tuning, qint64 key);
QString tuningNameSanshin(qint64 tuning, qint64 key);
QString tuningNameBiwa(qint64 tuning, qint64 key);
QString tuningNameShakuhachi(qint64 length);
QString tuningNameShinobue(qint64 key);
QString tuningNameTaishou(qint64 range);
QString tuningNameTaiko(qint64 drum);

}  // namespace Def
