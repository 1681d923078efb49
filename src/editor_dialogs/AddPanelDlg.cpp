/*
 * Builds the "Add panel" dialog and the list of skins it can offer. UnusedSkinNames scans the
 * folder that a stored skin path's "*" resolves to, and the constructor fills the skin choice from
 * it, so the list reflects that folder as the dialog opens. Typing a name or picking a skin
 * switches the matching radio button, and GetPanelName encodes whichever form is set.
 * InstallAddPanelDialog registers a factory that shows the dialog modally and yields that encoded
 * answer, or nothing on Cancel.
 */
#include "editor_dialogs/AddPanelDlg.h"

#include "console/ExFrameList.h"
#include "console/ExImageFiles.h"
#include "editor/DispoEdPanels.h"
#include "files/OrgFile.h"

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <system_error>

wxArrayString UnusedSkinNames()
{
    wxArrayString names;
    if (theOrgan == nullptr)
        return names;
    // The folder the "*" of a stored skin path stands for.
    const wxString pattern =
        ResolveExImagePath(wxString("*") + wxFileName::GetPathSeparator() + "*.def");
    // Only the resolved pattern's folder is kept; the "*.def" part is not matched by the iterator
    // but checked again for each entry below.
    const std::filesystem::path folder(wxFileName(pattern).GetPath().utf8_string());
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // A missing or unreadable folder gives the empty list instead of an error.
    if (error)
        return names;
    const ExFrameList& panels = PanelWindows(*theOrgan);
    // Stepping with an error code never throws; the first failing step ends the loop and keeps the
    // names found so far.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        std::error_code kind;
        if (!it->is_regular_file(kind))
            continue;
        const wxFileName file(wxString::FromUTF8(it->path().filename().string()));
        // Lowering the extension lets ".DEF" or ".Def" count as well.
        if (file.GetExt().Lower() != "def")
            continue;
        const wxString name = file.GetName();
        // A skin that a panel of the organ already uses is not offered again.
        if (name.empty() || panels.FindBySkin(name) != nullptr)
            continue;
        names.Add(name);
    }
    return names;
}

wxIMPLEMENT_DYNAMIC_CLASS(AddPanelDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(AddPanelDlg, wxDialog)
    EVT_CHOICE(AddPanelDlg::ID_Skin, AddPanelDlg::OnChoice)
    EVT_TEXT(AddPanelDlg::ID_Name, AddPanelDlg::OnText)
wxEND_EVENT_TABLE()
    // clang-format on

    AddPanelDlg::AddPanelDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Add panel"))
{
    byName = new wxRadioButton(this, ID_ByName, _("Panel with this name:"), wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
    nameText = new wxTextCtrl(this, ID_Name, wxString());
    bySkin = new wxRadioButton(this, ID_BySkin, _("Skin from this file:"));
    skinChoice = new wxChoice(this, ID_Skin, wxDefaultPosition, wxDefaultSize, UnusedSkinNames());
    // The first skin is preselected, so switching to "Skin from this file:" without touching the
    // list still names one.
    if (skinChoice->GetCount() > 0)
        skinChoice->SetSelection(0);
    byName->SetValue(true);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(byName, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(nameText, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(bySkin, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(skinChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    Centre();
}

wxString AddPanelDlg::GetPanelName() const
{
    if (byName->GetValue())
        return nameText->GetValue().Strip(wxString::both);
    return "\n" + skinChoice->GetStringSelection();
}

void AddPanelDlg::OnChoice(wxCommandEvent&)
{
    bySkin->SetValue(true);
}

void AddPanelDlg::OnText(wxCommandEvent&)
{
    // Setting one button of the wxRB_GROUP group clears the other, so exactly one form stays
    // chosen.
    byName->SetValue(true);
}

void InstallAddPanelDialog()
{
    SetAddPanelDialog([](wxWindow* parent) -> std::optional<wxString> {
        AddPanelDlg dialog(parent);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetPanelName();
    });
}
