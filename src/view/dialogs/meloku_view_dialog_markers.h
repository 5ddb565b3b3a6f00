#pragma once
// Which tuning change, time signature or tempo change is in force at a
// column, and which bar holds it: what the marker dialogs read when they
// open. Spans follow one another from tick 0: a marker's span lasts until
// the next marker of its list (time signatures count whole bars of their
// own signature), the last one to the end of the screen sheet.

#include <QList>
#include <QtGlobal>

#include "model/document/meloku_ch_data.h"

class MelokuRepository;

// The end of the screen sheet: the last used position cut down to a
// multiple of 256 ticks, plus 512.
qint64 melokuSheetEnd(const MelokuRepository& repository);

// Ticks of one bar of [numerator, denominator]; 0 for a signature that
// cannot be (which then counts as having no bars).
qint64 melokuBarTicks(const QList<qint64>& signature);

// The marker whose span holds `column`; null when none does (a column past
// the sheet end). Tuning changes are those of part `part` alone.
MelokuTuningPtr melokuTuningInForce(const MelokuRepository& repository, qint64 part, qint64 column);
MelokuBeatPtr melokuBeatInForce(const MelokuRepository& repository, qint64 column);
MelokuTempoPtr melokuTempoInForce(const MelokuRepository& repository, qint64 column);

// The index (from 0) of the bar that holds `column`, counting the bars of
// every time-signature span; past the last bar, the last bar counted.
qint64 melokuBarAt(const MelokuRepository& repository, qint64 column);
