// A clean copy saved as PDF and as a set of PNG files: one koto part long
// enough for 10 and for 50 pages (the PDF also for 100: under 5 s and
// 300 MB), from the save dialog's answer to the files written (composing
// every page, packing its pixels into the PDF or a PNG file, writing).
//
//   BM_CleanCopyPdfSave/pages   MyHomePageViewModel::pdfSave
//   BM_CleanCopyPngSave/pages   MyHomePageViewModel::pngSave
//
// Also printed: the time per page and the peak resident memory of the save
// (VmHWM, started afresh before it), in MB. The PDF keeps one page raster
// alive at a time: its peak at 50 pages stays within 30 MB of the 10-page
// figure, and its time per page is no more than the PNG set's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>

#include "bench_main.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/doc_builders.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "view/main/meloku_viewmodel_main.h"

namespace {

using benchdocs::quietMessages;

// One koto part of `bars` bars in 4/4, each bar with a chord, a run of
// quavers and a long note.
void fill(MelokuRepository& repo, int bars) {
    MelokuData& d = repo.getData();
    writable(d.scoreList).clear();
    d.title = QStringLiteral("六段の調");
    d.chList[0]->inst = 3;
    d.chNameList[0] = QStringLiteral("箏");
    for (int bar = 0; bar < bars; ++bar) {
        const qint64 t = 32 * bar;
        auto add = [&](qint64 pos, qint64 len, qint64 value) {
            writable(d.scoreList)
                .append(docbuild::kotoNote(0, pos, len, {docbuild::kotoPiece(value)}));
        };
        add(t, 8, 5);
        add(t, 8, 10);
        for (int i = 0; i < 4; ++i) add(t + 8 + 4 * i, 4, 3 + i);
        add(t + 24, 8, 12);
    }
}

int pageCountOf(MyHomePageViewModel& model) {
    int count = 0;
    model.composeCleanCopy({0}, 3, [&count](int, int pageCount, const QByteArray&) {
        count = pageCount;
        return false;  // the count is known after the first page
    });
    return count;
}

// Grows the piece until it fills `wanted` pages; the page count it has.
int fillPages(MelokuRepository& repo, MyHomePageViewModel& model, int wanted) {
    int bars = 16;
    fill(repo, bars);
    while (pageCountOf(model) < wanted && bars < 100000) fill(repo, bars *= 2);
    int low = bars / 2, high = bars;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        fill(repo, mid);
        (pageCountOf(model) >= wanted ? high : low) = mid;
    }
    fill(repo, high);
    return pageCountOf(model);
}

enum class Format { pdf, png };

void saveCleanCopy(benchmark::State& state, Format format) {
    qInstallMessageHandler(quietMessages);
    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repo;
    MyHomePageViewModel model(repo);
    const int pages = fillPages(repo, model, int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(format == Format::pdf ? QStringLiteral("score.pdf")
                                                            : QStringLiteral("score.png"));
    benchdocs::resetPeakRss();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        platform.files->nextSave = path;
        if (format == Format::pdf) {
            model.pdfSave({0}, 3);
        } else {
            model.pngSave({0}, 3);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peakKb = benchdocs::peakRssKb();
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files)) bytes += f.size();
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = seconds * 1000 / std::max(pages, 1);
    state.counters["files_kB"] = double(bytes) / 1024;
    state.counters["peak_RSS_MB"] = double(peakKb) / 1024;
    if (notices.notices.isEmpty() || notices.notices.last().text != QStringLiteral("保存しました"))
        state.SkipWithError("the clean copy was not saved");
}

void BM_CleanCopyPdfSave(benchmark::State& state) {
    saveCleanCopy(state, Format::pdf);
}

void BM_CleanCopyPngSave(benchmark::State& state) {
    saveCleanCopy(state, Format::png);
}

BENCHMARK(BM_CleanCopyPdfSave)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CleanCopyPngSave)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv);
}
