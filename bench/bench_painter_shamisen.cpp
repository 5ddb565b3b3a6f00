// The shamisen painter on 1,000 bars of 4/4 with a note on every beat, in
// each notation style:
//   BM_ShamisenStrip/style   the notation strip (3000 x 200 view) rebuilt as on every repaint
//   BM_ShamisenPages/style   the clean copy: every page laid out and rasterised
//                            (Bunka rows 2894 x 600, the column styles 280 x 4093)
//   BM_ShamisenPageLayout/style    the same pages laid out and recorded only
//                            (rasters are made when a page is first shown)
//   BM_ShamisenComposedPage/style  one composed page copied out of the part's
//                            pages, as the print preview asks for each page

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_main.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"
#include "view_sheet_music/meloku_painter_shamisen.h"

namespace {

void fillDocument(MelokuRepository& repo, qint64 style) {
    MelokuData& d = repo.getData();
    d.chList.clear();
    writable(d.scoreList).clear();
    auto part = std::make_shared<MelokuChData>();
    part->inst = 2;
    part->style = style;
    d.chList.append(part);
    d.beatList.clear();
    auto beat = std::make_shared<MelokuBeat>();
    beat->signature = {4, 4};
    d.beatList.append(beat);
    for (qint64 t = 0; t < 1000 * 32; t += 8) {
        auto e = std::make_shared<MelokuScore>();
        e->position = t;
        e->length = 8;
        MelokuShamisen r;
        r.value = (t / 8) % 13;
        r.stringNo = 1 + (t / 8) % 3;
        e->shamisenList = {r};
        writable(d.scoreList).append(e);
    }
}

void BM_ShamisenStrip(benchmark::State& state) {
    MelokuRepository repo;
    fillDocument(repo, state.range(0));
    MelokuPainterShamisen p(0, &repo);
    for (auto _ : state) {
        kit::Canvas c(QSize(3000, 200));
        p.paint(c, QSize(3000, 200));
        benchmark::DoNotOptimize(c.recording().ops().size());
    }
}
BENCHMARK(BM_ShamisenStrip)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The print size the page output hands the composer, and its layout kind.
QSize printSize(qint64 style) {
    return style == 0 ? QSize(2894, 600) : QSize(280, 4093);
}
int layoutOf(qint64 style) {
    return style == 0 ? 1 : style == 1 ? 3 : 2;
}

void BM_ShamisenPages(benchmark::State& state) {
    MelokuRepository repo;
    fillDocument(repo, state.range(0));
    MelokuPainterShamisen p(0, &repo);
    const QSize size = printSize(state.range(0));
    for (auto _ : state) {
        p.create(size, true, {0}, 0);
        for (int i = 0; i < p.getPages().count(); ++i)
            benchmark::DoNotOptimize(p.getPages().image(i));
    }
    state.counters["pages"] = p.getPageCount();
}
BENCHMARK(BM_ShamisenPages)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ShamisenPageLayout(benchmark::State& state) {
    MelokuRepository repo;
    fillDocument(repo, state.range(0));
    MelokuPainterShamisen p(0, &repo);
    const QSize size = printSize(state.range(0));
    for (auto _ : state) {
        p.create(size, true, {0}, 0);
        benchmark::DoNotOptimize(p.getPageCount());
    }
    state.counters["pages"] = p.getPageCount();
}
BENCHMARK(BM_ShamisenPageLayout)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ShamisenComposedPage(benchmark::State& state) {
    MelokuRepository repo;
    fillDocument(repo, state.range(0));
    const QSize size = printSize(state.range(0));
    MelokuPainterScore score(&repo, {0}, layoutOf(state.range(0)));
    score.init(size, true, {0});
    int page = 0;
    for (auto _ : state) {
        kit::Canvas c(kit::PageSet::portrait);
        score.page = page;
        score.paint(c, size);
        benchmark::DoNotOptimize(c.recording().ops().size());
        page = (page + 1) % qMax(1, score.pageCount);
    }
}
BENCHMARK(BM_ShamisenComposedPage)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
