/*
 * Translates between palette rows, score events and note boxes on the edit canvas. A row of the
 * current scale is read into a Row, which is then written into an event's records, compared with
 * them to find where a box stands, or played as a preview. Boxes built for an event go into the
 * document's trackerList and into boxesOf_, a map by event address whose stored places are hints
 * that removal checks again. The current part, note length and selection live in the shared
 * MelokuData and are read afresh on each call. Changing an event and changing its boxes are
 * separate steps here.
 */
#include "view/canvas/meloku_viewmodel_edit.h"

#include <QMetaObject>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/meloku_doc_records.h"
#include "model/def/def_canvas.h"
#include "model/def/def_instrument.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_scale.h"
#include "model/repository/meloku_repository.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/main/my_home_page.h"

namespace {

using Def::InstKind;

// One palette row, every list read with a range check so that a short
// attribute list (an instrument that does not use it) reads as 0.
struct Row {
    // Stays false for a row outside the palette. The zeros in the other fields then describe no
    // real row, so code that takes a row number from outside tests this first.
    bool valid = false;
    int kind = 0;
    int value = 0;
    int alt = 0;
    int stringNo = 0;
    int press = 0;
    int rim = 0;
    int drum = 0;
    int type = 0;
    int variant = 0;
};

int at(const QList<int>& list, qint64 i) {
    return i >= 0 && i < list.size() ? list.at(i) : 0;
}

// The scale's count alone decides which rows exist, not the length of the lists: with a count of
// 20 and an alt list of 12 entries, row 15 is valid and has alt 0.
Row rowAt(const MelokuScale& s, qint64 r) {
    Row row;
    if (r < 0 || r >= s.count) return row;
    row.valid = true;
    row.kind = at(s.kindList, r);
    row.value = at(s.valueList, r);
    row.alt = at(s.altList, r);
    row.stringNo = at(s.stringNoList, r);
    row.press = at(s.pressList, r);
    row.rim = at(s.rimList, r);
    row.drum = at(s.drumList, r);
    row.type = at(s.typeList, r);
    row.variant = at(s.variantList, r);
    return row;
}

// The notation a part's note records follow (Def::notationKind); -1 stands
// for "no records", also for a lyrics part.
qint64 recordKind(const MelokuChData& part) {
    // The -1 ends in the default branch of the switches below: nothing is written or appended, and
    // no row matches.
    const qint64 kind = Def::notationKind(part.inst, part.subInst);
    return Def::notationTraits(part.inst, part.subInst).records == Def::RecordList::None ? -1
                                                                                         : kind;
}

// Writes the palette row's fields into record `piece` of the event's list of
// notation `kind`; the record's other fields stay. Nothing when the event
// has no such record.
template <typename T, typename F>
void writeRecord(MelokuRecordList<T>& list, qint64 piece, F&& apply) {
    if (piece < 0 || piece >= list.size()) return;
    apply(list[piece]);
}

// Must stay in step with appendNewRecords and matchesRow. A field written here but compared
// differently there would make rowOf miss the row the note was just put on.
void takeRowFields(MelokuScore& e, qint64 kind, qint64 piece, const Row& r) {
    switch (InstKind(kind)) {
        case InstKind::Shakuhachi:
            writeRecord(e.shakuhachiList, piece, [&](MelokuShakuhachi& x) {
                x.value = r.value;
                x.alt = r.alt;
            });
            break;
        case InstKind::Shinobue:
            writeRecord(e.shinobueList, piece, [&](MelokuShinobue& x) { x.value = r.value; });
            break;
        case InstKind::Shamisen:
            writeRecord(e.shamisenList, piece, [&](MelokuShamisen& x) {
                x.value = r.value;
                // A rest is always written on the middle string.
                x.stringNo = r.value < 0 ? 2 : r.stringNo;
            });
            break;
        // Both koto kinds keep their notes in the same list.
        case InstKind::Koto:
        case InstKind::Koto17:
            writeRecord(e.kotoList, piece, [&](MelokuKoto& x) {
                x.value = r.value;
                x.press = r.press;
            });
            break;
        case InstKind::Taishou:
            writeRecord(e.taishouList, piece, [&](MelokuTaishou& x) { x.value = r.value; });
            break;
        case InstKind::Sanshin:
            writeRecord(e.sanshinList, piece, [&](MelokuSanshin& x) {
                x.value = r.value;
                x.alt = r.alt;
                x.stringNo = r.stringNo;
            });
            break;
        case InstKind::Taiko:
            writeRecord(e.taikoList, piece, [&](MelokuTaiko& x) {
                // For this notation the row's value is the hand, and matchesRow compares it with
                // the same field.
                x.hand = r.value;
                x.rim = r.rim;
            });
            break;
        case InstKind::Narimono:
            writeRecord(e.narimonoList, piece, [&](MelokuNarimono& x) {
                x.drum = r.drum;
                x.value = r.value;
            });
            break;
        case InstKind::Biwa:
            writeRecord(e.biwaList, piece, [&](MelokuBiwa& x) {
                x.value = r.value;
                x.stringNo = r.stringNo;
                x.press = r.press;
            });
            break;
        case InstKind::Hichiriki:
            writeRecord(e.hichirikiList, piece, [&](MelokuHichiriki& x) {
                x.type = r.type;
                x.value = r.value;
                x.variant = r.variant;
            });
            break;
        case InstKind::Ryuteki:
            writeRecord(e.ryutekiList, piece, [&](MelokuRyuteki& x) {
                x.type = r.type;
                x.value = r.value;
                x.variant = r.variant;
            });
            break;
        case InstKind::Shou:
            writeRecord(e.shouList, piece, [&](MelokuShou& x) {
                x.type = r.type;
                x.value = r.value;
            });
            break;
        case InstKind::Seiyou:
            writeRecord(e.seiyouList, piece, [&](MelokuSeiyou& x) { x.value = r.value; });
            break;
        default:
            break;
    }
}

// Appends `pieces` fresh note records made from the row, with every field
// the row does not give at its starting value.
void appendNewRecords(MelokuScore& e, qint64 kind, qint64 pieces, const Row& r) {
    // A tuplet starts with equal records, one for each piece: three pieces on one row give three
    // copies, which scoreReset can later move to other rows one at a time.
    for (qint64 i = 0; i < pieces; ++i) {
        switch (InstKind(kind)) {
            case InstKind::Shakuhachi:
                e.shakuhachiList.append({.value = r.value, .alt = r.alt, .customFingering = 0});
                break;
            case InstKind::Shinobue:
                e.shinobueList.append({.value = r.value, .ornament = 0, .customFingering = 0});
                break;
            case InstKind::Shamisen:
                // A value below 0 is a rest and goes on string 2, as in takeRowFields, so that a
                // new rest and a moved one are stored alike.
                e.shamisenList.append({.value = r.value,
                                       .stringNo = r.value < 0 ? 2 : r.stringNo,
                                       .technique = 0,
                                       .fingering = 0,
                                       .stringShow = 0,
                                       .plectrum = 0});
                break;
            case InstKind::Koto:
            case InstKind::Koto17:
                e.kotoList.append({.value = r.value,
                                   .press = r.press,
                                   .technique = 0,
                                   .sweep = 0,
                                   .shoga = QString(),
                                   .repeatMark = 0});
                break;
            case InstKind::Taishou:
                e.taishouList.append({.value = r.value, .fingering = 0, .technique = 0});
                break;
            case InstKind::Sanshin:
                e.sanshinList.append({.value = r.value,
                                      .alt = r.alt,
                                      .stringNo = r.stringNo,
                                      .technique = 0,
                                      .fingering = 0,
                                      .stringShow = 0});
                break;
            case InstKind::Taiko:
                e.taikoList.append({.hand = r.value, .rim = r.rim});
                break;
            case InstKind::Narimono:
                e.narimonoList.append({.drum = r.drum, .value = r.value, .connectLine = 1});
                break;
            case InstKind::Biwa:
                // The row does not give techniqueString, and its starting value is 1, not 0 like
                // the fingering and technique beside it.
                e.biwaList.append({.value = r.value,
                                   .press = r.press,
                                   .stringNo = r.stringNo,
                                   .fingering = 0,
                                   .technique = 0,
                                   .techniqueString = 1});
                break;
            case InstKind::Hichiriki:
                e.hichirikiList.append(
                    {.type = r.type, .value = r.value, .variant = r.variant, .technique = 0});
                break;
            case InstKind::Ryuteki:
                e.ryutekiList.append(
                    {.type = r.type, .value = r.value, .variant = r.variant, .technique = 0});
                break;
            case InstKind::Shou:
                e.shouList.append({.type = r.type, .value = r.value, .option = 0});
                break;
            case InstKind::Seiyou:
                e.seiyouList.append(MelokuSeiyou{.value = r.value});
                break;
            default:
                // The kind is the same for every piece, so the first unknown one ends the whole
                // loop and the event gets no records.
                return;
        }
    }
}

// Does record `piece` of the event, in notation `kind`, stand on row `r`?
template <typename T, typename F>
bool recordMatches(const MelokuRecordList<T>& list, qint64 piece, F&& test) {
    // The range test comes first, so the comparison never sees a missing record; a missing piece
    // simply matches no row.
    return piece >= 0 && piece < list.size() && test(list.at(piece));
}

// The reverse of takeRowFields: it tells whether a record could have come from this row. Fields
// that do not take part in choosing a row, such as technique or fingering, are left out, or a
// decorated note would lose its row.
bool matchesRow(const MelokuScore& e, qint64 kind, qint64 piece, const Row& r) {
    switch (InstKind(kind)) {
        case InstKind::Shakuhachi:
            return recordMatches(e.shakuhachiList, piece, [&](const MelokuShakuhachi& x) {
                return x.value == r.value && x.alt == r.alt;
            });
        case InstKind::Shinobue:
            return recordMatches(e.shinobueList, piece,
                                 [&](const MelokuShinobue& x) { return x.value == r.value; });
        case InstKind::Shamisen:
            // A rest matches whatever its string is. It is stored on string 2, while the rest row
            // of the palette may carry another number, and comparing the two would then find no
            // row.
            return recordMatches(e.shamisenList, piece, [&](const MelokuShamisen& x) {
                return x.value == r.value && (x.value < 0 || x.stringNo == r.stringNo);
            });
        case InstKind::Koto:
        case InstKind::Koto17:
            return recordMatches(e.kotoList, piece, [&](const MelokuKoto& x) {
                return x.value == r.value && x.press == r.press;
            });
        case InstKind::Taishou:
            return recordMatches(e.taishouList, piece,
                                 [&](const MelokuTaishou& x) { return x.value == r.value; });
        case InstKind::Sanshin:
            // Alt and string count only for values from 0 up. A record with a negative value
            // matches on that value alone, whatever the other two fields hold.
            return recordMatches(e.sanshinList, piece, [&](const MelokuSanshin& x) {
                return x.value == r.value &&
                       (x.value < 0 || (x.alt == r.alt && x.stringNo == r.stringNo));
            });
        case InstKind::Taiko:
            return recordMatches(e.taikoList, piece, [&](const MelokuTaiko& x) {
                return x.hand == r.value && x.rim == r.rim;
            });
        case InstKind::Narimono:
            return recordMatches(e.narimonoList, piece, [&](const MelokuNarimono& x) {
                return x.drum == r.drum && x.value == r.value;
            });
        case InstKind::Biwa:
            return recordMatches(e.biwaList, piece, [&](const MelokuBiwa& x) {
                return x.value == r.value &&
                       (x.value < 0 || (x.stringNo == r.stringNo && x.press == r.press));
            });
        case InstKind::Hichiriki:
            return recordMatches(e.hichirikiList, piece, [&](const MelokuHichiriki& x) {
                // The entry for other kana keeps the chosen kana in its
                // variant; any kana finds that one row.
                return x.type == r.type && x.value == r.value &&
                       (x.value == 50 || x.variant == r.variant);
            });
        case InstKind::Ryuteki:
            // As for the hichiriki, value 50 matches with any variant, while other values need the
            // same one.
            return recordMatches(e.ryutekiList, piece, [&](const MelokuRyuteki& x) {
                return x.type == r.type && x.value == r.value &&
                       (x.value == 50 || x.variant == r.variant);
            });
        case InstKind::Shou:
            return recordMatches(e.shouList, piece, [&](const MelokuShou& x) {
                return x.type == r.type && x.value == r.value;
            });
        case InstKind::Seiyou:
            return recordMatches(e.seiyouList, piece,
                                 [&](const MelokuSeiyou& x) { return x.value == r.value; });
        default:
            return false;
    }
}

// A comment or lyric row may carry the same value as a note, so rowOf asks for the row's kind
// before it compares fields.
bool writesNotes(int rowKind) {
    return rowKind == MelokuScore::kindNote || rowKind == MelokuScore::kindNoteAlt;
}

}  // namespace

