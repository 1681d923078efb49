/*
 * Test doubles that install themselves as the current frame, console panel and redraw sink when
 * constructed and remove themselves when destroyed, so each double is active only for the scope of
 * the test that declares it. RecordingFrame writes one text line per call into a log owned by the
 * caller, so a test can compare the whole call sequence with a vector of strings. RecordingPanel
 * and RecordingSink keep what they received in public fields. CombinationOrgan builds a fresh
 * organ in SetUp and publishes it through theOrgan. TearDown clears that pointer before it frees
 * the organ.
 */
#pragma once
// Shared pieces of the combination-action tests: recording doubles of the
// main frame, the MIDI output and the console panel, and an organ model with
// manuals 1..3 (stops, couplers, divisionals), tremulants, divisional
// couplers, generals, Setzer generals and collectives, all displayed.
#include "model/OrgFrameLink.h"
#include "combination/OrgCombinationHooks.h"
#include "combination/OrgRegSet.h"
#include "model/ConsolePanelLink.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgRedrawSink.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace combination_doubles {

using CallLog = std::vector<std::string>;

class RecordingFrame : public OrgFrameLink {
public:
    // Only a reference to the log is kept, so the CallLog must outlive the frame.
    explicit RecordingFrame(CallLog& log) : log_(log) { SetOrgFrameLink(this); }
    // Unregistering here keeps later code from reaching a destroyed frame through the link.
    ~RecordingFrame() override { SetOrgFrameLink(nullptr); }
    void SetModified(bool modified, bool saveNow) override
    {
        // A call becomes one entry such as "SetModified(true,false)", so argument order and values
        // are visible in comparisons.
        log_.push_back(std::string("SetModified(") + (modified ? "true" : "false") + "," +
                       (saveNow ? "true" : "false") + ")");
    }
    // Deliberately silent: enclosure meter creation leaves no entry in the log.
    void CreateEnclosureMeters() override {}
    // A posted menu command is logged as "Post(<id>)", for example "Post(12)".
    void PostMenuCommand(int id) override { log_.push_back("Post(" + std::to_string(id) + ")"); }
    void SetSetzerNumber(int number, bool displayOnly) override
    {
        log_.push_back("SetSetzerNumber(" + std::to_string(number) + "," +
                       (displayOnly ? "true" : "false") + ")");
    }

private:
    CallLog& log_;
};


class RecordingPanel : public ConsolePanelLink {
public:
    RecordingPanel() { SetConsolePanelLink(this); }
    ~RecordingPanel() override { SetConsolePanelLink(nullptr); }
    void RebuildConsole(int, int) override {}
    void RefreshAll() override {}
    // Only the most recent control is remembered; each call overwrites the previous one.
    void SetContextControl(OrgDispControl* control) override { contextControl = control; }
    // Counts popups and snapshots each menu item's id and label. The item list is cleared first,
    // so it only ever describes the latest popup.
    void PopupMenu(wxWindow* window, wxMenu& menu) override
    {
        ++popups;
        popupWindow = window;
        menuItems.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            menuItems.emplace_back(item->GetId(), item->GetItemLabel());
    }
    // No real window exists, so callers receive null.
    wxWindow* GetWindow() override { return nullptr; }

    OrgDispControl* contextControl = nullptr;
    wxWindow* popupWindow = nullptr;
    int popups = 0;
    std::vector<std::pair<int, wxString>> menuItems;
};

// Collects the controls whose redraw was posted, in order.
class RecordingSink : public OrgRedrawSink {
public:
    RecordingSink() { SetRedrawSink(this); }
    ~RecordingSink() override { SetRedrawSink(nullptr); }
    void Post(const OrgRedrawNotice& notice) override
    {
        // Notices of any other kind are dropped; buttons lists button-change targets in the order
        // they were posted.
        if (notice.Kind() == OrgRedrawKind::ButtonChanged)
            buttons.push_back(notice.Target());
    }
    std::vector<OrgControl*> buttons;
};

// An organ of manuals 1..3 (manual 0 unused): each with `stopsPerManual`
// stops, couplers 1 and 2 (ordinary, destination the own manual and the
// next) plus a software-frame coupler numbered 700 between them, and two
// divisionals (manual 3: one); three tremulants (manual 2 lists 2 and 3); one
// divisional coupler over manuals 1, 2, 3; a bass and a discant coupler; the
// general-clear and main-registration generals, five generals, three Setzer
// generals and two add collectives. Everything is displayed.
class CombinationOrgan : public ::testing::Test {
public: // table cases reach the organ through a reference to the fixture
    // StopsOn maps stop list index i to bit i, so this count must stay below 64.
    static constexpr int stopsPerManual = 4;

