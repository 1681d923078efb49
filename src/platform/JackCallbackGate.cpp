#include "platform/JackCallbackGate.h"

#include <thread>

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
    if (gate != nullptr)
        gate->Shut(); // kept: libjack may still call into it
    client = JackClient{};
}
