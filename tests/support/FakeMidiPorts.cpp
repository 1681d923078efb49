/*
 * Plays a MIDI layer whose device lists the test sets. mutex_ guards every list, map and record;
 * deliverMutex_ is held across an input callback and is always taken before mutex_ wherever both
 * are held, so a close waits for a delivery and the two locks are never taken in opposite order.
 * inputs_ and outputs_ are the snapshot the last count took, and every index refers to that
 * snapshot, so a device added or removed is seen only after the next InputCount or OutputCount.
 */
#include "support/FakeMidiPorts.h"

#include "platform/MidiDeviceNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Erases only the first entry with that name.
void Remove(std::vector<wxString>& names, const wxString& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end())
        names.erase(it);
}

// Leaves out the program's own ports, as IsOwnMidiPort judges them for the client name "Pelmora".
std::vector<wxString> Listed(const std::vector<wxString>& names)
{
    std::vector<wxString> listed;
    for (const wxString& name : names)
        if (!IsOwnMidiPort(name, "Pelmora"))
            listed.push_back(name);
    return listed;
}

// An index outside the list, negative ones included, gives an empty name, which both open calls
// refuse.
wxString At(const std::vector<wxString>& names, int index)
{
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)]
                                                                    : wxString();
}

} // namespace

void FakeMidiPorts::AddInput(const wxString& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    systemInputs_.push_back(name);
}

void FakeMidiPorts::RemoveInput(const wxString& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Remove(systemInputs_, name);
}

void FakeMidiPorts::AddOutput(const wxString& name, bool first)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An output added first shifts every other index up by one; an open output moves with it at
    // the next OutputCount.
    systemOutputs_.insert(first ? systemOutputs_.begin() : systemOutputs_.end(), name);
}

void FakeMidiPorts::RemoveOutput(const wxString& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Remove(systemOutputs_, name);
}

void FakeMidiPorts::FailOpen(const wxString& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert(name);
}

bool FakeMidiPorts::Deliver(int index, uint32_t word, MidiInKind kind)
{
    // The input is copied under mutex_ and the callback runs after that is released, while
    // deliverMutex_ stays held: CloseInput, InputCount and LoseAllPorts wait until the callback
    // returns.
    std::lock_guard<std::mutex> delivering(deliverMutex_);
    Input input;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = openInputs_.find(index);
        if (it == openInputs_.end() || !it->second.started)
            return false;
        input = it->second;
    }
    input.callback(kind, input.instance, word);
    return true;
}

bool FakeMidiPorts::DeliverOnThread(int index, const std::vector<uint32_t>& words, MidiInKind kind)
{
    bool all = true;
    std::thread system([&] {
        for (uint32_t word : words)
            all = Deliver(index, word, kind) && all;
    });
    system.join();
    return all;
}

std::vector<FakeMidiPorts::Sent> FakeMidiPorts::SentMessages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy, so the caller can read it while other threads go on sending.
    return sent_;
}

void FakeMidiPorts::ClearSent()
{
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
}

bool FakeMidiPorts::InputOpen(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openInputs_.count(index) != 0;
}

bool FakeMidiPorts::OutputOpen(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openOutputs_.count(index) != 0;
}

