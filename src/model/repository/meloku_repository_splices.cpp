#include <atomic>

#include "model/repository/meloku_repository.h"

namespace {

// Past so many splices a reader walks the list again anyway.
constexpr std::size_t kSplicesKept = 128;

}  // namespace

quint64 MelokuRepository::newListEra() {
    // Unique across repositories, so that a reader of one that is gone can
    // never take a new one at the same address for it.
    static std::atomic<quint64> last{0};
    return ++last;
}

void MelokuRepository::noteListSplice(qsizetype from, qsizetype to, qsizetype count) {
    ++splices.noted;
    splices.recent.push_back(ListSplice{.from = from, .to = to, .count = count});
    if (splices.recent.size() > kSplicesKept) splices.recent.pop_front();
}

void MelokuRepository::forgetListSplices() {
    splices.era = newListEra();
    splices.noted = 0;
    splices.recent.clear();
}
