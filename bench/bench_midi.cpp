// Writing the Standard MIDI File of a 15-part, 5-minute score, as export and
// every press of play do.
//
//   BM_MidiSave   MelokuMidiCreator::midiSave(0) of the whole score

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "core/meloku_midi_creator.h"
#include "midi_bench_score.h"

namespace {

using benchdocs::quietMessages;

void BM_MidiSave(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    auto repo = midibench::makeFiveMinuteScore();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray file = MelokuMidiCreator(*repo).midiSave(0);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_kB"] = double(bytes) / 1024;
    state.counters["events"] = double(repo->getData().scoreList.size());
}
BENCHMARK(BM_MidiSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
