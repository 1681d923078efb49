#pragma once
// Bounded blocking queues of 32-bit words that hand MIDI words from one thread
// to another. OrgIntQueue carries incoming words to the GUI thread;
// OrgDualIntQueue carries outgoing words to the MIDI output thread, and words of
// its priority ring always leave before those of its normal ring.
//
// The rings are allocated once by the constructor; putting and getting never
// allocate. A word carries no meaning for a queue: 0 is an ordinary word.
//
// Shutting down: the owner calls Close(), which wakes every waiting reader and
// writer, joins the threads that use the queue, and only then destroys it.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace org_queue_detail {

// One ring of words; the caller holds the queue's lock around every call.
class WordRing {
public:
    // Throws std::bad_alloc when the ring cannot be allocated, also when its
    // size in bytes would not fit in 32 bits. A capacity of 0 becomes 1.
    explicit WordRing(unsigned capacity);

    bool Full() const { return count_ == capacity_; }
    bool Empty() const { return count_ == 0; }
    unsigned Count() const { return count_; }
    void Push(int32_t word);
    int32_t Pop();

private:
    unsigned capacity_;
    unsigned read_ = 0;
    unsigned count_ = 0;
    std::unique_ptr<int32_t[]> cells_;
};

} // namespace org_queue_detail

class OrgIntQueue {
public:
    explicit OrgIntQueue(unsigned capacity);
    ~OrgIntQueue();
    OrgIntQueue(const OrgIntQueue&) = delete;
    OrgIntQueue& operator=(const OrgIntQueue&) = delete;

    // Stores the word without waiting; false when the queue is full or closed.
    // Safe on the MIDI input callback thread.
    bool TryPut(int word);
    // The oldest word; waits without time limit while the queue is empty. A
    // closed queue still hands out what it holds, then answers 0 at once.
    int Get();
    // Words held now.
    unsigned GetCount() const;
    // Wakes every waiting reader (which then gets 0) and refuses later puts.
    void Close();

private:
    mutable std::mutex lock_;
    std::condition_variable filled_;
    org_queue_detail::WordRing ring_;
    unsigned waiting_ = 0;
    bool closed_ = false;
};

class OrgDualIntQueue {
public:
    // `priority` cells in the priority ring, `normal` in the normal ring.
    OrgDualIntQueue(unsigned priority, unsigned normal);
    ~OrgDualIntQueue();
    OrgDualIntQueue(const OrgDualIntQueue&) = delete;
    OrgDualIntQueue& operator=(const OrgDualIntQueue&) = delete;

    // Store into the priority (first) or normal (second) ring, waiting without
    // time limit while that ring is full, whatever the other ring holds. False,
    // storing nothing, once the queue is closed.
    bool PutFirst(int word);
    bool PutSecond(int word);
    // The same without waiting: false at once on a full ring. For threads that
    // must not block (audio and MIDI input).
    bool TryPutFirst(int word);
    bool TryPutSecond(int word);
    // The oldest word of the priority ring, else the oldest of the normal ring;
    // waits while both are empty. After Close, 0 at once when both are empty.
    int Get();
    void Close();

private:
    bool Put(org_queue_detail::WordRing& ring, std::condition_variable& free, int word, bool wait);

    std::mutex lock_;
    std::condition_variable filled_;
    std::condition_variable firstFree_;
    std::condition_variable secondFree_;
    org_queue_detail::WordRing first_;
    org_queue_detail::WordRing second_;
    unsigned waiting_ = 0;
    bool closed_ = false;
};
