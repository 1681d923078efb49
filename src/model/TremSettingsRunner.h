#pragma once
// The modal "Tremulant settings" dialog as the tremulant sees it: it runs the
// dialog over `parent`, and the dialog writes its values back into the
// tremulant when it closes, whatever button closed it. The program installs
// the real dialog at start-up as the default; a test installs a double over
// it. Without either nothing is shown.
class OrgTremulant;
class wxWindow;

class TremSettingsRunner {
public:
    virtual ~TremSettingsRunner() = default;
    virtual void Run(wxWindow* parent, OrgTremulant& tremulant) = 0;
};

// The installed dialog runner, else the default one, or null. Not owned; a
// test's double is removed between tests, the default stays.
TremSettingsRunner* GetTremSettingsRunner();
TremSettingsRunner* SetTremSettingsRunner(TremSettingsRunner* dialog);
// The real dialog, installed once by the program (null: none).
void SetDefaultTremSettingsRunner(TremSettingsRunner* dialog);
