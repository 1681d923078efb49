#include "model/MIDIListenSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

MIDIListenSeam* dialog_ = nullptr;
const OrgResetHook hook([] { dialog_ = nullptr; });

} // namespace

MIDIListenSeam* GetMIDIListenSeam()
{
    return dialog_;
}

void SetMIDIListenSeam(MIDIListenSeam* dialog)
{
    dialog_ = dialog;
}

bool ShowMIDIListenDialog(wxWindow* parent, const wxString& title, int kind,
                          MIDIListenValues& values)
{
    return dialog_ != nullptr && dialog_->Show(parent, title, kind, values);
}
