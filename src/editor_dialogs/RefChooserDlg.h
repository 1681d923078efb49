#pragma once
// The reference chooser "Select reference": a manual, one of its stops and
// one or more pipes of that stop, which new or re-pointed reference pipes
// will sound. It only answers texts; the caller changes the organ.
#include <wx/dialog.h>

#include <vector>

class wxChoice;
class wxListBox;

class DE_Refed : public wxDialog {
public:
    enum { ID_Manual = 1001, ID_Stop = 1002, ID_Pipes = 1003 };

    // `references`: the reference texts being re-pointed, empty when adding.
    // The dialog starts at the stop of the first one (when it names a pipe
    // of the organ) with its pipes selected, else at the first manual's first
    // stop with no pipe selected.
    DE_Refed(wxWindow* parent, const std::vector<wxString>& references);

    // Refill the stop choice from the chosen manual and the pipe list from the
    // chosen stop; each selects its first entry.
    void FillStops();
    void FillPipes();
    // False when a selected pipe is itself a reference.
    bool CheckNoReferenceChosen() const;
    // The selected rows; 0 while no manual or stop is chosen.
    int CountChosenPipes() const;
    // One reference text per selected pipe, in row order.
    std::vector<wxString> ChosenReferences() const;

    int modifying = 0;
    wxChoice* manuals = nullptr;
    wxChoice* stops = nullptr;
    wxListBox* pipes = nullptr;

private:
    class OrgStop* ChosenStop() const;
    void OnManualChoice(wxCommandEvent& event);
    void OnStopChoice(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    wxDECLARE_CLASS(DE_Refed);
    wxDECLARE_EVENT_TABLE();
};

// Runs the chooser modally: the chosen reference texts after OK, otherwise
// none. The caller destroys the dialog.
std::vector<wxString> GetChosenReferences(DE_Refed& dialog);
