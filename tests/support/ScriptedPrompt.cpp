#include "support/ScriptedPrompt.h"

#include <wx/defs.h>

int ScriptedPrompt::ShowMessage(const wxString& message, const wxString& caption, long style,
                                wxWindow*)
{
    asked.push_back({message, caption, style});
    if (script.empty())
        return DefaultAnswer(style);
    int answer = script.front();
    script.pop_front();
    return answer;
}

void ScriptedPrompt::Answer(std::initializer_list<int> answers)
{
    script.insert(script.end(), answers.begin(), answers.end());
}

int ScriptedPrompt::DefaultAnswer(long style)
{
    if (style & wxCANCEL)
        return wxCANCEL;
    if (style & wxYES_NO)
        return wxNO;
    return wxOK;
}
