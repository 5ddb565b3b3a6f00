#include "core/sound/split_render.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace MelokuSound {

namespace {
// Voices of the synthesizer that counts the voices of each note.
constexpr int kCountingVoices = 128 * 8;
constexpr int kDrumBank = 128;
}  // namespace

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
    for (qint64 done = 0; done < frames; done += blockFrames)
        synth.write(out.data() + done * 2,
                    static_cast<int>(std::min<qint64>(blockFrames, frames - done)));
    return out;
}

}  // namespace

bool Synth::startSmf(const QByteArray& smf, int voices) {
    endSmf();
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
    fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
}

void Synth::endSmf() {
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
    fluid_synth_set_polyphony(synth_, kCountingVoices);
    std::array<float, blockFrames * 2> scratch;
    fluid_sfont_t* font = fluid_synth_get_sfont(synth_, 0);
    for (const int channel : {0, 9}) {
        std::array<int, 128>& table = channel == 9 ? out.percussion : out.melodic;
        for (int program = 0; program < 128; ++program) {
            // The synthesizer plays the first kit for a kit the SoundFont
            // does not have.
            if (channel == 9 && program > 0 && font &&
                !fluid_sfont_get_preset(font, kDrumBank, program)) {
                table[std::size_t(program)] = table[0];
                continue;
            }
            fluid_synth_program_change(synth_, channel, program);
            int most = 1;
            for (const int velocity : {1, 40, 80, 127}) {
                for (int key = 0; key < 128; ++key) {
                    const int before = fluid_synth_get_active_voice_count(synth_);
                    fluid_synth_noteon(synth_, channel, key, velocity);
                    most = std::max(most, fluid_synth_get_active_voice_count(synth_) - before);
                }
                // The notes end, and a block lets their voices go.
                fluid_synth_all_sounds_off(synth_, channel);
                write(scratch.data(), blockFrames);
            }
            table[std::size_t(program)] = std::min(most, polyphony);
        }
    }
    reset();
    fluid_synth_set_polyphony(synth_, polyphony);
    return out;
}

// ---------------------------------------------------------------- files

namespace {

struct Reader {
    const QByteArray& b;
    qsizetype i = 0;
    bool ok = true;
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

// The chunks of a Standard MIDI File.
struct SmfChunks {
    struct Track {
        qsizetype chunk = 0;  // where its "MTrk" starts
        qsizetype begin = 0;  // its events
        qsizetype end = 0;
    };
    bool ok = false;
    // A chunk other than a track came where a track was due; the tracks
    // before it are listed.
    bool foreignChunk = false;
    quint32 division = 0;
    qsizetype headerEnd = 0;
    std::vector<Track> tracks;
};

SmfChunks readChunks(const QByteArray& smf) {
    SmfChunks c;
    Reader r{smf};
    if (!smf.startsWith("MThd")) return c;
    r.i = 4;
    const quint32 headerLength = r.be(4);
    r.be(2);  // format
    const quint32 tracks = r.be(2);
    c.division = r.be(2);
    if (!r.ok || c.division == 0 || (c.division & 0x8000)) return c;
    c.headerEnd = 8 + qsizetype(headerLength);
    r.i = c.headerEnd;
    for (quint32 t = 0; t < tracks && r.ok && r.i + 8 <= smf.size(); ++t) {
        if (smf.mid(r.i, 4) != "MTrk") {
            c.foreignChunk = true;
            break;
        }
        SmfChunks::Track track;
        track.chunk = r.i;
        r.i += 4;
        const qsizetype length = r.be(4);
        track.begin = r.i;
        track.end = std::min<qsizetype>(r.i + length, smf.size());
        c.tracks.push_back(track);
        r.i = track.end;
    }
    c.ok = c.headerEnd <= smf.size();
    return c;
}

// One event of a track: its absolute tick, its status (0xFF for a meta event)
// and where its data bytes lie (for a meta event, after type and length).
struct SmfEvent {
    qint64 tick = 0;
    quint8 status = 0;
    quint8 metaType = 0;
    qsizetype data = 0;
    qint64 length = 0;
};

// Calls fn(event) for each event of `track` until the track ends or an event
// cannot be read.
template <typename Fn>
void walkTrack(const QByteArray& smf, const SmfChunks::Track& track, Fn fn) {
    Reader r{smf};
    r.i = track.begin;
    qint64 tick = 0;
    quint8 running = 0;
    while (r.ok && r.i < track.end) {
        tick += r.vlq();
        if (r.i >= track.end) break;
        SmfEvent e{.tick = tick};
        e.status = quint8(smf[r.i]);
        if (e.status & 0x80) {
            ++r.i;
            if (e.status < 0xF0) running = e.status;
        } else {
            e.status = running;
        }
        if (e.status == 0xFF) {
            e.metaType = quint8(r.be(1));
            e.length = r.vlq();
        } else if (e.status == 0xF0 || e.status == 0xF7) {
            e.length = r.vlq();
        } else if ((e.status & 0xF0) == 0xC0 || (e.status & 0xF0) == 0xD0) {
            e.length = 1;
        } else if (e.status >= 0x80) {
            e.length = 2;
        } else {
            break;
        }
        e.data = r.i;
        r.i += e.length;
        fn(e);
    }
}

}  // namespace

namespace {

// The seconds at each tick of a file, through its tempo map (tempo changes of
// any track; 120 bpm until the first).
class TempoMap {
  public:
    TempoMap(const QByteArray& smf, const SmfChunks& chunks) : division_(chunks.division) {
        std::map<qint64, qint64> tempos;  // tick -> microseconds per quarter note
        for (const SmfChunks::Track& track : chunks.tracks) {
            walkTrack(smf, track, [&](const SmfEvent& e) {
                if (e.status == 0xFF && e.metaType == 0x51 && e.length == 3 &&
                    e.data + 3 <= smf.size()) {
                    Reader value{smf, e.data};
                    tempos[e.tick] = value.be(3);
                }
                last_ = std::max(last_, e.tick);
            });
        }
        for (const auto& [tick, micros] : tempos) {
            spans_.push_back({tick, seconds(tick), micros});
        }
    }
    double seconds(qint64 tick) const {
        // The last tempo that starts at or before the tick.
        auto it = std::upper_bound(spans_.begin(), spans_.end(), tick,
                                   [](qint64 t, const Span& s) { return t < s.tick; });
        const Span from = it == spans_.begin() ? Span{} : *std::prev(it);
        return from.seconds + double(tick - from.tick) * double(from.micros) / division_ / 1e6;
    }
    qint64 lastTick() const { return last_; }

