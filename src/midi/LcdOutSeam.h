#pragma once
// What the Setzer asks of the LCD output: show the Setzer number on the
// console's LCD and 7-segment drivers. The MIDI subsystem installs itself;
// tests install a recording double. Without one nothing is shown.
class LcdOutSeam {
public:
    virtual ~LcdOutSeam() = default;
    virtual void ShowSetzerNumber(int number) = 0;
};

// The installed output, or null. Not owned; reset to null between tests.
LcdOutSeam* GetLcdOutSeam();
void SetLcdOutSeam(LcdOutSeam* lcd);

// Forwards to the installed output; nothing without one.
void LcdShowSetzerNumber(int number);
