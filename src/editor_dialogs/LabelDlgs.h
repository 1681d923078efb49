#pragma once
// The label dialogs of the disposition editor: a free label's position on the
// console ("Label position"), its fixed size ("Label fix size") and the caption
// offset of one picture of a drawstop image slot ("Caption offset settings").
// Each reports every change through the preview callback and, when it goes,
// the values it keeps: those confirmed with OK, else those it opened with, so
// that Cancel puts the console back. GUI thread only.
#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;
class wxSpinCtrl;
class wxSpinEvent;

class LblPosDlg : public wxDialog {
public:
    enum { ID_X = 1001, ID_Y = 1002 };
    // `x`, `y`: the label's position; `maxX`, `maxY`: the console's size.
    LblPosDlg(wxWindow* parent, int x, int y, int maxX, int maxY);
    ~LblPosDlg() override;

private:
    void OnSpin(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

    int keptX = 0;
    int keptY = 0;
    wxSpinCtrl* xSpin = nullptr;
    wxSpinCtrl* ySpin = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(LblPosDlg);
    wxDECLARE_EVENT_TABLE();
    LblPosDlg() = default;
};

class LblSizeDlg : public wxDialog {
public:
    enum { ID_Width = 1001, ID_Height = 1002, ID_Proportional = 1003, ID_OriginalSize = 1004 };
    // The label's fixed size and its picture's natural size. The spins run up
    // to the console's size.
    LblSizeDlg(wxWindow* parent, int width, int height, int naturalWidth, int naturalHeight);
    ~LblSizeDlg() override;

    // Whether "Proportional" starts set: all four sizes given and the fixed
    // size in the picture's proportions (integer arithmetic either way).
    static bool StartsProportional(int width, int height, int naturalWidth, int naturalHeight);

private:
    void OnSpin(wxSpinEvent& event);
    void OnOriginalSize(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    int keptWidth = 0;
    int keptHeight = 0;
    int shownWidth = 0;
    int shownHeight = 0;
    int naturalWidth = 0;
    int naturalHeight = 0;
    wxSpinCtrl* widthSpin = nullptr;
    wxSpinCtrl* heightSpin = nullptr;
    wxCheckBox* proportional = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(LblSizeDlg);
    wxDECLARE_EVENT_TABLE();
    LblSizeDlg() = default;
};

class LblOfsDlg : public wxDialog {
public:
    enum { ID_X = 1001, ID_Y = 1002 };
    // `index`: drawstop image slot x 4 + picture (OFF 1, ON 1, OFF 2, ON 2).
    // The offsets are read from the loaded organ (0 without one).
    LblOfsDlg(wxWindow* parent, int index);
    ~LblOfsDlg() override;

private:
    void OnSpin(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

    int index = 0;
    int keptX = 0;
    int keptY = 0;
    wxSpinCtrl* xSpin = nullptr;
    wxSpinCtrl* ySpin = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(LblOfsDlg);
    wxDECLARE_EVENT_TABLE();
    LblOfsDlg() = default;
};
