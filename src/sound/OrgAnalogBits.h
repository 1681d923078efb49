#pragma once
// The nine analog inputs: 0 the crescendo position, 1 the main volume, 2..7
// the enclosures on MIDI input 1..6, 8 the fine tuning. Each holds one value
// (0..255; MIDI gives 0..127) and can be fed from up to five MIDI events, its
// bits, whose on/off pattern picks one of 32 levels through the input's order
// table. Every change of level is reported back to the console as Note On
// commands. The continuous functions "Crescendo", "Main volume", "Finetune",
// "Cresc SET" and "Cresc-off" are handled here too.
//
// The engine owns the one instance (OrgSound::analogBits). GUI thread only.
#include "model/OrgEngineLink.h"

#include <wx/string.h>

#include <cstdint>

class OrgEvent;

// The characters of an order text: "0".."9" levels 0..9, "A".."V" 10..31,
// "x" no level.
extern const char AnalogOrderAlphabet[];

// An order entry of 32 or more means: the pattern has no level.
constexpr int AnalogNoLevel = 32;

// Reads an order text into 32 entries: characters match exactly (upper case
// only), a foreign character gives no level, positions past the end level 0.
void ParseAnalogOrder(const wxString& text, uint8_t order[32]);
// The 32-character text of `order`; entries of 32 or more as "x".
wxString AnalogOrderText(const uint8_t order[32]);

class OrgAnalogBits {
public:
    static constexpr int InputCount = 9;
    static constexpr int BitCount = 5;
    static constexpr int LevelCount = 32;

    // Reads the bit events, orders and output commands from the settings
    // store (all 0 / empty without one).
    OrgAnalogBits();

    int GetBitEvent(int input, int bit) const;
    void SetBitEvent(int input, int bit, int code);
    int GetOrder(int input, int pattern) const;
    void SetOrder(int input, int pattern, int level);
    // Between these, order changes are not written; EndUpdate writes the
    // input's text whether it changed or not.
    void BeginUpdate();
    void EndUpdate(int input);
    wxString GetOrderText(int input) const;
    int GetOutCmd(int input, int level) const;
    void SetOutCmd(int input, int level, int command);

    // The input's current value and bit pattern; 0 outside 0..8.
    int GetInputValue(int input) const;
    int GetBitPattern(int input) const;

    // One three-byte channel message from the input dispatcher, Note Off
    // already turned into Note On with value 0.
    void HandleMidiEvent(int status, int data1, int value);
    // Applies `value` to `input`; a call nested inside another does nothing.
    // `post` asks for the program events that tell the GUI.
    void SetInputValue(int input, int value, bool post);
    // Sends the output commands between the last sent and the current level.
    void SendOutCommands(int input);
    // The same for the input a posted program event is about.
    void SendOutCommandsForEvent(const OrgEvent& event);

private:
    void StoreOrderText(int input);

    bool batch_ = false;
    bool busy_ = false;
    uint16_t bitEvents_[InputCount][BitCount] = {};
    uint8_t order_[InputCount][LevelCount] = {};
    uint8_t patterns_[InputCount] = {};
    uint8_t sent_[InputCount] = {};
    uint8_t current_[InputCount] = {};
    uint16_t outCmds_[InputCount][LevelCount] = {};
};
