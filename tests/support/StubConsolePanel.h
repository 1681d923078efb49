#pragma once
// A console panel for model tests: answers the layout questions with the
// values a test sets and does nothing else. Installed for its lifetime.
#include "model/ConsolePanelLink.h"

class StubConsolePanel : public ConsolePanelLink {
public:
    StubConsolePanel() { SetConsolePanelLink(this); }
    ~StubConsolePanel() override { SetConsolePanelLink(nullptr); }
    void RebuildConsole(int, int) override {}
    void RefreshAll() override {}
    void SetContextControl(OrgDispControl*) override {}
    void PopupMenu(wxWindow*, wxMenu&) override {}
    wxWindow* GetWindow() override { return nullptr; }
    bool AreEnclosurePedalsShown() const override { return pedalsShown; }
    int GetEnclosureRowTop() const override { return rowTop; }
    void GetPressPoint(int& x, int& y) const override
    {
        x = pressX;
        y = pressY;
    }

    bool pedalsShown = true;
    int rowTop = 0;
    int pressX = 0;
    int pressY = 0;
};
