/*
 * Keeps one process-wide factory and asks it for an engine, with the silent engine as the
 * fallback.
 */
#include "model/services/meloku_midi_play_interface.h"

namespace {
// The function-local static is built on first use, so a factory can be installed even during
// static initialisation.
MelokuMidiPlayFactory& factory() {
    static MelokuMidiPlayFactory f;
    return f;
}
}  // namespace

void MelokuMidiPlaySilent::midiPlay(std::function<void()> finished) {
    ++playCount;
    if (finished) finished();
}

void MelokuMidiPlaySilent::midiBeepEdit(qint64, qint64, qint64, qint64, qint64) {
    ++beepCount;
}

void setMelokuMidiPlayFactory(MelokuMidiPlayFactory f) {
    factory() = std::move(f);
}

std::unique_ptr<MelokuMidiPlayInterface> createMelokuMidiPlay(MelokuRepository& repository) {
    if (const MelokuMidiPlayFactory& f = factory()) {
        if (auto engine = f(repository)) return engine;
    }
    return std::make_unique<MelokuMidiPlaySilent>();
}
