/*
 * Offers sixteen named colours as buttons plus the platform's chooser, and keeps the choice in
 * `colour`, which the `current` label shows by name. A colour button sets `colour` at once. A
 * second colour-button press within DoublePressMs ends the dialog with OK, and so does Enter while
 * a colour button has the focus. The custom chooser ends the dialog with OK as soon as it returns
 * a colour.
 */
#include "editor_dialogs/ColorDlg.h"

#include "foundation/OrgClock.h"
#include "foundation/OrgIniVocab.h"
#include "foundation/OrgPrompt.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_CLASS(ColorDlg, wxDialog);

// The order here is button order: entry i gets id ID_FirstColour + i and fills the 4 by 4 grid row
// by row.
const NamedColour namedColours[NamedColourCount] = {
    {"BLACK", {0x00, 0x00, 0x00}},        {"BLUE", {0x00, 0x00, 0xFF}},
    {"GREEN", {0x00, 0xFF, 0x00}},        {"RED", {0xFF, 0x00, 0x00}},
    {"DARK GREY", {0x80, 0x80, 0x80}},    {"DARK BLUE", {0x00, 0x00, 0x80}},
    {"DARK GREEN", {0x00, 0x80, 0x00}},   {"DARK RED", {0x80, 0x00, 0x00}},
    {"WHITE", {0xFF, 0xFF, 0xFF}},        {"CYAN", {0x00, 0xFF, 0xFF}},
    {"MAGENTA", {0xFF, 0x00, 0xFF}},      {"YELLOW", {0xFF, 0xFF, 0x00}},
    {"LIGHT GREY", {0xC0, 0xC0, 0xC0}},   {"DARK CYAN", {0x00, 0x80, 0x80}},
    {"DARK MAGENTA", {0x80, 0x00, 0x80}}, {"DARK YELLOW", {0x80, 0x80, 0x00}},
};

wxString ColourDisplayName(const OrgColour& colour)
{
    // The same words the disposition file uses; only the names are translated.
    const wxString name = ColourName(colour);
    // A name starting with '#' is a hex code and is shown untranslated.
    return name.StartsWith("#") ? name : wxGetTranslation(name);
}

void ShowColourInLabel(wxWindow* label, const OrgColour& colour)
{
    // The channel sum picks the text colour, with 384 just above half the maximum of 765. For
    // example, LIGHT GREY sums to 576 and DARK GREY to exactly 384, so both get black text. DARK
    // BLUE sums to 128 and gets white.
    const int sum = colour.red + colour.green + colour.blue;
    label->SetLabel("  " + ColourDisplayName(colour) + "  ");
    label->SetBackgroundColour(wxColour(colour.red, colour.green, colour.blue));
    label->SetForegroundColour(sum >= 384 ? *wxBLACK : *wxWHITE);
    label->Refresh();
}

ColorDlg::ColorDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, _("Color selection"))
{
    auto* outer = new wxBoxSizer(wxVERTICAL);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("Current color:")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    current = new wxStaticText(this, ID_Current, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    row->Add(current, 1, wxALL, 5);
    outer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);

    auto* grid = new wxGridSizer(4, 4, 5, 5);
    for (int i = 0; i < NamedColourCount; ++i) {
        auto* button = new wxButton(this, ID_FirstColour + i, wxString());
        ShowColourInLabel(button, namedColours[i].value);
        grid->Add(button, 1, wxEXPAND | wxALL, 5);
    }
    outer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
    outer->Add(new wxButton(this, ID_Custom, _("Custom color...")), 0,
               wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);

    // Wide enough for the longest name the label will show.
    ShowColourInLabel(current, OrgColour(0x80, 0x00, 0x80));
    // A label that does not resize itself keeps the best size of its first,
    // empty text until told otherwise.
    current->InvalidateBestSize();
    current->SetMinSize(current->GetBestSize());
    // Shows the member's starting value. A caller that wants another colour calls
    // SetCurrentColour, which refreshes the label too.
    ShowColourInLabel(current, colour);
    SetSizerAndFit(outer);

    // One handler serves all sixteen ids; OnColourButton turns the id back into a table index.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent& event) { OnColourButton(event.GetId()); },
        ID_FirstColour, ID_FirstColour + NamedColourCount - 1);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCustomColour(); }, ID_Custom);
    Bind(wxEVT_CHAR_HOOK, &ColorDlg::OnCharHook, this);
}

void ColorDlg::SetCurrentColour(const OrgColour& c)
{
    colour = c;
    ShowColourInLabel(current, colour);
}

void ColorDlg::OnColourButton(int id)
{
    const int index = id - ID_FirstColour;
    if (index < 0 || index >= NamedColourCount)
        return;
    SetCurrentColour(namedColours[index].value);
    const int64_t now = GetClock().NowMs();
    // Presses at 1000 ms and 1250 ms confirm, since 1250 < 1300; presses at 1000 ms and 1300 ms do
    // not. The colour is set before this test, so two different buttons pressed quickly confirm
    // the second.
    const bool confirmed = lastPressMs_ != 0 && now < lastPressMs_ + DoublePressMs;
    lastPressMs_ = now;
    if (confirmed)
        EndModal(wxID_OK);
}

void ColorDlg::OnCustomColour()
{
    const std::optional<OrgColour> chosen =
        GetPrompt().ChooseColour(colour, _("Select custom color"), this);
    if (!chosen)
        return;
    SetCurrentColour(*chosen);
    // Cancelling the platform chooser returns above and leaves this dialog open with its colour
    // unchanged.
    EndModal(wxID_OK);
}

void ColorDlg::OnCharHook(wxKeyEvent& event)
{
    // The toolkit tells a button nothing about Enter; taken here, before the
    // button would turn it into a press, it confirms the colour shown.
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
        // The key event comes from the window that has the focus.
        const wxWindow* focus = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (focus == nullptr)
            focus = FindFocus();
        const int id = focus != nullptr ? focus->GetId() : wxID_NONE;
        if (id >= ID_FirstColour && id < ID_FirstColour + NamedColourCount) {
            EndModal(wxID_OK);
            return;
        }
    }
    // Other keys, and Enter on any window that is not a colour button, go on to the default
    // handling.
    event.Skip();
}
