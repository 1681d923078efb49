// The reference chooser over a hand-built organ: where it starts, what it
// answers, and the choices it refuses.
#include "editor_dialogs/RefChooserDlg.h"

#include "console/ConsoleTestSupport.h"
#include "model/OrgStop.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listbox.h>

namespace {

// A pedal with one stop of four pipes; manual 1 with two stops, the second
// of eight pipes whose fourth is a reference; manual 2 without stops.
class RefChooserGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // The scripted prompt records the dialog's messages; TearDown puts the previous prompt
        // back.
        previous = SetPrompt(&prompt);
        organ.AddManual(0, 36, 30);
        organ.AddManual(1);
        organ.AddManual(2);
        AddPipes(0, "Subbass", 4);
        AddPipes(1, "Flute", 2);
        // The Principal's fourth pipe, row 3, is itself a reference, which the chooser refuses to
        // point at.
        AddPipes(1, "Principal", 8).Pipe[3] = "REF:000:001:001";
    }
    void TearDown() override { SetPrompt(previous); }

    OrgStop& AddPipes(int manual, const char* name, int n)
    {
        OrgStop& stop = organ.AddStop(manual, name);
        stop.NumberOfLogicalPipes = static_cast<int16_t>(n);
        stop.NumberOfAccessiblePipes = static_cast<int16_t>(n);
        for (int p = 0; p < n; ++p)
            stop.Pipe.push_back(wxString::Format("%s/%d.wav", name, p + 1));
        return stop;
    }
    static std::vector<int> Selected(const DE_Refed& dialog)
    {
        // Rows come back in list order, whatever order they were selected in.
        wxArrayInt rows;
        dialog.pipes->GetSelections(rows);
        return std::vector<int>(rows.begin(), rows.end());
    }
    // Runs the chooser with `steps` on it; its answer.
    static std::vector<wxString> Run(DE_Refed& dialog, std::vector<std::function<void()>> steps)
    {
        // The steps are queued before GetChosenReferences, which shows the dialog modally and runs
        // them.
        QueueModalSteps(std::move(steps));
        return GetChosenReferences(dialog);
    }
    static void Choose(DE_Refed& dialog, std::initializer_list<int> rows)
    {
        // The old selection is cleared first, because in a multiple-selection list SetSelection
        // adds to the selection.
        dialog.pipes->DeselectAll();
        for (int row : rows)
            dialog.pipes->SetSelection(row);
    }

    console_test::ConsoleOrgan organ;
    ScriptedPrompt prompt;
    OrgPrompt* previous = nullptr;
};

