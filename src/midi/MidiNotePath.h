#pragma once
// Where MIDI reaches the organ's controls directly: the note path that plays the
// manuals on the MIDI input thread, the fan-out of one message to every control
// bound to a MIDI event, and the reset of MIDI-controlled state after an input
// time-out.
#include <array>
#include <cstddef>
#include <cstdint>

// The no-value mark: the value of a two-byte message (program change, channel
// pressure), never a real data byte.
constexpr int MidiNoValue = 0xFF;

// The organ keys that the keys of one MIDI input pressed: for each of its keys
// (a note, or a controller of a manual input played from controllers, on each
// of the 16 channels) the key index it holds on each manual. Its release lets
// go of exactly those, whatever changed while it was held: the transposition,
// a manual input's key shift, channel or range, the input a manual listens
// to. It belongs to one organ and forgets everything when another sounds.
// Fixed size; kept under the MIDI lock.
class MidiPressedKeys {
public:
    MidiPressedKeys() { Forget(); }

    // The slot of a key: `type` 0x90 for notes, 0xB0 for controllers.
    static int Slot(int type, int channel, int number)
    {
        return (type == 0xB0 ? Channels * 128 : 0) + channel * 128 + number;
    }
    // Forgets what was pressed in an organ other than the one numbered `serial`.
    void Follow(uint64_t serial)
    {
        if (serial != organ_)
            Forget();
        organ_ = serial;
    }
    void Forget()
    {
        for (auto& slot : keys_)
            slot.fill(None);
    }
    // The key index that slot `slot` holds on manual `manual`; None when none.
    uint8_t& At(int slot, int manual)
    {
        return keys_[static_cast<size_t>(slot)][static_cast<size_t>(manual)];
    }

    static constexpr int Channels = 16;
    static constexpr int Slots = 2 * Channels * 128;
    static constexpr int Manuals = 7;
    static constexpr uint8_t None = 0xFF;

private:
    uint64_t organ_ = 0;
    std::array<std::array<uint8_t, Manuals>, Slots> keys_;
};

// MIDI input thread, under the MIDI lock. Plays (or releases, for note-offs and
// All Notes Off / All Sound Off) the keys of every manual whose input's status
// byte the message carries, while the engine accepts MIDI keys. Allocates
// nothing and posts nothing. True when the loaded organ took the message (a
// note or controller while its sound runs), whether or not a manual listens;
// false when it went nowhere, as a note-off while the sound restarts.
// With the keys its input pressed (`pressed`), a key pressed is noted there,
// and a release lets go of the organ keys its press took, wherever the
// mapping of the moment leads; All Notes Off lets go of every key of the
// channel noted there before it does what it does without them.
bool ProcessMidiNoteInCallback(unsigned word, MidiPressedKeys* pressed = nullptr);

// GUI thread. Offers one message to every control bound to a MIDI event:
// `channel` 1..16, or 0 for the command-channel pass; `status` the full status
// byte (note-offs already note-ons); `value` the data byte or MidiNoValue.
void DispatchMidiToControls(int channel, int status, int number, int value);

// GUI thread. Stops, couplers, tremulants and divisional couplers off; lit
// divisionals and generals dark. Keys, pistons and collectives stay.
void ResetMidiControls();

// GUI thread. Hands a Setzer command to the main frame (EVT_ORG_SETZER_SELECT).
void PostSetzerCommand(int command, int value);
