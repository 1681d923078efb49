#include "support/JackMidiStandIn.h"

#include "support/Poll.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <sstream>

namespace {

// Room for tens of thousands of short messages: a test's longest burst, or
// all that a device receives between two looks of the test.
constexpr size_t RingBytes = size_t{1} << 18;

} // namespace

JackMidiStandIn::JackMidiStandIn(const std::string& client, const std::string& port,
                                 Direction direction)
    : direction_(direction)
{
    ring_ = jack_ringbuffer_create(RingBytes);
    if (ring_ == nullptr) {
        Fail(client + ": no memory for its queue");
        return;
    }
    jack_status_t status{};
    JackClient opened = JackClientOpen(client.c_str(), JackNoStartServer, &status);
    if (!opened) {
        std::ostringstream why;
        why << client << ": the JACK server refused the client (status 0x" << std::hex
            << static_cast<unsigned>(status) << ")";
        Fail(why.str());
        return;
    }
    // The port exists before the client is active, and goes only with the
    // whole client (see the header).
    jackPort_ =
        jack_port_register(opened.client, port.c_str(), JACK_DEFAULT_MIDI_TYPE,
                           direction == Direction::Sends ? JackPortIsOutput : JackPortIsInput, 0);
    if (jackPort_ == nullptr) {
        JackClientClose(opened);
        Fail(client + ": the JACK server refused the port " + port);
        return;
    }
    gate_ = new JackCallbackGate(opened.era, this);
    if (jack_set_process_callback(opened.client, &JackMidiStandIn::Process, gate_) != 0) {
        JackClientLetGo(opened, gate_);
        gate_ = nullptr;
        Fail(client + ": the JACK server refused the process callback");
        return;
    }
    const std::string name = jack_port_name(jackPort_);
    if (!JackClientActivate(opened)) {
        // Kept, never closed; its gate shut.
        JackClientLetGo(opened, gate_);
        gate_ = nullptr;
        Fail(client + ": the JACK server did not activate the client");
        return;
    }
    port_ = name;
    client_ = opened;
}

JackMidiStandIn::~JackMidiStandIn()
{
    // Closing the client, or shutting its gate, stops its process callback
    // from reaching the ring; only then may the ring go.
    JackClientLetGo(client_, gate_);
    if (ring_ != nullptr)
        jack_ringbuffer_free(ring_);
}

void JackMidiStandIn::Fail(const std::string& why)
{
    jackPort_ = nullptr;
    error_ = why;
}

int JackMidiStandIn::Process(jack_nframes_t frames, void* gate)
{
    JackCallbackGate::Pass pass(*static_cast<JackCallbackGate*>(gate));
    if (!pass)
        return 0;
    auto* standIn = static_cast<JackMidiStandIn*>(static_cast<JackCallbackGate*>(gate)->Owner());
    standIn->connected_.store(jack_port_connected(standIn->jackPort_) > 0,
                              std::memory_order_relaxed);
    if (standIn->direction_ == Direction::Sends)
        standIn->Write(frames);
    else
        standIn->Read(frames);
    return 0;
}

void JackMidiStandIn::Write(jack_nframes_t frames)
{
    void* buffer = jack_port_get_buffer(jackPort_, frames);
    jack_midi_clear_buffer(buffer);
    // One frame apart, as the bytes of two messages on a cable never arrive
    // at one instant; a message stays queued until it fits whole.
    for (jack_nframes_t at = 0; at < frames; ++at) {
        uint32_t length = 0;
        if (jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&length), sizeof length) <
                sizeof length ||
            jack_ringbuffer_read_space(ring_) < sizeof length + length)
            return;
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, at, length);
        if (event == nullptr)
            return; // this cycle's buffer is full
        jack_ringbuffer_read_advance(ring_, sizeof length);
        jack_ringbuffer_read(ring_, reinterpret_cast<char*>(event), length);
    }
}

void JackMidiStandIn::Read(jack_nframes_t frames)
{
    void* buffer = jack_port_get_buffer(jackPort_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        const auto length = static_cast<uint32_t>(event.size);
        // A full ring (a test that never reads) drops the message, which the
        // test then misses among what it expected.
        if (jack_ringbuffer_write_space(ring_) < sizeof length + length)
            continue;
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&length), sizeof length);
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(event.buffer), length);
    }
}

bool JackMidiStandIn::Send(const JackMidiBytes& message)
{
    if (direction_ != Direction::Sends || !client_ || message.empty())
        return false;
    std::lock_guard<std::mutex> lock(sendLock_);
    const auto length = static_cast<uint32_t>(message.size());
    if (jack_ringbuffer_write_space(ring_) < sizeof length + length)
        return false;
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&length), sizeof length);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), length);
    return true;
}

std::vector<JackMidiBytes> JackMidiStandIn::Received()
{
    std::lock_guard<std::mutex> lock(receiveLock_);
    if (direction_ != Direction::Receives || !client_)
        return received_;
    for (;;) {
        uint32_t length = 0;
        if (jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&length), sizeof length) <
                sizeof length ||
            jack_ringbuffer_read_space(ring_) < sizeof length + length)
            break;
        jack_ringbuffer_read_advance(ring_, sizeof length);
        JackMidiBytes bytes(length);
        jack_ringbuffer_read(ring_, reinterpret_cast<char*>(bytes.data()), length);
        received_.push_back(std::move(bytes));
    }
    return received_;
}

std::vector<JackMidiBytes> JackMidiStandIn::WaitForReceived(size_t count, int limitMs)
{
    std::vector<JackMidiBytes> received;
    PollUntil(
        [&] {
            received = Received();
            return received.size() >= count;
        },
        limitMs);
    return received;
}

std::vector<std::string> JackMidiPortNames(unsigned long flags)
{
    std::vector<std::string> names;
    // A client that is never activated: it only asks the server.
    JackClient client = JackClientOpen("PortLister", JackNoStartServer);
    if (!client)
        return names;
    const char** ports = jack_get_ports(client.client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    for (const char** port = ports; port != nullptr && *port != nullptr; ++port)
        names.emplace_back(*port);
    if (ports != nullptr)
        jack_free(ports);
    JackClientClose(client);
    return names;
}
