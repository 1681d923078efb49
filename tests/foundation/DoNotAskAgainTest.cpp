/*
 * Tests AskWithDoNotAskAgain against the scripted test prompt. A setting of 2 answers yes and any
 * value except 1 and 2 answers no, both without asking. A setting of 1 asks, and a ticked box
 * stores 2 after OK or 0 after Cancel, while an unticked box leaves 1. With no prompt installed,
 * every question gets its cancelling answer.
 */
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgPrompt.h"

#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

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
        // The test prompt is shared, so the record of earlier cases is cleared first.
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
    // With a null setting pointer the question is still asked, and the ticked box has nowhere to
    // be stored.
    TestPrompt().AnswerChecked({{wxOK, true}});
    EXPECT_TRUE(AskWithDoNotAskAgain(nullptr, "Delete?", nullptr));
    EXPECT_EQ(TestPrompt().asked.size(), 1u);
}

TEST(DoNotAskAgain, WithoutTheGuisPromptEveryQuestionGetsItsCancellingAnswer)
{
    // Removing both prompts makes GetPrompt fall back to fixed answers: OK when only OK is
    // offered, No for yes/no, and Cancel whenever Cancel is offered.
    SetPrompt(nullptr);
    // SetRealPrompt returns the prompt it replaces, which is put back at the end of the test.
    OrgPrompt* real = SetRealPrompt(nullptr);
    struct Case {
        long style;
        int answer;
    };
    const Case cases[] = {
        {wxOK | wxICON_ERROR, wxOK},
        {wxYES_NO, wxNO},
        {wxYES_NO | wxCANCEL, wxCANCEL},
        {wxOK | wxCANCEL, wxCANCEL},
    };
    for (const Case& test : cases)
        EXPECT_EQ(GetPrompt().ShowMessage("Text", "Caption", test.style), test.answer) << test.style;
    int setting = 1;
    // The fallback's Cancel comes unticked, so the answer is no and the setting stays 1.
    EXPECT_FALSE(AskWithDoNotAskAgain(nullptr, "Generate?", &setting));
    EXPECT_EQ(setting, 1);
    EXPECT_TRUE(GetPrompt().ChooseOpenFile("Open", "*.wav", wxString()).empty());
    SetRealPrompt(real);
}
