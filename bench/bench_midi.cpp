// Writing the Standard MIDI File of a 15-part, 5-minute score, as export and
// every press of play do, and the MusicXML export of the same score.
//
//   BM_MidiSave       MelokuMidiCreator::midiSave(0) of the whole score
//   BM_MusicXmlSave   MelokuMusicXmlCreator::musicXMLSave() of the whole score

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "core/meloku_midi_creator.h"
#include "core/meloku_musicxml_creator.h"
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

void BM_MusicXmlSave(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    auto repo = midibench::makeFiveMinuteScore();
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = MelokuMusicXmlCreator(*repo).musicXMLSave();
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["text_kchars"] = double(size) / 1024;
    state.counters["events"] = double(repo->getData().scoreList.size());
}
BENCHMARK(BM_MusicXmlSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
