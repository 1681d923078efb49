/*
 * Holds the frame's dialog launchers behind a replaceable holder, dialogs_, which is built from
 * DefaultDialogs; that function creates its static instance on first call. GetFrameDialogs returns
 * the held instance, and SetFrameDialogs passes another one to the holder and returns what its Set
 * gives back. Each Show method returns the dialog's result, or wxID_CANCEL or false.
 */
#include "app/FrameDialogs.h"

#include "app/OrgProperties.h"
#include "console/CrescendoDlg.h"
#include "console/SetzerDlg.h"
#include "files/OrgFile.h"
#include "foundation/OrgReplaceable.h"
#include "app/WavDump.h"

#include <wx/defs.h>

namespace {

FrameDialogs& DefaultDialogs()
{
    static FrameDialogs dialogs;
    return dialogs;
}

OrgReplaceable<FrameDialogs*> dialogs_(DefaultDialogs);

} // namespace

int FrameDialogs::ShowProperties(wxWindow* parent)
{
    // With theOrgan null, no dialog opens and the caller gets wxID_CANCEL, as if the dialog were
    // cancelled.
    if (theOrgan == nullptr)
        return wxID_CANCEL;
    OrgProperties dialog(parent);
    return dialog.ShowModal();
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

// The global qualifier picks the free function; unqualified, the name would find this member and
// make it call itself.
void FrameDialogs::ShowWaveDump()
{
    ::ShowWaveDump();
}

FrameDialogs& GetFrameDialogs()
{
    return dialogs_.Get();
}

FrameDialogs* SetFrameDialogs(FrameDialogs* dialogs)
{
    return dialogs_.Set(dialogs);
}
