/*
 * Renders MIDI files and single notes through FluidSynth into interleaved stereo floats, and packs
 * samples as 16-bit little-endian PCM with WAV headers. A Synth comes from load and is reused
 * between renderings, so both render methods reset it before and after their work. renderFrames
 * reads the MIDI events themselves to tell how many frames a file needs, which is the count
 * renderSmf expects. Stereo floats then become PCM through pcm16FromFloat, or a mono mix through
 * previewPcm.
 */
#include "core/meloku_sound_render.h"

#include <fluidsynth.h>

#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <map>

namespace MelokuSound {

// Returns null when any step fails; the destructor then frees whatever had been created up to that
// point.
std::unique_ptr<Synth> Synth::load(const QString& soundFont) {
    std::unique_ptr<Synth> s(new Synth);
    s->settings_ = new_fluid_settings();
    if (!s->settings_) return nullptr;
    fluid_settings_setnum(s->settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setint(s->settings_, "synth.polyphony", polyphony);
    fluid_settings_setint(s->settings_, "synth.reverb.active", 1);
    fluid_settings_setint(s->settings_, "synth.chorus.active", 1);
    fluid_settings_setint(s->settings_, "audio.period-size", blockFrames);
    // The file player advances with the samples written, not the wall clock.
    fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    // Locking the whole SoundFont in memory fails on small machines and
    // buys nothing offline.
    fluid_settings_setint(s->settings_, "synth.lock-memory", 0);
    // The settings have to be filled in before this call, because the synthesizer takes values
    // such as its sample rate from them when it is created.
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_) {
        qWarning() << "sound: cannot create a synthesizer";
        return nullptr;
    }
    // The final 1 makes FluidSynth assign presets from the new font to the channels.
    if (fluid_synth_sfload(s->synth_, soundFont.toLocal8Bit().constData(), 1) == FLUID_FAILED) {
        qWarning() << "sound: cannot load the SoundFont" << soundFont;
        return nullptr;
    }
    return s;
}

// The synthesizer goes first because it still refers to the settings. Either pointer may be null
// after a failed load.
Synth::~Synth() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void Synth::reset() {
    fluid_synth_system_reset(synth_);
}

namespace {

// Renders `frames` frames into interleaved stereo.
std::vector<float> render(fluid_synth_t* synth, qint64 frames) {
    // Two floats per frame. A negative count gives an empty buffer, and the loop below does not
    // run.
    std::vector<float> out(static_cast<std::size_t>(std::max<qint64>(frames, 0)) * 2);
    for (qint64 done = 0; done < frames; done += blockFrames) {
        // The last block may be shorter: with blocks of 64, 150 frames are written as 64, 64 and
        // 22.
        const int n = static_cast<int>(std::min<qint64>(blockFrames, frames - done));
        float* at = out.data() + done * 2;
        // Both channels go to the same buffer with a step of 2, left from offset 0 and right from
        // offset 1.
        fluid_synth_write_float(synth, n, at, 0, 2, at, 1, 2);
    }
    return out;
}

}  // namespace

// The result has exactly the requested number of frames, whatever the length of the music, or is
// empty when the player cannot start.
std::vector<float> Synth::renderSmf(const QByteArray& smf, qint64 frames) {
    reset();
    fluid_player_t* player = new_fluid_player(synth_);
    if (!player) return {};
    std::vector<float> out;
    if (fluid_player_add_mem(player, smf.constData(), static_cast<size_t>(smf.size())) ==
            FLUID_OK &&
        fluid_player_play(player) == FLUID_OK) {
        // Playback has no thread of its own to wait for: writing samples is what moves the player
        // through the file.
        out = render(synth_, frames);
    } else {
        qWarning() << "sound: the synthesizer refused the MIDI file";
    }
    fluid_player_stop(player);
    // The player is removed before the reset, so it can send no further events to the synthesizer.
    delete_fluid_player(player);
    reset();
    return out;
}

std::vector<float> Synth::renderNote(int channel, int program, int note, qint64 frames) {
    reset();
    fluid_synth_program_change(synth_, channel, program);
    fluid_synth_noteon(synth_, channel, note, 127);
    std::vector<float> out = render(synth_, frames);
    // The note is released only after rendering, so it is held for all the frames and its release
    // is not in the result.
    fluid_synth_noteoff(synth_, channel, note);
    reset();
    return out;
}

// ---------------------------------------------------------------- files

namespace {

// A cursor over bytes it only refers to, so they must outlive it. Once ok turns false it stays
// false, which lets callers make several reads and check once.
struct Reader {
    const QByteArray& b;
    qsizetype i = 0;
    bool ok = true;
    // Big-endian, at most 4 bytes: 0x01 0xE0 gives 480.
    quint32 be(int bytes) {
        quint32 v = 0;
        for (int k = 0; k < bytes; ++k) {
            if (i >= b.size()) {
                ok = false;
                return 0;
            }
            v = (v << 8) | quint8(b[i++]);
        }
        return v;
    }
    // Seven bits per byte, a set high bit meaning that more follow: 0x81 0x48 gives 1 * 128 + 72 =
    // 200. A fourth byte that still has the high bit set counts as a failure.
    qint64 vlq() {
        qint64 v = 0;
        for (int k = 0; k < 4; ++k) {
            if (i >= b.size()) break;
            const quint8 c = quint8(b[i++]);
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

}  // namespace

// Collects the tempo changes of all tracks and the latest event tick, then adds up the time
// between them. Gives 0 when the header is unusable or a chunk other than a track turns up where
// one is expected.
double smfLengthSeconds(const QByteArray& smf) {
    Reader r{smf};
    if (!smf.startsWith("MThd")) return 0;
    r.i = 4;
    const quint32 headerLength = r.be(4);
    r.be(2);  // format
    const quint32 tracks = r.be(2);
    const quint32 division = r.be(2);
    // A set high bit means the division counts SMPTE frames instead of ticks per quarter note,
    // which the sum below cannot use.
    if (!r.ok || division == 0 || (division & 0x8000)) return 0;
    // The declared length is followed, so a header longer than the usual 6 bytes is skipped whole.
    r.i = 8 + qsizetype(headerLength);
    std::map<qint64, qint64> tempos;  // tick -> microseconds per quarter note
    qint64 last = 0;
    for (quint32 t = 0; t < tracks && r.ok && r.i + 8 <= smf.size(); ++t) {
        if (smf.mid(r.i, 4) != "MTrk") return 0;
        r.i += 4;
        const qsizetype length = r.be(4);
        // A track cut short by the end of the file is read as far as it goes.
        const qsizetype end = std::min<qsizetype>(r.i + length, smf.size());
        qint64 tick = 0;
        quint8 running = 0;
        while (r.ok && r.i < end) {
            tick += r.vlq();
            if (r.i >= end) break;
            quint8 status = quint8(smf[r.i]);
            if (status & 0x80) {
                ++r.i;
                if (status < 0xF0) running = status;
            } else {
                // A data byte here means the last channel status is repeated. The position stays
                // put, because this byte already belongs to the event's data.
                status = running;
            }
            if (status == 0xFF) {
                const quint8 type = quint8(r.be(1));
                const qint64 len = r.vlq();
                if (type == 0x51 && len == 3) {
                    // The map orders changes by tick across tracks; a second one at the same tick
                    // replaces the first.
                    tempos[tick] = r.be(3);
                } else {
                    r.i += len;
                }
            } else if (status == 0xF0 || status == 0xF7) {
                r.i += r.vlq();
            } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
                // Program change and channel pressure carry one data byte, the other channel
                // events two.
                r.i += 1;
            } else if (status >= 0x80) {
                r.i += 2;
            } else {
                break;
            }
            last = std::max(last, tick);
        }
        // The next track starts where the declared length says, wherever the event loop stopped.
        r.i = end;
    }
    double seconds = 0;
    qint64 at = 0;
    qint64 micros = 500000;  // 120 bpm until the first tempo
    for (const auto& [tick, value] : tempos) {
        // A tempo set at or after the last event has no time left to act on. With 480 ticks per
        // quarter, 500000 at first and 1000000 from tick 480, an end at tick 960 gives 0.5 + 1.0 =
        // 1.5 seconds.
        if (tick >= last) break;
        seconds += double(tick - at) * micros / division / 1e6;
        at = tick;
        micros = value;
    }
    seconds += double(last - at) * micros / division / 1e6;
    return seconds;
}

// Rounds up to whole seconds, with a full extra one when the length is already whole: 2.3 seconds
// give 3, and 2.0 also give 3.
qint64 renderFrames(const QByteArray& smf) {
    return (qint64(std::floor(smfLengthSeconds(smf))) + 1) * sampleRate;
}

namespace {

void appendLe(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendSample(QByteArray& out, qint64 value) {
    const auto s = static_cast<qint16>(std::clamp<qint64>(value, -32768, 32767));
    appendLe(out, static_cast<quint16>(s), 2);
}

QByteArray wavHeader(qint64 dataSize, int channels) {
    QByteArray h;
    h.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36.
    appendLe(h, static_cast<quint32>(dataSize + 36), 4);
    h.append("WAVEfmt ", 8);
    appendLe(h, 16, 4);
    appendLe(h, 1, 2);  // PCM
    appendLe(h, static_cast<quint32>(channels), 2);
    appendLe(h, sampleRate, 4);
    appendLe(h, static_cast<quint32>(sampleRate * 2 * channels), 4);  // bytes per second
    appendLe(h, static_cast<quint32>(2 * channels), 2);               // block size
    appendLe(h, 16, 2);
    h.append("data", 4);
    appendLe(h, static_cast<quint32>(dataSize), 4);
    return h;
}

}  // namespace

QByteArray pcm16FromFloat(const std::vector<float>& samples) {
    QByteArray out;
    out.reserve(qsizetype(samples.size()) * 2);
    for (float s : samples)
        appendSample(out, std::lround(double(std::clamp(s, -1.0f, 1.0f)) * 32767.0));
    return out;
}

// The header declares two channels, so pcm must be interleaved stereo.
QByteArray pcm16ToWav(const QByteArray& pcm) {
    return wavHeader(pcm.size(), 2) + pcm;
}

QByteArray previewPcm(const std::vector<float>& stereo) {
    QByteArray out;
    out.reserve(qsizetype(stereo.size()));
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        // Half of 32768, so this is the average of both channels at full scale: 0.5 and 0.25 give
        // 12288. Two full samples reach 32768 and are clamped to 32767.
        const double mixed = (double(stereo[i]) + stereo[i + 1]) * 16384.0;
        appendSample(out, static_cast<qint64>(std::trunc(std::clamp(mixed, -32768.0, 32767.0))));
    }
    return out;
}

// Doubles 16-bit little-endian samples in place and returns the same array. Clamping keeps loud
// ones from wrapping: 20000 becomes 32767, not a negative value. An odd last byte is left as it
// is.
QByteArray& boostPcmVolume(QByteArray& pcm) {
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const qint16 s = static_cast<qint16>(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8));
        const auto boosted = static_cast<quint16>(
            static_cast<qint16>(std::clamp<qint32>(qint32(s) * 2, -32768, 32767)));
        pcm[i] = static_cast<char>(boosted & 0xFF);
        pcm[i + 1] = static_cast<char>(boosted >> 8);
    }
    return pcm;
}

// Header only, for mono data such as previewPcm makes; size is the byte count of the samples that
// are to follow it.
QByteArray createWavHeader(qint64 size) {
    return wavHeader(size, 1);
}

}  // namespace MelokuSound
