// The controller selection on its own, over a small organ: where it opens for
// a linked object, what the lists hold, what each way out answers, and the
// choice it remembers for the next unlinked object.
#include "editor_dialogs/ExCtrlDlg.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "console/ConsoleTestSupport.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "support/CaptionCheck.h"
#include "support/ModalSteps.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/radiobox.h>

#include <functional>
#include <vector>

namespace {

// A pedal and three manuals; the second manual's couplers are numbered 5,
// 120 (a slot outside the disposition) and 7.
class ControlOrgan : public console_test::ConsoleOrgan {
public:
    // Manual 0 is the pedal. The stops per manual are: pedal Subbass, I Principal, II Gedackt and
    // Flute, III Bourdon, Voix|celeste and Trompette. Coupler 120 has no entry in the list, so
    // coupler index 2 (numbered 7) is list position 1.
    ControlOrgan()
    {
        AddManual(0, 36, 30).name = "Ped";
        AddManual(1).name = "I";
        AddManual(2).name = "II";
        AddManual(3).name = "III";
        AddStop(0, "Subbass");
        AddStop(1, "Principal");
        AddStop(2, "Gedackt");
        AddStop(2, "Flute");
        AddStop(3, "Bourdon");
        AddStop(3, "Voix|celeste");
        AddStop(3, "Trompette");
        AddCoupler(2, "II/I").number = 5;
        AddCoupler(2, "Spare").number = 120;
        AddCoupler(2, "II/P").number = 7;
        Add(organ->Tremulants, "Tremolo");
        AddEnclosure("Swell box");
        Add(organ->Generals, "G1");
        Add(organ->Generals, "G2");
        Add(organ->FixGenerals, "Tutti").isFix = true;
        Add(organ->Pistons, "Piston");
        Add(organ->CollAdd, "Reeds");
        Add(organ->CollAdd, "Mixtures");
        Add(organ->CollSub, "No reeds");
        organ->Crescendo.name = "Crescendo";
    }
    // Stop indexes a manual's stops directly. Coupler always reads manual II, the only manual
    // given couplers.
    OrgStop& Stop(int manual, int i) { return *organ->Manuals[manual].stops[i]; }
    OrgCoupler& Coupler(int i) { return *organ->Manuals[2].couplers[i]; }
};

// What the dialog shows.
struct Shown {
    int type = -1;
    int manual = -1;
    bool manualEnabled = false;
    // -2 differs from the -1 that a list with no selection returns, so an unread field cannot be
    // mistaken for "nothing selected".
    int control = -2;
    bool controlEnabled = false;
    std::vector<wxString> entries;
};

// The static casts assume that each id names a control of that type in the dialog.
Shown Look(wxDialog& dialog)
{
    Shown s;
    auto* type = static_cast<wxRadioBox*>(dialog.FindWindow(ExCtrlDlg::ID_Type));
    auto* manual = static_cast<wxChoice*>(dialog.FindWindow(ExCtrlDlg::ID_Manual));
    auto* control = static_cast<wxChoice*>(dialog.FindWindow(ExCtrlDlg::ID_Control));
    s.type = type->GetSelection();
    s.manual = manual->GetSelection();
    s.manualEnabled = manual->IsEnabled();
    s.control = control->GetSelection();
    s.controlEnabled = control->IsEnabled();
    for (unsigned i = 0; i < control->GetCount(); ++i)
        s.entries.push_back(control->GetString(i));
    return s;
}

class ExCtrlDlgGui : public ::testing::Test {
protected:
    void SetUp() override { PELMORA_REQUIRE_GUI(); }

    // Opens the dialog for an object linked to `linked`, notes what it shows,
    // runs the user's steps and ends with a click on `button`.
    ExCtrlChoice Choose(OrgControl* linked, std::vector<std::function<void(wxDialog&)>> steps,
                        int button, Shown* opened = nullptr, Shown* beforeButton = nullptr)
    {
        // The first queued step records the opening state. Each user step then acts on the dialog
        // that is currently modal. The last step optionally records the state and then presses the
        // button that ends the run.
        std::vector<std::function<void()>> queued;
        queued.push_back([opened] {
            if (opened != nullptr)
                *opened = Look(*OpenModalDialog());
        });
        for (auto& step : steps)
            queued.push_back([step] { step(*OpenModalDialog()); });
        queued.push_back([beforeButton, button] {
            if (beforeButton != nullptr)
                *beforeButton = Look(*OpenModalDialog());
            SendButton(OpenModalDialog(), button);
        });
        QueueModalSteps(std::move(queued));
        // The steps must be queued before the dialog is built, because ChooseControl enters the
        // modal loop that runs them.
        ExCtrlDlg dialog(nullptr, linked);
        return dialog.ChooseControl();
    }

