#pragma once
// 16-bit PCM samples and the WAV files around them: stereo for playback,
// mono for the note preview, both at 16000 Hz.

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace MelokuSound {

constexpr qint64 kWavHeaderBytes = 44;

// The header of a 16000 Hz WAV file of `dataSize` bytes of 16-bit samples.
QByteArray wavHeader(qint64 dataSize, int channels);

// One sample as 16 bits: clamped to -1..1, times 32767, rounded.
qint16 pcm16Sample(double sample);
// Interleaved float samples as 16-bit little-endian PCM (pcm16Sample).
QByteArray pcm16FromFloat(const std::vector<float>& samples);
// A stereo WAV file around 16-bit PCM.
QByteArray pcm16ToWav(const QByteArray& pcm);

// The one-second mono preview: left plus right times 16384, clamped to 16
// bits (loud peaks stay peaks instead of wrapping).
QByteArray previewPcm(const std::vector<float>& stereo);
// Doubles every 16-bit little-endian sample in place, limited to
// -32768..32767; returns the same bytes.
QByteArray& boostPcmVolume(QByteArray& pcm);
// The header of a mono WAV file of `size` data bytes.
QByteArray createWavHeader(qint64 size);

}  // namespace MelokuSound
