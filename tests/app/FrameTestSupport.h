#pragma once
// Doubles the main frame's tests share.
#include "app/OrgLoadSteps.h"

#include <wx/event.h>
#include <wx/window.h>

#include <vector>

class OrgFile;

// Counts the writes of the user settings.
class CountingSaves : public OrgLoadSteps {
public:
    bool SaveSettings(OrgFile&) override
    {
        ++saves;
        return true;
    }
    int saves = 0;
};

// Records the id of every menu command that reaches `window`, before its own
// handlers run.
inline void RecordMenuCommands(wxWindow* window, std::vector<int>& delivered)
{
    window->Bind(wxEVT_MENU, [&delivered](wxCommandEvent& event) {
        delivered.push_back(event.GetId());
        event.Skip();
    });
}
