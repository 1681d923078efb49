/*
 * Implements both blocking queues over WordRing, a fixed circular array tracked by a read position
 * and a count. Each ring access happens under the owning queue's mutex. Condition variables wake
 * readers when a word arrives and, in the dual queue, writers when their ring gains room. Close
 * sets a flag under the lock, then wakes every waiter.
 */
#include "midi/OrgIntQueue.h"

#include <cassert>
#include <new>

namespace org_queue_detail {

namespace {

// For example, a capacity of 0 gives a one-cell ring, and with a 4-byte int32_t any capacity above
// 1073741823 throws before allocating.
unsigned RingCapacity(unsigned capacity)
{
    if (capacity == 0)
        return 1;
    // The ring's size in bytes must fit in 32 bits.
    if (capacity > 0xFFFFFFFFu / sizeof(int32_t))
        throw std::bad_alloc();
    return capacity;
}

} // namespace

WordRing::WordRing(unsigned capacity)
    : capacity_(RingCapacity(capacity)), cells_(new int32_t[capacity_])
{
}

void WordRing::Push(int32_t word)
{
    // Push does not check fullness; callers test Full first. One subtraction wraps because read_ <
    // capacity_ and count_ <= capacity_, so with capacity 4, read_ 3 and count_ 2 the cell is 5 -
    // 4 = 1.
    unsigned cell = read_ + count_;
    if (cell >= capacity_)
        cell -= capacity_;
    cells_[cell] = word;
    ++count_;
}

int32_t WordRing::Pop()
{
    const int32_t word = cells_[read_];
    if (++read_ == capacity_)
        read_ = 0;
    --count_;
    return word;
}

} // namespace org_queue_detail

// ---------------------------------------------------------------------------
// OrgIntQueue

OrgIntQueue::OrgIntQueue(unsigned capacity) : ring_(capacity) {}

OrgIntQueue::~OrgIntQueue()
{
    // A thread still waiting here would wake into freed memory: close and join first.
    assert(waiting_ == 0 && "OrgIntQueue destroyed while a thread waits in it");
}

bool OrgIntQueue::TryPut(int word)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_ || ring_.Full())
            return false;
        ring_.Push(word);
    }
    // Notified after unlocking, so the woken reader does not block on the mutex at once.
    filled_.notify_one();
    return true;
}

int OrgIntQueue::Get()
{
    std::unique_lock<std::mutex> guard(lock_);
    ++waiting_;
    filled_.wait(guard, [this] { return !ring_.Empty() || closed_; });
    --waiting_;
    return ring_.Empty() ? 0 : ring_.Pop();
}

unsigned OrgIntQueue::GetCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return ring_.Count();
}

void OrgIntQueue::Close()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
    }
    filled_.notify_all();
}

// ---------------------------------------------------------------------------
// OrgDualIntQueue

OrgDualIntQueue::OrgDualIntQueue(unsigned priority, unsigned normal)
    : first_(priority), second_(normal)
{
}

OrgDualIntQueue::~OrgDualIntQueue()
{
    assert(waiting_ == 0 && "OrgDualIntQueue destroyed while a thread waits in it");
}

bool OrgDualIntQueue::Put(org_queue_detail::WordRing& ring, std::condition_variable& free,
                          int word, bool wait)
{
    {
        std::unique_lock<std::mutex> guard(lock_);
        // Only a blocking put on a full ring waits. It waits on that ring's own condition
        // variable, so room in the other ring does not wake it.
        if (wait && ring.Full() && !closed_) {
            ++waiting_;
            free.wait(guard, [&] { return !ring.Full() || closed_; });
            --waiting_;
        }
        // Checked again after any wait, because Close can end the wait while the ring is still
        // full.
        if (closed_ || ring.Full())
            return false;
        ring.Push(word);
    }
    filled_.notify_one();
    return true;
}

bool OrgDualIntQueue::PutFirst(int word)
{
    return Put(first_, firstFree_, word, true);
}

bool OrgDualIntQueue::PutSecond(int word)
{
    return Put(second_, secondFree_, word, true);
}

bool OrgDualIntQueue::TryPutFirst(int word)
{
    return Put(first_, firstFree_, word, false);
}

bool OrgDualIntQueue::TryPutSecond(int word)
{
    return Put(second_, secondFree_, word, false);
}

int OrgDualIntQueue::Get()
{
    std::unique_lock<std::mutex> guard(lock_);
    ++waiting_;
    filled_.wait(guard, [this] { return !first_.Empty() || !second_.Empty() || closed_; });
    --waiting_;
    // The lock is dropped before notifying the writer waiting on this ring, which can then take
    // the freed cell.
    if (!first_.Empty()) {
        const int word = first_.Pop();
        guard.unlock();
        firstFree_.notify_one();
        return word;
    }
    if (!second_.Empty()) {
        const int word = second_.Pop();
        guard.unlock();
        secondFree_.notify_one();
        return word;
    }
    return 0; // closed and empty
}

void OrgDualIntQueue::Close()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
    }
    // All three are woken: readers and writers blocked on either ring recheck closed_ and return.
    filled_.notify_all();
    firstFree_.notify_all();
    secondFree_.notify_all();
}
