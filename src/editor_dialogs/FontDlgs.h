#pragma once
// The two font dialogs of the disposition editor. FontnameDlg chooses a face:
// the builder's preferred faces (from "PreferredFonts.txt" beside the
// program) come first, then every face of the system, with four samples in
// the face being chosen. FontsizeDlg chooses a named size, a point size or a
// pixel size, and shows each change on the console at once through the
// preview callback; when it goes it reports the size it keeps, so Cancel puts
// the old size back.
#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <functional>

class wxComboBox;
class wxCommandEvent;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;

// Between the preferred faces and all faces; never a face itself.
extern const char* const FontListSeparator;

// The face names of the system, from the platform's font enumeration unless a
// test installed its own list. Answers the source installed before.
using FontFaceSource = std::function<wxArrayString()>;
wxArrayString SystemFontFaces();
FontFaceSource SetFontFaceSource(FontFaceSource source);

// The list the face dialog offers: the preferred faces named in the file at
// `preferredPath` that the system has (as written there, trimmed, sorted
// without regard to case) and the separator, then all `systemFaces` sorted
// the same way. A missing file, or one naming no face of the system, gives
// all faces alone.
wxArrayString BuildFontFaceList(const wxArrayString& systemFaces, const wxString& preferredPath);
// Where the face dialog looks for the preferred faces.
wxString PreferredFontsPath();

class FontnameDlg : public wxDialog {
public:
    static constexpr int ID_FirstSample = 1001; // to 1004: small, normal, medium, large
    static constexpr int ID_Face = 1005;

    // `showDefaultHint`: the face belongs to an object, which falls back to
    // the organ's face when it is left empty.
    FontnameDlg(wxWindow* parent, bool showDefaultHint);

    // Selects the list's entry of that name (compared without regard to
    // case), else shows the name as it is.
    void SetFontName(const wxString& name);
    // The face chosen; empty for the fallback face.
    wxString GetFontName() const;

    wxComboBox* face = nullptr;
    wxStaticText* samples[4] = {};

private:
    void OnText();
    void OnSelected();
    void ShowSamples(const wxString& faceName);

    // The last text that was a face, not the separator.
    wxString lastFace_;

    wxDECLARE_CLASS(FontnameDlg);
};

class FontsizeDlg : public wxDialog {
public:
    enum {
        ID_Small = 1001,
        ID_Normal,
        ID_Medium,
        ID_Large,
        ID_Other,
        ID_Pixels,
        ID_Points = 1007,
        ID_PixelWidth = 1008,
        ID_PixelHeight = 1009
    };
    // The smallest pixel height and the largest size a definition accepts.
    static constexpr int MinPixelHeight = 4;
    static constexpr int MaxSize = 99;

    // `size` > 0 is in points; otherwise minus the pixel height, with
    // `xSize` the pixel width.
    FontsizeDlg(wxWindow* parent, int xSize, int size);
    ~FontsizeDlg() override;

    // The pair the controls show: (x size, size).
    std::pair<int, int> ShownSize() const;

    int keptXSize;
    int keptSize;
    wxRadioButton* radios[6] = {};
    wxSpinCtrl* points = nullptr;
    wxSpinCtrl* pixelWidth = nullptr;
    wxSpinCtrl* pixelHeight = nullptr;

private:
    void OnChange();
    void OnOK(wxCommandEvent& event);
    int Choice() const;
    void EnablePixels(bool enable);

    wxDECLARE_CLASS(FontsizeDlg);
};
