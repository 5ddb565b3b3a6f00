// The sanshin and biwa painters on a long part: 1,000 bars of 4/4, a note on
// every beat (every fourth beat a chord or tuplet, techniques mixed in).
//
//   BM_SanshinStrip   one paint of the notation strip (rebuilt every paint)
//   BM_SanshinPages   the clean copy: layout and every page rasterised
//   BM_BiwaStrip, BM_BiwaPages   the same for the biwa

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_main.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_biwa.h"
#include "view_sheet_music/meloku_painter_sanshin.h"

namespace {

// Times two painters through shared templates: each benchmark fills a fresh repository with one
// synthetic part, builds the painter on it outside the timed loop, and then either records the
// strip or creates the pages and asks for their images. The instrument number and the painter type
// are passed separately and must agree, since the number alone decides which note list gets
// filled.
constexpr int kBars = 1000;

// Clears the lists it fills first, so the part appended here is the only one and has index 0,
// which the tuning entry, the painters and create all refer to. An instrument number other than 6
// gets biwa notes.
void fill(MelokuRepository& repo, qint64 inst) {
    MelokuData& d = repo.getData();
    d.chList.clear();
    d.chNameList.clear();
    d.tuningList.clear();
    writable(d.scoreList).clear();
    d.chList.append(std::make_shared<MelokuChData>(MelokuChData{.inst = inst}));
    d.chNameList.append(QStringLiteral("part"));
    d.tuningList.append(std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = 0, .position = 0, .tuning = 0, .key = 0, .customList = {}}));
    // A beat is 8 ticks, so four beats make a bar of 32 and the loop adds 4,000 events.
    for (qint64 beat = 0; beat < kBars * 4; ++beat) {
        auto e = std::make_shared<MelokuScore>();
        e->position = beat * 8;
        e->length = 8;
        e->count = beat % 4 == 3 ? 3 : 1;
        // The notes of one event differ only in value. Beat 7 has a count of 3, so on the sanshin
        // it gets values 7, 8 and 9, all on string 2 with technique 7.
        for (qint64 j = 0; j < e->count; ++j) {
            if (inst == 6)
                e->sanshinList.append(MelokuSanshin{.value = (beat + j) % 25,
                                                    .alt = 0,
                                                    .stringNo = 1 + (beat % 3),
                                                    .technique = beat % 8,
                                                    .fingering = beat % 5,
                                                    .stringShow = beat % 2});
            else
                e->biwaList.append(MelokuBiwa{.value = (beat + j) % 6,
                                              .press = beat % 3,
                                              .stringNo = 1 + (beat % 4),
                                              .fingering = beat % 2,
                                              .technique = beat % 13,
                                              .techniqueString = 1});
        }
        writable(d.scoreList).append(e);
    }
}

template <typename Painter>
void strip(benchmark::State& state, qint64 inst) {
    MelokuRepository repo;
    fill(repo, inst);
    Painter p(0, &repo);
    // Six pixels a tick: 192,000 for the bars plus 3,072 for 512 extra ticks.
    const QSize size(kBars * 32 * 6 + 512 * 6, 200);
    for (auto _ : state) {
        // A new canvas for each pass keeps the recording from growing over the iterations.
        kit::Canvas c;
        p.paint(c, size);
        benchmark::DoNotOptimize(c.recording().ops().size());
    }
}

template <typename Painter>
void pages(benchmark::State& state, qint64 inst, QSize printSize) {
    MelokuRepository repo;
    fill(repo, inst);
    Painter p(0, &repo);
    for (auto _ : state) {
        p.create(printSize, true, {0}, 0);
        // Asking for each image brings rasterising into the measured time, beyond the layout done
        // by create.
        for (int i = 0; i < p.getPageCount(); ++i) benchmark::DoNotOptimize(p.getPages().image(i));
    }
    state.counters["pages"] = p.getPageCount();
}

void BM_SanshinStrip(benchmark::State& s) {
    strip<MelokuPainterSanshin>(s, 6);
}
void BM_SanshinPages(benchmark::State& s) {
    pages<MelokuPainterSanshin>(s, 6, QSize(180, 4093));
}
void BM_BiwaStrip(benchmark::State& s) {
    strip<MelokuPainterBiwa>(s, 9);
}
void BM_BiwaPages(benchmark::State& s) {
    pages<MelokuPainterBiwa>(s, 9, QSize(2894, 600));
}
BENCHMARK(BM_SanshinStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SanshinPages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BiwaStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BiwaPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
