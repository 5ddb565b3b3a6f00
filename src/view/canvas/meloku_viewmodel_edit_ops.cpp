// The edit view model's clipboard and the operations of the right-click
// menu: copy, cut, paste and delete of the selected events, tuplets,
// repeats, deletion of tempo, time-signature and tuning changes, and the
// insertion and deletion of time. Every edit runs its menu test again first,
// so a disabled entry or a shortcut pressed at the wrong moment changes
// nothing.

#include "view/canvas/meloku_viewmodel_edit_ops.h"

#include <QMultiHash>
#include <QPair>
#include <QtGlobal>
#include <algorithm>
#include <limits>

#include "model/def/def.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_view_position.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"

namespace {

const MelokuChData* currentPart(const MelokuData& data) {
    if (data.ch < 0 || data.ch >= data.chList.size()) return nullptr;
    return data.chList.at(data.ch).get();
}

bool isKoto(const MelokuChData* part) {
    return part && (Def::isKind(part->inst, Def::InstKind::Koto) ||
                    Def::isKind(part->inst, Def::InstKind::Koto17));
}

// Refusals stay long enough to be read, as the part commands' do.
constexpr int kRefusalNoticeSeconds = 5;

// The lyrics of a document by line and place.
using LyricsAt = QMultiHash<QPair<qint64, qint64>, const MelokuScore*>;

// The lyrics of the document at ticks `from` to `to`. Where the list's
// order is known (by position, with or without a tail of lyrics behind the
// rest) they are looked up by position, so that a paste on a long piece
// costs what it pastes, not what the piece holds; otherwise the list is walked.
LyricsAt lyricsBetween(const MelokuRepository& repository, const QList<MelokuScorePtr>& events,
                       qint64 from, qint64 to) {
    LyricsAt out;
    const auto take = [&](const MelokuScore* e) {
        if (e && e->kind == MelokuScore::kindLyric && from <= e->position && e->position <= to)
            out.insert({e->ch, e->position}, e);
    };
    const std::optional<qsizetype> tail = repository.scoreLyricsTail();
    if (!tail) {
        for (const MelokuScorePtr& e : events) take(e.get());
        return out;
    }
    for (const auto& [begin, end] :
         {std::pair{qsizetype(0), *tail}, std::pair{*tail, events.size()}}) {
        auto it =
            std::lower_bound(events.cbegin() + begin, events.cbegin() + end, from,
                             [](const MelokuScorePtr& e, qint64 p) { return e->position < p; });
        for (; it != events.cbegin() + end && (*it)->position <= to; ++it) take(it->get());
    }
    return out;
}

// Whether a lyric of the same text already stands on the lyric's line at
// its place.
bool standsThere(const LyricsAt& lyrics, const MelokuScore& lyric) {
    const auto [first, last] = lyrics.equal_range({lyric.ch, lyric.position});
    return std::any_of(first, last,
                       [&](const MelokuScore* e) { return e->kashiList == lyric.kashiList; });
}

QList<MelokuTuningPtr> tuningsOf(const MelokuData& data, qint64 part) {
    QList<MelokuTuningPtr> out;
    for (const MelokuTuningPtr& t : data.tuningList)
        if (t && t->ch == part) out.append(t);
    return out;
}

}  // namespace

// ------------------------------------------------------------------ tests

bool MelokuViewModelEdit::isCopyEnabled() const {
    for (const QPointer<MelokuRectTracker>& box : data().selectedTrackerList)
        if (box) return true;
    return false;
}

bool MelokuViewModelEdit::isPasteEnabled() const {
    const MelokuData& d = data();
    return d.selectedPos.has_value() && !d.copyScoreList.isEmpty();
}

bool MelokuViewModelEdit::isEditTimeAble() const {
    const MelokuData& d = data();
    return d.selectedRange.size() == 2 && !d.playing;
}

bool MelokuViewModelEdit::isInsertTuningAble() const {
    const MelokuData& d = data();
    if (!d.selectedPos || !isKoto(currentPart(d))) return false;
    for (const MelokuTuningPtr& t : tuningsOf(d, d.ch))
        if (t->position == *d.selectedPos) return false;
    return true;
}

bool MelokuViewModelEdit::isEditTuningAble() const {
    const MelokuData& d = data();
    const MelokuChData* part = currentPart(d);
    if (!d.selectedPos || !part) return false;
    // A kind number no document holds keeps the menu entry as before.
    if (part->inst < 0 || part->inst >= qint64(Def::instTraitsTable.size())) return true;
    return Def::instTraits(part->inst).tuningDialog;
}

