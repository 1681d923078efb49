#include "platform/JackCallbackGate.h"

#include <mutex>
#include <thread>
#include <vector>

namespace {

// The gates of forgotten clients, held for the rest of the process: libjack
// may call into them until it deletes their clients, and after that they
// are still kept on purpose, not lost.
void Keep(JackCallbackGate* gate)
{
    static std::mutex mutex;
    static auto* const kept = new std::vector<JackCallbackGate*>;
    std::lock_guard<std::mutex> lock(mutex);
    kept->push_back(gate);
}

} // namespace

void JackCallbackGate::Shut()
{
    open_.store(false);
    while (inside_.load() != 0)
        std::this_thread::yield();
}

void JackClientLetGo(JackClient& client, JackCallbackGate* gate)
{
    if (JackClientUsable(client)) {
        // The close waits for the running cycle and stops the callbacks.
        JackClientClose(client);
        delete gate;
        return;
    }
    if (gate != nullptr) {
        gate->Shut();
        Keep(gate);
    }
    client = JackClient{};
}