MelokuViewModelEdit::MelokuViewModelEdit(MelokuRepository& repository, QObject* parent)
    : QObject(parent), repository_(repository) {}

MelokuViewModelEdit::~MelokuViewModelEdit() = default;

// Gives each page one view model, created at the first call and found by its object name
// afterwards. The page is its parent and so deletes it; callers must not keep the reference longer
// than the page lives.
MelokuViewModelEdit& MelokuViewModelEdit::provide(MyHomePage& page) {
    static const QString name = QStringLiteral("melokuViewModelEdit");
    if (auto* existing = page.findChild<MelokuViewModelEdit*>(name, Qt::FindDirectChildrenOnly))
        return *existing;
    auto* created = new MelokuViewModelEdit(page.repository(), &page);
    // Without the name the next call would not find this object and would create a second one,
    // with a boxesOf_ of its own that knows none of the boxes built so far.
    created->setObjectName(name);
    return *created;
}

// Const covers this object only: the document behind the reference can be changed, also from const
// methods.
MelokuData& MelokuViewModelEdit::data() const {
    return repository_.getData();
}

const MelokuScale& MelokuViewModelEdit::scale() const {
    return repository_.getScaleData();
}

// ---- note boxes -------------------------------------------------------------

void MelokuViewModelEdit::clearTrackers() {
    // The lists and the map are emptied together because the places in boxesOf_ refer to
    // trackerList. The boxes themselves are not deleted, and selected ones are not unmarked as
    // clearSelectedTracker does.
    MelokuData& d = data();
    d.trackerList.clear();
    d.selectedTrackerList.clear();
    boxesOf_.clear();
}

