// The shinobue, taiko and shou painters: the notation strip is rebuilt on
// every repaint, so its build must stay well inside a frame; the clean copy
// is built once per print.
//
//   BM_ShinobueStrip / BM_TaikoStrip / BM_ShouStrip   a 2,000-note part, 3000 x 200 strip
//   BM_ShinobuePages / BM_ShouPages                   the same part laid out on pages (no raster)

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_main.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_shinobue.h"
#include "view_sheet_music/meloku_painter_shou.h"
#include "view_sheet_music/meloku_painter_taiko.h"

namespace {

constexpr int kNotes = 2000;

// Makes a repository with one part of instrument `inst` and gives each event a record in all three
// lists, so the same document serves whichever painter the caller picks.
std::unique_ptr<MelokuRepository> document(qint64 inst) {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    d.chList.clear();
    auto part = std::make_shared<MelokuChData>();
    part->inst = inst;
    d.chList.append(part);
    // Both images are made in memory, so this fixture reads no picture file itself.
    d.imageTaikoLarge = std::make_shared<const QImage>(240, 180, QImage::Format_ARGB32);
    d.imageShouLarge = std::make_shared<const QImage>(1080, 300, QImage::Format_ARGB32);
    for (int i = 0; i < kNotes; ++i) {
        auto e = std::make_shared<MelokuScore>();
        // Events start 8 ticks apart, and each third one is 16 long, so it overlaps its successor:
        // note 0 covers ticks 0 to 16 while note 1 starts at 8.
        e->position = i * 8;
        e->length = i % 3 ? 8 : 16;
        // The values cycle at different rates: 36 shinobue values, 2 taiko values and 11 shou
        // values, with the shou's first field alternating between 1 and 2.
        e->shinobueList.append(MelokuShinobue{i % 36, 0, 0});
        e->taikoList.append(MelokuTaiko{i % 2, 0});
        e->shouList.append(MelokuShou{1 + i % 2, i % 11, 0});
        writable(d.scoreList).append(e);
    }
    return repo;
}

template <typename Painter>
void strip(benchmark::State& state, qint64 inst) {
    // The document and the painter are built outside the timed loop. The repository is declared
    // first because the painter is handed a raw pointer to it and must be destroyed before it.
    auto repo = document(inst);
    Painter p(0, repo.get());
    for (auto _ : state) {
        // A new canvas per iteration keeps one repaint's operations out of the next one's count.
        kit::Canvas c(QSize(3000, 200));
        p.paint(c, QSize(3000, 200));
        benchmark::DoNotOptimize(c.recording().ops().size());
    }
}

template <typename Painter>
void pages(benchmark::State& state, qint64 inst, QSize size) {
    auto repo = document(inst);
    Painter p(0, repo.get());
    for (auto _ : state) {
        // The painter is reused, so each iteration times a complete new layout on the same object.
        p.create(size, true, {0}, 0);
        benchmark::DoNotOptimize(p.getPageCount());
    }
}

void BM_ShinobueStrip(benchmark::State& s) {
    strip<MelokuPainterShinobue>(s, 1);
}
void BM_TaikoStrip(benchmark::State& s) {
    strip<MelokuPainterTaiko>(s, 7);
}
void BM_ShouStrip(benchmark::State& s) {
    strip<MelokuPainterShou>(s, 12);
}
void BM_ShinobuePages(benchmark::State& s) {
    pages<MelokuPainterShinobue>(s, 1, {2894, 600});
}
void BM_ShouPages(benchmark::State& s) {
    pages<MelokuPainterShou>(s, 12, {650, 4093});
}
BENCHMARK(BM_ShinobueStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaikoStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShouStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShinobuePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShouPages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
