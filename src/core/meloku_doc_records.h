#pragma once
// The note records of a note line in the document file, shared by the writer
// and the reader so that both keep one field order per instrument.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "model/def/def_instrument.h"

struct MelokuChData;
struct MelokuScore;

namespace MelokuDocRecords {

// Which record list of an event holds the notes of a part (the instrument
// traits name it).
using Kind = Def::RecordList;

// By the part's instrument kind; a lyrics-pitch part (15) by its sub-kind.
Kind kindOf(const MelokuChData& part);

// How many free string offsets a tuning line of this part carries: those of
// strings 2 and up when the tuning index is the free tuning of a koto part,
// else none.
qsizetype freeTuningOffsets(const MelokuChData& part, qint64 tuning);

// Fields one record takes on a note line (0 for None).
qsizetype fieldCount(Kind kind);

// Whether field `offset` (from 0) of a record of that kind is a text (the
// koto's syllable); every other field is a number.
bool isTextField(Kind kind, qsizetype offset);

// Records in the event's list of that kind.
qsizetype recordCount(const MelokuScore& event, Kind kind);

// Appends "," and the fields of record `index` of that list, in file order.
void appendRecord(QString& line, const MelokuScore& event, Kind kind, qsizetype index);

// Appends one record to the event's list of that kind, built from the fields
// that start at the 0-based `first`; the caller guarantees that
// first + fieldCount(kind) fields exist in both lists.
void readRecord(MelokuScore& event, Kind kind, const QList<qint64>& numbers,
                const QStringList& texts, qsizetype first);

}  // namespace MelokuDocRecords
