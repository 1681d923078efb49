#include "app/AppFrameDialogs.h"

#include "app/OrgProperties.h"
#include "app/WavDump.h"
#include "files/OrgFile.h"
#include "settings/BalancesDlg.h"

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

    int ShowBalances(wxWindow* parent) override
    {
        BalancesDlg dialog(parent);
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
