#pragma once
// A stereo WAV file written while several workers render its sound side by
// side. Each worker adds its samples of a segment (4096 frames) to a sum in
// fixed point, so the sum does not depend on the order in which they come;
// the last to add a segment writes it to its place in the file, so the whole
// sound is never held in memory. A worker may run at most a window of
// segments ahead of the slowest, and waits for room rather than pile up sums.

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace MelokuSound {

class WavStream {
  public:
    static constexpr qint64 kSegmentFrames = 4096;
    static constexpr qint64 kWindowSegments = 16;

    // `frames` stereo frames from `workers` workers into the file at `path`.
    WavStream(QByteArray path, qint64 frames, int workers);
    ~WavStream();
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    // Creates the file with its header; false, with a console line, when it
    // cannot be written.
    bool open();
    qint64 segments() const { return (frames_ + kSegmentFrames - 1) / kSegmentFrames; }
    qint64 segmentFrames(qint64 segment) const {
        return std::min(kSegmentFrames, frames_ - segment * kSegmentFrames);
    }
    // Waits until `segment` lies inside the window; false once stopped.
    // Adds the milliseconds it waited to `waitedMs`.
    bool waitForRoom(int worker, qint64 segment, double& waitedMs);
    // Adds `worker`'s samples of `segment` (interleaved stereo); false when
    // the segment could not be written (with a console line).
    bool add(int worker, qint64 segment, const float* samples);
    // Ends every wait for room, now and later.
    void stop();
    // Closes the file; false, with a console line, when that failed. The
    // workers are done with it.
    bool close();
    // Removes the file that open() made (closed or not).
    void remove();
    const QByteArray& path() const { return path_; }

  private:
    bool writeAt(qint64 offset, const char* bytes, std::size_t size);
    void advance(int worker);

    const QByteArray path_;
    const qint64 frames_;
    const int workers_;
    std::atomic<int> file_{-1};
    bool created_ = false;  // by open(), so remove() takes nothing it did not make

    std::mutex mutex_;  // progress_, slowest_, stopped_
    std::condition_variable changed_;
    std::vector<qint64> progress_;  // per worker: segments added
    qint64 slowest_ = 0;            // the least of `progress_`
    bool stopped_ = false;

    // The sums of the segments in the window: slot = segment % window, each
    // with the workers that added to it, under the slot's own lock.
    struct Slot {
        std::mutex mutex;
        std::vector<qint64> sum;
        int contributions = 0;
    };
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace MelokuSound
