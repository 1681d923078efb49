/*
 * Plays organ keys from MIDI on the input thread and offers messages to the organ's other controls
 * on the GUI thread. ProcessMidiNoteInCallback maps a word through the six manual inputs' group
 * words, key ranges, key shift and transposition to each listening manual's SetKeyState. Given a
 * MidiPressedKeys, it records the resulting key index per slot and manual, so that the release
 * undoes exactly that press. DispatchMidiToControls walks every control bound to a MIDI event,
 * ResetMidiControls turns them off, and PostSetzerCommand hands commands to the main frame.
 */
#include "midi/MidiNotePath.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "model/ManualRange.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgLocker.h"
#include "model/OrgManual.h"
#include "model/OrgRedrawSink.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/OrgSound.h"

// None must lie above every key index so that a held key is never mistaken for an empty mark.
static_assert(OrgManual::KeyCount < MidiPressedKeys::None,
              "a key index fits beside the mark of none");
static_assert(MidiPressedKeys::Manuals == sizeof(OrgFile::Manuals) / sizeof(OrgFile::Manuals[0]),
              "a place for every manual");

namespace {

constexpr int FirstManualInput = 8; // functions 8..13: manual inputs 1..6

// A manual input's number byte shifts its keys: up to 127 by that many
// semitones, from 128 on by (byte - 140), so 128 is an octave down.
int KeyShift(int numberByte)
{
    return numberByte <= 127 ? numberByte : numberByte - 140;
}

int GroupWord(int function)
{
    // Without an engine, every function reads as unassigned.
    return theSound ? theSound->midiGroups[function].load(std::memory_order_relaxed) : 0;
}

// The drawstop rule takes -1 for a message without value byte.
int DrawstopValue(int value)
{
    return value == MidiNoValue ? -1 : value;
}

template <class Control>
bool SameTypeAndChannel(const Control& control, int type, int channel)
{
    return control.midiType == type && control.midiChannel == channel;
}

void DarkenLit(OrgPushbutton& button)
{
    // Only a lit button changes, so a reset posts no redraw for buttons already dark.
    if (!button.lit)
        return;
    button.lit = false;
    PostRedrawNotice(OrgRedrawKind::ButtonChanged, &button);
}

// Lets go of the organ keys that slot `slot` of an input pressed. A manual
// outside the organ's range now is no longer played: its keys are not ours
// to touch (the editor may be rewriting it), and it holds nothing of ours.
void ReleasePressed(OrgFile& organ, MidiPressedKeys& pressed, int slot)
{
    const int first = FirstManualAcquired(organ), last = LastManualAcquired(organ);
    for (int m = 0; m < MidiPressedKeys::Manuals; ++m) {
        uint8_t& held = pressed.At(slot, m);
        if (held == MidiPressedKeys::None)
            continue;
        if (m >= first && m <= last)
            organ.Manuals[m].ReleaseKeyAtIndex(held);
        // The mark is cleared even for a manual outside the range, so the slot carries no stale
        // index into later presses.
        held = MidiPressedKeys::None;
    }
}

} // namespace

