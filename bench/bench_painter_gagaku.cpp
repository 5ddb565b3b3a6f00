// The gagaku winds and the Western staff: strips of a long part, and the
// clean copy of a long hichiriki part.
//
//   BM_HichirikiStrip   the strip of 1,000 bars of 4/4, four notes a bar
//   BM_RyutekiStrip     the same for the ryuteki
//   BM_SeiyouStrip      1,000 bars on the staves
//   BM_HichirikiPages   the pages of the 1,000-bar hichiriki part, laid out and rasterised

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_main.h"
#include "kanzora_paths.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_gagaku.h"
#include "view_sheet_music/meloku_painter_seiyou.h"

namespace {

constexpr int kBars = 1000;

std::unique_ptr<MelokuRepository> longPart(qint64 inst) {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    d.chList.clear();
    d.chNameList.clear();
    writable(d.scoreList).clear();
    d.song.clear();
    auto part = std::make_shared<MelokuChData>();
    part->inst = inst;
    d.chList.append(part);
    d.chNameList.append(QStringLiteral("part"));
    d.beatList.clear();
    auto beat = std::make_shared<MelokuBeat>();
    beat->signature = {4, 4};
    d.beatList.append(beat);
    auto image = [](const QString& f) {
        return std::make_shared<const QImage>((kanzoraAssetDir() + QStringLiteral("/images/")) + f);
    };
    d.imageHichirikiLarge = image(kit::atlas::hichiriki.file);
    d.imageRyutekiLarge = image(kit::atlas::ryuteki.file);
    d.imageTaikoLarge = image(kit::atlas::taiko.file);
    for (qint64 t = 0; t < 32 * kBars; t += 8) {
        auto e = std::make_shared<MelokuScore>();
        e->position = t;
        e->length = 8;
        const qint64 v = (t / 8) % 9;
        e->hichirikiList.append(MelokuHichiriki{t % 32 == 24 ? 2 : 1, v, 0, 0});
        e->ryutekiList.append(MelokuRyuteki{1, v + 9, 0, 0});
        e->seiyouList.append(MelokuSeiyou{(t / 8) % 36});
        writable(d.scoreList).append(e);
    }
    return repo;
}

template <typename Painter>
void strip(benchmark::State& state, qint64 inst) {
    const auto repo = longPart(inst);
    Painter p(0, repo.get());
    // The strip is as wide as the notation view asks for: the whole sheet.
    const QSize size(6 * 32 * kBars + 3072, 200);
    p.create(size, false, {0}, 0);
    for (auto _ : state) {
        kit::Canvas c(size);
        p.paint(c, size);
        benchmark::DoNotOptimize(c.recording().ops().size());
    }
}

void BM_HichirikiStrip(benchmark::State& state) {
    strip<MelokuPainterHichiriki>(state, 10);
}
BENCHMARK(BM_HichirikiStrip)->Unit(benchmark::kMillisecond);

void BM_RyutekiStrip(benchmark::State& state) {
    strip<MelokuPainterRyuteki>(state, 11);
}
BENCHMARK(BM_RyutekiStrip)->Unit(benchmark::kMillisecond);

void BM_SeiyouStrip(benchmark::State& state) {
    strip<MelokuPainterSeiyou>(state, 13);
}
BENCHMARK(BM_SeiyouStrip)->Unit(benchmark::kMillisecond);

void BM_HichirikiPages(benchmark::State& state) {
    const auto repo = longPart(10);
    MelokuPainterHichiriki p(0, repo.get());
    for (auto _ : state) {
        p.create(QSize(650, 4093), true, {0}, 0);
        for (int i = 0; i < p.getPageCount(); ++i) benchmark::DoNotOptimize(p.getPages().image(i));
    }
    state.counters["pages"] = p.getPageCount();
}
BENCHMARK(BM_HichirikiPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
