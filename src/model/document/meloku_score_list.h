#pragma once
// An event list of the document that everyone reads and only the repository
// writes.
//
// The strip redraws only the lines its record of changes names, and an undo
// snapshot takes over whatever it was not told changed; an event added,
// removed or moved past the repository would leave both stale without a
// word. So the list offers only reading here: adding, removing, reordering
// and changing events in place go through MelokuRepository (addScore, the
// registers with scoreEditExecute, scoreReplace, scoreShift, edit), which
// note what they do. The document reader fills a document of its own, aside
// from the open one, and is the only other writer.

#include <QList>
#include <QtGlobal>

#include "model/document/meloku_score.h"

class MelokuRepository;
class MelokuDocLoader;
struct MelokuDocument;
class MelokuData;
struct MelokuScoreListTestAccess;

class MelokuScoreList {
  public:
    using List = QList<MelokuScorePtr>;
    using value_type = MelokuScorePtr;
    using const_iterator = List::const_iterator;
    using iterator = List::const_iterator;
    using const_reverse_iterator = List::const_reverse_iterator;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using const_reference = const MelokuScorePtr&;
    using reference = const MelokuScorePtr&;

    MelokuScoreList() = default;
    MelokuScoreList(const MelokuScoreList&) = default;
    MelokuScoreList(MelokuScoreList&&) noexcept = default;
    ~MelokuScoreList() = default;

    operator const List&() const { return list_; }
    const List& list() const { return list_; }

    qsizetype size() const { return list_.size(); }
    qsizetype count() const { return list_.size(); }
    qsizetype length() const { return list_.size(); }
    bool isEmpty() const { return list_.isEmpty(); }
    bool empty() const { return list_.isEmpty(); }
    const MelokuScorePtr& at(qsizetype i) const { return list_.at(i); }
    const MelokuScorePtr& operator[](qsizetype i) const { return list_.at(i); }
    MelokuScorePtr value(qsizetype i) const { return list_.value(i); }
    const MelokuScorePtr& first() const { return list_.first(); }
    const MelokuScorePtr& last() const { return list_.last(); }
    const MelokuScorePtr& constFirst() const { return list_.constFirst(); }
    const MelokuScorePtr& constLast() const { return list_.constLast(); }
    const MelokuScorePtr& front() const { return list_.front(); }
    const MelokuScorePtr& back() const { return list_.back(); }
    const_iterator begin() const { return list_.cbegin(); }
    const_iterator end() const { return list_.cend(); }
    const_iterator cbegin() const { return list_.cbegin(); }
    const_iterator cend() const { return list_.cend(); }
    const_iterator constBegin() const { return list_.cbegin(); }
    const_iterator constEnd() const { return list_.cend(); }
    const_reverse_iterator rbegin() const { return list_.crbegin(); }
    const_reverse_iterator rend() const { return list_.crend(); }
    const_reverse_iterator crbegin() const { return list_.crbegin(); }
    const_reverse_iterator crend() const { return list_.crend(); }
    const MelokuScorePtr* constData() const { return list_.constData(); }
    bool contains(const MelokuScorePtr& e) const { return list_.contains(e); }
    qsizetype indexOf(const MelokuScorePtr& e, qsizetype from = 0) const {
        return list_.indexOf(e, from);
    }
    qsizetype lastIndexOf(const MelokuScorePtr& e, qsizetype from = -1) const {
        return list_.lastIndexOf(e, from);
    }
    List mid(qsizetype pos, qsizetype len = -1) const { return list_.mid(pos, len); }

    friend bool operator==(const MelokuScoreList& a, const MelokuScoreList& b) {
        return a.list_ == b.list_;
    }
    friend bool operator==(const MelokuScoreList& a, const List& b) { return a.list_ == b; }

  private:
    // Whole documents are copied and moved as records (snapshots, the
    // reader's document taken over, clearing); nobody else replaces a list.
    friend struct MelokuDocument;
    friend class MelokuData;
    friend class MelokuRepository;
    friend class MelokuDocLoader;
    // Tests and benchmarks build their documents event by event.
    friend struct MelokuScoreListTestAccess;

    MelokuScoreList& operator=(const MelokuScoreList&) = default;
    MelokuScoreList& operator=(MelokuScoreList&&) noexcept = default;

    List& edit() { return list_; }

    List list_;
};