  private:
    struct Span {
        qint64 tick = 0;
        double seconds = 0;
        qint64 micros = 500000;  // 120 bpm
    };
    double division_;
    qint64 last_ = 0;
    std::vector<Span> spans_;
};

}  // namespace

double smfLengthSeconds(const QByteArray& smf) {
    const SmfChunks chunks = readChunks(smf);
    if (!chunks.ok || chunks.foreignChunk) return 0;
    const TempoMap tempo(smf, chunks);
    return tempo.seconds(tempo.lastTick());
}

namespace {

constexpr int kPercussionChannel = 9;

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

void appendVlq(QByteArray& out, qint64 value) {
    char bytes[4];
    int n = 0;
    do {
        bytes[n++] = char(value & 0x7F);
        value >>= 7;
    } while (value > 0 && n < 4);
    while (n > 1) out.append(char(bytes[--n] | 0x80));
    out.append(bytes[0]);
}

bool startsNote(const QByteArray& smf, const SmfEvent& e) {
    return (e.status & 0xF0) == 0x90 && e.data + 1 < smf.size() && smf[e.data + 1] != 0;
}
bool isNoteEvent(const SmfEvent& e) {
    return (e.status & 0xF0) == 0x90 || (e.status & 0xF0) == 0x80;
}

// The most voices a note of each channel starts, by the programs the file
// gives the channel in any track (and the first program where a note comes
// before the channel's first program change). A channel that leaves bank 0
// counts the most of any program.
using ChannelVoices = std::array<qint64, 16>;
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
            if (e.status < 0x80 || e.status >= 0xF0 || e.data >= smf.size()) return;
            const int channel = e.status & 0x0F;
            const std::size_t c = std::size_t(channel);
            const quint8 first = quint8(smf[e.data]) & 0x7F;
            if ((e.status & 0xF0) == 0xC0) {
                most[c] = std::max<qint64>(most[c], table(channel)[first]);
                firstProgram[c] = std::min(firstProgram[c], e.tick);
            } else if ((e.status & 0xF0) == 0xB0 && (first == 0 || first == 32) &&
                       e.data + 1 < smf.size() && smf[e.data + 1] != 0) {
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
            if (e.status < 0x80 || e.status >= 0xF0) return;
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

// What splitting needs to know of a track.
struct TrackFacts {
    quint16 channels = 0;
    qint64 notes = 0;     // the notes it starts
    double cost = 0;      // what they cost to render (noteCosts, summed)
    bool whole = true;    // every event was read, within the track
    bool linked = false;  // percussion, or a controller that links its notes
};

TrackFacts trackFacts(const QByteArray& smf, const SmfChunks::Track& track) {
    TrackFacts f;
    qsizetype end = track.begin;
    walkTrack(smf, track, [&](const SmfEvent& e) {
        end = e.data + e.length;
        // A slice of it writes times and lengths in at most four bytes.
        if (end > track.end || e.tick > 0x0FFFFFFF || e.length > 0x0FFFFFFF) f.whole = false;
        if (e.status < 0x80 || e.status >= 0xF0) return;
        const int channel = e.status & 0x0F;
        f.channels |= quint16(1u << channel);
        if (channel == kPercussionChannel ||
            ((e.status & 0xF0) == 0xB0 && e.data < smf.size() && linksNotes(quint8(smf[e.data]))))
            f.linked = true;
        if (startsNote(smf, e)) ++f.notes;
    });
    if (end != track.end) f.whole = false;
    return f;
}

// How long a voice goes on sounding after its note-off, as the cost of a
// note counts it: the release of most of the SoundFont's instruments lies
// between a tenth of a second and a second.
constexpr double kReleaseSeconds = 0.3;

// What a note costs to render, estimated: the voices its channel's notes
// start times the seconds it sounds, from its start to its note-off plus the
// release. Per event of `track`: the cost of the note it starts, 0 for every
// other event. A note without a note-off sounds to the end of the track.
std::vector<double> noteCosts(const QByteArray& smf, const SmfChunks::Track& track,
                              const ChannelVoices& voices, const TempoMap& tempo) {
    std::vector<double> costs;
    std::map<int, std::vector<std::pair<std::size_t, qint64>>> open;  // key -> (event, tick)
    qint64 last = 0;
    walkTrack(smf, track, [&](const SmfEvent& e) {
        const std::size_t index = costs.size();
        costs.push_back(0);
        last = e.tick;
        if (!isNoteEvent(e) || e.data >= smf.size()) return;
        const int key = (e.status & 0x0F) * 128 + (quint8(smf[e.data]) & 0x7F);
        std::vector<std::pair<std::size_t, qint64>>& sounding = open[key];
        if (startsNote(smf, e)) {
            sounding.push_back({index, e.tick});
        } else if (!sounding.empty()) {
            // One note-off ends every note of its key that sounds.
            for (const auto& [on, tick] : sounding)
                costs[on] = double(voices[std::size_t(key / 128)]) *
                            (tempo.seconds(e.tick) - tempo.seconds(tick) + kReleaseSeconds);
            sounding.clear();
        }
    });
    for (const auto& [key, sounding] : open)
        for (const auto& [on, tick] : sounding)
            costs[on] = double(voices[std::size_t(key / 128)]) *
                        (tempo.seconds(last) - tempo.seconds(tick) + kReleaseSeconds);
    return costs;
}

// The notes of a group of tracks dealt out to slices in the order they
// start, each to the slice that has least of its part (`weights`, one per
// slice, summing to 1) of the group's cost, so that every slice gets notes
// all through the piece and the notes of a chord spread over the slices. A
// note that starts while another of its channel and key still sounds joins
// that note's slice (one note-off ends both). Per track, per event: its
// slice, or -1 for an event that every slice keeps (all but the notes); per
// slice, the notes it starts and their cost.
struct Dealt {
    std::vector<std::vector<int>> sliceOf;
    std::vector<qint64> notes;
    std::vector<double> cost;
};
Dealt dealNotes(const QByteArray& smf, const SmfChunks& chunks,
                const std::vector<std::size_t>& tracks, const std::vector<double>& weights,
                const std::vector<std::vector<double>>& costs) {
    struct Note {
        qint64 tick;
        std::size_t track;  // index into `tracks`
        std::size_t event;
        bool on;
        int key;  // channel * 128 + key
    };
    std::vector<Note> notes;
    Dealt out;
    std::vector<std::vector<int>>& sliceOf = out.sliceOf;
    sliceOf.resize(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::size_t index = 0;
        walkTrack(smf, chunks.tracks[tracks[i]], [&](const SmfEvent& e) {
            if (isNoteEvent(e))
                notes.push_back({e.tick, i, index, startsNote(smf, e),
                                 (e.status & 0x0F) * 128 + (quint8(smf[e.data]) & 0x7F)});
            ++index;
        });
        sliceOf[i].assign(index, -1);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    const std::size_t slices = weights.size();
    std::vector<int> sounding(16 * 128, 0);
    std::vector<int> slice(16 * 128, 0);
    out.notes.assign(slices, 0);
    out.cost.assign(slices, 0);
    for (const Note& n : notes) {
        const std::size_t k = std::size_t(n.key);
        if (n.on) {
            const double cost = costs[tracks[n.track]][n.event];
            if (sounding[k] == 0) {
                std::size_t best = 0;
                for (std::size_t s = 1; s < slices; ++s)
                    if ((out.cost[s] + cost) * weights[best] < (out.cost[best] + cost) * weights[s])
                        best = s;
                slice[k] = int(best);
            }
            ++sounding[k];
            ++out.notes[std::size_t(slice[k])];
            out.cost[std::size_t(slice[k])] += cost;
        } else if (sounding[k] > 0) {
            --sounding[k];
        } else {
            continue;  // ends nothing: every slice keeps it
        }
        sliceOf[n.track][n.event] = slice[k];
    }
    return out;
}

// `track` with only the events of `keep` (their slice, or -1 for all slices)
// that belong to `slice`.
QByteArray trackSlice(const QByteArray& smf, const SmfChunks::Track& track,
                      const std::vector<int>& keep, int slice) {
    QByteArray events;
    qint64 written = 0;
    std::size_t index = 0;
    walkTrack(smf, track, [&](const SmfEvent& e) {
        const int s = keep[index++];
        if (s != -1 && s != slice) return;
        appendVlq(events, e.tick - written);
        written = e.tick;
        events.append(char(e.status));
        if (e.status == 0xFF) {
            events.append(char(e.metaType));
            appendVlq(events, e.length);
        } else if (e.status == 0xF0 || e.status == 0xF7) {
            appendVlq(events, e.length);
        }
        events.append(smf.constData() + e.data, qsizetype(e.length));
    });
    QByteArray chunk("MTrk", 4);
    for (int shift : {24, 16, 8, 0}) chunk.append(char((events.size() >> shift) & 0xFF));
    return chunk + events;
}

}  // namespace

qint64 pieceVoices(const SmfPiece& piece, double cost, std::size_t pieces) {
    if (pieces <= 1 || cost <= 0) return polyphony;
    return std::min<qint64>(polyphony, std::max(std::llround(double(polyphony) * piece.cost / cost),
                                                piece.chordVoices));
}

namespace {

// The most notes, and the most voices, that the notes of `smf` start at one
// tick.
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

}  // namespace

std::vector<SmfPiece> splitSmf(const QByteArray& smf, int pieces, const NoteVoices& noteVoices) {
    const SmfChunks chunks = readChunks(smf);
    if (!chunks.ok || chunks.foreignChunk || chunks.headerEnd < 14) return {{smf, 0}};
    const std::size_t count = chunks.tracks.size();
    const ChannelVoices voices = channelVoices(smf, chunks, noteVoices);
    const TempoMap tempo(smf, chunks);
    std::vector<TrackFacts> facts;
    std::vector<std::vector<double>> costs;
    for (const SmfChunks::Track& track : chunks.tracks) {
        facts.push_back(trackFacts(smf, track));
        costs.push_back(noteCosts(smf, track, voices, tempo));
        facts.back().cost = std::accumulate(costs.back().begin(), costs.back().end(), 0.0);
    }
    const auto whole = [&] {
        SmfPiece piece{smf};
        for (std::size_t t = 0; t < count; ++t) {
            piece.notes += facts[t].notes;
            piece.cost += facts[t].cost;
        }
        std::tie(piece.chords, piece.chordVoices) = chordsOf(smf, voices);
        return std::vector<SmfPiece>{piece};
    };

    // Note tracks that share a channel form one group.
    std::vector<std::size_t> group(count);
    std::iota(group.begin(), group.end(), std::size_t(0));
    auto root = [&](std::size_t t) {
        while (group[t] != t) t = group[t] = group[group[t]];
        return t;
    };
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            if (facts[a].notes && facts[b].notes && (facts[a].channels & facts[b].channels))
                group[root(b)] = root(a);
        }
    }
    struct Group {
        std::vector<std::size_t> tracks;
        qint64 notes = 0;
        double cost = 0;
        bool splittable = true;
        // The pieces it goes to, each with its part of the group's cost; one
        // part for a group that stays whole.
        std::vector<std::pair<std::size_t, double>> parts;
        Dealt dealt;  // the slices of its notes, one per part, when it has several
    };
    std::map<std::size_t, Group> groups;  // by root
    qint64 splittableNotes = 0, wholeGroups = 0;
    for (std::size_t t = 0; t < count; ++t) {
        if (!facts[t].notes) continue;
        Group& g = groups[root(t)];
        g.tracks.push_back(t);
        g.notes += facts[t].notes;
        g.cost += facts[t].cost;
        g.splittable = g.splittable && facts[t].whole && !facts[t].linked;
    }
    for (const auto& [r, g] : groups) (g.splittable ? splittableNotes += g.notes : ++wholeGroups);
    const std::size_t used =
        std::size_t(std::min<qint64>(std::max(pieces, 1), wholeGroups + splittableNotes));
    if (used < 2) return whole();

