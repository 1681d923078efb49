#pragma once
// The open disposition editor as the model and the console panel see it:
// records every call in order, as text ("DestroyEditor", "ShowEditor(true)",
// "SelectObject", "RefreshAllValues" ...), answers the questions with the
// values a test sets, and installs itself for its lifetime (the editor
// installed before comes back afterwards). DestroyEditor removes it from the
// link, as the real editor's closing does.
#include "files/DispoEdLink.h"
#include "platform/OrgReplaceable.h"
#include "support/CallRecorder.h"

#include <string>

class RecordingDispoEd : public DispoEdLink, public CallRecorder {
public:
    RecordingDispoEd() = default;
    explicit RecordingDispoEd(CallLog& log) : CallRecorder(log) {}

    void DestroyEditor() override
    {
        Record("DestroyEditor");
        if (GetDispoEdLink() == this)
            SetDispoEdLink(nullptr);
    }
    void ShowEditor(bool show) override { Record("ShowEditor(" + Text(show) + ")"); }
    OrgDispControl* SelectedControl() const override { return selected; }
    void SelectObject(OrgDispControl* control, int index) override
    {
        Record("SelectObject(" + std::to_string(index) + ")");
        selected = control;
    }
    void SelectPanelObject(OrgControl* panel, int index) override
    {
        Record("SelectPanelObject(" + std::to_string(index) + ")");
        selectedPanel = panel;
        selectedPanelObject = index;
    }
    void RefreshAllValues() override { Record("RefreshAllValues"); }
    void RefreshVolumeRow() override { Record("RefreshVolumeRow"); }
    void RestartAutoSaveTimer() override { Record("RestartAutoSaveTimer"); }
    void FlushAutoSave() override { Record("FlushAutoSave"); }
    void FocusEditor() override { Record("FocusEditor"); }
    bool IsClickRectEditing() const override { return clickRectEditing; }

    // The selection; SelectObject sets it, the test may too.
    OrgDispControl* selected = nullptr;
    OrgControl* selectedPanel = nullptr;
    int selectedPanelObject = -1;
    // The answer to IsClickRectEditing.
    bool clickRectEditing = false;

private:
    OrgScopedSet<DispoEdLink*> install_{SetDispoEdLink, this};
};
