#pragma once
// The small modal prompt that asks for a load set's name: a message, an
// editable combo box with the known names and OK / Cancel.
#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

class wxWindow;

// The typed text after OK; an empty text when the user did not confirm.
wxString AskLoadSetName(wxWindow* parent, const wxString& message, const wxString& caption,
                        const wxArrayString& entries, const wxString& initial);

// Who answers the progress dialog's question for a name: AskLoadSetName
// unless a test installed a script. An empty function restores the real one.
using LoadSetNameAsker = std::function<wxString(wxWindow* parent, const wxString& message, const wxString& caption,
                                                const wxArrayString& entries, const wxString& initial)>;
LoadSetNameAsker SetLoadSetNameAsker(LoadSetNameAsker asker);
wxString AskForLoadSetName(wxWindow* parent, const wxString& message, const wxString& caption,
                           const wxArrayString& entries, const wxString& initial);
