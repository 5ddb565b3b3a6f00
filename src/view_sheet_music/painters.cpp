// Which painter draws which notation kind (Def::notationKind of a part): the
// one table the composer chooses from.

#include <memory>

#include "model/def/def_instrument.h"
#include "view_sheet_music/meloku_painter_biwa.h"
#include "view_sheet_music/meloku_painter_gagaku.h"
#include "view_sheet_music/meloku_painter_koto.h"
#include "view_sheet_music/meloku_painter_narimono.h"
#include "view_sheet_music/meloku_painter_sanshin.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/meloku_painter_seiyou.h"
#include "view_sheet_music/meloku_painter_shakuhachi.h"
#include "view_sheet_music/meloku_painter_shamisen.h"
#include "view_sheet_music/meloku_painter_shinobue.h"
#include "view_sheet_music/meloku_painter_shou.h"
#include "view_sheet_music/meloku_painter_taiko.h"
#include "view_sheet_music/meloku_painter_taishou.h"

namespace {

// The painter type is fixed at compile time and the lambda captures nothing, so a factory holds no
// state and can be copied or kept freely. The type given must have a constructor that takes the
// channel and the repository pointer.
template <class Painter>
MelokuPainterScore::Factory make() {
    // The return type is spelled out because make_unique yields a pointer to the concrete painter,
    // while the factories in the map share one signature. Each call makes a new painter, which the
    // caller owns.
    return [](int channel, MelokuRepository* repository) -> std::unique_ptr<MelokuPainterMusic> {
        return std::make_unique<Painter>(channel, repository);
    };
}

}  // namespace

// Builds a fresh map on each call. Both koto kinds share one painter class, but each needs its own
// row, since a kind without a row has no factory here.
std::map<int, MelokuPainterScore::Factory> MelokuPainterScore::builtInPainters() {
    using K = Def::InstKind;
    // The keys are the numbers Def::kindNumber gives, not the enumerators' own values.
    const auto kind = [](K k) { return int(Def::kindNumber(k)); };
    return {
        {kind(K::Shakuhachi), make<MelokuPainterShakuhachi>()},
        {kind(K::Shinobue), make<MelokuPainterShinobue>()},
        {kind(K::Shamisen), make<MelokuPainterShamisen>()},  // Bunka, Katei, Kensei-Aoyanagi
        {kind(K::Koto), make<MelokuPainterKoto>()},
        {kind(K::Koto17), make<MelokuPainterKoto>()},
        {kind(K::Taishou), make<MelokuPainterTaishou>()},
        {kind(K::Sanshin), make<MelokuPainterSanshin>()},
        {kind(K::Taiko), make<MelokuPainterTaiko>()},
        {kind(K::Narimono), make<MelokuPainterNarimono>()},
        {kind(K::Biwa), make<MelokuPainterBiwa>()},
        {kind(K::Hichiriki), make<MelokuPainterHichiriki>()},
        {kind(K::Ryuteki), make<MelokuPainterRyuteki>()},
        {kind(K::Shou), make<MelokuPainterShou>()},
        {kind(K::Seiyou), make<MelokuPainterSeiyou>()},  // the strip only, never printed
    };
}
