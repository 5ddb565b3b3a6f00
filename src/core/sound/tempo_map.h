#pragma once
// The seconds at each tick of a Standard MIDI File, through its tempo map
// (tempo changes of any track; 120 bpm until the first), and the length of
// the sound playback renders for a file.

#include <QByteArray>
#include <QtGlobal>
#include <vector>

#include "core/sound/smf_reader.h"

namespace MelokuSound {

class TempoMap {
  public:
    TempoMap(const QByteArray& smf, const SmfChunks& chunks);
    double seconds(qint64 tick) const;
    // The tick of the file's last event.
    qint64 lastTick() const { return last_; }

  private:
    struct Span {
        qint64 tick = 0;
        double seconds = 0;
        qint64 micros = 500000;  // per quarter note: 120 bpm
    };
    double division_;
    qint64 last_ = 0;
    std::vector<Span> spans_;
};

// The length of a file in seconds: its last event through the tempo map; 0
// for a file that cannot be read.
double smfLengthSeconds(const QByteArray& smf);
// Frames playback renders for a file: whole seconds of its length plus one.
qint64 renderFrames(const QByteArray& smf);

}  // namespace MelokuSound
