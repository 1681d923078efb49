/*
 * Asks the user for a load set's name. AskForLoadSetName calls the asker installed in a file-scope
 * OrgReplaceable when there is one, and otherwise calls AskLoadSetName, which builds the dialog
 * itself.
 */
#include "app/AskLoadSetName.h"

#include "platform/OrgReplaceable.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

OrgReplaceable<LoadSetNameAsker> asker_;

} // namespace

wxString AskLoadSetName(wxWindow* parent, const wxString& message, const wxString& caption,
                        const wxArrayString& entries, const wxString& initial)
{
    wxDialog dialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(&dialog, wxID_ANY, message), 0, wxALL, 5);
    auto* combo = new wxComboBox(&dialog, wxID_ANY, initial, wxDefaultPosition, wxDefaultSize, entries, wxCB_DROPDOWN);
    combo->SetValue(initial);
    top->Add(combo, 0, wxEXPAND | wxALL, 5);
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    dialog.SetSizerAndFit(top);
    dialog.Centre(wxBOTH);
    combo->SetFocus();
    // Cancel, closing the window, or any other answer but OK all give an empty string, so a caller
    // cannot tell them apart from OK on empty text.
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return combo->GetValue();
}

LoadSetNameAsker SetLoadSetNameAsker(LoadSetNameAsker asker)
{
    return asker_.Set(std::move(asker));
}

wxString AskForLoadSetName(wxWindow* parent, const wxString& message, const wxString& caption,
                           const wxArrayString& entries, const wxString& initial)
{
    // An empty std::function converts to false, so when no asker is installed the built-in dialog
    // below is used.
    if (const LoadSetNameAsker& asker = asker_.Get())
        return asker(parent, message, caption, entries, initial);
    return AskLoadSetName(parent, message, caption, entries, initial);
}
