#include "foundation/OrgPrompt.h"

#include "foundation/OrgGlobals.h"

#include <wx/msgdlg.h>

namespace {

class WxPrompt final : public OrgPrompt {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent) override
    {
        return wxMessageBox(message, caption, style, parent);
    }
};

WxPrompt realPrompt;
OrgPrompt* currentPrompt = nullptr;

const OrgResetHook resetPrompt([] { currentPrompt = nullptr; });

} // namespace

OrgPrompt& GetPrompt()
{
    return currentPrompt ? *currentPrompt : realPrompt;
}

void SetPrompt(OrgPrompt* prompt)
{
    currentPrompt = prompt;
}
