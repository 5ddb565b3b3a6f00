/*
 * Converts the notes of an event to and from the comma-separated fields of a note line. The kind
 * found for a part selects one record list of the event, and the same kind must then be given to
 * the counting, writing and reading functions. Writing appends one record at a time to a line that
 * the caller has begun, while reading appends one record to the event from a given field onwards.
 * No state is kept between calls. The field order is spelled out once in the writing switch and
 * once in the reading switch, so a change to either needs the same change in the other and a
 * matching field count in the instrument traits.
 */
#include "core/meloku_doc_records.h"

#include <initializer_list>

#include "core/meloku_doc_creator.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_ch_data.h"
#include "model/document/meloku_score.h"

namespace MelokuDocRecords {
namespace {

// Each number brings its own leading comma, so the line must already hold its first field.
// Appending 3 and 0 to "5" gives "5,3,0".
void appendNumbers(QString& line, std::initializer_list<qint64> numbers) {
    for (qint64 n : numbers) {
        line += u',';
        line += QString::number(n);
    }
}

// Gives null for an index outside the list, which lets appendRecord skip the record. The pointer
// refers into the list and must not be kept across a change to it.
template <typename Record>
const Record* at(const MelokuRecordList<Record>& list, qsizetype index) {
    return index >= 0 && index < list.size() ? &list.at(index) : nullptr;
}

}  // namespace

Kind kindOf(const MelokuChData& part) {
    return Def::notationTraits(part.inst, part.subInst).records;
}

// The first string has no offset of its own, hence one less than the string count: a free tuning
// on 13 strings carries 12 offsets.
qsizetype freeTuningOffsets(const MelokuChData& part, qint64 tuning) {
    const qint64 kind = Def::notationKind(part.inst, part.subInst);
    return Def::isFreeTuning(kind, tuning) ? Def::instTraits(kind).strings - 1 : 0;
}

// The first table row that uses this record list decides, so rows sharing a list must agree on
// their field count. The count must also equal what appendRecord writes and readRecord consumes,
// for example 6 for Shamisen and 1 for Seiyou, or the reader would start the next record at a
// wrong field.
qsizetype fieldCount(Kind kind) {
    if (kind == Kind::None) return 0;
    for (const Def::InstTraits& t : Def::instTraitsTable) {
        if (t.records == kind) return t.fieldCount;
    }
    return 0;
}

// Offset 4 follows from the koto order of value, press, technique, sweep, syllable and repeat
// mark. It has to move along if that order changes.
bool isTextField(Kind kind, qsizetype offset) {
    return kind == Kind::Koto && offset == 4;
}

// The switch has no default, so compilers that check enum switches can point out a newly added
// kind. The final return covers a value that matches no case.
qsizetype recordCount(const MelokuScore& e, Kind kind) {
    switch (kind) {
        case Kind::None:
            return 0;
        case Kind::Shakuhachi:
            return e.shakuhachiList.size();
        case Kind::Shinobue:
            return e.shinobueList.size();
        case Kind::Shamisen:
            return e.shamisenList.size();
        case Kind::Koto:
            return e.kotoList.size();
        case Kind::Taishou:
            return e.taishouList.size();
        case Kind::Sanshin:
            return e.sanshinList.size();
        case Kind::Taiko:
            return e.taikoList.size();
        case Kind::Narimono:
            return e.narimonoList.size();
        case Kind::Biwa:
            return e.biwaList.size();
        case Kind::Hichiriki:
            return e.hichirikiList.size();
        case Kind::Ryuteki:
            return e.ryutekiList.size();
        case Kind::Shou:
            return e.shouList.size();
        case Kind::Seiyou:
            return e.seiyouList.size();
    }
    return 0;
}

// An index outside the list, or the kind None, leaves the line untouched, with no placeholder
// fields. The caller therefore has to keep the index below recordCount for the announced notes and
// the written ones to agree. A taiko record with hand 1 and rim 0 adds ",1,0".
void appendRecord(QString& line, const MelokuScore& e, Kind kind, qsizetype i) {
    switch (kind) {
        case Kind::None:
            return;
        case Kind::Shakuhachi:
            if (auto r = at(e.shakuhachiList, i))
                appendNumbers(line, {r->value, r->alt, r->customFingering});
            return;
        case Kind::Shinobue:
            if (auto r = at(e.shinobueList, i))
                appendNumbers(line, {r->value, r->ornament, r->customFingering});
            return;
        case Kind::Shamisen:
            if (auto r = at(e.shamisenList, i))
                appendNumbers(line, {r->value, r->stringNo, r->technique, r->fingering,
                                     r->stringShow, r->plectrum});
            return;
        case Kind::Koto:
            // The syllable sits between numbers, so the record is written in two runs with the
            // text in the middle. It passes through singleLineText because a record must stay
            // within its one line.
            if (auto r = at(e.kotoList, i)) {
                appendNumbers(line, {r->value, r->press, r->technique, r->sweep});
                line += u',';
                line += MelokuDocCreator::singleLineText(r->shoga);
                appendNumbers(line, {r->repeatMark});
            }
            return;
        case Kind::Taishou:
            if (auto r = at(e.taishouList, i))
                appendNumbers(line, {r->value, r->fingering, r->technique});
            return;
        // Here `alt` comes between the value and the string number, so the string is at offset 2,
        // not at offset 1 as for the shamisen.
        case Kind::Sanshin:
            if (auto r = at(e.sanshinList, i))
                appendNumbers(line, {r->value, r->alt, r->stringNo, r->technique, r->fingering,
                                     r->stringShow});
            return;
        case Kind::Taiko:
            if (auto r = at(e.taikoList, i)) appendNumbers(line, {r->hand, r->rim});
            return;
        case Kind::Narimono:
            if (auto r = at(e.narimonoList, i))
                appendNumbers(line, {r->drum, r->value, r->connectLine});
            return;
        case Kind::Biwa:
            // The file has the string before the presses, unlike the record.
            if (auto r = at(e.biwaList, i))
                appendNumbers(line, {r->value, r->stringNo, r->press, r->fingering, r->technique,
                                     r->techniqueString});
            return;
        case Kind::Hichiriki:
            if (auto r = at(e.hichirikiList, i))
                appendNumbers(line, {r->type, r->value, r->variant, r->technique});
            return;
        case Kind::Ryuteki:
            if (auto r = at(e.ryutekiList, i))
                appendNumbers(line, {r->type, r->value, r->variant, r->technique});
            return;
        case Kind::Shou:
            if (auto r = at(e.shouList, i)) appendNumbers(line, {r->type, r->value, r->option});
            return;
        case Kind::Seiyou:
            if (auto r = at(e.seiyouList, i)) appendNumbers(line, {r->value});
            return;
    }
}

// Nothing is checked here: an index past the end of either list is undefined behaviour in a
// release build, so the caller must compare the line's length with fieldCount first. Records are
// appended, so calling this with f raised by fieldCount each time keeps the notes in file order.
// For two taiko records starting at field 3, the calls use 3 and 5.
void readRecord(MelokuScore& e, Kind kind, const QList<qint64>& n, const QStringList& t,
                qsizetype f) {
    switch (kind) {
        case Kind::None:
            return;
        case Kind::Shakuhachi:
            e.shakuhachiList.append({.value = n[f], .alt = n[f + 1], .customFingering = n[f + 2]});
            return;
        case Kind::Shinobue:
            e.shinobueList.append(
                {.value = n[f], .ornament = n[f + 1], .customFingering = n[f + 2]});
            return;
        case Kind::Shamisen:
            e.shamisenList.append({.value = n[f],
                                   .stringNo = n[f + 1],
                                   .technique = n[f + 2],
                                   .fingering = n[f + 3],
                                   .stringShow = n[f + 4],
                                   .plectrum = n[f + 5]});
            return;
        case Kind::Koto:
            // The syllable comes from the text list at the same offset at which the numbers are
            // counted, which works because both lists have one entry per field. With f = 3 the
            // numbers are fields 3 to 6 and 8, and the text is field 7. It is stored as it stands
            // in the list.
            e.kotoList.append({.value = n[f],
                               .press = n[f + 1],
                               .technique = n[f + 2],
                               .sweep = n[f + 3],
                               .shoga = t[f + 4],
                               .repeatMark = n[f + 5]});
            return;
        case Kind::Taishou:
            e.taishouList.append({.value = n[f], .fingering = n[f + 1], .technique = n[f + 2]});
            return;
        case Kind::Sanshin:
            e.sanshinList.append({.value = n[f],
                                  .alt = n[f + 1],
                                  .stringNo = n[f + 2],
                                  .technique = n[f + 3],
                                  .fingering = n[f + 4],
                                  .stringShow = n[f + 5]});
            return;
        case Kind::Taiko:
            e.taikoList.append({.hand = n[f], .rim = n[f + 1]});
            return;
        case Kind::Narimono:
            e.narimonoList.append({.drum = n[f], .value = n[f + 1], .connectLine = n[f + 2]});
            return;
        case Kind::Biwa:
            // Designated initializers must follow the order in which the struct declares its
            // members, so `press` is named before `stringNo` although the file has them the other
            // way round. Only the offsets, 2 and 1, express the file order; making them ascend
            // would swap the two values.
            e.biwaList.append({.value = n[f],
                               .press = n[f + 2],
                               .stringNo = n[f + 1],
                               .fingering = n[f + 3],
                               .technique = n[f + 4],
                               .techniqueString = n[f + 5]});
            return;
        case Kind::Hichiriki:
            e.hichirikiList.append(
                {.type = n[f], .value = n[f + 1], .variant = n[f + 2], .technique = n[f + 3]});
            return;
        // The same four fields as for the hichiriki, but in a list of its own, so a wrong kind
        // would read without an error and put the notes where the part doesn't look for them.
        case Kind::Ryuteki:
            e.ryutekiList.append(
                {.type = n[f], .value = n[f + 1], .variant = n[f + 2], .technique = n[f + 3]});
            return;
        case Kind::Shou:
            e.shouList.append({.type = n[f], .value = n[f + 1], .option = n[f + 2]});
            return;
        case Kind::Seiyou:
            e.seiyouList.append(MelokuSeiyou{.value = n[f]});
            return;
    }
}

}  // namespace MelokuDocRecords
