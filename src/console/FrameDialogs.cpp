#include "console/FrameDialogs.h"

#include "console/CrescendoDlg.h"
#include "console/SetzerDlg.h"
#include "foundation/OrgGlobals.h"

#include <wx/defs.h>

namespace {

FrameDialogs neutralDialogs;
FrameDialogs* defaultDialogs = &neutralDialogs;
FrameDialogs* installed = nullptr;

const OrgResetHook resetFrameDialogs([] { installed = nullptr; });

} // namespace

// The application's own windows (the properties, the wave dump) come with its
// implementation (SetDefaultFrameDialogs); here they show nothing.
int FrameDialogs::ShowProperties(wxWindow*)
{
    return wxID_CANCEL;
}
// Windows not built yet: nothing shown, nothing to act on.
int FrameDialogs::ShowSetzerSettings(wxWindow* parent)
{
    return ShowSetzerDlg(parent);
}
bool FrameDialogs::ShowCrescSettings(wxWindow* parent)
{
    return ShowCrescendoDlg(parent);
}
int FrameDialogs::ShowBalances(wxWindow*)
{
    return wxID_CANCEL;
}
int FrameDialogs::ShowIntonation(wxWindow*, const std::function<void()>&)
{
    return wxID_CANCEL;
}
bool FrameDialogs::ShowDispositionsSettings(wxWindow*)
{
    return false;
}
int FrameDialogs::ShowMidiSettings(wxWindow*)
{
    return wxID_CANCEL;
}
int FrameDialogs::ShowAudioSettings(wxWindow*, bool)
{
    return wxID_CANCEL;
}
int FrameDialogs::ShowReverbSettings(wxWindow*)
{
    return wxID_CANCEL;
}
int FrameDialogs::ShowPreferences(wxWindow*)
{
    return wxID_CANCEL;
}
int FrameDialogs::ShowStopSettings(wxWindow*)
{
    return wxID_CANCEL;
}
int FrameDialogs::ShowTuneSettings(wxWindow*)
{
    return wxID_CANCEL;
}

void FrameDialogs::ShowWaveDump() {}

FrameDialogs& GetFrameDialogs()
{
    return installed != nullptr ? *installed : *defaultDialogs;
}

void SetDefaultFrameDialogs(FrameDialogs* dialogs)
{
    defaultDialogs = dialogs != nullptr ? dialogs : &neutralDialogs;
}

void SetFrameDialogs(FrameDialogs* dialogs)
{
    installed = dialogs;
}
