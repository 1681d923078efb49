#pragma once
// The MIDI subsystem's analog inputs as the enclosures see them. An enclosure
// that moves tells its input (number midiInputNumber + 1) the new position; the
// input remembers it, moves every enclosure on the same input and posts an
// enclosure-changed notice for each. The MIDI subsystem installs its own
// inputs; until it does, a stand-in that does exactly that for the enclosure
// inputs 2..7 answers.
class AnalogInputSeam {
public:
    virtual ~AnalogInputSeam() = default;
    // Ignored while a call is already running (the enclosures call back into
    // it from SetValue); `post` asks for the enclosure-changed notices.
    virtual void SetInputValue(int input, int value, bool post) = 0;
};

// The installed inputs, or null. Not owned; reset to null between tests.
AnalogInputSeam* GetAnalogInputSeam();
void SetAnalogInputSeam(AnalogInputSeam* inputs);

// Forwards to the installed inputs, or to the stand-in without any.
void SetAnalogInputValue(int input, int value, bool post);
// The stand-in's last value of input 0..8; 0 for an input never set or outside.
int GetAnalogInputValue(int input);
