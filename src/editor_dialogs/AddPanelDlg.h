#pragma once
// The "Add panel" dialog: a new bitmap panel either as an empty panel with a
// name the user types, or built from a skin file ("*.def" in the panel image
// folder) that no panel of the loaded organ uses yet. It changes nothing; the
// editor reads the answer after OK. GUI thread only.
#include <wx/dialog.h>

class wxChoice;
class wxCommandEvent;
class wxRadioButton;
class wxTextCtrl;

class AddPanelDlg : public wxDialog {
public:
    enum { ID_ByName = 1001, ID_BySkin = 1002, ID_Name = 1003, ID_Skin = 1004 };

    explicit AddPanelDlg(wxWindow* parent);

    // The typed name without blanks at either end (maybe empty), or, when
    // "Skin from this file:" is set, a line feed followed by the chosen skin
    // (nothing after it when none is chosen). A trimmed name never starts
    // with a line feed, so the first character tells the forms apart.
    wxString GetPanelName() const;

private:
    void OnChoice(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);

    wxRadioButton* byName = nullptr;
    wxRadioButton* bySkin = nullptr;
    wxTextCtrl* nameText = nullptr;
    wxChoice* skinChoice = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(AddPanelDlg);
    wxDECLARE_EVENT_TABLE();
    AddPanelDlg() = default;
};

// The skin names in the panel image folder that no panel of the loaded organ
// uses: plain files ending in ".def" in any letter case, without folder and
// extension, in the order the file system lists them. Empty without an organ
// or without the folder.
wxArrayString UnusedSkinNames();

// Makes the editor's "&Add" on the panels ask with this dialog.
void InstallAddPanelDialog();
