// A clean copy saved as PDF: a koto piece long enough for ten pages, from
// the save dialog's answer to the file written (composing every page,
// encoding it, placing it in the PDF and writing the file).
//
//   BM_CleanCopyPdfSave   MyHomePageViewModel::pdfSave of the ten pages
//
// Also printed: the peak resident memory of the saves (VmHWM, reset before
// the first one), in MB.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "bench_main.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "model/notice_service.h"
#include "support/doc_builders.h"
#include "support/fake_platform.h"
#include "view/meloku_viewmodel_main.h"

namespace {

constexpr int kWantedPages = 10;

using benchdocs::quietMessages;

// One koto part of `bars` bars in 4/4, each bar with a chord, a run of
// quavers and a long note.
void fill(MelokuRepository& repo, int bars) {
    MelokuData& d = repo.getData();
    d.scoreList.clear();
    d.title = QStringLiteral("六段の調");
    d.chList[0]->inst = 3;
    d.chNameList[0] = QStringLiteral("箏");
    for (int bar = 0; bar < bars; ++bar) {
        const qint64 t = 32 * bar;
        auto add = [&](qint64 pos, qint64 len, qint64 value) {
            d.scoreList.append(docbuild::kotoNote(0, pos, len, {docbuild::kotoPiece(value)}));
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

long vmHwmKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void BM_CleanCopyPdfSave(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repo;
    MyHomePageViewModel model(repo);
    // Grow the piece until it fills ten pages.
    int bars = 16;
    fill(repo, bars);
    while (pageCountOf(model) < kWantedPages && bars < 100000) fill(repo, bars *= 2);
    int low = bars / 2, high = bars;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        fill(repo, mid);
        (pageCountOf(model) >= kWantedPages ? high : low) = mid;
    }
    fill(repo, high);
    const int pages = pageCountOf(model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("score.pdf"));
    platform.files->nextSave = path;
    resetPeak();
    for (auto _ : state) model.pdfSave({0}, 3);
    const long peakKb = vmHwmKb();
    state.counters["pages"] = pages;
    state.counters["bars"] = high;
    state.counters["file_kB"] = double(QFileInfo(path).size()) / 1024;
    state.counters["peak_RSS_MB"] = double(peakKb) / 1024;
    if (notices.notices.isEmpty() || notices.notices.last().text != QStringLiteral("保存しました"))
        state.SkipWithError("the PDF was not saved");
}
BENCHMARK(BM_CleanCopyPdfSave)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv);
}
