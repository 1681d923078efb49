#pragma once
// What a JACK client's callbacks reach, handed to libjack through a gate
// that can be shut while libjack may still call them. A client that is
// closed stops its callbacks before the close returns; one that is only
// forgotten (its era passed, or its activation failed: see JackClients.h)
// may be called until libjack deletes it or the program closes it. So the callbacks get the gate, never their data: each
// passes it first and does nothing when it is shut, and once Shut returns no
// callback is inside, so the data may go. The gate itself stays: a forgotten
// client keeps calling into it.
//
// A callback passes the gate without waiting (two atomic operations); Shut
// waits for a callback already inside, as jack_client_close waits for the
// running cycle, so neither is ever called while holding a lock a callback
// takes.
#include "platform/JackClients.h"

#include <atomic>
#include <cstdint>

class JackCallbackGate {
public:
    // Open for the callbacks of a client of `era`, on behalf of `owner`.
    JackCallbackGate(uint64_t era, void* owner) : era_(era), owner_(owner) {}
    JackCallbackGate(const JackCallbackGate&) = delete;
    JackCallbackGate& operator=(const JackCallbackGate&) = delete;

    // A callback's way in: `if (!pass) return 0;` then reach the owner.
    class Pass {
    public:
        explicit Pass(JackCallbackGate& gate) : gate_(gate)
        {
            // Counted before the look, so that Shut, which shuts before it
            // counts, either is seen or waits.
            gate_.inside_.fetch_add(1);
            through_ = gate_.open_.load() && JackEraIsCurrent(gate_.era_);
        }
        ~Pass() { gate_.inside_.fetch_sub(1); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return through_; }

    private:
        JackCallbackGate& gate_;
        bool through_ = false;
    };

    void* Owner() const { return owner_; }
    // Lets no callback through any more and waits for one inside to leave.
    void Shut();

private:
    const uint64_t era_;
    void* const owner_;
    std::atomic<bool> open_{true};
    std::atomic<int> inside_{0};
};

// Lets a client go with its gate: a client libjack still holds is closed and
// its gate freed; one it has freed or will free (its era passed), or one
// kept after a failed activation (an empty JackClient), is forgotten and its
// gate shut and kept. Either way no callback reaches the owner's data once
// it returns. Empties `client`; `gate` may be null.
void JackClientLetGo(JackClient& client, JackCallbackGate* gate);
