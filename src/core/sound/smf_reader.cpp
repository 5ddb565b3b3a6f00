/*
 * Locates the tracks of a Standard MIDI File and decodes their events one at a time. readChunks
 * turns the header and chunk lengths into byte ranges, and a SmfTrackWalk built on one range
 * carries the position, the absolute tick and the running status from one next() to the next.
 * Events point into the caller's bytes, so those must outlive the walk.
 */
#include "core/sound/smf_reader.h"

namespace MelokuSound {

namespace {

quint32 bigEndian(const QByteArray& b, qsizetype at, int bytes) {
    quint32 v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | quint8(b[at + k]);
    return v;
}

}  // namespace

SmfChunks readChunks(const QByteArray& smf) {
    SmfChunks c;
    if (smf.size() < 14 || !smf.startsWith("MThd")) return c;
    const quint32 headerLength = bigEndian(smf, 4, 4);
    const quint32 tracks = bigEndian(smf, 10, 2);
    c.division = bigEndian(smf, 12, 2);
    // With the top bit set, the division counts SMPTE frames instead of ticks per quarter note;
    // such a file comes back with `ok` false.
    if (headerLength < 6 || c.division == 0 || (c.division & 0x8000)) return c;
    c.headerEnd = 8 + qsizetype(headerLength);
    if (c.headerEnd > smf.size()) return c;
    qsizetype at = c.headerEnd;
    for (quint32 t = 0; t < tracks && at + 8 <= smf.size(); ++t) {
        if (smf.mid(at, 4) != "MTrk") {
            c.foreignChunk = true;
            break;
        }
        const qsizetype length = bigEndian(smf, at + 4, 4);
        SmfChunks::Track track{.chunk = at, .begin = at + 8, .end = at + 8 + length};
        if (track.end > smf.size()) {
            c.truncated = true;
            track.end = smf.size();
        }
        c.tracks.push_back(track);
        at = track.end;
    }
    // Also reached after a foreign chunk or a cut track, so `ok` alone does not mean that every
    // track was read whole.
    c.ok = true;
    return c;
}

SmfTrackWalk::SmfTrackWalk(const QByteArray& smf, const SmfChunks::Track& track)
    : smf_(smf), at_(track.begin), end_(std::min<qsizetype>(track.end, smf.size())) {
    // An empty track is complete from the start, because next() returns before it could say so.
    complete_ = at_ == end_;
}

bool SmfTrackWalk::byte(quint8& out) {
    if (at_ >= end_) return false;
    out = quint8(smf_[at_++]);
    return true;
}

// Seven bits a byte, highest first: 0x81 0x48 gives (1 << 7) | 0x48 = 200. Fails when a fourth
// byte still announces another.
bool SmfTrackWalk::vlq(qint64& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
        quint8 c = 0;
        if (!byte(c)) return false;
        out = (out << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

bool SmfTrackWalk::next(SmfEvent& e) {
    if (stopped_ || at_ >= end_) return false;
    // Stops the walk; `complete_` stays false.
    const auto stop = [this] {
        stopped_ = true;
        return false;
    };
    qint64 delta = 0;
    quint8 status = 0;
    if (!vlq(delta) || !byte(status)) return stop();
    e = SmfEvent{.tick = tick_ + delta};
    if (status & 0x80) {
        // Meta and system exclusive events leave the running status as it was.
        if (status < 0xF0) running_ = status;
    } else {
        --at_;  // a data byte: the running status applies
        status = running_;
    }
    e.status = status;
    if (status == 0xFF) {
        if (!byte(e.metaType) || !vlq(e.length)) return stop();
    } else if (status == 0xF0 || status == 0xF7) {
        if (!vlq(e.length)) return stop();
    } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
        e.length = 1;
    } else if (status >= 0x80) {
        e.length = 2;
    } else {
        return stop();  // a data byte with no status before it
    }
    e.data = at_;
    if (e.length > end_ - at_) return stop();
    at_ += qsizetype(e.length);
    tick_ = e.tick;
    complete_ = at_ == end_;
    return true;
}

// Groups are collected lowest first and written in reverse; bits above the 28th are dropped.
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

}  // namespace MelokuSound
