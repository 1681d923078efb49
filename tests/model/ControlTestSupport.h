#pragma once
// Shared pieces of the control tests: an organ model with three layouts, a
// redraw sink that records what is posted, and reversible pistons that record
// how they were lit.
#include "files/OrgFile.h"
#include "model/OrgControl.h"
#include "model/OrgControlHooks.h"
#include "model/OrgDrawstop.h"
#include "model/OrgPistonLink.h"
#include "model/OrgRedrawSink.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// Records every notice instead of queueing an event; Deliver() plays the
// console panel's handler, which repaints only what is still there.
class RecordingRedrawSink : public OrgRedrawSink {
public:
    void Post(const OrgRedrawNotice& notice) override { posted.push_back(notice); }

    // Hands every waiting notice to the "panel" and returns the controls that
    // it repainted, in order; dropped notices repaint nothing.
    std::vector<OrgControl*> Deliver()
    {
        std::vector<OrgControl*> repainted;
        for (const OrgRedrawNotice& notice : posted)
            if (OrgControl* control = notice.Target())
                repainted.push_back(control);
        posted.clear();
        return repainted;
    }

    std::vector<OrgRedrawNotice> posted;
};

class FakePiston : public OrgPistonLink {
public:
    explicit FakePiston(OrgControl* t) : target(t) {}
    OrgControl* GetTarget() override { return target; }
    void SetLit(bool on) override { lit = on; }
    void PostRedraw() override { ++redraws; }

    OrgControl* target;
    bool lit = false;
    int redraws = 0;
};

// A test with a loaded organ of three layouts (layout 0 current), the redraw
// sink installed and the organ's reversible pistons in `pistons`.
class OrganTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        organ = std::make_unique<OrgFile>();
        organ->NLay = 3;
        organ->CurrLay = 0;
        theOrgan = organ.get();
        SetRedrawSink(&sink);
        ControlHooks().forEachReversiblePiston =
            [this](const std::function<void(OrgPistonLink&)>& visit) {
                for (FakePiston& piston : pistons)
                    visit(piston);
            };
    }
    void TearDown() override
    {
        SetRedrawSink(nullptr);
        organ.reset();
    }

    std::unique_ptr<OrgFile> organ;
    RecordingRedrawSink sink;
    std::deque<FakePiston> pistons;
};

// Moves the organ's crescendo to `step` (0 at rest).
inline void SetCrescendo(OrgFile& organ, int step)
{
    organ.Crescendo.value = step;
}

// The smallest displayed control: OrgDispControl with its base bodies.
class PlainDispControl : public OrgDispControl {
public:
    bool Paint(int, int, wxDC*, wxDC*) override { return false; }
};
