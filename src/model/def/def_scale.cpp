#include "model/def/def_scale.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "model/def/def_instrument.h"
#include "model/def/def_scale_frame.h"

namespace Def {
namespace {

// The builders index their tables with ints. A document value beyond that
// range lies outside every table, so it becomes -1, which each builder treats
// like any other value outside its tables, instead of wrapping round onto a
// real style or tuning.
int tableIndex(qint64 value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(value);
}

MelokuScale buildScale(InstKind kind, int style, int tuning) {
    using namespace Def::scale;
    MelokuScale s;
    switch (kind) {
        case InstKind::Shakuhachi:
            buildShakuhachi(s, style);
            break;
        case InstKind::Shinobue:
            buildShinobue(s);
            break;
        case InstKind::Shamisen:
            buildShamisen(s, style, tuning);
            break;
        case InstKind::Koto:
            buildKoto(s, false);
            break;
        case InstKind::Koto17:
            buildKoto(s, true);
            break;
        case InstKind::Taishou:
            buildTaishou(s);
            break;
        case InstKind::Sanshin:
            buildSanshin(s, tuning);
            break;
        case InstKind::Taiko:
            buildTaiko(s);
            break;
        case InstKind::Narimono:
            buildNarimono(s);
            break;
        case InstKind::Biwa:
            buildBiwa(s);
            break;
        case InstKind::Hichiriki:
            buildHichiriki(s);
            break;
        case InstKind::Ryuteki:
            buildRyuteki(s);
            break;
        case InstKind::Shou:
            buildShou(s);
            break;
        case InstKind::Seiyou:
            buildSeiyou(s);
            break;
        case InstKind::Lyrics:
            buildLyricsPart(s);
            break;
        default:
            break;
    }
    s.count = static_cast<int>(s.labelList.size());
    return s;
}

// A palette depends on nothing but these three numbers.
struct PaletteKey {
    InstKind kind;
    int style;
    int tuning;
    bool operator==(const PaletteKey&) const = default;
};

// The palettes built last, most recent first. Opening a file, switching
// parts and every undo rebuild the current part's palette, nearly always
// one of a handful; a copy of a kept one shares its lists and costs nothing,
// where a build makes a few hundred labels. The few kept bound the memory
// whatever style or tuning numbers a file holds.
class RecentPalettes {
  public:
    MelokuScale get(const PaletteKey& key) {
        const std::lock_guard lock(mutex_);
        const auto hit = std::find_if(recent_.begin(), recent_.end(),
                                      [&](const auto& entry) { return entry.first == key; });
        if (hit != recent_.end()) {
            std::rotate(recent_.begin(), hit, hit + 1);
            return recent_.front().second;
        }
        if (recent_.size() == kept) recent_.pop_back();
        recent_.insert(recent_.begin(), {key, buildScale(key.kind, key.style, key.tuning)});
        return recent_.front().second;
    }

  private:
    static constexpr size_t kept = 16;
    std::mutex mutex_;
    std::vector<std::pair<PaletteKey, MelokuScale>> recent_;
};

}  // namespace

MelokuScale createScaleData(qint64 inst, qint64 subInst, qint64 styleOption, qint64 tuningIndex) {
    static RecentPalettes palettes;
    // A lyrics-pitch part is written in the notation of its sub-kind; one
    // whose sub-kind has no notation gets an empty palette, so nothing can be
    // placed that the document file could not hold.
    return palettes.get(
        {InstKind{notationKind(inst, subInst)}, tableIndex(styleOption), tableIndex(tuningIndex)});
}

}  // namespace Def
