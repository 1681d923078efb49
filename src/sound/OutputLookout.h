#pragma once
// The output devices as their systems list them (JACK, PulseAudio, ALSA and
// the own ALSA output), and a look-out that lists them on a thread of its
// own: on JACK a listing asks the server, and a server that stalls holds
// whoever asked, for minutes at times, so the once-a-second device check
// never asks on the GUI thread.
#include "platform/AudioOutputApi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a port on a system chooses its buffers from the device's delay.
enum class BufferRule { Jack, Alsa, Other };

struct OutputSystem {
    const char* prefix; // of its devices' names
    RtAudio::Api api;
    BufferRule rule;
};

// Listed in this order; a running JACK server is the first choice. The own
// ALSA output comes last, its devices marked by the api number below.
constexpr OutputSystem OutputSystems[] = {
    {"JACK: ", RtAudio::UNIX_JACK, BufferRule::Jack},
    {"PulseAudio: ", RtAudio::LINUX_PULSE, BufferRule::Other},
    {"ALSA: ", RtAudio::LINUX_ALSA, BufferRule::Alsa},
};
constexpr int32_t OwnAlsaOutputApi = -1;

// One device of an output system.
struct ListedOutput {
    std::string name;  // UTF-8, with its system's prefix ("JACK: ", ...)
    int32_t index = 0; // within its system's list
    int32_t api = -1;  // the RtAudio api; -1 the own ALSA output
    bool isDefault = false;
    // Takes two channels at 44100 Hz; only these are offered and opened.
    bool usable = false;
};

struct OutputListing {
    std::vector<ListedOutput> outputs;
    // What was tried and found, for the trace.
    std::vector<std::string> trace;
};

// Lists the devices of every output system into `listing`, in the order
// they are offered (a running JACK server first). Any thread but the audio
// and MIDI ones. May throw RtAudioError; what was listed before stays.
void ListOutputs(OutputListing& listing);

// Lists the outputs on a thread of its own when asked, one listing at a
// time; a listing that a stalled server holds leaves the next ask waiting
// until it is back. The thread outlives the look-out while a question
// holds it.
class OutputLookout {
public:
    OutputLookout();
    ~OutputLookout();
    OutputLookout(const OutputLookout&) = delete;
    OutputLookout& operator=(const OutputLookout&) = delete;

    // Starts a listing unless one runs. Never waits.
    void Ask();
    // The listing finished since the last call, if one did; one that an
    // audio system failed holds what was listed before the failure.
    std::optional<OutputListing> Take();

private:
    struct State;
    std::shared_ptr<State> state_;
};
