/*
 * Enumerate reads the ALSA device hints, keeps them, and records the hint index of each hint that
 * IsEndpoint accepts for output. GetId and GetFriendlyName map a list index through that record
 * and read the hint's NAME or DESC through Select, which caches one selection. Before a successful
 * Enumerate, every lookup fails and returns empty.
 */
#include "audio/AudioEndpointList.h"

#include "platform/AlsaPcm.h"

AudioEndpointList::AudioEndpointList() = default;
AudioEndpointList::~AudioEndpointList() = default;

// Example: "sysdefault:CARD=x" has kind "sysdefault" and is skipped, while "hw:CARD=0,DEV=0" has
// kind "hw" and passes; an empty name gets past the skip list but fails the last check.
bool AudioEndpointList::IsEndpoint(const std::string& name, const std::optional<std::string>& ioid,
                                   const char* direction)
{
    if (ioid && *ioid != direction)
        return false;
    // A hint name may carry arguments ("sysdefault:CARD=x"); its kind is the part before ':'.
    const std::string kind = name.substr(0, name.find(':'));
    static const char* const skipped[] = {"null",      "default",    "sysdefault", "pulse", "jack",
                                          "lavrate",   "samplerate", "speexrate",  "upmix", "vdownmix"};
    for (const char* s : skipped)
        if (kind == s)
            return false;
    return !name.empty();
}

bool AudioEndpointList::Enumerate()
{
    selected_ = false;
    selectedId_.reset();
    selectedDescription_.reset();
    endpoints_.clear();
    // The hints stay in the member because Select reads NAME and DESC from them after Enumerate
    // has returned.
    hints_ = GetAlsaBackend().DeviceHints();
    if (!hints_ || !hints_->Load()) {
        hints_.reset();
        return false;
    }
    for (size_t i = 0; i < hints_->Count(); ++i) {
        const auto name = hints_->Get(i, "NAME");
        if (name && IsEndpoint(*name, hints_->Get(i, "IOID")))
            endpoints_.push_back(i);
    }
    return true;
}

uint32_t AudioEndpointList::GetCount() const
{
    return static_cast<uint32_t>(endpoints_.size());
}

bool AudioEndpointList::Select(uint32_t index)
{
    // A repeated lookup of the same index reuses the cached strings; the resets below make a
    // failed Select leave nothing selected.
    if (selected_ && selectedIndex_ == index)
        return true;
    selected_ = false;
    selectedId_.reset();
    selectedDescription_.reset();
    if (!hints_ || index >= endpoints_.size())
        return false;
    selectedId_ = hints_->Get(endpoints_[index], "NAME");
    if (!selectedId_)
        return false;
    selectedDescription_ = hints_->Get(endpoints_[index], "DESC");
    selectedIndex_ = index;
    selected_ = true;
    return true;
}

std::string AudioEndpointList::GetId(uint32_t index)
{
    return Select(index) ? *selectedId_ : std::string();
}

std::string AudioEndpointList::GetFriendlyName(uint32_t index)
{
    if (!Select(index))
        return std::string();
    if (!selectedDescription_)
        return "n/a";
    return JoinLines(*selectedDescription_);
}

std::string AudioEndpointList::JoinLines(const std::string& text)
{
    std::string name;
    size_t start = 0;
    // Trace for "A\n\nB": "A" is taken, the empty line is skipped, then "B" ends at the end of the
    // text, giving "A, B"; an empty text gives an empty name.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            if (!name.empty())
                name += ", ";
            name += text.substr(start, end - start);
        }
        start = end + 1;
    }
    return name;
}
