// The prompt's real check-box question dialog, shown modally and answered.
#include "app/CheckQuestionDlg.h"
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgPrompt.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <functional>

namespace {

// Looks among the top-level windows for the question dialog that is running modally; answers null
// when none is.
CheckQuestionDlg* OpenQuestionDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<CheckQuestionDlg*>(window); dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// Once the modal dialog runs, does `act` to it; tries again on later turns of
// the event loop until the dialog is there.
void WhenDialogOpens(std::function<void(CheckQuestionDlg&)> act, int turnsLeft = 200)
{
    // Retries on up to 200 later turns of the loop; if no dialog appears by then, `act` never
    // runs.
    wxTheApp->CallAfter([act, turnsLeft] {
        if (CheckQuestionDlg* dialog = OpenQuestionDialog())
            act(*dialog);
        else if (turnsLeft > 0)
            WhenDialogOpens(act, turnsLeft - 1);
    });
}

} // namespace

TEST(DoNotAskAgainGui, RealDialogWrapsTheQuestionAndOffersOkAndCancel)
{
    PELMORA_REQUIRE_GUI();
    const wxString question =
        "The disposition editor must delete the .pipes file of this organ before it can "
        "save the change. Delete it now?";
    // The short question gives a baseline: its dialog should be shorter than the one whose text
    // wraps.
    CheckQuestionDlg shortOne(nullptr, "Delete?", "Pelmora", "Do not ask again");
    CheckQuestionDlg dialog(nullptr, question, "Pelmora", "Do not ask again");

    EXPECT_EQ(dialog.GetTitle(), "Pelmora");
    auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("staticText", &dialog));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetLabel().Contains("\n")); // wrapped
    // The wrapped label may exceed WrapWidth by at most 10 pixels.
    EXPECT_LE(text->GetSize().GetWidth(), CheckQuestionDlg::WrapWidth + 10);
    EXPECT_GT(dialog.GetSize().GetHeight(), shortOne.GetSize().GetHeight());

    auto* check = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("check", &dialog));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetLabel(), "Do not ask again");
    // The box starts unticked, and IsTicked agrees with it.
    EXPECT_FALSE(check->GetValue());
    EXPECT_FALSE(dialog.IsTicked());
    EXPECT_NE(wxWindow::FindWindowByName("staticLine", &dialog), nullptr);
    EXPECT_NE(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK)), nullptr);
    EXPECT_NE(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL)), nullptr);
}

TEST(DoNotAskAgainGui, RealDialogTickedOkAndCloseBoxReachTheSetting)
{
    PELMORA_REQUIRE_GUI();
    SetPrompt(nullptr); // the real prompt

    // Queued before the question is asked, so the tick and the answer happen inside the dialog's
    // modal loop.
    WhenDialogOpens([](CheckQuestionDlg& dialog) {
        auto* check = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("check", &dialog));
        if (check)
            check->SetValue(true);
        dialog.EndModal(wxID_OK);
    });
    // From 1, a ticked OK answers true and stores 2.
    int setting = 1;
    EXPECT_TRUE(AskWithDoNotAskAgain(nullptr, "Generate?", &setting));
    EXPECT_EQ(setting, 2);

    WhenDialogOpens([](CheckQuestionDlg& dialog) {
        auto* check = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("check", &dialog));
        if (check)
            check->SetValue(true);
        dialog.Close(); // the close box
    });
    // From 1 again, a ticked box closed with the close box answers false and stores 0, so the tick
    // is kept even though the dialog was not confirmed.
    setting = 1;
    EXPECT_FALSE(AskWithDoNotAskAgain(nullptr, "Generate?", &setting));
    EXPECT_EQ(setting, 0);
}
