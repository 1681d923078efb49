#pragma once
// The function keys F1..F12 as the console plays them: which are held, the
// manual and octave they sound on, the key of the display that holds each,
// and the keys the display let go before their releases came.
#include <cstdint>
#include <functional>

class wxKeyEvent;

class PcFunctionKeys {
public:
    // Presses or releases one note on `manual`; answers the index of the
    // manual's key the note holds after a press, else -1.
    using Sender = std::function<int(int manual, int note, bool down)>;
    explicit PcFunctionKeys(Sender send);

    // Plays or releases a note for F1..F12; Ctrl with a digit chooses the
    // manual, the modifiers the octave (at every key event that passes
    // here). False when not handled.
    bool Play(const wxKeyEvent& event, bool down);
    // Lets go every key still held.
    void ReleaseAll();
    // Counts as up every key whose note the organ let go without the
    // console: Panic, the MIDI keyboard's All Notes Off or its release of the
    // same key, whichever thread did it.
    void ForgetTheOrganLetGo();
    // Ends every key held whose key the display says is up, wherever its
    // release went. Keys pressed through no display (their hardware code
    // unknown) are left to their releases. The release of a key so ended
    // is still to come when the program is behind, and the display's
    // repeats of the key sent before it with it: until it comes, a press of
    // the key while the display says it is up is such a repeat and plays
    // nothing.
    void EndTheKeyboardLetGo();
    bool AnyDown() const;
    // Whether a key the display knows is held: only then has the display
    // anything to say.
    bool AnyKnownToDisplay() const;

    int32_t octave = 2;
    int32_t manual = 1;
    uint8_t down[12] = {};
    // The key of the manual that each held key's press holds, -1 when it
    // reached none: the organ may let that key go without the console.
    int16_t keyIndex[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The hardware keycode of the key that pressed each held key, 0 when
    // unknown: its release is known by it whatever keysym the modifiers make
    // of it, and the display is asked whether it is still down.
    uint8_t code[12] = {};
    // The hardware keycode of each key the display let go before its release
    // came, until that release comes; else 0.
    uint8_t releaseToCome[12] = {};

private:
    // Lets go key F1 + i, held, on the manual and octave it sounds.
    void End(int i);
    // The held key that `event` is of: by its hardware keycode, else by its
    // key code; -1 when none.
    int HeldOf(const wxKeyEvent& event) const;
    // Whether a press of the key with hardware keycode `hw` is a repeat sent
    // before a release still to come (see EndTheKeyboardLetGo). A press
    // while the display says the key is down is a new hold: the key's
    // earlier release no longer stops its presses.
    bool RepeatBeforeItsRelease(uint8_t hw);
    void ReleaseCame(uint8_t hw);
    // The manual the keys play on exists in the organ loaded.
    bool ManualThere() const;

    Sender send_;
};
