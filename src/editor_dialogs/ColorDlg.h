#pragma once
// The colour chooser of the disposition editor: sixteen named colours as
// buttons, the platform's chooser for any other, and a label that shows the
// chosen colour by its name. A second press on a colour button within 300 ms
// confirms that colour, as a double click would. The dialog shows nothing on
// the console; its caller writes the kept colour after OK.
#include "foundation/OrgColour.h"

#include <wx/dialog.h>

#include <cstdint>

class wxButton;
class wxKeyEvent;
class wxStaticText;

// One of the sixteen colours the dialog offers, in button order.
struct NamedColour {
    const char* name; // the text before translation
    OrgColour value;
};
constexpr int NamedColourCount = 16;
extern const NamedColour namedColours[NamedColourCount];

// The colour's translated name, or "#RRGGBB" for a colour without one.
wxString ColourDisplayName(const OrgColour& colour);
// Shows `colour` in `label`: its name framed by two blanks on each side, on
// the colour itself, in black on light colours and white on dark ones.
void ShowColourInLabel(wxWindow* label, const OrgColour& colour);

class ColorDlg : public wxDialog {
public:
    static constexpr int ID_Current = 1001;
    static constexpr int ID_FirstColour = 1002; // to 1017, in button order
    static constexpr int ID_Custom = 1018;
    // Two presses on colour buttons closer than this confirm the second.
    static constexpr int64_t DoublePressMs = 300;

    explicit ColorDlg(wxWindow* parent);

    void SetCurrentColour(const OrgColour& colour);

    // The colour the dialog keeps; read after OK.
    OrgColour colour;
    wxStaticText* current = nullptr;

private:
    void OnColourButton(int id);
    void OnCustomColour();
    void OnCharHook(wxKeyEvent& event);

    // When the last colour button was pressed, by the program's clock; 0
    // before the first, so the first press never ends the dialog.
    int64_t lastPressMs_ = 0;

    wxDECLARE_CLASS(ColorDlg);
};
