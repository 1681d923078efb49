#pragma once
// The ALSA playback devices the own audio output can drive, with each one's
// id (the PCM name) and friendly name (its description). Made on the stack
// by its user, one list per use, on the GUI thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlsaDeviceHints;

class AudioEndpointList {
public:
    AudioEndpointList();
    ~AudioEndpointList();
    AudioEndpointList(const AudioEndpointList&) = delete;
    AudioEndpointList& operator=(const AudioEndpointList&) = delete;

    // Drops the previous list and selection and reads the device hints again.
    bool Enumerate();
    uint32_t GetCount() const;
    // Empty when the index selects nothing.
    std::string GetId(uint32_t index);
    // The description with its lines joined by ", "; "n/a" when the device
    // has none; empty when the index selects nothing.
    std::string GetFriendlyName(uint32_t index);

    // Whether a hint names a device of its own for `direction` ("Output" or
    // "Input", as the hint's IOID says; a hint without IOID serves both), not a
    // default, a nowhere or a converter/server route that the RtAudio side
    // already offers.
    static bool IsEndpoint(const std::string& name, const std::optional<std::string>& ioid,
                           const char* direction = "Output");
    // A description as one line: its non-empty lines joined by ", ".
    static std::string JoinLines(const std::string& description);

private:
    bool Select(uint32_t index);

    uint32_t selectedIndex_ = 0;
    bool selected_ = false;
    std::optional<std::string> selectedId_;
    std::optional<std::string> selectedDescription_;
    std::unique_ptr<AlsaDeviceHints> hints_;
    std::vector<size_t> endpoints_; // hint index of each list index
};
