// The clean copy's layout of every printable notation: a 32-bar part with a
// comment on every bar, three lyric lines on every beat, tuplets and a
// tempo change every three bars, with one part and with three. Each run
// lays the pages out (the composer's init: lines, notes, texts), as the
// PNG and PDF saves and the print preview do before they draw a page.
//
//   BM_PageLayout/<notation>/<parts>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_main.h"
#include "model/def/def_instrument.h"
#include "model/def/def_sheet.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/untidy_document.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

void pageLayout(benchmark::State& state, const untidy::Notation& n, int parts) {
    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    MyHomePageViewModel model{repository};
    const QString built = untidy::build(repository, n, parts);
    if (!built.isEmpty()) {
        state.SkipWithError(built.toStdString().c_str());
        return;
    }
    QList<int> chosen;
    for (int p = 0; p < parts; ++p) chosen.append(p);
    const int layout = Def::selectedInst(*repository.getData().chList.first());
    const MyHomePageViewModel::PageKind kind = model.pageKindOf(chosen, layout);
    int pages = 0;
    for (auto _ : state) {
        MelokuPainterScore score(&repository, chosen, layout);
        score.init(kind.line, true, chosen);
        pages = score.pageCount;
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}

void registerAll() {
    for (const untidy::Notation& n : untidy::kNotations)
        for (const int parts : {1, 3})
            benchmark::RegisterBenchmark(
                (std::string("BM_PageLayout/") + n.name + "/" + std::to_string(parts)).c_str(),
                [&n, parts](benchmark::State& s) { pageLayout(s, n, parts); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv, registerAll);
}