    void SetUp() override
    {
        // A new organ per test, so no state carries over between tests.
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
        organ->FirstManual = 1;
        organ->LastManual = 3;
        for (int m = 1; m <= 3; ++m) {
            OrgManual& manual = organ->Manuals[m];
            for (int i = 0; i < stopsPerManual; ++i) {
                auto stop = std::make_unique<OrgStop>();
                stop->manualIndex = static_cast<int16_t>(m);
                stop->number = i + 1;
                stop->displayed = true;
                manual.stops.push_back(std::move(stop));
            }
            // The coupler list order per manual is: index 0 is number 1 to the manual itself,
            // index 1 is number 700, index 2 is number 2 to the next manual. Manual 3 wraps to
            // manual 1, so Coupler(m, 1) is always the 700 coupler.
            manual.couplers.push_back(MakeCoupler(m, 1, m));
            manual.couplers.push_back(MakeCoupler(m, 700, m));
            manual.couplers.push_back(MakeCoupler(m, 2, m == 3 ? 1 : m + 1));
            const int divisionals = m == 3 ? 1 : 2;
            for (int d = 0; d < divisionals; ++d) {
                auto divisional = std::make_unique<OrgDivisional>();
                divisional->manualIndex = static_cast<int16_t>(m);
                // Combination numbers are 0-based, and names follow the pattern "D2.1" for manual
                // 2, divisional 1.
                divisional->combinationNumber = d;
                divisional->displayed = true;
                divisional->name = "D" + std::to_string(m) + "." + std::to_string(d);
                manual.divisionals.push_back(std::move(divisional));
            }
        }
        // Manual 2 refers to tremulants by number (2 and 3), not by list index.
        organ->Manuals[2].tremulantCount = 2;
        organ->Manuals[2].tremulants[0] = 2;
        organ->Manuals[2].tremulants[1] = 3;
        for (int t = 0; t < 3; ++t) {
            auto tremulant = std::make_unique<OrgTremulant>();
            tremulant->displayed = true;
            tremulant->number = t + 1;
            organ->Tremulants.push_back(std::move(tremulant));
        }
        // Each count field is set to match the size of its list.
        organ->NumberOfTremulants = 3;
        auto divCoupler = std::make_unique<OrgDivisionalCoupler>();
        divCoupler->displayed = true;
        divCoupler->manuals = {1, 2, 3};
        organ->DivisionalCouplers.push_back(std::move(divCoupler));
        organ->NumberOfDivisionalCouplers = 1;
        // Both are on manual 1: the bass coupler number 898 goes to manual 0, and the discant
        // coupler 899 goes to manual 2.
        organ->BassCoupler = MakeCoupler(1, 898, 0);
        organ->DiscantCoupler = MakeCoupler(1, 899, 2);

        organ->HasGeneralClear = true;
        organ->HasGeneralMain = true;
        organ->GeneralClear = std::make_unique<OrgGeneral>();
        organ->GeneralClear->name = "GC";
        organ->GeneralMain = std::make_unique<OrgGeneral>();
        organ->GeneralMain->name = "GM";
        // With offset 1, the generals take combination numbers 1..5 and the Setzer generals take
        // 6..8. Example: j = 2 gives 1 + 5 + 2 = 8, which matches SetzerCount.
        organ->SetzerOffset = 1;
        for (int i = 0; i < 5; ++i) {
            auto general = std::make_unique<OrgGeneral>();
            general->combinationNumber = organ->SetzerOffset + i;
            general->number = i + 1;
            general->name = "G" + std::to_string(i);
            organ->Generals.push_back(std::move(general));
        }
        organ->NumberOfGenerals = 5;
        for (int j = 0; j < 3; ++j) {
            auto general = std::make_unique<OrgFrameGeneral>();
            general->combinationNumber = organ->SetzerOffset + 5 + j;
            general->number = 100 + j;
            organ->SetzerGenerals.push_back(std::move(general));
        }
        organ->SetzerGeneralCount = 3;
        organ->SetzerCount = 8;
        for (int c = 0; c < 2; ++c) {
            auto collective = std::make_unique<OrgCollective>();
            collective->number = c + 1;
            collective->displayed = true;
            organ->CollAdd.push_back(std::move(collective));
        }
        organ->NCollAdd = 2;
    }

    void TearDown() override
    {
        // The global is cleared before the organ is destroyed, so it never points at freed memory.
        theOrgan = nullptr;
        organ.reset();
    }

    // Static so that tests can build extra couplers, such as the bass and discant couplers,
    // without an instance.
    static std::unique_ptr<OrgCoupler> MakeCoupler(int manual, int number, int destination)
    {
        auto coupler = std::make_unique<OrgCoupler>();
        coupler->manualIndex = static_cast<int16_t>(manual);
        coupler->number = number;
        coupler->destinationManual = static_cast<int16_t>(destination);
        coupler->displayed = true;
        return coupler;
    }

    // These accessors take 0-based list indexes and do no bounds checks.
    OrgStop& Stop(int manual, int i) { return *organ->Manuals[manual].stops[i]; }
    OrgCoupler& Coupler(int manual, int listIndex) { return *organ->Manuals[manual].couplers[listIndex]; }
    OrgDivisional& Divisional(int manual, int d) { return *organ->Manuals[manual].divisionals[d]; }
    OrgTremulant& Tremulant(int t) { return *organ->Tremulants[t]; }
    OrgGeneral& General(int i) { return *organ->Generals[i]; }

    // The on bits of a manual's stops as a mask.
    uint64_t StopsOn(int manual)
    {
        // Example: stops 0 and 2 on gives 0b101 = 5.
        uint64_t mask = 0;
        for (size_t i = 0; i < organ->Manuals[manual].stops.size(); ++i)
            if (organ->Manuals[manual].stops[i]->IsOnBit())
                mask |= uint64_t(1) << i;
        return mask;
    }

    void SetSetzerSet(bool on)
    {
        // Replaces the Setzer-set hook with a constant answer captured by value.
        CombinationHooks().isSetzerSet = [on] { return on; };
    }

    std::unique_ptr<OrgFile> organ;
};

} // namespace combination_doubles
