// One note added by a click on the edit canvas, from the press to the end of
// the repaint it causes, on a document of 15 parts with four notes per bar
// and part: 1,000 bars (60,000 events) and 100 bars (6,000 events).
//
//   1,000 bars   under 16 ms per click
//   100 bars     within 20 % of the 1,000-bar figure
//
// The canvas sits in a scroll view of a maximised window's right column, as
// in the main window, scrolled to the middle of the piece. Each round
// clicks an empty cell there (one second after the last click, so that no
// click counts as the second of a quick pair) and runs the event loop until
// the canvas has painted. Time is taken around that alone; the median and
// the slowest round are printed as counters. A second benchmark times what
// the document holder alone spends of such a click.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_documents.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/meloku_repository_test_util.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "view/canvas/meloku_view_edit.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/common/meloku_clock.h"

namespace {

constexpr int kNotesPerBar = 4;
constexpr int kRounds = 200;
// A maximised 1920 x 1080 window: the right column and the canvas's share.
constexpr int kViewWidth = 1920 - 230;
constexpr int kViewHeight = 1080 - 245;

using benchdocs::quietMessages;

std::unique_ptr<MelokuRepository> makeDocument(int bars) {
    return benchdocs::gridDocument(bars, kNotesPerBar);
}

using benchdocs::PaintCounter;
using benchdocs::sendMouse;

void BM_ClickAddsANote(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(quietMessages);
    const int bars = int(state.range(0));
    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuManualClock clock;
    std::unique_ptr<MelokuRepository> repo = makeDocument(bars);
    MelokuViewModelEdit viewModel(*repo);
    MelokuData& d = repo->getData();

    const qint64 sheet = Def::sheetMaxRow(repo->getScoreLastPos(), false, d.beatList);
    QScrollArea scroll;
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.resize(kViewWidth, kViewHeight);
    auto* canvas = new MelokuViewEditWidget(
        *repo, viewModel, [] {}, [] {}, [] {});
    canvas->setFixedSize(int(sheet * 6), repo->getScaleData().count * 14 + 18);
    canvas->build();
    scroll.setWidget(canvas);
    scroll.show();
    PaintCounter counter;
    canvas->viewport()->installEventFilter(&counter);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const int offset = int(sheet * 6 / 2) / 48 * 48;
    scroll.horizontalScrollBar()->setValue(offset);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    if (!canvas->melokuViewEdit || !canvas->melokuViewEdit->isLoaded()) {
        state.SkipWithError("the canvas did not load");
        qInstallMessageHandler(previous);
        return;
    }

    // Empty cells of the visible part: rows below the notes of the part.
    const int firstRow = 30;
    const int columns = (kViewWidth - 48) / 48;
    const qsizetype eventsBefore = d.scoreList.size();
    std::vector<double> rounds;
    int round = 0;
    for (auto _ : state) {
        clock.advance(1'000'000);
        const QPoint at(offset + 24 + 48 * (round % columns),
                        14 * (firstRow + round / columns) + 7);
        ++round;
        const int paintsBefore = counter.paints;
        const auto start = std::chrono::steady_clock::now();
        sendMouse(canvas->viewport(), QEvent::MouseButtonPress, at);
        sendMouse(canvas->viewport(), QEvent::MouseButtonRelease, at);
        for (int i = 0; i < 100 && counter.paints == paintsBefore; ++i)
            QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        rounds.push_back(seconds);
        state.SetIterationTime(seconds);
        if (counter.paints == paintsBefore) state.SkipWithError("the click caused no repaint");
    }
    if (d.scoreList.size() - eventsBefore != round)
        state.SkipWithError("a click did not add its note");
    std::sort(rounds.begin(), rounds.end());
    if (!rounds.empty()) {
        state.counters["median_ms"] = rounds[rounds.size() / 2] * 1000;
        state.counters["max_ms"] = rounds.back() * 1000;
    }
    state.counters["events"] = double(d.scoreList.size());
    qInstallMessageHandler(previous);
}

BENCHMARK(BM_ClickAddsANote)
    ->Arg(1000)
    ->Arg(100)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the document holder alone spends of such a click: the insertion of
// the event, the last position for the sheet test and the undo snapshot.
// The canvas's own share is the difference to the figure above.
void BM_DocumentShareOfAClick(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(quietMessages);
    fake::Platform platform;
    RecordingNoticeService notices;
    std::unique_ptr<MelokuRepository> repo = makeDocument(int(state.range(0)));
    MelokuViewModelEdit viewModel(*repo);
    const qint64 middle = repo->getScoreLastPos() / 2 / 8 * 8;
    int round = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            // The click's command: its snapshot is recorded when it closes.
            const MelokuEditScope command(*repo, MelokuEditScope::Snapshots::after);
            viewModel.scoreGenerate(middle + 8 * (round % 35), 30 + round / 35, 1);
            benchmark::DoNotOptimize(repo->getScoreLastPos());
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++round;
    }
    qInstallMessageHandler(previous);
}

BENCHMARK(BM_DocumentShareOfAClick)
    ->Arg(5000)
    ->Arg(1000)
    ->Arg(100)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv);
}
