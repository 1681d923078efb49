#pragma once
// A prompt that answers from a script and records every question asked.
#include "foundation/OrgPrompt.h"

#include <deque>
#include <vector>

struct AskedQuestion {
    wxString message;
    wxString caption;
    long style = 0;
    wxString checkLabel; // the check box's label; empty for a plain message box
};

class ScriptedPrompt : public OrgPrompt {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent = nullptr) override;
    // Recorded with the style wxOK | wxCANCEL and the check box's label.
    OrgCheckedAnswer AskWithCheckBox(const wxString& question, const wxString& caption,
                                     const wxString& checkLabel,
                                     wxWindow* parent = nullptr) override;

    // Queues the answers (wxYES, wxNO, wxCANCEL, wxOK) for the next questions.
    void Answer(std::initializer_list<int> answers);
    // Queues the answers of the next questions with a check box, e.g.
    // AnswerChecked({{wxOK, true}}). Without one the answer is Cancel, unticked.
    void AnswerChecked(std::initializer_list<OrgCheckedAnswer> answers);

    // The answer given when the script has run out: wxOK for a plain message,
    // wxCANCEL when Cancel is offered, otherwise wxNO.
    static int DefaultAnswer(long style);

    std::vector<AskedQuestion> asked;
    std::deque<int> script;
    std::deque<OrgCheckedAnswer> checkedScript;
};

// The scripted prompt that the test harness installs before every test.
ScriptedPrompt& TestPrompt();
