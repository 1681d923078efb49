#include "app/AppFrameDialogs.h"

#include "app/OrgProperties.h"
#include "app/WavDump.h"
#include "files/OrgFile.h"
#include "app/ShortcutDlg.h"
#include "settings/MidiSettingsDlg.h"
#include "settings/StopSettingsDlg.h"

#include <wx/defs.h>

namespace {

class ProgramFrameDialogs final : public FrameDialogs {
public:
    int ShowProperties(wxWindow* parent) override
    {
        if (theOrgan == nullptr)
            return wxID_CANCEL;
        OrgProperties dialog(parent);
        return dialog.ShowModal();
    }

    int ShowMidiSettings(wxWindow* parent) override
    {
        MidiSettingsDlg dialog(parent);
        return dialog.ShowModal();
    }

    int ShowStopSettings(wxWindow* parent) override
    {
        StopSettingsDlg dialog(parent, ShortcutText);
        return dialog.ShowModal();
    }

    void ShowWaveDump() override { ::ShowWaveDump(); }
};

} // namespace

FrameDialogs& AppFrameDialogs()
{
    static ProgramFrameDialogs dialogs;
    return dialogs;
}