    // Each worker costs the same for its reverb, chorus and mixer; the balance
    // is in the notes. The groups that must stay whole go first, the most
    // costly first, each to the piece that has least; a piece that one of
    // them fills beyond an even share gets nothing else.
    std::vector<Group*> order;
    double total = 0;
    for (auto& [r, g] : groups) {
        order.push_back(&g);
        total += g.cost;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Group* a, const Group* b) { return a->cost > b->cost; });
    std::vector<double> load(used, 0);
    const auto leastLoaded = [&] {
        return std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
    };
    for (Group* g : order) {
        if (g->splittable) continue;
        const std::size_t p = leastLoaded();
        g->parts = {{p, 1.0}};
        load[p] += g->cost;
    }
    std::vector<bool> full(used, false);
    double share = total / double(used);
    for (bool changed = true; changed;) {
        changed = false;
        double rest = total;
        std::size_t open = used;
        for (std::size_t p = 0; p < used; ++p) {
            if (!full[p] && load[p] > share) full[p] = changed = true;
            if (full[p]) {
                rest -= load[p];
                --open;
            }
        }
        if (open == 0) break;
        share = rest / double(open);
    }
    // Then the others, the most costly first: whole into the piece with the
    // least room that holds it; one that no piece holds fills the pieces with
    // the most room, dealt out note by note in parts of their room.
    // Within a twentieth of a share is even enough: parting a group costs a
    // little of the likeness to one synthesizer (a part's notes steal voices
    // from each other in another synthesizer than the rest's).
    const double slack = share / 20;
    for (Group* g : order) {
        if (!g->splittable) continue;
        // Room is below 0 where a group that fitted within the slack went
        // over the share.
        std::vector<double> room(used, 0);
        for (std::size_t p = 0; p < used; ++p) room[p] = full[p] ? -share : share - load[p];
        std::size_t fits = used;
        for (std::size_t p = 0; p < used; ++p)
            if (room[p] + slack >= g->cost && (fits == used || room[p] < room[fits])) fits = p;
        if (fits == used) {
            std::vector<std::size_t> byRoom(used);
            std::iota(byRoom.begin(), byRoom.end(), std::size_t(0));
            std::stable_sort(byRoom.begin(), byRoom.end(),
                             [&](std::size_t a, std::size_t b) { return room[a] > room[b]; });
            // A part of less than about a note would get none.
            const double least = std::max(slack, g->cost / double(g->notes) * 0.75);
            double left = g->cost;
            for (std::size_t p : byRoom) {
                if (left < least || room[p] < least) break;
                const double part = std::min(room[p], left);
                g->parts.push_back({p, part});
                left -= part;
            }
        }
        // Dealt, a part may still get no note (the notes of a chord cost the
        // same): it is left out and the others dealt again.
        for (;;) {
            if (g->parts.size() < 2) break;
            double parted = 0;
            for (const auto& part : g->parts) parted += part.second;
            std::vector<double> weights;
            for (const auto& part : g->parts) weights.push_back(part.second / parted);
            g->dealt = dealNotes(smf, chunks, g->tracks, weights, costs);
            const auto empty = std::find(g->dealt.notes.begin(), g->dealt.notes.end(), 0);
            if (empty == g->dealt.notes.end()) break;
            g->parts.erase(g->parts.begin() + (empty - g->dealt.notes.begin()));
        }
        if (g->parts.size() < 2) {
            const std::size_t p = fits < used        ? fits
                                  : g->parts.empty() ? leastLoaded()
                                                     : g->parts.front().first;
            g->parts = {{p, 1.0}};
            load[p] += g->cost;
            continue;
        }
        for (std::size_t i = 0; i < g->parts.size(); ++i)
            load[g->parts[i].first] += g->dealt.cost[i];
    }

