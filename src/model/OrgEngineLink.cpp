/*
 * Forwards each engine request to the link installed through SetOrgEngineLink, which is kept in an
 * atomic pointer so that any thread can read it. Each forwarder loads the pointer once and calls
 * the link when one is installed; otherwise it does nothing or returns 0.
 */
#include "model/OrgEngineLink.h"

#include <atomic>

namespace {

// Read on the MIDI, audio and GUI threads; written at static initialisation.
std::atomic<OrgEngineLink*> installed{nullptr};

} // namespace

void SetOrgEngineLink(OrgEngineLink* link)
{
    installed.store(link);
}

OrgEngineLink* GetOrgEngineLink()
{
    return installed.load();
}

int32_t MidiGroupWord(int function)
{
    // A single load into a local keeps the null check and the call on the same link, even if
    // another thread installs a different link in between.
    OrgEngineLink* link = installed.load();
    return link ? link->MidiGroupWord(function) : 0;
}

void SetMidiGroupWord(int function, int32_t word)
{
    if (OrgEngineLink* link = installed.load())
        link->SetMidiGroupWord(function, word);
}

int32_t ManualMidiOutWord(int input)
{
    OrgEngineLink* link = installed.load();
    return link ? link->ManualMidiOutWord(input) : 0;
}

void SetManualMidiOutWord(int input, int32_t word)
{
    if (OrgEngineLink* link = installed.load())
        link->SetManualMidiOutWord(input, word);
}

int ShortOctaveMode()
{
    OrgEngineLink* link = installed.load();
    return link ? link->ShortOctaveMode() : 0;
}

void RestartSound()
{
    if (OrgEngineLink* link = installed.load())
        link->RestartSound();
}

void SetAnalogInputValue(int input, int value, bool post)
{
    if (OrgEngineLink* link = installed.load())
        link->SetAnalogInputValue(input, value, post);
}

int GetAnalogInputValue(int input)
{
    OrgEngineLink* link = installed.load();
    return link ? link->GetAnalogInputValue(input) : 0;
}

void PlayPipe(PipeSample& sample, int velocity, int pipe, OrgStop& stop, OrgManual& manual)
{
    if (OrgEngineLink* link = installed.load())
        link->PlayPipe(sample, velocity, pipe, stop, manual);
}
