// A clean copy of koto parts, composed, rasterised and encoded one page at a
// time as the PNG save and the PDF do it.
//
//   BM_CleanCopyKoto/parts/pages   the whole clean copy of `parts` koto parts,
//                                  long enough for `pages` pages: four parts
//                                  on 10 pages, and one part on 100 pages
//                                  (under 5 s and 300 MB); counters: pages,
//                                  the PNG bytes of all pages, and the peak
//                                  resident memory of the run (VmHWM, started
//                                  afresh before it)

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_documents.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

constexpr int kLayout = 3;

// `parts` koto parts of `bars` bars of 4/4, each bar with a chord, a
// triplet, a press, a rest and a long note, and a lyric line.
void fill(MelokuRepository& repo, int parts, int bars) {
    MelokuData& d = repo.getData();
    d.chList.clear();
    d.chNameList.clear();
    writable(d.scoreList).clear();
    d.tuningList.clear();
    d.title = QStringLiteral("試験曲");
    for (int ch = 0; ch < parts; ++ch) {
        auto part = std::make_shared<MelokuChData>();
        part->inst = 3;
        d.chList.append(part);
        d.chNameList.append(QStringLiteral("箏%1").arg(ch + 1));
        auto tuning = std::make_shared<MelokuTuning>();
        tuning->ch = ch;
        tuning->key = 5;
        d.tuningList.append(tuning);
    }
    auto beat = std::make_shared<MelokuBeat>();
    beat->signature = {4, 4};
    d.beatList = {beat};
    for (int bar = 0; bar < bars; ++bar) {
        const qint64 t = 32 * bar;
        for (int ch = 0; ch < parts; ++ch) {
            benchdocs::kotoBar(d, ch, t);
        }
        auto lyric = std::make_shared<MelokuScore>();
        lyric->kind = MelokuScore::kindLyric;
        lyric->position = t;
        lyric->kashiList = {MelokuKashi{QStringLiteral("さくら")}};
        writable(d.scoreList).append(lyric);
    }
}

// The fewest bars (in steps of 4) that lay the parts out on `pages` pages.
int barsForPages(MelokuRepository& repo, const QList<int>& chosen, int pages) {
    for (int bars = 4;; bars += 4) {
        fill(repo, int(chosen.size()), bars);
        MelokuPainterScore score(&repo, chosen, kLayout);
        score.init(QSize(280, 4093), true, chosen);
        if (score.pageCount >= pages) return bars;
    }
}

void BM_CleanCopyKoto(benchmark::State& state) {
    const int parts = int(state.range(0));
    QList<int> chosen;
    for (int p = 0; p < parts; ++p) chosen << p;
    MelokuRepository repo;
    MyHomePageViewModel model(repo);
    fill(repo, parts, barsForPages(repo, chosen, int(state.range(1))));
    benchdocs::resetPeakRss();
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        pages = 0;
        bytes = 0;
        const bool done =
            model.composeCleanCopy(chosen, kLayout, [&](int, int, const QByteArray& png) {
                ++pages;
                bytes += png.size();
                return true;
            });
        if (!done) state.SkipWithError("the clean copy failed");
    }
    state.counters["pages"] = pages;
    state.counters["png_MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = double(benchdocs::peakRssKb()) / 1024.0;
}
BENCHMARK(BM_CleanCopyKoto)
    ->Args({4, 10})
    ->Args({1, 100})
    ->ArgNames({"parts", "pages"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QGuiApplication>(argc, argv);
}
