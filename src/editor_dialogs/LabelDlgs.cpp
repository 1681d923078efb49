/*
 * Builds the three label dialogs on one layout: each constructor fills a two-column grid with
 * caption and spin rows, then Finish puts OK and Cancel under it and fits the dialog. Spin events
 * send the values being shown through ReportPreview. OnOK copies the spins into the kept fields
 * and then lets wxWidgets' own OK handling end the dialog. Each destructor reports the kept
 * values, so that report is always the last one. LblSizeDlg also ties width to height while
 * Proportional is ticked, using the last shown pair to tell which spin moved.
 */
#include "editor_dialogs/LabelDlgs.h"

#include "editor/PreviewCallback.h"
#include "files/OrgFile.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <type_traits>

namespace {

// The label dialogs' two-column grid: a caption and its control per row.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& caption, wxWindow* control)
{
    // An empty caption still takes a cell, as a spacer, so the control lands in the second column
    // and every later row stays aligned in the two-column grid.
    if (caption.empty())
        grid->AddSpacer(0);
    else
        grid->Add(new wxStaticText(parent, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
}

// The text is empty so that the numeric `value` alone sets what the spin shows, within
// `low`..`high`.
wxSpinCtrl* Spin(wxWindow* parent, int id, int low, int high, int value, long style)
{
    return new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style, low,
                          high, value);
}

// The grid over OK and Cancel, set on the dialog and fitted.
void Finish(wxDialog* dialog, wxFlexGridSizer* grid, bool centre)
{
    // The vertical sizer holds the caption grid first and the standard OK/Cancel row below it;
    // SetSizerAndFit then sizes the dialog to that content.
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 5);
    top->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    dialog->SetSizerAndFit(top);
    if (centre)
        dialog->Centre();
}

// Position and size spins are right-aligned; the offset spins use wxSP_ARROW_KEYS alone.
constexpr long RightSpinStyle = wxSP_ARROW_KEYS | wxALIGN_RIGHT;

} // namespace

// ---- LblPosDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(LblPosDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(LblPosDlg, wxDialog)
    EVT_SPINCTRL(LblPosDlg::ID_X, LblPosDlg::OnSpin)
    EVT_SPINCTRL(LblPosDlg::ID_Y, LblPosDlg::OnSpin)
    EVT_BUTTON(wxID_OK, LblPosDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    LblPosDlg::LblPosDlg(wxWindow* parent, int x, int y, int maxX, int maxY)
    : wxDialog(parent, wxID_ANY, _("Label position")), keptX(x), keptY(y)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // std::max(1, ...) keeps the range from 1 upward when the console size is 0 or less, so the
    // spin never gets a maximum below its minimum.
    xSpin = Spin(this, ID_X, 1, std::max(1, maxX), x, RightSpinStyle);
    AddRow(this, grid, _("X pos:"), xSpin);
    ySpin = Spin(this, ID_Y, 1, std::max(1, maxY), y, RightSpinStyle);
    AddRow(this, grid, _("Y pos:"), ySpin);
    Finish(this, grid, true);
}

LblPosDlg::~LblPosDlg()
{
    // The three trailing zeros fill out the five-value report; only the first two carry the
    // position.
    ReportPreview(keptX, keptY, 0, 0, 0);
}

void LblPosDlg::OnSpin(wxSpinEvent&)
{
    // Skips any spin event that arrives before ySpin, the last control the constructor creates,
    // has been set.
    if (ySpin != nullptr)
        ReportPreview(xSpin->GetValue(), ySpin->GetValue(), 0, 0, 0);
}

void LblPosDlg::OnOK(wxCommandEvent& event)
{
    // Stores both spins before Skip passes the event on, so the destructor reports the confirmed
    // position.
    keptX = xSpin->GetValue();
    keptY = ySpin->GetValue();
    event.Skip();
}

