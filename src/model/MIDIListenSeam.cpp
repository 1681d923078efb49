#include "model/MIDIListenSeam.h"

#include "platform/OrgReplaceable.h"

namespace {

OrgReplaceable<MIDIListenSeam*> dialog_;

} // namespace

MIDIListenSeam* GetMIDIListenSeam()
{
    return dialog_.Find();
}

MIDIListenSeam* SetMIDIListenSeam(MIDIListenSeam* dialog)
{
    return dialog_.Set(dialog);
}

bool ShowMIDIListenDialog(wxWindow* parent, const wxString& title, int kind,
                          MIDIListenValues& values)
{
    MIDIListenSeam* dialog = dialog_.Find();
    return dialog != nullptr && dialog->Show(parent, title, kind, values);
}
