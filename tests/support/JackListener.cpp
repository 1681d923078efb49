#include "support/JackListener.h"

#include <jack/jack.h>

#include <cmath>

JackListener::JackListener(const std::string& client)
{
    jack_status_t status{};
    auto* handle = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (handle == nullptr)
        return;
    name_ = jack_get_client_name(handle);
    for (int i = 0; i < 2; ++i)
        ports_[i] = jack_port_register(handle, i == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE,
                                       JackPortIsInput, 0);
    if (ports_[0] == nullptr || ports_[1] == nullptr ||
        jack_set_process_callback(handle, &JackListener::Process, this) != 0 ||
        jack_activate(handle) != 0) {
        jack_client_close(handle);
        return;
    }
    client_ = handle;
}

JackListener::~JackListener()
{
    if (client_ != nullptr)
        jack_client_close(static_cast<jack_client_t*>(client_));
}

std::string JackListener::Port(int channel) const
{
    return name_ + (channel == 0 ? ":in_1" : ":in_2");
}

int JackListener::Process(unsigned frames, void* self)
{
    auto& listener = *static_cast<JackListener*>(self);
    float peak = 0.0f;
    for (void* port : listener.ports_) {
        const auto* samples = static_cast<const float*>(
            jack_port_get_buffer(static_cast<jack_port_t*>(port), frames));
        for (unsigned i = 0; i < frames; ++i)
            peak = std::fmax(peak, std::fabs(samples[i]));
    }
    // Raised only, so that a Reset from the test is never undone by a block
    // heard before it.
    float loudest = listener.loudest_.load();
    while (peak > loudest && !listener.loudest_.compare_exchange_weak(loudest, peak)) {
    }
    return 0;
}
