/*
 * Mixes the output of several workers into one WAV file, segment by segment. After open(), each
 * worker calls waitForRoom() and then add() for one segment after another; the last to add a
 * segment converts and writes it, and advance() moves the window once the slowest worker has
 * passed. mutex_ guards the progress and the window, while each slot's own lock guards its sums,
 * so workers on different segments do not block each other while adding. stop() releases the
 * waiting workers, and close() or remove() comes after they are done.
 */
#include "core/sound/wav_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/sound/wav.h"

namespace MelokuSound {

namespace {

// Fixed point of the sum: 2^32 steps per full scale, far finer than 16 bits.
constexpr double kFixedScale = 4294967296.0;
// One contribution is at most 2^20 * 2^32 = 2^52, so a qint64 holds the sum of up to 2047 workers.
constexpr double kFixedLimit = 1 << 20;  // far above full scale, far below overflow

}  // namespace

WavStream::WavStream(QByteArray path, qint64 frames, int workers)
    : path_(std::move(path)),
      frames_(std::max<qint64>(frames, 0)),
      workers_(workers),
      progress_(std::size_t(std::max(workers, 0)), 0),
      slots_(std::make_unique<Slot[]>(std::size_t(kWindowSegments))) {
    for (qint64 s = 0; s < kWindowSegments; ++s)
        slots_[std::size_t(s)].sum.assign(std::size_t(kSegmentFrames) * 2, 0);
}

WavStream::~WavStream() {
    const int fd = file_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

bool WavStream::open() {
    const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        qWarning() << "sound: cannot write" << QString::fromLocal8Bit(path_)
                   << std::strerror(errno);
        return false;
    }
    file_ = fd;
    // Set before the header is written, so that remove() also deletes a file whose header failed.
    created_ = true;
    // The final size is known from frames_, at 4 bytes per stereo frame, so the header is never
    // rewritten.
    const QByteArray header = wavHeader(frames_ * 4, 2);
    return writeAt(0, header.constData(), std::size_t(header.size()));
}

bool WavStream::waitForRoom(int worker, qint64 segment, double& waitedMs) {
    std::unique_lock lock(mutex_);
    // With slowest_ at 0, segments 0 to 15 pass and 16 waits, because it shares slot 0 with
    // segment 0.
    if (!stopped_ && segment >= slowest_ + kWindowSegments) {
        QElapsedTimer waited;
        waited.start();
        changed_.wait(lock, [&] { return stopped_ || segment < slowest_ + kWindowSegments; });
        waitedMs += double(waited.nsecsElapsed()) / 1e6;
    }
    return !stopped_;
}

// Each worker must add segments 0, 1, 2 and so on without a gap, each after waitForRoom():
// advance() counts the calls and does not look at the segment number.
bool WavStream::add(int worker, qint64 segment, const float* samples) {
    Slot& slot = slots_[std::size_t(segment % kWindowSegments)];
    const std::size_t n = std::size_t(segmentFrames(segment)) * 2;
    bool last = false;
    {
        std::lock_guard lock(slot.mutex);
        for (std::size_t i = 0; i < n; ++i) {
            // NaN, which no synthesizer should give, counts as silence.
            const double v = std::isnan(samples[i]) ? 0.0 : samples[i];
            slot.sum[i] +=
                static_cast<qint64>(std::clamp(v, -kFixedLimit, kFixedLimit) * kFixedScale);
        }
        last = ++slot.contributions == workers_;
    }
    // The last worker to add writes the samples out and empties the slot; no
    // worker can reach the slot's next segment before this one has advanced.
    bool written = true;
    if (last) {
        const std::size_t bytes = n * 2;
        std::array<char, std::size_t(kSegmentFrames) * 4> out;
        constexpr qint64 full = qint64(kFixedScale);
        for (std::size_t i = 0; i < n; ++i) {
            // pcm16Sample in integers: clamped to full scale, times 32767,
            // the half rounded away from zero.
            const qint64 scaled = std::clamp(slot.sum[i], -full, full) * 32767;
            // Adding half a step before the division rounds. A sum of 2^31, half of full scale,
            // stands for 16383.5 and gives 16384; its negative gives -16384.
            const qint64 rounded =
                scaled >= 0 ? (scaled + full / 2) / full : -((full / 2 - scaled) / full);
            const auto s = static_cast<quint16>(static_cast<qint16>(rounded));
            out[2 * i] = char(s & 0xFF);
            out[2 * i + 1] = char(s >> 8);
            slot.sum[i] = 0;
        }
        // Segment 1 starts at byte 44 + 4096 * 4 = 16428.
        written = writeAt(kWavHeaderBytes + segment * kSegmentFrames * 4, out.data(), bytes);
    }
    // Done even after a failed write, since the other workers would otherwise wait for this one
    // until stop().
    advance(worker);
    return written;
}

void WavStream::advance(int worker) {
    std::lock_guard lock(mutex_);
    ++progress_[std::size_t(worker)];
    const qint64 least = *std::min_element(progress_.begin(), progress_.end());
    // One call adds 1 to one worker's progress, so the least rises by at most 1 and a single slot
    // has to be reopened.
    if (least != slowest_) {
        Slot& done = slots_[std::size_t(slowest_ % kWindowSegments)];
        {
            // The slot's lock is taken inside mutex_ here; add() lets go of it before calling
            // advance(), so the two are never taken in the opposite order.
            std::lock_guard slotLock(done.mutex);
            done.contributions = 0;
        }
        slowest_ = least;
        changed_.notify_all();
    }
}

void WavStream::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

bool WavStream::writeAt(qint64 offset, const char* bytes, std::size_t size) {
    const int fd = file_.load();
    while (size > 0) {
        // pwrite takes its own offset, so workers can write different segments at the same time
        // without sharing a file position. It may write less than asked, and the loop then goes on
        // with the rest.
        const ssize_t written = ::pwrite(fd, bytes, size, off_t(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            qWarning() << "sound: cannot write" << QString::fromLocal8Bit(path_)
                       << std::strerror(errno);
            return false;
        }
        bytes += written;
        offset += written;
        size -= std::size_t(written);
    }
    return true;
}

bool WavStream::close() {
    // The exchange leaves -1 behind, so the descriptor is closed once and a second close() returns
    // true.
    const int fd = file_.exchange(-1);
    if (fd < 0 || ::close(fd) == 0) return true;
    qWarning() << "sound: cannot write" << QString::fromLocal8Bit(path_) << std::strerror(errno);
    return false;
}

void WavStream::remove() {
    close();
    if (created_) ::unlink(path_.constData());
    created_ = false;
}

}  // namespace MelokuSound
