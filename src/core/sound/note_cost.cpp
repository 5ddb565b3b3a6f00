#include "core/sound/note_cost.h"

#include <algorithm>
#include <limits>
#include <map>

namespace MelokuSound {

namespace {

// How long a voice goes on sounding after its note-off, as the cost of a
// note counts it: the release of most of the SoundFont's instruments lies
// between a tenth of a second and a second.
constexpr double kReleaseSeconds = 0.3;

// Controllers by which a note changes how a later note of its channel sounds
// (sustain, portamento, sostenuto, legato, mono and poly mode): the notes of
// a channel that uses them are never parted.
bool linksNotes(quint8 controller) {
    switch (controller) {
        case 5:
        case 64:
        case 65:
        case 66:
        case 68:
        case 84:
        case 126:
        case 127:
            return true;
        default:
            return false;
    }
}

bool isChannelEvent(const SmfEvent& e) {
    return e.status >= 0x80 && e.status < 0xF0;
}

}  // namespace

ChannelVoices channelVoices(const QByteArray& smf, const SmfChunks& chunks,
                            const NoteVoices& voices) {
    constexpr qint64 never = std::numeric_limits<qint64>::max();
    std::array<qint64, 16> firstProgram;
    firstProgram.fill(never);
    std::array<bool, 16> otherBank{};
    std::array<bool, 16> notesBefore{};  // a note sounds before the first program change
    ChannelVoices most{};
    const auto table = [&](int channel) -> const std::array<int, 128>& {
        return channel == kPercussionChannel ? voices.percussion : voices.melodic;
    };
    for (const SmfChunks::Track& track : chunks.tracks) {
        walkTrack(smf, track, [&](const SmfEvent& e) {
            if (!isChannelEvent(e)) return;
            const int channel = e.status & 0x0F;
            const std::size_t c = std::size_t(channel);
            const quint8 first = quint8(smf[e.data]) & 0x7F;
            if ((e.status & 0xF0) == 0xC0) {
                most[c] = std::max<qint64>(most[c], table(channel)[first]);
                firstProgram[c] = std::min(firstProgram[c], e.tick);
            } else if ((e.status & 0xF0) == 0xB0 && (first == 0 || first == 32) &&
                       smf[e.data + 1] != 0) {
                otherBank[c] = true;
            }
        });
    }
    // A note at the tick of the first program change comes before it unless
    // its own track changed the program first (the order of the tracks at
    // one tick is the player's).
    for (const SmfChunks::Track& track : chunks.tracks) {
        std::array<bool, 16> changed{};
        walkTrack(smf, track, [&](const SmfEvent& e) {
            if (!isChannelEvent(e)) return;
            const std::size_t c = std::size_t(e.status & 0x0F);
            if ((e.status & 0xF0) == 0xC0)
                changed[c] = true;
            else if (startsNote(smf, e) &&
                     (e.tick < firstProgram[c] || (e.tick == firstProgram[c] && !changed[c])))
                notesBefore[c] = true;
        });
    }
    for (int channel = 0; channel < 16; ++channel) {
        const std::size_t c = std::size_t(channel);
        const std::array<int, 128>& t = table(channel);
        if (otherBank[c])
            most[c] = *std::max_element(t.begin(), t.end());
        else if (notesBefore[c])
            most[c] = std::max<qint64>(most[c], t[0]);
    }
    return most;
}

TrackFacts trackFacts(const QByteArray& smf, const SmfChunks::Track& track) {
    TrackFacts f;
    const bool complete = walkTrack(smf, track, [&](const SmfEvent& e) {
        // A slice of it writes times and lengths in at most four bytes.
        if (e.tick > 0x0FFFFFFF || e.length > 0x0FFFFFFF) f.whole = false;
        if (!isChannelEvent(e)) return;
        const int channel = e.status & 0x0F;
        f.channels |= quint16(1u << channel);
        if (channel == kPercussionChannel ||
            ((e.status & 0xF0) == 0xB0 && linksNotes(quint8(smf[e.data]))))
            f.linked = true;
        if (startsNote(smf, e)) ++f.notes;
    });
    if (!complete) f.whole = false;
    return f;
}

std::vector<double> noteCosts(const QByteArray& smf, const SmfChunks::Track& track,
                              const ChannelVoices& voices, const TempoMap& tempo) {
    std::vector<double> costs;
    std::map<int, std::vector<std::pair<std::size_t, qint64>>> open;  // key -> (event, tick)
    qint64 last = 0;
    const auto cost = [&](int key, qint64 from, qint64 to) {
        return double(voices[std::size_t(key / 128)]) *
               (tempo.seconds(to) - tempo.seconds(from) + kReleaseSeconds);
    };
    walkTrack(smf, track, [&](const SmfEvent& e) {
        const std::size_t index = costs.size();
        costs.push_back(0);
        last = e.tick;
        if (!isNoteEvent(e)) return;
        const int key = noteKey(smf, e);
        std::vector<std::pair<std::size_t, qint64>>& sounding = open[key];
        if (startsNote(smf, e)) {
            sounding.push_back({index, e.tick});
        } else if (!sounding.empty()) {
            // One note-off ends every note of its key that sounds.
            for (const auto& [on, tick] : sounding) costs[on] = cost(key, tick, e.tick);
            sounding.clear();
        }
    });
    for (const auto& [key, sounding] : open)
        for (const auto& [on, tick] : sounding) costs[on] = cost(key, tick, last);
    return costs;
}

std::pair<qint64, qint64> chordsOf(const QByteArray& smf, const ChannelVoices& voices) {
    const SmfChunks chunks = readChunks(smf);
    std::map<qint64, std::pair<qint64, qint64>> atTick;
    std::pair<qint64, qint64> most{0, 0};
    for (const SmfChunks::Track& track : chunks.tracks) {
        walkTrack(smf, track, [&](const SmfEvent& e) {
            if (!startsNote(smf, e)) return;
            auto& [notes, v] = atTick[e.tick];
            most.first = std::max(most.first, ++notes);
            most.second = std::max(most.second, v += voices[std::size_t(e.status & 0x0F)]);
        });
    }
    return most;
}

}  // namespace MelokuSound
