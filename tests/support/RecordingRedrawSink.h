#pragma once
// The console panel's redraw queue as the model sees it: records every notice
// instead of queueing an event, with the control it named when posted, and
// installs itself for its lifetime (the sink installed before comes back
// afterwards). Deliver() plays the panel's handler, which repaints only what
// is still there.
#include "platform/OrgReplaceable.h"
#include "model/OrgControl.h"
#include "model/OrgRedrawSink.h"

#include <string>
#include <vector>

class RecordingRedrawSink : public OrgRedrawSink {
public:
    struct Posted {
        OrgRedrawNotice notice;
        OrgControl* target; // when posted; compared, never followed
        OrgRedrawKind Kind() const { return notice.Kind(); }
    };

    RecordingRedrawSink() : install_(SetRedrawSink, this) {}
    RecordingRedrawSink(const RecordingRedrawSink&) = delete;
    RecordingRedrawSink& operator=(const RecordingRedrawSink&) = delete;

    void Post(const OrgRedrawNotice& notice) override { posted.push_back({notice, notice.Target()}); }

    // Hands every waiting notice to the "panel" and returns the controls that
    // it repainted, in order; dropped notices repaint nothing.
    std::vector<OrgControl*> Deliver()
    {
        std::vector<OrgControl*> repainted;
        for (const Posted& entry : posted)
            if (OrgControl* control = entry.notice.Target())
                repainted.push_back(control);
        posted.clear();
        return repainted;
    }

    // The controls that notices of `kind` named when they were posted.
    std::vector<OrgControl*> Targets(OrgRedrawKind kind) const
    {
        std::vector<OrgControl*> targets;
        for (const Posted& entry : posted)
            if (entry.Kind() == kind)
                targets.push_back(entry.target);
        return targets;
    }

    // The names of the controls still there, "?" for one that is gone.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Posted& entry : posted) {
            OrgControl* control = entry.notice.Target();
            names.push_back(control ? std::string(control->name.utf8_str()) : std::string("?"));
        }
        return names;
    }

    std::vector<Posted> posted;

private:
    OrgScopedSet<OrgRedrawSink*> install_;
};
