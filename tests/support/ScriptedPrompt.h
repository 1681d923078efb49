#pragma once
// A prompt that answers from a script and records every question asked.
#include "foundation/OrgPrompt.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct AskedQuestion {
    wxString message;
    wxString caption;
    long style = 0;
    wxString checkLabel; // the check box's label; empty for a plain message box
};

// One number entry shown.
struct AskedNumber {
    wxString message;
    wxString prompt;
    wxString caption;
    long value = 0;
    long min = 0;
    long max = 0;
};

// One text entry shown.
struct AskedText {
    wxString message;
    wxString caption;
    wxString text; // the text the entry started with
};

// One colour chooser shown.
struct AskedColour {
    OrgColour start;
    wxString caption;
};

// One file chooser shown.
struct AskedChooser {
    wxString title;
    wxString wildcard;
    wxString folder;
    wxString proposed; // the file offered
};

class ScriptedPrompt : public OrgPrompt {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent = nullptr) override;
    // Recorded with the style wxOK | wxCANCEL and the check box's label.
    OrgCheckedAnswer AskWithCheckBox(const wxString& question, const wxString& caption,
                                     const wxString& checkLabel,
                                     wxWindow* parent = nullptr) override;

    // Recorded in `choosers`; answers the next of `chosenFiles`, else cancels.
    wxString ChooseOpenFile(const wxString& title, const wxString& wildcard,
                            const wxString& folder, wxWindow* parent = nullptr,
                            const wxString& proposed = wxString()) override;
    // Recorded in `choosers`; answers the next of `chosenFileLists`, else
    // the next of `chosenFiles` alone, else cancels.
    std::vector<wxString> ChooseOpenFiles(const wxString& title, const wxString& wildcard,
                                          const wxString& folder, wxWindow* parent = nullptr,
                                          const wxString& proposed = wxString()) override;
    // Recorded and answered the same way, from the same queue.
    wxString ChooseSaveFile(const wxString& title, const wxString& wildcard,
                            const wxString& folder, wxWindow* parent = nullptr) override;

    // Queues the answers (wxYES, wxNO, wxCANCEL, wxOK) for the next questions.
    void Answer(std::initializer_list<int> answers);
    // Queues the answers of the next questions with a check box, e.g.
    // AnswerChecked({{wxOK, true}}). Without one the answer is Cancel, unticked.
    void AnswerChecked(std::initializer_list<OrgCheckedAnswer> answers);

    // The answer given when the script has run out: wxOK for a plain message,
    // wxCANCEL when Cancel is offered, otherwise wxNO.
    static int DefaultAnswer(long style);
    // Queues the paths that the next file choosers answer ("" cancels).
    void ChooseFiles(std::initializer_list<wxString> paths);

    // Recorded in `numbers`; answers the next of `numberAnswers` (-1 cancels),
    // else cancels.
    long AskNumber(const wxString& message, const wxString& prompt, const wxString& caption,
                   long value, long min, long max, wxWindow* parent = nullptr) override;
    void AnswerNumbers(std::initializer_list<long> answers);

    std::vector<AskedQuestion> asked;
    // Every message box asked so far, caption and text, one a line: what a
    // failed step says about why it failed.
    std::string AskedSoFar() const;
    // Called with each message box and check-box question as it is asked,
    // before it is answered: lets a test note the program's state then.
    std::function<void(const AskedQuestion&)> onAsk;
    std::deque<int> script;
    std::deque<OrgCheckedAnswer> checkedScript;
    std::vector<AskedChooser> choosers;
    std::deque<wxString> chosenFiles;
    std::deque<std::vector<wxString>> chosenFileLists;
    // Recorded in `texts`; answers the next of `textAnswers` (nullopt
    // cancels), else cancels.
    bool AskText(const wxString& message, const wxString& caption, wxString& text,
                 wxWindow* parent = nullptr) override;
    void AnswerTexts(std::initializer_list<std::optional<wxString>> answers);
    // Recorded in `texts` and answered from `textAnswers` too.
    bool AskPassword(const wxString& message, const wxString& caption, wxString& text,
                     wxWindow* parent = nullptr) override;

    // Recorded in `colours`; answers the next of `colourAnswers` (nullopt
    // cancels), else cancels.
    std::optional<OrgColour> ChooseColour(const OrgColour& start, const wxString& caption,
                                          wxWindow* parent = nullptr) override;
    void AnswerColours(std::initializer_list<std::optional<OrgColour>> answers);

    std::vector<AskedColour> colours;
    std::deque<std::optional<OrgColour>> colourAnswers;
    std::vector<AskedNumber> numbers;
    std::vector<AskedText> texts;
    std::deque<std::optional<wxString>> textAnswers;
    std::deque<long> numberAnswers;
};

// The scripted prompt that the test harness installs before every test.
ScriptedPrompt& TestPrompt();
