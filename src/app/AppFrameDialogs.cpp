#include "app/AppFrameDialogs.h"

#include "app/OrgProperties.h"
#include "app/WavDump.h"
#include "files/OrgFile.h"
#include "settings/DispoSettingsDlg.h"
#include "settings/PrefSettingsDlg.h"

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

    bool ShowDispositionsSettings(wxWindow* parent) override
    {
        DispoSettingsDlg dialog(parent);
        return dialog.RunModal();
    }

    int ShowPreferences(wxWindow* parent) override
    {
        PrefSettingsDlg dialog(parent);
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
