/*
 * Forwards status-line reports to the toolbar through one function-local listener. Each call looks
 * the toolbar up anew, and while GetToolbar returns null the report is dropped.
 */
#include "console/ToolbarStatusDisplay.h"

#include "console/OrgToolbar.h"

namespace {

class ToolbarDisplay final : public OrgStatusLineListener {
public:
    void SetStatusText(const wxString& text) override
    {
        if (OrgToolbar* toolbar = GetToolbar())
            toolbar->SetStatusText(text);
    }
    void SetProgress(int percent) override
    {
        if (OrgToolbar* toolbar = GetToolbar())
            toolbar->SetProgress(percent);
    }
    void SetProgressStyle(int style) override
    {
        if (OrgToolbar* toolbar = GetToolbar())
            toolbar->SetProgressStyle(style);
    }
};

} // namespace

OrgStatusLineListener& ToolbarStatusDisplay()
{
    static ToolbarDisplay display;
    return display;
}