void FakeMidiPorts::LoseAllPorts()
{
    std::lock_guard<std::mutex> delivering(deliverMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    // With the last looks empty, the next count carries no open port over and sees each device as
    // new.
    openInputs_.clear();
    openOutputs_.clear();
    inputs_.clear();
    outputs_.clear();
    // A caller comparing this with an earlier value sees the loss even when the same names come
    // back.
    ++lost_;
}

uint64_t FakeMidiPorts::AllPortsLost() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

int FakeMidiPorts::InputCount()
{
    // As the real layer: an open input follows its device to its new place;
    // one whose device is gone is closed, after a delivery under way.
    std::lock_guard<std::mutex> delivering(deliverMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<wxString> listed = Listed(systemInputs_);
    // match[j] is the place in the last look of the device now at j, or below zero for a new one;
    // when B, open at 1, is matched from [A, B] to its place 0 in [B], match is [1] and B's input
    // is kept under key 0.
    const std::vector<int> match = MatchMidiPorts(inputs_, listed);
    std::map<int, Input> kept;
    for (size_t j = 0; j < match.size(); ++j) {
        auto it = match[j] >= 0 ? openInputs_.find(match[j]) : openInputs_.end();
        if (it != openInputs_.end())
            kept[static_cast<int>(j)] = it->second;
    }
    // The swap drops each open input whose device has no match; since deliverMutex_ is held, no
    // callback of a dropped input is running.
    openInputs_.swap(kept);
    inputs_ = std::move(listed);
    return static_cast<int>(inputs_.size());
}

wxString FakeMidiPorts::InputName(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return At(inputs_, index);
}

bool FakeMidiPorts::OpenInput(int index, MidiInputCallback callback, uintptr_t instance)
{
    // Closes any input open at that index first, outside mutex_ since CloseInput takes both locks;
    // a reopened input starts unstarted.
    CloseInput(index);
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted even when the open fails.
    ++openCalls_;
    const wxString name = At(inputs_, index);
    // A device removed from the system since the last count fails to open, though the snapshot
    // still lists it.
    const bool present = std::find(systemInputs_.begin(), systemInputs_.end(), name) != systemInputs_.end();
    if (!callback || name.empty() || !present || failing_.count(name))
        return false;
    // Open but not started: Deliver refuses it until StartInput.
    openInputs_[index] = Input{callback, instance, false};
    return true;
}

bool FakeMidiPorts::StartInput(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = openInputs_.find(index);
    if (it == openInputs_.end())
        return false;
    it->second.started = true;
    return true;
}

void FakeMidiPorts::CloseInput(int index)
{
    std::lock_guard<std::mutex> delivering(deliverMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    openInputs_.erase(index);
}

int FakeMidiPorts::OutputCount()
{
    // As the real layer: an open output follows its device to its new place;
    // one whose device is gone is closed.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<wxString> listed = Listed(systemOutputs_);
    const std::vector<int> match = MatchMidiPorts(outputs_, listed);
    std::set<int> kept;
    for (size_t j = 0; j < match.size(); ++j)
        if (match[j] >= 0 && openOutputs_.count(match[j]))
            kept.insert(static_cast<int>(j));
    openOutputs_.swap(kept);
    outputs_ = std::move(listed);
    return static_cast<int>(outputs_.size());
}

wxString FakeMidiPorts::OutputName(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return At(outputs_, index);
}

bool FakeMidiPorts::OpenOutput(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++openCalls_;
    // The old open state is dropped first, so a failed reopen leaves the output closed.
    openOutputs_.erase(index);
    const wxString name = At(outputs_, index);
    const bool present =
        std::find(systemOutputs_.begin(), systemOutputs_.end(), name) != systemOutputs_.end();
    if (name.empty() || !present || failing_.count(name))
        return false;
    openOutputs_.insert(index);
    return true;
}

bool FakeMidiPorts::SendShort(int index, uint32_t word)
{
    // The length comes from the status in the low byte and the bytes are recorded low byte first:
    // word 0x403C90, with a length of three, records 0x90, 0x3C, 0x40. A length of 0 refuses the
    // send.
    const int length = MidiShortMessageLength(static_cast<uint8_t>(word & 0xFF));
    Sent sent{index, {}};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (length == 0 || !openOutputs_.count(index))
            return false;
        for (int i = 0; i < length; ++i)
            sent.bytes.push_back(static_cast<uint8_t>((word >> (8 * i)) & 0xFF));
        sent_.push_back(sent);
    }
    // onSend runs after mutex_ is released, so it may call SentMessages without deadlock.
    if (onSend)
        onSend(sent);
    return true;
}

bool FakeMidiPorts::SendLong(int index, const uint8_t* data, size_t size)
{
    Sent sent{index, {}};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!data || size == 0 || !openOutputs_.count(index))
            return false;
        sent.bytes.assign(data, data + size);
        sent_.push_back(sent);
    }
    if (onSend)
        onSend(sent);
    return true;
}

void FakeMidiPorts::CloseOutput(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    openOutputs_.erase(index);
}
