#pragma once
// A fixed-size ring that hands values from one thread (the producer) to one
// other (the consumer) without a lock and without allocating after it was
// built: the way the audio and MIDI input threads give their work to the GUI
// thread and the audio thread gives its blocks to the recording's writer.
// A full ring refuses the value and counts it, it never waits.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

template <class T>
class OrgSpscRing {
public:
    // Room for `capacity` values (at least one), allocated here.
    explicit OrgSpscRing(size_t capacity)
        : size_(capacity + 1), cells_(std::make_unique<T[]>(capacity + 1))
    {
    }
    OrgSpscRing(const OrgSpscRing&) = delete;
    OrgSpscRing& operator=(const OrgSpscRing&) = delete;

    size_t Capacity() const { return size_ - 1; }

    // Producer. False, storing nothing, when full.
    bool TryPush(const T& value)
    {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t next = tail + 1 == size_ ? 0 : tail + 1;
        // acquire: the consumer has finished reading the cell it gave back.
        if (next == head_.load(std::memory_order_acquire)) {
            refused_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        cells_[tail] = value;
        // release: the value is in its cell before the consumer sees it.
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Producer. Stores all `count` values or none (false when they do not fit).
    bool TryPushAll(const T* values, size_t count)
    {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        const size_t used = tail >= head ? tail - head : size_ - head + tail;
        if (count > size_ - 1 - used) {
            refused_.fetch_add(count, std::memory_order_relaxed);
            return false;
        }
        size_t at = tail;
        for (size_t i = 0; i < count; ++i) {
            cells_[at] = values[i];
            at = at + 1 == size_ ? 0 : at + 1;
        }
        tail_.store(at, std::memory_order_release);
        return true;
    }

    // Consumer. False when empty.
    bool TryPop(T& value)
    {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return false;
        value = cells_[head];
        head_.store(head + 1 == size_ ? 0 : head + 1, std::memory_order_release);
        return true;
    }

    // Consumer. Up to `count` values into `values`; how many were taken.
    size_t PopSome(T* values, size_t count)
    {
        size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        size_t n = 0;
        while (n < count && head != tail) {
            values[n++] = cells_[head];
            head = head + 1 == size_ ? 0 : head + 1;
        }
        head_.store(head, std::memory_order_release);
        return n;
    }

    // Either side; a snapshot.
    size_t Count() const
    {
        const size_t tail = tail_.load(std::memory_order_acquire);
        const size_t head = head_.load(std::memory_order_acquire);
        return tail >= head ? tail - head : size_ - head + tail;
    }
    bool Empty() const { return Count() == 0; }

    // Values refused because the ring was full, since it was built.
    uint64_t Refused() const { return refused_.load(std::memory_order_relaxed); }

    // Only while neither side runs.
    void Clear()
    {
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

private:
    const size_t size_;
    std::unique_ptr<T[]> cells_;
    alignas(64) std::atomic<size_t> head_{0}; // next cell to read; the consumer's
    alignas(64) std::atomic<size_t> tail_{0}; // next cell to write; the producer's
    std::atomic<uint64_t> refused_{0};
};
