#pragma once
// What the notes of a Standard MIDI File cost to render, estimated: a note
// costs the voices its channel's notes start times the seconds it sounds,
// from its start to its note-off plus a release. The split plan shares the
// notes out by this cost.

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <utility>
#include <vector>

#include "core/sound/smf_reader.h"
#include "core/sound/synth.h"
#include "core/sound/tempo_map.h"

namespace MelokuSound {

constexpr int kPercussionChannel = 9;

// The most voices a note of each channel starts, by the programs the file
// gives the channel in any track (and the first program where a note comes
// before the channel's first program change). A channel that leaves bank 0
// counts the most of any program.
using ChannelVoices = std::array<qint64, 16>;
ChannelVoices channelVoices(const QByteArray& smf, const SmfChunks& chunks,
                            const NoteVoices& voices);

// What splitting needs to know of a track.
struct TrackFacts {
    quint16 channels = 0;
    qint64 notes = 0;     // the notes it starts
    double cost = 0;      // what they cost to render (noteCosts, summed)
    bool whole = true;    // every event was read, up to the track's end
    bool linked = false;  // percussion, or a controller that links its notes
};
TrackFacts trackFacts(const QByteArray& smf, const SmfChunks::Track& track);

// Per event of `track`: the cost of the note it starts, 0 for every other
// event. A note without a note-off sounds to the end of the track.
std::vector<double> noteCosts(const QByteArray& smf, const SmfChunks::Track& track,
                              const ChannelVoices& voices, const TempoMap& tempo);

// The most notes, and the most voices, that the notes of `smf` start at one
// tick.
std::pair<qint64, qint64> chordsOf(const QByteArray& smf, const ChannelVoices& voices);

}  // namespace MelokuSound
