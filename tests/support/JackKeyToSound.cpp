/*
 * Measures, in frames, how long the program under test takes from a MIDI key to audible sound
 * through JACK. One client sends MIDI from its "out" port, and another records two audio inputs
 * that Listen connects to the program's outputs. The test thread posts a packed three-byte message
 * in pending_. The sender's process callback writes it at frame 0 of its next cycle, stamps
 * sentAt_ with that cycle's frame time and clears pending_. The recorder callback finds the first
 * loud sample of each cycle, stores its frame time as heardAt_ once a send is stamped, and counts
 * consecutive quiet cycles for Release.
 */
#include "support/JackKeyToSound.h"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// A sample counts as sound above 1e-3 in magnitude, which is 20·log10(1e-3) = -60 dB below full
// scale.
constexpr float Threshold = 1e-3f;
// Eight quiet cycles in a row count as silence: at 1024-frame periods and 44100 Hz, that is about
// 186 ms.
constexpr int QuietCyclesForSilence = 8;

template <class Done>
bool WaitFor(Done done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the clock, so a condition already true succeeds even with a
    // zero timeout; otherwise it polls every 2 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

JackKeyToSound::JackKeyToSound()
{
    sender_ = JackClientOpen("keytosound-keys", JackNoStartServer);
    recorder_ = JackClientOpen("keytosound-ears", JackNoStartServer);
    if (!sender_ || !recorder_) {
        LetGo();
        return;
    }
    senderHandle_ = sender_.client;
    recorderHandle_ = recorder_.client;
    keys_ = jack_port_register(sender_.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ears_[0] =
        jack_port_register(recorder_.client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ears_[1] =
        jack_port_register(recorder_.client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    senderGate_ = new JackCallbackGate(sender_.era, this);
    recorderGate_ = new JackCallbackGate(recorder_.era, this);
    jack_set_process_callback(sender_.client, SenderProcess, senderGate_);
    jack_set_process_callback(recorder_.client, RecorderProcess, recorderGate_);
    // A client whose activation failed is kept, never closed (LetGo).
    if (!keys_ || !ears_[0] || !ears_[1] || !JackClientActivate(sender_) ||
        !JackClientActivate(recorder_))
        LetGo();
}

JackKeyToSound::~JackKeyToSound()
{
    LetGo();
}

void JackKeyToSound::LetGo()
{
    JackClientLetGo(sender_, senderGate_);
    JackClientLetGo(recorder_, recorderGate_);
    // Nulling the gates keeps a second LetGo, from the destructor after a failed constructor, from
    // handing the same gates over again.
    senderGate_ = recorderGate_ = nullptr;
}

std::string JackKeyToSound::SenderPort() const
{
    return "keytosound-keys:out";
}

jack_nframes_t JackKeyToSound::Period() const
{
    return JackClientUsable(sender_) ? jack_get_buffer_size(sender_.client) : 0;
}

bool JackKeyToSound::Listen(const std::vector<std::string>& ports)
{
    // There are only two ears: ports[0] feeds in_1 and ports[1] feeds in_2. A connection made
    // before a failing one stays connected.
    if (!Ready() || ports.empty() || ports.size() > 2)
        return false;
    for (size_t i = 0; i < ports.size(); ++i)
        if (jack_connect(recorder_.client, ports[i].c_str(), jack_port_name(ears_[i])) != 0)
            return false;
    return true;
}

int JackKeyToSound::SenderProcess(jack_nframes_t frames, void* gate)
{
    JackCallbackGate::Pass pass(*static_cast<JackCallbackGate*>(gate));
    if (!pass)
        return 0;
    auto* probe = static_cast<JackKeyToSound*>(static_cast<JackCallbackGate*>(gate)->Owner());
    void* buffer = jack_port_get_buffer(probe->keys_, frames);
    jack_midi_clear_buffer(buffer);
    const uint32_t word = probe->pending_.load(std::memory_order_acquire);
    if (word != 0) {
        const jack_midi_data_t bytes[3] = {static_cast<jack_midi_data_t>(word & 0xFF),
                                           static_cast<jack_midi_data_t>((word >> 8) & 0xFF),
                                           static_cast<jack_midi_data_t>((word >> 16) & 0xFF)};
        // If the write fails, sentAt_ stays -1, so the recorder never stamps heardAt_ and
        // KeyToSound times out.
        if (jack_midi_event_write(buffer, 0, bytes, 3) == 0) {
            // heardAt_ is reset before sentAt_ is published with release order, so a recorder that
            // sees the new send also sees heardAt_ unset.
            probe->heardAt_.store(-1, std::memory_order_relaxed);
            probe->sentAt_.store(jack_last_frame_time(probe->senderHandle_),
                                 std::memory_order_release);
        }
        // pending_ is cleared whether or not the write succeeded; Release waits on exactly this.
        probe->pending_.store(0, std::memory_order_release);
    }
    return 0;
}

int JackKeyToSound::RecorderProcess(jack_nframes_t frames, void* gate)
{
    JackCallbackGate::Pass pass(*static_cast<JackCallbackGate*>(gate));
    if (!pass)
        return 0;
    auto* probe = static_cast<JackKeyToSound*>(static_cast<JackCallbackGate*>(gate)->Owner());
    const float* left = static_cast<const float*>(jack_port_get_buffer(probe->ears_[0], frames));
    const float* right = static_cast<const float*>(jack_port_get_buffer(probe->ears_[1], frames));
    const int64_t start = jack_last_frame_time(probe->recorderHandle_);
    int64_t loud = -1;
    // loud becomes the server frame time of the first sample above the threshold in either
    // channel.
    for (jack_nframes_t i = 0; i < frames && loud < 0; ++i)
        if (std::fabs(left[i]) > Threshold || std::fabs(right[i]) > Threshold)
            loud = start + i;
    if (loud < 0) {
        probe->quietCycles_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    probe->quietCycles_.store(0, std::memory_order_relaxed);
    const int64_t sent = probe->sentAt_.load(std::memory_order_acquire);
    // Only the first loud cycle at or after the send is kept. A note still sounding from before
    // would score almost no latency, so the previous note must be released first.
    if (sent >= 0 && probe->heardAt_.load(std::memory_order_relaxed) < 0 && loud >= sent)
        probe->heardAt_.store(loud, std::memory_order_release);
    return 0;
}

long JackKeyToSound::KeyToSound(int note, int timeoutMs)
{
    if (!Ready())
        return -1;
    // Both stamps are cleared before posting, so a result left from the previous key is never
    // read.
    sentAt_.store(-1);
    heardAt_.store(-1);
    // For note 60: 0x400090 | (60 << 8) = 0x403C90, sent as bytes 0x90, 0x3C, 0x40, a note-on on
    // channel 1 with velocity 64.
    pending_.store(0x400090u | (static_cast<uint32_t>(note & 0x7F) << 8));
    if (!WaitFor([&] { return heardAt_.load() >= 0; }, timeoutMs))
        return -1;
    // The latency is in frames, since both stamps come from the same server's frame clock.
    return static_cast<long>(heardAt_.load() - sentAt_.load());
}

bool JackKeyToSound::Release(int note, int timeoutMs)
{
    if (!Ready())
        return false;
    // A note-off with velocity 0: bytes 0x80, the note, 0.
    pending_.store(0x80u | (static_cast<uint32_t>(note & 0x7F) << 8));
    if (!WaitFor([&] { return pending_.load() == 0; }, timeoutMs))
        return false;
    // The quiet count restarts only after the note-off went out. The second wait gets its own full
    // timeout, so Release can take up to twice timeoutMs.
    quietCycles_.store(0);
    return WaitFor([&] { return quietCycles_.load() >= QuietCyclesForSilence; }, timeoutMs);
}

// For an even count, this takes the lower middle value: {9, 3, 7, 5} sorts to 3, 5, 7, 9, and
// index (4-1)/2 = 1 gives 5. The function returns -1 when there are no values.
long Median(std::vector<long> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}