bool MelokuViewModelEdit::isDeleteTuningAble() const {
    const MelokuData& d = data();
    if (!d.selectedPos || !isKoto(currentPart(d))) return false;
    const QList<MelokuTuningPtr> own = tuningsOf(d, d.ch);
    return own.size() >= 2 && *d.selectedPos >= own.at(1)->position;
}

bool MelokuViewModelEdit::isInsertBeatAble() const {
    const MelokuData& d = data();
    if (!d.selectedPos) return false;
    const qint64 column = *d.selectedPos;
    qint64 start = 0;
    for (qsizetype i = 0; i < d.beatList.size(); ++i) {
        const MelokuBeat* beat = d.beatList.at(i).get();
        if (!beat) continue;
        const qint64 firstBar = Def::barsToTicks(1, beat->signature);
        if (start <= column && column < start + firstBar) return false;
        if (i + 1 < d.beatList.size() && d.beatList.at(i + 1))
            start += Def::barsToTicks(beat->bar, d.beatList.at(i + 1)->bar, beat->signature);
    }
    return true;
}

bool MelokuViewModelEdit::isEditBeatAble() const {
    return data().selectedPos.has_value();
}

bool MelokuViewModelEdit::isDeleteBeatAble() const {
    const MelokuData& d = data();
    if (!d.selectedPos || d.beatList.size() < 2) return false;
    const MelokuBeat* first = d.beatList.at(0).get();
    const MelokuBeat* second = d.beatList.at(1).get();
    if (!first || !second) return false;
    return *d.selectedPos >= Def::barsToTicks(second->bar, first->signature);
}

bool MelokuViewModelEdit::isInsertTempoAble() const {
    const MelokuData& d = data();
    if (!d.selectedPos) return false;
    for (const MelokuTempoPtr& t : d.tempoList)
        if (t && t->position == *d.selectedPos) return false;
    return true;
}

bool MelokuViewModelEdit::isDeleteTempoAble() const {
    const MelokuData& d = data();
    if (!d.selectedPos || d.tempoList.size() < 2 || !d.tempoList.at(1)) return false;
    return *d.selectedPos >= d.tempoList.at(1)->position;
}

bool MelokuViewModelEdit::isAddRepeatAble() const {
    return data().selectedRange.size() == 2;
}

bool MelokuViewModelEdit::isDeleteRepeatAble() const {
    const MelokuData& d = data();
    if (!d.selectedPos) return false;
    for (const MelokuRepeatPtr& r : d.repeatList)
        if (r && r->position <= *d.selectedPos && *d.selectedPos < r->position + r->length)
            return true;
    return false;
}

bool MelokuViewModelEdit::isAddTupletsAble() const {
    const MelokuData& d = data();
    const MelokuChData* part = currentPart(d);
    if (!d.selectedPos || !d.selectedRow || !part) return false;
    if (part->inst < 0 || part->inst >= qint64(Def::instTraitsTable.size())) return true;
    return Def::instTraits(part->inst).tuplets;
}

// ------------------------------------------------------------------ helpers

namespace {

// Clears the selected column on the canvas and the ruler (the ruler also
// drops its range). Without live views the document forgets them directly,
// so the menu's tests see the same state either way.
void clearSelectedColumn(MelokuData& data) {
    if (MelokuViewEdit* edit = data.viewEdit.data()) {
        edit->selectedLineResetAll(std::nullopt, std::nullopt);
    } else {
        data.selectedPos.reset();
        data.selectedRow.reset();
        if (MelokuViewPosition* ruler = data.viewPosition.data()) ruler->selectedLine(std::nullopt);
    }
    data.selectedRange.clear();
}

// The events of the selected boxes that show the first piece, in selection
// order; the later pieces of a tuplet stand for nothing on their own.
QList<MelokuScorePtr> selectedFirstPieces(const MelokuData& data) {
    QList<MelokuScorePtr> out;
    for (const QPointer<MelokuRectTracker>& box : data.selectedTrackerList) {
        if (!box || box->pieceIndex != 0 || !box->score) continue;
        if (!out.contains(box->score)) out.append(box->score);
    }
    return out;
}

qint64 sheetEnd(const MelokuRepository& repository) {
    const MelokuData& data = repository.getData();
    return Def::sheetMaxRow(repository.getScoreLastPos(), false, data.beatList);
}

// The change whose span holds the selected column. The first span starts at
// tick 0, each is as long as `lengthTo(change, next)`, and the last ends at
// the sheet end. The first change carries the piece's opening tempo,
// signature or tuning and is never the answer; null when no span holds the
// column.
template <typename T, typename LengthTo>
std::shared_ptr<T> changeToDelete(const QList<std::shared_ptr<T>>& changes,
                                  const MelokuRepository& repository, LengthTo lengthTo) {
    const std::optional<qint64> column = repository.getData().selectedPos;
    if (!column) return nullptr;
    for (const auto& c : changes)
        if (!c) return nullptr;
    const qint64 end = sheetEnd(repository);
    qint64 start = 0;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const qint64 stop =
            i + 1 < changes.size() ? start + lengthTo(*changes.at(i), *changes.at(i + 1)) : end;
        if (start <= *column && *column < stop) return i > 0 ? changes.at(i) : nullptr;
        start = stop;
    }
    return nullptr;
}

