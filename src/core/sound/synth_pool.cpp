/*
 * Hands out synthesizers to renders while one background thread loads new ones. The pool's state
 * is a few counters and flags under one mutex: callers change them, wakeLoader() notifies, and the
 * loader works whenever existing_ is below target(). A synthesizer goes from the loader into
 * free_, out through take() and to its end in retire(); it does not return to free_.
 */
#include "core/sound/synth_pool.h"

#include <QtDebug>
#include <system_error>

namespace MelokuSound {

SynthPool& SynthPool::instance() {
    static SynthPool* pool = new SynthPool;
    return *pool;
}

void SynthPool::prepare(int count) {
    std::lock_guard lock(mutex_);
    prepared_ = std::max(prepared_, count);
    wakeLoader();
}

// The caller counts in inUse_ from the moment it starts waiting, which can raise target() and make
// the loader load one more. A null result has already given that count back, so retire() is for a
// synthesizer that was really taken.
std::unique_ptr<Synth> SynthPool::take(const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex_);
    ++inUse_;
    wakeLoader();
    changed_.wait(lock, [&] { return !free_.empty() || failed_ || cancelled.load(); });
    if (free_.empty() || cancelled.load()) {
        --inUse_;
        changed_.notify_all();
        return nullptr;
    }
    std::unique_ptr<Synth> s = std::move(free_.back());
    free_.pop_back();
    return s;
}

// With 4 prepared, 4 existing and 4 in use, retiring one leaves 3 against a target of 4, so a
// fresh one is loaded. With 6 existing and in use it leaves 5 against 5, and nothing is loaded.
void SynthPool::retire(std::unique_ptr<Synth> used) {
    used.reset();
    std::lock_guard lock(mutex_);
    --inUse_;
    --existing_;
    wakeLoader();
}

void SynthPool::wake() {
    // Callers set their `cancelled` flag outside mutex_, before this call. Taking the lock keeps
    // the notification from falling between a waiter's check and its sleep.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

std::optional<NoteVoices> SynthPool::noteVoices(const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex_);
    wakeLoader();
    changed_.wait(lock, [&] { return cancelled.load() || (!countHeld_ && (failed_ || counted_)); });
    if (cancelled.load()) return std::nullopt;
    return voices_;
}

void SynthPool::holdCount(bool held) {
    std::lock_guard lock(mutex_);
    countHeld_ = held;
    changed_.notify_all();
}

void SynthPool::waitLoaded() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || (!loading_ && existing_ >= target()); });
}

bool SynthPool::ready() {
    std::lock_guard lock(mutex_);
    // counted_ is needed because a pool asked for nothing has 0 >= 0 before the count is made.
    return failed_ || (counted_ && !loading_ && existing_ >= target());
}

// Called with mutex_ held. The thread is started on first use.
void SynthPool::wakeLoader() {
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

void SynthPool::load() {
    // Counting leaves a trace in the synthesizer: it is not used to render.
    if (const std::unique_ptr<Synth> counter = Synth::load(soundFontPath, countingVoices)) {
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
        // failed_ is never cleared, so after a failure the loader stays asleep here.
        changed_.wait(lock, [&] { return !failed_ && existing_ < target(); });
        ++existing_;
        loading_ = true;
        lock.unlock();
        // Loaded without the lock, so take() and retire() go on meanwhile; loading_ tells the
        // others that existing_ already includes this one.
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

void prepareRenderSynths(int count) {
    SynthPool::instance().prepare(count);
}

void waitRenderSynthsLoaded() {
    SynthPool::instance().waitLoaded();
}

bool renderSynthsReady() {
    return SynthPool::instance().ready();
}

void holdVoiceCount(bool held) {
    SynthPool::instance().holdCount(held);
}

}  // namespace MelokuSound
