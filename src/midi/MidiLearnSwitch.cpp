/*
 * Sets and clears the engine's learn switch and receiver. The destructor clears the receiver only
 * if it is still this holder's, which leaves a newer dialog's Start intact.
 */
#include "midi/MidiLearnSwitch.h"

#include "sound/OrgSound.h"

MidiLearnSwitch::~MidiLearnSwitch()
{
    Stop();
    if (theSound != nullptr) {
        wxEvtHandler* mine = receiver_;
        theSound->midiLearnTarget.compare_exchange_strong(mine, nullptr);
    }
}

void MidiLearnSwitch::Start()
{
    if (theSound == nullptr)
        return;
    theSound->midiLearnTarget.store(receiver_);
    theSound->midiLearn.store(true);
}

void MidiLearnSwitch::Stop()
{
    if (theSound != nullptr)
        theSound->midiLearn.store(false);
}
