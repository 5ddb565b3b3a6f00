/*
 * Turns the tempo events of all tracks into spans in tick order, each holding the seconds at its
 * start, so that a tick's time needs one search and one multiplication.
 */
#include "core/sound/tempo_map.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/sound/synth.h"

namespace MelokuSound {

TempoMap::TempoMap(const QByteArray& smf, const SmfChunks& chunks) : division_(chunks.division) {
    std::map<qint64, qint64> tempos;  // tick -> microseconds per quarter note
    for (const SmfChunks::Track& track : chunks.tracks) {
        walkTrack(smf, track, [&](const SmfEvent& e) {
            if (e.status == 0xFF && e.metaType == 0x51 && e.length == 3) {
                // A later event at the same tick replaces the earlier one. The bytes 07 A1 20 give
                // 500000.
                tempos[e.tick] = (qint64(quint8(smf[e.data])) << 16) |
                                 (qint64(quint8(smf[e.data + 1])) << 8) | quint8(smf[e.data + 2]);
            }
            last_ = std::max(last_, e.tick);
        });
    }
    // seconds() sees the spans pushed so far, so the map's ascending order matters. With division
    // 480 and a tempo of 1000000 at tick 960, the span starts at 1.0 s and tick 1440 lies at 2.0
    // s.
    for (const auto& [tick, micros] : tempos) spans_.push_back({tick, seconds(tick), micros});
}

double TempoMap::seconds(qint64 tick) const {
    // The last tempo that starts at or before the tick.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), tick,
                               [](qint64 t, const Span& s) { return t < s.tick; });
    const Span from = it == spans_.begin() ? Span{} : *std::prev(it);
    return from.seconds + double(tick - from.tick) * double(from.micros) / division_ / 1e6;
}

double smfLengthSeconds(const QByteArray& smf) {
    const SmfChunks chunks = readChunks(smf);
    if (!chunks.ok || chunks.foreignChunk) return 0;
    const TempoMap tempo(smf, chunks);
    return tempo.seconds(tempo.lastTick());
}

// A length of 2.4 s gives 3 s of frames; a file that cannot be read still gives one second.
qint64 renderFrames(const QByteArray& smf) {
    return (qint64(std::floor(smfLengthSeconds(smf))) + 1) * sampleRate;
}

}  // namespace MelokuSound