// Builds the boxes in the order of the score, for the part that is current at this moment. Every
// box is given boxViewModel, but the list and map filled are those of this object. The boxes are
// reached through trackerList afterwards, so addTracker's result is not needed.
void MelokuViewModelEdit::resetTrackers(MelokuViewModelEdit& boxViewModel) {
    MelokuData& d = data();
    clearTrackers();
    // A copy of the list: building boxes never changes it, but the copy is
    // cheap and keeps the walk independent of the document.
    const QList<MelokuScorePtr> events = d.scoreList;
    for (const MelokuScorePtr& event : events)
        if (event && showsBoxesOf(*event)) addTracker(boxViewModel, event);
}

// The ch of a lyric holds the value of its palette row, not a part number (see scoreGenerate), so
// it cannot be compared with the current part. Lyrics therefore show whichever part is current.
bool MelokuViewModelEdit::showsBoxesOf(const MelokuScore& event) const {
    return event.kind == MelokuScore::kindLyric || event.ch == data().ch;
}

// Searches the palette from the top and takes the first row that fits. Only the note kinds use
// pieceIndex; the others have one box and are found by kind, with the target or lyric number where
// there is one.
qint64 MelokuViewModelEdit::rowOf(const MelokuScore& event, qint64 pieceIndex) const {
    const MelokuScale& s = scale();
    const MelokuData& d = data();
    auto firstRow = [&](auto&& test) -> qint64 {
        for (qint64 r = 0; r < s.count; ++r)
            if (test(rowAt(s, r))) return r;
        // Without a match the box still needs a place, so it gets row 0. A result of 0 is
        // therefore no proof that the row fits.
        return 0;
    };
    switch (event.kind) {
        case MelokuScore::kindComment: {
            const qint64 target =
                event.commentList.isEmpty() ? 0 : event.commentList.first().target;
            return firstRow([&](const Row& r) {
                return r.kind == MelokuScore::kindComment && r.value == target;
            });
        }
        case MelokuScore::kindBreath:
        case MelokuScore::kindTie: {
            const qint64 kind = event.kind;
            return firstRow([&](const Row& r) { return r.kind == kind; });
        }
        case MelokuScore::kindLyric:
            return firstRow([&](const Row& r) {
                return r.kind == MelokuScore::kindLyric && r.value == event.ch;
            });
        default: {
            // The current part's notation chooses the record list, while addTracker counts the
            // records by the event's own part. The two agree as long as a note belongs to the
            // current part, which resetTrackers ensures through showsBoxesOf.
            const qint64 ch = d.ch;
            if (ch < 0 || ch >= d.chList.size() || !d.chList.at(ch)) return 0;
            const qint64 kind = recordKind(*d.chList.at(ch));
            return firstRow([&](const Row& r) {
                return writesNotes(r.kind) && matchesRow(event, kind, pieceIndex, r);
            });
        }
    }
}