TEST_F(RefChooserGui, StartsAtTheStopOfTheFirstReferenceWithItsPipesSelected)
{
    struct Case {
        const char* what;
        std::vector<wxString> references;
        int manual, stop;
        std::vector<int> rows;
    };
    // A reference names its manual by index and its stop and pipe counting from 1.
    // "REF:001:002:005" is manual 1, its second stop, row 4. The dialog starts at the first
    // reference only. A pipe past the stop's end, such as pipe 9 of eight, starts at 0, 0 with
    // nothing selected, even when the next reference is valid.
    const Case cases[] = {
        {"adding", {}, 0, 0, {}},
        {"two pipes of one stop", {"REF:001:002:005", "REF:001:002:007"}, 1, 1, {4, 6}},
        {"pipes of two stops", {"REF:001:002:005", "REF:000:001:002"}, 1, 1, {4}},
        {"a pipe the organ does not have", {"REF:001:002:009", "REF:001:002:001"}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DE_Refed dialog(nullptr, c.references);
        EXPECT_EQ(dialog.GetTitle(), "Select reference");
        EXPECT_EQ(dialog.manuals->GetCount(), 3u);
        EXPECT_EQ(dialog.manuals->GetSelection(), c.manual);
        EXPECT_EQ(dialog.stops->GetSelection(), c.stop);
        EXPECT_EQ(Selected(dialog), c.rows);
    }
    DE_Refed dialog(nullptr, {});
    ASSERT_EQ(dialog.pipes->GetCount(), 4u);
    // Pipe rows are numbered from 1 and end with the pipe's file.
    EXPECT_TRUE(dialog.pipes->GetString(0).StartsWith("1. "));
    EXPECT_TRUE(dialog.pipes->GetString(0).EndsWith("Subbass/1.wav"));
}

TEST_F(RefChooserGui, AnswersOneReferencePerSelectedPipeInRowOrder)
{
    DE_Refed dialog(nullptr, {});
    const std::vector<wxString> chosen = Run(dialog, {[&] {
                                                 // Rows 3, 0 and 2 are answered in row order as pedal
                                                 // pipes 1, 3 and 4.
                                                 Choose(dialog, {3, 0, 2});
                                                 SendButton(&dialog, wxID_OK);
                                             }});
    EXPECT_EQ(chosen,
              (std::vector<wxString>{"REF:000:001:001", "REF:000:001:003", "REF:000:001:004"}));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(RefChooserGui, RefusesAReferenceAndAWrongCountAndStaysOpen)
{
    DE_Refed adding(nullptr, {});
    std::vector<wxString> messages;
    const std::vector<wxString> chosen =
        Run(adding, {[&] {
                         SendChoice(&adding, DE_Refed::ID_Manual, 1);
                         SendChoice(&adding, DE_Refed::ID_Stop, 1);
                         // Row 3 is the Principal's reference pipe, so OK is refused with a
                         // message and the dialog stays open. The next step then picks row 2
                         // alone.
                         Choose(adding, {2, 3});
                         SendButton(&adding, wxID_OK);
                     },
                     [&] {
                         Choose(adding, {2});
                         SendButton(&adding, wxID_OK);
                     }});
    EXPECT_EQ(chosen, std::vector<wxString>{"REF:001:002:003"});
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].message, "Can not select a reference!");
    EXPECT_EQ(prompt.asked[0].caption, "Message");

    prompt.asked.clear();
    DE_Refed repointing(nullptr, {"REF:001:002:001", "REF:001:002:002"});
    const std::vector<wxString> moved = Run(repointing, {[&] {
                                                             // Editing two references, three pipes give a count
                                                             // message and the dialog stays open. Two pipes are
                                                             // then accepted.
                                                             Choose(repointing, {4, 5, 6});
                                                             SendButton(&repointing, wxID_OK);
                                                         },
                                                         [&] {
                                                             Choose(repointing, {5, 6});
                                                             SendButton(&repointing, wxID_OK);
                                                         }});
    EXPECT_EQ(moved, (std::vector<wxString>{"REF:001:002:006", "REF:001:002:007"}));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].message,
              "You are modifying 2 references. Please select the same number of pipes!");
}

TEST_F(RefChooserGui, AManualWithoutStopsOrCancelAnswersNothing)
{
    DE_Refed dialog(nullptr, {});
    EXPECT_TRUE(Run(dialog, {[&] {
                        // Manual 2 has no stops, so OK has nothing to answer and, unlike the
                        // refusals, shows no message.
                        SendChoice(&dialog, DE_Refed::ID_Manual, 2);
                        EXPECT_EQ(dialog.stops->GetCount(), 0u);
                        EXPECT_EQ(dialog.pipes->GetCount(), 0u);
                        EXPECT_EQ(dialog.CountChosenPipes(), 0);
                        SendButton(&dialog, wxID_OK);
                    }})
                    .empty());
    DE_Refed cancelled(nullptr, {});
    EXPECT_TRUE(Run(cancelled, {[&] {
                        Choose(cancelled, {0});
                        SendButton(&cancelled, wxID_CANCEL);
                    }})
                    .empty());
    EXPECT_TRUE(prompt.asked.empty());
}

} // namespace
