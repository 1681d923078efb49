#include "model/MIDIListenSeam.h"

#include "platform/OrgReplaceable.h"

namespace {

// A test's double; removed before every test.
OrgReplaceable<MIDIListenSeam*> dialog_;
// The program's real dialog, kept across the resets between tests.
MIDIListenSeam* defaultDialog = nullptr;

} // namespace

MIDIListenSeam* GetMIDIListenSeam()
{
    MIDIListenSeam* dialog = dialog_.Installed();
    return dialog != nullptr ? dialog : defaultDialog;
}

MIDIListenSeam* SetMIDIListenSeam(MIDIListenSeam* dialog)
{
    return dialog_.Set(dialog);
}

void SetDefaultMIDIListenSeam(MIDIListenSeam* dialog)
{
    defaultDialog = dialog;
}

bool ShowMIDIListenDialog(wxWindow* parent, const wxString& title, int kind,
                          MIDIListenValues& values)
{
    MIDIListenSeam* dialog = GetMIDIListenSeam();
    return dialog != nullptr && dialog->Show(parent, title, kind, values);
}
