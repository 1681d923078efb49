#pragma once
// The "Controller selection" dialog: the organ control an object of a bitmap
// panel is linked to. The user picks a control type, for stops and couplers
// also a manual, then one control of that type; "Clear" removes the link.
// Nothing is written while it is open and nothing is reported when it goes:
// the caller applies the choice. The last confirmed type, manual and list
// position are remembered for the next dialog opened on an unlinked object.
// GUI thread only; the lists come from the loaded organ.
#include <wx/dialog.h>

class OrgControl;
class OrgFile;
class wxChoice;
class wxCommandEvent;
class wxRadioBox;

// What the dialog answers: a control, the link cleared, or nothing (Cancel,
// the close box, or OK with no control to return).
struct ExCtrlChoice {
    enum Outcome { None, Cleared, Chosen };
    Outcome outcome = None;
    OrgControl* control = nullptr;
};

class ExCtrlDlg : public wxDialog {
public:
    enum { ID_Type = 1001, ID_Manual = 1002, ID_Control = 1003, ID_Clear = 5115 };
    // The radio box positions.
    enum Type {
        Stop,
        Coupler,
        Tremulant,
        Enclosure,
        General,
        FixGeneral,
        Piston,
        Crescendo,
        Collective,
        TypeCount
    };

    // `linked`: the control the object shows now, or null.
    ExCtrlDlg(wxWindow* parent, OrgControl* linked);

    // Shows the dialog modally and answers the user's choice.
    ExCtrlChoice ChooseControl();

    // Refills the "Control:" list for the type set in the radio box. A negative
    // manual or index keeps that choice's current selection; a given control
    // found in the lists overrides both.
    void FillControlList(OrgControl* control, int manual, int index);

    // The type of an already linked control, by its class.
    static Type TypeOf(const OrgControl& control);

private:
    void OnTypeRadio(wxCommandEvent& event);
    void OnManualChoice(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);

    OrgFile* organ = nullptr;
    wxRadioBox* typeBox = nullptr;
    wxChoice* manualChoice = nullptr;
    wxChoice* controlChoice = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(ExCtrlDlg);
    wxDECLARE_EVENT_TABLE();
    ExCtrlDlg() = default;
};
