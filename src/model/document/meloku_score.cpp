#include "model/document/meloku_score.h"

std::shared_ptr<MelokuScore> MelokuScore::clone() const {
    // Records are values and record lists copy on write, so a copy already
    // behaves as a deep copy. Detaching every list makes that independence
    // plain rather than deferred: no storage is shared with the source.
    auto copy = std::make_shared<MelokuScore>(*this);
    copy->shakuhachiList.detach();
    copy->shinobueList.detach();
    copy->shamisenList.detach();
    copy->kotoList.detach();
    copy->taishouList.detach();
    copy->sanshinList.detach();
    copy->taikoList.detach();
    copy->narimonoList.detach();
    copy->biwaList.detach();
    copy->hichirikiList.detach();
    copy->ryutekiList.detach();
    copy->shouList.detach();
    copy->seiyouList.detach();
    copy->kashiList.detach();
    copy->commentList.detach();
    copy->tieList.detach();
    return copy;
}

void MelokuScore::clearNoteRecords() {
    shakuhachiList.clear();
    shinobueList.clear();
    shamisenList.clear();
    kotoList.clear();
    taishouList.clear();
    sanshinList.clear();
    taikoList.clear();
    narimonoList.clear();
    biwaList.clear();
    hichirikiList.clear();
    ryutekiList.clear();
    shouList.clear();
    seiyouList.clear();
}

bool MelokuScore::shareRecordsWith(const MelokuScore& other) {
    const bool equal = std::apply(
        [&](auto... list) { return ((this->*list == other.*list) && ...); }, melokuRecordLists);
    if (equal)
        std::apply([&](auto... list) { ((this->*list = other.*list), ...); }, melokuRecordLists);
    return equal;
}
