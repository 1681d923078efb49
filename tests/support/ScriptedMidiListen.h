#pragma once
// The MIDI-listen dialog as a test double: records what it was shown with and,
// when `confirm` is set, answers OK with `answer`.
#include "model/MIDIListenSeam.h"

class ScriptedMidiListen : public MIDIListenSeam {
public:
    ScriptedMidiListen() { SetMIDIListenSeam(this); }
    ~ScriptedMidiListen() override { SetMIDIListenSeam(nullptr); }
    bool Show(wxWindow*, const wxString& title, int kind, MIDIListenValues& values) override
    {
        shownTitle = title;
        shownKind = kind;
        shown = values;
        if (!confirm)
            return false;
        values = answer;
        return true;
    }
    bool confirm = true;
    MIDIListenValues answer;
    MIDIListenValues shown;
    wxString shownTitle;
    int shownKind = -1;
};
