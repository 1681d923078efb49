#pragma once
// The MIDI-listen dialog as a test double: records every showing (title, kind
// and the values it was shown with) and, when `confirm` is set, answers OK
// with `answer` (or, when `edit` is set, with the shown values as `edit`
// changes them). Installs itself for its lifetime (the dialog installed before
// comes back afterwards).
#include "platform/OrgReplaceable.h"
#include "model/MIDIListenRunner.h"

#include <functional>
#include <vector>

class ScriptedMidiListen : public MIDIListenRunner {
public:
    struct Run {
        wxString title;
        int kind = -1;
        MIDIListenValues preset; // the values the dialog was shown with
    };

    ScriptedMidiListen() : install_(SetMIDIListenRunner, this) {}
    ScriptedMidiListen(const ScriptedMidiListen&) = delete;
    ScriptedMidiListen& operator=(const ScriptedMidiListen&) = delete;

    bool Show(wxWindow*, const wxString& title, int kind, MIDIListenValues& values) override
    {
        runs.push_back({title, kind, values});
        if (!confirm)
            return false;
        if (edit)
            edit(values);
        else
            values = answer;
        return true;
    }
    // The last showing; there must have been one.
    const Run& Last() const { return runs.back(); }

    bool confirm = true;
    MIDIListenValues answer;
    std::function<void(MIDIListenValues&)> edit; // the user's changes before OK
    std::vector<Run> runs;

private:
    OrgScopedSet<MIDIListenRunner*> install_;
};
