/*
 * Builds the four modal dialogs that edit one picture of a panel object: its position, its click
 * rectangle, its caption offset and its caption's 3D rotation. Each lays its spins out through the
 * shared helpers in a flex grid above OK and Cancel. While a dialog is open, every change sends
 * the current spin values through ReportPreview. OK copies those values into the dialog's kept
 * fields, and the destructor reports one last time, so the object ends with either the confirmed
 * values or the ones it opened with. Only ExXYDlg writes the object itself, on OK, when "Move all
 * bitmaps" is checked.
 */
#include "editor_dialogs/PanelBitmapDlgs.h"

#include "console/ExFrame.h"
#include "console/ExPanelObjects.h"
#include "editor/PreviewCallback.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

wxSpinCtrl* Spin(wxWindow* parent, int id, int low, int high, int value)
{
    // Raising a high bound that lies below the low one keeps wxSpinCtrl's range valid; a picture 1
    // pixel wide gives high = -1, and the range becomes 0..0.
    high = std::max(low, high);
    // A stored value outside the range shows clamped; the dialog keeps it.
    return new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, low, high, std::clamp(value, low, high));
}

// One row of the dialogs' grid: a right-aligned caption, the spin and, in a
// three-column grid, the unit.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& caption, wxSpinCtrl* spin,
            const wxString& unit = wxString())
{
    grid->Add(new wxStaticText(parent, wxID_ANY, caption), 0,
              wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(spin, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Only Rot3DDlg builds a three-column grid, so only its rows get a unit caption.
    if (grid->GetCols() > 2)
        grid->Add(new wxStaticText(parent, wxID_ANY, unit), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
}

// The grid (and what follows it in `top`) over OK and Cancel, set and fitted.
void Finish(wxDialog* dialog, wxBoxSizer* top)
{
    // event.Skip in each OnOK leaves the OK button's default handling in place, which closes the
    // modal dialog.
    top->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    dialog->SetSizerAndFit(top);
    dialog->Centre();
}

wxBoxSizer* Top(wxFlexGridSizer* grid)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 5);
    return top;
}

tExControl& ObjectAt(ExFrame* frame, int index)
{
    // The index must lie inside the panel's object list; the vector is read without a bounds
    // check.
    return frame->panel->objects[static_cast<size_t>(index)];
}

} // namespace

