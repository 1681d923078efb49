/*
 * Answers the program's prompts in tests from queues that the test fills, and records what each
 * prompt showed. Each Ask or Choose method first appends what it was shown to its record vector,
 * then pops the front of its own queue. An empty queue gives that kind's cancel answer. Message
 * boxes and check-box questions share the `asked` record and call `onAsk` before they are
 * answered.
 */
#include "support/ScriptedPrompt.h"

#include "support/TestSettings.h"

#include <wx/defs.h>

// Every test program links this file, and through this reference the settings
// guard: a test that builds an OrgConfig without TestSettings then works on an
// empty store in memory, never on the user's own settings file.
extern const OrgResetHook* const testSettingsGuardAnchor;
const OrgResetHook* const testSettingsGuardAnchor = &TestSettingsGuard;

int ScriptedPrompt::ShowMessage(const wxString& message, const wxString& caption, long style,
                                wxWindow*)
{
    // The question is recorded before `onAsk` runs, so the hook can read it through `asked.back()`
    // while the answer is still unqueued.
    asked.push_back({message, caption, style, wxString()});
    if (onAsk)
        onAsk(asked.back());
    // With no scripted answer, the style decides: wxYES_NO | wxCANCEL gives wxCANCEL, wxYES_NO
    // alone gives wxNO, and wxOK gives wxOK.
    if (script.empty())
        return DefaultAnswer(style);
    int answer = script.front();
    script.pop_front();
    return answer;
}

OrgCheckedAnswer ScriptedPrompt::AskWithCheckBox(const wxString& question, const wxString& caption,
                                                 const wxString& checkLabel, wxWindow*)
{
    // Check-box questions go into the same `asked` list as message boxes, so `AskedSoFar` lists
    // them too and `onAsk` sees them in the order asked.
    asked.push_back({question, caption, wxOK | wxCANCEL, checkLabel});
    if (onAsk)
        onAsk(asked.back());
    // An unscripted check-box question is cancelled with the box unticked.
    if (checkedScript.empty())
        return {wxCANCEL, false};
    OrgCheckedAnswer answer = checkedScript.front();
    checkedScript.pop_front();
    return answer;
}

wxString ScriptedPrompt::ChooseOpenFile(const wxString& title, const wxString& wildcard,
                                        const wxString& folder, wxWindow*, const wxString& proposed)
{
    choosers.push_back({title, wildcard, folder, proposed});
    if (chosenFiles.empty())
        return wxString();
    wxString path = chosenFiles.front();
    chosenFiles.pop_front();
    return path;
}

wxString ScriptedPrompt::ChooseSaveFile(const wxString& title, const wxString& wildcard,
                                        const wxString& folder, wxWindow* parent)
{
    // Save choosers pass no proposed file, so their record's `proposed` is empty. They take from
    // the same `chosenFiles` queue as open choosers, so the order of calls decides which path each
    // one gets.
    return ChooseOpenFile(title, wildcard, folder, parent);
}

std::vector<wxString> ScriptedPrompt::ChooseOpenFiles(const wxString& title,
                                                      const wxString& wildcard,
                                                      const wxString& folder, wxWindow*,
                                                      const wxString& proposed)
{
    // With no list queued, this delegates to ChooseOpenFile, which records the chooser itself. An
    // empty path becomes an empty vector, not one holding "".
    if (chosenFileLists.empty()) {
        const wxString path = ChooseOpenFile(title, wildcard, folder, nullptr, proposed);
        return path.empty() ? std::vector<wxString>() : std::vector<wxString>{path};
    }
    // Recorded only on this branch, so each chooser appears exactly once in `choosers`.
    choosers.push_back({title, wildcard, folder, proposed});
    std::vector<wxString> paths = chosenFileLists.front();
    chosenFileLists.pop_front();
    return paths;
}

void ScriptedPrompt::ChooseFiles(std::initializer_list<wxString> paths)
{
    chosenFiles.insert(chosenFiles.end(), paths.begin(), paths.end());
}

long ScriptedPrompt::AskNumber(const wxString& message, const wxString& prompt,
                               const wxString& caption, long value, long min, long max, wxWindow*)
{
    numbers.push_back({message, prompt, caption, value, min, max});
    // An empty queue returns -1, the same value as a scripted cancel.
    if (numberAnswers.empty())
        return -1;
    const long answer = numberAnswers.front();
    numberAnswers.pop_front();
    return answer;
}

void ScriptedPrompt::AnswerNumbers(std::initializer_list<long> answers)
{
    numberAnswers.insert(numberAnswers.end(), answers.begin(), answers.end());
}

void ScriptedPrompt::Answer(std::initializer_list<int> answers)
{
    script.insert(script.end(), answers.begin(), answers.end());
}

void ScriptedPrompt::AnswerChecked(std::initializer_list<OrgCheckedAnswer> answers)
{
    checkedScript.insert(checkedScript.end(), answers.begin(), answers.end());
}

int ScriptedPrompt::DefaultAnswer(long style)
{
    // Cancel is checked before Yes/No, so a box offering both is cancelled rather than answered
    // No.
    if (style & wxCANCEL)
        return wxCANCEL;
    if (style & wxYES_NO)
        return wxNO;
    return wxOK;
}

bool ScriptedPrompt::AskText(const wxString& message, const wxString& caption, wxString& text,
                             wxWindow*)
{
    texts.push_back({message, caption, text});
    if (textAnswers.empty())
        return false;
    // A queued nullopt cancels and leaves `text` as it was; only a present answer overwrites it.
    const std::optional<wxString> answer = textAnswers.front();
    textAnswers.pop_front();
    if (!answer)
        return false;
    text = *answer;
    return true;
}

bool ScriptedPrompt::AskPassword(const wxString& message, const wxString& caption, wxString& text,
                                 wxWindow* parent)
{
    // A password entry is recorded in `texts` with its starting text and takes the next entry of
    // `textAnswers`.
    return AskText(message, caption, text, parent);
}

void ScriptedPrompt::AnswerTexts(std::initializer_list<std::optional<wxString>> answers)
{
    textAnswers.insert(textAnswers.end(), answers.begin(), answers.end());
}

std::optional<OrgColour> ScriptedPrompt::ChooseColour(const OrgColour& start,
                                                      const wxString& caption, wxWindow*)
{
    colours.push_back({start, caption});
    if (colourAnswers.empty())
        return std::nullopt;
    const std::optional<OrgColour> answer = colourAnswers.front();
    colourAnswers.pop_front();
    return answer;
}

void ScriptedPrompt::AnswerColours(std::initializer_list<std::optional<OrgColour>> answers)
{
    colourAnswers.insert(colourAnswers.end(), answers.begin(), answers.end());
}

std::string ScriptedPrompt::AskedSoFar() const
{
    std::string lines;
    for (const AskedQuestion& q : asked)
        lines += "\n  " + q.caption.utf8_string() + ": " + q.message.utf8_string();
    // Each entry starts with a newline and two spaces; with no boxes asked, the leading space lets
    // the note follow a failure message directly.
    return lines.empty() ? std::string(" (no box was asked)") : lines;
}
