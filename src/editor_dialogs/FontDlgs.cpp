/*
 * Supplies the font face list and two font dialogs. BuildFontFaceList sorts the system faces and,
 * when the preferred-fonts file names any of them, puts those first above a separator line.
 * FontnameDlg offers that list and shows four sample texts in the face typed or chosen, with
 * lastFace_ holding the last real face so the separator never stays as the answer. FontsizeDlg
 * picks a named size, another point size, or a pixel width and height. It reports each change
 * through the preview callback and, when it goes, the kept pair.
 */
#include "editor_dialogs/FontDlgs.h"

#include "console/ExImageFiles.h"
#include "editor/PreviewCallback.h"
#include "foundation/OrgIniFile.h"
#include "platform/OrgReplaceable.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_CLASS(FontnameDlg, wxDialog);
wxIMPLEMENT_CLASS(FontsizeDlg, wxDialog);

const char* const FontListSeparator = "==========";

namespace {

wxArrayString EnumeratedFaces()
{
    // The second argument, false, lists every face, not only fixed-width ones.
    return wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
}

OrgReplaceable<FontFaceSource> faceSource_{FontFaceSource(EnumeratedFaces)};

void SortWithoutCase(wxArrayString& names)
{
    // Faces equal but for case keep the order they came in, since the sort is stable.
    std::stable_sort(names.begin(), names.end(),
                     [](const wxString& a, const wxString& b) { return a.Lower() < b.Lower(); });
}

// The four sample texts and their point sizes: small, normal, medium, large.
struct Sample {
    const char* caption;
    const char* text; // shown as it stands
    int points;
};
// The points here and namedSizes below give the same four sizes in the same order.
const Sample sampleTexts[4] = {
    {"Small text: ", "Trompete magna", 6},
    {"Normal text: ", "Principal", 7},
    {"Medium text: ", "Burdon", 8},
    {"Large text: ", "Zink", 10},
};

// Gives `spin` the width the layout asks for, or the toolkit's narrowest
// spin with its buttons where that is wider (GTK's are wider than 80 pixels).
wxSpinCtrl* Widen(wxSpinCtrl* spin, int width)
{
    spin->SetInitialSize(wxSize(std::max(width, spin->GetBestSize().x), -1));
    return spin;
}

// The named sizes in radio button order.
const int namedSizes[4] = {6, 7, 8, 10};

} // namespace

wxArrayString SystemFontFaces()
{
    const FontFaceSource& source = faceSource_.Get();
    // A source that tests false gives an empty list instead of being called.
    return source ? source() : wxArrayString();
}

FontFaceSource SetFontFaceSource(FontFaceSource source)
{
    return faceSource_.Set(std::move(source));
}

wxString PreferredFontsPath()
{
    return wxFileName(GetExProgramPath()).GetPathWithSep() + "PreferredFonts.txt";
}

wxArrayString BuildFontFaceList(const wxArrayString& systemFaces, const wxString& preferredPath)
{
    wxArrayString all = systemFaces;
    SortWithoutCase(all);
    wxArrayString preferred;
    OrgTextReader reader;
    // A missing or unreadable file leaves the plain sorted list.
    if (wxFileName::FileExists(preferredPath) && reader.Open(preferredPath)) {
        while (!reader.Eof()) {
            wxString line = reader.ReadLine();
            line.Trim(true).Trim(false);
            if (line.empty() || line.StartsWith(";"))
                continue;
            // Only names the system has are kept; they are matched without case but kept in the
            // file's spelling, and a name listed twice appears twice.
            if (all.Index(line, false) != wxNOT_FOUND)
                preferred.Add(line);
        }
    }
    if (preferred.empty())
        return all;
    SortWithoutCase(preferred);
    // System faces {b, A, c} and a file naming C and x give {C, separator, A, b, c}; x is not on
    // the system and is dropped.
    preferred.Add(FontListSeparator);
    for (const wxString& name : all)
        preferred.Add(name);
    return preferred;
}

// ---- FontnameDlg ----

