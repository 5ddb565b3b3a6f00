// A clean copy of koto parts, composed, rasterised and encoded one page at a
// time as the PNG save and the PDF do it.
//
//   BM_CleanCopyKoto/parts/pages   the whole clean copy of `parts` koto parts,
//                                  long enough for `pages` pages: four parts
//                                  on 10 pages, and one part on 100 pages
//                                  (under 5 s and 300 MB); counters: bars, pages,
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
#include "view_sheet_music/kit/painter_music.h"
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
// More bars never take fewer pages, and each layout draws every page: a
// piece long enough is laid out once, its length grown from the pages the
// try before filled; where its first line on the last page starts tells how
// many bars that page needs, which two layouts confirm (that many are
// enough, 4 fewer are not). Where they do not, the count is halved down
// between the most known too few and the fewest known enough.
int barsForPages(MelokuRepository& repo, const QList<int>& chosen, int pages) {
    constexpr qint64 kBarTicks = 32;
    struct Layout {
        int pages = 0;
        int barsOnLastPage = -1;  // bars up to the last page's first line, -1 unknown
    };
    const auto layOut = [&](int bars) {
        fill(repo, int(chosen.size()), bars);
        MelokuPainterScore score(&repo, chosen, kLayout);
        score.init(QSize(280, 4093), true, chosen);
        Layout l;
        l.pages = score.pageCount;
        // The score's pages are its last part's.
        const auto* last =
            score.painters.empty()
                ? nullptr
                : dynamic_cast<const MelokuPainterBase*>(score.painters.back().get());
        if (last && l.pages >= pages) {
            const QList<int>& linePages = last->getLinePages();
            const QList<qint64>& starts = last->getLineStartTicks();
            for (qsizetype i = 0; i < linePages.size() && i < starts.size(); ++i)
                if (linePages.at(i) == pages - 1) {
                    l.barsOnLastPage = int(starts.at(i) / kBarTicks) + 1;
                    break;
                }
        }
        return l;
    };
    const auto steps = [](int bars) { return (bars + 3) / 4; };
    int tooFew = 0;  // in steps of 4: known too few (0 bars: none)
    int bars = 16;
    Layout l = layOut(bars);
    while (l.pages < pages) {
        tooFew = steps(bars);
        const int grown = l.pages > 0 ? int(qint64(bars) * pages / l.pages) + bars / 8 : 2 * bars;
        bars = 4 * qMax(tooFew + 1, steps(grown));
        l = layOut(bars);
    }
    int enough = steps(bars);  // in steps of 4: known enough
    const auto tryAt = [&](int step) {
        if (step <= tooFew || step >= enough) return;
        (layOut(4 * step).pages >= pages ? enough : tooFew) = step;
    };
    if (l.barsOnLastPage > 0) {
        tryAt(steps(l.barsOnLastPage));
        tryAt(steps(l.barsOnLastPage) - 1);
    }
    while (enough - tooFew > 1) tryAt(tooFew + (enough - tooFew) / 2);
    return 4 * enough;
}

void BM_CleanCopyKoto(benchmark::State& state) {
    const int parts = int(state.range(0));
    QList<int> chosen;
    for (int p = 0; p < parts; ++p) chosen << p;
    MelokuRepository repo;
    MyHomePageViewModel model(repo);
    const int bars = barsForPages(repo, chosen, int(state.range(1)));
    fill(repo, parts, bars);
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
    state.counters["bars"] = bars;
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
