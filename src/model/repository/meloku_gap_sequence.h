#pragma once
// A sequence of plain values that keeps a gap where it was last changed.
//
// A flat array moves everything behind a change; one of a piece's length
// moves megabytes for a note added in the middle. Edits come near each
// other (where the user works), so the room for them is kept there: a
// change moves only what lies between it and the one before.

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

template <typename T>
class MelokuGapSequence {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

  public:
    size_t size() const { return buf_.size() - gap_; }
    bool empty() const { return size() == 0; }

    T operator[](size_t i) const { return i < at_ ? buf_[i] : buf_[i + gap_]; }
    T front() const { return (*this)[0]; }
    T back() const { return (*this)[size() - 1]; }

    void clear() {
        buf_.clear();
        at_ = 0;
        gap_ = 0;
    }

    // The values of [first, last), with no room kept yet.
    template <typename It>
    void assign(It first, It last) {
        buf_.assign(first, last);
        at_ = buf_.size();
        gap_ = 0;
    }

    // Replaces the values [from, to) with those of [first, last).
    template <typename It>
    void replace(size_t from, size_t to, It first, It last) {
        moveGapTo(to);
        // The values replaced join the gap.
        at_ = from;
        gap_ += to - from;
        const size_t count = size_t(std::distance(first, last));
        if (count > gap_) grow(count);
        std::copy(first, last, buf_.begin() + std::ptrdiff_t(at_));
        at_ += count;
        gap_ -= count;
    }

  private:
    void moveGapTo(size_t i) {
        if (i < at_) {
            std::copy_backward(buf_.begin() + std::ptrdiff_t(i), buf_.begin() + std::ptrdiff_t(at_),
                               buf_.begin() + std::ptrdiff_t(at_ + gap_));
        } else if (i > at_) {
            std::copy(buf_.begin() + std::ptrdiff_t(at_ + gap_),
                      buf_.begin() + std::ptrdiff_t(i + gap_), buf_.begin() + std::ptrdiff_t(at_));
        }
        at_ = i;
    }

    // Makes the gap hold `count` values and some room to spare.
    void grow(size_t count) {
        const size_t room = count + std::max<size_t>(1024, size() / 16);
        std::vector<T> bigger(size() + room);
        std::copy(buf_.begin(), buf_.begin() + std::ptrdiff_t(at_), bigger.begin());
        std::copy(buf_.begin() + std::ptrdiff_t(at_ + gap_), buf_.end(),
                  bigger.begin() + std::ptrdiff_t(at_ + room));
        buf_ = std::move(bigger);
        gap_ = room;
    }

    std::vector<T> buf_;
    size_t at_ = 0;   // where the gap starts
    size_t gap_ = 0;  // how many slots of buf_ it takes
};