// Does not ask showsBoxesOf; that choice is left to the caller. The boxes go to the end of
// trackerList, which holds them by QPointer and so does not own them: an entry turns null when its
// box is destroyed.
QList<MelokuRectTracker*> MelokuViewModelEdit::addTracker(MelokuViewModelEdit& boxViewModel,
                                                          const MelokuScorePtr& event) {
    QList<MelokuRectTracker*> boxes;
    if (!event) return boxes;
    // An event of a kind this program does not know is kept but not shown.
    if (event->kind < MelokuScore::kindNote || event->kind > MelokuScore::kindLyric) return boxes;
    // Depends on the numeric order of the kind constants: a kind placed between kindComment and
    // kindLyric gets a single box and needs no note records.
    const bool oneBox =
        event->kind >= MelokuScore::kindComment && event->kind <= MelokuScore::kindLyric;
    qint64 pieces = 1;
    if (!oneBox) {
        // One box per note record present: a note read without records (a
        // notation that has none) has nothing to show, whatever its count.
        const MelokuData& d = data();
        const MelokuChData* part =
            event->ch >= 0 && event->ch < d.chList.size() ? d.chList.at(event->ch).get() : nullptr;
        const qint64 records =
            part ? MelokuDocRecords::recordCount(*event, MelokuDocRecords::kindOf(*part)) : 0;
        if (records == 0) return boxes;
        // The count is held to the records that exist: a count of 3 with 2 records gives 2 boxes,
        // and a count of 0 with 1 record gives 1. The test above keeps the upper bound from being
        // 0, below the lower one.
        pieces = qBound<qint64>(1, event->count, records);
    }
    for (qint64 i = 0; i < pieces; ++i) {
        auto* box = new MelokuRectTracker(repository_, boxViewModel, event);
        // Each piece looks up its own row, since the notes of one tuplet may stand on different
        // rows.
        box->setInfo(rowOf(*event, i), i);
        boxes.append(box);
    }
    if (boxes.size() > 1) {
        QList<QPointer<MelokuRectTracker>> all;
        for (MelokuRectTracker* box : boxes) all.append(box);
        // Every box of a tuplet gets the full list, itself included, so code that walks the
        // siblings also meets the box it started from.
        for (MelokuRectTracker* box : boxes) box->siblings = all;
    }
    QList<QPointer<MelokuRectTracker>>& list = data().trackerList;
    for (MelokuRectTracker* box : boxes) {
        // The size before the append is the place the box is about to take: with 40 boxes in the
        // list, the first one here notes 40 and the next 41. Swapping the two lines would make
        // each place one too high.
        boxesOf_.emplace(event.get(), BoxAt{box, list.size()});
        list.append(box);
    }
    return boxes;
}