    std::vector<SmfPiece> out;
    for (std::size_t p = 0; p < used; ++p) {
        SmfPiece piece{smf.left(chunks.headerEnd)};
        QByteArray& file = piece.file;
        quint16 tracks = 0;
        for (std::size_t t = 0; t < count; ++t) {
            const SmfChunks::Track& track = chunks.tracks[t];
            if (facts[t].notes) {
                const Group& g = groups[root(t)];
                const auto part = std::find_if(g.parts.begin(), g.parts.end(),
                                               [&](const auto& q) { return q.first == p; });
                if (part == g.parts.end()) continue;
                if (g.parts.size() > 1) {
                    const std::size_t slice = std::size_t(part - g.parts.begin());
                    const std::size_t i = std::size_t(
                        std::find(g.tracks.begin(), g.tracks.end(), t) - g.tracks.begin());
                    file.append(trackSlice(smf, track, g.dealt.sliceOf[i], int(slice)));
                    if (t == g.tracks.front()) {
                        piece.notes += g.dealt.notes[slice];
                        piece.cost += g.dealt.cost[slice];
                    }
                    ++tracks;
                    continue;
                }
                piece.notes += facts[t].notes;
                piece.cost += facts[t].cost;
            }
            file.append(smf.constData() + track.chunk, track.end - track.chunk);
            ++tracks;
        }
        if (piece.notes == 0) continue;  // every group went whole elsewhere
        file[10] = char(tracks >> 8);
        file[11] = char(tracks & 0xFF);
        std::tie(piece.chords, piece.chordVoices) = chordsOf(file, voices);
        out.push_back(std::move(piece));
    }
    return out;
}

