#pragma once
// Asks a JACK server the device checks' questions on a thread of its own: a
// server that stalls (stopped, or busy closing a client libjack let go)
// answers no client, for minutes at times, and a GUI thread that asked
// would wait in libjack's read all that while, its window dead. The thread
// keeps the last answer. Each look asked for asks the thread for a fresh
// one; the asker takes the last one at once, or waits for the fresh one a
// bounded while, and no longer once a look is known to hang: then the last
// one answers at once, until the server answers again and the thread with
// it. An answer of an era that has passed (a shutdown notice came since,
// JackClients.h) is of a server that went: the asker gets an empty one.
// The thread outlives the watch when a question holds it in libjack; it ends
// when the question comes back.
#include "platform/JackClients.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

template <class Answer> class JackWatch {
public:
    // `look` runs on the watch's thread and may wait on the server.
    explicit JackWatch(std::function<Answer()> look) : state_(std::make_shared<State>())
    {
        state_->look = std::move(look);
        std::thread(Run, state_).detach();
    }
    ~JackWatch()
    {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->ending = true;
        }
        state_->wake.notify_all();
    }
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // The answer as fresh as the server lets the thread find it within
    // `waitMs` (0: the last one), or within `firstWaitMs` while there is no
    // answer of the era now (the first look, or the first since the server
    // went), which the caller would otherwise go without.
    Answer Look(int waitMs, int firstWaitMs)
    {
        State& state = *state_;
        std::unique_lock<std::mutex> lock(state.mutex);
        const uint64_t wanted = ++state.asked;
        state.wake.notify_all();
        if (waitMs > 0 && (state.answered == 0 || state.era != JackClientsEra()))
            waitMs = firstWaitMs;
        if (waitMs > 0 && !state.hanging &&
            !state.done.wait_for(lock, std::chrono::milliseconds(waitMs),
                                 [&] { return state.answered >= wanted; }))
            state.hanging = true;
        if (state.era != JackClientsEra())
            return Answer{};
        return state.answer;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake, done;
        std::function<Answer()> look;
        uint64_t asked = 0, answered = 0;
        // A look took longer than its asker waited; cleared when it is done.
        bool hanging = false;
        bool ending = false;
        Answer answer{};
        // The era of the JACK clients the last look began in.
        uint64_t era = 0;
    };

    static void Run(std::shared_ptr<State> state)
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->ending || state->asked > state->answered; });
            if (state->ending)
                return;
            const uint64_t asked = state->asked;
            lock.unlock();
            const uint64_t era = JackClientsEra();
            Answer answer = state->look();
            lock.lock();
            state->answer = std::move(answer);
            state->era = era;
            state->answered = asked;
            state->hanging = false;
            state->done.notify_all();
        }
    }

    std::shared_ptr<State> state_;
};