bool ProcessMidiNoteInCallback(unsigned word, MidiPressedKeys* pressed)
{
    int status = static_cast<int>(word & 0xFF);
    const int number = static_cast<int>((word >> 8) & 0xFF);
    int velocity = static_cast<int>((word >> 16) & 0xFF);
    // This is the same decoding as the GUI dispatcher: note-offs become note-ons with velocity 0.
    if (status <= 0x8F) {
        status += 0x10;
        velocity = 0;
    }
    // While the sound is not running nothing is taken, releases included.
    if (!theSound || !theSound->organSounding.load(std::memory_order_relaxed))
        return false;
    const int type = status & 0xF0;
    if (type != 0x90 && type != 0xB0)
        return false;
    OrgFile* organ = theOrgan;
    if (!organ)
        return false;
    // Follow runs before any slot is read, so indices recorded under another organ are dropped
    // rather than released on this one.
    if (pressed)
        pressed->Follow(organ->serial);
    const int channel = status & 0x0F;

    // Controllers 120 and 123 (All Sound Off, All Notes Off) first release all 256 noted slots of
    // the channel, notes and controllers alike.
    if (type == 0xB0 && (number == 0x78 || number == 0x7B)) {
        if (pressed)
            for (int n = 0; n < 128; ++n) {
                ReleasePressed(*organ, *pressed, MidiPressedKeys::Slot(0x90, channel, n));
                ReleasePressed(*organ, *pressed, MidiPressedKeys::Slot(0xB0, channel, n));
            }
        for (int m = FirstManualAcquired(*organ), last = LastManualAcquired(*organ); m <= last;
             ++m) {
            OrgManual& manual = organ->Manuals[m];
            const int input = manual.midiInput;
            if (input < 1 || input > 6)
                continue;
            // ORing the input's status byte with 0xB0 turns a note status into the controller
            // status of the same channel, e.g. 0x92 into 0xB2. A manual played from notes on that
            // channel therefore answers these controllers too.
            if ((((GroupWord(input + FirstManualInput - 1) >> 8) & 0xFF) | 0xB0) != status)
                continue;
            // By key index: a note would pass the short-octave step again and
            // release another key.
            for (int k = 0; k < manual.accessibleKeyCount && k < OrgManual::KeyCount; ++k)
                if (manual.keyStates[k] & 1)
                    manual.ReleaseKeyAtIndex(k);
        }
        return true;
    }

    // Numbers above 127 have no slot and pass without bookkeeping.
    const int slot = number < 128 ? MidiPressedKeys::Slot(type, channel, number) : -1;
    // Without bookkeeping, a release instead goes through the mapping below with velocity 0.
    if (pressed && slot >= 0 && velocity == 0) {
        // What the press took, not what the mapping of the moment leads to:
        // it may have changed while the key was held.
        ReleasePressed(*organ, *pressed, slot);
        return true;
    }
    const int transpose = theSound->transpose.load(std::memory_order_relaxed);
    for (int i = FirstManualInput; i < FirstManualInput + 6; ++i) {
        const int code = GroupWord(i);
        // A manual input listens when its group word's status byte equals this one, channel
        // included.
        if (((code >> 8) & 0xFF) != status)
            continue;
        // The engine's copies: the settings store is the GUI thread's.
        const int low = theSound->manualKeyLow[i - FirstManualInput].load(std::memory_order_relaxed);
        const int high = theSound->manualKeyHigh[i - FirstManualInput].load(std::memory_order_relaxed);
        if (number < low || number > high)
            continue;
        // For example, key 60 on an input whose number byte is 128, with transposition 2, plays
        // note 60 - 12 + 2 = 50.
        const int note = number + KeyShift(code & 0xFF) + transpose;
        for (int m = FirstManualAcquired(*organ), last = LastManualAcquired(*organ); m <= last;
             ++m) {
            OrgManual& manual = organ->Manuals[m];
            if (!manual.displayed || manual.midiInput != i - FirstManualInput + 1)
                continue;
            const int key = manual.SetKeyState(note, velocity, false, nullptr);
            if (!pressed || slot < 0)
                continue;
            uint8_t& held = pressed->At(slot, m);
            // Pressed again where the mapping now leads elsewhere: the key
            // pressed before would have no release left.
            if (held != MidiPressedKeys::None && held != key)
                manual.ReleaseKeyAtIndex(held);
            // A negative result from SetKeyState is stored as None, so its later release touches
            // nothing.
            held = key >= 0 ? static_cast<uint8_t>(key) : MidiPressedKeys::None;
        }
    }
    return true;
}