    ControlOrgan organ;
};

// These helpers select by list position, not by organ index. For couplers the two differ, because
// numbers outside the disposition are left out.
std::function<void(wxDialog&)> Type(int type)
{
    return [type](wxDialog& d) { SendRadioBox(&d, ExCtrlDlg::ID_Type, type); };
}
std::function<void(wxDialog&)> Manual(int position)
{
    return [position](wxDialog& d) { SendChoice(&d, ExCtrlDlg::ID_Manual, position); };
}
std::function<void(wxDialog&)> Entry(int position)
{
    return [position](wxDialog& d) { SendChoice(&d, ExCtrlDlg::ID_Control, position); };
}

// The list shows the manual's stops, with '|' displayed as a space. The manual choice is disabled
// for every type except stops, couplers and the crescendo. The crescendo has an empty, disabled
// control list. Adding and subtracting collectives share one list, add list first, so CollSub[0]
// is at position 2.
TEST_F(ExCtrlDlgGui, OpensOnTheLinkedControlWithItsTypeManualAndList)
{
    struct Case {
        const char* name;
        OrgControl* linked;
        int type;
        int manual;
        bool manualEnabled;
        int control;
        bool controlEnabled;
        std::vector<wxString> entries;
    };
    const std::vector<wxString> collectives = {"Reeds", "Mixtures", "No reeds"};
    const Case cases[] = {
        {"stop of the third manual", &organ.Stop(3, 1), ExCtrlDlg::Stop, 3, true, 1, true,
         {"Bourdon", "Voix celeste", "Trompette"}},
        {"fix general", organ->FixGenerals[0].get(), ExCtrlDlg::FixGeneral, 0, false, 0, true,
         {"Tutti"}},
        {"general", organ->Generals[1].get(), ExCtrlDlg::General, 0, false, 1, true, {"G1", "G2"}},
        {"coupler after a hidden slot", &organ.Coupler(2), ExCtrlDlg::Coupler, 2, true, 1, true,
         {"II/I", "II/P"}},
        {"tremulant", organ->Tremulants[0].get(), ExCtrlDlg::Tremulant, 0, false, 0, true,
         {"Tremolo"}},
        {"enclosure", organ->Enclosures[0].get(), ExCtrlDlg::Enclosure, 0, false, 0, true,
         {"Swell box"}},
        {"piston", organ->Pistons[0].get(), ExCtrlDlg::Piston, 0, false, 0, true, {"Piston"}},
        {"crescendo", &organ->Crescendo, ExCtrlDlg::Crescendo, 0, true, -1, false, {}},
        {"collective of the sub list", organ->CollSub[0].get(), ExCtrlDlg::Collective, 0, false, 2,
         true, collectives},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown opened;
        EXPECT_EQ(Choose(c.linked, {}, wxID_CANCEL, &opened).outcome, ExCtrlChoice::None);
        EXPECT_EQ(opened.type, c.type);
        EXPECT_EQ(opened.manual, c.manual);
        EXPECT_EQ(opened.manualEnabled, c.manualEnabled);
        EXPECT_EQ(opened.control, c.control);
        EXPECT_EQ(opened.controlEnabled, c.controlEnabled);
        EXPECT_EQ(opened.entries, c.entries);
    }
    // The manual choice lists the pedal first, by plain names.
    Shown opened;
    QueueModalSteps({[&] {
        auto* manual = static_cast<wxChoice*>(OpenModalDialog()->FindWindow(ExCtrlDlg::ID_Manual));
        for (unsigned i = 0; i < manual->GetCount(); ++i)
            opened.entries.push_back(manual->GetString(i));
        EXPECT_EQ(OpenModalDialog()->GetTitle(), "Controller selection");
        for (const std::string& fault : CaptionFaults(*OpenModalDialog()))
            ADD_FAILURE() << fault;
        SendButton(OpenModalDialog(), wxID_CANCEL);
    }});
    // A dialog with no linked object is enough to inspect the manual list and the caption.
    ExCtrlDlg(nullptr, nullptr).ChooseControl();
    EXPECT_EQ(opened.entries, (std::vector<wxString>{"Ped", "I", "II", "III"}));
}

TEST_F(ExCtrlDlgGui, EachWayOutAnswersWhatTheUserChose)
{
    using Steps = std::vector<std::function<void(wxDialog&)>>;
    struct Case {
        const char* name;
        OrgControl* linked;
        Steps steps;
        int button;
        ExCtrlChoice::Outcome outcome;
        OrgControl* control;
        int shownControl; // the list's selection before the button; -2: not looked at
    };
    // Trompette is position 2 in the list of manual III.
    OrgControl* trompette = &organ.Stop(3, 2);
    // A type switch keeps the list position. Position 2 among collectives is "No reeds",
    // CollSub[0]. Generals have only two entries, so position 2 selects nothing and OK answers
    // None. Clear answers Cleared with no control, even when an entry is selected.
    const Case cases[] = {
        {"OK keeps the linked stop", trompette, {}, wxID_OK, ExCtrlChoice::Chosen, trompette, 2},
        {"another stop of another manual", trompette, {Manual(2), Entry(1)}, wxID_OK,
         ExCtrlChoice::Chosen, &organ.Stop(2, 1), 1},
        {"a type switch keeps the position", trompette, {Type(ExCtrlDlg::Collective)}, wxID_OK,
         ExCtrlChoice::Chosen, organ->CollSub[0].get(), 2},
        {"a shorter list selects nothing", trompette, {Type(ExCtrlDlg::General)}, wxID_OK,
         ExCtrlChoice::None, nullptr, -1},
        {"the crescendo has no list", trompette, {Type(ExCtrlDlg::Crescendo)}, wxID_OK,
         ExCtrlChoice::Chosen, &organ->Crescendo, -1},
        {"the second listed coupler is numbered 7", nullptr,
         {Type(ExCtrlDlg::Coupler), Manual(2), Entry(1)}, wxID_OK, ExCtrlChoice::Chosen,
         &organ.Coupler(2), 1},
        {"a manual without couplers", nullptr, {Type(ExCtrlDlg::Coupler), Manual(3)}, wxID_OK,
         ExCtrlChoice::None, nullptr, -1},
        {"Clear on a selected stop", trompette, {}, ExCtrlDlg::ID_Clear, ExCtrlChoice::Cleared,
         nullptr, 2},
        {"Clear on the crescendo", &organ->Crescendo, {}, ExCtrlDlg::ID_Clear,
         ExCtrlChoice::Cleared, nullptr, -1},
        {"Cancel after a change", trompette, {Type(ExCtrlDlg::Piston)}, wxID_CANCEL,
         ExCtrlChoice::None, nullptr, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown before;
        const ExCtrlChoice choice = Choose(c.linked, c.steps, c.button, nullptr, &before);
        EXPECT_EQ(choice.outcome, c.outcome);
        EXPECT_EQ(choice.control, c.control);
        if (c.shownControl != -2)
            EXPECT_EQ(before.control, c.shownControl);
    }
}

// Only an OK on an unlinked object updates the remembered choice. Cancel, Clear and runs with a
// linked object leave it unchanged.
TEST_F(ExCtrlDlgGui, AnUnlinkedObjectOpensOnTheLastConfirmedChoice)
{
    // A fresh run starts on the first stop of the first manual.
    Shown opened;
    Choose(nullptr, {}, wxID_CANCEL, &opened);
    EXPECT_EQ(std::make_pair(opened.type, opened.manual), std::make_pair(0, 0));
    EXPECT_EQ(opened.control, 0);
    EXPECT_EQ(opened.entries, (std::vector<wxString>{"Subbass"}));

    // Collective position 2 is CollSub[0], so this OK leaves Collective at position 2 remembered.
    EXPECT_EQ(Choose(nullptr, {Type(ExCtrlDlg::Collective), Entry(2)}, wxID_OK).control,
              organ->CollSub[0].get());
    Choose(nullptr, {}, wxID_CANCEL, &opened);
    EXPECT_EQ(opened.type, ExCtrlDlg::Collective);
    EXPECT_EQ(opened.control, 2);

    // Cancel and Clear leave the memory; a linked object opens on its own.
    Choose(nullptr, {Type(ExCtrlDlg::Stop), Manual(3), Entry(1)}, wxID_CANCEL);
    Choose(nullptr, {Type(ExCtrlDlg::Stop)}, ExCtrlDlg::ID_Clear);
    Choose(&organ.Stop(1, 0), {}, wxID_CANCEL, &opened);
    // The linked stop, Principal, opens on itself (Stop type, position 0) and ignores the memory.
    EXPECT_EQ(std::make_pair(opened.type, opened.control), std::make_pair(0, 0));
    Choose(nullptr, {}, wxID_CANCEL, &opened);
    // Type 8 is the Collective type remembered by the earlier OK, so the Cancel, the Clear and the
    // linked run did not replace it.
    EXPECT_EQ(std::make_pair(opened.type, opened.control), std::make_pair(8, 2));

    // A stop remembers its manual.
    EXPECT_EQ(Choose(nullptr, {Type(ExCtrlDlg::Stop), Manual(3), Entry(1)}, wxID_OK).control,
              &organ.Stop(3, 1));
    Choose(nullptr, {}, wxID_CANCEL, &opened);
    EXPECT_EQ(opened.type, ExCtrlDlg::Stop);
    EXPECT_EQ(std::make_pair(opened.manual, opened.control), std::make_pair(3, 1));
}

// Runs after the test above: the memory is put back before each test.
TEST_F(ExCtrlDlgGui, TheMemoryStartsAgainInEachTest)
{
    Shown opened;
    Choose(nullptr, {}, wxID_CANCEL, &opened);
    // The previous test ended with Stop, manual III, position 1 remembered. Opening at (0, 0) here
    // shows that the memory was not carried over.
    EXPECT_EQ(std::make_pair(opened.type, opened.manual), std::make_pair(0, 0));
    EXPECT_EQ(opened.control, 0);
}

} // namespace