FontnameDlg::FontnameDlg(wxWindow* parent, bool showDefaultHint)
    : wxDialog(parent, wxID_ANY, _("Font name selection"))
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    if (showDefaultHint)
        outer->Add(new wxStaticText(this, wxID_ANY,
                                    _("To use default font\nleave empty the font name list.\n"),
                                    wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                   0, wxEXPAND | wxALL, 5);
    auto* grid = new wxFlexGridSizer(4, 2, 5, 5);
    grid->AddGrowableCol(1);
    for (int i = 0; i < 4; ++i) {
        grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(sampleTexts[i].caption)), 0,
                  wxALIGN_CENTER_VERTICAL);
        samples[i] = new wxStaticText(this, ID_FirstSample + i, sampleTexts[i].text);
        grid->Add(samples[i], 1, wxEXPAND);
    }
    outer->Add(grid, 0, wxEXPAND | wxALL, 5);
    const wxArrayString faces = BuildFontFaceList(SystemFontFaces(), PreferredFontsPath());
    face = new wxComboBox(this, ID_Face, wxString(), wxDefaultPosition, wxDefaultSize, faces,
                          wxCB_DROPDOWN);
    outer->Add(face, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    // The samples get their fonts before the fit, so the dialog is sized for them.
    ShowSamples(wxString());
    SetSizerAndFit(outer);
    face->SetFocus();

    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnText(); }, ID_Face);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelected(); }, ID_Face);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& event) {
            // The separator can stand in the text for a moment; it is no face.
            if (face->GetValue() == FontListSeparator)
                face->ChangeValue(lastFace_);
            event.Skip();
        },
        wxID_OK);
}

void FontnameDlg::SetFontName(const wxString& name)
{
    // The system's own spelling first: a preferred face stands as the
    // builder wrote it.
    int found = wxNOT_FOUND;
    // With no separator this is wxNOT_FOUND (-1), and the search runs over the whole list; with
    // the separator at 2, it starts at 3, among the system faces.
    const int separator = face->FindString(FontListSeparator, true);
    for (int i = separator + 1; i < static_cast<int>(face->GetCount()) && found == wxNOT_FOUND; ++i)
        if (face->GetString(i).IsSameAs(name, false))
            found = i;
    // Failing that, any line matches, the preferred ones included, but never the separator itself.
    if (found == wxNOT_FOUND && name != FontListSeparator)
        found = face->FindString(name, false);
    // ChangeValue raises no text event, so lastFace_ and the samples are set here rather than by
    // OnText.
    if (found != wxNOT_FOUND)
        face->SetSelection(found);
    else
        face->ChangeValue(name);
    if (face->GetValue() != FontListSeparator)
        lastFace_ = face->GetValue();
    ShowSamples(lastFace_);
}

wxString FontnameDlg::GetFontName() const
{
    // The text as it stands; empty asks for the default font, as the hint says.
    return face->GetValue();
}

void FontnameDlg::OnText()
{
    const wxString text = face->GetValue();
    // The separator replaces neither lastFace_ nor the samples.
    if (text == FontListSeparator)
        return;
    lastFace_ = text;
    ShowSamples(text);
}

// ChangeValue puts lastFace_ back without a text event; the samples still show that face, because
// OnText skips the separator.
void FontnameDlg::OnSelected()
{
    // Choosing the separator leaves the face chosen before.
    if (face->GetValue() == FontListSeparator)
        face->ChangeValue(lastFace_);
}

void FontnameDlg::ShowSamples(const wxString& faceName)
{
    for (int i = 0; i < 4; ++i) {
        // Without a face name the dialog's own font is only resized; with one, a new font of that
        // face and size replaces it.
        wxFont font = GetFont();
        font.SetPointSize(sampleTexts[i].points);
        if (!faceName.empty())
            font = wxFont(wxFontInfo(sampleTexts[i].points).FaceName(faceName));
        samples[i]->SetFont(font);
    }
    Layout();
}

// ---- FontsizeDlg ----

