#include "core/sound/split_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "core/sound/note_cost.h"
#include "core/sound/smf_reader.h"
#include "core/sound/tempo_map.h"

namespace MelokuSound {

namespace {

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
                notes.push_back({e.tick, i, index, startsNote(smf, e), noteKey(smf, e)});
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

// Note tracks that share a channel.
struct Group {
    std::vector<std::size_t> tracks;
    qint64 notes = 0;
    double cost = 0;
    bool splittable = true;
    // The pieces it goes to, each with its part of the group's cost; one part
    // for a group that stays whole.
    std::vector<std::pair<std::size_t, double>> parts;
    Dealt dealt;  // the slices of its notes, one per part, when it has several
};

// What the plan knows of the file.
struct Plan {
    const QByteArray& smf;
    SmfChunks chunks;
    ChannelVoices voices;
    std::vector<TrackFacts> facts;
    std::vector<std::vector<double>> costs;  // per track, per event
    std::vector<std::size_t> groupOf;        // per track: its group's first track
    std::map<std::size_t, Group> groups;     // of the tracks with notes, by first track

    Plan(const QByteArray& file, const NoteVoices& noteVoices)
        : smf(file), chunks(readChunks(file)) {
        if (!readable()) return;
        voices = channelVoices(smf, chunks, noteVoices);
        const TempoMap tempo(smf, chunks);
        for (const SmfChunks::Track& track : chunks.tracks) {
            facts.push_back(trackFacts(smf, track));
            costs.push_back(noteCosts(smf, track, voices, tempo));
            facts.back().cost = std::accumulate(costs.back().begin(), costs.back().end(), 0.0);
        }
        formGroups();
    }
    bool readable() const {
        return chunks.ok && !chunks.foreignChunk && !chunks.truncated && chunks.headerEnd >= 14;
    }
    std::vector<SmfPiece> whole() const {
        SmfPiece piece{smf};
        for (const TrackFacts& f : facts) {
            piece.notes += f.notes;
            piece.cost += f.cost;
        }
        std::tie(piece.chords, piece.chordVoices) = chordsOf(smf, voices);
        return {piece};
    }

