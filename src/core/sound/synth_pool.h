#pragma once
// The synthesizers that playback renders on, kept for the whole run and
// loaded one after the other on a thread of the pool's own (so all their
// memory comes from one heap: a synthesizer loaded on a render's worker
// thread would leave room in that thread's heap that no other reuses, and the
// process would grow with every render). Before the first, the loader counts
// the voices each note of the SoundFont starts, which the split needs.
// FluidSynth's sample cache shares the SoundFont's samples between them, so
// each costs only its presets, about 11 MB.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/sound/synth.h"

namespace MelokuSound {

class SynthPool {
  public:
    // The one pool (never destroyed: synthesizers must not be torn down after
    // the application at exit).
    static SynthPool& instance();

    // Loads synthesizers until `count` exist; returns at once.
    void prepare(int count);
    // A ready synthesizer; waits for the loader when none is. Null when the
    // SoundFont cannot be loaded or `cancelled` is set (wake() ends the wait).
    std::unique_ptr<Synth> take(const std::atomic<bool>& cancelled);
    // A synthesizer that has rendered keeps a trace of what it played; it is
    // destroyed, and a fresh one loaded in its place.
    void retire(std::unique_ptr<Synth> used);
    // Wakes those waiting in take() and noteVoices().
    void wake();
    // The voices a note of each program starts, once counted; four each when
    // the SoundFont cannot be loaded; nothing when `cancelled` was set first.
    std::optional<NoteVoices> noteVoices(const std::atomic<bool>& cancelled);
    // While held, noteVoices() waits as if the count had not been made.
    void holdCount(bool held);
    // Blocks until the loader has nothing more to load.
    void waitLoaded();
    // The voices are counted and the synthesizers asked for loaded (or the
    // SoundFont cannot be loaded): a render starts without waiting.
    bool ready();

  private:
    SynthPool() = default;
    // As many as were asked for, or as many as are in use or waited for,
    // when renders overlap (the workers of a stopped one still ending): the
    // pool shrinks back once they are given back.
    int target() const { return std::max(prepared_, inUse_); }
    void wakeLoader();
    void load();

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
    bool countHeld_ = false;
    NoteVoices voices_;
};

// Loads synthesizers for renders until `count` of them exist, so that a
// render finds them ready; returns at once.
void prepareRenderSynths(int count);
// Blocks until the synthesizers asked for are loaded (for the benchmark).
void waitRenderSynthsLoaded();
// The pool is ready (SynthPool::ready).
bool renderSynthsReady();
// While held, renders wait as if the pool had not yet counted the voices of
// each note: a seam for tests.
void holdVoiceCount(bool held);

}  // namespace MelokuSound
