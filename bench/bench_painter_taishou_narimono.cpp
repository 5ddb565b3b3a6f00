// The taishou-goto and narimono painters on 1,000 bars of 4/4.
//
//   BM_TaishouStrip     the strip of the whole part (paint rebuilds it; 1200 px shown)
//   BM_TaishouPages     the clean copy: every page built and rasterised
//   BM_NarimonoStrip    the same for a narimono part
//   BM_NarimonoPages

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_main.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_narimono.h"
#include "view_sheet_music/meloku_painter_taishou.h"

namespace {

// Measures two painters on one synthetic part, with the score built before timing starts. The
// strip runs reuse one painter and record into a new canvas each pass, while the page runs
// construct the painter inside the loop, so its setup counts too. The instrument number picks the
// note list in setUp and has to match the painter type given to the template.
constexpr int kBars = 1000;

void setUp(MelokuRepository& repo, qint64 inst) {
    MelokuData& d = repo.getData();
    d.chList.clear();
    writable(d.scoreList).clear();
    d.song.clear();
    d.beatList.clear();
    auto beat = std::make_shared<MelokuBeat>();
    beat->signature = {4, 4};
    d.beatList.append(beat);
    auto part = std::make_shared<MelokuChData>();
    part->inst = inst;
    part->style = 7;
    d.chList.append(part);
    // Made in memory at a fixed size, so no image file is read; it is set for either instrument.
    d.imageNarimonoLarge = std::make_shared<const QImage>(1020, 240, QImage::Format_ARGB32);
    // Steps of 4 ticks give eight events in a bar of 32, 8,000 in all.
    for (qint64 t = 0; t < 32 * kBars; t += 4) {
        auto ev = std::make_shared<MelokuScore>();
        ev->position = t;
        ev->length = 4;
        // The values cycle with the tick. At t = 36 the taishou note is {2, 0, 0} and the narimono
        // note {2, 5, 4}.
        if (inst == 5)
            ev->taishouList.append(MelokuTaishou{t % 34, t % 6, 0});
        else
            ev->narimonoList.append(MelokuNarimono{1 + (t / 4) % 4, 1 + (t / 4) % 5, (t / 4) % 5});
        writable(d.scoreList).append(ev);
    }
}

template <typename Painter>
void strip(benchmark::State& state, qint64 inst) {
    MelokuRepository repo;
    setUp(repo, inst);
    Painter p(0, &repo);
    // The painter is told the full width, 192,400 px, although the canvas below is only 1,200 px
    // wide.
    const QSize size(6 * 32 * kBars + 400, 200);
    for (auto _ : state) {
        kit::Canvas c(QSize(1200, 200));
        p.paint(c, size);
        benchmark::DoNotOptimize(c.recording().ops().size());
    }
}

template <typename Painter>
void pagesOf(benchmark::State& state, qint64 inst, QSize print) {
    MelokuRepository repo;
    setUp(repo, inst);
    for (auto _ : state) {
        // A new painter for each pass means no pages are carried over from an earlier one.
        Painter p(0, &repo);
        p.create(print, true, {0}, 0);
        for (int i = 0; i < p.getPageCount(); ++i) benchmark::DoNotOptimize(p.getPages().image(i));
    }
}

void BM_TaishouStrip(benchmark::State& s) {
    strip<MelokuPainterTaishou>(s, 5);
}
void BM_NarimonoStrip(benchmark::State& s) {
    strip<MelokuPainterNarimono>(s, 8);
}
void BM_TaishouPages(benchmark::State& s) {
    pagesOf<MelokuPainterTaishou>(s, 5, QSize(2894, 600));
}
void BM_NarimonoPages(benchmark::State& s) {
    pagesOf<MelokuPainterNarimono>(s, 8, QSize(760, 4093));
}
BENCHMARK(BM_TaishouStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NarimonoStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaishouPages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NarimonoPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
