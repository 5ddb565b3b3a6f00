// A repeat added from the ruler's menu and the undo of it, on the whole main
// page of a long piece read from a file with lyrics (the document of
// bench_main_page_click: 15 parts, four notes per bar and part, lyrics on
// lines 0 and 1 at every bar), the current part a koto or a narimono part,
// scrolled to the middle; 100 and 5,000 bars.
//
//   repeat add    a repeat over two bars on screen, as the ruler's menu adds it
//   repeat undo   the undo of it
//
// Each round is timed from the action until both the canvas and the strip
// have painted; each figure is the median of 7 rounds. Goal: at most 16 ms
// at 5,000 bars.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/app.h"
#include "bench_documents.h"
#include "bench_main.h"
#include "bench_main_page.h"
#include "model/def/def_canvas.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"
#include "view/main/my_home_page.h"

namespace {

constexpr int kRounds = 7;
constexpr qint64 kBarTicks = 32;
using Clock = std::chrono::steady_clock;

using benchdocs::PagePaints;
using benchdocs::runUntil;
using benchdocs::settle;

void BM_RepeatAddAndUndo(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(benchdocs::quietMessages);
    const int bars = int(state.range(0));
    const qint64 part = state.range(1);
    for (auto _ : state) {
        benchdocs::registerMainPage();
        fake::Platform platform;
        RecordingNoticeService notices;
        MelokuManualClock clock;
        MyHomePage page;
        PagePaints paints{page};
        page.resize(1920, 1080);
        page.show();
        runUntil([&] { return page.buildCount() > 0; });
        MelokuRepository& repo = page.repository();
        MelokuData& d = repo.getData();
        const auto loaded = [&] {
            return runUntil([&] {
                return d.viewEdit && d.viewEdit->isLoaded() && d.viewScore &&
                       d.viewScore->melokuViewScoreDraw &&
                       d.viewScore->melokuViewScoreDraw->picture;
            });
        };
        if (!repo.dataOpen(benchdocs::lyricsDocumentText(bars, 4))) {
            state.SkipWithError("the document was refused");
            break;
        }
        repo.clearHistory();
        repo.saveHistory();
        repo.changeCh(part);
        page.rebuild();
        if (!loaded()) {
            state.SkipWithError("the page did not load");
            break;
        }
        QScrollBar* scroll = page.horizontalScrollController1();
        scroll->setValue(scroll->maximum() / 2);
        settle();
        MelokuViewModelEdit& edits = MelokuViewModelEdit::provide(page);
        std::vector<double> adds, undos;
        bool failed = false;
        // Times `act` until the canvas and the strip have painted.
        const auto timed = [&](const std::function<void()>& act, std::vector<double>& out) {
            settle();
            const int canvas = paints.canvas, strip = paints.strip, builds = page.buildCount();
            const auto start = Clock::now();
            act();
            if (!runUntil([&] { return paints.canvas > canvas && paints.strip > strip; },
                          std::chrono::seconds(30)))
                failed = true;
            out.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1000);
            if (page.buildCount() != builds) std::fprintf(stderr, " (the page was built again)");
        };
        for (int round = 0; round < kRounds && !failed; ++round) {
            clock.advance(1'000'000);
            const qint64 left = qint64(scroll->value() / Def::pxPerTick);
            const qint64 from = (left / kBarTicks + 1 + round % 3) * kBarTicks;
            timed(
                [&] {
                    d.selectedRange = {from, from + 2 * kBarTicks};
                    {
                        MelokuEditScope scope(repo, MelokuEditScope::Snapshots::after);
                        edits.onEditRepeatAdd(0);
                    }
                    // As the ruler's menu follows it.
                    const auto& follow = melokuSceneLinks().canvasFollowMarkers;
                    if (!(follow && follow(d))) page.requestRebuild();
                },
                adds);
            timed([&] { page.undo(); }, undos);
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? -1.0 : v[v.size() / 2];
        };
        state.counters["repeat add"] = failed ? -1 : median(adds);
        state.counters["repeat undo"] = failed ? -1 : median(undos);
        state.counters["events"] = double(d.scoreList.size());
    }
    qInstallMessageHandler(previous);
}

// part: 3 koto, 8 narimono.
BENCHMARK(BM_RepeatAddAndUndo)
    ->ArgsProduct({{100, 5000}, {3, 8}})
    ->ArgNames({"bars", "part"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv, [] { app::loadFonts(); });
}
