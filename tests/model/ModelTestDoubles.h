#pragma once
// Recording doubles of the links and dialog runners through which the organ model and its
// controls reach the console panel, the main frame, the editor, the skin
// panels, the combination action and the tremulant settings dialog. Each
// installs itself on construction and leaves on destruction; all of them
// write into one shared log so that tests can check the order of calls.
#include "model/OrgFrameLink.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "model/ConsolePanelLink.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "model/OrgRedrawSink.h"
#include "model/TremSettingsRunner.h"
#include "support/RecordingDispoEd.h"
#include "support/RecordingFrameLink.h"
#include "support/RecordingPanelLink.h"
#include "support/RecordingRedrawSink.h"

#include <wx/menu.h>

#include <string>
#include <vector>

namespace model_doubles {

using CallLog = std::vector<std::string>;

// Notes with each meter build the enclosures the organ has by then.
class RecordingFrame : public RecordingFrameLink {
public:
    using RecordingFrameLink::RecordingFrameLink;
    void CreateEnclosureMeters() override
    {
        Record("CreateEnclosureMeters(" +
               (theOrgan ? std::to_string(theOrgan->NumberOfEnclosures) : std::string("no organ")) +
               ")");
        ++meterBuilds;
    }
};

class RecordingTremDialog : public TremSettingsRunner {
public:
    explicit RecordingTremDialog(CallLog& log) : log_(log) {}
    void Run(wxWindow*, OrgTremulant& tremulant) override
    {
        log_.push_back("TremSettingsDlg");
        shownFor = &tremulant;
    }
    OrgTremulant* shownFor = nullptr;

private:
    CallLog& log_;
    OrgScopedSet<TremSettingsRunner*> install_{SetTremSettingsRunner, this};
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


} // namespace model_doubles
