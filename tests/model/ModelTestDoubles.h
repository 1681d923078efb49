#pragma once
// Recording doubles of the seams through which the organ model and its
// controls reach the console panel, the main frame, the editor, the skin
// panels, the combination action and the tremulant settings dialog. Each
// installs itself on construction and leaves on destruction; all of them
// write into one shared log so that tests can check the order of calls.
#include "model/OrgFrameLink.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "model/ConsolePanelLink.h"
#include "files/DispoEdSeam.h"
#include "files/OrgFile.h"
#include "model/OrgRedrawSink.h"
#include "model/TremSettingsSeam.h"

#include <wx/menu.h>

#include <string>
#include <vector>

namespace model_doubles {

using CallLog = std::vector<std::string>;

class RecordingPanel : public ConsolePanelLink {
public:
    explicit RecordingPanel(CallLog& log) : log_(log) { SetConsolePanelLink(this); }
    ~RecordingPanel() override { SetConsolePanelLink(nullptr); }
    void RebuildConsole(int a, int b) override
    {
        log_.push_back("RebuildConsole(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void RefreshAll() override { log_.push_back("RefreshAll"); }
    void SetContextControl(OrgDispControl* control) override { contextControl = control; }
    void PopupMenu(wxWindow* window, wxMenu& menu) override
    {
        log_.push_back("PopupMenu");
        popupWindow = window;
        menuItems.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            menuItems.emplace_back(item->GetId(), item->GetItemLabel());
    }
    wxWindow* GetWindow() override { return nullptr; }

    OrgDispControl* contextControl = nullptr;
    wxWindow* popupWindow = nullptr;
    std::vector<std::pair<int, wxString>> menuItems;

private:
    CallLog& log_;
};

class RecordingFrame : public OrgFrameLink {
public:
    explicit RecordingFrame(CallLog& log) : log_(log) { SetOrgFrameLink(this); }
    ~RecordingFrame() override { SetOrgFrameLink(nullptr); }
    void SetModified(bool modified, bool saveNow) override
    {
        log_.push_back(std::string("SetModified(") + (modified ? "true" : "false") + "," +
                       (saveNow ? "true" : "false") + ")");
    }
    void CreateEnclosureMeters() override
    {
        log_.push_back("CreateEnclosureMeters(" +
                       (theOrgan ? std::to_string(theOrgan->NumberOfEnclosures)
                                 : std::string("no organ")) +
                       ")");
    }

private:
    CallLog& log_;
};

class RecordingEditor : public DispoEdSeam {
public:
    explicit RecordingEditor(CallLog& log) : log_(log) { SetDispoEdSeam(this); }
    ~RecordingEditor() override
    {
        if (GetDispoEdSeam() == this)
            SetDispoEdSeam(nullptr);
    }
    void DestroyEditor() override
    {
        log_.push_back("DestroyEditor");
        SetDispoEdSeam(nullptr);
    }

private:
    CallLog& log_;
};

class RecordingTremDialog : public TremSettingsSeam {
public:
    explicit RecordingTremDialog(CallLog& log) : log_(log) { SetTremSettingsSeam(this); }
    ~RecordingTremDialog() override { SetTremSettingsSeam(nullptr); }
    void Run(wxWindow*, OrgTremulant& tremulant) override
    {
        log_.push_back("TremSettingsDlg");
        shownFor = &tremulant;
    }
    OrgTremulant* shownFor = nullptr;

private:
    CallLog& log_;
};

// A bitmap panel window without a native window: records the notices it gets
// and its destruction.
class RecordingPanelWindow : public ExFrame {
public:
    RecordingPanelWindow(CallLog& log, std::string tag)
        : ExFrame(NoWindow()), log_(log), tag_(std::move(tag))
    {
    }
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString*) override
    {
        std::string entry = tag_ + ":" + std::to_string(code);
        if (first)
            entry += " a=(" + std::to_string(first->index) + "," +
                     std::to_string(first->division) + "," + std::to_string(first->spare) + ")";
        if (second)
            entry += " b=(" + std::to_string(second->index) + "," +
                     std::to_string(second->division) + "," + std::to_string(second->spare) + ")";
        log_.push_back(entry);
        return 1;
    }
    bool Show(bool) override { return true; }
    bool Destroy() override
    {
        log_.push_back("DestroyPanel " + tag_);
        return true;
    }

private:
    CallLog& log_;
    std::string tag_;
};

// Collects redraw notices by the control's name.
class NamedRedrawSink : public OrgRedrawSink {
public:
    NamedRedrawSink() { SetRedrawSink(this); }
    ~NamedRedrawSink() override { SetRedrawSink(nullptr); }
    void Post(const OrgRedrawNotice& notice) override
    {
        OrgControl* target = notice.Target();
        posted.push_back(target ? std::string(target->name.utf8_str()) : std::string("?"));
    }
    std::vector<std::string> posted;
};

} // namespace model_doubles
