#pragma once
// Coalesces a burst of causes into one posted event: a poster posts only when
// the flag was clear, and the handler clears the flag before it drains what the
// causes left behind. A cause that arrives during the drain is then either taken
// by that drain or posts a new event, so nothing waits without an event on its
// way. The flag may be raised on any thread and is cleared on the GUI thread.
#include <atomic>

class OrgPendingFlag {
public:
    // Raises the flag and calls `post` (which answers whether it posted) when the
    // flag was clear; nothing when an event is already on its way. When `post`
    // finds nobody to post to, the flag is lowered again so the next cause tries.
    // Answers whether this call posted.
    template <class Post>
    bool PostOnce(Post&& post)
    {
        // acq_rel: the handler's Clear reads this write, so whatever the poster did
        // before (the word it queued) is visible to the drain that follows.
        if (pending_.exchange(true, std::memory_order_acq_rel))
            return false;
        if (post())
            return true;
        Clear();
        return false;
    }

    // Puts `word` into `queue` without waiting and wakes its reader through
    // PostOnce. A full queue drops the word and posts nothing; answers whether
    // the word was queued.
    template <class Queue, class Post>
    bool PutAndPostOnce(Queue& queue, int word, Post&& post)
    {
        if (!queue.TryPut(word))
            return false;
        PostOnce(post);
        return true;
    }

    // The handler's side: clears the flag, then hands every word the queue holds
    // to `take`, oldest first.
    template <class Queue, class Take>
    void ClearAndDrain(Queue& queue, Take&& take)
    {
        Clear();
        while (queue.GetCount() > 0)
            take(queue.Get());
    }

    // Lowers the flag; the handler calls it before it drains (or, for a message
    // box, after the box closed, so texts raised meanwhile are dropped).
    void Clear()
    {
        // An exchange rather than a store: reading the poster's write orders its
        // queued word before the drain.
        pending_.exchange(false, std::memory_order_acq_rel);
    }

    bool IsPending() const { return pending_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> pending_{false};
};
