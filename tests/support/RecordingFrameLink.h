#pragma once
// The main frame as the engine sees it: records every call in order, as text
// ("SetModified(true,false)", "PostMenuCommand(6023)", "PostError(...)") and by
// kind, and installs itself for its lifetime (the one installed before comes
// back afterwards). A suite that needs the frame to act derives and overrides
// the one call it needs, calling the recording one first.
#include "model/OrgFrameLink.h"
#include "platform/OrgReplaceable.h"
#include "support/CallRecorder.h"

#include <string>
#include <utility>
#include <vector>

class RecordingFrameLink : public OrgFrameLink, public CallRecorder {
public:
    RecordingFrameLink() = default;
    explicit RecordingFrameLink(CallLog& log) : CallRecorder(log) {}

    void SetModified(bool modified, bool saveNow) override
    {
        Record("SetModified(" + Text(modified) + "," + Text(saveNow) + ")");
        modifications.emplace_back(modified, saveNow);
    }
    void CreateEnclosureMeters() override
    {
        Record("CreateEnclosureMeters");
        ++meterBuilds;
    }
    void UpdateEnclosureMeters() override
    {
        Record("UpdateEnclosureMeters");
        ++meterUpdates;
    }
    void SetFineTune(int cents) override
    {
        Record("SetFineTune(" + std::to_string(cents) + ")");
        fineTunes.push_back(cents);
    }
    void PostMenuCommand(int id) override
    {
        Record("PostMenuCommand(" + std::to_string(id) + ")");
        posted.push_back(id);
    }
    void PostMenuCommandWithString(int id, const wxString& text) override
    {
        Record("PostMenuCommandWithString(" + std::to_string(id) + "," +
               std::string(text.utf8_str()) + ")");
        postedWithString.emplace_back(id, text);
    }
    void UpdatePanelMenus() override
    {
        Record("UpdatePanelMenus");
        ++panelMenuUpdates;
    }
    void RunMenuCommand(int id) override
    {
        Record("RunMenuCommand(" + std::to_string(id) + ")");
        run.push_back(id);
    }
    void SetSetzerNumber(int number, bool displayOnly) override
    {
        Record("SetSetzerNumber(" + std::to_string(number) + "," + Text(displayOnly) + ")");
        setzerNumbers.emplace_back(number, displayOnly);
    }
    void ShowPanel(int index) override
    {
        Record("ShowPanel(" + std::to_string(index) + ")");
        shownPanels.push_back(index);
    }
    void UpdateLayoutsMenu() override
    {
        Record("UpdateLayoutsMenu");
        ++layoutMenuUpdates;
    }
    void PostError(const wxString& text) override
    {
        Record("PostError(" + std::string(text.utf8_str()) + ")");
        errors.push_back(text);
    }

    // The calls by kind.
    std::vector<std::pair<bool, bool>> modifications; // (modified, saveNow)
    int meterBuilds = 0;
    int meterUpdates = 0;
    int layoutMenuUpdates = 0;
    std::vector<int> fineTunes;
    std::vector<int> posted;
    std::vector<int> run;
    std::vector<std::pair<int, wxString>> postedWithString;
    int panelMenuUpdates = 0;
    std::vector<std::pair<int, bool>> setzerNumbers; // (number, displayOnly)
    std::vector<int> shownPanels;
    std::vector<wxString> errors;

private:
    OrgScopedSet<OrgFrameLink*> install_{SetOrgFrameLink, this};
};
