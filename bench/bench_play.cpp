// Playback start and note preview with the real SoundFont. Goals: from the
// press of play to the sound handed to the audio player at most 1.1 times
// what FluidSynth alone needs to render the same file with the same
// settings; a note preview under 50 ms.
//
//   BM_FluidSynthAlone   the score's MIDI file rendered by FluidSynth's own
//                        player (same settings, same frames), nothing else
//   BM_PressPlayToSound  midiPlay of the engine up to the player's start:
//                        MIDI file, render, conversion, temp.wav, player
//   BM_NotePreview       one preview from the call to the player's start

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <QApplication>
#include <QThread>

#include "bench_main.h"
#include "core/meloku_midi_creator.h"
#include "core/meloku_sound_render.h"
#include "midi_bench_score.h"
#include "model/meloku_data.h"
#include "support/fake_platform.h"
#include "view/meloku_clock.h"
#include "view/meloku_midi_play.h"

namespace {

using benchdocs::quietMessages;

struct Setup {
    fake::Platform platform;
    MelokuManualClock clock;
    std::unique_ptr<MelokuRepository> repo = midibench::makeFiveMinuteScore();
    QObject scroll;  // the followed view: offset 0, 1200 px wide
    std::unique_ptr<MelokuMidiPlay> engine;

    Setup() {
        scroll.setProperty("value", 0);
        scroll.setProperty("pageStep", 1200);
        repo->getData().scrollController = &scroll;
        engine = std::make_unique<MelokuMidiPlay>(*repo);
        while (!engine->isLoaded()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
};

// Kept for the whole run (never destroyed after the application object).
Setup& setup() {
    static Setup* s = new Setup;
    return *s;
}

void BM_FluidSynthAlone(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    const QByteArray smf = MelokuMidiCreator(*setup().repo).midiSave(0);
    const qint64 frames = MelokuSound::renderFrames(smf);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 16000);
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, MelokuSound::soundFontPath.toLocal8Bit().constData(), 1);
    std::vector<float> out(std::size_t(frames) * 2);
    for (auto _ : state) {
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add_mem(player, smf.constData(), size_t(smf.size()));
        fluid_player_play(player);
        for (qint64 done = 0; done < frames; done += 64) {
            float* at = out.data() + done * 2;
            fluid_synth_write_float(synth, int(std::min<qint64>(64, frames - done)), at, 0, 2, at,
                                    1, 2);
        }
        fluid_player_stop(player);
        delete_fluid_player(player);
        fluid_synth_system_reset(synth);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["seconds_of_sound"] = double(frames) / 16000;
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(BM_FluidSynthAlone)->Unit(benchmark::kMillisecond)->MinTime(5);

void BM_PressPlayToSound(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    Setup& s = setup();
    MelokuData& d = s.repo->getData();
    for (auto _ : state) {
        d.playing = true;
        s.engine->midiPlay({});
        state.PauseTiming();
        if (!s.platform.audio->players.last() || !s.platform.audio->players.last()->playing)
            state.SkipWithError("the sound did not start");
        d.playing = false;
        s.clock.advance(1'000'000);
        s.engine->poll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PressPlayToSound)->Unit(benchmark::kMillisecond)->MinTime(5);

void BM_NotePreview(benchmark::State& state) {
    qInstallMessageHandler(quietMessages);
    Setup& s = setup();
    for (auto _ : state) {
        s.engine->midiBeepEdit(3, 62, 5, 0, 107);
        // The preview starts after the click has been handled.
        while (s.engine->busyPlayers() == 0) QCoreApplication::processEvents();
        state.PauseTiming();
        s.clock.advance(1'000'000);
        s.engine->poll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NotePreview)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchdocs::runBenchmarks<QApplication>(argc, argv);
}
