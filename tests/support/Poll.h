#pragma once
// Waits on the calling thread, without an event loop, until `done` answers
// true, looking every few milliseconds; false when the guard limit of real
// time passed first. The limit only keeps a broken test from hanging.
#include <chrono>
#include <functional>
#include <thread>

inline bool PollUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