qint64 positionDistance(const auto& change, const auto& next) {
    return next.position - change.position;
}

// What every deletion of a marker ends with.
void markerDeleted(MelokuViewModelEdit& viewModel) {
    viewModel.clearSelectedTracker();
    clearSelectedColumn(viewModel.repository().getData());
    CommonSnackBar::showSnackBar(QStringLiteral("削除しました"));
}

}  // namespace

// ------------------------------------------------------------------ clipboard

void MelokuViewModelEdit::onEditCopy(bool copy) {
    MelokuData& d = data();
    if (!isCopyEnabled()) return;
    // The old clipboard goes even when nothing below qualifies.
    d.copyScoreList.clear();
    const QList<MelokuScorePtr> sources = selectedFirstPieces(d);
    if (sources.isEmpty()) return;
    // A cut is an edit; a copy leaves the document alone and records nothing.
    MelokuEditScope scope(repository(), MelokuEditScope::Snapshots::after);
    if (copy) scope.cancel();
    QList<MelokuNewScorePtr> copies;
    copies.reserve(sources.size());
    for (const MelokuScorePtr& e : sources) copies.append(e->clone());

    if (!copy) {
        deleteScores(sources);
        if (MelokuViewEdit* edit = d.viewEdit.data()) edit->removeTrackers(sources);
    }
    qint64 first = std::numeric_limits<qint64>::max();
    for (const MelokuNewScorePtr& c : copies) first = std::min(first, c->position);
    for (const MelokuNewScorePtr& c : copies) c->position -= first;
    d.copyScoreList = QList<MelokuScorePtr>(copies.cbegin(), copies.cend());
    if (const MelokuChData* part = currentPart(d)) d.copyChData = part->clone();

    if (!copy) {
        clearSelectedTracker();
        clearSelectedColumn(d);
    }
    CommonSnackBar::showSnackBar(copy ? QStringLiteral("コピーしました")
                                      : QStringLiteral("切り取りました"));
}

void MelokuViewModelEdit::onEditPaste() {
    MelokuData& d = data();
    if (!isPasteEnabled()) return;
    const MelokuChData* part = currentPart(d);
    if (!d.copyChData || !part) return;
    // Records of one instrument mean nothing to another; the user is told
    // why the keys or the menu entry did nothing.
    if (d.copyChData->inst != part->inst) {
        CommonSnackBar::showSnackBar(QStringLiteral("楽器の異なるパートには貼り付けできません"),
                                     kRefusalNoticeSeconds);
        return;
    }
    const qint64 at = *d.selectedPos;
    // A lyric belongs to its line, not to a part: the bars of several parts
    // pasted one after another each bring the same syllables, which must
    // stand there once.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const MelokuScorePtr& c : d.copyScoreList) {
        if (!c || c->kind != MelokuScore::kindLyric) continue;
        first = qMin(first, c->position + at);
        last = qMax(last, c->position + at);
    }
    const LyricsAt lyricsBefore =
        first <= last ? lyricsBetween(repository(), d.scoreList, first, last) : LyricsAt();
    const MelokuEditScope scope(repository(), MelokuEditScope::Snapshots::after);
    QList<MelokuScorePtr> added;
    for (const MelokuScorePtr& c : d.copyScoreList) {
        if (!c) continue;
        MelokuNewScorePtr e = c->clone();
        if (e->kind != MelokuScore::kindLyric) e->ch = d.ch;
        e->position += at;
        if (e->kind == MelokuScore::kindLyric && standsThere(lyricsBefore, *e)) continue;
        added.append(e);
    }
    repository().addScores(added);
    clearSelectedTracker();
    clearSelectedColumn(d);
    if (MelokuViewEdit* edit = d.viewEdit.data()) edit->addTrackers(added);
    CommonSnackBar::showSnackBar(QStringLiteral("貼り付けました"));
}

void MelokuViewModelEdit::onEditDelete() {
    MelokuData& d = data();
    if (!isCopyEnabled()) return;
    const QList<MelokuScorePtr> events = selectedFirstPieces(d);
    if (events.isEmpty()) return;
    const MelokuEditScope scope(repository(), MelokuEditScope::Snapshots::after);
    deleteScores(events);
    if (MelokuViewEdit* edit = d.viewEdit.data()) edit->removeTrackers(events);
    clearSelectedTracker();
    clearSelectedColumn(d);
    CommonSnackBar::showSnackBar(QStringLiteral("削除しました"));
}