// Takes the event's boxes out of trackerList and hands them back without deleting them, last place
// first, so the pieces of a tuplet come in reverse order. The selection list is not touched.
QList<MelokuRectTracker*> MelokuViewModelEdit::removeTracker(const MelokuScorePtr& event) {
    QList<MelokuRectTracker*> removed;
    if (!event) return removed;
    auto& list = data().trackerList;
    std::vector<std::pair<qsizetype, MelokuRectTracker*>> found;
    const auto [first, last] = boxesOf_.equal_range(event.get());
    for (auto it = first; it != last; ++it) {
        MelokuRectTracker* box = it->second.box.data();
        // Destroyed with its scene, or built for an event that stood at
        // this address before.
        if (!box || box->score != event) continue;
        // Where it stands now: at its place or, with boxes before it gone
        // since, a few places before; a list rewritten by another hand is
        // searched whole.
        const auto holds = [&](qsizetype i) { return list.at(i).data() == box; };
        // Removals only move a box towards the front, so the search runs downwards from the noted
        // place: noted at 40 with three earlier boxes gone, it is found at 37 after three steps.
        // The minimum keeps the start inside a list that has become shorter; an empty list gives
        // -1 and skips the loop.
        qsizetype at = qMin(it->second.at, list.size() - 1);
        while (at >= 0 && !holds(at)) --at;
        if (at < 0)
            for (at = it->second.at + 1; at < list.size() && !holds(at); ++at) {
            }
        // A living box that is no longer in the list is passed over and not returned either.
        if (at >= 0 && at < list.size()) found.emplace_back(at, box);
    }
    // Waits until the loop is done, since erasing an entry would invalidate the iterator standing
    // on it. Stale entries go as well, so an event created later at this address does not inherit
    // them.
    boxesOf_.erase(first, last);
    // From the end of the list, so that the places still to take stay put.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, box] : found) {
        list.removeAt(at);
        removed.append(box);
    }
    return removed;
}

