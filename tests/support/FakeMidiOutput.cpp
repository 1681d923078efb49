// The MIDI output double over the program's MIDI manager; apart from the
// port double, which the engine's own test programs use without the manager.
#include "support/FakeMidiPorts.h"

#include "midi/OrgMidi.h"

#include <gtest/gtest.h>

// The fake layer lists "Out" and is installed before the manager is made and asked to open "Out"
// by name.
FakeMidiOutput::FakeMidiOutput()
{
    ports.AddOutput("Out");
    SetMidiPorts(&ports);
    midi = std::make_unique<OrgMidi>(false);
    wxString name = "Out";
    midi->OpenOutputByName(name);
    midi->Resume();
}

// The manager goes first, while the fake layer is still installed, so anything it does on its way
// out still reaches these ports.
FakeMidiOutput::~FakeMidiOutput()
{
    midi.reset();
    SetMidiPorts(nullptr);
}

std::vector<FakeMidiOutput::Message> FakeMidiOutput::Sent()
{
    // A stuck thread fails the test through EXPECT, but what was recorded so far is still
    // returned.
    EXPECT_TRUE(midi->WaitOutputIdle(5000)) << "the MIDI output thread got stuck";
    std::vector<Message> messages;
    for (const FakeMidiPorts::Sent& sent : ports.SentMessages()) {
        // Each record is cut or zero-padded to three values: bytes 0xC0 0x05 become {0xC0, 5, 0},
        // and a longer message keeps only its first three bytes.
        Message message{0, 0, 0};
        for (size_t i = 0; i < sent.bytes.size() && i < message.size(); ++i)
            message[i] = sent.bytes[i];
        messages.push_back(message);
    }
    return messages;
}

void FakeMidiOutput::Clear()
{
    // Waits for queued sends first, so that none is recorded after the clear; the wait's result is
    // not checked here.
    midi->WaitOutputIdle(5000);
    ports.ClearSent();
}

std::vector<std::pair<int16_t, bool>> FeedbackRecorder::Lamps()
{
    std::vector<std::pair<int16_t, bool>> lamps;
    // Only note-ons (status 0x9n) count; channel 2, note 0x24, velocity 0x40 gives code 2 << 8 |
    // 36 = 548, lit because any non-zero velocity counts as lit.
    for (const Message& m : Sent())
        if ((m[0] & 0xF0) == 0x90)
            lamps.emplace_back(static_cast<int16_t>((m[0] & 0x0F) << 8 | m[1]), m[2] != 0);
    return lamps;
}
