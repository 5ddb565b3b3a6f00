// The look-ahead that pairs a repeat start of a very old file with an end
// marker written after it at the same place.

#include <QString>
#include <algorithm>
#include <limits>

#include "core/meloku_doc_migration.h"
#include "model/def/def_sheet.h"

namespace {

// The key is the text before the first comma, and a carriage return is dropped from it so that
// lines with CRLF endings still match. "#/score" and "#/score,1" both close the section.
bool closesEvents(const QString& line) {
    const QString key = line.section(u',', 0, 0).remove(u'\r');
    return key == u"#/score" || key == u"#scoreend";
}

// The neutral value for a maximum: a line without a second field gets it and so can't end a
// search.
constexpr qint64 kNoPosition = std::numeric_limits<qint64>::min();

}  // namespace

// ---- Look-ahead for very old repeat markers ---------------------------------------

void MelokuDocMigration::LookAhead::reset() {
    built_ = false;
    begin_ = end_ = 0;
    second_.clear();
    endMarker_.clear();
    endMarkers_.clear();
    tree_.clear();
    leaves_ = 0;
}

// Line i of the document is stored at i - from, and the closing line itself isn't stored. All
// later index arithmetic relies on this offset.
void MelokuDocMigration::LookAhead::build(const QStringList& lines, qsizetype from) {
    reset();
    begin_ = from;
    end_ = lines.size();
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (closesEvents(lines.at(i))) {
            end_ = i;
            break;
        }
        const QList<qint64> n = Def::splitStringToInt(lines.at(i));
        second_.push_back(n.size() >= 2 ? n.at(1) : kNoPosition);
        // An end marker has a negative first field and 0 in the third, as in "-1,480,0". Lines
        // with fewer than three fields don't count.
        const bool isEnd = n.size() >= 3 && n.at(0) < 0 && n.at(2) == 0;
        endMarker_.push_back(isEnd ? 1 : 0);
        if (isEnd) endMarkers_.insert(i);
    }
    // A power of two puts the children of node k at 2k and 2k + 1, with the root at 1. Five lines
    // give 8 leaves and 16 nodes, the spare leaves holding kNoPosition.
    leaves_ = 1;
    while (leaves_ < qsizetype(second_.size())) leaves_ *= 2;
    tree_.assign(size_t(2 * leaves_), kNoPosition);
    for (size_t i = 0; i < second_.size(); ++i) tree_[size_t(leaves_) + i] = second_[i];
    for (qsizetype k = leaves_ - 1; k >= 1; --k) {
        tree_[size_t(k)] = std::max(tree_[size_t(2 * k)], tree_[size_t(2 * k + 1)]);
    }
    built_ = true;
}

void MelokuDocMigration::LookAhead::setSecond(qsizetype index, qint64 value) {
    const qsizetype local = index - begin_;
    second_[size_t(local)] = value;
    size_t k = size_t(leaves_ + local);
    tree_[k] = value;
    for (k /= 2; k >= 1; k /= 2) tree_[k] = std::max(tree_[2 * k], tree_[2 * k + 1]);
}

// Climbs from both ends of the half-open range, taking a node when its parent would reach outside.
// With 8 leaves, the local range 1 to 4 starts at nodes 9 and 12, takes node 9, then node 5, which
// covers leaves 2 and 3.
qint64 MelokuDocMigration::LookAhead::maxSecond(qsizetype from, qsizetype to) const {
    qint64 result = kNoPosition;
    size_t l = size_t(leaves_ + from - begin_);
    size_t r = size_t(leaves_ + to - begin_);
    while (l < r) {
        if (l & 1) result = std::max(result, tree_[l++]);
        if (r & 1) result = std::max(result, tree_[--r]);
        l /= 2;
        r /= 2;
    }
    return result;
}

std::optional<qsizetype> MelokuDocMigration::LookAhead::find(const QStringList& lines,
                                                             qsizetype index, qint64 position) {
    if (!built_ || index < begin_ || index >= end_) build(lines, index);
    if (index >= end_) return std::nullopt;
    // Strictly after `index`, so a line never pairs with itself.
    const auto next = endMarkers_.upper_bound(index);
    if (next == endMarkers_.end()) return std::nullopt;
    const qsizetype end = *next;
    // A line at a later place before it, or the marker itself at a later
    // place, ends the search.
    if (maxSecond(index + 1, end + 1) > position) return std::nullopt;
    return end;
}

// Keeps the tree and the marker set in step with the swapped lines without a rebuild. Before a
// build nothing needs changing, as build() reads the lines as they then stand.
void MelokuDocMigration::LookAhead::exchanged(qsizetype a, qsizetype b) {
    if (!built_ || a < begin_ || a >= end_ || b < begin_ || b >= end_) return;
    const qint64 secondA = second_[size_t(a - begin_)];
    const qint64 secondB = second_[size_t(b - begin_)];
    setSecond(a, secondB);
    setSecond(b, secondA);
    std::swap(endMarker_[size_t(a - begin_)], endMarker_[size_t(b - begin_)]);
    for (qsizetype i : {a, b}) {
        if (endMarker_[size_t(i - begin_)]) {
            endMarkers_.insert(i);
        } else {
            endMarkers_.erase(i);
        }
    }
}
