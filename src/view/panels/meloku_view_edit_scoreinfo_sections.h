#pragma once
// The sections of the score-info panel, one builder per instrument family,
// and the rules behind them that do not need a widget.
//
// Each builder returns the section for the edited note, or null when the
// note has none (a rest of most instruments, a record list too short for the
// selected piece, a narimono call, ...). The widgets keep the state of what
// they show; the document record stays the truth and is read again at the
// next build.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "view/panels/meloku_view_edit_scoreinfo_controls.h"

class QWidget;

namespace ScoreInfoSections {

// ---- wind instruments ------------------------------------------------------------

QWidget* shakuhachi(const ScoreInfoEditPtr& edit);
QWidget* shinobue(const ScoreInfoEditPtr& edit);
QWidget* hichiriki(const ScoreInfoEditPtr& edit);
QWidget* ryuteki(const ScoreInfoEditPtr& edit);

// A hole-by-hole fingering code of `holes` digits (the first hole of the
// list most significant), each the position of the hole's state plus 1.
// Decoding gives -1 for a digit outside the `states` positions; encoding
// counts such a hole as open.
QList<int> decodeHoles(qint64 code, int holes, int states);
qint64 encodeHoles(const QList<int>& positions);

// The 46 kana of the free-kana entry of the hichiriki and the ryuteki.
const QStringList& kanaList();

// ---- koto, taishou-goto, narimono ------------------------------------------------

// Koto and 17-string koto; `kind` 3 or 4 chooses the string names.
QWidget* koto(const ScoreInfoEditPtr& edit, qint64 kind);
QWidget* taishou(const ScoreInfoEditPtr& edit);
QWidget* narimono(const ScoreInfoEditPtr& edit);

// The names of the strings, from string 1: 13 for the koto, 17 for `kind` 4,
// the 17-string koto; the tuning dialog names them alike.
const QStringList& kotoStringNames(qint64 kind);
// The technique a koto record shows: a stored sweep shows its technique.
qint64 kotoShownTechnique(qint64 technique, qint64 sweep);
// The last string a stored sweep names, as a position in the string list.
// -1 without a sweep or for a string the part does not have.
int kotoSweepString(qint64 sweep, qint64 kind);
// The option labels of the narimono connecting line for drum line `drum`.
QStringList narimonoLineLabels(qint64 drum);

// ---- shamisen, sanshin, biwa, ties -----------------------------------------------

// `style` is the part's notation style (2 shows the string-number choice).
QWidget* shamisen(const ScoreInfoEditPtr& edit, qint64 style);
QWidget* sanshin(const ScoreInfoEditPtr& edit);
QWidget* biwa(const ScoreInfoEditPtr& edit);
// The tie of a shamisen (kind 2) or biwa (kind 9) part.
QWidget* tie(const ScoreInfoEditPtr& edit, qint64 kind);

// The biwa techniques played on a chosen string.
bool isBiwaStringTechnique(qint64 technique);

}  // namespace ScoreInfoSections
