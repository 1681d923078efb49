#include "foundation/DoNotAskAgain.h"
#include "app/CheckQuestionDlg.h"
#include "foundation/OrgPrompt.h"

#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <functional>
#include <optional>

namespace {

struct AskCase {
    const char* name;
    int setting;
    std::optional<OrgCheckedAnswer> reply; // nothing: no dialog expected
    bool result;
    int settingAfter;
};

} // namespace

TEST(DoNotAskAgain, AnswersFromTheSettingOrAsksAndMayRememberTheAnswer)
{
    const AskCase cases[] = {
        {"stored yes", 2, std::nullopt, true, 2},
        {"stored no", 0, std::nullopt, false, 0},
        {"other value means no", 3, std::nullopt, false, 3},
        {"negative means no", -1, std::nullopt, false, -1},
        {"OK unticked", 1, OrgCheckedAnswer{wxOK, false}, true, 1},
        {"OK ticked", 1, OrgCheckedAnswer{wxOK, true}, true, 2},
        {"Cancel ticked", 1, OrgCheckedAnswer{wxCANCEL, true}, false, 0},
        {"Cancel unticked", 1, OrgCheckedAnswer{wxCANCEL, false}, false, 1},
    };
    for (const AskCase& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedPrompt& prompt = TestPrompt();
        prompt.asked.clear();
        if (test.reply)
            prompt.AnswerChecked({*test.reply});
        int setting = test.setting;
        EXPECT_EQ(AskWithDoNotAskAgain(nullptr, "The .pipes file not exists. Generate?", &setting),
                  test.result);
        EXPECT_EQ(setting, test.settingAfter);
        if (!test.reply) {
            EXPECT_TRUE(prompt.asked.empty());
            continue;
        }
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].message, "The .pipes file not exists. Generate?");
        EXPECT_EQ(prompt.asked[0].caption, "Pelmora");
        EXPECT_EQ(prompt.asked[0].checkLabel, "Do not ask again");
    }
}

TEST(DoNotAskAgain, WithoutASettingItAsksAndKeepsNothing)
{
    TestPrompt().AnswerChecked({{wxOK, true}});
    EXPECT_TRUE(AskWithDoNotAskAgain(nullptr, "Delete?", nullptr));
    EXPECT_EQ(TestPrompt().asked.size(), 1u);
}

namespace {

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
    CheckQuestionDlg shortOne(nullptr, "Delete?", "Pelmora", "Do not ask again");
    CheckQuestionDlg dialog(nullptr, question, "Pelmora", "Do not ask again");

    EXPECT_EQ(dialog.GetTitle(), "Pelmora");
    auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("staticText", &dialog));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetLabel().Contains("\n")); // wrapped
    EXPECT_LE(text->GetSize().GetWidth(), CheckQuestionDlg::WrapWidth + 10);
    EXPECT_GT(dialog.GetSize().GetHeight(), shortOne.GetSize().GetHeight());

    auto* check = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("check", &dialog));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetLabel(), "Do not ask again");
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

    WhenDialogOpens([](CheckQuestionDlg& dialog) {
        auto* check = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("check", &dialog));
        if (check)
            check->SetValue(true);
        dialog.EndModal(wxID_OK);
    });
    int setting = 1;
    EXPECT_TRUE(AskWithDoNotAskAgain(nullptr, "Generate?", &setting));
    EXPECT_EQ(setting, 2);

    WhenDialogOpens([](CheckQuestionDlg& dialog) {
        auto* check = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("check", &dialog));
        if (check)
            check->SetValue(true);
        dialog.Close(); // the close box
    });
    setting = 1;
    EXPECT_FALSE(AskWithDoNotAskAgain(nullptr, "Generate?", &setting));
    EXPECT_EQ(setting, 0);
}
