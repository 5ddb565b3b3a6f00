// Speed and memory of the document holder on a large document: 15 parts and
// 30,000 events.
//
//   saveHistory            under 2 ms (median per call); a command's
//                          snapshot after a small edit far below
//   100 snapshots          under three times the memory of one document
//   addScore at the end    under 50 us, and right after an undo as well
//   batch of 1,000 additions and 1,000 deletions   under 20 ms
//   a chord of 200,000 notes at one position        under 1 s
//
// Timings are taken around the operation alone (manual time), so the
// preparation of each round does not count; the per-call median is printed
// as a counter. Memory is read from the allocator (mallinfo2), which sees
// every allocation, Qt's list storage included.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_documents.h"
#include "model/meloku_repository_test_util.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"

namespace {

constexpr int eventCount = 30000;
constexpr int partCount = 15;

// The console line of every snapshot would otherwise flood the output.
using benchdocs::quietMessages;

std::unique_ptr<MelokuRepository> makeDocument() {
    auto repo = std::make_unique<MelokuRepository>();
    MelokuData& d = repo->getData();
    benchdocs::addEveryOtherKind(*repo);
    // Chords of one to three notes per part and beat, in the order the
    // insertion rule keeps.
    QRandomGenerator rng(15);
    writable(d.scoreList).reserve(eventCount);
    qint64 position = 0;
    while (d.scoreList.size() < eventCount) {
        for (qint64 ch = 0; ch < partCount && d.scoreList.size() < eventCount; ++ch) {
            const int notes = rng.bounded(1, 4);
            for (int k = 0; k < notes && d.scoreList.size() < eventCount; ++k) {
                writable(d.scoreList).append(repo_test::note(d, ch, position, 1 + k));
            }
        }
        position += 8;
    }
    repo->clearHistory();
    repo->saveHistory();
    d.edited = false;
    return repo;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportMedian(benchmark::State& state, const std::vector<double>& times) {
    state.counters["median_ms"] = median(times) * 1e3;
}

// A snapshot after one note was changed in place, as most edits are: taken
// straight (every event compared), or by a command, which touches the note
// it changes and records its snapshot through its edit scope (only the
// touched note compared).
void snapshotAfterSmallEdit(benchmark::State& state, bool byCommand) {
    auto repo = makeDocument();
    MelokuData& d = repo->getData();
    QRandomGenerator rng(1);
    std::vector<double> times;
    for (auto _ : state) {
        const MelokuScorePtr& e = d.scoreList[rng.bounded(d.scoreList.size())];
        const double t = timed([&] {
            if (!byCommand) {
                repo->edit(e, [](MelokuScore& s) { s.length += 1; });
                repo->saveHistory();
                return;
            }
            const MelokuEditScope command(*repo, MelokuEditScope::Snapshots::after);
            repo->edit(e, [](MelokuScore& s) { s.length += 1; });
        });
        state.SetIterationTime(t);
        times.push_back(t);
    }
    reportMedian(state, times);
}

void BM_SaveHistoryAfterSmallEdit(benchmark::State& state) {
    snapshotAfterSmallEdit(state, false);
}
BENCHMARK(BM_SaveHistoryAfterSmallEdit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CommandSnapshotAfterSmallEdit(benchmark::State& state) {
    snapshotAfterSmallEdit(state, true);
}
BENCHMARK(BM_CommandSnapshotAfterSmallEdit)->UseManualTime()->Unit(benchmark::kMillisecond);

// A snapshot of an unchanged document.
void BM_SaveHistoryUnchanged(benchmark::State& state) {
    auto repo = makeDocument();
    std::vector<double> times;
    for (auto _ : state) {
        const double t = timed([&] { repo->saveHistory(); });
        state.SetIterationTime(t);
        times.push_back(t);
    }
    reportMedian(state, times);
}
BENCHMARK(BM_SaveHistoryUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first snapshot after the history was emptied copies every event.
void BM_SaveHistoryFirst(benchmark::State& state) {
    auto repo = makeDocument();
    std::vector<double> times;
    for (auto _ : state) {
        repo->clearHistory();
        const double t = timed([&] { repo->saveHistory(); });
        state.SetIterationTime(t);
        times.push_back(t);
    }
    reportMedian(state, times);
}
BENCHMARK(BM_SaveHistoryFirst)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AddScoreAtEnd(benchmark::State& state) {
    auto repo = makeDocument();
    MelokuData& d = repo->getData();
    qint64 end = repo->getScoreLastPos();
    std::vector<double> times;
    for (auto _ : state) {
        // One note after the other at the end, as a piece is written.
        end += 8;
        const MelokuScorePtr e = repo_test::note(d, 3, end, 5);
        const double t = timed([&] { repo->addScore(e); });
        state.SetIterationTime(t);
        times.push_back(t);
    }
    reportMedian(state, times);
    state.counters["median_us"] = median(times) * 1e6;
}
BENCHMARK(BM_AddScoreAtEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A note added by a command somewhere and taken back by undo, then one note
// added right after the undo: the undo must leave the list's order known, so
// that the addition looks only at its own place. Times the addition (median
// counter median_us) and the undo (undo_us).
void BM_AddScoreAfterUndo(benchmark::State& state) {
    auto repo = makeDocument();
    MelokuData& d = repo->getData();
    const qint64 end = repo->getScoreLastPos();
    QRandomGenerator rng(3);
    std::vector<double> adds;
    std::vector<double> undos;
    int whole = 0;
    for (auto _ : state) {
        const qint64 at = qint64(rng.bounded(int(end / 8))) * 8;
        {
            const MelokuEditScope command(*repo, MelokuEditScope::Snapshots::after);
            repo->addScore(repo_test::note(d, 4, at, 6));
        }
        undos.push_back(timed([&] { repo->undo(); }));
        if (repo->lastUndo().whole) ++whole;
        const MelokuScorePtr e = repo_test::note(d, 5, qint64(rng.bounded(int(end / 8))) * 8, 6);
        const double t = timed([&] { repo->addScore(e); });
        state.SetIterationTime(t);
        adds.push_back(t);
        // Back to the document the next round starts from.
        repo->scoreDeleteRegister(e);
        repo->scoreEditExecute(MelokuRepository::History::skip);
    }
    state.counters["median_us"] = median(adds) * 1e6;
    state.counters["undo_us"] = median(undos) * 1e6;
    // Undos that had to restore the whole document.
    state.counters["whole_undos"] = whole;
}
BENCHMARK(BM_AddScoreAfterUndo)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 1,000 notes removed and 1,000 added anywhere in one batch edit (its
// snapshot included).
void BM_BatchEdit(benchmark::State& state) {
    auto repo = makeDocument();
    MelokuData& d = repo->getData();
    const QList<MelokuScorePtr> original = d.scoreList;
    const qint64 last = repo->getScoreLastPos();
    QRandomGenerator rng(2);
    std::vector<double> times;
    for (auto _ : state) {
        writable(d.scoreList) = original;
        while (d.historyList.size() > 1) d.historyList.removeLast();
        for (int i = 0; i < 1000; ++i) {
            repo->scoreDeleteRegister(original[rng.bounded(original.size())]);
            repo->scoreAddRegister(repo_test::note(
                d, rng.bounded(partCount), rng.bounded(last / 8 + 1) * 8, rng.bounded(1, 4)));
        }
        const double t = timed([&] { repo->scoreEditExecute(); });
        state.SetIterationTime(t);
        times.push_back(t);
    }
    reportMedian(state, times);
}
BENCHMARK(BM_BatchEdit)->UseManualTime()->Unit(benchmark::kMillisecond);

// A chord of 200,000 koto notes at one position of the document, as an
// import hands it over: one batch edit (its snapshot included). Under 1 s.
void BM_ChordBatch(benchmark::State& state) {
    auto repo = makeDocument();
    MelokuData& d = repo->getData();
    const QList<MelokuScorePtr> original = d.scoreList;
    const qint64 middle = repo->getScoreLastPos() / 16 * 8;
    QRandomGenerator rng(3);
    std::vector<double> times;
    for (auto _ : state) {
        writable(d.scoreList) = original;
        while (d.historyList.size() > 1) d.historyList.removeLast();
        for (int i = 0; i < 200000; ++i)
            repo->scoreAddRegister(repo_test::note(d, 3, middle, rng.bounded(1, 14)));
        const double t = timed([&] { repo->scoreEditExecute(); });
        state.SetIterationTime(t);
        times.push_back(t);
    }
    reportMedian(state, times);
}
BENCHMARK(BM_ChordBatch)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

size_t allocatedBytes() {
    return mallinfo2().uordblks;
}

// Memory of one document against that of a full history of 100 snapshots,
// each recorded after an edit of the kinds the editor makes.
void BM_HistoryMemory(benchmark::State& state) {
    for (auto _ : state) {
        malloc_trim(0);
        const size_t start = allocatedBytes();
        auto repo = makeDocument();
        MelokuData& d = repo->getData();
        repo->clearHistory();
        const size_t withDocument = allocatedBytes();

        QRandomGenerator rng(3);
        const qint64 last = repo->getScoreLastPos();
        for (int i = 0; i < 100; ++i) {
            switch (i % 3) {
                case 0:  // a field changed in place
                    repo->edit(d.scoreList[rng.bounded(d.scoreList.size())],
                               [](MelokuScore& s) { s.length += 1; });
                    break;
                case 1:  // a note added
                    repo->addScore(repo_test::note(d, rng.bounded(partCount),
                                                   rng.bounded(last / 8 + 1) * 8, 2));
                    break;
                case 2:  // a note deleted (the batch records the state before)
                    repo->scoreDeleteRegister(d.scoreList[rng.bounded(d.scoreList.size())]);
                    repo->scoreEditExecute();
                    break;
            }
            repo->saveHistory();
        }
        const size_t withHistory = allocatedBytes();

        const double document = double(withDocument - start);
        const double history = double(withHistory - withDocument);
        state.counters["document_MB"] = document / 1e6;
        state.counters["history_MB"] = history / 1e6;
        state.counters["history_per_document"] = history / document;
        state.counters["snapshots"] = double(d.historyList.size());
        std::printf("document %.1f MB, %lld snapshots %.1f MB (%.2f x the document)\n",
                    document / 1e6, static_cast<long long>(d.historyList.size()), history / 1e6,
                    history / document);
    }
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietMessages);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
