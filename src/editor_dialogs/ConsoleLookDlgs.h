#pragma once
// Three dialogs of the disposition editor for the console's look as a whole:
// its size (ScrsizeDlg), its five background pictures (OrgBkgndDlg) and a
// drawstop button style (BtnStyleDlg). Each shows every change on the console
// at once through the preview callback and, when it goes, reports the values
// it keeps: the confirmed ones after OK, the opening ones after Cancel.
#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;
class wxRadioBox;
class wxSpinCtrl;

// Screen-size codes: 0..3 the named sizes, above 499 a pixel count.
class ScrsizeDlg : public wxDialog {
public:
    enum { ID_Width = 1001, ID_Height, ID_WidthPixels, ID_HeightPixels };
    static constexpr int OtherChoice = 4;

    ScrsizeDlg(wxWindow* parent, int widthCode, int heightCode);
    ~ScrsizeDlg() override;

    // The codes the controls show, width first.
    int ShownCode(bool height) const;

    int keptWidth;
    int keptHeight;
    wxRadioBox* axes[2] = {};
    wxSpinCtrl* pixels[2] = {};

private:
    void OnChange();
    void OnOK(wxCommandEvent& event);

    wxDECLARE_CLASS(ScrsizeDlg);
};

class OrgBkgndDlg : public wxDialog {
public:
    static constexpr int ID_FirstSpin = 1001; // to 1005
    static constexpr int Count = 5;

    // The picture numbers of the console, the drawstops, the horizontal and
    // the vertical keys and the drawstop insets.
    OrgBkgndDlg(wxWindow* parent, int console, int drawstop, int keyHorizontal, int keyVertical,
                int drawstopInset);
    ~OrgBkgndDlg() override;

    int kept[Count];
    wxSpinCtrl* spins[Count] = {};

private:
    void OnSpin();
    void OnOK(wxCommandEvent& event);

    wxDECLARE_CLASS(OrgBkgndDlg);
};

// A style of a control (0 the organ's default, n style n), offered with the
// "Default style" box when `defaultStyle` (the organ's default, counted from
// 1) is above 0; otherwise the organ's own default, counted from 0.
class BtnStyleDlg : public wxDialog {
public:
    enum { ID_Default = 1001, ID_Style };

    BtnStyleDlg(wxWindow* parent, int style, int maxStyle, int defaultStyle);
    ~BtnStyleDlg() override;

    int GetStyle() const;
    void SetStyle(int style);

    int kept;
    wxCheckBox* useDefault = nullptr; // only with the default offered
    wxSpinCtrl* spin = nullptr;

private:
    void OnReport();
    void OnOK(wxCommandEvent& event);

    wxDECLARE_CLASS(BtnStyleDlg);
};
