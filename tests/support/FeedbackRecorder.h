#pragma once
// A MIDI output that records the lamps sent to it (feedback code, on) and
// drops everything else. Installed for its lifetime.
#include "midi/MidiOutSeam.h"

#include <cstdint>
#include <utility>
#include <vector>

class FeedbackRecorder : public MidiOutSeam {
public:
    FeedbackRecorder() { SetMidiOutSeam(this); }
    ~FeedbackRecorder() override { SetMidiOutSeam(nullptr); }
    void SendShortFirst(uint8_t, uint8_t, uint8_t) override {}
    void SendFeedback(int16_t code, bool on) override { sent.emplace_back(code, on); }

    std::vector<std::pair<int16_t, bool>> sent;
};