QList<MelokuRectTracker*> MelokuViewModelEdit::removeTrackers(const QList<MelokuScorePtr>& events) {
    // Up to this many events, one by one.
    constexpr qsizetype kFew = 16;
    QList<MelokuRectTracker*> removed;
    // Each single removal shifts the rest of the list, so a large batch is done in one pass
    // instead. The order of the result differs: event by event here, in list order below. Callers
    // should not rely on either.
    if (events.size() <= kFew) {
        for (const MelokuScorePtr& event : events) removed.append(removeTracker(event));
        return removed;
    }
    std::unordered_set<const MelokuScore*> gone;
    gone.reserve(std::size_t(events.size()));
    for (const MelokuScorePtr& e : events) {
        if (!e) continue;
        gone.insert(e.get());
        // The pass below changes only the list, so the map entries have to go here.
        boxesOf_.erase(e.get());
    }
    // The places noted for the boxes that remain may now be too high; the downward search in
    // removeTracker allows for that. Unlike the one-by-one way, this pass also clears out entries
    // whose box is gone.
    data().trackerList.removeIf([&](const QPointer<MelokuRectTracker>& box) {
        if (!box) return true;  // destroyed with its scene
        if (!gone.count(box->score.get())) return false;
        removed.append(box.data());
        return true;
    });
    return removed;
}

// ---- events -------------------------------------------------------------------

void MelokuViewModelEdit::deleteScores(const QList<MelokuScorePtr>& events) {
    // All events are registered first and carried out by a single call at the end. Their boxes
    // stay in trackerList until removeTracker or removeTrackers takes them out.
    for (const MelokuScorePtr& event : events)
        if (event) repository_.scoreDeleteRegister(event);
    repository_.scoreEditExecute();
}

// Returns null, with the document unchanged, when the row is outside the palette or cannot hold a
// tuplet. Otherwise the new event is in the document, but its boxes are still to be built with
// addTracker.
MelokuScorePtr MelokuViewModelEdit::scoreGenerate(qint64 tick, qint64 row, qint64 pieces) {
    MelokuData& d = data();
    const qint64 length = d.currentLength;
    // The start snaps down to the grid of the note length; a length that is
    // not positive has no grid, and the column stands as it is.
    qint64 start = tick;
    if (length > 0) {
        // The remainder in C++ takes the sign of the tick, so a negative one is lifted to round
        // down on both sides of zero: with length 12, tick 29 starts at 24, and tick -5 gives rest
        // 7 and starts at -12.
        qint64 rest = tick % length;
        if (rest < 0) rest += length;
        start = tick - rest;
    }
    // Tuplets of 3, 5 or 6 take a stepped length instead of the chosen one: three pieces at length
    // 6 give 4, at 11 give 8 and at 12 give 16; five pieces at length 6 give 8. Other counts keep
    // the chosen length. The start was already snapped to the chosen length, not to this one.
    qint64 eventLength = length;
    if (pieces == 3)
        eventLength = length <= 6 ? 4 : length <= 11 ? 8 : 16;
    else if (pieces == 5 || pieces == 6)
        eventLength = length <= 11 ? 8 : 16;

    const Row r = rowAt(scale(), row);
    if (!r.valid) return nullptr;
    // Only plain note rows take tuplets; kindNoteAlt rows are refused too.
    if (pieces >= 2 && r.kind != MelokuScore::kindNote) return nullptr;

    auto event = std::make_shared<MelokuScore>();
    event->ch = d.ch;
    event->position = start;
    event->length = eventLength;
    event->count = pieces;
    event->kind = r.kind;
    switch (r.kind) {
        case MelokuScore::kindComment:
            // A comment marks a point in time, so the note length set above is dropped, as it is
            // for a breath.
            event->length = 0;
            event->commentList.append({.target = r.value, .text = QString()});
            break;
        case MelokuScore::kindBreath:
            event->length = 0;
            break;
        case MelokuScore::kindTie:
            event->tieList.append({.startString = 1, .endString = 1, .shape = 0});
            break;
        case MelokuScore::kindLyric:
            // Replaces the part number set above with the lyric row's value, by which rowOf finds
            // the row again.
            event->ch = r.value;
            event->kashiList.append({.text = QString()});
            break;
        default: {
            // Without a part at this index the event is still added, but it has no note records,
            // and addTracker then builds no box for it.
            const qint64 ch = d.ch;
            if (ch >= 0 && ch < d.chList.size() && d.chList.at(ch))
                appendNewRecords(*event, recordKind(*d.chList.at(ch)), pieces, r);
            break;
        }
    }
    repository_.addScore(event);
    return event;
}

