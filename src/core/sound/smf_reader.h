#pragma once
// Reading a Standard MIDI File's chunks and the events of its tracks. Every
// length is checked against the end of its track: a walk hands out only
// events that lie wholly inside the track and stops at the first that does
// not, so a caller may read any event's data bytes without a check of its
// own.

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace MelokuSound {

struct SmfChunks {
    struct Track {
        qsizetype chunk = 0;  // where its "MTrk" starts
        qsizetype begin = 0;  // its events
        qsizetype end = 0;    // the end of its events, never past the file's end
    };
    bool ok = false;
    // A chunk other than a track came where a track was due, or a track's
    // length runs past the end of the file: the tracks before are listed.
    bool foreignChunk = false;
    bool truncated = false;
    quint32 division = 0;
    qsizetype headerEnd = 0;
    std::vector<Track> tracks;
};
SmfChunks readChunks(const QByteArray& smf);

// One event of a track: its absolute tick, its status (0xFF for a meta
// event) and where its data bytes lie in the file (for a meta event, after
// its type and length); data + length is within the track.
struct SmfEvent {
    qint64 tick = 0;
    quint8 status = 0;
    quint8 metaType = 0;
    qsizetype data = 0;
    qint64 length = 0;
};

// Walks the events of one track, one call of next() at a time.
class SmfTrackWalk {
  public:
    SmfTrackWalk(const QByteArray& smf, const SmfChunks::Track& track);
    // The next event; false at the end of the track, or at an event that
    // cannot be read or runs past the track's end (complete() then says so).
    bool next(SmfEvent& e);
    // The walk reached the track's end exactly, through whole events.
    bool complete() const { return complete_; }

  private:
    bool byte(quint8& out);
    bool vlq(qint64& out);

    const QByteArray& smf_;
    qsizetype at_;
    qsizetype end_;
    qint64 tick_ = 0;
    quint8 running_ = 0;
    bool stopped_ = false;
    bool complete_ = false;
};

// Calls fn(event) for each event of `track` until it ends or an event cannot
// be read; true when the track was read to its end.
template <typename Fn>
bool walkTrack(const QByteArray& smf, const SmfChunks::Track& track, Fn fn) {
    SmfTrackWalk walk(smf, track);
    SmfEvent e;
    while (walk.next(e)) fn(e);
    return walk.complete();
}

// A note-on with a velocity above 0.
inline bool startsNote(const QByteArray& smf, const SmfEvent& e) {
    return (e.status & 0xF0) == 0x90 && smf[e.data + 1] != 0;
}
// A note-on or note-off.
inline bool isNoteEvent(const SmfEvent& e) {
    return (e.status & 0xF0) == 0x90 || (e.status & 0xF0) == 0x80;
}
// The channel and key of a note event, as channel * 128 + key.
inline int noteKey(const QByteArray& smf, const SmfEvent& e) {
    return (e.status & 0x0F) * 128 + (quint8(smf[e.data]) & 0x7F);
}

// A variable-length quantity of at most four bytes.
void appendVlq(QByteArray& out, qint64 value);

}  // namespace MelokuSound