// ---- LblSizeDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(LblSizeDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(LblSizeDlg, wxDialog)
    EVT_SPINCTRL(LblSizeDlg::ID_Width, LblSizeDlg::OnSpin)
    EVT_SPINCTRL(LblSizeDlg::ID_Height, LblSizeDlg::OnSpin)
    EVT_BUTTON(LblSizeDlg::ID_OriginalSize, LblSizeDlg::OnOriginalSize)
    EVT_BUTTON(wxID_OK, LblSizeDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    bool LblSizeDlg::StartsProportional(int width, int height, int naturalWidth, int naturalHeight)
{
    // A zero in any size means there is no ratio to test, and it also keeps the divisions below
    // from dividing by zero.
    if (width == 0 || height == 0 || naturalWidth == 0 || naturalHeight == 0)
        return false;
    // Both directions are tried because integer division truncates. For natural 3x2 and fixed 5x3:
    // 2*5/3 = 3 equals 3, so the box starts ticked. For natural 100x50 and fixed 61x30: 50*61/30 =
    // 101 is not 100 and 100*30/50 = 60 is not 61, so it starts unticked.
    return naturalHeight * width / height == naturalWidth ||
           naturalWidth * height / naturalHeight == width;
}

LblSizeDlg::LblSizeDlg(wxWindow* parent, int width, int height, int naturalWidth_,
                       int naturalHeight_)
    : wxDialog(parent, wxID_ANY, _("Label fix size")), keptWidth(width), keptHeight(height),
      shownWidth(width), shownHeight(height), naturalWidth(naturalWidth_),
      naturalHeight(naturalHeight_)
{
    OrgFile* organ = theOrgan;
    // Without a loaded organ both maxima are 0, so both spins can only show 0.
    const int maxWidth = organ != nullptr ? organ->DispScreenSizeHoriz : 0;
    const int maxHeight = organ != nullptr ? organ->DispScreenSizeVert : 0;
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    widthSpin = Spin(this, ID_Width, 0, std::max(0, maxWidth), width, RightSpinStyle);
    AddRow(this, grid, _("Width:"), widthSpin);
    heightSpin = Spin(this, ID_Height, 0, std::max(0, maxHeight), height, RightSpinStyle);
    AddRow(this, grid, _("Height:"), heightSpin);
    proportional = new wxCheckBox(this, ID_Proportional, _("Proportional"));
    proportional->SetValue(StartsProportional(width, height, naturalWidth, naturalHeight));
    AddRow(this, grid, wxString(), proportional);
    AddRow(this, grid, wxString(), new wxButton(this, ID_OriginalSize, _("Original size")));
    Finish(this, grid, true);
}

LblSizeDlg::~LblSizeDlg()
{
    ReportPreview(keptWidth, keptHeight, 0, 0, 0);
}

void LblSizeDlg::OnSpin(wxSpinEvent&)
{
    // Setting the other spin below may come back here; that echo is no
    // change of the user's.
    static bool running = false;
    // The flag is static, so one guard serves every LblSizeDlg. The null checks skip events that
    // arrive before the constructor has set the checkbox.
    if (running || heightSpin == nullptr || proportional == nullptr)
        return;
    running = true;
    int w = widthSpin->GetValue();
    int h = heightSpin->GetValue();
    // The ratio is the kept size, not the natural one. The spin that moved is the one that now
    // differs from the shown pair. With kept 200x100, moving the width to 150 sets the height to
    // 100*150/200 = 75.
    if (proportional->GetValue() && keptWidth > 0 && keptHeight > 0) {
        if (w != shownWidth) {
            int scaled = keptHeight * w / keptWidth;
            // If the scaled height would pass its spin's maximum, the height stays at its last
            // shown value and Proportional is unticked, so the width change is kept as entered.
            if (scaled > heightSpin->GetMax()) {
                scaled = shownHeight;
                proportional->SetValue(false);
            }
            heightSpin->SetValue(scaled);
            h = scaled;
        } else {
            // The same steps with the roles swapped: the height moved, so the width follows. Kept
            // 200x100 and a height of 40 give a width of 200*40/100 = 80.
            int scaled = keptWidth * h / keptHeight;
            if (scaled > widthSpin->GetMax()) {
                scaled = shownWidth;
                proportional->SetValue(false);
            }
            widthSpin->SetValue(scaled);
            w = scaled;
        }
    }
    // Records the pair now showing, so the next event can tell which spin the user changed.
    shownWidth = w;
    shownHeight = h;
    ReportPreview(w, h, 0, 0, 0);
    running = false;
}

void LblSizeDlg::OnOriginalSize(wxCommandEvent&)
{
    // The natural size is taken as it stands; the spins may clamp it to their range.
    widthSpin->SetValue(naturalWidth);
    heightSpin->SetValue(naturalHeight);
    proportional->SetValue(true);
    // The shown pair becomes the natural size, so the next spin event compares against these
    // values.
    shownWidth = naturalWidth;
    shownHeight = naturalHeight;
    ReportPreview(naturalWidth, naturalHeight, 0, 0, 0);
}

void LblSizeDlg::OnOK(wxCommandEvent& event)
{
    // Confirms the spins as both kept and shown; the destructor's last report sends this size.
    keptWidth = shownWidth = widthSpin->GetValue();
    keptHeight = shownHeight = heightSpin->GetValue();
    event.Skip();
}

// ---- LblOfsDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(LblOfsDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(LblOfsDlg, wxDialog)
    EVT_SPINCTRL(LblOfsDlg::ID_X, LblOfsDlg::OnSpin)
    EVT_SPINCTRL(LblOfsDlg::ID_Y, LblOfsDlg::OnSpin)
    EVT_BUTTON(wxID_OK, LblOfsDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    LblOfsDlg::LblOfsDlg(wxWindow* parent, int index_)
    : wxDialog(parent, wxID_ANY, _("Caption offset settings")), index(index_)
{
    OrgFile* organ = theOrgan;
    // The slot count comes from the array's own extent, so this bound follows the declaration of
    // DrawstopImageOffsets.
    constexpr int slots = static_cast<int>(std::extent_v<decltype(OrgModel::DrawstopImageOffsets)>);
    // Without an organ, or with an index outside the array, the kept offsets stay 0.
    if (organ != nullptr && index >= 0 && index < slots) {
        keptX = organ->DrawstopImageOffsets[index][0];
        keptY = organ->DrawstopImageOffsets[index][1];
    }
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Offsets may be negative and run from -99 to 99 on both axes.
    xSpin = Spin(this, ID_X, -99, 99, keptX, wxSP_ARROW_KEYS);
    AddRow(this, grid, _("X offset:"), xSpin);
    ySpin = Spin(this, ID_Y, -99, 99, keptY, wxSP_ARROW_KEYS);
    AddRow(this, grid, _("Y offset:"), ySpin);
    // false leaves this dialog at its default position instead of centring it.
    Finish(this, grid, false);
}

LblOfsDlg::~LblOfsDlg()
{
    // The index goes first, so every report names the slot whose offsets are being set.
    ReportPreview(index, keptX, keptY, 0, 0);
}

void LblOfsDlg::OnSpin(wxSpinEvent&)
{
    if (ySpin != nullptr)
        ReportPreview(index, xSpin->GetValue(), ySpin->GetValue(), 0, 0);
}

void LblOfsDlg::OnOK(wxCommandEvent& event)
{
    // Confirms both offsets before the default OK handling closes the dialog.
    keptX = xSpin->GetValue();
    keptY = ySpin->GetValue();
    event.Skip();
}