// ---------------------------------------------------------------- side by side

namespace {

// Synthesizers for playback renders, kept for the whole run (never
// destroyed: they must not be torn down after the application at exit). One
// thread of its own loads every one of them, so that all their memory comes
// from one heap: a synthesizer loaded on a render's worker thread would leave
// the heap of the one it replaces with room that no other thread reuses, and
// the process would grow with every render.
class SynthPool {
  public:
    static SynthPool& instance() {
        static SynthPool* pool = new SynthPool;
        return *pool;
    }
    void prepare(int count) {
        std::lock_guard lock(mutex_);
        prepared_ = std::max(prepared_, count);
        wakeLoader();
    }
    // A ready synthesizer; waits for the loader when none is. Null when the
    // SoundFont cannot be loaded or `cancelled` was set (wake() ends the
    // wait).
    std::unique_ptr<Synth> take(const std::atomic<bool>& cancelled) {
        std::unique_lock lock(mutex_);
        ++inUse_;
        wakeLoader();
        changed_.wait(lock, [&] { return !free_.empty() || failed_ || cancelled.load(); });
        if (free_.empty()) {
            --inUse_;
            changed_.notify_all();
            return nullptr;
        }
        std::unique_ptr<Synth> s = std::move(free_.back());
        free_.pop_back();
        return s;
    }
    // A synthesizer that has rendered is destroyed, and a fresh one is loaded
    // in its place.
    void retire(std::unique_ptr<Synth> used) {
        used.reset();
        std::lock_guard lock(mutex_);
        --inUse_;
        --existing_;
        wakeLoader();
    }
    // Wakes those waiting in take().
    void wake() {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
    // The voices a note of each program starts; waits for the loader to have
    // counted them, once, before it loads the first synthesizer. Four each
    // when the SoundFont cannot be loaded; nothing when `cancelled` was set
    // first (wake() ends the wait).
    std::optional<NoteVoices> noteVoices(const std::atomic<bool>& cancelled) {
        std::unique_lock lock(mutex_);
        wakeLoader();
        changed_.wait(lock,
                      [&] { return cancelled.load() || (!countHeld_ && (failed_ || counted_)); });
        if (cancelled.load()) return std::nullopt;
        return voices_;
    }
    void holdCount(bool held) {
        std::lock_guard lock(mutex_);
        countHeld_ = held;
        changed_.notify_all();
    }
    // Blocks until the loader has nothing more to load.
    void waitLoaded() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || (!loading_ && existing_ >= target()); });
    }

  private:
    // As many as were asked for, or as many as are in use or waited for,
    // when renders overlap (the workers of a stopped one still ending): the
    // pool shrinks back once they are given back.
    int target() const { return std::max(prepared_, inUse_); }
    void wakeLoader() {
        if (!loader_ && !failed_) {
            try {
                loader_ = std::make_unique<std::thread>([this] { load(); });
            } catch (const std::system_error&) {
                qWarning() << "sound: cannot start the synthesizer loader";
                failed_ = true;
            }
        }
        changed_.notify_all();
    }
    void load() {
        // Counting leaves a trace in the synthesizer: it is not used to
        // render.
        if (const std::unique_ptr<Synth> counter = Synth::load(soundFontPath, kCountingVoices)) {
            const NoteVoices voices = counter->noteVoices();
            std::lock_guard lock(mutex_);
            voices_ = voices;
            counted_ = true;
        } else {
            std::lock_guard lock(mutex_);
            failed_ = true;
        }
        std::unique_lock lock(mutex_);
        changed_.notify_all();
        for (;;) {
            changed_.wait(lock, [&] { return !failed_ && existing_ < target(); });
            ++existing_;
            loading_ = true;
            lock.unlock();
            std::unique_ptr<Synth> s = Synth::load(soundFontPath);
            lock.lock();
            loading_ = false;
            if (s) {
                free_.push_back(std::move(s));
            } else {
                --existing_;
                failed_ = true;
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Synth>> free_;
    std::unique_ptr<std::thread> loader_;
    int prepared_ = 0;  // as many as the most workers asked for
    int existing_ = 0;  // loaded or being loaded, free or in use
    int inUse_ = 0;     // taken or waited for
    bool loading_ = false;
    bool failed_ = false;
    bool counted_ = false;
    bool countHeld_ = false;  // the count looks unfinished (holdVoiceCount)
    NoteVoices voices_;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

constexpr qint64 kSegmentFrames = 4096;  // frames a worker adds to the sum at a time
// Frames a worker asks of its synthesizer at a time. FluidSynth still steps
// its file player every 64 frames inside one call, and up to 1024 frames a
// call gives the very samples of 64-frame calls (longer calls let some events
// sound a block late), while the work a synthesizer does per call (its
// mixer's set-up, its event queue) falls to a sixteenth: on a piece split
// eight ways that was a quarter of a worker's time. A cancel waits for at
// most one call, well under a millisecond.
constexpr qint64 kRenderBlockFrames = 1024;
constexpr qint64 kWindowSegments = 16;  // how far a worker may run ahead of the slowest
// Fixed point of the sum: 2^32 steps per full scale, far finer than 16 bits.
constexpr double kFixedScale = 4294967296.0;
constexpr double kFixedLimit = 1 << 20;  // far above full scale, far below overflow
constexpr qint64 kWavHeaderBytes = 44;

QByteArray wavHeader(qint64 dataSize, int channels);

}  // namespace

struct SplitRender::State : std::enable_shared_from_this<SplitRender::State> {
    QByteArray smf;
    int workersAsked = 1;
    // Set by the first worker, which splits the file before the others start.
    std::vector<SmfPiece> pieces;
    double cost = 0;  // of all pieces' notes
    qint64 frames = 0;
    std::function<void()> betweenBlocks;

    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void(bool)> done;
    bool failed = false;
    int rendering = 1;    // workers still rendering (the first, until it has split)
    int running = 1;      // workers not yet ended
    int workerCount = 0;  // once split
    bool finished = false;
    // The WAV file being written: the header at once, each segment's samples
    // by the worker that completes its sum.
    QByteArray path;
    int file = -1;
    bool writeFailed = false;

    // The sums of the segments in the window: slot = segment % window.
    std::vector<std::vector<qint64>> sums;
    std::vector<int> contributions;
    std::unique_ptr<std::mutex[]> slotMutexes;  // one per slot: its sum and contributions
    std::vector<qint64> progress;               // per worker: segments added
    RenderTiming timing;
    QElapsedTimer clock;  // since the start
    qint64 slowest = 0;   // the least of `progress`

    qint64 segments() const { return (frames + kSegmentFrames - 1) / kSegmentFrames; }
    qint64 segmentFrames(qint64 segment) const {
        return std::min(kSegmentFrames, frames - segment * kSegmentFrames);
    }
    // Waits until `segment` lies inside the window; false when cancelled.
    bool waitForRoom(int worker, qint64 segment) {
        std::unique_lock lock(mutex);
        if (segment >= slowest + kWindowSegments) {
            QElapsedTimer waited;
            waited.start();
            changed.wait(lock,
                         [&] { return cancelled.load() || segment < slowest + kWindowSegments; });
            timing.waitedMs[std::size_t(worker)] += double(waited.nsecsElapsed()) / 1e6;
        }
        return !cancelled.load();
    }
    void addSegment(int worker, qint64 segment, const std::vector<float>& samples);
    void writePcm(qint64 segment, std::vector<qint64>& sum);
    bool writeAt(qint64 offset, const char* bytes, std::size_t size);
    void advance(int worker);
    bool split();
    void coordinate();
    void run(int worker);
    void fail() {
        std::lock_guard lock(mutex);
        failed = true;
        cancelled = true;
        changed.notify_all();
    }
};

void SplitRender::State::addSegment(int worker, qint64 segment, const std::vector<float>& samples) {
    const std::size_t slot = std::size_t(segment % kWindowSegments);
    const std::size_t n = std::size_t(segmentFrames(segment)) * 2;
    bool last = false;
    {
        std::lock_guard lock(slotMutexes[slot]);
        std::vector<qint64>& sum = sums[slot];
        for (std::size_t i = 0; i < n; ++i) {
            // NaN, which no synthesizer should give, counts as silence.
            const double v = std::isnan(samples[i]) ? 0.0 : samples[i];
            sum[i] += static_cast<qint64>(std::clamp(v, -kFixedLimit, kFixedLimit) * kFixedScale);
        }
        last = ++contributions[slot] == int(pieces.size());
    }
    // The last worker to add writes the samples out and empties the slot; no
    // worker can reach the slot's next segment before this one has advanced.
    if (last) writePcm(segment, sums[slot]);
    advance(worker);
}

void SplitRender::State::writePcm(qint64 segment, std::vector<qint64>& sum) {
    const std::size_t n = std::size_t(segmentFrames(segment)) * 2;
    std::array<char, std::size_t(kSegmentFrames) * 4> out;
    constexpr qint64 full = qint64(kFixedScale);
    for (std::size_t i = 0; i < n; ++i) {
        // pcm16Sample in integers: clamped to full scale, times 32767, the
        // half rounded away from zero.
        const qint64 scaled = std::clamp(sum[i], -full, full) * 32767;
        const qint64 rounded =
            scaled >= 0 ? (scaled + full / 2) / full : -((full / 2 - scaled) / full);
        const auto s = static_cast<quint16>(static_cast<qint16>(rounded));
        out[2 * i] = char(s & 0xFF);
        out[2 * i + 1] = char(s >> 8);
        sum[i] = 0;
    }
    if (!writeAt(kWavHeaderBytes + segment * kSegmentFrames * 4, out.data(), n * 2)) {
        {
            std::lock_guard lock(mutex);
            writeFailed = true;
        }
        fail();
    }
}

bool SplitRender::State::writeAt(qint64 offset, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::pwrite(file, bytes, size, off_t(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            qWarning() << "sound: cannot write" << QString::fromLocal8Bit(path)
                       << std::strerror(errno);
            return false;
        }
        bytes += written;
        offset += written;
        size -= std::size_t(written);
    }
    return true;
}

void SplitRender::State::advance(int worker) {
    std::lock_guard lock(mutex);
    ++progress[std::size_t(worker)];
    const qint64 least = *std::min_element(progress.begin(), progress.end());
    if (least != slowest) {
        const std::size_t slot = std::size_t(slowest % kWindowSegments);
        {
            std::lock_guard slotLock(slotMutexes[slot]);
            contributions[slot] = 0;
        }
        slowest = least;
        changed.notify_all();
    }
}

bool SplitRender::State::split() {
    const std::optional<NoteVoices> voices = SynthPool::instance().noteVoices(cancelled);
    if (!voices) return false;
    pieces = splitSmf(smf, std::max(workersAsked, 1), *voices);
    const int n = int(pieces.size());
    SynthPool::instance().prepare(n);
    for (const SmfPiece& piece : pieces) cost += piece.cost;
    progress.assign(std::size_t(n), 0);
    contributions.assign(std::size_t(kWindowSegments), 0);
    slotMutexes = std::make_unique<std::mutex[]>(std::size_t(kWindowSegments));
    sums.assign(std::size_t(kWindowSegments),
                std::vector<qint64>(std::size_t(kSegmentFrames) * 2, 0));
    {
        std::lock_guard lock(mutex);
        timing.cpuMs.assign(std::size_t(n), 0);
        timing.waitedMs.assign(std::size_t(n), 0);
        for (const SmfPiece& piece : pieces) {
            timing.notes.push_back(piece.notes);
            timing.cost.push_back(piece.cost);
            timing.voices.push_back(pieceVoices(piece, cost, pieces.size()));
        }
    }
    file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        qWarning() << "sound: cannot write" << QString::fromLocal8Bit(path) << std::strerror(errno);
    }
    const QByteArray header = wavHeader(frames * 4, 2);
    if (file < 0 || !writeAt(0, header.constData(), std::size_t(header.size()))) {
        {
            std::lock_guard lock(mutex);
            writeFailed = true;
        }
        fail();
        return false;
    }
    std::lock_guard lock(mutex);
    if (cancelled) return false;
    workerCount = n;
    rendering += n - 1;
    running += n - 1;
    return true;
}

void SplitRender::State::coordinate() {
    // The split waits for the pool's count of each note's voices (about a
    // second after start-up) and takes a few milliseconds on a long score:
    // here, on the first worker, and not in start(), which the user
    // interface calls.
    if (split()) {
        for (int w = 1; w < workerCount; ++w) {
            try {
                std::thread([self = shared_from_this(), w] { self->run(w); }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: the render fails, and this worker ends
                // here at once.
                qWarning() << "sound: cannot start a render thread";
                fail();
                run(w);
            }
        }
    }
    run(0);
}

void SplitRender::State::run(int worker) {
    bool dealt = false;  // false when the split did not happen (cancelled, or no file)
    {
        std::lock_guard lock(mutex);
        dealt = worker < workerCount;
    }
    std::unique_ptr<Synth> synth = dealt ? SynthPool::instance().take(cancelled) : nullptr;
    if (!synth) {
        if (dealt && !cancelled) fail();
    } else if (!cancelled) {
        const SmfPiece& piece = pieces[std::size_t(worker)];
        const double cpuStart = threadCpuMs();
        if (!synth->startSmf(piece.file, int(pieceVoices(piece, cost, pieces.size())))) {
            fail();
        } else {
            std::vector<float> samples(std::size_t(kSegmentFrames) * 2);
            for (qint64 segment = 0; segment < segments(); ++segment) {
                if (!waitForRoom(worker, segment)) break;
                const qint64 n = segmentFrames(segment);
                for (qint64 at = 0; at < n && !cancelled; at += kRenderBlockFrames) {
                    if (betweenBlocks) betweenBlocks();
                    synth->write(samples.data() + at * 2,
                                 int(std::min<qint64>(kRenderBlockFrames, n - at)));
                }
                if (cancelled) break;
                addSegment(worker, segment, samples);
            }
        }
        synth->endSmf();
        timing.cpuMs[std::size_t(worker)] = threadCpuMs() - cpuStart;
    }

    std::function<void(bool)> callback;
    bool ok = false;
    {
        std::lock_guard lock(mutex);
        if (--rendering == 0) {
            callback = std::move(done);
            done = nullptr;
            ok = !failed && !cancelled;
            if (file >= 0 && ::close(file) != 0 && ok) {
                qWarning() << "sound: cannot write" << QString::fromLocal8Bit(path)
                           << std::strerror(errno);
                ok = false;
                failed = writeFailed = true;
            }
            file = -1;
            // What was written of a render that did not end is of no use.
            if (!ok) ::unlink(path.constData());
            timing.wallMs = double(clock.nsecsElapsed()) / 1e6;
            changed.notify_all();
        }
    }
    if (callback) callback(ok);

    // A synthesizer keeps a trace of what it played (a voice cut off by the
    // reset starts its next note from where it stopped), so the next render
    // gets a fresh one, as the first did. The samples stay in FluidSynth's
    // cache; only the presets are read again.
    if (synth) SynthPool::instance().retire(std::move(synth));
    std::lock_guard lock(mutex);
    if (--running == 0) {
        finished = true;
        changed.notify_all();
    }
}

std::shared_ptr<SplitRender> SplitRender::start(const QByteArray& smf, qint64 frames, int workers,
                                                const QString& wavPath,
                                                std::function<void(bool ok)> done,
                                                std::function<void()> betweenBlocks) {
    auto state = std::make_shared<State>();
    state->clock.start();
    state->smf = smf;
    state->workersAsked = workers;
    state->frames = std::max<qint64>(frames, 0);
    state->betweenBlocks = std::move(betweenBlocks);
    state->done = std::move(done);
    state->path = QFile::encodeName(wavPath);
    try {
        std::thread([state] { state->coordinate(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the render fails at once.
        qWarning() << "sound: cannot start a render thread";
        state->fail();
        state->coordinate();
    }
    return std::shared_ptr<SplitRender>(new SplitRender(state));
}

SplitRender::SplitRender(std::shared_ptr<State> state) : state_(std::move(state)) {}

SplitRender::~SplitRender() {
    cancel();
}

void SplitRender::cancel() {
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        state_->done = nullptr;
        state_->changed.notify_all();
    }
    // A worker may be waiting for a synthesizer.
    SynthPool::instance().wake();
}

RenderTiming SplitRender::timing() const {
    std::lock_guard lock(state_->mutex);
    return state_->timing;
}

void holdVoiceCount(bool held) {
    SynthPool::instance().holdCount(held);
}

void prepareRenderSynths(int count) {
    SynthPool::instance().prepare(count);
}

void waitRenderSynthsLoaded() {
    SynthPool::instance().waitLoaded();
}

void SplitRender::waitRendered() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->rendering == 0; });
}

void SplitRender::wait() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->finished; });
}

bool SplitRender::isFinished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

int SplitRender::workers() const {
    std::lock_guard lock(state_->mutex);
    return state_->workerCount;
}

bool SplitRender::writeFailed() const {
    std::lock_guard lock(state_->mutex);
    return state_->writeFailed;
}

int defaultRenderWorkers() {
    return std::max(1, int(std::thread::hardware_concurrency()));
}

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
        const qint16 s = static_cast<qint16>(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8));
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