// ---- ExXYDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(ExXYDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(ExXYDlg, wxDialog)
    // A spin event is a command event: one handler for the spins and the box.
    EVT_COMMAND(ExXYDlg::ID_X, wxEVT_SPINCTRL, ExXYDlg::OnChange)
    EVT_COMMAND(ExXYDlg::ID_Y, wxEVT_SPINCTRL, ExXYDlg::OnChange)
    EVT_CHECKBOX(ExXYDlg::ID_DrawFrame, ExXYDlg::OnChange)
    EVT_BUTTON(wxID_OK, ExXYDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    ExXYDlg::ExXYDlg(wxWindow* parent, ExFrame* frame, int slot_, int index_, int bitmap_)
    : wxDialog(parent, wxID_ANY, _("Bitmap position settings")), slot(slot_), index(index_),
      bitmap(bitmap_)
{
    ExPanel& panel = *frame->panel;
    // A negative slot reads the panel's object list; any other value reads key `index` of the
    // keyboard in that slot.
    if (slot < 0)
        object = &panel.objects[static_cast<size_t>(index)];
    else
        object = &panel.keyboards[static_cast<size_t>(slot)].keys[static_cast<size_t>(index)];
    const ExPoint16 at = object->positions[static_cast<size_t>(bitmap)];
    keptX = at.x;
    keptY = at.y;
    // Positions are pixels of the panel's picture; a picture keeps at least
    // one pixel on it.
    const wxSize size = panel.GetLogicalSize();

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // For a panel 800 pixels wide, X runs from 0 to 798.
    xSpin = Spin(this, ID_X, 0, size.x - 2, keptX);
    AddRow(this, grid, _("X position:"), xSpin);
    ySpin = Spin(this, ID_Y, 0, size.y - 2, keptY);
    AddRow(this, grid, _("Y position:"), ySpin);
    auto* top = Top(grid);
    drawFrame = new wxCheckBox(this, ID_DrawFrame, _("Draw frame"));
    // Both boxes start checked, so the first preview draws the frame and OK moves every picture
    // unless the user unchecks it.
    drawFrame->SetValue(true);
    top->Add(drawFrame, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    moveAll = new wxCheckBox(this, ID_MoveAll, _("Move all bitmaps"));
    moveAll->SetValue(true);
    top->Add(moveAll, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    Finish(this, top);
}

ExXYDlg::~ExXYDlg()
{
    // The kept position goes back with -1 in place of the picture, as when "Draw frame" is
    // unchecked, so the last report asks for no frame.
    ReportPreview(index, slot, -1, keptX, keptY);
}

void ExXYDlg::Report()
{
    ReportPreview(index, slot, drawFrame->GetValue() ? bitmap : -1, xSpin->GetValue(),
                  ySpin->GetValue());
}

void ExXYDlg::OnChange(wxCommandEvent&)
{
    // moveAll is created last, so this check ignores events sent while the constructor is still
    // building the controls that Report reads.
    if (moveAll != nullptr)
        Report();
}

void ExXYDlg::OnOK(wxCommandEvent& event)
{
    keptX = xSpin->GetValue();
    keptY = ySpin->GetValue();
    // Only a confirmed move reaches the other pictures: the previews and
    // Cancel touch the edited one alone.
    if (moveAll->GetValue() && object->count >= 1) {
        // All the object's positions take the same point, the edited picture's included.
        for (ExPoint16& at : object->positions)
            at = ExPoint16{static_cast<int16_t>(keptX), static_cast<int16_t>(keptY)};
    }
    event.Skip();
}

// ---- ExClkRectDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(ExClkRectDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(ExClkRectDlg, wxDialog)
    EVT_SPINCTRL(ExClkRectDlg::ID_X, ExClkRectDlg::OnSpin)
    EVT_SPINCTRL(ExClkRectDlg::ID_Y, ExClkRectDlg::OnSpin)
    EVT_SPINCTRL(ExClkRectDlg::ID_Width, ExClkRectDlg::OnSpin)
    EVT_SPINCTRL(ExClkRectDlg::ID_Height, ExClkRectDlg::OnSpin)
    EVT_BUTTON(wxID_OK, ExClkRectDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    ExClkRectDlg::ExClkRectDlg(wxWindow* parent, ExFrame* frame, int index_, int bitmap_)
    : wxDialog(parent, wxID_ANY, _("Bitmap click rectangle")), index(index_), bitmap(bitmap_)
{
    const tExControl& object = ObjectAt(frame, index);
    const ExClickRect& stored = object.clickRects[static_cast<size_t>(bitmap)];
    storedX = keptX = stored.x;
    storedY = keptY = stored.y;
    storedWidth = keptWidth = stored.w;
    storedHeight = keptHeight = stored.h;
    // The picture's own size bounds the spins and decides, on OK, whether an edge is reached.
    const wxRect own = object.GetHitRect(bitmap, true);
    pictureWidth = own.width;
    pictureHeight = own.height;
    // The default extent shows as the size it stands for.
    if (keptWidth <= 0)
        keptWidth = pictureWidth - keptX;
    // For example, a picture 64 wide with x = 10 and a stored width of 0 shows a width of 54.
    if (keptHeight <= 0)
        keptHeight = pictureHeight - keptY;

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    const struct {
        const char* caption;
        int low, high, value;
    } rows[] = {
        {wxTRANSLATE("X offset:"), 0, pictureWidth - 1, keptX},
        {wxTRANSLATE("Y offset:"), 0, pictureHeight - 1, keptY},
        {wxTRANSLATE("Width:"), 1, pictureWidth, keptWidth},
        {wxTRANSLATE("Height:"), 1, pictureHeight, keptHeight},
    };
    for (int k = 0; k < 4; ++k) {
        // The IDs 1001 to 1004 are consecutive, so ID_X + k gives each spin the ID its event table
        // entry expects.
        spins[k] = Spin(this, ID_X + k, rows[k].low, rows[k].high, rows[k].value);
        AddRow(this, grid, wxGetTranslation(rows[k].caption), spins[k]);
    }
    Finish(this, Top(grid));
}

ExClkRectDlg::~ExClkRectDlg()
{
    // Without OK the stored rectangle goes back, a 0 extent included, rather than the expanded
    // size the spins showed.
    if (confirmed)
        ReportPreview(index, keptX, keptY, keptWidth, keptHeight);
    else
        ReportPreview(index, storedX, storedY, storedWidth, storedHeight);
}

void ExClkRectDlg::OnSpin(wxSpinEvent& event)
{
    // spins[3] is created last; events sent while the spins are being built are ignored.
    if (spins[3] == nullptr)
        return;
    int x = spins[0]->GetValue();
    int y = spins[1]->GetValue();
    int w = spins[2]->GetValue();
    int h = spins[3]->GetValue();
    // The rectangle stays inside the picture: the other value of the
    // changed axis gives way.
    switch (event.GetId()) {
    case ID_X:
        if (x + w > pictureWidth) {
            // For example, with a picture 64 wide and width 54, moving x to 40 gives 94 > 64, so
            // the width shrinks to 24.
            w = pictureWidth - x;
            spins[2]->SetValue(w);
        }
        break;
    case ID_Y:
        if (y + h > pictureHeight) {
            h = pictureHeight - y;
            spins[3]->SetValue(h);
        }
        break;
    case ID_Width:
        if (x + w > pictureWidth) {
            // Widening is paid for by x: with width 60 and x 10 in a picture 64 wide, x becomes 4.
            x = pictureWidth - w;
            spins[0]->SetValue(x);
        }
        break;
    case ID_Height:
        if (y + h > pictureHeight) {
            y = pictureHeight - h;
            spins[1]->SetValue(y);
        }
        break;
    default:
        break;
    }
    // The preview gets the adjusted values, the same ones the spins now show.
    ReportPreview(index, x, y, w, h);
}

void ExClkRectDlg::OnOK(wxCommandEvent& event)
{
    keptX = spins[0]->GetValue();
    keptY = spins[1]->GetValue();
    keptWidth = spins[2]->GetValue();
    keptHeight = spins[3]->GetValue();
    // A rectangle that reaches the picture's edge follows the picture.
    if (keptX + keptWidth >= pictureWidth)
        keptWidth = 0;
    if (keptY + keptHeight >= pictureHeight)
        keptHeight = 0;
    // The destructor then reports the kept rectangle instead of the stored one.
    confirmed = true;
    event.Skip();
}

// ---- ExOfsDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(ExOfsDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(ExOfsDlg, wxDialog)
    EVT_SPINCTRL(ExOfsDlg::ID_X, ExOfsDlg::OnSpin)
    EVT_SPINCTRL(ExOfsDlg::ID_Y, ExOfsDlg::OnSpin)
    EVT_BUTTON(wxID_OK, ExOfsDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    ExOfsDlg::ExOfsDlg(wxWindow* parent, ExFrame* frame, int index, int bitmap)
    : wxDialog(parent, wxID_ANY, _("Caption offset settings"))
{
    const tExControl& object = ObjectAt(frame, index);
    const ExPoint16 offset = object.captionOffsets[static_cast<size_t>(bitmap)];
    keptX = offset.x;
    keptY = offset.y;
    // Empty for an object without pictures or not shown: both stay at 0.
    const wxRect bounds = object.GetRect();
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // The offset may move the caption up to one full object width or height either way; an empty
    // rectangle allows only 0.
    xSpin = Spin(this, ID_X, -bounds.width, bounds.width, keptX);
    AddRow(this, grid, _("X offset:"), xSpin);
    ySpin = Spin(this, ID_Y, -bounds.height, bounds.height, keptY);
    AddRow(this, grid, _("Y offset:"), ySpin);
    Finish(this, Top(grid));
}

ExOfsDlg::~ExOfsDlg()
{
    // Only the first two values carry meaning; the other three are sent as 0.
    ReportPreview(keptX, keptY, 0, 0, 0);
}

void ExOfsDlg::OnSpin(wxSpinEvent&)
{
    // ySpin is created last; events sent before it exists are ignored.
    if (ySpin != nullptr)
        ReportPreview(xSpin->GetValue(), ySpin->GetValue(), 0, 0, 0);
}

void ExOfsDlg::OnOK(wxCommandEvent& event)
{
    // Cancel leaves keptX and keptY as they were opened, so the destructor restores them.
    keptX = xSpin->GetValue();
    keptY = ySpin->GetValue();
    event.Skip();
}

// ---- Rot3DDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(Rot3DDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(Rot3DDlg, wxDialog)
    EVT_SPINCTRL(Rot3DDlg::ID_X, Rot3DDlg::OnSpin)
    EVT_SPINCTRL(Rot3DDlg::ID_Y, Rot3DDlg::OnSpin)
    EVT_SPINCTRL(Rot3DDlg::ID_Z, Rot3DDlg::OnSpin)
    EVT_SPINCTRL(Rot3DDlg::ID_Perspective, Rot3DDlg::OnSpin)
    EVT_BUTTON(wxID_OK, Rot3DDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    Rot3DDlg::Rot3DDlg(wxWindow* parent, const ExRotation& rotation)
    : wxDialog(parent, wxID_ANY, _("3D rotation settings"))
{
    kept[0] = rotation.x;
    kept[1] = rotation.y;
    kept[2] = rotation.z;
    // kept keeps the values as stored; a value outside a spin's range only shows clamped and goes
    // back unchanged unless OK is pressed.
    kept[3] = rotation.p;
    const struct {
        const char* caption;
        int low, high;
        const char* unit;
    } rows[] = {
        {wxTRANSLATE("X rotation:"), -3600, 3600, wxTRANSLATE("(tenth degree)")},
        {wxTRANSLATE("Y rotation:"), -3600, 3600, wxTRANSLATE("(tenth degree)")},
        {wxTRANSLATE("Z rotation:"), -3600, 3600, wxTRANSLATE("(tenth degree)")},
        {wxTRANSLATE("Perspective:"), 10, 1000, wxTRANSLATE("(depth in pixels)")},
    };
    // Three columns give each row its unit caption.
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    for (int k = 0; k < 4; ++k) {
        spins[k] = Spin(this, ID_X + k, rows[k].low, rows[k].high, kept[k]);
        AddRow(this, grid, wxGetTranslation(rows[k].caption), spins[k],
               wxGetTranslation(rows[k].unit));
    }
    Finish(this, Top(grid));
}

Rot3DDlg::~Rot3DDlg()
{
    // Four values describe the rotation; the fifth is always sent as 0.
    ReportPreview(kept[0], kept[1], kept[2], kept[3], 0);
}

void Rot3DDlg::OnSpin(wxSpinEvent&)
{
    // spins[3] is created last, so this check ignores events sent during construction.
    if (spins[3] != nullptr)
        ReportPreview(spins[0]->GetValue(), spins[1]->GetValue(), spins[2]->GetValue(),
                      spins[3]->GetValue(), 0);
}

void Rot3DDlg::OnOK(wxCommandEvent& event)
{
    // OK copies the four spin values in the same order as kept, which follows the row order of the
    // constructor's table.
    for (int k = 0; k < 4; ++k)
        kept[k] = spins[k]->GetValue();
    event.Skip();
}
