/*
 * Records audio on the test's JACK server. The constructor opens a client with two audio inputs
 * and installs Process behind a JackCallbackGate. Each cycle, Process raises loudest_ to the
 * block's peak and, if it can try-lock takeLock_, appends up to the remaining frames of both
 * inputs to take_. StartTake sizes the buffers and sets length_, EndTake can only shorten length_,
 * and Take copies the samples out once taken_ has reached length_.
 */
#include "support/JackListener.h"

#include "support/JackMidiTools.h"

#include <jack/jack.h>

#include <algorithm>
#include <cmath>

JackListener::JackListener(const std::string& client)
{
    JackClient opened = JackClientOpen(client.c_str(), JackNoStartServer);
    if (!opened)
        return;
    jack_client_t* handle = opened.client;
    name_ = jack_get_client_name(handle);
    rate_ = double(jack_get_sample_rate(handle));
    // Port 0 is "in_1" and port 1 is "in_2", matching the names Port builds.
    for (int i = 0; i < 2; ++i)
        ports_[i] = jack_port_register(handle, i == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE,
                                       JackPortIsInput, 0);
    auto* gate = new JackCallbackGate(opened.era, this);
    if (ports_[0] == nullptr || ports_[1] == nullptr ||
        jack_set_process_callback(handle, &JackListener::Process, gate) != 0 ||
        !JackClientActivate(opened)) {
        // Closed, or kept for good when its activation failed.
        JackClientLetGo(opened, gate);
        return;
    }
    // Set only on full success, so Ready stays false and the destructor gets an empty client after
    // any failure.
    client_ = opened;
    gate_ = gate;
}

JackListener::~JackListener()
{
    // No cycle records into the buffers once it returns.
    JackClientLetGo(client_, gate_);
}

std::string JackListener::Port(int channel) const
{
    return name_ + (channel == 0 ? ":in_1" : ":in_2");
}

int JackListener::Process(unsigned frames, void* gate)
{
    JackCallbackGate::Pass pass(*static_cast<JackCallbackGate*>(gate));
    if (!pass)
        return 0;
    auto& listener = *static_cast<JackListener*>(static_cast<JackCallbackGate*>(gate)->Owner());
    // The peak covers both channels, so Loudest cannot tell which input was loud.
    float peak = 0.0f;
    for (void* port : listener.ports_) {
        const auto* samples = static_cast<const float*>(
            jack_port_get_buffer(static_cast<jack_port_t*>(port), frames));
        for (unsigned i = 0; i < frames; ++i)
            peak = std::fmax(peak, std::fabs(samples[i]));
    }
    std::unique_lock<std::mutex> lock(listener.takeLock_, std::try_to_lock);
    const size_t taken = listener.taken_.load(std::memory_order_relaxed);
    const size_t length = listener.length_.load(std::memory_order_acquire);
    if (lock.owns_lock() && taken < length) {
        // Example: length 1000, taken 900, a 256-frame cycle copies 100 frames, which makes taken
        // 1000 and TakeDone true.
        const size_t count = std::min<size_t>(frames, length - taken);
        for (int channel = 0; channel < 2; ++channel) {
            const auto* samples = static_cast<const float*>(
                jack_port_get_buffer(static_cast<jack_port_t*>(listener.ports_[channel]), frames));
            std::copy(samples, samples + count, listener.take_[channel].begin() + long(taken));
        }
        // Stored with release, so a reader that sees the new count also sees the samples copied
        // before it.
        listener.taken_.store(taken + count, std::memory_order_release);
    }
    // Raised only, so that a Reset from the test is never undone by a block
    // heard before it.
    float loudest = listener.loudest_.load();
    // compare_exchange_weak reloads `loudest` when it fails, so the loop ends once the stored
    // value is at least this peak.
    while (peak > loudest && !listener.loudest_.compare_exchange_weak(loudest, peak)) {
    }
    return 0;
}

void JackListener::StartTake(size_t frames)
{
    std::lock_guard<std::mutex> lock(takeLock_);
    for (auto& channel : take_)
        channel.assign(frames, 0.0f);
    taken_.store(0, std::memory_order_release);
    length_.store(frames, std::memory_order_release);
}

void JackListener::EndTake(size_t frames)
{
    // A cycle that read the longer length before this store may still
    // finish: the recording then ends with that cycle, past `frames`, which
    // is what was taken.
    const size_t end = std::max(frames, taken_.load(std::memory_order_acquire));
    if (end < length_.load(std::memory_order_acquire))
        length_.store(end, std::memory_order_release);
}

bool JackListener::TakeDone() const
{
    const size_t length = length_.load(std::memory_order_acquire);
    // A length of 0 means no take was started, so that never counts as done.
    return length != 0 && taken_.load(std::memory_order_acquire) >= length;
}

StereoTake JackListener::Take() const
{
    std::lock_guard<std::mutex> lock(takeLock_);
    StereoTake take;
    take.rate = rate_;
    // An unfinished recording yields only the rate, with empty channels.
    if (!TakeDone())
        return take;
    const auto taken = static_cast<long>(taken_.load(std::memory_order_acquire));
    take.left.assign(take_[0].begin(), take_[0].begin() + taken);
    take.right.assign(take_[1].begin(), take_[1].begin() + taken);
    return take;
}

bool ListenTo(JackListener& listener, const std::vector<std::string>& ports)
{
    // Exactly two ports are needed, connected left to in_1 and right to in_2. It stops at the
    // first failure, which can leave the first connection in place.
    if (!listener.Ready() || ports.size() != 2)
        return false;
    for (int channel = 0; channel < 2; ++channel)
        if (!ConnectJackPorts(ports[size_t(channel)], listener.Port(channel)))
            return false;
    return true;
}
