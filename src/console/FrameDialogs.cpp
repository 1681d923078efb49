#include "console/FrameDialogs.h"

#include "console/CrescendoDlg.h"
#include "console/SetzerDlg.h"
#include "platform/OrgReplaceable.h"

#include <wx/defs.h>

namespace {

FrameDialogs neutralDialogs;
// The application's implementation, kept across the resets between tests.
FrameDialogs* defaultDialogs = &neutralDialogs;

FrameDialogs& DefaultDialogs()
{
    return *defaultDialogs;
}

OrgReplaceable<FrameDialogs*> dialogs_(DefaultDialogs);

} // namespace

// The windows of higher folders (the application's own, the settings and
// intonation dialogs) come with the application's implementation
// (SetDefaultFrameDialogs); here they show nothing and answer Cancel. The
// console's own grids open here.
int FrameDialogs::ShowProperties(wxWindow*)
{
    return wxID_CANCEL;
}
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
    return dialogs_.Get();
}

void SetDefaultFrameDialogs(FrameDialogs* dialogs)
{
    defaultDialogs = dialogs != nullptr ? dialogs : &neutralDialogs;
}

FrameDialogs* SetFrameDialogs(FrameDialogs* dialogs)
{
    return dialogs_.Set(dialogs);
}
