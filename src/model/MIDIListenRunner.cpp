#include "model/MIDIListenRunner.h"

#include "platform/OrgReplaceable.h"

namespace {
// A test's double, removed before every test, else the program's real
// dialog, kept across the resets between tests.
OrgReplaceable<MIDIListenRunner*> dialog_;
} // namespace

MIDIListenRunner* GetMIDIListenRunner()
{
    return dialog_.Find();
}

MIDIListenRunner* SetMIDIListenRunner(MIDIListenRunner* dialog)
{
    return dialog_.Set(dialog);
}

void SetDefaultMIDIListenRunner(MIDIListenRunner* dialog)
{
    dialog_.SetDefault(dialog);
}

bool ShowMIDIListenDialog(wxWindow* parent, const wxString& title, int kind,
                          MIDIListenValues& values)
{
    MIDIListenRunner* dialog = GetMIDIListenRunner();
    return dialog != nullptr && dialog->Show(parent, title, kind, values);
}
