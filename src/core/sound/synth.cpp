/*
 * Drives one FluidSynth instance, either to turn MIDI data or a single note into interleaved
 * stereo floats or to count the voices that notes start. Loading builds settings, then
 * synthesizer, then SoundFont; playing a file adds a player, which moves on only as samples are
 * pulled through write. A caller rendering in steps calls startSmf, write as often as needed, then
 * endSmf, and the whole-file render follows the same path. Each of these jobs resets the
 * synthesizer before and after, since channel programs and sounding notes would otherwise carry
 * over into the next.
 */
#include "core/sound/synth.h"

#include <fluidsynth.h>

#include <QtDebug>
#include <algorithm>
#include <array>

namespace MelokuSound {

namespace {
constexpr int kDrumBank = 128;
}  // namespace

// Each early return drops the half-built object, whose destructor frees just the handles that were
// already created.
std::unique_ptr<Synth> Synth::load(const QString& soundFont, int voices) {
    std::unique_ptr<Synth> s(new Synth);
    s->settings_ = new_fluid_settings();
    if (!s->settings_) return nullptr;
    fluid_settings_setnum(s->settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setint(s->settings_, "synth.polyphony", voices);
    fluid_settings_setint(s->settings_, "synth.reverb.active", 1);
    fluid_settings_setint(s->settings_, "synth.chorus.active", 1);
    fluid_settings_setint(s->settings_, "audio.period-size", blockFrames);
    // The file player advances with the samples written, not the wall clock.
    fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    // Locking the whole SoundFont in memory fails on small machines and
    // buys nothing offline.
    fluid_settings_setint(s->settings_, "synth.lock-memory", 0);
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_) {
        qWarning() << "sound: cannot create a synthesizer";
        return nullptr;
    }
    if (fluid_synth_sfload(s->synth_, soundFont.toLocal8Bit().constData(), 1) == FLUID_FAILED) {
        qWarning() << "sound: cannot load the SoundFont" << soundFont;
        return nullptr;
    }
    return s;
}

Synth::~Synth() {
    // Deleted in reverse order of creation: the player uses the synthesizer, and the synthesizer
    // uses the settings.
    if (player_) delete_fluid_player(player_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void Synth::reset() {
    fluid_synth_system_reset(synth_);
}

namespace {

// Renders `frames` frames into interleaved stereo.
std::vector<float> render(Synth& synth, qint64 frames) {
    std::vector<float> out(static_cast<std::size_t>(std::max<qint64>(frames, 0)) * 2);
    // The last block may be short: 150 frames are written as 64, 64 and 22. A count of zero or
    // less gives an empty vector.
    for (qint64 done = 0; done < frames; done += blockFrames)
        synth.write(out.data() + done * 2,
                    static_cast<int>(std::min<qint64>(blockFrames, frames - done)));
    return out;
}

}  // namespace

bool Synth::startSmf(const QByteArray& smf, int voices) {
    endSmf();
    // The limit is set anew for each file, so one left by an earlier file does not persist; 0
    // becomes 1 and 100 becomes 64.
    fluid_synth_set_polyphony(synth_, std::clamp(voices, 1, polyphony));
    player_ = new_fluid_player(synth_);
    if (!player_) return false;
    if (fluid_player_add_mem(player_, smf.constData(), static_cast<size_t>(smf.size())) ==
            FLUID_OK &&
        fluid_player_play(player_) == FLUID_OK)
        return true;
    qWarning() << "sound: the synthesizer refused the MIDI file";
    endSmf();
    return false;
}

void Synth::write(float* out, int frames) {
    // Both channels go to the same buffer, left from index 0 and right from index 1, each in steps
    // of 2, so `out` needs room for twice `frames` floats.
    fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
}

void Synth::endSmf() {
    // Without a player only the reset remains, so a second call, or one after a failed start, does
    // no harm.
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    reset();
}

std::vector<float> Synth::renderSmf(const QByteArray& smf, qint64 frames) {
    reset();
    std::vector<float> out;
    if (startSmf(smf)) out = render(*this, frames);
    endSmf();
    return out;
}

std::vector<float> Synth::renderNote(int channel, int program, int note, qint64 frames) {
    reset();
    fluid_synth_program_change(synth_, channel, program);
    fluid_synth_noteon(synth_, channel, note, 127);
    std::vector<float> out = render(*this, frames);
    fluid_synth_noteoff(synth_, channel, note);
    reset();
    return out;
}

NoteVoices Synth::noteVoices() {
    NoteVoices out;
    reset();
    // Room for every key of a program at once: each note's voices are the
    // count it adds.
    fluid_synth_set_polyphony(synth_, countingVoices);
    std::array<float, blockFrames * 2> scratch;
    fluid_sfont_t* font = fluid_synth_get_sfont(synth_, 0);
    for (const int channel : {0, 9}) {
        std::array<int, 128>& table = channel == 9 ? out.percussion : out.melodic;
        for (int program = 0; program < 128; ++program) {
            // The synthesizer plays the first kit for a kit the SoundFont
            // does not have.
            if (channel == 9 && program > 0 && font &&
                !fluid_sfont_get_preset(font, kDrumBank, program)) {
                // Program 0 is never skipped and comes first, so its count is already there to
                // copy.
                table[std::size_t(program)] = table[0];
                continue;
            }
            fluid_synth_program_change(synth_, channel, program);
            int most = 1;
            // A SoundFont may choose different layers by velocity, so several are tried and the
            // largest count is kept.
            for (const int velocity : {1, 40, 80, 127}) {
                for (int key = 0; key < 128; ++key) {
                    const int before = fluid_synth_get_active_voice_count(synth_);
                    fluid_synth_noteon(synth_, channel, key, velocity);
                    // Earlier keys are still sounding, so the difference belongs to this note: 6
                    // voices before and 8 after means 2.
                    most = std::max(most, fluid_synth_get_active_voice_count(synth_) - before);
                }
                // The notes end, and a block lets their voices go.
                fluid_synth_all_sounds_off(synth_, channel);
                write(scratch.data(), blockFrames);
            }
            // Capped at 64, the most voices startSmf lets a file use.
            table[std::size_t(program)] = std::min(most, polyphony);
        }
    }
    reset();
    fluid_synth_set_polyphony(synth_, polyphony);
    return out;
}

}  // namespace MelokuSound