void DispatchMidiToControls(int channel, int status, int number, int value)
{
    OrgFile* organ = theOrgan;
    if (!organ)
        return;
    const int type = status & 0xF0;
    const int drawValue = DrawstopValue(value);
    // Drawstops compare against drawValue, where a two-byte message reads as -1. When compareType
    // is false, collectives, the bass and discant couplers and the locker match any message type.
    auto offerDrawstop = [&](OrgDrawstop& control, bool compareType) {
        if (compareType && control.midiType != type)
            return false;
        return control.midiChannel == channel && control.MatchesMidi(number, drawValue);
    };
    // Buttons take the raw value, MidiNoValue included, and are operated on any match.
    auto offerButton = [&](OrgPushbutton& button) {
        if (button.midiChannel == channel && button.MatchesMidi(number, value))
            button.Operate(0);
    };

    for (int m = FirstManualAcquired(*organ), last = LastManualAcquired(*organ); m <= last; ++m) {
        OrgManual& manual = organ->Manuals[m];
        for (auto& stop : manual.stops)
            if (offerDrawstop(*stop, true))
                stop->Operate();
        for (auto& coupler : manual.couplers)
            if (offerDrawstop(*coupler, true))
                coupler->Operate();
        // The command-channel pass (channel 0) skips divisionals; ProcessMidiMessage reaches
        // channel-0 divisionals through the manual inputs instead.
        if (channel != 0)
            for (auto& divisional : manual.divisionals)
                offerButton(*divisional);
    }
    for (auto& tremulant : organ->Tremulants) {
        // Every controller message is handed to each tremulant before its drawstop match.
        if (type == 0xB0)
            tremulant->HandleMidiController(channel, number, value);
        if (offerDrawstop(*tremulant, true))
            tremulant->Operate();
    }
    for (auto& coupler : organ->DivisionalCouplers)
        if (offerDrawstop(*coupler, true))
            coupler->Operate();
    for (auto& general : organ->Generals)
        offerButton(*general);
    for (auto& general : organ->FixGenerals)
        offerButton(*general);
    for (auto& piston : organ->Pistons)
        offerButton(*piston);
    for (auto* collectives : {&organ->CollAdd, &organ->CollSub})
        for (auto& collective : *collectives)
            if (offerDrawstop(*collective, false))
                collective->Push();
    if (organ->GeneralClear)
        offerButton(*organ->GeneralClear);
    if (organ->GeneralMain)
        offerButton(*organ->GeneralMain);
    if (organ->BassCoupler && offerDrawstop(*organ->BassCoupler, false))
        organ->BassCoupler->Operate();
    if (organ->DiscantCoupler && offerDrawstop(*organ->DiscantCoupler, false))
        organ->DiscantCoupler->Operate();
    if (organ->Locker && offerDrawstop(*organ->Locker, false))
        organ->Locker->Operate();
}

void ResetMidiControls()
{
    OrgFile* organ = theOrgan;
    if (!organ)
        return;
    // Only manuals in the acquired range are reset; fixed generals and pistons are not touched.
    for (int m = FirstManualAcquired(*organ), last = LastManualAcquired(*organ); m <= last; ++m) {
        OrgManual& manual = organ->Manuals[m];
        // Stops, couplers and tremulants are forced off whatever their state, while buttons only
        // lose their light.
        for (auto& stop : manual.stops)
            stop->SetState(false);
        for (auto& coupler : manual.couplers)
            coupler->SetState(false);
        for (auto& divisional : manual.divisionals)
            DarkenLit(*divisional);
    }
    for (auto& tremulant : organ->Tremulants)
        tremulant->SetState(false);
    for (auto& coupler : organ->DivisionalCouplers)
        coupler->SetState(false);
    for (auto& general : organ->Generals)
        DarkenLit(*general);
}

void PostSetzerCommand(int command, int value)
{
    // The command travels in the event's int and the value, such as a keypad block's code, in its
    // extra long. Nothing runs until the main frame processes the event.
    OrgEvent event(EVT_ORG_SETZER_SELECT, 0);
    event.SetInt(command);
    event.SetExtraLong(value);
    PostOrgEvent(OrgEventTarget::MainFrame, event);
}