  private:
    void formGroups() {
        const std::size_t count = facts.size();
        groupOf.resize(count);
        std::iota(groupOf.begin(), groupOf.end(), std::size_t(0));
        const auto root = [&](std::size_t t) {
            while (groupOf[t] != t) t = groupOf[t] = groupOf[groupOf[t]];
            return t;
        };
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = a + 1; b < count; ++b)
                if (facts[a].notes && facts[b].notes && (facts[a].channels & facts[b].channels))
                    groupOf[root(b)] = root(a);
        for (std::size_t t = 0; t < count; ++t) {
            groupOf[t] = root(t);
            if (!facts[t].notes) continue;
            Group& g = groups[groupOf[t]];
            g.tracks.push_back(t);
            g.notes += facts[t].notes;
            g.cost += facts[t].cost;
            g.splittable = g.splittable && facts[t].whole && !facts[t].linked;
        }
    }
};

// The share of the cost each piece should get once the pieces that the
// groups placed so far (`load`) fill beyond an even share take no more;
// marks those in `full`.
double evenShare(double total, const std::vector<double>& load, std::vector<bool>& full) {
    const std::size_t used = load.size();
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
    return share;
}

// Places a group that may be dealt out: whole into the piece with the least
// room that holds it, or, when none does, dealt out note by note over the
// pieces with the most room in parts of their room. Within a twentieth of a
// share is even enough: parting a group costs a little of the likeness to one
// synthesizer (a part's notes steal voices from each other in another
// synthesizer than the rest's).
void placeSplittable(const Plan& plan, Group& g, double share, const std::vector<bool>& full,
                     std::vector<double>& load) {
    const std::size_t used = load.size();
    const double slack = share / 20;
    // Room is below 0 where a group that fitted within the slack went over
    // the share.
    std::vector<double> room(used, 0);
    for (std::size_t p = 0; p < used; ++p) room[p] = full[p] ? -share : share - load[p];
    std::size_t fits = used;
    for (std::size_t p = 0; p < used; ++p)
        if (room[p] + slack >= g.cost && (fits == used || room[p] < room[fits])) fits = p;
    if (fits == used) {
        std::vector<std::size_t> byRoom(used);
        std::iota(byRoom.begin(), byRoom.end(), std::size_t(0));
        std::stable_sort(byRoom.begin(), byRoom.end(),
                         [&](std::size_t a, std::size_t b) { return room[a] > room[b]; });
        // A part of less than about a note would get none.
        const double least = std::max(slack, g.cost / double(g.notes) * 0.75);
        double left = g.cost;
        for (std::size_t p : byRoom) {
            if (left < least || room[p] < least) break;
            const double part = std::min(room[p], left);
            g.parts.push_back({p, part});
            left -= part;
        }
    }
    // Dealt, a part may still get no note (the notes of a chord cost the
    // same): it is left out and the others dealt again.
    while (g.parts.size() >= 2) {
        double parted = 0;
        for (const auto& part : g.parts) parted += part.second;
        std::vector<double> weights;
        for (const auto& part : g.parts) weights.push_back(part.second / parted);
        g.dealt = dealNotes(plan.smf, plan.chunks, g.tracks, weights, plan.costs);
        const auto empty = std::find(g.dealt.notes.begin(), g.dealt.notes.end(), 0);
        if (empty == g.dealt.notes.end()) break;
        g.parts.erase(g.parts.begin() + (empty - g.dealt.notes.begin()));
    }
    if (g.parts.size() < 2) {
        const std::size_t p =
            fits < used ? fits
            : g.parts.empty()
                ? std::size_t(std::min_element(load.begin(), load.end()) - load.begin())
                : g.parts.front().first;
        g.parts = {{p, 1.0}};
        load[p] += g.cost;
        return;
    }
    for (std::size_t i = 0; i < g.parts.size(); ++i) load[g.parts[i].first] += g.dealt.cost[i];
}

// Piece `p`: the header, then every track in order that has no notes, goes
// whole to this piece, or has a slice here.
SmfPiece assemblePiece(const Plan& plan, std::size_t p) {
    const QByteArray& smf = plan.smf;
    SmfPiece piece{smf.left(plan.chunks.headerEnd)};
    quint16 tracks = 0;
    for (std::size_t t = 0; t < plan.chunks.tracks.size(); ++t) {
        const SmfChunks::Track& track = plan.chunks.tracks[t];
        if (plan.facts[t].notes) {
            const Group& g = plan.groups.at(plan.groupOf[t]);
            const auto part = std::find_if(g.parts.begin(), g.parts.end(),
                                           [&](const auto& q) { return q.first == p; });
            if (part == g.parts.end()) continue;
            if (g.parts.size() > 1) {
                const std::size_t slice = std::size_t(part - g.parts.begin());
                const std::size_t i =
                    std::size_t(std::find(g.tracks.begin(), g.tracks.end(), t) - g.tracks.begin());
                piece.file.append(trackSlice(smf, track, g.dealt.sliceOf[i], int(slice)));
                if (t == g.tracks.front()) {
                    piece.notes += g.dealt.notes[slice];
                    piece.cost += g.dealt.cost[slice];
                }
                ++tracks;
                continue;
            }
            piece.notes += plan.facts[t].notes;
            piece.cost += plan.facts[t].cost;
        }
        piece.file.append(smf.constData() + track.chunk, track.end - track.chunk);
        ++tracks;
    }
    piece.file[10] = char(tracks >> 8);
    piece.file[11] = char(tracks & 0xFF);
    std::tie(piece.chords, piece.chordVoices) = chordsOf(piece.file, plan.voices);
    return piece;
}

}  // namespace

qint64 pieceVoices(const SmfPiece& piece, double cost, std::size_t pieces) {
    if (pieces <= 1 || cost <= 0) return polyphony;
    return std::min<qint64>(polyphony, std::max(std::llround(double(polyphony) * piece.cost / cost),
                                                piece.chordVoices));
}

std::vector<SmfPiece> splitSmf(const QByteArray& smf, int pieces, const NoteVoices& noteVoices) {
    Plan plan(smf, noteVoices);
    if (!plan.readable()) return {{smf, 0}};
    qint64 splittableNotes = 0, wholeGroups = 0;
    for (const auto& [first, g] : plan.groups)
        (g.splittable ? splittableNotes += g.notes : ++wholeGroups);
    const std::size_t used =
        std::size_t(std::min<qint64>(std::max(pieces, 1), wholeGroups + splittableNotes));
    if (used < 2) return plan.whole();

    // Each worker costs the same for its reverb, chorus and mixer; the balance
    // is in the notes. The groups that must stay whole go first, the most
    // costly first, each to the piece that has least; a piece that one of
    // them fills beyond an even share gets nothing else. Then the others, the
    // most costly first.
    std::vector<Group*> order;
    double total = 0;
    for (auto& [first, g] : plan.groups) {
        order.push_back(&g);
        total += g.cost;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Group* a, const Group* b) { return a->cost > b->cost; });
    std::vector<double> load(used, 0);
    for (Group* g : order) {
        if (g->splittable) continue;
        const std::size_t p =
            std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
        g->parts = {{p, 1.0}};
        load[p] += g->cost;
    }
    std::vector<bool> full(used, false);
    const double share = evenShare(total, load, full);
    for (Group* g : order)
        if (g->splittable) placeSplittable(plan, *g, share, full, load);

    std::vector<SmfPiece> out;
    for (std::size_t p = 0; p < used; ++p) {
        SmfPiece piece = assemblePiece(plan, p);
        if (piece.notes > 0) out.push_back(std::move(piece));  // else every group went elsewhere
    }
    return out;
}

}  // namespace MelokuSound
