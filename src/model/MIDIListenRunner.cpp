#include "model/MIDIListenRunner.h"

#include "platform/OrgReplaceable.h"

namespace {

// A test's double; removed before every test.
OrgReplaceable<MIDIListenRunner*> dialog_;
// The program's real dialog, kept across the resets between tests.
MIDIListenRunner* defaultDialog = nullptr;

} // namespace

MIDIListenRunner* GetMIDIListenRunner()
{
    MIDIListenRunner* dialog = dialog_.Installed();
    return dialog != nullptr ? dialog : defaultDialog;
}

MIDIListenRunner* SetMIDIListenRunner(MIDIListenRunner* dialog)
{
    return dialog_.Set(dialog);
}

void SetDefaultMIDIListenRunner(MIDIListenRunner* dialog)
{
    defaultDialog = dialog;
}

bool ShowMIDIListenDialog(wxWindow* parent, const wxString& title, int kind,
                          MIDIListenValues& values)
{
    MIDIListenRunner* dialog = GetMIDIListenRunner();
    return dialog != nullptr && dialog->Show(parent, title, kind, values);
}