// Puts one piece of an event on another palette row and, through `place`, lets the caller change
// the event in the same step. The event object stays the same, so boxes that point to it remain
// valid, though the rows they were given are not updated here.
void MelokuViewModelEdit::scoreReset(const MelokuScorePtr& event, qint64 row, qint64 pieceIndex,
                                     const std::function<void(MelokuScore&)>& place) {
    if (!event) return;
    const MelokuData& d = data();
    const Row r = rowAt(scale(), row);
    // Several pieces of one tuplet are re-derived one after the other, and a
    // piece may have changed the event's position since it went back in: it
    // is taken out first so that it stands in the document once, in order.
    repository_.scoreReplace(event, [&](MelokuScore& e) {
        // Runs even when the row is then refused, so a move in time still takes effect with the
        // pointer outside the palette. It also runs before the kinds are handled, so that the zero
        // length of a comment or breath wins over a length set by the caller.
        if (place) place(e);
        if (!r.valid || (pieceIndex >= 1 && r.kind != MelokuScore::kindNote)) return;
        e.kind = r.kind;
        switch (r.kind) {
            case MelokuScore::kindComment:
                e.length = 0;
                // A comment may have come without a record; one is added because first() needs a
                // list that is not empty. An existing record keeps its text.
                if (e.commentList.isEmpty()) e.commentList.append(MelokuComment{});
                e.commentList.first().target = r.value;
                break;
            case MelokuScore::kindBreath:
                e.length = 0;
                break;
            case MelokuScore::kindLyric:
                e.ch = r.value;
                break;
            case MelokuScore::kindTie:
                break;
            default: {
                // Only the record of this piece changes: moving piece 1 of a triplet leaves pieces
                // 0 and 2 on their rows.
                const qint64 ch = d.ch;
                if (ch >= 0 && ch < d.chList.size() && d.chList.at(ch))
                    takeRowFields(e, recordKind(*d.chList.at(ch)), pieceIndex, r);
                break;
            }
        }
    });
}

void MelokuViewModelEdit::setCurrentLength(qint64 ticks) {
    // Any value is taken, also zero or less; scoreGenerate then leaves out the snap to the grid.
    data().currentLength = ticks;
}

// ---- selection ------------------------------------------------------------------

void MelokuViewModelEdit::addSelectedTracker(MelokuRectTracker* box) {
    // A box that is already selected is not filtered out. Adding it again would list it twice, and
    // isOneTrackerSelected would then say false.
    if (!box) return;
    box->markSelected(true);
    data().selectedTrackerList.append(box);
}

void MelokuViewModelEdit::clearSelectedTracker() {
    MelokuData& d = data();
    // The marks are taken off while the list still leads to the boxes. Entries can be null, since
    // a box may have been destroyed while selected.
    for (const QPointer<MelokuRectTracker>& box : std::as_const(d.selectedTrackerList))
        if (box) box->markSelected(false);
    d.selectedTrackerList.clear();
    // The marked column goes with the selection, but selectedRow keeps its value.
    d.selectedPos.reset();
}

void MelokuViewModelEdit::selectedLine(std::optional<qint64> tick, std::optional<qint64> row) {
    // Stores both values as given, so passing nothing for one of them clears it. The ruler is not
    // told from here.
    data().selectedPos = tick;
    data().selectedRow = row;
}

bool MelokuViewModelEdit::isOneTrackerSelected() const {
    // Counts boxes, not events: two selected pieces of one tuplet make this false.
    return data().selectedTrackerList.size() == 1;
}

// Decides whether a vertical drag to height y is allowed. Comments, breaths and ties never change
// their row, lyrics move among lyric rows, and notes move to rows that are none of these four
// kinds.
bool MelokuViewModelEdit::isMoveTrackerAble(const MelokuScore& event, double y) const {
    const MelokuScale& s = scale();
    // The lower edge of the last row is already outside, since the division below would give a row
    // equal to the count. With this test the row is valid, so r.valid is not asked again. A y of
    // 2.5 row heights falls on row 2.
    if (y < 0 || y >= double(s.count) * Def::rowHeight) return false;
    const Row r = rowAt(s, qint64(y / Def::rowHeight));
    switch (event.kind) {
        case MelokuScore::kindComment:
        case MelokuScore::kindBreath:
        case MelokuScore::kindTie:
            return false;
        case MelokuScore::kindLyric:
            return r.kind == MelokuScore::kindLyric;
        default:
            return r.kind != MelokuScore::kindComment && r.kind != MelokuScore::kindBreath &&
                   r.kind != MelokuScore::kindTie && r.kind != MelokuScore::kindLyric;
    }
}

