#pragma once
// The dialogs that edit one picture of a bitmap panel's object (or the OFF or
// ON picture of a panel keyboard's key): its position ("Bitmap position
// settings"), the rectangle that answers clicks ("Bitmap click rectangle"),
// the caption's offset on it ("Caption offset settings") and the caption's
// turn and perspective ("3D rotation settings").
//
// None of them writes the panel while it is open: every change is reported
// through the preview callback, which writes the object and redraws the
// panel, and the destructor reports the values the dialog keeps (those
// confirmed with OK, else those it opened with), so Cancel puts the object
// back. Only "Move all bitmaps" writes the object itself, on OK.
// GUI thread only.
#include <wx/dialog.h>

class ExFrame;
class tExControl;
class tExControlBmps;
class wxCheckBox;
class wxCommandEvent;
class wxSpinCtrl;
class wxSpinEvent;
struct ExRotation;

class ExXYDlg : public wxDialog {
public:
    enum { ID_X = 1001, ID_Y = 1002, ID_DrawFrame = 1003, ID_MoveAll = 1004 };
    // `slot` negative: picture `bitmap` of object `index` of the panel's
    // object list; else of key `index` of the keyboard in that slot. The
    // indices must name an existing picture.
    ExXYDlg(wxWindow* parent, ExFrame* frame, int slot, int index, int bitmap);
    ~ExXYDlg() override;

private:
    void OnChange(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void Report();

    int slot = -1;
    int index = 0;
    int bitmap = 0;
    tExControlBmps* object = nullptr;
    int keptX = 0;
    int keptY = 0;
    wxSpinCtrl* xSpin = nullptr;
    wxSpinCtrl* ySpin = nullptr;
    wxCheckBox* drawFrame = nullptr;
    wxCheckBox* moveAll = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(ExXYDlg);
    wxDECLARE_EVENT_TABLE();
    ExXYDlg() = default;
};

class ExClkRectDlg : public wxDialog {
public:
    enum { ID_X = 1001, ID_Y = 1002, ID_Width = 1003, ID_Height = 1004 };
    // Picture `bitmap` of object `index` of the panel's object list.
    ExClkRectDlg(wxWindow* parent, ExFrame* frame, int index, int bitmap);
    ~ExClkRectDlg() override;

private:
    void OnSpin(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

    int index = 0;
    int bitmap = 0;
    // The picture's own size: the rectangle stays inside it.
    int pictureWidth = 50;
    int pictureHeight = 50;
    // The rectangle as stored when the dialog opened (a width or height of 0
    // follows the picture); what goes back when OK was not pressed.
    int storedX = 0;
    int storedY = 0;
    int storedWidth = 0;
    int storedHeight = 0;
    // What OK confirmed.
    int keptX = 0;
    int keptY = 0;
    int keptWidth = 0;
    int keptHeight = 0;
    bool confirmed = false;
    wxSpinCtrl* spins[4] = {};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(ExClkRectDlg);
    wxDECLARE_EVENT_TABLE();
    ExClkRectDlg() = default;
};

class ExOfsDlg : public wxDialog {
public:
    enum { ID_X = 1001, ID_Y = 1002 };
    // The caption offset of picture `bitmap` of object `index`; the spins
    // run as far as the object's pictures reach.
    ExOfsDlg(wxWindow* parent, ExFrame* frame, int index, int bitmap);
    ~ExOfsDlg() override;

private:
    void OnSpin(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

    int keptX = 0;
    int keptY = 0;
    wxSpinCtrl* xSpin = nullptr;
    wxSpinCtrl* ySpin = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(ExOfsDlg);
    wxDECLARE_EVENT_TABLE();
    ExOfsDlg() = default;
};

class Rot3DDlg : public wxDialog {
public:
    enum { ID_X = 1001, ID_Y = 1002, ID_Z = 1003, ID_Perspective = 1004 };
    // The turns in tenths of a degree and the perspective depth in pixels.
    Rot3DDlg(wxWindow* parent, const ExRotation& rotation);
    ~Rot3DDlg() override;

private:
    void OnSpin(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

    int kept[4] = {};
    wxSpinCtrl* spins[4] = {};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(Rot3DDlg);
    wxDECLARE_EVENT_TABLE();
    Rot3DDlg() = default;
};
