#pragma once
// The console panel as the model sees it: records every call in order, as
// text ("RebuildConsole(0,0)", "RefreshAll", "SetContextControl",
// "PopupMenu") and by kind, answers the layout questions with the values a
// test sets, and installs itself for its lifetime (the one installed before
// comes back afterwards).
#include "model/ConsolePanelLink.h"
#include "platform/OrgReplaceable.h"
#include "support/CallRecorder.h"

#include <wx/menu.h>

#include <string>
#include <utility>
#include <vector>

class RecordingPanelLink : public ConsolePanelLink, public CallRecorder {
public:
    RecordingPanelLink() = default;
    explicit RecordingPanelLink(CallLog& log) : CallRecorder(log) {}

    void RebuildConsole(int a, int b) override
    {
        Record("RebuildConsole(" + std::to_string(a) + "," + std::to_string(b) + ")");
        ++rebuilds;
    }
    void RefreshAll() override
    {
        Record("RefreshAll");
        ++refreshes;
    }
    void SetContextControl(OrgDispControl* control) override
    {
        Record("SetContextControl");
        contextControl = control;
    }
    void PopupMenu(wxWindow* on, const OrgMenuItems& items) override
    {
        Record("PopupMenu");
        popupWindow = on;
        popupWindows.push_back(on);
        menuItems = items;
        std::vector<int> ids;
        for (const auto& item : items)
            ids.push_back(item.first);
        popups.push_back(ids);
    }
    void PopupMenu(wxWindow* on, wxMenu& menu) override
    {
        OrgMenuItems items;
        for (const wxMenuItem* item : menu.GetMenuItems())
            items.emplace_back(item->GetId(), item->GetItemLabel());
        PopupMenu(on, items);
    }

    wxWindow* GetWindow() override { return window; }
    bool AreManualsShown() const override { return manualsShown; }
    bool AreEnclosurePedalsShown() const override { return pedalsShown; }
    int GetEnclosureRowTop() const override { return rowTop; }
    void GetPressPoint(int& x, int& y) const override
    {
        x = pressX;
        y = pressY;
    }

    int rebuilds = 0;
    int refreshes = 0;
    OrgDispControl* contextControl = nullptr;
    // Per popup: the window it was shown over and its items' ids.
    std::vector<wxWindow*> popupWindows;
    std::vector<std::vector<int>> popups;
    // The last popup's window and items (id, label).
    wxWindow* popupWindow = nullptr;
    std::vector<std::pair<int, wxString>> menuItems;

    // The answers.
    wxWindow* window = nullptr;
    bool manualsShown = true;
    bool pedalsShown = true;
    int rowTop = 0;
    int pressX = 0;
    int pressY = 0;

private:
    OrgScopedSet<ConsolePanelLink*> install_{SetConsolePanelLink, this};
};