// ---- preview and undo -------------------------------------------------------------

void MelokuViewModelEdit::beepSound(qint64 row) {
    // The preview waits for the event loop, so the caller finishes its edit first. Only the row
    // number is carried over; scale and part are read when the sound is made. With this object as
    // the context, a waiting call is dropped if the object is destroyed.
    QMetaObject::invokeMethod(
        this, [this, row] { beepNow(row); }, Qt::QueuedConnection);
}

void MelokuViewModelEdit::beepNow(qint64 row) {
    MelokuData& d = data();
    const Row r = rowAt(scale(), row);
    if (!r.valid || r.kind > MelokuScore::kindNoteAlt) return;
    const qint64 ch = d.ch;
    if (ch < 0 || ch >= d.chList.size() || !d.chList.at(ch)) return;
    const MelokuChData& part = *d.chList.at(ch);
    // The part's latest tuning change, wherever the note stands.
    const MelokuTuningPtr tuning = Def::lastTuningOf(d.tuningList, ch);
    if (!tuning) return;

    const qint64 inst = part.inst;
    const qint64 sub = part.subInst;
    // A negative value means silence from here on. Rests come from the palette that way, and the
    // cases below set -1 for symbols without a pitch, so the one test after the switch covers
    // both.
    qint64 value = r.value;
    qint64 attr = 0;
    qint64 attr2 = 0;
    // The notation decides which row fields go along as attr and attr2. Where a case sets a limit,
    // it is the first silent value: with Press, 50 still sounds and 51 does not.
    switch (Def::notationTraits(inst, sub).preview) {
        case Def::PreviewAttr::Plain:
            break;
        case Def::PreviewAttr::Alt:
            attr = r.alt;
            break;
        case Def::PreviewAttr::StringNo:
            attr = r.stringNo;
            break;
        case Def::PreviewAttr::Press:
            attr = r.press;
            if (value >= 51) value = -1;  // techniques name no string
            break;
        case Def::PreviewAttr::Drum:
            attr = r.drum;
            if (r.drum >= 5) value = -1;  // the call lines have no drum
            break;
        case Def::PreviewAttr::StringPress:
            attr = r.stringNo;
            attr2 = r.press;
            if (value >= 11) value = -1;  // the two stroke symbols
            break;
        case Def::PreviewAttr::TypeVariant:
            attr = r.type;
            attr2 = r.variant;
            if (r.type != 1) value = -1;  // kana and hold entries
            break;
        case Def::PreviewAttr::Type:
            attr = r.type;
            // Type 3 is silent, and so are the values 0 and 1 of type 1; value 2 of type 1 sounds.
            if (r.type == 3 || (r.type == 1 && value <= 1)) value = -1;
            break;
        case Def::PreviewAttr::Silent:
            value = -1;  // a lyrics part, or no notation: no pitch
            break;
    }
    if (value < 0 || part.sound != 1) return;
    if (!d.midiPlay) return;

    qint64 program = Def::midiToneNum(inst, part.playInst);
    // A stroke on the rim uses the program just below that of the drum.
    if (Def::isKind(inst, InstKind::Taiko) && r.rim == 1) program -= 1;

    if (Def::isKind(inst, InstKind::Shou) && r.type == 2) {
        // A chord: its tones start one after the other and sound together.
        const int tones = value == 7 || value == 9 ? 5 : 6;
        for (int j = 0; j < tones; ++j) {
            // noteCalcEdit counts from 60, which is added here: a result of 9 sounds as key 69.
            // The result of noteCalcMidi further down is used as the key directly.
            const qint64 key = Def::noteCalcEdit(value, 2, j, inst, sub, tuning->tuning,
                                                 tuning->key, tuning->customList) +
                               60;
            d.midiPlay->midiBeepEdit(ch, key, value, 2, program);
        }
        // The chord is complete; going on would play the row once more as a single note.
        return;
    }
    const qint64 key = Def::noteCalcMidi(value, attr, attr2, inst, sub, part.playInst,
                                         tuning->tuning, tuning->key, tuning->customList);
    d.midiPlay->midiBeepEdit(ch, key, value, attr, program);
}

void MelokuViewModelEdit::saveHistory() {
    // None of the editing methods above calls this, so the caller decides when a group of changes
    // is recorded.
    repository_.saveHistory();
}