// ------------------------------------------------------------------ tuplets and repeats

void MelokuViewModelEdit::onEditTupletsAdd(qint64 pieces) {
    if (!isAddTupletsAble()) return;
    if (pieces != 3 && pieces != 5 && pieces != 6) return;
    MelokuData& d = data();
    const MelokuScorePtr e = scoreGenerate(*d.selectedPos, *d.selectedRow, pieces);
    if (!e) return;
    if (MelokuViewEdit* edit = d.viewEdit.data()) edit->addTrackers({e});
}

void MelokuViewModelEdit::onEditRepeatDelete() {
    if (!isDeleteRepeatAble()) return;
    MelokuData& d = data();
    const qint64 column = *d.selectedPos;
    for (const MelokuRepeatPtr& r : d.repeatList) {
        if (r && r->position <= column && column < r->position + r->length) {
            repository().repeatDelete(MelokuRepeatPtr(r));
            return;
        }
    }
}

void MelokuViewModelEdit::onEditRepeatAdd(qint64 mark) {
    if (!isAddRepeatAble()) return;
    MelokuData& d = data();
    const qint64 start = d.selectedRange.at(0);
    const qint64 end = d.selectedRange.at(1);
    repository().repeatAdd(std::make_shared<MelokuRepeat>(
        MelokuRepeat{.position = start, .length = end - start, .count = 2, .mark = mark}));
    clearSelectedTracker();
    clearSelectedColumn(d);
}

// ------------------------------------------------------------------ marker deletion

void MelokuViewModelEdit::onEditTempoDelete() {
    if (!isDeleteTempoAble()) return;
    const MelokuTempoPtr gone =
        changeToDelete(data().tempoList, repository(), positionDistance<MelokuTempo, MelokuTempo>);
    if (!gone) return;
    repository().tempoDelete(gone);
    markerDeleted(*this);
}

void MelokuViewModelEdit::onEditBeatDelete() {
    if (!isDeleteBeatAble()) return;
    const MelokuBeatPtr gone = changeToDelete(
        data().beatList, repository(), [](const MelokuBeat& b, const MelokuBeat& next) {
            return Def::barsToTicks(b.bar, next.bar, b.signature);
        });
    if (!gone) return;
    repository().beatDelete(gone);
    markerDeleted(*this);
}

void MelokuViewModelEdit::onEditTuningDelete() {
    if (!isDeleteTuningAble()) return;
    // Only the current part's own changes have spans here.
    const MelokuTuningPtr gone = changeToDelete(tuningsOf(data(), data().ch), repository(),
                                                positionDistance<MelokuTuning, MelokuTuning>);
    if (!gone) return;
    repository().tuningDelete(gone);
    markerDeleted(*this);
}

// ------------------------------------------------------------------ time

void MelokuViewModelEdit::onEditTimeAdd() {
    if (!isEditTimeAble()) return;
    MelokuData& d = data();
    const qint64 start = d.selectedRange.at(0);
    const qint64 shift = d.selectedRange.at(1) - start;
    repository().scoreShift(start, shift);
    clearSelectedTracker();
    clearSelectedColumn(d);
}

void MelokuViewModelEdit::onEditTimeDelete() {
    if (!isEditTimeAble()) return;
    if (!CommonDialog::showYesNoDialog(QStringLiteral("削除しますか？"))) return;
    // The question ran an event loop; read the range only now.
    if (!isEditTimeAble()) return;
    MelokuData& d = data();
    const qint64 start = d.selectedRange.at(0);
    const qint64 end = d.selectedRange.at(1);
    QList<MelokuScorePtr> removed;
    for (const MelokuScorePtr& e : d.scoreList)
        if (e && start <= e->position && e->position < end) removed.append(e);
    deleteScores(removed);
    // What follows the gap closes it.
    repository().scoreShift(end, start - end);
    if (MelokuViewEdit* edit = d.viewEdit.data()) edit->removeTrackers(removed);
    clearSelectedTracker();
    clearSelectedColumn(d);
}

// ------------------------------------------------------------------ keyboard

void registerMelokuEditShortcuts() {
    MainPageHooks& hooks = mainPageHooks();
    hooks.editCopy = [](MyHomePage& page, bool copy) {
        MelokuViewModelEdit::provide(page).onEditCopy(copy);
    };
    hooks.editPaste = [](MyHomePage& page) { MelokuViewModelEdit::provide(page).onEditPaste(); };
    hooks.editDelete = [](MyHomePage& page) { MelokuViewModelEdit::provide(page).onEditDelete(); };
}
