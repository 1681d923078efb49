#pragma once
// "Settings of an individual pipe": the values with which single pipes of a
// stop override the stop's own settings (main file, the three release files,
// the two release limits, amplitude and load tuning), for one pipe or several
// at once. A value on which the selected pipes differ shows blank in a dark
// frame and stays each pipe's own unless its control is changed. Nothing is
// written before OK, and OK writes only after its checks pass; the caller
// then looks after the sample cache and reloads the pipes. GUI thread only.
#include <wx/dialog.h>

#include <array>
#include <vector>

class OptionalSpin;
class wxColour;
class OrgStopCommon;
class wxButton;
class wxCommandEvent;
class wxPanel;
class wxSpinEvent;
class wxTextCtrl;

class DE_Pipmod : public wxDialog {
public:
    enum {
        ID_Main = 1001,
        ID_Long = 1002,
        ID_Mid = 1003,
        ID_Short = 1004,
        ID_MidLimit = 1005,
        ID_ShortLimit = 1006,
        ID_BrowseMain = 1007,
        ID_BrowseLong = 1008,
        ID_BrowseMid = 1009,
        ID_BrowseShort = 1010,
        ID_Amplitude = 1011,
        ID_Cent = 1012,
    };
    // The frame of a control whose pipes differ and which is still untouched.
    static const wxColour& DifferingColour();

    // `stop` and `pipes` (0-based pipe numbers, none a reference) are
    // borrowed for the dialog's life; `folder` is the disposition's folder,
    // against which relative file names are read and written. Pipes beyond
    // the stop's tables are left out.
    DE_Pipmod(wxWindow* parent, OrgStopCommon& stop, const std::vector<int>& pipes,
              const wxString& folder);
    ~DE_Pipmod() override;

    // The panel that frames control `id` (tests look at its colour).
    wxPanel* MarkerOf(int id) const;

private:
    // The eight values in the order of the controls: four files, the two
    // limits, amplitude, cents.
    enum Field { Main, Long, Mid, Short, MidLimit, ShortLimit, Amplitude, Cent, FieldCount };

    // Puts `control`, a child of `panel`, into the panel with a 2-pixel
    // margin in which the panel's colour shows as a frame.
    static void PlaceInMarkerPanel(wxPanel* panel, wxWindow* control);
    static int FieldOf(int id);
    // The file named by box `field`, absolute, with "." and ".." resolved.
    wxString AbsoluteName(Field field) const;
    // The name that box `field` gives the selected pipes, as stored.
    wxString StoredName(Field field) const;
    bool Refuse(const wxString& text, const wxString& caption, wxWindow* focus);
    bool ChecksPass();
    void Write();

    void OnChange(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    OrgStopCommon* stop_ = nullptr;
    std::vector<size_t> pipes_;
    wxString folder_;
    std::array<wxTextCtrl*, 4> files_{};
    std::array<wxString, 4> firstFiles_{}; // the first pipe's files as stored
    std::array<OptionalSpin*, 4> spins_{};
    std::array<wxPanel*, FieldCount> markers_{};
    std::array<bool, FieldCount> apply_{};
    std::array<bool, FieldCount> uniform_{}; // every pipe held the same value at opening
    bool building_ = true;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(DE_Pipmod);
    wxDECLARE_EVENT_TABLE();
    DE_Pipmod() = default;
};
