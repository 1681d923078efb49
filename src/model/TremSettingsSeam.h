#pragma once
// The modal "Tremulant settings" dialog as the tremulant sees it: it runs the
// dialog over `parent`, and the dialog writes its values back into the
// tremulant when it closes, whatever button closed it. The settings dialogs
// install the real one; tests install a double. Without one nothing is shown.
class OrgTremulant;
class wxWindow;

class TremSettingsSeam {
public:
    virtual ~TremSettingsSeam() = default;
    virtual void Run(wxWindow* parent, OrgTremulant& tremulant) = 0;
};

// The installed dialog runner, or null. Not owned; reset to null between tests.
TremSettingsSeam* GetTremSettingsSeam();
void SetTremSettingsSeam(TremSettingsSeam* dialog);