FontsizeDlg::FontsizeDlg(wxWindow* parent, int xSize, int size)
    : wxDialog(parent, wxID_ANY, _("Font size selection")), keptXSize(xSize), keptSize(size)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    const char* const names[6] = {"SMALL", "NORMAL",         "MEDIUM",
                                  "LARGE", "Other (point):", "Pixelsize:"};
    for (int i = 0; i < 6; ++i) {
        // Only the first button starts the group, so the six are exclusive; button i has the id
        // ID_Small + i.
        radios[i] = new wxRadioButton(this, ID_Small + i, wxGetTranslation(names[i]),
                                      wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        column->Add(radios[i], 0, wxALL, 2);
        if (i == 4) {
            points =
                new wxSpinCtrl(this, ID_Points, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, MinPixelHeight, MaxSize, size >= 0 ? size : 10);
            Widen(points, 100);
            column->Add(points, 0, wxALL, 2);
        }
    }
    outer->Add(column, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "X="), 0, wxALIGN_CENTER_VERTICAL);
    pixelWidth = new wxSpinCtrl(this, ID_PixelWidth, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, MaxSize, xSize);
    row->Add(Widen(pixelWidth, 80), 0, wxRIGHT, 10);
    row->Add(new wxStaticText(this, wxID_ANY, "Y="), 0, wxALIGN_CENTER_VERTICAL);
    // A pixel height below the smallest a definition accepts could be saved
    // but not loaded again; the spin offers it only while it shows no
    // height (a point size).
    pixelHeight = new wxSpinCtrl(this, ID_PixelHeight, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, size < 0 ? MinPixelHeight : 0, MaxSize,
                                 size < 0 ? -size : 0);
    row->Add(Widen(pixelHeight, 80), 0);
    outer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);

    // Sizes of 0 or more are points, and negative ones a pixel height: 8 selects MEDIUM, 9 selects
    // Other, and -12 selects Pixelsize with the height spin given 12.
    int choice = size >= 0 ? 4 : 5;
    for (int i = 0; i < 4; ++i)
        if (size == namedSizes[i])
            choice = i;
    radios[choice]->SetValue(true);
    points->Enable(choice == 4);
    pixelWidth->Enable(choice == 5);
    pixelHeight->Enable(choice == 5);

    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnChange(); }, ID_Small, ID_Pixels);
    Bind(
        wxEVT_SPINCTRL, [this](wxSpinEvent&) { OnChange(); }, ID_Points, ID_PixelHeight);
    Bind(wxEVT_BUTTON, &FontsizeDlg::OnOK, this, wxID_OK);
}

FontsizeDlg::~FontsizeDlg()
{
    // Reports the kept pair, which only OnOK overwrites; after Cancel it is the opening xSize and
    // size.
    ReportPreview(keptXSize, keptSize);
}

int FontsizeDlg::Choice() const
{
    for (int i = 0; i < 6; ++i)
        if (radios[i]->GetValue())
            return i;
    return 4;
}

std::pair<int, int> FontsizeDlg::ShownSize() const
{
    const int choice = Choice();
    // Named and point sizes answer X as 0. A pixel size answers the width and the height negated,
    // after the height is raised to at least MinPixelHeight: width 5 and height h give {5, -h}.
    if (choice < 4)
        return {0, namedSizes[choice]};
    if (choice == 4)
        return {0, static_cast<int16_t>(points->GetValue())};
    return {pixelWidth->GetValue(),
            static_cast<int16_t>(-std::max(pixelHeight->GetValue(), int(MinPixelHeight)))};
}

void FontsizeDlg::EnablePixels(bool enable)
{
    pixelWidth->Enable(enable);
    pixelHeight->Enable(enable);
    if (enable) {
        pixelHeight->SetRange(MinPixelHeight, MaxSize);
        // The range rises only on enabling and is never lowered again, so once Pixelsize has been
        // chosen, the height can no longer show 0.
        if (pixelHeight->GetValue() < MinPixelHeight)
            pixelHeight->SetValue(MinPixelHeight);
    }
}

void FontsizeDlg::OnChange()
{
    const int choice = Choice();
    // Done before ShownSize, so the height spin already holds at least MinPixelHeight.
    EnablePixels(choice == 5);
    const std::pair<int, int> shown = ShownSize();
    points->Enable(choice == 4);
    // The point spin follows a named size, so switching to Other starts from it; a pixel size,
    // being negative, sets the spin to 10.
    if (choice != 4)
        points->SetValue(shown.second >= 0 ? shown.second : 10);
    ReportPreview(shown.first, shown.second);
}

void FontsizeDlg::OnOK(wxCommandEvent& event)
{
    const std::pair<int, int> shown = ShownSize();
    // Only OK changes the kept pair; event.Skip lets the dialog close as usual.
    keptXSize = shown.first;
    keptSize = shown.second;
    event.Skip();
}
