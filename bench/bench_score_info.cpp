// One character typed into the score-info panel's "コメント" field, from the
// key press to the undo snapshot it records, on a document of 15 parts with
// four notes per bar and part: 1,000 bars (60,000 events).
//
//   1,000 bars   under 16 ms per character (median)
//
// The comment sits in the middle of the piece, so that the panel's check
// that its event is still in the document walks half the list. The median
// and the slowest round are printed as counters.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_documents.h"
#include "model/document/meloku_data.h"
#include "model/meloku_repository_test_util.h"
#include "model/repository/meloku_repository.h"
#include "model/services/meloku_bool_notifier.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"

namespace {

constexpr int kNotesPerBar = 4;
constexpr int kRounds = 200;

using benchdocs::quietMessages;

std::unique_ptr<MelokuRepository> makeDocument(int bars) {
    return benchdocs::gridDocument(bars, kNotesPerBar);
}

void BM_CommentCharacterToSnapshot(benchmark::State& state) {
    const QtMessageHandler previous = qInstallMessageHandler(quietMessages);
    fake::Platform platform;
    RecordingNoticeService notices;
    std::unique_ptr<MelokuRepository> repo = makeDocument(int(state.range(0)));
    MelokuData& d = repo->getData();
    MelokuViewModelEdit viewModel(*repo);

    const qsizetype middle = d.scoreList.size() / 2;
    MelokuScorePtr comment = repo_test::comment(0, d.scoreList.at(middle)->position);
    writable(d.scoreList).insert(middle, comment);
    repo->saveHistory();
    auto* box = new MelokuRectTracker(*repo, viewModel, comment);
    d.selectedTrackerList = {box};
    MelokuBoolNotifier visible(true);
    MelokuViewEditScoreInfo panel(*repo, visible, QSize(1920, 1080));
    panel.build();
    panel.show();
    auto* field = panel.findChild<QLineEdit*>(QStringLiteral("commentTextEditController"));
    if (!field) {
        state.SkipWithError("the panel has no comment field");
        qInstallMessageHandler(previous);
        return;
    }

    std::vector<double> rounds;
    for (auto _ : state) {
        const qsizetype before = d.historyList.size();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(field, Qt::Key_A);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        rounds.push_back(seconds);
        state.SetIterationTime(seconds);
        if (d.historyList.size() == before && d.historyList.size() < MelokuRepository::historyMax)
            state.SkipWithError("the character recorded no snapshot");
    }
    if (comment->commentList.first().text.size() != qsizetype(rounds.size()))
        state.SkipWithError("a character did not reach the comment");
    std::sort(rounds.begin(), rounds.end());
    if (!rounds.empty()) {
        state.counters["median_ms"] = rounds[rounds.size() / 2] * 1000;
        state.counters["max_ms"] = rounds.back() * 1000;
    }
    state.counters["events"] = double(d.scoreList.size());
    d.selectedTrackerList.clear();
    delete box;
    qInstallMessageHandler(previous);
}

BENCHMARK(BM_CommentCharacterToSnapshot)
    ->Arg(1000)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv);
}
