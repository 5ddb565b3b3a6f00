/*
 * Converts samples to 16-bit PCM and builds the header that goes in front of them. Bytes are split
 * off by shifts, so the output is little-endian on any host. Playback samples are scaled and
 * rounded, while the preview mixes two channels into one and truncates, so the two paths do not
 * give the same values.
 */
#include "core/sound/wav.h"

#include <algorithm>
#include <cmath>

#include "core/sound/synth.h"

namespace MelokuSound {

namespace {

void appendLe(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendSample(QByteArray& out, qint64 value) {
    const auto s = static_cast<qint16>(std::clamp<qint64>(value, -32768, 32767));
    appendLe(out, static_cast<quint16>(s), 2);
}

}  // namespace

QByteArray wavHeader(qint64 dataSize, int channels) {
    QByteArray h;
    h.append("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36.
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

// The scale is symmetric: -1.0 gives -32767, and -32768 does not occur. 0.5 gives 16383.5, which
// rounds away from zero to 16384.
qint16 pcm16Sample(double sample) {
    return static_cast<qint16>(std::lround(std::clamp(sample, -1.0, 1.0) * 32767.0));
}

QByteArray pcm16FromFloat(const std::vector<float>& samples) {
    QByteArray out;
    out.reserve(qsizetype(samples.size()) * 2);
    for (float s : samples) appendSample(out, pcm16Sample(s));
    return out;
}

QByteArray pcm16ToWav(const QByteArray& pcm) {
    return wavHeader(pcm.size(), 2) + pcm;
}

// Full scale on both channels gives 32768, which is limited to 32767. A last sample without a
// partner is dropped.
QByteArray previewPcm(const std::vector<float>& stereo) {
    QByteArray out;
    out.reserve(qsizetype(stereo.size()));
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const double mixed = (double(stereo[i]) + stereo[i + 1]) * 16384.0;
        appendSample(out, static_cast<qint64>(std::trunc(std::clamp(mixed, -32768.0, 32767.0))));
    }
    return out;
}

QByteArray& boostPcmVolume(QByteArray& pcm) {
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        // Without quint8, a low byte of 0x80 or more could be sign-extended and overwrite the high
        // byte.
        const qint16 s = static_cast<qint16>(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8));
        // Doubled in 32 bits: 20000 becomes 40000 and is then limited to 32767.
        const auto boosted = static_cast<quint16>(
            static_cast<qint16>(std::clamp<qint32>(qint32(s) * 2, -32768, 32767)));
        pcm[i] = static_cast<char>(boosted & 0xFF);
        pcm[i + 1] = static_cast<char>(boosted >> 8);
    }
    return pcm;
}

QByteArray createWavHeader(qint64 size) {
    return wavHeader(size, 1);
}

}  // namespace MelokuSound
