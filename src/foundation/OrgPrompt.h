#pragma once
// Everything that asks the user something goes through OrgPrompt, so that tests
// can answer from a script instead of showing a modal box.
#include "foundation/OrgColour.h"

#include <wx/string.h>

#include <optional>
#include <vector>

class wxWindow;

// The answer to a question that carries a check box.
struct OrgCheckedAnswer {
    int button = 0;      // wxOK or wxCANCEL (Cancel, Escape and the close box)
    bool ticked = false; // the check box's state when the dialog closed
};

// The message box style that keeps the box above every other window: the
// framework's wxSTAY_ON_TOP, which only its GUI headers name.
constexpr long OrgPromptStayOnTop = 0x8000;

class OrgPrompt {
public:
    virtual ~OrgPrompt() = default;

    // Shows a message box. `style` takes the wxMessageBox flags (wxOK, wxYES_NO,
    // wxCANCEL, wxICON_*); the answer is wxOK, wxYES, wxNO or wxCANCEL, as
    // wxMessageBox answers.
    virtual int ShowMessage(const wxString& message, const wxString& caption, long style,
                            wxWindow* parent = nullptr) = 0;

    // Asks `question` in a modal dialog titled `caption`, with an unticked check
    // box labelled `checkLabel` and the buttons OK and Cancel.
    virtual OrgCheckedAnswer AskWithCheckBox(const wxString& question, const wxString& caption,
                                             const wxString& checkLabel,
                                             wxWindow* parent = nullptr) = 0;

    // Asks for an existing file to open, in a file chooser titled `title` that
    // offers `wildcard` (as "Wave files|*.wav") and starts in `folder` (empty:
    // the chooser's own choice) with `proposed` as the file offered. The answer
    // is the chosen path; empty when the user cancelled. Prompts that do not
    // offer a chooser always cancel.
    virtual wxString ChooseOpenFile(const wxString& title, const wxString& wildcard,
                                    const wxString& folder, wxWindow* parent = nullptr,
                                    const wxString& proposed = wxString());

    // The same chooser letting the user pick several files; the answer lists
    // them in the chooser's order, empty when the user cancelled.
    virtual std::vector<wxString> ChooseOpenFiles(const wxString& title, const wxString& wildcard,
                                                  const wxString& folder,
                                                  wxWindow* parent = nullptr,
                                                  const wxString& proposed = wxString());

    // Asks for a file to write, the same way; the chooser asks before an
    // existing file is overwritten. Empty when the user cancelled.
    virtual wxString ChooseSaveFile(const wxString& title, const wxString& wildcard,
                                    const wxString& folder, wxWindow* parent = nullptr);

    // Asks for a whole number from `min` to `max` in a modal dialog titled
    // `caption`: `message` above, `prompt` beside the entry, which starts at
    // `value`. The answer is the number entered; -1 when the user cancelled.
    // Prompts that do not offer an entry always cancel.
    virtual long AskNumber(const wxString& message, const wxString& prompt,
                           const wxString& caption, long value, long min, long max,
                           wxWindow* parent = nullptr);

    // Asks for a line of text in a modal, centred dialog titled `caption`
    // with OK and Cancel: `message` above an entry that starts with `text`.
    // True after OK, with the entered text (which may be empty) in `text`;
    // false after Cancel, `text` unchanged. Prompts that do not offer an entry
    // always cancel.
    virtual bool AskText(const wxString& message, const wxString& caption, wxString& text,
                         wxWindow* parent = nullptr);

    // Asks for any colour in the platform's colour chooser titled `caption`,
    // which starts on `start`. The answer is the chosen colour; none when the
    // user cancelled. Prompts that do not offer a chooser always cancel.
    virtual std::optional<OrgColour> ChooseColour(const OrgColour& start, const wxString& caption,
                                                  wxWindow* parent = nullptr);
    // Asks for a line of text as AskText does, in an entry that hides what
    // is typed.
    virtual bool AskPassword(const wxString& message, const wxString& caption, wxString& text,
                             wxWindow* parent = nullptr);
};

// The prompt in force. Without an installed one this is the real one.
OrgPrompt& GetPrompt();

// Installs `prompt` (not owned); nullptr restores the real one. Answers the
// prompt installed before (nullptr: the real one), to put back later.
OrgPrompt* SetPrompt(OrgPrompt* prompt);

// Makes `prompt` (not owned) the real one: the program's dialogs, which the
// GUI installs at start-up; kept across ResetGlobalState(). nullptr makes it a
// prompt that shows nothing and gives every question its cancelling answer.
// Answers the real prompt of before.
OrgPrompt* SetRealPrompt(OrgPrompt* prompt);
