#pragma once
// MelokuRecordList<T>: the record list of an event, one pointer wide.
//
// An event carries sixteen record lists, of which nearly every event fills
// one and leaves fifteen empty. A QList is three pointers even when empty,
// so a long document spent most of each event on empty lists. This list is
// a single pointer that stays null while the list is empty; its records live
// in one block together with their count, shared between copies and copied
// on the first write, as QList does. It offers the part of QList's interface
// the program uses, with the same meaning, so an event reads and writes as
// before.
//
// Copies share the block until one of them is written (any non-const member,
// including the non-const begin(), first() and operator[]); detach() copies
// at once, so that the list shares no storage with any other. A list that
// becomes empty lets its block go.

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class MelokuRecordList {
  public:
    using value_type = T;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    MelokuRecordList() noexcept = default;
    MelokuRecordList(std::initializer_list<T> items) {
        copyFrom(items.begin(), qsizetype(items.size()));
    }
    // A QList converts implicitly, so that a list built as a QList can be
    // assigned to an event's record list.
    MelokuRecordList(const QList<T>& list) { copyFrom(list.constData(), list.size()); }
    MelokuRecordList(const MelokuRecordList& other) noexcept : d_(other.d_) {
        if (d_) d_->ref.fetch_add(1, std::memory_order_relaxed);
    }
    MelokuRecordList(MelokuRecordList&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}
    ~MelokuRecordList() { release(d_); }

    MelokuRecordList& operator=(const MelokuRecordList& other) noexcept {
        MelokuRecordList copy(other);
        swap(copy);
        return *this;
    }
    MelokuRecordList& operator=(MelokuRecordList&& other) noexcept {
        MelokuRecordList taken(std::move(other));
        swap(taken);
        return *this;
    }
    void swap(MelokuRecordList& other) noexcept { std::swap(d_, other.d_); }

    QList<T> toList() const { return QList<T>(cbegin(), cend()); }

    // ---- reading ----
    qsizetype size() const noexcept { return d_ ? d_->size : 0; }
    qsizetype count() const noexcept { return size(); }
    qsizetype length() const noexcept { return size(); }
    bool isEmpty() const noexcept { return size() == 0; }
    bool empty() const noexcept { return isEmpty(); }

    const T& at(qsizetype i) const {
        Q_ASSERT_X(i >= 0 && i < size(), "MelokuRecordList::at", "index out of range");
        return items(d_)[i];
    }
    const T& operator[](qsizetype i) const { return at(i); }
    T value(qsizetype i) const { return i >= 0 && i < size() ? items(d_)[i] : T(); }
    T value(qsizetype i, const T& otherwise) const {
        return i >= 0 && i < size() ? items(d_)[i] : otherwise;
    }
    const T& first() const { return at(0); }
    const T& last() const { return at(size() - 1); }
    const T& constFirst() const { return first(); }
    const T& constLast() const { return last(); }
    const T& front() const { return first(); }
    const T& back() const { return last(); }

    const T* constData() const noexcept { return d_ ? items(d_) : nullptr; }
    const T* data() const noexcept { return constData(); }
    const_iterator begin() const noexcept { return constData(); }
    const_iterator end() const noexcept { return constData() + size(); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    const_iterator constBegin() const noexcept { return begin(); }
    const_iterator constEnd() const noexcept { return end(); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const noexcept { return rbegin(); }
    const_reverse_iterator crend() const noexcept { return rend(); }

    // Whether another list holds the same records now.
    bool isShared() const noexcept { return d_ && d_->ref.load(std::memory_order_acquire) != 1; }

    bool contains(const T& item) const { return std::find(begin(), end(), item) != end(); }
    qsizetype indexOf(const T& item) const {
        const auto it = std::find(begin(), end(), item);
        return it == end() ? -1 : qsizetype(it - begin());
    }

    friend bool operator==(const MelokuRecordList& a, const MelokuRecordList& b) {
        return a.d_ == b.d_ || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    // ---- writing ----
    // Copies the records now if another list shares them.
    void detach() {
        if (d_ && d_->ref.load(std::memory_order_acquire) != 1) reallocate(d_->size);
    }

    T* data() {
        detach();
        return d_ ? items(d_) : nullptr;
    }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    T& operator[](qsizetype i) {
        Q_ASSERT_X(i >= 0 && i < size(), "MelokuRecordList::operator[]", "index out of range");
        return data()[i];
    }
    T& first() { return (*this)[0]; }
    T& last() { return (*this)[size() - 1]; }
    T& front() { return first(); }
    T& back() { return last(); }

    void append(const T& item) { emplace_back(item); }
    void append(T&& item) { emplace_back(std::move(item)); }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        // The item may live in this very list: build it before the block moves.
        T item(std::forward<Args>(args)...);
        const qsizetype n = size();
        if (!d_ || d_->ref.load(std::memory_order_acquire) != 1 || d_->capacity == n)
            reallocate(n + 1, n < 2 ? n + 1 : 2 * n);
        T* slot = items(d_) + n;
        new (slot) T(std::move(item));
        ++d_->size;
        return *slot;
    }

    void removeLast() {
        Q_ASSERT_X(!isEmpty(), "MelokuRecordList::removeLast", "empty list");
        resize(size() - 1);
    }
    void removeFirst() { removeAt(0); }
    void removeAt(qsizetype i) {
        Q_ASSERT_X(i >= 0 && i < size(), "MelokuRecordList::removeAt", "index out of range");
        T* p = data();
        std::move(p + i + 1, p + size(), p + i);
        resize(size() - 1);
    }
    void clear() noexcept {
        release(d_);
        d_ = nullptr;
    }
    // Grows with default records or drops the last ones.
    void resize(qsizetype n) {
        const qsizetype old = size();
        if (n <= 0) return clear();
        if (n == old) return;
        if (n > old) {
            reallocate(n, n);
            std::uninitialized_value_construct(items(d_) + old, items(d_) + n);
        } else {
            detach();
            std::destroy(items(d_) + n, items(d_) + old);
        }
        d_->size = qint32(n);
    }
    // Room for n records; an empty list stays without a block until written.
    void reserve(qsizetype n) {
        if (d_ && n > d_->capacity) reallocate(size(), n);
    }

  private:
    struct Block {
        std::atomic<qint32> ref;
        qint32 size;
        qint32 capacity;
    };
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    static constexpr std::size_t itemsOffset =
        (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

    static T* items(Block* b) noexcept {
        return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(b) + itemsOffset));
    }

    static void release(Block* b) noexcept {
        if (!b || b->ref.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        std::destroy(items(b), items(b) + b->size);
        b->~Block();
        ::operator delete(b);
    }

    static Block* allocate(qsizetype capacity) {
        if (capacity > qsizetype(0x7fffffff) ||
            capacity > qsizetype((0x7fffffff - itemsOffset) / sizeof(T)))
            qBadAlloc();
        void* raw = ::operator new(itemsOffset + std::size_t(capacity) * sizeof(T));
        return new (raw) Block{{1}, 0, qint32(capacity)};
    }

    void copyFrom(const T* from, qsizetype n) {
        if (n == 0) return;
        Block* b = allocate(n);
        try {
            std::uninitialized_copy(from, from + n, items(b));
        } catch (...) {
            b->~Block();
            ::operator delete(b);
            throw;
        }
        b->size = qint32(n);
        d_ = b;
    }

    // An unshared block of at least `capacity` (`wanted` if larger) holding
    // the first `keep` records of this one.
    void reallocate(qsizetype keep, qsizetype wanted = 0) {
        const qsizetype capacity = std::max({keep, wanted, qsizetype(1)});
        Block* b = allocate(capacity);
        const qsizetype n = std::min(keep, size());
        const bool own = d_ && d_->ref.load(std::memory_order_acquire) == 1;
        try {
            if (own && std::is_nothrow_move_constructible_v<T>) {
                std::uninitialized_move(items(d_), items(d_) + n, items(b));
            } else if (n > 0) {
                std::uninitialized_copy(items(d_), items(d_) + n, items(b));
            }
        } catch (...) {
            b->~Block();
            ::operator delete(b);
            throw;
        }
        b->size = qint32(n);
        release(d_);
        d_ = b;
    }

    Block* d_ = nullptr;
};
