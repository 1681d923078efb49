#pragma once
// The general preferences: what start-up loads, the standing answers of the
// sample cache loader and the disposition editor, the console's stop style
// (shown at once, put back by Cancel), the bass and discant couplers (applied
// to the loaded organ at OK), the Setzer numbering, the dynamic keyboard and
// the toolbar's entries. Everything but the stop style is stored by OK.
#include <wx/propdlg.h>

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxPanel;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

class PrefSettingsDlg : public wxPropertySheetDialog {
public:
    explicit PrefSettingsDlg(wxWindow* parent);
    // Puts the kept stop style back on the loaded organ and redraws the console.
    ~PrefSettingsDlg() override;

    // The cache rows' values (skip, ask, generate), in the order of the page.
    static constexpr int CacheRows = 3;
    static constexpr int ToolbarEntries = 15;

    wxTextCtrl* fileText = nullptr;
    wxButton* browse = nullptr;
    wxRadioButton* loadNothing = nullptr;
    wxRadioButton* loadLast = nullptr;
    wxRadioButton* loadFile = nullptr;
    wxRadioButton* cache[CacheRows][3] = {};
    wxRadioButton* pipesDelete = nullptr; // "delete"
    wxRadioButton* pipesDeleteAsk = nullptr;
    wxRadioButton* userDelete = nullptr; // "do it"
    wxRadioButton* userDeleteAsk = nullptr;
    wxSpinCtrl* stopsStyle = nullptr;
    wxChoice* bassSource = nullptr;
    wxChoice* discantSource = nullptr;
    wxChoice* discantDest = nullptr;
    wxChoice* discantOrder = nullptr;
    wxCheckBox* saveSpecCouplers = nullptr;
    wxChoice* setzerType = nullptr;
    wxChoice* dynamicLevel = nullptr;
    wxCheckListBox* toolbar = nullptr;

private:
    void BuildFilePage(wxPanel* page);
    void BuildRegistrationPage(wxPanel* page);
    void BuildToolbarPage(wxPanel* page);

    void OnFileText(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    // Typed or stepped: the console shows the style at once.
    void OnStopsStyle(wxSpinEvent& event);

    // The organ's button style to put back when the dialog closes.
    int keptButtonStyle = 0;

    wxDECLARE_EVENT_TABLE();
};

// The toolbar's entries in bit order.
extern const char* const ToolbarControlNames[PrefSettingsDlg::ToolbarEntries];
